// The take-over of products, auction groups, packaging and cultivations,
// read back with python3-dbfread.

#include "takeover/order_assist_module.h"
#include "takeover/products_takeover.h"
#include "takeover/tests/takeover_test_support.h"

#include <gtest/gtest.h>

using takeover_test::TakeOverTest;

namespace {

// Writes export files for products, auction groups, packaging and cultivations, runs one
// conversion over them and checks the stored records, the returned count and the log. Several
// tests first add records of the grower's own, because the main rule under test is that existing
// records stay as they are and the export adds just what is new. Such records and the export files
// have to be in place before Run. Stored keys are padded with blanks to their field width, while
// the export has them bare, so the literals differ between the two sides.
QString ProductsS(const QJsonObject &row, const char *field) { return row.value(QString::fromLatin1(field)).toString(); }

// Blanks in the text are kept. They count in the keys given to AddRecord and in the checks that do
// not trim.
QString ProductsT(const char *text) { return QString::fromLatin1(text); }

class ProductsTakeOverTest : public TakeOverTest {
protected:
    // Builds a line of prod.txt. The last argument ends up in PRZICHTB: 1 gives J and 0 gives N.
    static QString Product(const char *number, const char *search, const char *description, const char *listed = "1")
    {
        return Line(6, { { 1, ProductsT(listed) }, { 3, ProductsT(search) }, { 5, ProductsT(description) }, { 6, ProductsT(number) } });
    }
    // Builds a line of psor.txt. The kind is the character code of the letter and the value the
    // number after it, so 83 with 5 makes S05. The position decides where the code goes: 1 and 2
    // have their own fields in PROD, 7 and 8 become records in PRDSRT.
    static QString Sorting(const char *product, const char *position, const char *kind, const char *value)
    {
        return Line(6, { { 2, ProductsT(position) }, { 3, ProductsT(value) }, { 4, ProductsT(kind) }, { 6, ProductsT(product) } });
    }
    // Takes the conversion as an argument, so the tests share one way of running it, each time
    // with a new module. The result counts refused values; records skipped as existing do not add
    // to it.
    template <typename F> int Run(F conversion)
    {
        TdmOrderAssist module;
        return conversion(module);
    }
};

// The first digit of the group number, after leading blanks, decides the kind: 1020 gives S. A 4
// gives O, and so does an empty group, which is what a product without one falls back to.
TEST(TakeOverProducts, KindsAndAuctionGroupFields)
{
    EXPECT_EQ(ProductKindOfVbnGroup(ProductsT("  1020")), ProductsT("S"));
    EXPECT_EQ(ProductKindOfVbnGroup(ProductsT("2")), ProductsT("K"));
    EXPECT_EQ(ProductKindOfVbnGroup(ProductsT("3")), ProductsT("T"));
    EXPECT_EQ(ProductKindOfVbnGroup(ProductsT("4")), ProductsT("O"));
    EXPECT_EQ(ProductKindOfVbnGroup(QString()), ProductsT("O"));
    // Auction codes are padded to six characters, as they are stored. An empty field name means
    // that PROD has no place for that combination, so a caller has to check for it before writing.
    const struct {
        const char *code, *location, *column, *field;
    } cases[] = { { "FH    ", "N", "ngp", "PRVGFHNLD" }, { "FH    ", "R", "gp", "PRVGGFHRBG" },
        { "FH    ", "K", "ngp", "" }, { "VBA   ", "V", "gpp", "PRVGGPVBAV" }, { "VBA   ", "B", "ngp", "" },
        { "VON   ", "O", "gp", "PRVGGBEM" }, { "      ", " ", "ngp", "" } };
    for (const auto &c : cases) {
        // Code and location go into the failure message, because all cases share this line.
        EXPECT_EQ(AuctionGroupField(ProductsT(c.code), ProductsT(c.location), ProductsT(c.column)), ProductsT(c.field)) << c.code << c.location;
    }
}

TEST_F(ProductsTakeOverTest, ProductsWithSortingsAndASecondRunAddsNothing)
{
    // The grower's own product 100 is there already.
    AddRecord(ProductsT("PROD"), { { 1, ProductsT("    100") }, { 3, ProductsT("Eigen roos") } });
    // Links product 200 to group 2010, from which it gets kind K and its PRVCODE. Product 300 has
    // no record here and therefore ends as O.
    AddRecord(ProductsT("VBNPROD"), { { 1, ProductsT("   200") }, { 2, ProductsT("  2010") } });
    WriteExportFile(ProductsT("prod.txt"),
        { Product("100", "roos", "Priva roos"), Product("200", "  tulp geel extra lang", "Tulp", "0"),
            Product("300", "lelie", "Lelie") });
    // Position 2 occurs twice on purpose, and the line for product 100 must have no effect because
    // that product is the grower's own.
    WriteExportFile(ProductsT("psor.txt"),
        { Sorting("200", "1", "83", "5"), Sorting("200", "2", "80", "1"), Sorting("200", "2", "80", "2"),
            Sorting("200", "7", "75", "12"), Sorting("100", "1", "83", "9") });
    EXPECT_EQ(Run(ImportProducts), 0);
    auto products = ReadWithDbfread(ProductsT("PROD"));
    ASSERT_EQ(products.size(), 3u);
    EXPECT_EQ(ProductsS(products[0], "PROMS").trimmed(), ProductsT("Eigen roos"));
    // The export has S09 for this product. A skipped product does not get its sortings either.
    EXPECT_EQ(ProductsS(products[0], "PRS1CD").trimmed(), QString());
    const QJsonObject &tulip = products[1];
    EXPECT_EQ(ProductsS(tulip, "PRNR"), ProductsT("    200"));
    EXPECT_EQ(ProductsS(tulip, "PRVCODE"), ProductsT("   200"));
    EXPECT_EQ(ProductsS(tulip, "PROMS").trimmed(), ProductsT("Tulp"));
    // Cut to the field's width, leading spaces kept, upper case.
    EXPECT_EQ(ProductsS(tulip, "PRZCODE"), ProductsT("  TULP GEE"));
    EXPECT_EQ(ProductsS(tulip, "PRZICHTB"), ProductsT("N"));
    EXPECT_EQ(ProductsS(tulip, "PRS1CD"), ProductsT("S05"));
    // The later record at one position wins; position 7 is an extra sorting.
    EXPECT_EQ(ProductsS(tulip, "PRS2CD"), ProductsT("P02"));
    EXPECT_EQ(ProductsS(tulip, "PROSRT"), ProductsT("K"));
    EXPECT_EQ(ProductsS(products[2], "PROSRT"), ProductsT("O"));
    EXPECT_EQ(ProductsS(products[2], "PRZICHTB"), ProductsT("J"));
    auto extra = ReadWithDbfread(ProductsT("PRDSRT"));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(ProductsS(extra[0], "PSPRODNR"), ProductsT("    200"));
    EXPECT_EQ(ProductsS(extra[0], "PSSORT"), ProductsT("K12"));
    EXPECT_TRUE(LogText().contains(ProductsT("Product 100 niet ingelezen. Bestaat al.")));

    // A second run over the same export adds no product or sorting again.
    EXPECT_EQ(Run(ImportProducts), 0);
    // The extra sorting is a separate record, so it would be doubled if the sortings were added
    // for products that exist already.
    EXPECT_EQ(ReadWithDbfread(ProductsT("PROD")).size(), 3u);
    EXPECT_EQ(ReadWithDbfread(ProductsT("PRDSRT")).size(), 1u);
    EXPECT_TRUE(LogText().contains(ProductsT("Product 300 niet ingelezen. Bestaat al.")));
}

// A characteristic number of 100 or more gives a four-character code
// ("S123"); the code fields hold three, and "S12" is another
// characteristic: refused with a message, the product taken over without it.
TEST_F(ProductsTakeOverTest, ACharacteristicCodeWiderThanItsFieldIsRefusedNotCut)
{
    WriteExportFile(ProductsT("prod.txt"), { Product("200", "tulp", "Tulp") });
    // The numbers lie on both sides of the limit: 99 still makes the three characters K99, 100
    // makes K100. Both the fields in PROD and the records in PRDSRT are covered.
    WriteExportFile(ProductsT("psor.txt"),
        { Sorting("200", "1", "83", "123"), Sorting("200", "2", "83", "12"), Sorting("200", "7", "75", "100"),
            Sorting("200", "8", "75", "99") });
    // One refusal for S123 and one for K100.
    EXPECT_EQ(Run(ImportProducts), 2);
    const auto products = ReadWithDbfread(ProductsT("PROD"));
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(ProductsS(products[0], "PRS1CD"), QString());
    // The code at position 2 stays in its own place and does not move up into the empty first one.
    EXPECT_EQ(ProductsS(products[0], "PRS2CD"), ProductsT("S12"));
    const auto extra = ReadWithDbfread(ProductsT("PRDSRT"));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(ProductsS(extra[0], "PSSORT"), ProductsT("K99"));
    EXPECT_TRUE(LogText().contains(ProductsT("Waarde S123 past niet in veld PRS1CD van PROD (3 tekens).")));
    EXPECT_TRUE(LogText().contains(ProductsT("Waarde K100 past niet in veld PSSORT van PRDSRT (3 tekens).")));
}

TEST_F(ProductsTakeOverTest, AuctionGroupsAndTheProductsCodes)
{
    AddRecord(ProductsT("PROD"), { { 1, ProductsT("    200") } });
    AddRecord(ProductsT("PROD"), { { 1, ProductsT("    201") } });
    // An auction group is known by auction and code together. Group A of this auction is also in
    // the export, under another description, and must keep the one given here.
    AddRecord(ProductsT("VEILGRP"), { { 1, ProductsT("FH    ") }, { 2, ProductsT("  A") }, { 3, ProductsT("Bestaand") } });
    // The auction is a number in field 4: 2 leads to FH and 6 to VON. Code ABCD is wider than the
    // three characters of a group code and gives no record.
    WriteExportFile(ProductsT("vgrp.txt"),
        { Line(4, { { 2, ProductsT("Groep A") }, { 3, ProductsT("A") }, { 4, ProductsT("2") } }),
            Line(4, { { 2, ProductsT("Groep B") }, { 3, ProductsT("B") }, { 4, ProductsT("2") } }),
            Line(4, { { 2, ProductsT("Te lang") }, { 3, ProductsT("ABCD") }, { 4, ProductsT("2") } }),
            Line(4, { { 2, ProductsT("Bemmel") }, { 3, ProductsT("C") }, { 4, ProductsT("6") } }) });
    // The last argument is the number of the field that gets the 1, and that field selects the
    // column in PROD: with 9 group B goes to PRVGFHNLD, with 8 group C goes to PRVGGBEM.
    const auto groupProduct = [](const char *product, const char *code, const char *auction, int flag) {
        return Line(15, { { flag, ProductsT("1") }, { 13, ProductsT(product) }, { 14, ProductsT(code) }, { 15, ProductsT(auction) } });
    };
    WriteExportFile(ProductsT("vgrpprod.txt"),
        { groupProduct("200", "B", "2", 9), groupProduct("200", "C", "6", 8), groupProduct("201", "B", "9", 9),
            groupProduct("201", "ABCD", "2", 9), groupProduct("999", "B", "2", 9) });
    // Unlike a characteristic that is too wide, the code ABCD is not counted as a refusal.
    EXPECT_EQ(Run(ImportPrivaAuctionGroups), 0);
    const auto groups = ReadWithDbfread(ProductsT("VEILGRP"));
    // One that was there and two new ones, B and C.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(ProductsS(groups[0], "VLGROMS").trimmed(), ProductsT("Bestaand"));
    EXPECT_EQ(ProductsS(groups[1], "VLGRCD"), ProductsT("  B"));
    EXPECT_EQ(ProductsS(groups[2], "VLVEILNG"), ProductsT("VON"));
    const auto products = ReadWithDbfread(ProductsT("PROD"));
    // Product 999 is in the group lines but not in PROD, and a group line must not create it.
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(ProductsS(products[0], "PRVGFHNLD"), ProductsT("  B"));
    EXPECT_EQ(ProductsS(products[0], "PRVGGBEM"), ProductsT("  C"));
    // Just the column that was flagged is filled, not the other one of the same auction.
    EXPECT_EQ(ProductsS(products[0], "PRVGBEM").trimmed(), QString());
    // Location "K" keeps no group; a code too wide is passed over.
    for (const QJsonValue &v : products[1]) {
        // Goes through all fields of product 201, so a code written into any text column shows up,
        // whichever column that is.
        EXPECT_TRUE(v.toString().trimmed().isEmpty() || v.toString() == ProductsT("    201"));
    }
}

TEST_F(ProductsTakeOverTest, PackagingKeepsWhatIsThere)
{
    // The number is right-aligned in four characters, which makes this the same packaging as
    // number 5 in the export.
    AddRecord(ProductsT("FUST"), { { 1, ProductsT("   5") }, { 2, ProductsT("Eigen fust") }, { 4, ProductsT("   1.00") } });
    WriteExportFile(ProductsT("fust.txt"),
        { Line(12, { { 7, ProductsT("50") }, { 8, ProductsT("2.50") }, { 9, ProductsT("1") }, { 11, ProductsT("Emmer") }, { 12, ProductsT("5") } }),
            Line(12, { { 7, ProductsT("40") }, { 8, ProductsT("0.75") }, { 9, ProductsT("0") }, { 11, ProductsT("Doos") }, { 12, ProductsT("6") } }) });
    EXPECT_EQ(Run(ImportPackaging), 0);
    const auto packaging = ReadWithDbfread(ProductsT("FUST"));
    ASSERT_EQ(packaging.size(), 2u);
    EXPECT_EQ(ProductsS(packaging[0], "FSTOMS").trimmed(), ProductsT("Eigen fust"));
    EXPECT_EQ(ProductsS(packaging[0], "FSTKPRS").trimmed(), ProductsT("1.00"));
    EXPECT_EQ(ProductsS(packaging[1], "FSTNR"), ProductsT("   6"));
    // Numbers are stored right-aligned, the price in seven characters and FSTAPF in three; the
    // blanks are checked as well.
    EXPECT_EQ(ProductsS(packaging[1], "FSTKPRS"), ProductsT("   0.75"));
    EXPECT_EQ(ProductsS(packaging[1], "FSTAPF"), ProductsT(" 40"));
    EXPECT_EQ(ProductsS(packaging[1], "FSTZB"), ProductsT("N"));
    EXPECT_EQ(Run(ImportPackaging), 0);
    EXPECT_EQ(ReadWithDbfread(ProductsT("FUST")).size(), 2u);
}

TEST_F(ProductsTakeOverTest, CultivationsPhasesAndTheWindowSwitch)
{
    // The switch is field 15 of the first PAKKET record, so there has to be a record to write it
    // in. One that is there already is used as it is.
    if (OpenTable(ProductsT("PAKKET"))->IsEmpty()) {
        AddRecord(ProductsT("PAKKET"), { { 15, ProductsT("N") } });
    }
    // Dates are written as year, week and day, with Monday as day 1: 2005231 is Monday of week 23,
    // 6 June, and 2005307 is Sunday of week 30, 31 July.
    WriteExportFile(ProductsT("tlt.txt"),
        { Line(17,
            { { 3, ProductsT("2") }, { 10, ProductsT("200") }, { 14, ProductsT("2005307") }, { 15, ProductsT("2005231") }, { 16, ProductsT("Roos zomer") },
                { 17, ProductsT("RZ05") } }) });
    WriteExportFile(ProductsT("tltfase.txt"), { Line(3, { { 1, ProductsT("1500") }, { 2, ProductsT("2005232") }, { 3, ProductsT("RZ05") } }) });
    EXPECT_EQ(Run(ImportCultivations), 0);
    const auto cultivations = ReadWithDbfread(ProductsT("TEELT"));
    ASSERT_EQ(cultivations.size(), 1u);
    EXPECT_EQ(ProductsS(cultivations[0], "TCODE"), ProductsT("      RZ05"));
    EXPECT_EQ(ProductsS(cultivations[0], "TBLCD"), ProductsT("    2"));
    EXPECT_EQ(ProductsS(cultivations[0], "TBDTM"), ProductsT("06-06-2005"));
    EXPECT_EQ(ProductsS(cultivations[0], "TEDTM"), ProductsT("31-07-2005"));
    EXPECT_EQ(ProductsS(cultivations[0], "TPRODNR"), ProductsT("    200"));
    // One line of tlt.txt gives two records, the cultivation and its link to the product.
    const auto links = ReadWithDbfread(ProductsT("PRDTLT"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(ProductsS(links[0], "PTTLTCD"), ProductsT("      RZ05"));
    const auto phases = ReadWithDbfread(ProductsT("TLTFASE"));
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(ProductsS(phases[0], "TLFBDT"), ProductsT("07-06-2005"));
    EXPECT_EQ(ProductsS(phases[0], "TLFIBDT"), ProductsT("20050607"));
    EXPECT_EQ(ProductsS(phases[0], "TLFOPP"), ProductsT("      1500"));
    EXPECT_EQ(StoredField(ProductsT("PAKKET"), 1, 15), ProductsT("J"));

    // A second run over the same export adds none of them again.
    EXPECT_EQ(Run(ImportCultivations), 0);
    EXPECT_EQ(ReadWithDbfread(ProductsT("TEELT")).size(), 1u);
    EXPECT_EQ(ReadWithDbfread(ProductsT("PRDTLT")).size(), 1u);
    EXPECT_EQ(ReadWithDbfread(ProductsT("TLTFASE")).size(), 1u);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(ProductsT("Teelt RZ05 niet ingelezen. Bestaat al.")));
    EXPECT_TRUE(log.contains(ProductsT("Product-teelt met teeltcode RZ05 niet ingelezen. Bestaat al.")));
    // The message names the date as the export writes it, not the stored form 20050607.
    EXPECT_TRUE(log.contains(ProductsT("Teeltfase bij teelt RZ05 met begindatum 2005232 niet ingelezen. Bestaat al.")));
}

TEST_F(ProductsTakeOverTest, TheGrowersOwnCultivationsStayAndOnlyWhatIsNewIsAdded)
{
    if (OpenTable(ProductsT("PAKKET"))->IsEmpty()) {
        AddRecord(ProductsT("PAKKET"), { { 15, ProductsT("N") } });
    }
    // The grower's own cultivation RZ05 of product 200, with a phase from
    // 7 June 2005.
    AddRecord(ProductsT("TEELT"), { { 1, ProductsT("      RZ05") }, { 19, ProductsT("001") }, { 20, ProductsT("Eigen roos") } });
    // Cultivation, link and phase are each compared on their own key, so all three are needed to
    // make the first export line and the first phase known.
    AddRecord(ProductsT("PRDTLT"), { { 1, ProductsT("    200") }, { 2, ProductsT("      RZ05") } });
    AddRecord(ProductsT("TLTFASE"), { { 1, ProductsT("001") }, { 2, ProductsT("      RZ05") }, { 5, ProductsT("20050607") } });
    // RZ05 twice (the second for product 300), phases on the known and on a
    // new date, and a new cultivation.
    WriteExportFile(ProductsT("tlt.txt"),
        { Line(17, { { 10, ProductsT("200") }, { 16, ProductsT("Priva roos") }, { 17, ProductsT("RZ05") } }),
            Line(17, { { 10, ProductsT("300") }, { 16, ProductsT("Priva roos 2") }, { 17, ProductsT("RZ05") } }),
            Line(17, { { 10, ProductsT("300") }, { 16, ProductsT("Lelie") }, { 17, ProductsT("LL06") } }) });
    // 2005232 is 7 June, the date of the grower's own phase, and is skipped. 2005241 is Monday of
    // week 24, 13 June, and is added to the existing cultivation.
    WriteExportFile(ProductsT("tltfase.txt"),
        { Line(3, { { 1, ProductsT("1500") }, { 2, ProductsT("2005232") }, { 3, ProductsT("RZ05") } }),
            Line(3, { { 1, ProductsT("800") }, { 2, ProductsT("2005241") }, { 3, ProductsT("RZ05") } }) });
    EXPECT_EQ(Run(ImportCultivations), 0);

    const auto cultivations = ReadWithDbfread(ProductsT("TEELT"));
    ASSERT_EQ(cultivations.size(), 2u);
    // The description from the export must not replace the grower's own.
    EXPECT_EQ(ProductsS(cultivations[0], "TOMS"), ProductsT("Eigen roos"));
    EXPECT_EQ(ProductsS(cultivations[1], "TCODE"), ProductsT("      LL06"));
    const auto links = ReadWithDbfread(ProductsT("PRDTLT"));
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(ProductsS(links[1], "PTPR"), ProductsT("    300"));
    EXPECT_EQ(ProductsS(links[1], "PTTLTCD"), ProductsT("      RZ05"));
    EXPECT_EQ(ProductsS(links[2], "PTTLTCD"), ProductsT("      LL06"));
    const auto phases = ReadWithDbfread(ProductsT("TLTFASE"));
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(ProductsS(phases[1], "TLFIBDT"), ProductsT("20050613"));
    EXPECT_EQ(ProductsS(phases[1], "TLFOPP"), ProductsT("       800"));
}

// The switch does not depend on anything being added: with two empty export files it still has to
// go to J.
TEST_F(ProductsTakeOverTest, NoCultivationsStillSwitchesTheWindowOn)
{
    if (OpenTable(ProductsT("PAKKET"))->IsEmpty()) {
        AddRecord(ProductsT("PAKKET"), { { 15, ProductsT("N") } });
    }
    WriteExportFile(ProductsT("tlt.txt"), {});
    WriteExportFile(ProductsT("tltfase.txt"), {});
    EXPECT_EQ(Run(ImportCultivations), 0);
    EXPECT_TRUE(ReadWithDbfread(ProductsT("TEELT")).empty());
    EXPECT_EQ(StoredField(ProductsT("PAKKET"), 1, 15), ProductsT("J"));
}

} // namespace
