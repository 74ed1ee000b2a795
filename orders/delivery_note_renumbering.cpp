/*
 * Rewrites delivery-note numbers on printed order lines and carts, and derives cart loading and
 * trip loads from stored order lines. The three entry points do not call each other; they share
 * the right-aligned key format and the two key definitions. Renumbering goes through the lines
 * first and the carts second, testing each order against the auction. Cart loading reads the order
 * header once and then hands one filled record per line to GenerateCartLoading. The trip
 * correction applies a difference to the stored loads, so it must run once per change of cart
 * type.
 */
#include "orders/delivery_note_renumbering.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/auctions.h"
#include "masters/company.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/order_routines.h"
#include "orders/trips.h"

using table_use::PaddedField;
using table_use::TTableUse;
namespace of = order_fields;
namespace lf = order_line_fields;
namespace cf = cart_fields;

namespace {

const TKeyFields kRenumberingOrderKey { 2, of::kCompany, of::kOrderNumber };
const TKeyFields kRenumberingLineKey { 2, lf::kOrderKey, lf::kLineNumber };

// Values are compared below with the full-width text of PaddedField, so a number must first be
// padded on the left to the width of its own field. With a width of 8, "123" becomes five spaces
// and "123".
QString RightIn(const TDbfTb &table, int field, const QString &value)
{
    return PadLeft(value.trimmed(), std::uint16_t(table.FieldSize(field)), QLatin1Char(' '));
}

// Compares the first three characters only, so a method with a longer text after "BX1" still
// counts; "BX9" does not.
bool RenumberingIsBoxSalesMethod(const QString &method)
{
    static const QStringList box { QStringLiteral("BOX"), QStringLiteral("BX1"),
        QStringLiteral("BX2"), QStringLiteral("BX3"), QStringLiteral("BX4"), QStringLiteral("BX5"),
        QStringLiteral("BX6"), QStringLiteral("BX7"), QStringLiteral("BX8") };
    return box.contains(method.left(3));
}

} // namespace

