// Packaging and its loads: the four-step load look-up, the pieces per unit,
// the guard against unknown packaging, the delete references, the rows of
// the load tab and the packaging load under the product loads.

#include "products/packaging.h"
#include "products/product_load.h"
#include "products/tests/products_test_support.h"

using namespace products_test;

namespace {

namespace bf = fust_load_fields;

class PackagingTest : public ProductsTest {
protected:
    static QString Code(const char *code) { return PadLeft(S(code), 4, QLatin1Char(' ')); }
    static QString Sort(const char *value) { return PadRight(S(value), 3, QLatin1Char(' ')); }
    // A load of packaging 575; the pieces per unit name the record.
    void AddLoad(const char *first, const char *second, const char *pieces,
        std::map<int, QString> fields = {})
    {
        fields[1] = Code("575");
        fields[2] = S(first);
        fields[3] = S(second);
        fields[4] = PadLeft(S(pieces), 5, QLatin1Char(' '));
        AddRecord(S("FUSTBEL"), fields);
    }
    QString Pieces(const char *first, const char *second, const char *cartType = "001")
    {
        QString pieces = S("<none>"), units, layers;
        FindFustLoad(
            nullptr, Code("575"), Sort(first), Sort(second), S(cartType), pieces, units, layers);
        return pieces.trimmed();
    }
};

TEST_F(PackagingTest, FindFustLoadTakesTheMostSpecificRecordInFourSteps)
{
    AddLoad("010", "020", "1");
    AddLoad("010", "", "2");
    const struct {
        const char *first;
        const char *second;
        const char *found;
        const char *step;
    } cases[] = {
        { "010", "020", "1", "1: exact" },
        { "010", "099", "2", "2: the first value's general load" },
        { "011", "020", "1", "3: the second value on index 2" },
        { "011", "030", "2", "4: the packaging's first record, its general load" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Pieces(c.first, c.second), S(c.found)) << c.step;
    }

    RemoveAllRecords(S("FUSTBEL"));
    AddLoad("", "020", "3");
    AddLoad("012", "", "4");
    EXPECT_EQ(Pieces("011", "020"), S("3")) << "step 3 finds a load of any first value";

    QString pieces = S("kept"), units, layers;
    EXPECT_FALSE(FindFustLoad(
        nullptr, Code("576"), Sort("010"), Sort("020"), S("001"), pieces, units, layers));
    EXPECT_EQ(pieces, S("kept")) << "the outputs are set on a hit only";
    EXPECT_FALSE(FindFustLoad(
        nullptr, QString(), Sort("010"), Sort("020"), S("001"), pieces, units, layers));
}

TEST_F(PackagingTest, TheCartTypeChoosesTheLayerFigures)
{
    AddLoad("", "", "9", { { 5, S("5") }, { 6, S("6") }, { 7, S("7") }, { 8, S("8") } });
    const struct {
        const char *cartType;
        const char *units;
        const char *layers;
    } cases[] = { { "002", "5", "7" }, { "006", "5", "7" }, { "001", "6", "8" },
        { "003", "6", "8" }, { "", "6", "8" }, { "02", "6", "8" } };
    for (const auto &c : cases) {
        QString pieces, units, layers;
        ASSERT_TRUE(FindFustLoad(
            nullptr, Code("575"), Sort(""), Sort(""), S(c.cartType), pieces, units, layers));
        EXPECT_EQ(units.trimmed(), S(c.units)) << c.cartType;
        EXPECT_EQ(layers.trimmed(), S(c.layers)) << c.cartType;
        EXPECT_EQ(pieces.trimmed(), S("9"));
    }
}

TEST_F(PackagingTest, PiecesPerUnitComeFromTheLoadElseFromThePackaging)
{
    AddRecord(S("FUST"), { { 1, Code("575") }, { 2, S("Emmer") }, { 7, S(" 25") } });
    AddRecord(S("FUST"), { { 1, Code("600") }, { 2, S("Tray") }, { 7, S(" 40") } });
    AddRecord(S("FUSTBEL"), { { 1, Code("600") }, { 5, S("3") } });
    EXPECT_EQ(
        GetFustPiecesPerUnit(nullptr, nullptr, Code("575"), Sort(""), Sort(""), S("001")).trimmed(),
        S("25"));
    EXPECT_EQ(
        GetFustPiecesPerUnit(nullptr, nullptr, Code("600"), Sort(""), Sort(""), S("001")).trimmed(),
        QString())
        << "a load with blank pieces does not fall back on the packaging";
    EXPECT_EQ(GetFustPiecesPerUnit(nullptr, nullptr, Code("999"), Sort(""), Sort(""), S("001")),
        QString());
    EXPECT_EQ(GetFustDescription(nullptr, Code("575")).trimmed(), S("Emmer"));
    EXPECT_EQ(GetFustDescription(nullptr, Code("999")), QString());
}

TEST_F(PackagingTest, EnsureFustExistsAddsOnlyUnknownCodesThatFit)
{
    AddRecord(S("FUST"), { { 1, Code("575") }, { 2, S("Emmer") }, { 10, S("N") } });
    auto fust = OpenTable(S("FUST"));
    fust->SetIndexNr(2);
    EnsureFustExists(fust.get(), S("575"));
    EXPECT_EQ(fust->SetIndexNr(2), 1) << "index 1 stays selected";
    EnsureFustExists(fust.get(), S("0012"));
    EnsureFustExists(fust.get(), S("12345"));
    EnsureFustExists(fust.get(), QString());
    fust.reset();

    EXPECT_EQ(CountRecords(S("FUST"), 1, QString()), 0);
    EXPECT_EQ(GetFustDescription(nullptr, Code("575")).trimmed(), S("Emmer"));
    EXPECT_EQ(GetFustDescription(nullptr, S("0012")),
        PadRight(S("<<Onbekend Fust>>"), 20, QLatin1Char(' ')));
    EXPECT_TRUE(IsFustField10Yes(nullptr, S("0012")));
    EXPECT_EQ(CountRecords(S("FUST"), 2, PadRight(S("<<Onbekend Fust>>"), 20, QLatin1Char(' '))), 1)
        << "the five-character code is not written";

    AddRecord(S("FUST"), { { 1, Code("601") }, { 2, S("Doos") }, { 11, Nr("77") } });
    EXPECT_FALSE(IsFustField10Yes(nullptr, Code("575"))) << "N";
    EXPECT_FALSE(IsFustField10Yes(nullptr, Code("601"))) << "blank";
    EXPECT_FALSE(IsFustField10Yes(nullptr, Code("999"))) << "unknown";
    EXPECT_EQ(GetFustStockProduct(nullptr, Code("601")), Nr("77"));
    EXPECT_EQ(GetFustStockProduct(nullptr, Code("999")), QString());
}

TEST_F(PackagingTest, DeleteIsRefusedWhileAnOrderLineCarriesTheCode)
{
    AddRecord(S("ORDREG"), { { 1, S("001") }, { 10, Code("575") } });
    EXPECT_FALSE(FustMayBeDeleted(nullptr, Code("575")));
    EXPECT_FALSE(m_tableMessages.isEmpty()) << "the user is told why";
    m_tableMessages.clear();
    EXPECT_TRUE(FustMayBeDeleted(nullptr, Code("576")));
    EXPECT_TRUE(m_tableMessages.isEmpty());
}

TEST_F(PackagingTest, LoadRowsAreSavedByDifference)
{
    AddLoad("010", "", "1");
    AddLoad("020", "", "2");
    AddLoad("", "", "3");
    QStringList keys;
    std::vector<TFustLoadRow> rows = LoadFustLoadRows(nullptr, Code("575"), keys);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fields[bf::kPiecesPerUnit].trimmed(), S("3"))
        << "the general load sorts first";

