/*
 * Works on the lines window's rows through TOrderLineRows: Get hands out a row by value, and a
 * change reaches the window only when Put writes that row back. LineGroupOf supplies the block of
 * rows that the two group writers fill. ReleaseLetterLines and CheckPackagingStock scan all rows
 * instead and open a table of their own: ORDREG, to clear the stored lines along with the rows,
 * and FUST, to trace a packaging to its stock product.
 */
#include "orders/line_groups.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/table_use.h"
#include "core/trade_rules.h"
#include "orders/cart_routines.h"
#include "orders/order_neighbours.h"
#include "products/packaging.h"
#include "products/product.h"
#include "products/product_compositions.h"
#include "products/product_stock.h"

#include <cmath>
#include <set>

using namespace Qt::StringLiterals;

using table_use::PaddedField;
using table_use::TrimBoth;
namespace lf = order_line_fields;

// Searches upward for the nearest "P", then downward over the "D" rows that follow it. With kinds
// P, D, D, L, row 2 gives {1, 3}; row 4 also finds row 1 as its start, but lies beyond end 3 and
// gives {0, 0}. A "P" without partial lines is a group of one row.
std::pair<int, int> LineGroupOf(const TOrderLineRows &rows, int row)
{
    if (row < 1 || row > rows.Count()) {
        return { 0, 0 };
    }
    int start = row;
    while (start >= 1 && rows.Get(start).Kind() != u"P"_s) {
        --start;
    }
    if (start < 1) {
        return { 0, 0 };
    }
    int end = start;
    while (end + 1 <= rows.Count() && rows.Get(end + 1).Kind() == u"D"_s) {
        ++end;
    }
    // A row below the group's partial lines (another kind) has no group.
    if (row > end) {
        return { 0, 0 };
    }
    return { start, end };
}

void CopyGroupFields(
    const QString &salesMethod, TOrderLineRows &rows, int row, const TLineGroupFields &values)
{
    if (IsDirectSalesMethod(salesMethod)) {
        return;
    }
    const auto [start, end] = LineGroupOf(rows, row);
    // The test on start is needed: for a row without a group both bounds are 0, and the loop would
    // otherwise run once for row 0, which does not exist.
    for (int i = start; start > 0 && i <= end; ++i) {
        TOrderLineRow line = rows.Get(i);
        line.SetField(lf::kPackaging, values.packaging);
        line.SetField(lf::kFirstCart, values.firstCart);
        line.SetField(lf::kComposition, values.composition);
        line.SetField(lf::kAuctionGroup, values.auctionGroup);
        line.SetField(lf::kQuality, values.quality);
        line.SetField(lf::kTrip, values.trip);
        line.SetField(lf::kLetterPrinted, values.letterPrinted);
        line.SetField(lf::kSendStatus, values.sendStatus);
        rows.Put(i, line);
    }
}

// Unlike CopyGroupFields this has no exception for direct sales. Each line of the group receives
// the same full texts; nothing is divided over the lines.
void SetGroupCartsAndLayers(
    TOrderLineRows &rows, int row, const QString &carts, const QString &layers)
{
    const auto [start, end] = LineGroupOf(rows, row);
    for (int i = start; start > 0 && i <= end; ++i) {
        TOrderLineRow line = rows.Get(i);
        line.SetField(lf::kLayers, layers);
        line.SetField(lf::kCarts, carts);
        rows.Put(i, line);
    }
}

// Only a blank ORKAR in an existing row is filled, so a number already entered stays. With 4 as
// the last cart number in use, a product line gets 5, while a partial line below a row on cart 3
// gets 3.
bool DefaultCartNumber(TOrderLineRows &rows, int row)
{
    TOrderLineRow line = rows.Get(row);
    if (row < 1 || row > rows.Count() || !IsBlank(line.Field(lf::kFirstCart))) {
        return true;
    }
    const int last = LastCartNumber(rows);
    double number = 0;
    if (line.Kind() == u"D"_s) {
        number = row > 1 ? rows.Get(row - 1).Number(lf::kFirstCart) : 0;
        // The first row has no row above it to copy from, so a partial line there joins the last
        // cart in use instead of starting a new one.
        if (row == 1) {
            number = last;
        }
    } else {
        number = last + 1;
    }
    line.SetField(lf::kFirstCart, TrimLeftSpaces(OrderLineNumberText(lf::kFirstCart, number, 0)));
    rows.Put(row, line);
    return true;
}

