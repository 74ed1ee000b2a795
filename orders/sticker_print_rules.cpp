/*
 * Decides, entry by entry, whether a sticker of the print run prints and where one sticker ends
 * and the next begins. The functions keep no state: the caller turns each handled entry into a
 * TPreviousEntry with PreviousOf and passes it back for the next one, starting with an empty one
 * whose present is false. The reprint questions compare the quantities handed in, and the last two
 * functions supply the cart type words and the list of answers.
 */
#include "orders/sticker_print_rules.h"

#include "core/general/text_functions.h"

namespace stickers {

namespace {

bool OnlyChanged(const QString &rule) { return rule.trimmed().toUpper() == QLatin1String("N"); }

} // namespace

TPickAction PickStickerAction(const QString &reprintRule, double entryPrinted, bool delivered, double current,
                              double printedNow)
{
    if (IsZeroValue(entryPrinted) || !OnlyChanged(reprintRule)) {
        return TPickAction::Line;
    }
    return delivered && DifferentValue4(current, printedNow) ? TPickAction::Mutation : TPickAction::Nothing;
}

bool DeliveryOrCartEntryPrints(const QString &reprintRule, double entryPrinted, double current)
{
    return !(OnlyChanged(reprintRule) && SameValue4(current, entryPrinted));
}

bool TransportStickerPrints(const QString &reprintRule, double storedCount, int counter)
{
    // With a stored count of 2, counters 1 and 2 print nothing and counter 3 prints; the tolerance
    // keeps a stored 3 from printing number 3 again.
    return reprintRule.trimmed().toUpper() == QLatin1String("A") || storedCount < double(counter) - kValueTolerance;
}

TPreviousEntry PreviousOf(const TStickerEntryParts &parts)
{
    return {true, parts.company, parts.orderNumber, parts.cartNumber, parts.registrationCode2, parts.marker};
}

bool IsStickerBreak(const TPreviousEntry &previous, const TStickerEntryParts &entry, int mode, TStickerKind kind,
                    bool withModeTwo)
{
    if (!previous.present) {
        return true;
    }
    // In mode 7 successive "D-Rgl" entries of one cart share a sticker, while any other pick,
    // delivery or cart entry gets its own.
    if (mode == 7 && entry.marker != QLatin1String("D-Rgl") && kind != TStickerKind::Transport) {
        return true;
    }
    if (withModeTwo && mode == 2 && entry.registrationCode2 != previous.registrationCode2) {
        return true;
    }
    // "1eRC " after "VlgRc" means the next registration-code pass has begun, so a new sticker
    // starts even on the same cart.
    return entry.company != previous.company || entry.orderNumber != previous.orderNumber ||
           entry.cartNumber != previous.cartNumber ||
           (previous.marker == kMarkerNextCode && entry.marker == kMarkerFirstCode);
}

bool IsRegistrationCodeChange(const TPreviousEntry &previous, const TStickerEntryParts &entry, int mode)
{
    if (!previous.present) {
        return false;
    }
    if ((mode == 3 || mode == 5) && entry.registrationCode2 != previous.registrationCode2) {
        return true;
    }
    return previous.marker == kMarkerFirstCode && entry.marker == kMarkerNextCode;
}

QString CartTypeWord(const QString &cartType)
{
    static const char *const words[] = {"STW ", "DC ", "EUR.CONT. ", "PAL ", "EUR.P. ", "DCV "};
    const QString code = cartType.trimmed();
    for (int i = 0; i < 6; ++i) {
        if (code == QStringLiteral("00%1").arg(i + 1)) {
            return QString::fromLatin1(words[i]);
        }
    }
    return QStringLiteral("ONBEKEND ");
}

QStringList StickerAnswersFromPreferences(const QString &preferences, const QString &blankReprintRule)
{
    QStringList answers;
    for (int i = 0; i <= 130; ++i) {
        answers << QString();
    }
    // Padding to 9 lets a short or empty text give blanks for the missing characters.
    const QString codes = preferences.leftJustified(9, QLatin1Char(' '));
    const int items[] = {63, 64, 65, 84, 100};
    for (int i = 0; i < 5; ++i) {
        answers[items[i]] = codes.mid(i, 1);
    }
    answers[92] = codes.mid(5, 3);
    answers[86] = codes.mid(8, 1).trimmed().isEmpty() ? blankReprintRule : codes.mid(8, 1);
    return answers;
}

} // namespace stickers
