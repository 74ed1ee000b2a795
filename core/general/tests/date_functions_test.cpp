/*
 * Checks the date, time and week functions against literal expected values, on a fixed clock
 * wherever the result depends on "today". The fixture installs that clock before each of its tests
 * and removes it afterwards, so typed text flows through the parser or formatter with a known day
 * to complete it. The clock, the date settings and WorkingDate are shared by the whole process, so
 * a test that moves one must see it put back. Tests of the computer's own clock first call
 * ResetProgramClock, and the time zone tests also replace TZ and the source of the epoch time.
 */
#include "core/general/date_functions.h"

#include "core/general/local_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Expected values built here pass through QDateToDateTime themselves, so they prove nothing about
// the day numbering; the literal numbers in the first test pin that down.
TDateTime D(int year, int month, int day)
{
    return QDateToDateTime(QDate(year, month, day));
}

// Every test here runs on a fixed day, 15 June 2024 at 10:30.
class DateFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockFunction([] { return QDateTime(QDate(2024, 6, 15), QTime(10, 30)); });
    }
    void TearDown() override
    {
        // Also drops a program date moved by SetSystemDate. Tests that change WorkingDate put it
        // back themselves.
        ResetProgramClock();
        DateSettings = DutchDateSettings();
    }
};

TEST_F(DateFunctionsTest, DateTimeNumbersMatchTheStoredDates)
{
    // Day 0 is 30 December 1899 and kNoDate is day 1, a real calendar date used as "none". The
    // fraction is the time of day: 18:00 is 0.75.
    EXPECT_DOUBLE_EQ(D(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(D(1899, 12, 31), kNoDate);
    EXPECT_DOUBLE_EQ(D(2024, 1, 1), 45292.0);
    EXPECT_DOUBLE_EQ(QDateToDateTime(QDate()), kNoDate);
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(2024, 1, 1), QTime(18, 0))), 45292.75);
    EXPECT_EQ(DateTimeToQDate(45292.75), QDate(2024, 1, 1));
    EXPECT_EQ(DateTimeToQDateTime(45292.75), QDateTime(QDate(2024, 1, 1), QTime(18, 0)));
    // Below zero the whole part counts days back while the fraction still counts forward from
    // midnight: -1.25 is day -1 plus 0.25, so 29 December at 06:00 and not 28 December at 18:00.
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_FALSE(DateTimeToQDate(std::nan("")).isValid());
    EXPECT_FALSE(DateTimeToQDate(1e300).isValid());
    // The limit is not a whole day: 0.5 still counts as no date, but 1.5 does not, although it
    // falls on the same day as kNoDate.
    EXPECT_TRUE(IsNoDate(kNoDate));
    EXPECT_TRUE(IsNoDate(0.5));
    EXPECT_TRUE(IsNoDate(std::nan("")));
    EXPECT_FALSE(IsNoDate(1.5));
}

TEST_F(DateFunctionsTest, DisplayAndSortableTexts)
{
    EXPECT_EQ(DateToText(10, D(2024, 3, 5)), u"05-03-2024"_s);
    EXPECT_EQ(DateToText(8, D(2024, 3, 5)), u"05-03-24"_s);
    EXPECT_EQ(DateToText(12, D(2005, 11, 30)), u"30-11-2005"_s);
    EXPECT_EQ(DateToYmd(D(2024, 3, 5)), u"20240305"_s);
    EXPECT_EQ(DateToText(10, std::nan("")), u"          "_s);
    EXPECT_EQ(YmdToDateText(u"20240305"_s, 10), u"05-03-2024"_s);
    EXPECT_EQ(YmdToDateText(u"20240305"_s, 8), u"05-03-24"_s);
    // The parts are cut out by position, so with only a year present the day and month stay empty
    // and just their separators remain.
    EXPECT_EQ(YmdToDateText(u"2024"_s, 10), u"--2024"_s); // short input: no crash
    // Empty text becomes kNoDate, which is then written out as the real day 31 December 1899 and
    // not as blanks.
    EXPECT_EQ(DateTextToYmd(QString()), u"18991231"_s);
    EXPECT_EQ(DateTextToYmd(u"3-4-24"_s), u"20240403"_s);
    const TDateTime from = D(2024, 3, 1) + 0.5;
    const TDateTime to = D(2024, 3, 3) + 0.25;
    // The distance is 1.75 days, cut toward zero in both directions. Subtracting the calendar days
    // would give 2, and rounding down would give -2 for the reverse.
    EXPECT_EQ(DaysBetween(from, to), 1);
    EXPECT_EQ(DaysBetween(to, from), -1);
}

