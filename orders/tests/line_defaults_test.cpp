// The line defaults of the lines window: the cart counts of one line (the
// switch combinations, equal loading, the cart limits and the sample lot),
// the fill from a product with its composition, and the template copies.

#include "orders/line_defaults.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;
namespace lf = order_line_fields;
namespace of = order_fields;

namespace {

// Holds the order context the line routines work with. The set-up describes order 8 of company
// 001, a clock sale at FH with cart type 001, and a test changes just the header fields it is
// about.
class LineDefaultsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        m_context.header[of::kCompany] = u"001"_s;
        m_context.header[of::kOrderNumber] = N(8, 6);
        m_context.header[of::kAuctionCentre] = u"FH    N"_s;
        m_context.header[of::kSalesMethod] = u"KLK"_s;
        m_context.header[of::kCartType] = u"001"_s;
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    QString Messages() { return Shown().MessageTexts().join(u"\n"_s); }

    TOrderLineContext m_context;
};

// ---- cart counts -------------------------------------------------------------

struct TCartCase {
    // Becomes part of the test's name, so it must be unique and hold only letters and digits.
    const char *name;
    const char *salesMethod;
    const char *auction; // first 6 of OVCNT
    // Copied to cartsFirst, spreadEvenly and cartCapacityCheckOff of the context.
    bool cartsFirst, spreadEvenly, capacityOff;
    const char *kind;
    // ORTFU, ORAFL, ORALK, ORALAAG, ORAKAR as typed, then which of them
    // differ from their last-accepted copies ("T" packages, "L" loading,
    // "C" carts).
    int packages, perLayer, layersPerCart, layers, carts;
    const char *changed;
    // Has the carts worked out even when no figure differs from its accepted copy.
    bool force;
    // Expected.
    bool result;
    // Compared in this order with packagesPerCart, carts, layers, lastCartPackages and
    // extraLayers. For 10 packages at 2 a layer and 4 layers these are 8, 2, 3, 2 and 3: the full
    // cart has three layers beyond its first, the last cart with 2 packages has none.
    double Q, C, N, R, extra;
    // Can differ from the computed carts: a typed 0 puts everything on one cart in the figures,
    // while the row's field stays empty.
    const char *rowCarts; // ORAKAR after the call, trimmed
    const char *rowPackages; // ORTFU after the call, trimmed
    const char *message; // a part of the message shown, "" for none
};

