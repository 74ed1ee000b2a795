// DbfTable with its production index: order, exact and nearest seeks (also on
// a leading part of a key), key maintenance on post, index definitions,
// pack, damage detection and the rebuild, and index changes seen by another
// handle.

#include "platform/dbase/table.h"
#include "platform/dbase/table_batch.h"

#include "testing/data_directory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <map>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

using namespace plonix::dbase;
namespace f = plonix::dbase::format;
using plonix::testing::TempDataDirectory;

namespace {

TableDefinition Relations()
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 10, 0},
                  {QStringLiteral("PLAATS"), 'C', 10, 0},
                  {QStringLiteral("NR"), 'C', 6, 0}};
    def.indexes = {{QStringLiteral("NAAMPL"), QStringLiteral("UPPER(NAAM+PLAATS)"), QString(), false, false},
                   {QStringLiteral("NR"), QStringLiteral("NR"), QString(), false, false}};
    return def;
}

void Add(DbfTable &table, const QString &naam, const QString &plaats, const QString &nr)
{
    table.Append();
    table.SetString(0, naam);
    table.SetString(1, plaats);
    table.SetString(2, nr);
    table.Post();
}

std::vector<QString> Walk(DbfTable &table, int field)
{
    std::vector<QString> values;
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.GetString(field));
    return values;
}

ErrorCode CodeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const DbaseError &error) {
        return error.Code();
    }
    ADD_FAILURE() << "no DbaseError thrown";
    return ErrorCode::IoError;
}

void Fill(DbfTable &table)
{
    Add(table, QStringLiteral("jansen"), QStringLiteral("Aalsmeer"), QStringLiteral("   3"));
    Add(table, QStringLiteral("Bakker"), QStringLiteral("Zwolle"), QStringLiteral("   1"));
    Add(table, QString(), QString(), QString());  // a blanked record sorts first
    Add(table, QStringLiteral("Jansen"), QStringLiteral("Lisse"), QStringLiteral("  12"));
    Add(table, QStringLiteral("de Vries"), QStringLiteral("Assen"), QStringLiteral("   7"));
}

// A case of the kept-record tests: records of `recordLength` bytes on a
// shared or exclusive handle, with room for `keepAtMost` of them (0: the
// default cache size).
struct KeptRecordsCase {
    const char *name;
    int recordLength;
    bool exclusive;
    int keepAtMost;
};

// NAAM (10) and NR (6), then fields of at most 250 characters up to a record
// of `recordLength` bytes (the deletion flag included).
TableDefinition WideRecords(int recordLength)
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 10, 0}, {QStringLiteral("NR"), 'C', 6, 0}};
    for (int rest = recordLength - 17, f = 0; rest > 0; rest -= 250, ++f)
        def.fields.push_back({QStringLiteral("VUL%1").arg(f), 'C', std::min(rest, 250), 0});
    return def;
}

}  // namespace

TEST(TableIndex, WalksInKeyOrderAndSeeksExactNearestAndOnALeadingPart)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("REL.DBF"));
    DbfTable::Create(path, Relations());
    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_TRUE(table->HasProductionIndex());
    ASSERT_EQ(table->IndexCount(), 2);
    EXPECT_EQ(table->Index(0).name, QStringLiteral("NAAMPL"));
    EXPECT_EQ(table->FindIndex(QStringLiteral("nr")), 1);
    EXPECT_EQ(table->IndexName(1), QStringLiteral("NR"));
    EXPECT_EQ(table->IndexExpression(0), QStringLiteral("UPPER(NAAM+PLAATS)"));
    for (int tag : {-1, 2}) {
        EXPECT_EQ(CodeOf([&] { table->IndexName(tag); }), ErrorCode::IndexNotFound);
        EXPECT_EQ(CodeOf([&] { table->IndexExpression(tag); }), ErrorCode::IndexNotFound);
    }
    Fill(*table);

    table->SelectIndex(QStringLiteral("naampl"));
    EXPECT_EQ(table->SelectedIndex(), 0);
    EXPECT_EQ(Walk(*table, 1), (std::vector<QString>{QString(), QStringLiteral("Zwolle"), QStringLiteral("Assen"),
                                                      QStringLiteral("Aalsmeer"), QStringLiteral("Lisse")}));
    EXPECT_EQ(table->CurrentKey(), QByteArray("JANSEN    LISSE     "));

    // Exact on the whole key, and on a leading part of it.
    EXPECT_TRUE(table->SeekExact(QStringLiteral("JANSEN    LISSE")));
    EXPECT_EQ(table->RecNo(), 4u);
    EXPECT_TRUE(table->SeekExact(QStringLiteral("jansen")));
    EXPECT_EQ(table->GetString(1), QStringLiteral("Aalsmeer"));
    EXPECT_TRUE(table->Next());
    EXPECT_EQ(table->GetString(1), QStringLiteral("Lisse"));
    // Not there: exact fails but stands on the nearest; nearest is the equal-or-greater one.
    EXPECT_FALSE(table->SeekExact(QStringLiteral("C")));
    EXPECT_EQ(table->GetString(0), QStringLiteral("de Vries"));
    EXPECT_TRUE(table->SeekNearest(QStringLiteral("JANSEN    B")));
    EXPECT_EQ(table->GetString(1), QStringLiteral("Lisse"));
    EXPECT_FALSE(table->SeekNearest(QStringLiteral("ZZZ")));
    EXPECT_TRUE(table->Eof());

    // The other tag and back to record order; the cursor keeps its record.
    table->SelectIndex(1);
    EXPECT_EQ(Walk(*table, 2), (std::vector<QString>{QString(), QStringLiteral("   1"), QStringLiteral("   3"),
                                                      QStringLiteral("   7"), QStringLiteral("  12")}));
    ASSERT_TRUE(table->SeekExact(QStringLiteral("   7")));
    table->SelectIndex(-1);
    EXPECT_EQ(table->RecNo(), 5u);
    EXPECT_TRUE(table->Next() == false && table->RecNo() == 5u);
    EXPECT_EQ(CodeOf([&] { table->SelectIndex(QStringLiteral("GEEN")); }), ErrorCode::IndexNotFound);
    EXPECT_EQ(CodeOf([&] { table->SeekExact(QStringLiteral("x")); }), ErrorCode::InvalidState);
}

