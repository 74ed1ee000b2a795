/*
 * Reads and writes the trolley number of each cart of an order. A cart number can occur on several
 * records, so loading folds a run of records with the same cart number into one row, and saving
 * spreads the row's number over that run again. Both depend on the index on order and cart number,
 * which keeps such records together. CheckTrolleyNumberText tests typed text against the same
 * limits that SaveTrolleyNumbers enforces.
 */
#include "logistics/trolley_numbers.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "orders/cart_loading.h"
#include "orders/order.h"

#include <stdexcept>

using table_use::PaddedField;
using table_use::TTableUse;

namespace {

constexpr int kByCartNumber = 3; // KBBDOR, KBNR
constexpr int kEditTimeoutMs = 2000;

// Right-aligned, so 42 gets four spaces in front. The cart number needs this form too, as it is
// compared with the padded field.
QString Six(std::int64_t value) { return FormatFixed(double(value), 6, 0); }

} // namespace

std::vector<TTrolleyNumberRow> LoadTrolleyNumbers(
    TDbfTb *carts, const QString &company, const QString &orderNumber)
{
    std::vector<TTrolleyNumberRow> rows;
    TTableUse use(nullptr, carts, TableIdKARBEL);
    if (!use) {
        return rows;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, kByCartNumber);
    const QString orderKey = OrderKey(company, orderNumber);
    const QString key[1] = { orderKey };
    t.FindKeyFields(key, TKeyFields { 1, cart_fields::kOrderKey });
    QString previous;
    bool first = true;
    while (!t.Eof() && PaddedField(t, cart_fields::kOrderKey) == orderKey) {
        const QString cart = PaddedField(t, cart_fields::kCartNumber);
        // The flag makes the opening record a row whatever its cart number. Carts 1, 1, 2 with
        // trolleys 15, 15, 8 give the rows (1, 15) and (2, 8).
        if (first || cart != previous) {
            rows.push_back({ int(RoundToInteger(TextToFloat(cart))),
                RoundToInteger(TextToFloat(PaddedField(t, cart_fields::kTrolley))) });
        }
        first = false;
        previous = cart;
        t.Next();
    }
    return rows;
}

QString CheckTrolleyNumberText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    // Letters and decimals fail the conversion, so "12,5" ends here, while "1000000" gets the
    // message below.
    if (!ok || value < 0) {
        return QStringLiteral("Een stapelwagennummer is een positief geheel getal.");
    }
    if (value > kMaxTrolleyNumber) {
        return QStringLiteral("Een stapelwagennummer heeft ten hoogste 6 cijfers.");
    }
    return QString();
}

void SaveTrolleyNumbers(TDbfTb *carts, const QString &company, const QString &orderNumber,
    const std::vector<TTrolleyNumberRow> &rows)
{
    for (const TTrolleyNumberRow &row : rows) {
        // KBID holds six positions: a longer number would be cut to its
        // first digits and name another trolley.
        if (row.TrolleyNumber < 0 || row.TrolleyNumber > kMaxTrolleyNumber) {
            throw std::out_of_range("trolley number does not fit in KBID");
        }
    }
    TTableUse use(nullptr, carts, TableIdKARBEL);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    TIndexScope index(t, kByCartNumber);
    const QString orderKey = OrderKey(company, orderNumber);
    for (const TTrolleyNumberRow &row : rows) {
        const QString cart = Six(row.CartNumber);
        const QString trolley = Six(row.TrolleyNumber);
        const QString key[2] = { orderKey, cart };
        t.FindKeyFields(key, TKeyFields { 2, cart_fields::kOrderKey, cart_fields::kCartNumber });
        while (!t.Eof() && PaddedField(t, cart_fields::kOrderKey) == orderKey
            && PaddedField(t, cart_fields::kCartNumber) == cart) {
            t.EditWithRetry(kEditTimeoutMs);
            // KBID is no part of the index in use, so posting leaves the record in its place and
            // Next goes on to the following one.
            t.SetFieldText(cart_fields::kTrolley, trolley);
            t.Post();
            t.Next();
        }
    }
}
