/*
 * Stores, reads and corrects order headers in ORDER, along with the lines in ORDREG and the trip
 * loads in RIT that depend on them. The small readers and setters find a header through FindOrder
 * and then work on the record the table stands on. Storing a header does more: it numbers a new
 * order, locks the trips whose load changes, corrects those loads and lines, and only then saves
 * the header. Passes over the table rebuild derived fields, and the relation merge renumbers
 * relations record by record. Functions supplied by neighbouring parts may be empty, so each is
 * tested before it is called.
 */
#include "orders/order_routines.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "masters/company.h"
#include "orders/delivery_note_lookups.h"
#include "orders/delivery_note_renumbering.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/trips.h"

#include <array>
#include <set>

using table_use::PaddedField;
using table_use::TTableUse;
namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

// The key texts handed to FindKeyFields must stand in the same sequence as the fields named here:
// company before order number, order key before line number.
const TKeyFields kOrderRoutinesOrderKey { 2, of::kCompany, of::kOrderNumber };
const TKeyFields kOrderRoutinesLineKey { 2, lf::kOrderKey, lf::kLineNumber };

// Trims before padding, so a company number typed with or without leading blanks gives the same
// key text.
QString Company(const QString &company)
{
    return PadLeft(company.trimmed(), of::kCompanyWidth, QLatin1Char(' '));
}

// On success the table stands on the header found, and callers read or edit that current record
// straight away. A blank number is refused before the search, so it cannot match a blanked record.
bool FindOrder(TDbfTb &orders, const QString &company, const QString &orderNumber)
{
    if (IsBlank(orderNumber)) {
        return false;
    }
    const QString key[2] = { Company(company), PadOrderNumber(orderNumber) };
    return orders.FindKeyFields(key, kOrderRoutinesOrderKey);
}

// Gives an empty text both when the table cannot be used and when the order does not exist; a
// caller cannot tell the two apart.
QString OrderFieldOf(TDbfTb *table, const QString &company, const QString &orderNumber, int field)
{
    TTableUse use(nullptr, table, TableIdORDER);
    if (!use || !FindOrder(*use.Table(), company, orderNumber)) {
        return QString();
    }
    return PaddedField(*use.Table(), field);
}

// True means only that the table could be used. An order that does not exist is passed over
// silently and still gives true.
bool SetOrderFieldOf(TDbfTb *table, const QString &company, const QString &orderNumber, int field,
    const QString &text)
{
    TTableUse use(nullptr, table, TableIdORDER);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    if (FindOrder(orders, company, orderNumber)) {
        orders.EditWithRetry(2000);
        orders.SetFieldText(field, text);
        orders.Post();
    }
    return true;
}

// Rounds to a whole number and right-aligns it in the width of the field: 11.6 in a field of 4
// becomes "  12".
QString WholeIn(const TDbfTb &table, int field, double value)
{
    return PadLeft(QString::number(RoundToInteger(value)), std::uint16_t(table.FieldSize(field)),
        QLatin1Char(' '));
}

qint64 OrderRoutinesRecordCount(TDbfTb &table) { return qint64(table.Engine().RecordCount()); }

// Positions on the first line of the order (index 1); false when it has none.
bool FirstLineOf(TDbfTb &lines, const QString &orderKey)
{
    // The blank line number sorts before the real ones, so the search lands at the start of the
    // order's lines. An exact hit is not expected, which is why the result is ignored and the next
    // line checks where the table stands.
    const QString key[2] = { orderKey, QString() };
    lines.FindKeyFields(key, kOrderRoutinesLineKey);
    return !lines.Eof() && lines.GetFieldPadded(lf::kOrderKey) == orderKey;
}

// The cart type a line's carts were booked on its trip with: on a direct
// sale the stacking trolley for the sample lot and a Danish cart for the
// rest, otherwise the order's own cart type.
QString OrderRoutinesLineCartType(
    const QString &salesMethod, const QString &lineKind, const QString &orderCartType)
{
    // The codes are compared with their trailing blank, so the sales method must arrive padded to
    // three characters. An unpadded "DV" would fall through to the order's own cart type.
    if (salesMethod == QLatin1String("DV ") || salesMethod == QLatin1String("MV ")
        || salesMethod == QLatin1String("VV ") || salesMethod == QLatin1String("LV ")) {
        return lineKind.trimmed() == QLatin1String("P") ? QStringLiteral("001")
                                                        : QStringLiteral("002");
    }
    return orderCartType;
}

// Taking and releasing a lock must build the same name, so both go through here with the same date
// (yyyymmdd) and the trip text as stored on the line.
QString TripLockItem(const QString &dateYmd, const QString &trip)
{
    return QStringLiteral("RIT:") + dateYmd + trip;
}

// The trips the lines of an order are planned on: the lock items to take.
struct TLineTrip {
    // Kept padded as stored, because it is used again as the second half of the line key when the
    // line is looked up for changing.
    QString lineNumber;
    QString trip;
    QString kind;
    // The number of carts on the line, not yet multiplied by the load factor of the cart type.
    double carts = 0;
};

