// The take-over of the auction transactions (invoice orders and day
// statements) and of the cultivation program's day statements, read back
// with python3-dbfread.

#include "takeover/code_conversions.h"
#include "takeover/order_assist_module.h"
#include "takeover/teelt_assist_takeover.h"
#include "takeover/tests/takeover_test_support.h"
#include "takeover/transactions_takeover.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Writes small export files, runs a conversion over them and compares the table records, the
// returned count and the log with values worked out by hand. One fixture feeds the auction
// transactions, the other the cultivation program's day statements. Both build a new module for
// each run, so a repeated run shows what the conversion recognises without state kept in the
// module. Files have to be written before Run, and tables are read back after it. S gives an empty
// string for a field that is not in the row, so a check against an empty text does not prove that
// the field exists.
QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

class TransactionsTest : public TakeOverTest {
protected:
    // Passes on all five lists, an omitted one as an empty list, so a test names just the data it
    // needs. The parts are tied together by the party id: the second argument of Party, the first
    // of Transaction and field 4 of the characteristic and crop lines.
    void WriteFiles(const QStringList &parties, const QStringList &transactions, const QStringList &sorts = {},
        const QStringList &qualities = {}, const QStringList &crops = {})
    {
        WriteExportFile(QStringLiteral("tpty.txt"), parties);
        WriteExportFile(QStringLiteral("trns.txt"), transactions);
        WriteExportFile(QStringLiteral("tpts.txt"), sorts);
        WriteExportFile(QStringLiteral("tptk.txt"), qualities);
        WriteExportFile(QStringLiteral("tptt.txt"), crops);
    }
    // The result counts refusals. Records that are skipped because they exist already leave it at
    // 0, and an invalid decimal comes out as an exception instead of a count.
    int Run()
    {
        TdmOrderAssist module;
        return ImportTransactions(module);
    }
};

// A rate is matched with a small tolerance and not by rounding to whole percents: 9.00001 still
// counts as 9 and gives L, while 20.9 would round to 21 but gives 0, as a rate of zero does.
TEST(TakeOverVat, HighAndLowRatesOldAndNew)
{
    // 21 and 9 are today's rates; only 19 and 6 were known before.
    const struct {
        double percentage;
        const char *code;
    } cases[] = { { 19, "H" }, { 21, "H" }, { 6, "L" }, { 9, "L" }, { 0, "0" }, { 20.9, "0" }, { 9.00001, "L" } };
    for (const auto &c : cases) {
        // The rate goes into the failure message, because the line number is the same for every
        // case.
        EXPECT_EQ(VatCodeFromPercentage(c.percentage), QString::fromLatin1(c.code)) << c.percentage;
    }
}

