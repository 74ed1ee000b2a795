// The order lines window without its window: the column set, loading,
// the recomputation, the cell rules, deleting, the stock bookings and what
// the window shows of a line.

#include "orders/order_lines_model.h"
#include "orders/tests/order_test_support.h"

#include "core/app_services.h"

#include <QDir>
#include <QFile>

using namespace orders_test;
using namespace order_lines;
namespace lf = order_line_fields;

namespace {

struct Booking {
    QString cultivation, product;
    double quantityNew, quantityOld;
};

class OrderLinesModelTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("KWAL"), { { 1, S("A1") }, { 2, S("Eerste keus") } });
        Add(S("FUST"), { { 1, S(" 575") }, { 10, S("J") }, { 11, S("   9001") } });
        Add(S("FUST"), { { 1, S("1575") }, { 10, S("J") } });
        Add(S("FUST"), { { 1, S(" 576") }, { 10, S("J") } });
        Add(S("FUST"), { { 1, S(" 999") } }); // not offered
    }
    void TearDown() override
    {
        m_model.reset();
        m_tables.reset();
        OrdersTest::TearDown();
    }

    // An order header of company 001, number 7.
    void Header(const QString &method, std::map<int, QString> fields = {})
    {
        fields[13] = fields.count(13) != 0 ? fields[13] : S("FH    A");
        fields[14] = method;
        fields.emplace(35, S("002"));
        fields.emplace(21, S("20261215"));
        fields.emplace(17, QDate::currentDate().toString(S("dd-MM-yy")));
        fields.emplace(20, QDate::currentDate().toString(S("yyyyMMdd")));
        AddOrder(7, fields);
        m_header = TStrList();
        for (int f = 0; f <= 84; ++f) {
            m_header.Add(fields.count(f) != 0 ? fields[f] : QString());
        }
        m_header.Put(1, S("001"));
        m_header.Put(2, N(7, 6));
    }
    void Open(std::vector<bool> switches = std::vector<bool>(100, false))
    {
        m_tables = std::make_unique<TDbList>();
        ASSERT_TRUE(OpenDbfTbls(nullptr,
                                { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDSORT),
                                  TTableSpec(TableIdKARBEL), TTableSpec(TableIdRIT), TTableSpec(TableIdPROD),
                                  TTableSpec(TableIdFUST), TTableSpec(TableIdKWAL), TTableSpec(TableIdVEILGRP),
                                  TTableSpec(TableIdBRFTYPE), TTableSpec(TableIdBEDRF), TTableSpec(TableIdLOCBDRBR),
                                  TTableSpec(TableIdVBNSCD) },
                                false, *m_tables))
            << m_tableMessages.join(S("; ")).toStdString();
        TOrderLinesSetup setup;
        setup.header = m_header;
        setup.packageSwitches = std::move(switches);
        TOrderLinesHooks hooks;
        hooks.lockItem = [this](const QString &item) {
            m_locks << item;
            return !m_refusedLocks.contains(item);
        };
        hooks.mutateStock = [this](const QString &cultivation, const QString &product, double n, double o) {
            if (m_stockFails.contains(product.trimmed())) {
                return false;
            }
            if (std::abs(n - o) > 0.00001) {
                m_bookings.push_back({ cultivation, product.trimmed(), n, o });
            }
            return true;
        };
        hooks.choose = [this](const QString &question, const QStringList &, const QString &, const QString &, int) {
            m_questions << question;
            return m_answer;
        };
        m_model = std::make_unique<TOrderLinesModel>(nullptr, *m_tables, m_rows, setup, hooks);
    }
    TOrderLine Line(int row) { return m_rows.Read(row); }
    // Types the text into the cell and leaves it.
    TCellExitResult Type(int row, int field, const QString &text, TExitWay way = TExitWay::Enter)
    {
        TOrderLine line = m_rows.Read(row);
        line.Set(field, text);
        m_rows.Write(row, line);
        m_rows.SetCurrentRow(row);
        return m_model->CellExit(field, row, way);
    }
    // A filled product line in memory.
    TOrderLine MemoryLine(const char *kind, double units, double packages, const char *delivery = "L")
    {
        TOrderLine line;
        line.SetBoth(lf::kKind, S(kind));
        line.SetBoth(lf::kDescription, S("Rozen"));
        line.SetBoth(lf::kProduct, S("    1234"));
        line.SetBoth(lf::kUnitsPerPackage, N(int(units), 4));
        line.SetBoth(lf::kPackages, N(int(packages), 7));
        line.SetBoth(lf::kTotalUnits, N(int(units * packages), 8));
        line.SetBoth(lf::kDelivery, S(delivery));
        return line;
    }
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
    std::unique_ptr<TDbList> m_tables;
    TMemoryOrderLineRows m_rows;
    std::unique_ptr<TOrderLinesModel> m_model;
    QStringList m_locks;
    QStringList m_refusedLocks;
    QStringList m_stockFails;
    QStringList m_questions;
    int m_answer = 2;
    std::vector<Booking> m_bookings;
};

// ---- columns ----

