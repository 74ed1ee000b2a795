#pragma once

// The calendar of weeks behind the date chooser (TDtmrTbl): twelve rows on
// screen, each one week from Monday to Sunday, months apart by an empty row,
// generated on the fly from the key of the neighbouring row so that the
// calendar runs without end into the past and the future.
//
// A row key is the date of the row's Monday as "dd-mm-yyyy" followed by one
// state character:
//   "1"  the first week of a month: the month's name and only its days;
//   " "  a week wholly inside one month;
//   "2"  the last week of a month that runs into the next one: only the days
//        of the old month;
//   "3"  the empty row between two months; its Monday is that of the week
//        of the row below.
// A week that spans two months is thus shown twice: at the end of the old
// month and, after the empty row, as the first week of the new one.
//
// Columns: 0 the month's name (first week only), 1 the year and week of the
// Monday ("yyyy-ww"), 2 to 8 Monday to Sunday (the day of the month, right-
// aligned in four characters, for the days of the row's month), 9 the row
// key (hidden), 10 a placeholder. Rows and columns are counted as the window
// shows them: rows 1 to 12, columns from 0.
//
// TCalendarGrid holds the visible rows and makes them: around a start date,
// a week in at either end, a page at a time. The window (TDtmrTbl) shows
// them in its grid and moves its current cell itself. No widget here;
// window thread only, like the date settings it reads.

#include "core/general/date_functions.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

inline constexpr int kCalendarColumnCount = 11;
inline constexpr int kCalendarShownColumns = 9;
inline constexpr int kCalendarFixedColumns = 2;
inline constexpr int kCalendarRows = 12;
inline constexpr int kCalendarMonthColumn = 0;
inline constexpr int kCalendarWeekColumn = 1;
inline constexpr int kCalendarMondayColumn = 2;
inline constexpr int kCalendarSundayColumn = 8;
inline constexpr int kCalendarKeyColumn = 9;

// The headers and widths (in characters) of the columns.
extern const std::array<QString, kCalendarColumnCount> kCalendarHeaders;
extern const std::array<int, kCalendarColumnCount> kCalendarWidths;

enum class TCalendarDirection { Backward = 1, Forward = 2 };

inline constexpr QChar kStateFirstWeek = QLatin1Char('1');
inline constexpr QChar kStateFullWeek = QLatin1Char(' ');
inline constexpr QChar kStateLastWeek = QLatin1Char('2');
inline constexpr QChar kStateSeparator = QLatin1Char('3');

struct TCalendarRowKey {
    QDate monday;
    QChar state = kStateSeparator;

    // "dd-mm-yyyy" and the state.
    QString Text() const;
    // The key of a text as Text() writes it (trailing blanks may be cut, a
    // missing state is a full week); none for anything else.
    static std::optional<TCalendarRowKey> FromText(const QString &text);

    friend bool operator==(const TCalendarRowKey &, const TCalendarRowKey &) = default;
};

using TCalendarRow = std::array<QString, kCalendarColumnCount>;

// The month's name as the calendar shows it: the long month name of the
// date settings, its first letter in upper case, at most 20 more
// characters, and one blank.
QString CalendarMonthName(int month);

// Fills one row from the key of its neighbour: Forward generates the row
// below the key's row, Backward the row above it; the key becomes the new
// row's key (also written into the key column). An invalid key gives an
// empty row and leaves the key as it was.
void FillWeekRow(TCalendarDirection direction, TCalendarRowKey &key, TCalendarRow &row);

// The text form of the chosen date: "dd-mm-yyyy" for a width of 10 or more,
// else "dd-mm-yy".
QString CalendarDateText(const QDate &date, int width);

class TCalendarGrid {
public:
    TCalendarGrid();

    // Fills the rows around the date of the text (today's when the text
    // holds no valid date) and makes that date's cell current.
    void FillCalendar(const QString &startDateText);

    const TCalendarRow &Row(int row) const { return m_rows.at(std::size_t(row - 1)); }
    QString Cell(int column, int row) const { return Row(row).at(std::size_t(column)); }
    // The key of a visible row; none for a row that holds none.
    std::optional<TCalendarRowKey> RowKey(int row) const;

    // The cell of the start date (FillCalendar).
    int CurrentRow() const { return m_row; }
    int CurrentColumn() const { return m_column; }

    // The date a cell chooses: the row's Monday plus the day column (the
    // month and week columns choose the Monday); invalid for a row without
    // a key and for a cell outside the rows and the shown columns.
    QDate DateOfCell(int column, int row) const;
    // The date of the start cell.
    QDate CurrentDate() const { return DateOfCell(m_column, m_row); }

    // 1 a week back, 2 a week on.
    void ScrollLine(int direction);
    // 1 a page back, 2 a page on, one row overlapping.
    void PageScroll(int direction);

private:
    void Generate(int row, TCalendarDirection direction, const TCalendarRow &neighbour);

    std::array<TCalendarRow, kCalendarRows> m_rows;
    int m_row = 1;
    int m_column = kCalendarMondayColumn;
};
