#pragma once

// The trips (RIT) as the trip window and the week job handle them, beside
// the accessors of the order routines (orders/trips.h): the next number of
// a date, the weekday codes and date keys of the standard trips, the lock
// item of a trip, and the week job that turns the standard trips into the
// trips of one week.
//
// Date keys: a trip's date as "yyyymmdd"; a standard trip's weekday as
// "0000000" + the weekday digit (1 Monday .. 7 Sunday). Field 12 is "N" for
// a trip and "J" for a standard trip; index 3 runs over fields 12, 1, 4, 2.
// Window thread only.

#include <QDate>
#include <QString>

#include <array>
#include <functional>

class TDbfTb;

namespace trip_record_fields {
inline constexpr int kStandardFlag = 12;
inline constexpr int kWeekday = 13;
inline constexpr int kSearchAll = 11;
inline constexpr int kLots = 9;
} // namespace trip_record_fields

// "MA", "DI", "WO", "DO", "VR", "ZA", "ZO" for Qt's day of week 1..7; empty
// outside that range.
QString TripWeekdayCode(int dayOfWeek);
// 1..7 for a weekday code, 0 for another text.
int TripWeekdayOfCode(const QString &code);
// The date key of the standard trips of a weekday (1..7): "0000000" + digit.
QString StandardTripDateKey(int dayOfWeek);
// "RIT:" + date key + number (as stored).
QString TripLockItem(const QString &dateKey, const QString &number);

// The number the next trip of the date key gets: 1 when the date has no
// trip, else the highest number + 1, right-aligned in the width of field 2.
QString NextTripNumber(TDbfTb *table, const QString &dateKey);

// The Monday of the week with this number in the year of today's week
// (ISO 8601): on a late-December day that already lies in week 1, the next
// year. Invalid for a week the year does not have.
QDate MondayOfWeekInCurrentYear(int week);

// What the week job did.
struct TStandardTripsResult {
    int written = 0;
    // Trips of the week that already existed (date and number): left as
    // they were.
    int skipped = 0;
    bool completed = false; // false: stopped by the user or by an error
    QString error;          // the reason of an error stop
};

// The week job: for each weekday whose switch (Monday first) is not "N",
// every standard trip of that weekday becomes a trip of that day of the
// week (fields 4 to 11 and 13 copied, field 12 "N"). A trip that already
// exists with that date and number is skipped and counted, so running the
// job twice writes nothing the second time. The step callback gets the
// records looked at and the table's size and answers false to stop.
TStandardTripsResult CreateStandardTrips(TDbfTb *table, int week, const std::array<QString, 7> &daySwitches,
    const std::function<bool(int done, int total)> &step = {});
