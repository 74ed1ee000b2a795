// Another program cuts a table or its index short while we read it through
// the mappings: the reads end in a DbaseError that says the table or index
// is damaged, never in SIGBUS.

#include "platform/dbase/table.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace plonix::dbase;
using plonix::testing::TempDataDirectory;

namespace {

constexpr int kTableTruncateRecords = 6000;

TableDefinition Definition()
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 20, 0},
                  {QStringLiteral("NR"), 'C', 8, 0},
                  {QStringLiteral("NOTITIE"), 'M', 10, 0}};
    def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false}};
    return def;
}

void Fill(const QString &path)
{
    DbfTable::Create(path, Definition(), true);
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    for (int i = 1; i <= kTableTruncateRecords; ++i) {
        table->Append();
        table->SetString(0, QStringLiteral("Kweker %1").arg((i * 7919) % kTableTruncateRecords, 6, 10, QLatin1Char('0')));
        table->SetString(1, QString::number(i));
        if (i % 100 == 0)
            table->SetMemoText(2, QStringLiteral("notitie %1").arg(i));
        table->Post();
    }
}

// Truncates the files from a second process, as another program would.
void TruncateFromAnotherProcess(const QString &file, qint64 size)
{
    const QByteArray native = QFile::encodeName(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(::truncate(native.constData(), size) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Reads on in the given order until the end; the code of the error it ends in
// (IoError stands for "no error").
ErrorCode ScanToEnd(DbfTable &table)
{
    try {
        for (int guard = 0; guard < 4 * kTableTruncateRecords && !table.Eof(); ++guard) {
            table.GetString(0);
            table.Next();
        }
        table.First();
        table.Last();
    } catch (const DbaseError &error) {
        return error.Code();
    }
    return ErrorCode::IoError;
}

}  // namespace

TEST(TableTruncated, ReadsPastTheNewEndAreReportedNotSignalled)
{
    struct Case {
        const char *what;
        bool index;        // scan in index order, else record order
        bool cutIndex;     // cut the .MDX, else the .DBF
        qint64 size;       // bytes left; -1: the header and ten records, -2: the same and half a record
        ErrorCode expected;
    } cases[] = {
        {"table to nothing, record order", false, false, 0, ErrorCode::TableDamaged},
        {"table to ten records, record order", false, false, -1, ErrorCode::TableDamaged},
        {"table inside a record, record order", false, false, -2, ErrorCode::TableDamaged},
        {"table to ten records, index order", true, false, -1, ErrorCode::TableDamaged},
        {"index to nothing, index order", true, true, 0, ErrorCode::IndexDamaged},
        {"index to its header pages, index order", true, true, 2048, ErrorCode::IndexDamaged},
    };
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("KORT.DBF"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fill(path);
        auto table = DbfTable::Open(path, OpenMode::Shared);
        if (c.index)
            table->SelectIndex(QStringLiteral("NAAM"));
        table->First();
        for (int i = 0; i < 3000; ++i)
            table->Next();  // the mapping now covers the whole file
        const qint64 header = qint64(QFile(path).size()) - qint64(kTableTruncateRecords) * table->RecordLength() - 1;
        qint64 size = c.size;
        if (size == -1)
            size = header + 10 * table->RecordLength();
        if (size == -2)
            size = header + 10 * table->RecordLength() + table->RecordLength() / 2;
        TruncateFromAnotherProcess(c.cutIndex ? DbfTable::IndexPathFor(path) : path, size);
        EXPECT_EQ(ScanToEnd(*table), c.expected);
    }
}

// The other program cuts both files at a random moment of a scan; whatever
// the scan meets, it ends in a DbaseError.
TEST(TableTruncated, TruncatedWhileScanningEndsInAnError)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("SCAN.DBF"));
    std::mt19937 rng(7);
    for (int round = 0; round < 8; ++round) {
        Fill(path);
        auto table = DbfTable::Open(path, OpenMode::Shared);
        if (round % 2)
            table->SelectIndex(QStringLiteral("NAAM"));
        const QByteArray dbf = QFile::encodeName(path);
        const QByteArray mdx = QFile::encodeName(DbfTable::IndexPathFor(path));
        const int delayUs = int(rng() % 3000);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::usleep(useconds_t(delayUs));
            const bool ok = ::truncate(dbf.constData(), 700) == 0 && ::truncate(mdx.constData(), 1000) == 0;
            _exit(ok ? 0 : 1);
        }
        bool ended = false;
        for (int pass = 0; pass < 400 && !ended; ++pass) {
            try {
                for (table->First(); !table->Eof(); table->Next())
                    table->GetString(1);
            } catch (const DbaseError &error) {
                EXPECT_TRUE(error.Code() == ErrorCode::TableDamaged || error.Code() == ErrorCode::IndexDamaged
                            || error.Code() == ErrorCode::IoError)
                    << error.what();
                ended = true;
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(ended) << "round " << round << ": the scans never noticed the cut";
    }
}