// Opens its own tables and changes nothing when one of them is missing. The result speaks of order
// lines alone: it stays false when only carts were changed.
bool RenumberDeliveryNoteLines(QObject *window, const QString &oldNumber, const QString &newNumber,
    const QString &auctionCode, const QString &force)
{
    TDbList list;
    if (!OpenDbfTbls(
            window, { TableIdORDER, TableIdORDREG, TableIdKARBEL, TableIdLOCATIE }, false, list)) {
        return false;
    }
    TDbfTb *orders = list.GetTable(TableIdORDER);
    TDbfTb *lines = list.GetTable(TableIdORDREG);
    TDbfTb *carts = list.GetTable(TableIdKARBEL);
    TDbfTb *centres = list.GetTable(TableIdLOCATIE);
    if (orders == nullptr || lines == nullptr || carts == nullptr || centres == nullptr) {
        return false;
    }
    orders->SetIndexNr(1);
    const bool forced = force.trimmed() == QLatin1String("J");
    const QString company
        = PadLeft(CurrentCompanyNumber.trimmed(), of::kCompanyWidth, QLatin1Char(' '));
    const QString oldLetter = RightIn(*lines, lf::kLetterNumber, oldNumber);
    const QString newLetter = RightIn(*lines, lf::kLetterNumber, newNumber);

    // Cuts the joined order key back into company and order number at their fixed widths, so the
    // key must come in untrimmed. It moves the cursor of the orders table and relies on index 1
    // set above. An order that is not found counts as not being at the auction.
    const auto orderAtAuction = [&](const QString &orderKey) {
        const QString key[2] = { orderKey.left(of::kCompanyWidth),
            orderKey.mid(of::kCompanyWidth, of::kOrderNumberWidth) };
        if (!orders->FindKeyFields(key, kRenumberingOrderKey)) {
            return false;
        }
        QString code;
        QString location;
        SplitAuctionKey(*centres, PaddedField(*orders, of::kAuctionCentre), code, location);
        return code.trimmed() == auctionCode.trimmed();
    };

    // The walk below follows the index on the letter number, the very field to be changed. Posting
    // a new number during the walk would move the line within that index and could upset the Next
    // step, so the keys are gathered first and the lines changed afterwards.
    QStringList kept;
    lines->SetIndexNr(order_line_indexes::kByLetter);
    const QString letterKey[2] = { oldLetter, QString() };
    lines->FindKeyFields(letterKey, TKeyFields { 2, lf::kLetterNumber, lf::kLetterVersion });
    // The loop compares the number and not the version, so the lines it meets are renumbered
    // whatever their version.
    for (; !lines->Eof() && PaddedField(*lines, lf::kLetterNumber) == oldLetter; lines->Next()) {
        const QString orderKey = PaddedField(*lines, lf::kOrderKey);
        const QString sent = PaddedField(*lines, lf::kSendStatus);
        if (orderKey.left(of::kCompanyWidth) == company
            && PaddedField(*lines, lf::kLetterPrinted) == QLatin1String("A")
            && (IsBlank(sent) || forced) && orderAtAuction(orderKey)) {
            // Order key and line number are joined at full width; the second loop cuts them apart
            // again at kOrderKeyWidth.
            kept.append(orderKey + PaddedField(*lines, lf::kLineNumber));
        }
    }
    bool renumbered = false;
    lines->SetIndexNr(1);
    for (const QString &entry : kept) {
        const QString key[2] = { entry.left(of::kOrderKeyWidth), entry.mid(of::kOrderKeyWidth) };
        if (lines->FindKeyFields(key, kRenumberingLineKey)) {
            lines->SetFieldAndPost(lf::kLetterNumber, newLetter);
            renumbered = true;
        }
    }

    // The numbers are padded again because the cart field has its own width, which need not be
    // that of the order line.
    const QString oldCart = RightIn(*carts, cf::kLetterNumber, oldNumber);
    const QString newCart = RightIn(*carts, cf::kLetterNumber, newNumber);
    carts->SetIndexNr(1);
    for (carts->First(); !carts->Eof(); carts->Next()) {
        const QString orderKey = PaddedField(*carts, cf::kOrderKey);
        if (IsBlank(orderKey) || !orderAtAuction(orderKey)) {
            continue;
        }
        const QString sent = PaddedField(*carts, cf::kSendStatus);
        const bool movable = PaddedField(*carts, cf::kCompany) == company
            && PaddedField(*carts, cf::kPrinted) == QLatin1String("A") && (IsBlank(sent) || forced);
        if (!movable) {
            continue;
        }
        // The own number and the main number are tested separately: a cart may carry the old
        // number in one of them or in both, and a field with another number keeps it.
        if (PaddedField(*carts, cf::kLetterNumber) == oldCart) {
            carts->SetFieldAndPost(cf::kLetterNumber, newCart);
        }
        if (PaddedField(*carts, cf::kMainLetter) == oldCart) {
            carts->SetFieldAndPost(cf::kMainLetter, newCart);
        }
    }
    return renumbered;
}

