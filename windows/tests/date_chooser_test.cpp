/*
 * Checks the calendar grid of the date chooser, which shows months as week rows that scroll on
 * without end. The tests fill a grid from a date text, move it with ScrollLine or PageScroll (1
 * goes up, 2 goes down) and read the rows back as cells or as a key text. That key is the row's
 * Monday as dd-mm-yyyy plus one state character: 1 for a month's first week, 2 for a split last
 * week, 3 for the empty row between months, a blank for a full week.
 */
#include "windows/date_chooser.h"

#include "core/general/date_functions.h"
#include "core/globals.h"

#include <QDate>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnitGlobsInitialization();
        // The clock is shared by the whole program, so it is pinned before a test fills a grid and
        // reset in TearDown; otherwise the date would leak into later tests.
        SetClockFunction([] { return QDateTime(QDate(2024, 6, 12), QTime(10, 0)); });
    }
    void TearDown() override { ResetProgramClock(); }

    // Joins the seven day cells into one text. An empty cell counts as four blanks, the width of a
    // filled one, so a day's place in the text shows its weekday: two empty cells and "   1" put
    // the 1 on Wednesday.
    static QString Days(const TCalendarRow &row)
    {
        QString days;
        for (int c = kCalendarMondayColumn; c <= kCalendarSundayColumn; ++c)
            days += row[std::size_t(c)].isEmpty() ? QStringLiteral("    ") : row[std::size_t(c)];
        return days;
    }
    // Cell takes the column first and then the row, while Row(r)[column] goes the other way round.
    static QString Key(const TCalendarGrid &grid, int row) { return grid.Cell(kCalendarKeyColumn, row); }
};

TEST_F(CalendarTest, StartsAtTheFirstWeekOfTheMonthWithTheDateCurrent)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("15-03-2023"));
    const TCalendarRow &first = grid.Row(1);
    EXPECT_EQ(first[kCalendarMonthColumn], QStringLiteral("Maart "));
    EXPECT_EQ(first[kCalendarWeekColumn], QStringLiteral("2023-09"));
    EXPECT_EQ(Days(first), QStringLiteral("           1   2   3   4   5"));
    // The key names Monday 27 February although the row shows March days only; state 1 tells that
    // it is March's part of that week.
    EXPECT_EQ(Key(grid, 1), QStringLiteral("27-02-20231"));
    EXPECT_EQ(Key(grid, 2), QStringLiteral("06-03-2023 "));
    // Rows count from 1 and Monday is column 2, so Wednesday the 15th, in the week of 13 March, is
    // row 3, column 4.
    EXPECT_EQ(grid.CurrentRow(), 3);
    EXPECT_EQ(grid.CurrentColumn(), 4);
    EXPECT_EQ(grid.CurrentDate(), QDate(2023, 3, 15));
}

TEST_F(CalendarTest, AWeekAcrossTwoMonthsIsShownTwiceWithAnEmptyRowBetween)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("15-02-2023"));
    // February 2023: 30 Jan (first), 6, 13, 20 Feb, then 27 Feb - 5 Mar twice.
    EXPECT_EQ(Key(grid, 5), QStringLiteral("27-02-20232"));
    EXPECT_EQ(Days(grid.Row(5)), QStringLiteral("  27  28                    "));
    // Three rows in succession carry Monday 27-02-2023. The state character alone tells the end of
    // February (2), the empty row (3) and the start of March (1) apart.
    EXPECT_EQ(Key(grid, 6), QStringLiteral("27-02-20233"));
    EXPECT_EQ(Days(grid.Row(6)), QString(28, QLatin1Char(' ')));
    EXPECT_TRUE(grid.Row(6)[kCalendarWeekColumn].isEmpty());
    EXPECT_EQ(Key(grid, 7), QStringLiteral("27-02-20231"));
    EXPECT_EQ(Days(grid.Row(7)), QStringLiteral("           1   2   3   4   5"));
    EXPECT_EQ(grid.Row(7)[kCalendarMonthColumn], QStringLiteral("Maart "));
}

TEST_F(CalendarTest, AMonthBeginningOnMondayFollowsAnEmptyRowKeyedOnThatMonday)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("10-02-2021"));  // February 2021: 1 to 28, Monday to Sunday
    // A first week gets state 1 even when all its seven days fall in the month.
    EXPECT_EQ(Key(grid, 1), QStringLiteral("01-02-20211"));
    EXPECT_EQ(Key(grid, 4), QStringLiteral("22-02-2021 "));
    // 28 February 2021 is a Sunday, so no week is split and row 4 stays a full week. The empty row
    // therefore takes the Monday of the month that follows it.
    EXPECT_EQ(Key(grid, 5), QStringLiteral("01-03-20213"));
    EXPECT_EQ(Key(grid, 6), QStringLiteral("01-03-20211"));
    EXPECT_EQ(Days(grid.Row(6)), QStringLiteral("   1   2   3   4   5   6   7"));

    // Upwards the same way: the empty row, then the last full week of January.
    grid.ScrollLine(1);
    EXPECT_EQ(Key(grid, 1), QStringLiteral("01-02-20213"));
    grid.ScrollLine(1);
    EXPECT_EQ(Key(grid, 1), QStringLiteral("25-01-2021 "));
    EXPECT_EQ(Days(grid.Row(1)), QStringLiteral("  25  26  27  28  29  30  31"));
}

