// The line defaults of the lines window: the cart counts of one line (the
// switch combinations, equal loading, the cart limits and the sample lot),
// the fill from a product with its composition, and the template copies.

#include "orders/line_defaults.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;
namespace lf = order_line_fields;
namespace of = order_fields;

namespace {

class LineDefaultsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_context.header[of::kCompany] = S("001");
        m_context.header[of::kOrderNumber] = N(8, 6);
        m_context.header[of::kAuctionCentre] = S("FH    N");
        m_context.header[of::kSalesMethod] = S("KLK");
        m_context.header[of::kCartType] = S("001");
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    QString Messages() { return Shown().MessageTexts().join(S("\n")); }

    TOrderLineContext m_context;
};

// ---- cart counts -------------------------------------------------------------

struct TCartCase {
    const char *name;
    const char *salesMethod;
    const char *auction; // first 6 of OVCNT
    bool cartsFirst, spreadEvenly, capacityOff;
    const char *kind;
    // ORTFU, ORAFL, ORALK, ORALAAG, ORAKAR as typed, then which of them
    // differ from their last-accepted copies ("T" packages, "L" loading,
    // "C" carts).
    int packages, perLayer, layersPerCart, layers, carts;
    const char *changed;
    bool force;
    // Expected.
    bool result;
    double Q, C, N, R, extra;
    const char *rowCarts; // ORAKAR after the call, trimmed
    const char *rowPackages; // ORTFU after the call, trimmed
    const char *message; // a part of the message shown, "" for none
};

const TCartCase kCartCases[] = {
    { "ClockEqualLoading25", "KLK", "FH    ", false, false, false, "P", 25, 2, 4, 0, 0, "T", false,
        true, 5, 5, 10, 0, 2, "5", "25",
        "Klokverkoop vereist gelijk beladen karren, belading aangepast naar 5 fusten per kar." },
    { "ClockPrimeDropsToOne", "KLK", "FH    ", false, false, false, "P", 23, 2, 4, 0, 0, "T", false,
        true, 1, 23, 0, 0, 0, "23", "23", "aangepast naar 1 fusten per kar." },
    { "ClockOneCartNoAdjustment", "KLK", "FH    ", false, false, false, "P", 6, 2, 4, 0, 0, "T",
        false, true, 8, 1, 2, 6, 2, "1", "6", "" },
    { "ClockHundredCartsRefused", "KLK", "VBA   ", false, false, false, "P", 800, 2, 4, 0, 100, "C",
        false, false, 8, 1, 0, 0, 0, "1", "800", "Fout: Meer dan 99 karren bij Klok" },
    { "BoxHundredCartsAccepted", "BOX", "VBA   ", false, false, false, "P", 800, 2, 4, 0, 100, "C",
        false, true, 8, 100, 0, 0, 0, "100", "800", "" },
    { "BoxFieldFullAccepted", "BOX", "VBA   ", false, false, false, "P", 999, 1, 1, 0, 0, "T",
        false, true, 1, 999, 0, 0, 0, "999", "999", "" },
    { "BoxBeyondTheFieldRefused", "BOX", "VBA   ", false, false, false, "P", 1000, 1, 1, 0, 0, "T",
        false, false, 1, 1, 0, 0, 0, "1", "1000",
        "Fout: Meer dan 999 karren op een orderregel is niet mogelijk." },
    { "BoxTenThousandRefused", "BOX", "VBA   ", false, false, false, "P", 10000, 1, 1, 0, 0, "T",
        false, false, 1, 1, 0, 0, 0, "1", "10000", "Fout: Meer dan 99 karren bij Klok" },
    { "MediationLastCartPartial", "BB ", "VBA   ", false, false, false, "P", 10, 2, 4, 0, 0, "T",
        false, true, 8, 2, 3, 2, 3, "2", "10", "" },
    { "CapacityErrorShown", "BB ", "VBA   ", false, false, false, "P", 20, 2, 4, 0, 2, "C", false,
        true, 8, 2, 0, 4, 0, "2", "20",
        "Met dit aantal karren (2) kan geen geldige belading worden gemaakt." },
    { "CapacityOffSpreads", "BB ", "VBA   ", false, true, true, "P", 30, 2, 4, 0, 3, "C", false,
        true, 10, 3, 0, 0, 0, "3", "30", "" },
    { "SpreadWithCapacityErrorOn", "BB ", "VBA   ", false, true, false, "P", 30, 2, 4, 0, 3, "C",
        false, true, 10, 3, 0, 0, 0, "3", "30", "Met dit aantal karren (3)" },
    { "ZeroCartsTakeAllOnOne", "BB ", "VBA   ", false, false, false, "P", 20, 2, 4, 0, 0, "C",
        false, true, 20, 1, 0, 0, 0, "", "20", "" },
    { "CartsFirstGivesPackages", "BB ", "VBA   ", true, false, false, "P", 1, 2, 4, 0, 3, "C",
        false, true, 8, 3, 9, 0, 3, "3", "24", "" },
    { "SampleLotOneCartAtFH", "DV ", "FH    ", false, false, false, "P", 16, 2, 4, 0, 0, "T", false,
        false, 8, 1, 6, 0, 3, "1", "16",
        "Fout: Bij FloraHolland DC Veilen mag de monsterpartij maximaal 1 kar zijn (wel GP)." },
    { "DeliveryLotNotLimited", "DV ", "FH    ", false, false, false, "L", 16, 2, 4, 0, 0, "T",
        false, true, 8, 2, 6, 0, 3, "2", "16", "" },
    { "SampleLotElsewhereNotLimited", "DV ", "VBA   ", false, false, false, "P", 16, 2, 4, 0, 0,
        "T", false, true, 8, 2, 6, 0, 3, "2", "16", "" },
    { "NothingChangedKeepsLayers", "BB ", "VBA   ", false, false, false, "P", 16, 2, 4, 5, 2, "",
        false, true, 8, 2, 5, 0, 3, "2", "16", "" },
    { "ForcedStoreRecountsCarts", "KLK", "FH    ", false, false, false, "P", 24, 2, 4, 0, 0, "",
        true, true, 24, 1, 0, 0, 0, "", "24", "" },
};

