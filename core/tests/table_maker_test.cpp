// The table maker on real tables in a temporary data directory: definitions
// changed in the dictionary, a lost production index, rebuilds interrupted
// and killed half-way, a new data directory read back by python3-dbfread.

#include "core/table_maker.h"

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "platform/dbase/table.h"
#include "testing/data_directory.h"
#include "testing/required_tool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

using plonix::dbase::DbfTable;
using plonix::dbase::OpenMode;

namespace {

// Climbs from core/tests to the dictionary folder of the source tree. SetUp copies core.txt out of
// it, so the tests work on their own copy and never write to the source folder.
QString TableMakerSourceDictionaryFolder()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("core/tests"))).absoluteFilePath(QStringLiteral("../../dictionary"));
}

// The customer table of these tests, as dictionary lines after its table
// record; each test changes some of them.
const QStringList kCustomerFields = {
    QStringLiteral("KLANT   |F001|KLNR      |  6|Klantnummer|CA|||Klant"),
    QStringLiteral("KLANT   |F002|NAAM      | 20|Naam|Ca|||Naam"),
    QStringLiteral("KLANT   |F003|BEDRAG    | 12|Bedrag|N|||Bedrag"),
    QStringLiteral("KLANT   |F004|NOTITIE   | 10|Notitie|M|||Notitie"),
};
// Two tags, the number ExpectSoundIndex and UpdateCarriesEveryRecordOver ask for. KLANT2 is keyed
// on UPPER(NAAM), so a value must be upper-cased before it is sought there.
const QStringList kCustomerIndexes = {
    QStringLiteral("KLANT   |I001|KLANT1    | 15|KLNR|A|1||"),
    QStringLiteral("KLANT   |I002|KLANT2    |   |UPPER(NAAM)|A|2||"),
};
// A second table without a memo field. It can be deleted and made again apart from KLANT, and it
// gives a run more than one table to work through.
const QStringList kProductTable = {
    QStringLiteral("ARTIKEL |A   |----DB    |  1|Artikelen||||"),
    QStringLiteral("ARTIKEL |F001|ARTNR     |  6|Artikelnummer|CA|||Artikel"),
    QStringLiteral("ARTIKEL |I001|ARTIKEL1  | 15|ARTNR|A|1||"),
};
// Customer 0 is deleted after filling, so 299 live records remain. The repair cases write 300, 305
// and 200 out in their expected Dutch texts and cut the file at record 200; a change here means
// changing those as well.
constexpr int kRecords = 300;

// Six digits, which exactly fill KLNR: Number(5) is "100005". The equal width makes text order the
// same as number order.
QString Number(int i) { return QString::number(100000 + i); }
// The longest, "Kwekerij 299 Delft", has 18 characters and fits the 20 of NAAM. Cut to 8, as in
// the FieldShortened case, every name becomes "Kwekerij".
QString Name(int i) { return QStringLiteral("Kwekerij %1 Delft").arg(i); }
// One to five copies of the line, so memo lengths differ between neighbours: i = 7 gives 1 + 7 % 5
// = 3 copies. The euro sign is in code page 1252 but not in Latin-1, so a conversion through the
// wrong character set shows up as a difference.
QString Note(int i) { return QStringLiteral("notitie \u20AC %1\n").arg(i).repeated(1 + i % 5); }

// One customer as ReadCustomers returns it. A member whose field the table lacks stays an empty
// string or 0.
struct TRow {
    QString number, name, note;
    double amount = 0;
};

