// Moving printed lines and carts to another delivery-note number, building
// the carts of imported lines, and the trip loads of a new cart type.

#include "orders/cart_loading.h"
#include "orders/delivery_note_renumbering.h"
#include "orders/tests/order_test_support.h"
#include "orders/trips.h"

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// The tests of this fixture start with two auction locations on file and address the tables by
// bare field numbers. In KARBEL 1 is the order key, 3 the line, 4 the sequence, 5 the cart number,
// 9 and 14 the letter numbers, 12 the printed mark, 13 the sent mark and 19 the removed mark.
class DeliveryNoteRenumberingTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        // The code padded to six characters and the one-letter location together form field 13 of
        // an order, such as "FH    N".
        Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
        Add(u"LOCATIE"_s, { { 1, u"VBA   "_s }, { 2, u"A"_s }, { 3, u"Aalsmeer"_s } });
    }
    // Fields 1 to 4 are overwritten whatever the caller passed. The 001 in field 11 is a default:
    // emplace leaves a value the caller gave alone.
    void AddCart(int order, int line, int sequence, std::map<int, QString> fields)
    {
        fields[1] = OrderKey(u"001"_s, QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(sequence, 3);
        fields.emplace(11, u"001"_s);
        Add(u"KARBEL"_s, fields);
    }
    // Looks a cart up by order and sequence, not by its line, and gives the asked fields joined
    // with a bar.
    QString Cart(int order, int sequence, std::initializer_list<int> fields)
    {
        return Row(
            u"KARBEL"_s, { OrderKey(u"001"_s, QString::number(order)), N(sequence, 3) }, fields);
    }
    // A field of the one record of a settings table.
    void SetSetting(const QString &table, int field, const QString &value)
    {
        auto t = Open(table);
        t->SetIndexNr(0);
        t->First();
        // An empty table gets its record here and a filled one is changed in place, so repeated
        // calls keep a single record with the latest value.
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
        auto carts = Open(u"KARBEL"_s);
        // Index 10 runs by order key, line and cart number, so the carts of a line lie together in
        // ascending order.
        carts->SetIndexNr(10);
        const QString key[2] = { OrderKey(u"001"_s, QString::number(order)), N(line, 3) };
        // The first number in TKeyFields counts the key parts, the others name their fields. The
        // outcome of the search is not used: the loop compares both key fields itself, so a line
        // without carts gives an empty list.
        carts->FindKeyFields(key, TKeyFields { 2, 1, 3 });
        for (; !carts->Eof() && carts->GetFieldPadded(1) == key[0]
             && carts->GetFieldPadded(3) == key[1];
             carts->Next()) {
            if (carts->GetFieldPadded(19).trimmed() != u"J"_s) {
                // Blank figures leave their place empty: cart 7 without a load reads "7::".
                result << carts->GetFieldText(5).trimmed() + u":"_s
                        + carts->GetFieldText(7).trimmed() + u":"_s
                        + carts->GetFieldText(8).trimmed();
            }
        }
        return result;
    }
};

// Each line and cart differs from the first in one property (sent, unprinted, other auction, other
// company), so a wrong move points at the condition that failed.
TEST_F(DeliveryNoteRenumberingTest, PrintedUnsentLinesAndCartsMoveToTheNewNumber)
{
    AddOrder(1, { { 13, u"FH    N"_s } });
    AddOrder(2, { { 13, u"VBA   A"_s } });
    // In ORDREG field 29 is the delivery-note number, right-aligned in six positions, 45 the
    // printed mark and 57 the sent mark.
    AddLine(1, 1, { { 29, u"   501"_s }, { 45, u"A"_s } });
    AddLine(1, 2, { { 29, u"   501"_s }, { 45, u"A"_s }, { 57, u"V"_s } }); // sent
    AddLine(1, 3, { { 29, u"   501"_s } }); // not printed
    AddLine(2, 1, { { 29, u"   501"_s }, { 45, u"A"_s } }); // other auction
    // The same order and line number under company 002. Apart from the company in the key nothing
    // sets this line apart from the one that must move.
    Add(u"ORDER"_s, { { 1, u"002"_s }, { 2, N(1, 6) }, { 13, u"FH    N"_s } });
    Add(u"ORDREG"_s,
        { { 1, u"002     1"_s }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 29, u"   501"_s },
            { 45, u"A"_s } });
    AddCart(1, 1, 1, { { 9, u"   501"_s }, { 12, u"A"_s }, { 14, u"   501"_s } });
    AddCart(1, 2, 2, { { 9, u"   501"_s }, { 12, u"A"_s }, { 13, u"V"_s }, { 14, u"   501"_s } });
    AddCart(1, 1, 3,
        { { 9, u"   777"_s }, { 12, u"A"_s }, { 14, u"   501"_s } }); // only its main letter

    // The auction is given as its six padded characters without the location letter. The last
    // argument is the force switch, N or J.
    ASSERT_TRUE(RenumberDeliveryNoteLines(nullptr, u"501"_s, u"502"_s, u"FH    "_s, u"N"_s));
    EXPECT_EQ(LineRow(1, 1, { 29 }), u"502"_s);
    EXPECT_EQ(LineRow(1, 2, { 29 }), u"501"_s);
    EXPECT_EQ(LineRow(1, 3, { 29 }), u"501"_s);
    EXPECT_EQ(LineRow(2, 1, { 29 }), u"501"_s);
    EXPECT_EQ(Row(u"ORDREG"_s, { u"002     1"_s, N(1, 3) }, { 29 }), u"501"_s);
    EXPECT_EQ(Cart(1, 1, { 9, 14 }), u"502|502"_s);
    EXPECT_EQ(Cart(1, 2, { 9, 14 }), u"501|501"_s);
    // Fields 9 and 14 are compared and moved separately: 777 stays while the 501 beside it becomes
    // 502.
    EXPECT_EQ(Cart(1, 3, { 9, 14 }), u"777|502"_s);

    // With force the sent ones follow.
    ASSERT_TRUE(RenumberDeliveryNoteLines(nullptr, u"501"_s, u"502"_s, u"FH    "_s, u"J"_s));
    EXPECT_EQ(LineRow(1, 2, { 29 }), u"502"_s);
    EXPECT_EQ(Cart(1, 2, { 9, 14 }), u"502|502"_s);
}