TEST(TableIndex, PostsKeepTheKeysAndDeletedRecordsAreSkipped)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("REL.DBF"));
    DbfTable::Create(path, Relations());
    auto table = DbfTable::Open(path, OpenMode::Shared);
    Fill(*table);
    table->SelectIndex(0);

    // A changed key moves the record in the order; the cursor follows it.
    ASSERT_TRUE(table->SeekExact(QStringLiteral("BAKKER")));
    table->Edit();
    table->SetString(0, QStringLiteral("Zeeman"));
    table->Post();
    EXPECT_EQ(table->CurrentKey().left(6), QByteArray("ZEEMAN"));
    EXPECT_FALSE(table->Next());
    EXPECT_FALSE(table->SeekExact(QStringLiteral("BAKKER")));
    EXPECT_TRUE(table->SeekExact(QStringLiteral("ZEEMAN")));

    // The deleted flag hides a record from order and seeks.
    ASSERT_TRUE(table->SeekExact(QStringLiteral("JANSEN    AALSMEER")));
    table->Delete();
    EXPECT_TRUE(table->SeekExact(QStringLiteral("JANSEN")));
    EXPECT_EQ(table->GetString(1), QStringLiteral("Lisse"));
    EXPECT_EQ(Walk(*table, 0).size(), 4u);
    table->SetShowDeleted(true);
    EXPECT_EQ(Walk(*table, 0).size(), 5u);
    table->SetShowDeleted(false);

    QString reason;
    EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();

    // Another handle sees the new key at its next seek.
    auto other = DbfTable::Open(path, OpenMode::Shared);
    other->SelectIndex(QStringLiteral("NR"));
    EXPECT_FALSE(other->SeekExact(QStringLiteral("  99")));
    Add(*table, QStringLiteral("Nieuw"), QStringLiteral("Urk"), QStringLiteral("  99"));
    EXPECT_TRUE(other->SeekExact(QStringLiteral("  99")));
    EXPECT_EQ(other->GetString(0), QStringLiteral("Nieuw"));
}

TEST(TableIndex, DefinitionsAreAddedAndDeletedAndPackRebuildsTheIndex)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("DEF.DBF"));
    TableDefinition def = Relations();
    def.indexes.clear();
    DbfTable::Create(path, def);
    EXPECT_FALSE(QFile::exists(dir.FilePath(QStringLiteral("DEF.MDX"))));
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    Fill(*table);
    EXPECT_EQ(table->IndexCount(), 0);

    table->AddIndex({QStringLiteral("plaats"), QStringLiteral("UPPER(PLAATS)"), QString(), false, false});
    EXPECT_TRUE(table->HasProductionIndex());
    EXPECT_TRUE(QFile::exists(dir.FilePath(QStringLiteral("DEF.MDX"))));
    table->AddIndex({QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false});
    EXPECT_EQ(CodeOf([&] { table->AddIndex({QStringLiteral("NAAM"), QStringLiteral("NR"), QString(), false, false}); }),
              ErrorCode::InvalidArgument);
    EXPECT_EQ(CodeOf([&] { table->AddIndex({QStringLiteral("FOUT"), QStringLiteral("GEENVELD"), QString(), false, false}); }),
              ErrorCode::InvalidArgument);
    ASSERT_EQ(table->IndexCount(), 2);
    table->SelectIndex(QStringLiteral("PLAATS"));
    EXPECT_EQ(Walk(*table, 1), (std::vector<QString>{QString(), QStringLiteral("Aalsmeer"), QStringLiteral("Assen"),
                                                      QStringLiteral("Lisse"), QStringLiteral("Zwolle")}));

    // Pack renumbers the records; the index follows.
    ASSERT_TRUE(table->SeekExact(QStringLiteral("AALSMEER")));
    table->Delete();
    table->Pack();
    EXPECT_EQ(table->RecordCount(), 4u);
    table->SelectIndex(QStringLiteral("PLAATS"));
    ASSERT_TRUE(table->SeekExact(QStringLiteral("LISSE")));
    EXPECT_EQ(table->RecNo(), 3u);
    EXPECT_EQ(table->GetString(0), QStringLiteral("Jansen"));
    QString reason;
    EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();

    table->DeleteIndex(QStringLiteral("plaats"));
    EXPECT_EQ(table->IndexCount(), 1);
    EXPECT_EQ(table->Index(0).name, QStringLiteral("NAAM"));
    table->DeleteAllIndexes();
    EXPECT_EQ(table->IndexCount(), 0);
    EXPECT_FALSE(table->HasProductionIndex());
    EXPECT_FALSE(QFile::exists(dir.FilePath(QStringLiteral("DEF.MDX"))));
    table.reset();
    auto reopened = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_EQ(reopened->RecordCount(), 4u);
}

