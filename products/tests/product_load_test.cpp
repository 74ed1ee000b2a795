// The product loads: the look-up with its fall-backs, the whole-number
// look-up of the order intake, the cart arithmetic, the loading sort values
// and the save of the load grid's rows.

#include "products/tests/products_test_support.h"

#include "products/product_load.h"

using namespace Qt::StringLiterals;

using namespace products_test;

namespace {

// Exercises the loads of product 7, stored as PRODBEL records by packaging and two sort values.
// LookupProductLoad hands the figures back as text, FindProductLoad as whole numbers,
// ComputeProductLoad adds the arithmetic, and GetLoadForProductAndFust turns to the packaging
// services when the product has no fitting load. Fields 6, 8 and 10 hold the pieces per package,
// packages per layer and layers per cart for cart type 001; for 002 fields 7 and 9 replace 8 and
// 10. The grid's rows go through LoadProductLoadRows and SaveProductLoadRows, which share a list
// of loaded keys.
class ProductLoadTest : public ProductsTest {
protected:
    // A load of product 7 in packaging "575 ".
    void AddLoad(const char *first, const char *second, std::map<int, QString> fields = {})
    {
        fields[1] = Nr("7");
        // A packaging from the caller wins over the default 575, but fields 1, 3 and 4 are
        // overwritten whatever was passed in.
        if (!fields.contains(2)) {
            fields[2] = u"575"_s;
        }
        fields[3] = QString::fromUtf8(first);
        fields[4] = QString::fromUtf8(second);
        AddRecord(u"PRODBEL"_s, fields);
    }
    QString Pack(const char *code) { return PadRight(QString::fromUtf8(code), 4, QLatin1Char(' ')); }
};

TEST_F(ProductLoadTest, LookupFallsBackFromBothSortValuesToTheFirstTheSecondAndThePackagingAlone)
{
    struct Case {
        const char *storedFirst;
        const char *storedSecond;
    };
    // Asked for 060 / 999: each stored load alone is the one found.
    const Case cases[] = {{"060", "999"}, {"060", "010"}, {"070", "999"}, {"070", "010"}};
    // From first to last both values match, only 060, only 999, and neither. Because one load is
    // stored at a time, this shows that each step is reached, not which of two stored loads would
    // win.
    for (const Case &c : cases) {
        RemoveAllRecords(u"PRODBEL"_s);
        AddLoad(c.storedFirst, c.storedSecond, {{6, u"10"_s}, {8, u"12"_s}, {10, u"7"_s}});
        QString packaging = Pack("575");
        TProductLoadFigures figures;
        ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), u"060"_s, u"999"_s, u"001"_s, packaging, figures))
            << c.storedFirst << "/" << c.storedSecond;
        EXPECT_EQ(TrimBoth(figures.piecesPerPackage), u"10"_s);
        EXPECT_EQ(TrimBoth(figures.packagesPerLayer), u"12"_s);
    }
    QString other = Pack("999");
    TProductLoadFigures figures;
    EXPECT_FALSE(LookupProductLoad(nullptr, Nr("7"), u"060"_s, u"999"_s, u"001"_s, other, figures));
}

TEST_F(ProductLoadTest, BlankPackagingFindsTheDefaultOfTheCartFamilyAndFillsInItsPackaging)
{
    // Packaging 100 is the default for 002 through field 11, and 200 the default for 001 through
    // field 5, so the cart type decides which one a blank packaging becomes.
    AddLoad("", "", {{2, u"100"_s}, {6, u"5"_s}, {7, u"20"_s}, {9, u"3"_s}, {11, u"J"_s}});
    AddLoad("", "", {{2, u"200"_s}, {5, u"J"_s}, {6, u"8"_s}, {8, u"15"_s}, {10, u"4"_s}});
    QString packaging;
    TProductLoadFigures figures;
    ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), u"001"_s, packaging, figures));
    EXPECT_EQ(packaging, Pack("200"));
    EXPECT_EQ(TrimBoth(figures.layersPerCart), u"4"_s);
    // The look-up filled in 200, and without clearing, the next call would ask for that packaging
    // instead of a default.
    packaging.clear();
    ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), u"002"_s, packaging, figures));
    EXPECT_EQ(packaging, Pack("100"));
    EXPECT_EQ(TrimBoth(figures.packagesPerLayer), u"20"_s);
    packaging.clear();
    EXPECT_FALSE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), u"006"_s, packaging, figures))
        << "no default is looked up for a raised container";

    // A cart type without figures keeps the caller's layer figures.
    packaging = Pack("100");
    figures = {u"x"_s, u"keep"_s, u"keep"_s};
    ASSERT_TRUE(LookupProductLoad(nullptr, Nr("7"), QString(), QString(), u"004"_s, packaging, figures));
    EXPECT_EQ(TrimBoth(figures.piecesPerPackage), u"5"_s);
    EXPECT_EQ(figures.packagesPerLayer, u"keep"_s);
}

