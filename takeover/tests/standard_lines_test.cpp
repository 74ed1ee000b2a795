// The standard lines of the other package as template orders, read back
// with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/takeover_conversions.h"
#include "takeover/tests/takeover_test_support.h"


#include <gtest/gtest.h>

namespace {

QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString T(const char *text) { return QString::fromLatin1(text); }

class StandardLinesTest : public takeover_test::TakeOverTest {
protected:
    void SetUp() override
    {
        TakeOverTest::SetUp();
        RemoveAllRecords(T("BEDRF"));
        AddRecord(T("BEDRF"), { { 1, T("001") }, { 10, T("41") } });
        RemoveAllRecords(T("PROD"));
        AddRecord(T("PROD"), { { 1, T("    120") }, { 3, T("Roos Avalanche") }, { 31, T("AVA") } });
        RemoveAllRecords(T("ORDER"));
        RemoveAllRecords(T("ORDREG"));
        RemoveAllRecords(T("ORDSORT"));
        if (OpenTable(T("PAKKET"))->IsEmpty()) {
            AddRecord(T("PAKKET"), { { 18, T("N") } });
        }
    }

    // srgl.txt: system number (8), cultivation (10), price (11), product (13),
    // descriptions (15, 16), line number (17), company location (18), auction (19).
    static QString Standard(int system, const char *auction, const char *companyLocation, int number,
        const char *price, const char *description = "")
    {
        return Line(19,
            { { 8, QString::number(system) }, { 10, T("T1") }, { 11, T(price) }, { 13, T("120") },
                { 16, T(description) }, { 17, QString::number(number) }, { 18, T(companyLocation) },
                { 19, T(auction) } });
    }

    // srgb.txt: layers (3), per layer (4), per cart (5), pieces (6), packaging (7), transport (8), system (9).
    static QString Loading(int system, const char *transport, int perUnit, int unitsPerCart)
    {
        return Line(9,
            { { 3, T("4") }, { 4, T("10") }, { 5, QString::number(unitsPerCart) }, { 6, QString::number(perUnit) },
                { 7, T("581") }, { 8, T(transport) }, { 9, QString::number(system) } });
    }

    int Run(const QStringList &standard, const QStringList &loadings, const QStringList &sortings = {},
        const QStringList &qualities = {})
    {
        WriteExportFile(T("srgl.txt"), standard);
        WriteExportFile(T("srgb.txt"), loadings);
        WriteExportFile(T("srgs.txt"), sortings);
        WriteExportFile(T("srgk.txt"), qualities);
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
        { Line(5, { { 2, T("7") }, { 3, T("20") }, { 4, T("83") }, { 5, T("1") } }) },
        { Line(4, { { 1, T("3") }, { 2, T("1") }, { 3, T("75") }, { 4, T("1") } }) });
    EXPECT_EQ(errors, 0);
    const auto orders = ReadWithDbfread(T("ORDER"));
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(S(orders[0], "OID").trimmed(), T("41"));
    EXPECT_EQ(S(orders[0], "OKAR"), T("001"));
    EXPECT_EQ(S(orders[0], "OVCNT"), T("FH    N"));
    EXPECT_EQ(S(orders[0], "OVW"), T("KLK"));
    EXPECT_EQ(S(orders[0], "ORISSBL"), T("J"));
    EXPECT_EQ(S(orders[0], "ORSBLNM"), T("Priva Order-Assist standaardregels"));
    EXPECT_EQ(S(orders[0], "ORSBLBDR"), T("J001"));
    EXPECT_EQ(S(orders[0], "OTEELT").trimmed(), T("3"));
    EXPECT_EQ(S(orders[1], "OKAR"), T("002"));
    // A negative company location is no location: spaces.
    EXPECT_EQ(S(orders[2], "OTEELT"), QString());
    EXPECT_EQ(S(orders[2], "OKAR"), T("001"));
    EXPECT_EQ(S(orders[2], "OVCNT"), T("FH    K"));

    const auto lines = ReadWithDbfread(T("ORDREG"));
    ASSERT_EQ(lines.size(), 4u);
    const QJsonObject &first = lines[0];
    EXPECT_EQ(S(first, "ORID").trimmed(), T("41"));
    EXPECT_EQ(S(first, "ORVNR").trimmed(), T("1"));
    EXPECT_EQ(S(first, "ORPROMS"), T("Avalanche 60cm"));
    EXPECT_EQ(S(first, "ORPRDZ"), T("AVA"));
    EXPECT_EQ(S(first, "ORTOTST").trimmed(), T("400"));
    EXPECT_EQ(S(first, "ORPPS").trimmed(), T("1.25"));
    EXPECT_EQ(S(first, "ORBEDR").trimmed(), T("500.00"));
    EXPECT_EQ(S(first, "ORFUST").trimmed(), T("581"));
    EXPECT_EQ(S(first, "ORAFL").trimmed(), T("10"));
    EXPECT_EQ(S(first, "ORALK").trimmed(), T("4"));
    EXPECT_EQ(S(first, "ORTLT").trimmed(), T("T1"));
    EXPECT_EQ(S(first, "OROASRGN").trimmed(), T("1"));
    EXPECT_EQ(S(first, "ORBVLK"), T("001001    3FH    N"));
    EXPECT_EQ(S(lines[1], "ORID").trimmed(), T("42"));
    EXPECT_EQ(S(lines[1], "ORTOTST").trimmed(), T("200"));
    // The second standard line of the same key is line 2 of the first template,
    // and without a description of its own it has the product's.
    EXPECT_EQ(S(lines[2], "ORID").trimmed(), T("41"));
    EXPECT_EQ(S(lines[2], "ORVNR").trimmed(), T("2"));
    EXPECT_EQ(S(lines[2], "ORPROMS"), T("Roos Avalanche"));
    EXPECT_EQ(S(lines[3], "ORID").trimmed(), T("43"));

