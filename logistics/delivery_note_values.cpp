/*
 * Turns one delivery note and its order lines into numbered print values for three layouts, FH,
 * VON and VBA. For each layout a header function fills the values of the letter, and a line
 * function then fills those of one batch at a time. The same number holds different things in
 * different layouts, so a value can only be read with its layout in mind. Many values are put only
 * under a condition, and what was there before stays otherwise; ClearLetterValues is there to
 * empty them between letters. In the VBA layout the header must come before the lines, because the
 * line function reads back value 34. Names, addresses and sort values are looked up through the
 * tables in TLetterValueSources.
 */
#include "logistics/delivery_note_values.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "logistics/delivery_note.h"
#include "masters/company.h"
#include "masters/delivery_locations.h"
#include "masters/letter_type_numbers.h"
#include "masters/package_switches.h"
#include "masters/relation.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "printing/engine/markers.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

using table_use::PaddedField;
using table_use::TrimBoth;
using table_use::TTableUse;

namespace {

// A whole number as the layouts print counts: empty for 0.
QString Count(double value)
{
    // The test for 0 is made on the rounded number, so a fraction that rounds to 0 prints as empty
    // too.
    const std::int64_t rounded = RoundToInteger(value);
    return rounded == 0 ? QString() : QString::number(rounded);
}

// Takes leading zero text off a sort value. The FH and VBA lines use it for the product, K and P
// sorts alike, the VON lines only for the four product sorts.
QString SortValue(const QString &value) { return TrimLeadingText(value, u"0"_s); }

// Either flag makes the letter part of a group. Which of the two is set matters only for the kind
// text "GP" or "GP+" of the FH and VON headers.
bool IsGroupBatch(const TAanvoerbrief &letter)
{
    return letter.GroupBatch || letter.GroupBatchPlus;
}

// The cart types for which group totals are printed in the FH and VON headers and a cart count in
// the first VBA line.
bool IsShelfCartType(const QString &cartType)
{
    return cartType == QLatin1String("001") || cartType == QLatin1String("002")
        || cartType == QLatin1String("006");
}

QString DeliveryNoteValuesLineField(const TDbfTb &line, int field) { return PaddedField(line, field); }

// LOCATIE field 6 of the auction centre.
QString AuctionCentreLetterText(TDbfTb *table, const QString &auction, const QString &location)
{
    // A table that cannot be used gives an empty text, the same result as an auction centre that
    // is not found.
    TTableUse use(nullptr, table, TableIdLOCATIE);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    // Both parts are padded, or cut, to the width of their table field, so that they can be
    // compared with the padded fields of the record below.
    const QString key[2] = { auction.leftJustified(t.FieldSize(1), QLatin1Char(' '), true),
        location.leftJustified(t.FieldSize(2), QLatin1Char(' '), true) };
    // The record found is also compared with the key, field by field, so the text is never taken
    // from another auction or location.
    if (!t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) || PaddedField(t, 1) != key[0]
        || PaddedField(t, 2) != key[1]) {
        return QString();
    }
    return TrimRightSpaces(PaddedField(t, 6));
}

} // namespace

// The day itself counts as "from". A letter without a valid delivery date counts as before it and
// so keeps the "BLW" code and an auction group without "B".
bool DeliveredFromNaaldwijkDate(const TAanvoerbrief &letter)
{
    return letter.DeliveryDate.isValid() && letter.DeliveryDate >= QDate(2014, 6, 30);
}

// The first match wins, and the auction is tested before the location letter: a mediation letter
// for "VBA   " with location "N" gives "VBA", not "NLD". Auction codes are compared with their
// padding to six characters. Only the FH header passes fhVrmFamily as true; in the VON layout a
// letter for "VRM   " falls through to its location letter. With no match the code stays empty.
QString DeliveryNoteDestinationCode(
    const TAanvoerbrief &letter, bool fhVrmFamily, const QString &deliveryLocationCode)
{
    const bool brokered = letter.IsMediation || letter.IsBox;
    QString code;
    if (fhVrmFamily && letter.DestAuction == QLatin1String("VRM   ")) {
        code = u"VRM"_s;
    } else if (letter.DestAuction == QLatin1String("VBA   ") && brokered) {
        code = u"VBA"_s;
    } else if (letter.DestAuction == QLatin1String("VON   ") && brokered) {
        code = u"VON"_s;
    } else if (letter.DestLocation == QLatin1String("N")) {
        code = u"NLD"_s;
    } else if (letter.DestLocation == QLatin1String("B")) {
        // Only clock and direct letters move to "NLD" from the date on; a mediation letter for
        // location "B" stays "BLW" whatever its date.
        code = (letter.IsClock || letter.IsDirect) && DeliveredFromNaaldwijkDate(letter) ? u"NLD"_s
                                                                                         : u"BLW"_s;
    } else if (letter.DestLocation == QLatin1String("R")) {
        code = u"RBG"_s;
    } else if (letter.DestLocation == QLatin1String("E")) {
        code = u"ELD"_s;
    } else if (letter.DestLocation == QLatin1String("Z")) {
        code = u"ZON"_s;
    } else if (letter.DestLocation == QLatin1String("K")) {
        code = u"BSKP"_s;
    }
    // Tested last because it overrules every code above. The text may stand anywhere in the
    // location code and in either case, so "Thuis 2" matches as well.
    if (deliveryLocationCode.toUpper().contains(QLatin1String("THUIS"))) {
        code = u"THUIS"_s;
    }
    return code;
}