// The rows are filled by position, so a member added to TCartCase shifts every row. Neighbouring
// rows often differ in one input to show a limit: 800 packages make 100 carts, refused for KLK and
// accepted for BOX, and a sample lot of two carts is refused at FH but accepted at VBA. With 23
// packages on the clock no equal load between 1 and 8 divides the number, which leaves 23 carts of
// one.
const TCartCase kCartCases[] = {
    // ORALAAG counts the layers beyond the first of each cart: 40 packages
    // at 4 a layer fill one cart of 10 layers, 9 beyond its first; 60 at 6
    // the same. 60 at 4 take a full cart (9) and one of 5 layers (4).
    { "FortyAtFourALayerIsNineLayers", "BB ", "FH    ", false, false, false, "P", 40, 4, 10, 0, 0,
        "T", false, true, 40, 1, 9, 0, 9, "1", "40", "" },
    { "SixtyAtSixALayerIsNineLayers", "BB ", "FH    ", false, false, false, "P", 60, 6, 10, 0, 0,
        "T", false, true, 60, 1, 9, 0, 9, "1", "60", "" },
    { "SixtyAtFourALayerIsThirteenOnTwoCarts", "BB ", "FH    ", false, false, false, "P", 60, 4, 10,
        0, 0, "T", false, true, 40, 2, 13, 20, 9, "2", "60", "" },
    { "ClockFortyAtFourALayerIsNineLayers", "KLK", "FH    ", false, false, false, "P", 40, 4, 10, 0,
        0, "T", false, true, 40, 1, 9, 0, 9, "1", "40", "" },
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

// Joins the context of the fixture with the table of cases, so the test body runs once for each
// row.
class LineCartsTest : public LineDefaultsTest, public ::testing::WithParamInterface<TCartCase> { };

TEST_P(LineCartsTest, ComputesTheCartsOfOneLine)
{
    const TCartCase &c = GetParam();
    m_context.header[of::kSalesMethod] = QString::fromUtf8(c.salesMethod);
    // The case holds the six-character auction code; the location letter completes the header
    // field.
    m_context.header[of::kAuctionCentre] = QString::fromUtf8(c.auction) + u"N"_s;
    m_context.cartsFirst = c.cartsFirst;
    m_context.spreadEvenly = c.spreadEvenly;
    m_context.cartCapacityCheckOff = c.capacityOff;

    TOrderLineRow row;
    row.SetField(lf::kKind, QString::fromUtf8(c.kind));
    row.SetField(lf::kDescription, u"Roos"_s);
    const std::pair<int, int> typed[] = { { lf::kPackages, c.packages },
        { lf::kPackagesPerLayer, c.perLayer }, { lf::kLayersPerCart, c.layersPerCart },
        { lf::kLayers, c.layers }, { lf::kCarts, c.carts } };
    // First every figure is made equal to its accepted copy. The letters in changed then spoil
    // single copies, which makes exactly those figures look newly typed.
    for (const auto &[field, value] : typed) {
        row.SetField(field, OrderLineNumberText(field, value, 0));
        row.Accept(field);
    }
    const QString changed = QString::fromUtf8(c.changed);
    if (changed.contains(QLatin1Char('T'))) {
        // Any value other than the typed one will do. A new case with T should not have 1 package,
        // nor one with C 7 carts, or the figure would look unchanged.
        row.SetAccepted(lf::kPackages, u"1"_s);
    }
    if (changed.contains(QLatin1Char('L'))) {
        row.SetAccepted(lf::kPackagesPerLayer, u"9"_s);
    }
    if (changed.contains(QLatin1Char('C'))) {
        row.SetAccepted(lf::kCarts, u"7"_s);
    }

    TLineCartFigures out;
    // The two switches have the row written and messages shown; a later test turns both off.
    EXPECT_EQ(ComputeLineCarts(m_context, row, true, true, c.force, out), c.result);
    EXPECT_DOUBLE_EQ(out.packagesPerCart, c.Q);
    EXPECT_DOUBLE_EQ(out.carts, c.C);
    EXPECT_DOUBLE_EQ(out.layers, c.N);
    EXPECT_DOUBLE_EQ(out.lastCartPackages, c.R);
    EXPECT_DOUBLE_EQ(out.extraLayers, c.extra);
    EXPECT_EQ(row.Field(lf::kCarts).trimmed(), QString::fromUtf8(c.rowCarts));
    EXPECT_EQ(row.Field(lf::kPackages).trimmed(), QString::fromUtf8(c.rowPackages));
    // An empty text is a check too: no message at all may appear, not just none that the case
    // expects.
    if (*c.message == 0) {
        EXPECT_TRUE(Shown().MessageTexts().isEmpty()) << Messages().toStdString();
    } else {
        EXPECT_TRUE(Messages().contains(QString::fromUtf8(c.message))) << Messages().toStdString();
    }
    // The copies follow the figures, so a second pass sees no change.
    EXPECT_FALSE(c.result
        && (row.Changed(lf::kCarts) || row.Changed(lf::kPackages) || row.Changed(lf::kLayers)));
}

// The generator takes the name from the case, so a failure is reported by that name and not by an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, LineCartsTest, ::testing::ValuesIn(kCartCases),
    [](const ::testing::TestParamInfo<TCartCase> &info) { return std::string(info.param.name); });

TEST_F(LineDefaultsTest, CartCountsLeaveAPartialLineAndShowNothingWhenAskedSo)
{
    TOrderLineRow partial;
    partial.SetField(lf::kKind, u"D"_s);
    partial.SetField(lf::kPackages, u"25"_s);
    TLineCartFigures out;
    // A partial line of kind D has no carts of its own. The call succeeds and leaves the row
    // alone, even with force on.
    EXPECT_TRUE(ComputeLineCarts(m_context, partial, true, true, true, out));
    EXPECT_EQ(partial.Field(lf::kCarts), QString());

    TOrderLineRow row;
    row.SetField(lf::kKind, u"P"_s);
    row.SetField(lf::kPackages, u"25"_s);
    row.SetField(lf::kPackagesPerLayer, u"2"_s);
    row.SetField(lf::kLayersPerCart, u"4"_s);
    EXPECT_TRUE(ComputeLineCarts(m_context, row, false, false, false, out));
    // The figures still hold the adjusted load: 8 a cart goes down to 5, because 25 packages
    // divide evenly by 5. The message that goes with this adjustment is held back.
    EXPECT_DOUBLE_EQ(out.packagesPerCart, 5);
    EXPECT_TRUE(Shown().MessageTexts().isEmpty());
    // Without write back the row keeps its carts.
    EXPECT_EQ(row.Field(lf::kCarts), QString());
}

