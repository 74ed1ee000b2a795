// The save of the order lines window: the checks before sending, the
// storing of the lines with their sort characteristics, cart loading and the
// order's totals, two workstations on one order, and the window's actions.

#include "core/tables/locks_counters.h"
#include "orders/order_lines_actions.h"
#include "orders/order_lines_checks.h"
#include "orders/order_lines_model.h"
#include "orders/order_lines_save.h"
#include "orders/tests/order_test_support.h"
#include "orders/trips.h"

using namespace orders_test;
using namespace order_lines;
namespace lf = order_line_fields;

namespace {

// ---- the checks of one line ----

// A line that passes every check of a clock sale.
TOrderLine GoodLine()
{
    TOrderLine line;
    line.Set(lf::kDescription, S("Rozen"));
    line.Set(lf::kKind, S("P"));
    line.Set(lf::kUnitsPerPackage, S("  10"));
    line.Set(lf::kPackaging, S(" 575"));
    line.Set(lf::kVbnProductGroup, S("10101"));
    line.Set(lf::kPackages, S("     20"));
    line.Set(lf::kPackagesPerLayer, S(" 5"));
    line.Set(lf::kLayersPerCart, S(" 4"));
    line.Set(lf::kCarts, S("  1"));
    line.Set(lf::kFirstCart, S("   1"));
    line.Set(lf::kAuctionGroup, S("12"));
    line.Set(lf::kQuality, S("A1"));
    line.Set(lf::kLargeLot, S("N"));
    return line;
}

struct CheckCase {
    const char *name;
    const char *method;
    const char *auction;
    std::function<void(TOrderLine &, TLineCheckContext &, TLineCheckState &)> change;
    QStringList messages; // with row number 3
    bool error;
    bool warning;
    const char *mark;
};

TEST(OrderLineChecks, EachCheckWithItsText)
{
    const auto set = [](int field, const char *value) {
        return [field, value](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
            l.Set(field, S(value));
        };
    };
    const std::vector<CheckCase> cases = {
        { "good", "KLK", "FH    ", nullptr, {}, false, false, "G" },
        { "1 kind", "KLK", "FH    ", set(lf::kKind, " "),
            { S("Regel 3 - Fout: Geen regelsoort opgegeven.") }, true, false, "F" },
        { "3 units per package", "KLK", "FH    ", set(lf::kUnitsPerPackage, "0.00001"),
            { S("Regel 3 - Fout: Geen stuks per fust (St/Fu) opgegeven.") }, true, false, "F" },
        { "4 packaging", "KLK", "FH    ", set(lf::kPackaging, "    "),
            { S("Regel 3 - Fout: Geen fustcode opgegeven.") }, true, false, "F" },
        { "5 VBN group", "KLK", "FH    ", set(lf::kVbnProductGroup, ""),
            { S("Regel 3 - Fout: VBN-nummer of VBN-productgroep is onbekend bij dit product.") },
            true, false, "F" },
        { "5 not for a D line", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                l.Set(lf::kKind, S("D"));
                l.Set(lf::kVbnProductGroup, QString());
            },
            {}, false, false, "G" },
        { "6 mandatory sort", "KLK", "FH    ",
            [](TOrderLine &, TLineCheckContext &c, TLineCheckState &) {
                c.missingMandatorySort = [](const TOrderLine &) { return S("S20"); };
            },
            { S("Regel 3 - Fout: Sorteringskenmerk S20 is niet opgegeven.") }, true, false, "F" },
        { "6 not after an earlier error", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kPackaging, QString());
                c.missingMandatorySort = [](const TOrderLine &) { return S("S20"); };
            },
            { S("Regel 3 - Fout: Geen fustcode opgegeven.") }, true, false, "F" },
        { "7 sample lot of two carts at FH direct", "DV ", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                l.Set(lf::kCarts, S("  2"));
                l.Set(lf::kPackages, S("     40"));
                l.Set(lf::kLargeLot, S("J"));
            },
            { S("Regel 3 - Fout: Bij Flora Holland DC Veilen mag de monsterpartij maximaal maar 1 "
                "kar zijn. (wel GP)") },
            true, false, "G" },
        { "8 FH direct always a large lot", "DV ", "FH    ", nullptr,
            { S("Regel 3 - Fout: Flora Holland DC Veilen altijd een grote partij.") }, true, false,
            "G" },
        { "9 no carts after a large lot", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &s) {
                s.previousLargeLot = true;
                l.Set(lf::kCarts, S("  0.4"));
                l.Set(lf::kPackages, QString());
            },
            { S("Regel 3 - Fout: 0 karren op een regel na een GP of GP+ regel is niet "
                "toegestaan.") },
            true, false, "F" },
        { "10 more packages than the carts hold", "KLK", "FH    ", set(lf::kPackages, "     21"),
            { S("Regel 3 - Fout: Aantal fusten groter dan maximaal op de kar(ren) past.") }, true,
            false, "F" },
        { "10 off by INSTEL 78", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kPackages, S("     21"));
                c.cartCapacityCheckOff = true;
            },
            {}, false, false, "G" },
        { "11 cart number", "KLK", "FH    ", set(lf::kFirstCart, ""),
            { S("Regel 3 - Waarschuwing: Geen Karnummer(s) opgegeven.") }, false, true, "G" },
        { "11 not in a template", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kFirstCart, QString());
                c.isTemplate = true;
            },
            {}, false, false, "G" },
        { "12 packages per layer", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kPackagesPerLayer, QString());
                c.cartCapacityCheckOff = true;
            },
            { S("Regel 3 - Fout: Geen geldige belading (Fu/Lg) opgegeven.") }, true, false, "F" },
        { "13 layers per cart", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kLayersPerCart, QString());
                c.cartCapacityCheckOff = true;
            },
            { S("Regel 3 - Fout: Geen geldige belading (Lg/K) opgegeven.") }, true, false, "F" },
        { "14 photo without company EAN", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kPhoto, S("  12"));
                c.photoNeedsCompanyEan = true;
            },
            { S("Regel 3 - Fout: Foto is opgegeven, maar er is geen EAN-nummer bij "
                "bedrijfsgegevens ingevuld.") },
            true, false, "F" },
        { "15 auction group", "KLK", "FH    ", set(lf::kAuctionGroup, ""),
            { S("Regel 3 - Fout: Geen veilgroep opgegeven.") }, true, false, "F" },
        { "15 auction group not needed for KLS at FH", "KLS", "FH    ", set(lf::kAuctionGroup, ""),
            {}, false, false, "G" },
        { "15 quality", "KLK", "FH    ", set(lf::kQuality, ""),
            { S("Regel 3 - Fout: Geen kwaliteit opgegeven.") }, true, false, "F" },
        { "15 price of a mediation sale", "BB1", "FH    ", nullptr,
            { S("Regel 3 - Fout: Geen of ongeldige prijs opgegeven.") }, true, false, "F" },
        { "16 buyer ordered", "BB1", "VBA   ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kUnitPrice, S("   0.250"));
                c.buyerOrderedCheck = true;
            },
            { S("Regel 3 - Fout: Koper Besteld is niet opgegeven.") }, true, false, "F" },
        { "FAC skips 3-10 and the price", "FAC", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                l.Set(lf::kUnitsPerPackage, QString());
                l.Set(lf::kPackaging, QString());
                l.Set(lf::kPackagesPerLayer, QString());
                l.Set(lf::kFirstCart, QString());
            },
            { S("Regel 3 - Waarschuwing: Geen Karnummer(s) opgegeven."),
                S("Regel 3 - Fout: Geen geldige belading (Fu/Lg) opgegeven.") },
            true, true, "F" },
        { "T lines are not checked", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                l = TOrderLine();
                l.Set(lf::kDescription, S("Tekst"));
                l.Set(lf::kKind, S("T"));
            },
            {}, false, false, "G" },
    };
    for (const CheckCase &c : cases) {
        TOrderLine line = GoodLine();
        TLineCheckContext context;
        context.salesMethod = S(c.method);
        context.auctionCode = S(c.auction);
        TLineCheckState state;
        if (c.change) {
            c.change(line, context, state);
        }
        CheckLine(context, line, 3, state);
        EXPECT_EQ(state.messages, c.messages) << c.name;
        EXPECT_EQ(state.error, c.error) << c.name;
        EXPECT_EQ(state.warning, c.warning) << c.name;
        EXPECT_EQ(line.Get(lf::kCheckResult), S(c.mark)) << c.name;
    }
}

