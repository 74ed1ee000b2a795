// Moving printed lines and carts to another delivery-note number, building
// the carts of imported lines, and the trip loads of a new cart type.

#include "orders/cart_loading.h"
#include "orders/delivery_note_renumbering.h"
#include "orders/tests/order_test_support.h"
#include "orders/trips.h"

using namespace orders_test;

namespace {

class DeliveryNoteRenumberingTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
        Add(S("LOCATIE"), { { 1, S("VBA   ") }, { 2, S("A") }, { 3, S("Aalsmeer") } });
    }
    void AddCart(int order, int line, int sequence, std::map<int, QString> fields)
    {
        fields[1] = OrderKey(S("001"), QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(sequence, 3);
        fields.emplace(11, S("001"));
        Add(S("KARBEL"), fields);
    }
    QString Cart(int order, int sequence, std::initializer_list<int> fields)
    {
        return Row(
            S("KARBEL"), { OrderKey(S("001"), QString::number(order)), N(sequence, 3) }, fields);
    }
    // A field of the one record of a settings table.
    void SetSetting(const QString &table, int field, const QString &value)
    {
        auto t = Open(table);
        t->SetIndexNr(0);
        t->First();
        if (t->Eof()) {
            t->Append();
        } else {
            t->Edit();
        }
        t->SetFieldText(field, value);
        t->Post();
    }
    // The live carts of a line: "number:packages:layers", in cart order.
    QStringList Carts(int order, int line)
    {
        QStringList result;
        auto carts = Open(S("KARBEL"));
        carts->SetIndexNr(10);
        const QString key[2] = { OrderKey(S("001"), QString::number(order)), N(line, 3) };
        carts->FindKeyFields(key, TKeyFields { 2, 1, 3 });
        for (; !carts->Eof() && carts->GetFieldPadded(1) == key[0]
             && carts->GetFieldPadded(3) == key[1];
             carts->Next()) {
            if (carts->GetFieldPadded(19).trimmed() != S("J")) {
                result << carts->GetFieldText(5).trimmed() + S(":")
                        + carts->GetFieldText(7).trimmed() + S(":")
                        + carts->GetFieldText(8).trimmed();
            }
        }
        return result;
    }
};

TEST_F(DeliveryNoteRenumberingTest, PrintedUnsentLinesAndCartsMoveToTheNewNumber)
{
    AddOrder(1, { { 13, S("FH    N") } });
    AddOrder(2, { { 13, S("VBA   A") } });
    AddLine(1, 1, { { 29, S("   501") }, { 45, S("A") } });
    AddLine(1, 2, { { 29, S("   501") }, { 45, S("A") }, { 57, S("V") } }); // sent
    AddLine(1, 3, { { 29, S("   501") } }); // not printed
    AddLine(2, 1, { { 29, S("   501") }, { 45, S("A") } }); // other auction
    Add(S("ORDER"), { { 1, S("002") }, { 2, N(1, 6) }, { 13, S("FH    N") } });
    Add(S("ORDREG"),
        { { 1, S("002     1") }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 29, S("   501") },
            { 45, S("A") } });
    AddCart(1, 1, 1, { { 9, S("   501") }, { 12, S("A") }, { 14, S("   501") } });
    AddCart(1, 2, 2, { { 9, S("   501") }, { 12, S("A") }, { 13, S("V") }, { 14, S("   501") } });
    AddCart(1, 1, 3,
        { { 9, S("   777") }, { 12, S("A") }, { 14, S("   501") } }); // only its main letter

    ASSERT_TRUE(RenumberDeliveryNoteLines(nullptr, S("501"), S("502"), S("FH    "), S("N")));
    EXPECT_EQ(LineRow(1, 1, { 29 }), S("502"));
    EXPECT_EQ(LineRow(1, 2, { 29 }), S("501"));
    EXPECT_EQ(LineRow(1, 3, { 29 }), S("501"));
    EXPECT_EQ(LineRow(2, 1, { 29 }), S("501"));
    EXPECT_EQ(Row(S("ORDREG"), { S("002     1"), N(1, 3) }, { 29 }), S("501"));
    EXPECT_EQ(Cart(1, 1, { 9, 14 }), S("502|502"));
    EXPECT_EQ(Cart(1, 2, { 9, 14 }), S("501|501"));
    EXPECT_EQ(Cart(1, 3, { 9, 14 }), S("777|502"));

    // With force the sent ones follow.
    ASSERT_TRUE(RenumberDeliveryNoteLines(nullptr, S("501"), S("502"), S("FH    "), S("J")));
    EXPECT_EQ(LineRow(1, 2, { 29 }), S("502"));
    EXPECT_EQ(Cart(1, 2, { 9, 14 }), S("502|502"));
}

TEST_F(DeliveryNoteRenumberingTest, OnlyCartsMovedCountsAsNotFound)
{
    AddOrder(1, { { 13, S("FH    N") } });
    AddCart(1, 1, 1, { { 9, S("   501") }, { 12, S("A") }, { 14, S("   501") } });
    EXPECT_FALSE(RenumberDeliveryNoteLines(nullptr, S("501"), S("502"), S("FH    "), S("N")));
    EXPECT_EQ(Cart(1, 1, { 9 }), S("502"));
}