TEST_F(LineDefaultsTest, TheCartCheckOfTheWindowKeepsTheCarts)
{
    m_context.header[of::kSalesMethod] = u"BB "_s;
    // Stands in for the window's check and accepts one cart at most. The 16 packages at 8 a cart
    // need two.
    m_context.services.checkCartCount
        = [](const TOrderLineRow &, double carts) { return carts <= 1; };
    TOrderLineRow row;
    row.SetField(lf::kKind, u"P"_s);
    row.SetField(lf::kPackages, u"16"_s);
    row.SetField(lf::kPackagesPerLayer, u"2"_s);
    row.SetField(lf::kLayersPerCart, u"4"_s);
    TLineCartFigures out;
    ComputeLineCarts(m_context, row, true, true, false, out);
    // The figures give the computed two carts although the check refused them; the refusal shows
    // in the row, which is not written.
    EXPECT_DOUBLE_EQ(out.carts, 2);
    EXPECT_EQ(row.Field(lf::kCarts), QString());
}

// ---- the sort-characteristic summary ----------------------------------------------

TEST_F(LineDefaultsTest, SummaryHoldsFlagsValuesAndFixedCodesInTheirPositions)
{
    // Four flags, four values of three characters, two codes of three and six more positions make
    // 28. An empty flag becomes N, A1 is filled up with a blank, an empty value keeps its three
    // positions, and the blanks before the Z are dropped.
    const QString summary = SortSummaryText({ u"J"_s, u"N"_s, u""_s, u"J"_s },
        { u"060"_s, u"A1"_s, u""_s, u"7"_s }, u"K1"_s, u"K02"_s, u"X"_s, u""_s, u"  Z"_s, u"5"_s);
    EXPECT_EQ(summary.size(), 28);
    EXPECT_EQ(summary, u"JNNJ060A1    7  K1 K02X Z  5"_s);
}

// ---- filling a line from a product ----------------------------------------------------

class LineFillTest : public LineDefaultsTest {
protected:
    // Number and description overwrite what is in the map, while fields 31 and 39 are defaults a
    // test can replace. Field 2, the VBN code, has no default: leaving it out brings up the
    // message about it.
    void AddProduct(int number, const QString &description, std::map<int, QString> fields = {})
    {
        fields[1] = N(number, 7);
        fields[3] = description;
        fields.emplace(31, u"Z"_s + QString::number(number));
        fields.emplace(39, u"J"_s);
        Add(u"PROD"_s, fields);
    }
    // A list with one row that has nothing but its kind, so whatever else it holds after a fill
    // came from the product.
    TOrderLineRowList OneRow(const char *kind)
    {
        TOrderLineRowList rows;
        TOrderLineRow row;
        row.SetField(lf::kKind, QString::fromUtf8(kind));
        rows.Rows.push_back(row);
        return rows;
    }
};

