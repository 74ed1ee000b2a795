// A saved sales order joins its transport order once, as the next line, with
// its parties; the installed service is the one the order routines call.

#include "logistics/transport_orders.h"
#include "orders/order_neighbours.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class TransportOrderLinesTest : public OrdersTest {
protected:
    static TTransportOrderLine Line(const QString &order)
    {
        return { u"17"_s, u"001"_s, order, u"    10"_s, u"    40"_s, u"    20"_s, u"    2"_s,
            u"   5"_s, u"    30"_s, u"K1 "_s, 2.5 };
    }
    // Order number and line number of every line of the key, in line order.
    QStringList Lines(const QString &key)
    {
        auto t = Open(u"TROPR"_s);
        t->SetIndexNr(1);
        QStringList lines;
        for (t->First(); !t->Eof(); t->Next()) {
            if (t->GetFieldPadded(1) == key) {
                lines << t->GetFieldPadded(2) + u"/"_s + t->GetFieldPadded(3);
            }
        }
        return lines;
    }
};

const QString kKey17 = u"001      17"_s;

TEST_F(TransportOrderLinesTest, OrderJoinsOnceAsTheNextLineWithItsParties)
{
    // A line of another transport order does not count.
    Add(u"TROPR"_s, { { 1, u"001      18"_s }, { 2, u"  1"_s }, { 3, u"    99"_s } });
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(u"     7"_s)));
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(u"7"_s)));
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(u"     8"_s)));
    EXPECT_EQ(Lines(kKey17), (QStringList { u"  1/     7"_s, u"  2/     8"_s }));

    auto t = Open(u"TROPR"_s);
    t->SetIndexNr(1);
    for (t->First(); !t->Eof() && t->GetFieldPadded(3) != u"     7"_s; t->Next()) { }
    ASSERT_FALSE(t->Eof());
    const QStringList expected { u"001"_s, u"    20"_s, u"    10"_s, u"    40"_s, u"    2"_s,
        u"   5"_s, u"    30"_s, u"K1 "_s, u"K1 "_s, u"  3"_s, u"  3"_s };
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
    EXPECT_TRUE(OrderNeighbourServices().addTransportOrderLine(Line(u"     9"_s)));
    EXPECT_EQ(Lines(kKey17), QStringList { u"  1/     9"_s });
}

TEST_F(TransportOrderLinesTest, NumberedAfterTheHighestStoredLine)
{
    // A saved lines table left only line 2 (its first row had no supplier).
    Add(u"TROPR"_s, { { 1, kKey17 }, { 2, u"  2"_s }, { 3, u"     5"_s } });
    ASSERT_TRUE(AddTransportOrderLine(nullptr, Line(u"     6"_s)));
    EXPECT_EQ(Lines(kKey17), (QStringList { u"  2/     5"_s, u"  3/     6"_s }));
}

} // namespace
