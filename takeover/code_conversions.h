#pragma once

// The conversions from the other package's numbers and texts to this
// system's codes, shared by every take-over conversion.
//
// All are pure functions of their arguments: no table, no locale, no global
// setting is read or changed.

#include <QDate>
#include <QString>

struct TAuctionCode {
    QString code; // six characters ("FH    "), six spaces when unknown
    QString location; // one letter, one space when unknown
};

// A Priva auction number (text; an invalid text counts as 0). 51, the web
// shop, has no auction code.
TAuctionCode AuctionFromPrivaNumber(const QString &privaNumber);
// True for the web-shop auction number 51.
bool IsWebShopAuction(const QString &privaNumber);
// Transport means 1 to 6 give "001" to "006", anything else "999".
QString CartTypeFromPrivaNumber(const QString &privaNumber);
// The three-character sales method of a sales channel (exact text) at an
// auction code; empty for no sales method.
QString SalesMethodFromChannel(const QString &channel, const QString &auctionCode);
// Kind "83" S, "80" P, "75" K, "73" I, "88" X, then the number with at
// least two digits; empty for any other kind.
QString CharacteristicCode(const QString &kind, qint64 number);

// The Monday of an ISO year-week; an invalid date when there is no such week.
QDate MondayOfYearWeek(int year, int week);
// Characters 1-4 the year, 5-6 the week, 7 the day (1 Monday; not a digit:
// Monday). An invalid date for a text without such a week.
QDate YearWeekDayToDate(const QString &text);
// As dd-mm-yyyy (width 10 or more) or dd-mm-yy; spaces for no date.
QString YearWeekDayToDateText(const QString &text, int width);
// year = number div 100 + 1900, week = number mod 100; plus day - 1 days.
QDate YearWeekNumberToDate(int day, qint64 number);
QString YearWeekNumberToDateText(int width, int day, qint64 number);
// "dd-mm-yyyy" or "dd-mm-yy" of a date by width; spaces for an invalid one.
QString DateTextOfWidth(const QDate &date, int width);
// A positive whole number hhmm as "h:mm"; anything else "0:00".
QString HhmmToTimeText(const QString &text);
