/*
 * Takes an order's lines out of the stock and the tables. ReverseOrderStockBookings leads: it
 * opens its tables, has delete messages started for the letters already sent, books each line's
 * quantities back and then blanks the records of the lines that succeeded. Records are found by
 * order key, with company and order number padded to their stored widths. A line whose stock could
 * not be booked back keeps its records, and the call then returns false.
 */
#include "orders/order_cleanup.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "masters/system_settings.h"
#include "orders/cart_loading.h"
#include "orders/order.h"
#include "orders/order_line_sorts.h"
#include "orders/order_neighbours.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_stock.h"

#include <QStringList>

#include <optional>
#include <vector>

using table_use::PaddedField;
using table_use::TTableUse;
namespace lf = order_line_fields;

namespace {

// Field numbers of ARCBON, followed by the index that serves a search on these two fields.
constexpr int kDocketCompany = 2;
constexpr int kDocketOrderNumber = 3;
constexpr int kDocketsByOrder = 6;
// Number of the INSTEL setting whose value "J" becomes the force flag for the stock bookings.
constexpr int kStockSetting = 22;

// Blanks what belongs to one line: its single record in ORDREG and every sort and cart record
// under the same order key and line number.
void BlankLineRecords(
    TDbfTb &lines, TDbfTb &sorts, TDbfTb &carts, const QString &orderKey, const QString &lineNumber)
{
    const QString lineKey[2] = { orderKey, lineNumber };
    if (lines.FindKeyFields(lineKey, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
        lines.BlankRecord(lines.FieldCount());
    }
    sorts.BlankRecordsWithKey(
        lineKey, TKeyFields { 2, order_sort_fields::kOrderKey, order_sort_fields::kLineNumber });
    TIndexScope scope(carts, 2);
    const TKeyFields cartKey { 2, cart_fields::kOrderKey, cart_fields::kLineNumber };
    // Searches afresh after each record instead of stepping on: the loop counts on a blanked
    // record no longer carrying the key, and ends when none is found.
    while (carts.FindKeyFields(lineKey, cartKey)) {
        carts.BlankRecord(carts.FieldCount());
    }
}

} // namespace

// A comma decides the kind of job: "12,15" is sent as a list, "12" as one letter.
bool CreateOrderLineDeleteMessage(
    QObject *owner, const QString &letterNumbers, const QString &orderKey)
{
    const int mode
        = letterNumbers.contains(QLatin1Char(',')) ? kLetterDeleteList : kLetterDeleteOne;
    return StartLetterDeleteJob(owner, mode, { letterNumbers, orderKey, QString() });
}

// The result counts the qualifying lines, not the different letters: two sent lines on letter 12
// give 2. It is 0 when ORDREG cannot be opened.
int CreateOrderDeleteMessages(
    QObject *owner, TDbfTb *table, const QString &orderKey, bool includeLotLines)
{
    TTableUse use(owner, table, TableIdORDREG);
    if (!use) {
        return 0;
    }
    TDbfTb &lines = *use.Table();
    TIndexScope scope(lines, order_line_indexes::kByPosition);
    std::vector<QString> letters;
    const QString key[1] = { orderKey };
    // The outcome of the search needs no test of its own, as the loop stops at once on a record of
    // another order.
    lines.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
    for (; !lines.Eof() && PaddedField(lines, lf::kOrderKey) == orderKey; lines.Next()) {
        const QString kind = PaddedField(lines, lf::kKind).trimmed();
        // Only a line with a send status has a message to withdraw. Partial lines are passed over,
        // and "L" lines count only when the caller asks for them, which ReverseOrderStockBookings
        // does for direct sales.
        if (!IsBlank(PaddedField(lines, lf::kSendStatus))
            && (kind == QLatin1String("P") || (includeLotLines && kind == QLatin1String("L")))) {
            letters.push_back(PaddedField(lines, lf::kLetterNumber));
        }
    }
    // The jobs are started after the walk: a job may use the table itself.
    for (const QString &letter : letters) {
        CreateOrderLineDeleteMessage(owner, letter, orderKey);
    }
    return int(letters.size());
}

bool DeleteOrderDocketHistory(
    QObject *owner, TDbfTb *table, const QString &company, const QString &orderNumber)
{
    // Without a table from the caller, the dictionary is asked first: where ARCBON is not known
    // there is nothing to remove, and that counts as success, whereas a known table that fails to
    // open gives false.
    if (table == nullptr) {
        QString directory;
        if (!DictionaryTableRecord(QStringLiteral("ARCBON"), directory)) {
            return true;
        }
    }
    TTableUse use(owner, table, TableIdARCBON);
    if (!use) {
        return false;
    }
    const QString companyKey
        = PadLeft(company.trimmed(), order_fields::kCompanyWidth, QLatin1Char(' '));
    const QString number = PadOrderNumber(orderNumber.trimmed());
    TDbfTb &docket = *use.Table();
    TIndexScope scope(docket, kDocketsByOrder);
    const QString docketKey[2] = { companyKey, number };
    const TKeyFields fields { 2, kDocketCompany, kDocketOrderNumber };
    // Both fields are compared again after the search, so that a record of another order is not
    // blanked.
    while (docket.FindKeyFields(docketKey, fields)
        && PaddedField(docket, kDocketCompany) == companyKey
        && PaddedField(docket, kDocketOrderNumber) == number) {
        docket.BlankRecord(docket.FieldCount());
    }
    return true;
}

bool ReverseOrderStockBookings(QObject *mainWindow, const QString &company,
    const QString &orderNumber, const QString &salesMethod)
{
    // The delivery-docket history is written by the order documents; an
    // installation whose dictionary has no such table has no history to remove.
    QString directory;
    const bool withDockets = DictionaryTableRecord(QStringLiteral("ARCBON"), directory);
    std::optional<TTableUse> dockets;
    if (withDockets) {
        dockets.emplace(mainWindow, nullptr, TableIdARCBON);
    }
    TTableUse packagings(mainWindow, nullptr, TableIdFUST);
    TTableUse products(mainWindow, nullptr, TableIdPROD);
    TTableUse compositions(mainWindow, nullptr, TableIdPRDSS);
    TTableUse lines(mainWindow, nullptr, TableIdORDREG);
    TTableUse sorts(mainWindow, nullptr, TableIdORDSORT);
    TTableUse carts(mainWindow, nullptr, TableIdKARBEL);
    TTableUse settings(mainWindow, nullptr, TableIdINSTEL);
    // Everything must be open before the first change, so a missing table ends the call with
    // messages, stock and records untouched.
    if ((withDockets && !*dockets) || !packagings || !products || !compositions || !lines || !sorts
        || !carts || !settings) {
        return false;
    }
    const QString companyKey
        = PadLeft(company.trimmed(), order_fields::kCompanyWidth, QLatin1Char(' '));
    const QString number = PadOrderNumber(orderNumber.trimmed());
    const QString orderKey = companyKey + number;

    // Must come before the records are blanked, since it reads the send status and letter number
    // from the order's lines.
    CreateOrderDeleteMessages(
        mainWindow, lines.Table(), orderKey, IsDirectSalesMethod(salesMethod));

    const bool force
        = GetSystemSetting(settings.Table(), kStockSetting).trimmed() == QLatin1String("J");
    const TStockTables stockTables { products.Table(), compositions.Table(), nullptr, nullptr };
    const int lockWindowId = NewLockWindowId();
    QStringList booked;
    QStringList kept;
    {
        TDbfTb &line = *lines.Table();
        TIndexScope scope(line, order_line_indexes::kKey);
        // The bookings are collected first and carried out after the walk, so the position in
        // ORDREG does not depend on what a stock booking does with the tables.
        struct TBooking {
            QString lineNumber;
            QString cultivation;
            TStockMutation mutation;
        };
        std::vector<TBooking> bookings;
        const QString key[1] = { orderKey };
        line.FindKeyFields(key, TKeyFields { 1, lf::kOrderKey });
        for (; !line.Eof() && PaddedField(line, lf::kOrderKey) == orderKey; line.Next()) {
            TBooking booking;
            booking.lineNumber = PaddedField(line, lf::kLineNumber);
            booking.cultivation = PaddedField(line, lf::kCultivation);
            booking.mutation.productNew = StoredProductNumber(PaddedField(line, lf::kProduct));
            // The quantities are negated to undo the order: a line of 100 units in 5 packages is
            // booked as -100 of the product and -5 of the packaging's stock product.
            booking.mutation.quantityNew = -TextToFloat(PaddedField(line, lf::kTotalUnits));
            booking.mutation.packagingNew
                = GetFustStockProduct(packagings.Table(), PaddedField(line, lf::kPackaging));
            booking.mutation.packagingQuantityNew = -TextToFloat(PaddedField(line, lf::kPackages));
            bookings.push_back(booking);
        }
        // A failed line does not stop the rest; each line number ends up in either `booked` or
        // `kept`.
        for (const TBooking &booking : bookings) {
            const bool done = MutateProductStock(mainWindow, lockWindowId, stockTables, force,
                TrimRightSpaces(booking.cultivation), booking.mutation);
            (done ? booked : kept).append(booking.lineNumber);
        }
    }

    // With every line booked back, or no lines at all, the order key alone is enough to blank the
    // records of the whole order at once.
    if (kept.isEmpty()) {
        const QString key[1] = { orderKey };
        lines->BlankRecordsWithKey(key, TKeyFields { 1, lf::kOrderKey });
        sorts->BlankRecordsWithKey(key, TKeyFields { 1, order_sort_fields::kOrderKey });
        carts->BlankRecordsWithKey(key, TKeyFields { 1, cart_fields::kOrderKey });
        if (withDockets) {
            DeleteOrderDocketHistory(mainWindow, dockets->Table(), company, orderNumber);
        }
        return true;
    }
    // These lines must go even though the call fails: if they stayed, a second attempt would book
    // their stock back again. The docket history is left until a call in which no line is kept.
    for (const QString &lineNumber : booked) {
        BlankLineRecords(*lines.Table(), *sorts.Table(), *carts.Table(), orderKey, lineNumber);
    }
    // The line numbers are padded, so simplified() reduces the runs of blanks: "  3,   7" is
    // logged as "3, 7".
    LogOrderMessage(QStringLiteral("Order ") + number.trimmed()
        + QStringLiteral(": de voorraad van regel ") + kept.join(QStringLiteral(", ")).simplified()
        + QStringLiteral(" kon niet worden teruggeboekt (voorraad in gebruik); deze regels blijven "
                         "staan"));
    return false;
}
