// The day-statement export files read back by their field positions, the
// period bounds, the busy and missing export folder, the removal of old
// day statements with all their details, and the batch routines that other
// parts of the program ask about a delivery note. Real tables in a fresh
// data directory.

#include "offers/day_statement_exports.h"

#include "core/general/date_functions.h"
#include "core/globals.h"
#include "core/message_logger.h"
#include "offers/day_statement_installation.h"
#include "orders/order_neighbours.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "edi/fixed_width_file.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace {

class DayStatementExportsTest : public edi_cycle_test::CycleTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because m_dir and the tables are used below. Field 67 of
        // BEDRF then points the export at a folder of this test's own.
        edi_cycle_test::CycleTest::SetUp();
        m_export = m_dir.Root() + u"/Export/"_s;
        QDir().mkpath(m_export);
        SetField(u"BEDRF"_s, 67, m_export);
        // The retry setting belongs to the export, not to this fixture: five tries with a short
        // pause here, so a failing open does not hold up the test. TearDown sets it back, or it
        // would last into other tests.
        SetDayStatementExportRetry({5, 10});
    }
    void TearDown() override
    {
        SetDayStatementExportRetry({});
        edi_cycle_test::CycleTest::TearDown();
    }

    // A batch of a company with the fields the tests look at.
    void AddLot(const QString &company, const QString &lot, const QString &letter, const QString &ymd,
                std::map<int, QString> more = {})
    {
        // The entries of `more` are written over these defaults, so a test can change any field,
        // the sequence and mark included. Field 12 is the date the period looks at and field 43
        // the company.
        std::map<int, QString> fields{{1, lot},  {2, letter}, {3, u" 1"_s}, {6, u"FH    "_s}, {12, ymd},
                                      {20, u"N"_s}, {26, u"O"_s}, {43, company}};
        for (const auto &[n, value] : more)
            fields[n] = value;
        Add(u"DAGPTY"_s, fields);
    }

    QStringList FileLines(const QString &name)
    {
        QFile file(m_export + name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Lines are split on CR LF and read as Latin-1, one character for each byte, so the
        // positions checked are byte positions. The last line's own ending leaves one empty piece,
        // which is dropped; an empty line elsewhere would stay visible.
        QStringList lines = QString::fromLatin1(file.readAll()).split(u"\r\n"_s);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    bool Shown(const QString &text)
    {
        for (const TShownItem &item : m_interaction->Get().Shown())
            if (item.text == text)
                return true;
        return false;
    }

    QString m_export;
};

TEST_F(DayStatementExportsTest, ThePeriodExportWritesEachBatchAndBuyerAtItsFieldPositions)
{
    // In the period (both bounds), with its own sort pairs and further
    // characteristics: a repeated and a blank code are left out, and of the
    // eight new ones only six fit into ten pairs.
    AddLot(u"001"_s, u"2026031000001"_s, u"004711"_s, u"20260310"_s,
           {{5, u"08:15:00"_s}, {10, u"     123"_s}, {14, u"     0.400"_s}, {19, u"J"_s}, {28, u"S20"_s},
            {32, u"        60"_s}, {36, u"          42"_s}, {42, u"    0.41234"_s}, {49, u"10-03-26"_s},
            {8, u"  4711"_s}, {24, u"    77"_s}});
    // S20 is already one of the batch's own pairs, with 60, so this 70 must not reach the file.
    Add(u"DAGSCD"_s, {{1, u"2026031000001"_s}, {2, u"S20"_s}, {3, u"        70"_s}});
    Add(u"DAGSCD"_s, {{1, u"2026031000001"_s}, {2, u"   "_s}, {3, u"        11"_s}});
    // Codes L01 to L08 compete for an area of ten pairs. Four places belong to the batch's own
    // pairs even where these are blank, which leaves six, so L07 and L08 fall away.
    for (int k = 1; k <= 8; ++k)
        Add(u"DAGSCD"_s, {{1, u"2026031000001"_s}, {2, u"L%1"_s.arg(k, 2, 10, QLatin1Char('0'))},
                          {3, u"%1"_s.arg(k).rightJustified(10)}});
    // Without characteristics, on the last day of the period.
    AddLot(u"001"_s, u"2026031200001"_s, u"004712"_s, u"20260312"_s);
    // Outside the period and of another company: not exported.
    AddLot(u"001"_s, u"2026030900001"_s, u"004713"_s, u"20260309"_s);
    AddLot(u"001"_s, u"2026031300001"_s, u"004714"_s, u"20260313"_s);
    AddLot(u"002"_s, u"2026031100001"_s, u"004715"_s, u"20260311"_s);
    // Two buyers of the first batch: 10 x 25 for 100.00, and one without packages.
    Add(u"DAGBUY"_s, {{1, u"2026031000001"_s}, {2, u"   3"_s}, {5, u"      100.00"_s}, {6, u"   301"_s},
                      {8, u"      10"_s}, {9, u"      25"_s}, {12, u"001"_s}, {14, u"20260310REF1"_s},
                      {15, u"     1"_s}, {16, u"ABC"_s}});
    Add(u"DAGBUY"_s, {{1, u"2026031000001"_s}, {2, u"   4"_s}, {5, u"       50.00"_s}, {6, u"   302"_s},
                      {8, u""_s}, {9, u"      25"_s}, {12, u"001"_s}, {14, u"20260310REF1"_s}, {15, u"     2"_s}});

    int exported = 0;
    ASSERT_TRUE(ExportDayStatementFiles(u"10-03-26"_s, u"12-03-26"_s, nullptr, &exported));
    EXPECT_EQ(exported, 2);

    const QStringList batches = FileLines(QString::fromLatin1(kDayStatementBatchesFile));
    ASSERT_EQ(batches.size(), 2);
    const QString first = batches[0];
    ASSERT_EQ(first.size(), 214);
    EXPECT_EQ(first.mid(0, 6), u"004711"_s);
    EXPECT_EQ(first.mid(6, 2), u" 1"_s);
    EXPECT_EQ(first.mid(8, 7), u"FH    N"_s);
    EXPECT_EQ(first.mid(15, 8), u"20260310"_s);
    EXPECT_EQ(first.mid(23, 8), u"08:15:00"_s);
    EXPECT_EQ(first.mid(31, 8), u"     123"_s);
    // 0.41234 from field 42 is rounded to three decimals and set to the right in eight places.
    EXPECT_EQ(first.mid(61, 8), u"   0.412"_s);
    EXPECT_EQ(first.mid(69, 8), u"   0.400"_s);
    EXPECT_EQ(first.mid(77, 1), u"J"_s);
    EXPECT_EQ(first.mid(116, 8), u"20260310"_s);
    EXPECT_EQ(first.mid(124, 4), u"  42"_s);
    // Ten pairs of six characters, each a code of three and a value of three. S20 with 60 takes
    // the first, 18 blanks are the batch's three unused pairs, and L01 to L06 fill the remaining
    // 36.
    EXPECT_EQ(first.mid(128, 60), u"S20 60"_s + QString(18, u' ') + u"L01  1L02  2L03  3L04  4L05  5L06  6"_s);
    EXPECT_EQ(first.mid(188, 6), u"  4711"_s);
    EXPECT_EQ(first.mid(194, 6), u"    77"_s);
    EXPECT_EQ(first.mid(200, 14), u"2026031000001 "_s);
    // Four own pairs (blank here) and six empty ones.
    EXPECT_EQ(batches[1].mid(128, 60), QString(60, u' '));
    EXPECT_EQ(batches[1].mid(0, 6), u"004712"_s);

    const QStringList buyers = FileLines(QString::fromLatin1(kDayStatementBuyersFile));
    ASSERT_EQ(buyers.size(), 2);
    ASSERT_EQ(buyers[0].size(), 201);
    EXPECT_EQ(buyers[0].mid(0, 15), u"004711 1FH    N"_s);
    EXPECT_EQ(buyers[0].mid(15, 6), u"   301"_s);
    EXPECT_EQ(buyers[0].mid(21, 4), u"  25"_s);
    EXPECT_EQ(buyers[0].mid(25, 6), u"    10"_s);
    // The price per piece is the row's amount over its pieces: 100.00 / (10 x 25) = 0.400.
    EXPECT_EQ(buyers[0].mid(31, 8), u"   0.400"_s);
    EXPECT_EQ(buyers[0].mid(39, 1), u"J"_s);
    EXPECT_EQ(buyers[0].mid(40, 6), u"     3"_s);
    EXPECT_EQ(buyers[0].mid(46, 22), u"20260310REF1          "_s);
    EXPECT_EQ(buyers[0].mid(68, 4), u"   1"_s);
    EXPECT_EQ(buyers[0].mid(72, 10), u"ABC       "_s);
    EXPECT_EQ(buyers[0].mid(187, 14), u"2026031000001 "_s);
    // The second buyer has no packages, so there are no pieces to divide 50.00 by; packages and
    // price both go out as zero.
    EXPECT_EQ(buyers[1].mid(25, 14), u"     0   0.000"_s);

    // The files are appended to: a second run adds, nothing is replaced.
    ASSERT_TRUE(ExportDayStatementFiles(u"12-03-26"_s, u"12-03-26"_s));
    EXPECT_EQ(FileLines(QString::fromLatin1(kDayStatementBatchesFile)).size(), 3);
    EXPECT_EQ(FileLines(QString::fromLatin1(kDayStatementBuyersFile)).size(), 2);
}

// Every line keeps its fixed width: a number that needs more places than
// its column (here values of the stored field's full width) keeps the whole
// batch out of both files and names it in the message log; a value that
// just fits goes out, and so does the next batch.
TEST_F(DayStatementExportsTest, ANumberWiderThanItsColumnKeepsTheBatchOutAndIsReported)
{
    // `lot` and `buyer` override fields of the first batch and of its buyer row. `reported` is the
    // reason expected at the end of the log message, with the value and the width of its column.
    struct TWideCase {
        const char *what;
        std::map<int, QString> lot;    // DAGPTY
        std::map<int, QString> buyer;  // DAGBUY
        QString reported;              // empty: it fits
    };
    const TWideCase cases[] = {
        {"registration code of 12 digits", {{36, u"123456789012"_s}}, {},
         u"de registratiecode 123456789012 past niet in 4 posities"_s},
        {"registration code of 4 digits", {{36, u"        9999"_s}}, {}, QString()},
        {"own average price", {{42, u"12345.67890"_s}}, {}, u"de eigen gemiddelde prijs 12345.679 past niet in 8 posities"_s},
        {"auction average price", {{14, u"123456.789"_s}}, {}, u"de gemiddelde prijs 123456.789 past niet in 8 posities"_s},
        {"pieces per package", {}, {{9, u"12345678"_s}}, u"het aantal stuks per fust 12345678 past niet in 4 posities"_s},
        {"packages", {}, {{8, u"12345678"_s}}, u"het aantal fust 12345678 past niet in 6 posities"_s},
        {"transaction number", {}, {{2, u"1234567890"_s}}, u"het transactienummer 1234567890 past niet in 6 posities"_s},
        {"sequence", {}, {{15, u"123456"_s}}, u"de regel bij de EDI-referentie 123456 past niet in 4 posities"_s},
        {"price per piece", {}, {{5, u"999999999.99"_s}, {8, u"       1"_s}, {9, u"       1"_s}},
         u"de prijs per stuk 999999999.990 past niet in 8 posities"_s},
        {"sort value of the field's width", {{28, u"S20"_s}, {32, u"1234567890"_s}}, {},
         u"de sorteerwaarde 1234567890 past niet in 3 posities"_s},
    };
    int day = 0;
    for (const TWideCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The export appends, so both files of the previous case must go before the line counts
        // below can hold.
        QFile::remove(m_export + QString::fromLatin1(kDayStatementBatchesFile));
        QFile::remove(m_export + QString::fromLatin1(kDayStatementBuyersFile));
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        // Each case has a day of its own: earlier batches stay in the tables, and the one-day
        // period asked for below keeps them out of the export.
        ++day;
        const QString ymd = u"202603%1"_s.arg(day, 2, 10, QLatin1Char('0'));
        const QString lot = ymd + u"00001"_s;
        const QString next = ymd + u"00002"_s;
        AddLot(u"001"_s, lot, u"004711"_s, ymd, c.lot);
        AddLot(u"001"_s, next, u"004712"_s, ymd);
        std::map<int, QString> buyer{{1, lot}, {2, u"   3"_s}, {5, u"      100.00"_s}, {6, u"   301"_s},
                                     {8, u"      10"_s}, {9, u"      25"_s}, {12, u"001"_s},
                                     {14, u"20260310REF1"_s}, {15, u"     1"_s}};
        for (const auto &[n, value] : c.buyer)
            buyer[n] = value;
        Add(u"DAGBUY"_s, buyer);
        Add(u"DAGBUY"_s, {{1, next}, {2, u"   4"_s}, {5, u"       50.00"_s}, {6, u"   302"_s}, {8, u"      10"_s},
                          {9, u"      25"_s}, {12, u"001"_s}, {14, u"20260310REF2"_s}, {15, u"     1"_s}});

        const QString date = YmdToDateText(ymd, 8);
        int exported = 0;
        ASSERT_TRUE(ExportDayStatementFiles(date, date, nullptr, &exported));
        const QStringList batches = FileLines(QString::fromLatin1(kDayStatementBatchesFile));
        const QStringList buyers = FileLines(QString::fromLatin1(kDayStatementBuyersFile));
        for (const QString &line : batches)
            EXPECT_EQ(line.size(), 214) << line.toStdString();
        for (const QString &line : buyers)
            EXPECT_EQ(line.size(), 201) << line.toStdString();
        // Joining and splitting again turns a message of several lines into separate entries and
        // drops empty ones. The logger is a global, so the lambda captures nothing.
        const QStringList logged = [] {
            QStringList lines;
            for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i)
                lines << TheMessageLogger->Lines().Get(i);
            return lines.join(u'\n');
        }().split(u'\n', Qt::SkipEmptyParts);
        if (c.reported.isEmpty()) {
            EXPECT_EQ(exported, 2);
            ASSERT_EQ(batches.size(), 2);
            EXPECT_EQ(buyers.size(), 2);
            EXPECT_EQ(batches[0].mid(124, 4), u"9999"_s);
            EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
            continue;
        }
        // A number too wide in either the batch or its buyer row takes the lines out of both
        // files, so a batch cannot be let through before its buyer rows are checked too.
        EXPECT_EQ(exported, 1);
        ASSERT_EQ(batches.size(), 1);
        ASSERT_EQ(buyers.size(), 1);
        EXPECT_EQ(batches[0].mid(200, 14), next + u" "_s) << "only the next batch went out";
        EXPECT_EQ(buyers[0].mid(187, 14), next + u" "_s);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].endsWith(u"Partij %1 van aanvoerbrief 004711 is niet geexporteerd: %2."_s.arg(lot, c.reported)))
            << logged[0].toStdString();
    }
}

