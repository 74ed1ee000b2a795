#include "masters/ui/listed_codes.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_use.h"

QString ListedCodeDescription(int tableId, const QString &list, bool listRightAligned, const QString &code,
    int descriptionField)
{
    table_use::TTableUse use(nullptr, nullptr, tableId);
    if (!use || code.trimmed().isEmpty()) {
        return QString();
    }
    TDbfTb &t = *use.Table();
    const int listWidth = t.FieldSize(1);
    const QString listKey = listRightAligned ? list.trimmed().rightJustified(listWidth, QLatin1Char(' '), true)
                                             : list.leftJustified(listWidth, QLatin1Char(' '), true);
    const QString codeKey = table_use::KeyValueFor(t, 2, code);
    if (codeKey.isEmpty()) {
        return QString();
    }
    const QString key[2] = { listKey, codeKey };
    if (!t.FindKeyFields(key, TKeyFields { 2, 1, 2 }) || t.GetFieldPadded(1) != listKey
        || t.GetFieldPadded(2) != codeKey) {
        return QString();
    }
    return TrimRightSpaces(t.GetFieldPadded(descriptionField));
}
