// The order-line tabs of the relation and trip windows: the recent
// deliveries of a relation, and the lots of a trip with their cart space,
// the loads they move and the trip they leave on the lines.

#include "orders/order_line_tabs.h"
#include "orders/tests/order_test_support.h"
#include "orders/trips.h"

using namespace orders_test;
namespace lf = order_line_fields;

namespace {

using OrderLineTabsTest = OrdersTest;

TEST_F(OrderLineTabsTest, DeliveriesStartOneOrderBeforeTheCountIsReached)
{
    // Four orders of relation 12 of three lines each, and one of another
    // relation; with a minimum of 4 lines the count gets there in the second
    // newest order, and the list starts one order before it.
    const char *dates[] = { "20260101", "20260102", "20260103", "20260104" };
    for (int k = 0; k < 4; ++k) {
        AddOrder(10 + k,
            { { 4, N(12, 6) }, { 21, S(dates[k]) },
                { 19, S("0") + QString::number(k + 1) + S("-01-26") }, { 25, S(" 8:00") },
                { 16, S("TEL") }, { 27, N(500 + k, 8) } });
        for (int line = 1; line <= 3; ++line) {
            AddLine(10 + k, line, { { 9, S("Roos ") + QString::number(k) } });
        }
    }
    AddOrder(20, { { 4, N(13, 6) }, { 21, S("20260105") } });
    AddLine(20, 1, { { 9, S("ander") } });
    const std::vector<TRelationDeliveryRow> rows
        = LoadRelationDeliveries(nullptr, nullptr, nullptr, S("001"), S("12"), 4);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows.front().line.Get(lf::kDescription).trimmed(), S("Roos 1"));
    EXPECT_EQ(rows.back().line.Get(lf::kDescription).trimmed(), S("Roos 3"));
    EXPECT_EQ(rows[0].mark, S("Z"));
    EXPECT_EQ(rows[3].mark, S("B"));
    EXPECT_EQ(rows[6].mark, S("Z"));
    EXPECT_EQ(rows[0].dateTime, S("02-01-26  8:00"));
    EXPECT_EQ(rows[0].invoice.trimmed(), S("501"));

    // Never reached: every order of the relation, from its first.
    EXPECT_EQ(
        LoadRelationDeliveries(nullptr, nullptr, nullptr, S("001"), S("12"), 100).size(), 12u);
    EXPECT_EQ(LoadRelationDeliveries(nullptr, nullptr, nullptr, S("001"), S("13")).size(), 1u);
    EXPECT_TRUE(LoadRelationDeliveries(nullptr, nullptr, nullptr, S("001"), S("14")).empty());
}

TEST_F(OrderLineTabsTest, FourOrdersOfThirtyLinesShowTheThreeNewest)
{
    auto lines = Open(S("ORDREG"));
    for (int k = 0; k < 4; ++k) {
        AddOrder(10 + k, { { 4, N(12, 6) }, { 21, S("2026010") + QString::number(k + 1) } });
        for (int line = 1; line <= 30; ++line) {
            TStrList record;
            record.Put(lf::kFieldCount, QString());
            record.Put(lf::kOrderKey, OrderKey(S("001"), QString::number(10 + k)));
            record.Put(lf::kOrderNumber, N(10 + k, 6));
            record.Put(lf::kLineNumber, N(line, 3));
            record.Put(lf::kDescription, S("regel"));
            lines->SaveListByKey(
                record, lf::kFieldCount, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber });
        }
    }
    lines.reset();
    const std::vector<TRelationDeliveryRow> rows
        = LoadRelationDeliveries(nullptr, nullptr, nullptr, S("001"), S("12"));
    ASSERT_EQ(rows.size(), 90u);
    EXPECT_EQ(rows.front().line.Get(lf::kOrderNumber), N(11, 6));
}