// Copies what is needed out of the table first, so that the trip fields can be blanked later
// without disturbing the walk that finds them. Lines without a trip are left out, since they weigh
// on no trip and need no lock.
std::vector<TLineTrip> LinesWithTrips(TDbfTb &lines, const QString &orderKey)
{
    std::vector<TLineTrip> result;
    TIndexScope scope(lines, 1);
    for (bool on = FirstLineOf(lines, orderKey);
         on && lines.GetFieldPadded(lf::kOrderKey) == orderKey; lines.Next(), on = !lines.Eof()) {
        const QString trip = PaddedField(lines, lf::kTrip);
        if (!IsBlank(trip)) {
            result.push_back({ PaddedField(lines, lf::kLineNumber), trip,
                PaddedField(lines, lf::kKind), TextToFloat(PaddedField(lines, lf::kCarts)) });
        }
    }
    return result;
}

// Takes a number from counter "ORD" that no header of the company holds yet.
// Empty when the counter gave none (its routine has said why).
QString TakeFreeOrderNumber(
    QObject *window, TDbfTb &orders, const QString &company, const QString &minimum)
{
    // The number to ask the counter for; it starts at the caller's minimum and is raised each time
    // the counter hands out a number that is already in use.
    QString wanted = minimum;
    // A number stored past the counter (an imported order keeps the number
    // of its file) must not be handed out again: take the next one.
    for (int tries = 0; tries < 100000; ++tries) {
        const QString number = NextCompanySequenceNumber(
            window, CurrentCompanyNumber, wanted, 2, QStringLiteral("ORD"));
        if (IsBlank(number)) {
            return QString();
        }
        // Being absent from ORDER is the test for a free number. If the counter gives 120 and
        // order 120 exists, 120 becomes the wanted number for the next try.
        if (!FindOrder(orders, company, number)) {
            return PadOrderNumber(number);
        }
        wanted = PadLeft(number.trimmed(), std::uint16_t(minimum.size()), QLatin1Char(' '));
    }
    // Reached only after 100000 occupied numbers in a row. The caller gets the same empty text as
    // when the counter fails, so the order is not stored.
    LogOrderMessage(QStringLiteral("Geen vrij ordernummer gevonden voor bedrijf ") + company);
    return QString();
}

// Gives a new header its number. An ordinary order takes one from the counter, with the typed
// number as the minimum. A template keeps the typed number as long as it is free. False when no
// number could be had; the number in the list is then unchanged.
bool NumberNewOrder(QObject *window, TDbfTb &orders, TStrList &fields)
{
    const QString company = Company(fields.Get(of::kCompany));
    QString minimum = fields.Get(of::kOrderNumber);
    // The length of this text is used as the padding width further on, so an empty one is replaced
    // by blanks of the full field width.
    if (minimum.isEmpty()) {
        minimum = QString(of::kOrderNumberWidth, QLatin1Char(' '));
    }
    QString number;
    if (fields.Get(of::kIsTemplate).trimmed() != QLatin1String("J")) {
        number = TakeFreeOrderNumber(window, orders, company, minimum);
    } else if (FindOrder(orders, company, minimum)) {
        number = TakeFreeOrderNumber(window, orders, company, minimum);
    } else {
        // The counter itself, not raised to the typed number.
        const QString next = NextCompanySequenceNumber(window, CurrentCompanyNumber,
            QString(minimum.size(), QLatin1Char(' ')), 1, QStringLiteral("ORD"));
        number = PadOrderNumber(minimum);
        // With 500 typed and 500 next on the counter, the number is taken from the counter so that
        // it is not offered again. With 700 typed and 501 next, 700 is kept and the counter is
        // left alone.
        if (!IsBlank(next) && next.trimmed() == minimum.trimmed()) {
            // The user kept the counter's own number: move the counter past it.
            const QString taken = NextCompanySequenceNumber(
                window, CurrentCompanyNumber, minimum, 2, QStringLiteral("ORD"));
            if (IsBlank(taken)) {
                return false;
            }
            number = PadOrderNumber(taken);
        }
    }
    if (IsBlank(number)) {
        return false;
    }
    fields.Put(of::kOrderNumber, number);
    // The list may be filled from an order that was already invoiced; a newly numbered order must
    // not carry that invoice along. WriteOrderRecord later turns the blank number into a zero.
    if (fields.Get(of::kIsTemplate).trimmed() != QLatin1String("J")) {
        fields.Put(of::kInvoiceNumber, QString());
        fields.Put(of::kInvoiceDate, QString());
        fields.Put(of::kInvoiceDateYmd, QString());
    }
    // Replaces the single space that asked for numbering, so storing the same list a second time
    // does not take another number.
    fields.Put(of::kRecordStatus, QStringLiteral("N"));
    return true;
}

// The hours and minutes of a "h:mm" text as "hhmm"; "0000" for none.
QString HoursMinutes(const QString &time)
{
    const QString text = time.trimmed();
    if (text.isEmpty()) {
        return QStringLiteral("0000");
    }
    // Without a colon the whole text counts as hours. "7:30" gives "0730", "14:5" gives "1405" and
    // "9" gives "0900".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString hours = colon < 0 ? text : text.left(colon);
    const QString minutes = colon < 0 ? QString() : text.mid(colon + 1);
    return PadLeft(hours, 2, QLatin1Char('0')).right(2)
        + PadLeft(minutes, 2, QLatin1Char('0')).left(2);
}

} // namespace