// The values come in layers: first the product, then the packaging record that fits its sort
// values, then the buyer's own record. The numbers differ between the records, so each expectation
// shows which one had the last word.
TEST_F(LineFillTest, TakesTheProductsFieldsLoadAndTheBuyersOwnRecord)
{
    m_context.header[of::kBuyer] = N(41, 6);
    AddProduct(12, u"Roos rood"_s,
        { { 2, u"   100"_s }, { 8, u"060"_s }, { 9, u"A1 "_s }, { 12, u"     0.450"_s },
            { 20, u"A1"_s }, { 25, u"2"_s }, { 119, u"Mooie roos"_s }, { 123, u"     0.100"_s } });
    // Fields 3 and 4 repeat the product's sort values 060 and A1, and the J in field 5 marks the
    // default packaging.
    Add(u"PRODBEL"_s,
        { { 1, N(12, 7) }, { 2, u"575 "_s }, { 3, u"060"_s }, { 4, u"A1 "_s }, { 5, u"J"_s },
            { 6, u"  10"_s }, { 8, u"  2"_s }, { 10, u"  4"_s } });
    Add(u"RELPROD"_s,
        { { 1, N(41, 6) }, { 2, N(12, 7) }, { 3, u"Roos van de koper"_s }, { 6, u"   0.500"_s },
            { 7, u"Eigen opmerking"_s } });
    Add(u"PRODVG"_s, { { 1, N(12, 7) }, { 2, N(1, 3) }, { 3, u"A1"_s }, { 17, u"120"_s } });
    // Two photo records for one product. The order's auction centre FH N decides, so the second is
    // taken although the first comes earlier.
    Add(u"PRODLOC"_s, { { 1, N(12, 7) }, { 2, N(1, 3) }, { 3, u"VBA   A"_s }, { 4, u"PL-99"_s } });
    Add(u"PRODLOC"_s, { { 1, N(12, 7) }, { 2, N(2, 3) }, { 3, u"FH    N"_s }, { 4, u"PL-12"_s } });
    TOrderLineRowList rows = OneRow("P");
    // Rows are counted from 1. The last argument says whether a composition is expanded.
    FillLineFromProduct(m_context, rows, 1, u"12"_s, true);
    ASSERT_EQ(rows.Count(), 1);
    const TOrderLineRow &row = rows.Rows[0];
    // The line keeps the product number one position wider than the product table does, 8 against
    // 7.
    EXPECT_EQ(row.Field(lf::kProduct), N(12, 8));
    EXPECT_EQ(row.Field(lf::kProductSearchCode), row.Accepted(lf::kProductSearchCode));
    EXPECT_EQ(row.Field(lf::kDescription).trimmed(), u"Roos van de koper"_s);
    EXPECT_EQ(row.Field(lf::kUnitPrice).trimmed(), u"0.500"_s);
    // The accepted copy keeps the product's price of 0.450 while the row shows the buyer's 0.500.
    EXPECT_EQ(row.Accepted(lf::kUnitPrice).trimmed(), u"0.450"_s);
    EXPECT_EQ(row.Field(91).trimmed(), u"0.100"_s);
    EXPECT_EQ(row.Field(lf::kPackaging).trimmed(), u"575"_s);
    EXPECT_EQ(row.Field(lf::kUnitsPerPackage).trimmed(), u"10"_s);
    EXPECT_EQ(row.Field(lf::kPackagesPerLayer).trimmed(), u"2"_s);
    EXPECT_EQ(row.Field(lf::kLayersPerCart).trimmed(), u"4"_s);
    EXPECT_EQ(row.Field(lf::kQuality), u"A1"_s);
    EXPECT_EQ(row.Field(lf::kVatCode), u"2"_s);
    EXPECT_EQ(row.Field(86).trimmed(), u"Mooie roos"_s);
    EXPECT_EQ(row.Field(lf::kOrderedByBuyer), u"J"_s);
    EXPECT_EQ(row.Field(lf::kRemark1).trimmed(), u"Eigen opmerking"_s);
    EXPECT_EQ(row.Field(lf::kAuctionGroup), u"120"_s);
    EXPECT_EQ(row.Field(lf::kPhoto), u"PL-12"_s);
    EXPECT_EQ(row.Field(lf::kSortValue1), u"060"_s);
    // The four flags come first in the summary, so the first two sort values start at position 4.
    EXPECT_EQ(row.sortSummary.mid(4, 6), u"060A1 "_s);
}

TEST_F(LineFillTest, TheBuyersPackagingBringsItsOwnLoadAndUnits)
{
    m_context.header[of::kBuyer] = N(41, 6);
    AddProduct(12, u"Roos"_s, { { 2, u"   100"_s }, { 8, u"060"_s }, { 9, u"A1 "_s } });
    for (const auto &[packaging, isDefault, pieces, perLayer] :
        { std::tuple { "575 ", "J", "  10", "  2" }, std::tuple { "600 ", "N", "  20", "  3" } }) {
        Add(u"PRODBEL"_s,
            { { 1, N(12, 7) }, { 2, QString::fromUtf8(packaging) }, { 3, u"060"_s }, { 4, u"A1 "_s },
                { 5, QString::fromUtf8(isDefault) }, { 6, QString::fromUtf8(pieces) }, { 8, QString::fromUtf8(perLayer) }, { 10, u"  4"_s } });
    }
    // The buyer's record names packaging 600, which is not the default. The load and units must
    // come from the record of 600, giving 20 and 3 instead of 10 and 2.
    Add(u"RELPROD"_s, { { 1, N(41, 6) }, { 2, N(12, 7) }, { 4, u"600"_s } });
    TOrderLineRowList rows = OneRow("P");
    FillLineFromProduct(m_context, rows, 1, u"12"_s, false);
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackaging).trimmed(), u"600"_s);
    EXPECT_EQ(rows.Rows[0].Field(lf::kUnitsPerPackage).trimmed(), u"20"_s);
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackagesPerLayer).trimmed(), u"3"_s);
    // The price and description of the product stay: the record has none.
    EXPECT_EQ(rows.Rows[0].Field(lf::kDescription).trimmed(), u"Roos"_s);

    // This buyer also has a number of units in field 5, which goes before the 20 of the packaging
    // record.
    Add(u"RELPROD"_s, { { 1, N(42, 6) }, { 2, N(12, 7) }, { 4, u"600"_s }, { 5, u"  25"_s } });
    m_context.header[of::kBuyer] = N(42, 6);
    rows = OneRow("P");
    FillLineFromProduct(m_context, rows, 1, u"12"_s, false);
    EXPECT_EQ(rows.Rows[0].Field(lf::kUnitsPerPackage).trimmed(), u"25"_s);
}

