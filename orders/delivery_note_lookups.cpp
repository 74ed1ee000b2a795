/*
 * Finds order lines by letter number and version or by order, and adds up their pieces, carts and
 * layers. A letter walk starts with SeekLetter and runs as long as OnLetter holds; a walk through
 * an order runs as long as the order key stays the same. MatchDayStatementLine combines these: it
 * picks one line of a letter, lets the sum functions run over the same line table, and then finds
 * its line again because they have moved the record position. The results go out through reference
 * arguments, some of which are cleared first while others are added to.
 */
#include "orders/delivery_note_lookups.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/auctions.h"
#include "orders/order.h"
#include "orders/order_line_routines.h"

#include <cmath>

using table_use::PaddedField;
using table_use::TTableUse;
namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

const TKeyFields kOrderKey { 2, of::kCompany, of::kOrderNumber };
const TKeyFields kNoteLineKey { 2, lf::kOrderKey, lf::kLineNumber };
// Number first, then version: under the kByLetter index the lines of one letter lie together, so a
// walk can stop at the first line that differs.
const TKeyFields kLetterKey { 2, lf::kLetterNumber, lf::kLetterVersion };
const TKeyFields kPositionKey { 2, lf::kOrderKey, lf::kPosition };

// Gives a value the text form it has in the table, so that it can be searched and compared as
// text: right-aligned, "7" in a field six wide becomes five spaces and "7".
QString Fit(const TDbfTb &table, int field, const QString &value, bool right)
{
    const auto width = std::uint16_t(table.FieldSize(field));
    return right ? PadLeft(value.trimmed(), width, QLatin1Char(' '))
                 : PadRight(value, width, QLatin1Char(' ')).left(width);
}

void SplitCentre(TDbfTb *centres, const QString &combined, QString &code, QString &location)
{
    TTableUse use(nullptr, centres, TableIdLOCATIE);
    if (use) {
        SplitAuctionKey(*use.Table(), combined, code, location);
    } else {
        // Without the centre table the text is split by position: "ABCDEFG" gives code "ABCDEF"
        // and location "G".
        code = combined.left(6);
        location = combined.mid(6, 1);
    }
}

// Puts the table on the first line of the letter. The callers here ignore the result, because
// OnLetter tests the record before it is used.
bool SeekLetter(TDbfTb &lines, const QString &number, const QString &version)
{
    const QString key[2] = { Fit(lines, lf::kLetterNumber, number, true),
        Fit(lines, lf::kLetterVersion, version, true) };
    return lines.FindKeyFields(key, kLetterKey);
}

bool OnLetter(const TDbfTb &lines, const QString &number, const QString &version)
{
    return !lines.Eof()
        && PaddedField(lines, lf::kLetterNumber) == Fit(lines, lf::kLetterNumber, number, true)
        && PaddedField(lines, lf::kLetterVersion) == Fit(lines, lf::kLetterVersion, version, true);
}

double Pieces(const TDbfTb &lines)
{
    // 12 packages of 50 units give 600 pieces.
    return TextToFloat(PaddedField(lines, lf::kPackages))
        * TextToFloat(PaddedField(lines, lf::kUnitsPerPackage));
}

bool IsLot(const QString &kind)
{
    return kind.trimmed() == QLatin1String("P") || kind.trimmed() == QLatin1String("L");
}

} // namespace

// The same letter number and version may stand on orders of different auction centres, so the walk
// goes on until both the code and the location agree. The first such order wins, and an empty text
// means that there was none.
QString FindOrderByLetter(QObject *owner, TDbfTb *lines, TDbfTb *orders,
    const QString &auctionLocation, const QString &auctionCode, const QString &letterVersion,
    const QString &letterNumber, TDbfTb *centres)
{
    TTableUse lineUse(owner, lines, TableIdORDREG);
    TTableUse orderUse(owner, orders, TableIdORDER);
    if (!lineUse || !orderUse) {
        return QString();
    }
    TDbfTb &l = *lineUse.Table();
    TIndexScope scope(l, order_line_indexes::kByLetter);
    SeekLetter(l, letterNumber, letterVersion);
    for (; OnLetter(l, letterNumber, letterVersion); l.Next()) {
        const QString orderKey = PaddedField(l, lf::kOrderKey);
        const QString company = orderKey.left(of::kCompanyWidth);
        const QString number = orderKey.mid(of::kCompanyWidth, of::kOrderNumberWidth);
        const QString key[2] = { company, number };
        if (!orderUse->FindKeyFields(key, kOrderKey)) {
            // A line whose order record is gone cannot be checked against the centre, so it is
            // passed over.
            continue;
        }
        QString code;
        QString location;
        SplitCentre(centres, PaddedField(*orderUse.Table(), of::kAuctionCentre), code, location);
        if (code.trimmed() == auctionCode.trimmed()
            && location.trimmed() == auctionLocation.trimmed()) {
            return company + number;
        }
    }
    return QString();
}

