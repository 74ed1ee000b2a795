// libFuzzer entry for the readers of the text imports: the input is laid
// down as a fixed-width "IMPORT.TXT" and as a comma-separated "IMPORT.CSV",
// each read whole through the import's input file, and every line is split
// as the relation import splits it, every field taken as a number, a date
// and a time. A fixed-width file put back unread must be there again byte
// for byte. Any input must end in a clean refusal or a sound read: no
// crash, no hang.

#include "masters/relation_import.h"
#include "orders/order_import.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString &ScratchDir()
{
    static const QString dir = []() -> QString {
        char name[] = "/dev/shm/import_fuzz_XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            std::snprintf(name, sizeof name, "%s", "/tmp/import_fuzz_XXXXXX");
        const char *made = mkdtemp(name);
        return QString::fromLocal8Bit(made ? made : "/tmp");
    }();
    return dir;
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

void TakeFields(const QStringList &fields)
{
    for (const QString &field : fields) {
        (void)ImportNumber(field, 6);
        (void)IsImportDate(field);
        (void)IsImportTime(field);
    }
}

void ReadAs(const QString &folder, const QString &fileName, const uint8_t *data, size_t size)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!WriteAll(folder + QLatin1Char('/') + fileName, data, size))
        return;
    TImportInputFile input(QStringLiteral("IMPORT"),
                           std::vector<int>(kRelationImportWidths.begin(), kRelationImportWidths.end()));
    if (!input.Find(folder) || !input.Open())
        return;
    for (const TImportRecord &record : input.ReadAll(fileName.endsWith(QLatin1String(".CSV")))) {
        TakeFields(record.fields);
        TakeFields(SplitFixedWidthLine(record.line));
        TakeFields(SplitRelationCsvLine(record.line));
    }
    input.Restore();
    if (!input.IsCsv()) {
        QFile back(folder + QLatin1Char('/') + fileName);
        const QByteArray original(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        if (!back.open(QIODevice::ReadOnly) || back.readAll() != original) {
            std::fprintf(stderr, "the import file was not put back as it was\n");
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadAs(ScratchDir() + QStringLiteral("/txt"), QStringLiteral("IMPORT.TXT"), data, size);
    ReadAs(ScratchDir() + QStringLiteral("/csv"), QStringLiteral("IMPORT.CSV"), data, size);
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        TakeFields(SplitFixedWidthLine(line));
        TakeFields(SplitRelationCsvLine(line));
    }
    return 0;
}
