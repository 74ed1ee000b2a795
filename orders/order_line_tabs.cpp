/*
 * Supplies the rows for two lists of order lines: the recent deliveries of one relation, and the
 * lots that travel on one trip. The first is a single read of the orders from new to old, turned
 * round for display. The second is kept by TTripLots, where Load fills the rows and remembers
 * their total space and line keys, FillRow completes a row from its order and position, and
 * SaveAll writes the trip into the lines. SaveAll compares its rows with the keys from Load to
 * find the lines that were taken off, so Load has to come first and again after each save.
 */
#include "orders/order_line_tabs.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "orders/order.h"
#include "orders/trips.h"

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

using table_use::PaddedField;
using table_use::TrimBoth;
using table_use::TTableUse;
namespace of = order_fields;
namespace lf = order_line_fields;

namespace {

const TKeyFields kOrderKeyFields { 2, of::kCompany, of::kOrderNumber };
const TKeyFields kLineByPosition { 2, lf::kOrderKey, lf::kPosition };

// Rounds to hundredths by way of a whole number: 1.236 becomes 124 and then 1.24.
double Round2(double value) { return double(RoundToInteger(value * 100.0)) / 100.0; }

// Aligns a value to the right over the full width of its field, as the tables store it: "123" in a
// field of 8 gets five blanks in front. Search keys and the comparisons with PaddedField need
// this, since the text without the blanks would not match.
QString Right(const TDbfTb &table, int field, const QString &text)
{
    return PadLeft(TrimBoth(text), std::uint16_t(table.FieldSize(field)), QLatin1Char(' '));
}

TStrList ReadRecord(const TDbfTb &table, int count)
{
    TStrList record;
    // The last slot is put first, so the record has its full length even when the table has fewer
    // fields than `count`; the loop below stops at the fields that exist.
    record.Put(count, QString());
    for (int n = 1; n <= count && n <= table.FieldCount(); ++n) {
        record.Put(n, PaddedField(table, n));
    }
    return record;
}

// The order record (index 1), or nothing.
std::optional<TStrList> ReadOrder(TDbfTb &orders, const QString &company, const QString &number)
{
    if (IsBlank(number)) {
        return std::nullopt;
    }
    TIndexScope index(orders, order_indexes::kKey);
    const QString key[2]
        = { Right(orders, of::kCompany, company), Right(orders, of::kOrderNumber, number) };
    orders.FindKeyFields(key, kOrderKeyFields);
    // The search can stop at the next record when the key does not exist, so both parts are
    // compared before the record is used.
    if (orders.Eof() || PaddedField(orders, of::kCompany) != key[0]
        || PaddedField(orders, of::kOrderNumber) != key[1]) {
        return std::nullopt;
    }
    return ReadRecord(orders, of::kFieldCount);
}

// Positions the lines on (company + order, position) by index 2; false when
// there is no such line.
bool FindLineByPosition(
    TDbfTb &lines, const QString &company, const QString &order, const QString &position)
{
    if (IsBlank(order) || IsBlank(position)) {
        return false;
    }
    // The index is left on kByPosition and the table on the record found, which the callers go on
    // to read or edit. A caller that needs its earlier index again has to guard it itself, as
    // SaveAll does.
    lines.SetIndexNr(order_line_indexes::kByPosition);
    const QString key[2]
        = { OrderKey(company, TrimBoth(order)), Right(lines, lf::kPosition, position) };
    lines.FindKeyFields(key, kLineByPosition);
    return !lines.Eof() && PaddedField(lines, lf::kOrderKey) == key[0]
        && PaddedField(lines, lf::kPosition) == key[1];
}

// Gives the text of field 2 for the code, and the trimmed code itself when there is no table or no
// such employee. Unlike the order keys, this code is aligned to the left and filled up with blanks
// on the right.
QString EmployeeText(TDbfTb *employees, const QString &code)
{
    if (employees == nullptr || IsBlank(code)) {
        return TrimBoth(code);
    }
    TIndexScope index(*employees, 1);
    const QString key[1] = { PadRight(
        TrimRightSpaces(code), std::uint16_t(employees->FieldSize(1)), QLatin1Char(' ')) };
    employees->FindKeyFields(key, TKeyFields { 1, 1 });
    if (!employees->Eof() && PaddedField(*employees, 1) == key[0]) {
        return TrimBoth(PaddedField(*employees, 2));
    }
    return TrimBoth(code);
}

} // namespace

