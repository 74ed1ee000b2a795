/*
 * Holds the lines of one purchase order, or of one receipt of it, and keeps product stock and
 * quantity on order in step when they are saved or deleted. Open fetches the order header for a
 * receipt and must come before Load, because the order key is built from that header. Load
 * remembers the stored product and quantities in each row, and Save books just the difference with
 * them. Stock is booked before any record is written, so a refusal leaves the order unchanged, and
 * failures before the lines are written take the bookings back. DeleteOrder follows the same
 * sequence.
 */
#include "logistics/purchase_order_lines.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "logistics/purchase_orders.h"
#include "masters/system_settings.h"
#include "products/product.h"
#include "products/product_stock.h"

#include <array>
#include <cmath>
#include <stdexcept>

using table_use::PaddedField;
using table_use::TTableUse;
namespace plf = purchase_line_fields;
namespace h = purchase_order_fields;

namespace {

// The first number is the count of key parts, the field numbers follow; BlankWithPrefix therefore
// reads the fields from position 1.
const TKeyFields kLineKey { 2, plf::kOrderKey, plf::kLineNumber };
const TKeyFields kReceiptKey { 3, 1, 2, 3 };
// Gives the lines in the order of the rows on screen, used by Load. The other walks use index 1,
// which runs by line number.
constexpr int kBySequence = 5;
constexpr int kNegativeStockSetting = 22;
const QString kReceiptKind = QStringLiteral("O");

QString PurchaseOrderLinesRightAligned(const QString &text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char(' '), true);
}

QString Number(const TDbfTb &t, int field, double value, int decimals)
{
    // The table layer would cut a text that is too long: a number that does
    // not fit is refused (Save checks every row before anything is booked).
    const QString text = FormatFixed(value, t.FieldSize(field), decimals);
    if (text.size() > t.FieldSize(field)) {
        throw std::out_of_range("number does not fit its field");
    }
    return text;
}

// The product table of a booking pass, handed to every booking of it.
struct TProductsInUse {
    // Fills the slot for as long as the object lives. Declare it after the TTableUse that owns the
    // table: it is then destroyed first, and the slot is null again before the table is given
    // back.
    TProductsInUse(TDbfTb *&slot, TDbfTb *table) : m_slot(slot) { m_slot = table; }
    ~TProductsInUse() { m_slot = nullptr; }
    TProductsInUse(const TProductsInUse &) = delete;
    TProductsInUse &operator=(const TProductsInUse &) = delete;
    TDbfTb *&m_slot;
};

bool NegativeStockAllowed()
{
    // Just the first character counts, so a blank setting means no. The answer is handed to the
    // stock booking as its `force` argument.
    return GetSystemSetting(nullptr, kNegativeStockSetting).startsWith(QLatin1Char('J'));
}

// Blanks every record whose key begins with the values (one per key field,
// the last one may be the leading part of its field).
void BlankWithPrefix(TDbfTb &t, int indexNr, const std::vector<QString> &values, const TKeyFields &keyFields)
{
    QString prefix;
    for (const QString &value : values) {
        prefix += value;
    }
    // Every text starts with an empty prefix, so without this test a call with empty values would
    // go on to blank the whole table.
    if (prefix.trimmed().isEmpty()) {
        return;
    }
    TIndexScope index(t, indexNr);
    // The search stands on the first record at or after the values, found
    // or not (a value that ends inside its field does not count as found).
    for (;;) {
        // Searched again after each removal instead of stepping on, because the record that held
        // the position is gone. The loop ends at the first key that no longer starts with the
        // prefix.
        t.FindKeyFields(values, keyFields);
        if (t.Eof()) {
            break;
        }
        QString text;
        for (int k = 1; k <= KeyPartCount(keyFields); ++k) {
            text += PaddedField(t, keyFields[std::size_t(k)]);
        }
        if (!text.startsWith(prefix)) {
            break;
        }
        t.BlankRecord();
    }
}

} // namespace

// The shortage rounded up to whole packing units, and one unit when stock and open orders already
// reach the minimum. With stock 3, on order 2, minimum 20 and unit 6 the shortage is 15, which is
// 2.5 units, so 18 is proposed. A unit of zero or less counts as 1.
double ProposedOrderQuantity(double stock, double onOrder, double minimum, double unit)
{
    const double u = unit > 0 ? unit : 1.0;
    if (stock + onOrder >= minimum) {
        return u;
    }
    const double missing = minimum - stock - onOrder;
    // The small subtraction absorbs floating-point noise: a quotient of 3.0000000001 gives 3 units
    // and not 4.
    return std::ceil(missing / u - 1e-9) * u;
}