// Party 7 has two buyers, five sorts, one quality and one crop; party 8 has none of them and is
// there for the numbering. A first argument of 1 makes a day statement, 2 makes an invoice order.
TEST_F(TransactionsTest, DayStatementPartyTotalsBuyersAndCharacteristics)
{
    // In the characteristic lines field 1 is the value, field 2 the number and field 3 the
    // character code of the letter. Value 4 with number 4 and kind 83 therefore becomes code S04
    // with value 0000000004.
    WriteFiles({ Party(QStringLiteral("1"), 7, QStringLiteral("100"),
                     { { 45, QStringLiteral("1234") }, { 51, QStringLiteral("3") }, { 22, QStringLiteral("905") },
                         { 29, QStringLiteral("10000") }, { 41, QStringLiteral("0.75") } }),
                   Party(QStringLiteral("1"), 8, QStringLiteral("101")) },
        { Transaction(7, 1, QStringLiteral("20.00"), 10, 500), Transaction(7, 2, QStringLiteral("30.00"), 10, 501) },
        { Line(4,
              { { 1, QStringLiteral("1") }, { 2, QStringLiteral("1") }, { 3, QStringLiteral("83") },
                  { 4, QStringLiteral("7") } }),
            Line(4,
                { { 1, QStringLiteral("2") }, { 2, QStringLiteral("2") }, { 3, QStringLiteral("83") },
                    { 4, QStringLiteral("7") } }),
            Line(4,
                { { 1, QStringLiteral("3") }, { 2, QStringLiteral("3") }, { 3, QStringLiteral("83") },
                    { 4, QStringLiteral("7") } }),
            Line(4,
                { { 1, QStringLiteral("4") }, { 2, QStringLiteral("4") }, { 3, QStringLiteral("83") },
                    { 4, QStringLiteral("7") } }),
            Line(4,
                { { 1, QStringLiteral("5") }, { 2, QStringLiteral("5") }, { 3, QStringLiteral("83") },
                    { 4, QStringLiteral("7") } }) },
        { Line(4,
            { { 1, QStringLiteral("12") }, { 2, QStringLiteral("1") }, { 3, QStringLiteral("75") },
                { 4, QStringLiteral("7") } }) },
        { Line(4,
            { { 1, QStringLiteral("12.50") }, { 2, QStringLiteral("100") }, { 3, QStringLiteral("TLT1") },
                { 4, QStringLiteral("7") } }) });
    EXPECT_EQ(Run(), 0);
    const auto parties = ReadWithDbfread(QStringLiteral("DAGPTY"));
    ASSERT_EQ(parties.size(), 2u);
    const QJsonObject &p = parties[0];
    // Day statement of Tuesday 7 June 2005, first party of that day.
    EXPECT_EQ(S(p, "DPNR"), QStringLiteral("20050607     1"));
    // The date is followed by a counter, right-aligned in six characters, that runs on within the
    // day. The blanks are part of the number, so this check does not trim.
    EXPECT_EQ(S(parties[1], "DPNR"), QStringLiteral("20050607     2"));
    // Units add up over the buyers, 10 + 10 = 20. At 5 pieces a unit that makes the 100 pieces
    // checked next.
    EXPECT_EQ(S(p, "DPAANTEH").trimmed(), QStringLiteral("20"));
    EXPECT_EQ(S(p, "DPTAANTST").trimmed(), QStringLiteral("100"));
    // The turnover adds the transaction amounts, 20.00 + 30.00, and the average price divides it
    // by the pieces: 50.00 / 100 = 0.50. The 0.75 after it is not calculated but comes from field
    // 41 of the party line.
    EXPECT_EQ(S(p, "DPTOMZ").trimmed(), QStringLiteral("50.00"));
    EXPECT_EQ(S(p, "DPEGPRS").trimmed(), QStringLiteral("0.50"));
    EXPECT_EQ(S(p, "DPGPRS").trimmed(), QStringLiteral("0.75"));
    // The party's own date is a day before the statement date in DPNR. It is stored in two forms,
    // day first here and year first in DPILDT.
    EXPECT_EQ(S(p, "DPDTM"), QStringLiteral("06-06-2005"));
    EXPECT_EQ(S(p, "DPILDT"), QStringLiteral("20050606"));
    // The export has 905, hours and minutes without a separator; the last two digits are the
    // minutes.
    EXPECT_EQ(S(p, "DPTIJD").trimmed(), QStringLiteral("9:05"));
    EXPECT_EQ(S(p, "DPVCCD"), QStringLiteral("FH"));
    EXPECT_EQ(S(p, "DPVLOC"), QStringLiteral("N"));
    EXPECT_EQ(S(p, "DPPTYR").trimmed(), QStringLiteral("3"));
    EXPECT_EQ(S(p, "DPFUSTNR").trimmed(), QString());
    EXPECT_EQ(S(p, "DPACCEPT"), QStringLiteral("J"));
    EXPECT_EQ(S(p, "DPSK1"), QStringLiteral("S01"));
    EXPECT_EQ(S(p, "DPSK4"), QStringLiteral("S04"));
    EXPECT_EQ(S(p, "DPSW4"), QStringLiteral("0000000004"));
    // A quality has a place of its own, so the one from tptk.txt does not take up a place among
    // the sorts.
    EXPECT_EQ(S(p, "DPK1"), QStringLiteral("0000000012"));
    const auto buyers = ReadWithDbfread(QStringLiteral("DAGBUY"));
    ASSERT_EQ(buyers.size(), 2u);
    // A buyer's price is his own amount over his own pieces: 20.00 / (10 × 5) = 0.40 and 30.00 /
    // 50 = 0.60, not the party's average of 0.50.
    EXPECT_EQ(S(buyers[0], "DBPRSPS").trimmed(), QStringLiteral("0.40"));
    EXPECT_EQ(S(buyers[1], "DBPRSPS").trimmed(), QStringLiteral("0.60"));
    EXPECT_EQ(S(buyers[1], "DBADM").trimmed(), QStringLiteral("501"));
    EXPECT_EQ(S(buyers[1], "DBRGLNR").trimmed(), QStringLiteral("2"));
    // The party's auction code, not its location letter.
    EXPECT_EQ(S(buyers[0], "DBVEIL").trimmed(), QStringLiteral("FH"));
    // Five sorts and one quality: each characteristic has its own record here, the fifth sort
    // included.
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGSCD")).size(), 6u);
    const auto crops = ReadWithDbfread(QStringLiteral("DAGTLT"));
    ASSERT_EQ(crops.size(), 1u);
    EXPECT_EQ(S(crops[0], "DGTLBEDRG").trimmed(), QStringLiteral("12.50"));

    // A second run over the same export adds no party, buyer or crop again.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGPTY")).size(), 2u);
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGBUY")).size(), 2u);
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGTLT")).size(), 1u);
    // Skipping is reported in the log but is no refusal, which is why the second run also returns
    // 0.
    EXPECT_TRUE(LogText().contains(QStringLiteral("al aanwezig en wordt overgeslagen")));
}

