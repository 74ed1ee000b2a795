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

using namespace Qt::StringLiterals;

using namespace orders_test;

// The file's tests and helpers lie in a namespace of their own: the names
// that the using-directive of order_lines brings in (TOrderLineRows among
// them) stay out of the other tests of the program.
namespace order_lines_save_test {

using namespace order_lines;
namespace lf = order_line_fields;

namespace {

// ---- the checks of one line ----

// A line that passes every check of a clock sale.
TOrderLine GoodLine()
{
    // The numbers fit together: 5 packages a layer times 4 layers times 1 cart is 20, exactly the
    // packages given, so the line sits on the capacity limit and one package more is already an
    // error. A change to one of these values has to keep that product, or the cases below start to
    // report a second message.
    TOrderLine line;
    line.Set(lf::kDescription, u"Rozen"_s);
    line.Set(lf::kKind, u"P"_s);
    line.Set(lf::kUnitsPerPackage, u"  10"_s);
    line.Set(lf::kPackaging, u" 575"_s);
    line.Set(lf::kVbnProductGroup, u"10101"_s);
    line.Set(lf::kPackages, u"     20"_s);
    line.Set(lf::kPackagesPerLayer, u" 5"_s);
    line.Set(lf::kLayersPerCart, u" 4"_s);
    line.Set(lf::kCarts, u"  1"_s);
    line.Set(lf::kFirstCart, u"   1"_s);
    line.Set(lf::kAuctionGroup, u"12"_s);
    line.Set(lf::kQuality, u"A1"_s);
    line.Set(lf::kLargeLot, u"N"_s);
    return line;
}

// One row of the table: change starts from GoodLine() and breaks it, the other fields say what
// CheckLine must leave behind. The error flag and the mark are kept apart because they can differ:
// both "DV " cases expect an error while the line keeps its mark G.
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

// Each case is expected to give its complete list of messages, so a check that wrongly speaks up
// as well fails the case just as a missing one does. The number in a name is that of the check the
// case is aimed at.
TEST(OrderLineChecks, EachCheckWithItsText)
{
    // Builds a change that sets a single field. The inner lambda copies the pointer, not the text,
    // which holds good because the values passed are string literals and live as long as the
    // program.
    const auto set = [](int field, const char *value) {
        return [field, value](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
            l.Set(field, QString::fromUtf8(value));
        };
    };
    const std::vector<CheckCase> cases = {
        { "good", "KLK", "FH    ", nullptr, {}, false, false, "G" },
        { "1 kind", "KLK", "FH    ", set(lf::kKind, " "),
            { u"Regel 3 - Fout: Geen regelsoort opgegeven."_s }, true, false, "F" },
        { "3 units per package", "KLK", "FH    ", set(lf::kUnitsPerPackage, "0.00001"),
            { u"Regel 3 - Fout: Geen stuks per fust (St/Fu) opgegeven."_s }, true, false, "F" },
        { "4 packaging", "KLK", "FH    ", set(lf::kPackaging, "    "),
            { u"Regel 3 - Fout: Geen fustcode opgegeven."_s }, true, false, "F" },
        { "5 VBN group", "KLK", "FH    ", set(lf::kVbnProductGroup, ""),
            { u"Regel 3 - Fout: VBN-nummer of VBN-productgroep is onbekend bij dit product."_s },
            true, false, "F" },
        { "5 not for a D line", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                // A D line is let through without a VBN group; the same empty field on the P line
                // of the case before is an error.
                l.Set(lf::kKind, u"D"_s);
                l.Set(lf::kVbnProductGroup, QString());
            },
            {}, false, false, "G" },
        { "6 mandatory sort", "KLK", "FH    ",
            [](TOrderLine &, TLineCheckContext &c, TLineCheckState &) {
                // The hook returns the code of the missing characteristic, and that code appears
                // in the message text.
                c.missingMandatorySort = [](const TOrderLine &) { return u"S20"_s; };
            },
            { u"Regel 3 - Fout: Sorteringskenmerk S20 is niet opgegeven."_s }, true, false, "F" },
        { "6 not after an earlier error", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                // Both faults are present, but only the packaging is reported: the mandatory
                // characteristic is looked at only while the line has no error yet.
                l.Set(lf::kPackaging, QString());
                c.missingMandatorySort = [](const TOrderLine &) { return u"S20"_s; };
            },
            { u"Regel 3 - Fout: Geen fustcode opgegeven."_s }, true, false, "F" },
        { "7 sample lot of two carts at FH direct", "DV ", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                // Two carts hold 5 x 4 x 2 = 40 packages, so the amount is raised along with the
                // carts to keep the capacity check quiet. The large lot J keeps the next check,
                // that this sale is a large lot, quiet too.
                l.Set(lf::kCarts, u"  2"_s);
                l.Set(lf::kPackages, u"     40"_s);
                l.Set(lf::kLargeLot, u"J"_s);
            },
            { u"Regel 3 - Fout: Bij Flora Holland DC Veilen mag de monsterpartij maximaal maar 1 "
                "kar zijn. (wel GP)"_s },
            true, false, "G" },
        { "8 FH direct always a large lot", "DV ", "FH    ", nullptr,
            { u"Regel 3 - Fout: Flora Holland DC Veilen altijd een grote partij."_s }, true, false,
            "G" },
        { "9 no carts after a large lot", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &s) {
                // The rule looks back at the line before, which is why the flag lies in the state
                // and not in the line. The 0.4 shows that a part of a cart still counts as 0 carts
                // here.
                s.previousLargeLot = true;
                l.Set(lf::kCarts, u"  0.4"_s);
                l.Set(lf::kPackages, QString());
            },
            { u"Regel 3 - Fout: 0 karren op een regel na een GP of GP+ regel is niet "
                "toegestaan."_s },
            true, false, "F" },
        { "10 more packages than the carts hold", "KLK", "FH    ", set(lf::kPackages, "     21"),
            { u"Regel 3 - Fout: Aantal fusten groter dan maximaal op de kar(ren) past."_s }, true,
            false, "F" },
        { "10 off by INSTEL 78", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                // The same 21 packages on 20 places as in the case before, now accepted because of
                // the flag in the context.
                l.Set(lf::kPackages, u"     21"_s);
                c.cartCapacityCheckOff = true;
            },
            {}, false, false, "G" },
        { "11 cart number", "KLK", "FH    ", set(lf::kFirstCart, ""),
            { u"Regel 3 - Waarschuwing: Geen Karnummer(s) opgegeven."_s }, false, true, "G" },
        { "11 not in a template", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                // The same empty cart number that gives a warning in an order gives nothing in a
                // template.
                l.Set(lf::kFirstCart, QString());
                c.isTemplate = true;
            },
            {}, false, false, "G" },
        { "12 packages per layer", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                // The capacity is worked out from packages per layer, so the capacity check is
                // switched off here to leave the loading message as the only one expected.
                l.Set(lf::kPackagesPerLayer, QString());
                c.cartCapacityCheckOff = true;
            },
            { u"Regel 3 - Fout: Geen geldige belading (Fu/Lg) opgegeven."_s }, true, false, "F" },
        { "13 layers per cart", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                l.Set(lf::kLayersPerCart, QString());
                c.cartCapacityCheckOff = true;
            },
            { u"Regel 3 - Fout: Geen geldige belading (Lg/K) opgegeven."_s }, true, false, "F" },
        { "14 photo without company EAN", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                // The photo number alone is not enough for the error; the context must also say
                // that a company EAN is needed.
                l.Set(lf::kPhoto, u"  12"_s);
                c.photoNeedsCompanyEan = true;
            },
            { u"Regel 3 - Fout: Foto is opgegeven, maar er is geen EAN-nummer bij "
                "bedrijfsgegevens ingevuld."_s },
            true, false, "F" },
        { "15 auction group", "KLK", "FH    ", set(lf::kAuctionGroup, ""),
            { u"Regel 3 - Fout: Geen veilgroep opgegeven."_s }, true, false, "F" },
        { "15 auction group not needed for KLS at FH", "KLS", "FH    ", set(lf::kAuctionGroup, ""),
            {}, false, false, "G" },
        { "15 quality", "KLK", "FH    ", set(lf::kQuality, ""),
            { u"Regel 3 - Fout: Geen kwaliteit opgegeven."_s }, true, false, "F" },
        { "15 price of a mediation sale", "BB1", "FH    ", nullptr,
            { u"Regel 3 - Fout: Geen of ongeldige prijs opgegeven."_s }, true, false, "F" },
        { "16 buyer ordered", "BB1", "VBA   ",
            [](TOrderLine &l, TLineCheckContext &c, TLineCheckState &) {
                // A price is filled in because a BB1 line without one is already an error, as the
                // case before shows. The auction group plays no part in this sales method.
                l.Set(lf::kUnitPrice, u"   0.250"_s);
                c.buyerOrderedCheck = true;
            },
            { u"Regel 3 - Fout: Koper Besteld is niet opgegeven."_s }, true, false, "F" },
        { "FAC skips 3-10 and the price", "FAC", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                // Four fields are emptied, but the units and the packaging stay unmentioned for
                // FAC, and so does the missing price. The cart number and the packages per layer
                // are still checked, and the messages come in the order of the checks: the warning
                // first, then the error.
                l.Set(lf::kUnitsPerPackage, QString());
                l.Set(lf::kPackaging, QString());
                l.Set(lf::kPackagesPerLayer, QString());
                l.Set(lf::kFirstCart, QString());
            },
            { u"Regel 3 - Waarschuwing: Geen Karnummer(s) opgegeven."_s,
                u"Regel 3 - Fout: Geen geldige belading (Fu/Lg) opgegeven."_s },
            true, true, "F" },
        { "T lines are not checked", "KLK", "FH    ",
            [](TOrderLine &l, TLineCheckContext &, TLineCheckState &) {
                // The line is built anew with nothing but a text and its kind, so kind, units,
                // packaging, loading and quality would all have something to say if a T line were
                // checked. It still gets the mark G.
                l = TOrderLine();
                l.Set(lf::kDescription, u"Tekst"_s);
                l.Set(lf::kKind, u"T"_s);
            },
            {}, false, false, "G" },
    };
    for (const CheckCase &c : cases) {
        TOrderLine line = GoodLine();
        TLineCheckContext context;
        context.salesMethod = QString::fromUtf8(c.method);
        context.auctionCode = QString::fromUtf8(c.auction);
        // The state collects messages and flags and also remembers the previous line's large lot,
        // so each case needs a fresh one; a shared state would carry the findings of one case into
        // the next.
        TLineCheckState state;
        // Cases with nullptr have an empty std::function, and calling that would throw.
        if (c.change) {
            c.change(line, context, state);
        }
        CheckLine(context, line, 3, state);
        EXPECT_EQ(state.messages, c.messages) << c.name;
        EXPECT_EQ(state.error, c.error) << c.name;
        EXPECT_EQ(state.warning, c.warning) << c.name;
        // The mark is written into the line itself, not into the state, which is why CheckLine
        // gets a line it may change.
        EXPECT_EQ(line.Get(lf::kCheckResult), QString::fromUtf8(c.mark)) << c.name;
    }
}