std::vector<TRelationDeliveryRow> LoadRelationDeliveries(TDbfTb *ordersTable, TDbfTb *linesTable,
    TDbfTb *employees, const QString &company, const QString &relation, int minimumLines)
{
    std::vector<TRelationDeliveryRow> rows;
    if (IsBlank(relation)) {
        return rows;
    }
    TTableUse ordersUse(nullptr, ordersTable, TableIdORDER);
    TTableUse linesUse(nullptr, linesTable, TableIdORDREG);
    if (!ordersUse || !linesUse) {
        return rows;
    }
    TDbfTb &orders = *ordersUse.Table();
    TDbfTb &lines = *linesUse.Table();
    const QString companyKey = Right(orders, of::kCompany, company);
    const QString relationKey = Right(orders, of::kBuyer, relation);
    auto ofRelation = [&] {
        // No end-of-file test: Last leaves the flag set on the last record.
        return !orders.IsEmpty() && PaddedField(orders, of::kCompany) == companyKey
            && PaddedField(orders, of::kBuyer) == relationKey;
    };
    // Runs `each` with the table standing on a line of the order. The callback must not move the
    // table, as Next continues from where it stands, and the caller has to set the kKey index
    // beforehand.
    auto linesOf = [&](const QString &orderKey, const std::function<void()> &each) {
        const QString key[1] = { orderKey };
        lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
        for (; !lines.Eof() && PaddedField(lines, lf::kOrderKey) == orderKey; lines.Next()) {
            each();
        }
    };

    // The relation's orders, newest first, each with its number of lines;
    // the walk stops one order past the one at which the count got there.
    struct Order {
        TStrList record;
        QString key;
    };
    std::vector<Order> visited;
    {
        TIndexScope index(orders, order_indexes::kByBuyer);
        // A date of eight nines lies behind every real delivery date, so the search ends just
        // after the relation's newest order. At the end of the file Last steps back to it, on a
        // record of someone else Prior does; if the relation has no orders, ofRelation fails at
        // once and the list stays empty.
        const QString key[3] = { companyKey, relationKey, QString(8, QLatin1Char('9')) };
        orders.FindKeyFields(key, TKeyFields { 3, of::kCompany, of::kBuyer, of::kDeliveryDateYmd });
        if (orders.Eof()) {
            orders.Last();
        } else if (!ofRelation()) {
            orders.Prior();
        }
        // With a minimum of 5 and orders of 3, 4 and 6 lines from new to old, the count is 3 and
        // then 7, which is enough. The third order is still taken along without being counted, so
        // 13 lines are shown.
        int counted = 0;
        bool reached = false;
        // Prior on the first record stays there: the same order twice ends
        // the walk.
        while (ofRelation()) {
            const QString orderKey = OrderKey(
                PaddedField(orders, of::kCompany), PaddedField(orders, of::kOrderNumber));
            if (!visited.empty() && visited.back().key == orderKey) {
                break;
            }
            // The record is copied because the orders table moves on, while the rows are built
            // only after the walk.
            visited.push_back({ ReadRecord(orders, of::kFieldCount), orderKey });
            if (reached) {
                break;
            }
            TIndexScope lineIndex(lines, order_line_indexes::kKey);
            linesOf(orderKey, [&] { ++counted; });
            reached = counted >= minimumLines;
            orders.Prior();
        }
    }

    TIndexScope lineIndex(lines, order_line_indexes::kKey);
    // Orders with rows are marked "Z", "B", "Z", ... from the oldest shown.
    QString mark = u"Z"_s;
    for (auto it = visited.rbegin(); it != visited.rend(); ++it) {
        const TStrList &order = it->record;
        const QString dateTime = order.Get(of::kAuctionDate) + u" "_s + order.Get(of::kAuctionTime);
        const QString employee = EmployeeText(employees, order.Get(of::kEmployee));
        bool any = false;
        linesOf(it->key, [&] {
            TRelationDeliveryRow row;
            row.line = ReadRecord(lines, lf::kFieldCount);
            row.dateTime = dateTime;
            row.employee = employee;
            row.source = order.Get(of::kMedium);
            row.invoice = order.Get(of::kInvoiceNumber);
            row.mark = mark;
            rows.push_back(row);
            any = true;
        });
        // The mark changes only after an order that produced rows. With 2, 0 and 1 lines the marks
        // are Z, Z and B; switching on the empty order would give two neighbouring orders the same
        // mark.
        if (any) {
            mark = mark == u"Z"_s ? u"B"_s : u"Z"_s;
        }
    }
    return rows;
}

