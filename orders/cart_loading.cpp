/*
 * Keeps the KARBEL records of one order line in step with the line's cart count, first cart
 * number, packages and layers. GenerateCartLoading first adds or removes carts at the upper end,
 * then renumbers them if the first number moved, and last spreads the loading; each stage relies
 * on the numbers left by the one before. Lookups by line and cart run under index 10, while saving
 * by order key and sequence number switches to index 1 for a moment. Keys are compared as padded
 * text, so values must have the field's full width.
 */
#include "orders/cart_loading.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/letter_types.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"

#include <algorithm>
#include <cmath>
#include <vector>

using table_use::PaddedField;
using table_use::TTableUse;
namespace cf = cart_fields;

namespace {

// Order key and sequence number identify one record, also when its cart number changes. The cart
// key below serves for finding a line's cart.
const TKeyFields kRecordKey { 2, cf::kOrderKey, cf::kSequence };
const TKeyFields kLineCartKey { 3, cf::kOrderKey, cf::kLineNumber, cf::kCartNumber };
constexpr int kByLineCart = 10;

// Rounds and right-aligns to the width of the field. Key lookups and text comparisons need exactly
// this form: in a field three wide, 5 has to be "  5".
QString Whole(const TDbfTb &carts, int field, double value)
{
    return PadLeft(QString::number(RoundToInteger(value)), std::uint16_t(carts.FieldSize(field)),
        QLatin1Char(' '));
}

QString WholeOrBlank(const TDbfTb &carts, int field, double value)
{
    return IsZeroValue(value) ? QString() : Whole(carts, field, value);
}

// Holds the record number, so that a cart can be found again after its cart number, and with it
// its place in the index, has changed.
struct TLineCart {
    std::uint32_t record = 0;
    double cartNumber = 0;
    QString cartText;
};

// The line's records (removed ones included) in cart-number order.
std::vector<TLineCart> LineCarts(TDbfTb &carts, const QString &orderKey, const QString &lineNumber)
{
    std::vector<TLineCart> result;
    const QString key[2] = { orderKey, lineNumber };
    // The search just sets the starting position; the loop conditions decide what belongs to the
    // line. The caller must have index 10 active, or the carts don't come in number order.
    carts.FindKeyFields(key, TKeyFields { 2, cf::kOrderKey, cf::kLineNumber });
    for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == orderKey
         && PaddedField(carts, cf::kLineNumber) == lineNumber;
         carts.Next()) {
        result.push_back({ carts.RecNo(), TextToFloat(PaddedField(carts, cf::kCartNumber)),
            PaddedField(carts, cf::kCartNumber) });
    }
    return result;
}

// Leaves the table on the record it finds, which the callers then read or change. Index 10 must be
// active.
bool FindLineCart(
    TDbfTb &carts, const QString &orderKey, const QString &lineNumber, double cartNumber)
{
    const QString key[3] = { orderKey, lineNumber, Whole(carts, cf::kCartNumber, cartNumber) };
    return carts.FindKeyFields(key, kLineCartKey);
}

TStrList NewCartRecord(TDbfTb &carts, const TCartLoadingLine &line, const QString &orderKey,
    const QString &lineNumber, double cartNumber)
{
    TStrList values;
    values.Put(cf::kFieldCount, QString());
    values.Put(cf::kOrderKey, orderKey);
    values.Put(cf::kOrderNumber, PadOrderNumber(line.orderNumber));
    values.Put(cf::kLineNumber, lineNumber);
    // Looked up for each new record, so the one before must have been saved first, or both would
    // get the same number.
    values.Put(cf::kSequence, NextCartSequenceNumber(carts, orderKey));
    values.Put(cf::kCartNumber, Whole(carts, cf::kCartNumber, cartNumber));
    // The trolley starts out equal to the cart number. A later run fills it in again only when it
    // is blank.
    values.Put(cf::kTrolley, Whole(carts, cf::kTrolley, cartNumber));
    values.Put(cf::kCompany,
        PadLeft(line.company.trimmed(), order_fields::kCompanyWidth, QLatin1Char(' ')));
    return values;
}

} // namespace

bool CreateLetterDeleteMessage(QObject *owner, const QString &orderKey, const QString &letterNumber,
    const QString &sendStatus, const QString &letterVersion)
{
    if (IsBlank(sendStatus) || sendStatus.trimmed() == QLatin1String("A")) {
        return false;
    }
    return StartLetterDeleteJob(owner, kLetterDeleteOne, { letterNumber, orderKey, letterVersion });
}

