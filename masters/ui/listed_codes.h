#pragma once

// Look-ups of the master windows in code tables keyed on (list, code): the
// EDI code table by element number (right-aligned), the choice lists and the
// sorting-characteristic values by their list name (left-aligned).

#include <QString>

// The description (`descriptionField`, trimmed) of a code of one list;
// empty when the code is not in that list, also when it is in another.
QString ListedCodeDescription(int tableId, const QString &list, bool listRightAligned, const QString &code,
    int descriptionField = 3);
