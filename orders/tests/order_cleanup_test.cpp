/*
 * Checks what happens around the deletion of an order: the delete messages for letters already
 * sent, the stock that is booked back and the removal of dependent records. The fixture puts a
 * recorder in place of the job that sends the messages, so the tests read the started jobs from a
 * list. Stock reversal is tested first by a direct call and then through DeleteOrderHeader, which
 * reaches it by way of the neighbour services and therefore needs it registered there first. Order
 * 8 stands beside the deleted order 7 to show that nothing of another order is touched.
 */
#include "orders/order_cleanup.h"
#include "orders/order_routines.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

namespace orders_test {
namespace {

// One call to the job starter, kept as it was passed; the first answer is the letter number or a
// comma-separated list of them.
struct TStartedJob {
    int mode = 0;
    QStringList answers;
};

class OrderCleanupTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // The recorder captures this fixture and returns true, so the code under test takes every
        // job as started.
        OrderNeighbourServices().startLetterDeleteJob
            = [this](QObject *, int mode, const QStringList &answers) {
                  m_jobs.push_back({ mode, answers });
                  return true;
              };
        Add(u"INSTEL"_s, {});
    }
    // value(0) gives an empty text for a job without answers, so such a job shows up as a blank
    // entry instead of failing on the index.
    QStringList JobLetters() const
    {
        QStringList letters;
        for (const TStartedJob &job : m_jobs) {
            letters << job.answers.value(0).trimmed();
        }
        return letters;
    }
    // The product must be padded as it is stored, for instance "    100". A product that is not
    // found gives -1, which cannot be mistaken for one of the expected amounts.
    double Stock(const char *product)
    {
        auto prod = Open(u"PROD"_s);
        const QString key[1] = { QString::fromUtf8(product) };
        return prod->FindKeyFields(key, TKeyFields { 1, 1 }) ? prod->GetFieldNumber(27) : -1;
    }
    // Order 7 of two lines of one product and packaging, with their sort
    // characteristics and carts, and order 8 beside it.
    void AddOrderWithStock()
    {
        Add(u"PROD"_s, { { 1, u"    100"_s }, { 27, u"      20"_s }, { 38, u"J"_s } });
        Add(u"PROD"_s, { { 1, u"    900"_s }, { 27, u"       5"_s }, { 38, u"J"_s } });
        Add(u"FUST"_s, { { 1, u"575 "_s }, { 11, u"    900"_s } });
        AddOrder(7, { { 14, u"KLK"_s } });
        // The two lines book 100 + 50 of product 100 and 10 + 5 packages of packaging 575, whose
        // stock is kept under product 900.
        AddLine(7, 1,
            { { 6, u"     100"_s }, { 10, u"575"_s }, { 12, u"     10"_s }, { 13, u"     100"_s },
                { 26, u"P"_s } });
        AddLine(7, 2,
            { { 6, u"     100"_s }, { 10, u"575"_s }, { 12, u"      5"_s }, { 13, u"      50"_s },
                { 26, u"P"_s } });
        AddOrder(8);
        AddLine(8, 1, { { 26, u"P"_s } });
        // Each order gets one sort record and one cart record, so a count of 1 after the deletion
        // of order 7 means that only its own went.
        for (int order : { 7, 8 }) {
            Add(u"ORDSORT"_s,
                { { 1, OrderKey(u"001"_s, QString::number(order)) }, { 3, N(1, 3) },
                    { 4, u"S20"_s } });
            Add(u"KARBEL"_s,
                { { 1, OrderKey(u"001"_s, QString::number(order)) }, { 3, N(1, 3) },
                    { 4, N(1, 3) } });
        }
    }

    std::vector<TStartedJob> m_jobs;
};

TEST_F(OrderCleanupTest, OneLetterStartsModeFourAListModeSix)
{
    const QString key = OrderKey(u"001"_s, u"7"_s);
    EXPECT_TRUE(CreateOrderLineDeleteMessage(nullptr, u"123456"_s, key));
    EXPECT_TRUE(CreateOrderLineDeleteMessage(nullptr, u"123456,123457"_s, key));
    ASSERT_EQ(m_jobs.size(), 2u);
    EXPECT_EQ(m_jobs[0].mode, 4);
    EXPECT_EQ(m_jobs[0].answers, QStringList({ u"123456"_s, key, QString() }));
    EXPECT_EQ(m_jobs[1].mode, 6);
    EXPECT_EQ(m_jobs[1].answers.value(0), u"123456,123457"_s);
}

TEST_F(OrderCleanupTest, WithoutThePrintJobNothingPretendsToBeSent)
{
    // An empty service means that the job is not built in: the call must then report failure and
    // log it.
    OrderNeighbourServices().startLetterDeleteJob = {};
    EXPECT_FALSE(CreateOrderLineDeleteMessage(nullptr, u"123456"_s, OrderKey(u"001"_s, u"7"_s)));
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(u"niet ingebouwd"_s));
}

