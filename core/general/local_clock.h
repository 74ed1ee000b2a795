#pragma once

// The program's "now" for the callers that take it many times a second, such
// as the time stamp of every log line.
//
// A local QDateTime asks the C library for the time zone at every
// conversion, and the library looks at the zone file on disk each time.
// ProgramNowAtLocalOffset gives the moment of ProgramNow(), with the same
// local date and time of day, as a date-time at a fixed offset from UTC: the
// offset found at one call serves the calls of the next second at most, and
// only when that same offset still holds at the end of the second. A new time
// zone is thus seen within a second, and a change to or from summer time at
// once. With a clock of the program's own (SetClockFunction) or a program
// date moved by SetSystemDate it is ProgramNow() itself. Each thread keeps
// its own offset.

#include <QDateTime>

#include <functional>

QDateTime ProgramNowAtLocalOffset();

// For tests: where ProgramNowAtLocalOffset takes the epoch time from (an
// empty function: the system clock); the offset kept on this thread is
// forgotten.
struct LocalClockInternal {
    static void SetEpochSource(std::function<qint64()> source);
};