// The code is compared as it stands, without trimming. An unknown or blank code gives an empty
// string; the "?" belongs to code 999 alone.
QString CartTypeLetter(const QString &cartType)
{
    static const std::pair<const char *, const char *> letters[]
        = { { "001", "S  " }, { "002", "D  " }, { "003", "R  " }, { "004", "P  " },
              { "005", "E  " }, { "006", "V  " }, { "999", "?" } };
    for (const auto &[code, letter] : letters) {
        if (cartType == QLatin1String(code)) {
            return QString::fromUtf8(letter);
        }
    }
    return QString();
}

// In a direct sale the kind of the line decides, 001 for P and 002 for the others, whatever the
// order says. Otherwise the order's cart type holds for all its lines.
QString LineCartType(
    const QString &salesMethod, const QString &lineKind, const QString &orderCartType)
{
    if (IsDirectSalesMethod(salesMethod)) {
        return TrimBoth(lineKind) == QLatin1String("P") ? u"001"_s : u"002"_s;
    }
    return orderCartType;
}

namespace {
// Shared by the space and its text, so that a line counted as zero also shows blanks instead of
// 0.00.
bool TakesNoSpace(const QString &lineKind, const QString &delivery)
{
    return TrimBoth(lineKind) == QLatin1String("D") && TrimBoth(delivery) == QLatin1String("L");
}
} // namespace

double LineCartSpace(
    const QString &carts, const QString &cartType, const QString &lineKind, const QString &delivery)
{
    if (TakesNoSpace(lineKind, delivery)) {
        return 0;
    }
    // With a load factor of 0.75, 3 carts take 2.25.
    return Round2(TextToFloat(carts) * PackagingLoadFactor(cartType));
}

QString CartSpaceText(double space, const QString &lineKind, const QString &delivery)
{
    if (TakesNoSpace(lineKind, delivery)) {
        // Five blanks match the width of the formatted number below, so the column stays aligned.
        return QString(5, QLatin1Char(' '));
    }
    return FormatFixed(space, 5, 2);
}

TTripLots::TTripLots(QString company, QString tripDate, QString tripNumber)
    : m_company(std::move(company))
    , m_date(std::move(tripDate))
    , m_trip(std::move(tripNumber))
{
}

// Trims and pads both parts again, so a trimmed order number from a row and a padded position from
// the table give the same key. SaveRow compares these keys and SaveAll cuts them at fixed widths,
// so the layout may not change in one place only.
QString TTripLots::LineKey(const QString &order, const QString &position) const
{
    return OrderKey(m_company, TrimBoth(order)) + PadLeft(TrimBoth(position), 3, QLatin1Char(' '));
}

void TTripLots::Reset()
{
    m_total = 0;
    m_keys.clear();
}

// Any check setting other than "N" switches the test on, a blank one too. Exactly at the limit is
// still allowed: with a limit of 10 a total of 10.00 passes and 10.01 does not.
bool TTripLots::Overloaded(const QString &limitCheck, const QString &limit) const
{
    return TrimBoth(limitCheck) != QLatin1String("N") && TextToFloat(limit) < m_total;
}

