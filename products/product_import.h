#pragma once

// The product import: products delivered by another program as the
// fixed-width file "PRODUCTEN.TXT" (29 columns) or the comma-separated
// "PRODUCTEN.CSV" (the same columns, "'" as quote) in the company's import
// folder; the receive pass of the message processing calls
// ImportProductsFile on every pass. Refused lines are reported and written
// to "IMPORTFOUTEN.TXT" in the company's import/export folder; the file then
// moves to "Verwerkt". When both files exist only the TXT file is read.
//
// An existing product is rewritten with what the file carries; the fields
// the file does not carry and that the grower keeps himself (stock figures,
// prices, photos, web-shop switches) keep their stored values. Field 126
// gets the product number without leading blanks.
//
// CreateProductFromVbn makes a product for a VBN code that has no own
// product (the order-line and central-mailbox imports). Window thread only.

#include <QString>

#include <array>

class QObject;
class TBusyWorkerLog;
class TDbfTb;
class TVeilPrdKnmList;

inline constexpr std::array<int, 29> kProductImportWidths = {7, 7, 35, 3, 3, 3, 3, 3, 3, 3, 3, 1, 3, 3, 3,
                                                             3, 10, 2, 4, 3, 3, 3, 3, 3, 1, 1, 1, 3, 3};

void ImportProductsFile(TBusyWorkerLog *progress);

// True when a product was written. Without `newNumber` an existing number
// writes nothing; with it the number comes from the counter "PROD" (numbers
// already in use are passed over) and is returned in `product`.
bool CreateProductFromVbn(QObject *owner, TDbfTb *prodTable, TDbfTb *vbnTable, QString &product,
                          const QString &vbnCode, const TVeilPrdKnmList *characteristics, bool newNumber);
