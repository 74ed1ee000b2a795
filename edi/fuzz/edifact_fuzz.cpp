// libFuzzer entry for the EDIFACT reading that every received message goes
// through: the input is written to a file and walked segment by segment
// (every element and component read, each segment composed again and split
// once more), then read as a received file by the acknowledgement (APERAK),
// relation-data (PRODAT) and day-statement (PRICAT) readers. The walk must
// move forward only and the file must be as it was after all of it. Any
// input must end in a clean refusal or a sound read: no crash, no hang.

#include "edi/aperak_reader.h"
#include "edi/edi_file.h"
#include "edi/pricat_reader.h"
#include "edi/prodat_reader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString &ScratchFile()
{
    static const QString path = []() -> QString {
        char name[] = "/dev/shm/edifact_fuzz_XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            std::snprintf(name, sizeof name, "%s", "/tmp/edifact_fuzz_XXXXXX");
        const char *made = mkdtemp(name);
        return QString::fromLocal8Bit(made ? made : "/tmp") + QStringLiteral("/BERICHT.EDI");
    }();
    return path;
}

bool WriteAll(const QString &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void WalkSegments(const QString &path)
{
    bool made = false;
    TAlgEdiFile file(nullptr, made, -1, QString());
    if (!made || !file.Open(path, false, false))
        return;
    int steps = 0;
    qint64 previousStart = -1;
    for (file.Rewind(); !file.Eof() && steps < 5000; file.NextSegment(), ++steps) {
        if (file.SegmentStart() <= previousStart)
            break;  // the last segment: NextSegment stays on it
        previousStart = file.SegmentStart();
        if (file.SegmentEnd() < file.SegmentStart())
            Fail("a segment was read without its terminator");
        (void)file.Tag();
        const int elements = file.ElementCount();
        for (int i = 0; i < elements && i < 64; ++i) {
            TEdiSegment &segment = file.Segment();
            for (int j = 0; j < segment.ComponentCount(i) && j < 64; ++j)
                (void)segment.GetComponent(i, j);
            (void)file.ElementText(i);
        }
        QString again = file.SegmentText();
        again.chop(1);
        TEdiSegment copy;
        copy.Parse(again);
        (void)copy.ComposeSegment();
    }
    file.Rewind();
    while (file.FindSegmentBefore(QStringLiteral("UNH"), QStringLiteral("UNZ")) && ++steps < 10000)
        file.NextSegment();
    file.Close();
}

template <typename Reader>
void ReadAsReceived(const QString &path)
{
    bool ok = false;
    Reader reader(nullptr, nullptr, -1, QString(), QString(), nullptr, ok);
    if (!ok)
        return;
    int messages = 0;
    bool notMine = false;
    reader.ProcessFile(path, QString(), messages, notMine, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path = ScratchFile();
    if (!WriteAll(path, data, size))
        return 0;
    WalkSegments(path);
    ReadAsReceived<TEdiAperak>(path);
    ReadAsReceived<TEdiProdat>(path);
    ReadAsReceived<TEdiPricat>(path);
    QFile after(path);
    const QByteArray original(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!after.open(QIODevice::ReadOnly) || after.readAll() != original)
        Fail("reading changed the received file");
    return 0;
}