TEST(OrderLineChecks, AuctionGroupRequiredByMethodAndAuction)
{
    EXPECT_TRUE(IsAuctionGroupRequired(S("KLS"), S("VBA   ")));
    EXPECT_TRUE(IsAuctionGroupRequired(S("KLS"), S("VON   ")));
    EXPECT_FALSE(IsAuctionGroupRequired(S("KLS"), S("FH    ")));
    EXPECT_TRUE(IsAuctionGroupRequired(S("KLK"), S("FH    ")));
    EXPECT_TRUE(IsAuctionGroupRequired(S("KBK"), S("FH    ")));
    EXPECT_FALSE(IsAuctionGroupRequired(S("BB1"), S("VBA   ")));
}

// ---- saving ----

struct Booking {
    QString product;
    double difference;
};

class OrderLinesSaveTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("FUST"), { { 1, S(" 575") }, { 10, S("J") } });
        Add(S("PROD"), { { 1, S("    1234") }, { 2, S("Rozen") } });
    }
    void TearDown() override
    {
        m_models.clear();
        m_rowSets.clear();
        m_tables.clear();
        OrdersTest::TearDown();
    }

    void Header(const QString &method, std::map<int, QString> fields = {})
    {
        fields.emplace(13, S("FH    A"));
        fields[14] = method;
        fields.emplace(35, S("001"));
        fields.emplace(21, S("20261215"));
        fields.emplace(24, S("7:30"));
        fields.emplace(17, QDate::currentDate().toString(S("dd-MM-yy")));
        fields.emplace(20, QDate::currentDate().toString(S("yyyyMMdd")));
        AddOrder(7, fields);
        m_header = TStrList();
        for (int f = 0; f <= 84; ++f) {
            m_header.Add(fields.count(f) != 0 ? fields[f] : QString());
        }
        m_header.Put(1, S("001"));
        m_header.Put(2, N(7, 6));
        m_header.Put(39, S("N"));
    }
    // A window on the order; its lock items through the lock table for its
    // own window id.
    TOrderLinesModel &Window(
        int windowId = 0, std::vector<bool> switches = std::vector<bool>(100, false))
    {
        auto tables = std::make_unique<TDbList>();
        EXPECT_TRUE(OpenDbfTbls(nullptr,
            { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDSORT),
                TTableSpec(TableIdKARBEL), TTableSpec(TableIdRIT), TTableSpec(TableIdPROD),
                TTableSpec(TableIdFUST), TTableSpec(TableIdBEDRF), TTableSpec(TableIdBRFTYPE),
                TTableSpec(TableIdLOCBDRBR) },
            false, *tables))
            << m_tableMessages.join(S("; ")).toStdString();
        TOrderLinesSetup setup;
        setup.header = m_header;
        setup.lockWindowId = windowId;
        setup.packageSwitches = std::move(switches);
        TOrderLinesHooks hooks;
        if (windowId != 0) {
            hooks.lockItem = [windowId](const QString &item) {
                return LockTableItem(windowId, item, 1, false);
            };
        }
        hooks.mutateStock = [this](const QString &, const QString &product, double n, double o) {
            if (std::abs(n - o) > 0.00001) {
                m_bookings.push_back({ product.trimmed(), n - o });
            }
            return true;
        };
        m_rowSets.push_back(std::make_unique<TMemoryOrderLineRows>());
        m_models.push_back(std::make_unique<TOrderLinesModel>(
            nullptr, *tables, *m_rowSets.back(), setup, std::move(hooks)));
        m_tables.push_back(std::move(tables));
        return *m_models.back();
    }
    TDbList *TablesOf(const TOrderLinesModel &model)
    {
        for (std::size_t i = 0; i < m_models.size(); ++i) {
            if (m_models[i].get() == &model) {
                return m_tables[i].get();
            }
        }
        return nullptr;
    }
    TMemoryOrderLineRows &RowsOf(TOrderLinesModel &model)
    {
        return static_cast<TMemoryOrderLineRows &>(model.Rows());
    }

    // A line of the kind that passes the checks.
    static TOrderLine Line(
        const char *kind, const char *description, int carts = 1, int firstCart = 1)
    {
        TOrderLine line = GoodLine();
        line.Set(lf::kKind, S(kind));
        line.Set(lf::kDescription, S(description));
        line.Set(lf::kProduct, S("    1234"));
        line.Set(lf::kDelivery, S("L"));
        line.Set(lf::kTotalUnits, N(200, 8));
        line.Set(lf::kCarts, N(carts, 3));
        line.Set(lf::kLayers, N(4 * carts, 3));
        line.Set(lf::kFirstCart, N(firstCart, 4));
        line.Set(lf::kSortCode1, S("S20"));
        line.Set(lf::kSortValue1, S("050"));
        return line;
    }
    bool Save(TOrderLinesModel &model, int mode = 1)
    {
        model.RecomputeOrderLines();
        return CheckAndSaveLines(model, TablesOf(model), mode);
    }
    int CartsOfLine(int line)
    {
        auto carts = Open(S("KARBEL"));
        carts->SetIndexNr(0);
        int n = 0;
        for (carts->First(); !carts->Eof(); carts->Next()) {
            if (carts->GetFieldPadded(1) == S("001     7")
                && carts->GetFieldPadded(3).trimmed().toInt() == line
                && carts->GetFieldPadded(19).trimmed() != S("J")) {
                ++n;
            }
        }
        return n;
    }
    QString SortValue(int line, const char *code)
    {
        return Row(S("ORDSORT"), { S("001     7"), N(line, 3), S(code) }, { 5 });
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    bool LoggedContains(const QString &text) const
    {
        for (const QString &line : Logged()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    TStrList m_header;
    std::vector<std::unique_ptr<TDbList>> m_tables;
    std::vector<std::unique_ptr<TMemoryOrderLineRows>> m_rowSets;
    std::vector<std::unique_ptr<TOrderLinesModel>> m_models;
    std::vector<Booking> m_bookings;
};

TEST_F(OrderLinesSaveTest, AnOrderWithLinesOfEveryKindIsStoredAndReadBack)
{
    Header(S("KLK"));
    AddLine(7, 5, { { 9, S("Weg") }, { 26, S("P") } });
    Add(S("ORDSORT"),
        { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(5, 3) }, { 4, S("S20") },
            { 5, S("070") } });
    Add(S("KARBEL"),
        { { 1, S("001     7") }, { 2, N(7, 6) }, { 3, N(5, 3) }, { 4, N(1, 3) }, { 5, N(9, 4) } });
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine text;
    text.Set(lf::kDescription, S("Alleen tekst"));
    text.Set(lf::kKind, S("T"));
    TOrderLine head = Line("P", "Boeket", 1, 1);
    head.Set(lf::kDelivery, S("D"));
    TOrderLine part = Line("D", "Roos in boeket", 0, 0);
    part.Set(lf::kVbnProductGroup, QString());
    // The stored line 5 leaves the window; four new lines come.
    RowsOf(model).Replace(
        { Line("P", "Tulpen", 1, 1), Line("L", "Tulpen lever", 2, 2), head, part, text });
    ASSERT_TRUE(Save(model)) << Shown().MessageTexts().join(S("; ")).toStdString();

    EXPECT_EQ(LineRow(7, 5, { 9 }), S("<none>"));
    EXPECT_EQ(SortValue(5, "S20"), S("<none>"));
    EXPECT_EQ(CartsOfLine(5), 0);
    // New lines are numbered after the highest stored one (6 on), in row order.
    EXPECT_EQ(LineRow(7, 6, { 2, 4, 9, 26, 33, 5, 51, 53 }), S("7|1|Tulpen|P|G|202612150730|N|N"));
    EXPECT_EQ(LineRow(7, 7, { 4, 9, 26 }), S("2|Tulpen lever|L"));
    EXPECT_EQ(LineRow(7, 8, { 9, 41 }), S("Boeket|D"));
    EXPECT_EQ(LineRow(7, 9, { 9, 26 }), S("Roos in boeket|D"));
    EXPECT_EQ(LineRow(7, 10, { 9, 26 }), S("Alleen tekst|T"));
    // Each new line has its own system-wide number.
    QStringList numbers;
    for (int n = 6; n <= 10; ++n) {
        numbers << LineRow(7, n, { 90 });
        EXPECT_FALSE(numbers.back().isEmpty()) << n;
    }
    numbers.removeDuplicates();
    EXPECT_EQ(numbers.size(), 5);
    // Clock sale: a new line is stored without price and amount.
    EXPECT_EQ(LineRow(7, 6, { 15, 16 }), S("|"));
    // Sort characteristics and carts.
    EXPECT_EQ(SortValue(6, "S20"), S("050"));
    EXPECT_EQ(SortValue(7, "S20"), S("050"));
    EXPECT_EQ(CartsOfLine(6), 1);
    EXPECT_EQ(CartsOfLine(7), 2);
    EXPECT_EQ(CartsOfLine(10), 0);
    // The order's cart totals.
    EXPECT_EQ(OrderRow(7, { 36 }), S("4"));

    // Reopened: the same lines, in their positions, with their numbers.
    TOrderLinesModel &again = Window();
    ASSERT_TRUE(again.LoadOrderLines());
    ASSERT_EQ(again.Rows().Count(), 5);
    EXPECT_EQ(again.Rows().Read(1).Trimmed(lf::kLineNumber), S("6"));
    EXPECT_EQ(again.Rows().Read(5).Trimmed(lf::kDescription), S("Alleen tekst"));
    const QString number = LineRow(7, 6, { 90 });
    ASSERT_TRUE(Save(again));
    EXPECT_EQ(LineRow(7, 6, { 90 }), number);
    EXPECT_EQ(Count(S("ORDREG")), 5);
}

TEST_F(OrderLinesSaveTest, AStoredLineKeepsWhatTheWindowDoesNotShow)
{
    Header(S("KLK"));
    AddLine(7, 1,
        { { 9, S("Rozen") }, { 26, S("P") }, { 51, S("J") }, { 49, S("J") }, { 32, S("12:01") },
            { 15, S("   0.300") }, { 16, S("      6.00") }, { 60, S("   5") },
            { 90, N(4711, 10) } });
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine line = Line("P", "Rozen");
    line.Set(lf::kLineNumber, N(1, 3));
    line.Set(lf::kPosition, N(1, 3));
    line.Set(lf::kUnitPrice, S("   0.500"));
    // The window's rows hold no value for fields without a column.
    RowsOf(model).Replace({ line });
    ASSERT_TRUE(Save(model));
    EXPECT_EQ(LineRow(7, 1, { 51, 49, 32, 60 }), S("J|J|12:01|5"));
    // A clock sale keeps the stored price; field 90 stays.
    EXPECT_EQ(LineRow(7, 1, { 15, 16, 90 }), S("0.300|6.00|4711"));
}

TEST_F(OrderLinesSaveTest, ChecksStopTheSaveAndWarningsAsk)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine bad = Line("P", "Zonder fust");
    bad.Set(lf::kPackaging, QString());
    TOrderLine noCart = Line("P", "Zonder kar");
    noCart.Set(lf::kFirstCart, QString());
    RowsOf(model).Replace({ bad, noCart });
    EXPECT_FALSE(Save(model));
    EXPECT_EQ(Count(S("ORDREG")), 0);
    const auto glyphs = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.back().kind, 3);
    EXPECT_EQ(glyphs.back().text,
        S("Er zijn één of meerdere regel(s) met waarschuwingen/fouten aangetroffen."));
    EXPECT_EQ(glyphs.back().details,
        (QStringList { S("Regel 1 - Fout: Geen fustcode opgegeven."),
            S("Regel 2 - Waarschuwing: Geen Karnummer(s) opgegeven.") }));
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(model.Rows().Read(1).Get(lf::kCheckResult), S("F"));

    // Warnings only: "Nee" stores nothing, "Ja" stores.
    RowsOf(model).Replace({ noCart });
    Shown().AddAnswers({ 2, 1 });
    EXPECT_FALSE(Save(model));
    EXPECT_EQ(Count(S("ORDREG")), 0);
    EXPECT_TRUE(Save(model));
    EXPECT_EQ(Count(S("ORDREG")), 1);
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).back().question.caption,
        S("Regel(s) met waarschuwingen aangetroffen"));
}

