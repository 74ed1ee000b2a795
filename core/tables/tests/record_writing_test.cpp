// The record-writing helpers beside TDbfTb: WriteListToFreeOrNewRecord
// leaves the very bytes that WriteListToFreeRecord leaves, in the table and
// in its index, whether it fills a free record or appends one.

#include "core/tables/tests/table_test_support.h"

#include "core/general/file_functions.h"
#include "core/tables/record_writing.h"
#include "platform/dbase/table_batch.h"

#include <QFile>

using namespace tables_test;

namespace {

class RecordWritingTest : public TablesTest {
protected:
    // SOORT in its own folder below the data directory: character fields (a
    // key of two), whole numbers of both sizes and a float, indexed on its
    // key.
    static QString MakeKindsTable(const QString &folder) {
        const QString directory = JoinDirectory(DataDirectory, folder);
        QDir().mkpath(directory);
        plonix::dbase::TableDefinition definition;
        definition.fields = {{QStringLiteral("SLEUTEL1"), 'C', 6, 0}, {QStringLiteral("SLEUTEL2"), 'C', 4, 0},
                             {QStringLiteral("TEKST"), 'C', 20, 0},   {QStringLiteral("GETAL"), 'N', 8, 0},
                             {QStringLiteral("KLEIN"), 'N', 4, 0},    {QStringLiteral("BEDRAG"), 'F', 12, 3},
                             {QStringLiteral("OPMERKING"), 'C', 30, 0}};
        definition.indexes = {{QStringLiteral("SLEUTEL"), QStringLiteral("SLEUTEL1+SLEUTEL2"), QString(), false, false}};
        plonix::dbase::DbfTable::Create(JoinDirectory(directory, QStringLiteral("SOORT.DBF")), definition, true);
        return directory;
    }
    static std::unique_ptr<TDbfTb> OpenKindsTable(const QString &directory) {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(directory);
        table->SetTableName(QStringLiteral("SOORT.DBF"));
        table->Open();
        return table;
    }
    static QByteArray Bytes(const QString &directory, const char *file) {
        QFile f(JoinDirectory(directory, QString::fromLatin1(file)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<niet te lezen>");
    }
};

TEST_F(RecordWritingTest, AFreeOrNewRecordGetsTheBytesOfWriteListToFreeRecord) {
    const TKeyFields key{2, 1, 2};
    struct Case {
        const char *name;
        // The rows on file first, in order; a row with a blank key is a
        // free record, left with what its other fields held.
        std::vector<QStringList> rows;
        QStringList written;
        int count;
        // Records in the table afterwards.
        std::uint32_t records;
    };
    const Case cases[] = {
        {"lege tabel", {}, {"A", "1", "tekst", "12", "3", "2.5", "opm"}, 7, 1},
        {"alleen gebruikte records", {{"B", "1", "oud", "1", "1", "1", "x"}}, {"A", "1", "", "", "", "", "opm"}, 7, 2},
        // The free record comes first in the index: it is taken, and what it
        // held goes where the list has nothing.
        {"vrij record vooraan",
         {{"B", "1", "oud", "1", "1", "1", "x"}, {"", "", "nog oud", "7", "3", "1.5", "weg"}},
         {"A", "1", "", "", "", "", "nieuw"},
         7,
         2},
        {"getallen als tekst", {}, {"A", "2", "  ", " 12 ", "x", "", ""}, 7, 1},
        {"lijst korter dan het record", {}, {"A", "3", "kort", "5"}, 4, 1},
        {"aantal korter dan de lijst", {}, {"A", "4", "tekst", "12", "3", "2.5", "niet"}, 3, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString byMember = MakeKindsTable(QStringLiteral("lid%1").arg(++n));
        const QString byHelper = MakeKindsTable(QStringLiteral("hulp%1").arg(n));
        for (const QString &directory : {byMember, byHelper}) {
            auto table = OpenKindsTable(directory);
            for (const QStringList &row : c.rows) {
                table->Append();
                for (int i = 0; i < row.size(); ++i) {
                    table->SetFieldText(i + 1, row[i]);
                }
                table->Post();
            }
        }
        {
            auto member = OpenKindsTable(byMember);
            member->SetIndexNr(1);
            member->WriteListToFreeRecord(FieldList(c.written), c.count, key);
            auto helper = OpenKindsTable(byHelper);
            helper->SetIndexNr(1);
            WriteListToFreeOrNewRecord(*helper, FieldList(c.written), c.count, key);
            EXPECT_EQ(helper->Engine().RecordCount(), c.records);
            EXPECT_EQ(helper->GetFieldText(1), c.written.value(0));
            TStrList keyValues = FieldList(c.written);
            ASSERT_TRUE(helper->FindKeyFields(
                std::array<QString, 2>{keyValues.Get(1).leftJustified(6), keyValues.Get(2).leftJustified(4)}, key))
                << "the index has the record";
        }
        for (const char *file : {"SOORT.DBF", "SOORT.MDX"})
            EXPECT_EQ(Bytes(byHelper, file), Bytes(byMember, file)) << file;
    }
}

// Inside a batch the look for a free record is left out once it found none
// while the batch held the write lock; a record the handle frees itself in
// the batch, or one another handle freed before the next batch began, is
// still taken.
TEST_F(RecordWritingTest, InABatchAFreedRecordIsStillTaken) {
    const TKeyFields key{2, 1, 2};
    const QString directory = MakeKindsTable(QStringLiteral("batch"));
    auto table = OpenKindsTable(directory);
    table->SetIndexNr(1);
    auto write = [&](const char *first, const char *second) {
        WriteListToFreeOrNewRecord(
            *table, FieldList({QString::fromLatin1(first), QString::fromLatin1(second), QStringLiteral("tekst")}), 3,
            key);
    };
    auto has = [&](const char *first, const char *second) {
        return table->FindKeyFields(std::array<QString, 2>{QString::fromLatin1(first).leftJustified(6),
                                                           QString::fromLatin1(second).leftJustified(4)},
                                    key);
    };
    {
        plonix::dbase::DbfBatch batch(table->Engine());
        write("A", "1");
        write("A", "2");
        write("A", "3");
        write("A", "4");
        EXPECT_EQ(table->Engine().RecordCount(), 4u);
        ASSERT_TRUE(has("A", "2"));
        table->BlankRecord();
        table->SetIndexNr(1);
        write("A", "5");
        EXPECT_EQ(table->Engine().RecordCount(), 4u) << "the record freed in the batch is taken";
        write("A", "6");
        EXPECT_EQ(table->Engine().RecordCount(), 5u);
        // A key whose text is blank within its field's width is a free record.
        write("      cut", "    ");
        write("A", "7");
        EXPECT_EQ(table->Engine().RecordCount(), 6u) << "the record written with a blank key is taken";
        batch.Commit();
    }
    {
        // Freed by another handle between two batches.
        auto other = OpenKindsTable(directory);
        other->SetIndexNr(1);
        ASSERT_TRUE(other->FindKeyFields(std::array<QString, 2>{QStringLiteral("A     "), QStringLiteral("3   ")}, key));
        other->BlankRecord();
    }
    {
        plonix::dbase::DbfBatch batch(table->Engine());
        table->SetIndexNr(1);
        write("B", "1");
        EXPECT_EQ(table->Engine().RecordCount(), 6u) << "the record another handle freed is taken";
        write("B", "2");
        write("B", "3");
        EXPECT_EQ(table->Engine().RecordCount(), 8u);
        batch.Commit();
    }
    for (const auto &[first, second] : {std::pair{"A", "1"}, {"A", "4"}, {"A", "5"}, {"A", "6"}, {"A", "7"},
                                        {"B", "1"}, {"B", "2"}, {"B", "3"}})
        EXPECT_TRUE(has(first, second)) << first << second;
    EXPECT_FALSE(has("A", "2"));
    EXPECT_FALSE(has("A", "3"));
}

}  // namespace