// The result tells whether a line moved, not whether anything was written. A caller that gets
// false may still have carts carrying the new number.
TEST_F(DeliveryNoteRenumberingTest, OnlyCartsMovedCountsAsNotFound)
{
    AddOrder(1, { { 13, u"FH    N"_s } });
    AddCart(1, 1, 1, { { 9, u"   501"_s }, { 12, u"A"_s }, { 14, u"   501"_s } });
    EXPECT_FALSE(RenumberDeliveryNoteLines(nullptr, u"501"_s, u"502"_s, u"FH    "_s, u"N"_s));
    EXPECT_EQ(Cart(1, 1, { 9 }), u"502"_s);
}

TEST_F(DeliveryNoteRenumberingTest, CartsOfImportedLinesFromTheirFigures)
{
    AddOrder(1, { { 13, u"FH    N"_s }, { 14, u"KLK"_s } });
    // 100 packages, 5 a layer, 8 layers a cart, 3 carts, 20 layers, from cart 4.
    AddLine(1, 1,
        { { 26, u"P"_s }, { 12, u"    100"_s }, { 21, u"  5"_s }, { 22, u"  8"_s },
            { 39, u"  3"_s }, { 38, u"  20"_s }, { 19, u"     4"_s }, { 14, u"R1  "_s } });
    AddLine(1, 2, { { 26, u"T"_s }, { 12, u"      5"_s } });
    CreateCartLoadingForLines(
        nullptr, nullptr, nullptr, { u"1"_s, u"2"_s, u"9"_s }, u"001"_s, u"1"_s, nullptr);
    // A cart holds 5 x 8 = 40 packages, so 100 go out as 40, 40 and 20. The 20 layers over three
    // carts give 7, 7 and 6, the earlier carts taking the odd ones.
    EXPECT_EQ(Carts(1, 1), QStringList({ u"4:40:7"_s, u"5:40:7"_s, u"6:20:6"_s }));
    EXPECT_EQ(Carts(1, 2), QStringList());
    EXPECT_EQ(Cart(1, 1, { 6, 15, 11 }), u"4|R1|001"_s);

    // One cart more, then one less: the surplus cart goes; a sent one stays
    // marked as removed.
    auto set = [&](const char *carts) {
        // The table is opened and closed inside the lambda, so the line is stored before the next
        // loading run reads it. A failing ASSERT_TRUE leaves the lambda, not the test.
        auto lines = Open(u"ORDREG"_s);
        const QString key[2] = { u"001     1"_s, N(1, 3) };
        ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        lines->SetFieldAndPost(39, QString::fromUtf8(carts));
    };
    set("  4");
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { u"1"_s }, u"001"_s, u"1"_s, nullptr);
    // Still 7 layers a cart: the fourth cart carries nothing yet.
    EXPECT_EQ(Carts(1, 1), QStringList({ u"4:40:7"_s, u"5:40:7"_s, u"6:20:6"_s, u"7::"_s }));
    {
        auto carts = Open(u"KARBEL"_s);
        // Cart 7 is found by its number, the third part of index 10, and marked as sent. This
        // decides below whether its record is deleted or kept.
        carts->SetIndexNr(10);
        const QString key[3] = { u"001     1"_s, N(1, 3), N(7, 6) };
        ASSERT_TRUE(carts->FindKeyFields(key, TKeyFields { 3, 1, 3, 5 }));
        carts->SetFieldAndPost(13, u"V"_s);
    }
    set("  2");
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { u"1"_s }, u"001"_s, u"1"_s, nullptr);
    // Two carts share the 20 layers as 10 each, but still take 40 packages each by the loading, so
    // 20 of the 100 packages lie on no cart here.
    EXPECT_EQ(Carts(1, 1), QStringList({ u"4:40:10"_s, u"5:40:10"_s }));
    // Carts 4, 5 and 7 remain. Cart 6 was not sent and its record is gone, while the sent cart 7
    // needs a removal message and keeps its record.
    EXPECT_EQ(Count(u"KARBEL"_s), 3); // cart 7 stays, removed
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(u"verwijderbericht"_s));
}