// An exclusive writer that died in its batch leaves the mark: the next open
// rebuilds the index from the table and says so.
TEST(TableIndex, AnUnfinishedUpdateIsRebuiltFromTheTableByTheNextOpen)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("STUK.DBF"));
    DbfTable::Create(path, Relations());
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        Fill(*table);
    }
    ASSERT_TRUE(plonix::testing::CorruptByte(path, f::kOffTransaction, '\x01'));
    auto table = DbfTable::Open(path, OpenMode::Shared);
    EXPECT_TRUE(table->Recovery().indexRebuilt);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(uint8_t(file.read(32).at(f::kOffTransaction)), 0) << "the mark stays after the rebuild";
    }
    table->SelectIndex(0);
    EXPECT_TRUE(table->SeekExact(QStringLiteral("DE VRIES")));
    QString reason;
    EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();

    // A lost .MDX: refused until the index is made anew (or the mark cleared).
    table.reset();
    ASSERT_TRUE(QFile::remove(dir.FilePath(QStringLiteral("STUK.MDX"))));
    EXPECT_EQ(CodeOf([&] { DbfTable::Open(path, OpenMode::Shared); }), ErrorCode::IndexMissing);
    {
        auto repair = DbfTable::Open(path, OpenMode::Exclusive, true);
        repair->RecreateIndexes(Relations().indexes);
    }
    table = DbfTable::Open(path, OpenMode::Shared);
    table->SelectIndex(QStringLiteral("NR"));
    EXPECT_TRUE(table->SeekExact(QStringLiteral("  12")));
    EXPECT_EQ(table->GetString(0), QStringLiteral("Jansen"));
}

// The same while other handles have the table open (one that only reads, one
// opened without its index): the shared open rebuilds the index all the same,
// and the reader reads the rebuilt one.
TEST(TableIndex, AnUnfinishedUpdateIsRebuiltWhileOthersHaveTheTableOpen)
{
    struct Case {
        const char *what;
        OpenMode mode;
        bool withoutIndex;
    };
    const Case cases[] = {
        {"a reader", OpenMode::ReadOnly, false},
        {"a shared handle without its index", OpenMode::Shared, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("STUK.DBF"));
        DbfTable::Create(path, Relations());
        {
            auto table = DbfTable::Open(path, OpenMode::Shared);
            Fill(*table);
        }
        // The exclusive writer appends and dies before its index is written.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                auto table = DbfTable::Open(path, OpenMode::Exclusive);
                Add(*table, QStringLiteral("Visser"), QStringLiteral("Urk"), QStringLiteral("  99"));
                table->GoTo(1);
                table->Edit();
                table->SetString(2, QStringLiteral("  33"));
                table->Post();
                _exit(0);  // no close: the index is not written, the mark stays
            } catch (...) {
            }
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        auto other = DbfTable::Open(path, c.mode, c.withoutIndex);
        std::unique_ptr<DbfTable> table;
        try {
            table = DbfTable::Open(path, OpenMode::Shared);
        } catch (const DbaseError &error) {
            FAIL() << "the shared open was refused: " << error.what();
        }
        EXPECT_TRUE(table->Recovery().indexRebuilt);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(uint8_t(file.read(32).at(f::kOffTransaction)), 0) << "the mark stays after the rebuild";
        }
        QString reason;
        EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
        EXPECT_EQ(table->RecordCount(), 6u);
        table->SelectIndex(QStringLiteral("NR"));
        ASSERT_TRUE(table->SeekExact(QStringLiteral("  99")));
        EXPECT_EQ(table->GetString(0), QStringLiteral("Visser"));
        ASSERT_TRUE(table->SeekExact(QStringLiteral("  33")));
        EXPECT_EQ(table->RecNo(), 1u);
        EXPECT_FALSE(table->SeekExact(QStringLiteral("   3")));
        if (!c.withoutIndex) {
            other->SelectIndex(QStringLiteral("NR"));
            ASSERT_TRUE(other->SeekExact(QStringLiteral("  99")));
            EXPECT_EQ(other->GetString(0), QStringLiteral("Visser"));
            EXPECT_EQ(Walk(*other, 2), (std::vector<QString>{QString(), QStringLiteral("   1"), QStringLiteral("   7"),
                                                              QStringLiteral("  12"), QStringLiteral("  33"),
                                                              QStringLiteral("  99")}));
        }
        // And the table goes on: a post by the shared handle, seen by the other.
        Add(*table, QStringLiteral("Smit"), QStringLiteral("Sneek"), QStringLiteral("  44"));
        EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
        if (!c.withoutIndex) {
            ASSERT_TRUE(other->SeekExact(QStringLiteral("  44")));
            EXPECT_EQ(other->GetString(0), QStringLiteral("Smit"));
        }
    }
}