TEST_F(ProductLoadTest, WholeNumberLookupNeedsTheSamePiecesPerPackage)
{
    AddLoad("", "", {{2, u"200"_s}, {5, u"J"_s}, {6, u"8"_s}, {7, u"20"_s}, {8, u"15"_s}, {9, u"3"_s},
                     {10, u"4"_s}});
    int perLayer = -1, layers = -1;
    // Load 200 stands in through its J in field 5. Its 8 pieces equal the 8 asked for, and cart
    // type 002 takes 20 and 3 from fields 7 and 9.
    EXPECT_TRUE(FindProductLoad(nullptr, Nr("7"), QString(), QString(), u"999"_s, u"002"_s, 8, perLayer, layers));
    EXPECT_EQ(perLayer, 20) << "packaging 999 takes the trolley default, the figures of the container";
    EXPECT_EQ(layers, 3);
    // 9 pieces against the stored 8 is no match, and the figures left by the call before are set
    // to 0 rather than kept.
    EXPECT_FALSE(FindProductLoad(nullptr, Nr("7"), QString(), QString(), Pack("200"), u"001"_s, 9, perLayer, layers));
    EXPECT_EQ(perLayer, 0);
    EXPECT_EQ(layers, 0);
}

TEST_F(ProductLoadTest, CartArithmetic)
{
    struct Case {
        double c, a, b, packages;
        double carts, pieces, perCart, layers, lastCart;
    };
    // First row: 12 times 7 is 84 packages per cart, 168 over 84 is 2 carts, and 168 times 10 is
    // 1680 pieces. Second row: 30 over 12 is 2.5, rounded up to 3 layers.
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
    AddLoad("", "", {{6, u"10"_s}, {8, u"12"_s}, {10, u"7"_s}});
    QString packaging = Pack("575");
    TProductLoadFigures figures;
    TProductLoadResult result;
    // The arithmetic does not give -5 here, so the checks show that success overwrites the result
    // and a failed look-up leaves it alone.
    result.carts = -5;
    ASSERT_TRUE(ComputeProductLoad(nullptr, Nr("7"), QString(), QString(), u"001"_s, 168, packaging, figures, result));
    EXPECT_DOUBLE_EQ(result.carts, 2);
    TProductLoadResult untouched;
    untouched.carts = -5;
    QString none = Pack("1");
    EXPECT_FALSE(ComputeProductLoad(nullptr, Nr("7"), QString(), QString(), u"001"_s, 168, none, figures, untouched));
    EXPECT_DOUBLE_EQ(untouched.carts, -5);
}

