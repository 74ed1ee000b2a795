#pragma once

// Helpers of the master-table accessors. They reach their tables through
// TTableUse of the table layer (core/tables/table_use.h).

#include "core/tables/table_use.h"

#include <QString>

namespace masters_internal {

// The table scope and the field helpers are the table layer's own.
using table_use::KeyValueFor;
using table_use::PaddedField;
using table_use::TrimBoth;
using table_use::TTableUse;

// True when the text is a plain decimal number: blanks around it, an
// optional sign, digits with at most one decimal point (at least one digit).
bool IsPlainNumber(const QString &text);

} // namespace masters_internal
