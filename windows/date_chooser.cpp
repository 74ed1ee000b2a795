/*
 * Generates the rows of a week calendar from one another instead of from a stored list.
 * FillCalendar seeds a key just above the first week of the start month and lets FillWeekRow carry
 * it down the grid. FillWeekRow works as a state machine: from a neighbour's Monday and state it
 * derives the next row and writes that row's own key into it. Scrolling and DateOfCell read that
 * key back, so a row's key and its contents must stay in step.
 */
#include "windows/date_chooser.h"

#include "core/general/date_functions.h"

#include <algorithm>

const std::array<QString, kCalendarColumnCount> kCalendarHeaders = {
    QStringLiteral("Maand   "), QStringLiteral("Week"), QStringLiteral("Ma"), QStringLiteral("Di"),
    QStringLiteral("Wo"),       QStringLiteral("Do"),   QStringLiteral("Vr"), QStringLiteral("Za"),
    QStringLiteral("Zo"),       QString(),              QString()};

const std::array<int, kCalendarColumnCount> kCalendarWidths = {12, 7, 4, 4, 4, 4, 4, 4, 4, 11, 10};

namespace {

const QString kKeyDateFormat = QStringLiteral("dd-MM-yyyy");

bool IsFirstOfMonth(const QDate &date)
{
    return date.day() == 1;
}

// The days of `month` in the week of `monday`, in the day columns.
void FillDays(const QDate &monday, int month, TCalendarRow &row)
{
    // Days of another month leave their cells untouched, so the row must be blank beforehand. For
    // Monday 29-04-2024 and month 5 the first two cells stay empty and Wednesday gets the 1.
    for (int d = 0; d < 7; ++d) {
        const QDate day = monday.addDays(d);
        if (day.month() == month)
            row[std::size_t(kCalendarMondayColumn + d)] = QString::number(day.day()).rightJustified(4, QLatin1Char(' '));
    }
}

void FillAllDays(const QDate &monday, TCalendarRow &row)
{
    for (int d = 0; d < 7; ++d)
        row[std::size_t(kCalendarMondayColumn + d)] =
            QString::number(monday.addDays(d).day()).rightJustified(4, QLatin1Char(' '));
}

bool WeekLeavesMonth(const QDate &monday, int month)
{
    for (int d = 0; d < 7; ++d) {
        if (monday.addDays(d).month() != month)
            return true;
    }
    return false;
}

bool WeekHoldsFirstOf(const QDate &monday, int month)
{
    for (int d = 0; d < 7; ++d) {
        const QDate day = monday.addDays(d);
        if (day.month() == month && IsFirstOfMonth(day))
            return true;
    }
    return false;
}

// The Monday of the week that holds the date, by the program's week rules.
QDate WeekMonday(const QDate &date)
{
    const QString yearWeek = YearWeekText(date.toString(kKeyDateFormat));
    const QString monday = WeekStartDateText(yearWeek, 10);
    return QDate::fromString(monday, kKeyDateFormat);
}

}  // namespace

QString TCalendarRowKey::Text() const
{
    return monday.toString(kKeyDateFormat) + state;
}

std::optional<TCalendarRowKey> TCalendarRowKey::FromText(const QString &text)
{
    if (text.size() < 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), kKeyDateFormat);
    if (!date.isValid() || date.dayOfWeek() != Qt::Monday)
        return std::nullopt;
    const QChar state = text.size() > 10 ? text.at(10) : kStateFullWeek;
    if (state != kStateFirstWeek && state != kStateFullWeek && state != kStateLastWeek && state != kStateSeparator)
        return std::nullopt;
    return TCalendarRowKey{date, state};
}

QString CalendarMonthName(int month)
{
    const QString name = LongMonthName(month);
    if (name.isEmpty())
        return QString();
    return name.left(1).toUpper() + name.mid(1, 20) + QLatin1Char(' ');
}