// Values 63 and 64 lie outside this range: the FH and VON headers put both themselves for each
// letter, the VBA header puts neither. The sender values 55 to 62 are wiped too, so a header
// function has to run again after this.
void ClearLetterValues(TPrgWrds &values)
{
    for (int n = 1; n <= 62; ++n) {
        values.Put(n, QString());
    }
}

// Shared by the three header functions. A supplier relation, when given, replaces the company as
// the sender; one of only blanks counts as not given. The admin number in 62 comes from the
// sources in both cases, not from the address record.
void FillSenderValues(TPrgWrds &values, const TLetterValueSources &sources)
{
    QString name, address, postcode, city, telephone, fax, email;
    if (!sources.SupplierRelation.trimmed().isEmpty()) {
        TRelationAddressRecord record;
        GetRelationDeliveryNoteAddressRecord(sources.Relations, sources.SupplierRelation, record);
        name = record.name;
        address = record.address;
        postcode = record.postcode;
        city = record.city;
        telephone = record.telephone;
        fax = record.fax;
        email = record.email;
    } else {
        TNawRecord record;
        GetCompanyAddressRecord(sources.Companies, sources.CompanyNumber, record);
        name = record.name;
        address = record.address;
        postcode = record.postcode;
        city = record.city;
        telephone = record.telephone;
        fax = record.fax;
        email = record.email;
    }
    values.Put(55, name);
    values.Put(56, address);
    values.Put(57, postcode);
    values.Put(58, city);
    values.Put(59, telephone);
    values.Put(60, fax);
    values.Put(61, email);
    values.Put(62, sources.AdminNumber);
}

