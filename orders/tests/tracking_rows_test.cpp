#include "orders/tests/order_test_support.h"
#include "orders/tracking.h"

namespace {

using namespace orders_test;

class TrackRowsTest : public OrdersTest {
protected:
    TTrackTripServices Services()
    {
        TTrackTripServices services = TrackRealTripServices(0);
        services.lock = [](const QString &, bool) { return true; };
        return services;
    }
    // A delivery line of the order, to be delivered on 1 March 2026.
    void AddDeliveryLine(int order, int line, std::map<int, QString> fields = {})
    {
        fields.emplace(5, S("202603010800"));
        fields.emplace(26, S("L"));
        fields.emplace(41, S("L"));
        fields.emplace(51, S("N"));
        fields.emplace(13, S("     500"));
        AddLine(order, line, fields);
    }
};

TEST_F(TrackRowsTest, ListsUndeliveredLinesOfTheCompanyWithStatusAndTripColours)
{
    Add(S("RELATIE"), {{1, N(41, 6)}, {2, S("KLANT")}});
    Add(S("RELATIE"), {{1, N(77, 6)}, {2, S("VERVOER")}});
    Add(S("RIT"), {{1, S("20260301")}, {2, N(1, 3)}, {4, S("7:30")}, {5, N(77, 6)}, {7, S("J")},
                   {8, N(5, 6)}, {10, S("    5.00")}});
    Add(S("RIT"), {{1, S("20260301")}, {2, N(2, 3)}, {7, S("N")}, {10, S("    1.00")}});
    AddOrder(1, {{4, N(41, 6)}, {5, N(77, 6)}, {18, S("01-03-26")}, {21, S("20260301")},
                 {35, S("002")}, {15, S("REF1")}});
    AddOrder(2, {{68, S("J")}}); // a template
    AddDeliveryLine(1, 1, {{65, N(1, 3)}, {45, S("A")}, {57, S("V")}, {62, S("     500")}});
    AddDeliveryLine(1, 2, {{26, S("D")}, {65, N(2, 3)}, {64, S("     200")}});
    AddDeliveryLine(1, 3, {{51, S("A")}}); // delivered
    AddDeliveryLine(2, 1);
    Add(S("ORDREG"), {{1, S("002     1")}, {2, N(1, 6)}, {3, N(1, 3)}, {5, S("202603010800")}, {26, S("L")},
                      {41, S("L")}, {51, S("N")}}); // another company

    TTrackTripLoads trips(Services());
    std::vector<TTrackRow> rows;
    std::map<QString, QString> texts;
    ASSERT_TRUE(TrackLoadRows(nullptr, {S("001"), false, QString()}, trips, rows, texts));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].colour, S("B"));
    EXPECT_EQ(rows[0].letterStatus, S("V"));
    EXPECT_EQ(rows[0].pickSticker, S("A"));
    EXPECT_EQ(rows[0].deliverySticker, S(""));
    EXPECT_EQ(rows[0].buyer.trimmed(), S("KLANT"));
    EXPECT_EQ(rows[0].transporter.trimmed(), S("VERVOER"));
    EXPECT_EQ(rows[0].cartType, S("DC "));
    EXPECT_EQ(rows[1].letterStatus, S("V")); // a "D" line repeats the status above it
    EXPECT_EQ(rows[1].colour, S("O"));
    EXPECT_EQ(rows[1].deliverySticker, S("I"));
    EXPECT_TRUE(texts.at(S("20260301  1")).startsWith(
        S("                Vertrektijd: 7:30      Transporteur: VERVOER")));

    // At a production location only lines of that location with stickers printed.
    ASSERT_TRUE(TrackLoadRows(nullptr, {S("001"), true, S("    2")}, trips, rows, texts));
    EXPECT_TRUE(rows.empty());
    Add(S("ORDREG"), {{1, S("001     1")}, {2, N(1, 6)}, {3, N(9, 3)}, {5, S("202603010900")}, {26, S("L")},
                      {41, S("L")}, {51, S("N")}, {66, S("    2")}}); // no stickers printed
    AddDeliveryLine(1, 8, {{66, S("    2")}, {63, S("       1")}});
    ASSERT_TRUE(TrackLoadRows(nullptr, {S("001"), true, S("    2")}, trips, rows, texts));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lineNumber.trimmed(), S("8"));
}

TEST_F(TrackRowsTest, SaveWritesOnlyChangedFieldsAndDeliveredLineLeavesTheList)
{
    AddOrder(1, {{21, S("20260301")}});
    AddDeliveryLine(1, 1, {{49, S("N")}, {65, N(1, 3)}});
    TTrackTripLoads trips(Services());
    std::vector<TTrackRow> rows;
    std::map<QString, QString> texts;
    ASSERT_TRUE(TrackLoadRows(nullptr, {S("001"), false, QString()}, trips, rows, texts));
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<TTrackRow> loaded = rows;
    rows[0].loaded = S("G");
    rows[0].delivered = S("A");
    rows[0].trip = N(2, 3);
    ASSERT_TRUE(TrackSaveRows(nullptr, rows, loaded));
    EXPECT_EQ(Row(S("ORDREG"), {S("001     1"), N(1, 3)}, {49, 50, 51, 65}), S("G||A|2"));
    ASSERT_TRUE(TrackLoadRows(nullptr, {S("001"), false, QString()}, trips, rows, texts));
    EXPECT_TRUE(rows.empty());
}

TEST_F(TrackRowsTest, StopsAtTheRowCap)
{
    AddOrder(1, {{21, S("20260301")}});
    for (int line = 1; line <= kTrackRowCap + 2; ++line) {
        AddDeliveryLine(1, line);
    }
    TTrackTripLoads trips(Services());
    std::vector<TTrackRow> rows;
    std::map<QString, QString> texts;
    ASSERT_TRUE(TrackLoadRows(nullptr, {S("001"), false, QString()}, trips, rows, texts));
    EXPECT_EQ(int(rows.size()), kTrackRowCap);
}

} // namespace