TEST_F(OrderLinesSaveTest, NineFindingsAreAllLoggedAndEightShown)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    std::vector<TOrderLine> lines;
    for (int i = 0; i < 9; ++i) {
        TOrderLine line = Line("P", "Zonder fust");
        line.Set(lf::kPackaging, QString());
        lines.push_back(line);
    }
    RowsOf(model).Replace(lines);
    EXPECT_FALSE(Save(model));
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Teveel regels meegegeven aan de melding !!!!")));
    const auto glyphs = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.back().details.size(), 8);
    EXPECT_TRUE(LoggedContains(S("Regel 9 - Fout: Geen fustcode opgegeven.")));
}

TEST_F(OrderLinesSaveTest, NextLineNumberFollowsTheHighestOfTheOrder)
{
    AddLine(6, 40);
    AddLine(7, 2);
    AddLine(7, 11);
    AddLine(8, 1);
    auto lines = Open(S("ORDREG"));
    EXPECT_EQ(NextLineNumber(*lines, S("001     7")), N(12, 3));
    EXPECT_EQ(NextLineNumber(*lines, S("001     8")), N(2, 3));
    EXPECT_EQ(NextLineNumber(*lines, S("001     9")), N(1, 3));
    EXPECT_EQ(NextLineNumber(*lines, S("001     5")), N(1, 3));
}