class LineCartsTest : public LineDefaultsTest, public ::testing::WithParamInterface<TCartCase> { };

TEST_P(LineCartsTest, ComputesTheCartsOfOneLine)
{
    const TCartCase &c = GetParam();
    m_context.header[of::kSalesMethod] = S(c.salesMethod);
    m_context.header[of::kAuctionCentre] = S(c.auction) + S("N");
    m_context.cartsFirst = c.cartsFirst;
    m_context.spreadEvenly = c.spreadEvenly;
    m_context.cartCapacityCheckOff = c.capacityOff;

    TOrderLineRow row;
    row.SetField(lf::kKind, S(c.kind));
    row.SetField(lf::kDescription, S("Roos"));
    const std::pair<int, int> typed[] = { { lf::kPackages, c.packages },
        { lf::kPackagesPerLayer, c.perLayer }, { lf::kLayersPerCart, c.layersPerCart },
        { lf::kLayers, c.layers }, { lf::kCarts, c.carts } };
    for (const auto &[field, value] : typed) {
        row.SetField(field, OrderLineNumberText(field, value, 0));
        row.Accept(field);
    }
    const QString changed = S(c.changed);
    if (changed.contains(QLatin1Char('T'))) {
        row.SetAccepted(lf::kPackages, S("1"));
    }
    if (changed.contains(QLatin1Char('L'))) {
        row.SetAccepted(lf::kPackagesPerLayer, S("9"));
    }
    if (changed.contains(QLatin1Char('C'))) {
        row.SetAccepted(lf::kCarts, S("7"));
    }

    TLineCartFigures out;
    EXPECT_EQ(ComputeLineCarts(m_context, row, true, true, c.force, out), c.result);
    EXPECT_DOUBLE_EQ(out.packagesPerCart, c.Q);
    EXPECT_DOUBLE_EQ(out.carts, c.C);
    EXPECT_DOUBLE_EQ(out.layers, c.N);
    EXPECT_DOUBLE_EQ(out.lastCartPackages, c.R);
    EXPECT_DOUBLE_EQ(out.extraLayers, c.extra);
    EXPECT_EQ(row.Field(lf::kCarts).trimmed(), S(c.rowCarts));
    EXPECT_EQ(row.Field(lf::kPackages).trimmed(), S(c.rowPackages));
    if (*c.message == 0) {
        EXPECT_TRUE(Shown().MessageTexts().isEmpty()) << Messages().toStdString();
    } else {
        EXPECT_TRUE(Messages().contains(S(c.message))) << Messages().toStdString();
    }
    // The copies follow the figures, so a second pass sees no change.
    EXPECT_FALSE(c.result
        && (row.Changed(lf::kCarts) || row.Changed(lf::kPackages) || row.Changed(lf::kLayers)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineCartsTest, ::testing::ValuesIn(kCartCases),
    [](const ::testing::TestParamInfo<TCartCase> &info) { return std::string(info.param.name); });

TEST_F(LineDefaultsTest, CartCountsLeaveAPartialLineAndShowNothingWhenAskedSo)
{
    TOrderLineRow partial;
    partial.SetField(lf::kKind, S("D"));
    partial.SetField(lf::kPackages, S("25"));
    TLineCartFigures out;
    EXPECT_TRUE(ComputeLineCarts(m_context, partial, true, true, true, out));
    EXPECT_EQ(partial.Field(lf::kCarts), QString());

    TOrderLineRow row;
    row.SetField(lf::kKind, S("P"));
    row.SetField(lf::kPackages, S("25"));
    row.SetField(lf::kPackagesPerLayer, S("2"));
    row.SetField(lf::kLayersPerCart, S("4"));
    EXPECT_TRUE(ComputeLineCarts(m_context, row, false, false, false, out));
    EXPECT_DOUBLE_EQ(out.packagesPerCart, 5);
    EXPECT_TRUE(Shown().MessageTexts().isEmpty());
    // Without write back the row keeps its carts.
    EXPECT_EQ(row.Field(lf::kCarts), QString());
}

TEST_F(LineDefaultsTest, TheCartCheckOfTheWindowKeepsTheCarts)
{
    m_context.header[of::kSalesMethod] = S("BB ");
    m_context.services.checkCartCount
        = [](const TOrderLineRow &, double carts) { return carts <= 1; };
    TOrderLineRow row;
    row.SetField(lf::kKind, S("P"));
    row.SetField(lf::kPackages, S("16"));
    row.SetField(lf::kPackagesPerLayer, S("2"));
    row.SetField(lf::kLayersPerCart, S("4"));
    TLineCartFigures out;
    ComputeLineCarts(m_context, row, true, true, false, out);
    EXPECT_DOUBLE_EQ(out.carts, 2);
    EXPECT_EQ(row.Field(lf::kCarts), QString());
}

// ---- the sort-characteristic summary ----------------------------------------------

TEST_F(LineDefaultsTest, SummaryHoldsFlagsValuesAndFixedCodesInTheirPositions)
{
    const QString summary = SortSummaryText({ S("J"), S("N"), S(""), S("J") },
        { S("060"), S("A1"), S(""), S("7") }, S("K1"), S("K02"), S("X"), S(""), S("  Z"), S("5"));
    EXPECT_EQ(summary.size(), 28);
    EXPECT_EQ(summary, S("JNNJ060A1    7  K1 K02X Z  5"));
}

// ---- filling a line from a product ----------------------------------------------------

class LineFillTest : public LineDefaultsTest {
protected:
    void AddProduct(int number, const QString &description, std::map<int, QString> fields = {})
    {
        fields[1] = N(number, 7);
        fields[3] = description;
        fields.emplace(31, S("Z") + QString::number(number));
        fields.emplace(39, S("J"));
        Add(S("PROD"), fields);
    }
    TOrderLineRowList OneRow(const char *kind)
    {
        TOrderLineRowList rows;
        TOrderLineRow row;
        row.SetField(lf::kKind, S(kind));
        rows.Rows.push_back(row);
        return rows;
    }
};

TEST_F(LineFillTest, TakesTheProductsFieldsLoadAndTheBuyersOwnRecord)
{
    m_context.header[of::kBuyer] = N(41, 6);
    AddProduct(12, S("Roos rood"),
        { { 2, S("   100") }, { 8, S("060") }, { 9, S("A1 ") }, { 12, S("     0.450") },
            { 20, S("A1") }, { 25, S("2") }, { 119, S("Mooie roos") }, { 123, S("     0.100") } });
    Add(S("PRODBEL"),
        { { 1, N(12, 7) }, { 2, S("575 ") }, { 3, S("060") }, { 4, S("A1 ") }, { 5, S("J") },
            { 6, S("  10") }, { 8, S("  2") }, { 10, S("  4") } });
    Add(S("RELPROD"),
        { { 1, N(41, 6) }, { 2, N(12, 7) }, { 3, S("Roos van de koper") }, { 6, S("   0.500") },
            { 7, S("Eigen opmerking") } });
    Add(S("PRODVG"), { { 1, N(12, 7) }, { 2, N(1, 3) }, { 3, S("A1") }, { 17, S("120") } });
    Add(S("PRODLOC"), { { 1, N(12, 7) }, { 2, N(1, 3) }, { 3, S("VBA   A") }, { 4, S("PL-99") } });
    Add(S("PRODLOC"), { { 1, N(12, 7) }, { 2, N(2, 3) }, { 3, S("FH    N") }, { 4, S("PL-12") } });
    TOrderLineRowList rows = OneRow("P");
    FillLineFromProduct(m_context, rows, 1, S("12"), true);
    ASSERT_EQ(rows.Count(), 1);
    const TOrderLineRow &row = rows.Rows[0];
    EXPECT_EQ(row.Field(lf::kProduct), N(12, 7));
    EXPECT_EQ(row.Field(lf::kProductSearchCode), row.Accepted(lf::kProductSearchCode));
    EXPECT_EQ(row.Field(lf::kDescription).trimmed(), S("Roos van de koper"));
    EXPECT_EQ(row.Field(lf::kUnitPrice).trimmed(), S("0.500"));
    EXPECT_EQ(row.Accepted(lf::kUnitPrice).trimmed(), S("0.450"));
    EXPECT_EQ(row.Field(91).trimmed(), S("0.100"));
    EXPECT_EQ(row.Field(lf::kPackaging).trimmed(), S("575"));
    EXPECT_EQ(row.Field(lf::kUnitsPerPackage).trimmed(), S("10"));
    EXPECT_EQ(row.Field(lf::kPackagesPerLayer).trimmed(), S("2"));
    EXPECT_EQ(row.Field(lf::kLayersPerCart).trimmed(), S("4"));
    EXPECT_EQ(row.Field(lf::kQuality), S("A1"));
    EXPECT_EQ(row.Field(lf::kVatCode), S("2"));
    EXPECT_EQ(row.Field(86).trimmed(), S("Mooie roos"));
    EXPECT_EQ(row.Field(lf::kOrderedByBuyer), S("J"));
    EXPECT_EQ(row.Field(lf::kRemark1).trimmed(), S("Eigen opmerking"));
    EXPECT_EQ(row.Field(lf::kAuctionGroup), S("120"));
    EXPECT_EQ(row.Field(lf::kPhoto), S("PL-12"));
    EXPECT_EQ(row.Field(lf::kSortValue1), S("060"));
    EXPECT_EQ(row.sortSummary.mid(4, 6), S("060A1 "));
}

TEST_F(LineFillTest, TheBuyersPackagingBringsItsOwnLoadAndUnits)
{
    m_context.header[of::kBuyer] = N(41, 6);
    AddProduct(12, S("Roos"), { { 2, S("   100") }, { 8, S("060") }, { 9, S("A1 ") } });
    for (const auto &[packaging, isDefault, pieces, perLayer] :
        { std::tuple { "575 ", "J", "  10", "  2" }, std::tuple { "600 ", "N", "  20", "  3" } }) {
        Add(S("PRODBEL"),
            { { 1, N(12, 7) }, { 2, S(packaging) }, { 3, S("060") }, { 4, S("A1 ") },
                { 5, S(isDefault) }, { 6, S(pieces) }, { 8, S(perLayer) }, { 10, S("  4") } });
    }
    Add(S("RELPROD"), { { 1, N(41, 6) }, { 2, N(12, 7) }, { 4, S("600") } });
    TOrderLineRowList rows = OneRow("P");
    FillLineFromProduct(m_context, rows, 1, S("12"), false);
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackaging).trimmed(), S("600"));
    EXPECT_EQ(rows.Rows[0].Field(lf::kUnitsPerPackage).trimmed(), S("20"));
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackagesPerLayer).trimmed(), S("3"));
    // The price and description of the product stay: the record has none.
    EXPECT_EQ(rows.Rows[0].Field(lf::kDescription).trimmed(), S("Roos"));

    Add(S("RELPROD"), { { 1, N(42, 6) }, { 2, N(12, 7) }, { 4, S("600") }, { 5, S("  25") } });
    m_context.header[of::kBuyer] = N(42, 6);
    rows = OneRow("P");
    FillLineFromProduct(m_context, rows, 1, S("12"), false);
    EXPECT_EQ(rows.Rows[0].Field(lf::kUnitsPerPackage).trimmed(), S("25"));
}

