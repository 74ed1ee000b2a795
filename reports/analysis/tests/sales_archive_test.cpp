// The sales archive's writer, its relation collection and renumbering and
// the clean-ups of the archive and the two histories, on a data directory
// from the default dictionary.

#include "reports/analysis/sales_archive.h"

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace archive_fields;

namespace {

// Gives a test its own data directory with the archive and history tables created empty from the
// dictionary, and sets the globals that the code under test reads. Those globals outlive the
// fixture, so what SetUp sets TearDown has to undo, or the next test starts with a directory that
// is gone.
class SalesArchiveTest : public ::testing::Test {
protected:
    // The order matters: the tables are registered and DataDirectory is set before the dictionary
    // is opened, and the dictionary is open before the loop asks it for field and index
    // definitions. A failed ASSERT leaves SetUp at once, so the test body does not run on half a
    // directory.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = u"001"_s;
        InstallMessageRouting();
        const QDir dictionary(plonix::testing::SourcePath(u"dictionary"_s));
        BuildDictionaryTable(DictionaryTextFiles(dictionary.absolutePath()), m_dir.FilePath(u"DBFS.DBF"_s));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        // The sales archive and the two histories come from here; a test that needs another table
        // has to add its name to this list.
        for (const QString &name : {u"ARCHIEF"_s, u"VOLGNR"_s, u"ARCFAK"_s, u"ARCBON"_s}) {
            plonix::dbase::TableDefinition definition;
            ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
            IndexDefsFromDictionary(name, definition.indexes);
            plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + u".DBF"_s), definition, true);
        }
    }
    // The dictionary table is released here because m_dir is destroyed after TearDown, so the
    // table is let go while its directory still exists.
    void TearDown() override
    {
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
        CurrentCompanyNumber.clear();
    }

    // One sale in the stored form of the fields: buyer 101, transporter
    // 501, auction 15 March 2024 at "VBA  A", supply date the day before.
    static QStringList Sale()
    {
        // Field numbers start at 1 and list positions at 0, hence the "- 1" throughout. Fields
        // that are not set below stay empty strings. Quantity and amount are passed to
        // AddToSalesArchive apart from this list.
        QStringList values(kFieldCount);
        values[kBuyer - 1] = u"   101"_s;
        values[kAuctionDate - 1] = u"20240315"_s;
        values[kProduct - 1] = u"   1234"_s;
        values[kVbnProduct - 1] = u"  1020"_s;
        values[7 - 1] = u"DC "_s;
        values[8 - 1] = u" 575"_s;
        values[12 - 1] = u"A12 "_s;
        values[13 - 1] = u"060"_s;
        values[17 - 1] = u"J"_s;
        values[kTransporter - 1] = u"   501"_s;
        values[kAuctionCentre - 1] = u"VBA  A "_s;
        values[20 - 1] = u"KLK"_s;
        values[21 - 1] = u"A1"_s;
        values[23 - 1] = u"S20"_s;
        values[kSupplyDate - 1] = u"20240314"_s;
        values[28 - 1] = u"   2"_s;
        values[kDecorum - 1] = u"N"_s;
        values[30 - 1] = u"KAS1 "_s;
        return values;
    }

    // Texts are kept with their padding, so a test can check the stored width as well as the
    // value; tests that care for the value alone trim it.
    struct Record {
        QString company, number, buyer, transporter, quantity, amount, vbn;
    };
    // Reads the archive through a table object of its own, so a test sees what was really written
    // and not the buffer of a table it holds itself. Blanked records are skipped: the size of the
    // result counts sales, not the records in the file.
    static std::vector<Record> Records()
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"ARCHIEF.DBF"_s);
        table.Open();
        std::vector<Record> records;
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.GetFieldPadded(kCompany).trimmed().isEmpty()) {
                continue;  // a blanked record
            }
            records.push_back({table.GetFieldPadded(kCompany), table.GetFieldPadded(kNumber),
                               table.GetFieldPadded(kBuyer), table.GetFieldPadded(kTransporter),
                               table.GetFieldPadded(kQuantity), table.GetFieldPadded(kAmount),
                               table.GetFieldPadded(kVbnProduct)});
        }
        return records;
    }

    // Declared before m_ui and therefore destroyed after it; the directory outlasts the scripted
    // interaction.
    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
};