// Works in two passes: the first finds the order's line on this letter that is not of kind "D",
// the second reads the "D" lines directly behind it by position. When there are such lines they
// replace the lot's own pieces: a lot of 600 followed by "D" lines of 200 and 400 adds 200 and 400
// under their own cultivations, not another 600.
void SumLetterPiecesPerCultivation(QObject *owner, TDbfTb *lines, const QString &orderKey,
    TStrNumList &piecesPerCultivation, const QString &letterVersion, const QString &letterNumber)
{
    // Cleared before the table is opened, so a failure leaves an empty list and not the sums of an
    // earlier call.
    piecesPerCultivation.Clear();
    TTableUse use(owner, lines, TableIdORDREG);
    if (!use) {
        return;
    }
    TDbfTb &l = *use.Table();
    QString cultivation;
    double pieces = 0;
    QString lotPosition;
    bool lotFound = false;
    {
        TIndexScope scope(l, order_line_indexes::kByLetter);
        SeekLetter(l, letterNumber, letterVersion);
        for (; OnLetter(l, letterNumber, letterVersion); l.Next()) {
            if (PaddedField(l, lf::kOrderKey) != orderKey) {
                continue;
            }
            cultivation = PaddedField(l, lf::kCultivation);
            pieces = Pieces(l);
            if (PaddedField(l, lf::kKind).trimmed() != QLatin1String("D")) {
                // The position is kept because the second pass uses another index and has to find
                // the lot again there.
                lotPosition = PaddedField(l, lf::kPosition);
                lotFound = true;
                break;
            }
        }
    }
    const auto add = [&](const QString &code, double value) {
        // Lines without a cultivation code are left out of the sums.
        if (!IsBlank(code)) {
            piecesPerCultivation.AddToNumber(TrimRightSpaces(code), value);
        }
    };
    if (!lotFound) {
        // When the order has no line on the letter the cultivation is still blank, so this adds
        // nothing and the list stays empty.
        add(cultivation, pieces);
        return;
    }
    TIndexScope scope(l, order_line_indexes::kByPosition);
    const QString key[2] = { orderKey, lotPosition };
    l.FindKeyFields(key, kPositionKey);
    // Steps from the lot to the line behind it, which is the first that can be one of its "D"
    // lines.
    if (!l.Eof()) {
        l.Next();
    }
    // The index runs on into the next order, so the order key is tested as well as the kind. A lot
    // with no "D" line behind it counts with its own pieces.
    if (l.Eof() || PaddedField(l, lf::kOrderKey) != orderKey
        || PaddedField(l, lf::kKind).trimmed() != QLatin1String("D")) {
        add(cultivation, pieces);
        return;
    }
    // Stops at the first line of another kind, so the "D" lines of a following lot are not counted
    // with this one.
    for (; !l.Eof() && PaddedField(l, lf::kOrderKey) == orderKey
         && PaddedField(l, lf::kKind).trimmed() == QLatin1String("D");
         l.Next()) {
        add(PaddedField(l, lf::kCultivation), Pieces(l));
    }
}

