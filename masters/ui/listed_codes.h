#pragma once

// Look-ups of the master windows in code tables keyed on (list, code): the
// EDI code table by element number (right-aligned), the choice lists and the
// sorting-characteristic values by their list name (left-aligned).

#include <QString>

// The description (`descriptionField`, trimmed) of a code of one list;
// empty when the code is not in that list, also when it is in another.
QString ListedCodeDescription(int tableId, const QString &list, bool listRightAligned, const QString &code,
    int descriptionField = 3);

// True when the list holds at least one code. A list that a new data
// directory does not bring holds none until the user enters its codes; the
// windows then let a blank code pass, as there is nothing to choose from.
bool ListHoldsCodes(int tableId, const QString &list, bool listRightAligned);