// The letter is not const here: for a direct letter on a "P" line the function stores the letter's
// own number in BelongsTo, and a call for another kind of line prints what it finds there.
void FillHeaderValuesFH(TPrgWrds &values, TAanvoerbrief &letter, const TDbfTb &orderLine,
    const TLetterValueSources &sources)
{
    FillSenderValues(values, sources);
    // Put even when empty, because ClearLetterValues does not reach 63. IsKbk wins when both flags
    // are set.
    values.Put(63, letter.IsKbk ? u"BV"_s : letter.IsBx7Bb7 ? u"SV"_s : QString());
    values.Put(38, letter.LetterNumber);
    values.Put(42, letter.Bradopbr ? u"J"_s : u"N"_s);
    // A letter with an LDC relation leaves 1, 7 and 8 as they were. Otherwise all three are put in
    // each branch, so no count of another cart type remains: type "002" with 2 carts and 10
    // shelves gives an empty 1, "2" in 7 and "10" in 8.
    if (!letter.HasLdcRelation) {
        if (letter.CartType == QLatin1String("001")) {
            values.Put(1, Count(letter.Shelves));
            values.Put(7, QString());
            values.Put(8, QString());
        } else if (letter.CartType == QLatin1String("002")
            || letter.CartType == QLatin1String("006")) {
            values.Put(1, QString());
            values.Put(7, Count(letter.CartCount));
            values.Put(8, Count(letter.Shelves));
        } else {
            values.Put(1, QString());
            values.Put(7, QString());
            values.Put(8, QString());
        }
    }
    const bool group = IsGroupBatch(letter);
    const bool noMainLetter = letter.MainLetterNumber.trimmed().isEmpty();
    // A group letter without a main letter number is itself the main letter, so its own number is
    // printed as that of the group.
    if (group) {
        values.Put(2, noMainLetter ? letter.LetterNumber : letter.MainLetterNumber);
        if (IsShelfCartType(letter.CartType)) {
            values.Put(3, Count(letter.GroupCarts));
            values.Put(4, Count(letter.GroupPackages));
            values.Put(5, Count(letter.GroupShelves));
        }
    }
    values.Put(6,
        AuctionCentreLetterText(sources.AuctionCentres, letter.DestAuction, letter.DestLocation));
    // The KS group counts as brokered here and in the VON header, but not in the VBA functions or
    // in DeliveryNoteDestinationCode.
    const bool brokered = letter.IsMediation || letter.IsBox || letter.IsKsGroup;
    if (brokered && !letter.Buyer.trimmed().isEmpty()) {
        values.Put(9, GetRelationName(sources.Relations, letter.Buyer));
        values.Put(10,
            TrimLeftSpaces(GetRelationAdminNumber(
                sources.Relations, letter.Buyer, sources.AuctionCode, false)));
        values.Put(37, IsRelationField66Set(sources.Relations, letter.Buyer) ? u"J"_s : u"N"_s);
    }
    if (brokered && !letter.DeliveryLocation.trimmed().isEmpty()) {
        values.Put(11,
            GetDeliveryLocationDescription(
                sources.DeliveryLocations, letter.Buyer, letter.DeliveryLocation));
    }
    values.Put(12, GetRelationName(sources.Relations, letter.Transporter1));
    values.Put(13, GetRelationName(sources.Relations, letter.Transporter2));
    if (letter.GroupSequence > 0) {
        values.Put(31, Count(letter.GroupSequence));
    }
    // Takes back the sequence put just above: for a group letter it belongs in value 17, so 31
    // shows it only for letters outside a group.
    if (group) {
        values.Put(31, QString());
    }

    const QString lineKind = DeliveryNoteValuesLineField(orderLine, order_line_fields::kKind).trimmed();
    QString kind;
    // The order decides when several flags are set: a mediation letter in a group prints "FHC" and
    // gets no group text or suffix.
    if (letter.IsKsGroup) {
        kind = u"KS"_s;
    } else if (letter.IsBbmGroup) {
        kind = u"FHCM"_s;
    } else if (letter.IsIbGroup) {
        kind = u"IB"_s;
    } else if (letter.IsMediation || letter.IsBox) {
        kind = u"FHC"_s;
    } else if (group) {
        if (letter.IsDirect && lineKind == QLatin1String("L")) {
            kind = u"GPD"_s;
        } else {
            kind = letter.GroupBatch ? u"GP"_s : u"GP+"_s;
        }
        // "/M" marks the main letter, "/V" a letter that refers to one. A GroupBatchPlus letter
        // with a main letter number prints "GP+/V"; a direct main letter on an "L" line prints
        // "GPD/M".
        kind += noMainLetter ? u"/M"_s : u"/V"_s;
    }
    values.Put(14, kind);

    // Value 17 has three sources, and the last one that applies wins: the group sequence, then the
    // letter's cart number with package switch 21, then the cart number of the filter. With the
    // switch on, a blank cart number still goes in, so the group sequence does not come back as a
    // substitute.
    const bool cartNumbers = IsPackageSwitchOn(sources.PackageSettings, 21);
    if (group && letter.GroupSequence > 0 && !cartNumbers) {
        values.Put(17, QString::number(letter.GroupSequence));
    }
    if (cartNumbers) {
        values.Put(17, TrimLeftSpaces(letter.CartNumber));
    }
    if (!sources.FilterCartNumber.trimmed().isEmpty()) {
        values.Put(17, TrimLeftSpaces(sources.FilterCartNumber));
    }

    const QString locationCode
        = GetDeliveryLocationCode(sources.DeliveryLocations, letter.Buyer, letter.DeliveryLocation);
    values.Put(15, DeliveryNoteDestinationCode(letter, true, locationCode));

    const QString auctionGroup = TrimBoth(DeliveryNoteValuesLineField(orderLine, order_line_fields::kAuctionGroup));
    // From the date on, the destination code of clock and direct letters for location "B" is
    // "NLD", so this prefix keeps the location visible: auction group "12" prints as "B12". The
    // other kinds of letter do not use it.
    const QString prefix
        = letter.DestLocation == QLatin1String("B") && DeliveredFromNaaldwijkDate(letter)
        ? u"B"_s
        : QString();
    if (letter.IsClock) {
        values.Put(16, prefix + auctionGroup);
    } else if (letter.IsDirect) {
        values.Put(16, prefix + auctionGroup);
        if (!letter.LetterNumber.trimmed().isEmpty()) {
            // Ties two letters together. The one on the "P" line names the next letter number and
            // keeps its own in BelongsTo; the other then points back with it. After letter 000123
            // on a "P" line, a letter that has that BelongsTo prints "HOORT BIJ: 000123". Without
            // a letter number there is nothing to refer to, and 43 is left alone.
            if (lineKind == QLatin1String("P")) {
                values.Put(43,
                    u"HOORT BIJ: "_s
                        + GetNextDeliveryNoteNumber(
                            sources.LetterTypes, u"FH    "_s, sources.LetterTypeCode));
                letter.BelongsTo = letter.LetterNumber;
            } else if (!letter.BelongsTo.trimmed().isEmpty()) {
                values.Put(43, u"HOORT BIJ: "_s + letter.BelongsTo);
            }
        }
    } else if (letter.IsBox) {
        values.Put(16, u"BLO"_s);
    } else if (letter.IsMediation || letter.IsKsGroup) {
        values.Put(16, u"LOG"_s);
    }
    if ((letter.IsBox || letter.IsMediation || letter.IsKsGroup)
        && letter.DestAuction == QLatin1String("VRM   ")) {
        values.Put(34, u"B"_s);
    }
    // A letter that has no number yet prints a fixed text in its place.
    values.Put(35, letter.LetterNumber.trimmed().isEmpty() ? u"Brf-Nr"_s : letter.LetterNumber);
    const QString cartId = TrimLeftSpaces(letter.CartId);
    // The length is measured without leading blanks, but the ID is printed with them. An ID of
    // five characters or fewer is left out: "  1234" counts as four and prints empty.
    values.Put(36, cartId.size() > 5 ? letter.CartId : QString());
    // The line function puts the supplier of batch n in 49 + n. Emptied here, so a letter with two
    // batches does not show the third supplier of the letter before it.
    for (int n = 50; n <= 54; ++n) {
        values.Put(n, QString());
    }
    values.Put(64, letter.PlantPassport);
}