TEST_F(DateFunctionsTest, ParsesTypedDates)
{
    // Missing parts come from 15 June 2024, and digits without separators are split as two for the
    // day, two for the month and the rest for the year. A two-digit year goes to this century
    // unless that lies more than 60 years ahead: 90 would be 2090, 66 years ahead, so it becomes
    // 1990, while 84 gives 2084.
    const struct {
        const char *text;
        QDate expected; // invalid: no date
    } cases[] = {
        {"3", QDate(2024, 6, 3)},
        {"3-4", QDate(2024, 4, 3)},
        {"030424", QDate(2024, 4, 3)},
        {"3.4.24", QDate(2024, 4, 3)},
        {"25122023", QDate(2023, 12, 25)},
        {"251223", QDate(2023, 12, 25)},
        {"2512", QDate(2024, 12, 25)},
        {"3-4-90", QDate(1990, 4, 3)},
        {"3-4-84", QDate(2084, 4, 3)}, // exactly 60 years ahead stays
        {"3-4-63", QDate(2063, 4, 3)},
        {"3-4-2090", QDate(2090, 4, 3)},
        {"3-4-1890", QDate(1890, 4, 3)},
        {"  17 / 01 / 2024 ", QDate(2024, 1, 17)},
        {"1-1-202455", QDate(2024, 1, 1)}, // a fifth year digit is ignored
        {"29-02-2024", QDate(2024, 2, 29)},
        {"29-02-2023", QDate()},
        {"31-02-2026", QDate()},
        {"31-2", QDate()},
        {"1-13-2024", QDate()},
        {"0-4-2024", QDate()},
        {"", QDate()},
        {"abc", QDate()},
        {"١٢-٠٣-٢٠٢٤", QDate()}, // only the digits 0 to 9 count
    };
    for (const auto &c : cases) {
        const TDateTime value = TextToDate(QString::fromUtf8(c.text));
        if (c.expected.isValid())
            EXPECT_DOUBLE_EQ(value, QDateToDateTime(c.expected)) << c.text;
        else
            EXPECT_DOUBLE_EQ(value, kNoDate) << c.text;
    }
    // Narrow windows move two-digit years the other way.
    EXPECT_DOUBLE_EQ(ParseDateText(u"3-4-30"_s, 10, 5), D(1930, 4, 3));
    // 2090 is 66 years ahead, within the 80 allowed, so it stays. In the check above, 2030 is 6
    // years ahead where only 5 are allowed, so it becomes 1930, even though that lies far more
    // than 10 years back.
    EXPECT_DOUBLE_EQ(ParseDateText(u"3-4-90"_s, 10, 80), D(2090, 4, 3));
}

