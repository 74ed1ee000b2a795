/*
 * Turns unpaid order lines and invoiced order headers into rows that can be edited on screen, and
 * writes the edited rows back to the tables. For lines, the path is load, check each typed cell,
 * possibly split a row, and save; the checks change only the rows, and the order and line tables
 * are written at the save. A split row is known by its blank line number and points to its stored
 * line through the source line number, until saving gives it a number of its own. The values kept
 * from loading are the baseline for balancing a split pair and for finding invoice headers again,
 * so they must stay as loaded while the user edits.
 */
#include "orders/order_registration.h"

#include "core/general/date_functions.h"
#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "orders/line_defaults.h"
#include "orders/order.h"
#include "orders/order_line_routines.h"
#include "orders/order_line_sorts.h"
#include "orders/order_lines_save.h"
#include "products/product.h"
#include "products/vbn_products.h"

#include <array>

#include <cmath>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace order_registration {

namespace lf = order_line_fields;

namespace {

// Right-aligns a number for use in a key: "7" in a width of 3 becomes "  7". Text that is wider
// than the field is returned whole, not cut.
QString RightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}


double Number(const QString &text) { return IsBlank(text) ? 0.0 : TextToFloat(text); }

// The rows of one split pair: the source at `first`, the split line below it.
bool IsPair(const std::vector<TRegistrationRow> &rows, int first)
{
    // The index can be -1 here, because BalanceSplitLines steps one row up from a row without line
    // number, which may be the top one.
    if (first < 0 || first + 1 >= int(rows.size())) {
        return false;
    }
    const TRegistrationRow &source = rows[std::size_t(first)];
    const TRegistrationRow &split = rows[std::size_t(first) + 1];
    return !IsBlank(source.orderKey) && source.orderKey == split.orderKey
        && IsBlank(split.lineNumber)
        && split.sourceLineNumber.trimmed() == source.lineNumber.trimmed();
}

// The first value is the number of key fields, the others are the fields themselves. The same key
// finds a line and serves the writing of a new one.
const TKeyFields kLineKey { 2, lf::kOrderKey, lf::kLineNumber };

// Rewrites the editable fields of a stored line. A line that is no longer found is passed over
// without an error, whereas SaveSplitLine throws when its source line is gone.
void SaveExistingLine(TDbfTb &lines, const TRegistrationRow &row,
    const TRegistrationSaveServices &services)
{
    const QString key[2] = { row.orderKey, RightIn(row.lineNumber, lines.FieldSize(lf::kLineNumber)) };
    if (!lines.FindKeyFields(key, kLineKey)) {
        return;
    }
    // Stored minus edited, so a positive result is what was taken off: 10 packages stored and 8 in
    // the row gives 2. When only one of the two counts went down, the other may be negative and is
    // passed on as 0.
    const double packages = Number(lines.GetFieldPadded(lf::kPackages)) - Number(row.packages);
    const double layers = Number(lines.GetFieldPadded(lf::kLayers)) - Number(row.layers);
    if ((packages > 0 || layers > 0) && services.reduceCartLoading) {
        services.reduceCartLoading(row.orderKey, key[1], std::max(layers, 0.0), std::max(packages, 0.0));
        // The service is free to use the line table and move its current record, while the fields
        // below are written to the current record. The line is therefore looked up again, and left
        // alone if it has gone.
        if (!lines.FindKeyFields(key, kLineKey)) {
            return;
        }
    }
    const QString status = row.paymentStatus.trimmed();
    // This runs on every save of a paid row with a letter number, not only when the status has
    // just changed.
    if ((status == QLatin1String("B") || status == QLatin1String("G")) && !IsBlank(row.letterNumber)
        && services.markDayStatementLots) {
        services.markDayStatementLots(row.letterNumber);
        if (!lines.FindKeyFields(key, kLineKey)) {
            return;
        }
    }
    const std::pair<int, QString> fields[] = {
        { lf::kPaymentStatus, row.paymentStatus },
        { lf::kUnitsPerPackage, row.unitsPerPackage },
        { lf::kPackages, row.packages },
        { lf::kTotalUnits, row.totalUnits },
        { lf::kUnitPrice, row.unitPrice },
        { lf::kPackaging, row.packaging },
        { lf::kThirdCount, row.thirdCount },
        { lf::kLayers, row.layers },
        { lf::kCarts, row.carts },
    };
    // None of these fields is part of the line key, so the posts leave the order and line number
    // by which the record was found unchanged.
    for (const auto &[field, value] : fields) {
        lines.SetFieldAndPost(field, value);
    }
    // The amount is worked out again from the row, never taken from it: 120 units at 0.255 gives
    // 30.60.
    lines.SetFieldAndPost(lf::kAmount,
        OrderLineNumberText(lf::kAmount, Number(row.totalUnits) * Number(row.unitPrice), 2));
}

