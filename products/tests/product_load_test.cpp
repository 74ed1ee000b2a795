// The product loads: the look-up with its fall-backs, the whole-number
// look-up of the order intake, the cart arithmetic, the loading sort values
// and the save of the load grid's rows.

#include "products/tests/products_test_support.h"

#include "products/product_load.h"

using namespace products_test;

namespace {

class ProductLoadTest : public ProductsTest {
protected:
    // A load of product 7 in packaging "575 ".
    void AddLoad(const char *first, const char *second, std::map<int, QString> fields = {})
    {
        fields[1] = Nr("7");
        if (!fields.contains(2)) {
            fields[2] = S("575");
        }
        fields[3] = S(first);
        fields[4] = S(second);
        AddRecord(S("PRODBEL"), fields);
    }
    QString Pack(const char *code) { return PadRight(S(code), 4, QLatin1Char(' ')); }
};

TEST_F(ProductLoadTest, LookupFallsBackFromBothSortValuesToTheFirstTheSecondAndThePackagingAlone)
{
    struct Case {
        const char *storedFirst;
        const char *storedSecond;
    };
    // Asked for 060 / 999: each stored load alone is the one found.
    const Case cases[] = {{"060", "999"}, {"060", "010"}, {"070", "999"}, {"070", "010"}};
    for (const Case &c : cases) {
        RemoveAllRecords(S("PRODBEL"));
        AddLoad(c.storedFirst, c.storedSecond, {{6, S("10")}, {8, S("12")}, {10, S("7")}});
        QString packaging = Pack("575");
        TProductLoadFigures figures;
        ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), S("060"), S("999"), S("001"), packaging, figures))
            << c.storedFirst << "/" << c.storedSecond;
        EXPECT_EQ(TrimBoth(figures.piecesPerPackage), S("10"));
        EXPECT_EQ(TrimBoth(figures.packagesPerLayer), S("12"));
    }
    QString other = Pack("999");
    TProductLoadFigures figures;
    EXPECT_FALSE(LookupProductLoad(nullptr, Nr("7"), S("060"), S("999"), S("001"), other, figures));
}

TEST_F(ProductLoadTest, BlankPackagingFindsTheDefaultOfTheCartFamilyAndFillsInItsPackaging)
{
    AddLoad("", "", {{2, S("100")}, {6, S("5")}, {7, S("20")}, {9, S("3")}, {11, S("J")}});
    AddLoad("", "", {{2, S("200")}, {5, S("J")}, {6, S("8")}, {8, S("15")}, {10, S("4")}});
    QString packaging;
    TProductLoadFigures figures;
    ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), S("001"), packaging, figures));
    EXPECT_EQ(packaging, Pack("200"));
    EXPECT_EQ(TrimBoth(figures.layersPerCart), S("4"));
    packaging.clear();
    ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), S("002"), packaging, figures));
    EXPECT_EQ(packaging, Pack("100"));
    EXPECT_EQ(TrimBoth(figures.packagesPerLayer), S("20"));
    packaging.clear();
    EXPECT_FALSE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), S("006"), packaging, figures))
        << "no default is looked up for a raised container";

    // A cart type without figures keeps the caller's layer figures.
    packaging = Pack("100");
    figures = {S("x"), S("keep"), S("keep")};
    ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), S("004"), packaging, figures));
    EXPECT_EQ(TrimBoth(figures.piecesPerPackage), S("5"));
    EXPECT_EQ(figures.packagesPerLayer, S("keep"));
}

TEST_F(ProductLoadTest, WholeNumberLookupNeedsTheSamePiecesPerPackage)
{
    AddLoad("", "", {{2, S("200")}, {5, S("J")}, {6, S("8")}, {7, S("20")}, {8, S("15")}, {9, S("3")},
                     {10, S("4")}});
    int perLayer = -1, layers = -1;
    EXPECT_TRUE(FindProductLoad(nullptr, Nr("7"), QString(), QString(), S("999"), S("002"), 8, perLayer, layers));
    EXPECT_EQ(perLayer, 20) << "packaging 999 takes the trolley default, the figures of the container";
    EXPECT_EQ(layers, 3);
    EXPECT_FALSE(FindProductLoad(nullptr, Nr("7"), QString(), QString(), Pack("200"), S("001"), 9, perLayer, layers));
    EXPECT_EQ(perLayer, 0);
    EXPECT_EQ(layers, 0);
}

TEST_F(ProductLoadTest, CartArithmetic)
{
    struct Case {
        double c, a, b, packages;
        double carts, pieces, perCart, layers, lastCart;
    };
    const Case cases[] = {
        {10, 12, 7, 168, 2, 1680, 84, 7, 0},
        {10, 12, 0, 30, 1, 300, 0, 3, 0},    // no layers per cart: one cart
        {10, 12, 7, 84, 1, 840, 84, 7, 0},
        {0, 12, 7, 10, 1, 0, 84, 1, 0},
    };
    for (const Case &c : cases) {
        const TProductLoadResult r = ProductLoadArithmetic(c.c, c.a, c.b, c.packages);
        EXPECT_DOUBLE_EQ(r.carts, c.carts) << c.packages;
        EXPECT_DOUBLE_EQ(r.pieces, c.pieces);
        EXPECT_DOUBLE_EQ(r.packagesPerCart, c.perCart);
        EXPECT_DOUBLE_EQ(r.layers, c.layers);
        EXPECT_DOUBLE_EQ(r.lastCart, c.lastCart);
    }
    AddLoad("", "", {{6, S("10")}, {8, S("12")}, {10, S("7")}});
    QString packaging = Pack("575");
    TProductLoadFigures figures;
    TProductLoadResult result;
    result.carts = -5;
    ASSERT_TRUE(ComputeProductLoad(nullptr, Nr("7"), QString(), QString(), S("001"), 168, packaging, figures, result));
    EXPECT_DOUBLE_EQ(result.carts, 2);
    TProductLoadResult untouched;
    untouched.carts = -5;
    QString none = Pack("1");
    EXPECT_FALSE(ComputeProductLoad(nullptr, Nr("7"), QString(), QString(), S("001"), 168, none, figures, untouched));
    EXPECT_DOUBLE_EQ(untouched.carts, -5);
}

