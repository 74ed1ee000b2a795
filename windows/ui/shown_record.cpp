#include "windows/ui/shown_record.h"

#include "windows/ui/embedded_browse.h"
#include "windows/ui/record_edit.h"

void TShownRecord::Remember(TAlgMut &window)
{
    m_fields.clear();
    const int count = window.Model().RowCount();
    for (int field = 0; field < count; ++field) {
        m_fields.append(field == 0 ? QString() : window.GetFieldText(field));
    }
}

bool TShownRecord::KeepWhileTabsStay(TAlgMut &window, std::initializer_list<int> tabFields)
{
    if (m_fields.isEmpty()) {
        return false;
    }
    for (int field : tabFields) {
        TTblCtrl *rows = window.EmbeddedTable(field);
        if (rows == nullptr || rows->MayLeave()) {
            continue;
        }
        // The user stays with the rows shown: so does their record, key and
        // all, whatever the caller had put in the current key for the load.
        for (int n = 1; n < m_fields.size() && n < window.Model().RowCount(); ++n) {
            window.SetFieldText(n, m_fields.at(n));
        }
        TSltlArr key;
        if (window.Model().BuildKey(key)) {
            window.Model().CurrentKey() = key;
        }
        return true;
    }
    return false;
}
