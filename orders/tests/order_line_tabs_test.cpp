// The order-line tabs of the relation and trip windows: the recent
// deliveries of a relation, and the lots of a trip with their cart space,
// the loads they move and the trip they leave on the lines.

#include "orders/order_line_tabs.h"
#include "orders/tests/order_test_support.h"
#include "orders/trips.h"

using namespace Qt::StringLiterals;

using namespace orders_test;
namespace lf = order_line_fields;

namespace {

using OrderLineTabsTest = OrdersTest;

// The count runs from the newest order back: order 13 gives 3 lines, order 12 brings it to 6,
// which passes 4, and order 11 is added as the one before. That makes 3 orders of 3 lines, oldest
// first.
TEST_F(OrderLineTabsTest, DeliveriesStartOneOrderBeforeTheCountIsReached)
{
    // Four orders of relation 12 of three lines each, and one of another
    // relation; with a minimum of 4 lines the count gets there in the second
    // newest order, and the list starts one order before it.
    const char *dates[] = { "20260101", "20260102", "20260103", "20260104" };
    for (int k = 0; k < 4; ++k) {
        AddOrder(10 + k,
            { { 4, N(12, 6) }, { 21, QString::fromUtf8(dates[k]) },
                { 19, u"0"_s + QString::number(k + 1) + u"-01-26"_s }, { 25, u" 8:00"_s },
                { 16, u"TEL"_s }, { 27, N(500 + k, 8) } });
        // The description carries k, so "Roos 1" identifies order 11 and "Roos 3" order 13.
        for (int line = 1; line <= 3; ++line) {
            AddLine(10 + k, line, { { 9, u"Roos "_s + QString::number(k) } });
        }
    }
    AddOrder(20, { { 4, N(13, 6) }, { 21, u"20260105"_s } });
    AddLine(20, 1, { { 9, u"ander"_s } });
    const std::vector<TRelationDeliveryRow> rows
        = LoadRelationDeliveries(nullptr, nullptr, nullptr, u"001"_s, u"12"_s, 4);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.front().line.Get(lf::kDescription).trimmed(), u"Roos 1"_s);
    EXPECT_EQ(rows.back().line.Get(lf::kDescription).trimmed(), u"Roos 3"_s);
    // The mark changes with the order and not with the line: rows 0 to 2 share one, rows 3 to 5
    // the other, and row 6 is back at the first.
    EXPECT_EQ(rows[0].mark, u"Z"_s);
    EXPECT_EQ(rows[3].mark, u"B"_s);
    EXPECT_EQ(rows[6].mark, u"Z"_s);
    // The date of field 19 and the time of field 25 are joined with a blank; the time is itself
    // padded to five positions, hence two blanks before 8:00.
    EXPECT_EQ(rows[0].dateTime, u"02-01-26  8:00"_s);
    EXPECT_EQ(rows[0].invoice.trimmed(), u"501"_s);

    // Never reached: every order of the relation, from its first.
    EXPECT_EQ(
        LoadRelationDeliveries(nullptr, nullptr, nullptr, u"001"_s, u"12"_s, 100).size(), 12u);
    EXPECT_EQ(LoadRelationDeliveries(nullptr, nullptr, nullptr, u"001"_s, u"13"_s).size(), 1u);
    EXPECT_TRUE(LoadRelationDeliveries(nullptr, nullptr, nullptr, u"001"_s, u"14"_s).empty());
}

TEST_F(OrderLineTabsTest, FourOrdersOfThirtyLinesShowTheThreeNewest)
{
    // The 120 lines are written through one open table. The key names two fields, order key and
    // line number, so the line numbers may repeat between orders.
    auto lines = Open(u"ORDREG"_s);
    for (int k = 0; k < 4; ++k) {
        AddOrder(10 + k, { { 4, N(12, 6) }, { 21, u"2026010"_s + QString::number(k + 1) } });
        for (int line = 1; line <= 30; ++line) {
            TStrList record;
            record.Put(lf::kFieldCount, QString());
            record.Put(lf::kOrderKey, OrderKey(u"001"_s, QString::number(10 + k)));
            record.Put(lf::kOrderNumber, N(10 + k, 6));
            record.Put(lf::kLineNumber, N(line, 3));
            record.Put(lf::kDescription, u"regel"_s);
            lines->SaveListByKey(
                record, lf::kFieldCount, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber });
        }
    }
    lines.reset();
    // No count is passed, so the default applies. Ninety rows starting at order 11 mean that it is
    // reached within order 12, at 60 lines, and not yet by the 30 of order 13.
    const std::vector<TRelationDeliveryRow> rows
        = LoadRelationDeliveries(nullptr, nullptr, nullptr, u"001"_s, u"12"_s);
    ASSERT_EQ(rows.size(), 90u);
    EXPECT_EQ(rows.front().line.Get(lf::kOrderNumber), N(11, 6));
}