    // (010, blank) becomes (012, blank); (020, blank) is cleared; the
    // general load stays.
    ASSERT_EQ(rows[1].fields[bf::kFirstSort], Sort("010"));
    rows[1].fields[bf::kFirstSort] = Sort("012");
    for (int f = bf::kFirstSort; f <= bf::kFieldCount; ++f) {
        rows[2].fields[std::size_t(f)].clear();
    }
    ASSERT_TRUE(SaveFustLoadRows(nullptr, nullptr, Code("575"), rows, keys));
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(Pieces("012", ""), S("1"));
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 2, Sort("010")), 0);
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 2, Sort("020")), 0);
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("575")), 2);

    // Saving the same rows again deletes nothing.
    ASSERT_TRUE(SaveFustLoadRows(nullptr, nullptr, Code("575"), rows, keys));
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("575")), 2);

    DeleteFustLoads(nullptr, Code("575"));
    EXPECT_EQ(CountRecords(S("FUSTBEL"), 1, Code("575")), 0);
}

TEST_F(PackagingTest, LoadTabCellChecks)
{
    const struct {
        const char *typed;
        bool sortValue;
        bool valid;
        const char *result;
    } cases[] = {
        { "5", true, true, "005" },
        { " 12 ", true, true, "012" },
        { "", true, true, "" },
        { "A", true, false, "" },
        { "1234", true, false, "" },
        { "12", false, true, "  12" },
        { "0", false, true, "" },
        { "7.6", false, true, "   8" },
        { "x", false, false, "" },
        { "", false, true, "" },
        { "12345", false, false, "" },
    };
    for (const auto &c : cases) {
        QString result;
        const bool valid = c.sortValue ? NormalizeFustSortValue(S(c.typed), 3, result)
                                       : NormalizeFustLoadFigure(S(c.typed), 4, result);
        EXPECT_EQ(valid, c.valid) << c.typed;
        if (c.valid) {
            EXPECT_EQ(result, S(c.result)) << c.typed;
        }
    }
}

TEST_F(PackagingTest, ProductLoadsFallBackOnThePackagingLoad)
{
    InstallPackagingServices();
    AddRecord(S("FUST"), { { 1, Code("575") }, { 2, S("Emmer") }, { 7, S(" 25") } });
    AddLoad("", "", "10", { { 5, S("20") }, { 7, S("3") } });
    TProductLoadFigures figures;
    ASSERT_TRUE(GetLoadForProductAndFust(
        nullptr, nullptr, nullptr, S("002"), Nr("7"), Code("575"), Sort(""), Sort(""), figures));
    EXPECT_EQ(figures.piecesPerPackage.trimmed(), S("10"));
    EXPECT_EQ(figures.packagesPerLayer.trimmed(), S("20"));
    EXPECT_EQ(figures.layersPerCart.trimmed(), S("3"));
    SetPackagingLoadServices({});
}

} // namespace
