/*
 * Reads VAT data into plain lists for callers that keep no tables open. Both routines first reset
 * their output, then open the tables in a local list and fill in what they find, so an early
 * return leaves the defaults standing.
 */
#include "masters/vat.h"

#include "core/general/text_functions.h"
#include "core/lists.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"

#include <cmath>

namespace {

const TKeyFields kVatCodeKey { 1, 1 };

QString VatFit(const QString &text, int width)
{
    return PadRight(TrimRightSpaces(text), std::uint16_t(width), QLatin1Char(' ')).left(width);
}

} // namespace

void LoadVatTariffCodes(TStrList &list, int &defaultIndex)
{
    list.Clear();
    defaultIndex = 2;
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TableIdBTWTRF }, true, tables) || tables.GetTable(TableIdBTWTRF) == nullptr) {
        return;
    }
    TDbfTb &t = *tables.GetTable(TableIdBTWTRF);
    t.SetIndexNr(1);
    for (t.First(); !t.Eof(); t.Next()) {
        const QString code = t.GetFieldPadded(1);
        if (code.trimmed().isEmpty()) {
            continue;
        }
        // The position is rounded to a whole number, so 2.6 counts as 3 and lands at item 2. Zero,
        // negative numbers and anything above 1000 are passed over, which also bounds the length
        // of the list.
        const long long position = std::llround(TextToFloat(t.GetFieldPadded(3)));
        if (position > 0 && position <= 1000) {
            list.Put(int(position - 1), code);
        }
    }
}

void LoadVatGroupPercentages(const QString &groupCode, std::vector<double> &percentages)
{
    // Sized before the first return, so callers can read items 0 to 2 after a failure as well.
    percentages.assign(3, 0.0);
    TDbList tables;
    if (!OpenDbfTbls(nullptr, { TableIdBTWCODE, TableIdBTWGRP }, true, tables)) {
        return;
    }
    TDbfTb *codes = tables.GetTable(TableIdBTWCODE);
    TDbfTb *groups = tables.GetTable(TableIdBTWGRP);
    if (codes == nullptr || groups == nullptr || groupCode.trimmed().isEmpty()) {
        return;
    }
    const QString group[1] = { VatFit(groupCode, groups->FieldSize(1)) };
    if (!groups->FindKeyFields(group, kVatCodeKey)) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const QString code = groups->GetFieldPadded(3 + i);
        if (code.trimmed().isEmpty()) {
            continue;
        }
        const QString key[1] = { VatFit(code, codes->FieldSize(1)) };
        if (codes->FindKeyFields(key, kVatCodeKey)) {
            percentages[std::size_t(i)] = TextToFloat(codes->GetFieldPadded(3));
        }
    }
}