// KLS is the method where the auction decides: the group is needed at VBA and VON but not at FH.
// KLK and KBK need it at FH as well, and BB1 does not need it at VBA. The auction codes are passed
// padded to six characters, as in the order.
TEST(OrderLineChecks, AuctionGroupRequiredByMethodAndAuction)
{
    EXPECT_TRUE(IsAuctionGroupRequired(u"KLS"_s, u"VBA   "_s));
    EXPECT_TRUE(IsAuctionGroupRequired(u"KLS"_s, u"VON   "_s));
    EXPECT_FALSE(IsAuctionGroupRequired(u"KLS"_s, u"FH    "_s));
    EXPECT_TRUE(IsAuctionGroupRequired(u"KLK"_s, u"FH    "_s));
    EXPECT_TRUE(IsAuctionGroupRequired(u"KBK"_s, u"FH    "_s));
    EXPECT_FALSE(IsAuctionGroupRequired(u"BB1"_s, u"VBA   "_s));
}

// ---- saving ----

struct Booking {
    // What the stock hook of Window() notes down: the trimmed product and the first amount minus
    // the second. Calls where the two are equal leave no entry.
    QString product;
    double difference;
};

// Each test first stores order 7 with Header(), then opens one or more windows on it with
// Window(), puts rows in with RowsOf() and saves with Save(). The results are read back from the
// tables and not from the model, so that a value which only changed in the window does not pass as
// stored.
class OrderLinesSaveTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // The packaging and the product that GoodLine() and Line() refer to, present for each
        // test.
        Add(u"FUST"_s, { { 1, u" 575"_s }, { 10, u"J"_s } });
        Add(u"PROD"_s, { { 1, u"    1234"_s }, { 2, u"Rozen"_s } });
    }
    void TearDown() override
    {
        // The models hold references to the row sets and the tables, so they go first; the tables
        // must be gone before the base class clears up what lies under them.
        m_models.clear();
        m_rowSets.clear();
        m_tables.clear();
        OrdersTest::TearDown();
    }

    // Stores order 7 and builds the matching header list for the window. The fields given by a
    // test win over the defaults, since emplace leaves an existing key alone; only field 14 is
    // always set from the method. With { 71, "  1" } the order gets its trip and still has the
    // default date 20261215.
    void Header(const QString &method, std::map<int, QString> fields = {})
    {
        fields.emplace(13, u"FH    A"_s);
        fields[14] = method;
        fields.emplace(35, u"001"_s);
        fields.emplace(21, u"20261215"_s);
        fields.emplace(24, u"7:30"_s);
        fields.emplace(17, QDate::currentDate().toString(u"dd-MM-yy"_s));
        fields.emplace(20, QDate::currentDate().toString(u"yyyyMMdd"_s));
        AddOrder(7, fields);
        m_header = TStrList();
        // The place in the list is the field number, so the empty fields are added too; skipping
        // one would shift all later fields.
        for (int f = 0; f <= 84; ++f) {
            m_header.Add(fields.count(f) != 0 ? fields[f] : QString());
        }
        // These values go into the window's header only: AddOrder() has already run with the
        // fields as they were.
        m_header.Put(1, u"001"_s);
        m_header.Put(2, N(7, 6));
        m_header.Put(39, u"N"_s);
    }
    // A window on the order; its lock items through the lock table for its
    // own window id.
    TOrderLinesModel &Window(
        int windowId = 0, std::vector<bool> switches = std::vector<bool>(100, false))
    {
        // Each window opens its own set of tables, so two windows in one test see each other's
        // work only through what is stored, as two workstations do.
        auto tables = std::make_unique<TDbList>();
        EXPECT_TRUE(OpenDbfTbls(nullptr,
            { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDSORT),
                TTableSpec(TableIdKARBEL), TTableSpec(TableIdRIT), TTableSpec(TableIdPROD),
                TTableSpec(TableIdFUST), TTableSpec(TableIdBEDRF), TTableSpec(TableIdBRFTYPE),
                TTableSpec(TableIdLOCBDRBR) },
            false, *tables))
            << m_tableMessages.join(u"; "_s).toStdString();
        TOrderLinesSetup setup;
        setup.header = m_header;
        setup.lockWindowId = windowId;
        setup.packageSwitches = std::move(switches);
        TOrderLinesHooks hooks;
        // With window id 0 the lock hook stays empty, which is enough for tests with a single
        // window. The id is captured by value because the hook is called long after this function
        // has returned.
        if (windowId != 0) {
            hooks.lockItem = [windowId](const QString &item) {
                return LockTableItem(windowId, item, 1, false);
            };
        }
        // Stands in for the stock booking: it records the difference and always agrees. Because it
        // captures the fixture, it may not outlive it, which TearDown() sees to by clearing the
        // models.
        hooks.mutateStock = [this](const QString &, const QString &product, double n, double o) {
            if (std::abs(n - o) > 0.00001) {
                m_bookings.push_back({ product.trimmed(), n - o });
            }
            return true;
        };
        // The three vectors grow together, so that one index belongs to one window; TablesOf()
        // depends on that. They hold pointers, so references to an earlier window stay valid when
        // a second one is added.
        m_rowSets.push_back(std::make_unique<TMemoryOrderLineRows>());
        m_models.push_back(std::make_unique<TOrderLinesModel>(
            nullptr, *tables, *m_rowSets.back(), setup, std::move(hooks)));
        // Moving the pointer does not move the list it points to, so the reference the model took
        // just before remains good.
        m_tables.push_back(std::move(tables));
        return *m_models.back();
    }
    TDbList *TablesOf(const TOrderLinesModel &model)
    {
        // Compares addresses, not contents: two windows on the same order are still two different
        // models.
        for (std::size_t i = 0; i < m_models.size(); ++i) {
            if (m_models[i].get() == &model) {
                return m_tables[i].get();
            }
        }
        return nullptr;
    }
    TMemoryOrderLineRows &RowsOf(TOrderLinesModel &model)
    {
        // The cast is valid because Window() gives its models no other kind of rows than
        // TMemoryOrderLineRows.
        return static_cast<TMemoryOrderLineRows &>(model.Rows());
    }

    // A line of the kind that passes the checks.
    static TOrderLine Line(
        const char *kind, const char *description, int carts = 1, int firstCart = 1)
    {
        // Total units of 200 follow from GoodLine()'s 20 packages of 10. The layers grow with the
        // carts (2 carts give 8), but the packages stay 20, so a line with more carts remains
        // within its capacity.
        TOrderLine line = GoodLine();
        line.Set(lf::kKind, QString::fromUtf8(kind));
        line.Set(lf::kDescription, QString::fromUtf8(description));
        line.Set(lf::kProduct, u"    1234"_s);
        line.Set(lf::kDelivery, u"L"_s);
        line.Set(lf::kTotalUnits, N(200, 8));
        line.Set(lf::kCarts, N(carts, 3));
        line.Set(lf::kLayers, N(4 * carts, 3));
        line.Set(lf::kFirstCart, N(firstCart, 4));
        line.Set(lf::kSortCode1, u"S20"_s);
        line.Set(lf::kSortValue1, u"050"_s);
        return line;
    }
    bool Save(TOrderLinesModel &model, int mode = 1)
    {
        // The derived values are worked out before the checks, because tests put their rows
        // straight into the row set, without the recalculation that follows a change in the
        // window.
        model.RecomputeOrderLines();
        return CheckAndSaveLines(model, TablesOf(model), mode);
    }
    int CartsOfLine(int line)
    {
        // Walks the whole table and counts the rows of this line of order 7, whose key is the
        // administration 001 followed by the number right-aligned in six places. Rows with J in
        // field 19 are left out of the count.
        auto carts = Open(u"KARBEL"_s);
        carts->SetIndexNr(0);
        int n = 0;
        for (carts->First(); !carts->Eof(); carts->Next()) {
            if (carts->GetFieldPadded(1) == u"001     7"_s
                && carts->GetFieldPadded(3).trimmed().toInt() == line
                && carts->GetFieldPadded(19).trimmed() != u"J"_s) {
                ++n;
            }
        }
        return n;
    }
    QString SortValue(int line, const char *code)
    {
        return Row(u"ORDSORT"_s, { u"001     7"_s, N(line, 3), QString::fromUtf8(code) }, { 5 });
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    bool LoggedContains(const QString &text) const
    {
        // Searches for a part of the line, so whatever the log puts around the text does not
        // matter.
        for (const QString &line : Logged()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order of declaration, so the models, declared after the
    // tables and the row sets, also go first when TearDown() has not emptied the vectors.
    TStrList m_header;
    std::vector<std::unique_ptr<TDbList>> m_tables;
    std::vector<std::unique_ptr<TMemoryOrderLineRows>> m_rowSets;
    std::vector<std::unique_ptr<TOrderLinesModel>> m_models;
    std::vector<Booking> m_bookings;
};

TEST_F(OrderLinesSaveTest, AnOrderWithLinesOfEveryKindIsStoredAndReadBack)
{
    Header(u"KLK"_s);
    AddLine(7, 5, { { 9, u"Weg"_s }, { 26, u"P"_s } });
    Add(u"ORDSORT"_s,
        { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(5, 3) }, { 4, u"S20"_s },
            { 5, u"070"_s } });
    Add(u"KARBEL"_s,
        { { 1, u"001     7"_s }, { 2, N(7, 6) }, { 3, N(5, 3) }, { 4, N(1, 3) }, { 5, N(9, 4) } });
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine text;
    text.Set(lf::kDescription, u"Alleen tekst"_s);
    text.Set(lf::kKind, u"T"_s);
    TOrderLine head = Line("P", "Boeket", 1, 1);
    head.Set(lf::kDelivery, u"D"_s);
    // A D line without carts and without a VBN group, which the checks allow for this kind; a P
    // line would be stopped on the missing group.
    TOrderLine part = Line("D", "Roos in boeket", 0, 0);
    part.Set(lf::kVbnProductGroup, QString());
    // The stored line 5 leaves the window; four new lines come.
    RowsOf(model).Replace(
        { Line("P", "Tulpen", 1, 1), Line("L", "Tulpen lever", 2, 2), head, part, text });
    ASSERT_TRUE(Save(model)) << Shown().MessageTexts().join(u"; "_s).toStdString();

    EXPECT_EQ(LineRow(7, 5, { 9 }), u"<none>"_s);
    EXPECT_EQ(SortValue(5, "S20"), u"<none>"_s);
    EXPECT_EQ(CartsOfLine(5), 0);
    // New lines are numbered after the highest stored one (6 on), in row order.
    EXPECT_EQ(LineRow(7, 6, { 2, 4, 9, 26, 33, 5, 51, 53 }), u"7|1|Tulpen|P|G|202612150730|N|N"_s);
    EXPECT_EQ(LineRow(7, 7, { 4, 9, 26 }), u"2|Tulpen lever|L"_s);
    EXPECT_EQ(LineRow(7, 8, { 9, 41 }), u"Boeket|D"_s);
    EXPECT_EQ(LineRow(7, 9, { 9, 26 }), u"Roos in boeket|D"_s);
    EXPECT_EQ(LineRow(7, 10, { 9, 26 }), u"Alleen tekst|T"_s);
    // Each new line has its own system-wide number.
    QStringList numbers;
    // Field 90 must be filled and different on all five lines: after the duplicates are removed
    // there still have to be five.
    for (int n = 6; n <= 10; ++n) {
        numbers << LineRow(7, n, { 90 });
        EXPECT_FALSE(numbers.back().isEmpty()) << n;
    }
    numbers.removeDuplicates();
    EXPECT_EQ(numbers.size(), 5);
    // Clock sale: a new line is stored without price and amount.
    EXPECT_EQ(LineRow(7, 6, { 15, 16 }), u"|"_s);
    // Sort characteristics and carts.
    EXPECT_EQ(SortValue(6, "S20"), u"050"_s);
    EXPECT_EQ(SortValue(7, "S20"), u"050"_s);
    // One cart row is stored per cart, so the line with 2 carts has two rows and the text line has
    // none. The order's total of 4 is made up of 1 + 2 + 1 for the first three lines and nothing
    // for the D and T lines.
    EXPECT_EQ(CartsOfLine(6), 1);
    EXPECT_EQ(CartsOfLine(7), 2);
    EXPECT_EQ(CartsOfLine(10), 0);
    // The order's cart totals.
    EXPECT_EQ(OrderRow(7, { 36 }), u"4"_s);

    // Reopened: the same lines, in their positions, with their numbers.
    TOrderLinesModel &again = Window();
    // Loading into a fresh window proves that the lines come from the tables and not from what the
    // first window still holds.
    ASSERT_TRUE(again.LoadOrderLines());
    ASSERT_EQ(again.Rows().Count(), 5);
    EXPECT_EQ(again.Rows().Read(1).Trimmed(lf::kLineNumber), u"6"_s);
    EXPECT_EQ(again.Rows().Read(5).Trimmed(lf::kDescription), u"Alleen tekst"_s);
    const QString number = LineRow(7, 6, { 90 });
    // The second save finds the lines by their line number and rewrites them: field 90 stays as it
    // was and there are still five rows in ORDREG.
    ASSERT_TRUE(Save(again));
    EXPECT_EQ(LineRow(7, 6, { 90 }), number);
    EXPECT_EQ(Count(u"ORDREG"_s), 5);
}

TEST_F(OrderLinesSaveTest, AStoredLineKeepsWhatTheWindowDoesNotShow)
{
    Header(u"KLK"_s);
    // The stored line has values in fields that the window row below never sets (51, 49, 32 and
    // 60), and a price that differs from the window's 0.500.
    AddLine(7, 1,
        { { 9, u"Rozen"_s }, { 26, u"P"_s }, { 51, u"J"_s }, { 49, u"J"_s }, { 32, u"12:01"_s },
            { 15, u"   0.300"_s }, { 16, u"      6.00"_s }, { 60, u"   5"_s },
            { 90, N(4711, 10) } });
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine line = Line("P", "Rozen");
    line.Set(lf::kLineNumber, N(1, 3));
    line.Set(lf::kPosition, N(1, 3));
    line.Set(lf::kUnitPrice, u"   0.500"_s);
    // The window's rows hold no value for fields without a column.
    RowsOf(model).Replace({ line });
    ASSERT_TRUE(Save(model));
    // Fields the row leaves empty must not be written over the stored ones: they come back
    // unchanged.
    EXPECT_EQ(LineRow(7, 1, { 51, 49, 32, 60 }), u"J|J|12:01|5"_s);
    // A clock sale keeps the stored price; field 90 stays.
    EXPECT_EQ(LineRow(7, 1, { 15, 16, 90 }), u"0.300|6.00|4711"_s);
}

TEST_F(OrderLinesSaveTest, ChecksStopTheSaveAndWarningsAsk)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    // One row with an error and one with only a warning. Both are reported in one window with
    // their row numbers, and the error decides: nothing is stored and no question is asked.
    TOrderLine bad = Line("P", "Zonder fust");
    bad.Set(lf::kPackaging, QString());
    TOrderLine noCart = Line("P", "Zonder kar");
    noCart.Set(lf::kFirstCart, QString());
    RowsOf(model).Replace({ bad, noCart });
    EXPECT_FALSE(Save(model));
    EXPECT_EQ(Count(u"ORDREG"_s), 0);
    const auto glyphs = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.back().kind, 3);
    EXPECT_EQ(glyphs.back().text,
        u"Er zijn één of meerdere regel(s) met waarschuwingen/fouten aangetroffen."_s);
    EXPECT_EQ(glyphs.back().details,
        (QStringList { u"Regel 1 - Fout: Geen fustcode opgegeven."_s,
            u"Regel 2 - Waarschuwing: Geen Karnummer(s) opgegeven."_s }));
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());
    // The mark is also put back into the window's row, so the user can see which line is meant.
    EXPECT_EQ(model.Rows().Read(1).Get(lf::kCheckResult), u"F"_s);

    // Warnings only: "Nee" stores nothing, "Ja" stores.
    RowsOf(model).Replace({ noCart });
    // The answers are used up in order: 2 is the "Nee" to the first save, 1 the "Ja" to the
    // second. Both saves run on the same row, so only the answer makes the difference.
    Shown().AddAnswers({ 2, 1 });
    EXPECT_FALSE(Save(model));
    EXPECT_EQ(Count(u"ORDREG"_s), 0);
    EXPECT_TRUE(Save(model));
    EXPECT_EQ(Count(u"ORDREG"_s), 1);
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).back().question.caption,
        u"Regel(s) met waarschuwingen aangetroffen"_s);
}