// Three carts of 40 hold 120 of the 130 packages. The ten left over go on the last cart, giving
// 50, when field 78 of INSTEL is J and field 30 of PAKKET is not; in the other two cases it stays
// at 40.
TEST_F(DeliveryNoteRenumberingTest, WithTheCapacityCheckTheLastCartTakesTheRest)
{
    struct Case {
        const char *check;
        const char *rest;
        const char *last;
    } cases[] = { { "J", " ", "6:50:" }, { "J", "J", "6:40:" }, { "N", " ", "6:40:" } };
    // A new order for each case keeps the carts of the earlier cases out of the result.
    int order = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.check) + c.rest);
        SetSetting(u"INSTEL"_s, 78, QString::fromUtf8(c.check));
        SetSetting(u"PAKKET"_s, 30, QString::fromUtf8(c.rest));
        AddOrder(order, { { 13, u"FH    N"_s }, { 14, u"KLK"_s } });
        AddLine(order, 1,
            { { 26, u"P"_s }, { 12, u"    130"_s }, { 21, u"  5"_s }, { 22, u"  8"_s },
                { 39, u"  3"_s }, { 19, u"     4"_s } });
        CreateCartLoadingForLines(
            nullptr, nullptr, nullptr, { u"1"_s }, u"001"_s, QString::number(order), nullptr);
        // The third cart is read with value(), which gives an empty string when there are fewer
        // carts, so a short list fails the comparison instead of stopping the program. No layers
        // were entered, hence the empty last part.
        EXPECT_EQ(Carts(order, 1).value(2), QString::fromUtf8(c.last));
        ++order;
    }
}

// Moving the first cart from 4 to 10 must turn carts 4 and 5 into 10 and 11. The count of two at
// the end shows that the old numbers do not stay behind as extra records.
TEST_F(DeliveryNoteRenumberingTest, NewFirstCartNumberRenumbersTheLinesCarts)
{
    AddOrder(1, { { 13, u"FH    N"_s }, { 14, u"KLK"_s } });
    AddLine(1, 1,
        { { 26, u"P"_s }, { 12, u"     20"_s }, { 21, u"  5"_s }, { 22, u"  2"_s },
            { 39, u"  2"_s }, { 38, u"   4"_s }, { 19, u"     4"_s } });
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { u"1"_s }, u"001"_s, u"1"_s, nullptr);
    {
        auto lines = Open(u"ORDREG"_s);
        const QString key[2] = { u"001     1"_s, N(1, 3) };
        ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
        lines->SetFieldAndPost(19, u"    10"_s);
    }
    CreateCartLoadingForLines(nullptr, nullptr, nullptr, { u"1"_s }, u"001"_s, u"1"_s, nullptr);
    EXPECT_EQ(Carts(1, 1), QStringList({ u"10:10:2"_s, u"11:10:2"_s }));
    EXPECT_EQ(Count(u"KARBEL"_s), 2);
}

TEST_F(DeliveryNoteRenumberingTest, CartTypeChangeMovesTheTripLoads)
{
    AddTrip(u"20260310"_s, 5, 10);
    AddTrip(u"20260310"_s, 6, 10);
    AddLine(1, 1, { { 65, u"  5"_s }, { 39, u"  2"_s } });
    AddLine(1, 2, { { 65, u"  6"_s }, { 39, u"  1"_s } });
    AddLine(1, 3, { { 39, u"  4"_s } });
    auto lines = Open(u"ORDREG"_s);
    auto trips = Open(u"RIT"_s);
    // Without a lines table there are no carts to count, and the call reports false.
    EXPECT_FALSE(AdjustTripLoadForCartType(
        nullptr, nullptr, trips.get(), u"001"_s, u"002"_s, u"20260310"_s, u"001     1"_s));
    // Two types of factor 1: nothing moves.
    ASSERT_TRUE(AdjustTripLoadForCartType(
        nullptr, lines.get(), trips.get(), u"004"_s, u"002"_s, u"20260310"_s, u"001     1"_s));
    EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 5), 10);
    ASSERT_TRUE(AdjustTripLoadForCartType(
        nullptr, lines.get(), trips.get(), u"005"_s, u"002"_s, u"20260310"_s, u"001     1"_s));
    // The first cart type is the new one, the second the former. Going from factor 1.0 to 1.303
    // adds 0.303 a cart: two carts make 10.606, kept as 10.61, and the one cart of trip 6 makes
    // 10.303, kept as 10.30.
    EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 5), 10.61);
    EXPECT_DOUBLE_EQ(TripLoadOf(u"20260310"_s, 6), 10.30);
}

TEST(TripFactors, LoadFactorsOfTheCartTypes)
{
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(u"001"_s), 1.9027);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(u"STW"_s), 1.9027);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(u"EUc"_s), 0.6515);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(u"005"_s), 1.303);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(u"002"_s), 1.0);
    EXPECT_DOUBLE_EQ(PackagingLoadFactor(u"euc"_s), 1.0);
}

} // namespace