TEST_F(CalendarTest, ScrollingUpAcrossNewYearGoesOnInDecember)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("05-01-2023"));  // 1 January 2023 is a Sunday
    EXPECT_EQ(Key(grid, 1), QStringLiteral("26-12-20221"));
    EXPECT_EQ(Days(grid.Row(1)), QStringLiteral("                           1"));
    EXPECT_EQ(grid.Row(1)[kCalendarMonthColumn], QStringLiteral("Januari "));
    // The week number follows the week and not the month shown: 1 January 2023 still belongs to
    // week 52 of 2022.
    EXPECT_EQ(grid.Row(1)[kCalendarWeekColumn], QStringLiteral("2022-52"));
    // Two steps are needed to reach December: the first brings in the empty row, the second
    // December's part of the same week.
    grid.ScrollLine(1);
    grid.ScrollLine(1);
    EXPECT_EQ(Key(grid, 1), QStringLiteral("26-12-20222"));
    EXPECT_EQ(Days(grid.Row(1)), QStringLiteral("  26  27  28  29  30  31    "));
    grid.ScrollLine(1);
    EXPECT_EQ(Key(grid, 1), QStringLiteral("19-12-2022 "));
    // The current cell keeps its place on screen while the weeks move under it.
    EXPECT_EQ(grid.CurrentRow(), 2);
}

// Whatever the month, walking on shows every day exactly once in its own
// month, and walking back again gives the very same rows.
TEST_F(CalendarTest, EndlessScrollingShowsEveryDayOnceAndRetracesItsSteps)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("01-01-2020"));
    std::array<TCalendarRow, kCalendarRows> original;
    for (int r = 1; r <= kCalendarRows; ++r)
        original[std::size_t(r - 1)] = grid.Row(r);

    QSet<QDate> seen;
    QDate last;
    // Rebuilds the date of a filled cell from the row key and the column, then compares it with
    // the day number shown. This catches a key that does not match its row as well as a day that
    // appears twice.
    auto collect = [&](const TCalendarRow &row) {
        const auto key = TCalendarRowKey::FromText(row[kCalendarKeyColumn]);
        // A failed ASSERT leaves the lambda, not the test; the remaining rows are still collected.
        ASSERT_TRUE(key.has_value());
        for (int d = 0; d < 7; ++d) {
            const QString cell = row[std::size_t(kCalendarMondayColumn + d)];
            if (cell.isEmpty())
                continue;
            const QDate day = key->monday.addDays(d);
            EXPECT_EQ(cell.trimmed().toInt(), day.day());
            EXPECT_FALSE(seen.contains(day)) << day.toString().toStdString();
            seen.insert(day);
            // A null QDate sorts before a valid one, so the first day seen replaces the initial
            // value.
            last = std::max(last, day);
        }
    };
    for (int r = 1; r <= kCalendarRows; ++r)
        collect(grid.Row(r));
    const int steps = 200;
    for (int i = 0; i < steps; ++i) {
        // One step down brings in one new row at the bottom, so collecting just that row avoids
        // counting days twice.
        grid.ScrollLine(2);
        collect(grid.Row(kCalendarRows));
    }
    // daysTo leaves out the starting day, hence the + 1: from 1 to 3 January it gives 2 for three
    // days. With no duplicates and the earliest day checked below, an equal count means that no
    // day was skipped.
    EXPECT_EQ(seen.size(), QDate(2020, 1, 1).daysTo(last) + 1);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), QDate(2020, 1, 1));

    for (int i = 0; i < steps; ++i)
        grid.ScrollLine(1);
    for (int r = 1; r <= kCalendarRows; ++r)
        EXPECT_EQ(grid.Row(r), original[std::size_t(r - 1)]) << r;
}

TEST_F(CalendarTest, PagingKeepsOneRowOverlapAndPagesBackToWhereItWas)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("20-10-2024"));
    const TCalendarRow firstRow = grid.Row(1);
    const TCalendarRow lastRow = grid.Row(kCalendarRows);
    const int row = grid.CurrentRow();
    const int column = grid.CurrentColumn();
    grid.PageScroll(2);
    EXPECT_EQ(grid.Row(1), lastRow);
    EXPECT_EQ(grid.CurrentRow(), row);
    EXPECT_EQ(grid.CurrentColumn(), column);
    grid.PageScroll(1);
    // The row that moved to the top goes back to the bottom, so a page moves one row less than the
    // grid shows and both directions meet at the same rows.
    EXPECT_EQ(grid.Row(kCalendarRows), lastRow);
    EXPECT_EQ(grid.Row(1), firstRow);
}