TEST_F(OrderLinesSaveTest, NineFindingsAreAllLoggedAndEightShown)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    std::vector<TOrderLine> lines;
    // Nine rows with the same fault give nine findings, one more than the message window takes.
    // The ninth is dropped from the window, with a message that there were too many, but it can
    // still be found in the log.
    for (int i = 0; i < 9; ++i) {
        TOrderLine line = Line("P", "Zonder fust");
        line.Set(lf::kPackaging, QString());
        lines.push_back(line);
    }
    RowsOf(model).Replace(lines);
    EXPECT_FALSE(Save(model));
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Teveel regels meegegeven aan de melding !!!!"_s));
    const auto glyphs = Shown().ShownOf(TShownItem::What::GlyphWindow);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.back().details.size(), 8);
    EXPECT_TRUE(LoggedContains(u"Regel 9 - Fout: Geen fustcode opgegeven."_s));
}

TEST_F(OrderLinesSaveTest, NextLineNumberFollowsTheHighestOfTheOrder)
{
    AddLine(6, 40);
    AddLine(7, 2);
    AddLine(7, 11);
    AddLine(8, 1);
    auto lines = Open(u"ORDREG"_s);
    EXPECT_EQ(NextLineNumber(*lines, u"001     7"_s), N(12, 3));
    EXPECT_EQ(NextLineNumber(*lines, u"001     8"_s), N(2, 3));
    EXPECT_EQ(NextLineNumber(*lines, u"001     9"_s), N(1, 3));
    EXPECT_EQ(NextLineNumber(*lines, u"001     5"_s), N(1, 3));
}