// ---- storing a header ----

bool WriteOrderRecord(QObject *window, int lockWindowId, TStrList &fields)
{
    // The sequence below matters: number the order, fill the derived fields, compare with the
    // stored header, lock the trips, change loads and lines, release, save. The comparison needs
    // the old header, so it cannot move behind the save.
    TDbList list;
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *trips = nullptr;
    if (!OpenDbfTbls(window, { TableIdORDER, TableIdORDREG, TableIdRIT }, false, list)
        || (orders = list.GetTable(TableIdORDER)) == nullptr
        || (lines = list.GetTable(TableIdORDREG)) == nullptr
        || (trips = list.GetTable(TableIdRIT)) == nullptr) {
        return false;
    }
    orders->SetIndexNr(1);
    lines->SetIndexNr(1);
    trips->SetIndexNr(1);

    // A blank mark is stored as "N", the same mark RecomputeOrderPaymentStatus gives an order with
    // an unpaid line.
    if (IsBlank(fields.Get(of::kPaymentStatus))) {
        fields.Put(of::kPaymentStatus, QStringLiteral("N"));
    }
    // Exactly one space marks a header that has no number yet. When no number can be given,
    // nothing is stored.
    if (fields.Get(of::kRecordStatus) == QLatin1String(" ")
        && !NumberNewOrder(window, *orders, fields)) {
        return false;
    }
    const QString company = Company(fields.Get(of::kCompany));
    // The combined fields repeat the company with the buyer and with the sales method. They are
    // rebuilt from their parts on each save, so they cannot drift from them.
    fields.Put(of::kCompanyBuyer,
        company + PadLeft(fields.Get(of::kBuyer).trimmed(), 6, QLatin1Char(' ')));
    fields.Put(of::kCompanySalesMethod,
        company + PadRight(fields.Get(of::kSalesMethod), 3, QLatin1Char(' ')).left(3));
    // A template belongs to no day, so its dates and times are emptied. The loops run over ranges
    // of field numbers and depend on each group being numbered consecutively.
    if (fields.Get(of::kIsTemplate).trimmed() == QLatin1String("J")) {
        for (int f = of::kOrderDate; f <= of::kAuctionDate; ++f) {
            fields.Put(f, QStringLiteral("  -  -  "));
        }
        for (int f = of::kOrderDateYmd; f <= of::kAuctionDateYmd; ++f) {
            fields.Put(f, QStringLiteral("00000000"));
        }
        for (int f = of::kOrderTime; f <= of::kAuctionTime; ++f) {
            fields.Put(f, QString());
        }
    }

    const QString orderKey = OrderKey(company, fields.Get(of::kOrderNumber));
    // What the stored header says before it changes: a moved delivery date
    // takes the lines off their trips, a changed cart type changes what
    // their carts weigh on them.
    bool redate = false;
    bool adjust = false;
    QString storedCartType;
    QString oldDate;
    // Taken after the template dates were emptied. A missing date becomes eight zeros, so that it
    // compares with the date part of a line's stamp and fits in a lock name.
    QString newDate = fields.Get(of::kDeliveryDateYmd).trimmed();
    if (newDate.isEmpty()) {
        newDate = QStringLiteral("00000000");
    }
    std::vector<TLineTrip> planned;
    // A new order is not found here: it has no planned lines, so no trip is locked or changed for
    // it.
    if (FindOrder(*orders, company, fields.Get(of::kOrderNumber))) {
        storedCartType = PaddedField(*orders, of::kCartType);
        const QString newCartType
            = PadRight(fields.Get(of::kCartType), 3, QLatin1Char(' ')).left(3);
        planned = LinesWithTrips(*lines, orderKey);
        // A changed date in the header is not enough. The first line's stamp must also hold
        // another date than the new one; lines that already carry the new date stay on their
        // trips.
        if (PaddedField(*orders, of::kDeliveryDate).trimmed()
                != fields.Get(of::kDeliveryDate).trimmed()
            && FirstLineOf(*lines, orderKey)) {
            oldDate = PaddedField(*lines, lf::kDeliveryStamp).left(8);
            redate = oldDate != newDate;
        }
        // A moved date goes before a changed cart type: the lines leave their trips altogether, so
        // there is no load left to convert.
        adjust = storedCartType != newCartType && !redate;
        // With nothing to change on the trips the list is emptied, which turns the lock and
        // release loops into no-ops.
        if (!redate && !adjust) {
            planned.clear();
        }
    }
    // Every trip whose load changes is locked before anything changes; one
    // lock held elsewhere and the header is not stored at all.
    const QString lockDate = redate ? oldDate : newDate;
    for (const TLineTrip &line : planned) {
        if (!LockTableItem(lockWindowId, TripLockItem(lockDate, line.trip), kLockAcquire, true)) {
            return false;
        }
    }
    const QString salesMethod = PadRight(fields.Get(of::kSalesMethod), 3, QLatin1Char(' ')).left(3);
    if (redate) {
        QString commonTrip;
        bool common = true;
        for (const TLineTrip &line : planned) {
            // A line without carts adds nothing to the load and has no say in which trip the lines
            // had in common; it is still taken off its trip below.
            if (IsZeroValue(line.carts)) {
                continue;
            }
            // The factor comes from the stored cart type, because that is what the load was booked
            // with, even if this save changes the type as well.
            const double factor
                = PackagingLoadFactor(OrderRoutinesLineCartType(salesMethod, line.kind, storedCartType));
            // Takes the line's share off the old day's trip: a load of 20 with 4 carts at factor
            // 1.5 becomes 14. The load is read afresh for each line, so several lines on one trip
            // add up correctly.
            SetTripLoad(trips, oldDate, line.trip,
                TripLoad(trips, oldDate, line.trip) - line.carts * factor);
            if (commonTrip.isEmpty()) {
                commonTrip = line.trip;
            } else if (commonTrip != line.trip) {
                common = false;
            }
        }
        // The header gets the trip that the lines with carts shared. It becomes blank when they
        // were spread over several trips or when no line had carts.
        fields.Put(of::kTrip, common ? commonTrip : QString());
        // Date and time in one text, yyyymmddhhmm; its first eight characters are what the date
        // comparison above reads back.
        const QString stamp = newDate + HoursMinutes(fields.Get(of::kDeliveryTime));
        for (const TLineTrip &line : planned) {
            const QString key[2] = { orderKey, line.lineNumber };
            if (lines->FindKeyFields(key, kOrderRoutinesLineKey)) {
                lines->EditWithRetry(2000);
                lines->SetFieldText(lf::kTrip, QString());
                lines->SetFieldText(lf::kDeliveryStamp, stamp);
                lines->Post();
            }
        }
    } else if (adjust) {
        // Runs while the trips are locked and before the header is saved; the old and the new cart
        // type are both passed, since the load has to go from one to the other.
        AdjustTripLoadForCartType(
            window, lines, trips, fields.Get(of::kCartType), storedCartType, newDate, orderKey);
    }
    // Uses the same date and trips as the locking loop, so the names match. The loads are stored
    // by now, and saving the header needs no trip lock.
    for (const TLineTrip &line : planned) {
        LockTableItem(lockWindowId, TripLockItem(lockDate, line.trip), kLockRelease, false);
    }

    // Numbers of the header fields that the save must leave as they are stored, whatever the
    // caller's list holds for them.
    std::vector<std::uint16_t> keep { 28, 29, 30, 31, 36, 37, 38, 40, 65, 66 };
    // An invoice number once given stays, also when the caller's list lost
    // it: the invoice exists.
    bool invoiced = false;
    // Looked up again to judge by the stored invoice number rather than the one in the list. A new
    // order is not found and counts as not invoiced.
    if (FindOrder(*orders, company, fields.Get(of::kOrderNumber))) {
        const double stored = TextToFloat(PaddedField(*orders, of::kInvoiceNumber));
        invoiced = IsNonZero(stored);
    }
    if (invoiced) {
        // Three cases: a stored invoice number is kept; without one, a blank in the list is
        // written as a right-aligned zero; and a number that stands only in the list also puts the
        // field among the kept ones.
        keep.push_back(27);
    } else if (IsBlank(fields.Get(of::kInvoiceNumber))) {
        fields.Put(of::kInvoiceNumber,
            PadLeft(QStringLiteral("0"), std::uint16_t(orders->FieldSize(of::kInvoiceNumber)),
                QLatin1Char(' ')));
    } else {
        keep.push_back(27);
    }
    orders->SaveListByKeyKeeping(fields, of::kFieldCount, keep, kOrderRoutinesOrderKey);

    // Comes after the save, so a transport order that cannot be updated is only logged: the header
    // is already stored and the result stays true.
    const QString transportOrder = fields.Get(of::kTransportOrder);
    if (!IsBlank(transportOrder)) {
        const auto &add = OrderNeighbourServices().addTransportOrderLine;
        TTransportOrderLine line { transportOrder, company, fields.Get(of::kOrderNumber),
            fields.Get(of::kPrincipal), fields.Get(of::kPayer), fields.Get(of::kBuyer),
            fields.Get(of::kCompanyLocation), fields.Get(of::kDeliveryLocation),
            fields.Get(of::kTransporter1), fields.Get(of::kCartType),
            TextToFloat(fields.Get(of::kCarts)) };
        if (!add) {
            LogOrderMessage(QStringLiteral("Order ") + fields.Get(of::kOrderNumber).trimmed()
                + QStringLiteral(" is niet bij transportopdracht ") + transportOrder.trimmed()
                + QStringLiteral(" gezet: de transportopdrachten zijn niet beschikbaar"));
        } else if (!add(line)) {
            LogOrderMessage(QStringLiteral("Order ") + fields.Get(of::kOrderNumber).trimmed()
                + QStringLiteral(" kon niet bij transportopdracht ") + transportOrder.trimmed()
                + QStringLiteral(" worden gezet"));
        }
    }
    return true;
}

