#include "orders/picking_lists.h"

#include <algorithm>

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "orders/order.h"

#include <cstdlib>
#include <exception>

namespace picking_lists {

namespace lf = order_line_fields;

namespace {
constexpr int kListedPieces = 60; // ORATSTRLAF
} // namespace

bool IsListedLine(const TDbfTb &lines, bool onlyNew)
{
    if (lines.GetFieldText(lf::kDelivery).trimmed().toUpper() != QLatin1String("L")) {
        return false;
    }
    return !onlyNew || !SameValue4(NewPieces(lines), 0);
}

double NewPieces(const TDbfTb &lines)
{
    return lines.GetFieldNumber(lf::kTotalUnits) - lines.GetFieldNumber(kListedPieces);
}

std::vector<TPickLine> ChoosePickLines(TDbfTb &lines, const QString &orderKey, bool onlyNew)
{
    std::vector<TPickLine> chosen;
    TIndexScope scope(lines, order_line_indexes::kByRegistrationCode);
    lines.GoToFirstWithLeadingKey(orderKey);
    for (; !lines.Eof() && lines.GetFieldPadded(lf::kOrderKey) == orderKey; lines.Next()) {
        if (IsListedLine(lines, onlyNew)) {
            chosen.push_back({orderKey, lines.GetFieldPadded(lf::kLineNumber), NewPieces(lines)});
        }
    }
    return chosen;
}

TPickQuantity PickQuantity(double storedPackages, double newPieces, double piecesPerPackage, bool onlyNew)
{
    if (!onlyNew) {
        return {FormatFixed(storedPackages, 7, 0), QString()};
    }
    if (SameValue4(piecesPerPackage, 0)) {
        return {FormatFixed(newPieces, 7, 0), QString()};
    }
    const std::int64_t pieces = RoundToInteger(newPieces);
    const std::int64_t perPackage = RoundToInteger(piecesPerPackage);
    if (perPackage == 0) {
        return {FormatFixed(double(pieces), 7, 0), QString()};
    }
    const std::int64_t whole = pieces / perPackage;
    const std::int64_t rest = pieces % perPackage;
    return {FormatFixed(double(whole), 7, 0), rest == 0 ? QString(3, QLatin1Char(' ')) : FormatFixed(double(rest), 3, 0)};
}

bool FindPickLine(TDbfTb &lines, const TPickLine &line)
{
    lines.SetIndexNr(order_line_indexes::kKey);
    const QString key[2] = {line.orderKey, line.lineNumber};
    return lines.FindKeyFields(key, TKeyFields{2, lf::kOrderKey, lf::kLineNumber});
}

int MarkLinesListed(TDbfTb &lines, const std::vector<TPickLine> &listed)
{
    int missed = 0;
    TIndexScope scope(lines, order_line_indexes::kKey);
    for (const TPickLine &line : listed) {
        try {
            if (!FindPickLine(lines, line)) {
                ++missed;
                continue;
            }
            // Read once the line is held: what another workstation posted
            // while this one waited (more pieces, a list of its own) stays.
            // The pieces this list showed count as listed, never more than
            // the line holds now; pieces added since the list was made stay
            // new for the next one.
            lines.EditWithRetry(3000);
            const double total = lines.GetFieldNumber(lf::kTotalUnits);
            const double listed = std::min(total, lines.GetFieldNumber(kListedPieces) + line.newPieces);
            lines.SetFieldText(kListedPieces, FormatFixedBlankZero(double(RoundToInteger(listed)),
                                                                   lines.FieldWidth(kListedPieces), 0));
            lines.Post();
        } catch (const std::exception &) {
            // The line stays as it was: the next list shows its pieces again,
            // which is safer than losing them from the lists.
            try {
                lines.Cancel();
            } catch (const std::exception &) {
            }
            ++missed;
        }
    }
    return missed;
}

} // namespace picking_lists