// Stores a split row as a new line. It starts from a full copy of the source record, so fields the
// row does not carry keep the source line's values, and then puts the row's own values over it.
// Failures are thrown and end the whole save in SaveRegistrationRows.
void SaveSplitLine(TDbfTb &lines, TDbfTb *sorts, TRegistrationRow &row)
{
    // The smaller of the two counts keeps the copy within both the actual table and the fields
    // known here.
    const int count = std::min(lines.FieldCount(), lf::kFieldCount);
    const QString sourceKey[2] = { row.orderKey,
        RightIn(row.sourceLineNumber, lines.FieldSize(lf::kLineNumber)) };
    if (!lines.FindKeyFields(sourceKey, kLineKey)) {
        throw std::runtime_error(QString(u"regel %1 van order %2 bestaat niet meer"_s)
                                     .arg(row.sourceLineNumber.trimmed(), row.orderNumber.trimmed())
                                     .toStdString());
    }
    TStrList record;
    lines.ReadRecordToList(record, count);

    // The source record is already in the list, so the steps from here on do not depend on which
    // record is current.
    const QString lineNumber = order_lines::NextLineNumber(lines, row.orderKey);
    // Both the width of the text and the value are tested: in a field of 3 characters "1000" would
    // already fail on its width.
    if (lineNumber.trimmed().size() > lines.FieldSize(lf::kLineNumber)
        || std::lround(Number(lineNumber)) > OrderLineFieldCapacity(lf::kLineNumber)) {
        throw std::runtime_error(NoLineNumberLeftText().toStdString());
    }
    // The new line is a line of its own: it takes its own sequence number
    // instead of sharing the source line's.
    const int width = lines.FieldSize(lf::kSequence);
    // Taken only after the line number has been accepted, so a split refused for lack of a line
    // number uses up no sequence number.
    const QString sequence = NextSequenceNumber(nullptr, u"ORDREG"_s, RightIn(u"1"_s, width), 2);
    if (IsBlank(sequence)) {
        throw std::runtime_error("het volgnummer ORDREG kan niet worden genomen");
    }

    record.Put(lf::kLineNumber, lineNumber);
    record.Put(lf::kUnitsPerPackage, row.unitsPerPackage);
    record.Put(lf::kPackages, row.packages);
    record.Put(lf::kTotalUnits, row.totalUnits);
    record.Put(lf::kUnitPrice, row.unitPrice);
    record.Put(lf::kLetterNumber, row.letterNumber);
    record.Put(lf::kLetterVersion, row.letterVersion);
    record.Put(lf::kPackaging, row.packaging);
    record.Put(lf::kThirdCount, row.thirdCount);
    record.Put(lf::kLayers, row.layers);
    record.Put(lf::kCarts, row.carts);
    record.Put(lf::kAmount,
        OrderLineNumberText(lf::kAmount, Number(row.totalUnits) * Number(row.unitPrice), 2));
    record.Put(lf::kSequence, RightIn(sequence, width));
    lines.WriteListToFreeRecord(record, count, kLineKey);

    if (sorts != nullptr) {
        QStringList codes;
        QStringList values;
        // Codes and values belong together by position. A pair with either half blank is dropped
        // from both lists at once, so that the remaining ones stay aligned.
        for (int i = 0; i < row.sortCodes.size() && i < row.sortValues.size(); ++i) {
            if (!IsBlank(row.sortCodes[i]) && !IsBlank(row.sortValues[i])) {
                codes << row.sortCodes[i];
                values << row.sortValues[i];
            }
        }
        if (!codes.isEmpty()) {
            // The order key is the company followed by the order number, so its leading part is
            // the company.
            const QString company = row.orderKey.left(order_fields::kCompanyWidth);
            StoreOrderLineSortValues(sorts, company, row.orderNumber, values, codes, lineNumber);
        }
    }
    // The row is now the stored line: a second save finds it.
    row.lineNumber = lineNumber;
    row.sourceLineNumber.clear();
    // From now on balancing measures against the stored count. A row made by a split has a blank
    // here, which would count as 0.
    row.loadedPackages = row.packages;
}

namespace of = order_fields;