void ReleaseLetterLines(TOrderLineContext &context, TOrderLineRows &rows,
    const QString &letterNumbers, bool clearSend, std::vector<std::pair<QString, int>> *released,
    bool clearLetter)
{
    QStringList numbers;
    // Keeps each number once, trimmed. When only the send data is cleared, a line keeps its letter
    // number, so a number listed twice would match the same line again and report it twice in
    // `released`.
    const auto addOnce = [&](const QString &number) {
        const QString trimmed = TrimBoth(number);
        if (!trimmed.isEmpty() && !numbers.contains(trimmed)) {
            numbers << trimmed;
        }
    };
    for (const QString &number : letterNumbers.split(QLatin1Char(','))) {
        if (IsBlank(number)) {
            continue;
        }
        addOnce(number);
        // The other letters of the number's group join the list, so naming one letter releases the
        // lines of the whole group.
        QStringList group;
        ListLettersBelongingTo(context.owner, nullptr, TrimBoth(number), group, context.OrderKey());
        for (const QString &other : group) {
            addOnce(other);
        }
    }
    if (numbers.isEmpty() || (!clearSend && !clearLetter)) {
        return;
    }
    TDbList list;
    // Stays null when ORDREG cannot be opened; the window rows are then still cleared and the
    // stored lines are skipped.
    TDbfTb *lines = nullptr;
    if (OpenDbfTbls(context.owner, { TableIdORDREG }, false, list)) {
        lines = list.GetTable(TableIdORDREG);
    }
    // Both flags together give 3, only clear-send 2, only clear-letter 1.
    const int value = (clearSend ? 2 : 0) + (clearLetter ? 1 : 0);
    for (const QString &number : numbers) {
        for (int i = 1; i <= rows.Count(); ++i) {
            TOrderLineRow line = rows.Get(i);
            if (TrimBoth(line.Field(lf::kLetterNumber)) != number) {
                continue;
            }
            // Reported before the table is touched, so the list also holds lines that have no
            // stored record.
            if (released != nullptr) {
                released->emplace_back(line.Field(lf::kLineNumber), value);
            }
            if (clearSend) {
                line.SetField(lf::kMessageFile, QString());
                line.SetField(lf::kMessageTime, QString());
                line.SetField(lf::kSendStatus, QString());
                // The accepted value is cleared along with the field, so that the two stay equal.
                line.SetAccepted(lf::kSendStatus, QString());
            }
            if (clearLetter) {
                line.SetField(lf::kLetterNumber, u" "_s);
                line.SetField(lf::kLetterField, u" "_s);
                line.SetField(lf::kLetterPrinted, u" "_s);
                line.SetAccepted(lf::kLetterPrinted, u" "_s);
                line.SetField(lf::kLetterVersion, u" "_s);
                line.SetField(lf::kCartsPrinted, QString());
            }
            rows.Put(i, line);
            if (lines == nullptr || IsBlank(line.Field(lf::kLineNumber))) {
                continue;
            }
            lines->SetIndexNr(1);
            const QString key[2] = { line.Field(lf::kOrderKey),
                PadLeft(TrimBoth(line.Field(lf::kLineNumber)),
                    std::uint16_t(lines->FieldSize(lf::kLineNumber)), QLatin1Char(' ')) };
            if (!lines->FindKeyFields(key, TKeyFields { 2, lf::kOrderKey, lf::kLineNumber })) {
                continue;
            }
            lines->EditWithRetry(2000);
            if (clearSend) {
                for (int field : { lf::kMessageFile, lf::kMessageTime, lf::kSendStatus }) {
                    lines->SetFieldText(field, QString());
                }
            }
            if (clearLetter) {
                for (int field : { lf::kLetterNumber, lf::kLetterField, lf::kLetterPrinted,
                         lf::kLetterVersion }) {
                    lines->SetFieldText(field, QString());
                }
            }
            lines->Post();
        }
    }
}

bool CheckPackagingStock(
    TOrderLineContext &context, TOrderLineRows &rows, const QString &stockProduct)
{
    if (!context.stockAdministration || IsBlank(stockProduct)) {
        return true;
    }
    const QString product = StoredProductNumber(stockProduct);
    if (product.isEmpty() || !ProductKeepsStock(nullptr, product)) {
        return true;
    }
    // What can still be composed counts as available next to the stock itself: 4 composable and 6
    // in stock allow 10.
    const double available
        = GetComposableQuantity(nullptr, nullptr, product) + GetProductStockValue(nullptr, product);
    TDbList list;
    TDbfTb *packagings = nullptr;
    if (OpenDbfTbls(context.owner, { TableIdFUST }, false, list)) {
        packagings = list.GetTable(TableIdFUST);
    }
    // An unknown or blank packaging gives an empty text, which cannot equal `product`, as that was
    // checked above not to be empty.
    const auto stockProductOf = [&](const QString &packaging) {
        if (IsBlank(packaging) || packagings == nullptr) {
            return QString();
        }
        return StoredProductNumber(GetFustStockProduct(packagings, TrimBoth(packaging)));
    };
    bool enough = true;
    double total = 0;
    for (int i = 1; i <= rows.Count(); ++i) {
        TOrderLineRow line = rows.Get(i);
        if (stockProductOf(line.Field(lf::kPackaging)) != product) {
            continue;
        }
        const double packages = line.Number(lf::kPackages);
        // A row that already had a packaging of this stock product counts only its change: 4
        // accepted and 6 now needs 2, and 6 accepted and 4 now gives 2 back. A row that came from
        // another packaging counts in full.
        const double need = stockProductOf(line.Accepted(lf::kPackaging)) == product
            ? packages - TextToFloat(line.Accepted(lf::kPackages))
            : packages;
        // Rows are served from top to bottom. With 10 available and 2 used, a row needing 9 is
        // refused and adds nothing to the total, so a later row needing 3 can still pass. The
        // small margin absorbs rounding in the floating-point sums.
        if (total + need > available + 0.0001) {
            line.SetField(lf::kPackages, QString());
            rows.Put(i, line);
            enough = false;
        } else {
            total += need;
        }
    }
    if (!enough) {
        ReportInsufficientStock(context.owner, product, true, available);
    }
    return enough;
}
