/*
 * Checks the text, date and time helpers of the core library against literal inputs and expected
 * results. The tests call free functions directly and need no fixture. They share one piece of
 * program-wide state, the clock that TodayText and NowTimeText read. The test that replaces this
 * clock puts it back before it ends.
 */
#include "core/app_functions.h"

#include "core/general/date_functions.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AppTextTest, TrimLeftReplaceAndSwap)
{
    EXPECT_EQ(TrimLeadingChars(QLatin1Char('0'), u"00120"_s), u"120"_s);
    EXPECT_EQ(TrimTrailingChars(QLatin1Char('0'), u"1200"_s), u"12"_s);
    EXPECT_EQ(TrimLeadingChars(QLatin1Char('0'), u"000"_s), QString());
    EXPECT_EQ(LeftText(u"ABC"_s, 5), u"ABC"_s);
    EXPECT_EQ(LeftText(u"ABCDEF"_s, 3), u"ABC"_s);
    // The count is in characters, not UTF-8 bytes: é and ë take two bytes each in UTF-8, yet both
    // survive a limit of 2.
    EXPECT_EQ(LeftText(u"éëïöü"_s, 2), u"éë"_s);
    EXPECT_EQ(LeftText(QString(), 2), QString());
    // Inserted text is not searched again. Each of the three letters becomes two, so the result
    // has six and the replacing ends.
    EXPECT_EQ(ReplaceEvery(u"aaa"_s, u"a"_s, u"aa"_s), u"aaaaaa"_s);
    EXPECT_EQ(ReplaceEvery(u"a-b-c"_s, u"-"_s, u"--"_s), u"a--b--c"_s);
    EXPECT_EQ(ReplaceEvery(u"abc"_s, QString(), u"x"_s), u"abc"_s);
    QString a = u"één"_s;
    QString b = u"twee"_s;
    SwapTexts(a, b);
    EXPECT_EQ(a, u"twee"_s);
    EXPECT_EQ(b, u"één"_s);
}

TEST(AppTextTest, SplitsAtSemicolons)
{
    // Empty pieces at the front and in the middle are kept, but a last piece of only blanks is
    // dropped: "a;;b; " gives three entries. Blanks inside a kept piece stay.
    const std::pair<const char *, QStringList> cases[] = {
        {"a;;b; ", {u"a"_s, u""_s, u"b"_s}},
        {";a", {u""_s, u"a"_s}},
        {"", {}},
        {" x ; y", {u" x "_s, u" y"_s}},
    };
    for (const auto &[text, expected] : cases) {
        // The list starts with an entry so that the comparison also proves old contents are
        // replaced, even by an empty text.
        QStringList list{u"oud"_s};
        SplitSemicolonText(QString::fromUtf8(text), list);
        EXPECT_EQ(list, expected) << text;
    }
}

TEST(AppTextTest, PrintableAndNumericTexts)
{
    const struct {
        const char *text;
        bool upperOnly;
        bool alsoLower;
        bool expected;
    } cases[] = {
        {"a", true, false, true}, // too short to check
        {"ab", true, false, false},
        {"ab", true, true, false}, // the upper-case check runs first
        {"ab", false, true, true},
        {"AB@", true, false, false},
        {"AB@", false, true, false},
        {"KAR 12/3 (A+B)?", true, false, true},
        {"Kar 12", false, true, true},
        {"Café", false, true, false},
        {"ab", false, false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsPrintableText(QString::fromUtf8(c.text), c.upperOnly, c.alsoLower), c.expected)
            << c.text << " " << c.upperOnly << " " << c.alsoLower;
    }
    EXPECT_TRUE(IsNumericText(QString()));
    EXPECT_TRUE(IsNumericText(u" -12.5 "_s));
    EXPECT_FALSE(IsNumericText(u"12,5"_s));
    EXPECT_FALSE(IsNumericText(u"1e5"_s));
    EXPECT_TRUE(ValidEmailAddress(u"@kweker.nl"_s));
    EXPECT_FALSE(ValidEmailAddress(u"jan@.nl"_s));
    EXPECT_FALSE(ValidEmailAddress(u"  "_s));
}