TEST_F(DayStatementExportsTest, WithoutAnExportFolderNothingIsTouchedAndTheExportReportsIt)
{
    AddLot(u"001"_s, u"2026031000001"_s, u"004711"_s, u"20260310"_s);
    // A blank folder name and a folder that does not exist are handled alike. m_export itself is
    // there throughout, and its being empty at the end shows that no file was written to the
    // earlier place.
    for (const QString &folder : QStringList{QString(), m_dir.Root() + u"/Geen/"_s}) {
        SetField(u"BEDRF"_s, 67, folder);
        EXPECT_FALSE(ExportDayStatementFiles(u"01-03-26"_s, u"31-03-26"_s)) << folder.toStdString();
        EXPECT_TRUE(Shown(QString::fromUtf8(kNoValidExportFolder)));
        EXPECT_TRUE(LoggedMessages().join(u'\n').contains(QString::fromUtf8(kDayStatementExportFailed)));
    }
    EXPECT_TRUE(QDir(m_export).entryList(QDir::Files).isEmpty());
}

TEST_F(DayStatementExportsTest, ABusyBuyersFileIsTriedFiveTimesAndLeavesTheBatchesFileAsItWas)
{
    // The buyers' file cannot be opened (a folder holds its name).
    QFile batches(m_export + QString::fromLatin1(kDayStatementBatchesFile));
    ASSERT_TRUE(batches.open(QIODevice::WriteOnly));
    batches.write("earlier line\r\n");
    batches.close();
    // A directory under the file's name makes opening it for writing fail on each try, without
    // needing a second program.
    ASSERT_TRUE(QDir().mkpath(m_export + QString::fromLatin1(kDayStatementBuyersFile)));
    SetDayStatementExportRetry({5, 40});

    TFileVVLen batchesFile(nullptr, kFileVVLenExport);
    TFileVVLen buyersFile(nullptr, kFileVVLenExport);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(OpenDayStatementExportFiles(nullptr, batchesFile, buyersFile));
    // Five tries with 40 ms each give at least 200 ms, so less would mean that a try or its pause
    // was skipped.
    EXPECT_GE(timer.elapsed(), 5 * 40);
    // Nothing stands in the way of opening the batches' file, so it must be left with its earlier
    // content when the second of the pair fails.
    EXPECT_EQ(FileLines(QString::fromLatin1(kDayStatementBatchesFile)), QStringList{u"earlier line"_s});
    EXPECT_FALSE(Shown(QString::fromUtf8(kNoValidExportFolder)));
}