// ---- readers ----

bool ReadOrderHeaderBasics(TDbfTb *table, const QString &company, const QString &orderNumber,
    QString &cartType, QString &buyer, QString &salesMethod, QString &auctionCentre)
{
    // Emptied first, so that an unknown order does not leave the values of an earlier call behind.
    // The result is true even then; callers have to look at the outputs.
    cartType.clear();
    buyer.clear();
    salesMethod.clear();
    auctionCentre.clear();
    TTableUse use(nullptr, table, TableIdORDER);
    if (use && FindOrder(*use.Table(), company, orderNumber)) {
        cartType = PaddedField(*use.Table(), of::kCartType);
        buyer = PaddedField(*use.Table(), of::kBuyer);
        salesMethod = PaddedField(*use.Table(), of::kSalesMethod);
        auctionCentre = PaddedField(*use.Table(), of::kAuctionCentre);
    }
    return true;
}

bool ReadOrderHeaderForQuestion(TDbfTb *table, const QString &company, const QString &orderNumber,
    QString &buyer, QString &transporter, QString &auctionCentre, QString &salesMethod,
    QString &deliveryDateYmd, QString &auctionDateYmd, QString &cartType, QString &deliveryLocation,
    QString &companyLocation)
{
    // The two arrays run in parallel: the output at a position receives the field at the same
    // position, so an addition or a move must be made in both.
    QString *outputs[] = { &buyer, &transporter, &auctionCentre, &salesMethod, &deliveryDateYmd,
        &auctionDateYmd, &cartType, &deliveryLocation, &companyLocation };
    const int fieldsRead[] = { of::kBuyer, of::kTransporter1, of::kAuctionCentre, of::kSalesMethod,
        of::kDeliveryDateYmd, of::kAuctionDateYmd, of::kCartType, of::kDeliveryLocation,
        of::kCompanyLocation };
    for (QString *output : outputs) {
        output->clear();
    }
    TTableUse use(nullptr, table, TableIdORDER);
    if (use && FindOrder(*use.Table(), company, orderNumber)) {
        for (std::size_t i = 0; i < std::size(outputs); ++i) {
            *outputs[i] = PaddedField(*use.Table(), fieldsRead[i]);
        }
    }
    return true;
}