// Gives each test a temporary data directory with its own dictionary, and the scripted user in
// m_interaction. The maker gets neither a directory nor a dictionary as an argument; it works with
// the globals DataDirectory and TheDictionaryTable, which SetUp fills and TearDown clears again.
class TableMakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // directory that could not be made.
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        // Must be set before SetCustomerDefinition below, which opens DBFS.DBF through this
        // global.
        DataDirectory = m_dir.DataDir();
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        m_dictionaryFolder = m_dir.Root() + QStringLiteral("/dictionary");
        QDir().mkpath(m_dictionaryFolder);
        // Stands beside the test.txt that SetCustomerDefinition writes; DictionaryTextFiles is
        // given the whole folder, so both texts go into one DBFS.DBF.
        QFile::copy(TableMakerSourceDictionaryFolder() + QStringLiteral("/core.txt"), m_dictionaryFolder + QStringLiteral("/core.txt"));
        SetCustomerDefinition(kCustomerFields);
    }
    void TearDown() override
    {
        // The dictionary holds DBFS.DBF open, so it is released here, before m_dir is destroyed
        // with the fixture.
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetProgramLogFilePath(QString());
    }

    // Rewrites the test dictionary and DBFS.DBF with these customer fields.
    void SetCustomerDefinition(const QStringList &fields, const QStringList &more = kProductTable)
    {
        // The table record comes first, then the fields, the indexes and the other tables.
        // kCustomerIndexes is added whatever the fields are, so each field list passed in must
        // keep KLNR and NAAM, or the two tags have nothing to index.
        QStringList lines{QStringLiteral("KLANT   |A   |----DB    |  1|Klanten||||")};
        lines += fields;
        lines += kCustomerIndexes;
        lines += more;
        QFile file(m_dictionaryFolder + QStringLiteral("/test.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.close();
        // Lets go of the open DBFS.DBF before BuildDictionaryTable writes that same file anew.
        TheDictionaryTable.reset();
        // Only the dictionary changes here. A KLANT.DBF already on disk keeps its old layout, and
        // that difference is what the next maker run has to find and resolve.
        BuildDictionaryTable(DictionaryTextFiles(m_dictionaryFolder), m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        auto dictionary = std::make_unique<TDbfTb>();
        dictionary->SetDatabaseName(DataDirectory);
        dictionary->SetTableName(QStringLiteral("DBFS.DBF"));
        dictionary->Open();
        dictionary->SetIndexNr(1);
        // Handed to the global only once it is open with its index selected, so the maker never
        // meets a half-prepared dictionary.
        TheDictionaryTable = std::move(dictionary);
    }

    QString CustomerPath() const { return m_dir.FilePath(QStringLiteral("KLANT.DBF")); }

    // Creates the customer table through the maker and fills it.
    void MakeFilledCustomers()
    {
        // The maker creates KLANT from the current dictionary. When a customer table in order
        // already exists it is kept and the loop below appends to it, so a test that fills twice
        // must remove the files first.
        TDbfsMkr maker;
        ASSERT_TRUE(maker.UpdateAllTables(false));
        auto table = DbfTable::Open(CustomerPath(), OpenMode::Exclusive);
        for (int i = 0; i < kRecords; ++i) {
            table->Append();
            table->SetString(QStringLiteral("KLNR"), Number(i));
            table->SetString(QStringLiteral("NAAM"), Name(i));
            // Multiples of 1.25 are exact in binary and need at most two decimals, so an amount
            // can be compared after its trip through the file: customer 299 has 373.75.
            table->SetDouble(QStringLiteral("BEDRAG"), i * 1.25);
            table->SetMemoText(table->FieldIndex(QStringLiteral("NOTITIE")), Note(i));
            table->Post();
        }
        // A deleted record is not carried into a rebuilt table.
        table->GoTo(1);
        // Record numbers start at 1, so this is customer 0, and customer i stands in record i + 1.
        // The record is only marked: it still takes its place in the file and in the header's
        // count of 300 until the table is rebuilt.
        table->Delete();
    }

    static QStringList FieldNames(const DbfTable &table)
    {
        QStringList names;
        for (int f = 0; f < table.FieldCount(); ++f)
            names.append(table.Field(f).name);
        return names;
    }

    // Every live record of the customer table, in record order.
    std::vector<TRow> ReadCustomers(QStringList *fields = nullptr)
    {
        // Opens the table in the normal way, so a table whose index file is lost throws here. No
        // index is selected, which is why rows[i - 1] can be taken as customer i.
        std::vector<TRow> rows;
        auto table = DbfTable::Open(CustomerPath(), OpenMode::ReadOnly);
        if (fields)
            *fields = FieldNames(*table);
        // FieldIndex is negative for a field the table does not have. The checks in the loop then
        // leave that member at its default, so the same function reads a table whose field was
        // removed or renamed.
        const int number = table->FieldIndex(QStringLiteral("KLNR"));
        const int name = table->FieldIndex(QStringLiteral("NAAM"));
        const int amount = table->FieldIndex(QStringLiteral("BEDRAG"));
        const int note = table->FieldIndex(QStringLiteral("NOTITIE"));
        // First and Next step over deleted records, so customer 0 is missing from the result also
        // while its marked record is still in the file.
        for (table->First(); !table->Eof(); table->Next()) {
            TRow row;
            row.number = number >= 0 ? table->GetString(number) : QString();
            row.name = name >= 0 ? table->GetString(name) : QString();
            row.amount = amount >= 0 ? table->GetDouble(amount) : 0;
            row.note = note >= 0 ? table->GetMemoText(note) : QString();
            rows.push_back(row);
        }
        return rows;
    }

    // The live records are those of MakeFilledCustomers, the first deleted.
    void ExpectOriginalCustomers()
    {
        QStringList fields;
        const std::vector<TRow> rows = ReadCustomers(&fields);
        EXPECT_EQ(fields, (QStringList{"KLNR", "NAAM", "BEDRAG", "NOTITIE"}));
        // Fatal, because the loop below indexes rows up to kRecords - 2 and would read past the
        // end of a shorter result.
        ASSERT_EQ(int(rows.size()), kRecords - 1);
        for (int i = 1; i < kRecords; ++i) {
            const TRow &row = rows[std::size_t(i - 1)];
            // Fatal as well: one missing or doubled record shifts all that follow, and hundreds of
            // failures would hide the first. For i = 1 this compares rows[0] with "100001".
            ASSERT_EQ(row.number, Number(i));
            EXPECT_EQ(row.name, Name(i));
            EXPECT_DOUBLE_EQ(row.amount, i * 1.25);
            EXPECT_EQ(row.note, Note(i));
        }
    }

    // Checks both tags in two ways: VerifyIndex goes over the index and gives a reason when it
    // fails, and a seek in each tag shows that the keys lead to a record. It needs a table with at
    // least customers 7 and 150 in it.
    void ExpectSoundIndex()
    {
        auto table = DbfTable::Open(CustomerPath(), OpenMode::ReadOnly);
        QString reason;
        EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
        ASSERT_EQ(table->IndexCount(), 2);
        table->SelectIndex(QStringLiteral("KLANT1"));
        EXPECT_TRUE(table->SeekExact(Number(kRecords / 2)));
        table->SelectIndex(QStringLiteral("KLANT2"));
        // The key is the upper-cased name, here "KWEKERIJ 7 DELFT"; the name as stored would not
        // match it.
        EXPECT_TRUE(table->SeekExact(Name(7).toUpper()));
    }

    // Files of the data directory that a finished run must not leave behind.
    QStringList LeftOvers() const
    {
        // Looks at the files directly in the data directory, not in folders below it. Most tests
        // want the list empty; the one with a killed run accepts names that begin with MTD and no
        // others.
        QStringList found;
        for (const QString &name : QDir(m_dir.DataDir()).entryList(QDir::Files)) {
            if (name.startsWith(QLatin1String("MTD")) || name.endsWith(QLatin1String(".OUD")) ||
                name.endsWith(QLatin1String(".TDB")) || name.endsWith(QLatin1String(".TDT")))
                found.append(name);
        }
        return found;
    }

    // Constructed before SetUp and destroyed after TearDown, so the directory exists as long as
    // any global points into it.
    plonix::testing::TempDataDirectory m_dir;
    QString m_dictionaryFolder;
    // Takes the place of the user for the life of the fixture: it hands out the answers queued
    // with AddAnswers and records questions, messages and progress steps. It keeps recording until
    // Clear, so a test that counts what one run shows must clear it before that run.
    TInteractionScope<TScriptedInteraction> m_interaction;
};

// ---- definitions changed in the dictionary ----

struct TDefinitionChange {
    // Becomes the last part of the test name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char *name;
    // Takes the place of kCustomerFields after the table was filled with the original layout.
    QStringList fields;
    QStringList expectedFields;
    QStringList loggedFields;  // fields whose values the log says were dropped or cut
    // Called for customers 1 to 299, each with the row found at its place. It holds only what
    // differs per case; layout, count, log and index are checked for all cases by the test itself.
    std::function<void(int i, const TRow &row)> check;
};

// The customer fixture with one changed definition as its parameter.
class DefinitionChangeTest : public TableMakerTest, public ::testing::WithParamInterface<TDefinitionChange> {};

TEST_P(DefinitionChangeTest, UpdateCarriesEveryRecordOver)
{
    // The table is filled under the old definition before the dictionary changes, so the update
    // meets a layout that no longer fits and has to rebuild the table with its records.
    const TDefinitionChange &change = GetParam();
    MakeFilledCustomers();
    SetCustomerDefinition(change.fields);
    TDbfsMkr maker;
    ASSERT_TRUE(maker.UpdateAllTables(false));

    QStringList fields;
    const std::vector<TRow> rows = ReadCustomers(&fields);
    EXPECT_EQ(fields, change.expectedFields);
    ASSERT_EQ(int(rows.size()), kRecords - 1);
    for (int i = 1; i < kRecords; ++i)
        change.check(i, rows[std::size_t(i - 1)]);
    // A field must occur in exactly one report line. With 299 records losing a value this also
    // means that the maker reports per field and not per record.
    for (const QString &field : change.loggedFields)
        EXPECT_TRUE(maker.ReportLines().filter(QStringLiteral("veld ") + field).size() == 1)
            << field.toStdString() << " not logged: " << maker.ReportLines().join(QLatin1Char('\n')).toStdString();
    // Together with the loop above this rules out any other line: a change that loses nothing,
    // such as an added field, must leave the report empty.
    EXPECT_EQ(maker.ReportLines().size(), change.loggedFields.size());
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(QLatin1Char(' ')).toStdString();
    auto table = DbfTable::Open(CustomerPath(), OpenMode::ReadOnly);
    // The maker was made without a program argument and so acts as the main program, whose tables
    // carry this driver name.
    EXPECT_EQ(table->LanguageDriverName(), QStringLiteral("DBWINWE0"));
    QString reason;
    EXPECT_TRUE(table->VerifyIndex(&reason)) << reason.toStdString();
    EXPECT_EQ(table->IndexCount(), 2);
}

// A case succeeds when values reach the field of the same name and each loss is logged.
// FieldShortened shows a cut: "Kwekerij 5 Delft" in a NAAM of 8 characters leaves "Kwekerij", and
// NAAM is logged although every record keeps part of its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionChangeTest,
    ::testing::Values(
        TDefinitionChange{"FieldAdded",
                          kCustomerFields + QStringList{QStringLiteral("KLANT   |F005|PLAATS    | 20|Plaats|Ca|||Plaats")},
                          {"KLNR", "NAAM", "BEDRAG", "NOTITIE", "PLAATS"},
                          {},
                          [](int i, const TRow &row) {
                              EXPECT_EQ(row.number, Number(i));
                              EXPECT_EQ(row.name, Name(i));
                              EXPECT_DOUBLE_EQ(row.amount, i * 1.25);
                              EXPECT_EQ(row.note, Note(i));
                          }},
        TDefinitionChange{"FieldRemoved",
                          {kCustomerFields[0], kCustomerFields[1],
                           QStringLiteral("KLANT   |F003|NOTITIE   | 10|Notitie|M|||Notitie")},
                          {"KLNR", "NAAM", "NOTITIE"},
                          {"BEDRAG"},
                          [](int i, const TRow &row) {
                              // With BEDRAG gone, NOTITIE moves up from the fourth place to the
                              // third. The memo arrives only if values are matched by field name,
                              // since by position it would have been given the amount.
                              EXPECT_EQ(row.number, Number(i));
                              EXPECT_EQ(row.note, Note(i));
                          }},
        TDefinitionChange{"FieldShortened",
                          {kCustomerFields[0], QStringLiteral("KLANT   |F002|NAAM      |  8|Naam|Ca|||Naam"),
                           kCustomerFields[2], kCustomerFields[3]},
                          {"KLNR", "NAAM", "BEDRAG", "NOTITIE"},
                          {"NAAM"},
                          [](int i, const TRow &row) { EXPECT_EQ(row.name, Name(i).left(8)); }},
        // Without the rename question the values go by name: the renamed
        // field starts blank, and the log says so.
        TDefinitionChange{"FieldRenamed",
                          {kCustomerFields[0], kCustomerFields[1],
                           QStringLiteral("KLANT   |F003|PRIJS     | 12|Prijs|N|||Prijs"), kCustomerFields[3]},
                          {"KLNR", "NAAM", "PRIJS", "NOTITIE"},
                          {"BEDRAG"},
                          [](int i, const TRow &row) {
                              EXPECT_EQ(row.number, Number(i));
                              EXPECT_EQ(row.name, Name(i));
                              EXPECT_EQ(row.amount, 0);
                          }}),
    [](const ::testing::TestParamInfo<TDefinitionChange> &p) { return std::string(p.param.name); });

// The counterpart of the FieldRenamed case: the tool asks, and with the second answer the third
// old field fills the third new one. BEDRAG of customer 5, 5 * 1.25 = 6.25, must be found in
// PRIJS.
TEST_F(TableMakerTest, RenameAnsweredJaCarriesValuesByPosition)
{
    MakeFilledCustomers();
    SetCustomerDefinition({kCustomerFields[0], kCustomerFields[1],
                           QStringLiteral("KLANT   |F003|PRIJS     | 12|Prijs|N|||Prijs"), kCustomerFields[3]});
    m_interaction->AddAnswers({kChoiceFirst, kChoiceFirst});  // replace, then carry over by position
    TDbfsMkr maker(TMakerProgram::Tool);
    maker.RestructureTable(QStringLiteral("KLANT"));
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    auto table = DbfTable::Open(CustomerPath(), OpenMode::ReadOnly);
    // The main program's update made this table with its own driver, so the tool's name here shows
    // that the table was really rebuilt.
    EXPECT_EQ(table->LanguageDriverName(), QStringLiteral("DBWINUS0"));
    table->SelectIndex(QStringLiteral("KLANT1"));
    ASSERT_TRUE(table->SeekExact(Number(5)));
    EXPECT_DOUBLE_EQ(table->GetDouble(QStringLiteral("PRIJS")), 5 * 1.25);
    // Carried over by position no value is lost, so nothing is reported, whereas the same rename
    // matched by name logs BEDRAG.
    EXPECT_TRUE(maker.ReportLines().isEmpty());
}

// The two programs share one data directory: the main program makes its
// tables with "DBWINWE0", the tool with "DBWINUS0", both code page 1252. Each
// takes the other's tables as they are (no rebuild, no "Vervangen Bestand"
// question), the index order is the same under either, and a driver of
// neither program is still rebuilt.
TEST_F(TableMakerTest, BothProgramsTakeEachOthersLanguageDriverAsInOrder)
{
    MakeFilledCustomers();  // the main program's update made the tables
    {
        // Names whose order a language's collation could change.
        auto table = DbfTable::Open(CustomerPath(), OpenMode::Exclusive);
        const QStringList extra = {QStringLiteral("\u00C9cole"), QStringLiteral("eik"), QStringLiteral("Zon"),
                                   QStringLiteral("\u00E4ster"), QStringLiteral("Aster")};
        for (int i = 0; i < extra.size(); ++i) {
            table->Append();
            // Three digits, 900 to 904, so these numbers cannot coincide with the six-digit ones
            // of the other customers.
            table->SetString(QStringLiteral("KLNR"), QString::number(900 + i));
            table->SetString(QStringLiteral("NAAM"), extra[i]);
            table->Post();
        }
    }
    // Counts the tables created since the last Clear by the text of their progress step. Without a
    // Clear before a run, the steps of earlier runs would be counted with it.
    auto rebuilds = [this] {
        int count = 0;
        for (const TShownItem &item : m_interaction->ShownOf(TShownItem::What::ProgressStep))
            count += item.text.startsWith(QLatin1String("Aanmaken Bestand")) ? 1 : 0;
        return count;
    };
    // Lists the names in the order of the KLANT2 tag. It opens the table anew on each call, so it
    // shows the index as it is on disk after the run before it.
    auto names = [this] {
        QStringList order;
        auto table = DbfTable::Open(CustomerPath(), OpenMode::ReadOnly);
        table->SelectIndex(QStringLiteral("KLANT2"));
        for (table->First(); !table->Eof(); table->Next())
            order.append(table->GetString(QStringLiteral("NAAM")));
        return order;
    };
    const QStringList mainOrder = names();
    // 299 live customers and the 5 added names make 304; the deleted record is not in the list.
    ASSERT_EQ(mainOrder.size(), kRecords - 1 + 5);

    // The tool's "Gewijzigde Bestanden Aanmaken": only its start question.
    m_interaction->Clear();
    m_interaction->AddAnswers({kChoiceFirst});
    TDbfsMkr tool(TMakerProgram::Tool);
    ASSERT_TRUE(tool.CreateChangedTables());
    // A table the tool wanted to replace would bring a second question, so a single one means that
    // it took the main program's table as it was.
    EXPECT_EQ(m_interaction->ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_EQ(rebuilds(), 0);
    EXPECT_EQ(DbfTable::Open(CustomerPath(), OpenMode::ReadOnly)->LanguageDriverName(), QStringLiteral("DBWINWE0"));

    // A table the tool made is in order for the main program's update.
    QFile::remove(m_dir.FilePath(QStringLiteral("ARTIKEL.DBF")));
    // ARTIKEL has no memo field, so the .DBF and .MDX are all its files. With both gone the tool
    // has to create the table, which gives the main program a table carrying the tool's driver.
    QFile::remove(m_dir.FilePath(QStringLiteral("ARTIKEL.MDX")));
    m_interaction->AddAnswers({kChoiceFirst});
    ASSERT_TRUE(tool.CreateChangedTables());
    const QString productPath = m_dir.FilePath(QStringLiteral("ARTIKEL.DBF"));
    EXPECT_EQ(DbfTable::Open(productPath, OpenMode::ReadOnly)->LanguageDriverName(), QStringLiteral("DBWINUS0"));
    // Drops the progress step of the ARTIKEL table just created; it would otherwise count as a
    // rebuild in the check below.
    m_interaction->Clear();
    TDbfsMkr main;
    ASSERT_TRUE(main.UpdateAllTables(false));
    EXPECT_EQ(rebuilds(), 0);
    EXPECT_EQ(DbfTable::Open(productPath, OpenMode::ReadOnly)->LanguageDriverName(), QStringLiteral("DBWINUS0"));
    EXPECT_EQ(names(), mainOrder);

    // A driver of neither program: rebuilt to the program's own.
    {
        QFile file(CustomerPath());
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file. Only the
        // driver byte at offset 29 is replaced, so the driver is the sole reason for the rebuild
        // that follows.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(29);
        file.write(QByteArray(1, char(0x03)));
    }
    m_interaction->Clear();
    m_interaction->AddAnswers({kChoiceFirst, kChoiceFirst});  // start, replace KLANT
    ASSERT_TRUE(tool.CreateChangedTables());
    // Exactly one: KLANT is replaced, and ARTIKEL, which already has one of the two accepted
    // drivers, is left alone.
    EXPECT_EQ(rebuilds(), 1);
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
    EXPECT_EQ(DbfTable::Open(CustomerPath(), OpenMode::ReadOnly)->LanguageDriverName(), QStringLiteral("DBWINUS0"));
    // Rebuilt by the tool, the index order is what the main program had.
    EXPECT_EQ(names(), mainOrder);
}

// "Aanmaken Bestandsdefinitie van Tabel" on a file that cannot be opened: the
// existing definition of that name stays whole, also when the user would
// have agreed to overwrite it.
TEST_F(TableMakerTest, ADefinitionFromATableThatCannotBeOpenedKeepsTheOldOne)
{
    // A folder outside the data directory, with a file of the same base name as a table in the
    // dictionary. The name KLANT is what puts the existing definition at stake.
    const QString other = m_dir.Root() + QStringLiteral("/elders");
    ASSERT_TRUE(QDir().mkpath(other));
    {
        QFile damaged(other + QStringLiteral("/KLANT.DBF"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The file exists and can be read, but has no valid header, so the failure comes from
        // opening it as a table and not from a missing file.
        damaged.write(QByteArray(64, char(0xFF)));
    }
    m_interaction->AddAnswers({kChoiceFirst});  // "Overschrijven ?" Ja, should it be asked
    TDbfsMkr tool(TMakerProgram::Tool);
    EXPECT_FALSE(tool.DefinitionFromTable(other + QStringLiteral("/KLANT.DBF"), QString()));
    // The table record, the first and last field and the last index: a definition removed in part
    // would lack at least one of them. The kind is four characters wide in the dictionary, hence
    // the blanks after "A".
    for (const QString &kind : {QStringLiteral("A   "), QStringLiteral("F001"), QStringLiteral("F004"),
                                QStringLiteral("I002")})
        EXPECT_TRUE(SeekDictionary(QStringLiteral("KLANT"), kind)) << kind.toStdString();
    QString key;
    ASSERT_TRUE(DictionaryTableRecord(QStringLiteral("KLANT"), key));
    EXPECT_EQ(TableDescription(QStringLiteral("KLANT")), QStringLiteral("Klanten"));
}

// Reindexing: when the engine refuses the table or a tag, its own reason
// shows for 10 seconds before the tool's message.
TEST_F(TableMakerTest, TheEnginesReasonComesBeforeTheToolsMessage)
{
    // Text and display time of the message windows since the last Clear, in the order shown. That
    // order is the point of this test.
    auto messages = [this] {
        std::vector<std::pair<QString, double>> shown;
        for (const TShownItem &item : m_interaction->ShownOf(TShownItem::What::MessageWindow))
            shown.emplace_back(item.text, item.seconds);
        return shown;
    };
    TDbfsMkr tool(TMakerProgram::Tool);

    // A table the engine cannot read: its reason, then "Niet Benaderen".
    MakeFilledCustomers();
    {
        QFile file(CustomerPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Four field descriptors of 32 bytes each do not fit in 40 bytes, so the header itself is
        // broken off and the engine cannot learn the layout.
        ASSERT_TRUE(file.resize(40));
    }
    // Filling the table ran the maker, and messages from that run must not count among the two
    // expected below.
    m_interaction->Clear();
    EXPECT_FALSE(tool.ReindexTable(QStringLiteral("KLANT")));
    auto shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].first.startsWith(QStringLiteral("Het bestand is beschadigd of ingekort")))
        << shown[0].first.toStdString();
    EXPECT_EQ(shown[0].second, 10);
    EXPECT_TRUE(shown[1].first.startsWith(QStringLiteral("Kan bestand "))) << shown[1].first.toStdString();
    EXPECT_TRUE(shown[1].first.endsWith(QStringLiteral(" Niet Benaderen !"))) << shown[1].first.toStdString();

    // A tag on a field the table does not have: its reason, then "Niet Ok".
    SetCustomerDefinition(kCustomerFields,
                          kProductTable + QStringList{QStringLiteral("FOUT    |A   |----DB    |  1|Foute index||||"),
                                                      QStringLiteral("FOUT    |F001|CODE      |  4|Code|CA|||Code"),
                                                      QStringLiteral("FOUT    |I001|FOUT1     | 15|CODE|A|1||"),
                                                      QStringLiteral("FOUT    |I002|FOUT2     |   |GEENVELD|A|1||")});
    {
        // Creates FOUT directly from its dictionary fields, without indexes and without the maker.
        // The table itself is then sound, and the only obstacle is the tag FOUT2 on a field that
        // does not exist.
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("FOUT"), definition.fields));
        DbfTable::Create(m_dir.FilePath(QStringLiteral("FOUT.DBF")), definition);
    }
    m_interaction->Clear();
    EXPECT_FALSE(tool.ReindexTable(QStringLiteral("FOUT")));
    shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    // The engine's wording is left open here; it only has to say something, and something other
    // than the tool's own message after it.
    EXPECT_FALSE(shown[0].first.isEmpty());
    EXPECT_NE(shown[0].first, shown[1].first);
    EXPECT_EQ(shown[0].second, 10);
    // Names the second tag with its expression, so FOUT1, which is on an existing field, did not
    // stop the reindexing.
    EXPECT_EQ(shown[1].first, QStringLiteral("Bestand  FOUT, Index FOUT2:GEENVELD Niet Ok !"));
}

// ---- a lost production index ----

TEST_F(TableMakerTest, TableWithDeletedIndexFileOpensAgainWithItsRecords)
{
    // Both jobs have to restore the index of a table that no longer opens in the normal way, each
    // starting from a freshly filled table.
    for (bool byReindexJob : {true, false}) {
        SCOPED_TRACE(byReindexJob ? "ReindexAllTables" : "UpdateAllTables");
        // The second pass would otherwise find the table of the first, and MakeFilledCustomers
        // would append another 300 records to it. In the first pass there is nothing to remove,
        // and that does no harm.
        QFile::remove(CustomerPath());
        QFile::remove(DbfTable::MemoPathFor(CustomerPath()));
        MakeFilledCustomers();
        ASSERT_TRUE(QFile::remove(DbfTable::IndexPathFor(CustomerPath())));
        // First shows that the table really is unusable in this state and that the index is the
        // reason; without this the test could succeed on a table that needed no mending.
        try {
            DbfTable::Open(CustomerPath(), OpenMode::ReadOnly);
            FAIL() << "a table without its production index opened";
        } catch (const plonix::dbase::DbaseError &error) {
            EXPECT_EQ(error.Code(), plonix::dbase::ErrorCode::IndexMissing);
        }
        TDbfsMkr maker;
        if (byReindexJob) {
            // ReindexAllTables gets the answer to its question queued; UpdateAllTables(false) runs
            // without one.
            m_interaction->AddAnswers({kChoiceFirst});
            EXPECT_TRUE(maker.ReindexAllTables());
        } else {
            EXPECT_TRUE(maker.UpdateAllTables(false));
        }
        ExpectOriginalCustomers();
        ExpectSoundIndex();
        EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(QLatin1Char(' ')).toStdString();
    }
}

// ---- rebuilds that fail or are killed half-way ----

class TDbfsMkrInternal : public TDbfsMkr {
public:
    using TDbfsMkr::TRebuildStep;
    // Run after each rebuild step and ignored when empty. A test breaks off a rebuild from inside
    // it, by throwing or by ending the process, at a point known by name; the using line above
    // makes the step type usable outside the class.
    std::function<void(TRebuildStep, const QString &)> onStep;

protected:
    void AfterRebuildStep(TRebuildStep step, const QString &tableName) override
    {
        if (onStep)
            onStep(step, tableName);
    }
};

using TStep = TDbfsMkrInternal::TRebuildStep;

// The same interruption tests, run once for each rebuild step.
class InterruptedRebuildTest : public TableMakerTest, public ::testing::WithParamInterface<TStep> {};

TEST_P(InterruptedRebuildTest, FailureLeavesTheOriginalTable)
{
    MakeFilledCustomers();
    // The extra field makes the existing KLANT table differ from its definition, without which
    // there would be no rebuild to interrupt.
    SetCustomerDefinition(kCustomerFields + QStringList{QStringLiteral("KLANT   |F005|PLAATS    | 20|Plaats|Ca|||Plaats")});
    TDbfsMkrInternal maker;
    // Throws for whichever table reaches the step. The maker has to catch this itself: the test
    // expects false from UpdateAllTables and a message, not an exception.
    maker.onStep = [](TStep step, const QString &) {
        if (step == GetParam())
            throw std::runtime_error("disk full");
    };
    EXPECT_FALSE(maker.UpdateAllTables(false));
    EXPECT_TRUE(m_interaction->MessageTexts().contains(QStringLiteral("Bestand  ") + JoinDirectory(DataDirectory, QStringLiteral("KLANT.DBF")) +
                                                       QStringLiteral(" Niet Aangemaakt !")))
        << m_interaction->MessageTexts().join(QLatin1Char('\n')).toStdString();
    // Must hold at each of the three steps, also when the original has already been set aside or
    // the new memo file stands in its place; the maker then has to undo those moves and not merely
    // drop its work table.
    ExpectOriginalCustomers();
    ExpectSoundIndex();
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(QLatin1Char(' ')).toStdString();
}

// A process killed at the step leaves files that the next run puts right:
// the table then holds every record, in the new layout.
TEST_P(InterruptedRebuildTest, KilledRunIsMendedByTheNextRun)
{
    MakeFilledCustomers();
    SetCustomerDefinition(kCustomerFields + QStringList{QStringLiteral("KLANT   |F005|PLAATS    | 20|Plaats|Ca|||Plaats")});
    // A child process is needed because the interruption has to end the process itself. The child
    // inherits the open dictionary and the globals, and works on the same directory as the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TDbfsMkrInternal maker;
        // _exit runs no destructors and no exit handlers, so the files stay exactly as they were
        // at that step, as after a kill. The table name is checked because other tables may pass
        // the same step earlier.
        maker.onStep = [](TStep step, const QString &table) {
            if (step == GetParam() && table == QLatin1String("KLANT"))
                _exit(7);
        };
        maker.UpdateAllTables(false);
        // Reached only if the step never came for KLANT. The parent then sees 0 instead of 7 and
        // fails, so the mending below is never tested on a run that was not interrupted. It also
        // keeps the child from going on with the rest of the test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);

    TDbfsMkr maker;
    // A new maker in the parent, which knows nothing of the killed run except what lies in the
    // directory.
    EXPECT_TRUE(maker.UpdateAllTables(false));
    QStringList fields;
    const std::vector<TRow> rows = ReadCustomers(&fields);
    EXPECT_EQ(fields, (QStringList{"KLNR", "NAAM", "BEDRAG", "NOTITIE", "PLAATS"}));
    ASSERT_EQ(int(rows.size()), kRecords - 1);
    for (int i = 1; i < kRecords; ++i) {
        ASSERT_EQ(rows[std::size_t(i - 1)].name, Name(i));
        EXPECT_EQ(rows[std::size_t(i - 1)].note, Note(i));
    }
    ExpectSoundIndex();
    // A work file of the killed process may stay behind; a set-aside .OUD, .TDB or .TDT file may
    // not, since it would mean that the mending was left half done.
    for (const QString &name : LeftOvers())
        EXPECT_TRUE(name.startsWith(QLatin1String("MTD"))) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedRebuildTest,
                         ::testing::Values(TStep::WorkTableFilled, TStep::OriginalSetAside, TStep::NewMemoInPlace),
                         [](const ::testing::TestParamInfo<TStep> &p) {
                             switch (p.param) {
                             case TStep::WorkTableFilled: return std::string("WorkTableFilled");
                             case TStep::OriginalSetAside: return std::string("OriginalSetAside");
                             case TStep::NewMemoInPlace: return std::string("NewMemoInPlace");
                             }
                             // For a value outside the enumeration; without it the function could
                             // reach its end without returning a name.
                             return std::string("Unknown");
                         });

TEST_F(TableMakerTest, StopRequestEndsTheRunAfterTheTableInHand)
{
    // Only DBFS.DBF exists in the fresh directory, so every table of the dictionary still has to
    // be created and there is more than one to stop between.
    TDbfsMkrInternal maker;
    QStringList built;
    maker.onStep = [&](TStep step, const QString &table) {
        if (step == TStep::WorkTableFilled) {
            // Records each table that gets this far. Close is called while the first is in hand,
            // so a second entry would mean that the request was ignored.
            built.append(table);
            maker.Close();
        }
    };
    // False although nothing went wrong: a run that was stopped does not count as complete.
    EXPECT_FALSE(maker.UpdateAllTables(false));
    ASSERT_EQ(built.size(), 1);
    // The table in hand was finished, the others were not begun.
    EXPECT_TRUE(QFileInfo::exists(m_dir.FilePath(built[0] + QStringLiteral(".DBF"))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.FilePath(built[0] + QStringLiteral(".MDX"))));
    int tables = 0;
    // Counts what is on disk as well, since a table begun but not filled would not appear in
    // built. The dictionary was there before the run and is left out.
    for (const QString &name : QDir(m_dir.DataDir()).entryList({QStringLiteral("*.DBF")}, QDir::Files))
        tables += name != QLatin1String("DBFS.DBF") ? 1 : 0;
    EXPECT_EQ(tables, 1);
    EXPECT_FALSE(maker.Busy());
}

// ---- cleaning and repair ----

TEST_F(TableMakerTest, DeleteEmptyRecordsRemovesBlankKeysOnly)
{
    MakeFilledCustomers();
    {
        auto table = DbfTable::Open(CustomerPath(), OpenMode::Exclusive);
        for (int i = 0; i < 3; ++i) {
            // These records do have a name, but no KLNR. With an index the empty key decides, so
            // they go in spite of the value in NAAM.
            table->Append();
            table->SetString(QStringLiteral("NAAM"), QStringLiteral("zonder nummer"));
            table->Post();
        }
    }
    TDbfsMkr maker;
    EXPECT_TRUE(maker.DeleteEmptyRecords(QStringLiteral("KLANT")));
    ExpectOriginalCustomers();
    ExpectSoundIndex();
    // RecordCount includes deleted records, as the header does. 299 therefore means that the three
    // blank ones and the deleted customer 0 are gone from the file and not just marked.
    EXPECT_EQ(DbfTable::Open(CustomerPath(), OpenMode::ReadOnly)->RecordCount(), quint32(kRecords - 1));
}

// Without an index a record is empty only when no field holds a value: a
// number (also 0) or a memo keeps it, in a table with texts and in one
// without any.
TEST_F(TableMakerTest, DeleteEmptyRecordsWithoutAnIndexKeepsEveryRecordThatHoldsAValue)
{
    // Neither new table has an index line. METING has only a number and a memo; NOTA has a text as
    // well.
    QStringList more = kProductTable;
    more += QStringList{
        QStringLiteral("METING  |A   |----DB    |  1|Metingen||||"),
        QStringLiteral("METING  |F001|WAARDE    | 12|Waarde|N|||Waarde"),
        QStringLiteral("METING  |F002|NOTITIE   | 10|Notitie|M|||Notitie"),
        QStringLiteral("NOTA    |A   |----DB    |  1|Nota's||||"),
        QStringLiteral("NOTA    |F001|TEKST     |  8|Tekst|Ca|||Tekst"),
        QStringLiteral("NOTA    |F002|BEDRAG    | 12|Bedrag|N|||Bedrag"),
    };
    SetCustomerDefinition(kCustomerFields, more);
    ASSERT_TRUE(TDbfsMkr().UpdateAllTables(false));
    // One record to append. A field that is not set stays blank in the file, which is different
    // from a number set to 0, so setNumber is needed beside number.
    struct TValues {
        const char *text;  // nullptr: the field is not set
        bool setNumber;
        double number;
        const char *note;
    };
    // Each table's records; those holding nothing are the ones to go.
    const TValues values[] = {
        {nullptr, true, 0, nullptr},
        {nullptr, false, 0, nullptr},
        {nullptr, true, 12.5, nullptr},
        {nullptr, false, 0, "alleen een notitie"},
        {nullptr, false, 0, nullptr},
    };
    {
        auto table = DbfTable::Open(m_dir.FilePath(QStringLiteral("METING.DBF")), OpenMode::Exclusive);
        for (const TValues &v : values) {
            table->Append();
            if (v.setNumber)
                table->SetDouble(0, v.number);
            if (v.note)
                table->SetMemoText(1, QString::fromLatin1(v.note));
            table->Post();
        }
        auto nota = DbfTable::Open(m_dir.FilePath(QStringLiteral("NOTA.DBF")), OpenMode::Exclusive);
        // The second record goes, as blanks alone are no value. The first, with 5, the third, with
        // "tekst", and the fourth, with 0, stay.
        const TValues notaValues[] = {
            {nullptr, true, 5, nullptr},
            {"   ", false, 0, nullptr},
            {"tekst", false, 0, nullptr},
            {nullptr, true, 0, nullptr},
        };
        for (const TValues &v : notaValues) {
            nota->Append();
            if (v.text)
                nota->SetString(0, QString::fromLatin1(v.text));
            if (v.setNumber)
                nota->SetDouble(1, v.number);
            nota->Post();
        }
    }
    // Both exclusive handles were closed at the end of the block above; the maker could not work
    // on these tables while they were held.
    TDbfsMkr maker;
    EXPECT_TRUE(maker.DeleteEmptyRecords(QStringLiteral("METING")));
    {
        auto table = DbfTable::Open(m_dir.FilePath(QStringLiteral("METING.DBF")), OpenMode::ReadOnly);
        // Writes each record as number, bar, memo, with "-" for a number never set, so a stored 0
        // and a blank look different. Of the five records the first, third and fourth remain:
        // "0|", "12.5|" and "-|alleen een notitie".
        QStringList kept;
        for (table->First(); !table->Eof(); table->Next())
            kept.append((table->IsNull(0) ? QStringLiteral("-") : QString::number(table->GetDouble(0))) +
                        QLatin1Char('|') + table->GetMemoText(1));
        EXPECT_EQ(kept, (QStringList{QStringLiteral("0|"), QStringLiteral("12.5|"),
                                     QStringLiteral("-|alleen een notitie")}));
    }
    EXPECT_TRUE(maker.DeleteEmptyRecords(QStringLiteral("NOTA")));
    {
        auto table = DbfTable::Open(m_dir.FilePath(QStringLiteral("NOTA.DBF")), OpenMode::ReadOnly);
        QStringList kept;
        for (table->First(); !table->Eof(); table->Next())
            kept.append(table->RawField(0) + QLatin1Char('|') +
                        (table->IsNull(1) ? QStringLiteral("-") : QString::number(table->GetDouble(1))));
        // RawField keeps the padding, so an empty TEKST shows as its full width of eight blanks.
        EXPECT_EQ(kept, (QStringList{QStringLiteral("        |5"), QStringLiteral("tekst   |-"),
                                     QStringLiteral("        |0")}));
    }
}

TEST_F(TableMakerTest, RepairPatchesTheIndexMarkAndCopiesEveryRecord)
{
    MakeFilledCustomers();
    // The header still says that there is a production index, so the source no longer opens in the
    // normal way. The repair has to clear that mark.
    QFile::remove(DbfTable::IndexPathFor(CustomerPath()));
    const QString target = m_dir.Root() + QStringLiteral("/doel/KLANT.DBF");
    QDir().mkpath(QFileInfo(target).absolutePath());
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("KLANT"), definition.fields));
        DbfTable::Create(target, definition);
    }
    TDbfsMkr maker(TMakerProgram::Tool);
    EXPECT_TRUE(maker.RepairTable(CustomerPath(), target));
    EXPECT_TRUE(m_interaction->MessageTexts().contains(
        QStringLiteral("Index is niet aangetroffen. Bron DBF-bestand wordt nu gepatched.")));
    EXPECT_EQ(m_interaction->MessageTexts().last(), QStringLiteral("Repareren is voltooid."));
    // Opening in the normal way succeeds only because the mark is gone; with the mark still set
    // and no .MDX it would throw.
    EXPECT_FALSE(DbfTable::Open(CustomerPath(), OpenMode::ReadOnly)->HasProductionIndex());
    auto copy = DbfTable::Open(target, OpenMode::ReadOnly);
    EXPECT_EQ(copy->RecordCount(), quint32(kRecords - 1));
    copy->Last();
    // Field 3 is NOTITIE, and the last record is customer 299. Its memo shows that texts were
    // copied along with the records, through to the end.
    EXPECT_EQ(copy->GetMemoText(3), Note(kRecords - 1));

    EXPECT_FALSE(maker.RepairTable(CustomerPath(), m_dir.FilePath(QStringLiteral("GEEN.DBF"))));
    EXPECT_EQ(m_interaction->MessageTexts().last(), QStringLiteral("Gekozen bestand(en) is/zijn niet aangetroffen."));
}

