// The trips of the trip window and the week job: next numbers per date, the
// Monday of a week in the year of today's week, and the week job that
// copies the standard trips into a week without writing a trip twice.

#include "logistics/trip_records.h"
#include "orders/tests/order_test_support.h"

using namespace orders_test;

namespace {

class TripRecordsTest : public OrdersTest {
protected:
    void TearDown() override
    {
        ResetProgramClock();
        OrdersTest::TearDown();
    }
    void SetToday(const QDate &date)
    {
        SetClockFunction([date] { return QDateTime(date, QTime(10, 0)); });
    }
    void AddStandardTrip(int day, int number, const char *time, const char *carrier)
    {
        Add(S("RIT"), { { 1, StandardTripDateKey(day) }, { 2, N(number, 3) }, { 4, S(time) }, { 5, S(carrier) },
                          { 6, S("VR1") }, { 7, S("J") }, { 8, S("    20") }, { 12, S("J") },
                          { 13, TripWeekdayCode(day) } });
    }
    int TripsOfDate(const QString &dateKey)
    {
        auto rit = Open(S("RIT"));
        rit->SetIndexNr(0);
        int count = 0;
        for (rit->First(); !rit->Eof(); rit->Next()) {
            if (rit->GetFieldPadded(1) == dateKey) {
                ++count;
            }
        }
        return count;
    }
};

TEST_F(TripRecordsTest, NextNumberFollowsTheHighestOfTheDate)
{
    EXPECT_EQ(NextTripNumber(nullptr, S("20240506")), S("  1"));
    AddTrip(S("20240506"), 1, 0);
    AddTrip(S("20240506"), 3, 0);
    AddTrip(S("20240507"), 9, 0); // the next date is not looked at
    EXPECT_EQ(NextTripNumber(nullptr, S("20240506")), S("  4"));
    EXPECT_EQ(NextTripNumber(nullptr, S("20240507")), S(" 10"));
    EXPECT_EQ(NextTripNumber(nullptr, S("20240505")), S("  1"));
}

TEST_F(TripRecordsTest, WeekdayCodesAndKeys)
{
    EXPECT_EQ(TripWeekdayCode(1), S("MA"));
    EXPECT_EQ(TripWeekdayCode(7), S("ZO"));
    EXPECT_EQ(TripWeekdayOfCode(S("vr")), 5);
    EXPECT_EQ(TripWeekdayOfCode(S("XX")), 0);
    EXPECT_EQ(StandardTripDateKey(3), S("00000003"));
    EXPECT_EQ(TripLockItem(S("20240506"), S("  2")), S("RIT:20240506  2"));
}

TEST_F(TripRecordsTest, MondayOfTheWeekInTheYearOfTodaysWeek)
{
    SetToday(QDate(2024, 5, 8));
    EXPECT_EQ(MondayOfWeekInCurrentYear(19), QDate(2024, 5, 6));
    EXPECT_EQ(MondayOfWeekInCurrentYear(1), QDate(2024, 1, 1));
    EXPECT_FALSE(MondayOfWeekInCurrentYear(53).isValid()); // 2024 has 52 weeks
    // 30 December 2024 already lies in week 1 of 2025.
    SetToday(QDate(2024, 12, 30));
    EXPECT_EQ(MondayOfWeekInCurrentYear(2), QDate(2025, 1, 6));
}

TEST_F(TripRecordsTest, WeekJobCopiesTheSwitchedOnDaysAndSkipsExistingTrips)
{
    SetToday(QDate(2024, 5, 8));
    AddStandardTrip(1, 1, " 6:00", "   101");
    AddStandardTrip(1, 2, " 8:30", "   102");
    AddStandardTrip(2, 1, " 7:00", "   101");
    AddStandardTrip(3, 1, " 7:00", "   103");
    AddTrip(S("20240506"), 7, 0); // an ordinary trip of that Monday stays

    const std::array<QString, 7> switches { S("J"), S("J"), S("N"), S("J"), S("J"), S("J"), S("J") };
    TStandardTripsResult result = CreateStandardTrips(nullptr, 19, switches);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(Row(S("RIT"), { S("20240506"), S("  2") }, { 3, 4, 5, 6, 7, 8, 12, 13 }),
        S("06-05-24|8:30|102|VR1|J|20|N|MA"));
    EXPECT_EQ(Row(S("RIT"), { S("20240507"), S("  1") }, { 3, 12, 13 }), S("07-05-24|N|DI"));
    EXPECT_EQ(TripsOfDate(S("20240508")), 0); // Wednesday switched off
    EXPECT_EQ(TripsOfDate(S("20240506")), 3);
    // The templates themselves are untouched.
    EXPECT_EQ(Row(S("RIT"), { S("00000001"), S("  1") }, { 12, 13 }), S("J|MA"));

    // A second run writes nothing and counts what it found.
    result = CreateStandardTrips(nullptr, 19, switches);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(TripsOfDate(S("20240506")), 3);
    EXPECT_EQ(TripsOfDate(S("20240507")), 1);
}

TEST_F(TripRecordsTest, WeekJobStopsWhenAskedAndOnAWeekTheYearLacks)
{
    SetToday(QDate(2024, 5, 8));
    AddStandardTrip(1, 1, " 6:00", "   101");
    AddStandardTrip(2, 1, " 7:00", "   101");
    const std::array<QString, 7> all { S("J"), S("J"), S("J"), S("J"), S("J"), S("J"), S("J") };
    TStandardTripsResult result = CreateStandardTrips(nullptr, 19, all, [](int done, int) { return done < 2; });
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.written, 1); // Monday's trip stays written
    result = CreateStandardTrips(nullptr, 53, all);
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.error.isEmpty());
}

} // namespace