// Values keep their full field width, which is what lets them be joined into an order key and
// compared with other padded values without trimming.
QString Padded(TDbfTb &table, int field) { return table.GetFieldPadded(field); }

// Tests the current order record. "FAC" orders never qualify, not even when that method is asked
// for, and "AVV" as the selected method lets the other methods through. The limit is exclusive and
// compared as text in year-month-day order; a blank date sorts before the digits and so passes.
bool OrderQualifies(TDbfTb &orders, const TRegistrationSelection &selection, const QString &limit)
{
    const QString method = Padded(orders, of::kSalesMethod).trimmed();
    if (method == QLatin1String("FAC")) {
        return false;
    }
    if (selection.salesMethod.trimmed() != QLatin1String("AVV")
        && method != selection.salesMethod.trimmed()) {
        return false;
    }
    if (Padded(orders, of::kCompany) != selection.company) {
        return false;
    }
    return Padded(orders, of::kAuctionDateYmd) < limit;
}

// Tests the current line record. Lines already marked "B" or "G" are left out, so a line saved
// with one of these no longer appears at the next load.
bool LineQualifies(TDbfTb &lines)
{
    const QString kind = Padded(lines, lf::kKind).trimmed();
    const QString status = Padded(lines, lf::kPaymentStatus).trimmed();
    return (kind == QLatin1String("P") || kind == QLatin1String("L"))
        && !IsBlank(Padded(lines, lf::kLetterNumber)) && status != QLatin1String("B")
        && status != QLatin1String("G");
}

// Builds rows from whatever records are current in the order and line tables, so the caller must
// have placed both on records that belong together. It keeps a reference to the tables structure,
// which has to outlive it.
class TRowReader {
public:
    explicit TRowReader(const TRegistrationTables &tables) : m_t(tables) { }

    // A row of the current line of the current order.
    TRegistrationRow Read()
    {
        // Both tables are used without a null test; LoadRegistrationRows returns before any
        // reading when one of them is missing.
        TDbfTb &orders = *m_t.orders;
        TDbfTb &lines = *m_t.lines;
        TRegistrationRow row;
        row.auction = Padded(orders, of::kAuctionCentre);
        row.salesMethod = Padded(orders, of::kSalesMethod);
        row.auctionDate = Padded(orders, of::kAuctionDate);
        row.orderKey = Padded(lines, lf::kOrderKey);
        row.orderNumber = Padded(lines, lf::kOrderNumber);
        row.lineNumber = Padded(lines, lf::kLineNumber);
        row.letterNumber = Padded(lines, lf::kLetterNumber);
        row.letterVersion = Padded(lines, lf::kLetterVersion);
        row.paymentStatus = Padded(lines, lf::kPaymentStatus);
        // Gives AcceptPaymentStatus its starting point for telling a new payment mark from one
        // that was already there.
        row.lastStatus = row.paymentStatus;
        row.product = Padded(lines, lf::kProduct);
        row.description = Padded(lines, lf::kDescription);
        row.quality = Padded(lines, lf::kQuality);
        row.buyerRemark = Padded(lines, lf::kBuyerRemark);
        row.unitsPerPackage = Padded(lines, lf::kUnitsPerPackage);
        row.packages = Padded(lines, lf::kPackages);
        row.totalUnits = Padded(lines, lf::kTotalUnits);
        row.unitPrice = Padded(lines, lf::kUnitPrice);
        row.packaging = Padded(lines, lf::kPackaging);
        row.thirdCount = Padded(lines, lf::kThirdCount);
        row.layers = Padded(lines, lf::kLayers);
        row.carts = Padded(lines, lf::kCarts);
        // The count as loaded is the total that BalanceSplitLines divides over the two halves of a
        // split.
        row.loadedPackages = row.packages;
        row.loadedUnitsPerPackage = row.unitsPerPackage;

        // The four codes are reached from the product through its VBN code. They stay empty when a
        // table is missing or the product has no VBN code, and saving a split then skips their
        // values.
        std::array<QString, 4> codes;
        if (m_t.products != nullptr && m_t.vbnSortCodes != nullptr) {
            const QString vbn = GetProductVbnCode(m_t.products, StoredProductNumber(row.product));
            TVbnSortCodes found;
            if (!IsBlank(vbn) && GetVbnProductSortCodes8(nullptr, m_t.vbnSortCodes, vbn, found)) {
                for (int i = 0; i < 4; ++i) {
                    codes[std::size_t(i)] = found.codes[std::size_t(i)];
                }
            }
        }
        TOrderLineSortValues values;
        if (m_t.sorts != nullptr) {
            GetOrderLineSortValues(m_t.sorts, row.orderKey, row.lineNumber, values, codes);
        }
        for (int i = 0; i < 4; ++i) {
            row.sortCodes << codes[std::size_t(i)];
            row.sortValues << values.values[std::size_t(i)];
        }
        // Both lists end up with nine entries in the same order: the four VBN codes first, then
        // these five fixed ones. SaveSplitLine pairs them by position, so a change in one list
        // needs the same change in the other.
        row.sortCodes << u"P01"_s << u"P02"_s << u"P03"_s << u"K01"_s << u"K02"_s;
        row.sortValues << values.p01 << values.p02 << values.p03 << values.k01 << values.k02;
        return row;
    }