// Orders are made per party number and lines per party: the numbers 300, 301 and 302 over five
// parties give three orders and five lines.
TEST_F(TransactionsTest, InvoicePartiesShareAnOrderPerPartyNumber)
{
    // Field 10 of the company record holds the next order number, so the test needs one record
    // with a known value. Starting at 41, the three orders take 41, 42 and 43, and 44 must be
    // stored for the next one.
    RemoveAllRecords(QStringLiteral("BEDRF"));
    AddRecord(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 10, QStringLiteral("41") } });
    const std::map<int, QString> line = { { 10, QStringLiteral("80") }, { 33, QStringLiteral("21") } };
    // A product the grower has: the line takes its description.
    AddRecord(QStringLiteral("PROD"), { { 1, QStringLiteral("   1234") }, { 3, QStringLiteral("Roos Avalanche") } });
    // A copy keeps the product out of the other parties' lines. Key 45 is not in it yet, which
    // matters because emplace leaves an existing key as it is.
    std::map<int, QString> productLine = line;
    productLine.emplace(45, QStringLiteral("1234"));
    // Party 0 comes last and has no transaction, so a price left over from party 4 would show up
    // in its line.
    WriteFiles({ Party(QStringLiteral("2"), 1, QStringLiteral("300"), line),
                   Party(QStringLiteral("2"), 2, QStringLiteral("300"), line),
                   Party(QStringLiteral("2"), 3, QStringLiteral("300"), line),
                   Party(QStringLiteral("2"), 4, QStringLiteral("301"), productLine),
                   Party(QStringLiteral("2"), 0, QStringLiteral("302"), line) },
        { Transaction(1, 1, QStringLiteral("10.00"), 2, 500), Transaction(2, 1, QStringLiteral("12.50"), 2, 500),
            Transaction(3, 1, QStringLiteral("5.00"), 2, 500), Transaction(4, 1, QStringLiteral("12.50"), 2, 600) });
    EXPECT_EQ(Run(), 0);
    const auto orders = ReadWithDbfread(QStringLiteral("ORDER"));
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(S(orders[0], "OID").trimmed(), QStringLiteral("41"));
    EXPECT_EQ(S(orders[1], "OID").trimmed(), QStringLiteral("42"));
    EXPECT_EQ(S(orders[0], "OVW"), QStringLiteral("FAC"));
    EXPECT_EQ(S(orders[0], "OADMIN").trimmed(), QStringLiteral("500"));
    const auto lines = ReadWithDbfread(QStringLiteral("ORDREG"));
    ASSERT_EQ(lines.size(), 5u);
    // Three loadings of one party number: three lines, each its own number.
    EXPECT_EQ(S(lines[0], "ORVNR").trimmed(), QStringLiteral("1"));
    EXPECT_EQ(S(lines[1], "ORVNR").trimmed(), QStringLiteral("2"));
    EXPECT_EQ(S(lines[2], "ORVNR").trimmed(), QStringLiteral("3"));
    EXPECT_EQ(S(lines[3], "ORID").trimmed(), QStringLiteral("42"));
    // 12.50 for 2 units of 5 pieces is 1.25 a piece; 5 × 80 pieces is 500.00.
    EXPECT_EQ(S(lines[3], "ORPPS").trimmed(), QStringLiteral("1.25"));
    EXPECT_EQ(S(lines[3], "ORTOTST").trimmed(), QStringLiteral("400"));
    EXPECT_EQ(S(lines[3], "ORBEDR").trimmed(), QStringLiteral("500.00"));
    EXPECT_EQ(S(lines[3], "ORBTW"), QStringLiteral("H"));
    EXPECT_EQ(S(lines[3], "ORPROMS").trimmed(), QStringLiteral("Roos Avalanche"));
    // A party without transactions has no price of its own, not the
    // previous party's.
    EXPECT_EQ(S(lines[4], "ORPPS").trimmed(), QString());
    // The amount is written as zero even where the price stays empty.
    EXPECT_EQ(S(lines[4], "ORBEDR").trimmed(), QStringLiteral("0.00"));
    EXPECT_EQ(StoredField(QStringLiteral("BEDRF"), 1, 10).trimmed(), QStringLiteral("44"));
}