TEST_F(LineFillTest, LoadingSortValuesComeFromTheLineOrElseTheProduct)
{
    AddProduct(12, S("Roos"), { { 8, S("060") }, { 9, S("A1 ") } });
    TOrderLineRow row;
    row.SetField(lf::kSortValue1, S("070"));
    row.SetField(lf::kSortValue1 + 1, S("B2 "));
    QString first, second;
    GetLineLoadingSortValues(m_context, N(12, 7), first, second, row);
    EXPECT_EQ(first + second, S("060A1 ")); // no summary: the product's own
    row.sortSummary = S("NNNN070B2 ");
    GetLineLoadingSortValues(m_context, N(12, 7), first, second, row);
    EXPECT_EQ(first + second, S("070B2 "));
}

TEST_F(LineFillTest, ReportsAProductWithoutVbnCodeExceptOnInvoicesAndPartialLines)
{
    AddProduct(13, S("Zonder VBN"));
    struct {
        const char *salesMethod, *kind;
        bool shown;
    } cases[] = { { "KLK", "P", true }, { "FAC", "P", false }, { "KLK", "D", false } };
    for (const auto &c : cases) {
        Shown().Clear();
        m_context.header[of::kSalesMethod] = S(c.salesMethod);
        TOrderLineRowList rows = OneRow(c.kind);
        FillLineFromProduct(m_context, rows, 1, S("13"), false);
        EXPECT_EQ(
            Messages().contains(S("Fout: Geen VBN-nummer ingesteld bij dit product.")), c.shown)
            << c.salesMethod << c.kind;
    }
}

