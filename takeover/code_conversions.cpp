/*
 * Turns numbers and texts from another package into auction, transport, sales and characteristic
 * codes, dates and time texts. Input that matches nothing gives a fixed fallback, such as spaces,
 * "999", an empty string or an invalid date. The week-based dates all pass through
 * MondayOfYearWeek, which decides whether a week exists, and the date texts through
 * DateTextOfWidth.
 */
#include "takeover/code_conversions.h"

#include <QLocale>

#include <cmath>

namespace {

// Unreadable text becomes 0, a number none of the callers looks for, so it ends in their fallback.
// The C locale keeps the decimal point independent of the user's settings.
double PrivaNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

// Compares with a margin because the number is read as a double: 3.00004 counts as 3, 3.0001 does
// not.
bool Is(double value, int number) { return std::fabs(value - number) < 0.00005; }

} // namespace

TAuctionCode AuctionFromPrivaNumber(const QString &privaNumber)
{
    static const char *const codes[]
        = { "VBA   ", "FH    ", "FH    ", "FH    ", "FH    ", "VON   ", "FH    ", "VBA   ", "FH    ", "FH    " };
    // Runs parallel to codes: number 6 takes entry 5 of both, "VON   " with 'O'.
    static const char locations[] = { 'A', 'N', 'R', 'B', 'Z', 'O', 'E', 'V', 'K', 'N' };
    const double value = PrivaNumber(privaNumber);
    for (int n = 1; n <= 10; ++n) {
        if (Is(value, n)) {
            return { QString::fromLatin1(codes[n - 1]), QString(QLatin1Char(locations[n - 1])) };
        }
    }
    return { QStringLiteral("      "), QStringLiteral(" ") };
}

bool IsWebShopAuction(const QString &privaNumber) { return Is(PrivaNumber(privaNumber), 51); }

QString CartTypeFromPrivaNumber(const QString &privaNumber)
{
    const double value = PrivaNumber(privaNumber);
    for (int n = 1; n <= 6; ++n) {
        if (Is(value, n)) {
            return QStringLiteral("00%1").arg(n);
        }
    }
    return QStringLiteral("999");
}

QString SalesMethodFromChannel(const QString &channel, const QString &auctionCode)
{
    struct Row {
        const char *channel;
        const char *fh;
        const char *other;
    };
    static const Row rows[] = { { "1", "KLK", "KLK" }, { "2", "BB1", "BB " }, { "3", "BX1", "BOX" }, { "4", "BB4", "" },
        { "5", "DV ", "DV " }, { "6", "", "" }, { "7", "BB2", "" }, { "8", "BX2", "BOX" }, { "9", "BB3", "BB " },
        { "10", "DV ", "DV " }, { "52", "BB2", "" } };
    // The code must carry its padding: "FH" without the four spaces selects the other column, so
    // channel 9 would give "BB " and not "BB3".
    const bool fh = auctionCode == QLatin1String("FH    ");
    for (const Row &row : rows) {
        if (channel == QLatin1String(row.channel)) {
            return QString::fromLatin1(fh ? row.fh : row.other);
        }
    }
    return QString();
}

QString CharacteristicCode(const QString &kind, qint64 number)
{
    QString letter;
    if (kind == QLatin1String("83")) {
        letter = QStringLiteral("S");
    } else if (kind == QLatin1String("80")) {
        letter = QStringLiteral("P");
    } else if (kind == QLatin1String("75")) {
        letter = QStringLiteral("K");
    } else if (kind == QLatin1String("73")) {
        letter = QStringLiteral("I");
    } else if (kind == QLatin1String("88")) {
        letter = QStringLiteral("X");
    } else {
        return QString();
    }
    QString digits = QString::number(std::llabs(number)).rightJustified(2, QLatin1Char('0'));
    // The sign goes on after the padding, so it does not count as a digit: kind 83 with -5 gives
    // "S-05".
    if (number < 0) {
        digits.prepend(QLatin1Char('-'));
    }
    return letter + digits;
}

QDate MondayOfYearWeek(int year, int week)
{
    const QDate jan4(year, 1, 4);
    if (!jan4.isValid() || week < 1 || week > 53) {
        return QDate();
    }
    // 4 January lies in ISO week 1 by definition. In 2020 it is a Saturday, so 1 - 6 steps back to
    // 30 December 2019, and week 2 adds 7 days to reach 6 January.
    const QDate monday = jan4.addDays(1 - jan4.dayOfWeek()).addDays(qint64(week - 1) * 7);
    int isoYear = 0;
    monday.weekNumber(&isoYear);
    // Week 53 of a year with 52 weeks falls in the next year: for 2021 it gives 3 January 2022,
    // whose ISO year is 2022, so no date is returned.
    return isoYear == year ? monday : QDate();
}

QDate YearWeekDayToDate(const QString &text)
{
    bool yearOk = false;
    bool weekOk = false;
    const int year = text.mid(0, 4).toInt(&yearOk);
    const int week = text.mid(4, 2).toInt(&weekOk);
    if (!yearOk || !weekOk) {
        return QDate();
    }
    bool dayOk = false;
    int day = text.mid(6, 1).toInt(&dayOk);
    if (!dayOk) {
        day = 1;
    }
    const QDate monday = MondayOfYearWeek(year, week);
    return monday.isValid() ? monday.addDays(day - 1) : QDate();
}

QString DateTextOfWidth(const QDate &date, int width)
{
    if (!date.isValid()) {
        return QString(width >= 10 ? 10 : 8, QLatin1Char(' '));
    }
    return date.toString(width >= 10 ? QStringLiteral("dd-MM-yyyy") : QStringLiteral("dd-MM-yy"));
}

QString YearWeekDayToDateText(const QString &text, int width)
{
    return DateTextOfWidth(YearWeekDayToDate(text), width);
}

QDate YearWeekNumberToDate(int day, qint64 number)
{
    // 12002 splits into year 120 + 1900 = 2020 and week 2.
    const QDate monday = MondayOfYearWeek(int(number / 100 + 1900), int(number % 100));
    return monday.isValid() ? monday.addDays(day - 1) : QDate();
}

QString YearWeekNumberToDateText(int width, int day, qint64 number)
{
    return DateTextOfWidth(YearWeekNumberToDate(day, number), width);
}

QString HhmmToTimeText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0) {
        return QStringLiteral("0:00");
    }
    // 730 gives "7:30" and 5 gives "0:05"; only the minutes are padded.
    return QStringLiteral("%1:%2").arg(value / 100).arg(value % 100, 2, 10, QLatin1Char('0'));
}