TEST_F(OrderLinesSaveTest, TwoWorkstationsOnOneOrderLoseNothing)
{
    Header(S("KLK"));
    TOrderLinesModel &first = Window(NewLockWindowId());
    TOrderLinesModel &second = Window(NewLockWindowId());
    ASSERT_TRUE(first.TakeOrderLocks());
    ASSERT_TRUE(first.LoadOrderLines());
    // The second waits while the first holds the order.
    EXPECT_FALSE(second.TakeOrderLocks());
    RowsOf(first).Replace({ Line("P", "Van de eerste") });
    ASSERT_TRUE(Save(first));
    ASSERT_TRUE(LockTableItem(first.Setup().lockWindowId, QString(), kLockReleaseAll, false));

    ASSERT_TRUE(second.TakeOrderLocks());
    ASSERT_TRUE(second.LoadOrderLines());
    ASSERT_EQ(second.Rows().Count(), 1);
    TMemoryOrderLineRows &rows = RowsOf(second);
    rows.Lines().push_back(Line("L", "Van de tweede", 1, 2));
    ASSERT_TRUE(Save(second));
    EXPECT_EQ(LineRow(7, 1, { 9 }), S("Van de eerste"));
    EXPECT_EQ(LineRow(7, 2, { 9 }), S("Van de tweede"));
    EXPECT_NE(LineRow(7, 1, { 90 }), LineRow(7, 2, { 90 }));
    LockTableItem(second.Setup().lockWindowId, QString(), kLockReleaseAll, false);
}

