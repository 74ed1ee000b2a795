// The rules of the per-m2 selection window: the kind that opens or closes
// field 5, weeks as "yyyy-ww", zero-padded sort values, the selection counts
// and the one stored record.

#include "core/general/date_functions.h"
#include "reports/analysis/per_m2_selection.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lower case and a blank are normalised before the check: "t" becomes "T" and a blank becomes "K".
// An unknown kind is kept as typed, is invalid and leaves field 5 empty.
TEST(PerM2SelectionTest, TheKindOpensOrClosesTheLocationAreaField)
{
    struct Case {
        const char *typed;
        const char *kind;
        bool valid;
        const char *field5;
        bool open;
    };
    const Case cases[] = {
        { "T", "T", true, "N", true },
        { "t", "T", true, "N", true },
        { "K", "K", true, "J", false },
        { "P", "P", true, "J", false },
        { " ", "K", true, "J", false },
        { "X", "X", false, "", false },
    };
    for (const Case &c : cases) {
        const TPerM2Kind kind = PerM2KindExit(QString::fromUtf8(c.typed));
        EXPECT_EQ(kind.kind, QString::fromUtf8(c.kind)) << c.typed;
        EXPECT_EQ(kind.valid, c.valid) << c.typed;
        EXPECT_EQ(kind.field5, QString::fromUtf8(c.field5)) << c.typed;
        EXPECT_EQ(kind.field5Open, c.open) << c.typed;
    }
}

TEST(PerM2SelectionTest, WeeksAreShownAsYearAndWeek)
{
    // An empty argument stands for the working date, which is expected to equal the computer's
    // date here.
    const QString today = QDate::currentDate().toString(u"dd-MM-yyyy"_s);
    EXPECT_EQ(PerM2YearWeek(QString()), YearWeekText(today));
    EXPECT_EQ(PerM2YearWeek(QString()).size(), 7);
    EXPECT_EQ(PerM2YearWeek(u"202405"_s), u"2024-05"_s);
    EXPECT_EQ(PerM2YearWeek(u"2024-05"_s), u"2024-05"_s);
    // 1 January 2024 is a Monday, so Wednesday 31 January falls in the week of the 29th, which is
    // week 5.
    EXPECT_EQ(PerM2YearWeek(u"31-01-2024"_s), u"2024-05"_s);
    // Week 53 of a year that has none.
    EXPECT_TRUE(PerM2YearWeek(u"2024-53"_s).isEmpty());
    EXPECT_EQ(PerM2DefaultWeek(), PerM2YearWeek(QDate::currentDate().addDays(-7).toString(u"dd-MM-yyyy"_s)));
}

// A working date other than today (the company choice sets it): the
// default weeks follow it, not the computer's clock.
TEST(PerM2SelectionTest, TheDefaultWeeksFollowTheWorkingDate)
{
    // The destructor also runs when the ASSERT below leaves the test early. The saved date is
    // written after the reset, so it is the value that remains for later tests.
    struct TClockBack {
        TDateTime working = WorkingDate;
        ~TClockBack()
        {
            ResetProgramClock();
            WorkingDate = working;
        }
    } clockBack;
    // Three weeks back puts both expected weeks outside those the computer's clock would give, so
    // reading the wrong date cannot pass.
    const QDate working = QDate::currentDate().addDays(-21);
    ASSERT_TRUE(SetSystemDate(working.toString(u"dd-MM-yyyy"_s)));
    EXPECT_EQ(PerM2YearWeek(QString()), YearWeekText(working.toString(u"dd-MM-yyyy"_s)));
    EXPECT_EQ(PerM2DefaultWeek(), YearWeekText(working.addDays(-7).toString(u"dd-MM-yyyy"_s)));
}

TEST(PerM2SelectionTest, LocationsSortValuesAndCounts)
{
    for (const char *code : { "", "  1", "12", "-1", ".5" }) {
        EXPECT_TRUE(PerM2LocationCodeValid(QString::fromUtf8(code))) << code;
    }
    EXPECT_FALSE(PerM2LocationCodeValid(u"A1"_s));
    // Numbers are trimmed before padding, so " 12 " becomes "12" and then "012". Text that is no
    // number is not padded, and an empty value stays empty instead of becoming "000".
    EXPECT_EQ(PerM2SortValue(u"5"_s, 3), u"005"_s);
    EXPECT_EQ(PerM2SortValue(u" 12 "_s, 3), u"012"_s);
    EXPECT_EQ(PerM2SortValue(u"AB"_s, 3), u"AB"_s);
    EXPECT_EQ(PerM2SortValue(QString(), 3), QString());
    // A count of zero shows as an asterisk, right-aligned like a number.
    EXPECT_EQ(PerM2SelectionText(0, 6), u"     *"_s);
    EXPECT_EQ(PerM2SelectionText(3, 6), u"     3"_s);
    EXPECT_EQ(PerM2MainFields(1), (std::vector<int> { 1, 2, 3, 4, 6, 5, 7 }));
    EXPECT_EQ(PerM2RightColumnFields(2), (std::vector<int> { 10, 12, 14, 16 }));
}

} // namespace