TEST_F(ProductLoadTest, TheProductLoadComesBeforeThePackagingLoad)
{
    AddLoad("060", "", {{6, u"10"_s}, {8, u"12"_s}, {10, u"7"_s}});
    QStringList asked;
    TPackagingLoadServices packagingLoads;
    packagingLoads.piecesPerPackage = [&](TDbfTb *, const QString &cartType, const QString &packaging,
                                          const QString &first, const QString &) {
        // Writes down each question, so the test can tell that this service stays unasked while
        // the product's own load fits and is asked just once for packaging 999.
        asked.append(cartType + u"|"_s + packaging + u"|"_s + first);
        return u"25"_s;
    };
    packagingLoads.findPackagingLoad = [&](TDbfTb *, const QString &, const QString &, const QString &,
                                           const QString &, TProductLoadFigures &figures) {
        figures.packagesPerLayer = u"4"_s;
        figures.layersPerCart = u"6"_s;
        return true;
    };
    // Without the packaging loads only the product's own load counts.
    TProductLoadFigures figures;
    EXPECT_FALSE(GetLoadForProductAndFust(nullptr, nullptr, nullptr, u"001"_s, Nr("7"), Pack("999"), u"060"_s,
                                          QString(), figures));
    const TPackagingLoadServices previous = SetPackagingLoadServices(packagingLoads);
    const QString packaging = Pack("575");
    ASSERT_TRUE(GetLoadForProductAndFust(nullptr, nullptr, nullptr, u"001"_s, Nr("7"), packaging, u"060"_s,
                                         QString(), figures));
    EXPECT_EQ(TrimBoth(figures.piecesPerPackage), u"10"_s);
    EXPECT_EQ(TrimBoth(figures.layersPerCart), u"7"_s);
    EXPECT_TRUE(asked.isEmpty());
    // Another packaging: the packaging's load with its pieces per package.
    ASSERT_TRUE(GetLoadForProductAndFust(nullptr, nullptr, nullptr, u"001"_s, Nr("7"), Pack("999"), u"060"_s,
                                         QString(), figures));
    EXPECT_EQ(figures.piecesPerPackage, u"25"_s);
    EXPECT_EQ(figures.packagesPerLayer, u"4"_s);
    EXPECT_EQ(asked, QStringList{u"001|999 |060"_s});
    // The lambdas refer to local variables of this test, so they must not stay installed after it.
    SetPackagingLoadServices(previous);
}

TEST_F(ProductLoadTest, LoadingSortValuesComeFromTheLastLoadingCodes)
{
    QString first, second;
    // Codes and values pair up by position: S01 gives b and S21 gives d. The second call reuses
    // both strings and must empty them when it finds no loading code.
    PickLoadingSortValues({u"S20"_s, u"S01"_s, u""_s, u"S21"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, first, second);
    EXPECT_EQ(first, u"b"_s);
    EXPECT_EQ(second, u"d"_s);
    PickLoadingSortValues({u"S05"_s}, {u"a"_s}, first, second);
    EXPECT_TRUE(first.isEmpty() && second.isEmpty());
}

TEST_F(ProductLoadTest, SavingRowsKeepsTheFirstDefaultsWritesFilledRowsAndDeletesRemovedOnes)
{
    AddLoad("", "", {{2, u"100"_s}});
    AddLoad("", "", {{2, u"200"_s}});
    QStringList loaded;
    // loaded receives the keys of the rows as stored. It goes to the save along with the edited
    // rows, so that row 100, gone from rows but still in loaded, can be deleted.
    std::vector<TProductLoadRow> rows = LoadProductLoadRows(nullptr, Nr("7"), loaded);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(loaded.size(), 2);
    // Row 100 is removed, 200 stays with two "J"s, 300 is new and marked
    // too, a row without packaging is not written.
    rows.erase(rows.begin());
    rows[0].fields[5] = u"J"_s;
    rows[0].fields[11] = u"J"_s;
    TProductLoadRow added;
    added.fields[2] = u"300"_s;
    added.fields[5] = u"J"_s;
    added.fields[11] = u"J"_s;
    rows.push_back(added);
    rows.push_back(TProductLoadRow());
    ASSERT_TRUE(SaveProductLoadRows(nullptr, nullptr, Nr("7"), rows, loaded));
    EXPECT_EQ(loaded.size(), 2);
    QStringList keys;
    ListProductLoadKeys(nullptr, Nr("7"), &keys);
    // A key is the packaging in four positions followed by six for the two sort values, blank
    // here.
    EXPECT_EQ(keys, (QStringList{Pack("200") + u"      "_s, Pack("300") + u"      "_s}));
    const std::vector<TProductLoadRow> stored = LoadProductLoadRows(nullptr, Nr("7"), loaded);
    ASSERT_EQ(stored.size(), 2u);
    // Fields 5 and 11 each keep one J per product: row 200 comes first and holds on to both, and
    // those of 300 are stored as N.
    EXPECT_EQ(stored[0].fields[5], u"J"_s);
    EXPECT_EQ(stored[0].fields[11], u"J"_s);
    EXPECT_EQ(stored[1].fields[5], u"N"_s);
    EXPECT_EQ(stored[1].fields[11], u"N"_s);

    DeleteProductLoads(nullptr, Nr("7"));
    // keys still holds the two entries from above, so it comes back empty only if the call clears
    // the list first.
    ListProductLoadKeys(nullptr, Nr("7"), &keys);
    EXPECT_TRUE(keys.isEmpty());
}

} // namespace