std::vector<TTripLotRow> TTripLots::Load(TDbfTb *linesTable, TDbfTb *ordersTable)
{
    Reset();
    std::vector<TTripLotRow> rows;
    TTableUse linesUse(nullptr, linesTable, TableIdORDREG);
    TTableUse ordersUse(nullptr, ordersTable, TableIdORDER);
    if (!linesUse || !ordersUse || IsBlank(m_date)) {
        return rows;
    }
    TDbfTb &lines = *linesUse.Table();
    TIndexScope index(lines, order_line_indexes::kByDeliveryStamp);
    const QString date = TrimBoth(m_date);
    const QString key[1] = { date };
    // The date is only the first part of the stamp: the search goes to the first stamp from that
    // date on, and the loop runs as long as stamps begin with it. A blank date was refused above,
    // as every stamp would begin with it.
    lines.FindKeyFields(key, TKeyFields { 1, lf::kDeliveryStamp });
    std::optional<TStrList> order;
    QString orderKey;
    for (; !lines.Eof() && PaddedField(lines, lf::kDeliveryStamp).startsWith(date); lines.Next()) {
        if (TrimBoth(PaddedField(lines, lf::kTrip)) != TrimBoth(m_trip)) {
            continue;
        }
        const QString kind = TrimBoth(PaddedField(lines, lf::kKind));
        const QString delivery = TrimBoth(PaddedField(lines, lf::kDelivery));
        // Lines with delivery L are taken whatever their kind, those with delivery D only when the
        // kind is P.
        if (delivery != QLatin1String("L")
            && !(kind == QLatin1String("P") && delivery == QLatin1String("D"))) {
            continue;
        }
        const QString lineOrderKey = PaddedField(lines, lf::kOrderKey);
        // The order is read again only when the key changes. If it cannot be found the line still
        // gets its row, with the buyer, date and cart letter left empty.
        if (lineOrderKey != orderKey) {
            orderKey = lineOrderKey;
            order = ReadOrder(
                *ordersUse.Table(), lineOrderKey.left(3), PaddedField(lines, lf::kOrderNumber));
        }
        TTripLotRow row;
        row.order = TrimBoth(PaddedField(lines, lf::kOrderNumber));
        row.position = PaddedField(lines, lf::kPosition);
        row.delivery = PaddedField(lines, lf::kDelivery);
        row.carts = PaddedField(lines, lf::kCarts);
        row.orderCopy = row.order;
        row.positionCopy = row.position;
        QString cartType;
        if (order) {
            row.buyer = order->Get(of::kBuyerSearchCode);
            row.date = order->Get(of::kDeliveryDate);
            row.time = order->Get(of::kDeliveryTime);
            row.cartLetter = CartTypeLetter(order->Get(of::kCartType));
            cartType = LineCartType(order->Get(of::kSalesMethod), kind, order->Get(of::kCartType));
        }
        row.spaceValue = LineCartSpace(row.carts, cartType, kind, delivery);
        row.space = CartSpaceText(row.spaceValue, kind, delivery);
        // Adds the rounded space of the row, so the total agrees with the figures shown.
        m_total += row.spaceValue;
        m_keys.append(LineKey(row.order, row.position));
        rows.push_back(row);
    }
    return rows;
}

// Completes a row from the order and position in it. On false the row is as it was, since both
// records are looked up before the first field is set. The total and the remembered keys do not
// change.
bool TTripLots::FillRow(TTripLotRow &row, TDbfTb *linesTable, TDbfTb *ordersTable) const
{
    TTableUse linesUse(nullptr, linesTable, TableIdORDREG);
    TTableUse ordersUse(nullptr, ordersTable, TableIdORDER);
    if (!linesUse || !ordersUse) {
        return false;
    }
    const std::optional<TStrList> order = ReadOrder(*ordersUse.Table(), m_company, row.order);
    TDbfTb &lines = *linesUse.Table();
    if (!order || !FindLineByPosition(lines, m_company, row.order, row.position)) {
        return false;
    }
    const QString kind = PaddedField(lines, lf::kKind);
    const QString delivery = PaddedField(lines, lf::kDelivery);
    row.buyer = order->Get(of::kBuyerSearchCode);
    row.date = order->Get(of::kDeliveryDate);
    row.time = order->Get(of::kDeliveryTime);
    row.cartLetter = CartTypeLetter(order->Get(of::kCartType));
    row.carts = PaddedField(lines, lf::kCarts);
    row.delivery = delivery;
    row.spaceValue = LineCartSpace(row.carts,
        LineCartType(order->Get(of::kSalesMethod), kind, order->Get(of::kCartType)), kind,
        delivery);
    row.space = CartSpaceText(row.spaceValue, kind, delivery);
    return true;
}

