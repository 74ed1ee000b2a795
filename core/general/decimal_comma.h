#pragma once

// The decimal comma of the windows.
//
// A clerk types and reads amounts the Dutch way, "0,45", while every stored
// number, every rule and every file keeps the point, "0.45" (text_functions.h).
// The windows translate at their edge only: what a numeric field or cell shows
// goes through ShownDecimalText, what the user typed through
// StoredDecimalText before any rule reads it. Both change a text only when it
// spells one number with the other separator, and keep its length, so the
// blanks that right-align a stored number stay where they are; any other text
// passes unchanged.
//
// Pure functions; any thread.

#include <QChar>
#include <QString>

// The separator the windows show: the decimal comma of the Dutch settings.
inline constexpr QChar kShownDecimalSeparator = QLatin1Char(',');

// A number as a user may type it: blanks around, an optional sign, digits
// with at most one decimal separator, the point or the comma ("0,45", "0.45",
// ",5", "-12", "12,"). No thousands separators, no exponent.
bool IsTypedNumber(const QString &text);

// A stored number ("   0.450") as the window shows it ("   0,450"); any other
// text unchanged.
QString ShownDecimalText(const QString &text);

// A typed number with a decimal comma ("0,45") as it is stored and read by the
// rules ("0.45"); any other text unchanged.
QString StoredDecimalText(const QString &text);