TEST_F(OrderLinesSaveTest, TwoWorkstationsOnOneOrderLoseNothing)
{
    Header(u"KLK"_s);
    // Two different lock ids make the windows strangers to each other, although they run in one
    // process.
    TOrderLinesModel &first = Window(NewLockWindowId());
    TOrderLinesModel &second = Window(NewLockWindowId());
    ASSERT_TRUE(first.TakeOrderLocks());
    ASSERT_TRUE(first.LoadOrderLines());
    // The second waits while the first holds the order.
    EXPECT_FALSE(second.TakeOrderLocks());
    RowsOf(first).Replace({ Line("P", "Van de eerste") });
    ASSERT_TRUE(Save(first));
    // An empty item with kLockReleaseAll gives up everything this window holds. Until then the
    // second window cannot get the order.
    ASSERT_TRUE(LockTableItem(first.Setup().lockWindowId, QString(), kLockReleaseAll, false));

    ASSERT_TRUE(second.TakeOrderLocks());
    // The second window loads only after it has the lock, so it already sees the line of the
    // first. Loading earlier would leave it with an outdated set of lines.
    ASSERT_TRUE(second.LoadOrderLines());
    ASSERT_EQ(second.Rows().Count(), 1);
    TMemoryOrderLineRows &rows = RowsOf(second);
    // The new line is added beside the loaded one. Replace() would take the first workstation's
    // line out of the window, and the save would then delete it.
    rows.Lines().push_back(Line("L", "Van de tweede", 1, 2));
    ASSERT_TRUE(Save(second));
    EXPECT_EQ(LineRow(7, 1, { 9 }), u"Van de eerste"_s);
    EXPECT_EQ(LineRow(7, 2, { 9 }), u"Van de tweede"_s);
    EXPECT_NE(LineRow(7, 1, { 90 }), LineRow(7, 2, { 90 }));
    // The second window still holds the order here, and its locks are given up before the test
    // ends.
    LockTableItem(second.Setup().lockWindowId, QString(), kLockReleaseAll, false);
}