// The batch number starts at 1. The result is always 2 here and in FillLineValuesVON; only
// FillLineValuesVBA chooses it from the letter.
int FillLineValuesFH(TPrgWrds &values, const TAanvoerbrief &letter, int batch,
    const TDbfTb &orderLine, const TLetterValueSources &sources)
{
    const TAanvoerbriefBatch &b = letter.Batch(batch);
    values.Put(18, Count(b.Sequence));
    // The letters run from A to E and start again: sequence 1 gives "A", 5 gives "E", 6 gives "A".
    // The extra + 5 and % 5 keep the remainder from going negative, so sequence 0 gives "E" and
    // not a character before "A".
    values.Put(40, QString(QChar(QLatin1Char('A').unicode() + ((b.Sequence - 1) % 5 + 5) % 5)));
    values.Put(19, Count(b.Packages));
    const QString product = StoredProductNumber(DeliveryNoteValuesLineField(orderLine, order_line_fields::kProduct));
    const QString vbn = GetProductVbnCode(sources.Products, product);
    values.Put(20, vbn);
    // The VBN code gives the four sort codes, and those codes choose which sort values of the
    // order line are read, so the lookups must stay in this order. The flags are not used here.
    std::array<QString, 4> flags, codes;
    GetVbnProductSortCodes(sources.VbnSortCodes, nullptr, vbn, flags, codes);
    TOrderLineSortValues sorts;
    GetOrderLineSortValues(sources.OrderSorts, DeliveryNoteValuesLineField(orderLine, order_line_fields::kOrderKey),
        DeliveryNoteValuesLineField(orderLine, order_line_fields::kLineNumber), sorts, codes);
    for (int k = 0; k < 4; ++k) {
        values.Put(21 + k, SortValue(sorts.values[std::size_t(k)]));
    }
    values.Put(25, SortValue(sorts.k01));
    values.Put(26, SortValue(sorts.k02));
    values.Put(27, SortValue(TrimBoth(sorts.p01)));
    values.Put(28, SortValue(TrimBoth(sorts.p02)));
    values.Put(29, SortValue(TrimBoth(sorts.p03)));
    values.Put(33, sorts.inf);
    // The units of the whole batch: 10 units per package and 12 packages print "120".
    values.Put(32,
        Count(TextToFloat(DeliveryNoteValuesLineField(orderLine, order_line_fields::kUnitsPerPackage)) * b.Packages));
    // Batches 1 to 5 land in 50 to 54, the values the header has emptied.
    values.Put(49 + batch, GetRelationSearchCode(sources.Relations, b.Supplier));
    return 2;
}

namespace {

// A number without leading blanks, padded with "0" on the left to the
// width; a longer one keeps its first characters.
QString ZeroPadded(const QString &text, int width)
{
    // Only leading blanks are removed; trailing ones count towards the width. At width 6, " 123"
    // gives "000123", "1234567" gives "123456" and an empty text gives "000000".
    const QString trimmed = TrimLeftSpaces(text);
    return trimmed.size() >= width ? trimmed.left(width)
                                   : trimmed.rightJustified(width, QLatin1Char('0'));
}

// The sort values of a batch's line for the four codes of its VBN product.
TOrderLineSortValues LineSorts(
    const TDbfTb &orderLine, const TLetterValueSources &sources, QString *vbnCode)
{
    const QString product = StoredProductNumber(DeliveryNoteValuesLineField(orderLine, order_line_fields::kProduct));
    const QString vbn = GetProductVbnCode(sources.Products, product);
    // The code is handed back so that a caller that prints it does not have to look it up again; a
    // caller may pass null.
    if (vbnCode != nullptr) {
        *vbnCode = vbn;
    }
    std::array<QString, 4> flags, codes;
    GetVbnProductSortCodes(sources.VbnSortCodes, nullptr, vbn, flags, codes);
    TOrderLineSortValues sorts;
    GetOrderLineSortValues(sources.OrderSorts, DeliveryNoteValuesLineField(orderLine, order_line_fields::kOrderKey),
        DeliveryNoteValuesLineField(orderLine, order_line_fields::kLineNumber), sorts, codes);
    return sorts;
}

} // namespace