TEST(TableIndex, ADamagedIndexFileIsReportedNeverReadAsSound)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("KAPOT.DBF"));
    DbfTable::Create(path, Relations());
    {
        auto table = DbfTable::Open(path, OpenMode::Exclusive);
        for (int i = 0; i < 300; ++i)
            Add(*table, QStringLiteral("N%1").arg(i), QStringLiteral("P%1").arg(i % 17), QString::number(i).rightJustified(6));
    }
    const QString mdx = dir.FilePath(QStringLiteral("KAPOT.MDX"));
    const qint64 size = QFile(mdx).size();
    // Damage every byte of the pages after the header: whatever the reader
    // meets is reported, never walked as if it were sound.
    QFile file(mdx);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(2048);
    file.write(QByteArray(int(size - 2048), '\x7F'));
    file.close();
    try {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        QString reason;
        EXPECT_FALSE(table->VerifyIndex(&reason));
        EXPECT_FALSE(reason.isEmpty());
        table->SelectIndex(0);
        table->First();
        ADD_FAILURE() << "a damaged index was walked";
    } catch (const DbaseError &error) {
        EXPECT_EQ(error.Code(), ErrorCode::IndexDamaged) << error.what();
    }
}

// A seek text is turned into key bytes as the record's text was written:
// accented letters and the euro sign by the code page (upper case for an
// UPPER() tag), a character outside it as the '?' the record holds.
TEST(TableIndex, ASeekTextFindsTheRecordWrittenWithTheSameText)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("TEKENS.DBF"));
    DbfTable::Create(path, Relations());
    auto table = DbfTable::Open(path, OpenMode::Shared);
    const QStringList names = {QStringLiteral("Crème"), QStringLiteral("€ prijs"), QStringLiteral("Łódź"),
                               QStringLiteral("Ærø"), QStringLiteral("gewoon")};
    for (int i = 0; i < names.size(); ++i)
        Add(*table, names[i], QStringLiteral("Aalsmeer"), QString::number(i + 1));
    table->SelectIndex(QStringLiteral("NAAMPL"));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        ASSERT_TRUE(table->SeekExact(names[i]));
        EXPECT_EQ(table->GetString(2), QString::number(i + 1));
        ASSERT_TRUE(table->SeekExact(names[i].toLower()));
        EXPECT_EQ(table->GetString(2), QString::number(i + 1));
    }
}

