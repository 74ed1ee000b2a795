#pragma once

// The steps of the data-version update that belong to printing:
//   - RenumberPrinterUsages (before the restructure): older layouts used
//     printer columns 5 to 28 of DEFDRUK; the new numbering closes the gaps.
//     The layouts of FORMLR and ETIKS get their new column and the
//     workstation's printer codes and copies of DEFDRUK are kept in a file
//     in the data directory, so that a failed or broken-off update does not
//     lose them;
//   - RestorePrinterUsages (after the restructure): writes the kept codes
//     and copies into their new columns and removes the file;
//   - SetPrinterFontDefaults: the fonts of the printers of the main columns;
//   - RefreshLayouts: the delivered layouts from "UpdateBestanden/FORMLR.DBF"
//     replace the program's own.
// Each step is safe to run again: the renumbering happens only while the
// marker layout still has its old column, the restore only while the file
// exists.
//
// Window thread only; the tables are opened from the data directory.

#include "core/data_version_update.h"

#include <QString>
#include <QStringList>

namespace printing {

// The file that keeps DEFDRUK's codes between the two steps.
QString SavedPrinterUsagesFile(const QString &dataDirectory);
// The new column of an old printer column (the number itself when it stays).
int RenumberedPrinterColumn(int column);

// The steps; each throws std::runtime_error with the text to show on
// failure, and returns true when done.
bool RenumberPrinterUsages(const QString &dataDirectory);
bool RestorePrinterUsages(const QString &dataDirectory);
bool SetPrinterFontDefaults(const QString &dataDirectory);
bool RefreshLayouts(const QString &dataDirectory);
// The delivered layouts RefreshLayouts copies: name (10) + variant (3).
const QStringList &DeliveredLayouts();

// Registers the four steps in the registry (the main program's by default)
// for the data directory of the program (DataDirectory at the time a step
// runs). Registering twice is refused by the registry; this does it once.
void RegisterPrintingConversions(TVersionConversionRegistry &registry = VersionConversions());

}  // namespace printing