// The delivery date in the form yyyymmdd, or empty when the order is not found.
QString GetOrderOIVDTM(TDbfTb *table, const QString &company, const QString &orderNumber)
{
    return OrderFieldOf(table, company, orderNumber, of::kDeliveryDateYmd);
}

// The letter read here is the one GetOrderStatusLight judges today's orders by.
QString GetOrderLetterStatus(TDbfTb *table, const QString &company, const QString &orderNumber)
{
    return OrderFieldOf(table, company, orderNumber, of::kSendStatus);
}

QString GetOrderField83(TDbfTb *table, const QString &company, const QString &orderNumber)
{
    return OrderFieldOf(table, company, orderNumber, of::kExitCheck);
}

QString GetOrderField84(TDbfTb *table, const QString &company, const QString &orderNumber)
{
    return OrderFieldOf(table, company, orderNumber, of::kOneLetter);
}

// ---- setters ----

bool SetOrderLetterPrinted(TDbfTb *table, const QString &company, const QString &orderNumber)
{
    // "A" is not among the letters GetOrderStatusLight looks at, so an order with this status does
    // not raise the light.
    return SetOrderFieldOf(table, company, orderNumber, of::kSendStatus, QStringLiteral("A"));
}

bool SetOrderLetterStatus(
    TDbfTb *table, const QString &company, const QString &orderNumber, const QString &letter)
{
    return SetOrderFieldOf(table, company, orderNumber, of::kSendStatus, letter);
}

void SetOrderField83(
    TDbfTb *table, const QString &company, const QString &orderNumber, const QString &text)
{
    SetOrderFieldOf(table, company, orderNumber, of::kExitCheck, text);
}

// Replaces the three figures, unlike the routines below that add to what the header holds. True
// also when the order does not exist.
bool SetOrderCartTotals(TDbfTb *table, const QString &company, const QString &orderNumber,
    int carts, int layers, int third)
{
    TTableUse use(nullptr, table, TableIdORDER);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    if (FindOrder(orders, company, orderNumber)) {
        orders.EditWithRetry(2000);
        orders.SetFieldText(of::kCarts, WholeIn(orders, of::kCarts, carts));
        orders.SetFieldText(of::kLayers, WholeIn(orders, of::kLayers, layers));
        orders.SetFieldText(of::kThirdCartFigure, WholeIn(orders, of::kThirdCartFigure, third));
        orders.Post();
    }
    return true;
}