TEST_F(OrderLineTabsTest, CartSpaceFollowsTheLineKindAndTheCartType)
{
    EXPECT_EQ(CartTypeLetter(S("001")), S("S  "));
    EXPECT_EQ(CartTypeLetter(S("999")), S("?"));
    EXPECT_EQ(CartTypeLetter(S("007")), QString());
    EXPECT_EQ(LineCartType(S("DV "), S("P"), S("005")), S("001"));
    EXPECT_EQ(LineCartType(S("DV "), S("L"), S("005")), S("002"));
    EXPECT_EQ(LineCartType(S("KLK"), S("L"), S("005")), S("005"));
    EXPECT_DOUBLE_EQ(LineCartSpace(S("  2"), S("001"), S("P"), S("L")), 3.81);
    EXPECT_DOUBLE_EQ(LineCartSpace(S("  2"), S("001"), S("D"), S("L")), 0);
    EXPECT_EQ(CartSpaceText(0, S("D"), S("L")), S("     "));
    EXPECT_EQ(CartSpaceText(3.81, S("P"), S("L")), S(" 3.81"));
}

class TripLotsTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        AddOrder(
            7, { { 21, S("20260310") }, { 35, S("001") }, { 14, S("KLK") }, { 42, S("KOPER") } });
        for (int line = 1; line <= 3; ++line) {
            AddLine(7, line,
                { { 5, S("202603100800") }, { 26, S("P") }, { 41, S("L") }, { 39, S("  2") },
                    { 65, S("  3") } });
        }
        // A partial line delivered by itself: in the tab, no space.
        AddLine(7, 4,
            { { 5, S("202603100800") }, { 26, S("D") }, { 41, S("L") }, { 39, S("  1") },
                { 65, S("  3") } });
        // Another trip's line and a line of another day.
        AddLine(7, 5,
            { { 5, S("202603100800") }, { 26, S("P") }, { 41, S("L") }, { 39, S("  1") },
                { 65, S("  2") } });
        AddLine(7, 6,
            { { 5, S("202603110800") }, { 26, S("P") }, { 41, S("L") }, { 39, S("  1") },
                { 65, S("  3") } });
        AddTrip(S("20260310"), 2, 5.0);
        AddTrip(S("20260310"), 3, 11.43);
    }
};

TEST_F(TripLotsTest, LoadShowsTheTripsLinesWithTheirSpaceAndTotal)
{
    TTripLots lots(S("001"), S("20260310"), S("  3"));
    const std::vector<TTripLotRow> rows = lots.Load(nullptr, nullptr);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].space, S(" 3.81"));
    EXPECT_EQ(rows[0].cartLetter, S("S  "));
    EXPECT_EQ(rows[0].buyer.trimmed(), S("KOPER"));
    EXPECT_EQ(rows[3].space, S("     "));
    EXPECT_NEAR(lots.Total(), 11.43, 1e-9);
    EXPECT_EQ(lots.LoadedKeys().size(), 4);
    struct Case {
        const char *check;
        const char *limit;
        bool overloaded;
    };
    for (const Case &c : { Case { "N", "     0", false }, Case { "J", "     0", true },
             Case { "J", "    11", true }, Case { "J", "    12", false } }) {
        EXPECT_EQ(lots.Overloaded(S(c.check), S(c.limit)), c.overloaded) << c.check << c.limit;
    }
}

TEST_F(TripLotsTest, SavingMovesLinesAndTheirLoadAndClearsRemovedOnes)
{
    TTripLots lots(S("001"), S("20260310"), S("  3"));
    std::vector<TTripLotRow> rows = lots.Load(nullptr, nullptr);
    // Line 2 leaves the tab; line 5 comes over from trip 2.
    rows.erase(rows.begin() + 1);
    TTripLotRow moved;
    moved.order = S("7");
    moved.position = N(5, 3);
    ASSERT_TRUE(lots.FillRow(moved, nullptr, nullptr));
    EXPECT_EQ(moved.space, S(" 1.90"));
    EXPECT_EQ(lots.LineTrip(nullptr, S("7"), N(5, 3)), S("2"));
    rows.push_back(moved);
    lots.SaveAll(rows, nullptr, nullptr, nullptr);
    EXPECT_EQ(LineRow(7, 5, { 65 }), S("3"));
    EXPECT_EQ(LineRow(7, 2, { 65 }), S(""));
    EXPECT_EQ(LineRow(7, 1, { 65 }), S("3"));
    EXPECT_NEAR(TripLoadOf(S("20260310"), 2), 3.10, 1e-9);
    for (const QString &key : lots.LoadedKeys()) {
        EXPECT_TRUE(key.isEmpty());
    }
}

} // namespace
