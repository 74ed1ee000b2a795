/*
 * Finds the single decimal separator of a number and swaps it in place. One scan judges the whole
 * text first, so both conversions and the typed-number test share the same idea of what a number
 * is.
 */
#include "core/general/decimal_comma.h"

namespace {

// The position of the one decimal separator of a typed number, -2 for a
// number without one, -1 for a text that is no number.
qsizetype SeparatorOf(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    qsizetype separator = -2;
    bool digits = false;
    for (; i < n && text.at(i) != QLatin1Char(' '); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && separator == -2) {
            // Position kept for the swap; a second separator, as in "1.234,5", falls through to
            // the refusal below.
            separator = i;
        } else {
            return -1;
        }
    }
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    // The scan stops at the first blank after the digits, so "12 3" leaves i on the 3 and is
    // refused, as is a lone sign or comma for want of a digit.
    return digits && i == n ? separator : -1;
}

QString WithSeparator(const QString &text, QChar from, QChar to)
{
    const qsizetype at = SeparatorOf(text);
    if (at < 0 || text.at(at) != from)
        return text;
    QString result = text;
    result[at] = to;
    return result;
}

}  // namespace

bool IsTypedNumber(const QString &text)
{
    return SeparatorOf(text) != -1;
}

QString ShownDecimalText(const QString &text)
{
    return WithSeparator(text, QLatin1Char('.'), kShownDecimalSeparator);
}

QString StoredDecimalText(const QString &text)
{
    return WithSeparator(text, QLatin1Char(','), QLatin1Char('.'));
}