// A number or code wider than its field is refused with a message, never
// cut into another one: the 9-character party number into the 8-wide
// invoice number, and characteristic codes of numbers of 100 and more into
// the 3-wide code fields ("S123" is no "S12"), the 8-character delivery-note
// number into the 6-wide one of a day statement. What fits is written; a
// run over the same export again books nothing twice.
TEST_F(TransactionsTest, ValuesWiderThanTheirFieldsAreRefusedNeverCut)
{
    RemoveAllRecords(QStringLiteral("BEDRF"));
    AddRecord(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 10, QStringLiteral("41") } });
    const std::map<int, QString> line = { { 10, QStringLiteral("80") }, { 33, QStringLiteral("21") } };
    // The first argument is the party id that goes into field 4: sort(2, "8", "12") gives party 2
    // the code S12 with value 8.
    const auto sort = [](int system, const char *value, const char *number) {
        return Line(4,
            { { 1, QString::fromLatin1(value) }, { 2, QString::fromLatin1(number) }, { 3, QStringLiteral("83") },
                { 4, QString::number(system) } });
    };
    // Each kind has a number that fits and one that does not. 12345678 fills the eight characters
    // of OFACTNR exactly and 123456789 is one too long. A day statement puts a B before the
    // number, so 1234567 becomes B1234567, eight characters for a field of six.
    WriteFiles({ Party(QStringLiteral("2"), 1, QStringLiteral("123456789"), line),
                   Party(QStringLiteral("2"), 2, QStringLiteral("12345678"), line),
                   Party(QStringLiteral("1"), 3, QStringLiteral("400")),
                   Party(QStringLiteral("1"), 4, QStringLiteral("1234567")) },
        { Transaction(1, 1, QStringLiteral("10.00"), 2, 500), Transaction(2, 1, QStringLiteral("10.00"), 2, 500),
            Transaction(3, 1, QStringLiteral("10.00"), 2, 500), Transaction(4, 1, QStringLiteral("10.00"), 2, 500) },
        { sort(2, "7", "123"), sort(2, "8", "12"), sort(3, "9", "123"), sort(3, "4", "5") });
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // The party number, the code in ORDSORT, the code in DAGSCD and the
        // delivery-note number; the second run writes nothing and meets the
        // two numbers alone.
        EXPECT_EQ(Run(), run == 1 ? 4 : 2);
        const auto orders = ReadWithDbfread(QStringLiteral("ORDER"));
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(S(orders[0], "OFACTNR"), QStringLiteral("12345678"));
        const auto lines = ReadWithDbfread(QStringLiteral("ORDREG"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(S(lines[0], "ORID"), S(orders[0], "OID"));
        const auto orderSorts = ReadWithDbfread(QStringLiteral("ORDSORT"));
        ASSERT_EQ(orderSorts.size(), 1u);
        EXPECT_EQ(S(orderSorts[0], "OSSORT"), QStringLiteral("S12"));
        // Values are filled up with zeros to the width of their field, three characters here and
        // ten in DPSW2 below.
        EXPECT_EQ(S(orderSorts[0], "OSWRD"), QStringLiteral("008"));
        const auto parties = ReadWithDbfread(QStringLiteral("DAGPTY"));
        ASSERT_EQ(parties.size(), 1u);
        // The refused characteristic leaves its place empty.
        EXPECT_EQ(S(parties[0], "DPSK1"), QString());
        EXPECT_EQ(S(parties[0], "DPSW1"), QString());
        EXPECT_EQ(S(parties[0], "DPSK2"), QStringLiteral("S05"));
        EXPECT_EQ(S(parties[0], "DPSW2"), QStringLiteral("0000000004"));
        const auto codes = ReadWithDbfread(QStringLiteral("DAGSCD"));
        // S123 is missing both here and in DPSK1, yet it is reported and counted once, for
        // DSSCODE.
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(S(codes[0], "DSSCODE"), QStringLiteral("S05"));
        // The refused day-statement party has a transaction too. Its buyer must not be written, as
        // there would be no party to go with it.
        EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGBUY")).size(), 1u);
    }
    // The log covers both runs. The two numbers are refused each time and so appear twice; the
    // characteristics appear once, because the second run does not process them again for records
    // that exist.
    const QString log = LogText();
    EXPECT_EQ(log.count(QStringLiteral("Waarde 123456789 past niet in veld OFACTNR van ORDER (8 tekens).")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Factuurorder van partij 123456789 niet ingelezen.")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Waarde B1234567 past niet in veld DPPTY van DAGPTY (6 tekens).")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Dagafschriftpartij B1234567 niet ingelezen.")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Waarde S123 past niet in veld OSSORT van ORDSORT (3 tekens).")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Waarde S123 past niet in veld DSSCODE van DAGSCD (3 tekens).")), 1);
}

