#pragma once

// The work of the payment check window (reports/analysis/ui/
// payment_check_window.h): the order lines of a period still to be paid and
// the rejected day-statement consignments of a period, each with the records
// of the other side, and the writing back of a row the user corrected.
//
// A row is a QVariantList with one value per column of its list (the
// column tables below): integers for the whole-number columns, doubles for
// the price and amount, the rest text as stored. Day statements, carts and
// transactions carry their table's fields in field order (column = field
// number - 1).
//
// The company is the caller's (the current company); every walk keeps to
// it. Dates are "yyyymmdd" texts. A consignment belongs to an order line
// when its sale date lies less than 100 days from the order's date.
//
// Write-backs find the record by key, edit it with retry (2000 ms) and write
// only the fields whose value differs between the row before and after the
// change; a record that is gone is left alone (false). An edit that still
// fails after its retries raises from the table layer with nothing written.
//
// Window thread only. The tables passed are open; their index is given back.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class TDbfTb;

using TPaymentCheckRow = QVariantList;

enum class TPaymentCheckType { Text, Integer, Float };

struct TPaymentCheckColumn {
    QString name;
    QString caption;
    TPaymentCheckType type = TPaymentCheckType::Text;
    QString displayFormat;
    bool calculated = false;
};

namespace payment_order_columns {
inline constexpr int kOrderId = 0; // ORID
inline constexpr int kOrderKey = 1; // ORBDOR
inline constexpr int kLineNumber = 2; // ORVNR
inline constexpr int kBuyerRemark = 3; // ORKPROPM
inline constexpr int kDescription = 4; // ORPROMS
inline constexpr int kPackaging = 5; // ORFUST
inline constexpr int kPerPackage = 6; // ORSTF
inline constexpr int kPackages = 7; // ORTFU
inline constexpr int kPieces = 8; // ORTOTST
inline constexpr int kPrice = 9; // ORPPS
inline constexpr int kAmount = 10; // ORBEDR
inline constexpr int kOther = 11; // ORAOZ
inline constexpr int kLetter = 12; // ORABRFNR
inline constexpr int kLetterVersion = 13; // ORABVN
inline constexpr int kQuality = 14; // ORKWA
inline constexpr int kLayers = 15; // ORALAAG
inline constexpr int kCarts = 16; // ORAKAR
inline constexpr int kPayment = 17; // ORSTBET
inline constexpr int kPaymentText = 18; // ORSTBETS
inline constexpr int kSort1 = 19; // ORSW1..ORSW4 at 19..22
inline constexpr int kCentre = 23; // OVCNT
inline constexpr int kBuyerCode = 24; // RLZCODE
inline constexpr int kSalesMethod = 25; // OVW
inline constexpr int kDate = 26; // OLDTM
inline constexpr int kDateYmd = 27; // OILDTM
inline constexpr int kSupplierAdmin = 28; // OADMAV
inline constexpr int kCount = 29;
} // namespace payment_order_columns

namespace payment_lot_fields {
inline constexpr int kNumber = 1; // DPNR
inline constexpr int kLetter = 2; // DPPTY
inline constexpr int kLetterVersion = 3; // DPPTYR
inline constexpr int kVbnProduct = 10; // DPPROD
inline constexpr int kPieces = 11; // DPTAANTST
inline constexpr int kSaleYmd = 12; // DPILDT
inline constexpr int kPackages = 13; // DPAANTEH
inline constexpr int kTurnover = 15; // DPTOMZ
inline constexpr int kPackaging = 17; // DPFUSTNR
inline constexpr int kQuality = 21; // DPKWAL
inline constexpr int kAccepted = 26; // DPACCEPT
inline constexpr int kControlCode = 27; // DPAFKEURCD
inline constexpr int kSort1 = 32; // DPSW1..DPSW4 at 32..35
inline constexpr int kCompany = 43; // DPBDR
inline constexpr int kCarts = 47; // DPAK
inline constexpr int kLayers = 48; // DPALB
} // namespace payment_lot_fields

// The columns of the four lists.
const std::vector<TPaymentCheckColumn> &PaymentOrderLineColumns();
const std::vector<TPaymentCheckColumn> &PaymentDayStatementColumns(); // DAGPTY 1-65
const std::vector<TPaymentCheckColumn> &PaymentCartColumns(); // KARBEL 1-17
const std::vector<TPaymentCheckColumn> &PaymentTransactionColumns(); // DAGBUY 1-15

// "Betaald" for "B", "Goedgekeurd" for "G", else empty.
QString PaymentStatusText(const QString &status);
// ORTOTST = ORTFU x ORSTF, ORBEDR = ORTOTST x ORPPS and ORSTBETS.
void ComputeOrderLineRow(TPaymentCheckRow &row);

// Whether loading the period must be asked first: 101 or more whole days
// between the dates.
bool PaymentPeriodNeedsQuestion(const QDate &from, const QDate &to);
inline constexpr const char *kLongPeriodQuestion
    = "Het verschil tussen de gekozen datum vanaf en datum t/m is meer dan 100 dagen. Het inlezen kan hierdoor "
      "lang duren. Wilt u doorgaan?";