TEST_F(LineFillTest, LoadingSortValuesComeFromTheLineOrElseTheProduct)
{
    AddProduct(12, u"Roos"_s, { { 8, u"060"_s }, { 9, u"A1 "_s } });
    TOrderLineRow row;
    row.SetField(lf::kSortValue1, u"070"_s);
    // The sort values lie in consecutive fields, so adding 1 gives the second.
    row.SetField(lf::kSortValue1 + 1, u"B2 "_s);
    QString first, second;
    GetLineLoadingSortValues(m_context, N(12, 7), first, second, row);
    EXPECT_EQ(first + second, u"060A1 "_s); // no summary: the product's own
    // A filled summary shows that the line's sort values were set. From then on 070 and B2 count,
    // and the product's values no longer do.
    row.sortSummary = u"NNNN070B2 "_s;
    GetLineLoadingSortValues(m_context, N(12, 7), first, second, row);
    EXPECT_EQ(first + second, u"070B2 "_s);
}

// The message depends on the sales method and the kind of line together: the first case shows it,
// and each of the other two changes one of these and silences it.
TEST_F(LineFillTest, ReportsAProductWithoutVbnCodeExceptOnInvoicesAndPartialLines)
{
    AddProduct(13, u"Zonder VBN"_s);
    struct {
        const char *salesMethod, *kind;
        bool shown;
    } cases[] = { { "KLK", "P", true }, { "FAC", "P", false }, { "KLK", "D", false } };
    for (const auto &c : cases) {
        // Earlier messages would otherwise count for the next case.
        Shown().Clear();
        m_context.header[of::kSalesMethod] = QString::fromUtf8(c.salesMethod);
        TOrderLineRowList rows = OneRow(c.kind);
        FillLineFromProduct(m_context, rows, 1, u"13"_s, false);
        EXPECT_EQ(
            Messages().contains(u"Fout: Geen VBN-nummer ingesteld bij dit product."_s), c.shown)
            << c.salesMethod << c.kind;
    }
}

TEST_F(LineFillTest, AnUnknownProductLeavesTheLineAndADeliveryLotGetsItsRemark)
{
    TOrderLineRowList rows = OneRow("P");
    rows.Rows[0].SetField(lf::kDescription, u"Oud"_s);
    // A product that is not found changes nothing: the old description stays and no product number
    // is set.
    FillLineFromProduct(m_context, rows, 1, u"999"_s, true);
    EXPECT_EQ(rows.Rows[0].Field(lf::kDescription), u"Oud"_s);
    EXPECT_EQ(rows.Rows[0].Field(lf::kProduct), QString());

    AddProduct(14, u"Lot"_s, { { 2, u"   100"_s } });
    m_context.header[of::kSalesMethod] = u"DV "_s;
    rows = OneRow("L");
    FillLineFromProduct(m_context, rows, 1, u"14"_s, true);
    // This remark comes from the combination of sales method DV and kind L, not from the product.
    EXPECT_EQ(rows.Rows[0].Field(lf::kRemark1), u"DC-Leverpartij"_s);
}

