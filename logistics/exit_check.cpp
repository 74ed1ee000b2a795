/*
 * Processes cart barcodes at the exit check, tracks per order how many carts are still to be
 * scanned, and feeds the delivery note printing. Scan marks one KARBEL record, and once a cart or
 * a whole order is complete its cart numbers go into SCANBUF. RunPrintServer takes them out from
 * the front, hands each to a print callback and blanks the record. OpenTables has to succeed
 * first, because the other table routines use the shared handles without a null test. These
 * routines also move the record positions of those handles.
 */
#include "logistics/exit_check.h"

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/trade_rules.h"
#include "logistics/delivery_note_print_job.h"
#include "masters/relation.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/order_neighbours.h"
#include "orders/order_routines.h"
#include "products/product.h"

using namespace Qt::StringLiterals;

namespace cartf = cart_fields;
namespace linef = order_line_fields;
namespace orderf = order_fields;

namespace {

bool ExitCheckIsBlank(const QString &text) { return text.trimmed().isEmpty(); }

// First key part of this program's SCANBUF records. It is padded to the width of field 1 before
// each search or comparison.
const QString kKind = QStringLiteral("UIT");
constexpr int kCartByNumber = 3; // KARBEL: KBBDOR + KBNR
constexpr int kCartByKey = 1; // KARBEL: KBBDOR + KBVNR

// A number without its leading zeros, right-aligned in the width.
QString Renumbered(const QString &digits, int width)
{
    QString text = digits;
    // The last digit is kept even when it is a zero, so "000" gives "0" and "000123" gives "123"
    // before the padding.
    while (text.size() > 1 && text.startsWith(QLatin1Char('0'))) {
        text.remove(0, 1);
    }
    return text.rightJustified(width, QLatin1Char(' '));
}

bool AllDigits(const QString &text)
{
    // The empty test is needed because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

// Twelve characters: three for the company, six for the order number, three for the sequence.
// "001000123004" gives company "001", order 123 and sequence 4, both numbers right-aligned with
// blanks. Just the last nine must be digits, so a company code may hold letters. On false the
// result is left untouched.
bool ParseExitCheckBarcode(const QString &barcode, TExitCheckBarcode &result)
{
    const QString code = barcode.trimmed();
    if (code.size() != 12 || !AllDigits(code.mid(3))) {
        return false;
    }
    result.company = code.left(3);
    result.orderNumber = Renumbered(code.mid(3, 6), orderf::kOrderNumberWidth);
    result.sequence = Renumbered(code.mid(9, 3), 3);
    return true;
}

TExitCheck::TExitCheck(QObject *window)
    : m_window(window)
{
}

TExitCheck::~TExitCheck() = default;

bool TExitCheck::OpenTables()
{
    // A second call replaces the earlier list, so a table pointer fetched before it must not be
    // kept.
    m_tables = std::make_unique<TDbList>();
    return OpenDbfTbls(m_window,
                       { TableIdBEDRF, TableIdORDREG, TableIdORDER, TableIdRELATIE, TableIdPROD, TableIdKARBEL,
                         TableIdSCANBUF },
                       false, *m_tables);
}

TDbfTb *TExitCheck::Table(int id) const { return m_tables ? m_tables->GetTable(id) : nullptr; }

QString TExitCheck::OrderKey(const QString &company, const QString &orderNumber) const
{
    // Builds the combined company and order value that KARBEL and ORDREG hold in one field.
    // Company is left-aligned and order number right-aligned, both cut to their width; with widths
    // 3 and 6, "1" and "123" give "1", five blanks and "123". Other padding would make the key
    // searches miss.
    return company.leftJustified(orderf::kCompanyWidth, QLatin1Char(' '), true)
        + orderNumber.trimmed().rightJustified(orderf::kOrderNumberWidth, QLatin1Char(' '), true);
}

// A live record of a product or batch line without a scan.
bool TExitCheck::NeedsScan(TDbfTb &carts)
{
    // Removed or already scanned records are settled here, without a search in ORDREG.
    if (carts.GetFieldPadded(cartf::kRemoved).trimmed() == QLatin1String("J")
        || !ExitCheckIsBlank(carts.GetFieldPadded(cartf::kScanned))) {
        return false;
    }
    TDbfTb &lines = *Table(TableIdORDREG);
    // The line's kind is stored in ORDREG, not in KARBEL. The search changes the index and
    // position of ORDREG and does not put them back, but leaves the KARBEL position alone, which
    // the loops that call this depend on.
    lines.SetIndexNr(1);
    const QString key[2] = { carts.GetFieldPadded(cartf::kOrderKey), carts.GetFieldPadded(cartf::kLineNumber) };
    // A cart record whose order line cannot be found does not hold up the cart or the order.
    if (!lines.FindKeyFields(key, TKeyFields { 2, linef::kOrderKey, linef::kLineNumber })) {
        return false;
    }
    const QString kind = lines.GetFieldPadded(linef::kKind).trimmed();
    return kind == QLatin1String("P") || kind == QLatin1String("L");
}

// One cart can have several KARBEL records, one per sequence, and it is complete when none of them
// needs a scan. A blank cart number is never complete; a number without records is, because the
// loop then has nothing to object to.
bool TExitCheck::IsCartScanComplete(const QString &company, const QString &orderNumber, const QString &cartNumber)
{
    if (ExitCheckIsBlank(cartNumber)) {
        return false;
    }
    TDbfTb &carts = *Table(TableIdKARBEL);
    TIndexScope scope(carts, kCartByNumber);
    const QString orderKey = OrderKey(company, orderNumber);
    const QString number = cartNumber.trimmed().rightJustified(carts.FieldSize(cartf::kCartNumber), QLatin1Char(' '));
    const QString key[2] = { orderKey, number };
    // The outcome of the search is not tested, since the loop condition itself checks that the
    // record belongs to this order and cart.
    carts.FindKeyFields(key, TKeyFields { 2, cartf::kOrderKey, cartf::kCartNumber });
    for (; !carts.Eof() && carts.GetFieldPadded(cartf::kOrderKey) == orderKey
         && carts.GetFieldPadded(cartf::kCartNumber) == number;
         carts.Next()) {
        if (NeedsScan(carts)) {
            return false;
        }
    }
    return true;
}

// Stops at the first record that still needs a scan. An order without cart records counts as
// complete.
bool TExitCheck::IsOrderScanComplete(const QString &company, const QString &orderNumber)
{
    TDbfTb &carts = *Table(TableIdKARBEL);
    TIndexScope scope(carts, kCartByKey);
    const QString orderKey = OrderKey(company, orderNumber);
    carts.GoToFirstWithLeadingKey(orderKey);
    for (; !carts.Eof() && carts.GetFieldPadded(cartf::kOrderKey) == orderKey; carts.Next()) {
        if (NeedsScan(carts)) {
            return false;
        }
    }
    return true;
}

void TExitCheck::CountOrderCarts(const QString &company, const QString &orderNumber, int &total, int &scanned)
{
    total = 0;
    scanned = 0;
    TDbfTb &carts = *Table(TableIdKARBEL);
    // The index on cart number puts the records of one cart next to each other, which the grouping
    // below needs; in another order a cart could be counted more than once.
    TIndexScope scope(carts, kCartByNumber);
    const QString orderKey = OrderKey(company, orderNumber);
    carts.GoToFirstWithLeadingKey(orderKey);
    while (!carts.Eof() && carts.GetFieldPadded(cartf::kOrderKey) == orderKey) {
        const QString number = carts.GetFieldPadded(cartf::kCartNumber);
        bool complete = true;
        // Runs on to the next cart even after an unscanned record is found, so that the outer loop
        // starts at a new number. Records of carts 1, 1 and 2 with one scan missing on cart 1 give
        // total 2 and scanned 1.
        for (; !carts.Eof() && carts.GetFieldPadded(cartf::kOrderKey) == orderKey
             && carts.GetFieldPadded(cartf::kCartNumber) == number;
             carts.Next()) {
            if (NeedsScan(carts)) {
                complete = false;
            }
        }
        ++total;
        if (complete) {
            ++scanned;
        }
    }
}

QStringList TExitCheck::ListScannedCartsToPrint(const QString &company, const QString &orderNumber)
{
    QStringList result;
    TDbfTb &carts = *Table(TableIdKARBEL);
    TIndexScope scope(carts, kCartByNumber);
    const QString orderKey = OrderKey(company, orderNumber);
    carts.GoToFirstWithLeadingKey(orderKey);
    while (!carts.Eof() && carts.GetFieldPadded(cartf::kOrderKey) == orderKey) {
        const QString number = carts.GetFieldPadded(cartf::kCartNumber);
        // Read from the cart's first record, before the inner loop moves on. A cart that fails
        // here is still walked to its end, so that the outer loop reaches the next number.
        const bool candidate = ExitCheckIsBlank(carts.GetFieldPadded(cartf::kPrinted))
            && carts.GetFieldPadded(cartf::kRemoved).trimmed() != QLatin1String("J");
        bool take = candidate;
        for (; !carts.Eof() && carts.GetFieldPadded(cartf::kOrderKey) == orderKey
             && carts.GetFieldPadded(cartf::kCartNumber) == number;
             carts.Next()) {
            // Within a candidate cart, a record that is already printed does not hold the cart
            // back; an unprinted one that needs a scan does.
            if (candidate && ExitCheckIsBlank(carts.GetFieldPadded(cartf::kPrinted)) && NeedsScan(carts)) {
                take = false;
            }
        }
        if (take) {
            result << number;
        }
    }
    return result;
}

// Appends the carts to the print queue under consecutive numbers within kind and company. If the
// highest number there is 7, two carts get 8 and 9, so they are printed in the order of the list.
void TExitCheck::WriteScanRecords(const QString &company, const QString &orderNumber, const QStringList &carts)
{
    if (carts.isEmpty()) {
        return;
    }
    TDbfTb &queue = *Table(TableIdSCANBUF);
    TIndexScope scope(queue, 1);
    const int width = queue.FieldSize(3);
    const QString kind = kKind.leftJustified(queue.FieldSize(1), QLatin1Char(' '), true);
    const QString companyKey = company.leftJustified(queue.FieldSize(2), QLatin1Char(' '), true);
    // The letter z sorts after digits and blanks, so this key lies behind each numbered record of
    // the company.
    const QString last[3] = { kind, companyKey, QString(width, QLatin1Char('z')) };
    const TKeyFields key { 3, 1, 2, 3 };
    queue.FindKeyFields(last, key);
    // The search ends on the first record after the group or at the end of the table; one step
    // back gives the group's last record, if it has one.
    if (queue.Eof() || queue.GetFieldPadded(1) != kind || queue.GetFieldPadded(2) != companyKey) {
        if (queue.Eof()) {
            queue.Last();
        } else {
            queue.Prior();
        }
    }
    int next = 1;
    // The step back may have landed in another group, or the queue may be empty; numbering then
    // starts at 1.
    if (!queue.IsEmpty() && queue.RecNo() != 0 && queue.GetFieldPadded(1) == kind && queue.GetFieldPadded(2) == companyKey) {
        next = queue.GetFieldPadded(3).trimmed().toInt() + 1;
    }
    for (const QString &cart : carts) {
        TStrList record;
        // Fills position 0, so that positions 1 to 5 of the list match the field numbers of
        // SCANBUF.
        record.Add(QString());
        record.Add(kind);
        record.Add(companyKey);
        // Right-aligned, so that the text order of the index is also the numeric order: 10 comes
        // after 9.
        record.Add(QString::number(next).rightJustified(width, QLatin1Char(' ')));
        record.Add(orderNumber.trimmed().rightJustified(queue.FieldSize(4), QLatin1Char(' ')));
        record.Add(cart.trimmed().rightJustified(queue.FieldSize(5), QLatin1Char(' ')));
        queue.SaveListByKey(record, 5, TKeyFields { 5, 1, 2, 3, 4, 5 });
        ++next;
    }
}

std::vector<TExitCheckRow> TExitCheck::LoadOrders()
{
    std::vector<TExitCheckRow> rows;
    TDbfTb &orders = *Table(TableIdORDER);
    TIndexScope scope(orders, order_indexes::kKey);
    const QString company = CurrentCompanyNumber.leftJustified(orderf::kCompanyWidth, QLatin1Char(' '), true);
    orders.GoToFirstWithLeadingKey(company);
    for (; !orders.Eof() && orders.GetFieldPadded(orderf::kCompany) == company; orders.Next()) {
        const QString state = orders.GetFieldPadded(orderf::kExitCheck).trimmed();
        // Only states "001" and "002" are listed, and templates and forecasts are left out even
        // when they carry such a state.
        if ((state != QLatin1String("001") && state != QLatin1String("002"))
            || orders.GetFieldPadded(orderf::kIsTemplate).trimmed() == QLatin1String("J")
            || orders.GetFieldPadded(orderf::kIsForecast).trimmed() == QLatin1String("J")) {
            continue;
        }
        TExitCheckRow row;
        row.orderNumber = orders.GetFieldPadded(orderf::kOrderNumber);
        row.buyer = orders.GetFieldPadded(orderf::kBuyer);
        rows.push_back(row);
    }
    for (TExitCheckRow &row : rows) {
        row.buyerName = GetRelationName(Table(TableIdRELATIE), row.buyer);
        int scanned = 0;
        CountOrderCarts(CurrentCompanyNumber, row.orderNumber, row.totalCarts, scanned);
        // With 5 carts of which 3 are complete, 2 remain to be scanned.
        row.cartsToScan = row.totalCarts - scanned;
    }
    return rows;
}

bool TExitCheck::RefreshOrderRow(TExitCheckRow &row)
{
    TDbfTb &orders = *Table(TableIdORDER);
    TIndexScope scope(orders, order_indexes::kKey);
    const QString key[2] = { CurrentCompanyNumber, row.orderNumber };
    // When the order no longer exists, the row keeps its old counts and the caller gets false.
    if (!orders.FindKeyFields(key, TKeyFields { 2, orderf::kCompany, orderf::kOrderNumber })) {
        return false;
    }
    int scanned = 0;
    CountOrderCarts(CurrentCompanyNumber, row.orderNumber, row.totalCarts, scanned);
    row.cartsToScan = row.totalCarts - scanned;
    return true;
}

// Checks the barcode, marks the cart record as scanned, then decides what may be queued for
// printing. The mark has to be posted before the completeness checks, because those read KARBEL
// again and would otherwise still find this record unscanned.
TExitCheck::TScanOutcome TExitCheck::Scan(const QString &barcode,
                                          const std::function<bool(const QString &orderNumber)> &moveToOrder)
{
    TScanOutcome outcome;
    const QString code = barcode.trimmed();
    if (code.size() == 9 && AllDigits(code.mid(3))) {
        // Company and order without a cart: nothing is queued for it.
        outcome.company = code.left(3);
        outcome.orderNumber = Renumbered(code.mid(3, 6), orderf::kOrderNumberWidth);
        return outcome;
    }
    TExitCheckBarcode parts;
    if (!ParseExitCheckBarcode(code, parts)) {
        outcome.message = u"Ongeldige barcode"_s;
        return outcome;
    }
    outcome.company = parts.company;
    outcome.orderNumber = parts.orderNumber;
    // Called before the cart is looked up, so the window moves to the order even when the cart
    // turns out to be unknown. Without a callback the order counts as not in the list.
    const bool inList = moveToOrder ? moveToOrder(parts.orderNumber) : false;

    TDbfTb &carts = *Table(TableIdKARBEL);
    TIndexScope scope(carts, kCartByKey);
    const QString orderKey = OrderKey(parts.company, parts.orderNumber);
    const QString key[2] = { orderKey, parts.sequence.rightJustified(carts.FieldSize(cartf::kSequence), QLatin1Char(' ')) };
    if (!carts.FindKeyFields(key, TKeyFields { 2, cartf::kOrderKey, cartf::kSequence })) {
        outcome.message = u"Karbelading niet gevonden"_s;
        return outcome;
    }
    const QString cartNumber = carts.GetFieldPadded(cartf::kCartNumber);
    // A repeated scan ends here, before anything is written or queued, so a cart is not queued
    // again by scanning it twice.
    if (!ExitCheckIsBlank(carts.GetFieldPadded(cartf::kScanned))) {
        outcome.message = u"Kar "_s + cartNumber.trimmed() + u" was eerder al gescand"_s;
        return outcome;
    }
    carts.EditWithRetry(2000);
    carts.SetFieldText(cartf::kScanned, u"1"_s.rightJustified(carts.FieldSize(cartf::kScanned), QLatin1Char(' ')));
    carts.Post();
    outcome.counted = true;
    const QString lineNumber = carts.GetFieldPadded(cartf::kLineNumber);

    // True for a box sale whose one-letter field is "N". Its carts are not queued one by one but
    // together, when the whole order is scanned. An order that cannot be found is treated cart by
    // cart.
    bool boxPerOrder = false;
    TDbfTb &orders = *Table(TableIdORDER);
    {
        TIndexScope orderScope(orders, order_indexes::kKey);
        const QString orderValues[2] = { parts.company, parts.orderNumber };
        if (orders.FindKeyFields(orderValues, TKeyFields { 2, orderf::kCompany, orderf::kOrderNumber })) {
            boxPerOrder = IsBoxSalesMethod(orders.GetFieldPadded(orderf::kSalesMethod))
                && orders.GetFieldPadded(orderf::kOneLetter).trimmed() == QLatin1String("N");
        }
    }
    TDbfTb &lines = *Table(TableIdORDREG);
    lines.SetIndexNr(1);
    const QString lineKey[2] = { orderKey, lineNumber };
    if (lines.FindKeyFields(lineKey, TKeyFields { 2, linef::kOrderKey, linef::kLineNumber })) {
        outcome.message = u"Kar: "_s + cartNumber.trimmed() + u" - "_s
            + GetProductDescription(Table(TableIdPROD), lines.GetFieldPadded(linef::kProduct));
    }
    // The cart is queued by the scan that completes it. If cart 4 has sequences 7 and 8, scanning
    // 7 queues nothing and scanning 8 queues cart 4.
    if (!boxPerOrder && IsCartScanComplete(parts.company, parts.orderNumber, cartNumber)) {
        WriteScanRecords(parts.company, parts.orderNumber, { cartNumber });
    }
    if (IsOrderScanComplete(parts.company, parts.orderNumber)) {
        if (boxPerOrder) {
            if (!inList) {
                LogOrderMessage(u"Order niet aangetroffen in dit venster"_s);
                ShowGlyphMessage(2, u"Order niet aangetroffen in dit venster"_s, QStringList(), 5);
            } else {
                QueueScannedCarts(parts.orderNumber);
            }
        }
        SetOrderField83(&orders, parts.company, parts.orderNumber, u"003"_s);
    } else {
        SetOrderField83(&orders, parts.company, parts.orderNumber, u"002"_s);
    }
    return outcome;
}

int TExitCheck::QueueScannedCarts(const QString &orderNumber)
{
    // The question appears only for an incomplete order, and any answer but the first choice
    // returns -1, which keeps a refusal apart from 0, nothing to print. Going on does not queue
    // unfinished carts, because ListScannedCartsToPrint leaves them out.
    if (!IsOrderScanComplete(CurrentCompanyNumber, orderNumber)
        && AskYesNo(m_window, 2, QString(), u"Order niet compleet gescand. Doorgaan?"_s, 0) != kChoiceFirst) {
        return -1;
    }
    const QStringList carts = ListScannedCartsToPrint(CurrentCompanyNumber, orderNumber);
    WriteScanRecords(CurrentCompanyNumber, orderNumber, carts);
    return int(carts.size());
}

// Works through the queue from the front until no record of this kind is left. Each pass builds a
// request, prints it and blanks its record, whether or not the print succeeded. The result
// therefore counts the requests dealt with, including failed ones.
int TExitCheck::RunPrintServer(bool &sendNext, const TPrintCart &print)
{
    TDbfTb &queue = *Table(TableIdSCANBUF);
    TDbfTb &orders = *Table(TableIdORDER);
    TIndexScope scope(queue, 1);
    const QString kind = kKind.leftJustified(queue.FieldSize(1), QLatin1Char(' '), true);
    // A blank company sorts before the filled ones, so this key leads to the first queued record
    // of the kind. The loop condition, not the search result, tells whether there is one.
    const QString first[2] = { kind, QString() };
    const TKeyFields key { 2, 1, 2 };
    int handled = 0;
    queue.FindKeyFields(first, key);
    while (!queue.Eof() && queue.GetFieldPadded(1) == kind) {
        TExitCheckPrintRequest request;
        request.company = queue.GetFieldPadded(2);
        request.orderNumber = queue.GetFieldPadded(4).trimmed().rightJustified(orderf::kOrderNumberWidth, QLatin1Char(' '));
        request.cartNumber = queue.GetFieldPadded(5);
        // Kept to recognise this record after printing, when the position in the queue may have
        // changed.
        const std::uint32_t record = queue.RecNo();
        {
            TIndexScope orderScope(orders, order_indexes::kKey);
            const QString orderValues[2] = { request.company, request.orderNumber };
            if (!orders.FindKeyFields(orderValues, TKeyFields { 2, orderf::kCompany, orderf::kOrderNumber })) {
                LogOrderMessage(u"Afdrukken van de aanvoerbrief is mislukt. De order %1 kon niet geselecteerd "
                                  "worden."_s
                                    .arg(request.orderNumber.trimmed()));
            } else {
                // Creates positions 0 to 99, since the answers below are put at fixed positions up
                // to 99.
                for (int i = 0; i <= 99; ++i) {
                    request.answers.Add(QString());
                }
                // The send request holds for one letter: the first order found gets "J" and later
                // ones "N". It is used up before printing, so a failed print does not pass it on,
                // whereas an order that is not found leaves it for the next.
                request.answers.Put(60, sendNext ? u"J"_s : u"N"_s);
                sendNext = false;
                request.answers.Put(61, orders.GetFieldPadded(orderf::kOneLetter));
                request.answers.Put(99, u"N"_s);
                bool printed = false;
                try {
                    // A missing callback counts as a failed print, just like an exception, which
                    // is logged so that the remaining queue is still handled.
                    printed = print && print(request);
                } catch (const std::exception &error) {
                    LogOrderMessage(u"De volgende fout is opgetreden: "_s + QString::fromStdString(error.what()));
                }
                if (!printed) {
                    LogOrderMessage(u"Afdrukken van de aanvoerbrief van kar %1 van order %2 (bedrijf %3) is "
                                      "mislukt. De kar staat niet meer in de wachtrij: druk de brief af met "
                                      "\"Afdrukken (F5)\" in de uitgangscontrole."_s
                                        .arg(request.cartNumber.trimmed(), request.orderNumber.trimmed(),
                                             request.company.trimmed()));
                }
            }
        }
        // The print job worked on other handles; find the record again.
        queue.FindKeyFields(first, key);
        if (!queue.Eof() && queue.RecNo() == record) {
            // Blanking takes the record out of this kind; if it stayed, the next search would
            // return the same request again.
            queue.BlankRecord();
        } else {
            // Someone else took it meanwhile; go over what is queued now.
            for (queue.FindKeyFields(first, key); !queue.Eof() && queue.GetFieldPadded(1) == kind; queue.Next()) {
                if (queue.RecNo() == record) {
                    queue.BlankRecord();
                    break;
                }
            }
        }
        ++handled;
        // Starting again from the front also picks up carts that were queued while this one was
        // printing.
        queue.FindKeyFields(first, key);
    }
    return handled;
}

// Runs the delivery note job for one cart of one order, with the answers RunPrintServer prepared.
// The key is padded in the same way as in OrderKey.
bool PrintExitCheckCart(QObject *window, const TExitCheckPrintRequest &request, const QString &caption)
{
    const QString key = request.company.leftJustified(orderf::kCompanyWidth, QLatin1Char(' '), true)
        + request.orderNumber.trimmed().rightJustified(orderf::kOrderNumberWidth, QLatin1Char(' '));
    TAvbrfDruk job(window, QString(), { request.cartNumber.trimmed() }, { key }, avbrf_mode::kExitCheckPrint,
                   request.answers, caption);
    // Printed is what the print server asks: a letter that came out but
    // could not be sent yet (the sender said why) is not printed again.
    job.Start();
    // A cancelled job counts as not printed, even if a letter had already come out.
    return !job.Cancelled() && job.LettersPrinted() > 0;
}