TEST_F(OrderLinesSaveTest, AStockShortageStoresNoLine)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    model.Hooks().mutateStock
        = [](const QString &, const QString &, double, double) { return false; };
    RowsOf(model).Replace({ Line("P", "Rozen") });
    EXPECT_FALSE(Save(model));
    EXPECT_EQ(Count(S("ORDREG")), 0);
}

// The line's product field is wider than the product number: a line that
// holds a seven-digit product right-aligned in its own width still finds it,
// for the VBN code written with the line and for the stock booked.
TEST_F(OrderLinesSaveTest, ASevenDigitProductRightAlignedInTheLineIsFound)
{
    Add(S("PROD"), { { 1, S("1234567") }, { 2, N(4711, 6) }, { 27, N(1000, 8) }, { 38, S("J") } });
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    model.Hooks().mutateStock = {};
    TOrderLine line = Line("P", "Rozen");
    line.Set(lf::kProduct, S(" 1234567"));
    RowsOf(model).Replace({ line });
    ASSERT_TRUE(Save(model)) << Shown().MessageTexts().join(S("; ")).toStdString();
    EXPECT_EQ(LineRow(7, 1, { lf::kProduct, lf::kVbnCode }), S("1234567|4711"));
    EXPECT_EQ(Row(S("PROD"), { S("1234567") }, { 27 }), S("800"));
}