    // The qualifying lines of the current order, highest line number first.
    void AddOrderLines(std::vector<TRegistrationRow> &rows)
    {
        TDbfTb &lines = *m_t.lines;
        const QString orderKey
            = Padded(*m_t.orders, of::kCompany) + Padded(*m_t.orders, of::kOrderNumber);
        TIndexScope scope(lines, order_line_indexes::kKey);
        const QString key[1] = { orderKey };
        std::vector<TRegistrationRow> own;
        // The result needs no test, since the loop compares the order key itself and ends at once
        // on a line of another order.
        lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
        for (; !lines.Eof() && Padded(lines, lf::kOrderKey) == orderKey; lines.Next()) {
            if (LineQualifies(lines)) {
                own.push_back(Read());
            }
        }
        rows.insert(rows.end(), own.rbegin(), own.rend());
    }

private:
    const TRegistrationTables &m_t;
};

} // namespace

// Collects the rows in one of three sequences: "D" by auction date, "O" by order key, "A" by the
// letter index of the lines. Any other walk, an invalid date or a missing order or line table
// gives an empty list.
std::vector<TRegistrationRow> LoadRegistrationRows(
    const TRegistrationTables &tables, const TRegistrationSelection &selection)
{
    std::vector<TRegistrationRow> rows;
    if (tables.orders == nullptr || tables.lines == nullptr || !selection.upTo.isValid()) {
        return rows;
    }
    TDbfTb &orders = *tables.orders;
    TDbfTb &lines = *tables.lines;
    // The day after the last wanted day, because the comparison is "less than": up to 31 March
    // 2024 gives "20240401", and an order of "20240331" is still included.
    const QString limit = selection.upTo.addDays(1).toString(u"yyyyMMdd"_s);
    const QString company = selection.company;
    TRowReader reader(tables);
    const QString walk = selection.walk.trimmed();
    if (walk == QLatin1String("D") || walk == QLatin1String("O")) {
        const bool byDate = walk == QLatin1String("D");
        TIndexScope scope(orders, byDate ? order_indexes::kByAuctionDate : order_indexes::kKey);
        const QString key[1] = { company };
        orders.FindKeyFields(key, TKeyFields { 1, of::kCompany });
        for (; !orders.Eof() && Padded(orders, of::kCompany) == company; orders.Next()) {
            // Templates and forecasts are passed over in the date walk only; the walk by order key
            // does not test for them.
            if (byDate
                && (Padded(orders, of::kIsTemplate).trimmed() == QLatin1String("J")
                    || Padded(orders, of::kIsForecast).trimmed() == QLatin1String("J"))) {
                continue;
            }
            // In date sequence every later order of the company is at or past the limit too, so
            // the walk can stop. By order key the dates come in no sequence, and OrderQualifies
            // has to judge each order.
            if (byDate && Padded(orders, of::kAuctionDateYmd) >= limit) {
                break;
            }
            if (OrderQualifies(orders, selection, limit)) {
                reader.AddOrderLines(rows);
            }
        }
    } else if (walk == QLatin1String("A")) {
        TIndexScope lineScope(lines, order_line_indexes::kByLetter);
        TIndexScope orderScope(orders, order_indexes::kKey);
        QString current;
        bool qualifies = false;
        // This walk runs through the whole line table, of all companies; the company is checked in
        // OrderQualifies through the line's order.
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (!LineQualifies(lines)) {
                continue;
            }
            const QString orderKey = Padded(lines, lf::kOrderKey);
            // Consecutive lines of one order share a single lookup and its outcome. An order that
            // turns up again later in the letter sequence is simply looked up again.
            if (orderKey != current) {
                current = orderKey;
                const QString key[2] = { orderKey.left(of::kCompanyWidth),
                    orderKey.mid(of::kCompanyWidth, of::kOrderNumberWidth) };
                // The lookup must come first, since OrderQualifies reads the current order record.
                // That record also stays current for the Read below, which takes the header fields
                // from it.
                qualifies = orders.FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kOrderNumber })
                    && OrderQualifies(orders, selection, limit);
            }
            if (qualifies) {
                rows.push_back(reader.Read());
            }
        }
    }
    return rows;
}