TEST_F(OrderCleanupTest, SentProductLinesAndForDirectSalesLotLinesGetAMessage)
{
    AddOrder(7);
    // Registration order differs from line order: messages follow registration.
    AddLine(7, 1, { { 4, N(3, 3) }, { 26, u"P"_s }, { 29, u"   101"_s }, { 57, u"A"_s } });
    AddLine(7, 2, { { 4, N(1, 3) }, { 26, u"L"_s }, { 29, u"   102"_s }, { 57, u"V"_s } });
    AddLine(7, 3, { { 4, N(2, 3) }, { 26, u"P"_s }, { 29, u"   103"_s }, { 57, u"Z"_s } });
    AddLine(7, 4, { { 4, N(4, 3) }, { 26, u"P"_s }, { 29, u"   104"_s } });
    AddLine(7, 5, { { 4, N(5, 3) }, { 26, u"D"_s }, { 29, u"   105"_s }, { 57, u"V"_s } });
    const QString key = OrderKey(u"001"_s, u"7"_s);
    struct Case {
        bool lots;
        QStringList letters;
    } cases[] = { { false, { u"103"_s, u"101"_s } }, { true, { u"102"_s, u"103"_s, u"101"_s } } };
    for (const Case &c : cases) {
        m_jobs.clear();
        // The result is the number of messages started, so it must match the recorded jobs.
        EXPECT_EQ(CreateOrderDeleteMessages(nullptr, nullptr, key, c.lots), c.letters.size());
        EXPECT_EQ(JobLetters(), c.letters);
    }
}

TEST_F(OrderCleanupTest, DeletedOrderGivesItsStockBackAndLeavesNoDependentRecords)
{
    AddOrderWithStock();
    ASSERT_TRUE(ReverseOrderStockBookings(nullptr, u"001"_s, u"7"_s, u"KLK"_s));
    // 20 + 100 + 50 = 170 for the product, and 5 + 10 + 5 = 20 for the packaging.
    EXPECT_DOUBLE_EQ(Stock("    100"), 170);
    EXPECT_DOUBLE_EQ(Stock("    900"), 20);
    // The reversal removes the lines of order 7 too, not just their bookings; the one line left is
    // that of order 8.
    EXPECT_EQ(Count(u"ORDREG"_s), 1);
    EXPECT_EQ(Count(u"ORDSORT"_s), 1);
    EXPECT_EQ(Count(u"KARBEL"_s), 1);
    EXPECT_EQ(LineRow(8, 1, { 26 }), u"P"_s);
}

TEST_F(OrderCleanupTest, DeleteOrderHeaderRemovesTheOrderWithItsLines)
{
    AddOrderWithStock();
    OrderNeighbourServices().reverseOrderStockBookings = ReverseOrderStockBookings;
    ASSERT_TRUE(DeleteOrderHeader(nullptr, nullptr, u"001"_s, u"7"_s));
    EXPECT_EQ(OrderRow(7, { 14 }), u"<none>"_s);
    EXPECT_EQ(LineRow(7, 1, { 26 }), u"<none>"_s);
    EXPECT_EQ(OrderRow(8, { 1 }), u"001"_s);
}

TEST_F(OrderCleanupTest, StockHeldElsewhereKeepsTheOrderAndItsLines)
{
    AddOrderWithStock();
    // A second window id makes the lock belong to someone else, so the deletion cannot get the
    // stock.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, u"VOORRAAD"_s, kLockAcquire, false));
    OrderNeighbourServices().reverseOrderStockBookings = ReverseOrderStockBookings;
    EXPECT_FALSE(DeleteOrderHeader(nullptr, nullptr, u"001"_s, u"7"_s));
    LockTableItem(other, u"VOORRAAD"_s, kLockRelease, false);
    // The refusal must come before any change: stock, header, all three lines and both cart
    // records are as they were. A partial booking here would be counted again by the second
    // attempt.
    EXPECT_DOUBLE_EQ(Stock("    100"), 20);
    EXPECT_EQ(OrderRow(7, { 14 }), u"KLK"_s);
    EXPECT_EQ(Count(u"ORDREG"_s), 3);
    EXPECT_EQ(Count(u"KARBEL"_s), 2);
    // Done again once the stock is free: booked back once, not twice.
    ASSERT_TRUE(DeleteOrderHeader(nullptr, nullptr, u"001"_s, u"7"_s));
    EXPECT_DOUBLE_EQ(Stock("    100"), 170);
    EXPECT_EQ(Count(u"ORDREG"_s), 1);
}

} // namespace
} // namespace orders_test