// Selecting the index that is selected already places the cursor on the
// current record's entry in the index as it is now: the next step goes on
// from there, by this handle's own posts and by another handle's as well
// (whose change took the current record's entry away: the step goes on from
// the entry after it).
TEST(TableIndex, SelectingTheSelectedIndexAgainGoesOnFromTheCurrentRecord)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("KIES.DBF"));
    DbfTable::Create(path, Relations());
    auto table = DbfTable::Open(path, OpenMode::Shared);
    auto other = DbfTable::Open(path, OpenMode::Shared);
    for (const char *name : {"Aap", "Beer", "Das", "Egel", "Fret", "Gans"})
        Add(*table, QString::fromLatin1(name), QStringLiteral("Lisse"), QStringLiteral("1"));
    table->SelectIndex(QStringLiteral("NAAMPL"));
    other->SelectIndex(QStringLiteral("NAAMPL"));
    struct Case {
        const char *name;
        // After the seek of "Beer": none, "Cor" added by this handle or by
        // the other, or "Beer" renamed "Zeeuw" by the other.
        enum { Nothing, OwnAdd, OtherAdd, OtherRename } change;
        const char *next;
    };
    const Case cases[] = {
        {"niets veranderd", Case::Nothing, "Das"},
        {"eigen toevoeging", Case::OwnAdd, "Cor"},
        {"toevoeging van een ander", Case::OtherAdd, "Cor"},
        {"huidige record door een ander hernoemd", Case::OtherRename, "Das"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(table->SeekExact(QStringLiteral("BEER")));
        const uint32_t beer = table->RecNo();
        switch (c.change) {
        case Case::Nothing:
            break;
        case Case::OwnAdd:
            Add(*table, QStringLiteral("Cor"), QStringLiteral("Lisse"), QStringLiteral("2"));
            ASSERT_TRUE(table->GoTo(beer));
            break;
        case Case::OtherAdd:
            Add(*other, QStringLiteral("Cor"), QStringLiteral("Lisse"), QStringLiteral("2"));
            break;
        case Case::OtherRename:
            ASSERT_TRUE(other->GoTo(beer));
            other->Edit();
            other->SetString(0, QStringLiteral("Zeeuw"));
            other->Post();
            break;
        }
        table->SelectIndex(QStringLiteral("NAAMPL"));
        EXPECT_EQ(table->RecNo(), beer);
        ASSERT_TRUE(table->Next());
        EXPECT_EQ(table->GetString(0), QString::fromLatin1(c.next));
        // As it was for the next case.
        if (c.change == Case::OwnAdd || c.change == Case::OtherAdd) {
            other->Refresh();
            ASSERT_TRUE(other->SeekExact(QStringLiteral("COR")));
            other->Delete();
        } else if (c.change == Case::OtherRename) {
            ASSERT_TRUE(other->GoTo(beer));
            other->Edit();
            other->SetString(0, QStringLiteral("Beer"));
            other->Post();
        }
    }
}

// After a post, and after another index is selected, a step goes on from the
// current record in the order of the selected index, in a batch as well.
TEST(TableIndex, AStepAfterAPostOrAnotherIndexGoesOnFromTheCurrentRecord)
{
    TempDataDirectory dir;
    const QString path = dir.FilePath(QStringLiteral("STAP.DBF"));
    DbfTable::Create(path, Relations());
    auto table = DbfTable::Open(path, OpenMode::Shared);
    Add(*table, QStringLiteral("Beer"), QStringLiteral("Lisse"), QStringLiteral("   5"));
    Add(*table, QStringLiteral("Das"), QStringLiteral("Lisse"), QStringLiteral("   1"));
    Add(*table, QStringLiteral("Fret"), QStringLiteral("Lisse"), QStringLiteral("   3"));
    table->SelectIndex(0);
    auto name = [&] { return table->GetString(0).trimmed(); };

    Add(*table, QStringLiteral("Egel"), QStringLiteral("Lisse"), QStringLiteral("   4"));
    ASSERT_TRUE(table->Next());
    EXPECT_EQ(name(), QStringLiteral("Fret"));
    Add(*table, QStringLiteral("Egel"), QStringLiteral("Urk"), QStringLiteral("   2"));
    ASSERT_TRUE(table->Prior());
    EXPECT_EQ(name(), QStringLiteral("Egel"));
    EXPECT_EQ(table->GetString(1).trimmed(), QStringLiteral("Lisse"));

    // A key changed to the end: no step forward, one back.
    ASSERT_TRUE(table->SeekExact(QStringLiteral("DAS")));
    table->Edit();
    table->SetString(0, QStringLiteral("Zeeuw"));
    table->Post();
    EXPECT_FALSE(table->Next());
    EXPECT_EQ(name(), QStringLiteral("Zeeuw"));
    ASSERT_TRUE(table->Prior());
    EXPECT_EQ(name(), QStringLiteral("Fret"));

    // The number order from "Fret" (3): 4, then back to 3 and 2.
    table->SelectIndex(1);
    ASSERT_TRUE(table->Next());
    EXPECT_EQ(table->GetString(2), QStringLiteral("   4"));
    table->SelectIndex(1);
    ASSERT_TRUE(table->Prior());
    EXPECT_EQ(table->GetString(2), QStringLiteral("   3"));
    ASSERT_TRUE(table->Prior());
    EXPECT_EQ(table->GetString(2), QStringLiteral("   2"));

    {
        DbfBatch batch(*table);
        table->SelectIndex(0);
        Add(*table, QStringLiteral("Cor"), QStringLiteral("Lisse"), QStringLiteral("   6"));
        ASSERT_TRUE(table->Next());
        EXPECT_EQ(name(), QStringLiteral("Egel"));
        Add(*table, QStringLiteral("Aap"), QStringLiteral("Lisse"), QStringLiteral("   7"));
        EXPECT_FALSE(table->Prior());
        EXPECT_EQ(name(), QStringLiteral("Aap"));
        batch.Commit();
    }
    std::vector<QString> names;
    for (const QString &n : Walk(*table, 0))
        names.push_back(n.trimmed());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Aap"), QStringLiteral("Beer"), QStringLiteral("Cor"),
                                          QStringLiteral("Egel"), QStringLiteral("Egel"), QStringLiteral("Fret"),
                                          QStringLiteral("Zeeuw")}));
}

