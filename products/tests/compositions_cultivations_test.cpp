// Compositions of composed products, cultivations with their phases, and the
// links of products to cultivations.

#include "products/tests/products_test_support.h"

#include "products/cultivations.h"
#include "products/product_compositions.h"
#include "products/product_installation.h"
#include "products/product_stock.h"

using namespace products_test;

namespace {

class CompositionsTest : public ProductsTest {
protected:
    void AddPart(const char *product, const char *component, const char *quantity, const char *kind)
    {
        AddRecord(S("PRDSS"), {{1, Nr(product)}, {2, Nr(component)}, {3, S("onderdeel")}, {4, S(quantity)},
                               {7, S(kind)}});
    }
};

TEST_F(CompositionsTest, TheComposableQuantityIsTheSmallestWholeNumberTheStockAllows)
{
    AddProduct(S("1"), {{36, S("2")}});
    AddProduct(S("10"), {{27, S("25")}, {38, S("J")}});
    AddProduct(S("11"), {{27, S("7")}, {38, S("J")}});
    AddProduct(S("12"), {{27, S("1")}, {38, S("N")}}); // keeps no stock: does not count
    AddPart("1", "10", "2", "O");
    AddPart("1", "11", "1", "L");
    AddPart("1", "12", "5", "O");
    auto products = OpenTable(S("PROD"));
    auto parts = OpenTable(S("PRDSS"));
    EXPECT_EQ(GetComposableQuantity(products.get(), parts.get(), Nr("1")), 7);
    EXPECT_EQ(GetComposableQuantity(products.get(), parts.get(), Nr("10")), 0) << "no components";

    AddProduct(S("2"), {{36, S("2")}});
    AddPart("2", "10", "2", "A");
    AddPart("2", "11", "0", "O"); // no quantity: does not count
    AddProduct(S("13"), {{27, S("-3")}, {38, S("J")}});
    EXPECT_EQ(GetComposableQuantity(nullptr, parts.get(), Nr("2")), 12);
    AddPart("2", "13", "2", "O");
    EXPECT_EQ(GetComposableQuantity(nullptr, parts.get(), Nr("2")), -1) << "truncated towards zero";
}

TEST_F(CompositionsTest, ComposingBooksOnlyThePartsMixedIntoThePackage)
{
    AddProduct(S("1"), {{36, S("3")}});
    AddProduct(S("10"), {{27, S("10")}, {38, S("J")}, {26, S("5")}});
    AddProduct(S("11"), {{27, S("10")}, {38, S("J")}});
    AddProduct(S("12"), {{27, S("10")}, {38, S("J")}});
    AddPart("1", "10", "1.50", "O");
    AddPart("1", "11", "1.00", "L");
    AddPart("1", "12", "1.00", "A");
    EXPECT_TRUE(ComposeProduct(nullptr, nullptr, Nr("1"), -4));
    EXPECT_EQ(ProductText(S("10"), 27), S("4.00"));
    EXPECT_EQ(ProductText(S("11"), 27), S("10"));
    EXPECT_EQ(ProductText(S("12"), 27), S("10"));
    EXPECT_TRUE(Shown().MessageTexts().join(S("|")).contains(S("Minimale voorraad van prodnr. 10 is bereikt!")));
}

TEST_F(CompositionsTest, AShortComposedProductIsComposedThroughTheInstalledStockServices)
{
    InstallProductCodeListServices();
    // The services are the program's; the other tests run without them.
    struct TRestore {
        ~TRestore() { SetProductStockServices({}); }
    } restore;
    AddProduct(S("1"), {{36, S("1")}, {27, S("2")}, {38, S("J")}});
    AddProduct(S("10"), {{27, S("20")}, {38, S("J")}});
    AddPart("1", "10", "2", "O");
    Shown().AddAnswers({kChoiceSecond});
    TStockTables tables;
    ASSERT_TRUE(BookProductStock(nullptr, tables, false, Nr("1"), S(""), 5));
    EXPECT_EQ(ProductText(S("1"), 27), S(""));
    EXPECT_EQ(ProductText(S("10"), 27), S("14.00")) << "3 short, 2 parts each";
}

TEST_F(CompositionsTest, TheComponentCheckRefusesTheProductItselfAndComposedProducts)
{
    AddProduct(S("1"), {{36, S("1")}});
    AddProduct(S("2"), {{36, S("2")}});
    AddProduct(S("10"), {{3, S("Pot")}, {4, S("O")}, {12, S("1.250")}});
    AddProduct(S("11"), {{3, S("Lint")}, {4, S("P")}});
    TCompositionRow row;
    row.component = S("1");
    EXPECT_EQ(CheckCompositionComponent(nullptr, Nr("1"), S(""), row), TComponentCheck::Circular);
    EXPECT_TRUE(row.component.isEmpty()) << "the row is emptied";
    row.component = S("2");
    EXPECT_EQ(CheckCompositionComponent(nullptr, Nr("1"), S(""), row), TComponentCheck::Composed);
    EXPECT_EQ(Shown().MessageTexts().size(), 2);
    row.component = S("99");
    EXPECT_EQ(CheckCompositionComponent(nullptr, Nr("1"), S(""), row), TComponentCheck::Unknown);
    row.component = S("10");
    ASSERT_EQ(CheckCompositionComponent(nullptr, Nr("1"), S(""), row), TComponentCheck::Accepted);
    EXPECT_EQ(row.description, S("Pot"));
    EXPECT_EQ(row.kind, S("A")) << "a component of kind O is an accessory";
    EXPECT_EQ(TrimBoth(row.price), S("1.250"));
    row.component = S("11");
    row.description = S("eigen tekst");
    ASSERT_EQ(CheckCompositionComponent(nullptr, Nr("1"), Nr("11"), row), TComponentCheck::Accepted);
    EXPECT_EQ(row.description, S("eigen tekst")) << "the same component keeps the row's texts";

    EXPECT_EQ(FormatCompositionQuantity(S(""), 8), S("1.00"));
    EXPECT_EQ(FormatCompositionQuantity(S("1.5"), 8), S("    1.50"));
    EXPECT_EQ(FormatCompositionPrice(S("2"), 10), S("     2.000"));
    EXPECT_EQ(FormatCompositionPrice(S("0"), 10), S(""));
    EXPECT_EQ(FormatCompositionPrice(S("x"), 10), S(""));
    TCompositionRow kindRow{Nr("10"), S("Pot"), S("1.00"), S("X"), S(""), S("")};
    EXPECT_FALSE(CompositionKindValid(kindRow));
    kindRow.kind = S("L");
    EXPECT_TRUE(CompositionKindValid(kindRow));
}

TEST_F(CompositionsTest, SavingKeepsEachRowsKindAndDeletesComponentsThatLeft)
{
    AddProduct(S("1"));
    AddPart("1", "13", "1", "O");
    QStringList loaded;
    std::vector<TCompositionRow> rows = LoadCompositionRows(nullptr, Nr("1"), loaded);
    ASSERT_EQ(rows.size(), 1u);
    rows[0].description = S(""); // a component without description is not stored
    rows.push_back({S("10"), S("Pot"), S("1.00"), S("A"), S("1.000"), S("")});
    rows.push_back({S("11"), S("Plant"), S("1.00"), S("O"), S(""), S("")});
    rows.push_back({S("12"), S("Lint"), S("2.00"), S("A"), S("0.500"), S("ST")});
    rows.push_back({S("14"), S("Kaart"), S("1.00"), S("L"), S("0.100"), S("")});
    EXPECT_EQ(SaveCompositionRows(nullptr, Nr("1"), rows, loaded), 4);
    EXPECT_EQ(CountRecords(S("PRDSS"), 2, Nr("13")), 0) << "the loaded component without description is deleted";
    auto parts = OpenTable(S("PRDSS"));
    QStringList kinds;
    for (const char *component : {"10", "11", "12", "14"}) {
        ASSERT_TRUE(parts->FindKeyValues(std::array{Nr("1"), Nr(component)})) << component;
        kinds.append(TrimBoth(parts->GetFieldPadded(7)));
    }
    EXPECT_EQ(kinds, (QStringList{S("A"), S("O"), S("A"), S("L")})) << "an accessory stays an accessory";
    EXPECT_EQ(CompositionCountText(nullptr, 4), S("  4"));
    EXPECT_EQ(CompositionCountText(nullptr, 0), S("   "));
}

class CultivationsTest : public ProductsTest {
protected:
    void AddPhase(const char *code, const char *date, const char *ymd, const char *surface)
    {
        AddRecord(S("TLTFASE"), {{1, S("001")}, {2, S(code)}, {3, S(date)}, {4, S(surface)}, {5, S(ymd)}});
    }
};

TEST_F(CultivationsTest, ThePhaseAtADateIsTheLastPhaseStartedOnOrBeforeIt)
{
    AddPhase("T1", "01-01-2024", "20240101", "100");
    AddPhase("T1", "01-03-2024", "20240301", "150");
    AddPhase("T2", "01-01-2020", "20200101", "999");
    AddRecord(S("TLTFASE"), {{1, S("002")}, {2, S("T1")}, {4, S("777")}, {5, S("20230101")}});
    const struct {
        const char *date;
        double surface;
    } cases[] = {{"20240215", 100}, {"20240301", 150}, {"20231231", 0}, {"20300101", 150}, {"20240101", 100}};
    for (const auto &c : cases) {
        EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T1"), S(c.date)), c.surface) << c.date;
    }
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T9"), S("20240101")), 0);
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T2"), S("20250101")), 999);
    RemoveAllRecords(S("TLTFASE"));
    AddPhase("T1", "01-06-2024", "20240601", "200");
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T1"), S("20240701")), 200) << "the last phase of the table";
}

TEST_F(CultivationsTest, BookingStockOnACultivationReachesItsCountsAndItsLinkedProducts)
{
    AddRecord(S("TEELT"), {{1, S("T1")}, {2, S("100")}, {3, S("50")}, {4, S("30")}});
    AddProduct(S("1"), {{27, S("20")}, {38, S("J")}, {26, S("18")}, {3, S("Roos")}});
    AddProduct(S("2"), {{27, S("20")}, {38, S("N")}});
    AddRecord(S("PRDTLT"), {{1, Nr("1")}, {2, S("T1")}});
    AddRecord(S("PRDTLT"), {{1, Nr("2")}, {2, S("T1")}});
    AddRecord(S("PRDTLT"), {{1, Nr("1")}, {2, S("T2")}});
    EXPECT_TRUE(BookCultivationStock(nullptr, nullptr, nullptr, S("T1"), -3));
    auto teelt = OpenTable(S("TEELT"));
    ASSERT_TRUE(teelt->FindKeyValues(std::array{S("T1        ")}));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(3)), S("47"));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(4)), S("33"));
    EXPECT_EQ(ProductText(S("1"), 27), S("17"));
    EXPECT_EQ(ProductText(S("2"), 27), S("20")) << "keeps no stock";
    EXPECT_TRUE(LoggedMessages().join(S("|")).contains(S("Minimale voorraad van Product 1 - Roos is of wordt bereikt!")));

    double planted = 0, stock = 0, sold = 0;
    AddRecord(S("TEELT"), {{1, S("T2")}, {2, S("10")}, {3, S("4")}, {4, S("2")}});
    EXPECT_TRUE(SumCultivationCounts(nullptr, nullptr, {S("T1"), S("T2"), S("T9")}, planted, stock, sold));
    EXPECT_EQ(planted, 110);
    EXPECT_EQ(stock, 51);
    EXPECT_EQ(sold, 35);
    EXPECT_FALSE(SumCultivationCounts(nullptr, nullptr, {S("T9")}, planted, stock, sold));

    SetCultivationRevenue(nullptr, S("T2"), 4, 10);
    QString text;
    teelt = OpenTable(S("TEELT"));
    ASSERT_TRUE(teelt->FindKeyValues(std::array{S("T2        ")}));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(15)), S("10.00"));
    EXPECT_EQ(TrimBoth(teelt->GetFieldPadded(16)), S("2.50"));
}