// Takes the first line of the letter whose order exists, has the given auction code and was
// auctioned close enough to the statement date. Unlike FindOrderByLetter it does not compare the
// location.
bool MatchDayStatementLine(QObject *owner, TDbfTb *lines, TDbfTb *orders,
    TStrNumList &piecesPerCultivation, QStringList &cultivationCodes, const QString &letterVersion,
    const QString &letterNumber, const QString &auctionCode, const QString &statementDate,
    TDayStatementMatch &match, TDbfTb *centres)
{
    // Reset first, so that a return of false leaves no values of an earlier match behind.
    match = TDayStatementMatch {};
    TTableUse lineUse(owner, lines, TableIdORDREG);
    TTableUse orderUse(owner, orders, TableIdORDER);
    if (!lineUse || !orderUse) {
        return false;
    }
    TDbfTb &l = *lineUse.Table();
    TDbfTb &o = *orderUse.Table();
    TIndexScope scope(l, order_line_indexes::kByLetter);
    const TDateTime statement = TextToDate(statementDate);
    SeekLetter(l, letterNumber, letterVersion);
    for (; OnLetter(l, letterNumber, letterVersion); l.Next()) {
        const QString orderKey = PaddedField(l, lf::kOrderKey);
        const QString key[2]
            = { orderKey.left(of::kCompanyWidth), PaddedField(l, lf::kOrderNumber) };
        if (!o.FindKeyFields(key, kOrderKey)) {
            continue;
        }
        QString code;
        QString location;
        SplitCentre(centres, PaddedField(o, of::kAuctionCentre), code, location);
        if (code.trimmed() != auctionCode.trimmed()) {
            continue;
        }
        const QString auctionDate = YmdToDateText(PaddedField(o, of::kAuctionDateYmd), 10);
        const TDateTime auctioned = TextToDate(auctionDate);
        // The difference counts in both directions: 60 days still matches, 61 does not. When
        // either date is missing the line cannot be judged and is skipped.
        if (IsNoDate(auctioned) || IsNoDate(statement)
            || std::abs(RoundToInteger(double(statement) - double(auctioned))) > 60) {
            continue;
        }
        // The matched line.
        match.company = orderKey.left(of::kCompanyWidth);
        match.orderNumber = PaddedField(l, lf::kOrderNumber);
        match.companyLocation = PaddedField(o, of::kCompanyLocation);
        match.salesMethod = PaddedField(o, of::kSalesMethod);
        match.transporter = PaddedField(o, of::kTransporter1);
        match.deliveryDate = auctionDate;
        const QString cultivation = PaddedField(l, lf::kCultivation);
        // The list is not cleared here, so it gathers the codes over several calls, each code
        // once.
        if (!IsBlank(cultivation) && !cultivationCodes.contains(cultivation)) {
            cultivationCodes.append(cultivation);
        }
        // Kept now, because the two sums below walk the same table and leave it on another record.
        const QString lineNumber = PaddedField(l, lf::kLineNumber);
        SumLetterCartsAndLayers(&l, letterNumber, orderKey, match.layers, match.carts);
        SumLetterPiecesPerCultivation(
            owner, &l, orderKey, piecesPerCultivation, letterVersion, letterNumber);
        {
            // Returns to the matched line by order key and line number. Without this the kind,
            // price and package fields below would come from wherever the sums stopped.
            TIndexScope back(l, order_line_indexes::kKey);
            const QString lineKey[2] = { orderKey, lineNumber };
            l.FindKeyFields(lineKey, kNoteLineKey);
        }
        const bool notDeliveryLot = PaddedField(l, lf::kKind).trimmed() != QLatin1String("L");
        const bool trolley
            = PaddedField(o, of::kCartType) == QLatin1String("001") && notDeliveryLot;
        const QString delivered = PaddedField(o, of::kDeliveryDateYmd);
        if (trolley) {
            // Dates as yyyymmdd compare correctly as text. For cart type "001" with a line not of
            // kind "L", a delivery on or after 20070301 sets the mark and keeps the layers, while
            // an earlier one loses its layers. Other lines keep their layers without the mark.
            if (delivered >= QLatin1String("20070301")) {
                match.cartTypeMark = true;
            } else {
                match.layers = 0;
            }
        }
        match.letterField = int(RoundToInteger(TextToFloat(PaddedField(l, lf::kLetterField))));
        match.price = TextToFloat(PaddedField(l, lf::kUnitPrice));
        match.totalPieces = TextToFloat(PaddedField(l, lf::kTotalUnits));
        match.packages = TextToFloat(PaddedField(l, lf::kPackages));
        // 8 packages per layer and 5 layers per cart give 40; when either is zero the result is 0.
        match.packagesPerCart = TextToFloat(PaddedField(l, lf::kPackagesPerLayer))
            * TextToFloat(PaddedField(l, lf::kLayersPerCart));
        match.piecesPerPackage
            = int(RoundToInteger(TextToFloat(PaddedField(l, lf::kUnitsPerPackage))));
        match.largeLot = PaddedField(l, lf::kLargeLot);
        match.deliveryStamp = PaddedField(l, lf::kDeliveryStamp);
        match.packaging = PaddedField(l, lf::kPackaging);
        match.quality = PaddedField(l, lf::kQuality);
        match.product = PaddedField(l, lf::kProduct);
        match.lineNumber = lineNumber;
        return true;
    }
    return false;
}

