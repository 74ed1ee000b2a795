#pragma once

// Dates, weeks and times as the program types, stores and plans with them.
//
// A date value is the date-time number the stored data and the rest of the
// program use: whole days since 30 December 1899, the fraction being the time
// of day. 1.0 (31 December 1899) is what the parser returns for a text without
// a valid date; any value of 1.0 or less means "no date".
//
// Dates are stored twice in the tables: "dd-mm-yy" or "dd-mm-yyyy" for display
// (a width of 10 or more gives the four-digit year) and "yyyymmdd" for sorting
// and keys. Weeks are ISO 8601 weeks; a year-week text is "yyyy-ww", seven
// spaces standing for no valid week.
//
// The program's clock. "Today" and "now" of every routine here come from
// ProgramNow(), never from the system clock directly: the clock can be
// replaced (tests fix the day), and choosing a company moves the program's
// date to the company's working date (SetSystemDate) without touching the
// computer's clock. Everything here runs on the window thread.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

// --- Date-time numbers ---------------------------------------------------------

using TDateTime = double;

inline constexpr TDateTime kNoDate = 1.0;

// True for 1.0 or less (and for not-a-number): no date.
bool IsNoDate(TDateTime value);

// An invalid QDate gives kNoDate.
TDateTime QDateToDateTime(const QDate &date);
// The date and the time of day as they stand (no time-zone conversion); an
// invalid date-time gives kNoDate.
TDateTime QDateTimeToDateTime(const QDateTime &dateTime);
// The day part (fraction cut off towards zero); an invalid QDate for
// not-a-number or a value out of the range of years 1 to 9999.
QDate DateTimeToQDate(TDateTime value);
// The date and time of day (local time, millisecond precision).
QDateTime DateTimeToQDateTime(TDateTime value);

// --- The program's clock and working date ------------------------------------

// The clock the program's "now" is taken from; the default reads the system
// clock (local time). An empty function restores the default.
using ClockFunction = std::function<QDateTime()>;
void SetClockFunction(ClockFunction clock);
// Back to the system clock with no shift of the program's date.
void ResetProgramClock();

// Now and today of the program: the clock plus the shift that SetSystemDate
// made (the time of day is the clock's own).
QDateTime ProgramNow();
QDate ProgramToday();

// The program's working date: the day the program was loaded, replaced by the
// working date of the chosen company. Documents and windows take it as their
// default date.
extern TDateTime WorkingDate;

// Makes the date of the text the program's date: WorkingDate becomes that date
// and ProgramNow() reports that date from now on, keeping the clock's time of
// day (the days go on at midnight as on the clock). The computer's clock is
// never changed. A text without a valid date changes nothing and gives false.
bool SetSystemDate(const QString &text);

// --- Date settings -------------------------------------------------------------

// The day and month names and date formats of the program, Dutch from the
// start. Day names begin with Sunday. The formats are Qt date formats.
struct TDateSettings {
    QString shortDateFormat;
    QString longDateFormat;
    std::array<QString, 7> longDayNames;
    std::array<QString, 12> longMonthNames;
};
extern TDateSettings DateSettings;
// The Dutch settings the program starts with: short "dd-MM-yy", long
// "dd-MM-yyyy", "Zondag" to "Zaterdag", "januari" to "december".
TDateSettings DutchDateSettings();

// The long day name (Qt's day of week 1 Monday to 7 Sunday) and month name
// (1 to 12) of the settings; empty outside those ranges.
QString LongDayName(int dayOfWeek);
QString LongMonthName(int month);
// The date in the short date format of the settings; empty for an invalid date.
QString ShortDateText(TDateTime date);

// --- Dates -----------------------------------------------------------------------

// "dd-mm-yyyy" when width is 10 or more, else "dd-mm-yy". Width spaces for a
// value that is no calendar date at all (not a number, beyond year 9999).
QString DateToText(int width, TDateTime date);
// "yyyymmdd"; eight spaces for a value that is no calendar date at all.
QString DateToYmd(TDateTime date);
// Whole days from `from` to `to` (to minus from, fraction cut off towards zero).
int DaysBetween(TDateTime from, TDateTime to);

// The date a typed text spells: up to three groups of digits (day, month,
// year) separated by anything that is not a digit, a group also ending when it
// is full (2, 2 and 4 digits), so "25122023", "251223" and "2512" work. A
// missing month or year is today's; a year below 100 gets today's century and
// is then moved a century so that it lies at most yearsBack years before and
// yearsAhead years after today. kNoDate for a missing or zero day and for an
// impossible date (31-02, month 13).
TDateTime ParseDateText(const QString &text, int yearsBack, int yearsAhead);
// ParseDateText with 60 years back and 60 years ahead.
TDateTime TextToDate(const QString &text);
// Rewrites a typed date in place as "dd-mm-yyyy" (the text had 10 characters
// or more) or "dd-mm-yy"; a text without a valid date becomes as many spaces
// as it had characters and the result is false.
bool NormalizeDateText(QString &text);
// DateToYmd of TextToDate: "18991231" for a text without a valid date.
QString DateTextToYmd(const QString &text);
// "dd-mm-yyyy" (width 10 or more) or "dd-mm-yy" cut out of a "yyyymmdd" text,
// without checking the digits.
QString YmdToDateText(const QString &ymd, int width);

// The Dutch long day name, "d mmmm yyyy" and long month name of the date of
// the text; empty for a text without a valid date.
QString DayNameText(const QString &text);
QString LongDateText(const QString &text);
QString MonthNameText(const QString &text);

// --- Weeks -------------------------------------------------------------------------

// The ISO 8601 week number of the date of the text, right-aligned in two
// characters (" 1" to "53"); two spaces for a text without a valid date.
QString WeekNumberText(const QString &text);
// The year-week text "yyyy-ww" of a week number of the current year (1 or 2
// characters), of a year and a week ("2024-05", "202405", "2024 5"), or of a
// date (8 characters or more). Seven spaces when there is no such week (week
// 53 of a year that has none included).
QString YearWeekText(const QString &text);
// The display date text (by width, as DateToText) of the Monday of the week of
// anything YearWeekText accepts; width spaces when there is no such week.
QString WeekStartDateText(const QString &text, int width);

// --- Times and waiting ---------------------------------------------------------

// A typed time as "hh:mm": the hour right-aligned in two characters, the
// minutes with a leading zero. The hours are the number before the first ":"
// (else ".", "-" or ","; with none of them the first five characters), the
// minutes the number of the at most 5 characters after it. An hour outside 0
// to 23 or minutes outside 0 to 59 become 0; *invalid (when given) tells
// whether that happened, so that the window can signal the user.
QString NormalizeTimeText(const QString &text, bool *invalid = nullptr);

// Returns when the seconds, rounded to a whole number, have passed, handling
// the pending events of the program all the time. Measured on a monotonic
// clock: a wait across midnight or a change of the computer's clock lasts as
// long as any other.
void WaitSeconds(double seconds);