    const auto sorts = ReadWithDbfread(T("ORDSORT"));
    // The characteristics of standard line 1, once for each of its two lines.
    ASSERT_EQ(sorts.size(), 4u);
    EXPECT_EQ(S(sorts[0], "OSSORT"), T("S20"));
    EXPECT_EQ(S(sorts[0], "OSWRD"), T("007"));
    EXPECT_EQ(S(sorts[1], "OSSORT"), T("K01"));
    EXPECT_EQ(S(sorts[1], "OSWRD"), T("003"));
    EXPECT_EQ(S(sorts[2], "ORID").trimmed(), T("42"));
    EXPECT_EQ(StoredField(T("PAKKET"), 1, 18), T("J"));
    EXPECT_TRUE(LogText().contains(T("Einde opslaan standaardregels. Aantal fouten: 0")));
}

// A characteristic whose code or value is wider than its field ("S123",
// value 1234 in three places) is refused with a message, never cut into
// another one; the line and the characteristics that fit are written.
TEST_F(StandardLinesTest, ACharacteristicWiderThanItsFieldIsRefusedNotCut)
{
    const int errors = Run({ Standard(1, "2", "3", 1, "1.25") }, { Loading(1, "1", 10, 40) },
        { Line(5, { { 2, T("7") }, { 3, T("123") }, { 4, T("83") }, { 5, T("1") } }),
            Line(5, { { 2, T("1234") }, { 3, T("20") }, { 4, T("83") }, { 5, T("1") } }),
            Line(5, { { 2, T("8") }, { 3, T("12") }, { 4, T("83") }, { 5, T("1") } }) });
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(ReadWithDbfread(T("ORDREG")).size(), 1u);
    const auto sorts = ReadWithDbfread(T("ORDSORT"));
    ASSERT_EQ(sorts.size(), 1u);
    EXPECT_EQ(S(sorts[0], "OSSORT"), T("S12"));
    EXPECT_EQ(S(sorts[0], "OSWRD"), T("008"));
    EXPECT_TRUE(LogText().contains(T("Waarde S123 past niet in veld OSSORT van ORDSORT (3 tekens).")));
    EXPECT_TRUE(LogText().contains(T("Waarde 1234 past niet in veld OSWRD van ORDSORT (3 tekens).")));
}

TEST_F(StandardLinesTest, WithoutLoadingTheTemplateOfCartTypeOne)
{
    EXPECT_EQ(Run({ Standard(5, "1", "2", 1, "2.00") }, {}), 0);
    const auto orders = ReadWithDbfread(T("ORDER"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(S(orders[0], "OKAR"), T("001"));
    EXPECT_EQ(S(orders[0], "OVCNT"), T("VBA   A"));
    const auto lines = ReadWithDbfread(T("ORDREG"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(S(lines[0], "ORFUST").trimmed(), QString());
    EXPECT_EQ(S(lines[0], "ORTOTST").trimmed(), QString());
    EXPECT_EQ(S(lines[0], "ORBEDR").trimmed(), QString());
    EXPECT_EQ(S(lines[0], "ORPPS").trimmed(), T("2.00"));
}

TEST_F(StandardLinesTest, TwoLoadingsInOneTemplateGetTheirOwnLineNumbers)
{
    // Transport means 7 and 8 are both cart type 999.
    EXPECT_EQ(Run({ Standard(1, "2", "1", 1, "1.00") }, { Loading(1, "7", 10, 40), Loading(1, "8", 5, 40) }), 0);
    EXPECT_EQ(ReadWithDbfread(T("ORDER")).size(), 1u);
    const auto lines = ReadWithDbfread(T("ORDREG"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(S(lines[0], "ORVNR").trimmed(), T("1"));
    EXPECT_EQ(S(lines[1], "ORVNR").trimmed(), T("2"));
}

TEST_F(StandardLinesTest, NoCompanyRecordMakesNoTemplate)
{
    RemoveAllRecords(T("BEDRF"));
    EXPECT_EQ(Run({ Standard(1, "2", "1", 1, "1.00") }, { Loading(1, "1", 10, 40) }), 0);
    EXPECT_EQ(ReadWithDbfread(T("ORDER")).size(), 0u);
    EXPECT_EQ(ReadWithDbfread(T("ORDREG")).size(), 0u);
}

} // namespace