TEST_F(TransactionsTest, AnInvalidDecimalTextEndsTheConversion)
{
    // The quotes keep the comma inside one field. The message below shows that they are gone
    // before the text is read as a number.
    WriteFiles({ Party(QStringLiteral("1"), 7, QStringLiteral("100")) },
        { Transaction(7, 1, QStringLiteral("\"20,00\""), 10, 500) });
    try {
        Run();
        // Reached when nothing was thrown; FAIL also returns from the test. An exception of
        // another type is not caught here and fails the test through the framework.
        FAIL() << "an invalid amount was taken";
    } catch (const ETakeOverError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'20,00' is geen geldig decimaal getal."));
    }
    // The party line itself is valid, but a party must not stay behind without its amounts.
    EXPECT_TRUE(ReadWithDbfread(QStringLiteral("DAGPTY")).empty());
}

class TeeltAssistTest : public TakeOverTest {
protected:
    // Builds a complete line of 21 fields, in which a test replaces just what it is about. The
    // defaults stand for 10 units of 20 pieces at 0.25, so 200 pieces and 50.00 a line.
    static QString Record(const QString &note, const QString &line, const std::map<int, QString> &more = {})
    {
        std::map<int, QString> items = { { 1, QStringLiteral("11005") }, { 2, QStringLiteral("10523") },
            { 3, QStringLiteral("3") }, { 4, QStringLiteral("12") }, { 9, QStringLiteral("1") },
            { 10, QStringLiteral("700") }, { 13, QStringLiteral("10") }, { 14, QStringLiteral("0.25") }, { 15, note },
            { 16, line }, { 19, QStringLiteral("20") } };
        for (const auto &[k, v] : more) {
            // Assignment replaces a default. With insert the default would stay and an override
            // such as the price abc would be lost without notice.
            items[k] = v;
        }
        return Line(21, items);
    }
    int Run()
    {
        TdmOrderAssist module;
        return ImportTeeltAssistDayStatements(module);
    }
};

