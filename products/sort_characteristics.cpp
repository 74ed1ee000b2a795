#include "products/sort_characteristics.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/tables/table_registry.h"
#include "products/table_use_p.h"

using namespace products_internal;

bool SortCharacteristicExists(TDbfTb *table, const QString &code)
{
    TTableUse use(nullptr, table, TableIdSRTKM);
    if (!use) {
        return false;
    }
    const QString key = KeyValueFor(*use.Table(), 1, code);
    return !key.isEmpty() && use->FindKeyValues(std::array{key});
}

bool SortValueExists(TDbfTb *table, const QString &code, const QString &value)
{
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use) {
        return false;
    }
    const QString key = KeyValueFor(*use.Table(), 1, code);
    if (key.isEmpty()) {
        return false;
    }
    const QString v = PadRight(value, std::uint16_t(use->FieldSize(2)), QLatin1Char(' '));
    return use->FindKeyValues(std::array{key, v});
}

bool AddSortValue(TDbfTb *table, const QString &code, const QString &value)
{
    TTableUse use(nullptr, table, TableIdSRTKMGW);
    if (!use || IsBlank(code)) {
        return false;
    }
    TStrList list;
    list.Put(1, code);
    list.Put(2, value);
    use->WriteListToFreeRecord(list, 2, use->KeyMap());
    return true;
}
