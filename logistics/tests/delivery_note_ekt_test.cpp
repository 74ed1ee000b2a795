// The EKT messages after a delivery-note send: once per sent order, kind 1
// after a print, 2 after queueing, none for a delete request.

#include "logistics/delivery_note_print_job.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// One call of the hook as the test saw it. The order number is kept with its leading blanks, so
// the expected values have to be padded to six positions as well.
struct TEktCall {
    int kind = 0;
    QString company;
    QString order;
    bool operator==(const TEktCall &other) const
    {
        return kind == other.kind && company == other.company && order == other.order;
    }
};

// GoogleTest finds this function through the type's namespace and uses it to show a failed
// comparison as "1 001/     7" instead of raw bytes.
void PrintTo(const TEktCall &call, std::ostream *out)
{
    *out << call.kind << " " << call.company.toStdString() << "/" << call.order.toStdString();
}

class DeliveryNoteEktTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // Order 7 has two printed carts under one letter, order 8 one.
        AddOrder(7, {{13, u"FH    N"_s}, {14, u"KLK"_s}});
        AddOrder(8, {{13, u"FH    N"_s}, {14, u"KLK"_s}});
        AddCart(7, 1, 1, {{9, u"   500"_s}, {14, u"   500"_s}});
        AddCart(7, 2, 2, {{9, u"   501"_s}, {14, u"   500"_s}});
        AddCart(8, 1, 3, {{9, u"   502"_s}, {14, u"   502"_s}});
        // The hook is shared by the whole program and this function holds the fixture's address,
        // so TearDown has to clear it before the fixture is destroyed.
        DeliveryNoteEktHook() = [this](QObject *, int kind, const QString &company, const QString &order) {
            m_calls.push_back({kind, company, order});
        };
    }
    void TearDown() override
    {
        DeliveryNoteEktHook() = {};
        OrdersTest::TearDown();
    }
    // The map is a copy, and the fields set below replace whatever the caller passed under the
    // same numbers. The caller supplies just fields 9 and 14.
    void AddCart(int order, int sequence, int cart, std::map<int, QString> fields)
    {
        fields[1] = OrderKey(u"001"_s, QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(1, 3);
        fields[4] = N(sequence, 3);
        fields[5] = N(cart, 6);
        fields[11] = u"001"_s;
        fields[12] = u"A"_s;  // printed, not sent yet
        Add(u"KARBEL"_s, fields);
    }

    std::vector<TEktCall> m_calls;
};

TEST_F(DeliveryNoteEktTest, EachSentOrderGetsItsClockMessageOnceByTheSendMode)
{
    struct Case {
        int mode;
        std::vector<TEktCall> expected;
    };
    const std::vector<Case> cases = {
        {avbrf_mode::kPrintNow, {{1, u"001"_s, u"     7"_s}, {1, u"001"_s, u"     8"_s}}},
        {avbrf_mode::kQueueOrder, {{2, u"001"_s, u"     7"_s}, {2, u"001"_s, u"     8"_s}}},
        {avbrf_mode::kDeleteOne, {}},
    };
    // The recorded calls are emptied per mode, otherwise the messages of the print run would still
    // count for the queue run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        m_calls.clear();
        TStrList answers;
        answers.Put(1, u"   500"_s);
        answers.Put(2, OrderKey(u"001"_s, u"7"_s));
        answers.Put(3, u" 1"_s);
        TAvbrfDrukServices services;
        int sent = 0;
        // Stands in for the sender and notes how many letters it was given, so nothing is really
        // printed or queued.
        services.send = [&sent](const TAvbrfVerzendInfoList &list, int) { sent = int(list.size()); };
        TAvbrfDruk job(nullptr, QString(), {}, {OrderKey(u"001"_s, u"7"_s), OrderKey(u"001"_s, u"8"_s)}, c.mode,
                       answers, u"Aanvoerbrieven"_s, services);
        ASSERT_TRUE(job.Prepare());
        job.SendLetters();
        EXPECT_GT(sent, 0) << "the letters went to the sender first";
        // Order 7 has two carts but is expected once, which shows that the messages go per order.
        // For the delete request the sender does get its letters, yet no message may follow.
        EXPECT_EQ(m_calls, c.expected);
    }
}

}  // namespace
