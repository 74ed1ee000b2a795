/*
 * Lookups through index 1 and the replay of a stored print script, shared by the documents that
 * print orders. PositionOnProduct first brings the number to its stored form and then goes through
 * Position, so both leave the table on its first record when nothing matches.
 */
#include "orders/ui/document_lookups.h"

#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "printing/engine/layout_printer.h"
#include "products/product.h"

#include <vector>

namespace order_documents {

bool Position(TDbfTb *table, std::initializer_list<QString> keys)
{
    if (table == nullptr) {
        return false;
    }
    std::vector<QString> values(keys);
    // The list starts with the count, then the field numbers: two values give 2, 1, 2.
    TKeyFields fields { std::uint16_t(values.size()) };
    for (size_t i = 0; i < values.size(); ++i) {
        fields.push_back(std::uint16_t(i + 1));
    }
    table->SetIndexNr(1);
    if (table->FindKeyFields(values, fields)) {
        return true;
    }
    table->First();
    return false;
}

bool PositionOnProduct(TDbfTb *products, const QString &lineProduct)
{
    const QString product = StoredProductNumber(lineProduct);
    if (product.isEmpty()) {
        if (products != nullptr) {
            products->SetIndexNr(1);
            products->First();
        }
        return false;
    }
    return Position(products, { product });
}

void ReplayKeptScript(TLayoDrkr &printer, const QString &script, const bool *aborted)
{
    const QStringList lines = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Read before each line, so an abort takes effect between two lines.
        if (aborted != nullptr && *aborted) {
            break;
        }
        printer.ReplayScriptLine(line);
    }
}

} // namespace order_documents
