#pragma once

// The rows of the registration of delivery-note lines ("Orderregistratie -
// Aanvoerbriefregels"): what the auction made of each lot, the split of an
// overbid lot into two lines, and the save of the rows into ORDREG.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDbfTb;

namespace order_registration {

// One row of the list. A split line has a blank line number and carries the
// number of the line it was split from in `sourceLineNumber`.
struct TRegistrationRow {
    QString orderKey; // ORBDOR
    QString orderNumber; // ORID
    QString lineNumber; // ORVNR, blank on a split line
    QString sourceLineNumber;
    QString letterNumber; // ORABRFNR
    QString letterVersion; // ORABVN
    QString paymentStatus; // ORSTBET
    QString unitsPerPackage; // ORSTF
    QString packages; // ORTFU
    QString totalUnits; // ORTOTST
    QString unitPrice; // ORPPS
    QString packaging; // ORFUST
    QString thirdCount; // ORAOZ
    QString layers; // ORALAAG
    QString carts; // ORAKAR
    QString loadedPackages; // ORTFU as loaded
    QString mark = QStringLiteral("Z"); // "Z" as loaded, "R" split off balance, "B" split in balance
    // The line's sort characteristics shown in the list (the product's four
    // VBN codes, P01-P03, K01, K02): code i with value i.
    QStringList sortCodes;
    QStringList sortValues;
};

// The text shown when a split is asked on a row without a lot.
QString NoLotToSplitText();
// The text shown when the order has no line number left for the new line.
QString NoLineNumberLeftText();

// Inserts below `row` the copy of a split: line number, packages, total
// pieces, delivery-note number and version cleared, both rows marked "R".
// Refused (false, the reason in `message`) when the row has no delivery-note
// number, or when the order's lines (stored and split lines waiting in the
// list) already reach the highest line number the field holds.
bool SplitRegistrationRow(TDbfTb &lines, std::vector<TRegistrationRow> &rows, int row,
    QString *message);

// After the package count of `row` changed: keeps the split pair it belongs
// to in balance (the source's packages follow the split line while the
// source was not edited) and marks both rows "B" or "R". Nothing for a row
// outside a pair.
void BalanceSplitLines(std::vector<TRegistrationRow> &rows, int row);

// What the save needs of the cart loading and the day statements; an empty
// one is skipped.
struct TRegistrationSaveServices {
    // Removes packages and layers from the line's carts (KARBEL).
    std::function<void(const QString &orderKey, const QString &lineNumber, double layers,
        double packages)>
        reduceCartLoading;
    // Marks the day-statement lots of the delivery note as checked.
    std::function<void(const QString &letterNumber)> markDayStatementLots;
};

// Writes every row into ORDREG: the registered figures of an existing line,
// and a new line (the next free line number of the order and a new "ORDREG"
// sequence number) with the source line's other fields and sort values for
// a split line. Empty rows are skipped. False with the reason in `error`
// when a row could not be stored; rows stored before it stay stored.
bool SaveRegistrationRows(TDbfTb &lines, TDbfTb *sorts, std::vector<TRegistrationRow> &rows,
    const TRegistrationSaveServices &services, QString *error);

} // namespace order_registration