// The sums run 100 + 100 = 200 and 25.50 + 25.50 = 51.00, then 200 - 50 = 150 and 51.00 - 12.75 =
// 38.25, then 150 + 10 = 160. One record must remain throughout, with the number it got first.
TEST_F(SalesArchiveTest, EqualSalesAreSummedAndACreditLowersTheSums)
{
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].company, u"001"_s);
    EXPECT_EQ(records[0].number, u"       1"_s);
    EXPECT_EQ(records[0].quantity, u"       200"_s);
    EXPECT_EQ(records[0].amount, u"       51.00"_s);

    // A credit is an ordinary sale with a negative quantity and amount; it has to find the same
    // record instead of adding one.
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"-50"_s, u"-12.75"_s));
    records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].quantity, u"       150"_s);
    EXPECT_EQ(records[0].amount, u"       38.25"_s);

    // Only the VBN code differs: summed into the record that came first.
    QStringList otherVbn = Sale();
    otherVbn[kVbnProduct - 1] = u"  9999"_s;
    ASSERT_TRUE(AddToSalesArchive(nullptr, otherVbn, u"10"_s, u"1"_s));
    records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].quantity, u"       160"_s);
    // The code of the first sale stays: a later sale adds to the sums but does not replace the
    // fields of the record.
    EXPECT_EQ(records[0].vbn, u"  1020"_s);
    // No question may have come up that the script had no answer for, so adding to the archive
    // runs without the user.
    EXPECT_EQ(m_ui->UnansweredQuestions(), 0);
}

// Another workstation holds the archived sale and posts its own sums while
// this one waits for the record: both sales count.
TEST_F(SalesArchiveTest, ASaleAddedWhileAnotherWorkstationHeldTheRecordKeepsWhatItPosted)
{
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    TDbfTb other;
    other.SetDatabaseName(DataDirectory);
    other.SetTableName(u"ARCHIEF.DBF"_s);
    other.Open();
    other.First();
    ASSERT_FALSE(other.Eof());
    // Edit takes hold of the record, which makes the second AddToSalesArchive below wait until
    // Post lets it go.
    other.Edit();
    bool posted = false;
    // The other workstation is played by a timer in the same thread, so it can fire only if the
    // waiting code lets the event loop run. A wait that blocks the thread would leave posted
    // false.
    QTimer::singleShot(300, [&] {
        other.SetFieldText(kQuantity, u"       300"_s);
        other.SetFieldText(kAmount, u"       76.50"_s);
        other.Post();
        posted = true;
    });
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    EXPECT_TRUE(posted) << "the other workstation posted during the wait";
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 1u);
    // The archive held 100 before the wait and 300 after the other's Post, so 300 + 100 = 400 and
    // 76.50 + 25.50 = 102.00. Sums taken from the values read before the wait would give 200 and
    // 51.00, and the other's posting would be lost.
    EXPECT_EQ(records[0].quantity, u"       400"_s);
    EXPECT_EQ(records[0].amount, u"      102.00"_s);
}