TEST_F(LineFillTest, AnUnknownProductLeavesTheLineAndADeliveryLotGetsItsRemark)
{
    TOrderLineRowList rows = OneRow("P");
    rows.Rows[0].SetField(lf::kDescription, S("Oud"));
    FillLineFromProduct(m_context, rows, 1, S("999"), true);
    EXPECT_EQ(rows.Rows[0].Field(lf::kDescription), S("Oud"));
    EXPECT_EQ(rows.Rows[0].Field(lf::kProduct), QString());

    AddProduct(14, S("Lot"), { { 2, S("   100") } });
    m_context.header[of::kSalesMethod] = S("DV ");
    rows = OneRow("L");
    FillLineFromProduct(m_context, rows, 1, S("14"), true);
    EXPECT_EQ(rows.Rows[0].Field(lf::kRemark1), S("DC-Leverpartij"));
}

TEST_F(LineFillTest, ACompositionAddsItsComponentsAsPartialLinesInStoredOrder)
{
    AddProduct(20, S("Boeket"), { { 2, S("   100") }, { 36, S("  3") } });
    AddProduct(21, S("Roos"), { { 2, S("   100") } });
    AddProduct(22, S("Gerbera"), { { 2, S("   100") } });
    AddProduct(23, S("Groen"), { { 2, S("   100") } });
    const std::tuple<int, const char *, const char *, const char *> parts[]
        = { { 21, "       5", "     0.300", "L" }, { 22, "       3", "     0.250", "L" },
              { 23, "       2", "     0.100", "O" } };
    for (const auto &[component, units, price, kind] : parts) {
        Add(S("PRDSS"),
            { { 1, N(20, 7) }, { 2, N(component, 7) }, { 4, S(units) }, { 6, S(price) },
                { 7, S(kind) } });
    }
    TOrderLineRowList rows = OneRow("P");
    TOrderLineRow next;
    next.SetField(lf::kKind, S("P"));
    next.SetField(lf::kDescription, S("Volgende regel"));
    rows.Rows.push_back(next);

    FillLineFromProduct(m_context, rows, 1, S("20"), true);
    ASSERT_EQ(rows.Count(), 5);
    EXPECT_EQ(rows.Rows[0].Field(lf::kDelivery), S("D"));
    EXPECT_EQ(rows.Rows[0].Field(lf::kComposition), S("M"));
    const char *expected[][3]
        = { { "Roos", "5", "0.300" }, { "Gerbera", "3", "0.250" }, { "Groen", "2", "0.100" } };
    for (int i = 0; i < 3; ++i) {
        const TOrderLineRow &part = rows.Rows[std::size_t(i + 1)];
        EXPECT_EQ(part.Kind(), S("D"));
        EXPECT_EQ(part.Field(lf::kComposition), S("M"));
        EXPECT_EQ(part.Field(lf::kDescription).trimmed(), S(expected[i][0]));
        EXPECT_EQ(part.Field(lf::kUnitsPerPackage).trimmed(), S(expected[i][1]));
        EXPECT_EQ(part.Field(lf::kUnitPrice).trimmed(), S(expected[i][2]));
    }
    EXPECT_EQ(rows.Rows[4].Field(lf::kDescription), S("Volgende regel"));

    // Without expansion the head line stays alone.
    TOrderLineRowList single = OneRow("P");
    FillLineFromProduct(m_context, single, 1, S("20"), false);
    EXPECT_EQ(single.Count(), 1);
    EXPECT_EQ(single.Rows[0].Field(lf::kDelivery), QString());
}

