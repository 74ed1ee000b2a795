// libFuzzer entry for TLineStream: the lines it serves hold no line break,
// never add bytes, come in input order, and a rewind serves them again the
// same; it ends with the end marker.

#include "apps/zunocomm/mail/line_stream.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TLineStream stream(input);
    QList<QByteArray> first;
    QByteArray line;
    qsizetype bytes = 0;
    qsizetype searchFrom = 0;
    while (stream.ReadLine(line)) {
        if (line.contains('\r') || line.contains('\n'))
            std::abort();
        bytes += line.size();
        if (bytes > input.size())
            std::abort();
        const qsizetype at = input.indexOf(line, searchFrom);
        if (at < 0)
            std::abort();
        searchFrom = at + line.size();
        first.append(line);
    }
    if (line != TLineStream::kEndMarker || !stream.AtEnd())
        std::abort();
    stream.Rewind();
    for (const QByteArray &expected : first) {
        if (!stream.ReadLine(line) || line != expected)
            std::abort();
    }
    if (stream.ReadLine(line))
        std::abort();
    return 0;
}
