/*
 * Reads code tables keyed on list and code, to find one description or to tell whether a list has
 * entries. Both functions open the table for the length of the call and build the list part of the
 * key through ListKey.
 */
#include "masters/ui/listed_codes.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_use.h"

namespace {

// Pads or cuts the list to the width of field 1. With width 4, "12" becomes "  12" right-aligned
// and "12  " left-aligned.
QString ListKey(const TDbfTb &table, const QString &list, bool listRightAligned)
{
    const int listWidth = table.FieldSize(1);
    return listRightAligned ? list.trimmed().rightJustified(listWidth, QLatin1Char(' '), true)
                            : list.leftJustified(listWidth, QLatin1Char(' '), true);
}

} // namespace

QString ListedCodeDescription(int tableId, const QString &list, bool listRightAligned, const QString &code,
    int descriptionField)
{
    table_use::TTableUse use(nullptr, nullptr, tableId);
    if (!use || code.trimmed().isEmpty()) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const QString listKey = ListKey(t, list, listRightAligned);
    const QString codeKey = table_use::KeyValueFor(t, 2, code);
    if (codeKey.isEmpty()) {
        return QString();
    }
    const QString key[2] = { listKey, codeKey };
    // Both fields are compared after the find, so the description of a neighbouring record is not
    // returned.
    if (!t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) || t.GetFieldPadded(1) != listKey
        || t.GetFieldPadded(2) != codeKey) {
        return QString();
    }
    return TrimRightSpaces(t.GetFieldPadded(descriptionField));
}

bool ListHoldsCodes(int tableId, const QString &list, bool listRightAligned)
{
    table_use::TTableUse use(nullptr, nullptr, tableId);
    if (!use) {
        // Unreadable is not empty: the code stays required.
        return true;
    }
    TDbfTb &t = *use.Table();
    const QString key[1] = { ListKey(t, list, listRightAligned) };
    // The nearest entry at or after the list's first code.
    t.FindKeyFields(key, TKeyFields { 1, 1 });
    // A find for list "12" may stop on "13" or past the last record; neither counts.
    return !t.Eof() && t.GetFieldPadded(1) == key[0];
}