void FillWeekRow(TCalendarDirection direction, TCalendarRowKey &key, TCalendarRow &row)
{
    row.fill(QString());
    if (!key.monday.isValid())
        return;
    const QDate k = key.monday;
    const int m = k.month();
    QDate shown;  // the Monday of the week the row shows; invalid for an empty row
    TCalendarRowKey next = key;

    if (direction == TCalendarDirection::Forward) {
        // The row below a separator is a first week. Its month is taken from the Sunday, since the
        // Monday may still lie in the old month: 29-04-2024 gives Sunday 05-05-2024 and so month
        // 5.
        if (key.state == kStateSeparator) {
            const int n = k.addDays(6).month();
            FillDays(k, n, row);
            row[kCalendarMonthColumn] = CalendarMonthName(n);
            shown = k;
            next = {k, kStateFirstWeek};
        } else if (key.state == kStateFirstWeek) {
            // The first week's Monday is the 1st or earlier, so the next Monday is the 8th at the
            // latest and its Sunday the 14th: the whole week lies inside the month.
            shown = k.addDays(7);
            FillAllDays(shown, row);
            next = {shown, kStateFullWeek};
        } else if (key.state == kStateFullWeek) {
            // A month that ends on a Sunday has no split week: after 24-06-2024 comes 01-07-2024,
            // and the separator takes that Monday. After 22-04-2024 comes 29-04-2024, which shows
            // only 29 and 30 and becomes a last week.
            const QDate following = k.addDays(7);
            if (IsFirstOfMonth(following)) {
                next = {following, kStateSeparator};
            } else {
                shown = following;
                FillDays(shown, m, row);
                next = {shown, WeekLeavesMonth(shown, m) ? kStateLastWeek : kStateFullWeek};
            }
        } else {  // the last week of a month: the empty row follows
            next = {k, kStateSeparator};
        }
    } else {
        if (key.state == kStateFullWeek) {
            shown = k.addDays(-7);
            FillDays(shown, m, row);
            if (WeekHoldsFirstOf(shown, m)) {
                row[kCalendarMonthColumn] = CalendarMonthName(m);
                next = {shown, kStateFirstWeek};
            } else {
                next = {shown, kStateFullWeek};
            }
        } else if (key.state == kStateFirstWeek) {
            next = {k, kStateSeparator};
        } else if (key.state == kStateSeparator) {
            // The separator holds the Monday of the week below it. If that is the 1st, a full week
            // of the old month stands above. If not, the same week appears again with the old
            // month's days, so 29-04-2024 keeps its Monday and only the state changes.
            if (!IsFirstOfMonth(k)) {
                shown = k;
                FillDays(shown, m, row);
                next = {shown, kStateLastWeek};
            } else {
                shown = k.addDays(-7);
                FillDays(shown, shown.month(), row);
                next = {shown, kStateFullWeek};
            }
        } else {  // above the last week of a month lies a full week of it
            shown = k.addDays(-7);
            FillAllDays(shown, row);
            next = {shown, kStateFullWeek};
        }
    }

    // A separator leaves shown invalid and gets no week number, but it still gets a key for the
    // next step.
    if (shown.isValid())
        row[kCalendarWeekColumn] = YearWeekText(shown.toString(kKeyDateFormat));
    key = next;
    row[kCalendarKeyColumn] = key.Text();
}

QString CalendarDateText(const QDate &date, int width)
{
    return DateToText(width, QDateToDateTime(date));
}

TCalendarGrid::TCalendarGrid() = default;

void TCalendarGrid::FillCalendar(const QString &startDateText)
{
    QString text = startDateText;
    QDate start;
    if (!text.trimmed().isEmpty() && NormalizeDateText(text))
        start = DateTimeToQDate(TextToDate(text));
    if (!start.isValid())
        start = ProgramToday();

    // Seeding with a separator makes row 1 the first week of the month; the separator itself is
    // not shown.
    const QDate seedMonday = WeekMonday(QDate(start.year(), start.month(), 1));
    TCalendarRowKey key{seedMonday, kStateSeparator};
    for (TCalendarRow &row : m_rows)
        FillWeekRow(TCalendarDirection::Forward, key, row);

    // The start month fills consecutive rows from row 1, so whole weeks count as rows. For
    // 15-05-2024 the seed is 29-04-2024, 16 days earlier: 16 / 7 + 1 is row 3, and 16 % 7 + 2 is
    // column 4, the Wednesday.
    const int d = int(seedMonday.daysTo(start));
    m_row = d / 7 + 1;
    m_column = d % 7 + kCalendarMondayColumn;
}

std::optional<TCalendarRowKey> TCalendarGrid::RowKey(int row) const
{
    if (row < 1 || row > kCalendarRows)
        return std::nullopt;
    return TCalendarRowKey::FromText(Cell(kCalendarKeyColumn, row));
}

QDate TCalendarGrid::DateOfCell(int column, int row) const
{
    if (column < 0 || column >= kCalendarShownColumns)
        return QDate();
    const auto key = RowKey(row);
    if (!key)
        return QDate();
    // Blank cells give a date too: the Monday column in the first week of May 2024 gives
    // 29-04-2024, and a separator gives dates of the week below it.
    return key->monday.addDays(std::max(column - kCalendarMondayColumn, 0));
}

void TCalendarGrid::Generate(int row, TCalendarDirection direction, const TCalendarRow &neighbour)
{
    auto key = TCalendarRowKey::FromText(neighbour[kCalendarKeyColumn]);
    TCalendarRow &target = m_rows[std::size_t(row - 1)];
    if (!key) {
        target.fill(QString());
        return;
    }
    FillWeekRow(direction, *key, target);
}

void TCalendarGrid::ScrollLine(int direction)
{
    if (direction == 1) {
        // Copied before the shift, which moves the strings out of the front row.
        const TCalendarRow first = m_rows.front();
        std::move_backward(m_rows.begin(), m_rows.end() - 1, m_rows.end());
        Generate(1, TCalendarDirection::Backward, first);
    } else {
        const TCalendarRow last = m_rows.back();
        std::move(m_rows.begin() + 1, m_rows.end(), m_rows.begin());
        Generate(kCalendarRows, TCalendarDirection::Forward, last);
    }
}

void TCalendarGrid::PageScroll(int direction)
{
    if (direction == 1) {
        m_rows.back() = m_rows.front();
        // Runs from the bottom up, because each row is built from the finished row just below it,
        // which stands at index row.
        for (int row = kCalendarRows - 1; row >= 1; --row)
            Generate(row, TCalendarDirection::Backward, m_rows[std::size_t(row)]);
    } else {
        m_rows.front() = m_rows.back();
        for (int row = 2; row <= kCalendarRows; ++row)
            Generate(row, TCalendarDirection::Forward, m_rows[std::size_t(row - 2)]);
    }
}

