#pragma once

// The rows of the registration of delivery-note lines ("Orderregistratie -
// Aanvoerbriefregels"): what the auction made of each lot, the split of an
// overbid lot into two lines, and the save of the rows into ORDREG.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDbfTb;

namespace order_registration {

// One row of the list. A split line has a blank line number and carries the
// number of the line it was split from in `sourceLineNumber`.
struct TRegistrationRow {
    QString auction; // ORDER OVCNT
    QString salesMethod; // ORDER OVW
    QString auctionDate; // ORDER OLDTM, dd-mm-yy
    QString orderKey; // ORBDOR
    QString orderNumber; // ORID
    QString lineNumber; // ORVNR, blank on a split line
    QString sourceLineNumber;
    QString letterNumber; // ORABRFNR
    QString letterVersion; // ORABVN
    QString paymentStatus; // ORSTBET
    QString lastStatus; // ORSTBET as last accepted
    QString product; // ORPRD
    QString description; // ORPROMS
    QString quality; // ORKWA
    QString buyerRemark; // ORKPROPM
    QString unitsPerPackage; // ORSTF
    QString packages; // ORTFU
    QString totalUnits; // ORTOTST
    QString unitPrice; // ORPPS
    QString packaging; // ORFUST
    QString thirdCount; // ORAOZ
    QString layers; // ORALAAG
    QString carts; // ORAKAR
    QString loadedPackages; // ORTFU as loaded
    QString loadedUnitsPerPackage; // ORSTF as loaded
    QString mark = QStringLiteral("Z"); // "Z" as loaded, "R" split off balance, "B" split in balance
    // The line's sort characteristics shown in the list (the product's four
    // VBN codes, P01-P03, K01, K02): code i with value i.
    QStringList sortCodes;
    QStringList sortValues;
};

// Which lines the list shows: the orders of `company` delivered on or
// before `upTo` (OILDTM), of the sales method (all but "FAC" for "AVV"; a
// "FAC" order never), walked by delivery date ("D"), order number ("O") or
// delivery-note number ("A"). Lines of kind "P" or "L" with a delivery-note
// number that are not paid ("B") or approved ("G").
struct TRegistrationSelection {
    QString company;
    QDate upTo;
    QString walk;
    QString salesMethod;
};

// The tables the rows are read from; sorts, products and VBN sort codes may
// be missing (the sort characteristics stay blank then).
struct TRegistrationTables {
    TDbfTb *orders = nullptr;
    TDbfTb *lines = nullptr;
    TDbfTb *sorts = nullptr;
    TDbfTb *products = nullptr;
    TDbfTb *vbnSortCodes = nullptr;
};

// The rows in the order the list shows them: by delivery date and order
// number, or by order number, with each order's lines from the highest line
// number down; or ascending by delivery-note number, version and order. Any
// other walk gives no rows.
std::vector<TRegistrationRow> LoadRegistrationRows(
    const TRegistrationTables &tables, const TRegistrationSelection &selection);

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

// ---- the cells the user edits ----------------------------------------------

// Pieces per package: blank is accepted; a number is written with 0
// decimals and the total pieces become pieces per package x packages.
// Other text is refused (false).
bool AcceptUnitsPerPackage(TRegistrationRow &row);
// Packages: as pieces per package, and the split pair of the row is kept in
// balance.
bool AcceptPackages(std::vector<TRegistrationRow> &rows, int row);
// Price per piece: blank or a number, written with 3 decimals.
bool AcceptUnitPrice(TRegistrationRow &row);

// What the payment-status cell did.
enum class TStatusExit {
    NextRow, // accepted, on to the next row
    LetterCleared, // "G" without day statements: the delivery-note number was emptied
    Refused, // "G" without day statements and the user stopped: the status is one space
};
// The payment status typed: anything but "B" or "G" becomes blank (one space
// on a row with a line). A change to "G" asks `confirmWithoutLots` when the
// day statements hold no lot of the delivery note (`lotsExist`); the status
// accepted is remembered so that the question comes once per change.
TStatusExit AcceptPaymentStatus(TRegistrationRow &row,
    const std::function<bool(const QString &letterNumber)> &lotsExist,
    const std::function<bool()> &confirmWithoutLots);
// The lines of that question; its title is empty, the question below them.
QStringList NoDayStatementsLines();
QString NoDayStatementsQuestion();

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

// ---- the day statements of a delivery note (DAGPTY) -------------------------

// Whether a delivery note has lots, and their marking, come from the day
// statements through the order neighbour services (dayStatementLotsExistIn,
// markDayStatementLots of orders/order_neighbours.h).

// The answers the day-statement lines window of a row is opened with: item
// 12 and 13 the auction date (dd-mm-yy) minus and plus 61 days, item 53 the
// delivery-note number, item 95 its version.
QStringList DayStatementAnswers(const QString &auctionDate, const QString &letterNumber,
    const QString &letterVersion);

// ---- the registration list of invoices ("Orderregistratie - Facturen") -----

// One unpaid invoice: the fields of the first of its headers met, newest
// invoice number first.
struct TInvoiceRegistrationRow {
    QString orderNumber; // OID
    QString invoiceNumber; // OFACTNR
    QString paymentStatus; // OBST: "N" or blank unpaid, "B" paid, "G" approved
    QString paymentDate; // OFBETDTM
    QString paymentRemark; // OFBETOPM
    QString invoiceDate; // OFDTM
    QString days; // "NVT" without invoice date, else the days outstanding in 4
    QString amount; // OFBEDR
    QString discount; // OFKORTB
    QString currency; // OVAL
    QString buyer; // ORLKPR
    QString buyerSearchCode; // OZCKPR
    QString reference; // OREF
    QString company; // OBDRNR
    // OBST and OFBETDTM as loaded: the headers of the invoice that still
    // carry them are the ones a save changes.
    QString loadedStatus;
    QString loadedDate;
};

// The unpaid invoices of the company and sales method, each listed once;
// the days counted to `today`.
std::vector<TInvoiceRegistrationRow> LoadInvoiceRegistrationRows(
    TDbfTb &orders, const QString &company, const QString &salesMethod, const QDate &today);

// The payment mark typed: anything but blank, "B", "G" or "N" becomes "N".
void AcceptInvoicePaymentStatus(TInvoiceRegistrationRow &row);
// The payment date typed: blank becomes today's date in the field's form, a
// typed date is normalised; false (the cell refused) for text that is no
// date. A row without invoice number is accepted as it stands.
bool AcceptInvoicePaymentDate(TInvoiceRegistrationRow &row, const QDate &today);

// Stores the row's mark, date and remark into every header of the invoice
// that still carries the mark and date the row was loaded with, and marks
// the lines of those orders paid ("B" or "G"). A changed remark alone is not
// stored. Nothing for a row without company. True when something was written.
bool SaveInvoiceRegistrationRow(TDbfTb &orders, TDbfTb *lines, const TInvoiceRegistrationRow &row);

} // namespace order_registration
