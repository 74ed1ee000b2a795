#pragma once

// TShownRecord: the fields of the record a record window shows, for a
// window with embedded tables that ask before their changed rows are
// dropped (TTblCtrl::MayLeave). The window remembers them after it loaded
// or wrote a record (Remember) and forgets them when its fields from 1 on
// are cleared (FieldsCleared in its ClearFields). At the start of its
// LoadRecord, KeepWhileTabsStay asks the tables in turn; when one of them
// may not be left, the remembered fields and their key come back in the
// window and the answer is true: the other record must not be loaded.
//
// Window thread only; the object lives in the window's worker.

#include <QStringList>

#include <initializer_list>

class TAlgMut;

class TShownRecord {
public:
    // Item N holds the text of field N (item 0 is empty).
    void Remember(TAlgMut &window);
    void Forget() { m_fields.clear(); }
    // For a window's ClearFields: clearing from field 1 on forgets the record.
    void FieldsCleared(int first)
    {
        if (first <= 1) {
            Forget();
        }
    }
    // The tables of tabFields (fields without one are passed over), asked in
    // that order while nothing is refused; false at once when no record is
    // remembered.
    bool KeepWhileTabsStay(TAlgMut &window, std::initializer_list<int> tabFields);

private:
    QStringList m_fields;
};
