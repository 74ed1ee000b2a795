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

#include <vector>

class QObject;
class TDbfTb;

// Takes packages, then layers, off the line's live carts in KBVNR order; the
// amounts that could not be taken are left in the two figures. True.
bool ReduceCartLoading(QObject *owner, TDbfTb *table, const QString &orderKey, double &layers,
    double &packages, const QString &lineNumber);

// KBBRVERZ of every record of the order (removed ones included) set to the
// letter; with "Z" only records whose status is not blank.
bool SetCartSendStatus(
    TDbfTb *table, const QString &company, const QString &orderNumber, const QString &status);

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
bool AllCartsOfLineScanned(
    QObject *owner, TDbfTb *table, const QString &orderKey, const QString &lineNumber);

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

// ---- letters of carts ----

// A line of the order whose letter data is reset, with its reset kind: 1 and
// 3 also clear the letter fields, any other number (or none, -1) only the
// send status.
struct TCartLetterReset {
    QString lineNumber;
    int kind = -1;
};
// Resets the send status (and with clearLetters the letter fields KBAVBRFNR,
// KBAVBVN, KBBRAFG, KBBRHBBRF, KBVIRTBRF) of the line's records and of the
// order's records in the same letter group (the line's first main letter
// number); the listed lines are reset as their kind says. True when KARBEL
// was available.
bool ResetCartLetterData(QObject *owner, TDbfTb *table, const QString &orderKey,
    const std::vector<TCartLetterReset> *lines, bool clearLetters, const QString &lineNumber);

// The cart loading stored again after the letters of lines were withdrawn
// (their delete message was started and the lines lost their send and
// letter data): the records of every listed line lose their send status and
// letter fields as the lines did; the records of `lineNumber` and of the
// order's records in its letter group lose their send status, with `store`
// also their letter fields. True when KARBEL was available.
bool StoreCartLoading(QObject *owner, TDbfTb *table, const QString &orderKey,
    const QStringList &lineNumbers, bool store, const QString &lineNumber);

// KBBNR + KBAVBRFNR + KBAVBVN per live record of the line on that letter
// (and that sequence when it is not blank); the list is cleared first.
bool ListCartsOfLetter(TDbfTb *table, const QString &orderKey, const QString &lineNumber,
    QStringList &result, const QString &letterVersion, const QString &letterNumber);

// Each distinct (KBAVBRFNR, KBAVBVN) of the line's live records with a
// letter, in record order, into the two lists (cleared first).
bool ListLettersOfOrderLine(TDbfTb *table, const QString &orderKey, QStringList &versions,
    QStringList &numbers, const QString &lineNumber);

// Adds (not cleared) each distinct KBAVBRFNR of the order's live records of
// the current company in the letter group of the main letter number.
bool ListLettersBelongingTo(QObject *owner, TDbfTb *table, const QString &mainLetterNumber,
    QStringList &result, const QString &orderKey);

// Adds once each main letter number + order key of the order's printed live
// records not sent yet or changed after sending.
bool CollectChangedCartLetterNumbers(
    QObject *owner, TDbfTb *table, const QString &orderKey, QStringList &result);

// The first non-blank KBAVBRFNR of the line's live records not sent or
// changed after sending, in cart-number order; empty when none.
QString GetLineMainLetterNumber(TDbfTb *table, const QString &orderKey, const QString &lineNumber);

// KBAVBVN and KBAVBRFNR of the line's record with the lowest cart number
// (removed ones included); both untouched and false when it has none.
bool GetLineLetterFromCarts(QObject *owner, TDbfTb *table, const QString &orderKey,
    QString &letterVersion, QString &letterNumber, const QString &lineNumber);

// KBBNR of the first record with that letter number; empty when none.
QString CompanyOfLetterNumber(TDbfTb *table, const QString &letterNumber);

// The layers above the limit summed over the order's live records (of the
// line when lineNumber is not blank).
bool SumLayersAbove(QObject *owner, TDbfTb *table, const QString &orderKey, double &sum,
    double limit, const QString &lineNumber);
// The same over the order's live records of a letter group.
bool SumLayersAboveForLetterGroup(QObject *owner, TDbfTb *table, const QString &mainLetterNumber,
    double &sum, int limit, const QString &orderKey);

// Over the listed cart numbers of the order: packages and layers of the
// live records not printed yet that were scanned; count = the list's size.
struct TCartSelectionSums {
    double layers = 0;
    double packages = 0;
    int count = 0;
};
bool SumCartsOfSelection(QObject *owner, const QString &orderKey, const QStringList &cartNumbers,
    TCartSelectionSums &sums);

// The order line and order of a delivery note: the first record with that
// letter number and sequence whose line and order exist, whose order is at
// the auction centre (when one is given) and lies within 60 days of the date
// (OLDTM). The line's fields (item N = ORDREG field N) and the order's
// (item N = ORDER field N) are handed back; false when nothing matches.
bool FindOrderLinesOfLetter(QObject *owner, TDbfTb *table, TDbfTb *lineTable,
    QStringList &lineValues, QStringList &orderValues, const QString &letterVersion,
    const QString &letterNumber, const QString &auctionCentre, const QString &dateText,
    TDbfTb *orderTable);