// Unlike the FH header, this one leaves the letter unchanged. Its value numbers differ as well:
// the group totals, for instance, are in 43 to 45 and not in 3 to 5.
void FillHeaderValuesVON(
    TPrgWrds &values, const TAanvoerbrief &letter, const TLetterValueSources &sources)
{
    FillSenderValues(values, sources);
    values.Put(63, letter.Bradopbr ? u"J"_s : u"N"_s);
    const QString letterNumber = ZeroPadded(letter.LetterNumber, 6);
    // Always eleven characters, five of the admin number and six of the letter number: "123" and
    // "4567" give "00123004567". A blank letter number prints as zeros here, not as the fixed text
    // of the FH layout.
    values.Put(35, ZeroPadded(sources.AdminNumber, 5) + letterNumber);
    values.Put(38, letterNumber);
    const bool group = IsGroupBatch(letter);
    // Empty for the main letter itself; value 42 below is the one that falls back to the letter's
    // own number.
    values.Put(2, group ? letter.MainLetterNumber : QString());
    values.Put(6,
        AuctionCentreLetterText(sources.AuctionCentres, letter.DestAuction, letter.DestLocation));
    // The cart branches below each fill only some of these, and with an LDC relation none, so they
    // are emptied first. This also covers 64, which ClearLetterValues leaves alone.
    for (int n : { 1, 3, 7, 8, 46, 64 }) {
        values.Put(n, QString());
    }
    if (!letter.HasLdcRelation) {
        values.Put(46, letter.CartType);
        if (letter.CartType == QLatin1String("001")) {
            if (IsPackageSwitchOn(sources.PackageSettings, 33)) {
                values.Put(64, letter.CartId);
            }
            values.Put(1, Count(letter.Shelves));
            values.Put(3, Count(letter.CartCount));
        } else if (letter.CartType == QLatin1String("002")
            || letter.CartType == QLatin1String("006")) {
            values.Put(7, Count(letter.CartCount));
            values.Put(8, Count(letter.Shelves));
        }
    }
    // The main letter falls back to its own number, so all letters of a group can show the same
    // number in 42.
    if (group) {
        values.Put(42,
            letter.MainLetterNumber.trimmed().isEmpty() ? letter.LetterNumber
                                                        : letter.MainLetterNumber);
        if (IsShelfCartType(letter.CartType)) {
            values.Put(43, Count(letter.GroupCarts));
            values.Put(44, Count(letter.GroupPackages));
            values.Put(45, Count(letter.GroupShelves));
        }
    }
    const bool brokered = letter.IsMediation || letter.IsBox || letter.IsKsGroup;
    if (brokered && !letter.Buyer.trimmed().isEmpty()) {
        values.Put(9, GetRelationName(sources.Relations, letter.Buyer));
        // The buyer's number is looked up for the fixed auction "VON   ", not for the auction in
        // the sources as in the FH header.
        values.Put(10,
            TrimLeftSpaces(
                GetRelationAdminNumber(sources.Relations, letter.Buyer, u"VON   "_s, false)));
        values.Put(4, IsRelationField66Set(sources.Relations, letter.Buyer) ? u"J"_s : u"N"_s);
    }
    if (brokered && !letter.DeliveryLocation.trimmed().isEmpty()) {
        values.Put(11,
            GetDeliveryLocationDescription(
                sources.DeliveryLocations, letter.Buyer, letter.DeliveryLocation));
    }
    if (!letter.Transporter1.trimmed().isEmpty()) {
        values.Put(12, GetRelationName(sources.Relations, letter.Transporter1));
    }
    if (!letter.Transporter2.trimmed().isEmpty()) {
        values.Put(13, GetRelationName(sources.Relations, letter.Transporter2));
    }
    const QString locationCode
        = GetDeliveryLocationCode(sources.DeliveryLocations, letter.Buyer, letter.DeliveryLocation);
    values.Put(15, DeliveryNoteDestinationCode(letter, false, locationCode));
    QString kind;
    // The clock comes first here, and the two group flags last: a clock letter in a group prints
    // "KLOK", a box letter in a group "BOX".
    if (letter.IsClock) {
        kind = u"KLOK"_s;
    } else if (letter.IsKsGroup) {
        kind = u"KS"_s;
    } else if (letter.IsBbmGroup) {
        kind = u"BBM"_s;
    } else if (letter.IsIbGroup) {
        kind = u"IB"_s;
    } else if (letter.IsPdm) {
        kind = u"PDM"_s;
    } else if (letter.IsMediation) {
        kind = u"BB"_s;
    } else if (letter.IsBox) {
        kind = u"BOX"_s;
    } else if (letter.GroupBatch) {
        kind = u"GP"_s;
    } else if (letter.GroupBatchPlus) {
        kind = u"GP+"_s;
    }
    values.Put(14, kind);

    struct TCartText {
        const char *type;
        const char *name;
        const char *shelves;
        const char *deposit;
    };
    // A null means that the cart type has no shelf count or deposit text, and 48 and 49 then stay
    // empty.
    static const TCartText kCarts[] = {
        { "001", "Stapelwagen", "19", "Legbord (statiegeld)" },
        { "002", "Deense container", "11", "Deense container bled" },
        { "003", "Euro container", nullptr, nullptr },
        { "004", "Pallet", nullptr, nullptr },
        { "005", "Euro pallet", nullptr, nullptr },
        { "006", "Verhoogde Deense container", nullptr, nullptr },
        { "999", "Niet gespecificeerd", nullptr, nullptr },
    };
    // A cart type that is not in the table leaves these three empty.
    for (int n : { 47, 48, 49 }) {
        values.Put(n, QString());
    }
    for (const TCartText &cart : kCarts) {
        if (letter.CartType != QLatin1String(cart.type)) {
            continue;
        }
        // With an LDC relation only the cart name is held back; the shelf count and the deposit
        // text are still printed.
        if (!letter.HasLdcRelation) {
            values.Put(47, QString::fromLatin1(cart.name));
        }
        if (cart.shelves != nullptr) {
            values.Put(48, QString::fromLatin1(cart.shelves));
            values.Put(49, QString::fromLatin1(cart.deposit));
        }
    }
}