// Monday and Sunday of the week before the week of `today`.
void PaymentCheckLastWeek(const QDate &today, QDate &from, QDate &to);

struct TOpenOrderLines {
    std::vector<TPaymentCheckRow> rows;
    // Order key + line number of each key met more than once, once each.
    QStringList duplicateKeys;
};

// The open lines (ORSTBET neither "B" nor "G") of kind "P" or "L" of the
// company's orders dated within the period, on ORDER by (company, date).
// Invoice mode: orders of sales method "FAC" that are no template and no
// forecast order, lines with or without delivery note; otherwise orders of
// any other sales method and only lines with a delivery-note number. The
// buyer's search code comes from `relations` (may be null). Of several
// records with one order key and line number only the first is listed.
TOpenOrderLines LoadOpenOrderLines(TDbfTb &orders, TDbfTb &lines, TDbfTb *relations, const QString &company,
    const QString &fromYmd, const QString &toYmd, bool invoiceMode);

// "Waarschuwing: orderregel(s) met dubbele sleutel(s) aangetroffen: " and
// the first 10 keys, each as "key" and a space, trailing spaces removed.
QString DuplicateKeyWarning(const QStringList &keys);

// The line as a row (the order is the line's own order, current record).
TPaymentCheckRow ReadOrderLineRow(const TDbfTb &lines, const TDbfTb &order, TDbfTb *relations);

// The company's consignments of each delivery note (number, sequence) that
// the line's carts name, sold less than 100 days from `referenceYmd`.
std::vector<TPaymentCheckRow> LoadLineDayStatements(TDbfTb &carts, TDbfTb &lots, const QString &company,
    const QString &orderKey, const QString &lineNumber, const QString &referenceYmd);
// The carts of the order line.
std::vector<TPaymentCheckRow> LoadLineCarts(TDbfTb &carts, const QString &orderKey, const QString &lineNumber);
// The buyer transactions of a consignment of the company.
std::vector<TPaymentCheckRow> LoadStatementTransactions(
    TDbfTb &buyers, const QString &company, const QString &lotNumber);
// The company's consignments sold within the period whose DPACCEPT is blank
// or "N".
std::vector<TPaymentCheckRow> LoadRejectedDayStatements(
    TDbfTb &lots, const QString &company, const QString &fromYmd, const QString &toYmd);
// The order lines on the consignment's delivery note (number and sequence)
// whatever their payment status: only lines of orders of the company dated
// less than 100 days from the sale date.
std::vector<TPaymentCheckRow> LoadStatementOrderLines(TDbfTb &lines, TDbfTb &orders, TDbfTb *relations,
    const QString &company, const QString &letter, const QString &letterVersion, const QString &saleYmd);
// The carts on the delivery note (number and sequence).
std::vector<TPaymentCheckRow> LoadStatementCarts(TDbfTb &carts, const QString &letter, const QString &letterVersion);

// The record's fields as a row of its list.
TPaymentCheckRow ReadDayStatementRow(const TDbfTb &lots);

// Write-backs (above). The order line: 10 packaging right-aligned; 11, 12,
// 28, 38, 39 whole numbers; 15 price with 3 decimals; 36 quality; 55 the
// status right-aligned; 13 and 16 (pieces, amount) worked out again only
// when packages, pieces per package or price changed.
bool WriteOrderLineRow(TDbfTb &lines, const TPaymentCheckRow &before, const TPaymentCheckRow &after);
// The consignment: 11, 13, 47, 48 whole numbers; 15 with 2 decimals; 10
// right-aligned in its width (as the import stores it); 17, 21, 26, 32-35 as
// they stand.
bool WriteDayStatementRow(TDbfTb &lots, const TPaymentCheckRow &before, const TPaymentCheckRow &after);
// The cart: 7 and 8 whole numbers.
bool WriteCartRow(TDbfTb &carts, const TPaymentCheckRow &before, const TPaymentCheckRow &after);

// Field 26 := mark for the company's consignments of the delivery note
// (number and sequence) sold less than 100 days from `referenceYmd`: the
// consignments the window lists for that line, no other. Their number.
int MarkLineDayStatements(TDbfTb &lots, const QString &company, const QString &letter, const QString &letterVersion,
    const QString &referenceYmd, const QString &mark);

// The key the order window is opened with: the company part of the order
// key (cut to `companyWidth`, the width of ORDER field 1) and the order
// number.
QStringList PaymentOrderWindowKey(const QString &orderKey, const QString &orderId, int companyWidth);

// The legend's lines.
const QStringList &PaymentCheckLegend();

// Reads DPACCEPT and DPAFKEURCD of the consignment again into the row;
// false when the consignment is gone.
bool RereadDayStatementMarks(TDbfTb &lots, TPaymentCheckRow &row);
// Reads ORSTBET of the line again into the row; false when it is gone.
bool RereadOrderLineStatus(TDbfTb &lines, TPaymentCheckRow &row);

// "Betalen" and "Goedkeuren" on an order line: a line with a status goes
// back to blank; an open one becomes "B" (pay) or "G" (approve).
QString ToggledPaymentStatus(const QString &current, bool approve);