// Walks the order's records and stops at the first gap: with 1, 2 and 4 in use, 4 is not 2 + 1, so
// the answer is 3. Without a gap it is one past the last, and 1 for an order without records.
// Records marked as removed keep their number occupied.
QString NextCartSequenceNumber(TDbfTb &carts, const QString &orderKey)
{
    TIndexScope scope(carts, 1);
    const QString key[1] = { orderKey };
    carts.FindKeyFields(key, TKeyFields { 1, cf::kOrderKey });
    double last = 0;
    for (; !carts.Eof() && PaddedField(carts, cf::kOrderKey) == orderKey; carts.Next()) {
        const double number = TextToFloat(PaddedField(carts, cf::kSequence));
        if (!SameValue4(number, last + 1)) {
            break;
        }
        last = number;
    }
    return Whole(carts, cf::kSequence, last + 1);
}

bool GenerateCartLoading(QObject *owner, TDbfTb *table, const TCartLoadingLine &line)
{
    const QString kind = line.kind.trimmed();
    if (kind != QLatin1String("D") && kind != QLatin1String("P") && kind != QLatin1String("P+D")
        && kind != QLatin1String("L")) {
        return false;
    }
    TTableUse use(owner, table, TableIdKARBEL);
    if (!use) {
        return false;
    }
    TDbfTb &carts = *use.Table();
    TIndexScope scope(carts, kByLineCart);
    const QString orderKey = OrderKey(line.company, line.orderNumber);
    const QString lineNumber = PadLeft(line.lineNumber.trimmed(),
        std::uint16_t(carts.FieldSize(cf::kLineNumber)), QLatin1Char(' '));

    std::vector<TLineCart> existing = LineCarts(carts, orderKey, lineNumber);
    const double lowest = existing.empty() ? 0 : existing.front().cartNumber;
    const double highest = existing.empty() ? 0 : existing.back().cartNumber;
    // Counts by span, so carts 3 to 5 make 3. It takes the line's cart numbers to be consecutive,
    // and removed carts count as well.
    const double existingCount = existing.empty() ? 0 : highest - lowest + 1;
    // Without packages per cart nothing can be spread. Zero then skips adding, removing and
    // loading, though a moved first cart number is still carried through.
    const double wanted
        = IsZeroValue(line.packagesPerCart) ? 0 : double(RoundToInteger(line.carts));

    if (existingCount < wanted) {
        // New carts join on above the highest. With 3 to 5 present and 5 wanted, from is 6 and to
        // is 5 + (5 - 3) = 7. A line without carts starts at its first cart number.
        const double from = existing.empty() ? line.firstCart : highest + 1;
        const double to
            = existing.empty() ? line.firstCart + wanted - 1 : highest + (wanted - existingCount);
        for (double n = from; n <= to + 0.0001; n += 1) {
            TStrList values = NewCartRecord(carts, line, orderKey, lineNumber, n);
            TIndexScope keyScope(carts, 1);
            carts.SaveListByKey(values, cf::kFieldCount, kRecordKey);
        }
    } else if (!existing.empty() && wanted > 0 && lowest + wanted - 1 < highest) {
        // The surplus goes from the top: with carts 3 to 7 and 3 wanted, 6 and 7 are taken away.
        // The small margin in the loop keeps rounding in the doubles from dropping the last
        // number.
        for (double n = lowest + wanted; n <= highest + 0.0001; n += 1) {
            // The cart is looked up again after each change, since a line can have several records
            // with one number. Blanking takes a record out of the key; a marked one ends the loop.
            while (FindLineCart(carts, orderKey, lineNumber, n)
                && PaddedField(carts, cf::kRemoved) != QLatin1String("J")) {
                const QString sent = PaddedField(carts, cf::kSendStatus);
                if (IsBlank(sent)) {
                    carts.BlankRecord(carts.FieldCount());
                } else {
                    // The auction knows this cart: it stays, marked, so that
                    // the delivery note's delete message can be made.
                    const QString letter = PaddedField(carts, cf::kLetterNumber);
                    const QString version = PaddedField(carts, cf::kLetterVersion);
                    carts.EditWithRetry(2000);
                    carts.SetFieldText(cf::kRemoved, QStringLiteral("J"));
                    carts.Post();
                    CreateLetterDeleteMessage(owner, orderKey, letter, sent, version);
                }
            }
        }
    }

    if (!IsBlank(line.auctionCode) && !IsBlank(line.auctionLocation)
        && line.salesMethod.trimmed() != QLatin1String("FAC")) {
        GetLetterTypeCode(
            owner, nullptr, true, line.auctionCode, line.auctionLocation, line.company);
    }

    const double cartCount = std::max(line.carts, 0.0);
    double layersPerCart = line.layersPerCartStart;
    // Raises the layers per cart until all carts together can hold the line: starting at 3, with 4
    // carts and 14 layers, 12 is too few and 4 per cart gives 16. Without carts the product would
    // stay zero, hence the first condition.
    while (cartCount > 0 && cartCount * layersPerCart < line.layers) {
        layersPerCart += 1;
    }

    // The first cart number moved: the line's carts take the numbers from it
    // on, in their old order.
    if (!existing.empty() && !SameValue4(lowest, line.firstCart)) {
        // Read anew, because carts may have been added or removed since the first reading. The
        // records are collected before any is changed, as a new cart number moves a record within
        // the index being walked. With first number 7, carts 3, 4 and 5 become 7, 8 and 9.
        std::vector<TLineCart> all = LineCarts(carts, orderKey, lineNumber);
        std::sort(all.begin(), all.end(),
            [](const TLineCart &a, const TLineCart &b) { return a.cartText < b.cartText; });
        double number = line.firstCart;
        for (const TLineCart &cart : all) {
            carts.Engine().GoTo(cart.record);
            carts.EditWithRetry(2000);
            carts.SetFieldText(cf::kCartNumber, Whole(carts, cf::kCartNumber, number));
            carts.Post();
            number += 1;
        }
    }

    // Decides what happens to packages that don't fit. With 25 packages, 10 per cart and 2 carts,
    // the last cart gets 15 when this is true and 10 when it is not.
    const bool lastTakesRest = IsCartCapacityCheckOn(nullptr)
        && GetPackageSetting(nullptr, 30).trimmed() != QLatin1String("J");
    double packagesLeft = line.packages;
    double layersLeft = line.layers;
    for (int ordinal = 1; ordinal <= int(wanted); ++ordinal) {
        if (double(ordinal) > line.carts + 0.0001) {
            continue;
        }
        const double n = line.firstCart + ordinal - 1;
        TStrList values;
        if (FindLineCart(carts, orderKey, lineNumber, n)) {
            // Starting from the stored record carries along the fields not set below, such as the
            // letter number and send status.
            carts.ReadRecordToList(values, cf::kFieldCount);
            if (IsBlank(values.Get(cf::kTrolley))) {
                values.Put(cf::kTrolley, Whole(carts, cf::kTrolley, n));
            }
        } else {
            values = NewCartRecord(carts, line, orderKey, lineNumber, n);
        }
        double onCart = 0;
        if (packagesLeft > 0) {
            onCart = packagesLeft > line.packagesPerCart ? line.packagesPerCart : packagesLeft;
            if (ordinal == int(wanted) && packagesLeft > line.packagesPerCart && lastTakesRest) {
                onCart = packagesLeft;
            }
        }
        // Takes off a full cart even when less was left. The rest then falls to zero or below, and
        // the carts after it get a blank instead of packages: 25 at 10 per cart gives 10, 10, 5
        // and then blanks.
        packagesLeft -= line.packagesPerCart;
        values.Put(cf::kPackages, WholeOrBlank(carts, cf::kPackages, onCart));
        double layersOnCart = 0;
        if (layersLeft > 0) {
            if (layersLeft >= layersPerCart) {
                layersOnCart = layersPerCart;
                layersLeft = std::max(0.0, layersLeft - layersPerCart);
            } else {
                layersOnCart = layersLeft;
                layersLeft = 0;
            }
        }
        values.Put(cf::kLayers, WholeOrBlank(carts, cf::kLayers, layersOnCart));
        values.Put(cf::kRegistrationCode, line.registrationCode);
        values.Put(cf::kPosition, line.position);
        // A cart marked as removed earlier that falls within the wanted number again comes back to
        // life here.
        values.Put(cf::kRemoved, QString());
        TIndexScope keyScope(carts, 1);
        const std::uint16_t keep[] = { cf::kScanned };
        carts.SaveListByKeyKeeping(values, cf::kFieldCount, keep, kRecordKey);
    }
    return true;
}