TEST(OrderLinesColumns, DependOnSalesMethodAndSwitches)
{
    struct Case {
        const char *name;
        const char *method;
        const char *auction;
        std::vector<int> switchesOn;
        std::vector<int> shown;
        std::vector<int> absent;
    } cases[] = {
        { "invoice order: no delivery-note columns, VAT and levy", "FAC", "FH    ", {}, { 17, 18, 55 }, { 29, 56, 57, 35 } },
        { "clock sale: no price, auction group and quality", "KLK", "FH    ", {}, { 34, 36, 29, 57, 91 }, { 15, 8 } },
        { "mediation at VBA: price and ordered-by-buyer", "BB1", "VBA   ", {}, { 15, 58, 37, 8 }, { 91 } },
        { "VRM clock service shows the price", "KLS", "VRM   ", {}, { 15 }, { 34 } },
        { "switch 27 the position, 20 remarks", "KLK", "FH    ", { 27, 20 }, { 4, 23, 24, 25 }, {} },
        { "every switch at once stays within the limit", "BB1", "VBA   ", { 18, 20, 27, 29, 56 },
          { 80, 4, 94, 95, 23 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderLinesSetup setup;
        for (int f = 0; f <= 84; ++f) {
            setup.header.Add(QString());
        }
        setup.header.Put(14, QString::fromLatin1(c.method));
        setup.header.Put(13, QString::fromLatin1(c.auction) + QStringLiteral("A"));
        setup.header.Put(35, QStringLiteral("002"));
        for (int n : c.switchesOn) {
            setup.packageSwitches[std::size_t(n)] = true;
        }
        const TColumnSet set = SetUpColumns(setup);
        const auto shownHas = [&](int field) {
            const int column = set.FirstColumnOf(field);
            return column >= 0 && column < set.shown;
        };
        for (int field : c.shown) {
            EXPECT_TRUE(shownHas(field)) << field;
        }
        for (int field : c.absent) {
            EXPECT_FALSE(shownHas(field)) << field;
        }
        EXPECT_FALSE(set.truncated);
        EXPECT_LE(int(set.columns.size()), kMaxColumnEntries);
        EXPECT_EQ(set.columns[0].field, lf::kKind);
    }
}

TEST(OrderLinesColumns, CartColumnsFollowThePackagingWithSwitch29AndCopiesAreHidden)
{
    TOrderLinesSetup setup;
    for (int f = 0; f <= 84; ++f) {
        setup.header.Add(QString());
    }
    setup.header.Put(14, QStringLiteral("KLK"));
    setup.header.Put(35, QStringLiteral("002"));
    setup.packageSwitches[29] = true;
    const TColumnSet set = SetUpColumns(setup);
    const int packaging = set.FirstColumnOf(lf::kPackaging);
    EXPECT_EQ(set.columns[std::size_t(packaging + 1)].field, lf::kCarts);
    int copies = 0;
    for (int i = set.shown; i < int(set.columns.size()); ++i) {
        if (set.columns[std::size_t(i)].field == lf::kPackaging) {
            EXPECT_EQ(set.columns[std::size_t(i)].kind, TColumnKind::Copy);
            ++copies;
        }
    }
    EXPECT_GE(copies, 1);
    EXPECT_GE(set.ColumnOfKind(TColumnKind::SortSummary), set.shown);
    EXPECT_GE(set.ColumnOfKind(TColumnKind::CartList), set.shown);
}

// ---- loading ----

TEST_F(OrderLinesModelTest, LoadsOnlyThisOrderInDisplayOrderWithStickerStatuses)
{
    Header(S("KLK"));
    AddLine(7, 1, { { 4, N(2, 3) }, { 9, S("Tweede") }, { 13, N(100, 8) }, { 62, N(100, 8) }, { 63, N(40, 8) } });
    AddLine(7, 2, { { 4, N(1, 3) }, { 9, S("Eerste") } });
    AddLine(8, 1, { { 4, N(1, 3) }, { 9, S("Andere order") } });
    AddLine(6, 1, { { 4, N(1, 3) }, { 9, S("Nog een order") } });
    Open();
    ASSERT_TRUE(m_model->TakeOrderLocks());
    EXPECT_EQ(m_locks, QStringList { S("ORDERS:001     7") });
    ASSERT_TRUE(m_model->LoadOrderLines());
    ASSERT_EQ(m_rows.Count(), 2);
    EXPECT_EQ(Line(1).Trimmed(9), S("Eerste"));
    EXPECT_EQ(Line(2).Trimmed(9), S("Tweede"));
    EXPECT_EQ(Line(2).stickers[0], S("A"));
    EXPECT_EQ(Line(2).stickers[1], S(" "));
    EXPECT_EQ(Line(2).stickers[2], S("I"));
    EXPECT_EQ(Line(2).Accepted(lf::kDescription), Line(2).Get(lf::kDescription));
}

TEST_F(OrderLinesModelTest, ARefusedTripLockEndsTheLoading)
{
    Header(S("KLK"), { { 71, S("  1") } });
    AddTrip(S("20261215"), 1, 0);
    AddTrip(S("20261215"), 2, 0);
    AddLine(7, 1, { { 9, S("Een") }, { 65, S("  2") } });
    Open();
    m_refusedLocks << S("RIT:20261215  2");
    ASSERT_TRUE(m_model->TakeOrderLocks());
    EXPECT_FALSE(m_model->LoadOrderLines());
}

// The fault that was mended: a composition's head line ("D") booked nothing
// but was counted in the baseline, so each first save after loading gave
// its units back.
TEST_F(OrderLinesModelTest, CompositionHeadLineIsNotGivenBackOnTheFirstSave)
{
    Header(S("KLK"));
    AddLine(7, 1, { { 9, S("Boeket") }, { 6, S("    5000") }, { 26, S("P") }, { 41, S("D") }, { 12, N(10, 7) },
                    { 13, N(100, 8) } });
    AddLine(7, 2, { { 9, S("Roos") }, { 6, S("    5001") }, { 26, S("D") }, { 41, S("L") }, { 12, N(10, 7) },
                    { 13, N(60, 8) } });
    Open();
    ASSERT_TRUE(m_model->LoadOrderLines());
    EXPECT_EQ(m_model->StockBaseline().count(StockKey(QString(), S("    5000"))), 0u);
    EXPECT_DOUBLE_EQ(m_model->StockBaseline()[StockKey(QString(), S("    5001"))], 60);
    ASSERT_TRUE(m_model->BookStockDifferences());
    EXPECT_TRUE(m_bookings.empty()) << m_bookings.front().product.toStdString();
}

// ---- recomputation ----

TEST_F(OrderLinesModelTest, RecomputeSetsUnitsTotalsAndTheRemainder)
{
    Header(S("KLK"));
    Open();
    TOrderLine head = MemoryLine("P", 10, 5);
    head.SetBoth(lf::kUnitPrice, S("   0.250"));
    TOrderLine part = MemoryLine("D", 10, 3);
    part.SetBoth(lf::kTotalUnits, QString());
    m_rows.Replace({ head, part, MemoryLine("D", 10, 2) });
    m_rows.SetCurrentRow(2);
    m_model->RecomputeOrderLines();
    EXPECT_EQ(Line(2).Trimmed(lf::kTotalUnits), S("30"));
    EXPECT_TRUE(m_model->Remainder().visible);
    EXPECT_EQ(m_model->Remainder().text, S("Nog in te delen: 0"));
    EXPECT_TRUE(m_model->Remainder().green);
    EXPECT_DOUBLE_EQ(m_model->Totals().packages, 5);
    EXPECT_DOUBLE_EQ(m_model->Totals().units, 50);
    EXPECT_EQ(m_model->FooterTexts()[lf::kUnitPrice].trimmed(), S("12.50"));

    TOrderLine less = Line(3);
    less.Set(lf::kPackages, N(1, 7));
    m_rows.Write(3, less);
    m_model->RecomputeOrderLines();
    EXPECT_EQ(m_model->Remainder().text, S("Nog in te delen: 10"));
    EXPECT_FALSE(m_model->Remainder().green);
    m_rows.SetCurrentRow(1);
    m_model->RecomputeOrderLines();
    EXPECT_FALSE(m_model->Remainder().visible);
}

TEST_F(OrderLinesModelTest, TripOverloadIsReportedOnceAtTheLimitAndNeverWithoutALimit)
{
    struct Case {
        const char *name;
        double limitField;
        int carts;
        bool reported;
    } cases[] = {
        { "equal to the maximum", 10, 4, true },
        { "below the maximum", 10, 3, false },
        { "no maximum", 0, 400, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Header(S("KLK"), { { 71, S("  1") }, { 35, S("002") } });
        Add(S("RIT"), { { 1, S("20261215") }, { 2, S("  1") }, { 7, c.limitField > 0 ? S("J") : S("N") },
                        { 8, N(int(c.limitField), 4) }, { 10, S("    6.00") } });
        Open();
        ASSERT_TRUE(m_model->TakeOrderLocks());
        TOrderLine line = MemoryLine("P", 10, 5);
        line.SetBoth(lf::kCarts, N(c.carts, 3));
        line.SetBoth(lf::kTrip, S("  1"));
        m_rows.Replace({ line });
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_model->RecomputeOrderLines();
        m_model->RecomputeOrderLines();
        int reports = 0;
        for (const QString &logged : Logged()) {
            reports += logged.contains(S("is overbeladen")) ? 1 : 0;
        }
        EXPECT_EQ(reports, c.reported ? 1 : 0);
        plonix::testing::OpenDataTable(S("RIT")); // keep the fixture's tables usable
        m_model.reset();
        m_tables.reset();
        auto rit = plonix::testing::OpenDataTable(S("RIT"));
        rit->SetIndexNr(0);
        for (rit->First(); !rit->Eof(); rit->Next()) {
            rit->BlankRecord();
        }
        auto orders = plonix::testing::OpenDataTable(S("ORDER"));
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next()) {
            orders->BlankRecord();
        }
    }
}

TEST_F(OrderLinesModelTest, TheLineThatBringsInATripCountsOnItAtOnce)
{
    // The header rides trip 1; the line is typed onto trip 2, which holds 6 of its 10 carts.
    Header(S("KLK"), { { 71, S("  1") }, { 35, S("002") } });
    Add(S("RIT"), { { 1, S("20261215") }, { 2, S("  2") }, { 7, S("J") }, { 8, N(10, 4) }, { 10, S("    6.00") } });
    Open();
    ASSERT_TRUE(m_model->TakeOrderLocks());
    TOrderLine line = MemoryLine("P", 10, 5);
    line.SetBoth(lf::kCarts, N(4, 3));
    line.SetBoth(lf::kTrip, S("  2"));
    m_rows.Replace({ line });
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    m_model->RecomputeOrderLines();
    int reports = 0;
    for (const QString &logged : Logged()) {
        reports += logged.contains(S("is overbeladen")) ? 1 : 0;
    }
    EXPECT_EQ(reports, 1) << "the first pass already counts the line";
}

TEST_F(OrderLinesModelTest, ASentOrderThatChangedMarksItsLinesAndDropsALotBeyondTheLetterMaximum)
{
    Header(S("KLK"), { { 40, S("V") } });
    Add(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("A") }, { 4, S("1") } });
    Add(S("BRFTYPE"), { { 1, S("FH    ") }, { 2, S("1") }, { 5, S(" 2") } });
    Open();
    TOrderLine sent = MemoryLine("P", 10, 5);
    sent.SetBoth(lf::kLetterPrinted, S("A"));
    sent.SetBoth(lf::kSendStatus, S("Z")); // changed after sending
    sent.SetBoth(lf::kLetterNumber, S("   501"));
    sent.SetBoth(lf::kLetterVersion, S(" 2"));
    TOrderLine other = MemoryLine("P", 10, 5);
    other.SetBoth(lf::kLetterPrinted, S("A"));
    other.SetBoth(lf::kSendStatus, S("V"));
    TOrderLine added = MemoryLine("P", 10, 5); // new on the sent letter
    m_rows.Replace({ sent, other, added });
    m_rows.SetCurrentRow(1);
    m_model->RecomputeOrderLines();
    EXPECT_EQ(m_model->WindowStatus(), S("Z"));
    EXPECT_TRUE(m_model->ResendEnabled());
    EXPECT_EQ(Line(2).Trimmed(lf::kSendStatus), S("Z"));
    EXPECT_EQ(Line(2).Accepted(lf::kSendStatus), S("Z"));
    EXPECT_FALSE(Line(3).IsFilled());
    EXPECT_TRUE(LoggedContains(S("Niet toegestaan om meer dan 2 partijen bij deze gewijzigde brief")));
}

