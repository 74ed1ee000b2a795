/*
 * Reads and updates order lines in the ORDREG table: payment marks, letter numbers, cart and layer
 * counts and line numbering, with some whole-table conversions and the rounding of an import
 * price. A routine for one order takes a TTableUse on the table and then usually positions on one
 * line with FindLine or runs a lambda over the order's lines with EachLine. Both work through the
 * table's own cursor, so the reads and edits that follow apply to the record it stands on. A
 * change is made by EditWithRetry, SetFieldText and Post, in that order. The conversions go
 * through WalkAllLines, which opens the table itself.
 */
#include "orders/order_line_routines.h"

#include "core/general/text_functions.h"
#include "core/interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/package_switches.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"

#include <cmath>
#include <set>

using table_use::PaddedField;
using table_use::TTableUse;
namespace lf = order_line_fields;

namespace {

// Two key parts, order key first, so that a search lands on one line within its order.
const TKeyFields kLineKey { 2, lf::kOrderKey, lf::kLineNumber };

// Brings a line number into its stored form, right-aligned with spaces to the field width: in a
// field of 3, "7" and "007 " differ, as the first becomes "  7" and the second stays "007". Key
// searches and new numbers both use this form.
QString LineNumberIn(const TDbfTb &lines, const QString &lineNumber)
{
    return PadLeft(
        lineNumber.trimmed(), std::uint16_t(lines.FieldSize(lf::kLineNumber)), QLatin1Char(' '));
}

// Moves the cursor to the line and tells whether it was found. A blank line number is refused
// before the search, so the cursor then stays where it was.
bool FindLine(TDbfTb &lines, const QString &orderKey, const QString &lineNumber)
{
    if (IsBlank(lineNumber)) {
        return false;
    }
    const QString key[2] = { orderKey, LineNumberIn(lines, lineNumber) };
    return lines.FindKeyFields(key, kLineKey);
}

// Walks the order's lines in the current index order (index 1 or 2) from
// its first; the step may stop the walk by returning false.
template <class Step> void EachLine(TDbfTb &lines, const QString &orderKey, Step step)
{
    // The result of the search is not needed: when the order has no lines, the loop's own test on
    // the order key fails at once and the step never runs. That test compares with the padded
    // field, so orderKey must have the full stored width.
    const QString key[1] = { orderKey };
    lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    for (; !lines.Eof() && PaddedField(lines, lf::kOrderKey) == orderKey; lines.Next()) {
        if (!step()) {
            return;
        }
    }
}

// Both letters count as paid here, but RegisterOrderLinePayment leaves a line that already has "G"
// unchanged while one with "B" is written again.
bool IsPaid(const QString &mark)
{
    return mark == QLatin1String("B") || mark == QLatin1String("G");
}

// An amount that would round to 0.000 is stored as an empty field instead: 0.0004 gives an empty
// text, 0.0005 is formatted with three decimals. The sign does not matter for this test.
QString Fixed3In(const TDbfTb &lines, int field, double value)
{
    return std::abs(value) < 0.0005 ? QString() : FormatFixed(value, lines.FieldSize(field), 3);
}

// Works on the current record, so the caller must have positioned the table. A blank price text
// leaves price and amount as they were, and taking the payment back clears only the status, not
// the price.
void MarkPayment(TDbfTb &lines, bool paid, const QString &priceText)
{
    lines.EditWithRetry(2000);
    if (paid) {
        if (!IsBlank(priceText)) {
            const double price = TextToFloat(priceText);
            lines.SetFieldText(lf::kUnitPrice, Fixed3In(lines, lf::kUnitPrice, price));
            // The amount is computed from the price as given, not from the rounded text just
            // stored: 0.125 for 40 units gives 5.000.
            lines.SetFieldText(lf::kAmount,
                Fixed3In(
                    lines, lf::kAmount, price * TextToFloat(PaddedField(lines, lf::kTotalUnits))));
        }
        lines.SetFieldText(lf::kPaymentStatus, QStringLiteral("B"));
    } else {
        lines.SetFieldText(lf::kPaymentStatus, QStringLiteral(" "));
    }
    lines.Post();
}

qint64 RecordCount(TDbfTb &table) { return qint64(table.Engine().RecordCount()); }

// Every used record of ORDREG in index 1 order through the step, with a
// progress display; a table error ends the pass and is logged.
template <class Step> bool WalkAllLines(QObject *owner, const QString &caption, Step step)
{
    // The pass uses its own table list, so it does not move the cursor of a table the caller has
    // open.
    TDbList list;
    if (!OpenDbfTbls(owner, { TableIdORDREG }, false, list)
        || list.GetTable(TableIdORDREG) == nullptr) {
        return false;
    }
    TDbfTb &lines = *list.GetTable(TableIdORDREG);
    TProgressScope progress(caption, RecordCount(lines));
    qint64 position = 0;
    try {
        lines.SetIndexNr(1);
        for (lines.GoToFirstUsedOfIndex(); !lines.Eof(); lines.Next()) {
            progress.Step(++position, RecordCount(lines));
            step(lines);
        }
    } catch (const std::exception &error) {
        // Records the step posted before the error keep their changes, as nothing here rolls them
        // back; false therefore does not mean that the table is unchanged.
        LogOrderMessage(
            caption + QStringLiteral(" afgebroken: ") + QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// Rewrites the named fields of each record walked, trimmed and padded on the left to the field
// width: "5  " becomes "  5". A blank field stays blank, and a second run gives the same values.
bool RightAlignFields(QObject *owner, const QString &caption, std::initializer_list<int> fields)
{
    return WalkAllLines(owner, caption, [&](TDbfTb &lines) {
        lines.EditWithRetry(2000);
        for (int field : fields) {
            lines.SetFieldText(field,
                PadLeft(lines.GetFieldPadded(field).trimmed(),
                    std::uint16_t(lines.FieldSize(field)), QLatin1Char(' ')));
        }
        lines.Post();
    });
}

} // namespace

// Adds the letter number followed by the order key for lines marked "A" whose send status is blank
// or "Z". The list is not cleared first, so entries from earlier calls stay, and a letter shared
// by several lines is added once.
bool CollectChangedLetterNumbers(
    QObject *window, TDbfTb *lines, const QString &orderKey, QStringList &list)
{
    TTableUse use(window, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    EachLine(l, orderKey, [&] {
        const QString sent = PaddedField(l, lf::kSendStatus);
        if (PaddedField(l, lf::kLetterPrinted) == QLatin1String("A")
            && (sent == QLatin1String(" ") || sent == QLatin1String("Z"))) {
            const QString entry = PaddedField(l, lf::kLetterNumber) + orderKey;
            if (!list.contains(entry)) {
                list.append(entry);
            }
        }
        return true;
    });
    return false;
}

// Marks one line and the "D" lines directly after it. False means that the table could not be
// used; a line that is not found changes nothing and still gives true.
bool RegisterOrderLinePayment(TDbfTb *lines, const QString &orderKey, const QString &lineNumber,
    bool paid, const QString &priceText)
{
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    if (!FindLine(l, orderKey, lineNumber)) {
        return true;
    }
    if (PaddedField(l, lf::kPaymentStatus) != QLatin1String("G")) {
        MarkPayment(l, paid, priceText);
    }
    // With this delivery value the "D" lines that follow are left alone and only the line itself
    // has been handled.
    if (PaddedField(l, lf::kDelivery) == QLatin1String("L")) {
        return true;
    }
    for (l.Next(); !l.Eof() && PaddedField(l, lf::kOrderKey) == orderKey
         && PaddedField(l, lf::kKind) == QLatin1String("D");
         l.Next()) {
        MarkPayment(l, paid, priceText);
    }
    return true;
}

// Writes the letter on every line of the order, whatever status it had, so a "G" is overwritten
// too. Prices and amounts are not touched, and an order without lines gives true.
bool SetOrderPaymentStatus(TDbfTb *lines, const QString &orderKey, const QString &letter)
{
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    EachLine(l, orderKey, [&] {
        l.EditWithRetry(2000);
        l.SetFieldText(lf::kPaymentStatus, letter);
        l.Post();
        return true;
    });
    return true;
}

// False can also mean that the table or the line was not found, not just that the line has another
// kind.
bool IsOrderLineProductOrLot(
    QObject *window, TDbfTb *lines, const QString &orderKey, const QString &lineNumber)
{
    TTableUse use(window, lines, TableIdORDREG);
    if (!use || !FindLine(*use.Table(), orderKey, lineNumber)) {
        return false;
    }
    const QString kind = PaddedField(*use.Table(), lf::kKind);
    return kind == QLatin1String("P") || kind == QLatin1String("L");
}

// Gives the stored flag that SetOrderLineCartCount writes as "J" or "N"; a null string means that
// there is no such line or no table.
QString GetOrderLineLargeLotFlag(
    QObject *window, TDbfTb *lines, const QString &orderKey, const QString &lineNumber)
{
    TTableUse use(window, lines, TableIdORDREG);
    if (!use || !FindLine(*use.Table(), orderKey, lineNumber)) {
        return QString();
    }
    return PaddedField(*use.Table(), lf::kLargeLot);
}

// Takes the letter of the first line, in the current index order, with send status "X" or "*".
// Both results are cleared beforehand, so they stay empty when no line matches.
void FindRejectedLetter(
    QObject *window, TDbfTb *lines, const QString &orderKey, QString &version, QString &number)
{
    version.clear();
    number.clear();
    TTableUse use(window, lines, TableIdORDREG);
    if (!use) {
        return;
    }
    TDbfTb &l = *use.Table();
    EachLine(l, orderKey, [&] {
        const QString sent = PaddedField(l, lf::kSendStatus);
        if (sent == QLatin1String("X") || sent == QLatin1String("*")) {
            number = PaddedField(l, lf::kLetterNumber);
            version = PaddedField(l, lf::kLetterVersion);
            return false;
        }
        return true;
    });
}

QString NextOrderLineNumber(TDbfTb *lines, const QString &orderKey)
{
    if (lines == nullptr) {
        return QString();
    }
    TTableUse use(nullptr, lines, TableIdORDREG);
    TDbfTb &l = *use.Table();
    double highest = 0;
    EachLine(l, orderKey, [&] {
        highest = std::max(highest, TextToFloat(PaddedField(l, lf::kLineNumber)));
        return true;
    });
    return LineNumberIn(l, QString::number(RoundToInteger(highest) + 1));
}

// True when no line other than a "D" line is unpaid, which includes an order without lines. The
// walk stops at the first such unpaid line, and the list then holds just the paid lines before it.
// ListPaidOrderLines builds the same entries without stopping and without changing records.
bool CollectPaidOrderLines(TDbfTb *lines, const QString &orderKey, QStringList &list)
{
    list.clear();
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    bool result = true;
    const auto &lotsExist = OrderNeighbourServices().dayStatementLotsExist;
    EachLine(l, orderKey, [&] {
        if (!IsPaid(PaddedField(l, lf::kPaymentStatus))) {
            if (PaddedField(l, lf::kKind) == QLatin1String("D")) {
                return true;
            }
            result = false;
            return false;
        }
        const QString letter = PaddedField(l, lf::kLetterNumber);
        // Without the day statements there is no telling that the lots are
        // gone: the delivery-note number stays.
        if (lotsExist && !IsBlank(letter) && !lotsExist(letter)) {
            // Emptied before the entry is built below, so the list shows the cleared letter number
            // and not the old one.
            l.EditWithRetry(2000);
            l.SetFieldText(lf::kLetterNumber, QString());
            l.Post();
        }
        // The parts are joined without separators; it is their padded widths that let a reader of
        // the entry find each part by position.
        list.append(PaddedField(l, lf::kLineNumber) + PaddedField(l, lf::kProduct)
            + PaddedField(l, lf::kLetterNumber) + PaddedField(l, lf::kVbnProductGroup));
        return true;
    });
    return result;
}

// Lists the paid lines even past an unpaid one: with paid, unpaid, paid product lines the list
// gets two entries and the result is false. Unpaid "D" lines are left out of the list but do not
// make the result false.
bool ListPaidOrderLines(TDbfTb *lines, const QString &orderKey, QStringList &list)
{
    list.clear();
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    bool allPaid = true;
    EachLine(l, orderKey, [&] {
        if (!IsPaid(PaddedField(l, lf::kPaymentStatus))) {
            allPaid = allPaid && PaddedField(l, lf::kKind) == QLatin1String("D");
            return true;
        }
        list.append(PaddedField(l, lf::kLineNumber) + PaddedField(l, lf::kProduct)
            + PaddedField(l, lf::kLetterNumber) + PaddedField(l, lf::kVbnProductGroup));
        return true;
    });
    return allPaid;
}

// Lists the lines whatever their payment status, in the order of the position index. Each entry
// begins with the four parts that the paid-line lists use, so those keep the same positions, and
// three more follow.
bool ListOrderLinesForRegistration(TDbfTb *lines, const QString &orderKey, QStringList *list)
{
    if (list == nullptr) {
        return false;
    }
    list->clear();
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    TIndexScope scope(l, order_line_indexes::kByPosition);
    EachLine(l, orderKey, [&] {
        list->append(PaddedField(l, lf::kLineNumber) + PaddedField(l, lf::kProduct)
            + PaddedField(l, lf::kLetterNumber) + PaddedField(l, lf::kVbnProductGroup)
            + PaddedField(l, lf::kDecorum) + PaddedField(l, lf::kLetterVersion)
            + PaddedField(l, lf::kKind));
        return true;
    });
    return true;
}

// The result is true whether or not the line was found; the caller has to look at the fields,
// which are reset first and stay empty when there is no line.
bool ReadOrderLineAmounts(
    TDbfTb *lines, const QString &orderKey, const QString &lineNumber, TOrderLineAmounts &out)
{
    out = TOrderLineAmounts {};
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use || !FindLine(*use.Table(), orderKey, lineNumber)) {
        return true;
    }
    const TDbfTb &l = *use.Table();
    out.packaging = PaddedField(l, lf::kPackaging);
    out.totalUnits = PaddedField(l, lf::kTotalUnits);
    out.amount = PaddedField(l, lf::kAmount);
    out.registrationCode = PaddedField(l, lf::kRegistrationCode);
    out.levy = PaddedField(l, lf::kLevy);
    out.quality = PaddedField(l, lf::kQuality);
    out.unitPrice = PaddedField(l, lf::kUnitPrice);
    out.kind = PaddedField(l, lf::kKind);
    out.carts = PaddedField(l, lf::kCarts);
    out.layers = PaddedField(l, lf::kLayers);
    out.third = PaddedField(l, lf::kThirdCount);
    return true;
}

bool SumLetterCartsAndLayers(TDbfTb *lines, const QString &letterNumber, const QString &orderKey,
    double &layers, double &carts)
{
    layers = 0;
    carts = 0;
    if (IsBlank(letterNumber)) {
        return false;
    }
    TTableUse use(nullptr, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    // The walk below needs the records of one letter number next to each other, which the other
    // indexes used here do not give.
    TIndexScope scope(l, order_line_indexes::kByLetter);
    const QString number = PadLeft(
        letterNumber.trimmed(), std::uint16_t(l.FieldSize(lf::kLetterNumber)), QLatin1Char(' '));
    // The empty version makes the search aim at the start of the letter number's records, and the
    // loop then takes in its versions one after another.
    const QString key[2] = { number, QString() };
    l.FindKeyFields(key, TKeyFields { 2, lf::kLetterNumber, lf::kLetterVersion });
    for (; !l.Eof() && PaddedField(l, lf::kLetterNumber) == number; l.Next()) {
        // Lines of other orders under the same number are skipped and do not end the walk, since
        // lines of this order may come after them.
        if (PaddedField(l, lf::kOrderKey) == orderKey) {
            carts += double(RoundToInteger(TextToFloat(PaddedField(l, lf::kCarts))));
            layers += double(RoundToInteger(TextToFloat(PaddedField(l, lf::kLayers))));
        }
    }
    return true;
}

// Returns whether the order has a line at the current location, or at any location when
// allLocations is set; with false both counts are 0.
bool CountOrderCartsToPrint(QObject *window, TDbfTb *lines, const QString &orderKey, int &unprinted,
    int &printed, bool per99, bool noSplit, bool allLocations)
{
    unprinted = 0;
    printed = 0;
    TTableUse use(window, lines, TableIdORDREG);
    if (!use) {
        return false;
    }
    TDbfTb &l = *use.Table();
    TIndexScope scope(l, order_line_indexes::kByPosition);
    // Padded to the field width because the comparison below is with the padded field; an unpadded
    // shorter code would never match.
    const QString location = PadRight(CurrentLocationCode,
        std::uint16_t(l.FieldSize(lf::kCultivationLocation)), QLatin1Char(' '));
    bool counted = false;
    EachLine(l, orderKey, [&] {
        if (!allLocations && PaddedField(l, lf::kCultivationLocation) != location) {
            return true;
        }
        int carts = int(RoundToInteger(TextToFloat(PaddedField(l, lf::kCarts))));
        // A line without a cart count still counts as one cart, so it adds to one of the totals.
        if (carts == 0) {
            carts = 1;
        }
        counted = true;
        if (!IsBlank(PaddedField(l, lf::kLetterPrinted))) {
            printed += carts;
        } else if (!per99 || noSplit) {
            unprinted += carts;
        } else {
            // Counts blocks of 99 in place of carts: 40 carts add 1 and 120 carts add 120 / 99 + 1
            // = 2. Lines already printed are counted in carts above, whatever per99 says.
            unprinted += carts / 99 + 1;
        }
        return true;
    });
    return counted;
}

// Stores both counts as whole numbers, right-aligned like the conversion of cart counts leaves
// them, and keeps the large-lot flag in step with the carts: 2 carts give "J", 1 gives "N".
bool SetOrderLineCartCount(TDbfTb *lines, QObject *window, const QString &orderKey, double carts,
    double layers, const QString &lineNumber)
{
    TTableUse use(window, lines, TableIdORDREG);
    if (!use || !FindLine(*use.Table(), orderKey, lineNumber)) {
        return false;
    }
    TDbfTb &l = *use.Table();
    l.EditWithRetry(3000);
    l.SetFieldText(lf::kLayers,
        PadLeft(QString::number(RoundToInteger(layers)), std::uint16_t(l.FieldSize(lf::kLayers)),
            QLatin1Char(' ')));
    l.SetFieldText(lf::kCarts,
        PadLeft(QString::number(RoundToInteger(carts)), std::uint16_t(l.FieldSize(lf::kCarts)),
            QLatin1Char(' ')));
    l.SetFieldText(lf::kLargeLot, carts > 1 ? QStringLiteral("J") : QStringLiteral("N"));
    l.Post();
    return true;
}

bool ConvertOrderLineCartCounts(QObject *owner)
{
    return RightAlignFields(
        owner, QStringLiteral("ConvertOrderLineCartCounts"), { lf::kCarts, lf::kCartsPrinted });
}

bool ConvertOrderLineField28(QObject *owner)
{
    return RightAlignFields(owner, QStringLiteral("ConvertOrderLineField28"), { lf::kThirdCount });
}

// Only blank records are edited, so a status already filled in is kept and a repeated run has
// nothing left to change.
bool ConvertOrderLineStickerStatus(QObject *owner)
{
    return WalkAllLines(owner, QStringLiteral("ConvertOrderLineStickerStatus"), [](TDbfTb &lines) {
        if (IsBlank(lines.GetFieldPadded(lf::kDelivered))) {
            lines.EditWithRetry(2000);
            lines.SetFieldText(lf::kDelivered, QStringLiteral("N"));
            lines.Post();
        }
    });
}

double RoundImportPrice(const QString &priceText, bool noHalfCentStep)
{
    const double value = TextToFloat(TrimLeadingText(priceText.trimmed(), QStringLiteral("0")));
    // Rounded to thousandths first, as this is the final result when the half-cent step is off:
    // 1.2334 gives 1.233. With the step on, 1.233 * 200 = 246.6 becomes 247, which gives 1.235.
    const double thousandths = double(RoundToInteger(value * 1000)) / 1000;
    if (noHalfCentStep) {
        return thousandths;
    }
    // The nearest half cent, halves away from zero (1.2375 is 1.240): the
    // thousandths digit 8 or 9 carries into the cents.
    return double(RoundToInteger(thousandths * 200)) / 200;
}

// Lets package switch 47 decide: when it is on, the price keeps its thousandths and is not brought
// to a half cent.
double RoundImportPrice(const QString &priceText)
{
    return RoundImportPrice(priceText, IsPackageSwitchOn(nullptr, 47));
}
