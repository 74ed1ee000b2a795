// The trips of the trip window and the week job: next numbers per date, the
// Monday of a week in the year of today's week, and the week job that
// copies the standard trips into a week without writing a trip twice.

#include "logistics/trip_records.h"
#include "orders/tests/order_test_support.h"

using namespace Qt::StringLiterals;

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
        Add(u"RIT"_s, { { 1, StandardTripDateKey(day) }, { 2, N(number, 3) }, { 4, QString::fromUtf8(time) }, { 5, QString::fromUtf8(carrier) },
                          { 6, u"VR1"_s }, { 7, u"J"_s }, { 8, u"    20"_s }, { 12, u"J"_s },
                          { 13, TripWeekdayCode(day) } });
    }
    int TripsOfDate(const QString &dateKey)
    {
        auto rit = Open(u"RIT"_s);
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
    EXPECT_EQ(NextTripNumber(nullptr, u"20240506"_s), u"  1"_s);
    AddTrip(u"20240506"_s, 1, 0);
    AddTrip(u"20240506"_s, 3, 0);
    AddTrip(u"20240507"_s, 9, 0); // the next date is not looked at
    EXPECT_EQ(NextTripNumber(nullptr, u"20240506"_s), u"  4"_s);
    EXPECT_EQ(NextTripNumber(nullptr, u"20240507"_s), u" 10"_s);
    EXPECT_EQ(NextTripNumber(nullptr, u"20240505"_s), u"  1"_s);
}

TEST_F(TripRecordsTest, WeekdayCodesAndKeys)
{
    EXPECT_EQ(TripWeekdayCode(1), u"MA"_s);
    EXPECT_EQ(TripWeekdayCode(7), u"ZO"_s);
    EXPECT_EQ(TripWeekdayOfCode(u"vr"_s), 5);
    EXPECT_EQ(TripWeekdayOfCode(u"XX"_s), 0);
    EXPECT_EQ(StandardTripDateKey(3), u"00000003"_s);
    EXPECT_EQ(TripLockItem(u"20240506"_s, u"  2"_s), u"RIT:20240506  2"_s);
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
    AddTrip(u"20240506"_s, 7, 0); // an ordinary trip of that Monday stays

    const std::array<QString, 7> switches { u"J"_s, u"J"_s, u"N"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s };
    TStandardTripsResult result = CreateStandardTrips(nullptr, 19, switches);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.written, 3);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(Row(u"RIT"_s, { u"20240506"_s, u"  2"_s }, { 3, 4, 5, 6, 7, 8, 12, 13 }),
        u"06-05-24|8:30|102|VR1|J|20|N|MA"_s);
    EXPECT_EQ(Row(u"RIT"_s, { u"20240507"_s, u"  1"_s }, { 3, 12, 13 }), u"07-05-24|N|DI"_s);
    EXPECT_EQ(TripsOfDate(u"20240508"_s), 0); // Wednesday switched off
    EXPECT_EQ(TripsOfDate(u"20240506"_s), 3);
    // The templates themselves are untouched.
    EXPECT_EQ(Row(u"RIT"_s, { u"00000001"_s, u"  1"_s }, { 12, 13 }), u"J|MA"_s);

    // A second run writes nothing and counts what it found.
    result = CreateStandardTrips(nullptr, 19, switches);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.written, 0);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(TripsOfDate(u"20240506"_s), 3);
    EXPECT_EQ(TripsOfDate(u"20240507"_s), 1);
}

TEST_F(TripRecordsTest, WeekJobStopsWhenAskedAndOnAWeekTheYearLacks)
{
    SetToday(QDate(2024, 5, 8));
    AddStandardTrip(1, 1, " 6:00", "   101");
    AddStandardTrip(2, 1, " 7:00", "   101");
    const std::array<QString, 7> all { u"J"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s, u"J"_s };
    TStandardTripsResult result = CreateStandardTrips(nullptr, 19, all, [](int done, int) { return done < 2; });
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.written, 1); // Monday's trip stays written
    result = CreateStandardTrips(nullptr, 53, all);
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.error.isEmpty());
}

} // namespace