// A handle that looks up the same records again and again keeps them as it
// read them; each seek still shows what changed since: a field or a key
// changed by another handle (another workstation) or by itself, a record
// deleted, on shared and on exclusive handles. Records of nearly 4 KB, 17 to
// the 64 KB of the file that the mapping serves once they are read often:
// the seeks are spread thinly enough over the file to be served from the
// records kept.
TEST(TableIndex, ARecordLookedUpAgainShowsEveryChangeSinceItWasRead)
{
    struct Case {
        const char *name;
        bool exclusive;
        enum { OtherField, OtherKey, OtherDelete, OwnField, OwnKey } change;
    };
    const Case cases[] = {
        {"veld door een ander", false, Case::OtherField},
        {"sleutel door een ander", false, Case::OtherKey},
        {"verwijderd door een ander", false, Case::OtherDelete},
        {"eigen veld", false, Case::OwnField},
        {"eigen sleutel", false, Case::OwnKey},
        {"eigen veld, exclusief", true, Case::OwnField},
        {"eigen sleutel, exclusief", true, Case::OwnKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("VAAK.DBF"));
        TableDefinition def = Relations();
        for (int f = 0; f < 15; ++f)
            def.fields.push_back({QStringLiteral("VUL%1").arg(f), 'C', 254, 0});
        DbfTable::Create(path, def);
        {
            auto fill = DbfTable::Open(path, OpenMode::Exclusive);
            for (int i = 0; i < 400; ++i)
                Add(*fill, QStringLiteral("Kweker%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Lisse"),
                    QStringLiteral("%1").arg(i, 6));
            fill->Flush();
        }
        auto table = DbfTable::Open(path, c.exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        table->SelectIndex(QStringLiteral("NAAMPL"));
        // Often enough that the records are kept and the header is looked
        // at through its mapping.
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 400; i += 13) {
                ASSERT_TRUE(table->SeekExact(QStringLiteral("KWEKER%1").arg(i, 3, 10, QLatin1Char('0'))));
                ASSERT_EQ(table->RawField(2), QStringLiteral("%1").arg(i, 6).toLatin1());
            }
        }
        ASSERT_TRUE(table->SeekExact(QStringLiteral("KWEKER130")));
        const uint32_t recno = table->RecNo();
        std::unique_ptr<DbfTable> other;
        DbfTable *writer = table.get();
        if (c.change == Case::OtherField || c.change == Case::OtherKey || c.change == Case::OtherDelete) {
            other = DbfTable::Open(path, OpenMode::Shared);
            writer = other.get();
            ASSERT_TRUE(writer->GoTo(recno));
        }
        if (c.change == Case::OtherDelete) {
            writer->Delete();
        } else {
            writer->Edit();
            if (c.change == Case::OtherKey || c.change == Case::OwnKey)
                writer->SetString(0, QStringLiteral("Zeeuw"));
            writer->SetString(2, QStringLiteral("999"));
            writer->Post();
        }
        writer->Flush();
        const bool keyChanged = c.change == Case::OtherKey || c.change == Case::OwnKey;
        const bool found = table->SeekExact(QStringLiteral("KWEKER130"));
        if (keyChanged || c.change == Case::OtherDelete) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(table->RecNo(), recno);
            EXPECT_EQ(table->RawField(2), QByteArray("999   "));
        }
        if (keyChanged) {
            ASSERT_TRUE(table->SeekExact(QStringLiteral("ZEEUW")));
            EXPECT_EQ(table->RecNo(), recno);
            EXPECT_EQ(table->RawField(0), QByteArray("Zeeuw     "));
            EXPECT_EQ(table->RawField(2), QByteArray("999   "));
        }
        // The records it did not change read as they were.
        ASSERT_TRUE(table->SeekExact(QStringLiteral("KWEKER143")));
        EXPECT_EQ(table->RawField(2), QByteArray("   143"));
    }
}

