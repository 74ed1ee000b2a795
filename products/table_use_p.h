#pragma once

// Helpers of the product routines. They reach their tables through
// TTableUse of the table layer (core/tables/table_use.h).

#include "core/tables/table_use.h"

#include <QString>
#include <QStringList>

namespace products_internal {

// The table scope and the field helpers are the table layer's own.
using table_use::KeyValueFor;
using table_use::PaddedField;
using table_use::TrimBoth;
using table_use::TTableUse;

// A number right-aligned in the width of a field (leading and trailing
// blanks removed first); empty for a blank text or one longer than the field.
QString RightAlignedFor(const TDbfTb &table, int field, const QString &value);

// Positions on the first record of the current index whose leading key
// parts equal the values (each padded to its field), and true when it
// matches them; the caller then walks on while MatchesLeading holds.
bool SeekLeading(TDbfTb &table, const QStringList &values);
bool MatchesLeading(const TDbfTb &table, const QStringList &values);

// True when the table id names a table that this data directory's
// dictionary defines (tables of parts of the program not installed here
// are passed over by the jobs that walk many tables).
bool DictionaryDefines(int tableId);

// Whole number right-aligned in the width of the field, blank for zero; a
// number too wide for the field keeps all its digits (the field then shows
// its leading part, which the layer reports).
QString WholeNumberFor(const TDbfTb &table, int field, double value);
QString DecimalsFor(const TDbfTb &table, int field, double value, int decimals);

} // namespace products_internal