// The reverse of the summing test: a difference in one compared field is enough to keep two sales
// apart. The VBN code is absent from the cases because it is not compared.
TEST_F(SalesArchiveTest, ASaleThatDiffersInAComparedFieldGetsARecordOfItsOwn)
{
    struct Case {
        int field;
        const char *value;
    };
    // Every case changes a single field of Sale(), so a failure points at one comparison. Values
    // are written in stored form, padding included.
    const Case cases[] = {
        {kDecorum, "J"}, {kTransporter, "   502"}, {kSupplyDate, "20240313"}, {30, "KAS2 "},
        {23, "S21"},     {16, "  1"},              {7, "EC "},               {kAuctionCentre, "VBA  N "},
    };
    for (const Case &c : cases) {
        // Puts the field number in the failure message, as the assertions are the same for all
        // cases.
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
        QStringList other = Sale();
        other[c.field - 1] = QString::fromUtf8(c.value);
        ASSERT_TRUE(AddToSalesArchive(nullptr, other, u"7"_s, u"2"_s));
        const std::vector<Record> records = Records();
        // The quantities 100 and 7 tell the two sales apart; a wrong match would leave one record
        // of 107. From the second case on, the file holds blanked records, so the expected order
        // has to hold with reused records too.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].quantity.trimmed(), u"100"_s);
        EXPECT_EQ(records[1].quantity.trimmed(), u"7"_s);
        EXPECT_NE(records[0].number, records[1].number);
        // Start the next case on an empty archive.
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(u"ARCHIEF.DBF"_s);
        table.Open();
        // Blanking empties the records without removing them from the file, which is enough here
        // because Records() passes over them.
        for (table.First(); !table.Eof(); table.Next()) {
            table.BlankRecord();
        }
    }
}

// The company is not an argument but comes from CurrentCompanyNumber at the time of the call. The
// sales are equal in all that the caller passes, so the company alone must keep 100 and 5 from
// being summed to 105.
TEST_F(SalesArchiveTest, AnotherCompanysEqualSaleIsLeftAsItIs)
{
    CurrentCompanyNumber = u"002"_s;
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    CurrentCompanyNumber = u"001"_s;
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"5"_s, u"1.25"_s));
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].company, u"002"_s);
    EXPECT_EQ(records[0].quantity.trimmed(), u"100"_s);
    EXPECT_EQ(records[1].company, u"001"_s);
    EXPECT_EQ(records[1].quantity.trimmed(), u"5"_s);
}

// The first two sales hold numbers 1 and 2. With the counter set back to 1, the third must pass
// over the numbers in use and end at 3; taking the counter's word would put it over the sale of
// buyer 101 or 102.
TEST_F(SalesArchiveTest, ACounterThatBeganAgainNeverOverwritesAnArchivedSale)
{
    // Another buyer makes each sale a record of its own instead of an addition to the first.
    QStringList second = Sale();
    second[kBuyer - 1] = u"   102"_s;
    QStringList third = Sale();
    third[kBuyer - 1] = u"   103"_s;
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    ASSERT_TRUE(AddToSalesArchive(nullptr, second, u"200"_s, u"50"_s));
    // As when the counter has run past the width of the record number.
    ASSERT_TRUE(SetSequenceNumber(nullptr, u"ARCHIEF"_s, u"1"_s));
    ASSERT_TRUE(AddToSalesArchive(nullptr, third, u"300"_s, u"75"_s));
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].buyer, u"   101"_s);
    EXPECT_EQ(records[0].quantity.trimmed(), u"100"_s);
    EXPECT_EQ(records[1].buyer, u"   102"_s);
    EXPECT_EQ(records[1].quantity.trimmed(), u"200"_s);
    EXPECT_EQ(records[2].buyer, u"   103"_s);
    EXPECT_EQ(records[2].number, u"       3"_s);
}

// The new sale has to go into the emptied record rather than to the end of the file, and a table
// lent by the caller must come back with the index it had.
TEST_F(SalesArchiveTest, ABlankedRecordIsReusedAndTheCallersIndexGivenBack)
{
    QStringList second = Sale();
    second[kBuyer - 1] = u"   102"_s;
    ASSERT_TRUE(AddToSalesArchive(nullptr, Sale(), u"100"_s, u"25.50"_s));
    ASSERT_TRUE(AddToSalesArchive(nullptr, second, u"200"_s, u"50"_s));
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(u"ARCHIEF.DBF"_s);
    table.Open();
    // Without an index the records come in stored order, so First() lands on the sale of buyer
    // 101.
    table.SetIndexNr(0);
    table.First();
    table.BlankRecord();
    // An index other than the 0 used just before, so that a writer which leaves its own index
    // behind is noticed.
    table.SetIndexNr(13);
    QStringList third = Sale();
    third[kBuyer - 1] = u"   103"_s;
    ASSERT_TRUE(AddToSalesArchive(&table, third, u"300"_s, u"75"_s));
    // The check counts on SetIndexNr returning the index that was active until the call.
    EXPECT_EQ(table.SetIndexNr(13), 13);
    // The count of the engine includes blanked records: 2 shows that the third sale filled the
    // gap, where an append would give 3.
    EXPECT_EQ(table.Engine().RecordCount(), 2u);
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].buyer, u"   103"_s);
    EXPECT_EQ(records[1].buyer, u"   102"_s);
}