TEST_F(OrderLinesSaveTest, AStockShortageStoresNoLine)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    // The hook is replaced by one that refuses each booking. That refusal must make the whole save
    // fail and leave ORDREG empty, although the line itself passes the checks.
    model.Hooks().mutateStock
        = [](const QString &, const QString &, double, double) { return false; };
    RowsOf(model).Replace({ Line("P", "Rozen") });
    EXPECT_FALSE(Save(model));
    EXPECT_EQ(Count(u"ORDREG"_s), 0);
}

// The line's product field is wider than the product number: a line that
// holds a seven-digit product right-aligned in its own width still finds it,
// for the VBN code written with the line and for the stock booked.
TEST_F(OrderLinesSaveTest, ASevenDigitProductRightAlignedInTheLineIsFound)
{
    // The product number fills its own seven places exactly, while the line's field has eight.
    // Field 2 holds the VBN code and field 27 the stock that the test looks at afterwards.
    Add(u"PROD"_s, { { 1, u"1234567"_s }, { 2, N(4711, 6) }, { 27, N(1000, 8) }, { 38, u"J"_s } });
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    // Without the hook the booking is done in the PROD table itself, which is what this test wants
    // to see: the stock goes from 1000 to 800, less the 200 units of the line.
    model.Hooks().mutateStock = {};
    TOrderLine line = Line("P", "Rozen");
    line.Set(lf::kProduct, u" 1234567"_s);
    RowsOf(model).Replace({ line });
    ASSERT_TRUE(Save(model)) << Shown().MessageTexts().join(u"; "_s).toStdString();
    EXPECT_EQ(LineRow(7, 1, { lf::kProduct, lf::kVbnCode }), u"1234567|4711"_s);
    EXPECT_EQ(Row(u"PROD"_s, { u"1234567"_s }, { 27 }), u"800"_s);
}