// Open means that something is still to come in the direction of the order. Ordered 10 and
// received 4 gives "J", received 12 gives "N", and a return of -5 with -2 received gives "J". The
// margin of 0.005 keeps rounding noise from leaving a complete line open.
QString PurchaseLineOpenMark(double ordered, double received)
{
    const double outstanding = ordered - received;
    const bool bothPositive = ordered > 0.005 && outstanding > 0.005;
    const bool bothNegative = ordered < -0.005 && outstanding < -0.005;
    return bothPositive || bothNegative ? QStringLiteral("J") : QStringLiteral("N");
}

// The order key must be in its stored form, as OrderKey builds it; the line number may come
// unaligned. A blank number, a table that cannot be opened and a missing line all give an empty
// text.
QString LookupPurchaseLine(const QString &orderKey, const QString &lineNumber)
{
    if (IsBlank(lineNumber)) {
        return QString();
    }
    TTableUse use(nullptr, nullptr, TableIdBSTRGL);
    if (!use) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString key[2] = { orderKey, PurchaseOrderLinesRightAligned(lineNumber, t.FieldSize(plf::kLineNumber)) };
    if (!t.FindKeyFields(key, kLineKey) || PaddedField(t, plf::kOrderKey) != key[0] ||
        PaddedField(t, plf::kLineNumber) != key[1]) {
        return QString();
    }
    return PaddedField(t, plf::kDescription);
}

bool CollectRelationsInBstrgl(TDbfTb *table, QStringList &relations)
{
    return CollectRelationsInField(table, TableIdBSTRGL, plf::kSupplier, relations);
}

bool RenumberRelationsInBstrgl(TDbfTb *table, const QStringList &oldNumbers, const QStringList &newNumbers)
{
    return RenumberRelationsInField(table, TableIdBSTRGL, plf::kSupplier, oldNumbers, newNumbers);
}

// ---- TPurchaseOrderLines ----

TPurchaseOrderLines::TPurchaseOrderLines(QObject *owner, int lockWindowId, int kind, const TStrList &header)
    : m_owner(owner)
    , m_lockWindowId(lockWindowId)
    , m_kind(kind)
{
    if (kind == kPurchaseLinesReceipt) {
        m_receipt = header;
    } else {
        m_header = header;
    }
    // The widths of the keys, read once: the key is asked for every line.
    TTableUse orders(nullptr, nullptr, TableIdBESTEL);
    if (orders) {
        m_companyWidth = orders->FieldSize(h::kCompany);
        m_numberWidth = orders->FieldSize(h::kNumber);
    }
    // Outside a receipt this text stands where a receipt number would, so SumLineReceipts matches
    // no numbered receipt as the current one and counts them all as received before.
    m_receiptNumber = QStringLiteral("xxxxx");
    if (kind == kPurchaseLinesReceipt) {
        TTableUse receipts(nullptr, nullptr, TableIdRGAANT);
        m_receiptNumber = PurchaseOrderLinesRightAligned(m_receipt.Get(3), receipts ? receipts->FieldSize(3) : 6);
    }
}

bool TPurchaseOrderLines::Open()
{
    if (m_kind != kPurchaseLinesReceipt) {
        return true;
    }
    // A receipt of an order that does not exist shows no order at all,
    // never the nearest one.
    TStrList order;
    if (!ReadPurchaseOrderHeader(nullptr, m_receipt.Get(1), m_receipt.Get(2), order)) {
        return false;
    }
    m_header = order;
    return true;
}

// Both parts have a fixed width, which makes the key usable as a prefix: number 12 in a field of 6
// wide cannot match the start of number 123. With a company field of 2 wide, company "01" and
// order 42 give "01", four blanks and "42".
QString TPurchaseOrderLines::OrderKey() const
{
    return m_header.Get(h::kCompany).leftJustified(m_companyWidth, QLatin1Char(' '), true) +
           PurchaseOrderLinesRightAligned(m_header.Get(h::kNumber), m_numberWidth);
}

QString TPurchaseOrderLines::ReceiptNumber() const
{
    return m_receiptNumber;
}