TEST(AppDateTest, WeekBoundaries)
{
    // 17-01-2024 is a Wednesday: its week runs from 15 to 21 when it starts on Monday and from 14
    // to 20 when it starts on Sunday. 21-01-2024 is a Sunday, so it ends the one week and begins
    // the other. A two-digit year stays two digits, and an empty or impossible date gives an empty
    // text.
    const struct {
        const char *text;
        bool lastDay;
        bool monday;
        const char *expected;
    } cases[] = {
        {"17-01-2024", false, true, "15-01-2024"},  {"17-01-2024", false, false, "14-01-2024"},
        {"17-01-2024", true, true, "21-01-2024"},   {"17-01-2024", true, false, "20-01-2024"},
        {"21-01-2024", false, true, "15-01-2024"},  {"21-01-2024", false, false, "21-01-2024"},
        {"02-01-25", false, true, "30-12-24"},      {"", false, true, ""},
        {"31-02-2024", false, true, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WeekBoundaryDateText(QString::fromUtf8(c.text), c.lastDay, c.monday), QString::fromUtf8(c.expected))
            << c.text << " " << c.lastDay << " " << c.monday;
    }
}

TEST(AppDateTest, MinutesAndTimeTexts)
{
    EXPECT_EQ(TimeTextToMinutes(u"09:30"_s), 570);
    EXPECT_EQ(TimeTextToMinutes(u" 9:05"_s), 545);
    // Unreadable text gives 0, the same value as midnight.
    EXPECT_EQ(TimeTextToMinutes(u"xx:yy"_s), 0);
    // 11:15 is minute 675 and 09:30 is minute 570, so the difference is 105. It is signed and does
    // not wrap past midnight.
    EXPECT_EQ(MinutesBetween(u"09:30"_s, u"11:15"_s), 105);
    EXPECT_EQ(MinutesBetween(u"11:15"_s, u"09:30"_s), -105);
    // Minutes wrap at 1440, a full day: 1500 becomes 60 and -5 becomes 1435. The hour is padded
    // with a blank, not a zero.
    const std::pair<std::int64_t, const char *> cases[] = {
        {65, " 1:05"}, {1500, " 1:00"}, {0, " 0:00"}, {1439, "23:59"}, {-5, "23:55"},
    };
    for (const auto &[minutes, expected] : cases)
        EXPECT_EQ(MinutesToTimeText(minutes), QString::fromUtf8(expected)) << minutes;
}

TEST(AppDateTest, TodayAndNowTexts)
{
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 5), QTime(7, 8, 9)); });
    EXPECT_EQ(TodayText(1), u"05-05-24"_s);
    EXPECT_EQ(TodayText(2), u"05-05-2024"_s);
    EXPECT_EQ(TodayText(3), u"20240505"_s);
    EXPECT_EQ(TodayText(4), u"240505"_s);
    // The long form pads the day to two places with a blank, hence two spaces before the 5 and one
    // before the 15 below.
    EXPECT_EQ(TodayText(5), u"Zondag  5 mei 2024"_s);
    EXPECT_EQ(TodayText(6), QString());
    EXPECT_EQ(NowTimeText(1), u"0708"_s);
    EXPECT_EQ(NowTimeText(2), u"07:08"_s);
    EXPECT_EQ(NowTimeText(3), u"070809"_s);
    EXPECT_EQ(NowTimeText(4), u"07:08:09"_s);
    EXPECT_EQ(NowTimeText(0), QString());
    SetClockFunction([] { return QDateTime(QDate(2024, 1, 15), QTime(12, 0)); });
    EXPECT_EQ(TodayText(5), u"Maandag 15 januari 2024"_s);
    // The clock serves the whole process, so a fixed one left behind would reach later tests.
    ResetProgramClock();
}

} // namespace