// Reads one line and its order by key. The pieces are added to the caller's list without clearing
// it, so calls for several lines build up one total per cultivation; a caller who wants a single
// line must pass an empty list.
bool ReadDeliveryNoteLineData(QObject *owner, TDbfTb *lines, TDbfTb *orders,
    TStrNumList &piecesPerCultivation, const QString &lineNumber, const QString &orderNumber,
    const QString &company, TDeliveryNoteLineData &data)
{
    data = TDeliveryNoteLineData {};
    TTableUse lineUse(owner, lines, TableIdORDREG);
    TTableUse orderUse(owner, orders, TableIdORDER);
    if (!lineUse || !orderUse) {
        return false;
    }
    TDbfTb &l = *lineUse.Table();
    TDbfTb &o = *orderUse.Table();
    const QString key[2]
        = { OrderKey(company, orderNumber), Fit(l, lf::kLineNumber, lineNumber, true) };
    // The order is searched with the two parts of the key built for the line, so both searches use
    // the same padded company and order number.
    const QString header[2] = { key[0].left(of::kCompanyWidth), key[0].mid(of::kCompanyWidth) };
    // If either record is missing, the data keeps its default values and the list is left as it
    // was.
    if (!l.FindKeyFields(key, kNoteLineKey) || !o.FindKeyFields(header, kOrderKey)) {
        return false;
    }
    data.transporter = PaddedField(o, of::kTransporter1);
    data.salesMethod = PaddedField(o, of::kSalesMethod);
    data.companyLocation = PaddedField(o, of::kCompanyLocation);
    data.product = PaddedField(l, lf::kProduct);
    data.deliveryStamp = PaddedField(l, lf::kDeliveryStamp);
    data.packages = TextToFloat(PaddedField(l, lf::kPackages));
    data.totalPieces = TextToFloat(PaddedField(l, lf::kTotalUnits));
    data.price = TextToFloat(PaddedField(l, lf::kUnitPrice));
    data.largeLot = PaddedField(l, lf::kLargeLot);
    data.packagesPerCart = TextToFloat(PaddedField(l, lf::kPackagesPerLayer))
        * TextToFloat(PaddedField(l, lf::kLayersPerCart));
    piecesPerCultivation.AddToNumber(TrimRightSpaces(PaddedField(l, lf::kCultivation)), Pieces(l));
    return true;
}

// Adds up the total units of the lots, kinds "P" and "L", under the text of their description
// field, so two lots with the same description share one entry.
void SumOrderPiecesPerProduct(QObject *owner, TDbfTb *lines, const QString &company,
    TStrNumList &piecesPerProduct, const QString &orderNumber)
{
    piecesPerProduct.Clear();
    TTableUse use(owner, lines, TableIdORDREG);
    if (!use) {
        return;
    }
    TDbfTb &l = *use.Table();
    TIndexScope scope(l, order_line_indexes::kByPosition);
    const QString orderKey = OrderKey(company, orderNumber);
    // The position is left blank to start at the front of the order; the loop then checks the
    // order key itself.
    const QString key[2] = { orderKey, QString() };
    l.FindKeyFields(key, kPositionKey);
    for (; !l.Eof() && PaddedField(l, lf::kOrderKey) == orderKey; l.Next()) {
        if (IsLot(PaddedField(l, lf::kKind))) {
            piecesPerProduct.AddToNumber(TrimRightSpaces(PaddedField(l, lf::kDescription)),
                TextToFloat(PaddedField(l, lf::kTotalUnits)));
        }
    }
}

// Adds carts and layers as fractions, without rounding per line: 100 packages at 8 per layer and 5
// layers per cart add 2.5 carts and 12.5 layers.
void ComputeOrderCartsAndLayers(QObject *owner, TDbfTb *lines, const QString &orderKey,
    double &layers, double &carts, const QStringList *onlyLines)
{
    layers = 0;
    carts = 0;
    TTableUse use(owner, lines, TableIdORDREG);
    if (!use) {
        return;
    }
    TDbfTb &l = *use.Table();
    const QString key[2] = { orderKey, QString() };
    l.FindKeyFields(key, kNoteLineKey);
    for (; !l.Eof() && PaddedField(l, lf::kOrderKey) == orderKey; l.Next()) {
        if (!IsLot(PaddedField(l, lf::kKind))) {
            continue;
        }
        // A null list means all lots, while an empty list means none. The line numbers in the list
        // must be without spaces, because the stored number is trimmed before it is compared.
        if (onlyLines != nullptr
            && !onlyLines->contains(table_use::TrimBoth(PaddedField(l, lf::kLineNumber)))) {
            continue;
        }
        const double packages = TextToFloat(PaddedField(l, lf::kPackages));
        const double perLayer = TextToFloat(PaddedField(l, lf::kPackagesPerLayer));
        const double perCart = perLayer * TextToFloat(PaddedField(l, lf::kLayersPerCart));
        // Stands in where the division is impossible: a lot with packages but no known number per
        // cart counts as one cart, and a lot without packages as none. Layers are treated apart,
        // so 100 packages at 8 per layer with no layers per cart give 1 cart and 12.5 layers.
        const double nonZero = IsNonZero(packages) ? 1 : 0;
        carts += IsZeroValue(perCart) ? nonZero : packages / perCart;
        layers += IsZeroValue(perLayer) ? nonZero : packages / perLayer;
    }
}