// Hands the product table of the running pass to the stock functions. The pointer is null outside
// the lifetime of a TProductsInUse.
TStockTables TPurchaseOrderLines::StockTables() const
{
    TStockTables tables;
    tables.products = m_products;
    return tables;
}

double TPurchaseOrderLines::Total() const
{
    double total = 0;
    for (const TPurchaseLineRow &row : m_rows) {
        if (!IsBlank(row.description)) {
            // Rounded per line, so the total equals the sum of the separate amounts: two lines of
            // 0.125 give 0.26 and not 0.25. Rows without a description are left out, as Save does
            // not store them.
            total += std::round(row.Amount() * 100.0) / 100.0;
        }
    }
    return total;
}

// Adds up every receipt of one order line and returns separately, in `thisReceipt`, what the
// current one holds. `lineNumber` must be at full field width, because it is the tail of the key
// "B", order key, line number.
double TPurchaseOrderLines::SumLineReceipts(TDbfTb &receipts, const QString &lineNumber, double &thisReceipt) const
{
    thisReceipt = 0;
    const QString lineKey = QString(QStringLiteral("B") + OrderKey() + lineNumber);
    const QString receipt = ReceiptNumber();
    const std::array<QString, 2> key { lineKey.leftJustified(receipts.FieldSize(1), QLatin1Char(' '), true),
                                       kReceiptKind };
    TIndexScope index(receipts, 1);
    double total = 0;
    if (!receipts.FindKeyFields(key, kReceiptKey)) {
        return 0;
    }
    for (; !receipts.Eof() && PaddedField(receipts, 1) == key[0] && PaddedField(receipts, 2).trimmed() == kReceiptKind;
         receipts.Next()) {
        const double q = TextToFloat(PaddedField(receipts, 4));
        total += q;
        if (PaddedField(receipts, 3) == receipt) {
            thisReceipt = q;
        }
    }
    return total;
}

void TPurchaseOrderLines::Load()
{
    m_rows.clear();
    TTableUse lines(nullptr, nullptr, TableIdBSTRGL);
    TTableUse receipts(nullptr, nullptr, TableIdRGAANT);
    // Both tables are needed: without the receipts the received quantities would be read as zero
    // and the next Save would book against a wrong base. If either fails to open, the list stays
    // empty.
    if (lines && receipts) {
        TDbfTb &t = *lines.Table();
        TIndexScope index(t, kBySequence);
        const QString key = OrderKey();
        const std::array<QString, 1> search { key };
        if (t.FindKeyFields(search, TKeyFields { 1, plf::kOrderKey })) {
            for (; !t.Eof() && PaddedField(t, plf::kOrderKey) == key; t.Next()) {
                TPurchaseLineRow row;
                row.lineNumber = PaddedField(t, plf::kLineNumber);
                row.product = PaddedField(t, plf::kProduct);
                row.description = PaddedField(t, plf::kDescription);
                row.articleNumber = PaddedField(t, plf::kArticleNumber);
                row.ordered = TextToFloat(PaddedField(t, plf::kOrdered));
                row.price = TextToFloat(PaddedField(t, plf::kPrice));
                row.carried = PaddedField(t, plf::kCarried);
                row.storedProduct = row.product;
                if (!IsBlank(row.lineNumber)) {
                    double now = 0;
                    // With receipts of 4, 3 and 5, the last being the current one, the sum is 12,
                    // received now 5 and received before 7. The stored quantities are set beside
                    // them as the base from which BookRow works out what changed.
                    const double all = SumLineReceipts(*receipts.Table(), row.lineNumber, now);
                    row.receivedBefore = all - now;
                    row.receivedNow = now;
                    row.storedOrdered = row.ordered;
                    row.storedReceived = all;
                }
                m_rows.push_back(row);
            }
        }
    }
    m_header.Put(h::kTotal, FormatFixed(Total(), 0, 2));
}

void TPurchaseOrderLines::ClearRow(TPurchaseLineRow &row)
{
    const QString storedProduct = row.storedProduct;
    row = TPurchaseLineRow {};
    row.storedProduct = storedProduct;
}

