/*
 * Checks how order headers and lines are condensed into a temporary work table and running totals,
 * and how the sort keys and dates used there are formed. The first two tests call the key and date
 * functions directly. The others use a fixture: they store orders and lines, set numbered answers
 * and optional callbacks, run the compilation, then read back the work table and the totals.
 * Answers and callbacks must be in place before the compilation starts. The work table and the
 * totals belong to the fixture, so a second compilation in the same test works on what the first
 * one left.
 */
#include "orders/order_overview.h"

#include "core/tables/temp_tables.h"
#include "orders/tests/order_test_support.h"

#include <map>

using namespace Qt::StringLiterals;

using namespace orders_test;
namespace ov = overview_fields;

namespace {

// The keys are text of ten characters that fall as the value rises, so an ascending index lists
// the largest first: 500 gives 999999499, below the 999999999 of zero. The leading blank matters,
// because a negative value needs all ten positions and its "1" sorts after a blank, which puts it
// behind zero.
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
        EXPECT_EQ(OverviewQuantityKey(c.value), QString::fromUtf8(c.quantityKey)) << c.value;
        EXPECT_EQ(OverviewRevenueKey(c.value), QString::fromUtf8(c.revenueKey)) << c.value;
    }
    EXPECT_LT(OverviewRevenueKey(1250.75), OverviewRevenueKey(12.5));
}

TEST(OrderOverviewKeys, WeeksAndPeriodDates)
{
    // Weeks run from Monday to Sunday, so a Sunday goes back six days and not forward one. The
    // "--" further down stands for a collapsed date and must pass through unchanged.
    EXPECT_EQ(OverviewWeekMonday(u"20240107"_s), u"20240101"_s); // a Sunday
    EXPECT_EQ(OverviewWeekMonday(u"20240101"_s), u"20240101"_s);
    EXPECT_EQ(OverviewWeekMonday(u"--"_s), u"--"_s);
    EXPECT_EQ(OverviewPeriodDate(u"20240105"_s), u"20240105"_s);
    // Both notations are accepted and give year, month, day, which compares correctly as text.
    // Blanks give an empty string.
    EXPECT_EQ(OverviewPeriodDate(u"05-01-2024"_s), u"20240105"_s);
    EXPECT_EQ(OverviewPeriodDate(u"  "_s), QString());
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
        // The widths follow the field order listed above. The two key fields need all ten
        // positions, as a negative value fills them.
        const std::vector<int> groups { 5, 1, 2, 3, 4, 5 };
        m_work = NewSortTable(nullptr, widths, groups);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_work
        // without checking it.
        ASSERT_TRUE(m_work);
        // The default period is January 2024, entered day first, while the orders are stored with
        // the year first.
        m_answers.Put(3, u"01-01-2024"_s);
        m_answers.Put(4, u"31-01-2024"_s);
        m_answers.Put(24, u"ORL"_s);
    }
    void TearDown() override
    {
        m_work.reset();
        OrdersTest::TearDown();
    }

    void Order(int number, const char *buyer, const char *method, const char *date,
        std::map<int, QString> extra = {})
    {
        // The assignments overwrite whatever the caller put in extra for these fields, so extra
        // only serves for other fields, such as the template mark.
        extra[order_fields::kBuyer] = QString::fromUtf8(buyer).rightJustified(6);
        extra[order_fields::kSalesMethod] = QString::fromUtf8(method);
        extra[order_fields::kDeliveryDateYmd] = QString::fromUtf8(date);
        extra[order_fields::kAuctionDateYmd] = QString::fromUtf8(date);
        extra[order_fields::kAuctionCentre] = u"    11A"_s;
        AddOrder(number, extra);
    }
    void Line(int order, int line, int pieces, const char *amount, std::map<int, QString> extra = {})
    {
        namespace lf = order_line_fields;
        // Unlike the assignments below, emplace keeps a value that is already there. A test can
        // therefore pass its own delivery mark or product, and gets a delivered line of product
        // 101 otherwise.
        extra.emplace(lf::kDelivery, u"L"_s);
        extra.emplace(lf::kProduct, u"     101"_s);
        extra[lf::kTotalUnits] = N(pieces, 8);
        extra[lf::kAmount] = QString::fromUtf8(amount).rightJustified(10);
        AddLine(order, line, extra);
    }

    void Compile()
    {
        auto orders = Open(u"ORDER"_s);
        auto lines = Open(u"ORDREG"_s);
        auto products = Open(u"PROD"_s);
        auto vbn = Open(u"VBNPROD"_s);
        auto sorts = Open(u"ORDSORT"_s);
        auto relations = Open(u"RELATIE"_s);
        // The structure only borrows the tables, so the handles above have to live until the
        // compilation returns.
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
                // Trimming hides the field widths; an empty field leaves an empty part, which is
                // why rows without an auction quantity end in a bar.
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
    Line(1, 3, 70, "99.00", { { lf::kDelivery, u"N"_s } }); // not delivered
    Order(2, "41", "BB ", "20240215"); // after the period
    Line(2, 1, 10, "1.00");
    Order(3, "41", "BB ", "20240111", { { order_fields::kIsTemplate, u"J"_s } });
    Line(3, 1, 10, "1.00");
    Order(4, "52", "BB ", "20240112", { { order_fields::kIsForecast, u"J"_s } });
    Line(4, 1, 10, "1.00");
    Order(5, "52", "BB ", "20240112");
    Line(5, 1, 30, "7.00"); // unpaid, but not a clock sale: counts
    Compile();
    EXPECT_EQ(WorkRows(), QStringList({ u"41|20240110|BB|150|35.75|"_s, u"52|20240112|BB|30|7.00|"_s }));
    EXPECT_DOUBLE_EQ(m_lists.groupRevenue.NumberOf(u"    41"_s), 35.75);
    // The test adds no product record, and both buyers' pieces end up under the empty key: 150 +
    // 30 = 180.
    EXPECT_DOUBLE_EQ(m_lists.productQuantity.NumberOf(QString()), 180);
}