// Three sales cover the cases: one relation in both fields, two different relations, and a
// transporter left blank.
TEST_F(SalesArchiveTest, RelationsAreCollectedOnceAndReplacedInBothFields)
{
    QStringList both = Sale();
    both[kBuyer - 1] = u"   101"_s;
    both[kTransporter - 1] = u"   101"_s;
    QStringList other = Sale();
    other[kBuyer - 1] = u"   102"_s;
    other[kTransporter - 1] = u"   103"_s;
    QStringList blank = Sale();
    blank[kBuyer - 1] = u"   104"_s;
    blank[kTransporter - 1] = QString();
    ASSERT_TRUE(AddToSalesArchive(nullptr, both, u"1"_s, u"1"_s));
    ASSERT_TRUE(AddToSalesArchive(nullptr, other, u"1"_s, u"1"_s));
    ASSERT_TRUE(AddToSalesArchive(nullptr, blank, u"1"_s, u"1"_s));

    // The list comes in filled because a caller gathers several tables into one. The call must
    // keep what is there, and must not add 102 a second time when it meets it in the archive.
    QStringList relations{u"   102"_s};  // from a table collected before
    ASSERT_TRUE(CollectArchiveRelations(nullptr, relations));
    // The order of collection is not fixed by this test. The blank transporter must not show up as
    // an empty entry, which would make five.
    relations.sort();
    EXPECT_EQ(relations, (QStringList{u"   101"_s, u"   102"_s, u"   103"_s, u"   104"_s}));

    // Lists of different lengths: nothing is written.
    EXPECT_FALSE(ReplaceArchiveRelations(nullptr, {u"101"_s, u"103"_s}, {u"201"_s}));
    EXPECT_EQ(Records()[0].buyer, u"   101"_s);

    // Old and new numbers belong together by position, 101 to 201 and 103 to 301. They may be
    // given bare or padded to the field's width; the archive gets them padded. Number 102 is not
    // in the list and stays, as does the blank transporter.
    ASSERT_TRUE(ReplaceArchiveRelations(nullptr, {u"101"_s, u"   103"_s}, {u"201"_s, u"301"_s}));
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].buyer, u"   201"_s);
    EXPECT_EQ(records[0].transporter, u"   201"_s);
    EXPECT_EQ(records[1].buyer, u"   102"_s);
    EXPECT_EQ(records[1].transporter, u"   301"_s);
    EXPECT_EQ(records[2].buyer, u"   104"_s);
    EXPECT_EQ(records[2].transporter, u"      "_s);
}

// Writes records straight into a table: (field, text) pairs per record.
void AddRecords(const QString &file, const std::vector<std::vector<std::pair<int, QString>>> &records)
{
    // Goes round the archive's own writer, so a test can store records that AddToSalesArchive
    // would sum or number itself. Fields that are not named are not set.
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(file);
    table.Open();
    for (const auto &record : records) {
        table.Append();
        for (const auto &[field, text] : record) {
            table.SetFieldText(field, text);
        }
        table.Post();
    }
}

