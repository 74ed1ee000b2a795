// Storing the lines of the order lines window.

#include "orders/order_lines_save.h"

#include "core/general/text_functions.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "masters/auction_centres.h"
#include "orders/cart_loading.h"
#include "orders/line_defaults.h"
#include "orders/line_defaults_hooks.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_lines_checks.h"
#include "orders/order_lines_model.h"
#include "orders/order_routines.h"
#include "orders/trips.h"
#include "products/product.h"

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;

namespace lf = order_line_fields;
namespace of = order_fields;

namespace order_lines {

namespace {

// The caller's tables, and the ones it does not hold opened for the call.
class TSaveTables {
public:
    // Wraps the caller's list without owning it. The list may be null, in which case the tables
    // asked for are opened here.
    explicit TSaveTables(TDbList *given)
        : m_given(given)
    {
    }
    TDbfTb *Get(int id)
    {
        // The caller's open table goes first, so the save works on the same table object as the
        // caller when there is one.
        if (m_given != nullptr) {
            if (TDbfTb *table = m_given->GetTable(id)) {
                return table;
            }
        }
        // The reference points into the map, so a list created here stays open for later lines and
        // is closed when this object goes.
        auto &list = m_own[id];
        if (!list) {
            list = std::make_unique<TDbList>();
            if (!OpenDbfTbls(nullptr, { id }, false, *list)) {
                return nullptr;
            }
        }
        return list->GetTable(id);
    }
    // A table the storing cannot do without: a missing one raises.
    TDbfTb &Need(int id, const char *name)
    {
        // The exception ends the save. CheckAndSaveLines turns it into a message; whoever calls
        // StoreOrderLines directly has to catch it.
        TDbfTb *table = Get(id);
        if (table == nullptr) {
            throw std::runtime_error(std::string("tabel ") + name + " kan niet worden geopend");
        }
        return *table;
    }

private:
    TDbList *m_given;
    // Lists opened for this save, by table id, one table in each.
    std::map<int, std::unique_ptr<TDbList>> m_own;
};

// Two key fields: order key, then line number. The key arrays passed with it must hold their
// values in that same order.
const TKeyFields kLineKey { 2, lf::kOrderKey, lf::kLineNumber };

// Trims and pads on the left, so "7" in width 3 becomes "  7". Text already longer than the width
// comes back uncut.
QString RightIn(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    return trimmed.size() >= width ? trimmed : trimmed.rightJustified(width, QLatin1Char(' '));
}

// True when the price in the table outranks the one in the window. SaveLine then keeps the stored
// price and amount of an existing line and leaves both blank on a new one.
bool KeepsStoredPrice(const QString &method, const QString &auctionCode)
{
    // Methods that are neither clock nor direct sale take the window's price at every auction.
    if (!IsClockSale(method) && !IsDirectSale(method)) {
        return false;
    }
    // At VRM these methods take the window's price.
    if (auctionCode == QLatin1String("VRM   ")
        && (method == QLatin1String("BB2") || method == QLatin1String("BB5")
            || method == QLatin1String("BX2") || method == QLatin1String("BX5")
            || method == QLatin1String("KLS"))) {
        return false;
    }
    return true;
}

// "hh:mm" (or "h:mm") as "hhmm"; "0000" when blank.
QString TimeDigits(const QString &time)
{
    QString t = time.trimmed();
    if (t.isEmpty()) {
        return u"0000"_s;
    }
    // A colon at index 1 means a one-digit hour. The added zero puts the minutes at index 3, where
    // the cut below takes them: "9:30" becomes "09:30" and then "0930".
    if (t.indexOf(QLatin1Char(':')) == 1) {
        t.prepend(QLatin1Char('0'));
    }
    const QString digits = t.mid(0, 2) + t.mid(3, 2);
    // Short input is filled with zeros on the right, so "12" gives "1200".
    return digits.leftJustified(4, QLatin1Char('0')).left(4);
}

// What one save carries from line to line.
struct TSaveRun {
    TOrderLinesModel &model;
    TSaveTables &tables;
    int mode = 1;
    // True gives every filled line its row number as position, whatever package switch 27 says.
    bool renumber = false;
    // Highest field number handled; it stays below kLineSlots.
    int fieldCount = 0;
    // Line numbers written in this run; they become the model's StoredLineNumbers.
    QStringList saved;
    // Line numbers stored before this run. SaveLine blanks each one it writes, and
    // RemoveDeletedLines takes what is left as deleted.
    QStringList previous;
};

// Completes the row's key fields, builds a full record from window and stored values, writes it
// and copies the result back into the row. The row is changed in place, so the caller must write
// it back to the rows.
void SaveLine(TSaveRun &run, TOrderLine &row, int rowNumber)
{
    if (!row.IsFilled()) {
        return;
    }
    TOrderLinesModel &model = run.model;
    TDbfTb &lines = run.tables.Need(TableIdORDREG, "ORDREG");
    const int count = run.fieldCount;
    const QString company = model.Company();
    const QString orderNumber = model.OrderNumber();
    const QString orderKey = OrderKey(company, orderNumber);
    const TColumnSet &columns = model.Columns();
    const QString method = model.SalesMethod();

    row.Set(lf::kOrderKey, orderKey);
    row.Set(lf::kOrderNumber, PadOrderNumber(orderNumber));
    if (row.Trimmed(lf::kLineNumber).isEmpty()) {
        // Each line is written before the next is handled, so the number given here is already in
        // the table when the following new line asks for one.
        row.Set(lf::kLineNumber, NextLineNumber(lines, orderKey));
    } else {
        // The number is brought to field width because it is part of the key searched below.
        row.Set(
            lf::kLineNumber, RightIn(row.Get(lf::kLineNumber), lines.FieldSize(lf::kLineNumber)));
    }
    // The row number counts unfilled rows too: with row 2 empty, the line in row 3 gets position
    // 3.
    if (run.renumber || !model.Setup().PackageSwitch(27)) {
        row.Set(lf::kPosition, RightIn(QString::number(rowNumber), lines.FieldSize(lf::kPosition)));
    }

    // The stored record, when there is one.
    TIndexScope scope(lines, order_line_indexes::kKey);
    const QString key[2] = { orderKey, row.Get(lf::kLineNumber) };
    // Decides between update and new record. The update further down writes to the record found
    // here, so nothing in between may move this table to another record.
    const bool exists = lines.FindKeyFields(key, kLineKey);
    TStrList stored;
    if (exists) {
        lines.ReadRecordToList(stored, count);
    }

    TStrList record;
    // Adds count + 1 empty slots, so that Put can use field numbers as indexes up to and including
    // count.
    for (int f = 0; f <= count; ++f) {
        record.Add(QString());
    }
    record.Put(lf::kOrderKey, row.Get(lf::kOrderKey));
    record.Put(lf::kOrderNumber, row.Get(lf::kOrderNumber));
    record.Put(lf::kLineNumber, row.Get(lf::kLineNumber));
    record.Put(lf::kPosition, row.Get(lf::kPosition));
    for (int f = 5; f <= count; ++f) {
        if (columns.FirstColumnOf(f) >= 0) {
            record.Put(f, row.Get(f));
        } else if (exists) {
            // A field the window does not show keeps what is stored.
            record.Put(f, stored.Get(f));
        } else {
            // A new line has nothing stored to keep, so a hidden field takes the row's own value.
            record.Put(f, row.Get(f));
        }
    }
    if (model.IsTemplate()) {
        record.Put(lf::kTemplateKey,
            model.HeaderField(of::kCompany) + model.HeaderField(of::kAuctionCentre)
                + model.HeaderField(of::kCompanyLocation) + model.HeaderField(of::kCartType));
    } else {
        record.Put(lf::kTemplateKey, QString());
    }
    // Worked out again from price times units, for example 0.25 x 400 = 100. When the stored price
    // is kept, this result is replaced further down.
    record.Put(lf::kAmount,
        OrderLineNumberText(
            lf::kAmount, row.Number(lf::kUnitPrice) * row.Number(lf::kTotalUnits), 2));
    const QString date = model.HeaderField(of::kDeliveryDateYmd).trimmed();
    // Date followed by four time digits. A blank date with time 9:30 gives "000000000930", so the
    // stamp keeps its length.
    record.Put(lf::kDeliveryStamp,
        (date.isEmpty() ? u"00000000"_s : date) + TimeDigits(model.HeaderField(of::kDeliveryTime)));
    record.Put(lf::kVbnCode,
        GetProductVbnCode(run.tables.Get(TableIdPROD), StoredProductNumber(row.Get(lf::kProduct))));
    for (int f : { lf::kDelivered, lf::kDecorum }) {
        if (record.Get(f).trimmed().isEmpty()) {
            record.Put(f, u"N"_s);
        }
    }
    // Otherwise the send status stays as the field loop above filled it.
    if (model.WindowStatus() == QLatin1String("Z") || model.IsLineChangedAfterSending(row, true)) {
        record.Put(lf::kSendStatus, u"Z"_s);
    }

    const bool keepPrice = KeepsStoredPrice(method, model.AuctionCode());
    if (exists) {
        // Fields 60 and 61 always come from the table on an existing line, even if the window
        // holds something else.
        record.Put(60, stored.Get(60));
        record.Put(61, stored.Get(61));
        // pick, cart and delivery sticker: kept while the window shows a status
        record.Put(62, row.stickers[0].trimmed().isEmpty() ? QString() : stored.Get(62));
        // Sticker index and field number do not run in step: index 2 belongs to field 63 and index
        // 1 to field 64.
        record.Put(63, row.stickers[2].trimmed().isEmpty() ? QString() : stored.Get(63));
        record.Put(64, row.stickers[1].trimmed().isEmpty() ? QString() : stored.Get(64));
        if (keepPrice) {
            record.Put(lf::kUnitPrice, stored.Get(lf::kUnitPrice));
            record.Put(lf::kAmount, stored.Get(lf::kAmount));
        }
        // A line keeps its sequence number for life; only a new record draws one from the counter.
        record.Put(lf::kSequence, stored.Get(lf::kSequence));
        lines.SetFieldsFromList(record, count);
    } else {
        // A new record starts without these values, even when the row carries some, for instance
        // in hidden fields.
        for (int f = 60; f <= 64; ++f) {
            record.Put(f, QString());
        }
        if (keepPrice) {
            record.Put(lf::kUnitPrice, QString());
            record.Put(lf::kAmount, QString());
        }
        const int width = lines.FieldSize(lf::kSequence);
        const QString number = NextSequenceNumber(nullptr, u"ORDREG"_s, RightIn(u"1"_s, width), 2);
        // Checked before the write, so no line is stored without a sequence number.
        if (number.trimmed().isEmpty()) {
            throw std::runtime_error("het volgnummer ORDREG kan niet worden genomen");
        }
        record.Put(lf::kSequence, RightIn(number, width));
        lines.WriteListToFreeRecord(record, count, kLineKey);
    }
    // The row shows what was stored.
    for (int f = 1; f <= count && f < kLineSlots; ++f) {
        if (columns.FirstColumnOf(f) >= 0 || !exists) {
            row.Set(f, record.Get(f));
        }
    }

    if (run.mode != 3) {
        QStringList values;
        QStringList codes;
        const std::array<QString, 4> lineValues { row.Get(lf::kSortValue1),
            row.Get(lf::kSortValue1 + 1), row.Get(lf::kSortValue1 + 2),
            row.Get(lf::kSortValue1 + 3) };
        CollectOrderLineSortValues(run.tables.Get(TableIdORDSORT), run.tables.Get(TableIdPRDSRT),
            run.tables.Get(TableIdPROD), &values, &codes, true,
            GetAuctionCentreField24(
                run.tables.Get(TableIdLOCATIE), model.AuctionCode(), model.AuctionLocation()),
            orderNumber, company, row.summary, lineValues, row.Get(lf::kProduct),
            row.Get(lf::kLineNumber), orderKey);
    }
    run.saved << row.Get(lf::kLineNumber);
    // Compared without blanks, since the padding of the two numbers may differ. What is still
    // filled after the last line was saved counts as deleted.
    for (QString &entry : run.previous) {
        if (entry.trimmed() == row.Trimmed(lf::kLineNumber)) {
            entry.clear();
        }
    }
}

// The order's switch of company field 68, overridden by ORDER field 84.
QString OneLetterSwitch(TOrderLinesModel &model, TSaveTables &tables)
{
    const QString own = model.HeaderField(of::kOneLetter).trimmed();
    if (!own.isEmpty()) {
        return own;
    }
    TDbfTb *company = tables.Get(TableIdBEDRF);
    if (company == nullptr) {
        // Blank means no setting was found. The caller only tests for "N", so blank leaves the
        // switch on.
        return QString();
    }
    TIndexScope scope(*company, 1);
    const QString key[1] = { model.Company() };
    return company->FindKeyValues(key) ? company->GetFieldPadded(68).trimmed() : QString();
}

// Blanks the records of lines that were stored before but not saved in this run. It may run only
// after SaveLine has handled every row; earlier, lines still in the window would be removed.
void RemoveDeletedLines(TSaveRun &run, const QString &orderKey)
{
    TDbfTb &lines = run.tables.Need(TableIdORDREG, "ORDREG");
    TDbfTb *sorts = run.tables.Get(TableIdORDSORT);
    TDbfTb *carts = run.tables.Get(TableIdKARBEL);
    for (const QString &entry : run.previous) {
        if (entry.trimmed().isEmpty()) {
            continue;
        }
        const QString number = RightIn(entry, lines.FieldSize(lf::kLineNumber));
        {
            TIndexScope scope(lines, order_line_indexes::kKey);
            const QString key[2] = { orderKey, number };
            // When the line itself is not found, its sort and cart records are left alone as well.
            if (!lines.FindKeyFields(key, kLineKey)) {
                continue;
            }
            lines.BlankRecord();
        }
        if (sorts != nullptr) {
            TIndexScope scope(*sorts, 1);
            const QString key[2] = { orderKey, number };
            sorts->BlankRecordsWithKey(key, TKeyFields { 2, 1, 3 });
        }
        if (carts != nullptr) {
            TIndexScope scope(*carts, 2);
            const QString key[2] = { orderKey, number };
            const TKeyFields cartKey { 2, cart_fields::kOrderKey, cart_fields::kLineNumber };
            // A line can have several cart records. The search starts again after each one and
            // ends because a blanked record no longer matches the key.
            while (carts->FindKeyFields(key, cartKey)) {
                carts->BlankRecord();
            }
        }
    }
}

} // namespace

QString NextLineNumber(TDbfTb &lines, const QString &orderKey)
{
    const int width = lines.FieldSize(lf::kLineNumber);
    TIndexScope scope(lines, order_line_indexes::kKey);
    const QString key[1] = { orderKey };
    qint64 highest = 0;
    if (lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey })) {
        // The order's lines stand together in the key order; the last one
        // holds the highest number, but every one is looked at so that a
        // number typed out of its width does not hide a higher one.
        for (; !lines.Eof() && lines.GetFieldPadded(lf::kOrderKey) == orderKey; lines.Next()) {
            highest = std::max<qint64>(
                highest, RoundToInteger(TextToFloat(lines.GetFieldPadded(lf::kLineNumber))));
        }
    }
    return RightIn(QString::number(highest + 1), width);
}

