// A saved sales order joins its transport order once, as the next line, with
// its parties; the installed service is the one the order routines call.

#include "logistics/transport_orders.h"
#include "orders/order_neighbours.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class TransportOrderLinesTest : public OrdersTest {
protected:
    static TTransportOrderLine Line(const QString &order)
    {
        return { S("17"), S("001"), order, S("    10"), S("    40"), S("    20"), S("    2"),
            S("   5"), S("    30"), S("K1 "), 2.5 };
    }
    // Order number and line number of every line of the key, in line order.
    QStringList Lines(const QString &key)
    {
        auto t = Open(S("TROPR"));
        t->SetIndexNr(1);
        QStringList lines;
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(1) == key) {
                lines << t->GetFieldPadded(2) + S("/") + t->GetFieldPadded(3);
            }
        }
        return lines;
    }
};

const QString kKey17 = S("001      17");

TEST_F(TransportOrderLinesTest, OrderJoinsOnceAsTheNextLineWithItsParties)
{
    // A line of another transport order does not count.
    Add(S("TROPR"), { { 1, S("001      18") }, { 2, S("  1") }, { 3, S("    99") } });
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(S("     7"))));
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(S("7"))));
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(S("     8"))));
    EXPECT_EQ(Lines(kKey17), (QStringList { S("  1/     7"), S("  2/     8") }));

    auto t = Open(S("TROPR"));
    t->SetIndexNr(1);
    for (t->First(); !t->Eof() && t->GetFieldPadded(3) != S("     7"); t->Next()) { }
    ASSERT_FALSE(t->Eof());
    const QStringList expected { S("001"), S("    20"), S("    10"), S("    40"), S("    2"),
        S("   5"), S("    30"), S("K1 "), S("K1 "), S("  3"), S("  3") };
    QStringList stored;
    for (int field = 5; field <= 15; ++field) {
        stored << t->GetFieldPadded(field);
    }
    EXPECT_EQ(stored, expected);
}

TEST_F(TransportOrderLinesTest, InstalledForTheOrderRoutines)
{
    InstallTransportOrderServices();
    ASSERT_TRUE(OrderNeighbourServices().addTransportOrderLine);
    EXPECT_TRUE(OrderNeighbourServices().addTransportOrderLine(Line(S("     9"))));
    EXPECT_EQ(Lines(kKey17), QStringList { S("  1/     9") });
}

TEST_F(TransportOrderLinesTest, NumberedAfterTheHighestStoredLine)
{
    // A saved lines table left only line 2 (its first row had no supplier).
    Add(S("TROPR"), { { 1, kKey17 }, { 2, S("  2") }, { 3, S("     5") } });
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(S("     6"))));
    EXPECT_EQ(Lines(kKey17), (QStringList { S("  2/     5"), S("  3/     6") }));
}

} // namespace