namespace {

// Pads on the left to the field width; a number that is too long for the field is not shortened.
QString FormatIn(int field, double value, int decimals)
{
    return QString::number(value, 'f', decimals).rightJustified(OrderLineFieldWidth(field));
}

// Blank or a number (reformatted); false for other text.
bool AcceptNumber(QString &cell, int field, int decimals)
{
    if (IsBlank(cell)) {
        return true;
    }
    // Refused text stays in the cell exactly as typed.
    if (!StartsLikeNumber(cell)) {
        return false;
    }
    cell = FormatIn(field, TextToFloat(cell), decimals);
    return true;
}

// Units per package times packages: 50 times 12 gives 600. A blank factor counts as 0 and makes
// the total 0.
void RecomputeTotal(TRegistrationRow &row)
{
    row.totalUnits
        = FormatIn(lf::kTotalUnits, Number(row.unitsPerPackage) * Number(row.packages), 0);
}

} // namespace

// A blank cell is accepted and leaves the total as it was. The split pair is not balanced here,
// because packages, not units, are divided between its halves.
bool AcceptUnitsPerPackage(TRegistrationRow &row)
{
    if (IsBlank(row.unitsPerPackage)) {
        return true;
    }
    if (!AcceptNumber(row.unitsPerPackage, lf::kUnitsPerPackage, 0)) {
        return false;
    }
    RecomputeTotal(row);
    return true;
}

// Needs the whole list and not just the row, because a new package count can change the other half
// of a split pair. A blank cell is accepted without touching the total or the pair; an index
// outside the list is refused.
bool AcceptPackages(std::vector<TRegistrationRow> &rows, int row)
{
    if (row < 0 || row >= int(rows.size())) {
        return false;
    }
    TRegistrationRow &r = rows[std::size_t(row)];
    if (IsBlank(r.packages)) {
        return true;
    }
    if (!AcceptNumber(r.packages, lf::kPackages, 0)) {
        return false;
    }
    RecomputeTotal(r);
    // Done after the total, since balancing may overwrite both the count and the total of the
    // source row.
    BalanceSplitLines(rows, row);
    return true;
}

// Three decimals are kept. The total does not depend on the price, and the amount is only worked
// out when the row is saved.
bool AcceptUnitPrice(TRegistrationRow &row) { return AcceptNumber(row.unitPrice, lf::kUnitPrice, 3); }

// Tells the user what confirming leads to in AcceptPaymentStatus: the letter number is emptied,
// and the price has to be typed by hand.
QStringList NoDayStatementsLines()
{
    return { u"Geen dagafschriften gevonden bij deze aanvoerbrief."_s,
        u"Om door te kunnen gaan wordt het aanvoerbriefnummer leeg gemaakt"_s,
        u"en moet u zelf een verkoopprijs opgeven."_s };
}

QString NoDayStatementsQuestion() { return u"Wilt u doorgaan?"_s; }

// Settles the typed payment mark. "B" is accepted at once, but a "G" on a row not yet marked paid
// needs day statement lots for its letter, or else the user's consent to go on without them. The
// result tells the caller whether the letter number was emptied or the mark refused.
TStatusExit AcceptPaymentStatus(TRegistrationRow &row,
    const std::function<bool(const QString &letterNumber)> &lotsExist,
    const std::function<bool()> &confirmWithoutLots)
{
    const QString typed = row.paymentStatus.trimmed().toUpper();
    const QString last = row.lastStatus.trimmed();
    const bool lastPaid = last == QLatin1String("B") || last == QLatin1String("G");
    TStatusExit result = TStatusExit::NextRow;
    // Anything but "B" or "G" takes the mark away, also from a row that had one.
    if (typed != QLatin1String("B") && typed != QLatin1String("G")) {
        row.paymentStatus = IsBlank(row.orderNumber) ? QString() : u" "_s;
    } else if (lastPaid || typed == QLatin1String("B")) {
        // A row that was already paid is not questioned again, so changing "B" to "G" goes through
        // without a look at the lots.
        row.paymentStatus = typed;
    } else if (lotsExist && lotsExist(row.letterNumber)) {
        // Without a lots function the user is asked, and without a confirm function the mark is
        // refused.
        row.paymentStatus = typed;
    } else if (confirmWithoutLots && confirmWithoutLots()) {
        row.paymentStatus = typed;
        row.letterNumber.clear();
        result = TStatusExit::LetterCleared;
    } else {
        row.paymentStatus = u" "_s;
        result = TStatusExit::Refused;
    }
    // Follows the outcome and not the typed text, so a refused "G" is put to the same test when it
    // is typed again.
    row.lastStatus = row.paymentStatus;
    return result;
}