TEST_F(CultivationsTest, TheCountRulesOfTheCultivationWindow)
{
    EXPECT_FALSE(CheckCultivationStock({100, 66, 30, 5}));
    EXPECT_TRUE(CheckCultivationStock({100, 65, 30, 5}));

    TCultivationCounts counts{100, 40, 30, 5};
    double remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, true), S(""));
    EXPECT_EQ(counts.stock, 30);
    EXPECT_EQ(remembered, 40);
    counts = {100, 6, 30, 5};
    remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, true),
              S("U verhoogt de verkoop met meer dan nog op voorraad is."));
    EXPECT_EQ(remembered, 30);
    counts = {100, 40, 30, 15};
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, false), S(""));
    EXPECT_EQ(counts.lost, 5);
    counts = {100, 40, 30, 5};
    remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 40, remembered, false),
              S("U verlaagt de uitval met meer dan uitgevallen is."));
    counts = {100, 40, 30, 5};
    remembered = 30;
    EXPECT_EQ(ApplyCultivationSoldChange(counts, 20, remembered, true), S(""));
    EXPECT_EQ(counts.stock, 50) << "lowering sold raises stock";

    counts = {100, 10, 30, 5};
    remembered = 5;
    EXPECT_EQ(ApplyCultivationLostChange(counts, 20, remembered),
              S("U verhoogt de verkoop met meer dan nog op voorraad is."));
    EXPECT_EQ(ApplyCultivationLostChange(counts, 12, remembered), S(""));
    EXPECT_EQ(counts.stock, 3);
    EXPECT_EQ(Shown().MessageTexts().size(), 4);
}

