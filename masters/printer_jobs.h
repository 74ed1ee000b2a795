#pragma once

// The print jobs of DEFDRUK as the printers-per-job window lists them: the
// table's fields are its printer columns, named by the column captions of
// their field records in the data dictionary (KOLOMSCHR).
//
// Reads the open dictionary (TheDictionaryTable). Window thread only.

#include "core/lists.h"

#include <QString>

namespace printer_jobs {

// Fills `numbers` with 0 at position 0 and then the field numbers of the
// table's field records, ordered by their column captions without regard to
// case (equal captions in field order); answers their count. 0 (and just
// the 0) when the dictionary has no field records of the table.
int LoadPrinterJobNumbers(int tableId, TIntList &numbers);

inline constexpr const char *kCopiesHint = "Aantal afdrukken per Afdruk-Opdracht";
inline constexpr const char *kPrinterHint = "Dubbel-klik of [Tab] = Zoeken";
inline constexpr const char *kCopiesCaption = "Aantal Afdrukken";
inline constexpr const char *kPrinterCaption = "Gebruikte Printers";

// The copy count as stored: the typed number made positive and rounded, at
// least 1, right-aligned in the width.
QString CopiesText(const QString &typed, int width);

} // namespace printer_jobs
