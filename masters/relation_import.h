#pragma once

// The relation import: relations delivered by another system as the
// fixed-width file "RELATIES.TXT" (37 columns, 467 characters a line) or the
// comma-separated "RELATIES.CSV" (the same columns, "'" as quote) in the
// company's import folder. The receive pass of the message processing calls
// ImportRelationsFile on every pass.
//
// Each line is checked (required columns, J/N switches, a known country);
// an accepted line updates the relation with its number or creates it, a
// refused one is reported and written to "IMPORTFOUTEN.TXT" in the company's
// import/export folder. The import file then moves to the "Verwerkt"
// subfolder of its folder. Both files are Windows-1252 with CR LF.
//
// A file that cannot be read, or an error file that cannot be opened, leaves
// the import file where it is for the next pass. Window thread only.

#include <QString>
#include <QStringList>

#include <array>

class TBusyWorkerLog;

// Column widths of the fixed-width file, in column order.
inline constexpr std::array<int, 37> kRelationImportWidths = {
    6, 40, 13, 6, 6, 6, 6, 1, 1, 1, 1, 3, 1, 4, 6, 6, 6, 6, 30, 10, 30, 15, 15, 30,
    10, 3, 20, 30, 10, 30, 20, 15, 15, 15, 40, 7, 3};

// Splits a fixed-width line by the widths (columns beyond the line empty).
QStringList SplitFixedWidthLine(const QString &line);
// Splits a comma-separated line; a field may be quoted with "'" (a doubled
// quote inside stands for one).
QStringList SplitRelationCsvLine(const QString &line);

// Runs the import for the current company; report lines go to `progress`
// (none: the message service).
void ImportRelationsFile(TBusyWorkerLog *progress);
