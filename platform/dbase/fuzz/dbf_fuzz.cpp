// libFuzzer entry for the table and memo readers. The input is split into a
// .DBF and a .DBT file (the first two bytes give the length of the table
// part), opened read-only and walked both ways with every field and memo
// read; a table that opens is then written to (append with a memo, edit,
// delete, pack) in an exclusive handle. Any input must end in a clean
// DbaseError or a sound walk: no crash, no hang, no unbounded allocation.

#include "platform/dbase/table.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString &ScratchDir()
{
    static const QString dir = [] {
        // tmpfs where there is one: the pack's sync is then free.
        char name[] = "/dev/shm/dbf_fuzz_XXXXXX";
        if (access("/dev/shm", W_OK) != 0)
            std::snprintf(name, sizeof name, "%s", "/tmp/dbf_fuzz_XXXXXX");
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

void ReadEverything(plonix::dbase::DbfTable &table)
{
    int steps = 0;
    for (table.First(); !table.Eof() && steps < 2000; table.Next(), ++steps) {
        for (int i = 0; i < table.FieldCount(); ++i) {
            try {
                (void)table.GetString(i);
                (void)table.GetDouble(i);
                (void)table.GetDate(i);
                (void)table.IsNull(i);
                (void)table.RawField(i);
            } catch (const plonix::dbase::DbaseError &) {
                // A damaged memo of one record does not end the walk.
            }
        }
    }
    steps = 0;
    for (table.Last(); !table.Bof() && steps < 200; table.Prior(), ++steps) {
    }
    table.GoTo(table.RecordCount() / 2 + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace plonix::dbase;
    if (size < 2)
        return 0;
    const size_t tableSize = std::min<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const QString table = ScratchDir() + QStringLiteral("/FUZZ.DBF");
    const QString memo = ScratchDir() + QStringLiteral("/FUZZ.DBT");
    const QString index = ScratchDir() + QStringLiteral("/FUZZ.MDX");
    std::remove(index.toLocal8Bit().constData());
    if (!WriteAll(table, data + 2, tableSize) || !WriteAll(memo, data + 2 + tableSize, size - 2 - tableSize))
        return 0;
    try {
        {
            auto reader = DbfTable::Open(table, OpenMode::ReadOnly);
            reader->SetShowDeleted(true);
            ReadEverything(*reader);
            reader->SetShowDeleted(false);
            ReadEverything(*reader);
        }
        auto writer = DbfTable::Open(table, OpenMode::Exclusive);
        writer->Append();
        for (int i = 0; i < writer->FieldCount(); ++i) {
            const char type = writer->Field(i).type;
            if (type == 'M' || type == 'B')
                writer->SetMemo(i, QByteArray("fuzz memo"));
            else if (type == 'C')
                writer->SetString(i, QStringLiteral("fuzz"));
        }
        writer->Post();
        writer->First();
        if (!writer->Eof()) {
            writer->Edit();
            for (int i = 0; i < writer->FieldCount(); ++i) {
                if (writer->Field(i).type == 'M')
                    writer->SetMemo(i, QByteArray(700, 'x'));
            }
            writer->Post();
            writer->Delete();
        }
        writer->Pack();
        ReadEverything(*writer);
    } catch (const DbaseError &) {
    }
    return 0;
}
