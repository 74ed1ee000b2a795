// The exit check: barcodes counted into the cart records, the order's
// exit-check state, the carts queued in SCANBUF once all their product and
// batch records are scanned, the sequence numbers of the queue, "Afdrukken
// (F5)" on an incomplete order, and the print server that empties the queue
// and logs a failed print.

#include "logistics/exit_check.h"

#include "core/interaction.h"
#include "core/message_logger.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Drives a TExitCheck against order 123 with three carts and reads the results back from the
// tables. Scan() marks a cart record, moves the order's state in field 83 and queues a cart once
// it is complete; QueueScannedCarts() queues on request, and RunPrintServer() works the queue off.
// SetUp stores the records before the checker opens its tables, and the tests compare the queue as
// text rows.
class ExitCheckTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"PROD"_s, { { 1, u"    101"_s }, { 3, u"Rozen"_s } });
        AddOrder(123, { { 4, u"   100"_s }, { 14, u"KLK"_s }, { 83, u"001"_s } });
        AddLine(123, 1, { { 6, u"    101"_s }, { 26, u"P"_s } });
        AddLine(123, 2, { { 6, u"    101"_s }, { 26, u"P"_s } });
        // The T in field 26 makes this a text line, whose cart record does not have to be scanned.
        AddLine(123, 3, { { 26, u"T"_s } });
        // Record, line, cart: cart 2 carries two product lines and a text.
        const int records[][3] = { { 1, 1, 1 }, { 2, 1, 2 }, { 3, 2, 2 }, { 4, 3, 2 }, { 5, 2, 3 } };
        for (const auto &r : records) {
            AddCart(123, r[0], r[1], r[2]);
        }
        m_check = std::make_unique<TExitCheck>(nullptr);
        ASSERT_TRUE(m_check->OpenTables());
    }
    void TearDown() override
    {
        // The checker has tables open, so it is destroyed before the base fixture tears down.
        m_check.reset();
        OrdersTest::TearDown();
    }
    // The record number, not the cart number, is what a barcode ends in: record 5 of order 123 is
    // 001000123005 and lies on cart 3.
    void AddCart(int order, int record, int line, int cart)
    {
        Add(u"KARBEL"_s,
            { { 1, OrderKey(u"001"_s, QString::number(order)) }, { 2, N(order, 6) }, { 3, N(line, 3) },
              { 4, N(record, 3) }, { 5, N(cart, 6) }, { 7, u"10"_s }, { 8, u"5"_s }, { 11, u"001"_s } });
    }
    // The queue: sequence:order:cart per "UIT" record, in index order.
    QStringList Queue()
    {
        QStringList rows;
        auto queue = Open(u"SCANBUF"_s);
        // Index 1 returns the rows by company and then by sequence, which the expected lists rely
        // on.
        queue->SetIndexNr(1);
        for (queue->First(); !queue->Eof(); queue->Next()) {
            if (queue->GetFieldPadded(1).trimmed() == QLatin1String("UIT")) {
                rows << queue->GetFieldPadded(2).trimmed() + u":"_s + queue->GetFieldPadded(3).trimmed() + u":"_s
                        + queue->GetFieldPadded(4).trimmed() + u":"_s + queue->GetFieldPadded(5).trimmed();
            }
        }
        return rows;
    }
    // Opens the table anew to read the stored state. It reads the record that is current after
    // opening, so order 123 has to be that record.
    QString ExitState() { return Open(u"ORDER"_s)->GetFieldPadded(83).trimmed(); }

    std::unique_ptr<TExitCheck> m_check;
};

TEST(ExitCheckBarcode, TwelveDigitsGiveCompanyOrderAndRecord)
{
    TExitCheckBarcode parts;
    // The digits split as 3, 6 and 3. Company keeps its zeros, but order and record become
    // blank-padded as in the table keys: 000123 turns into three blanks and 123.
    ASSERT_TRUE(ParseExitCheckBarcode(u"001000123005"_s, parts));
    EXPECT_EQ(parts.company, u"001"_s);
    EXPECT_EQ(parts.orderNumber, u"   123"_s);
    EXPECT_EQ(parts.sequence, u"  5"_s);
    // Too short, too long, a letter among the digits, and empty.
    for (const char *bad : { "00100012300", "0010001230051", "001000A23005", "" }) {
        EXPECT_FALSE(ParseExitCheckBarcode(QString::fromUtf8(bad), parts)) << bad;
    }
}

