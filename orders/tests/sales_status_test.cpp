// The rows of the sales-order status window on a data directory with orders
// of today, of tomorrow and of another company.

#include "orders/sales_status.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Builds one day's orders with lines in different stages of delivery, then compares the rows that
// ReadSalesStatus derives from them. A row combines the header, the buyer's name from the relation
// table and carts summed over the lines. The second test checks the status texts separately,
// without needing the orders.
class SalesStatusTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that method alone, so it must be
        // checked here before records are added.
        if (HasFatalFailure()) {
            return;
        }
        // A fixed date suffices, because the day is passed to ReadSalesStatus as an argument.
        m_today = QDate(2026, 12, 16);
        const QString today = m_today.toString(u"yyyyMMdd"_s);
        const QString tomorrow = m_today.addDays(1).toString(u"yyyyMMdd"_s);
        Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s } });
        // Two orders of today, the later one listed after the earlier.
        AddOrder(12, { { 4, u"   100"_s }, { 21, today }, { 24, u"08:00"_s }, { 40, u"A"_s } });
        AddOrder(11, { { 4, u"   100"_s }, { 21, today }, { 24, u"06:00"_s } });
        AddOrder(13, { { 21, tomorrow }, { 24, u"06:00"_s } });
        // It has the right company and day, so the "J" in field 68 is what keeps it out of the two
        // rows expected.
        AddOrder(14, { { 21, today }, { 68, u"J"_s } }); // a template
        Add(u"ORDER"_s, { { 1, u"002"_s }, { 2, N(15, 6) }, { 21, today }, { 39, u"N"_s } });
        // Order 11: two lines to deliver (3 and 2 carts, the first on a
        // picking list and a trip), one line that is not delivered.
        AddLine(11, 1, { { 41, u"L"_s }, { 39, u"  3"_s }, { 43, u"A"_s }, { 65, u"  2"_s } });
        AddLine(11, 2, { { 41, u"L"_s }, { 39, u"  2"_s } });
        AddLine(11, 3, { { 41, u" "_s }, { 39, u"  7"_s } });
        AddLine(12, 1, { { 41, u"L"_s }, { 39, u"  1"_s }, { 65, u"  1"_s } });
    }
    QDate m_today;
};

TEST_F(SalesStatusTest, TheOrdersOfTheDayWithTheirCarts)
{
    const std::vector<TSalesStatusRow> rows = ReadSalesStatus(nullptr, u"001"_s, m_today);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].orderNumber, 11);
    // Order 11 was stored without a letter in field 40, which reads as new.
    EXPECT_EQ(rows[0].status, u"Nieuw"_s);
    EXPECT_EQ(rows[0].buyerName, u"Jansen Bloemen"_s);
    EXPECT_EQ(rows[0].cartsToDeliver, 5);
    EXPECT_EQ(rows[0].cartsOnPickingList, 3);
    EXPECT_EQ(rows[0].cartsOnTrip, 3);
    EXPECT_EQ(rows[1].orderNumber, 12);
    EXPECT_EQ(rows[1].status, u"Afgedrukt"_s);
    EXPECT_EQ(rows[1].cartsToDeliver, 1);
    // The line of order 12 has a trip but no picking list, so the two sums are independent of each
    // other.
    EXPECT_EQ(rows[1].cartsOnPickingList, 0);
    EXPECT_EQ(rows[1].cartsOnTrip, 1);

    const std::vector<TSalesStatusRow> next = ReadSalesStatus(nullptr, u"001"_s, m_today.addDays(1));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].orderNumber, 13);
    EXPECT_TRUE(ReadSalesStatus(nullptr, u"001"_s, m_today.addDays(2)).empty());
    // The order of company 002 has neither buyer nor lines and still gives a row.
    EXPECT_EQ(ReadSalesStatus(nullptr, u"002"_s, m_today).size(), 1u);
}

TEST_F(SalesStatusTest, TheLettersOfTheDeliveryNoteInWords)
{
    const struct {
        const char *letter;
        const char *words;
    } cases[] = { { " ", "Nieuw" }, { "A", "Afgedrukt" }, { "K", "Klaargezet" }, { "V", "Verzonden" },
        { "Z", "Gewijzigd na verz." }, { "B", "Goed bevestigd" }, { "X", "Fout bevestigd" },
        { "F", "Andere fout" } };
    for (const auto &c : cases) {
        EXPECT_EQ(SalesStatusText(QString::fromUtf8(c.letter)), QString::fromUtf8(c.words)) << c.letter;
        // The longest text, "Gewijzigd na verz.", takes 18 positions.
        EXPECT_LE(SalesStatusText(QString::fromUtf8(c.letter)).size(), 20) << "the status column holds 20";
    }
}

} // namespace
