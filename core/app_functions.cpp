/*
 * Trims, replaces, splits and checks texts, and converts between display dates, clock times and
 * minutes of the day. The functions keep no state between calls; results come back as new values
 * or through reference parameters. Parsing and formatting of dates and numbers is left to the
 * general functions, and the current date and time come from the program's clock. Input that
 * cannot be used gives an empty text or 0 rather than an error.
 */
#include "core/app_functions.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"

#include <QDateTime>

#include <utility>

namespace {

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool IsUpperCasePrintable(QChar c)
{
    static const QString kMarks = QStringLiteral(" !\"#$%&'?()*+,-./:;<=>?");
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return true;
    return kMarks.contains(c);
}

bool IsPrintable(QChar c)
{
    return IsUpperCasePrintable(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

QString TrimLeadingChars(QChar ch, const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == ch)
        ++start;
    return text.mid(start);
}

QString TrimTrailingChars(QChar ch, const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == ch)
        --end;
    return text.left(end);
}

QString LeftText(const QString &text, std::uint16_t count)
{
    return text.left(count);
}

QString ReplaceEvery(const QString &text, const QString &searched, const QString &replacement)
{
    if (searched.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(searched, from);
        if (at < 0)
            break;
        // Adds the untouched stretch before the match. For "a;b" with ";" replaced by ", " this
        // adds "a", then ", " follows, and the tail "b" is added after the loop.
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        // Moves on by at least one character, because an empty searched text was turned away
        // above; that is what ends the loop.
        from = at + searched.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

void SwapTexts(QString &text1, QString &text2)
{
    std::swap(text1, text2);
}

void SplitSemicolonText(const QString &text, QStringList &list)
{
    SplitText(text, QLatin1Char(';'), list, false, false);
}

bool IsPrintableText(const QString &text, bool upperCaseOnly, bool alsoLowerCase)
{
    if (text.size() < 2)
        return true;
    // With both flags set the narrower set decides, so a small letter already fails here. With
    // neither flag set every text passes.
    if (upperCaseOnly) {
        for (QChar c : text) {
            if (!IsUpperCasePrintable(c))
                return false;
        }
    }
    if (alsoLowerCase) {
        for (QChar c : text) {
            if (!IsPrintable(c))
                return false;
        }
    }
    return true;
}

bool IsNumericText(const QString &text)
{
    static const QString kAllowed = QStringLiteral("1234567890-.");
    for (QChar c : text) {
        // Only the characters are checked, not the form of a number: "1-2.." passes.
        if (c != QLatin1Char(' ') && !kAllowed.contains(c))
            return false;
    }
    return true;
}

bool ValidEmailAddress(const QString &text)
{
    return IsValidEmail(text);
}

QString WeekBoundaryDateText(const QString &dateText, bool lastDay, bool weekStartsMonday)
{
    if (dateText.isEmpty())
        return QString();
    const TDateTime value = TextToDate(dateText);
    if (IsNoDate(value))
        return QString();
    const QDate date = DateTimeToQDate(value);
    // QDate counts Monday 1 to Sunday 7; a week from Sunday starts on day 7.
    const int daysIntoWeek = weekStartsMonday ? date.dayOfWeek() - 1 : date.dayOfWeek() % 7;
    // Wednesday 15 May 2024 is day 3: a Monday start goes back 2 days to 13 May, a Sunday start 3
    // days to 12 May.
    QDate boundary = date.addDays(-daysIntoWeek);
    if (lastDay)
        boundary = boundary.addDays(6);
    return DateToText(dateText.size() >= 10 ? 10 : 8, QDateToDateTime(boundary));
}

int TimeTextToMinutes(const QString &timeText)
{
    // The character between the two parts is never read, so any separator will do: "08:30" gives 8
    // * 60 + 30 = 510.
    const double hours = TextToFloat(timeText.mid(0, 2));
    const double minutes = TextToFloat(timeText.mid(3, 2));
    return static_cast<int>(RoundToInteger(hours * 60 + minutes));
}

QString MinutesToTimeText(std::int64_t minutes)
{
    // The remainder keeps the sign of a negative value, hence the added day and the second modulo:
    // -30 becomes 1410, which is 23:30.
    const std::int64_t ofDay = ((minutes % 1440) + 1440) % 1440;
    return FormatFixed(static_cast<double>(ofDay / 60), 2, 0) + QLatin1Char(':')
        + TwoDigits(static_cast<int>(ofDay % 60));
}

int MinutesBetween(const QString &fromTimeText, const QString &toTimeText)
{
    // There is no wrap at midnight: from "23:00" to "01:00" gives 60 - 1380 = -1320.
    return TimeTextToMinutes(toTimeText) - TimeTextToMinutes(fromTimeText);
}

QString TodayText(int kind)
{
    const QDate today = ProgramToday();
    const TDateTime value = QDateToDateTime(today);
    switch (kind) {
    case 1:
        return DateToText(8, value);
    case 2:
        return DateToText(10, value);
    case 3:
        return DateToYmd(value);
    case 4:
        return DateToYmd(value).mid(2);
    case 5:
        return LongDayName(today.dayOfWeek()) + QLatin1Char(' ') + FormatFixed(today.day(), 2, 0)
            + QLatin1Char(' ') + LongMonthName(today.month()) + QLatin1Char(' ')
            + QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0'));
    default:
        return QString();
    }
}

QString NowTimeText(int kind)
{
    // The clock is read once, so that hour, minute and second belong to the same moment.
    const QTime now = ProgramNow().time();
    const QString hh = TwoDigits(now.hour());
    const QString nn = TwoDigits(now.minute());
    const QString ss = TwoDigits(now.second());
    switch (kind) {
    case 1:
        return hh + nn;
    case 2:
        return hh + QLatin1Char(':') + nn;
    case 3:
        return hh + nn + ss;
    case 4:
        return hh + QLatin1Char(':') + nn + QLatin1Char(':') + ss;
    default:
        return QString();
    }
}
