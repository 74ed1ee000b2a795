/*
 * Looks up, lists, removes and syncs the extra sorting characteristics of a product. The public
 * routines get their table through TTableUse and return without doing anything when that fails.
 * The delete and the sync first collect the codes with RecordCodes and blank records afterwards,
 * so that no index is walked while its records disappear. Codes are searched and compared padded
 * to the width of field 2.
 */
#include "products/product_sortings.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_registry.h"
#include "products/table_use_p.h"

using namespace products_internal;

namespace {

// The codes (padded) of the product's records, in index-1 order.
QStringList RecordCodes(TDbfTb &t, const QString &product, QStringList *values = nullptr)
{
    // Code and value are appended in one pass, so they stay paired by position; a product number
    // that yields no key gives no codes.
    QStringList codes;
    const QString key = KeyValueFor(t, 1, product);
    if (key.isEmpty()) {
        return codes;
    }
    const QStringList leading{key};
    for (bool found = SeekLeading(t, leading); found && MatchesLeading(t, leading); t.Next()) {
        codes.append(PaddedField(t, 2));
        if (values != nullptr) {
            values->append(PaddedField(t, 3));
        }
    }
    return codes;
}

bool BlankProductCode(TDbfTb &t, const QString &product, const QString &code)
{
    // The search takes both index parts at full width. False means that nothing was blanked, so
    // DeleteProductSortOverrides counts real removals.
    const QString key = KeyValueFor(t, 1, product);
    const QString c = PadRight(code, std::uint16_t(t.FieldSize(2)), QLatin1Char(' '));
    if (key.isEmpty() || !t.FindKeyValues(std::array{key, c})) {
        return false;
    }
    t.EditWithRetry(2000);
    t.BlankRecord();
    return true;
}

} // namespace

QString GetProductExtraSortValue(TDbfTb *table, const QString &product, const QString &code)
{
    TTableUse use(nullptr, table, TableIdPRDSRT);
    if (!use || IsBlank(code)) {
        return QString();
    }
    const QString key = KeyValueFor(*use.Table(), 1, product);
    const QString c = PadRight(code, std::uint16_t(use->FieldSize(2)), QLatin1Char(' '));
    if (key.isEmpty() || !use->FindKeyValues(std::array{key, c})) {
        return QString();
    }
    return PaddedField(*use.Table(), 3);
}

bool ListProductSortOverrides(TDbfTb *table, const QString &product, QStringList &codes, QStringList &values,
                              bool clearFirst)
{
    TTableUse use(nullptr, table, TableIdPRDSRT);
    if (!use) {
        return false;
    }
    // Clearing waits until the table is had, so a false result leaves the caller's lists
    // untouched. Without clearFirst both lists must come in equally long, or codes and values lose
    // their pairing.
    if (clearFirst) {
        codes.clear();
        values.clear();
    }
    QStringList found = RecordCodes(*use.Table(), product, &values);
    codes.append(found);
    return true;
}

int DeleteProductSortOverrides(TDbfTb *table, const QString &product)
{
    TTableUse use(nullptr, table, TableIdPRDSRT);
    if (!use) {
        return 0;
    }
    int removed = 0;
    for (const QString &code : RecordCodes(*use.Table(), product)) {
        removed += BlankProductCode(*use.Table(), product, code) ? 1 : 0;
    }
    return removed;
}

void SyncProductSortOverrides(QObject *owner, TDbfTb *table, TDbfTb *sortCodeTable, const QString &product,
                              const QString &vbnCode, const std::array<QString, 4> &ownCodes, int &added,
                              int &kept)
{
    // Set before the table is tried, so the caller reads zeros when it cannot be had.
    added = 0;
    kept = 0;
    TTableUse use(owner, table, TableIdPRDSRT);
    if (!use) {
        return;
    }
    TDbfTb &t = *use.Table();
    const int codeWidth = t.FieldSize(2);
    // Brings the codes of all sources to one form; otherwise contains() would take "A1" and "A1  "
    // for different codes.
    auto padded = [codeWidth](const QString &code) {
        return PadRight(TrimRightSpaces(code), std::uint16_t(codeWidth), QLatin1Char(' '));
    };
    QStringList own;
    for (const QString &code : ownCodes) {
        if (!IsBlank(code)) {
            own.append(padded(code));
        }
    }
    // The VBN product's characteristics in VBNSCD's own (code) order.
    QStringList vbnCodes;
    {
        TTableUse codesUse(owner, sortCodeTable, TableIdVBNSCD);
        // Without VBNSCD the list stays empty: records of the product's own codes still go, but
        // none are added.
        if (codesUse) {
            const QString key = KeyValueFor(*codesUse.Table(), 1, vbnCode);
            const QStringList leading{key};
            if (!key.isEmpty()) {
                for (bool f = SeekLeading(*codesUse.Table(), leading); f && MatchesLeading(*codesUse.Table(), leading);
                     codesUse->Next()) {
                    vbnCodes.append(padded(PaddedField(*codesUse.Table(), 2)));
                }
            }
        }
    }
    // Example: existing A and B, own code B, VBN codes A, B and C. B is blanked, A stays (kept 1)
    // and C gets a record (added 1). An existing code that the VBN product lacks also stays and
    // counts as kept.
    const QStringList existing = RecordCodes(t, product);
    QStringList remaining;
    for (const QString &code : existing) {
        if (own.contains(padded(code))) {
            BlankProductCode(t, product, code);
        } else {
            ++kept;
            remaining.append(padded(code));
        }
    }
    for (const QString &code : vbnCodes) {
        if (IsBlank(code) || own.contains(code) || remaining.contains(code)) {
            continue;
        }
        TStrList list;
        list.Put(1, KeyValueFor(t, 1, product));
        list.Put(2, code);
        list.Put(3, QString());
        t.WriteListToFreeRecord(list, 3, t.KeyMap());
        // Remembered so that a code occurring twice in the VBN list gets one record.
        remaining.append(code);
        ++added;
    }
}
