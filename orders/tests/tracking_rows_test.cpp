/*
 * Checks how tracking rows are loaded from the order, line, relation and trip tables and written
 * back. The fixture fills those tables with lines that are due for delivery, and the tests pass
 * them through TrackLoadRows, which also takes its trip data from a TTrackTripLoads object. Saving
 * compares the edited rows with a copy kept from the load, so that copy has to be made before the
 * first edit. A last test loads more lines than the cap allows.
 */
#include "orders/tests/order_test_support.h"
#include "orders/tracking.h"

using namespace Qt::StringLiterals;

namespace {

using namespace orders_test;

class TrackRowsTest : public OrdersTest {
protected:
    TTrackTripServices Services()
    {
        // The trips are read through the real services from the test tables; just the lock is
        // replaced by one that grants every request.
        TTrackTripServices services = TrackRealTripServices(0);
        services.lock = [](const QString &, bool) { return true; };
        return services;
    }
    // A delivery line of the order, to be delivered on 1 March 2026.
    void AddDeliveryLine(int order, int line, std::map<int, QString> fields = {})
    {
        // emplace leaves a field alone that the caller already gave, so a test overrides these
        // defaults: {51, "A"} makes a delivered line.
        fields.emplace(5, u"202603010800"_s);
        fields.emplace(26, u"L"_s);
        fields.emplace(41, u"L"_s);
        fields.emplace(51, u"N"_s);
        fields.emplace(13, u"     500"_s);
        AddLine(order, line, fields);
    }
};

TEST_F(TrackRowsTest, ListsUndeliveredLinesOfTheCompanyWithStatusAndTripColours)
{
    Add(u"RELATIE"_s, {{1, N(41, 6)}, {2, u"KLANT"_s}});
    Add(u"RELATIE"_s, {{1, N(77, 6)}, {2, u"VERVOER"_s}});
    Add(u"RIT"_s, {{1, u"20260301"_s}, {2, N(1, 3)}, {4, u"7:30"_s}, {5, N(77, 6)}, {7, u"J"_s},
                   {8, N(5, 6)}, {10, u"    5.00"_s}});
    Add(u"RIT"_s, {{1, u"20260301"_s}, {2, N(2, 3)}, {7, u"N"_s}, {10, u"    1.00"_s}});
    AddOrder(1, {{4, N(41, 6)}, {5, N(77, 6)}, {18, u"01-03-26"_s}, {21, u"20260301"_s},
                 {35, u"002"_s}, {15, u"REF1"_s}});
    AddOrder(2, {{68, u"J"_s}}); // a template
    AddDeliveryLine(1, 1, {{65, N(1, 3)}, {45, u"A"_s}, {57, u"V"_s}, {62, u"     500"_s}});
    AddDeliveryLine(1, 2, {{26, u"D"_s}, {65, N(2, 3)}, {64, u"     200"_s}});
    AddDeliveryLine(1, 3, {{51, u"A"_s}}); // delivered
    AddDeliveryLine(2, 1);
    Add(u"ORDREG"_s, {{1, u"002     1"_s}, {2, N(1, 6)}, {3, N(1, 3)}, {5, u"202603010800"_s}, {26, u"L"_s},
                      {41, u"L"_s}, {51, u"N"_s}}); // another company

    TTrackTripLoads trips(Services());
    std::vector<TTrackRow> rows;
    std::map<QString, QString> texts;
    ASSERT_TRUE(TrackLoadRows(nullptr, {u"001"_s, false, QString()}, trips, rows, texts));
    ASSERT_EQ(rows.size(), 2u);
    // Trip 1 has 5 in both field 8 and field 10, load equal to limit, which gives "B". Trip 2 has
    // no field 8, and without a limit the colour is "O".
    EXPECT_EQ(rows[0].colour, u"B"_s);
    EXPECT_EQ(rows[0].letterStatus, u"V"_s);
    EXPECT_EQ(rows[0].pickSticker, u"A"_s);
    EXPECT_EQ(rows[0].deliverySticker, u""_s);
    EXPECT_EQ(rows[0].buyer.trimmed(), u"KLANT"_s);
    EXPECT_EQ(rows[0].transporter.trimmed(), u"VERVOER"_s);
    EXPECT_EQ(rows[0].cartType, u"DC "_s);
    EXPECT_EQ(rows[1].letterStatus, u"V"_s); // a "D" line repeats the status above it
    EXPECT_EQ(rows[1].colour, u"O"_s);
    // 200 of the 500 in field 64 is a part, so "I"; the first row has all 500 in field 62 and gets
    // "A" for its pick sticker.
    EXPECT_EQ(rows[1].deliverySticker, u"I"_s);
    EXPECT_TRUE(texts.at(u"20260301  1"_s).startsWith(
        u"                Vertrektijd: 7:30      Transporteur: VERVOER"_s));

    // At a production location only lines of that location with stickers printed.
    ASSERT_TRUE(TrackLoadRows(nullptr, {u"001"_s, true, u"    2"_s}, trips, rows, texts));
    // The two rows of the first load are gone as well: a load replaces the contents of rows.
    EXPECT_TRUE(rows.empty());
    Add(u"ORDREG"_s, {{1, u"001     1"_s}, {2, N(1, 6)}, {3, N(9, 3)}, {5, u"202603010900"_s}, {26, u"L"_s},
                      {41, u"L"_s}, {51, u"N"_s}, {66, u"    2"_s}}); // no stickers printed
    AddDeliveryLine(1, 8, {{66, u"    2"_s}, {63, u"       1"_s}});
    ASSERT_TRUE(TrackLoadRows(nullptr, {u"001"_s, true, u"    2"_s}, trips, rows, texts));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lineNumber.trimmed(), u"8"_s);
}

TEST_F(TrackRowsTest, SaveWritesOnlyChangedFieldsAndDeliveredLineLeavesTheList)
{
    AddOrder(1, {{21, u"20260301"_s}});
    AddDeliveryLine(1, 1, {{49, u"N"_s}, {65, N(1, 3)}});
    TTrackTripLoads trips(Services());
    std::vector<TTrackRow> rows;
    std::map<QString, QString> texts;
    ASSERT_TRUE(TrackLoadRows(nullptr, {u"001"_s, false, QString()}, trips, rows, texts));
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<TTrackRow> loaded = rows;
    rows[0].loaded = u"G"_s;
    rows[0].delivered = u"A"_s;
    rows[0].trip = N(2, 3);
    ASSERT_TRUE(TrackSaveRows(nullptr, rows, loaded));
    // Fields 49, 51 and 65 were edited and changed; field 50 was not and stays blank between the
    // bars.
    EXPECT_EQ(Row(u"ORDREG"_s, {u"001     1"_s, N(1, 3)}, {49, 50, 51, 65}), u"G||A|2"_s);
    ASSERT_TRUE(TrackLoadRows(nullptr, {u"001"_s, false, QString()}, trips, rows, texts));
    EXPECT_TRUE(rows.empty());
}

TEST_F(TrackRowsTest, StopsAtTheRowCap)
{
    AddOrder(1, {{21, u"20260301"_s}});
    // Two lines more than the cap, so that the load has something to leave out.
    for (int line = 1; line <= kTrackRowCap + 2; ++line) {
        AddDeliveryLine(1, line);
    }
    TTrackTripLoads trips(Services());
    std::vector<TTrackRow> rows;
    std::map<QString, QString> texts;
    ASSERT_TRUE(TrackLoadRows(nullptr, {u"001"_s, false, QString()}, trips, rows, texts));
    EXPECT_EQ(int(rows.size()), kTrackRowCap);
}

} // namespace