// Saves lines first, then trips, deletions, cart loading, sort values and order totals. The later
// steps read the rows again and rely on the numbers and positions the first loop wrote back.
// Raises when ORDREG cannot be opened.
bool StoreOrderLines(TOrderLinesModel &model, TDbList *tables, int mode)
{
    TSaveTables own(tables);
    TOrderLineRows &rows = model.Rows();
    const int count = rows.Count();
    TDbfTb &lines = own.Need(TableIdORDREG, "ORDREG");

    TSaveRun run { model, own, mode };
    // The cap keeps field numbers inside the row's slots: 120 table fields with 100 slots would
    // give 99.
    run.fieldCount = std::min(lines.FieldCount(), kLineSlots - 1);
    // One filled line without a position is enough to renumber the whole order, so the loop stops
    // at the first.
    for (int n = 1; n <= count && !run.renumber; ++n) {
        const TOrderLine line = rows.Read(n);
        run.renumber = line.IsFilled() && line.Trimmed(lf::kPosition).isEmpty();
    }
    // Comes before the first write, so a refusal here leaves the order lines as they were.
    if (!model.BookStockDifferences()) {
        return false;
    }
    // Works on a copy; the model keeps its old list until the deletions are done, also when an
    // exception ends the save.
    run.previous = model.StoredLineNumbers;
    static const int kCopied[] = { 6, 10, 12, 13, 14, 21, 22, 34, 36, 38, 39 };
    for (int n = 1; n <= count; ++n) {
        TOrderLine line = rows.Read(n);
        SaveLine(run, line, n);
        for (int f : kCopied) {
            // What was just saved becomes the accepted value of these fields.
            line.SetAccepted(f, line.Get(f));
        }
        // The line is a copy, so without this write the new line numbers would be lost to the
        // loops below.
        rows.Write(n, line);
    }

    // Trips.
    const QString tripDate = model.HeaderField(of::kDeliveryDateYmd);
    if (TDbfTb *trips = own.Get(TableIdRIT)) {
        TTripState &state = model.Trips();
        for (const auto &[trip, limit] : state.limit) {
            (void)limit;
            // Adds the two loads of a trip; one that is absent counts as 0. Only trips with an
            // entry in the limit map are written.
            const double load = (state.load.count(trip) != 0 ? state.load.at(trip) : 0)
                + (state.passLoad.count(trip) != 0 ? state.passLoad.at(trip) : 0);
            SetTripLoad(trips, tripDate, trip, load);
        }
    }
    std::set<QString> usedTrips;
    for (int n = 1; n <= count; ++n) {
        const TOrderLine line = rows.Read(n);
        if (line.IsFilled() && !line.Trimmed(lf::kTrip).isEmpty()) {
            usedTrips.insert(line.Trimmed(lf::kTrip));
        }
    }
    // With lines on different trips no single trip fits the header, so it is cleared. With one
    // trip or none it stays untouched.
    if (usedTrips.size() > 1) {
        model.Header().Put(of::kTrip, QString());
    }

    // Lines taken out of the window.
    const QString orderKey = model.OrderKey();
    RemoveDeletedLines(run, orderKey);
    model.StoredLineNumbers = run.saved;

    // Cart loading and the four sort characteristics of every line.
    TOrderLineContext context = OrderLineContextOf(model);
    const QString method = model.SalesMethod();
    // Off only for a box sale whose setting is "N". For other methods the setting is not even
    // read.
    const bool cartSwitch = !IsBoxSale(method) || OneLetterSwitch(model, own) != QLatin1String("N");
    TDbfTb *carts = own.Get(TableIdKARBEL);
    TDbfTb *sorts = own.Get(TableIdORDSORT);
    for (int n = 1; n <= count; ++n) {
        const TOrderLine line = rows.Read(n);
        // A line without a kind gets neither cart loading nor sort values in this pass.
        if (!line.IsFilled() || line.Kind().isEmpty()) {
            continue;
        }
        TOrderLineRow row = ToLineRow(line);
        TLineCartFigures figures;
        ComputeLineCarts(context, row, false, false, true, figures);
        TCartLoadingLine cart;
        cart.company = model.Company();
        cart.salesMethod = method;
        cart.cartLoadingSwitch = cartSwitch;
        cart.auctionLocation = model.AuctionLocation();
        cart.auctionCode = model.AuctionCode();
        cart.letterNumber = line.Get(lf::kLetterNumber);
        cart.firstCart = line.Number(lf::kFirstCart);
        cart.layersPerCartStart = figures.layersPerCart - 1;
        cart.packagesPerCart = figures.packagesPerCart;
        // A line whose cart figure is zero is still passed on as one cart.
        cart.carts = IsZeroValue(figures.carts) ? 1 : figures.carts;
        cart.layers = figures.layers;
        cart.packages = line.Number(lf::kPackages);
        cart.registrationCode = line.Get(lf::kRegistrationCode);
        // Kind "P" with delivery code "D" is passed on as "P+D"; other lines pass their kind
        // unchanged.
        cart.kind
            = line.Kind() == QLatin1String("P") && line.Trimmed(lf::kDelivery) == QLatin1String("D")
            ? u"P+D"_s
            : line.Kind();
        cart.position = line.Get(lf::kPosition);
        cart.lineNumber = line.Get(lf::kLineNumber);
        cart.orderNumber = model.OrderNumber();
        if (carts != nullptr) {
            GenerateCartLoading(nullptr, carts, cart);
        }
        QStringList values;
        QStringList codes;
        // The four codes and the four values stand in consecutive fields; both lists are filled in
        // the same order, so an index pairs a code with its value.
        for (int i = 0; i < 4; ++i) {
            codes << line.Get(lf::kSortCode1 + i);
            values << line.Get(lf::kSortValue1 + i);
        }
        StoreOrderLineSortValues(
            sorts, model.Company(), model.OrderNumber(), values, codes, line.Get(lf::kLineNumber));
    }

    // Cleared only here, so a save that stopped earlier leaves the flag as it was.
    model.Modified = false;
    const TOrderLineTotals &totals = model.Totals();
    if (TDbfTb *orders = own.Get(TableIdORDER)) {
        SetOrderCartTotals(orders, model.Company(), model.OrderNumber(),
            int(RoundToInteger(totals.carts)), int(RoundToInteger(totals.layers)),
            int(RoundToInteger(totals.thirdCount)));
    }
    return true;
}

// Runs the checks first and stores only when they pass. False covers a failed check, a refused
// stock booking and an exception; only the last shows a message from here.
bool CheckAndSaveLines(TOrderLinesModel &model, TDbList *tables, int mode)
{
    try {
        if (!RunPreSendChecks(model, tables, mode)) {
            return false;
        }
        return StoreOrderLines(model, tables, mode);
    } catch (const std::exception &error) {
        const QString text
            = u"De volgende fout is opgetreden: "_s + QString::fromLocal8Bit(error.what());
        // A failed save is an error: shown in red, not in the green window
        // of a plain message.
        ShowGlyphMessage(3, text, QStringList(), 10);
        return false;
    }
}

} // namespace order_lines