TEST_F(OrderLineTabsTest, CartSpaceFollowsTheLineKindAndTheCartType)
{
    EXPECT_EQ(CartTypeLetter(u"001"_s), u"S  "_s);
    EXPECT_EQ(CartTypeLetter(u"999"_s), u"?"_s);
    EXPECT_EQ(CartTypeLetter(u"007"_s), QString());
    // With method DV the line kind decides the cart type, P giving 001 and L giving 002, whatever
    // type is passed. Another method keeps the 005 it was given.
    EXPECT_EQ(LineCartType(u"DV "_s, u"P"_s, u"005"_s), u"001"_s);
    EXPECT_EQ(LineCartType(u"DV "_s, u"L"_s, u"005"_s), u"002"_s);
    EXPECT_EQ(LineCartType(u"KLK"_s, u"L"_s, u"005"_s), u"005"_s);
    // Two carts of type 001 take 3.81. The same carts on a partial line with delivery L take
    // nothing, and the text of that zero is five blanks instead of a number.
    EXPECT_DOUBLE_EQ(LineCartSpace(u"  2"_s, u"001"_s, u"P"_s, u"L"_s), 3.81);
    EXPECT_DOUBLE_EQ(LineCartSpace(u"  2"_s, u"001"_s, u"D"_s, u"L"_s), 0);
    EXPECT_EQ(CartSpaceText(0, u"D"_s, u"L"_s), u"     "_s);
    EXPECT_EQ(CartSpaceText(3.81, u"P"_s, u"L"_s), u" 3.81"_s);
}

// One order with six lines, of which four belong to the tab of trip 3 on 10 March. Its stored load
// of 11.43 is three lines of 3.81 each, and the tests move lines between it and trip 2.
class TripLotsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        AddOrder(
            7, { { 21, u"20260310"_s }, { 35, u"001"_s }, { 14, u"KLK"_s }, { 42, u"KOPER"_s } });
        for (int line = 1; line <= 3; ++line) {
            AddLine(7, line,
                { { 5, u"202603100800"_s }, { 26, u"P"_s }, { 41, u"L"_s }, { 39, u"  2"_s },
                    { 65, u"  3"_s } });
        }
        // A partial line delivered by itself: in the tab, no space.
        AddLine(7, 4,
            { { 5, u"202603100800"_s }, { 26, u"D"_s }, { 41, u"L"_s }, { 39, u"  1"_s },
                { 65, u"  3"_s } });
        // Another trip's line and a line of another day.
        AddLine(7, 5,
            { { 5, u"202603100800"_s }, { 26, u"P"_s }, { 41, u"L"_s }, { 39, u"  1"_s },
                { 65, u"  2"_s } });
        // This line has trip number 3 too, but on the next day: a trip is identified by date and
        // number together.
        AddLine(7, 6,
            { { 5, u"202603110800"_s }, { 26, u"P"_s }, { 41, u"L"_s }, { 39, u"  1"_s },
                { 65, u"  3"_s } });
        AddTrip(u"20260310"_s, 2, 5.0);
        AddTrip(u"20260310"_s, 3, 11.43);
    }
};

TEST_F(TripLotsTest, LoadShowsTheTripsLinesWithTheirSpaceAndTotal)
{
    TTripLots lots(u"001"_s, u"20260310"_s, u"  3"_s);
    const std::vector<TTripLotRow> rows = lots.Load(nullptr, nullptr);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].space, u" 3.81"_s);
    EXPECT_EQ(rows[0].cartLetter, u"S  "_s);
    EXPECT_EQ(rows[0].buyer.trimmed(), u"KOPER"_s);
    EXPECT_EQ(rows[3].space, u"     "_s);
    // Three times 3.81; the partial line is a row of the tab and has a loaded key, but adds
    // nothing to the total.
    EXPECT_NEAR(lots.Total(), 11.43, 1e-9);
    EXPECT_EQ(lots.LoadedKeys().size(), 4);
    struct Case {
        const char *check;
        const char *limit;
        bool overloaded;
    };
    // The total of 11.43 is held against the limit when the check is "J". A limit of 0 is then a
    // real limit and is exceeded, while "N" ignores the limit.
    for (const Case &c : { Case { "N", "     0", false }, Case { "J", "     0", true },
             Case { "J", "    11", true }, Case { "J", "    12", false } }) {
        EXPECT_EQ(lots.Overloaded(QString::fromUtf8(c.check), QString::fromUtf8(c.limit)), c.overloaded) << c.check << c.limit;
    }
}

TEST_F(TripLotsTest, SavingMovesLinesAndTheirLoadAndClearsRemovedOnes)
{
    TTripLots lots(u"001"_s, u"20260310"_s, u"  3"_s);
    std::vector<TTripLotRow> rows = lots.Load(nullptr, nullptr);
    // Line 2 leaves the tab; line 5 comes over from trip 2.
    rows.erase(rows.begin() + 1);
    TTripLotRow moved;
    moved.order = u"7"_s;
    moved.position = N(5, 3);
    // Order and position are enough for FillRow to complete the row. The single cart is half of
    // 3.81, shown as 1.90.
    ASSERT_TRUE(lots.FillRow(moved, nullptr, nullptr));
    EXPECT_EQ(moved.space, u" 1.90"_s);
    // Filling a row changes nothing in the table: the line stays on trip 2 until SaveAll.
    EXPECT_EQ(lots.LineTrip(nullptr, u"7"_s, N(5, 3)), u"2"_s);
    rows.push_back(moved);
    lots.SaveAll(rows, nullptr, nullptr, nullptr);
    EXPECT_EQ(LineRow(7, 5, { 65 }), u"3"_s);
    EXPECT_EQ(LineRow(7, 2, { 65 }), u""_s);
    EXPECT_EQ(LineRow(7, 1, { 65 }), u"3"_s);
    EXPECT_NEAR(TripLoadOf(u"20260310"_s, 2), 3.10, 1e-9);
    for (const QString &key : lots.LoadedKeys()) {
        EXPECT_TRUE(key.isEmpty());
    }
}

} // namespace