TEST_F(OrderLinesSaveTest, TripLoadsAndPositionsAreStored)
{
    Header(S("KLK"), { { 71, S("  1") } });
    AddTrip(S("20261215"), 1, 5);
    AddTrip(S("20261215"), 2, 3);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.TakeOrderLocks());
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine first = Line("P", "Op rit 1", 2, 1);
    first.Set(lf::kTrip, S("  1"));
    TOrderLine second = Line("P", "Op rit 2", 1, 3);
    second.Set(lf::kTrip, S("  2"));
    RowsOf(model).Replace({ first, TOrderLine(), second });
    model.RecomputeOrderLines(); // the window recomputes after every change
    ASSERT_TRUE(Save(model));
    // The other orders' load plus this order's carts in standard carts.
    const double factor = PackagingLoadFactor(S("001"));
    EXPECT_NEAR(TripLoadOf(S("20261215"), 1), 5 + 2 * factor, 0.01);
    EXPECT_NEAR(TripLoadOf(S("20261215"), 2), 3 + factor, 0.01);
    // Two trips: the header has none any more.
    EXPECT_TRUE(model.Header().Get(71).trimmed().isEmpty());
    // Positions follow the rows, the empty row counting as one.
    EXPECT_EQ(LineRow(7, 1, { 4 }), S("1"));
    EXPECT_EQ(LineRow(7, 2, { 4 }), S("3"));

    // Saved again: the loads are not counted twice.
    ASSERT_TRUE(Save(model));
    EXPECT_NEAR(TripLoadOf(S("20261215"), 1), 5 + 2 * factor, 0.01);
    EXPECT_NEAR(TripLoadOf(S("20261215"), 2), 3 + factor, 0.01);
}