// Books one row as a change from the stored state to the present one, or the other way round with
// `reverse`. A row without a description counts as emptied: no product and zero quantities, so
// what it had booked is returned. Both bookings succeed or neither stays.
bool TPurchaseOrderLines::BookRow(const TPurchaseLineRow &row, bool force, bool reverse)
{
    const bool used = !IsBlank(row.description);
    const QString productNew = used ? row.product : QString();
    const double receivedNew = used ? row.ReceivedTotal() : 0.0;
    const double outstandingNew = used ? row.ordered - receivedNew : 0.0;
    const QString productOld = row.storedProduct;
    const double receivedOld = row.storedReceived;
    const double outstandingOld = row.storedOrdered - row.storedReceived;

    // Received goods are negative consumption: a booked quantity leaves the
    // stock.
    TStockMutation stock;
    stock.productNew = reverse ? productOld : productNew;
    stock.productOld = reverse ? productNew : productOld;
    // With 4 received before and 7 now, consumption goes from -4 to -7 and the stock rises by 3.
    // For an order of 10 the outstanding quantity goes from 6 to 3 in the call after it.
    stock.quantityNew = -(reverse ? receivedOld : receivedNew);
    stock.quantityOld = -(reverse ? receivedNew : receivedOld);
    if (!MutateProductStock(m_owner, m_lockWindowId, StockTables(), force, QString(), stock)) {
        return false;
    }
    const bool onOrder = AdjustProductStockLocked(m_owner, m_lockWindowId, m_products, stock.productNew,
                                                  stock.productOld, reverse ? outstandingOld : outstandingNew,
                                                  reverse ? outstandingNew : outstandingOld);
    if (!onOrder) {
        // The quantity on order could not be changed: the stock booking
        // goes back, so that both figures stay as they were.
        TStockMutation back = stock;
        // Old and new change places, which turns the booking round exactly; it is passed with
        // `force` on, whatever the setting says.
        std::swap(back.productNew, back.productOld);
        std::swap(back.quantityNew, back.quantityOld);
        MutateProductStock(m_owner, m_lockWindowId, StockTables(), true, QString(), back);
        return false;
    }
    return true;
}

// Works from the same row values as the booking did, so neither the rows nor their stored figures
// may change between booking and undoing. `count` is the number of leading rows that were booked.
void TPurchaseOrderLines::UndoRows(int count)
{
    for (int i = 0; i < count && i < int(m_rows.size()); ++i) {
        BookRow(m_rows[std::size_t(i)], true, true);
    }
}

// Returns 0 when every row was booked, else the number of the refused row counted from 1. If the
// third row is refused, i is 2: the first two rows are reversed and 3 is returned. The refused row
// needs no undoing, as BookRow leaves nothing of it behind.
int TPurchaseOrderLines::ApplyPurchaseStockChanges()
{
    const bool force = NegativeStockAllowed();
    TTableUse products(m_owner, nullptr, TableIdPROD);
    TProductsInUse inUse(m_products, products.Table());
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (!BookRow(m_rows[std::size_t(i)], force, false)) {
            UndoRows(i);
            return i + 1;
        }
    }
    return 0;
}

QString TPurchaseOrderLines::NextPurchaseLineNumber(TDbfTb &lines) const
{
    TIndexScope index(lines, 1);
    const QString key = OrderKey();
    const std::array<QString, 1> search { key };
    int highest = 0;
    if (lines.FindKeyFields(search, TKeyFields { 1, plf::kOrderKey })) {
        for (; !lines.Eof() && PaddedField(lines, plf::kOrderKey) == key; lines.Next()) {
            highest = std::max(highest, int(RoundToInteger(TextToFloat(PaddedField(lines, plf::kLineNumber)))));
        }
    }
    return PurchaseOrderLinesRightAligned(QString::number(highest + 1), lines.FieldSize(plf::kLineNumber));
}