// The components go directly below the head line and push the next line down. Units and price come
// from the composition record, not from the product of the component.
TEST_F(LineFillTest, ACompositionAddsItsComponentsAsPartialLinesInStoredOrder)
{
    AddProduct(20, u"Boeket"_s, { { 2, u"   100"_s }, { 36, u"  3"_s } });
    AddProduct(21, u"Roos"_s, { { 2, u"   100"_s } });
    AddProduct(22, u"Gerbera"_s, { { 2, u"   100"_s } });
    AddProduct(23, u"Groen"_s, { { 2, u"   100"_s } });
    const std::tuple<int, const char *, const char *, const char *> parts[]
        = { { 21, "       5", "     0.300", "L" }, { 22, "       3", "     0.250", "L" },
              { 23, "       2", "     0.100", "O" } };
    for (const auto &[component, units, price, kind] : parts) {
        Add(u"PRDSS"_s,
            { { 1, N(20, 7) }, { 2, N(component, 7) }, { 4, QString::fromUtf8(units) }, { 6, QString::fromUtf8(price) },
                { 7, QString::fromUtf8(kind) } });
    }
    // The second row marks the place behind the insertion; it must end up as the last row.
    TOrderLineRowList rows = OneRow("P");
    TOrderLineRow next;
    next.SetField(lf::kKind, u"P"_s);
    next.SetField(lf::kDescription, u"Volgende regel"_s);
    rows.Rows.push_back(next);

    FillLineFromProduct(m_context, rows, 1, u"20"_s, true);
    // One head line, three components and the line that followed make five. The check has to stop
    // the test here, because the rows are indexed up to 4 below.
    ASSERT_EQ(rows.Count(), 5);
    // Expanding also changes the head line: it gets delivery D and the composition mark M that its
    // parts carry as well.
    EXPECT_EQ(rows.Rows[0].Field(lf::kDelivery), u"D"_s);
    EXPECT_EQ(rows.Rows[0].Field(lf::kComposition), u"M"_s);
    const char *expected[][3]
        = { { "Roos", "5", "0.300" }, { "Gerbera", "3", "0.250" }, { "Groen", "2", "0.100" } };
    for (int i = 0; i < 3; ++i) {
        const TOrderLineRow &part = rows.Rows[std::size_t(i + 1)];
        EXPECT_EQ(part.Kind(), u"D"_s);
        EXPECT_EQ(part.Field(lf::kComposition), u"M"_s);
        EXPECT_EQ(part.Field(lf::kDescription).trimmed(), QString::fromUtf8(expected[i][0]));
        EXPECT_EQ(part.Field(lf::kUnitsPerPackage).trimmed(), QString::fromUtf8(expected[i][1]));
        EXPECT_EQ(part.Field(lf::kUnitPrice).trimmed(), QString::fromUtf8(expected[i][2]));
    }
    EXPECT_EQ(rows.Rows[4].Field(lf::kDescription), u"Volgende regel"_s);

    // Without expansion the head line stays alone.
    TOrderLineRowList single = OneRow("P");
    FillLineFromProduct(m_context, single, 1, u"20"_s, false);
    EXPECT_EQ(single.Count(), 1);
    // The delivery field stays empty too, so the mark belongs to the expansion and not to the
    // product.
    EXPECT_EQ(single.Rows[0].Field(lf::kDelivery), QString());
}

// ---- templates -------------------------------------------------------------------------

class LineTemplateTest : public LineDefaultsTest {
protected:
    void SetUp() override
    {
        LineDefaultsTest::SetUp();
        AddProduct(12, u"Roos"_s);
        AddOrder(7,
            { { of::kIsTemplate, u"J"_s }, { of::kTemplateCompany, u"J001"_s },
                { of::kAuctionCentre, u"FH    N"_s }, { of::kCompanyLocation, u"    1"_s },
                { of::kCartType, u"001"_s } });
        AddLine(7, 1,
            { { lf::kProduct, N(12, 7) }, { lf::kProductSearchCode, u"ROOS"_s },
                { lf::kDescription, u"Roos"_s }, { lf::kPackages, u"     16"_s },
                { lf::kCarts, u"  2"_s }, { lf::kLetterNumber, u"123456"_s },
                { lf::kSendStatus, u"V"_s }, { lf::kTemplateLine, u"    41"_s },
                { lf::kPackaging, u"575"_s }, { lf::kPackagesPerLayer, u"  8"_s },
                { lf::kLayersPerCart, u"  1"_s } });
        AddLine(7, 2,
            { { lf::kProduct, N(99, 7) }, { lf::kDescription, u"Weg"_s },
                { lf::kCarts, u"  1"_s } });
        m_context.header[of::kTemplateNumber] = N(7, 6);
        m_context.header[of::kCompanyLocation] = u"    1"_s;
    }
    void AddProduct(int number, const QString &description)
    {
        Add(u"PROD"_s, { { 1, N(number, 7) }, { 3, description }, { 39, u"J"_s } });
    }
};