TEST_F(OrderLinesSaveTest, TripLoadsAndPositionsAreStored)
{
    // The order starts with trip 1 in its header, while its lines below are spread over trips 1
    // and 2.
    Header(u"KLK"_s, { { 71, u"  1"_s } });
    AddTrip(u"20261215"_s, 1, 5);
    AddTrip(u"20261215"_s, 2, 3);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.TakeOrderLocks());
    ASSERT_TRUE(model.LoadOrderLines());
    TOrderLine first = Line("P", "Op rit 1", 2, 1);
    first.Set(lf::kTrip, u"  1"_s);
    TOrderLine second = Line("P", "Op rit 2", 1, 3);
    second.Set(lf::kTrip, u"  2"_s);
    // The empty row in the middle is not stored as a line, but it does take a position: the lines
    // get numbers 1 and 2 and positions 1 and 3.
    RowsOf(model).Replace({ first, TOrderLine(), second });
    model.RecomputeOrderLines(); // the window recomputes after every change
    ASSERT_TRUE(Save(model));
    // The other orders' load plus this order's carts in standard carts.
    const double factor = PackagingLoadFactor(u"001"_s);
    // The factor turns carts of this administration into standard carts. Trip 1 carries two carts
    // on top of its load of 5, trip 2 one cart on top of 3.
    EXPECT_NEAR(TripLoadOf(u"20261215"_s, 1), 5 + 2 * factor, 0.01);
    EXPECT_NEAR(TripLoadOf(u"20261215"_s, 2), 3 + factor, 0.01);
    // Two trips: the header has none any more.
    EXPECT_TRUE(model.Header().Get(71).trimmed().isEmpty());
    // Positions follow the rows, the empty row counting as one.
    EXPECT_EQ(LineRow(7, 1, { 4 }), u"1"_s);
    EXPECT_EQ(LineRow(7, 2, { 4 }), u"3"_s);

    // Saved again: the loads are not counted twice.
    ASSERT_TRUE(Save(model));
    // The second save has to take off what the first one added before it counts again; otherwise
    // trip 1 would stand at 5 + 4 times the factor.
    EXPECT_NEAR(TripLoadOf(u"20261215"_s, 1), 5 + 2 * factor, 0.01);
    EXPECT_NEAR(TripLoadOf(u"20261215"_s, 2), 3 + factor, 0.01);
}