// Lists the invoices of one company and sales method that are not yet marked "B" or "G", one row
// per invoice.
std::vector<TInvoiceRegistrationRow> LoadInvoiceRegistrationRows(
    TDbfTb &orders, const QString &company, const QString &salesMethod, const QDate &today)
{
    namespace of = order_fields;
    std::vector<TInvoiceRegistrationRow> passed;
    TIndexScope scope(orders, order_indexes::kRegistration);
    // Padded or cut to the exact field width, because the loop compares it with the padded field.
    // The company is compared as passed in and so has to come at its field width.
    const QString method = salesMethod.leftJustified(orders.FieldSize(of::kSalesMethod), QLatin1Char(' '), true);
    const QString key[2] = { company, method };
    if (orders.FindKeyFields(key, TKeyFields { 2, of::kCompany, of::kSalesMethod })) {
        for (; !orders.Eof() && Padded(orders, of::kCompany) == company
             && Padded(orders, of::kSalesMethod) == method;
             orders.Next()) {
            const QString invoice = Padded(orders, of::kInvoiceNumber);
            const QString status = Padded(orders, of::kPaymentStatus).trimmed();
            // An invoice number of zeros counts as none, just like a blank one.
            if (IsBlank(invoice) || std::llround(TextToFloat(invoice)) == 0
                || status == QLatin1String("B") || status == QLatin1String("G")) {
                continue;
            }
            TInvoiceRegistrationRow row;
            row.orderNumber = Padded(orders, of::kOrderNumber);
            row.invoiceNumber = invoice;
            row.paymentStatus = Padded(orders, of::kPaymentStatus);
            row.paymentDate = Padded(orders, of::kPaymentDate);
            row.paymentRemark = Padded(orders, of::kPaymentRemark);
            row.invoiceDate = Padded(orders, of::kInvoiceDate);
            row.amount = Padded(orders, of::kInvoiceAmount);
            row.discount = Padded(orders, of::kInvoiceDiscountAmount);
            row.currency = Padded(orders, of::kCurrency);
            row.buyer = Padded(orders, of::kBuyer);
            row.buyerSearchCode = Padded(orders, of::kBuyerSearchCode);
            row.reference = Padded(orders, of::kReference);
            row.company = Padded(orders, of::kCompany);
            // SaveInvoiceRegistrationRow searches for the headers by these loaded values, so
            // editing must leave them alone.
            row.loadedStatus = row.paymentStatus;
            row.loadedDate = row.paymentDate;
            if (IsBlank(row.invoiceDate)) {
                row.days = u"NVT"_s;
            } else {
                const TDateTime date = TextToDate(row.invoiceDate);
                // A date that cannot be read shows the same "NVT" as a missing one.
                row.days = IsNoDate(date)
                    ? u"NVT"_s
                    : QString::number(DaysBetween(date, QDateToDateTime(today))).rightJustified(4);
            }
            passed.push_back(row);
        }
    }
    // Newest invoice first; of the headers of one invoice the one met first
    // walking back through the index gives the row.
    std::vector<TInvoiceRegistrationRow> rows;
    QString previous;
    bool first = true;
    for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
        // Only neighbours are compared, so this relies on the index keeping the headers of one
        // invoice next to each other.
        if (!first && it->invoiceNumber == previous) {
            continue;
        }
        first = false;
        previous = it->invoiceNumber;
        rows.push_back(*it);
    }
    return rows;
}

// A blank mark is left blank. "B", "G" and "N" are kept in upper case and anything else becomes
// "N", so "g" gives "G" and "x" gives "N".
void AcceptInvoicePaymentStatus(TInvoiceRegistrationRow &row)
{
    const QString mark = row.paymentStatus.trimmed().toUpper();
    if (mark.isEmpty()) {
        return;
    }
    row.paymentStatus = mark == QLatin1String("B") || mark == QLatin1String("G")
            || mark == QLatin1String("N")
        ? mark
        : u"N"_s;
}