// The "company/date" of every record still in use, in stored order.
QStringList Remaining(const QString &file, int companyField, int dateField)
{
    // Blanked records count as deleted. The date is trimmed, so a record without one reads as
    // "001/" and can still be recognised.
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(file);
    table.Open();
    QStringList left;
    for (table.First(); !table.Eof(); table.Next()) {
        if (!table.GetFieldPadded(companyField).trimmed().isEmpty()) {
            left.append(table.GetFieldPadded(companyField) + u"/"_s + table.GetFieldPadded(dateField).trimmed());
        }
    }
    return left;
}

// The three clean-ups share one signature and the same rules, so one set of seven records is run
// through each of them, with three cutoffs per table.
TEST_F(SalesArchiveTest, EachCleanUpDeletesOnlyTheCompanysRecordsUpToTheCutoff)
{
    using CleanUpFn = bool (*)(QObject *, QObject *, TDbfTb *, bool *, const QString &);
    struct Table {
        const char *file;
        CleanUpFn cleanUp;
        int companyField;
        int dateField;
        int otherField;  // a second field for the records' own data
    };
    // The field numbers differ per table: the company is field 2 in ARCBON and field 1 in the
    // others, the date is field 4 in ARCHIEF and field 7 in the histories.
    const Table tables[] = {
        {"ARCHIEF.DBF", CleanUpSalesArchive, 1, 4, 2},
        {"ARCFAK.DBF", CleanUpInvoiceHistory, 1, 7, 3},
        {"ARCBON.DBF", CleanUpDeliveryNoteHistory, 2, 7, 3},
    };
    for (const Table &t : tables) {
        SCOPED_TRACE(t.file);
        const QString file = QString::fromLatin1(t.file);
        auto record = [&](const char *company, const char *date, const char *other) {
            return std::vector<std::pair<int, QString>>{{t.companyField, QString::fromLatin1(company)},
                                                        {t.dateField, QString::fromLatin1(date)},
                                                        {t.otherField, QString::fromLatin1(other)}};
        };
        // Company 000 sorts before ours and its records are all old.
        AddRecords(file, {record("000", "20200101", "1"), record("001", "20230105", "2"),
                          record("001", "20230101", "3"), record("001", "", "4"), record("001", "20240101", "5"),
                          record("000", "20240101", "6"), record("002", "20230101", "7")});
        // Kept as the yardstick for a clean-up that must change nothing.
        const QStringList all = Remaining(file, t.companyField, t.dateField);

        // Before the oldest date: nothing goes.
        bool cancel = false;
        // The oldest date of company 001 is 1 January 2023, a day after this cutoff. The record of
        // company 000 from 2020 is older still, so it would go if the company were not looked at.
        EXPECT_TRUE(t.cleanUp(nullptr, nullptr, nullptr, &cancel, u"31-12-2022"_s));
        EXPECT_EQ(Remaining(file, t.companyField, t.dateField), all);

        // On the cutoff counts as before it; a record without a date stays.
        EXPECT_TRUE(t.cleanUp(nullptr, nullptr, nullptr, &cancel, u"05-01-2023"_s));
        // Of company 001 the records of 5 January and 1 January 2023 go. Five of the seven stay,
        // among them that of company 002 with a date before the cutoff.
        EXPECT_EQ(Remaining(file, t.companyField, t.dateField),
                  (QStringList{u"000/20200101"_s, u"001/"_s, u"001/20240101"_s, u"000/20240101"_s, u"002/20230101"_s}));
        EXPECT_FALSE(cancel);

        // Not a date: nothing goes.
        EXPECT_TRUE(t.cleanUp(nullptr, nullptr, nullptr, nullptr, u"nooit"_s));
        // A cutoff that cannot be read still gives true. This call also passes no cancel flag,
        // which the clean-ups have to accept.
        EXPECT_EQ(Remaining(file, t.companyField, t.dateField).size(), 5);
    }
    const auto starts = m_ui->ShownOf(TShownItem::What::ProgressStart);
    // Three tables with three calls each make 9: the progress display starts even for a call that
    // deletes nothing.
    ASSERT_EQ(starts.size(), 9u);
    EXPECT_EQ(starts[0].text, u"Archief opschonen"_s);
    // Steps are counted per deleted record, so 3 tables with 2 deletions give 6 and the other
    // calls add none.
    EXPECT_EQ(m_ui->ShownOf(TShownItem::What::ProgressStep).size(), 6u);  // two deletions per table
}