TEST_F(ProductLoadTest, TheProductLoadComesBeforeThePackagingLoad)
{
    AddLoad("060", "", {{6, S("10")}, {8, S("12")}, {10, S("7")}});
    QStringList asked;
    TPackagingLoadServices packagingLoads;
    packagingLoads.piecesPerPackage = [&](TDbfTb *, const QString &cartType, const QString &packaging,
                                          const QString &first, const QString &) {
        asked.append(cartType + S("|") + packaging + S("|") + first);
        return S("25");
    };
    packagingLoads.findPackagingLoad = [&](TDbfTb *, const QString &, const QString &, const QString &,
                                           const QString &, TProductLoadFigures &figures) {
        figures.packagesPerLayer = S("4");
        figures.layersPerCart = S("6");
        return true;
    };
    // Without the packaging loads only the product's own load counts.
    TProductLoadFigures figures;
    EXPECT_FALSE(GetLoadForProductAndFust(nullptr, nullptr, nullptr, S("001"), Nr("7"), Pack("999"), S("060"),
                                          QString(), figures));
    const TPackagingLoadServices previous = SetPackagingLoadServices(packagingLoads);
    const QString packaging = Pack("575");
    ASSERT_TRUE(GetLoadForProductAndFust(nullptr, nullptr, nullptr, S("001"), Nr("7"), packaging, S("060"),
                                         QString(), figures));
    EXPECT_EQ(TrimBoth(figures.piecesPerPackage), S("10"));
    EXPECT_EQ(TrimBoth(figures.layersPerCart), S("7"));
    EXPECT_TRUE(asked.isEmpty());
    // Another packaging: the packaging's load with its pieces per package.
    ASSERT_TRUE(GetLoadForProductAndFust(nullptr, nullptr, nullptr, S("001"), Nr("7"), Pack("999"), S("060"),
                                         QString(), figures));
    EXPECT_EQ(figures.piecesPerPackage, S("25"));
    EXPECT_EQ(figures.packagesPerLayer, S("4"));
    EXPECT_EQ(asked, QStringList{S("001|999 |060")});
    SetPackagingLoadServices(previous);
}

TEST_F(ProductLoadTest, LoadingSortValuesComeFromTheLastLoadingCodes)
{
    QString first, second;
    PickLoadingSortValues({S("S20"), S("S01"), S(""), S("S21")}, {S("a"), S("b"), S("c"), S("d")}, first, second);
    EXPECT_EQ(first, S("b"));
    EXPECT_EQ(second, S("d"));
    PickLoadingSortValues({S("S05")}, {S("a")}, first, second);
    EXPECT_TRUE(first.isEmpty() && second.isEmpty());
}

TEST_F(ProductLoadTest, SavingRowsKeepsTheFirstDefaultsWritesFilledRowsAndDeletesRemovedOnes)
{
    AddLoad("", "", {{2, S("100")}});
    AddLoad("", "", {{2, S("200")}});
    QStringList loaded;
    std::vector<TProductLoadRow> rows = LoadProductLoadRows(nullptr, Nr("7"), loaded);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(loaded.size(), 2);
    // Row 100 is removed, 200 stays with two "J"s, 300 is new and marked
    // too, a row without packaging is not written.
    rows.erase(rows.begin());
    rows[0].fields[5] = S("J");
    rows[0].fields[11] = S("J");
    TProductLoadRow added;
    added.fields[2] = S("300");
    added.fields[5] = S("J");
    added.fields[11] = S("J");
    rows.push_back(added);
    rows.push_back(TProductLoadRow());
    ASSERT_TRUE(SaveProductLoadRows(nullptr, nullptr, Nr("7"), rows, loaded));
    EXPECT_EQ(loaded.size(), 2);
    QStringList keys;
    ListProductLoadKeys(nullptr, Nr("7"), &keys);
    EXPECT_EQ(keys, (QStringList{Pack("200") + S("      "), Pack("300") + S("      ")}));
    const std::vector<TProductLoadRow> stored = LoadProductLoadRows(nullptr, Nr("7"), loaded);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].fields[5], S("J"));
    EXPECT_EQ(stored[0].fields[11], S("J"));
    EXPECT_EQ(stored[1].fields[5], S("N"));
    EXPECT_EQ(stored[1].fields[11], S("N"));

    DeleteProductLoads(nullptr, Nr("7"));
    ListProductLoadKeys(nullptr, Nr("7"), &keys);
    EXPECT_TRUE(keys.isEmpty());
}

} // namespace
