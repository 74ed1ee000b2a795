#pragma once

// Routines that read or update the lines (ORDREG) of one order without the
// order-lines window: payment marks, delivery-note look-ups, line numbers,
// cart counts, the amounts of a line, three one-off conversions and the price
// rounding of imported lines.
//
// Each takes the caller's open ORDREG table or none (then ORDREG is opened
// for the call); a caller's table gets its index back. The order key is
// company (3) + order number (6); line numbers are compared right-aligned in
// the width of ORVNR. None shows a message; edits use the table layer's edit
// with retry, and an edit that still fails reaches the caller.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// Adds ORABRFNR + order key, once each, for every line of the order printed
// ("A") and unsent or changed after sending; always false.
bool CollectChangedLetterNumbers(
    QObject *window, TDbfTb *lines, const QString &orderKey, QStringList &list);
// Marks a line paid ("B", with the price when given) or unpaid (blank); a
// line approved despite a difference ("G") is left; a product line whose
// partial lines carry the delivery passes the mark on to them. True when
// ORDREG could be used.
bool RegisterOrderLinePayment(TDbfTb *lines, const QString &orderKey, const QString &lineNumber,
    bool paid, const QString &priceText);
// The letter into ORSTBET of every line of the order.
bool SetOrderPaymentStatus(TDbfTb *lines, const QString &orderKey, const QString &letter);
bool IsOrderLineProductOrLot(
    QObject *window, TDbfTb *lines, const QString &orderKey, const QString &lineNumber);
QString GetOrderLineLargeLotFlag(
    QObject *window, TDbfTb *lines, const QString &orderKey, const QString &lineNumber);
// ORABRFNR and ORABVN of the first line rejected by the auction ("X", "*").
void FindRejectedLetter(
    QObject *window, TDbfTb *lines, const QString &orderKey, QString &version, QString &number);
// Highest ORVNR of the order + 1 (1 for none), right-aligned; empty without
// a table.
QString NextOrderLineNumber(TDbfTb *lines, const QString &orderKey);
// The paid lines (ORVNR + ORPRD + ORABRFNR + ORVBNPGR): false at the first
// unpaid line that is not a partial line. A paid line whose delivery note
// has no day-statement lots loses its delivery-note number.
bool CollectPaidOrderLines(TDbfTb *lines, const QString &orderKey, QStringList &list);
// The same items for every paid line of the order, changing nothing: the
// walk does not stop at an unpaid line and no delivery-note number is
// cleared. True when every line but the partial ones is paid.
bool ListPaidOrderLines(TDbfTb *lines, const QString &orderKey, QStringList &list);
bool ListOrderLinesForRegistration(TDbfTb *lines, const QString &orderKey, QStringList *list);

struct TOrderLineAmounts {
    QString packaging, totalUnits, amount, registrationCode, levy, quality, unitPrice, kind, carts,
        layers, third;
};
bool ReadOrderLineAmounts(
    TDbfTb *lines, const QString &orderKey, const QString &lineNumber, TOrderLineAmounts &out);

// The carts and layers (each rounded) of the order's lines on the delivery
// note (any version); false for a blank number.
bool SumLetterCartsAndLayers(TDbfTb *lines, const QString &letterNumber, const QString &orderKey,
    double &layers, double &carts);
// The carts of the order still to print and printed; a line of 0 carts
// counts 1; with `per99` (box sales) and without `noSplit` an unprinted line
// counts one per started 99 carts. Lines of other cultivation locations
// than CurrentLocationCode are left out unless `allLocations`. True when a
// line was counted.
bool CountOrderCartsToPrint(QObject *window, TDbfTb *lines, const QString &orderKey, int &unprinted,
    int &printed, bool per99, bool noSplit, bool allLocations);
bool SetOrderLineCartCount(TDbfTb *lines, QObject *window, const QString &orderKey, double carts,
    double layers, const QString &lineNumber);

// Conversions of the data update.
bool ConvertOrderLineCartCounts(QObject *owner);
bool ConvertOrderLineField28(QObject *owner);
bool ConvertOrderLineStickerStatus(QObject *owner);

// The price of an imported line: rounded half away from zero to 3 decimals
// and then to the nearest half cent (0.005), unless PAKKET field 47 is "J".
double RoundImportPrice(const QString &priceText);
// The rounding itself, with the package switch given.
double RoundImportPrice(const QString &priceText, bool noHalfCentStep);