TEST_F(ExitCheckTest, ScansCountQueueCompleteCartsAndMoveTheOrderState)
{
    struct Case {
        const char *barcode;
        const char *message;
        const char *state;
        QStringList queue;
    };
    // The rows build on each other, so their order matters. Cart 3 has a single record and is
    // queued by the first scan; a repeated, unknown or malformed barcode leaves state and queue
    // alone. The last row reaches state 003 although the text record 4 was never scanned.
    const Case cases[] = {
        { "001000123005", "Kar: 3 - Rozen", "002", { u"001:1:123:3"_s } },
        { "001000123005", "Kar 3 was eerder al gescand", "002", { u"001:1:123:3"_s } },
        { "001000123099", "Karbelading niet gevonden", "002", { u"001:1:123:3"_s } },
        { "12345", "Ongeldige barcode", "002", { u"001:1:123:3"_s } },
        // Cart 2 waits for its second product line; its text line never counts.
        { "001000123002", "Kar: 2 - Rozen", "002", { u"001:1:123:3"_s } },
        { "001000123003", "Kar: 2 - Rozen", "002", { u"001:1:123:3"_s, u"001:2:123:2"_s } },
        { "001000123001", "Kar: 1 - Rozen", "003", { u"001:1:123:3"_s, u"001:2:123:2"_s, u"001:3:123:1"_s } },
    };
    for (const Case &c : cases) {
        const TExitCheck::TScanOutcome outcome = m_check->Scan(QString::fromUtf8(c.barcode), [](const QString &) { return true; });
        EXPECT_EQ(outcome.message, QString::fromUtf8(c.message)) << c.barcode;
        EXPECT_EQ(ExitState(), QString::fromUtf8(c.state)) << c.barcode;
        EXPECT_EQ(Queue(), c.queue) << c.barcode;
    }
    std::vector<TExitCheckRow> rows = m_check->LoadOrders();
    EXPECT_TRUE(rows.empty()); // "003" has left the list
}

TEST_F(ExitCheckTest, OrderListCountsCartsAndLeavesOutTemplatesForecastsAndScannedOrders)
{
    // Orders 124 and 125 carry a J in field 68 or 81, and 126 is already at state 003. None of
    // them may be listed, so order 123 is the only row.
    AddOrder(124, { { 83, u"002"_s }, { 68, u"J"_s } });
    AddOrder(125, { { 83, u"001"_s }, { 81, u"J"_s } });
    AddOrder(126, { { 83, u"003"_s } });
    Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 3, u"Bloemenhandel Jansen"_s } });
    m_check->Scan(u"001000123005"_s, {});
    const std::vector<TExitCheckRow> rows = m_check->LoadOrders();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].orderNumber, u"   123"_s);
    // Five cart records lie on three different carts. Scanning record 5 completes cart 3, which
    // leaves two.
    EXPECT_EQ(rows[0].totalCarts, 3);
    EXPECT_EQ(rows[0].cartsToScan, 2);
}

TEST_F(ExitCheckTest, PrintOnAnIncompleteOrderAsksAndQueuesOnlyCompleteUnprintedCarts)
{
    m_check->Scan(u"001000123001"_s, {});
    // Record 2 is only one of the two product records of cart 2, so that cart stays incomplete and
    // must not be queued.
    m_check->Scan(u"001000123002"_s, {});
    ASSERT_EQ(Queue(), QStringList({ u"001:1:123:1"_s })); // the scan queued the complete cart 1
    // Answers are lined up before the call that asks. The second choice cancels with -1 and queues
    // nothing; the first goes on and returns the number of carts queued.
    m_interaction->Get().AddAnswers({ kChoiceSecond });
    EXPECT_EQ(m_check->QueueScannedCarts(u"   123"_s), -1);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    EXPECT_EQ(m_check->QueueScannedCarts(u"   123"_s), 1);
    // The numbers go on from the highest of the kind and company.
    EXPECT_EQ(Queue(), QStringList({ u"001:1:123:1"_s, u"001:2:123:1"_s }));
}

TEST_F(ExitCheckTest, PrintServerEmptiesTheQueueAndLogsAFailedPrint)
{
    // Order 999 does not exist, so this entry cannot be printed. Its sequence 50 belongs to
    // company 002 and must not affect the numbering of company 001, which starts at 1.
    Add(u"SCANBUF"_s, { { 1, u"UIT"_s }, { 2, u"002"_s }, { 3, u"      50"_s }, { 4, u"   999"_s }, { 5, u"     9"_s } });
    // The carts are numbered in the order given, not by cart number.
    m_check->WriteScanRecords(u"001"_s, u"   123"_s, { u"     3"_s, u"     2"_s, u"     1"_s });
    EXPECT_EQ(Queue(), QStringList({ u"001:1:123:3"_s, u"001:2:123:2"_s, u"001:3:123:1"_s, u"002:50:999:9"_s }));

    QStringList printed;
    bool sendNext = true;
    const int handled = m_check->RunPrintServer(sendNext, [&](const TExitCheckPrintRequest &request) {
        printed << request.cartNumber.trimmed() + u":"_s + request.answers.Get(60) + request.answers.Get(99);
        // Returning false for cart 2 plays a failed print.
        return request.cartNumber.trimmed() != QLatin1String("2");
    });
    // All four entries count as handled, including the failed print and the order that could not
    // be selected. Order 999 never reaches the callback, so only three carts appear in the printed
    // list.
    EXPECT_EQ(handled, 4);
    EXPECT_FALSE(sendNext);
    EXPECT_EQ(printed, QStringList({ u"3:JN"_s, u"2:NN"_s, u"1:NN"_s }));
    // A failed print leaves the queue too, so the log is where it can still be seen.
    EXPECT_TRUE(Queue().isEmpty());
    QString log;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
        log += TheMessageLogger->Lines().Get(i) + u"\n"_s;
    }
    EXPECT_TRUE(log.contains(u"Afdrukken van de aanvoerbrief van kar 2 van order 123 (bedrijf 001) is mislukt."_s))
        << log.toStdString();
    EXPECT_TRUE(log.contains(u"De order 999 kon niet geselecteerd worden."_s));
}

} // namespace