// Four lines give two parties. The lines with 1 before the exclamation mark belong together
// whatever follows it, B is a party of its own, and the line with 11006 in field 1 gives no party
// in the file 11005.PSM.
TEST_F(TeeltAssistTest, PartiesBuyersAndCropTotals)
{
    // The second line has 0 in field 10, so its buyer comes from field 12. Its price abc counts as
    // zero and does not end the conversion, unlike an invalid amount in the auction transactions.
    WriteExportFile(QStringLiteral("11005.PSM"),
        { Record(QStringLiteral("123456"), QStringLiteral("1!x")),
            Record(QStringLiteral("123456"), QStringLiteral("1!y"),
                { { 10, QStringLiteral("0") }, { 12, QStringLiteral("1234") }, { 14, QStringLiteral("abc") } }),
            Record(QStringLiteral("123456"), QStringLiteral("B!"), { { 9, QStringLiteral("2") } }),
            Record(QStringLiteral("999999"), QStringLiteral("1!"), { { 1, QStringLiteral("11006") } }) });
    // Describes channel 1, to which the first party refers in field 9. The B line refers to 2,
    // which has no record.
    WriteExportFile(QStringLiteral("afzb.txt"),
        { Line(5,
            { { 1, QStringLiteral("1") }, { 2, QStringLiteral("4") }, { 3, QStringLiteral("2") },
                { 5, QStringLiteral("2") } }) });
    EXPECT_EQ(Run(), 0);
    const auto parties = ReadWithDbfread(QStringLiteral("DAGPTY"));
    ASSERT_EQ(parties.size(), 2u);
    // Week 23 of 2005, day 3: Wednesday 8 June.
    EXPECT_EQ(S(parties[0], "DPNR"), QStringLiteral("20050608     1"));
    EXPECT_EQ(S(parties[0], "DPDTM"), QStringLiteral("08-06-2005"));
    EXPECT_EQ(S(parties[0], "DPVCCD"), QStringLiteral("FH"));
    EXPECT_EQ(S(parties[0], "DPVERKW"), QStringLiteral("BB4"));
    EXPECT_EQ(S(parties[0], "DPPTYR").trimmed(), QStringLiteral("1"));
    // The letter line keeps its letter.
    EXPECT_EQ(S(parties[1], "DPPTYR").trimmed(), QStringLiteral("B"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("is een letter")));
    // A party without a channel record has no auction, not the last one's.
    EXPECT_EQ(S(parties[1], "DPVCCD").trimmed(), QString());
    const auto buyers = ReadWithDbfread(QStringLiteral("DAGBUY"));
    ASSERT_EQ(buyers.size(), 3u);
    // The numbering of buyers starts again at 1 for each party.
    EXPECT_EQ(S(buyers[0], "DBRGLNR").trimmed(), QStringLiteral("1"));
    EXPECT_EQ(S(buyers[1], "DBRGLNR").trimmed(), QStringLiteral("2"));
    EXPECT_EQ(S(buyers[2], "DBRGLNR").trimmed(), QStringLiteral("1"));
    EXPECT_EQ(S(buyers[1], "DBADM").trimmed(), QStringLiteral("1234"));
    // 10 units × 20 pieces × 0.25 = 50.00.
    EXPECT_EQ(S(buyers[0], "DBTOMZ").trimmed(), QStringLiteral("50.00"));
    EXPECT_EQ(S(buyers[1], "DBPRSPS").trimmed(), QStringLiteral("0.00"));
    // The buyer line carries its party's auction code.
    EXPECT_EQ(S(buyers[0], "DBVEIL").trimmed(), QStringLiteral("FH"));
    EXPECT_EQ(S(buyers[2], "DBVEIL").trimmed(), QString());
    const auto crops = ReadWithDbfread(QStringLiteral("DAGTLT"));
    ASSERT_EQ(crops.size(), 2u);
    // The totals run over both buyers of the party: 200 + 200 pieces, but 50.00 + 0.00 because the
    // second price could not be read.
    EXPECT_EQ(S(crops[0], "DGTLSTUKS").trimmed(), QStringLiteral("400"));
    EXPECT_EQ(S(crops[0], "DGTLBEDRG").trimmed(), QStringLiteral("50.00"));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGPTY")).size(), 2u);
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGBUY")).size(), 3u);
    EXPECT_EQ(ReadWithDbfread(QStringLiteral("DAGTLT")).size(), 2u);
}

} // namespace