TEST_F(OrderOverviewTest, ClockSalesCountTheDayStatementBuyers)
{
    namespace lf = order_line_fields;
    Order(1, "41", "KLK", "20240110");
    Line(1, 1, 500, "200.00",
        { { lf::kPaymentStatus, u"B"_s }, { lf::kLetterNumber, u"1234"_s }, { lf::kLetterVersion, u"1"_s } });
    Line(1, 2, 80, "40.00", { { lf::kLetterNumber, u"1235"_s }, { lf::kLetterVersion, u"1"_s } }); // unpaid
    QStringList asked;
    m_sources.dayStatementBuyers = [&](const QString &letter, const QString &version, const QString &centre,
                                       const QString &date) {
        asked << letter + u"/"_s + version + u"/"_s + centre + u"/"_s + date;
        return QList<TOverviewDayStatementBuyer> { { u"  9001"_s, 300, 120.0 }, { u"  9002"_s, 200, 95.5 } };
    };
    Add(u"RELATIE"_s, { { 1, u"  9001"_s }, { 2, u"KOPERA"_s } });
    Compile();
    // One question proves that the unpaid line was skipped before its letter was looked up. The
    // centre is passed with its padding.
    EXPECT_EQ(asked, QStringList { u"1234/1/    11A/20240110"_s });
    {
        // The scope sits in its own block so that it has ended before WorkRows opens another on
        // the same table.
        TIndexScope scope(*m_work, 1);
        m_work->First();
        EXPECT_EQ(m_work->GetFieldPadded(ov::kSearchCode).trimmed(), u"KOPERA"_s);
    }
    // The buyers of the day statement replace buyer 41 of the order, and their amounts replace the
    // 200.00 of the line.
    EXPECT_EQ(WorkRows(),
        QStringList({ u"9001|20240110|KLK|300|120.00|300"_s, u"9002|20240110|KLK|200|95.50|200"_s }));
    EXPECT_DOUBLE_EQ(m_lists.productAuctionQuantity.NumberOf(QString()), 500);

    // The unpaid line counts with answer 30; variant "RC " merges the buyers.
    m_work->First();
    // Blanks the rows of the first run, so that its quantities cannot be mixed with those of the
    // second.
    while (!m_work->Eof()) {
        m_work->BlankRecord();
        m_work->Next();
    }
    m_answers.Put(30, u"J"_s);
    m_answers.Put(24, u"RC "_s);
    asked.clear();
    Compile();
    EXPECT_EQ(asked.size(), 2);
    // Both lines now ask and get the same two buyers: 2 x (300 + 200) = 1000 pieces and 2 x
    // (120.00 + 95.50) = 431.00. The filter picks out the merged row, whatever else the blanked
    // table still lists.
    EXPECT_EQ(WorkRows().filter(u"1000"_s), QStringList { u"|||1000|431.00|1000"_s });
}