// Seeks through the index that land on records kept as read: in an order of
// their own each time (shuffled), past what the cache size lets it keep
// (the next record starts them over), after another handle's change of a
// record and after an own one (both drop them all; the records looked at
// next are kept again), at lengths that are and are not a multiple of 8.
// Each seek finds its own record whole, as it is in the file, and reads the
// file exactly when no record kept since the last change serves it.
TEST(TableIndex, SeeksOntoKeptRecordsFindThemWholeInAnyOrder)
{
    const KeptRecordsCase cases[] = {
        {"lengte 3003, gedeeld", 3003, false, 0},
        {"lengte 4096, exclusief", 4096, true, 0},
        {"lengte 4091, ruimte voor 100, gedeeld", 4091, false, 100},
        {"lengte 3003, ruimte voor 100, exclusief", 3003, true, 100},
    };
    constexpr int kLooked = 300;
    constexpr int kSpacing = 8;
    for (const KeptRecordsCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("GEZOCHT.DBF"));
        TableDefinition def = WideRecords(c.recordLength);
        def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}};
        DbfTable::Create(path, def);
        const int last = int(def.fields.size()) - 1;
        const int lastLength = def.fields.back().length;
        const auto name = [](uint32_t recno) -> QByteArray { return "K" + QByteArray::number(recno).rightJustified(6, '0'); };
        const auto tail = [&](uint32_t recno) -> QByteArray {
            const QByteArray bytes = QByteArray("E") + QByteArray::number(recno);
            return bytes + QByteArray(lastLength - bytes.size(), ' ');
        };
        {
            auto fill = DbfTable::Open(path, OpenMode::Exclusive);
            ASSERT_EQ(fill->RecordLength(), c.recordLength);
            for (uint32_t r = 1; r <= kLooked * kSpacing + 2; ++r) {
                fill->Append();
                fill->SetRawField(0, name(r).leftJustified(10, ' '));
                fill->SetRawField(1, QByteArray::number(r).rightJustified(6, ' '));
                fill->SetRawField(last, tail(r));
                fill->Post();
            }
            fill->Flush();
        }
        auto table = DbfTable::Open(path, c.exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        if (c.keepAtMost > 0)
            table->SetCacheSize(int64_t(c.keepAtMost) * c.recordLength);
        table->SelectIndex(QStringLiteral("NAAM"));
        int reads = 0;
        SetReadHookForTesting([&](const QString &file, int64_t, int64_t length) {
            if (file == path && length == c.recordLength)
                ++reads;
        });
        std::map<uint32_t, QByteArray> changed;  // NR as changed since the fill
        const auto recnoOf = [&](int i) { return uint32_t(3 + i * kSpacing); };
        std::mt19937 rng(5);
        // Seeks the records looked at from `from` up to `to`, in an order of
        // their own unless `inOrder`, each checked whole; the reads of the
        // file they took.
        const auto look = [&](int from, int to, bool inOrder = false) {
            std::vector<uint32_t> order;
            for (int i = from; i < to; ++i)
                order.push_back(recnoOf(i));
            if (!inOrder)
                std::shuffle(order.begin(), order.end(), rng);
            reads = 0;
            for (const uint32_t recno : order) {
                const auto own = changed.find(recno);
                const QByteArray nr = own != changed.end() ? own->second : QByteArray::number(recno).rightJustified(6, ' ');
                if (!table->SeekKeyExact(name(recno)) || table->RecNo() != recno
                    || table->RawField(0) != name(recno).leftJustified(10, ' ') || table->RawField(1) != nr
                    || table->RawField(last) != tail(recno)) {
                    ADD_FAILURE() << "seek of record " << recno << " gave " << table->RecNo() << ": "
                                  << table->RawField(0).constData() << "|" << table->RawField(1).constData();
                    return -1;
                }
            }
            return reads;
        };
        const int kept = c.keepAtMost > 0 ? c.keepAtMost : kLooked;
        // In order the first time, so that the last ones are those kept.
        EXPECT_EQ(look(0, kLooked, true), kLooked);
        EXPECT_EQ(look(kLooked - kept, kLooked), 0);
        EXPECT_EQ(look(kLooked - kept, kLooked), 0);
        if (c.keepAtMost > 0) {
            EXPECT_EQ(look(0, 1), 1);  // past what is kept: they start over
            EXPECT_EQ(look(kLooked - kept + 1, kLooked), kept - 1);
            EXPECT_EQ(look(0, 1), 0);
        }
        const int after = std::min(kLooked / 2, kept);
        // An own change drops them all; those looked at next are kept again.
        ASSERT_TRUE(table->GoTo(recnoOf(kLooked - 2)));
        table->Edit();
        table->SetRawField(1, QByteArray("EIGEN "));
        table->Post();
        changed[recnoOf(kLooked - 2)] = QByteArray("EIGEN ");
        EXPECT_EQ(look(kLooked - after, kLooked), after);
        EXPECT_EQ(look(kLooked - after, kLooked), 0);
        if (!c.exclusive) {
            // Another handle's change: every record is read again, the
            // changed one as that handle wrote it. Records read once so far
            // and not kept since the own change, whose parts of the file
            // the mapping does not serve.
            const int from = 1;
            const int to = from + kLooked / 3;
            EXPECT_EQ(look(from, to), to - from);
            EXPECT_EQ(look(from, to), 0);
            auto other = DbfTable::Open(path, OpenMode::Shared);
            ASSERT_TRUE(other->GoTo(recnoOf(from + 1)));
            other->Edit();
            other->SetRawField(1, QByteArray("ANDER "));
            other->Post();
            other->Flush();
            changed[recnoOf(from + 1)] = QByteArray("ANDER ");
            EXPECT_EQ(look(from, to), to - from);
            EXPECT_EQ(look(from, to), 0);
        }
        SetReadHookForTesting(nullptr);
        if (::testing::Test::HasFailure())
            break;
    }
}

