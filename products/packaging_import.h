#pragma once

// The packaging import: the packaging master data delivered by another
// program as the fixed-width file "FUSTEN.TXT" (11 fields, record width 61,
// no header) in the company's import folder (BEDRF field 92). The receive
// pass of the message processing calls ImportFustFile on every pass.
//
// Each record writes the packaging (FUST fields 1 to 7 from the file, "J"
// in field 10) and, when it carries units per layer for the other cart
// types (file field 9), the packaging's general load (FUSTBEL with both sort
// values blank). What the grower keeps himself in the packaging window
// (stock product, revenue account, cart type: FUST 11 to 13) stays as
// stored. The code is taken without blanks around it and without leading
// zeros, right-aligned in the width of FUST field 1; a record without code
// (blank or zeros only) or without description is refused, reported and
// written to "IMPORTFOUTEN.TXT" in the company's import/export folder
// (BEDRF field 67). The file moves to "Verwerkt" of its folder.
//
// Report lines go to the calling busy worker (none: not shown). Window
// thread only.

#include <array>

class TBusyWorkerLog;

inline constexpr std::array<int, 11> kFustImportWidths = { 4, 20, 1, 7, 7, 7, 3, 3, 3, 3, 3 };

void ImportFustFile(TBusyWorkerLog *worker);
