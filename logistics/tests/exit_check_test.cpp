// The exit check: barcodes counted into the cart records, the order's
// exit-check state, the carts queued in SCANBUF once all their product and
// batch records are scanned, the sequence numbers of the queue, "Afdrukken
// (F5)" on an incomplete order, and the print server that empties the queue
// and logs a failed print.

#include "logistics/exit_check.h"

#include "core/interaction.h"
#include "core/message_logger.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class ExitCheckTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("PROD"), { { 1, S("    101") }, { 3, S("Rozen") } });
        AddOrder(123, { { 4, S("   100") }, { 14, S("KLK") }, { 83, S("001") } });
        AddLine(123, 1, { { 6, S("    101") }, { 26, S("P") } });
        AddLine(123, 2, { { 6, S("    101") }, { 26, S("P") } });
        AddLine(123, 3, { { 26, S("T") } });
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
        m_check.reset();
        OrdersTest::TearDown();
    }
    void AddCart(int order, int record, int line, int cart)
    {
        Add(S("KARBEL"),
            { { 1, OrderKey(S("001"), QString::number(order)) }, { 2, N(order, 6) }, { 3, N(line, 3) },
              { 4, N(record, 3) }, { 5, N(cart, 6) }, { 7, S("10") }, { 8, S("5") }, { 11, S("001") } });
    }
    // The queue: sequence:order:cart per "UIT" record, in index order.
    QStringList Queue()
    {
        QStringList rows;
        auto queue = Open(S("SCANBUF"));
        queue->SetIndexNr(1);
        for (queue->First(); !queue->Eof(); queue->Next()) {
            if (queue->GetFieldPadded(1).trimmed() == QLatin1String("UIT")) {
                rows << queue->GetFieldPadded(2).trimmed() + S(":") + queue->GetFieldPadded(3).trimmed() + S(":")
                        + queue->GetFieldPadded(4).trimmed() + S(":") + queue->GetFieldPadded(5).trimmed();
            }
        }
        return rows;
    }
    QString ExitState() { return Open(S("ORDER"))->GetFieldPadded(83).trimmed(); }

    std::unique_ptr<TExitCheck> m_check;
};

TEST(ExitCheckBarcode, TwelveDigitsGiveCompanyOrderAndRecord)
{
    TExitCheckBarcode parts;
    ASSERT_TRUE(ParseExitCheckBarcode(S("001000123005"), parts));
    EXPECT_EQ(parts.company, S("001"));
    EXPECT_EQ(parts.orderNumber, S("   123"));
    EXPECT_EQ(parts.sequence, S("  5"));
    for (const char *bad : { "00100012300", "0010001230051", "001000A23005", "" }) {
        EXPECT_FALSE(ParseExitCheckBarcode(S(bad), parts)) << bad;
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
    const Case cases[] = {
        { "001000123005", "Kar: 3 - Rozen", "002", { S("001:1:123:3") } },
        { "001000123005", "Kar 3 was eerder al gescand", "002", { S("001:1:123:3") } },
        { "001000123099", "Karbelading niet gevonden", "002", { S("001:1:123:3") } },
        { "12345", "Ongeldige barcode", "002", { S("001:1:123:3") } },
        // Cart 2 waits for its second product line; its text line never counts.
        { "001000123002", "Kar: 2 - Rozen", "002", { S("001:1:123:3") } },
        { "001000123003", "Kar: 2 - Rozen", "002", { S("001:1:123:3"), S("001:2:123:2") } },
        { "001000123001", "Kar: 1 - Rozen", "003", { S("001:1:123:3"), S("001:2:123:2"), S("001:3:123:1") } },
    };
    for (const Case &c : cases) {
        const TExitCheck::TScanOutcome outcome = m_check->Scan(S(c.barcode), [](const QString &) { return true; });
        EXPECT_EQ(outcome.message, S(c.message)) << c.barcode;
        EXPECT_EQ(ExitState(), S(c.state)) << c.barcode;
        EXPECT_EQ(Queue(), c.queue) << c.barcode;
    }
    std::vector<TExitCheckRow> rows = m_check->LoadOrders();
    EXPECT_TRUE(rows.empty()); // "003" has left the list
}

TEST_F(ExitCheckTest, OrderListCountsCartsAndLeavesOutTemplatesForecastsAndScannedOrders)
{
    AddOrder(124, { { 83, S("002") }, { 68, S("J") } });
    AddOrder(125, { { 83, S("001") }, { 81, S("J") } });
    AddOrder(126, { { 83, S("003") } });
    Add(S("RELATIE"), { { 1, S("   100") }, { 3, S("Bloemenhandel Jansen") } });
    m_check->Scan(S("001000123005"), {});
    const std::vector<TExitCheckRow> rows = m_check->LoadOrders();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].orderNumber, S("   123"));
    EXPECT_EQ(rows[0].totalCarts, 3);
    EXPECT_EQ(rows[0].cartsToScan, 2);
}

TEST_F(ExitCheckTest, PrintOnAnIncompleteOrderAsksAndQueuesOnlyCompleteUnprintedCarts)
{
    m_check->Scan(S("001000123001"), {});
    m_check->Scan(S("001000123002"), {});
    ASSERT_EQ(Queue(), QStringList({ S("001:1:123:1") })); // the scan queued the complete cart 1
    m_interaction->Get().AddAnswers({ kChoiceSecond });
    EXPECT_EQ(m_check->QueueScannedCarts(S("   123")), -1);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    EXPECT_EQ(m_check->QueueScannedCarts(S("   123")), 1);
    // The numbers go on from the highest of the kind and company.
    EXPECT_EQ(Queue(), QStringList({ S("001:1:123:1"), S("001:2:123:1") }));
}

TEST_F(ExitCheckTest, PrintServerEmptiesTheQueueAndLogsAFailedPrint)
{
    Add(S("SCANBUF"), { { 1, S("UIT") }, { 2, S("002") }, { 3, S("      50") }, { 4, S("   999") }, { 5, S("     9") } });
    m_check->WriteScanRecords(S("001"), S("   123"), { S("     3"), S("     2"), S("     1") });
    EXPECT_EQ(Queue(), QStringList({ S("001:1:123:3"), S("001:2:123:2"), S("001:3:123:1"), S("002:50:999:9") }));

    QStringList printed;
    bool sendNext = true;
    const int handled = m_check->RunPrintServer(sendNext, [&](const TExitCheckPrintRequest &request) {
        printed << request.cartNumber.trimmed() + S(":") + request.answers.Get(60) + request.answers.Get(99);
        return request.cartNumber.trimmed() != QLatin1String("2");
    });
    EXPECT_EQ(handled, 4);
    EXPECT_FALSE(sendNext);
    EXPECT_EQ(printed, QStringList({ S("3:JN"), S("2:NN"), S("1:NN") }));
    EXPECT_TRUE(Queue().isEmpty());
    QString log;
    for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
        log += TheMessageLogger->Lines().Get(i) + S("\n");
    }
    EXPECT_TRUE(log.contains(S("Afdrukken van de aanvoerbrief van kar 2 van order 123 (bedrijf 001) is mislukt.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(S("De order 999 kon niet geselecteerd worden.")));
}

} // namespace