TEST_F(OrderOverviewTest, WeeksCollapseAndFilters)
{
    namespace lf = order_line_fields;
    Order(1, "41", "BB ", "20240107"); // Sunday
    Line(1, 1, 10, "5.00", { { lf::kPackaging, u"575"_s } });
    Order(2, "52", "BX1", "20240102");
    Line(2, 1, 20, "6.00", { { lf::kPackaging, u"575"_s } });
    Line(2, 2, 40, "9.00", { { lf::kPackaging, u"999"_s } });
    // Together these three answers replace buyer and method by "--" and the date by the Monday of
    // its week, so two different orders can share one row.
    m_answers.Put(44, u"J"_s);
    m_answers.Put(41, u"J"_s);
    m_answers.Put(37, u"J"_s);
    // Keeps only packaging 575: 10 + 20 = 30 pieces and 5.00 + 6.00 = 11.00, without the line of
    // 40.
    m_answers.Put(21, u"575"_s);
    int steps = 0;
    m_sources.step = [&] { ++steps; };
    Compile();
    EXPECT_EQ(WorkRows(), QStringList { u"--|20240101|--|30|11.00|"_s });
    // The line refused for its packaging is counted too, so progress follows the records read and
    // not those accepted.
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
    m_answers.Put(1, u"SEL1"_s);
    // Tells which kinds the selection restricts; here both the buyer and the method must pass.
    m_sources.selectionHasKind = [](const QString &selection, const QString &kind) {
        return selection == u"SEL1"_s && (kind == u"R"_s || kind == u"V"_s);
    };
    m_sources.selectionContains = [](const QString &, const QString &kind, const QString &value) {
        // Values arrive padded, and the method carries a prefix. Order 2 fails on its buyer and
        // order 3 on its method, which leaves order 1.
        return (kind == u"R"_s && value == u"    41"_s) || (kind == u"V"_s && value == u"VERKWZ_SBB "_s);
    };
    Compile();
    EXPECT_EQ(WorkRows(), QStringList { u"41|20240110|BB|10|5.00|"_s });
}

TEST_F(OrderOverviewTest, SortValueRangeWithExchangedBoundsAndTheVbnProduct)
{
    namespace lf = order_line_fields;
    Add(u"PROD"_s, { { 1, N(12, 7) }, { 2, u"   100"_s }, { 3, u"Roos eigen"_s }, { 16, u"S20"_s } });
    Add(u"VBNPROD"_s, { { 1, u"   100"_s }, { 3, u"Rosa Avalanche"_s } });
    Order(1, "41", "BB ", "20240110");
    // The sort records must carry the same order key as the order and its lines, or no value would
    // be found for a line.
    const QString key = OrderKey(u"001"_s, u"1"_s);
    const char *values[] = { "005", "010", "015", "020", "030" };
    for (int i = 0; i < 5; ++i) {
        Line(1, i + 1, 10 * (i + 1), "1.00", { { lf::kProduct, N(12, 8) } });
        Add(u"ORDSORT"_s, { { 1, key }, { 2, N(1, 6) }, { 3, N(i + 1, 3) }, { 4, u"S20"_s }, { 5, QString::fromUtf8(values[i]) } });
    }
    m_answers.Put(9, u"S20"_s);
    m_answers.Put(13, u"020"_s); // lowest above highest: exchanged
    // After the exchange the range is 010 to 020 with both bounds included, so 005 and 030 drop
    // out.
    m_answers.Put(17, u"010"_s);
    m_answers.Put(24, u"OPR"_s);
    Compile();
    QStringList seen;
    // Lives until the end of the test body, thus ending before TearDown releases the table it
    // refers to.
    TIndexScope scope(*m_work, 1);
    for (m_work->First(); !m_work->Eof(); m_work->Next()) {
        // The sort value is left untrimmed to show its form in the table: "010" is stored as "
        // 10".
        seen << m_work->GetFieldPadded(ov::kProduct).trimmed() + u"|"_s + m_work->GetFieldPadded(ov::kDescription).trimmed()
                + u"|"_s + m_work->GetFieldPadded(ov::kSortValue1) + u"|"_s + m_work->GetFieldPadded(ov::kQuantity).trimmed();
    }
    // The sort value is part of the group key, so each value has its record.
    EXPECT_EQ(seen,
        QStringList({ u"100|Rosa Avalanche| 10|20"_s, u"100|Rosa Avalanche| 15|30"_s,
            u"100|Rosa Avalanche| 20|40"_s }));
    // The totals span the three sort values and are kept under the VBN product 100, not the own
    // product 12: 3 x 1.00 and 20 + 30 + 40 = 90.
    EXPECT_DOUBLE_EQ(m_lists.groupRevenue.NumberOf(u"100"_s), 3.0);
    EXPECT_DOUBLE_EQ(m_lists.productQuantity.NumberOf(u"100"_s), 90.0);
}

} // namespace
