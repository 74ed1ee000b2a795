#include "orders/order_cleanup.h"
#include "orders/order_routines.h"
#include "orders/tests/order_test_support.h"

namespace orders_test {
namespace {

struct TStartedJob {
    int mode = 0;
    QStringList answers;
};

class OrderCleanupTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        OrderNeighbourServices().startLetterDeleteJob
            = [this](QObject *, int mode, const QStringList &answers) {
                  m_jobs.push_back({ mode, answers });
                  return true;
              };
        Add(S("INSTEL"), {});
    }
    QStringList JobLetters() const
    {
        QStringList letters;
        for (const TStartedJob &job : m_jobs) {
            letters << job.answers.value(0).trimmed();
        }
        return letters;
    }
    double Stock(const char *product)
    {
        auto prod = Open(S("PROD"));
        const QString key[1] = { S(product) };
        return prod->FindKeyFields(key, TKeyFields { 1, 1 }) ? prod->GetFieldNumber(27) : -1;
    }
    // Order 7 of two lines of one product and packaging, with their sort
    // characteristics and carts, and order 8 beside it.
    void AddOrderWithStock()
    {
        Add(S("PROD"), { { 1, S("    100") }, { 27, S("      20") }, { 38, S("J") } });
        Add(S("PROD"), { { 1, S("    900") }, { 27, S("       5") }, { 38, S("J") } });
        Add(S("FUST"), { { 1, S("575 ") }, { 11, S("    900") } });
        AddOrder(7, { { 14, S("KLK") } });
        AddLine(7, 1,
            { { 6, S("     100") }, { 10, S("575") }, { 12, S("     10") }, { 13, S("     100") },
                { 26, S("P") } });
        AddLine(7, 2,
            { { 6, S("     100") }, { 10, S("575") }, { 12, S("      5") }, { 13, S("      50") },
                { 26, S("P") } });
        AddOrder(8);
        AddLine(8, 1, { { 26, S("P") } });
        for (int order : { 7, 8 }) {
            Add(S("ORDSORT"),
                { { 1, OrderKey(S("001"), QString::number(order)) }, { 3, N(1, 3) },
                    { 4, S("S20") } });
            Add(S("KARBEL"),
                { { 1, OrderKey(S("001"), QString::number(order)) }, { 3, N(1, 3) },
                    { 4, N(1, 3) } });
        }
    }

    std::vector<TStartedJob> m_jobs;
};

TEST_F(OrderCleanupTest, OneLetterStartsModeFourAListModeSix)
{
    const QString key = OrderKey(S("001"), S("7"));
    EXPECT_TRUE(CreateOrderLineDeleteMessage(nullptr, S("123456"), key));
    EXPECT_TRUE(CreateOrderLineDeleteMessage(nullptr, S("123456,123457"), key));
    ASSERT_EQ(m_jobs.size(), 2u);
    EXPECT_EQ(m_jobs[0].mode, 4);
    EXPECT_EQ(m_jobs[0].answers, QStringList({ S("123456"), key, QString() }));
    EXPECT_EQ(m_jobs[1].mode, 6);
    EXPECT_EQ(m_jobs[1].answers.value(0), S("123456,123457"));
}

TEST_F(OrderCleanupTest, WithoutThePrintJobNothingPretendsToBeSent)
{
    OrderNeighbourServices().startLetterDeleteJob = {};
    EXPECT_FALSE(CreateOrderLineDeleteMessage(nullptr, S("123456"), OrderKey(S("001"), S("7"))));
    EXPECT_TRUE(Logged().join(S("\n")).contains(S("niet ingebouwd")));
}

TEST_F(OrderCleanupTest, SentProductLinesAndForDirectSalesLotLinesGetAMessage)
{
    AddOrder(7);
    // Registration order differs from line order: messages follow registration.
    AddLine(7, 1, { { 4, N(3, 3) }, { 26, S("P") }, { 29, S("   101") }, { 57, S("A") } });
    AddLine(7, 2, { { 4, N(1, 3) }, { 26, S("L") }, { 29, S("   102") }, { 57, S("V") } });
    AddLine(7, 3, { { 4, N(2, 3) }, { 26, S("P") }, { 29, S("   103") }, { 57, S("Z") } });
    AddLine(7, 4, { { 4, N(4, 3) }, { 26, S("P") }, { 29, S("   104") } });
    AddLine(7, 5, { { 4, N(5, 3) }, { 26, S("D") }, { 29, S("   105") }, { 57, S("V") } });
    const QString key = OrderKey(S("001"), S("7"));
    struct Case {
        bool lots;
        QStringList letters;
    } cases[] = { { false, { S("103"), S("101") } }, { true, { S("102"), S("103"), S("101") } } };
    for (const Case &c : cases) {
        m_jobs.clear();
        EXPECT_EQ(CreateOrderDeleteMessages(nullptr, nullptr, key, c.lots), c.letters.size());
        EXPECT_EQ(JobLetters(), c.letters);
    }
}

TEST_F(OrderCleanupTest, DeletedOrderGivesItsStockBackAndLeavesNoDependentRecords)
{
    AddOrderWithStock();
    ASSERT_TRUE(ReverseOrderStockBookings(nullptr, S("001"), S("7"), S("KLK")));
    EXPECT_DOUBLE_EQ(Stock("    100"), 170);
    EXPECT_DOUBLE_EQ(Stock("    900"), 20);
    EXPECT_EQ(Count(S("ORDREG")), 1);
    EXPECT_EQ(Count(S("ORDSORT")), 1);
    EXPECT_EQ(Count(S("KARBEL")), 1);
    EXPECT_EQ(LineRow(8, 1, { 26 }), S("P"));
}

TEST_F(OrderCleanupTest, DeleteOrderHeaderRemovesTheOrderWithItsLines)
{
    AddOrderWithStock();
    OrderNeighbourServices().reverseOrderStockBookings = ReverseOrderStockBookings;
    ASSERT_TRUE(DeleteOrderHeader(nullptr, nullptr, S("001"), S("7")));
    EXPECT_EQ(OrderRow(7, { 14 }), S("<none>"));
    EXPECT_EQ(LineRow(7, 1, { 26 }), S("<none>"));
    EXPECT_EQ(OrderRow(8, { 1 }), S("001"));
}

TEST_F(OrderCleanupTest, StockHeldElsewhereKeepsTheOrderAndItsLines)
{
    AddOrderWithStock();
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("VOORRAAD"), kLockAcquire, false));
    OrderNeighbourServices().reverseOrderStockBookings = ReverseOrderStockBookings;
    EXPECT_FALSE(DeleteOrderHeader(nullptr, nullptr, S("001"), S("7")));
    LockTableItem(other, S("VOORRAAD"), kLockRelease, false);
    EXPECT_DOUBLE_EQ(Stock("    100"), 20);
    EXPECT_EQ(OrderRow(7, { 14 }), S("KLK"));
    EXPECT_EQ(Count(S("ORDREG")), 3);
    EXPECT_EQ(Count(S("KARBEL")), 2);
    // Done again once the stock is free: booked back once, not twice.
    ASSERT_TRUE(DeleteOrderHeader(nullptr, nullptr, S("001"), S("7")));
    EXPECT_DOUBLE_EQ(Stock("    100"), 170);
    EXPECT_EQ(Count(S("ORDREG")), 1);
}

} // namespace
} // namespace orders_test