namespace {

// Adds to the stored totals, so a second call for the same lines counts them twice.
bool AddCartsToOrderTotals(QObject *window, TDbfTb *orders, const QString &orderNumber,
    double layers, double carts)
{
    TTableUse use(window, orders, TableIdORDER);
    if (!use) {
        return false;
    }
    // Rounds up to whole units and never below zero. The small margin keeps calculation noise from
    // costing a unit: 3.0000000002 stays 3, while 2.1 becomes 3.
    const auto up = [](double value) {
        return std::max<std::int64_t>(0, std::int64_t(std::ceil(value - 1e-9)));
    };
    const std::int64_t wholeCarts = up(carts);
    // Only the layers beyond one per whole cart are added: 7 layers on 2.3 carts give 3 whole
    // carts and 4 extra layers.
    const std::int64_t extraLayers = std::max<std::int64_t>(0, up(layers) - wholeCarts);
    if (wholeCarts <= 0 && extraLayers <= 0 && carts <= 0) {
        return true;
    }
    TDbfTb &header = *use.Table();
    if (FindOrder(header, CurrentCompanyNumber, orderNumber)) {
        header.EditWithRetry(2000);
        header.SetFieldText(of::kCarts,
            WholeIn(header, of::kCarts,
                TextToFloat(PaddedField(header, of::kCarts)) + double(wholeCarts)));
        header.SetFieldText(of::kLayers,
            WholeIn(header, of::kLayers,
                TextToFloat(PaddedField(header, of::kLayers)) + double(extraLayers)));
        // The broken number of carts is kept as well, to one decimal: 2.34 carts add 3 to the cart
        // total but 2.3 here.
        const double tenths = double(RoundToInteger(carts * 10)) / 10;
        header.SetFieldText(of::kOrderValue1,
            FormatFixed(TextToFloat(PaddedField(header, of::kOrderValue1)) + tenths,
                header.FieldSize(of::kOrderValue1), 1));
        header.Post();
    }
    return true;
}

} // namespace

// The layers and carts come back through the two reference arguments, start at zero and are then
// added to the header in one edit.
bool AddLineCartsToOrderTotals(QObject *window, TDbfTb *orders, TDbfTb *lines,
    const QString &company, const QString &orderNumber)
{
    double layers = 0;
    double carts = 0;
    ComputeOrderCartsAndLayers(window, lines, OrderKey(company, orderNumber), layers, carts);
    return AddCartsToOrderTotals(window, orders, orderNumber, layers, carts);
}

bool AddLinesCartsToOrderTotals(QObject *window, TDbfTb *orders, TDbfTb *lines,
    const QString &company, const QString &orderNumber, const QStringList &lineNumbers)
{
    // Blanks around the numbers are dropped, so callers may pass them padded as stored or as plain
    // text.
    QStringList trimmed;
    for (const QString &number : lineNumbers) {
        trimmed.append(number.trimmed());
    }
    double layers = 0;
    double carts = 0;
    ComputeOrderCartsAndLayers(
        window, lines, OrderKey(company, orderNumber), layers, carts, &trimmed);
    return AddCartsToOrderTotals(window, orders, orderNumber, layers, carts);
}

bool DeleteOrderHeader(
    QObject *mainWindow, TDbfTb *table, const QString &company, const QString &orderNumber)
{
    TTableUse use(mainWindow, table, TableIdORDER);
    if (!use || !FindOrder(*use.Table(), company, orderNumber)) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    // Read before the stock is booked back, while the table certainly stands on this header; the
    // booking needs the sales method.
    const QString salesMethod = PaddedField(orders, of::kSalesMethod);
    const auto &reverse = OrderNeighbourServices().reverseOrderStockBookings;
    // A header deleted while its lines still hold stock would lose those
    // bookings for good; it stays until they can be booked back.
    if (!reverse) {
        LogOrderMessage(QStringLiteral("Order ") + orderNumber.trimmed()
            + QStringLiteral(" is niet verwijderd: de voorraad van de orderregels kan niet worden "
                             "teruggeboekt"));
        return false;
    }
    if (!reverse(mainWindow, Company(company), PadOrderNumber(orderNumber), salesMethod)) {
        LogOrderMessage(QStringLiteral("Order ") + orderNumber.trimmed()
            + QStringLiteral(" is niet verwijderd: het terugboeken van de voorraad is mislukt"));
        return false;
    }
    // The call above may have moved the table, so the header is looked up again. Without this,
    // another order could be blanked.
    if (!FindOrder(orders, company, orderNumber)) {
        return false;
    }
    // The record is emptied, not removed. Walks in natural order therefore meet it again and skip
    // it by its blank first fields.
    orders.BlankRecord(orders.FieldCount());
    return true;
}

// The worst letter among today's orders decides: 2 for "F", "*" or "X", 1 for "K", "V" or "G",
// otherwise 0. The letters K, F, V give 1, then 2, and stay at 2. An unusable table gives 0 as
// well.
int GetOrderStatusLight(QObject *mainWindow, TDbfTb *table)
{
    TTableUse use(mainWindow, table, TableIdORDER);
    if (!use) {
        return 0;
    }
    TDbfTb &orders = *use.Table();
    // By order date the company's orders of one day stand together, so the walk can stop at the
    // first record of another day or company.
    TIndexScope scope(orders, order_indexes::kByOrderDate);
    const QString company = Company(CurrentCompanyNumber);
    const QString today = DateToYmd(QDateToDateTime(ProgramToday()));
    const QString key[2] = { company, today };
    orders.FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kOrderDateYmd });
    int light = 0;
    for (; !orders.Eof() && PaddedField(orders, of::kCompany) == company
         && PaddedField(orders, of::kOrderDateYmd) == today;
         orders.Next()) {
        const QString letter = PaddedField(orders, of::kSendStatus);
        if (letter == QLatin1String("F") || letter == QLatin1String("*")
            || letter == QLatin1String("X")) {
            light = 2;
        } else if ((letter == QLatin1String("K") || letter == QLatin1String("V")
                       || letter == QLatin1String("G"))
            && light < 2) {
            light = 1;
        }
    }
    return light;
}

// ---- passes ----