// An empty result means either that the line is on no trip or that it was not found.
QString TTripLots::LineTrip(TDbfTb *linesTable, const QString &order, const QString &position) const
{
    TTableUse linesUse(nullptr, linesTable, TableIdORDREG);
    if (!linesUse || !FindLineByPosition(*linesUse.Table(), m_company, order, position)) {
        return QString();
    }
    return TrimBoth(PaddedField(*linesUse.Table(), lf::kTrip));
}

void TTripLots::SaveRow(const TTripLotRow &row, TDbfTb &lines, TDbfTb *orders, TDbfTb *trips)
{
    if (!FindLineByPosition(lines, m_company, row.order, row.position)) {
        return;
    }
    const QString previousTrip = TrimBoth(PaddedField(lines, lf::kTrip));
    // A line that comes from another trip takes its space out of that trip's load: a load of 12.50
    // and a line of 2.25 leave 10.25. A line without a trip, or already on this one, skips this.
    if (!previousTrip.isEmpty() && previousTrip != TrimBoth(m_trip)) {
        QString cartType;
        if (orders != nullptr) {
            if (const auto order = ReadOrder(*orders, m_company, row.order)) {
                cartType = LineCartType(order->Get(of::kSalesMethod), PaddedField(lines, lf::kKind),
                    order->Get(of::kCartType));
            }
        }
        // The load leaves the other trip with the line, also for a partial line.
        const double space
            = Round2(TextToFloat(PaddedField(lines, lf::kCarts)) * PackagingLoadFactor(cartType));
        const QString date = TrimBoth(m_date);
        const QString otherTrip = Right(lines, lf::kTrip, previousTrip);
        const double load = TripLoad(trips, date, otherTrip);
        SetTripLoad(trips, date, otherTrip, Round2(load - space));
        // Positions on the line again, so the edit below changes this record whatever the reads
        // and trip routines before it did to the table.
        FindLineByPosition(lines, m_company, row.order, row.position);
    }
    lines.EditWithRetry(2000);
    lines.SetFieldText(lf::kTrip, Right(lines, lf::kTrip, m_trip));
    lines.Post();
    const QString key = LineKey(row.order, row.position);
    // Clearing the key marks the line as still on the trip; SaveAll takes the trip from the lines
    // whose key is left.
    for (QString &loaded : m_keys) {
        if (loaded == key) {
            loaded.clear();
        }
    }
}

// Needs the lines table and throws without it, whereas a missing orders table only leaves the cart
// type empty for lines that change trip.
void TTripLots::SaveAll(
    const std::vector<TTripLotRow> &rows, TDbfTb *linesTable, TDbfTb *ordersTable, TDbfTb *trips)
{
    TTableUse linesUse(nullptr, linesTable, TableIdORDREG);
    TTableUse ordersUse(nullptr, ordersTable, TableIdORDER);
    if (!linesUse) {
        throw std::runtime_error("ORDREG");
    }
    TDbfTb &lines = *linesUse.Table();
    TIndexScope index(lines, order_line_indexes::kByPosition);
    for (const TTripLotRow &row : rows) {
        if (!IsBlank(row.order) && !IsBlank(row.position)) {
            SaveRow(row, lines, ordersUse.Table(), trips);
        }
    }
    // Must follow the loop over the rows. If Load found A, B and C and the rows now hold A, C and
    // D, the keys of A and C are cleared by SaveRow, D gets the trip, and B is the one left here
    // to lose it.
    for (QString &key : m_keys) {
        if (key.isEmpty()) {
            continue;
        }
        const QString orderKey = key.left(of::kOrderKeyWidth);
        // The key is cut up again as LineKey built it: company, order number, then position.
        if (FindLineByPosition(
                lines, m_company, orderKey.mid(of::kCompanyWidth), key.mid(of::kOrderKeyWidth))) {
            lines.EditWithRetry(2000);
            lines.SetFieldText(lf::kTrip, QString());
            lines.Post();
        }
        key.clear();
    }
}