int FillLineValuesVON(TPrgWrds &values, const TAanvoerbrief &letter, int batch,
    const TDbfTb &orderLine, const TLetterValueSources &sources)
{
    const TAanvoerbriefBatch &b = letter.Batch(batch);
    // Character 64 comes just before "A", so sequence 1 gives "A" and 2 gives "B". There is no
    // return to "A" after five as in the FH layout: sequence 6 gives "F".
    values.Put(18, QString(QChar(64 + b.Sequence)));
    values.Put(19, Count(b.Packages));
    QString vbn;
    const TOrderLineSortValues sorts = LineSorts(orderLine, sources, &vbn);
    values.Put(20, vbn);
    for (int k = 0; k < 4; ++k) {
        values.Put(21 + k, SortValue(sorts.values[std::size_t(k)]));
    }
    // The K and P sorts keep their leading zeros in this layout; only the four product sorts above
    // lose them.
    values.Put(25, sorts.k01);
    values.Put(26, sorts.k02);
    values.Put(27, TrimBoth(sorts.p01));
    values.Put(28, TrimBoth(sorts.p02));
    values.Put(29, TrimBoth(sorts.p03));
    values.Put(33, sorts.inf);
    const QString product = StoredProductNumber(DeliveryNoteValuesLineField(orderLine, order_line_fields::kProduct));
    values.Put(34,
        GetProductField4(sources.Products, product).trimmed() == QLatin1String("S") ? u"SNY"_s
                                                                                    : u"PL"_s);
    return 2;
}

namespace {

// The part of the letter number the Vleuten letters print: the last five
// of six digits, else the first five, padded with "0" to five.
QString VbaLetterPart(const QString &letterNumber)
{
    // "123456" gives "23456", "1234567" gives "12345" and "42" gives "00042". The first digit of a
    // six-digit number is lost, so "123456" and "223456" print the same part.
    const QString trimmed = letterNumber.trimmed();
    const QString part = trimmed.size() == 6 ? trimmed.mid(1, 5) : trimmed.left(5);
    return part.rightJustified(5, QLatin1Char('0'));
}

// Besides the text "SNY" or "PL", this decides the cart count in value 8 and the result of
// FillLineValuesVBA.
bool IsSingleStem(const TDbfTb &orderLine, const TLetterValueSources &sources)
{
    const QString product = StoredProductNumber(DeliveryNoteValuesLineField(orderLine, order_line_fields::kProduct));
    return GetProductField4(sources.Products, product).trimmed() == QLatin1String("S");
}

} // namespace

