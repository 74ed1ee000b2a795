#pragma once

// The rules of the sales check window (offers/ui/sales_check_window.h): its
// four lists of CONTROLE records (linked sent, linked received, unlinked
// sent, unlinked received) for an auction centre and a period, and the
// writing back of a row the user changed, linked, unlinked or deleted.
//
// A row is a QVariantList with one value per CONTROLE field, in field order
// (column = field number - 1): integers for CTRID, CTRGID, CTRBRFVNR,
// CTRATF, CTRIPF, CTRAS and CTRAK, doubles for CTRPPS and CTROMZET, a QDate
// for CTRDATUM, booleans for CTRGECONT and CTRVERSCH ("J"), the rest text as
// stored. A record without link carries -1 in CTRGID; 0 marks a sent record
// that has linked received records.
//
// Pieces (CTRAS) and turnover (CTROMZET) follow packages, pieces per package
// and price only when one of those three changed: a received batch keeps
// the pieces the auction reported when the user edits its remark or checks
// it, also when they are not a multiple of its packages.
//
// Window thread only. The table passed is an open CONTROLE; its index is
// given back.

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

class TDbfTb;

namespace sales_check_columns {
inline constexpr int kId = 0;
inline constexpr int kLink = 1;
inline constexpr int kKind = 2;
inline constexpr int kCentre = 5;
inline constexpr int kDate = 6;
inline constexpr int kDateYmd = 7;
inline constexpr int kPackages = 11;
inline constexpr int kPerPackage = 12;
inline constexpr int kPieces = 13;
inline constexpr int kPrice = 15;
inline constexpr int kTurnover = 16;
inline constexpr int kRemark = 38;
inline constexpr int kChecked = 39;
inline constexpr int kDiffers = 40;
inline constexpr int kCount = 41;
} // namespace sales_check_columns

using TSalesCheckRow = QVariantList;

enum class TSalesCheckType { Integer, Text, Date, Float, Boolean };

struct TSalesCheckColumn {
    QString name;
    QString caption;
    TSalesCheckType type;
    // How numbers show ("0.000"); empty for the plain text.
    QString displayFormat;
};

// The 41 columns in CONTROLE field order.
const std::vector<TSalesCheckColumn> &SalesCheckColumns();
// The columns every grid shows, in their order.
const std::vector<int> &SalesCheckGridColumns();

struct TSalesCheckCentre {
    QString caption;
    QString key;  // empty: every centre
};
// "Alle" first, then the auction centres with their combined keys.
const std::vector<TSalesCheckCentre> &SalesCheckCentres();

struct TSalesCheckFilter {
    QDate from;
    QDate to;
    QString centre;  // combined key; empty for every centre
    bool differencesOnly = false;
};

// Monday and Sunday of the week of the date seven days before `today`.
void SalesCheckLastWeek(const QDate &today, QDate &from, QDate &to);

// The records of one list. Unlinked lists: blank link, date within the
// period. Linked lists: any link, from the start of the period on; linked
// sent with differencesOnly only those marked different; linked received
// only those linked to `focusedSentId`, or every linked one when it is
// nullopt (the linked sent list is empty).
std::vector<TSalesCheckRow> LoadSalesCheckList(TDbfTb &control, const TSalesCheckFilter &filter, bool linked,
                                               bool sent, std::optional<int> focusedSentId = std::nullopt);

// The current record as a row.
TSalesCheckRow ReadSalesCheckRow(const TDbfTb &control);

// Whether packages, pieces per package or price differ between the rows.
bool SalesCheckFiguresChanged(const TSalesCheckRow &before, const TSalesCheckRow &after);
// Pieces = packages x pieces per package; turnover = pieces x price, 2
// decimals.
void RecomputeSalesCheckFigures(TSalesCheckRow &row);

// Writes every field but CTRID from the row into the record with the row's
// CTRID (edit with retry, 2000 ms); with `recompute` pieces and turnover are
// worked out again from the written figures. False, with nothing written,
// when the record no longer exists.
bool WriteSalesCheckRow(TDbfTb &control, const TSalesCheckRow &row, bool recompute);

// Empties the record with this CTRID (the table layer's delete). False for
// an id that is not above 0 or that has no record.
bool DeleteSalesCheckRecord(TDbfTb &control, int id);

// Whether any record is linked to the sent record with this CTRID (index 6).
bool SalesCheckHasLinks(TDbfTb &control, int sentId);

// The CTRID as stored (right-aligned in its width).
QString SalesCheckIdText(const TDbfTb &control, int id);
