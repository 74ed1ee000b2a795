#pragma once

// The rules of the sticker print run that do not depend on a layout: the
// reprint rule (answer 86), where one sticker ends and the next begins, and
// the words of the fax workbook. The print job (orders/ui/sticker_print_run.h)
// applies them entry by entry.
//
// Reprint rule: "N" prints only what is new or changed since the last run
// to paper or fax. A pick line printed before (its entry carries a printed
// quantity) then prints no sticker line; when it is to be delivered and its
// quantity changed since, a mutation notice prints instead. A delivery or
// cart entry whose line still has the quantity it was printed with prints
// nothing. "A" prints every transport sticker again; otherwise only the
// transport stickers beyond the count stored in the order.

#include "orders/sticker_lists.h"

#include <QString>
#include <QStringList>

namespace stickers {

enum class TStickerKind { Pick = 1, Delivery = 2, Cart = 3, Transport = 4 };

enum class TPickAction {
    Line, // a sticker line
    Nothing, // printed before and unchanged
    Mutation, // printed before, changed since: a mutation notice
};

// entryPrinted: the quantity the entry carries (ORDREG 62 when the lists
// were built); current: the line's ORTOTST; printedNow: its ORDREG 62 as it
// stands now (a run to paper sets it as it goes).
TPickAction PickStickerAction(const QString &reprintRule, double entryPrinted, bool delivered, double current,
                              double printedNow);
// Delivery and cart stickers.
bool DeliveryOrCartEntryPrints(const QString &reprintRule, double entryPrinted, double current);
// Transport sticker number `counter` of the pass, against ORDER 67.
bool TransportStickerPrints(const QString &reprintRule, double storedCount, int counter);

// What the break test compares of the entry before.
struct TPreviousEntry {
    bool present = false;
    QString company;
    QString orderNumber;
    QString cartNumber;
    QString registrationCode2;
    QString marker;
};
TPreviousEntry PreviousOf(const TStickerEntryParts &parts);

// Whether the entry begins a new sticker. With withModeTwo the clause of
// mode 2 (a change of registration code 2) counts; without a previous
// entry it is true (the first sticker begins).
bool IsStickerBreak(const TPreviousEntry &previous, const TStickerEntryParts &entry, int mode, TStickerKind kind,
                    bool withModeTwo);
// Whether the entry is a change of registration code within the sticker.
bool IsRegistrationCodeChange(const TPreviousEntry &previous, const TStickerEntryParts &entry, int mode);

// The cart type as the fax workbook names it, followed by a blank
// ("STW ", "DC ", "EUR.CONT. ", "PAL ", "EUR.P. ", "DCV " for "001" to
// "006", "ONBEKEND " for any other code).
QString CartTypeWord(const QString &cartType);

// The answers the order-lines window and the tracking list hand over, from
// the sticker preferences of the system settings: characters 1 to 5 become
// answers 63, 64, 65, 84 and 100, characters 6 to 8 answer 92, character 9
// answer 86 (blankReprintRule when blank). The list has items 0 to 130.
QStringList StickerAnswersFromPreferences(const QString &preferences, const QString &blankReprintRule);

} // namespace stickers