// A blank date is filled with today's, so 5 March 2024 gives "05-03-24". A row without invoice
// number is accepted unchanged.
bool AcceptInvoicePaymentDate(TInvoiceRegistrationRow &row, const QDate &today)
{
    if (IsBlank(row.invoiceNumber)) {
        return true;
    }
    if (IsBlank(row.paymentDate)) {
        row.paymentDate = today.toString(u"dd-MM-yy"_s);
        return true;
    }
    // The check works on a copy, so a refused date stays in the cell as typed.
    QString text = row.paymentDate.trimmed();
    if (!NormalizeDateText(text)) {
        return false;
    }
    row.paymentDate = text;
    return true;
}

// Writes the payment of one invoice to every header of it that still has the loaded status and
// date. Returns true only when at least one header was written.
bool SaveInvoiceRegistrationRow(TDbfTb &orders, TDbfTb *lines, const TInvoiceRegistrationRow &row)
{
    namespace of = order_fields;
    if (IsBlank(row.company)) {
        return false;
    }
    TIndexScope scope(orders, order_indexes::kByInvoiceNumber);
    const QString company = RightIn(row.company, orders.FieldSize(of::kCompany));
    const QString invoice = row.invoiceNumber;
    // The old values are those of the header the row was loaded from, not
    // of the first header in the index: that one may be a paid order of the
    // same invoice, which the row does not show.
    const QString oldStatus = row.loadedStatus.leftJustified(orders.FieldSize(of::kPaymentStatus), QLatin1Char(' '), true);
    const QString oldDate = row.loadedDate.leftJustified(orders.FieldSize(of::kPaymentDate), QLatin1Char(' '), true);
    // Status and date alone decide whether there is something to save.
    if (oldStatus.trimmed() == row.paymentStatus.trimmed()
        && oldDate.trimmed() == row.paymentDate.trimmed()) {
        return false;
    }
    const QString mark = row.paymentStatus.trimmed();
    const bool paid = mark == QLatin1String("B") || mark == QLatin1String("G");
    const QString exact[4] = { company, invoice, oldStatus, oldDate };
    const TKeyFields exactKey { 4, of::kCompany, of::kInvoiceNumber, of::kPaymentStatus, of::kPaymentDate };
    bool written = false;
    // A written header no longer matches the old status and date, so the same search then finds
    // the next header of the invoice, and the loop ends when none is left.
    while (orders.FindKeyFields(exact, exactKey)) {
        const QString orderKey = Padded(orders, of::kCompany) + Padded(orders, of::kOrderNumber);
        orders.SetFieldAndPost(of::kPaymentStatus, row.paymentStatus);
        orders.SetFieldAndPost(of::kPaymentDate, row.paymentDate);
        orders.SetFieldAndPost(of::kPaymentRemark, row.paymentRemark);
        written = true;
        // The lines follow the header only for "B" or "G"; any other mark leaves them as they are.
        if (paid && lines != nullptr) {
            SetOrderPaymentStatus(lines, orderKey, mark);
        }
        // A header that did not take the new values would be found again.
        if (Padded(orders, of::kPaymentStatus) == oldStatus && Padded(orders, of::kPaymentDate) == oldDate) {
            break;
        }
    }
    return written;
}

// Builds an answer list in which item N is answer N, 0 to 95, with only the period and the letter
// filled in. The period runs 61 days to either side of the auction date: 15-03-24 gives 14-01-24
// up to 15-05-24. An unreadable date leaves both period answers empty.
QStringList DayStatementAnswers(const QString &auctionDate, const QString &letterNumber,
    const QString &letterVersion)
{
    QStringList answers;
    for (int i = 0; i <= 95; ++i) {
        answers << QString();
    }
    const TDateTime date = TextToDate(auctionDate.trimmed());
    if (!IsNoDate(date)) {
        const QDate day = DateTimeToQDate(date);
        answers[12] = day.addDays(-61).toString(u"dd-MM-yy"_s);
        answers[13] = day.addDays(61).toString(u"dd-MM-yy"_s);
    }
    answers[53] = letterNumber;
    answers[95] = letterVersion;
    return answers;
}

QString NoLotToSplitText()
{
    return u"U dient op een regel met een partij te staan om te kunnen splitsen."_s;
}

QString NoLineNumberLeftText()
{
    return u"Deze order heeft geen regelnummer meer vrij: de partij kan niet worden gesplitst."_s;
}