TEST_F(OrderLinesSaveTest, TypedPositionsStayWithPackageSwitch27)
{
    Header(S("KLK"));
    std::vector<bool> switches(100, false);
    switches[27] = true;
    TOrderLinesModel &model = Window(0, switches);
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine a = Line("P", "Getypt 5");
    a.Set(lf::kPosition, N(5, 3));
    TOrderLine b = Line("P", "Getypt 2");
    b.Set(lf::kPosition, N(2, 3));
    RowsOf(model).Replace({ a, b });
    ASSERT_TRUE(Save(model));
    EXPECT_EQ(LineRow(7, 1, { 4 }), S("5"));
    EXPECT_EQ(LineRow(7, 2, { 4 }), S("2"));

    // A line without a position renumbers them all.
    RowsOf(model).Lines().push_back(Line("P", "Zonder positie"));
    RowsOf(model).Lines().back().Set(lf::kPosition, QString());
    ASSERT_TRUE(Save(model));
    EXPECT_EQ(LineRow(7, 1, { 4 }), S("1"));
    EXPECT_EQ(LineRow(7, 2, { 4 }), S("2"));
    EXPECT_EQ(LineRow(7, 3, { 4 }), S("3"));
}

// ---- actions ----

TEST_F(OrderLinesSaveTest, PrintingWithoutThePrintJobChangesNothing)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    RowsOf(model).Replace({ Line("P", "Rozen") });
    DeliveryNoteJobHook() = {};
    int saves = 0;
    bool closed = false;
    TLinesWindowActions window;
    window.save = [&](int) { return ++saves, true; };
    window.closeWindow = [&] { closed = true; };
    PrintButtonClick(model, window);
    PreviewButtonClick(model, window);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(
        Shown().MessageTexts().contains(S("Het afdrukken en verzenden van aanvoerbrieven is in "
                                          "deze versie nog niet beschikbaar. Er is niets "
                                          "gewijzigd.")));
    EXPECT_EQ(Count(S("ORDREG")), 0);
}

TEST_F(OrderLinesSaveTest, PrintingSavesLogsRunsTheJobAndCloses)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    std::vector<TLinesJob> jobs;
    DeliveryNoteJobHook()
        = [&](QObject *, const TLinesJob &job) { return jobs.push_back(job), true; };
    QStringList calls;
    TLinesWindowActions window;
    window.printAndQueueSwitch = S("J");
    window.oneLetterSwitch = S("N");
    window.exitCell = [&](int mode) { return calls << S("exit%1").arg(mode), true; };
    window.save = [&](int mode) { return calls << S("save%1").arg(mode), true; };
    window.notifyOwner = [&](int mode) { calls << S("notify%1").arg(mode); };
    window.closeWindow = [&] { calls << S("close"); };
    PrintButtonClick(model, window);
    DeliveryNoteJobHook() = {};
    EXPECT_EQ(calls, (QStringList { S("exit2"), S("save1"), S("notify10"), S("close") }));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, TLinesJobKind::Print);
    EXPECT_EQ(jobs[0].keys.Get(60), S("J"));
    EXPECT_EQ(jobs[0].keys.Get(99), S("N"));
    EXPECT_TRUE(jobs[0].selection.isEmpty());
    EXPECT_EQ(PrintLogLine(S("001"), N(7, 6), S("N"), S("J")),
        S("Afdrukken AVBrf order: 001     7 - EK1B:N - KZNP:J"));
}

