#pragma once

// The data-version update of the offer tables.
//
// Earlier builds of this program made AANB, AANBR and AANBRPR as far as the
// message-processing pass needed them: most fields one-character spare
// fields ("Vrij veld", names ABX03, ARX05, ...), AANBR 26 to 30 and AANBRPR
// 3 to 6 missing, and AANBR 10 and 12 named the wrong way round (ARLAGEN
// "Lagen per kar" at 10, which holds the units per package, ARSTPFUST
// "Stuks per fust" at 12, which holds the layers per cart).
//
// CompleteOfferTables runs before the restructure: it gives every spare
// field record in the data's dictionary the definition of the offer fields,
// and swaps the names of AANBR 10 and 12 both in the dictionary and in the
// header of AANBR.DBF, so that the restructure (which carries values over by
// field name) leaves every value at its place. The missing fields come from
// the dictionary merge of the update. A record that is no spare field of an
// earlier build (an installation's own definition) is left as it is. Each
// change checks what it finds first, so the step is safe to run again after
// an interruption. Uses TheDictionaryTable and DataDirectory; the update
// holds the data directory for itself while it runs.

#include <QString>

class TVersionConversionRegistry;

// The version of the program that completed the offer tables.
inline constexpr const char *kOfferTablesVersion = "17.8.31.0";
inline constexpr const char *kOfferTablesStep = "CompleteOfferTables";

// True when done (also when nothing was left to do); false with the reason
// in the program log when the dictionary or AANBR.DBF could not be changed.
bool CompleteOfferTables();

// Registers CompleteOfferTables once.
void RegisterOfferConversions(TVersionConversionRegistry &registry);