TEST_F(DeliveryNoteRenumberingTest, CartsOfImportedLinesFromTheirFigures)
{
    AddOrder(1, { { 13, S("FH    N") }, { 14, S("KLK") } });
    // 100 packages, 5 a layer, 8 layers a cart, 3 carts, 20 layers, from cart 4.
    AddLine(1, 1,
        { { 26, S("P") }, { 12, S("    100") }, { 21, S("  5") }, { 22, S("  8") },
            { 39, S("  3") }, { 38, S("  20") }, { 19, S("     4") }, { 14, S("R1  ") } });
    AddLine(1, 2, { { 26, S("T") }, { 12, S("      5") } });
    CreateCartLoadingForLines(
        nullptr, nullptr, nullptr, { S("1"), S("2"), S("9") }, S("001"), S("1"), nullptr);
    EXPECT_EQ(Carts(1, 1), QStringList({ S("4:40:7"), S("5:40:7"), S("6:20:6") }));
    EXPECT_EQ(Carts(1, 2), QStringList());
    EXPECT_EQ(Cart(1, 1, { 6, 15, 11 }), S("4|R1|001"));

    // One cart more, then one less: the surplus cart goes; a sent one stays
    // marked as removed.
    auto set = [&](const char *carts) {
        auto lines = Open(S("ORDREG"));
        const QString key[2] = { S("001     1"), N(1, 3) };
        ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        lines->SetFieldAndPost(39, S(carts));
    };
    set("  4");
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { S("1") }, S("001"), S("1"), nullptr);
    // Still 7 layers a cart: the fourth cart carries nothing yet.
    EXPECT_EQ(Carts(1, 1), QStringList({ S("4:40:7"), S("5:40:7"), S("6:20:6"), S("7::") }));
    {
        auto carts = Open(S("KARBEL"));
        carts->SetIndexNr(10);
        const QString key[3] = { S("001     1"), N(1, 3), N(7, 6) };
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields { 3, 1, 3, 5 }));
        carts->SetFieldAndPost(13, S("V"));
    }
    set("  2");
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { S("1") }, S("001"), S("1"), nullptr);
    EXPECT_EQ(Carts(1, 1), QStringList({ S("4:40:10"), S("5:40:10") }));
    EXPECT_EQ(Count(S("KARBEL")), 3); // cart 7 stays, removed
    EXPECT_TRUE(Logged().join(S("\n")).contains(S("verwijderbericht")));
}

TEST_F(DeliveryNoteRenumberingTest, WithTheCapacityCheckTheLastCartTakesTheRest)
{
    struct Case {
        const char *check;
        const char *rest;
        const char *last;
    } cases[] = { { "J", " ", "6:50:" }, { "J", "J", "6:40:" }, { "N", " ", "6:40:" } };
    int order = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.check) + c.rest);
        SetSetting(S("INSTEL"), 78, S(c.check));
        SetSetting(S("PAKKET"), 30, S(c.rest));
        AddOrder(order, { { 13, S("FH    N") }, { 14, S("KLK") } });
        AddLine(order, 1,
            { { 26, S("P") }, { 12, S("    130") }, { 21, S("  5") }, { 22, S("  8") },
                { 39, S("  3") }, { 19, S("     4") } });
        CreateCartLoadingForLines(
            nullptr, nullptr, nullptr, { S("1") }, S("001"), QString::number(order), nullptr);
        EXPECT_EQ(Carts(order, 1).value(2), S(c.last));
        ++order;
    }
}

TEST_F(DeliveryNoteRenumberingTest, NewFirstCartNumberRenumbersTheLinesCarts)
{
    AddOrder(1, { { 13, S("FH    N") }, { 14, S("KLK") } });
    AddLine(1, 1,
        { { 26, S("P") }, { 12, S("     20") }, { 21, S("  5") }, { 22, S("  2") },
            { 39, S("  2") }, { 38, S("   4") }, { 19, S("     4") } });
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { S("1") }, S("001"), S("1"), nullptr);
    {
        auto lines = Open(S("ORDREG"));
        const QString key[2] = { S("001     1"), N(1, 3) };
        ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        lines->SetFieldAndPost(19, S("    10"));
    }
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { S("1") }, S("001"), S("1"), nullptr);
    EXPECT_EQ(Carts(1, 1), QStringList({ S("10:10:2"), S("11:10:2") }));
    EXPECT_EQ(Count(S("KARBEL")), 2);
}

TEST_F(DeliveryNoteRenumberingTest, CartTypeChangeMovesTheTripLoads)
{
    AddTrip(S("20260310"), 5, 10);
    AddTrip(S("20260310"), 6, 10);
    AddLine(1, 1, { { 65, S("  5") }, { 39, S("  2") } });
    AddLine(1, 2, { { 65, S("  6") }, { 39, S("  1") } });
    AddLine(1, 3, { { 39, S("  4") } });
    auto lines = Open(S("ORDREG"));
    auto trips = Open(S("RIT"));
    EXPECT_FALSE(AdjustTripLoadForCartType(
        nullptr, nullptr, trips.get(), S("001"), S("002"), S("20260310"), S("001     1")));
    // Two types of factor 1: nothing moves.
    ASSERT_TRUE(AdjustTripLoadForCartType(
        nullptr, lines.get(), trips.get(), S("004"), S("002"), S("20260310"), S("001     1")));
    EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 5), 10);
    ASSERT_TRUE(AdjustTripLoadForCartType(
        nullptr, lines.get(), trips.get(), S("005"), S("002"), S("20260310"), S("001     1")));
    EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 5), 10.61);
    EXPECT_DOUBLE_EQ(TripLoadOf(S("20260310"), 6), 10.30);
}

TEST(TripFactors, LoadFactorsOfTheCartTypes)
{
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(S("001")), 1.9027);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(S("STW")), 1.9027);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(S("EUc")), 0.6515);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(S("005")), 1.303);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(S("002")), 1.0);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(S("euc")), 1.0);
}

} // namespace