// Puts a copy of the row directly below it, with packages, total and letter left blank for the
// user. Only the list changes; the new line is stored by SaveRegistrationRows. The row must have a
// letter number, so a fresh split row cannot itself be split until one is entered.
bool SplitRegistrationRow(TDbfTb &lines, std::vector<TRegistrationRow> &rows, int row,
    QString *message)
{
    if (row < 0 || row >= int(rows.size()) || IsBlank(rows[std::size_t(row)].letterNumber)
        || IsBlank(rows[std::size_t(row)].orderKey)) {
        if (message != nullptr) {
            *message = NoLotToSplitText();
        }
        return false;
    }
    TRegistrationRow &source = rows[std::size_t(row)];
    // Every split line waiting in the list takes a number of the order when
    // the list is saved.
    qint64 highest = std::lround(Number(order_lines::NextLineNumber(lines, source.orderKey))) - 1;
    for (const TRegistrationRow &other : rows) {
        if (other.orderKey == source.orderKey && IsBlank(other.lineNumber)) {
            ++highest;
        }
    }
    if (highest >= OrderLineFieldCapacity(lf::kLineNumber)) {
        if (message != nullptr) {
            *message = NoLineNumberLeftText();
        }
        return false;
    }
    source.mark = u"R"_s;
    TRegistrationRow copy = source;
    // When the row is itself an unsaved split, the copy points to the same stored line, because
    // saving has to find a record to copy from.
    copy.sourceLineNumber = IsBlank(source.lineNumber) ? source.sourceLineNumber : source.lineNumber;
    copy.lineNumber.clear();
    copy.packages.clear();
    copy.totalUnits.clear();
    copy.letterNumber.clear();
    copy.letterVersion.clear();
    copy.loadedPackages.clear();
    copy.mark = u"R"_s;
    // Inserting can move the rows in memory, so the reference to the source row must not be used
    // after this.
    rows.insert(rows.begin() + row + 1, copy);
    return true;
}

// Keeps the two halves of a split together equal to the loaded package count, or marks them "R"
// when they are not. It may be called with either half and does nothing for a row that is not part
// of a pair.
void BalanceSplitLines(std::vector<TRegistrationRow> &rows, int row)
{
    if (row < 0 || row >= int(rows.size())) {
        return;
    }
    // A row without line number is the lower half, so its source is one row up.
    const int first = IsBlank(rows[std::size_t(row)].lineNumber) ? row - 1 : row;
    if (!IsPair(rows, first)) {
        return;
    }
    TRegistrationRow &source = rows[std::size_t(first)];
    TRegistrationRow &split = rows[std::size_t(first) + 1];
    const double loaded = Number(source.loadedPackages);
    // Once the source no longer has its loaded count, neither count is changed and only the mark
    // is set. With 20 loaded, 12 and 8 give "B", while 12 and 5 give "R". The small margin absorbs
    // rounding in the doubles.
    if (std::fabs(Number(source.packages) - loaded) > 0.0001) {
        const bool balanced
            = std::fabs(loaded - (Number(source.packages) + Number(split.packages))) <= 0.0001;
        source.mark = split.mark = balanced ? u"B"_s : u"R"_s;
        return;
    }
    // The source still has its loaded count, so it gives up what the split row takes: 20 loaded
    // and 8 split off leaves 12.
    const double rest = loaded - Number(split.packages);
    source.packages = OrderLineNumberText(lf::kPackages, rest, 0);
    source.totalUnits = OrderLineNumberText(lf::kTotalUnits, Number(split.unitsPerPackage) * rest, 0);
    source.mark = split.mark = u"B"_s;
}

// Saves the rows in list sequence and stops at the first error. Rows before it stay written, and a
// split row stored by then has its line number, so a second attempt updates it and does not add it
// twice.
bool SaveRegistrationRows(TDbfTb &lines, TDbfTb *sorts, std::vector<TRegistrationRow> &rows,
    const TRegistrationSaveServices &services, QString *error)
{
    try {
        TIndexScope scope(lines, order_line_indexes::kKey);
        for (TRegistrationRow &row : rows) {
            if (IsBlank(row.orderKey)) {
                continue;
            }
            // A blank line number is the only thing that tells a new split row from a stored line.
            if (IsBlank(row.lineNumber)) {
                SaveSplitLine(lines, sorts, row);
            } else {
                SaveExistingLine(lines, row, services);
            }
        }
    } catch (const std::exception &e) {
        // The thrown texts were made with toStdString, which gives UTF-8, so they are read back
        // the same way.
        if (error != nullptr) {
            *error = QString::fromUtf8(e.what());
        }
        return false;
    }
    return true;
}

} // namespace order_registration
