// libFuzzer entry for the production-index reader: the input is written to a
// file, opened, checked and walked in every tag, both ways, and searched. Any
// input must end in a clean MdxError or a sound walk: no crash, no hang.

#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_file.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// mkstemp runs once per process and reserves a unique name; the descriptor is closed because each
// input reopens the file by path.
const QString &ScratchPath()
{
    static const QString path = [] {
        char name[] = "/tmp/mdx_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return QString::fromLocal8Bit(name);
    }();
    return path;
}

bool WriteAll(const QString &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    // An empty input passes too (0 == 0), so the reader also meets an empty file.
    const bool ok = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace plonix::dbase;
    if (!WriteAll(ScratchPath(), data, size))
        return 0;
    // The fields adjoin: 1 + 12 = 13 and 13 + 10 = 23, with byte 0 left to the deletion flag.
    const std::vector<KeyField> fields = {{QStringLiteral("NAAM"), 'C', 1, 12, 0},
                                          {QStringLiteral("BEDRAG"), 'N', 13, 10, 2},
                                          {QStringLiteral("DATUM"), 'D', 23, 8, 0}};
    try {
        MdxFile::OpenOptions options;
        options.readOnly = true;
        options.exclusive = true;
        auto mdx = MdxFile::Open(ScratchPath(), fields, options);
        QString reason;
        // The result is ignored on purpose of coverage: an index that fails the check is still
        // walked.
        mdx->Verify(&reason);
        for (int t = 0; t < mdx->TagCount(); ++t) {
            // Caught per tag, so a damaged tag does not keep the later ones from being tried.
            try {
                auto cursor = mdx->OpenCursor(t);
                int steps = 0;
                // The cap ends the walk when damaged links form a loop.
                for (bool ok = cursor->First(); ok && steps < 200000; ok = cursor->Next())
                    ++steps;
                // Counts down from where the forward walk stopped: after 150 steps forward, up to
                // 200150 back.
                for (bool ok = cursor->Last(); ok && steps > -200000; ok = cursor->Prior())
                    --steps;
                // Fills the whole key length, whereas the SeekExact below passes a single byte.
                QByteArray probe(mdx->KeyLength(t), '5');
                cursor->SeekGE(probe);
                cursor->SeekEntry(probe, 7);
                if (mdx->KeyType(t) == 'C')
                    cursor->SeekExact(QByteArray("1"));
            } catch (const MdxError &) {
            }
        }
    } catch (const MdxError &) {
    }
    return 0;
}