TEST_F(OrderLinesModelTest, CartsAreRenumberedOnlyBeforeAnythingWasSentOrChecked)
{
    for (const char *exitCheck : { "001", "002" }) {
        SCOPED_TRACE(exitCheck);
        m_model.reset();
        m_tables.reset();
        auto orders = plonix::testing::OpenDataTable(S("ORDER"));
        orders->SetIndexNr(0);
        for (orders->First(); !orders->Eof(); orders->Next()) {
            orders->BlankRecord();
        }
        orders.reset();
        Header(S("KLK"), { { 83, S(exitCheck) } });
        Open();
        TOrderLine first = MemoryLine("P", 10, 5);
        first.SetBoth(lf::kFirstCart, N(3, 6));
        first.SetBoth(lf::kCarts, N(2, 3));
        TOrderLine second = MemoryLine("P", 10, 5);
        second.SetBoth(lf::kFirstCart, N(9, 6));
        second.SetBoth(lf::kCarts, N(1, 3));
        m_rows.Replace({ first, second });
        m_model->RecomputeOrderLines();
        EXPECT_EQ(Line(2).Trimmed(lf::kFirstCart), QString::fromLatin1(exitCheck) == S("001") ? S("5") : S("9"));
    }
}

// ---- cell rules ----

TEST_F(OrderLinesModelTest, QuantityAndCodeRules)
{
    struct Case {
        const char *name;
        const char *method;
        int field;
        const char *text;
        bool accepted;
        const char *stored; // the cell afterwards, trimmed
    } cases[] = {
        { "9999 packages", "KLK", lf::kPackages, "9999", true, "9999" },
        { "10000 packages refused", "KLK", lf::kPackages, "10000", false, "" },
        { "10000 packages on an invoice", "FAC", lf::kPackages, "10000", true, "10000" },
        { "negative packages become 1", "KLK", lf::kPackages, "-3", true, "1" },
        { "blank units per package become 1", "KLK", lf::kUnitsPerPackage, "", true, "1" },
        { "units not numeric", "KLK", lf::kUnitsPerPackage, "x", false, "x" },
        { "4-position packaging refused", "KLK", lf::kPackaging, "1575", false, "" },
        { "4-position packaging on an invoice", "FAC", lf::kPackaging, "1575", true, "1575" },
        { "packaging not offered in searches", "KLK", lf::kPackaging, " 999", false, "" },
        { "text line on a clock sale", "KLK", lf::kKind, "T", false, "" },
        { "text line on an invoice", "FAC", lf::kKind, "T", true, "T" },
        { "quality unknown", "KLK", lf::kQuality, "ZZ", false, "ZZ" },
        { "quality known", "KLK", lf::kQuality, "A1", true, "A1" },
        { "large lot with 0 carts", "KLK", lf::kLargeLot, "J", false, "J" },
        { "large lot N", "KLK", lf::kLargeLot, "N", true, "N" },
        { "large lot with 0 carts at VBA mediation", "BB1", lf::kLargeLot, "J", true, "J" },
        { "large lot rubbish", "KLK", lf::kLargeLot, "Q", false, "Q" },
        { "ordered by buyer", "BB1", lf::kOrderedByBuyer, "x", true, "N" },
        { "price", "FAC", lf::kUnitPrice, "1.5", true, "1.500" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model.reset();
        m_tables.reset();
        m_header = TStrList();
        for (int f = 0; f <= 84; ++f) {
            m_header.Add(QString());
        }
        m_header.Put(1, S("001"));
        m_header.Put(2, N(7, 6));
        m_header.Put(13, S(c.method) == S("BB1") ? S("VBA   A") : S("FH    A"));
        m_header.Put(14, S(c.method));
        m_header.Put(35, S("002"));
        Open();
        TOrderLine first = MemoryLine("P", 10, 5);
        m_rows.Replace({ first, MemoryLine("P", 10, 5) });
        const TCellExitResult result = Type(2, c.field, S(c.text));
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(Line(2).Trimmed(c.field), S(c.stored));
    }
}

// The fault that was mended: a refused 4-position code became the last
// accepted one, so typing it again passed as "unchanged".
TEST_F(OrderLinesModelTest, ARefusedPackagingCodeIsRefusedAgainWhenRetyped)
{
    Header(S("KLK"));
    Open();
    TOrderLine line = MemoryLine("P", 10, 5);
    line.SetBoth(lf::kPackaging, S(" 575"));
    m_rows.Replace({ line });
    EXPECT_FALSE(Type(1, lf::kPackaging, S("1575")).accepted);
    EXPECT_EQ(Line(1).Accepted(lf::kPackaging), S(" 575"));
    EXPECT_FALSE(Type(1, lf::kPackaging, S("1575")).accepted);
    EXPECT_TRUE(LoggedContains(S("fustcode van meer dan 3 posities")));
    EXPECT_TRUE(Type(1, lf::kPackaging, S(" 575")).accepted);

    // The stock check sees the packaging accepted before, so a line moved
    // to another packaging counts all its packages; the copy follows after.
    QStringList seen;
    m_model->Hooks().checkPackagingStock = [&](order_lines::TOrderLineRows &rows, int row) {
        seen << rows.Read(row).Accepted(lf::kPackaging);
        return seen.size() > 1;
    };
    EXPECT_FALSE(Type(1, lf::kPackaging, S(" 576")).accepted);
    EXPECT_EQ(seen, QStringList { S(" 575") });
    EXPECT_EQ(Line(1).Accepted(lf::kPackaging), S(" 576"));
    EXPECT_EQ(Line(1).Get(lf::kPackaging), S(" 576"));
    // Leaving the cell again finds it unchanged and accepts it.
    EXPECT_TRUE(Type(1, lf::kPackaging, S(" 576")).accepted);
    EXPECT_EQ(seen.size(), 1);
}

// The fault that was mended: the code was looked up only as typed, so "575"
// (or "575 " from a product load) never found the packaging " 575" and
// every new line lost its packaging.
TEST_F(OrderLinesModelTest, APackagingCodeIsFoundInItsStoredFormAndTheCellTakesIt)
{
    Header(S("KLK"));
    Open();
    struct Case {
        const char *name;
        const char *accepted; // the last-accepted copy before
        const char *typed;
        bool ok;
        const char *cell;
        bool loadApplied; // the changed-code path (load, stock check) ran
    } cases[] = {
        { "typed without its blank", "", "575", true, " 575", true },
        { "typed with a trailing blank", "", "575 ", true, " 575", true },
        { "as stored", "", " 575", true, " 575", true },
        { "a product load's code, unchanged", "575 ", "575 ", true, " 575", false },
        { "not offered in searches", "", "999", false, "", false },
        { "unknown", "", "123", false, "", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderLine line = MemoryLine("P", 10, 5);
        line.SetBoth(lf::kPackaging, S(c.accepted));
        m_rows.Replace({ line });
        int checks = 0;
        m_model->Hooks().checkPackagingStock = [&](order_lines::TOrderLineRows &, int) {
            ++checks;
            return true;
        };
        EXPECT_EQ(Type(1, lf::kPackaging, S(c.typed)).accepted, c.ok);
        EXPECT_EQ(Line(1).Get(lf::kPackaging), S(c.cell));
        if (c.ok) {
            EXPECT_EQ(Line(1).Accepted(lf::kPackaging), S(c.cell));
        }
        EXPECT_EQ(checks > 0, c.loadApplied);
    }
}

TEST_F(OrderLinesModelTest, LineKindRules)
{
    Header(S("DV "));
    Open();
    m_rows.Replace({ MemoryLine("P", 1, 1), MemoryLine("L", 1, 1), TOrderLine(), TOrderLine() });
    TOrderLine third = Line(3);
    third.Set(lf::kDescription, S("Derde"));
    m_rows.Write(3, third);
    EXPECT_TRUE(Type(3, lf::kKind, S("L")).accepted);
    EXPECT_EQ(Line(3).Kind(), S("P")); // odd position
    EXPECT_EQ(Line(4).Kind(), S("L")); // the blank next row follows

    m_model.reset();
    m_tables.reset();
    m_header.Put(14, S("KLK"));
    Open();
    m_rows.Replace({ TOrderLine(), MemoryLine("P", 1, 1) });
    TOrderLine first = Line(1);
    first.Set(lf::kDescription, S("Eerste"));
    m_rows.Write(1, first);
    EXPECT_FALSE(Type(1, lf::kKind, S("D")).accepted);
    EXPECT_TRUE(LoggedContains(S("Eerste regel mag geen Deelregel (D) zijn.")));
    EXPECT_TRUE(Type(2, lf::kKind, S("D")).accepted);
    EXPECT_EQ(Line(2).Trimmed(lf::kCarts), S("0"));
    // A cell right of the kind on a row without a kind goes back to the kind.
    m_rows.Replace({ TOrderLine() });
    const TCellExitResult back = Type(1, lf::kPackages, S("5"));
    EXPECT_EQ(back.nextField, lf::kKind);
    EXPECT_EQ(Line(1).Trimmed(lf::kPackages), S(""));
}

TEST_F(OrderLinesModelTest, MinimumPricesExcludeEachOtherAndCartsOnANewLineOfASentOrder)
{
    Header(S("KLK"));
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.SetBoth(92, S("   1.000"));
    m_rows.Replace({ line });
    EXPECT_TRUE(Type(1, 91, S("2")).accepted);
    EXPECT_EQ(Line(1).Trimmed(92), S(""));
    EXPECT_TRUE(Type(1, 92, S("3")).accepted);
    EXPECT_EQ(Line(1).Trimmed(91), S(""));

    m_model->SetWindowStatus(S("V"));
    EXPECT_FALSE(m_model->CheckCartCount(Line(1), 2));
    EXPECT_TRUE(m_model->CheckCartCount(Line(1), 0));
    TOrderLine printed = Line(1);
    printed.Set(lf::kPosition, N(1, 3));
    printed.Set(lf::kCartsPrinted, N(3, 3));
    EXPECT_FALSE(m_model->CheckCartCount(printed, 4));
    EXPECT_TRUE(m_model->CheckCartCount(printed, 3));
}

TEST_F(OrderLinesModelTest, SearchesByColumn)
{
    Header(S("BB1"), { { 13, S("VBA   A") } });
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.Set(lf::kProductSearchCode, S("123"));
    line.Set(lf::kSortCode1 + 1, S("S20"));
    m_rows.Replace({ line });
    struct Case {
        const char *name;
        int field;
        TOrderLineSearch::Kind kind;
        int tableId;
        int index;
        int filterField;
        const char *filterValue;
        const char *startText;
    } cases[] = {
        { "a number starts at the padded product number", lf::kProductSearchCode, TOrderLineSearch::Kind::Record,
          TableIdPROD, 1, 0, "", "    123" },
        { "packaging offered in searches", lf::kPackaging, TOrderLineSearch::Kind::Record, TableIdFUST, 3, 10, "J",
          "" },
        { "auction groups of the centre", lf::kAuctionGroup, TOrderLineSearch::Kind::Record, TableIdVEILGRP, 3, 6,
          "VBA   A", "" },
        { "values of the sort code", lf::kSortValue1 + 1, TOrderLineSearch::Kind::Record, TableIdSRTKMGW, 1, 1,
          "S20", "" },
        { "no sort code: nothing", lf::kSortValue1, TOrderLineSearch::Kind::None, 0, 1, 0, "", "" },
        { "the characteristics window", lf::kSortCount, TOrderLineSearch::Kind::SortWindow, 0, 1, 0, "", "" },
        { "the template picker", lf::kKind, TOrderLineSearch::Kind::TemplatePicker, 0, 1, 0, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TOrderLineSearch search = m_model->CellSearch(c.field, 1);
        EXPECT_EQ(search.kind, c.kind);
        if (c.kind == TOrderLineSearch::Kind::Record) {
            EXPECT_EQ(search.tableId, c.tableId);
            EXPECT_EQ(search.indexNumber, c.index);
            EXPECT_EQ(search.filterField, c.filterField);
            EXPECT_EQ(search.filterValue, S(c.filterValue));
            EXPECT_EQ(search.startText, S(c.startText));
            EXPECT_EQ(search.tag, c.field);
            // A filtered search needs an index of the table that leads with
            // the filter field; without one its list stays empty.
            // (Tables the lines model opens.)
            if (TDbfTb *table = m_tables->GetTable(c.tableId); c.filterField != 0 && table != nullptr) {
                ASSERT_LE(c.index, table->IndexCount());
                TIndexScope scope(*table, c.index);
                ASSERT_GE(table->KeyMap().size(), 2u);
                EXPECT_EQ(table->KeyMap()[1], c.filterField);
            }
        }
    }
    EXPECT_TRUE(LoggedContains(S("Deze sortering kan niet worden ingevoerd")));
}

// ---- deleting and stock ----

TEST_F(OrderLinesModelTest, ChangingTheProductMovesTheUnitsAndAFailureUndoesTheBookings)
{
    Header(S("KLK"));
    AddLine(7, 1, { { 9, S("Roos") }, { 6, S("    1234") }, { 26, S("P") }, { 41, S("L") }, { 10, S(" 575") },
                    { 12, N(5, 7) }, { 13, N(50, 8) } });
    Open();
    ASSERT_TRUE(m_model->LoadOrderLines());
    TOrderLine line = Line(1);
    line.Set(lf::kProduct, S("    4321"));
    m_rows.Write(1, line);
    ASSERT_TRUE(m_model->BookStockDifferences());
    ASSERT_EQ(m_bookings.size(), 2u);
    EXPECT_EQ(m_bookings[0].product, S("4321"));
    EXPECT_DOUBLE_EQ(m_bookings[0].quantityNew - m_bookings[0].quantityOld, 50);
    EXPECT_EQ(m_bookings[1].product, S("1234"));
    EXPECT_DOUBLE_EQ(m_bookings[1].quantityNew - m_bookings[1].quantityOld, -50);

    // More packages, but the packaging product is short: nothing stays booked.
    m_bookings.clear();
    line = Line(1);
    line.Set(lf::kPackages, N(8, 7));
    line.Set(lf::kTotalUnits, N(80, 8));
    m_rows.Write(1, line);
    m_stockFails << S("9001");
    const auto baseline = m_model->StockBaseline();
    EXPECT_FALSE(m_model->BookStockDifferences());
    EXPECT_TRUE(LoggedContains(S("Onvoldoende voorraad voor fustproduct 9001")));
    EXPECT_EQ(m_model->StockBaseline(), baseline);
    double net = 0;
    for (const Booking &b : m_bookings) {
        net += b.quantityNew - b.quantityOld;
    }
    EXPECT_NEAR(net, 0, 0.0001);
}

TEST_F(OrderLinesModelTest, ATemplateOrderBooksNothing)
{
    Header(S("KLK"), { { 68, S("J") } });
    Open();
    m_rows.Replace({ MemoryLine("P", 10, 5) });
    EXPECT_TRUE(m_model->BookStockDifferences());
    EXPECT_TRUE(m_bookings.empty());
}

TEST_F(OrderLinesModelTest, DeleteAllGivesBackOnlyBookedLinesAndReportsAReturnThatFailed)
{
    Header(S("KLK"));
    AddLine(7, 1, { { 9, S("Boeket") }, { 6, S("    5000") }, { 26, S("P") }, { 41, S("D") }, { 13, N(100, 8) } });
    AddLine(7, 2, { { 9, S("Roos") }, { 6, S("    5001") }, { 26, S("D") }, { 41, S("L") }, { 13, N(60, 8) } });
    AddLine(7, 3, { { 9, S("Tulp") }, { 6, S("    5002") }, { 26, S("P") }, { 41, S("L") }, { 13, N(30, 8) } });
    AddLine(8, 1, { { 9, S("Andere") } });
    Add(S("KARBEL"), { { 1, S("001     7") }, { 3, N(2, 3) } });
    Open();
    m_stockFails << S("5002");
    m_model->DeleteAll();
    ASSERT_EQ(m_bookings.size(), 1u);
    EXPECT_EQ(m_bookings[0].product, S("5001"));
    EXPECT_DOUBLE_EQ(m_bookings[0].quantityOld, 60);
    EXPECT_TRUE(LoggedContains(S("kon niet worden teruggeboekt voor product: 5002")));
    EXPECT_EQ(Count(S("ORDREG")), 1);
    EXPECT_EQ(Count(S("KARBEL")), 0);
}

TEST_F(OrderLinesModelTest, ConfirmDeleteOfSentLine)
{
    const QString sendDir = m_dir.Root() + S("/zend");
    ASSERT_TRUE(QDir().mkpath(sendDir));
    Header(S("KLK"));
    AddLine(7, 1, { { 9, S("Roos") }, { 31, S("EAB0001.XML") }, { 57, S("K") } });
    Open();
    m_model->Hooks().ediSendFolder = [&] { return sendDir; };
    ASSERT_TRUE(m_model->LoadOrderLines());
    {
        QFile file(sendDir + S("/EAB0001.XML"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<x/>");
    }
    // Queued and still in the send folder: withdrawn without a question.
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, S("Wilt u dit verwijderbericht versturen?")));
    EXPECT_FALSE(QFile::exists(sendDir + S("/EAB0001.XML")));
    EXPECT_TRUE(m_questions.isEmpty());
    // Mailed already: the question decides.
    m_answer = 1;
    EXPECT_FALSE(m_model->ConfirmDeleteOfSentLine(1, S("Wilt u dit verwijderbericht versturen?")));
    EXPECT_EQ(m_questions.size(), 1);
    // A new line asks nothing.
    m_rows.Replace({ MemoryLine("P", 1, 1) });
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, S("?")));
    EXPECT_EQ(m_questions.size(), 1);
}

TEST_F(OrderLinesModelTest, AnOrderOlderThanTwoWeeksAsksNothing)
{
    Header(S("KLK"), { { 20, QDate::currentDate().addDays(-15).toString(S("yyyyMMdd")) } });
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.SetBoth(lf::kSendStatus, S("V"));
    m_rows.Replace({ line });
    m_answer = 1;
    EXPECT_TRUE(m_model->ConfirmDeleteOfSentLine(1, S("?")));
    EXPECT_TRUE(m_questions.isEmpty());
}

TEST_F(OrderLinesModelTest, StoreOrderLetterStatusWritesTheWindowStatus)
{
    Header(S("KLK"), { { 40, S("K") } });
    Open();
    m_model->SetWindowStatus(S("Z"));
    QStringList carts;
    m_model->Hooks().setCartSendStatus = [&](const QString &key, const QString &status) { carts << key + status; };
    m_model->StoreOrderLetterStatus();
    EXPECT_EQ(OrderRow(7, { 40 }), S("Z"));
    EXPECT_EQ(carts, QStringList { S("001     7Z") });
}

// ---- what the window shows ----

TEST(OrderLinesView, RowColours)
{
    struct Case {
        const char *name;
        const char *kind, *printed, *sent, *check, *method, *invoice;
        bool faulty;
        unsigned colour;
    } cases[] = {
        { "faulty line", "P", "A", "V", "F", "KLK", "", true, 0xFFFFFF },
        { "partial line", "D", "", "", "", "KLK", "", false, 0x535353 },
        { "text line", "T", "", "", "", "FAC", "", false, 0x006200 },
        { "not printed", "P", "", "", "", "KLK", "", false, 0x000080 },
        { "not sent", "P", "A", "", "", "KLK", "", false, 0xFF0000 },
        { "sent", "P", "A", "V", "", "KLK", "", false, 0 },
        { "invoice not printed", "P", "", "", "", "FAC", "", false, 0xFF0000 },
        { "invoice printed", "P", "", "", "", "FAC", "  12", false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderLine line;
        line.Set(lf::kKind, QString::fromLatin1(c.kind));
        line.Set(lf::kLetterPrinted, QString::fromLatin1(c.printed));
        line.Set(lf::kSendStatus, QString::fromLatin1(c.sent));
        line.Set(lf::kCheckResult, QString::fromLatin1(c.check));
        const TRowColours colours
            = RowColoursOf(line, QString::fromLatin1(c.method), QString::fromLatin1(c.invoice));
        EXPECT_EQ(colours.faulty, c.faulty);
        EXPECT_EQ(colours.textColour, c.colour);
    }
}

TEST(OrderLinesView, PrintSwitches)
{
    const std::array<bool, 8> company { true, false, false, true, false, true, true, false };
    struct Case {
        const char *name;
        const char *date;
        bool switch58;
        bool companyKnown;
        bool clock;
        bool visible, staging;
    } cases[] = {
        { "auction date passed", "20261201", true, true, true, true, true },
        { "switch 58 off", "20261215", false, true, true, true, true },
        { "company not readable", "20261215", true, false, true, true, true },
        { "clock sale today: 119 and 121", "20261215", true, true, true, true, false },
        { "clock sale later: 120 and 122", "20261216", true, true, true, false, true },
        { "other sale today: 123 and 125", "20261215", true, true, false, false, true },
        { "other sale later: 124 and 126", "20261216", true, true, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TPrintSwitches sw = DecidePrintSwitches(QString::fromLatin1(c.date), QStringLiteral("20261215"),
                                                      c.switch58, c.companyKnown ? &company : nullptr, c.clock);
        EXPECT_EQ(sw.printVisible, c.visible);
        EXPECT_EQ(sw.stagingAllowed, c.staging);
    }
}

TEST_F(OrderLinesModelTest, LineInfoShowsTheSortSummaryAndTheMandatoryGaps)
{
    Header(S("KLK"));
    Open();
    TOrderLine line = MemoryLine("P", 1, 1);
    line.Set(lf::kSortValue1, S("040"));
    line.summary = S("NJNN040   ") + S("      ") + S("A1 B2 123  5");
    line.cartList = S("[1]-(5) ");
    const TOrderLinesModel::TLineInfo info = m_model->LineInfo(line);
    EXPECT_TRUE(info.sortSummaryRed);
    EXPECT_TRUE(info.sortSummary.startsWith(S("040 - ??? -  - ")));
    EXPECT_EQ(info.cartCaption, S("Belading [Karnr]-(At.Fu.): [1]-(5) "));
    line.Set(lf::kProduct, QString());
    EXPECT_EQ(m_model->LineInfo(line).sortSummary, QString());
}

// The four codes of a line come from its VBN product's positions (VBNSCD),
// loaded and after the sort window stored: then the stored values replace
// the row's, and a product whose codes differ from the VBN standard is named.
TEST_F(OrderLinesModelTest, SortCodesComeFromTheVbnPositionsAndTheSortWindowsValuesReplaceTheRows)
{
    Header(S("KLK"));
    Add(S("PROD"), { { 1, S("   1234") }, { 2, S("  4711") }, { 16, S("S20") }, { 17, S("S21") }, { 31, S("ROS") } });
    Add(S("PROD"), { { 1, S("   1235") }, { 2, S("  4712") }, { 16, S("S20") }, { 31, S("TUL") } });
    Add(S("VBNSCD"), { { 1, S("  4711") }, { 2, S("S20") }, { 3, S("1") }, { 4, S(" 1") } });
    // Position 2 is mandatory without a code, while the product has one.
    Add(S("VBNSCD"), { { 1, S("  4711") }, { 2, S("   ") }, { 3, S("1") }, { 4, S(" 2") } });
    Add(S("VBNSCD"), { { 1, S("  4712") }, { 2, S("S20") }, { 3, S("1") }, { 4, S(" 1") } });
    for (int line : { 1, 2 }) {
        AddLine(7, line, { { 6, line == 1 ? S("    1234") : S("    1235") }, { 9, S("Rozen") }, { 26, S("P") },
                           { 71, S("S20") }, { 75, S("060") }, { 76, S("abc") } });
        Add(S("ORDSORT"), { { 1, OrderKey(S("001"), S("7")) }, { 2, N(7, 6) }, { 3, N(line, 3) }, { 4, S("S20") },
                            { 5, S("070") } });
    }
    Open();
    ASSERT_TRUE(m_model->LoadOrderLines());
    // Loaded: the mandatory flags of the VBN positions, the stored value.
    EXPECT_EQ(Line(1).summary.left(7), S("JJNN070"));
    EXPECT_EQ(Line(2).summary.left(7), S("JNNN070"));

    const struct {
        int row;
        bool agrees;
        const char *summary;
    } cases[] = { { 1, false, "JJNN070   " }, { 2, true, "JNNN070   " } };
    for (const auto &c : cases) {
        m_interaction->Get().Clear();
        EXPECT_EQ(m_model->SortCharacteristicsChosen(c.row, S(" 1")), c.agrees) << c.row;
        const TOrderLine line = Line(c.row);
        EXPECT_EQ(line.Trimmed(lf::kSortCount), S("1")) << c.row;
        EXPECT_EQ(line.Get(lf::kSortCode1).trimmed(), S("S20")) << c.row;
        EXPECT_EQ(line.Get(lf::kSortValue1).trimmed(), S("070")) << c.row;
        // A value the sort window no longer holds does not stay on the row.
        EXPECT_EQ(line.Get(lf::kSortValue1 + 1).trimmed(), S("")) << c.row;
        EXPECT_EQ(line.summary.left(10), S(c.summary)) << c.row;
        const QStringList shown = m_interaction->Get().MessageTexts();
        EXPECT_EQ(shown.contains(S("De sorteerkenmerken in de stamgegevens komen niet overeen met de VBN-standaard, "
                                   "bij product: 1234-")),
                  !c.agrees)
            << shown.join(S(" | ")).toStdString();
    }
}

// The fault that was mended: the request was formatted without escaping,
// and any path in the reply was opened.
TEST(OrderLinesPhoto, RequestIsEscapedAndOnlyExistingImagesAreOpened)
{
    EXPECT_EQ(PhotoRequest(12, QStringLiteral(" 87<1>&\"x ")),
              QStringLiteral("<?xml version=\"1.0\"?><FOTOINFO><FOTOID>12</FOTOID><EANNUMMER>87&lt;1&gt;&amp;&quot;x"
                             "</EANNUMMER></FOTOINFO>"));
    EXPECT_EQ(PhotoPathFromReply(QStringLiteral("<A><FOTOPAD>/x/y.jpg</FOTOPAD></A>")), QStringLiteral("/x/y.jpg"));
    EXPECT_EQ(PhotoPathFromReply(QStringLiteral("<A><B><FOTOPAD>/deep.jpg</FOTOPAD></B></A>")), QString());
    EXPECT_EQ(PhotoPathFromReply(QStringLiteral("<A><FOTOPAD>/x")), QString());
    EXPECT_EQ(PhotoPathFromReply(QString()), QString());

    plonix::testing::TempDataDirectory dir;
    const QString image = dir.Root() + QStringLiteral("/foto.png");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"));
    }
    const QString script = dir.Root() + QStringLiteral("/foto.jpg");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho hallo\n");
    }
    EXPECT_EQ(ExistingImageFile(image), QFileInfo(image).absoluteFilePath());
    EXPECT_EQ(ExistingImageFile(script), QString());
    EXPECT_EQ(ExistingImageFile(dir.Root() + QStringLiteral("/missing.png")), QString());
    EXPECT_EQ(ExistingImageFile(dir.Root()), QString());
}

TEST_F(OrderLinesModelTest, APhotoWithoutImageServerIsLoggedOnce)
{
    Header(S("KLK"));
    Open();
    SetImageServerExchange({});
    EXPECT_EQ(m_model->GetPhotoPath(S("  12")), QString());
    EXPECT_EQ(m_model->GetPhotoPath(S("  12")), QString());
    int logged = 0;
    for (const QString &line : Logged()) {
        logged += line.contains(S("beeldbankserver")) ? 1 : 0;
    }
    EXPECT_EQ(logged, 1);
}

} // namespace
