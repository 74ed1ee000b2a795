#include "orders/order_overview.h"

#include "core/tables/temp_tables.h"
#include "orders/tests/order_test_support.h"

#include <map>

using namespace orders_test;
namespace ov = overview_fields;

namespace {

TEST(OrderOverviewKeys, DescendingKeysListTheLargestFirst)
{
    struct Case {
        double value;
        const char *quantityKey;
        const char *revenueKey;
    };
    const Case cases[] = {
        { 0, " 999999999", " 999999999" },
        { 500, " 999999499", " 999999499" },
        { 12.5, " 999999986", " 999999986" },
        { -3, "1000000003", "1000000003" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OverviewQuantityKey(c.value), S(c.quantityKey)) << c.value;
        EXPECT_EQ(OverviewRevenueKey(c.value), S(c.revenueKey)) << c.value;
    }
    EXPECT_LT(OverviewRevenueKey(1250.75), OverviewRevenueKey(12.5));
}

TEST(OrderOverviewKeys, WeeksAndPeriodDates)
{
    EXPECT_EQ(OverviewWeekMonday(S("20240107")), S("20240101")); // a Sunday
    EXPECT_EQ(OverviewWeekMonday(S("20240101")), S("20240101"));
    EXPECT_EQ(OverviewWeekMonday(S("--")), S("--"));
    EXPECT_EQ(OverviewPeriodDate(S("20240105")), S("20240105"));
    EXPECT_EQ(OverviewPeriodDate(S("05-01-2024")), S("20240105"));
    EXPECT_EQ(OverviewPeriodDate(S("  ")), QString());
}

class OrderOverviewTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // buyer, group key, date, method, centre, search code, description,
        // product, sort values 1-4, registration code, quality, packaging,
        // decorum, quantity, revenue, the two keys, auction quantity,
        // cultivation.
        const std::vector<int> widths { 6, 37, 8, 3, 7, 10, 35, 8, 3, 3, 3, 3, 4, 2, 4, 1, 8, 10, 10, 10, 9, 8 };
        const std::vector<int> groups { 5, 1, 2, 3, 4, 5 };
        m_work = NewSortTable(nullptr, widths, groups);
        ASSERT_TRUE(m_work);
        m_answers.Put(3, S("01-01-2024"));
        m_answers.Put(4, S("31-01-2024"));
        m_answers.Put(24, S("ORL"));
    }
    void TearDown() override
    {
        m_work.reset();
        OrdersTest::TearDown();
    }

    void Order(int number, const char *buyer, const char *method, const char *date,
        std::map<int, QString> extra = {})
    {
        extra[order_fields::kBuyer] = S(buyer).rightJustified(6);
        extra[order_fields::kSalesMethod] = S(method);
        extra[order_fields::kDeliveryDateYmd] = S(date);
        extra[order_fields::kAuctionDateYmd] = S(date);
        extra[order_fields::kAuctionCentre] = S("    11A");
        AddOrder(number, extra);
    }
    void Line(int order, int line, int pieces, const char *amount, std::map<int, QString> extra = {})
    {
        namespace lf = order_line_fields;
        extra.emplace(lf::kDelivery, S("L"));
        extra.emplace(lf::kProduct, S("     101"));
        extra[lf::kTotalUnits] = N(pieces, 8);
        extra[lf::kAmount] = S(amount).rightJustified(10);
        AddLine(order, line, extra);
    }

    void Compile()
    {
        auto orders = Open(S("ORDER"));
        auto lines = Open(S("ORDREG"));
        auto products = Open(S("PROD"));
        auto vbn = Open(S("VBNPROD"));
        auto sorts = Open(S("ORDSORT"));
        auto relations = Open(S("RELATIE"));
        TOrderOverviewTables tables;
        tables.orders = orders.get();
        tables.lines = lines.get();
        tables.products = products.get();
        tables.vbnProducts = vbn.get();
        tables.sorts = sorts.get();
        tables.relations = relations.get();
        CompileOrderOverview(tables, *m_work, m_answers, m_lists, m_sources);
    }

    // The work table's rows as "buyer|date|method|quantity|revenue|auction quantity".
    QStringList WorkRows()
    {
        QStringList rows;
        TIndexScope scope(*m_work, 1);
        for (m_work->First(); !m_work->Eof(); m_work->Next()) {
            QStringList parts;
            for (int f : { ov::kBuyer, ov::kDate, ov::kSalesMethod, ov::kQuantity, ov::kRevenue,
                     ov::kAuctionQuantity }) {
                parts << m_work->GetFieldPadded(f).trimmed();
            }
            rows << parts.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<TSortTb> m_work;
    TStrList m_answers;
    TOrderOverviewLists m_lists;
    TOrderOverviewSources m_sources;
};

TEST_F(OrderOverviewTest, CountsDeliveredLinesOfThePeriodAndMergesThemPerKey)
{
    namespace lf = order_line_fields;
    Order(1, "41", "BB ", "20240110");
    Line(1, 1, 100, "25.50");
    Line(1, 2, 50, "10.25");
    Line(1, 3, 70, "99.00", { { lf::kDelivery, S("N") } }); // not delivered
    Order(2, "41", "BB ", "20240215"); // after the period
    Line(2, 1, 10, "1.00");
    Order(3, "41", "BB ", "20240111", { { order_fields::kIsTemplate, S("J") } });
    Line(3, 1, 10, "1.00");
    Order(4, "52", "BB ", "20240112", { { order_fields::kIsForecast, S("J") } });
    Line(4, 1, 10, "1.00");
    Order(5, "52", "BB ", "20240112");
    Line(5, 1, 30, "7.00"); // unpaid, but not a clock sale: counts
    Compile();
    EXPECT_EQ(WorkRows(), QStringList({ S("41|20240110|BB|150|35.75|"), S("52|20240112|BB|30|7.00|") }));
    EXPECT_DOUBLE_EQ(m_lists.groupRevenue.NumberOf(S("    41")), 35.75);
    EXPECT_DOUBLE_EQ(m_lists.productQuantity.NumberOf(QString()), 180);
}

TEST_F(OrderOverviewTest, ClockSalesCountTheDayStatementBuyers)
{
    namespace lf = order_line_fields;
    Order(1, "41", "KLK", "20240110");
    Line(1, 1, 500, "200.00",
        { { lf::kPaymentStatus, S("B") }, { lf::kLetterNumber, S("1234") }, { lf::kLetterVersion, S("1") } });
    Line(1, 2, 80, "40.00", { { lf::kLetterNumber, S("1235") }, { lf::kLetterVersion, S("1") } }); // unpaid
    QStringList asked;
    m_sources.dayStatementBuyers = [&](const QString &letter, const QString &version, const QString &centre,
                                       const QString &date) {
        asked << letter + S("/") + version + S("/") + centre + S("/") + date;
        return QList<TOverviewDayStatementBuyer> { { S("  9001"), 300, 120.0 }, { S("  9002"), 200, 95.5 } };
    };
    Add(S("RELATIE"), { { 1, S("  9001") }, { 2, S("KOPERA") } });
    Compile();
    EXPECT_EQ(asked, QStringList { S("1234/1/    11A/20240110") });
    {
        TIndexScope scope(*m_work, 1);
        m_work->First();
        EXPECT_EQ(m_work->GetFieldPadded(ov::kSearchCode).trimmed(), S("KOPERA"));
    }
    EXPECT_EQ(WorkRows(),
        QStringList({ S("9001|20240110|KLK|300|120.00|300"), S("9002|20240110|KLK|200|95.50|200") }));
    EXPECT_DOUBLE_EQ(m_lists.productAuctionQuantity.NumberOf(QString()), 500);

    // The unpaid line counts with answer 30; variant "RC " merges the buyers.
    m_work->First();
    while (!m_work->Eof()) {
        m_work->BlankRecord();
        m_work->Next();
    }
    m_answers.Put(30, S("J"));
    m_answers.Put(24, S("RC "));
    asked.clear();
    Compile();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(WorkRows().filter(S("1000")), QStringList { S("|||1000|431.00|1000") });
}

TEST_F(OrderOverviewTest, WeeksCollapseAndFilters)
{
    namespace lf = order_line_fields;
    Order(1, "41", "BB ", "20240107"); // Sunday
    Line(1, 1, 10, "5.00", { { lf::kPackaging, S("575") } });
    Order(2, "52", "BX1", "20240102");
    Line(2, 1, 20, "6.00", { { lf::kPackaging, S("575") } });
    Line(2, 2, 40, "9.00", { { lf::kPackaging, S("999") } });
    m_answers.Put(44, S("J"));
    m_answers.Put(41, S("J"));
    m_answers.Put(37, S("J"));
    m_answers.Put(21, S("575"));
    int steps = 0;
    m_sources.step = [&] { ++steps; };
    Compile();
    EXPECT_EQ(WorkRows(), QStringList { S("--|20240101|--|30|11.00|") });
    EXPECT_EQ(steps, 5); // three lines, two headers
}

TEST_F(OrderOverviewTest, SavedSelectionRestrictsBuyersAndMethods)
{
    Order(1, "41", "BB ", "20240110");
    Line(1, 1, 10, "5.00");
    Order(2, "52", "BB ", "20240110");
    Line(2, 1, 20, "6.00");
    Order(3, "41", "BOX", "20240110");
    Line(3, 1, 30, "7.00");
    m_answers.Put(1, S("SEL1"));
    m_sources.selectionHasKind = [](const QString &selection, const QString &kind) {
        return selection == S("SEL1") && (kind == S("R") || kind == S("V"));
    };
    m_sources.selectionContains = [](const QString &, const QString &kind, const QString &value) {
        return (kind == S("R") && value == S("    41")) || (kind == S("V") && value == S("VERKWZ_SBB "));
    };
    Compile();
    EXPECT_EQ(WorkRows(), QStringList { S("41|20240110|BB|10|5.00|") });
}

TEST_F(OrderOverviewTest, SortValueRangeWithExchangedBoundsAndTheVbnProduct)
{
    namespace lf = order_line_fields;
    Add(S("PROD"), { { 1, N(12, 7) }, { 2, S("   100") }, { 3, S("Roos eigen") }, { 16, S("S20") } });
    Add(S("VBNPROD"), { { 1, S("   100") }, { 3, S("Rosa Avalanche") } });
    Order(1, "41", "BB ", "20240110");
    const QString key = OrderKey(S("001"), S("1"));
    const char *values[] = { "005", "010", "015", "020", "030" };
    for (int i = 0; i < 5; ++i) {
        Line(1, i + 1, 10 * (i + 1), "1.00", { { lf::kProduct, N(12, 8) } });
        Add(S("ORDSORT"), { { 1, key }, { 2, N(1, 6) }, { 3, N(i + 1, 3) }, { 4, S("S20") }, { 5, S(values[i]) } });
    }
    m_answers.Put(9, S("S20"));
    m_answers.Put(13, S("020")); // lowest above highest: exchanged
    m_answers.Put(17, S("010"));
    m_answers.Put(24, S("OPR"));
    Compile();
    QStringList seen;
    TIndexScope scope(*m_work, 1);
    for (m_work->First(); !m_work->Eof(); m_work->Next()) {
        seen << m_work->GetFieldPadded(ov::kProduct).trimmed() + S("|") + m_work->GetFieldPadded(ov::kDescription).trimmed()
                + S("|") + m_work->GetFieldPadded(ov::kSortValue1) + S("|") + m_work->GetFieldPadded(ov::kQuantity).trimmed();
    }
    // The sort value is part of the group key, so each value has its record.
    EXPECT_EQ(seen,
        QStringList({ S("100|Rosa Avalanche| 10|20"), S("100|Rosa Avalanche| 15|30"),
            S("100|Rosa Avalanche| 20|40") }));
    EXPECT_DOUBLE_EQ(m_lists.groupRevenue.NumberOf(S("100")), 3.0);
    EXPECT_DOUBLE_EQ(m_lists.productQuantity.NumberOf(S("100")), 90.0);
}

} // namespace
