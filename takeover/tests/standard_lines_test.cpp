// The standard lines of the other package as template orders, read back
// with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/tests/takeover_test_support.h"


#include <gtest/gtest.h>

namespace {

// A field that the reader returns as a number comes out empty here, as toString converts only JSON
// strings.
QString StandardLinesS(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString StandardLinesT(const char *text) { return QString::fromLatin1(text); }

// Fixture with one company, one product and empty order tables, so that order numbers, line counts
// and record positions can be predicted exactly. Tests hand their export lines to Run and then
// read the tables.
class StandardLinesTest : public takeover_test::TakeOverTest {
protected:
    void SetUp() override
    {
        TakeOverTest::SetUp();
        RemoveAllRecords(StandardLinesT("BEDRF"));
        // Field 10 holds the next order number: the templates of the first test get 41, 42 and 43.
        AddRecord(StandardLinesT("BEDRF"), { { 1, StandardLinesT("001") }, { 10, StandardLinesT("41") } });
        RemoveAllRecords(StandardLinesT("PROD"));
        // The product number is stored right-aligned in seven places while the export has "120",
        // so the import has to pad it to find the record. Field 31 must come back in ORPRDZ, and
        // field 3 serves as description where a standard line has none.
        AddRecord(StandardLinesT("PROD"), { { 1, StandardLinesT("    120") }, { 3, StandardLinesT("Roos Avalanche") }, { 31, StandardLinesT("AVA") } });
        RemoveAllRecords(StandardLinesT("ORDER"));
        RemoveAllRecords(StandardLinesT("ORDREG"));
        RemoveAllRecords(StandardLinesT("ORDSORT"));
        // The import sets field 18 of an existing record, so one is added where the fixture has
        // none.
        if (OpenTable(StandardLinesT("PAKKET"))->IsEmpty()) {
            AddRecord(StandardLinesT("PAKKET"), { { 18, StandardLinesT("N") } });
        }
    }

    // srgl.txt: system number (8), cultivation (10), price (11), product (13),
    // descriptions (15, 16), line number (17), company location (18), auction (19).
    static QString Standard(int system, const char *auction, const char *companyLocation, int number,
        const char *price, const char *description = "")
    {
        // Cultivation T1 and product 120 are fixed. Leaving out the description leaves item 16
        // empty, which makes the import take the product's own.
        return Line(19,
            { { 8, QString::number(system) }, { 10, StandardLinesT("T1") }, { 11, StandardLinesT(price) }, { 13, StandardLinesT("120") },
                { 16, StandardLinesT(description) }, { 17, QString::number(number) }, { 18, StandardLinesT(companyLocation) },
                { 19, StandardLinesT(auction) } });
    }

    // srgb.txt: layers (3), per layer (4), per cart (5), pieces (6), packaging (7), transport (8), system (9).
    static QString Loading(int system, const char *transport, int perUnit, int unitsPerCart)
    {
        // The parameters run pieces per unit, then units per cart, the reverse of the file.
        // Loading(1, "1", 10, 40) gives ",,4,10,40,10,581,1,1".
        return Line(9,
            { { 3, StandardLinesT("4") }, { 4, StandardLinesT("10") }, { 5, QString::number(unitsPerCart) }, { 6, QString::number(perUnit) },
                { 7, StandardLinesT("581") }, { 8, StandardLinesT(transport) }, { 9, QString::number(system) } });
    }

    // Writes all four files, with just a title line for an empty list, so that each import finds
    // them. The module is destroyed on return, before the tests read the tables.
    int Run(const QStringList &standard, const QStringList &loadings, const QStringList &sortings = {},
        const QStringList &qualities = {})
    {
        WriteExportFile(StandardLinesT("srgl.txt"), standard);
        WriteExportFile(StandardLinesT("srgb.txt"), loadings);
        WriteExportFile(StandardLinesT("srgs.txt"), sortings);
        WriteExportFile(StandardLinesT("srgk.txt"), qualities);
        TdmOrderAssist module;
        return ImportStandardLines(module);
    }
};

TEST_F(StandardLinesTest, OneTemplatePerAuctionLocationAndCartType)
{
    const int errors = Run({ Standard(1, "2", "3", 1, "1.25", "Avalanche 60cm"), Standard(2, "2", "3", 2, "0.30"),
                               Standard(3, "9", "-1", 3, "0.40") },
        { Loading(1, "1", 10, 40), Loading(1, "2", 10, 20), Loading(2, "1", 20, 10) },
        // srgs.txt: value (2), number (3), kind (4), system (5); srgk.txt: value (1), number (2), kind (3), system (4).
        { Line(5, { { 2, StandardLinesT("7") }, { 3, StandardLinesT("20") }, { 4, StandardLinesT("83") }, { 5, StandardLinesT("1") } }) },
        { Line(4, { { 1, StandardLinesT("3") }, { 2, StandardLinesT("1") }, { 3, StandardLinesT("75") }, { 4, StandardLinesT("1") } }) });
    EXPECT_EQ(errors, 0);
    const auto orders = ReadWithDbfread(StandardLinesT("ORDER"));
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(StandardLinesS(orders[0], "OID").trimmed(), StandardLinesT("41"));
    EXPECT_EQ(StandardLinesS(orders[0], "OKAR"), StandardLinesT("001"));
    EXPECT_EQ(StandardLinesS(orders[0], "OVCNT"), StandardLinesT("FH    N"));
    EXPECT_EQ(StandardLinesS(orders[0], "OVW"), StandardLinesT("KLK"));
    EXPECT_EQ(StandardLinesS(orders[0], "ORISSBL"), StandardLinesT("J"));
    EXPECT_EQ(StandardLinesS(orders[0], "ORSBLNM"), StandardLinesT("Priva Order-Assist standaardregels"));
    // The flag J and the company number together.
    EXPECT_EQ(StandardLinesS(orders[0], "ORSBLBDR"), StandardLinesT("J001"));
    EXPECT_EQ(StandardLinesS(orders[0], "OTEELT").trimmed(), StandardLinesT("3"));
    EXPECT_EQ(StandardLinesS(orders[1], "OKAR"), StandardLinesT("002"));
    // A negative company location is no location: spaces.
    EXPECT_EQ(StandardLinesS(orders[2], "OTEELT"), QString());
    EXPECT_EQ(StandardLinesS(orders[2], "OKAR"), StandardLinesT("001"));
    EXPECT_EQ(StandardLinesS(orders[2], "OVCNT"), StandardLinesT("FH    K"));

    const auto lines = ReadWithDbfread(StandardLinesT("ORDREG"));
    ASSERT_EQ(lines.size(), 4u);
    const QJsonObject &first = lines[0];
    EXPECT_EQ(StandardLinesS(first, "ORID").trimmed(), StandardLinesT("41"));
    EXPECT_EQ(StandardLinesS(first, "ORVNR").trimmed(), StandardLinesT("1"));
    EXPECT_EQ(StandardLinesS(first, "ORPROMS"), StandardLinesT("Avalanche 60cm"));
    EXPECT_EQ(StandardLinesS(first, "ORPRDZ"), StandardLinesT("AVA"));
    // 10 pieces per unit times 40 units per cart is 400 pieces, and 400 times 1.25 is the amount
    // 500.00. The second loading has 20 units, hence 200 pieces.
    EXPECT_EQ(StandardLinesS(first, "ORTOTST").trimmed(), StandardLinesT("400"));
    EXPECT_EQ(StandardLinesS(first, "ORPPS").trimmed(), StandardLinesT("1.25"));
    EXPECT_EQ(StandardLinesS(first, "ORBEDR").trimmed(), StandardLinesT("500.00"));
    EXPECT_EQ(StandardLinesS(first, "ORFUST").trimmed(), StandardLinesT("581"));
    EXPECT_EQ(StandardLinesS(first, "ORAFL").trimmed(), StandardLinesT("10"));
    EXPECT_EQ(StandardLinesS(first, "ORALK").trimmed(), StandardLinesT("4"));
    EXPECT_EQ(StandardLinesS(first, "ORTLT").trimmed(), StandardLinesT("T1"));
    EXPECT_EQ(StandardLinesS(first, "OROASRGN").trimmed(), StandardLinesT("1"));
    // Company and cart type are both 001 here. After them come the company location, right-aligned
    // in five places, and the auction code with its location.
    EXPECT_EQ(StandardLinesS(first, "ORBVLK"), StandardLinesT("001001    3FH    N"));
    EXPECT_EQ(StandardLinesS(lines[1], "ORID").trimmed(), StandardLinesT("42"));
    EXPECT_EQ(StandardLinesS(lines[1], "ORTOTST").trimmed(), StandardLinesT("200"));
    // The second standard line of the same key is line 2 of the first template,
    // and without a description of its own it has the product's.
    EXPECT_EQ(StandardLinesS(lines[2], "ORID").trimmed(), StandardLinesT("41"));
    EXPECT_EQ(StandardLinesS(lines[2], "ORVNR").trimmed(), StandardLinesT("2"));
    EXPECT_EQ(StandardLinesS(lines[2], "ORPROMS"), StandardLinesT("Roos Avalanche"));
    EXPECT_EQ(StandardLinesS(lines[3], "ORID").trimmed(), StandardLinesT("43"));

    const auto sorts = ReadWithDbfread(StandardLinesT("ORDSORT"));
    // The characteristics of standard line 1, once for each of its two lines.
    ASSERT_EQ(sorts.size(), 4u);
    // Kind 83 with number 20 becomes S20 and kind 75 with number 1 becomes K01. The values 7 and 3
    // are filled with zeros to the three places of the field.
    EXPECT_EQ(StandardLinesS(sorts[0], "OSSORT"), StandardLinesT("S20"));
    EXPECT_EQ(StandardLinesS(sorts[0], "OSWRD"), StandardLinesT("007"));
    EXPECT_EQ(StandardLinesS(sorts[1], "OSSORT"), StandardLinesT("K01"));
    EXPECT_EQ(StandardLinesS(sorts[1], "OSWRD"), StandardLinesT("003"));
    // The set of order 41 comes first, then the same two characteristics again for order 42.
    EXPECT_EQ(StandardLinesS(sorts[2], "ORID").trimmed(), StandardLinesT("42"));
    EXPECT_EQ(StoredField(StandardLinesT("PAKKET"), 1, 18), StandardLinesT("J"));
    EXPECT_TRUE(LogText().contains(StandardLinesT("Einde opslaan standaardregels. Aantal fouten: 0")));
}

// A characteristic whose code or value is wider than its field ("S123",
// value 1234 in three places) is refused with a message, never cut into
// another one; the line and the characteristics that fit are written.
TEST_F(StandardLinesTest, ACharacteristicWiderThanItsFieldIsRefusedNotCut)
{
    const int errors = Run({ Standard(1, "2", "3", 1, "1.25") }, { Loading(1, "1", 10, 40) },
        { Line(5, { { 2, StandardLinesT("7") }, { 3, StandardLinesT("123") }, { 4, StandardLinesT("83") }, { 5, StandardLinesT("1") } }),
            Line(5, { { 2, StandardLinesT("1234") }, { 3, StandardLinesT("20") }, { 4, StandardLinesT("83") }, { 5, StandardLinesT("1") } }),
            Line(5, { { 2, StandardLinesT("8") }, { 3, StandardLinesT("12") }, { 4, StandardLinesT("83") }, { 5, StandardLinesT("1") } }) });
    // Each refused characteristic counts as one error: one for the code S123 and one for the value
    // 1234. The third, S12 with value 8, fits and is stored as 008.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(ReadWithDbfread(StandardLinesT("ORDREG")).size(), 1u);
    const auto sorts = ReadWithDbfread(StandardLinesT("ORDSORT"));
    ASSERT_EQ(sorts.size(), 1u);
    EXPECT_EQ(StandardLinesS(sorts[0], "OSSORT"), StandardLinesT("S12"));
    EXPECT_EQ(StandardLinesS(sorts[0], "OSWRD"), StandardLinesT("008"));
    EXPECT_TRUE(LogText().contains(StandardLinesT("Waarde S123 past niet in veld OSSORT van ORDSORT (3 tekens).")));
    EXPECT_TRUE(LogText().contains(StandardLinesT("Waarde 1234 past niet in veld OSWRD van ORDSORT (3 tekens).")));
}

TEST_F(StandardLinesTest, WithoutLoadingTheTemplateOfCartTypeOne)
{
    // Without a loading there are no pieces, so packaging, total and amount stay blank instead of
    // becoming zero. The price comes from the standard line itself and is kept.
    EXPECT_EQ(Run({ Standard(5, "1", "2", 1, "2.00") }, {}), 0);
    const auto orders = ReadWithDbfread(StandardLinesT("ORDER"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(StandardLinesS(orders[0], "OKAR"), StandardLinesT("001"));
    EXPECT_EQ(StandardLinesS(orders[0], "OVCNT"), StandardLinesT("VBA   A"));
    const auto lines = ReadWithDbfread(StandardLinesT("ORDREG"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(StandardLinesS(lines[0], "ORFUST").trimmed(), QString());
    EXPECT_EQ(StandardLinesS(lines[0], "ORTOTST").trimmed(), QString());
    EXPECT_EQ(StandardLinesS(lines[0], "ORBEDR").trimmed(), QString());
    EXPECT_EQ(StandardLinesS(lines[0], "ORPPS").trimmed(), StandardLinesT("2.00"));
}

// Both loadings lead to the same key, so one template gets two lines. The standard line's own
// number is 1 for both, so the line numbers 1 and 2 have to be counted within the order.
TEST_F(StandardLinesTest, TwoLoadingsInOneTemplateGetTheirOwnLineNumbers)
{
    // Transport means 7 and 8 are both cart type 999.
    EXPECT_EQ(Run({ Standard(1, "2", "1", 1, "1.00") }, { Loading(1, "7", 10, 40), Loading(1, "8", 5, 40) }), 0);
    EXPECT_EQ(ReadWithDbfread(StandardLinesT("ORDER")).size(), 1u);
    const auto lines = ReadWithDbfread(StandardLinesT("ORDREG"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(StandardLinesS(lines[0], "ORVNR").trimmed(), StandardLinesT("1"));
    EXPECT_EQ(StandardLinesS(lines[1], "ORVNR").trimmed(), StandardLinesT("2"));
}

// The order number comes from the company record, so without it no template or line can be
// written. The import ends normally and does not count this as an error.
TEST_F(StandardLinesTest, NoCompanyRecordMakesNoTemplate)
{
    RemoveAllRecords(StandardLinesT("BEDRF"));
    EXPECT_EQ(Run({ Standard(1, "2", "1", 1, "1.00") }, { Loading(1, "1", 10, 40) }), 0);
    EXPECT_EQ(ReadWithDbfread(StandardLinesT("ORDER")).size(), 0u);
    EXPECT_EQ(ReadWithDbfread(StandardLinesT("ORDREG")).size(), 0u);
}

} // namespace