// Stops the process at one step of the progress bar that runs to `total`.
class TExitAtStep : public TScriptedInteraction {
public:
    // The pair decides where to stop: `step` is the position and `total` the length of the bar it
    // belongs to, so a bar of another length passing the same position does not end the process.
    TExitAtStep(qint64 step, qint64 total) : m_step(step), m_total(total) {}

protected:
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override
    {
        if (position == m_step && total == m_total)
            _exit(7);
        // All other steps are recorded as in the plain scripted interaction.
        TScriptedInteraction::OnProgressStep(position, total, text);
    }

private:
    qint64 m_step;
    qint64 m_total;
};

// The repair closes and reopens its target after record 501 and then every
// 500 records, so a repair stopped halfway leaves a target whose header
// counts the records up to the last reopen: 0 before the first, then 501,
// 1001.
TEST_F(TableMakerTest, TheRepairReopensItsTargetAfterRecord501AndThenEvery500)
{
    plonix::dbase::TableDefinition definition;
    definition.fields.push_back({QStringLiteral("CODE"), 'C', 6, 0});
    const QString source = m_dir.FilePath(QStringLiteral("BRON.DBF"));
    const QString target = m_dir.Root() + QStringLiteral("/doel/BRON.DBF");
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Enough to pass the second reopen, at 1001, and to leave records after it that the header
    // does not count yet.
    constexpr int kSourceRecords = 1100;
    {
        DbfTable::Create(source, definition);
        auto table = DbfTable::Open(source, OpenMode::Exclusive);
        for (int i = 1; i <= kSourceRecords; ++i) {
            table->Append();
            table->SetString(0, QString::number(i));
            table->Post();
        }
    }
    // Stopped at 500 nothing has been reopened, so the header says 0. The progress step of a
    // record comes after its reopen: at 501 the header already says 501, it still does at 1000,
    // and it moves to 1001 only at record 1001, where it stays until the end.
    const struct {
        int stoppedAt;
        quint32 counted;
    } cases[] = {{500, 0}, {501, 501}, {1000, 501}, {1001, 1001}, {1100, 1001}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stoppedAt);
        QFile::remove(target);
        // Each case starts with an empty target, or the count left by the case before it would be
        // read.
        DbfTable::Create(target, definition);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Replaces the fixture's interaction in the child only; the parent keeps its own.
            TInteractionScope<TExitAtStep> exitAt(c.stoppedAt, kSourceRecords);
            TDbfsMkr(TMakerProgram::Tool).RepairTable(source, target);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 7);
        // Read as plain bytes, because the count in the header is what matters here, before
        // anything opens the table and might correct it.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(8);
        ASSERT_EQ(header.size(), 8);
        // Bytes 4 to 7 of the header are the record count, lowest byte first. They are read as
        // unsigned, since a char of 0x80 or higher could otherwise be extended with its sign and
        // spoil the sum.
        const auto *p = reinterpret_cast<const unsigned char *>(header.constData()) + 4;
        EXPECT_EQ(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24, c.counted);
    }
    // Run to its end, the repair copies every record once.
    QFile::remove(target);
    DbfTable::Create(target, definition);
    EXPECT_TRUE(TDbfsMkr(TMakerProgram::Tool).RepairTable(source, target));
    auto copy = DbfTable::Open(target, OpenMode::ReadOnly);
    ASSERT_EQ(copy->RecordCount(), quint32(kSourceRecords));
    // Counting along catches a record lost or copied twice at a reopen, where the total alone
    // could still come out right.
    int expected = 1;
    for (copy->First(); !copy->Eof(); copy->Next())
        ASSERT_EQ(copy->GetString(0), QString::number(expected++));
}