void TPurchaseOrderLines::SaveRow(TDbfTb &lines, TDbfTb *receipts, TPurchaseLineRow &row, int sequence,
                                  QString &carried, QStringList &unused)
{
    TDbfTb &t = lines;
    if (IsBlank(row.lineNumber)) {
        row.lineNumber = NextPurchaseLineNumber(t);
    }
    row.lineNumber = PurchaseOrderLinesRightAligned(row.lineNumber, t.FieldSize(plf::kLineNumber));
    // A blank value takes over the last filled one from the rows above it, and a filled one
    // becomes the value for the rows that follow. This is why the rows must be saved in order with
    // the same `carried` variable.
    if (IsBlank(row.carried)) {
        row.carried = carried;
    } else {
        carried = row.carried;
    }
    const double received = row.ReceivedTotal();
    TStrList record;
    record.Put(plf::kOrderKey, OrderKey());
    record.Put(plf::kLineNumber, row.lineNumber);
    record.Put(plf::kProduct, row.product);
    record.Put(plf::kDescription, row.description);
    record.Put(plf::kArticleNumber, row.articleNumber);
    record.Put(plf::kOrdered, Number(t, plf::kOrdered, row.ordered, 0));
    record.Put(plf::kPrice, Number(t, plf::kPrice, row.price, 3));
    record.Put(plf::kAmount, Number(t, plf::kAmount, row.Amount(), 2));
    record.Put(plf::kSupplierCode, m_header.Get(h::kSupplierCode));
    record.Put(plf::kCarried, row.carried);
    // Marks a line with neither product nor price as a plain text line.
    record.Put(plf::kTextLine, IsBlank(row.product) && IsZeroValue(row.price) ? QStringLiteral("T") : QString());
    record.Put(plf::kSequence, PurchaseOrderLinesRightAligned(QString::number(sequence), t.FieldSize(plf::kSequence)));
    record.Put(plf::kReceived, Number(t, plf::kReceived, received, 0));
    record.Put(plf::kReceivedNow,
               m_kind == kPurchaseLinesReceipt ? Number(t, plf::kReceivedNow, row.receivedNow, 0) : QString());
    record.Put(plf::kOpen, PurchaseLineOpenMark(row.ordered, received));
    record.Put(plf::kSupplier, m_header.Get(h::kSupplier));
    {
        TIndexScope index(t, 1);
        t.SaveListByKey(record, t.FieldCount(), kLineKey);
    }
    // The number was aligned above to its stored width; without that it would not match the list
    // and Save would blank the line it has just written.
    unused.removeAll(row.lineNumber);

    if (m_kind != kPurchaseLinesReceipt || receipts == nullptr) {
        return;
    }
    TDbfTb &r = *receipts;
    TIndexScope index(r, 1);
    TStrList receipt;
    receipt.Put(1, QString(QStringLiteral("B") + OrderKey() + row.lineNumber).leftJustified(r.FieldSize(1), QLatin1Char(' '), true));
    receipt.Put(2, kReceiptKind);
    receipt.Put(3, ReceiptNumber());
    receipt.Put(4, IsZeroValue(row.receivedNow) ? QString() : Number(r, 4, row.receivedNow, 0));
    receipt.Put(5, Number(r, 5, row.price, 3));
    // From field 6 on, the receipt takes the fields of the same number from the order line, so a
    // change in the field order of either table affects this copy.
    for (int field = 6; field <= r.FieldCount(); ++field) {
        receipt.Put(field, record.Get(field));
    }
    const QString key[3] = { receipt.Get(1), receipt.Get(2), receipt.Get(3) };
    const bool exists = r.FindKeyFields(key, kReceiptKey) && PaddedField(r, 1) == key[0] &&
                        PaddedField(r, 2).trimmed() == key[1] && PaddedField(r, 3) == key[2];
    // A receipt of nothing does not create a record, but an existing one is overwritten with a
    // blank quantity. Skipping that case would leave the old quantity in the sums of
    // SumLineReceipts.
    if (exists || !IsBlank(receipt.Get(4))) {
        r.SaveListByKey(receipt, r.FieldCount(), kReceiptKey);
    }
}