struct ChoiceCase {
    const char *name;
    int column;
    int row;
    QDate expected;
};

// CalendarTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CalendarChoiceTest : public CalendarTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(CalendarChoiceTest, ChoosesTheDayOfTheCellOrTheMonday)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("15-03-2023"));
    EXPECT_EQ(grid.DateOfCell(GetParam().column, GetParam().row), GetParam().expected);
}

// The month and week columns choose the row's Monday, and a day column adds its distance from
// column 2: row 5 starts on 27 March, so column 6 gives 31 March. A blank day cell still has a
// date, as the 27 February case shows.
INSTANTIATE_TEST_SUITE_P(Cells, CalendarChoiceTest,
                         ::testing::Values(ChoiceCase{"MonthColumn", 0, 2, QDate(2023, 3, 6)},
                                           ChoiceCase{"WeekColumn", 1, 2, QDate(2023, 3, 6)},
                                           ChoiceCase{"EmptyMondayOfFirstWeek", 2, 1, QDate(2023, 2, 27)},
                                           ChoiceCase{"Sunday", 8, 3, QDate(2023, 3, 19)},
                                           ChoiceCase{"Friday", 6, 5, QDate(2023, 3, 31)}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(CalendarTest, OutsideTheRowsAndTheShownColumnsNoCellChoosesADate)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("15-03-2023"));
    // The key column lies within a row but is no choice for the user, so it gives an invalid date
    // just as a row or column outside the grid does.
    EXPECT_FALSE(grid.DateOfCell(kCalendarKeyColumn, 1).isValid());
    EXPECT_FALSE(grid.DateOfCell(2, 0).isValid());
    EXPECT_FALSE(grid.DateOfCell(2, kCalendarRows + 1).isValid());
    EXPECT_FALSE(grid.DateOfCell(-1, 3).isValid());
}

TEST_F(CalendarTest, WithoutAValidStartDateTheCalendarStartsToday)
{
    for (const char *text : {"", "      ", "31-02-2023", "abc"}) {
        // A new grid for each text, so that a date left by the previous one cannot make the check
        // pass.
        TCalendarGrid grid;
        grid.FillCalendar(QString::fromLatin1(text));
        EXPECT_EQ(grid.CurrentDate(), QDate(2024, 6, 12)) << text;
    }
}

TEST_F(CalendarTest, AShortStartDateIsReadAndTheChosenDateTakesItsWidth)
{
    TCalendarGrid grid;
    grid.FillCalendar(QStringLiteral("5-3-23"));
    EXPECT_EQ(grid.CurrentDate(), QDate(2023, 3, 5));
    // The width picks the form of the year and is not the length of the result: 6 gives a
    // two-digit year in eight characters.
    EXPECT_EQ(CalendarDateText(grid.CurrentDate(), 6), QStringLiteral("05-03-23"));
    EXPECT_EQ(CalendarDateText(grid.CurrentDate(), 10), QStringLiteral("05-03-2023"));
}

TEST_F(CalendarTest, RowKeysReadBackAndRejectWhatIsNoMonday)
{
    const TCalendarRowKey key{QDate(2023, 2, 27), kStateLastWeek};
    EXPECT_EQ(TCalendarRowKey::FromText(key.Text()), key);
    // Trailing blanks are cut when a row's key is taken: a full week.
    EXPECT_EQ(TCalendarRowKey::FromText(QStringLiteral("06-03-2023")),
              (TCalendarRowKey{QDate(2023, 3, 6), kStateFullWeek}));
    // 7 March 2023 is a Tuesday; the next text has a proper Monday but 9 is no state.
    EXPECT_FALSE(TCalendarRowKey::FromText(QStringLiteral("07-03-20231")).has_value());
    EXPECT_FALSE(TCalendarRowKey::FromText(QStringLiteral("06-03-20239")).has_value());
    EXPECT_FALSE(TCalendarRowKey::FromText(QString()).has_value());
}

TEST_F(CalendarTest, MonthNamesBeginWithACapitalAndEndInABlank)
{
    EXPECT_EQ(CalendarMonthName(1), QStringLiteral("Januari "));
    EXPECT_EQ(CalendarMonthName(12), QStringLiteral("December "));
    // A month number out of range gives an empty text, without the closing blank.
    EXPECT_EQ(CalendarMonthName(13), QString());
}

}  // namespace