// ---- templates -------------------------------------------------------------------------

class LineTemplateTest : public LineDefaultsTest {
protected:
    void SetUp() override
    {
        LineDefaultsTest::SetUp();
        AddProduct(12, S("Roos"));
        AddOrder(7,
            { { of::kIsTemplate, S("J") }, { of::kTemplateCompany, S("J001") },
                { of::kAuctionCentre, S("FH    N") }, { of::kCompanyLocation, S("    1") },
                { of::kCartType, S("001") } });
        AddLine(7, 1,
            { { lf::kProduct, N(12, 7) }, { lf::kProductSearchCode, S("ROOS") },
                { lf::kDescription, S("Roos") }, { lf::kPackages, S("     16") },
                { lf::kCarts, S("  2") }, { lf::kLetterNumber, S("123456") },
                { lf::kSendStatus, S("V") }, { lf::kTemplateLine, S("    41") },
                { lf::kPackaging, S("575") }, { lf::kPackagesPerLayer, S("  8") },
                { lf::kLayersPerCart, S("  1") } });
        AddLine(7, 2,
            { { lf::kProduct, N(99, 7) }, { lf::kDescription, S("Weg") },
                { lf::kCarts, S("  1") } });
        m_context.header[of::kTemplateNumber] = N(7, 6);
        m_context.header[of::kCompanyLocation] = S("    1");
    }
    void AddProduct(int number, const QString &description)
    {
        Add(S("PROD"), { { 1, N(number, 7) }, { 3, description }, { 39, S("J") } });
    }
};