// The repair reads every record a damaged source holds: a header that counts
// more records than the file has, a file cut short in a record, a memo that
// cannot be read (it stays blank and is named). The source is changed only
// after the copy: its .MDX goes and its index mark is cleared then.
struct TDamage {
    const char *name;
    // Works on the path of a filled table that no one holds open, and may also change the memo or
    // index file beside it.
    std::function<void(const QString &dbf)> damage;
    int copied;              // live records in the copy
    int blankMemoNumber;     // the customer whose memo is blank in the copy, -1 none
    const char *warning;     // the beginning of the warning box (Dutch), nullptr for none
};

// Header length, record length and the offset of a field in the record.
struct TLayout {
    qint64 header = 0;
    qint64 record = 0;
    qint64 noteOffset = 0;
};

// Must be called while the table is still whole, since it opens it to ask for the record length
// and the field offset. The header length is read from bytes 8 and 9, low byte first: 0x61 0x01 is
// 353. The open is checked with EXPECT because ASSERT works only in functions that return nothing.
TLayout LayoutOf(const QString &dbf)
{
    auto table = DbfTable::Open(dbf, OpenMode::ReadOnly, true);
    QFile file(dbf);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(12);
    TLayout layout;
    layout.header = quint8(head[8]) | quint8(head[9]) << 8;
    layout.record = table->RecordLength();
    layout.noteOffset = table->Field(table->FieldIndex(QStringLiteral("NOTITIE"))).offset;
    return layout;
}

