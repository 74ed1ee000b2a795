#pragma once

// The questions and small changes of the cart records (KARBEL, see
// cart_loading.h) that the order lines, the delivery-note print and the
// exit check ask of them: taking packages and layers off a line's carts,
// stamping letter data and send status, whether an order's cart numbers run
// on, how many carts are left to print.
//
// Terms: the order key is KBBDOR (company 3 + order number 6); a live record
// is one whose KBVWNAVZ is not "J"; the records of a line are those with the
// order key and the line's KBORVNR, in KBVNR order.
//
// Every routine takes the caller's open KARBEL (its index given back at the
// end) or opens one for the call; one that cannot get the table returns
// false or does nothing. Records are changed one at a time with the edit
// that waits for another workstation's record lock (2 seconds), then posted.
//
// Window thread only.

#include <QString>
#include <QStringList>

class QObject;
class TDbfTb;

// Takes packages, then layers, off the line's live carts in KBVNR order; the
// amounts that could not be taken are left in the two figures. True.
bool ReduceCartLoading(QObject *owner, TDbfTb *table, const QString &orderKey, double &layers,
    double &packages, const QString &lineNumber);

// KBBRVERZ of every record of the order (removed ones included) set to the
// letter; with "Z" only records whose status is not blank.
bool SetCartSendStatus(TDbfTb *table, const QString &company, const QString &orderNumber,
    const QString &status);

// Stamps the letter data into the record (order key, KBVNR); nothing when it
// does not exist.
bool StampCartLetter(TDbfTb *table, const QString &orderKey, const QString &sequence,
    const QString &mainLetterNumber, const QString &printedMark, const QString &letterVersion,
    const QString &letterNumber);

// "[" + cart number + "]-(" + packages + ")" per live record of the line;
// true when the line has any record.
bool ListCartNumbers(QObject *owner, TDbfTb *table, const QString &orderKey, QStringList &result,
    const QString &lineNumber);

// KBORVNR of the record (order key, KBVNR); empty when there is none.
QString GetCartOrderLineNumber(TDbfTb *table, const QString &orderKey, const QString &sequence);

// False as soon as a live record of the line was never scanned.
bool AllCartsOfLineScanned(QObject *owner, TDbfTb *table, const QString &orderKey,
    const QString &lineNumber);

// True when the order's live cart numbers run on from the lowest to the
// highest without a gap and, with package switch 53 on, a cart shared by
// several lines carries only lines that lie wholly on it.
bool CheckCartNumbersConsecutive(TDbfTb *table, const QString &company, const QString &orderNumber);

// The order's carts grouped by cart number: a group with a printed live
// record (of an existing line; of the current cultivation location unless
// allLocations) counts as printed; any other adds one to print, except that
// the carts of box sales grouped into one letter (no line with ORGP "N")
// add one together. False when ORDREG cannot be opened.
struct TCartPrintCount {
    int toPrint = 0;
    int printed = 0;
};
bool CountCartsToPrint(QObject *owner, TDbfTb *table, TDbfTb *lineTable, TCartPrintCount &count,
    bool boxSales, bool notGrouped, bool allLocations, const QString &orderKey);