// A date with its month and four-digit year asks the clock nothing (the
// clock and its time zone cost more than the parse); one that leaves a part
// out or gives two year digits still takes it from today.
TEST_F(DateFunctionsTest, ParsingAWholeDateLeavesTheClockAlone)
{
    // The clock function refers to this local, so the clock must not be read once the test body
    // has ended; TearDown removes it.
    int reads = 0;
    SetClockFunction([&reads] {
        ++reads;
        return QDateTime(QDate(2024, 6, 15), QTime(10, 30));
    });
    const struct {
        const char *text;
        QDate expected;
        int clockReads;
    } cases[] = {
        {"16-12-2026", QDate(2026, 12, 16), 0},
        {"16122026", QDate(2026, 12, 16), 0},
        {"3-4-24", QDate(2024, 4, 3), 1},
        {"3-4", QDate(2024, 4, 3), 1},
        {"3", QDate(2024, 6, 3), 1},
    };
    for (const auto &c : cases) {
        // Counted afresh for each case. The text "3" lacks both month and year, yet one read must
        // supply both.
        reads = 0;
        const TDateTime value = TextToDate(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(value, QDateToDateTime(c.expected)) << c.text;
        EXPECT_EQ(reads, c.clockReads) << c.text;
    }
}

TEST_F(DateFunctionsTest, NormalizesTypedDatesInPlace)
{
    // The year keeps the number of digits typed. Text that is no date is replaced by blanks of its
    // own length, so "abc" leaves three and an empty text stays empty.
    const struct {
        const char *text;
        const char *expected;
        bool valid;
    } cases[] = {
        {"3-4-24", "03-04-24", true},
        {"3-4-2024   ", "03-04-2024", true},
        {"31-02-2026", "          ", false},
        {"abc", "   ", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NormalizeDateText(text), c.valid) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST_F(DateFunctionsTest, DutchNames)
{
    EXPECT_EQ(DayNameText(u"01-01-2024"_s), u"Maandag"_s);
    EXPECT_EQ(MonthNameText(u"01-01-2024"_s), u"januari"_s);
    EXPECT_EQ(DayNameText(u"05-05-2024"_s), u"Zondag"_s);
    EXPECT_EQ(LongDateText(u"05-05-2024"_s), u"5 mei 2024"_s);
    EXPECT_EQ(LongDateText(u"31-12-2024"_s), u"31 december 2024"_s);
    EXPECT_EQ(DayNameText(u"31-02-2024"_s), QString());
    EXPECT_EQ(LongDateText(QString()), QString());
    // Days are numbered from Monday as 1, which makes Saturday 6 and leaves 0 without a name.
    EXPECT_EQ(LongDayName(6), u"Zaterdag"_s);
    EXPECT_EQ(LongDayName(0), QString());
    EXPECT_EQ(LongMonthName(13), QString());
    EXPECT_EQ(ShortDateText(D(2024, 1, 2)), u"02-01-24"_s);
    // The format is read from the shared settings at each call, so the change shows at once;
    // TearDown restores the Dutch settings.
    DateSettings.shortDateFormat = QStringLiteral("dd-MM-yyyy");
    EXPECT_EQ(ShortDateText(D(2024, 1, 2)), u"02-01-2024"_s);
}

// Weeks across year ends: week 53 only where the year has one, and the first
// days of a year in the last week of the year before.
TEST_F(DateFunctionsTest, WeekNumbersAcrossYearEnds)
{
    // A week belongs to the year that holds its Thursday. 1 January 2021 is a Friday, so it falls
    // in week 53 of 2020; 31 December 2024 is a Tuesday whose Thursday is 2 January 2025, so it is
    // in week 1. The result is two characters wide, blank-padded, and two blanks for an invalid
    // date.
    const std::pair<const char *, const char *> cases[] = {
        {"01-01-2021", "53"}, {"31-12-2020", "53"}, {"03-01-2021", "53"},
        {"04-01-2021", " 1"}, {"31-12-2024", " 1"}, {"30-12-2024", " 1"},
        {"29-12-2024", "52"}, {"01-01-2024", " 1"}, {"01-01-2023", "52"},
        {"28-12-2026", "53"}, {"01-01-2027", "53"}, {"15-06-2024", "24"},
        {"3-4-2024", "14"},   {"31-02-2024", "  "},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(WeekNumberText(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST_F(DateFunctionsTest, YearWeekTexts)
{
    // The year in the result is the week's year, not the calendar year: 30-12-2024 gives 2025-01.
    // A bare one- or two-digit number is a week of the program's current year. A week that its
    // year does not have gives seven blanks, the width of a valid result.
    const std::pair<const char *, const char *> cases[] = {
        {"01-01-2021", "2020-53"},
        {"30-12-2024", "2025-01"},
        {"31-12-2020", "2020-53"},
        {"01-01-2023", "2022-52"},
        {"5", "2024-05"},
        {" 53 ", "       "}, // 2024 has no week 53
        {"52", "2024-52"},
        {"2024-05", "2024-05"},
        {"202405", "2024-05"},
        {"2024 5", "2024-05"},
        {"2020-53", "2020-53"},
        {"2021-53", "       "},
        {"2024", "       "},
        {"2024-00", "       "},
        {"2024-54", "       "},
        {"", "       "},
        {"abc", "       "},
        {"31-02-2024", "       "},
        {"0", "       "},
        {"2-1-2090", "2090-01"}, // not read back as 1990 from "02-01-90"
        {"  2-1-2021  ", "2020-53"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(YearWeekText(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST_F(DateFunctionsTest, WeekStartDates)
{
    // The result is the Monday of the week, which can lie in the year before: 2025-01 starts on
    // 30-12-2024. A date is first reduced to its week, so 01-01-2021 becomes 2020-53 and then
    // 28-12-2020. The width picks two or four year digits and is also the number of blanks for a
    // week that does not exist.
    EXPECT_EQ(WeekStartDateText(u"2024-01"_s, 10), u"01-01-2024"_s);
    EXPECT_EQ(WeekStartDateText(u"2021-01"_s, 8), u"04-01-21"_s);
    EXPECT_EQ(WeekStartDateText(u"2020-53"_s, 10), u"28-12-2020"_s);
    EXPECT_EQ(WeekStartDateText(u"2025-01"_s, 10), u"30-12-2024"_s);
    EXPECT_EQ(WeekStartDateText(u"01-01-2021"_s, 10), u"28-12-2020"_s);
    EXPECT_EQ(WeekStartDateText(u"2021-53"_s, 10), u"          "_s);
}

TEST_F(DateFunctionsTest, NormalizesTypedTimes)
{
    // The part after the separator is a number of minutes, not a fraction of an hour: "9.5" is
    // 9:05. A part out of range becomes zero on its own, so "12:60" keeps its 12. Digits without a
    // separator are not split, which is why "0930" is invalid, and 29.6 minutes round to 30. Empty
    // text is a valid 0:00.
    const struct {
        const char *text;
        const char *expected;
        bool invalid;
    } cases[] = {
        {"9.5", " 9:05", false},   {"14:30", "14:30", false}, {"25:00", " 0:00", true},
        {"0930", " 0:00", true},   {"9-30", " 9:30", false},  {"9,30", " 9:30", false},
        {"23:59", "23:59", false}, {"12:60", "12:00", true},  {"", " 0:00", false},
        {"-1:15", " 0:15", true},  {"8:29.6", " 8:30", false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the check.
        bool invalid = !c.invalid;
        EXPECT_EQ(NormalizeTimeText(QString::fromUtf8(c.text), &invalid), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
    }
    EXPECT_EQ(NormalizeTimeText(u"7:5"_s), u" 7:05"_s);
}

// Choosing a company moves the program's date, never the computer's clock.
TEST_F(DateFunctionsTest, SetSystemDateMovesTheProgramDateOnly)
{
    const TDateTime before = WorkingDate;
    // A refused date must leave both WorkingDate and the program's date as they were.
    EXPECT_FALSE(SetSystemDate(u"31-02-2024"_s));
    EXPECT_DOUBLE_EQ(WorkingDate, before);
    EXPECT_EQ(ProgramToday(), QDate(2024, 6, 15));

    EXPECT_TRUE(SetSystemDate(u"02-01-2025"_s));
    EXPECT_DOUBLE_EQ(WorkingDate, D(2025, 1, 2));
    // Only the date moves; the time of day still comes from the clock.
    EXPECT_EQ(ProgramNow(), QDateTime(QDate(2025, 1, 2), QTime(10, 30)));
    // "Today" of the parser follows the program's date.
    EXPECT_DOUBLE_EQ(TextToDate(u"3"_s), D(2025, 1, 3));
    EXPECT_EQ(YearWeekText(u"5"_s), u"2025-05"_s);

    ResetProgramClock();
    EXPECT_EQ(ProgramToday(), QDate::currentDate());
    WorkingDate = before;
}

// The computer's date, kept between calls, still follows a program date set
// after it was read, a clock installed after it and the clock taken away.
TEST_F(DateFunctionsTest, TheComputersDateKeptBetweenCallsFollowsEveryChange)
{
    const TDateTime before = WorkingDate;
    // The fixture's clock has to go first, since the kept date is the computer's own.
    ResetProgramClock();
    const QDate computer = QDate::currentDate();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ProgramToday(), computer);

    ASSERT_TRUE(SetSystemDate(computer.addDays(10).toString(u"dd-MM-yyyy"_s)));
    EXPECT_EQ(ProgramToday(), computer.addDays(10));
    // The year is taken from the moved date because ten days ahead may already be in the next
    // year.
    EXPECT_DOUBLE_EQ(TextToDate(u"1-1"_s), QDateToDateTime(QDate(computer.addDays(10).year(), 1, 1)));

    SetClockFunction([] { return QDateTime(QDate(2030, 3, 4), QTime(9, 0)); });
    EXPECT_EQ(ProgramToday(), QDate(2030, 3, 14)) << "the clock's date, with the program's ten days";
    ResetProgramClock();
    EXPECT_EQ(ProgramToday(), computer);
    WorkingDate = before;
}

// The time zone of the process for the duration of a test.
class ZoneScope {
public:
    // Whether TZ was set is remembered apart from its value, because an empty TZ and an absent one
    // mean different zones to the C library.
    explicit ZoneScope(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        Set(zone);
    }
    // Clearing the epoch source matters as much as restoring TZ: the tests install a function that
    // refers to a local of theirs, and the offset kept on this thread was found under the test's
    // zone.
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        ::tzset();
        LocalClockInternal::SetEpochSource({});
    }
    // Changes the zone within a running scope without touching the value to be restored. The tzset
    // call makes the C library take over the new TZ.
    static void Set(const char *zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_before;
};

// Independent of TZ, so moments can be worked out under whichever zone a test has set.
qint64 Utc(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC).toMSecsSinceEpoch();
}

// The local date and time of the moment, at the offset of that moment, also
// within a second of a moment with another offset: summer time in the
// Netherlands begins at 01:00 UTC on the last Sunday of March and ends at
// 01:00 UTC on the last Sunday of October.
TEST_F(DateFunctionsTest, NowAtTheLocalOffsetFollowsSummerTimeAtOnce)
{
    // With the fixture's clock in place the function would return ProgramNow() and never reach the
    // epoch source or the kept offset.
    ResetProgramClock();
    // In this notation the sign is reversed, so CET-1 is one hour ahead of UTC. M3.5.0 is the last
    // Sunday of March, by default at 02:00, and M10.5.0/3 the last Sunday of October at 03:00
    // summer time.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    qint64 epoch = 0;
    LocalClockInternal::SetEpochSource([&epoch] { return epoch; });
    struct Step {
        qint64 utc;
        QDate date;
        QTime time;
    };
    // The order matters, since each step meets the offset left by the one before. The second comes
    // 700 ms after the first: an offset reused blindly for a second would give 02:00:00.200 and
    // not 03:00:00.200. In October 200 ms take the local time from 02:59:59.900 back to
    // 02:00:00.100.
    const Step steps[] = {
        {Utc(2026, 3, 29, 0, 59, 59, 500), QDate(2026, 3, 29), QTime(1, 59, 59, 500)},
        {Utc(2026, 3, 29, 1, 0, 0, 200), QDate(2026, 3, 29), QTime(3, 0, 0, 200)},
        {Utc(2026, 3, 29, 1, 0, 0, 900), QDate(2026, 3, 29), QTime(3, 0, 0, 900)},
        {Utc(2026, 10, 25, 0, 59, 59, 900), QDate(2026, 10, 25), QTime(2, 59, 59, 900)},
        {Utc(2026, 10, 25, 1, 0, 0, 100), QDate(2026, 10, 25), QTime(2, 0, 0, 100)},
        {Utc(2026, 10, 25, 1, 0, 0, 999), QDate(2026, 10, 25), QTime(2, 0, 0, 999)},
        // The clock set back: the day before, in summer time again.
        {Utc(2026, 10, 24, 22, 30, 0, 0), QDate(2026, 10, 25), QTime(0, 30)},
        {Utc(2026, 12, 31, 23, 0, 0, 0), QDate(2027, 1, 1), QTime(0, 0)},
    };
    for (const Step &step : steps) {
        epoch = step.utc;
        const QDateTime now = ProgramNowAtLocalOffset();
        EXPECT_EQ(now.date(), step.date) << step.utc;
        EXPECT_EQ(now.time(), step.time) << step.utc;
        // The hour from 02:00 occurs twice on the October day, so only the epoch value shows that
        // the right one was meant.
        EXPECT_EQ(now.toMSecsSinceEpoch(), step.utc);
    }
}

// Another time zone is seen within a second.
TEST_F(DateFunctionsTest, NowAtTheLocalOffsetSeesANewTimeZoneWithinASecond)
{
    ResetProgramClock();
    ZoneScope zone("UTC0");
    const qint64 noon = Utc(2026, 3, 10, 12, 0, 0, 0);
    qint64 epoch = noon;
    LocalClockInternal::SetEpochSource([&epoch] { return epoch; });
    // This call also leaves an offset of zero behind, which the change of zone below must not let
    // survive.
    EXPECT_EQ(ProgramNowAtLocalOffset().time(), QTime(12, 0));
    ZoneScope::Set("JST-9");
    // A full second later the kept offset may no longer serve. JST-9 is nine hours ahead of UTC,
    // so 12:00:01 UTC reads as 21:00:01.
    epoch = noon + 1000;
    EXPECT_EQ(ProgramNowAtLocalOffset().time(), QTime(21, 0, 1));
    EXPECT_EQ(ProgramNowAtLocalOffset().toMSecsSinceEpoch(), noon + 1000);
}

// The program's own clock and a moved program date are ProgramNow() itself;
// the computer's clock gives its moment at its local date and time.
TEST_F(DateFunctionsTest, NowAtTheLocalOffsetIsTheProgramsNow)
{
    const TDateTime before = WorkingDate;
    EXPECT_EQ(ProgramNowAtLocalOffset(), QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
    EXPECT_EQ(ProgramNowAtLocalOffset().time(), QTime(10, 30));

    ResetProgramClock();
    // The two readings enclose the call, so the check needs no exact moment.
    const QDateTime from = QDateTime::currentDateTime();
    const QDateTime now = ProgramNowAtLocalOffset();
    const QDateTime until = QDateTime::currentDateTime();
    EXPECT_LE(from, now);
    EXPECT_LE(now, until);
    // Converted from the very moment returned, so the time that passes between the calls cannot
    // cause a difference.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch());
    EXPECT_EQ(now.date(), local.date());
    EXPECT_EQ(now.time(), local.time());

    const QDate computer = QDate::currentDate();
    ASSERT_TRUE(SetSystemDate(computer.addDays(3).toString(u"dd-MM-yyyy"_s)));
    const QDateTime moved = ProgramNowAtLocalOffset();
    const QDateTime programs = ProgramNow();
    // Midnight may pass after the computer's date was read, which makes the fourth day acceptable
    // too.
    EXPECT_TRUE(moved.date() == computer.addDays(3) || moved.date() == computer.addDays(4));
    EXPECT_LE(moved, programs);
    EXPECT_LE(programs.toMSecsSinceEpoch() - moved.toMSecsSinceEpoch(), 1000);
    ResetProgramClock();
    WorkingDate = before;
}

// Runs without the fixture, on real time. The timer can fire only if the wait processes events, so
// a plain sleep would leave the flag unset.
TEST(WaitSecondsTest, HandlesEventsWhileWaiting)
{
    bool fired = false;
    QTimer::singleShot(10, [&fired] { fired = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    WaitSeconds(0.6); // rounds to one second
    EXPECT_TRUE(fired);
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_LT(elapsed.elapsed(), 3000);

    elapsed.restart();
    // Zero and negative waits must return at once; the two together get half a second.
    WaitSeconds(0.4); // rounds to none
    WaitSeconds(-5);
    EXPECT_LT(elapsed.elapsed(), 500);
}

} // namespace