TEST_F(OrderLinesSaveTest, TypedPositionsStayWithPackageSwitch27)
{
    Header(u"KLK"_s);
    // With this switch on, the typed positions 5 and 2 are stored as they are, also when they do
    // not follow the order of the rows.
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
    EXPECT_EQ(LineRow(7, 1, { 4 }), u"5"_s);
    EXPECT_EQ(LineRow(7, 2, { 4 }), u"2"_s);

    // A line without a position renumbers them all.
    RowsOf(model).Lines().push_back(Line("P", "Zonder positie"));
    // One empty position is enough to number all rows anew from 1 in row order, so the typed 5 and
    // 2 are lost as well.
    RowsOf(model).Lines().back().Set(lf::kPosition, QString());
    ASSERT_TRUE(Save(model));
    EXPECT_EQ(LineRow(7, 1, { 4 }), u"1"_s);
    EXPECT_EQ(LineRow(7, 2, { 4 }), u"2"_s);
    EXPECT_EQ(LineRow(7, 3, { 4 }), u"3"_s);
}

// ---- actions ----

TEST_F(OrderLinesSaveTest, PrintingWithoutThePrintJobChangesNothing)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    RowsOf(model).Replace({ Line("P", "Rozen") });
    // An empty hook means that there is no print job to run. The buttons have to notice that
    // before they do anything else, so there is no save and the window stays open.
    DeliveryNoteJobHook() = {};
    int saves = 0;
    bool closed = false;
    TLinesWindowActions window;
    // The comma expression counts the call and then reports success, so the buttons are not held
    // back by a failed save.
    window.save = [&](int) { return ++saves, true; };
    window.closeWindow = [&] { closed = true; };
    PrintButtonClick(model, window);
    PreviewButtonClick(model, window);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(
        Shown().MessageTexts().contains(u"Het afdrukken en verzenden van aanvoerbrieven is in "
                                          "deze versie nog niet beschikbaar. Er is niets "
                                          "gewijzigd."_s));
    EXPECT_EQ(Count(u"ORDREG"_s), 0);
}

TEST_F(OrderLinesSaveTest, PrintingSavesLogsRunsTheJobAndCloses)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    std::vector<TLinesJob> jobs;
    // The hook is shared by the whole program and captures local variables by reference, so it has
    // to be emptied again before the test returns; a later call would otherwise reach variables
    // that no longer exist.
    DeliveryNoteJobHook()
        = [&](QObject *, const TLinesJob &job) { return jobs.push_back(job), true; };
    QStringList calls;
    TLinesWindowActions window;
    window.printAndQueueSwitch = u"J"_s;
    window.oneLetterSwitch = u"N"_s;
    window.exitCell = [&](int mode) { return calls << u"exit%1"_s.arg(mode), true; };
    window.save = [&](int mode) { return calls << u"save%1"_s.arg(mode), true; };
    window.notifyOwner = [&](int mode) { calls << u"notify%1"_s.arg(mode); };
    window.closeWindow = [&] { calls << u"close"_s; };
    PrintButtonClick(model, window);
    DeliveryNoteJobHook() = {};
    // The order matters: the cell being edited is closed first so that its value is part of the
    // save, and the owner is told only after the lines are stored. Closing the window comes last.
    EXPECT_EQ(calls, (QStringList { u"exit2"_s, u"save1"_s, u"notify10"_s, u"close"_s }));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].kind, TLinesJobKind::Print);
    // The window's two switches travel with the job in keys 60 and 99, and return in the log line
    // as KZNP and EK1B.
    EXPECT_EQ(jobs[0].keys.Get(60), u"J"_s);
    EXPECT_EQ(jobs[0].keys.Get(99), u"N"_s);
    EXPECT_TRUE(jobs[0].selection.isEmpty());
    EXPECT_EQ(PrintLogLine(u"001"_s, N(7, 6), u"N"_s, u"J"_s),
        u"Afdrukken AVBrf order: 001     7 - EK1B:N - KZNP:J"_s);
}

// The preview shows the letters printed before too and queues nothing; an
// unchanged window goes to the preview without a save, a changed one is
// saved first.
TEST_F(OrderLinesSaveTest, PreviewShowsPrintedLettersQueuesNothingAndSavesOnlyChanges)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    std::vector<TLinesJob> jobs;
    DeliveryNoteJobHook() = [&](QObject *, const TLinesJob &job) { return jobs.push_back(job), true; };
    bool changed = false;
    int saves = 0;
    TLinesWindowActions window;
    window.printAndQueueSwitch = u"J"_s;
    window.save = [&](int) { return ++saves, true; };
    window.modified = [&] { return changed; };
    // Nothing has changed yet, so the preview job runs without a save; the next click, with
    // changed set, saves once and then runs the job.
    PreviewButtonClick(model, window);
    EXPECT_EQ(saves, 0);
    changed = true;
    PreviewButtonClick(model, window);
    EXPECT_EQ(saves, 1);
    // A save that is refused shows nothing.
    window.save = [&](int) { return ++saves, false; };
    // This third click tries to save and is refused, which leaves the number of jobs at two.
    PreviewButtonClick(model, window);
    DeliveryNoteJobHook() = {};
    ASSERT_EQ(jobs.size(), 2u);
    for (const TLinesJob &job : jobs) {
        EXPECT_EQ(job.kind, TLinesJobKind::Preview);
        // The window's switch for queueing is J, yet the preview passes N: the preview sets both
        // keys itself and does not take them from the window.
        EXPECT_EQ(job.keys.Get(60), u"N"_s);
        EXPECT_EQ(job.keys.Get(99), u"J"_s);
    }
}