// The dates in fields 4 and 27 are crossed between the two records, so cleaning by the wrong one
// would delete the wrong record.
TEST_F(SalesArchiveTest, TheArchiveIsCleanedByItsAuctionDate)
{
    AddRecords(u"ARCHIEF.DBF"_s, {
                                     {{1, u"001"_s}, {2, u"       1"_s}, {4, u"20230101"_s}, {27, u"20240101"_s}},
                                     {{1, u"001"_s}, {2, u"       2"_s}, {4, u"20240101"_s}, {27, u"20230101"_s}},
                                 });
    EXPECT_TRUE(CleanUpSalesArchive(nullptr, nullptr, nullptr, nullptr, u"31-12-2023"_s));
    // Remaining is asked for field 27: the record left shows 2023 there and owes its stay to the
    // 2024 date in field 4.
    EXPECT_EQ(Remaining(u"ARCHIEF.DBF"_s, 1, 27), QStringList{u"001/20230101"_s});
}

// Cancelling is reported to the caller through the flag but does not stop the loop: the cancel
// comes at step 1 and all three records are still gone at the end.
TEST_F(SalesArchiveTest, ACancelledCleanUpSetsTheFlagAndStillRunsToItsEnd)
{
    AddRecords(u"ARCBON.DBF"_s, {{{2, u"001"_s}, {7, u"20230101"_s}},
                                 {{2, u"001"_s}, {7, u"20230102"_s}},
                                 {{2, u"001"_s}, {7, u"20230103"_s}}});
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(u"ARCBON.DBF"_s);
    table.Open();
    table.SetIndexNr(1);
    m_ui->CancelAtStep(1);
    bool cancel = false;
    // The year may have two digits. "31-12-23" has to be read as 2023, since with 1923 none of the
    // three records would go.
    EXPECT_TRUE(CleanUpDeliveryNoteHistory(nullptr, nullptr, &table, &cancel, u"31-12-23"_s));
    EXPECT_TRUE(cancel);
    // As with the archive's writer, a table lent by the caller keeps its index.
    EXPECT_EQ(table.SetIndexNr(1), 1);
    EXPECT_TRUE(Remaining(u"ARCBON.DBF"_s, 2, 7).isEmpty());
}

// Does not use the fixture, so the directory is valid but holds no tables. Each call has to answer
// false rather than fail on the table it cannot open.
TEST(SalesArchiveWithoutTable, AddsNothingAndCollectsNothing)
{
    plonix::testing::TempDataDirectory dir;
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = dir.DataDir();
    CurrentCompanyNumber = u"001"_s;
    TInteractionScope<TScriptedInteraction> ui;
    QStringList values(kFieldCount);
    EXPECT_FALSE(AddToSalesArchive(nullptr, values, u"1"_s, u"1"_s));
    QStringList relations;
    EXPECT_FALSE(CollectArchiveRelations(nullptr, relations));
    EXPECT_FALSE(ReplaceArchiveRelations(nullptr, {u"1"_s}, {u"2"_s}));
    EXPECT_TRUE(relations.isEmpty());
    EXPECT_FALSE(CleanUpSalesArchive(nullptr, nullptr, nullptr, nullptr, u"01-01-2030"_s));
    EXPECT_FALSE(CleanUpInvoiceHistory(nullptr, nullptr, nullptr, nullptr, u"01-01-2030"_s));
    EXPECT_FALSE(CleanUpDeliveryNoteHistory(nullptr, nullptr, nullptr, nullptr, u"01-01-2030"_s));
    // The clean-ups must give up before they show any progress.
    EXPECT_TRUE(ui->ShownOf(TShownItem::What::ProgressStart).empty());
    // There is no TearDown here, so the globals are cleared by hand.
    DataDirectory.clear();
    CurrentCompanyNumber.clear();
}

} // namespace