// The preview shows the letters printed before too and queues nothing; an
// unchanged window goes to the preview without a save, a changed one is
// saved first.
TEST_F(OrderLinesSaveTest, PreviewShowsPrintedLettersQueuesNothingAndSavesOnlyChanges)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    std::vector<TLinesJob> jobs;
    DeliveryNoteJobHook() = [&](QObject *, const TLinesJob &job) { return jobs.push_back(job), true; };
    bool changed = false;
    int saves = 0;
    TLinesWindowActions window;
    window.printAndQueueSwitch = S("J");
    window.save = [&](int) { return ++saves, true; };
    window.modified = [&] { return changed; };
    PreviewButtonClick(model, window);
    EXPECT_EQ(saves, 0);
    changed = true;
    PreviewButtonClick(model, window);
    EXPECT_EQ(saves, 1);
    // A save that is refused shows nothing.
    window.save = [&](int) { return ++saves, false; };
    PreviewButtonClick(model, window);
    DeliveryNoteJobHook() = {};
    ASSERT_EQ(jobs.size(), 2u);
    for (const TLinesJob &job : jobs) {
        EXPECT_EQ(job.kind, TLinesJobKind::Preview);
        EXPECT_EQ(job.keys.Get(60), S("N"));
        EXPECT_EQ(job.keys.Get(99), S("J"));
    }
}

TEST_F(OrderLinesSaveTest, APrinterSelectionOrTrolleyNumbersThatCannotBeAskedPrintNothing)
{
    for (int sw : { 33, 54 }) {
        std::vector<bool> switches(100, false);
        switches[std::size_t(sw)] = true;
        Header(S("KLK"));
        TOrderLinesModel &model = Window(0, switches);
        int jobs = 0;
        DeliveryNoteJobHook() = [&](QObject *, const TLinesJob &) { return ++jobs, true; };
        bool closed = false;
        TLinesWindowActions window;
        window.save = [](int) { return true; };
        window.closeWindow = [&] { closed = true; };
        PrintButtonClick(model, window);
        DeliveryNoteJobHook() = {};
        EXPECT_EQ(jobs, 0) << sw;
        EXPECT_FALSE(closed) << sw;
    }
    EXPECT_TRUE(
        Shown().MessageTexts().contains(S("Het venster Invoer stapelwagennummers is in deze versie "
                                          "nog niet beschikbaar. Er is niets afgedrukt.")));
    EXPECT_TRUE(
        Shown().MessageTexts().contains(S("Het kiezen van een printerselectie is in deze versie "
                                          "nog niet beschikbaar. Er is niets afgedrukt.")));
}

TEST_F(OrderLinesSaveTest, RequeueOfAnUnchangedOrderOnlySaysSo)
{
    Header(S("KLK"));
    TOrderLinesModel &model = Window();
    model.SetWindowStatus(S("K"));
    int saves = 0;
    TLinesWindowActions window;
    window.save = [&](int) { return ++saves, true; };
    ResendButtonClick(model, window);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(LoggedContains(
        S("Opnieuw klaarzetten EAB niet mogelijk. Deze order is (nog) niet gewijzigd.")));
}

TEST_F(OrderLinesSaveTest, DeletingALineThatWasNeverSentAsksOnceAndTheSaveRemovesIt)
{
    Header(S("KLK"));
    AddLine(7, 1, { { 9, S("Blijft") }, { 26, S("P") } });
    AddLine(7, 2, { { 9, S("Gaat weg") }, { 26, S("P") } });
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    for (int n = 1; n <= 2; ++n) {
        TOrderLine line = Line("P", n == 1 ? "Blijft" : "Gaat weg");
        line.Set(lf::kLineNumber, N(n, 3));
        line.Set(lf::kPosition, N(n, 3));
        RowsOf(model).Lines()[std::size_t(n - 1)] = line;
    }
    Shown().AddAnswers({ 1 });
    TLinesWindowActions window;
    EXPECT_TRUE(DeleteLineButtonClick(model, window, 2));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_TRUE(model.Modified);
    // Still stored until the save.
    EXPECT_EQ(LineRow(7, 2, { 9 }), S("Gaat weg"));
    ASSERT_TRUE(Save(model));
    EXPECT_EQ(LineRow(7, 2, { 9 }), S("<none>"));
    EXPECT_EQ(LineRow(7, 1, { 9 }), S("Blijft"));
}

TEST(OrderLinesActions, TheForecastWeekRunsMondayToSunday)
{
    QDate monday;
    QDate sunday;
    WeekOfOrderDate(QStringLiteral("20261217"), QString(), monday, sunday); // a Thursday
    EXPECT_EQ(monday, QDate(2026, 12, 14));
    EXPECT_EQ(sunday, QDate(2026, 12, 20));
    WeekOfOrderDate(QString(), QStringLiteral("14-12-26"), monday, sunday);
    EXPECT_EQ(monday, QDate(2026, 12, 14));
    WeekOfOrderDate(QString(), QString(), monday, sunday);
    EXPECT_FALSE(monday.isValid());
}

} // namespace