bool TPurchaseOrderLines::Save(QString &message)
{
    message.clear();
    {
        // A trial run of the formatting that SaveRow does later. There an exception would come
        // after the stock has been booked; here the save can still be refused with nothing
        // changed.
        TTableUse lines(m_owner, nullptr, TableIdBSTRGL);
        for (std::size_t i = 0; lines && i < m_rows.size(); ++i) {
            const TPurchaseLineRow &row = m_rows[i];
            const TDbfTb &t = *lines.Table();
            try {
                Number(t, plf::kOrdered, row.ordered, 0);
                Number(t, plf::kPrice, row.price, 3);
                Number(t, plf::kAmount, row.Amount(), 2);
                Number(t, plf::kReceived, row.ReceivedTotal(), 0);
                Number(t, plf::kReceivedNow, row.receivedNow, 0);
            } catch (const std::out_of_range &) {
                message = QStringLiteral("Opslaan niet gelukt, een getal op regel ") + QString::number(i + 1) +
                          QStringLiteral(" is te groot.");
                return false;
            }
        }
    }
    const int refused = ApplyPurchaseStockChanges();
    if (refused != 0) {
        message = QStringLiteral("Opslaan niet gelukt, onvoldoende voorraad. Te weinig producten ontvangen op regel: ") +
                  QString::number(refused) + QStringLiteral(".");
        return false;
    }
    // The booking pass has ended, so the product table is opened again and put in the slot for the
    // undo. It can be used as long as the rows still hold their old stored figures, thus before
    // the loop that renews them.
    auto undoAll = [this]() {
        TTableUse products(m_owner, nullptr, TableIdPROD);
        TProductsInUse inUse(m_products, products.Table());
        UndoRows(int(m_rows.size()));
    };
    TTableUse lines(m_owner, nullptr, TableIdBSTRGL);
    TTableUse receipts(m_owner, nullptr, TableIdRGAANT);
    if (!lines || !receipts) {
        undoAll();
        message = QStringLiteral("Opslaan niet gelukt, de regels van de inkooporder zijn niet te openen.");
        return false;
    }
    m_header.Put(h::kCompanySupplier, m_header.Get(h::kCompany) + m_header.Get(h::kSupplier));
    // Written before the lines because the order number can be issued here. The key for the lines
    // is therefore taken after this call.
    if (!WritePurchaseOrderHeader(m_owner, nullptr, m_header, QStringLiteral("K"))) {
        undoAll();
        message = QStringLiteral("Opslaan niet gelukt, er kon geen inkoopordernummer worden uitgegeven.");
        return false;
    }
    TDbfTb &t = *lines.Table();
    const QString key = OrderKey();
    // Starts as every line number in the table; SaveRow strikes off the ones it writes, and what
    // remains belongs to removed rows. Those lines are blanked after the loop, so a new row cannot
    // be given one of their numbers in the meantime.
    QStringList unused;
    {
        TIndexScope index(t, 1);
        const std::array<QString, 1> search { key };
        if (t.FindKeyFields(search, TKeyFields { 1, plf::kOrderKey })) {
            for (; !t.Eof() && PaddedField(t, plf::kOrderKey) == key; t.Next()) {
                unused.append(PaddedField(t, plf::kLineNumber));
            }
        }
    }
    QString carried;
    int sequence = 0;
    std::vector<TPurchaseLineRow> kept;
    for (TPurchaseLineRow &row : m_rows) {
        if (IsBlank(row.description)) {
            continue;
        }
        // The sequence counts stored rows alone, so it runs on without gaps when empty rows are
        // skipped. The row is copied to `kept` after the call, because SaveRow fills in its line
        // number and carried value.
        SaveRow(t, receipts.Table(), row, ++sequence, carried, unused);
        kept.push_back(row);
    }
    for (const QString &lineNumber : unused) {
        // Removes the receipts of the line along with the line itself. Otherwise they would be
        // added to a later line that is given the same number.
        BlankWithPrefix(*receipts.Table(), 1, { QString(QStringLiteral("B") + key + lineNumber) }, TKeyFields { 1, 1 });
        BlankWithPrefix(t, 1, { key, lineNumber }, kLineKey);
    }
    // What is stored now is the base of the next save's bookings.
    for (TPurchaseLineRow &row : kept) {
        row.storedProduct = row.product;
        row.storedOrdered = row.ordered;
        row.storedReceived = row.ReceivedTotal();
    }
    m_rows = std::move(kept);
    m_header.Put(h::kTotal, FormatFixed(Total(), 0, 2));
    // The second write of the header is for the total, which is known once the empty rows have
    // been dropped.
    WritePurchaseOrderHeader(m_owner, nullptr, m_header, QStringLiteral("R"));
    return true;
}