TEST_F(LineTemplateTest, InsertedLinesTakeRunningCartNumbersAndLoseTheirLetterData)
{
    TOrderLineRowList rows;
    TOrderLineRow existing;
    existing.SetField(lf::kKind, S("P"));
    existing.SetField(lf::kDescription, S("Bestaand"));
    existing.SetField(lf::kFirstCart, S("4"));
    existing.SetField(lf::kCarts, S("  3"));
    rows.Rows.push_back(existing);

    const auto inserted = InsertChosenTemplateLines(m_context, rows, 1, { S("1"), S("2") });
    ASSERT_EQ(inserted.size(), 2u);
    ASSERT_EQ(rows.Count(), 3);
    const TOrderLineRow &first = rows.Rows[0];
    EXPECT_EQ(first.Field(lf::kOrderKey), S("001     8"));
    EXPECT_EQ(first.Field(lf::kLineNumber), QString());
    EXPECT_EQ(first.Field(lf::kPosition), QString());
    EXPECT_EQ(first.Field(lf::kProduct).trimmed(), S("12"));
    EXPECT_EQ(first.Field(lf::kFirstCart), S("7"));
    EXPECT_EQ(first.Field(lf::kLetterNumber), S(" "));
    EXPECT_EQ(first.Field(lf::kSendStatus), QString());
    EXPECT_EQ(first.Accepted(lf::kPackages), first.Field(lf::kPackages));
    // The removed product is copied without product.
    EXPECT_EQ(rows.Rows[1].Field(lf::kProduct), QString());
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), S("9"));
    EXPECT_EQ(rows.Rows[2].Field(lf::kDescription), S("Bestaand"));
    EXPECT_EQ(inserted[0].templateLineNumber, N(1, 3));
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
}