// The records a handle keeps as it read them, at lengths that are and are
// not a multiple of 8, through the growth of what keeps them (300 records),
// up to a limit the cache size sets (100 records: the next one starts them
// over), and dropped by an own change, after which others are kept in the
// places the dropped ones had: each look reads the file exactly when no
// record kept since the last change is there to serve it, and always shows
// the record whole, as it is in the file. Records of some 3-4 KB, every
// eighth looked at, so that the mapping serves none of them.
TEST(TableIndex, RecordsKeptAsReadServeAgainThroughGrowthLimitAndDrop)
{
    const KeptRecordsCase cases[] = {
        {"lengte 4091, exclusief", 4091, true, 0},
        {"lengte 4096, gedeeld", 4096, false, 0},
        {"lengte 3003, gedeeld", 3003, false, 0},
        {"lengte 3003, ruimte voor 100, exclusief", 3003, true, 100},
        {"lengte 4091, ruimte voor 100, gedeeld", 4091, false, 100},
    };
    constexpr int kLooked = 300;
    constexpr int kSpacing = 8;
    for (const KeptRecordsCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDirectory dir;
        const QString path = dir.FilePath(QStringLiteral("BEWAARD.DBF"));
        TableDefinition def = WideRecords(c.recordLength);
        DbfTable::Create(path, def);
        const int last = int(def.fields.size()) - 1;
        const int lastLength = def.fields.back().length;
        const auto tail = [&](int recno, const char *mark) -> QByteArray {
            QByteArray bytes = QByteArray(mark) + QByteArray::number(recno);
            return bytes + QByteArray(lastLength - bytes.size(), ' ');
        };
        {
            auto fill = DbfTable::Open(path, OpenMode::Exclusive);
            ASSERT_EQ(fill->RecordLength(), c.recordLength);
            for (int r = 1; r <= kLooked * kSpacing + 2; ++r) {
                fill->Append();
                fill->SetString(0, QStringLiteral("K%1").arg(r));
                fill->SetString(1, QStringLiteral("%1").arg(r, 6));
                fill->SetRawField(last, tail(r, "E"));
                fill->Post();
            }
            fill->Flush();
        }
        auto table = DbfTable::Open(path, c.exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        if (c.keepAtMost > 0)
            table->SetCacheSize(int64_t(c.keepAtMost) * c.recordLength);
        int reads = 0;
        SetReadHookForTesting([&](const QString &file, int64_t, int64_t length) {
            if (file == path && length == c.recordLength)
                ++reads;
        });
        // Goes to the records looked at from `from` up to `to`, each checked
        // whole; the reads of the file they took.
        std::map<uint32_t, QByteArray> changed;
        const auto recnoOf = [&](int i) { return uint32_t(3 + i * kSpacing); };
        const auto look = [&](int from, int to) {
            reads = 0;
            for (int i = from; i < to; ++i) {
                const uint32_t recno = recnoOf(i);
                const auto own = changed.find(recno);
                const QByteArray nr = own != changed.end() ? own->second : QByteArray::number(recno).rightJustified(6, ' ');
                if (!table->GoTo(recno) || table->RawField(0) != QByteArray("K" + QByteArray::number(recno)).leftJustified(10, ' ')
                    || table->RawField(1) != nr || table->RawField(last) != tail(int(recno), "E")) {
                    ADD_FAILURE() << "record " << recno << " read as " << table->RawField(0).constData() << "|"
                                  << table->RawField(1).constData() << "|" << table->RawField(last).constData();
                    return -1;
                }
            }
            return reads;
        };
        const int kept = c.keepAtMost > 0 ? c.keepAtMost : kLooked;
        EXPECT_EQ(look(0, kLooked), kLooked);
        // Those kept last serve a second look, the others are read again.
        EXPECT_EQ(look(kLooked - kept, kLooked), 0);
        if (c.keepAtMost > 0) {
            EXPECT_EQ(look(0, 1), 1);
            EXPECT_EQ(look(kLooked - kept + 1, kLooked), kept - 1);  // the one read started them over
            EXPECT_EQ(look(0, 1), 0);
        }
        // An own change drops them all; the records looked at next are kept
        // where the dropped ones were.
        ASSERT_TRUE(table->GoTo(recnoOf(0)));
        table->Edit();
        table->SetString(1, QStringLiteral("EIGEN"));
        table->Post();
        changed[recnoOf(0)] = QByteArray("EIGEN ");
        const int after = std::min(kLooked / 2, kept);
        EXPECT_EQ(look(kLooked - after, kLooked), after);
        EXPECT_EQ(look(kLooked - after, kLooked), 0);
        EXPECT_EQ(look(0, 1), 1);  // the record changed: as written, not as kept before
        EXPECT_EQ(look(1, 2), 1);  // kept before the change only
        EXPECT_EQ(look(0, 2), 0);
        SetReadHookForTesting(nullptr);
        if (::testing::Test::HasFailure())
            break;
    }
}
