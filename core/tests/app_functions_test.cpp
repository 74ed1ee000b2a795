#include "core/app_functions.h"

#include "core/general/date_functions.h"

#include <gtest/gtest.h>

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(AppTextTest, TrimLeftReplaceAndSwap)
{
    EXPECT_EQ(TrimLeadingChars(QLatin1Char('0'), S("00120")), S("120"));
    EXPECT_EQ(TrimTrailingChars(QLatin1Char('0'), S("1200")), S("12"));
    EXPECT_EQ(TrimLeadingChars(QLatin1Char('0'), S("000")), QString());
    EXPECT_EQ(LeftText(S("ABC"), 5), S("ABC"));
    EXPECT_EQ(LeftText(S("ABCDEF"), 3), S("ABC"));
    EXPECT_EQ(LeftText(S("éëïöü"), 2), S("éë"));
    EXPECT_EQ(LeftText(QString(), 2), QString());
    EXPECT_EQ(ReplaceEvery(S("aaa"), S("a"), S("aa")), S("aaaaaa"));
    EXPECT_EQ(ReplaceEvery(S("a-b-c"), S("-"), S("--")), S("a--b--c"));
    EXPECT_EQ(ReplaceEvery(S("abc"), QString(), S("x")), S("abc"));
    QString a = S("één");
    QString b = S("twee");
    SwapTexts(a, b);
    EXPECT_EQ(a, S("twee"));
    EXPECT_EQ(b, S("één"));
}

TEST(AppTextTest, SplitsAtSemicolons)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"a;;b; ", {S("a"), S(""), S("b")}},
        {";a", {S(""), S("a")}},
        {"", {}},
        {" x ; y", {S(" x "), S(" y")}},
    };
    for (const auto &[text, expected] : cases) {
        QStringList list{S("oud")};
        SplitSemicolonText(S(text), list);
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
        EXPECT_EQ(IsPrintableText(S(c.text), c.upperOnly, c.alsoLower), c.expected)
            << c.text << " " << c.upperOnly << " " << c.alsoLower;
    }
    EXPECT_TRUE(IsNumericText(QString()));
    EXPECT_TRUE(IsNumericText(S(" -12.5 ")));
    EXPECT_FALSE(IsNumericText(S("12,5")));
    EXPECT_FALSE(IsNumericText(S("1e5")));
    EXPECT_TRUE(ValidEmailAddress(S("@kweker.nl")));
    EXPECT_FALSE(ValidEmailAddress(S("jan@.nl")));
    EXPECT_FALSE(ValidEmailAddress(S("  ")));
}

TEST(AppDateTest, WeekBoundaries)
{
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
        EXPECT_EQ(WeekBoundaryDateText(S(c.text), c.lastDay, c.monday), S(c.expected))
            << c.text << " " << c.lastDay << " " << c.monday;
    }
}

TEST(AppDateTest, MinutesAndTimeTexts)
{
    EXPECT_EQ(TimeTextToMinutes(S("09:30")), 570);
    EXPECT_EQ(TimeTextToMinutes(S(" 9:05")), 545);
    EXPECT_EQ(TimeTextToMinutes(S("xx:yy")), 0);
    EXPECT_EQ(MinutesBetween(S("09:30"), S("11:15")), 105);
    EXPECT_EQ(MinutesBetween(S("11:15"), S("09:30")), -105);
    const std::pair<std::int64_t, const char *> cases[] = {
        {65, " 1:05"}, {1500, " 1:00"}, {0, " 0:00"}, {1439, "23:59"}, {-5, "23:55"},
    };
    for (const auto &[minutes, expected] : cases)
        EXPECT_EQ(MinutesToTimeText(minutes), S(expected)) << minutes;
}

TEST(AppDateTest, TodayAndNowTexts)
{
    SetClockFunction([] { return QDateTime(QDate(2024, 5, 5), QTime(7, 8, 9)); });
    EXPECT_EQ(TodayText(1), S("05-05-24"));
    EXPECT_EQ(TodayText(2), S("05-05-2024"));
    EXPECT_EQ(TodayText(3), S("20240505"));
    EXPECT_EQ(TodayText(4), S("240505"));
    EXPECT_EQ(TodayText(5), S("Zondag  5 mei 2024"));
    EXPECT_EQ(TodayText(6), QString());
    EXPECT_EQ(NowTimeText(1), S("0708"));
    EXPECT_EQ(NowTimeText(2), S("07:08"));
    EXPECT_EQ(NowTimeText(3), S("070809"));
    EXPECT_EQ(NowTimeText(4), S("07:08:09"));
    EXPECT_EQ(NowTimeText(0), QString());
    SetClockFunction([] { return QDateTime(QDate(2024, 1, 15), QTime(12, 0)); });
    EXPECT_EQ(TodayText(5), S("Maandag 15 januari 2024"));
    ResetProgramClock();
}

} // namespace