TEST_F(LineTemplateTest, AnotherCartTypeAsksFirst)
{
    m_context.header[of::kCartType] = S("002");
    TOrderLineRowList rows;
    Shown().AddAnswers({ 1 });
    EXPECT_TRUE(InsertChosenTemplateLines(m_context, rows, 1, { S("1") }).empty());
    EXPECT_EQ(rows.Count(), 0);
    Shown().AddAnswers({ 2 });
    Add(S("PRODBEL"),
        { { 1, N(12, 7) }, { 2, S("575 ") }, { 6, S("  10") }, { 7, S("  3") }, { 9, S("  6") } });
    ASSERT_EQ(InsertChosenTemplateLines(m_context, rows, 1, { S("1") }).size(), 1u);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    // The standard load of the order's cart type replaces the template's.
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackagesPerLayer).trimmed(), S("3"));
    EXPECT_EQ(rows.Rows[0].Field(lf::kLayersPerCart).trimmed(), S("6"));
    EXPECT_EQ(rows.Rows[0].Accepted(lf::kLayersPerCart).trimmed(), S("6"));

    // With equal cart types the template's own load stays.
    m_context.header[of::kCartType] = S("001");
    TOrderLineRowList same;
    ASSERT_EQ(InsertChosenTemplateLines(m_context, same, 1, { S("1") }).size(), 1u);
    EXPECT_EQ(same.Rows[0].Field(lf::kPackagesPerLayer).trimmed(), S("8"));
}