TEST_F(OrderLinesSaveTest, TrolleyNumbersThatCannotBeAskedPrintNothing)
{
    std::vector<bool> switches(100, false);
    // With this switch the trolley numbers must be asked before printing. As that cannot be done,
    // printing stops, although both the job and the save are ready and would succeed.
    switches[33] = true;
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window(0, switches);
    int jobs = 0;
    DeliveryNoteJobHook() = [&](QObject *, const TLinesJob &) { return ++jobs, true; };
    bool closed = false;
    TLinesWindowActions window;
    window.save = [](int) { return true; };
    window.closeWindow = [&] { closed = true; };
    PrintButtonClick(model, window);
    DeliveryNoteJobHook() = {};
    EXPECT_EQ(jobs, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(
        Shown().MessageTexts().contains(u"Het venster Invoer stapelwagennummers is in deze versie "
                                          "nog niet beschikbaar. Er is niets afgedrukt."_s));
}

// Package switch 54 (delivery notes) and 55 (pick list) ask the printer
// selection first: the button prints nothing itself, it opens the selection
// with its search code.
TEST_F(OrderLinesSaveTest, WithAPrinterSelectionSwitchTheButtonsOnlyOpenTheSelection)
{
    // Each switch is tried with the button it belongs to. The selection is opened exactly once,
    // with code 999 for the delivery notes and 998 for the pick list, while no job runs and the
    // window stays open.
    for (int sw : { 54, 55 }) {
        SCOPED_TRACE(sw);
        std::vector<bool> switches(100, false);
        switches[std::size_t(sw)] = true;
        Header(u"KLK"_s);
        TOrderLinesModel &model = Window(0, switches);
        int jobs = 0;
        DeliveryNoteJobHook() = [&](QObject *, const TLinesJob &) { return ++jobs, true; };
        std::vector<int> opened;
        bool closed = false;
        TLinesWindowActions window;
        window.save = [](int) { return true; };
        window.exitCell = [](int) { return true; };
        window.closeWindow = [&] { closed = true; };
        window.openPrinterSelection = [&](int code) { opened.push_back(code); };
        if (sw == 54) {
            PrintButtonClick(model, window);
        } else {
            PickListButtonClick(model, window);
        }
        // Emptied within the loop, because the hook refers to the counter of this round.
        DeliveryNoteJobHook() = {};
        EXPECT_EQ(opened, std::vector<int>{ sw == 54 ? 999 : 998 });
        EXPECT_EQ(jobs, 0);
        EXPECT_FALSE(closed);
    }
    EXPECT_TRUE(Shown().MessageTexts().filter(u"printerselectie"_s).isEmpty());
}

TEST_F(OrderLinesSaveTest, RequeueOfAnUnchangedOrderOnlySaysSo)
{
    Header(u"KLK"_s);
    TOrderLinesModel &model = Window();
    // With window status K the order counts as unchanged, so the button only writes its text to
    // the log and does not save.
    model.SetWindowStatus(u"K"_s);
    int saves = 0;
    TLinesWindowActions window;
    window.save = [&](int) { return ++saves, true; };
    ResendButtonClick(model, window);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(LoggedContains(
        u"Opnieuw klaarzetten EAB niet mogelijk. Deze order is (nog) niet gewijzigd."_s));
}

TEST_F(OrderLinesSaveTest, DeletingALineThatWasNeverSentAsksOnceAndTheSaveRemovesIt)
{
    Header(u"KLK"_s);
    AddLine(7, 1, { { 9, u"Blijft"_s }, { 26, u"P"_s } });
    AddLine(7, 2, { { 9, u"Gaat weg"_s }, { 26, u"P"_s } });
    TOrderLinesModel &model = Window();
    ASSERT_TRUE(model.LoadOrderLines());
    for (int n = 1; n <= 2; ++n) {
        TOrderLine line = Line("P", n == 1 ? "Blijft" : "Gaat weg");
        line.Set(lf::kLineNumber, N(n, 3));
        line.Set(lf::kPosition, N(n, 3));
        RowsOf(model).Lines()[std::size_t(n - 1)] = line;
    }
    // One answer is prepared for the one question that is expected.
    Shown().AddAnswers({ 1 });
    TLinesWindowActions window;
    // Only the window's row is taken out and the window marked as modified; the stored line goes
    // with the save, which removes stored lines that no longer have a row.
    EXPECT_TRUE(DeleteLineButtonClick(model, window, 2));
    EXPECT_EQ(Shown().ShownOf(TShownItem::What::Question).size(), 1u);
    EXPECT_TRUE(model.Modified);
    // Still stored until the save.
    EXPECT_EQ(LineRow(7, 2, { 9 }), u"Gaat weg"_s);
    ASSERT_TRUE(Save(model));
    EXPECT_EQ(LineRow(7, 2, { 9 }), u"<none>"_s);
    EXPECT_EQ(LineRow(7, 1, { 9 }), u"Blijft"_s);
}

TEST(OrderLinesActions, TheForecastWeekRunsMondayToSunday)
{
    QDate monday;
    QDate sunday;
    // Whatever day is given, the week is that of the Monday on or before it: Thursday the 17th
    // gives the 14th to the 20th.
    WeekOfOrderDate(QStringLiteral("20261217"), QString(), monday, sunday); // a Thursday
    EXPECT_EQ(monday, QDate(2026, 12, 14));
    EXPECT_EQ(sunday, QDate(2026, 12, 20));
    // With the first date empty the second one is used, written as day-month-year. The 14th is
    // itself a Monday and must stay the start of its own week, not go back to the 7th.
    WeekOfOrderDate(QString(), QStringLiteral("14-12-26"), monday, sunday);
    EXPECT_EQ(monday, QDate(2026, 12, 14));
    // Monday still holds the 14th from the call before, so without any date the function has to
    // overwrite it with an invalid one and may not leave it untouched.
    WeekOfOrderDate(QString(), QString(), monday, sunday);
    EXPECT_FALSE(monday.isValid());
}

} // namespace

} // namespace order_lines_save_test