// Takes the bookings of the stored order back before it is deleted, working from the table and not
// from the rows in memory. Returns 0 on success, else the position of the line whose booking was
// refused, after undoing the lines before it.
int TPurchaseOrderLines::ReversePurchaseOrderStock()
{
    struct TOpenLine {
        QString product;
        double received = 0;
        double outstanding = 0;
    };
    std::vector<TOpenLine> done;
    // Reverses the finished lines with opposite signs and `force` on. A line enters `done` after
    // both its bookings succeeded, so this never returns something that was not taken.
    auto giveBack = [&]() {
        for (const TOpenLine &line : done) {
            TStockMutation back { line.product, line.product, -line.received, 0 };
            MutateProductStock(m_owner, m_lockWindowId, StockTables(), true, QString(), back);
            AdjustProductStockLocked(m_owner, m_lockWindowId, m_products, line.product, line.product, line.outstanding,
                                     0);
        }
    };
    const bool force = NegativeStockAllowed();
    TTableUse products(m_owner, nullptr, TableIdPROD);
    TProductsInUse inUse(m_products, products.Table());
    std::vector<TOpenLine> open;
    std::vector<int> positions;
    {
        TTableUse lines(m_owner, nullptr, TableIdBSTRGL);
        if (!lines) {
            return 0;
        }
        TDbfTb &t = *lines.Table();
        TIndexScope index(t, 1);
        const QString key = OrderKey();
        const std::array<QString, 1> search { key };
        int position = 0;
        if (t.FindKeyFields(search, TKeyFields { 1, plf::kOrderKey })) {
            for (; !t.Eof() && PaddedField(t, plf::kOrderKey) == key; t.Next()) {
                // Counts every line of the order, also those not taken along, so that the number
                // in the message refers to the order and not to the shorter list of open lines.
                ++position;
                const double ordered = TextToFloat(PaddedField(t, plf::kOrdered));
                const double received = TextToFloat(PaddedField(t, plf::kReceived));
                // Only lines still waiting for goods are reversed. Ordered 10 and received 4 takes
                // 4 from stock and 6 from the quantity on order; a line received in full keeps its
                // stock.
                if (ordered > 0 && ordered > received) {
                    open.push_back({ PaddedField(t, plf::kProduct), received, ordered - received });
                    positions.push_back(position);
                }
            }
        }
    }
    for (std::size_t i = 0; i < open.size(); ++i) {
        const TOpenLine &line = open[i];
        TStockMutation stock { line.product, line.product, line.received, 0 };
        if (!MutateProductStock(m_owner, m_lockWindowId, StockTables(), force, QString(), stock)) {
            giveBack();
            return positions[i];
        }
        if (!AdjustProductStockLocked(m_owner, m_lockWindowId, m_products, line.product, line.product,
                                      -line.outstanding, 0)) {
            // This line is not in `done` yet, so its own stock booking is reversed here before
            // giveBack handles the earlier ones.
            TStockMutation back { line.product, line.product, -line.received, 0 };
            MutateProductStock(m_owner, m_lockWindowId, StockTables(), true, QString(), back);
            giveBack();
            return positions[i];
        }
        done.push_back(line);
    }
    return 0;
}

void TPurchaseOrderLines::DeleteAll()
{
    const QString key = OrderKey();
    TTableUse lines(m_owner, nullptr, TableIdBSTRGL);
    if (lines) {
        BlankWithPrefix(*lines.Table(), 1, { key }, TKeyFields { 1, plf::kOrderKey });
    }
    TTableUse receipts(m_owner, nullptr, TableIdRGAANT);
    if (receipts) {
        // The prefix stops after the order key, so it covers the receipts of all lines of the
        // order. The fixed width of the key keeps other orders out of it.
        BlankWithPrefix(*receipts.Table(), 1, { QString(QStringLiteral("B") + key) }, TKeyFields { 1, 1 });
    }
    TTableUse goodsReceipts(m_owner, nullptr, TableIdONTVNG);
    if (goodsReceipts) {
        // ONTVNG is keyed by company and order number, as BESTEL.
        TDbfTb &g = *goodsReceipts.Table();
        // The key is built again with the widths of this table, as OrderKey uses those of BESTEL.
        BlankWithPrefix(g, 1,
                        { m_header.Get(h::kCompany).leftJustified(g.FieldSize(1), QLatin1Char(' '), true),
                          PurchaseOrderLinesRightAligned(m_header.Get(h::kNumber), g.FieldSize(2)) },
                        TKeyFields { 2, 1, 2 });
    }
    m_rows.clear();
}

// The stock goes first because its figures are read from the stored lines, which DeleteAll blanks.
// On a refusal no record has been removed and the message names the line.
bool TPurchaseOrderLines::DeleteOrder(QString &message)
{
    message.clear();
    const int refused = ReversePurchaseOrderStock();
    if (refused != 0) {
        message = QStringLiteral("Wissen niet mogelijk, onvoldoende voorraad over na wissen van regel: ") +
                  QString::number(refused) + QStringLiteral(".");
        return false;
    }
    DeleteAll();
    return true;
}
