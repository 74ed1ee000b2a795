#pragma once

// Application-level routines on texts, dates and times, beside the general
// functions of core/general. Dates are display texts ("dd-mm-yy" or
// "dd-mm-yyyy"); "today" and "now" are the program's (ProgramNow()), with the
// Dutch day and month names of the date settings. The colour gradient of the
// dialog captions is in core/gradient.h.

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>

// --- Texts ---------------------------------------------------------------------

// The text without its leading (trailing) occurrences of the character.
QString TrimLeadingChars(QChar ch, const QString &text);
QString TrimTrailingChars(QChar ch, const QString &text);
// The first count characters; the whole text when it is shorter.
QString LeftText(const QString &text, std::uint16_t count);
// One pass from left to right: every occurrence is replaced and the scan goes
// on after the replacement, which is never searched again ("aaa" with "a" by
// "aa" gives six letters). An empty searched text changes nothing.
QString ReplaceEvery(const QString &text, const QString &searched, const QString &replacement);
void SwapTexts(QString &text1, QString &text2);
// Empties the list and adds the parts between ";". Trailing blanks of the text
// are ignored; an empty part between two ";" is an empty item; a ";" at the
// end adds no empty last item.
void SplitSemicolonText(const QString &text, QStringList &list);
// A text shorter than 2 characters passes. With upperCaseOnly every character
// must be a blank, one of !"#$%&'?()*+,-./:;<=> , a digit or a capital; then,
// with alsoLowerCase, every character must be in that set or a small letter.
bool IsPrintableText(const QString &text, bool upperCaseOnly, bool alsoLowerCase);
// Every character that is not a blank is one of "1234567890-."; true for an
// empty text.
bool IsNumericText(const QString &text);
// Not blank, an "@" that is not the last character, no second "@" after it,
// and a "." after the first character of the part after it.
bool ValidEmailAddress(const QString &text);

// --- Dates and times -----------------------------------------------------------------

// The first (or, with lastDay, the last) day of the week of the date of the
// text, the week starting on Monday or on Sunday; written with four year
// digits when the text had 10 characters or more. Empty for an empty text and
// for a text without a valid date.
QString WeekBoundaryDateText(const QString &dateText, bool lastDay, bool weekStartsMonday);
// Hours from characters 1 and 2 and minutes from characters 4 and 5 of an
// "hh:mm" text, rounded to whole minutes; unreadable parts count 0.
int TimeTextToMinutes(const QString &timeText);
// The minutes of the day (modulo 1440, negative values counted back from
// midnight) as "hh:mm" with the hour right-aligned in two characters.
QString MinutesToTimeText(std::int64_t minutes);
// TimeTextToMinutes(to) - TimeTextToMinutes(from).
int MinutesBetween(const QString &fromTimeText, const QString &toTimeText);
// Today as 1 "dd-mm-yy", 2 "dd-mm-yyyy", 3 "yyyymmdd", 4 "yymmdd", 5 the long
// date (day name, day right-aligned in 2, month name, year: "Zondag  5 mei
// 2024"); empty for any other kind.
QString TodayText(int kind);
// Now as 1 "hhnn", 2 "hh:nn", 3 "hhnnss", 4 "hh:nn:ss"; empty for any other kind.
QString NowTimeText(int kind);