namespace {

// Walks every used record of the table on index 1 (natural order with
// `natural`), with a progress display; a table error ends the walk and is
// logged under the pass's caption.
template <class Step>
bool WalkOrders(QObject *owner, int tableId, const QString &caption, bool natural, Step step)
{
    TDbList list;
    if (!OpenDbfTbls(owner, { tableId }, false, list) || list.GetTable(tableId) == nullptr) {
        return false;
    }
    TDbfTb &table = *list.GetTable(tableId);
    TProgressScope progress(caption, OrderRoutinesRecordCount(table));
    qint64 position = 0;
    try {
        // Natural order visits the records as they lie in the file, so changes to key fields made
        // by the step cannot shift the walk. It also meets blanked records, which are skipped
        // below.
        if (natural) {
            table.SetIndexNr(0);
            table.First();
        } else {
            table.SetIndexNr(1);
            table.GoToFirstUsedOfIndex();
        }
        for (; !table.Eof(); table.Next()) {
            progress.Step(++position, OrderRoutinesRecordCount(table));
            if (natural && IsBlank(table.GetFieldPadded(1)) && IsBlank(table.GetFieldPadded(2))) {
                continue;
            }
            step(table);
        }
    } catch (const std::exception &error) {
        // The error goes no further than this log line and the false result. Records the step had
        // already posted are not put back.
        LogOrderMessage(
            caption + QStringLiteral(" afgebroken: ") + QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

} // namespace

// Derives each header's mark from its lines. One line that is neither "B" nor "G" makes the order
// "N"; otherwise one "G" makes it "G"; only lines that are all "B" give "B". So B, G, B gives "G",
// and B, blank, G gives "N".
bool RecomputeOrderPaymentStatus(QObject *owner)
{
    TDbList lineList;
    if (!OpenDbfTbls(owner, { TableIdORDREG }, false, lineList)
        || lineList.GetTable(TableIdORDREG) == nullptr) {
        return false;
    }
    // The lines are opened apart from the headers, so that searching them for each order does not
    // move the walk over ORDER.
    TDbfTb &lines = *lineList.GetTable(TableIdORDREG);
    lines.SetIndexNr(1);
    return WalkOrders(owner, TableIdORDER, QStringLiteral("Orderstatus doorvoeren... "), false,
        [&](TDbfTb &orders) {
            const QString orderKey
                = PaddedField(orders, of::kCompany) + PaddedField(orders, of::kOrderNumber);
            bool any = false;
            bool unpaid = false;
            bool approved = false;
            for (bool on = FirstLineOf(lines, orderKey);
                 on && lines.GetFieldPadded(lf::kOrderKey) == orderKey;
                 lines.Next(), on = !lines.Eof()) {
                any = true;
                const QString mark = PaddedField(lines, lf::kPaymentStatus);
                if (mark == QLatin1String("G")) {
                    approved = true;
                } else if (mark != QLatin1String("B")) {
                    unpaid = true;
                }
            }
            // An order without lines offers nothing to judge by and keeps the mark it has.
            if (!any) {
                return;
            }
            orders.EditWithRetry(2000);
            orders.SetFieldText(of::kPaymentStatus,
                unpaid         ? QStringLiteral("N")
                    : approved ? QStringLiteral("G")
                               : QStringLiteral("B"));
            orders.Post();
        });
}

bool ConvertOrderInvoiceNumberBlanks(QObject *owner)
{
    return WalkOrders(owner, TableIdORDER, QStringLiteral("bijwerken ordergegevens [OFACTNR]"),
        false, [](TDbfTb &orders) {
            // Gives old blanks the same right-aligned zero WriteOrderRecord stores, so "no
            // invoice" has one form. Headers with a number are not touched, and repeating the pass
            // changes nothing.
            if (IsBlank(orders.GetFieldPadded(of::kInvoiceNumber))) {
                orders.EditWithRetry(2000);
                orders.SetFieldText(of::kInvoiceNumber,
                    PadLeft(QStringLiteral("0"),
                        std::uint16_t(orders.FieldSize(of::kInvoiceNumber)), QLatin1Char(' ')));
                orders.Post();
            }
        });
}

bool ConvertOrderCompanyBuyerKey(QObject *owner)
{
    return WalkOrders(owner, TableIdORDER, QStringLiteral("bijwerken ordergegevens [OBDKPR]"), true,
        [](TDbfTb &orders) {
            // Rewrites the field in every used record without comparing first. Both parts are
            // taken padded, so the company and the buyer keep fixed positions in the combined
            // text.
            orders.EditWithRetry(2000);
            orders.SetFieldText(of::kCompanyBuyer,
                PaddedField(orders, of::kCompany) + PaddedField(orders, of::kBuyer));
            orders.Post();
        });
}

bool ExportDeliveryNotesForPeriod(
    QObject *owner, const QString &firstDate, const QString &lastDate, int *orderCount)
{
    // Set to zero at once, so that a return before the walk does not leave an old count with the
    // caller.
    if (orderCount != nullptr) {
        *orderCount = 0;
    }
    // Tested before the table is opened: without a writer for the file, collecting the orders
    // would be pointless.
    const auto &exportFile = OrderNeighbourServices().exportDeliveryNotesFile;
    if (!exportFile) {
        LogOrderMessage(QStringLiteral(
            "Aanvoerbrieven zijn niet geexporteerd: het exportbestand is niet beschikbaar"));
        return false;
    }
    TTableUse use(owner, nullptr, TableIdORDER);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    TIndexScope scope(orders, order_indexes::kByOrderDate);
    const QString company = Company(CurrentCompanyNumber);
    // As yyyymmdd the dates sort the same as text and as dates, which the plain text comparisons
    // in the loop depend on.
    const QString first = DateTextToYmd(firstDate);
    const QString last = DateTextToYmd(lastDate);
    QStringList keys;
    TProgressScope progress(QStringLiteral("Aanvoerbrieven exporteren"));
    const QString key[2] = { company, first };
    // There need not be an order on the first day itself, so the result is not tested; the loop
    // checks company and date of the record the table stands on.
    orders.FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kOrderDateYmd });
    for (qint64 n = 0; !orders.Eof() && PaddedField(orders, of::kCompany) == company;
         orders.Next()) {
        const QString date = PaddedField(orders, of::kOrderDateYmd);
        // The walk is in date order, so the first order past the last day ends it. A period whose
        // first day lies after its last gives no orders.
        if (date < first || date > last) {
            break;
        }
        keys.append(company + PaddedField(orders, of::kOrderNumber));
        progress.Step(++n, 0);
    }
    // Counts the orders collected, and is filled in before the export, so it says nothing about
    // whether the file was written.
    if (orderCount != nullptr) {
        *orderCount = int(keys.size());
    }
    return exportFile(owner, keys);
}

// ---- the relation merge ----

bool ReplaceRelationInOrders(TDbfTb *table, const QStringList &oldNumbers,
    const QStringList &newNumbers, const QStringList &searchCodes)
{
    TTableUse use(nullptr, table, TableIdORDER);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    // Without an index, a record whose buyer changes keeps its place and is visited once. With 10
    // becoming 20 and 20 becoming 30, an order of buyer 10 therefore ends at 20.
    TIndexScope scope(orders, 0);
    // Gives the place of a number in the old list, compared without padding, or -1. A blank field
    // matches nothing, and of duplicate old numbers the first counts.
    const auto position = [&](const QString &value) -> qsizetype {
        if (IsBlank(value)) {
            return -1;
        }
        for (qsizetype i = 0; i < oldNumbers.size(); ++i) {
            if (oldNumbers.at(i).trimmed() == value.trimmed()) {
                return i;
            }
        }
        return -1;
    };
    const auto relationIn = [](const TDbfTb &t, int field, const QString &number) {
        return PadLeft(number.trimmed(), std::uint16_t(t.FieldSize(field)), QLatin1Char(' '));
    };
    for (orders.First(); !orders.Eof(); orders.Next()) {
        const qsizetype buyer = position(PaddedField(orders, of::kBuyer));
        // The hits are gathered before the record is edited, so an order without any of the old
        // numbers is neither edited nor posted. An old number without a counterpart in the new
        // list is passed over.
        std::vector<std::pair<int, qsizetype>> others;
        for (int field : { of::kTransporter1, of::kTransporter2, of::kDistributionCentre }) {
            const qsizetype at = position(PaddedField(orders, field));
            if (at >= 0 && at < newNumbers.size()) {
                others.emplace_back(field, at);
            }
        }
        if ((buyer < 0 || buyer >= newNumbers.size()) && others.empty()) {
            continue;
        }
        orders.EditWithRetry(2000);
        if (buyer >= 0 && buyer < newNumbers.size()) {
            // The buyer number, the combined company and buyer text and the search code must
            // change together. When the list of search codes is shorter, the code becomes empty.
            const QString number = relationIn(orders, of::kBuyer, newNumbers.at(buyer));
            orders.SetFieldText(of::kBuyer, number);
            orders.SetFieldText(of::kCompanyBuyer, PaddedField(orders, of::kCompany) + number);
            orders.SetFieldText(of::kBuyerSearchCode, searchCodes.value(buyer));
        }
        for (const auto &[field, at] : others) {
            orders.SetFieldText(field, relationIn(orders, field, newNumbers.at(at)));
        }
        orders.Post();
    }
    return true;
}

bool CollectOrderRelationNumbers(TDbfTb *table, QStringList &numbers)
{
    TTableUse use(nullptr, table, TableIdORDER);
    if (!use) {
        return false;
    }
    TDbfTb &orders = *use.Table();
    TIndexScope scope(orders, 0);
    // Starts with what the caller already gathered, so the routine can be run after others that
    // fill the same list without adding a number twice.
    std::set<QString> held(numbers.begin(), numbers.end());
    for (orders.First(); !orders.Eof(); orders.Next()) {
        for (int field : { of::kBuyer, of::kTransporter1, of::kTransporter2,
                 of::kDistributionCentre, of::kTranshipment, of::kFurtherRelation, of::kConsignor,
                 of::kPrincipal, of::kPayer }) {
            const QString value = PaddedField(orders, field);
            // Adds a value only at its first appearance, which keeps the list in the order of
            // meeting. Values are compared as stored, padding included, and a blank field counts
            // as a value too.
            if (held.insert(value).second) {
                numbers.append(value);
            }
        }
    }
    return true;
}
