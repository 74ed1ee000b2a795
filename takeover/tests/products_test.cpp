// The take-over of products, auction groups, packaging and cultivations,
// read back with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/products_takeover.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

QString S(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

QString T(const char *text) { return QString::fromLatin1(text); }

class ProductsTakeOverTest : public TakeOverTest {
protected:
    static QString Product(const char *number, const char *search, const char *description, const char *listed = "1")
    {
        return Line(6, { { 1, T(listed) }, { 3, T(search) }, { 5, T(description) }, { 6, T(number) } });
    }
    static QString Sorting(const char *product, const char *position, const char *kind, const char *value)
    {
        return Line(6, { { 2, T(position) }, { 3, T(value) }, { 4, T(kind) }, { 6, T(product) } });
    }
    template <typename F> int Run(F conversion)
    {
        TdmOrderAssist module;
        return conversion(module);
    }
};

TEST(TakeOverProducts, KindsAndAuctionGroupFields)
{
    EXPECT_EQ(ProductKindOfVbnGroup(T("  1020")), T("S"));
    EXPECT_EQ(ProductKindOfVbnGroup(T("2")), T("K"));
    EXPECT_EQ(ProductKindOfVbnGroup(T("3")), T("T"));
    EXPECT_EQ(ProductKindOfVbnGroup(T("4")), T("O"));
    EXPECT_EQ(ProductKindOfVbnGroup(QString()), T("O"));
    const struct {
        const char *code, *location, *column, *field;
    } cases[] = { { "FH    ", "N", "ngp", "PRVGFHNLD" }, { "FH    ", "R", "gp", "PRVGGFHRBG" },
        { "FH    ", "K", "ngp", "" }, { "VBA   ", "V", "gpp", "PRVGGPVBAV" }, { "VBA   ", "B", "ngp", "" },
        { "VON   ", "O", "gp", "PRVGGBEM" }, { "      ", " ", "ngp", "" } };
    for (const auto &c : cases) {
        EXPECT_EQ(AuctionGroupField(T(c.code), T(c.location), T(c.column)), T(c.field)) << c.code << c.location;
    }
}

TEST_F(ProductsTakeOverTest, ProductsWithSortingsAndASecondRunAddsNothing)
{
    // The grower's own product 100 is there already.
    AddRecord(T("PROD"), { { 1, T("    100") }, { 3, T("Eigen roos") } });
    AddRecord(T("VBNPROD"), { { 1, T("   200") }, { 2, T("  2010") } });
    WriteExportFile(T("prod.txt"),
        { Product("100", "roos", "Priva roos"), Product("200", "  tulp geel extra lang", "Tulp", "0"),
            Product("300", "lelie", "Lelie") });
    WriteExportFile(T("psor.txt"),
        { Sorting("200", "1", "83", "5"), Sorting("200", "2", "80", "1"), Sorting("200", "2", "80", "2"),
            Sorting("200", "7", "75", "12"), Sorting("100", "1", "83", "9") });
    EXPECT_EQ(Run(ImportProducts), 0);
    auto products = ReadWithDbfread(T("PROD"));
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(S(products[0], "PROMS").trimmed(), T("Eigen roos"));
    EXPECT_EQ(S(products[0], "PRS1CD").trimmed(), QString());
    const QJsonObject &tulip = products[1];
    EXPECT_EQ(S(tulip, "PRNR"), T("    200"));
    EXPECT_EQ(S(tulip, "PRVCODE"), T("   200"));
    EXPECT_EQ(S(tulip, "PROMS").trimmed(), T("Tulp"));
    // Cut to the field's width, leading spaces kept, upper case.
    EXPECT_EQ(S(tulip, "PRZCODE"), T("  TULP GEE"));
    EXPECT_EQ(S(tulip, "PRZICHTB"), T("N"));
    EXPECT_EQ(S(tulip, "PRS1CD"), T("S05"));
    // The later record at one position wins; position 7 is an extra sorting.
    EXPECT_EQ(S(tulip, "PRS2CD"), T("P02"));
    EXPECT_EQ(S(tulip, "PROSRT"), T("K"));
    EXPECT_EQ(S(products[2], "PROSRT"), T("O"));
    EXPECT_EQ(S(products[2], "PRZICHTB"), T("J"));
    auto extra = ReadWithDbfread(T("PRDSRT"));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(S(extra[0], "PSPRODNR"), T("    200"));
    EXPECT_EQ(S(extra[0], "PSSORT"), T("K12"));
    EXPECT_TRUE(LogText().contains(T("Product 100 niet ingelezen. Bestaat al.")));

    // A second run over the same export adds no product or sorting again.
    EXPECT_EQ(Run(ImportProducts), 0);
    EXPECT_EQ(ReadWithDbfread(T("PROD")).size(), 3u);
    EXPECT_EQ(ReadWithDbfread(T("PRDSRT")).size(), 1u);
    EXPECT_TRUE(LogText().contains(T("Product 300 niet ingelezen. Bestaat al.")));
}

// A characteristic number of 100 or more gives a four-character code
// ("S123"); the code fields hold three, and "S12" is another
// characteristic: refused with a message, the product taken over without it.
TEST_F(ProductsTakeOverTest, ACharacteristicCodeWiderThanItsFieldIsRefusedNotCut)
{
    WriteExportFile(T("prod.txt"), { Product("200", "tulp", "Tulp") });
    WriteExportFile(T("psor.txt"),
        { Sorting("200", "1", "83", "123"), Sorting("200", "2", "83", "12"), Sorting("200", "7", "75", "100"),
            Sorting("200", "8", "75", "99") });
    EXPECT_EQ(Run(ImportProducts), 2);
    const auto products = ReadWithDbfread(T("PROD"));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(S(products[0], "PRS1CD"), QString());
    EXPECT_EQ(S(products[0], "PRS2CD"), T("S12"));
    const auto extra = ReadWithDbfread(T("PRDSRT"));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(S(extra[0], "PSSORT"), T("K99"));
    EXPECT_TRUE(LogText().contains(T("Waarde S123 past niet in veld PRS1CD van PROD (3 tekens).")));
    EXPECT_TRUE(LogText().contains(T("Waarde K100 past niet in veld PSSORT van PRDSRT (3 tekens).")));
}

TEST_F(ProductsTakeOverTest, AuctionGroupsAndTheProductsCodes)
{
    AddRecord(T("PROD"), { { 1, T("    200") } });
    AddRecord(T("PROD"), { { 1, T("    201") } });
    AddRecord(T("VEILGRP"), { { 1, T("FH    ") }, { 2, T("  A") }, { 3, T("Bestaand") } });
    WriteExportFile(T("vgrp.txt"),
        { Line(4, { { 2, T("Groep A") }, { 3, T("A") }, { 4, T("2") } }),
            Line(4, { { 2, T("Groep B") }, { 3, T("B") }, { 4, T("2") } }),
            Line(4, { { 2, T("Te lang") }, { 3, T("ABCD") }, { 4, T("2") } }),
            Line(4, { { 2, T("Bemmel") }, { 3, T("C") }, { 4, T("6") } }) });
    const auto groupProduct = [](const char *product, const char *code, const char *auction, int flag) {
        return Line(15, { { flag, T("1") }, { 13, T(product) }, { 14, T(code) }, { 15, T(auction) } });
    };
    WriteExportFile(T("vgrpprod.txt"),
        { groupProduct("200", "B", "2", 9), groupProduct("200", "C", "6", 8), groupProduct("201", "B", "9", 9),
            groupProduct("201", "ABCD", "2", 9), groupProduct("999", "B", "2", 9) });
    EXPECT_EQ(Run(ImportPrivaAuctionGroups), 0);
    const auto groups = ReadWithDbfread(T("VEILGRP"));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(S(groups[0], "VLGROMS").trimmed(), T("Bestaand"));
    EXPECT_EQ(S(groups[1], "VLGRCD"), T("  B"));
    EXPECT_EQ(S(groups[2], "VLVEILNG"), T("VON"));
    const auto products = ReadWithDbfread(T("PROD"));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(S(products[0], "PRVGFHNLD"), T("  B"));
    EXPECT_EQ(S(products[0], "PRVGGBEM"), T("  C"));
    EXPECT_EQ(S(products[0], "PRVGBEM").trimmed(), QString());
    // Location "K" keeps no group; a code too wide is passed over.
    for (const QJsonValue &v : products[1]) {
        EXPECT_TRUE(v.toString().trimmed().isEmpty() || v.toString() == T("    201"));
    }
}

TEST_F(ProductsTakeOverTest, PackagingKeepsWhatIsThere)
{
    AddRecord(T("FUST"), { { 1, T("   5") }, { 2, T("Eigen fust") }, { 4, T("   1.00") } });
    WriteExportFile(T("fust.txt"),
        { Line(12, { { 7, T("50") }, { 8, T("2.50") }, { 9, T("1") }, { 11, T("Emmer") }, { 12, T("5") } }),
            Line(12, { { 7, T("40") }, { 8, T("0.75") }, { 9, T("0") }, { 11, T("Doos") }, { 12, T("6") } }) });
    EXPECT_EQ(Run(ImportPackaging), 0);
    const auto packaging = ReadWithDbfread(T("FUST"));
    ASSERT_EQ(packaging.size(), 2u);
    EXPECT_EQ(S(packaging[0], "FSTOMS").trimmed(), T("Eigen fust"));
    EXPECT_EQ(S(packaging[0], "FSTKPRS").trimmed(), T("1.00"));
    EXPECT_EQ(S(packaging[1], "FSTNR"), T("   6"));
    EXPECT_EQ(S(packaging[1], "FSTKPRS"), T("   0.75"));
    EXPECT_EQ(S(packaging[1], "FSTAPF"), T(" 40"));
    EXPECT_EQ(S(packaging[1], "FSTZB"), T("N"));
    EXPECT_EQ(Run(ImportPackaging), 0);
    EXPECT_EQ(ReadWithDbfread(T("FUST")).size(), 2u);
}

TEST_F(ProductsTakeOverTest, CultivationsPhasesAndTheWindowSwitch)
{
    if (OpenTable(T("PAKKET"))->IsEmpty()) {
        AddRecord(T("PAKKET"), { { 15, T("N") } });
    }
    WriteExportFile(T("tlt.txt"),
        { Line(17,
            { { 3, T("2") }, { 10, T("200") }, { 14, T("2005307") }, { 15, T("2005231") }, { 16, T("Roos zomer") },
                { 17, T("RZ05") } }) });
    WriteExportFile(T("tltfase.txt"), { Line(3, { { 1, T("1500") }, { 2, T("2005232") }, { 3, T("RZ05") } }) });
    EXPECT_EQ(Run(ImportCultivations), 0);
    const auto cultivations = ReadWithDbfread(T("TEELT"));
    ASSERT_EQ(cultivations.size(), 1u);
    EXPECT_EQ(S(cultivations[0], "TCODE"), T("      RZ05"));
    EXPECT_EQ(S(cultivations[0], "TBLCD"), T("    2"));
    EXPECT_EQ(S(cultivations[0], "TBDTM"), T("06-06-2005"));
    EXPECT_EQ(S(cultivations[0], "TEDTM"), T("31-07-2005"));
    EXPECT_EQ(S(cultivations[0], "TPRODNR"), T("    200"));
    const auto links = ReadWithDbfread(T("PRDTLT"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(S(links[0], "PTTLTCD"), T("      RZ05"));
    const auto phases = ReadWithDbfread(T("TLTFASE"));
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(S(phases[0], "TLFBDT"), T("07-06-2005"));
    EXPECT_EQ(S(phases[0], "TLFIBDT"), T("20050607"));
    EXPECT_EQ(S(phases[0], "TLFOPP"), T("      1500"));
    EXPECT_EQ(StoredField(T("PAKKET"), 1, 15), T("J"));

    // A second run over the same export adds none of them again.
    EXPECT_EQ(Run(ImportCultivations), 0);
    EXPECT_EQ(ReadWithDbfread(T("TEELT")).size(), 1u);
    EXPECT_EQ(ReadWithDbfread(T("PRDTLT")).size(), 1u);
    EXPECT_EQ(ReadWithDbfread(T("TLTFASE")).size(), 1u);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(T("Teelt RZ05 niet ingelezen. Bestaat al.")));
    EXPECT_TRUE(log.contains(T("Product-teelt met teeltcode RZ05 niet ingelezen. Bestaat al.")));
    EXPECT_TRUE(log.contains(T("Teeltfase bij teelt RZ05 met begindatum 2005232 niet ingelezen. Bestaat al.")));
}

TEST_F(ProductsTakeOverTest, TheGrowersOwnCultivationsStayAndOnlyWhatIsNewIsAdded)
{
    if (OpenTable(T("PAKKET"))->IsEmpty()) {
        AddRecord(T("PAKKET"), { { 15, T("N") } });
    }
    // The grower's own cultivation RZ05 of product 200, with a phase from
    // 7 June 2005.
    AddRecord(T("TEELT"), { { 1, T("      RZ05") }, { 19, T("001") }, { 20, T("Eigen roos") } });
    AddRecord(T("PRDTLT"), { { 1, T("    200") }, { 2, T("      RZ05") } });
    AddRecord(T("TLTFASE"), { { 1, T("001") }, { 2, T("      RZ05") }, { 5, T("20050607") } });
    // RZ05 twice (the second for product 300), phases on the known and on a
    // new date, and a new cultivation.
    WriteExportFile(T("tlt.txt"),
        { Line(17, { { 10, T("200") }, { 16, T("Priva roos") }, { 17, T("RZ05") } }),
            Line(17, { { 10, T("300") }, { 16, T("Priva roos 2") }, { 17, T("RZ05") } }),
            Line(17, { { 10, T("300") }, { 16, T("Lelie") }, { 17, T("LL06") } }) });
    WriteExportFile(T("tltfase.txt"),
        { Line(3, { { 1, T("1500") }, { 2, T("2005232") }, { 3, T("RZ05") } }),
            Line(3, { { 1, T("800") }, { 2, T("2005241") }, { 3, T("RZ05") } }) });
    EXPECT_EQ(Run(ImportCultivations), 0);

    const auto cultivations = ReadWithDbfread(T("TEELT"));
    ASSERT_EQ(cultivations.size(), 2u);
    EXPECT_EQ(S(cultivations[0], "TOMS"), T("Eigen roos"));
    EXPECT_EQ(S(cultivations[1], "TCODE"), T("      LL06"));
    const auto links = ReadWithDbfread(T("PRDTLT"));
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(S(links[1], "PTPR"), T("    300"));
    EXPECT_EQ(S(links[1], "PTTLTCD"), T("      RZ05"));
    EXPECT_EQ(S(links[2], "PTTLTCD"), T("      LL06"));
    const auto phases = ReadWithDbfread(T("TLTFASE"));
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(S(phases[1], "TLFIBDT"), T("20050613"));
    EXPECT_EQ(S(phases[1], "TLFOPP"), T("       800"));
}

TEST_F(ProductsTakeOverTest, NoCultivationsStillSwitchesTheWindowOn)
{
    if (OpenTable(T("PAKKET"))->IsEmpty()) {
        AddRecord(T("PAKKET"), { { 15, T("N") } });
    }
    WriteExportFile(T("tlt.txt"), {});
    WriteExportFile(T("tltfase.txt"), {});
    EXPECT_EQ(Run(ImportCultivations), 0);
    EXPECT_TRUE(ReadWithDbfread(T("TEELT")).empty());
    EXPECT_EQ(StoredField(T("PAKKET"), 1, 15), T("J"));
}

} // namespace