TEST_F(CultivationsTest, ThePhaseGridSavesRowsWithASurfaceAndDeletesTheRest)
{
    AddPhase("T1", "01-01-2024", "20240101", "100");
    AddPhase("T1", "01-03-2024", "20240301", "150");
    AddPhase("T2", "01-01-2024", "20240101", "100");
    QStringList loaded;
    std::vector<TCultivationPhaseRow> rows = LoadCultivationPhases(nullptr, S("001"), S("T1"), loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(loaded, (QStringList{S("20240101"), S("20240301")}));
    rows[1].surface = S("");
    rows.push_back({S("1-6-2024"), S("200")});
    rows.push_back({S("1-7-2024"), S("")});
    SaveCultivationPhases(nullptr, S("001"), S("T1"), rows, loaded);
    EXPECT_EQ(loaded, (QStringList{S("20240101"), S("20240601")}));
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T1"), S("20240401")), 100) << "the emptied phase is gone";
    EXPECT_EQ(GetCultivationPhaseAtDate(nullptr, S("T1"), S("20240801")), 200);
    DeleteCultivationPhases(nullptr, S("001"), S("T1"));
    EXPECT_EQ(CountRecords(S("TLTFASE"), 2, S("T1")), 0);
    EXPECT_EQ(CountRecords(S("TLTFASE"), 2, S("T2")), 1);
}

TEST_F(CultivationsTest, TheCommonRegistrationCodeOfAProductsCultivations)
{
    const struct {
        const char *first;
        const char *second;
        const char *common;
    } cases[] = {{"X", "X", "X"}, {"X", "Y", ""}, {"", "X", "X"}, {"X", "", ""}};
    int n = 0;
    for (const auto &c : cases) {
        const QString product = QString::number(++n);
        AddRecord(S("PRDTLT"), {{1, Nr(product.toLatin1().constData())}, {2, S("A")}, {3, S(c.first)}});
        AddRecord(S("PRDTLT"), {{1, Nr(product.toLatin1().constData())}, {2, S("B")}, {3, S(c.second)}});
        QString code;
        QStringList codes;
        EXPECT_TRUE(ListProductCultivations(nullptr, nullptr, Nr(product.toLatin1().constData()), code, codes));
        EXPECT_EQ(TrimBoth(code), S(c.common)) << c.first << "," << c.second;
        EXPECT_EQ(codes.size(), 2);
    }
    QString code;
    QStringList codes;
    EXPECT_FALSE(ListProductCultivations(nullptr, nullptr, Nr("99"), code, codes));
}

TEST_F(CultivationsTest, LinksCarryTheSearchFlagOfTheirCultivation)
{
    AddRecord(S("TEELT"), {{1, S("A")}, {25, S("J")}});
    AddRecord(S("TEELT"), {{1, S("B")}, {25, S("N")}});
    AddRecord(S("PRDTLT"), {{1, Nr("1")}, {2, S("OUD")}, {3, S("R1")}});
    QStringList loaded;
    std::vector<TProductCultivationRow> rows = LoadProductCultivationRows(nullptr, Nr("1"), loaded);
    ASSERT_EQ(rows.size(), 1u);
    rows[0].code = S(""); // emptied: deleted at the save
    rows.push_back({S("A"), S("R1")});
    rows.push_back({S("B"), S("")});
    SaveProductCultivationRows(nullptr, nullptr, Nr("1"), rows, loaded);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 2, S("OUD")), 0);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 5, S("J") + Nr("1")), 1);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 5, S("N") + Nr("1")), 1);

    AddRecord(S("PRDTLT"), {{1, Nr("2")}, {2, S("A")}, {4, S("J")}, {5, S("J") + Nr("2")}});
    UpdateCultivationLinks(nullptr, nullptr, S("A"), S("N"));
    EXPECT_EQ(CountRecords(S("PRDTLT"), 5, S("N") + Nr("1")), 2);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 5, S("N") + Nr("2")), 1);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 4, S("J")), 0);
    DeleteProductCultivations(nullptr, Nr("1"));
    EXPECT_EQ(CountRecords(S("PRDTLT"), 1, Nr("1")), 0);
    EXPECT_EQ(CountRecords(S("PRDTLT"), 1, Nr("2")), 1);
}

} // namespace