TEST_F(DayStatementExportsTest, RemovingUpToADateTakesTheBatchesWithAllTheirDetailRecords)
{
    struct TLot {
        const char *company, *lot, *ymd;
        bool stays;
    };
    const TLot lots[] = {
        {"001", "2026020100001", "20260201", false},  // long before
        {"001", "2026031000001", "20260310", false},  // on the date
        {"001", "2026031100001", "20260311", true},   // after it
        {"002", "2026020100002", "20260201", true},   // another company
    };
    // Each batch gets one record in each detail table, so the same list of staying batch numbers
    // can be expected from all four tables. DAGSCD gets no company field; its records are told
    // apart by batch number.
    for (const TLot &l : lots) {
        const QString company = QString::fromLatin1(l.company);
        const QString lot = QString::fromLatin1(l.lot);
        AddLot(company, lot, u"004711"_s, QString::fromLatin1(l.ymd));
        Add(u"DAGBUY"_s, {{1, lot}, {12, company}, {14, u"REF"_s}, {15, u"     1"_s}});
        Add(u"DAGSCD"_s, {{1, lot}, {2, u"S20"_s}, {3, u"        60"_s}, {4, u"  1"_s}});
        Add(u"DAGTLT"_s, {{1, lot}, {2, u"TA"_s}, {3, u"       100"_s}, {5, company}});
    }
    // The date itself is included: 20260201 and 20260310 go, 20260311 stays. The result counts
    // batches, not detail records.
    EXPECT_EQ(DeleteDayStatementsUpToDate(u"10-03-26"_s), 2);
    const QStringList staying{u"2026031100001"_s, u"2026020100002"_s};
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1), staying);
    EXPECT_EQ(Fields(u"DAGBUY"_s, 1), staying);
    EXPECT_EQ(Fields(u"DAGSCD"_s, 1), staying);
    EXPECT_EQ(Fields(u"DAGTLT"_s, 1), staying);

    // A date that is none removes nothing and says so.
    EXPECT_EQ(DeleteDayStatementsUpToDate(u"geen"_s), -1);
    EXPECT_EQ(Fields(u"DAGPTY"_s, 1), staying);
    EXPECT_TRUE(LoggedMessages().join(u'\n').contains(u"geen geldige datum"_s));
}