// Does nothing for an empty list or when a table is not available. Listed line numbers that the
// order does not have are skipped, and the others are still built.
void CreateCartLoadingForLines(TDbfTb *lines, TDbfTb *carts, TDbfTb *orders,
    const QStringList &lineNumbers, const QString &company, const QString &orderNumber,
    QObject *owner)
{
    if (lineNumbers.isEmpty()) {
        return;
    }
    TTableUse lineUse(owner, lines, TableIdORDREG);
    TTableUse cartUse(owner, carts, TableIdKARBEL);
    TTableUse orderUse(owner, orders, TableIdORDER);
    if (!lineUse || !cartUse || !orderUse) {
        return;
    }
    QString cartType;
    QString buyer;
    QString salesMethod;
    QString centre;
    ReadOrderHeaderBasics(
        orderUse.Table(), company, orderNumber, cartType, buyer, salesMethod, centre);
    // Fixed split of the centre text, kept when the centres table cannot be opened: "1234567"
    // gives code "123456" and location "7". Otherwise SplitAuctionKey gets the chance to replace
    // both.
    QString auctionCode = centre.left(6);
    QString location = centre.mid(6, 1);
    {
        TTableUse centres(owner, nullptr, TableIdLOCATIE);
        if (centres) {
            SplitAuctionKey(*centres.Table(), centre, auctionCode, location);
        }
    }
    // The order's own setting goes first; the company's flag is consulted only when that is blank.
    QString oneLetter = GetOrderField84(orderUse.Table(), company, orderNumber);
    if (IsBlank(oneLetter)) {
        QString flag68;
        QString flag69;
        QString flag103;
        GetCompanyOrderFlags(nullptr, CurrentCompanyNumber, flag68, flag69, flag103);
        oneLetter = flag68;
    }
    // Only a box sales method can turn the switch off, and only with "N"; a blank setting leaves
    // it on.
    const bool cartSwitch
        = RenumberingIsBoxSalesMethod(salesMethod) ? oneLetter.trimmed() != QLatin1String("N") : true;

    TDbfTb &l = *lineUse.Table();
    const QString orderKey = OrderKey(company, orderNumber);
    for (const QString &number : lineNumbers) {
        const QString key[2] = { orderKey, RightIn(l, lf::kLineNumber, number) };
        if (!l.FindKeyFields(key, kRenumberingLineKey)) {
            continue;
        }
        const auto value = [&](int field) { return TextToFloat(PaddedField(l, field)); };
        TCartLoadingLine line;
        line.company = company;
        line.cartLoadingSwitch = cartSwitch;
        line.auctionLocation = location;
        line.auctionCode = auctionCode;
        line.letterNumber = PaddedField(l, lf::kLetterNumber);
        line.firstCart = value(lf::kFirstCart);
        // With 8 packages per layer and 5 layers per cart, the start value is 4 and a cart holds
        // 40 packages.
        line.layersPerCartStart = value(lf::kLayersPerCart) - 1;
        line.packagesPerCart = value(lf::kPackagesPerLayer) * value(lf::kLayersPerCart);
        // A line without a number of carts is built as one cart.
        line.carts = IsZeroValue(value(lf::kCarts)) ? 1 : value(lf::kCarts);
        line.layers = value(lf::kLayers);
        line.packages = value(lf::kPackages);
        line.registrationCode = PaddedField(l, lf::kRegistrationCode);
        line.kind = PaddedField(l, lf::kKind);
        line.position = PaddedField(l, lf::kPosition);
        line.lineNumber = PaddedField(l, lf::kLineNumber);
        line.orderNumber = orderNumber;
        GenerateCartLoading(owner, cartUse.Table(), line);
    }
}

// Returns true without touching a trip when both cart types have the same factor. The order key
// must have its full stored width, since the loop compares it unpadded with the field.
bool AdjustTripLoadForCartType(QObject *, TDbfTb *lines, TDbfTb *trips, const QString &newCartType,
    const QString &oldCartType, const QString &tripDateYmd, const QString &orderKey)
{
    if (lines == nullptr || trips == nullptr) {
        return false;
    }
    const double oldFactor = PackagingLoadFactor(oldCartType);
    const double newFactor = PackagingLoadFactor(newCartType);
    if (SameValue4(oldFactor, newFactor)) {
        return true;
    }
    TIndexScope scope(*lines, 1);
    const QString key[1] = { orderKey };
    lines->FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    for (; !lines->Eof() && PaddedField(*lines, lf::kOrderKey) == orderKey; lines->Next()) {
        const QString trip = PaddedField(*lines, lf::kTrip);
        if (IsBlank(trip)) {
            continue;
        }
        const double carts = TextToFloat(PaddedField(*lines, lf::kCarts));
        // The load is read again for each line, so several lines on one trip add up. With factors
        // 1 and 2, a load of 10 and lines of 2 and 3 carts, it goes from 10 to 12 and then to 15.
        SetTripLoad(trips, tripDateYmd, trip,
            TripLoad(trips, tripDateYmd, trip) - carts * oldFactor + carts * newFactor);
    }
    return true;
}