void WriteAt(const QString &path, qint64 at, const QByteArray &bytes)
{
    // ReadWrite leaves the rest of the file as it is, so only the given bytes change.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lowest byte first, the order of the numbers in a DBF header: 305 is 0x131 and becomes 31 01 00
// 00.
QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

class RepairTest : public TableMakerTest, public ::testing::WithParamInterface<TDamage> {
protected:
    // An empty table with the fields the dictionary gives KLANT, in a folder outside the data
    // directory, so that it does not collide with the source of the same name.
    QString MakeTarget()
    {
        const QString target = m_dir.Root() + QStringLiteral("/doel/KLANT.DBF");
        QDir().mkpath(QFileInfo(target).absolutePath());
        plonix::dbase::TableDefinition definition;
        EXPECT_TRUE(FieldDefsFromDictionary(QStringLiteral("KLANT"), definition.fields));
        DbfTable::Create(target, definition, true);
        return target;
    }
};

TEST_P(RepairTest, EveryReadableRecordIsCopiedBeforeTheSourceIsTouched)
{
    const TDamage &c = GetParam();
    MakeFilledCustomers();
    GetParam().damage(CustomerPath());
    const QString target = MakeTarget();
    TDbfsMkr maker(TMakerProgram::Tool);
    // True also when something could not be read. Such a loss is told in a warning box, not
    // through the result.
    EXPECT_TRUE(maker.RepairTable(CustomerPath(), target));
    const QStringList shown = m_interaction->MessageTexts();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.last(), QStringLiteral("Repareren is voltooid."));
    // The warning stands directly before the closing message. Only its beginning is compared, so a
    // case can leave out a part that is not fixed, such as a block number.
    if (c.warning)
        EXPECT_TRUE(shown.at(shown.size() - 2).startsWith(QString::fromUtf8(c.warning))) << shown.join(u'|').toStdString();
    else
        EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Niet alles")));
    // The source opens again: no index file, no index mark.
    EXPECT_FALSE(QFileInfo::exists(DbfTable::IndexPathFor(CustomerPath())));
    EXPECT_TRUE(shown.contains(QStringLiteral("Index is niet aangetroffen. Bron DBF-bestand wordt nu gepatched.")));
    {
        // Byte 28 of the header: the production-index flag.
        QFile source(CustomerPath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        EXPECT_EQ(source.read(32).at(28), '\0');
    }

    auto copy = DbfTable::Open(target, OpenMode::ReadOnly);
    ASSERT_EQ(copy->RecordCount(), quint32(c.copied));
    int i = 1;  // customer 0 was deleted
    for (copy->First(); !copy->Eof(); copy->Next(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy->GetString(0), Number(i));
        // Compared raw, with the padding to 20 characters, so a record read from a shifted
        // position cannot pass by being trimmed.
        EXPECT_EQ(QString::fromLatin1(copy->RawField(1)), Name(i).leftJustified(20));
        // i starts at 1, so a blankMemoNumber of -1 matches no customer and every memo must then
        // be whole.
        EXPECT_EQ(copy->GetMemoText(3), i == c.blankMemoNumber ? QString() : Note(i));
    }
}

// Each case gives the damage, the live records expected, the customer with a blank memo and the
// warning. In the first, the count at offset 4 becomes 305 while the file holds 300 records; 299
// are copied, because the first is deleted.
INSTANTIATE_TEST_SUITE_P(
    Damages, RepairTest,
    ::testing::Values(
        TDamage{"HeaderCountsMoreRecordsThanTheFileHolds",
                [](const QString &dbf) { WriteAt(dbf, 4, Le32(kRecords + 5)); }, kRecords - 1, -1,
                "Niet alles kon gelezen worden:\nHet bronbestand is ingekort: de kop telt 305 records maar het "
                "bestand bevat er maar 300."},
        TDamage{"FileCutShortInsideARecord",
                [](const QString &dbf) {
                    const TLayout layout = LayoutOf(dbf);
                    QFile file(dbf);
                    // Leaves 200 whole records and 7 bytes of record 201. The broken record is not
                    // copied and the first is deleted, so 199 arrive.
                    ASSERT_TRUE(file.resize(layout.header + 200 * layout.record + 7));
                },
                199, -1,
                "Niet alles kon gelezen worden:\nHet bronbestand is ingekort: de kop telt 300 records maar het "
                "bestand bevat er maar 200."},
        TDamage{"AMemoPointerPastTheEndOfTheMemoFile",
                [](const QString &dbf) {
                    const TLayout layout = LayoutOf(dbf);
                    // Record 6 holds customer 5.
                    WriteAt(dbf, layout.header + 5 * layout.record + layout.noteOffset, QByteArray("     99999"));
                },
                kRecords - 1, 5,
                "Niet alles kon gelezen worden:\nrecord 6, veld NOTITIE: het memo (blok 99999) is onleesbaar en is "
                "leeg gekopieerd"},
        TDamage{"AMemoBlockWithoutItsHeaderOrEndMark",
                [](const QString &dbf) {
                    const TLayout layout = LayoutOf(dbf);
                    QFile file(dbf);
                    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                    // The last record's memo, the last in the memo file.
                    ASSERT_TRUE(file.seek(layout.header + (kRecords - 1) * layout.record + layout.noteOffset));
                    // A blank pointer would turn into 0 here, which the check below refuses: block
                    // 0 is the memo file's own header.
                    const quint32 block = file.read(10).trimmed().toUInt();
                    file.close();
                    ASSERT_GT(block, 0u);
                    QFile memo(DbfTable::MemoPathFor(dbf));
                    ASSERT_TRUE(memo.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(memo.seek(20));
                    // Bytes 20 and 21 of the memo file hold the block size, lowest byte first;
                    // block number times block size is where the memo begins. With blocks of 512
                    // bytes, block 10 would start at 5120.
                    const QByteArray size = memo.read(2);
                    const qint64 at = qint64(block) * (quint8(size[0]) | quint8(size[1]) << 8);
                    ASSERT_LT(at, memo.size());
                    ASSERT_TRUE(memo.seek(at));
                    // Overwrites from the start of this memo to the end of the file. That removes
                    // both its block header and any end mark, and since it is the last memo the
                    // others stay readable.
                    memo.write(QByteArray(int(memo.size() - at), 'x'));
                },
                kRecords - 1, kRecords - 1,
                "Niet alles kon gelezen worden:\nrecord 300, veld NOTITIE: het memo (blok "},
        TDamage{"NoDamageButTheIndexFileLost",
                [](const QString &dbf) { ASSERT_TRUE(QFile::remove(DbfTable::IndexPathFor(dbf))); },
                kRecords - 1, -1, nullptr}),
    [](const ::testing::TestParamInfo<TDamage> &p) { return std::string(p.param.name); });

TEST_F(TableMakerTest, ARepairThatCannotWriteItsTargetLeavesTheSourceAsItWas)
{
    MakeFilledCustomers();
    const QString target = m_dir.Root() + QStringLiteral("/DOEL.DBF");
    {
        // The target exists, so the repair gets past the check for missing files and fails only
        // when it opens the target as a table.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("geen tabel");
    }
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray dbf = bytes(CustomerPath());
    const QByteArray mdx = bytes(DbfTable::IndexPathFor(CustomerPath()));
    // The helper returns an empty array for a file it cannot open. Without this check a missing
    // index file would count as unchanged in the comparison at the end.
    ASSERT_FALSE(mdx.isEmpty());
    TDbfsMkr maker(TMakerProgram::Tool);
    EXPECT_FALSE(maker.RepairTable(CustomerPath(), target));
    EXPECT_EQ(m_interaction->MessageTexts().last(),
              QStringLiteral("Repareren is niet gelukt: ") + target +
                  QStringLiteral(" (Het bestand is beschadigd of ingekort). Het bronbestand is niet gewijzigd."));
    // Byte for byte the same, with the index file still there: neither the removal of the .MDX nor
    // the clearing of the index mark may happen when the copy failed.
    EXPECT_EQ(bytes(CustomerPath()), dbf);
    EXPECT_EQ(bytes(DbfTable::IndexPathFor(CustomerPath())), mdx);
}

// ---- a new data directory ----

QString Python()
{
    // Prefers the system's own interpreter, because one found earlier in PATH may not see packages
    // installed for the system.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

bool HasDbfread()
{
    // Tries the import itself. The answer is false when Python does not start, takes more than 30
    // seconds or cannot find the module; the exit code counts only after a normal exit, hence the
    // check on exitStatus.
    QProcess process;
    process.start(Python(), {QStringLiteral("-c"), QStringLiteral("import dbfread")});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST_F(TableMakerTest, NewDataDirectoryHoldsEveryTableReadableByDbfread)
{
    TheDictionaryTable.reset();
    const QString root = m_dir.Root() + QStringLiteral("/nieuw");
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    QString error;
    ASSERT_TRUE(CreateDataDirectory(data, m_dictionaryFolder, &error)) << error.toStdString();
    // The creation works on another directory, but afterwards the global must point to the one
    // that was in use before.
    EXPECT_EQ(DataDirectory, m_dir.DataDir());

    for (const char *folder : {"Edi/Data/In/Verwerkt", "Edi/Data/In/Ongeldig", "Edi/Data/In/Log", "Edi/Data/Uit/Verwerkt",
                               "Import", "Export", "PlonixEdi", "ZunoComm/Data", "Conversie", "Bedrijf/Excel"})
        EXPECT_TRUE(QFileInfo(root + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;

    // name, has indexes, has memo
    const struct {
        const char *name;
        bool index;
        bool memo;
    } expected[] = {{"DBFS", true, false},   {"KLANT", true, true}, {"ARTIKEL", true, false},
                    {"LOCKS", false, false}, {"VOLGNR", true, false}, {"GBRCHT", true, false}};
    QStringList dbfs = QDir(data).entryList({QStringLiteral("*.DBF")}, QDir::Files);
    // With the loop below, which asks for each name, the equal count shows that no table was
    // created beyond those listed.
    EXPECT_EQ(dbfs.size(), int(std::size(expected))) << dbfs.join(QLatin1Char(' ')).toStdString();
    const bool dbfread = HasDbfread();
    // Counted from the dictionary texts themselves, so the number follows changes in core.txt.
    const int dictionaryRecords = int(ReadDictionaryText(DictionaryTextFiles(m_dictionaryFolder)).size());
    for (const auto &table : expected) {
        SCOPED_TRACE(table.name);
        const QString path = data + QLatin1String(table.name) + QStringLiteral(".DBF");
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo::exists(DbfTable::IndexPathFor(path)), table.index);
        EXPECT_EQ(QFileInfo::exists(DbfTable::MemoPathFor(path)), table.memo);
        // Without the module the names, index files and memo files are still checked for each
        // table; the macro after the loop deals with the missing tool.
        if (!dbfread)
            continue;
        QProcess process;
        // The rows are read one by one through list, so a damaged record makes the script fail,
        // and its error output is then shown with the failure.
        process.start(Python(), {QStringLiteral("-c"),
                                 QStringLiteral("import sys, json, dbfread\n"
                                                "t = dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
                                                "print(json.dumps({'fields': [f.name for f in t.fields], 'rows': len(list(t))}))\n"),
                                 path});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QJsonObject read = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        EXPECT_FALSE(read.value(QStringLiteral("fields")).toArray().isEmpty());
        // The dictionary must hold a record for each definition read from the texts; all other
        // tables of a new directory start empty.
        EXPECT_EQ(read.value(QStringLiteral("rows")).toInt(), QLatin1String(table.name) == QLatin1String("DBFS") ? dictionaryRecords : 0);
    }
    PLONIX_REQUIRE_TOOL(dbfread, "python3-dbfread: the files were checked without it");
}

TEST_F(TableMakerTest, NewDataDirectoryRefusesAnExistingOne)
{
    const QString data = m_dir.DataDir();
    QFile dictionary(data + QStringLiteral("DBFS.DBF"));
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    const QByteArray bytes = dictionary.readAll();
    // Closed during the call, so that the attempt meets no file held open by the test, and opened
    // again afterwards to read what is on disk then.
    dictionary.close();
    QString error;
    EXPECT_FALSE(CreateDataDirectory(data, m_dictionaryFolder, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("bestaat al"))) << error.toStdString();
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    EXPECT_EQ(dictionary.readAll(), bytes);
    // The refusal has to come before anything is made: not one of the folders that go with a data
    // directory may have appeared.
    EXPECT_FALSE(QFileInfo::exists(m_dir.Root() + QStringLiteral("/Edi")));

    // On a POSIX system backslashes and a colon are ordinary characters in a file name, so this
    // path could be created as one oddly named folder. It has to be refused by its form, with a
    // message of its own.
    EXPECT_FALSE(CreateDataDirectory(QStringLiteral("C:\\K\\Bedrijf\\Data"), m_dictionaryFolder, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Windows-pad"))) << error.toStdString();
}

}  // namespace