TEST_F(DayStatementExportsTest, TheBatchRoutinesAnswerForTheCompanysBatchesOfALetter)
{
    AddLot(u"001"_s, u"2026031000001"_s, u"004711"_s, u"20260310"_s,
           {{26, u"J"_s}, {32, u"        60"_s}, {17, u"   581"_s}, {45, u"001"_s}});
    AddLot(u"001"_s, u"2026031000002"_s, u"004711"_s, u"20260310"_s, {{3, u" 2"_s}, {20, u"E"_s}});
    AddLot(u"001"_s, u"2026031000003"_s, u"004712"_s, u"20260310"_s, {{26, u"J"_s}});
    AddLot(u"002"_s, u"2026031000004"_s, u"004713"_s, u"20260310"_s, {{26, u"J"_s}});
    Add(u"DAGBUY"_s, {{1, u"2026031000001"_s}, {3, u"    10"_s}, {5, u"      100.00"_s}, {8, u"      10"_s},
                      {9, u"      25"_s}, {12, u"001"_s}, {14, u"R"_s}, {15, u"     1"_s}});

    // The bare 4711 finds the stored 004711, so the routine has to allow for the leading zeros
    // itself.
    EXPECT_TRUE(DayStatementLotsExist(nullptr, u"001"_s, u"4711"_s));
    EXPECT_FALSE(DayStatementLotsExist(nullptr, u"001"_s, u"4713"_s));  // another company's
    EXPECT_FALSE(DayStatementLotsExist(nullptr, u"001"_s, QString()));

    // The order lines' payment check gets the same answer for the current
    // company once the day statements are installed.
    const QString company = CurrentCompanyNumber;
    CurrentCompanyNumber = u"001"_s;
    InstallDayStatementServices();
    ASSERT_TRUE(OrderNeighbourServices().dayStatementLotsExist);
    EXPECT_TRUE(OrderNeighbourServices().dayStatementLotsExist(u"4711"_s));
    EXPECT_FALSE(OrderNeighbourServices().dayStatementLotsExist(u"4713"_s));
    OrderNeighbourServices().dayStatementLotsExist = {};
    CurrentCompanyNumber = company;

    // Items carrying the letter at characters 4 to 9 (a = 1, c = 2, d = 6).
    struct TApprovalCase {
        const char *what;
        QStringList items;
        bool approved;
    };
    // The item "xxx" ends before the letter's characters and counts as blank, and blank items do
    // not block. A letter with no batches does block, so an approval needs at least one batch for
    // each letter named.
    const TApprovalCase cases[] = {
        {"only blank positions", {u"xxx      yy"_s, u"xxx"_s}, true},
        {"every batch approved", {u"xxx004712yy"_s}, true},
        {"one batch still open", {u"xxx004712yy"_s, u"xxx004711yy"_s}, false},
        {"a letter without batches", {u"xxx004799yy"_s}, false},
        {"another company's batch", {u"xxx004713yy"_s}, false},
    };
    for (const TApprovalCase &c : cases)
        EXPECT_EQ(AllDayStatementLotsApproved(nullptr, u"001"_s, 1, 2, c.items, 6), c.approved) << c.what;

    // Letter 4711 has two batches, with sequences 1 and 2. Both are marked, which turns the letter
    // refused in the table above into an approved one.
    EXPECT_EQ(MarkDayStatementLots(nullptr, u"001"_s, u"4711"_s, u"J"_s), 2);
    EXPECT_TRUE(AllDayStatementLotsApproved(nullptr, u"001"_s, 1, 2, {u"xxx004711yy"_s}, 6));

    // Filled in advance to show what a failed search does: the key list is emptied and the facts
    // stay as they were.
    QStringList keys{u"old"_s};
    TDayStatementLotFacts facts;
    facts.quality = u"kept"_s;
    EXPECT_FALSE(FindDayStatementLot(nullptr, u"001"_s, u"4711"_s, u"1"_s, u"20260601"_s, keys, facts));
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(facts.quality, u"kept"_s);
    // The batch is of 10 March: a date 60 days later still finds it, while 1 June, 83 days later,
    // did not.
    ASSERT_TRUE(FindDayStatementLot(nullptr, u"001"_s, u"4711"_s, u"1"_s, u"20260509"_s, keys, facts));
    EXPECT_EQ(keys, QStringList{u"2026031000001 001"_s});
    EXPECT_EQ(facts.sortValues[0], u"        60"_s);
    EXPECT_EQ(facts.packaging, u"   581"_s);
    EXPECT_EQ(facts.cartType, u"001"_s);

    // Auction and location come as one text, six characters and one. Sequence 2 lies at location
    // E, so the same question for N finds nothing.
    EXPECT_TRUE(ListDayStatementLots(nullptr, u"001"_s, u"4711"_s, keys, u"FH    E"_s, u"20260310"_s, u"2"_s));
    EXPECT_EQ(keys, QStringList{u"2026031000002 001"_s});
    EXPECT_FALSE(ListDayStatementLots(nullptr, u"001"_s, u"4711"_s, keys, u"FH    N"_s, u"20260310"_s, u"2"_s));

    QStringList buyers;
    // Batch 2 has no buyers. The one line holds the relation, 10 x 25 = 250.0 pieces and the
    // amount of 100.00.
    CollectDayStatementBuyers(nullptr, {u"2026031000001 001"_s, u"2026031000002 001"_s}, buyers, 3, 14);
    EXPECT_EQ(buyers, QStringList{u"    10   250.0      100.00"_s});
}

}  // namespace
