// The rows of the sales-order status window on a data directory with orders
// of today, of tomorrow and of another company.

#include "orders/sales_status.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class SalesStatusTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_today = QDate(2026, 12, 16);
        const QString today = m_today.toString(S("yyyyMMdd"));
        const QString tomorrow = m_today.addDays(1).toString(S("yyyyMMdd"));
        Add(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") } });
        // Two orders of today, the later one listed after the earlier.
        AddOrder(12, { { 4, S("   100") }, { 21, today }, { 24, S("08:00") }, { 40, S("A") } });
        AddOrder(11, { { 4, S("   100") }, { 21, today }, { 24, S("06:00") } });
        AddOrder(13, { { 21, tomorrow }, { 24, S("06:00") } });
        AddOrder(14, { { 21, today }, { 68, S("J") } }); // a template
        Add(S("ORDER"), { { 1, S("002") }, { 2, N(15, 6) }, { 21, today }, { 39, S("N") } });
        // Order 11: two lines to deliver (3 and 2 carts, the first on a
        // picking list and a trip), one line that is not delivered.
        AddLine(11, 1, { { 41, S("L") }, { 39, S("  3") }, { 43, S("A") }, { 65, S("  2") } });
        AddLine(11, 2, { { 41, S("L") }, { 39, S("  2") } });
        AddLine(11, 3, { { 41, S(" ") }, { 39, S("  7") } });
        AddLine(12, 1, { { 41, S("L") }, { 39, S("  1") }, { 65, S("  1") } });
    }
    QDate m_today;
};

TEST_F(SalesStatusTest, TheOrdersOfTheDayWithTheirCarts)
{
    const std::vector<TSalesStatusRow> rows = ReadSalesStatus(nullptr, S("001"), m_today);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].orderNumber, 11);
    EXPECT_EQ(rows[0].status, S("Nieuw"));
    EXPECT_EQ(rows[0].buyerName, S("Jansen Bloemen"));
    EXPECT_EQ(rows[0].cartsToDeliver, 5);
    EXPECT_EQ(rows[0].cartsOnPickingList, 3);
    EXPECT_EQ(rows[0].cartsOnTrip, 3);
    EXPECT_EQ(rows[1].orderNumber, 12);
    EXPECT_EQ(rows[1].status, S("Afgedrukt"));
    EXPECT_EQ(rows[1].cartsToDeliver, 1);
    EXPECT_EQ(rows[1].cartsOnPickingList, 0);
    EXPECT_EQ(rows[1].cartsOnTrip, 1);

    const std::vector<TSalesStatusRow> next = ReadSalesStatus(nullptr, S("001"), m_today.addDays(1));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].orderNumber, 13);
    EXPECT_TRUE(ReadSalesStatus(nullptr, S("001"), m_today.addDays(2)).empty());
    EXPECT_EQ(ReadSalesStatus(nullptr, S("002"), m_today).size(), 1u);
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
        EXPECT_EQ(SalesStatusText(S(c.letter)), S(c.words)) << c.letter;
        EXPECT_LE(SalesStatusText(S(c.letter)).size(), 20) << "the status column holds 20";
    }
}

} // namespace