TEST_F(LineTemplateTest, FinishingCopiesTheSortValuesAndClearsTheCartNumber)
{
    Add(S("ORDSORT"),
        { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, S("S20") },
            { 5, S("060") } });
    TOrderLineRowList rows;
    const auto inserted = InsertChosenTemplateLines(m_context, rows, 1, { S("1") });
    ASSERT_EQ(inserted.size(), 1u);
    rows.Rows[0].SetField(lf::kLineNumber, N(5, 3));
    FinishInsertedTemplateLines(m_context, rows, inserted);
    EXPECT_EQ(rows.Rows[0].Field(lf::kFirstCart), QString());
    EXPECT_EQ(Row(S("ORDSORT"), { S("001     8"), N(5, 3), S("S20") }, { 5 }), S("060"));

    m_context.keepTemplateCartNumbers = true;
    rows.Rows[0].SetField(lf::kFirstCart, S("3"));
    FinishInsertedTemplateLines(m_context, rows, inserted);
    EXPECT_EQ(rows.Rows[0].Field(lf::kFirstCart), S("3"));
}

TEST_F(LineTemplateTest, CopyByNumberFindsTheTemplateOfTheSameCentreLocationAndCartType)
{
    TOrderLineRow row;
    CopyTemplateLineByNumber(m_context, row, S("41"));
    EXPECT_EQ(row.Field(lf::kDescription).trimmed(), S("Roos"));
    EXPECT_EQ(row.Field(lf::kFirstCart), QString());

    m_context.header[of::kCartType] = S("002");
    TOrderLineRow other;
    CopyTemplateLineByNumber(m_context, other, S("41"));
    EXPECT_EQ(other.Field(lf::kDescription), QString());
    EXPECT_TRUE(Logged().join(S("\n")).contains(
        S("Sjabloonregel niet gevonden [Veiling FH    N - Bedrijfslocatie     1 - Kartype 002]")));
}

TEST_F(LineTemplateTest, ThePickWritesTheActiveLinesOfThisWorkstationOnly)
{
    m_context.workstation = 3;
    Add(S("SBLNRSEL"), { { 1, N(3, 6) }, { 2, N(9, 3) }, { 14, S("Oude keuze") } });
    Add(S("SBLNRSEL"), { { 1, N(4, 6) }, { 2, N(1, 3) }, { 14, S("Ander station") } });
    int written = -1;
    ASSERT_TRUE(PrepareTemplatePick(m_context, written));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(
        Row(S("SBLNRSEL"), { N(3, 6), N(1, 3) }, { 3, 4, 6, 10, 14 }), S("1|12|ROOS|16|Roos"));
    EXPECT_EQ(Row(S("SBLNRSEL"), { N(3, 6), N(9, 3) }, { 14 }), S("<none>"));
    EXPECT_EQ(Row(S("SBLNRSEL"), { N(4, 6), N(1, 3) }, { 14 }), S("Ander station"));

    m_context.header[of::kTemplateNumber].clear();
    EXPECT_FALSE(PrepareTemplatePick(m_context, written));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Messages(), S("Geen sjabloon gekozen in de order-kop"));
}

TEST_F(LineTemplateTest, LastCartNumberIsTheEndOfTheHighestLine)
{
    TOrderLineRowList rows;
    EXPECT_EQ(LastCartNumber(rows), 0);
    for (const auto &[first, carts] :
        { std::pair { "3", "2" }, std::pair { "10", "4" }, std::pair { "", "9" } }) {
        TOrderLineRow row;
        row.SetField(lf::kFirstCart, S(first));
        row.SetField(lf::kCarts, S(carts));
        rows.Rows.push_back(row);
    }
    EXPECT_EQ(LastCartNumber(rows), 13);
}

} // namespace