// The running number starts behind the highest cart in the whole list, even though the lines are
// inserted above the existing one. Carts 4 to 6 are in use, so the first copy starts at 7 and,
// with its two carts, the second at 9.
TEST_F(LineTemplateTest, InsertedLinesTakeRunningCartNumbersAndLoseTheirLetterData)
{
    TOrderLineRowList rows;
    TOrderLineRow existing;
    existing.SetField(lf::kKind, u"P"_s);
    existing.SetField(lf::kDescription, u"Bestaand"_s);
    existing.SetField(lf::kFirstCart, u"4"_s);
    existing.SetField(lf::kCarts, u"  3"_s);
    rows.Rows.push_back(existing);

    const auto inserted = InsertChosenTemplateLines(m_context, rows, 1, { u"1"_s, u"2"_s });
    ASSERT_EQ(inserted.size(), 2u);
    ASSERT_EQ(rows.Count(), 3);
    const TOrderLineRow &first = rows.Rows[0];
    // The key is that of the order being edited, not of the template.
    EXPECT_EQ(first.Field(lf::kOrderKey), u"001     8"_s);
    // Line number and position stay empty in the copy, since the template's numbers have no
    // meaning in this order.
    EXPECT_EQ(first.Field(lf::kLineNumber), QString());
    EXPECT_EQ(first.Field(lf::kPosition), QString());
    EXPECT_EQ(first.Field(lf::kProduct).trimmed(), u"12"_s);
    EXPECT_EQ(first.Field(lf::kFirstCart), u"7"_s);
    // The letter number becomes a single blank, not an empty text.
    EXPECT_EQ(first.Field(lf::kLetterNumber), u" "_s);
    EXPECT_EQ(first.Field(lf::kSendStatus), QString());
    EXPECT_EQ(first.Accepted(lf::kPackages), first.Field(lf::kPackages));
    // The removed product is copied without product.
    EXPECT_EQ(rows.Rows[1].Field(lf::kProduct), QString());
    EXPECT_EQ(rows.Rows[1].Field(lf::kFirstCart), u"9"_s);
    EXPECT_EQ(rows.Rows[2].Field(lf::kDescription), u"Bestaand"_s);
    // The template's line number travels in the result, because FinishInsertedTemplateLines needs
    // it to find the sort values.
    EXPECT_EQ(inserted[0].templateLineNumber, N(1, 3));
    // With equal cart types nothing is asked; a question would have been counted here, as no
    // answers were queued.
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
}

TEST_F(LineTemplateTest, AnotherCartTypeAsksFirst)
{
    m_context.header[of::kCartType] = u"002"_s;
    TOrderLineRowList rows;
    // Answer 1 breaks off and leaves the rows empty, answer 2 goes on. Answers are queued before
    // the call that puts the question.
    Shown().AddAnswers({ 1 });
    EXPECT_TRUE(InsertChosenTemplateLines(m_context, rows, 1, { u"1"_s }).empty());
    EXPECT_EQ(rows.Count(), 0);
    Shown().AddAnswers({ 2 });
    // Cart type 002 takes its load from fields 7 and 9, where the tests with type 001 fill 8 and
    // 10.
    Add(u"PRODBEL"_s,
        { { 1, N(12, 7) }, { 2, u"575 "_s }, { 6, u"  10"_s }, { 7, u"  3"_s }, { 9, u"  6"_s } });
    ASSERT_EQ(InsertChosenTemplateLines(m_context, rows, 1, { u"1"_s }).size(), 1u);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);
    // The standard load of the order's cart type replaces the template's.
    EXPECT_EQ(rows.Rows[0].Field(lf::kPackagesPerLayer).trimmed(), u"3"_s);
    EXPECT_EQ(rows.Rows[0].Field(lf::kLayersPerCart).trimmed(), u"6"_s);
    EXPECT_EQ(rows.Rows[0].Accepted(lf::kLayersPerCart).trimmed(), u"6"_s);

    // With equal cart types the template's own load stays.
    m_context.header[of::kCartType] = u"001"_s;
    TOrderLineRowList same;
    ASSERT_EQ(InsertChosenTemplateLines(m_context, same, 1, { u"1"_s }).size(), 1u);
    EXPECT_EQ(same.Rows[0].Field(lf::kPackagesPerLayer).trimmed(), u"8"_s);
}

