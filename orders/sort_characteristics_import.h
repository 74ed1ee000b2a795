#pragma once

// The sort-characteristics import: "SORTEERKENMERKEN.TXT" in the company's
// import folder, one characteristic of an existing order line per record in
// five fixed fields (company 3, order number 6, line number 3, code 3,
// value 3; leading zeros of the two numbers allowed). It runs only as the
// last step of the order-line import, which hands over the lines it has
// just imported.
//
// An accepted record adds or replaces the ORDSORT record of the line and
// code; when the line is among the imported ones, the pair also fills that
// line's slot at the position of the code among the VBN product's
// characteristics, so that its auction group can be worked out. A value not
// yet listed for its code is added to SRTKMGW (also for a refused record)
// and noted in "IMPORTFOUTEN.TXT", like every refused record. Saved records
// stay saved when a later one fails. The file moves to "Verwerkt"; without
// the characteristics K01, K02, P01, P02 and P03 it stays unread.
//
// Window thread only.

#include "orders/order_line_import.h"

#include <array>

class QObject;
class TBusyWorkerLog;

inline constexpr std::array<int, 5> kSortCharacteristicsImportWidths = { 3, 6, 3, 3, 3 };

void ImportSortCharacteristicsFile(
    QObject *mainWindow, TBusyWorkerLog *progress, TImportedOrderLines &lines);