// Builds the kind text in value 34 in steps, reading it back on the way, and FillLineValuesVBA
// uses the result. Value 34 must therefore be empty at the start: a clock letter puts nothing in
// it before the group step.
void FillHeaderValuesVBA(TPrgWrds &values, const TAanvoerbrief &letter, const TDbfTb &orderLine,
    const TLetterValueSources &sources)
{
    values.Put(46, letter.Bradopbr ? u"J"_s : u"N"_s);
    FillSenderValues(values, sources);
    const QString letterPart = VbaLetterPart(letter.LetterNumber);
    values.Put(1, letterPart);
    // One digit, six of the admin number and five of the letter make twelve, the digits an EAN-13
    // code has before its check digit: "1234" and "00042" give "200123400042".
    values.Put(44, Ean13BarcodeText(u"2"_s + ZeroPadded(sources.AdminNumber, 6) + letterPart));
    const bool brokered = letter.IsMediation || letter.IsBox;
    const bool group = IsGroupBatch(letter);
    const bool noMainLetter = letter.MainLetterNumber.trimmed().isEmpty();
    values.Put(2, brokered ? u"FHC"_s : QString());
    if (group) {
        values.Put(3, letter.MainLetterNumber);
    }
    // The test for both flags has to come first, or a letter that is both would print as box only.
    // Value 36 is put only for brokered letters.
    if (letter.IsMediation && letter.IsBox) {
        values.Put(34, u"FHC"_s);
        values.Put(36, u"FHC"_s);
    } else if (letter.IsBox) {
        values.Put(34, u"BLO"_s);
        values.Put(36, u"BLO"_s);
    } else if (letter.IsMediation) {
        values.Put(34, u"FHC"_s);
        values.Put(36, u"LOG"_s);
    } else if (letter.IsDirect) {
        values.Put(34, letter.DirectKind);
    }
    if (brokered) {
        values.Put(27, GetRelationAdminNumberVBA(sources.Relations, letter.Buyer, false));
        const QString name = GetRelationName(sources.Relations, letter.Buyer);
        // The name is spread over two values of 24 characters: one of 30 gives 24 and 6. What
        // comes after the 48th character is not printed.
        values.Put(28, name.left(24));
        values.Put(37, name.mid(24, 24));
        values.Put(43, IsRelationField66Set(sources.Relations, letter.Buyer) ? u"J"_s : u"N"_s);
    }
    if (letter.DestLocation == QLatin1String("V")) {
        values.Put(29, u"VLEUTEN"_s);
    }
    // A direct letter of kind "LV " is handled as one with carts whatever its cart type.
    if (letter.CartType == QLatin1String("002") || letter.CartType == QLatin1String("006")
        || (letter.IsDirect && letter.DirectKind == QLatin1String("LV "))) {
        // The first letter of a group carries the totals, the others one cart with their own
        // shelves. In a group of 3 carts and 30 shelves, letter 1 prints 3 and 30, and letter 2
        // prints 1 and its own shelf count.
        if (!group) {
            values.Put(23, Count(letter.CartCount));
            values.Put(24, Count(letter.Shelves));
        } else if (letter.GroupSequence == 1) {
            values.Put(23, Count(letter.GroupCarts));
            values.Put(24, Count(letter.GroupShelves));
        } else {
            values.Put(23, u"1"_s);
            values.Put(24, Count(letter.Shelves));
        }
        if (!letter.LdcRelation.trimmed().isEmpty()) {
            values.Put(25,
                TrimLeftSpaces(
                    GetRelationAdminNumberVBA(sources.Relations, letter.LdcRelation, false)));
            values.Put(26, GetRelationName(sources.Relations, letter.LdcRelation));
        }
    } else if (letter.CartType == QLatin1String("001")) {
        // Only the main letter prints the shelves of the whole group.
        values.Put(24, Count(group && noMainLetter ? letter.GroupShelves : letter.Shelves));
    }
    if (group && letter.GroupSequence == 1 && brokered && letter.LdcRelation.trimmed().isEmpty()) {
        const double perCart
            = std::nearbyint(TextToFloat(DeliveryNoteValuesLineField(orderLine, order_line_fields::kPackagesPerLayer))
                * TextToFloat(DeliveryNoteValuesLineField(orderLine, order_line_fields::kLayersPerCart)));
        values.Put(21, Count(perCart));
        if (letter.CartType == QLatin1String("001") || letter.CartType == QLatin1String("002")) {
            // Splits the packages of the group into full carts (20) and the rest on the last cart
            // (22). With 30 per cart, 3 carts and 90 packages give 3 full carts and no rest; 80
            // packages give 2 full carts and a rest of 80 - 2 * 30 = 20.
            if (letter.GroupCarts * perCart == letter.GroupPackages) {
                values.Put(20, Count(letter.GroupCarts));
                values.Put(22, QString());
            } else {
                values.Put(22, Count(letter.GroupPackages - (letter.GroupCarts - 1) * perCart));
                values.Put(20, Count(letter.GroupCarts - 1));
            }
        }
    }
    // A clock letter in a group, which has no kind yet, becomes "GP"; a mediation letter goes from
    // "FHC" to "GP/FHC". A direct letter gets the mark only for kind "MV ", and behind the kind:
    // "MV (GP)".
    if (group && !letter.IsDirect) {
        const QString kind = values.Get(34);
        values.Put(34, kind.isEmpty() ? u"GP"_s : u"GP/"_s + kind);
        if (letter.GroupSequence > 1) {
            values.Put(35, u"GP: "_s + letter.MainLetterNumber);
        }
    } else if (group && letter.DirectKind == QLatin1String("MV ")) {
        values.Put(34, values.Get(34) + u"(GP)"_s);
    }
    values.Put(40, GetRelationName(sources.Relations, letter.Transporter1));
    values.Put(41,
        GetDeliveryLocationDescription(
            sources.DeliveryLocations, letter.Buyer, letter.DeliveryLocation));
    // A copy of the finished kind, so it must come after the group steps above.
    values.Put(42, values.Get(34));
    const bool cartNumbers = IsPackageSwitchOn(sources.PackageSettings, 21);
    if (group && letter.GroupSequence > 0 && !cartNumbers) {
        values.Put(61, QString::number(letter.GroupSequence));
    }
    if (cartNumbers) {
        values.Put(61, letter.CartNumber);
    }
    if (!sources.FilterCartNumber.trimmed().isEmpty()) {
        values.Put(61, sources.FilterCartNumber);
    }
}