TEST_F(LineTemplateTest, FinishingCopiesTheSortValuesAndClearsTheCartNumber)
{
    Add(u"ORDSORT"_s,
        { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, u"S20"_s },
            { 5, u"060"_s } });
    TOrderLineRowList rows;
    const auto inserted = InsertChosenTemplateLines(m_context, rows, 1, { u"1"_s });
    ASSERT_EQ(inserted.size(), 1u);
    rows.Rows[0].SetField(lf::kLineNumber, N(5, 3));
    FinishInsertedTemplateLines(m_context, rows, inserted);
    // The running number given on insertion is cleared here unless keepTemplateCartNumbers is set,
    // as the second half shows.
    EXPECT_EQ(rows.Rows[0].Field(lf::kFirstCart), QString());
    EXPECT_EQ(Row(u"ORDSORT"_s, { u"001     8"_s, N(5, 3), u"S20"_s }, { 5 }), u"060"_s);

    m_context.keepTemplateCartNumbers = true;
    rows.Rows[0].SetField(lf::kFirstCart, u"3"_s);
    FinishInsertedTemplateLines(m_context, rows, inserted);
    EXPECT_EQ(rows.Rows[0].Field(lf::kFirstCart), u"3"_s);
}

TEST_F(LineTemplateTest, CopyByNumberFindsTheTemplateOfTheSameCentreLocationAndCartType)
{
    TOrderLineRow row;
    // The number 41 is the line's template number, not its line number. It is searched for among
    // templates with the order's auction centre, location and cart type.
    CopyTemplateLineByNumber(m_context, row, u"41"_s);
    EXPECT_EQ(row.Field(lf::kDescription).trimmed(), u"Roos"_s);
    EXPECT_EQ(row.Field(lf::kFirstCart), QString());

    m_context.header[of::kCartType] = u"002"_s;
    TOrderLineRow other;
    CopyTemplateLineByNumber(m_context, other, u"41"_s);
    // A failed search leaves the row empty and logs the three values it looked for.
    EXPECT_EQ(other.Field(lf::kDescription), QString());
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(
        u"Sjabloonregel niet gevonden [Veiling FH    N - Bedrijfslocatie     1 - Kartype 002]"_s));
}

TEST_F(LineTemplateTest, ThePickWritesTheActiveLinesOfThisWorkstationOnly)
{
    m_context.workstation = 3;
    // Station 3 has an old choice and station 4 one of its own. The first must go and the second
    // stay, since the table is shared.
    Add(u"SBLNRSEL"_s, { { 1, N(3, 6) }, { 2, N(9, 3) }, { 14, u"Oude keuze"_s } });
    Add(u"SBLNRSEL"_s, { { 1, N(4, 6) }, { 2, N(1, 3) }, { 14, u"Ander station"_s } });
    int written = -1;
    ASSERT_TRUE(PrepareTemplatePick(m_context, written));
    // The template has two lines, but product 99 of the second is not on file, so one is written.
    EXPECT_EQ(written, 1);
    EXPECT_EQ(
        Row(u"SBLNRSEL"_s, { N(3, 6), N(1, 3) }, { 3, 4, 6, 10, 14 }), u"1|12|ROOS|16|Roos"_s);
    EXPECT_EQ(Row(u"SBLNRSEL"_s, { N(3, 6), N(9, 3) }, { 14 }), u"<none>"_s);
    EXPECT_EQ(Row(u"SBLNRSEL"_s, { N(4, 6), N(1, 3) }, { 14 }), u"Ander station"_s);

    // Without a template number nothing can be offered: the count goes back to 0 even though
    // written still held 1 from the first call.
    m_context.header[of::kTemplateNumber].clear();
    EXPECT_FALSE(PrepareTemplatePick(m_context, written));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Messages(), u"Geen sjabloon gekozen in de order-kop"_s);
}

// A line ends at its first cart plus its carts less one: 3 and 2 give 4, 10 and 4 give 13. The
// nine carts without a first number do not count, and an empty list gives 0, so that numbering
// starts at 1.
TEST_F(LineTemplateTest, LastCartNumberIsTheEndOfTheHighestLine)
{
    TOrderLineRowList rows;
    EXPECT_EQ(LastCartNumber(rows), 0);
    for (const auto &[first, carts] :
        { std::pair { "3", "2" }, std::pair { "10", "4" }, std::pair { "", "9" } }) {
        TOrderLineRow row;
        row.SetField(lf::kFirstCart, QString::fromUtf8(first));
        row.SetField(lf::kCarts, QString::fromUtf8(carts));
        rows.Rows.push_back(row);
    }
    EXPECT_EQ(LastCartNumber(rows), 13);
}

} // namespace
