#pragma once

// The order-line import: the lines of the orders that the sales-order import
// of the same pass stored, delivered as "ORDERREGELS.TXT" (41 fixed fields,
// 244 characters a line) or, when that is absent, "ORDERREGELS.CSV" (the
// same fields, comma-separated, "'" as quote) in the company's import
// folder. Each record is checked against the master data (a product is made
// from its VBN code, a packaging code or sort value that is missing is
// added); a good one replaces the line of its order and line number
// completely, with its sort characteristics. Per order the cart loading of
// the stored lines is built and their carts are added to the order's totals.
// Then "SORTEERKENMERKEN.TXT" is imported for these lines and each line gets
// the auction group its product's rules give it.
//
// Refused records go to "IMPORTFOUTEN.TXT" as the sales-order import writes
// it (order_import.h); the file moves to "Verwerkt". Lines of orders the
// sales-order import did not accept are never stored (only the photo of an
// existing line is set). Window thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QObject;
class TBusyWorkerLog;

inline constexpr std::array<int, 41> kOrderLineImportWidths = { 3, 6, 3, 1, 8, 35, 13, 4, 7, 3, 2,
    2, 2, 4, 6, 1, 2, 8, 10, 3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 40, 1, 20, 1, 8, 8, 8 };

// A line just imported, as the sort-characteristics import and the
// auction-group rule need it. Company and order number in their stored
// widths, the line number right-aligned in 3. Slot P (0..4) holds the
// (code, value) of the VBN product's characteristic at position P + 1 when
// the file gave it.
struct TImportedOrderLine {
    QString company, orderNumber, lineNumber, product, quality, packages, carts, auctionCentre,
        salesMethod, vbnCode;
    std::array<QString, 5> codes;
    std::array<QString, 5> values;
};
using TImportedOrderLines = std::vector<TImportedOrderLine>;

// Runs the import for CurrentCompanyNumber; `acceptedOrders` holds the
// entries the sales-order import stored (company number + order number).
void ImportOrderLinesFile(
    QObject *mainWindow, TBusyWorkerLog *progress, const QStringList &acceptedOrders);
