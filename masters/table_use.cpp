/*
 * Tests by one pass over the trimmed characters whether a text is a plain decimal number, without
 * converting it.
 */
#include "core/general/text_functions.h"
#include "masters/table_use_p.h"

namespace masters_internal {

bool IsPlainNumber(const QString &text)
{
    const QString t = TrimBoth(text);
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        ++i;
    }
    bool digit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // The flag refuses "", "-" and "."; both "5." and ".5" pass.
    return digit;
}

} // namespace masters_internal