// Needs the header values of the same letter, because it reads 34. Value 35 is put again for each
// batch, over what the header left there.
int FillLineValuesVBA(TPrgWrds &values, const TAanvoerbrief &letter, int batch,
    const TDbfTb &orderLine, const TLetterValueSources &sources)
{
    const TAanvoerbriefBatch &b = letter.Batch(batch);
    const bool singleStem = IsSingleStem(orderLine, sources);
    const bool brokered = letter.IsMediation || letter.IsBox;
    const bool group = IsGroupBatch(letter);
    const bool noMainLetter = letter.MainLetterNumber.trimmed().isEmpty();
    QString kind = singleStem ? u"SNY"_s : u"PL"_s;
    values.Put(33, kind);
    // The kind is built in two steps, and the second can replace the first. A direct letter adds
    // its kind to "SNY" or "PL", but "LV " replaces the text with a reference to the main letter.
    if (letter.IsDirect) {
        if (letter.DirectKind == QLatin1String("LV ")) {
            kind = u"VV: "_s + letter.MainLetterNumber;
        } else {
            kind += u", "_s + letter.DirectKind;
        }
    }
    // A main letter adds the header's kind, so a mediation group of single stems prints "SNY,
    // GP/FHC". A later letter of the group prints only the reference, such as "GP: 000123".
    if (brokered) {
        if (noMainLetter) {
            kind += u", "_s + values.Get(34);
        } else if (group) {
            kind = u"GP: "_s + letter.MainLetterNumber;
        }
    } else if (group
        && (letter.DirectKind.trimmed().isEmpty() || letter.DirectKind == QLatin1String("MV "))) {
        if (letter.GroupSequence == 1) {
            kind += u", GP"_s;
        } else {
            kind = u"GP: "_s + letter.MainLetterNumber;
        }
    }
    values.Put(35, kind);

    QString vbn;
    const TOrderLineSortValues sorts = LineSorts(orderLine, sources, &vbn);
    values.Put(9, vbn);
    for (int k = 0; k < 4; ++k) {
        values.Put(10 + k, SortValue(sorts.values[std::size_t(k)]));
    }
    values.Put(15, SortValue(sorts.k01));
    values.Put(16, SortValue(sorts.k02));
    values.Put(17, SortValue(TrimBoth(sorts.p01)));
    values.Put(18, SortValue(TrimBoth(sorts.p02)));
    values.Put(19, SortValue(TrimBoth(sorts.p03)));
    values.Put(4, sorts.s65);

    values.Put(8, QString());
    // The cart count belongs to the whole letter, so only the first batch prints it; value 8 was
    // emptied above to keep it off the next lines. A clock letter outside a group whose product is
    // not single stem prints a fixed "1".
    if (batch == 1 && (letter.IsClock || letter.IsDirect) && IsShelfCartType(letter.CartType)) {
        if (group) {
            values.Put(8, Count(letter.GroupCarts));
        } else if (!singleStem && letter.IsClock) {
            values.Put(8, u"1"_s);
        } else {
            values.Put(8, Count(letter.CartCount));
        }
    }
    // Here the packages of the whole group replace those of the batch. With Grouped set this holds
    // for mediation and box main letters, without it for mediation only. If the group has 80
    // packages and this batch 30, the line prints 80.
    const bool groupTotal = letter.Grouped ? brokered && noMainLetter && group
                                           : letter.IsMediation && noMainLetter && group;
    values.Put(38, Count(groupTotal ? letter.GroupPackages : b.Packages));
    // This header does not empty 50 to 54 as the FH header does, so suppliers of an earlier letter
    // go away only through ClearLetterValues.
    values.Put(49 + batch, GetRelationSearchCode(sources.Relations, b.Supplier));

    // For products that are not single stem, direct is tested before brokered, so a direct
    // mediation letter gives 2 or 7, never 8. A clock letter gives 7 in a group and 2 outside one.
    if (!singleStem) {
        if (letter.IsDirect) {
            return letter.DirectKind == QLatin1String("LV ") ? 2 : 7;
        }
        if (brokered) {
            return 8;
        }
        return group ? 7 : 2;
    }
    // For single stems the direct flag plays no part. In a group that is not brokered the first
    // letter gives 9 and the others 6; all other letters give 8.
    if (!group || brokered) {
        return 8;
    }
    return letter.GroupSequence == 1 ? 9 : 6;
}
