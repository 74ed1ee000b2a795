#pragma once

// The work of the day-statement overview (reports/analysis/ui/
// day_statement_overview_window.h): the consignments (DAGPTY) of every
// company sold within a period, each with its buyer transactions (DAGBUY),
// the typed copies of their figures, the totals of the list and of its
// groups, and the export of the list as a workbook, an HTML page or an XML
// file.
//
// Rows are QVariantLists. A consignment row holds the 65 DAGPTY fields as
// text in field order (column = field number - 1) and then the columns
// from kProductDescription on; a transaction row the 15 DAGBUY fields and
// then its own calculated columns. A typed copy (the CALC_ columns) holds
// the number its text spells (a decimal point is the decimal separator) or
// is null for an empty text: a null counts in no sum, minimum or maximum.
//
// Window thread only. The tables passed are open; their index is given back.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <utility>
#include <vector>

class TDbfTb;

using TOverviewRow = QVariantList;

struct TOverviewColumn {
    QString name;
    QString caption;
    // QMetaType::QString, Int or Double.
    int type = 0;
    // The band the column stands in (consignments only).
    QString band;
    bool hidden = false;
};

namespace overview_columns {
inline constexpr int kNumber = 0; // DPNR
inline constexpr int kLetter = 1; // DPPTY
inline constexpr int kVbnProduct = 9; // DPPROD
inline constexpr int kSaleYmd = 11; // DPILDT
inline constexpr int kProductNumber = 24; // DPPRNR
inline constexpr int kCompany = 42; // DPBDR
inline constexpr int kProductDescription = 65; // DPPRODOMS
inline constexpr int kProductSearchCode = 66; // DPPRODZOEK
inline constexpr int kTurnover = 67; // CALC_DPTOMZ
inline constexpr int kAuctionPrice = 68; // CALC_DPGPRS
inline constexpr int kOwnPrice = 69; // CALC_DPEGPRS
inline constexpr int kPackages = 70; // CALC_DPAANTEH
inline constexpr int kPerCart = 71; // CALC_DPAFK
inline constexpr int kCarts = 72; // CALC_DPAK
inline constexpr int kLayers = 73; // CALC_DPALB
inline constexpr int kPieces = 74; // CALC_DPTAANTST
inline constexpr int kCount = 75;
} // namespace overview_columns

namespace overview_transaction_columns {
inline constexpr int kLotNumber = 0; // DBDPNR
inline constexpr int kBuyer = 2; // DBRLNR
inline constexpr int kCompany = 11; // DBBDR
inline constexpr int kPrice = 15; // CALC_DBPRSPS
inline constexpr int kTurnover = 16; // CALC_DBTOMZ
inline constexpr int kPackages = 17; // CALC_DBAANTEH
inline constexpr int kPerPackage = 18; // CALC_DBAANTPEH
inline constexpr int kBuyerName = 19; // DBKOPERNM
inline constexpr int kCount = 20;
} // namespace overview_transaction_columns

// The columns of the consignment level, with their captions and bands, and
// the columns of the transaction level.
const std::vector<TOverviewColumn> &OverviewColumns();
const std::vector<TOverviewColumn> &OverviewTransactionColumns();
// The visible columns in their order.
const std::vector<int> &OverviewVisibleColumns();
const std::vector<int> &OverviewTransactionVisibleColumns();

// The typed copy of a stored figure: null for an empty text.
QVariant OverviewNumber(const QString &text, bool integer);

// The consignments of every company sold from `fromYmd` to `toYmd`, in
// company and sale-date order, read by ranges of the (company, sale date)
// index: no other consignment is read. The product's description and search
// code (PROD 31) come from `products`, trimmed, "Onbekend" when blank;
// without `products` both stay empty. An end before the start gives none.
std::vector<TOverviewRow> LoadDayStatementOverview(
    TDbfTb &lots, TDbfTb *products, const QString &fromYmd, const QString &toYmd);
// The buyer transactions of a consignment of the company, with the buyer's
// name from `relations` (may be null).
std::vector<TOverviewRow> LoadOverviewTransactions(
    TDbfTb &buyers, TDbfTb *relations, const QString &company, const QString &lotNumber);

// The date fields' opening values: Monday of this week and today.
void OverviewOpeningPeriod(const QDate &today, QDate &from, QDate &to);

// "€ 1.234,50" / "€ -1.234,50" with the decimals given.
QString OverviewCurrency(double value, int decimals);

struct TOverviewSummary {
    int count = 0; // rows
    int valued = 0; // rows whose column holds a number
    double sum = 0;
    double minimum = 0; // of the valued rows
    double maximum = 0;
};
TOverviewSummary SummarizeOverview(
    const std::vector<TOverviewRow> &rows, const std::vector<int> &rowIndexes, int column);

// The footer under the consignments: "Aantal regels: n", the turnover in
// currency with 3 decimals, the sums of fust, fust per cart, carts, layers
// and pieces as whole numbers; by column.
std::vector<std::pair<int, QString>> OverviewFooter(const std::vector<TOverviewRow> &rows);
// The footer under the transactions: fust, per fust, turnover, price.
std::vector<std::pair<int, QString>> OverviewTransactionFooter(const std::vector<TOverviewRow> &rows);

struct TOverviewGroup {
    QString value;
    std::vector<int> rows;
    // The group row's text, items separated by "; ".
    QString summary;
    // The group footer: by column.
    std::vector<std::pair<int, QString>> footer;
};
// The rows grouped on a column (in the order of its values); a group on
// the VBN product or the product number sums the turnover and names the
// lowest and highest own average price, any other the turnover and the
// count.
std::vector<TOverviewGroup> GroupOverview(const std::vector<TOverviewRow> &rows, int column);

enum class TOverviewExportKind { Workbook, Html, Xml };
// The file an export name is written as: no extension or ".xls" (any case)
// a workbook ".xlsx", ".xml" XML, any other extension HTML.
QString OverviewExportFileName(const QString &chosen, TOverviewExportKind *kind);
// Writes the consignments (visible columns in their order, the captions as
// header row; no footer, no transactions) to the file in the kind's form;
// raises std::runtime_error with a Dutch text when it cannot be written.
void WriteOverviewExport(const QString &fileName, TOverviewExportKind kind, const std::vector<TOverviewRow> &rows);
// The text of a cell as the grid and the exports show it.
QString OverviewCellText(const TOverviewRow &row, int column);
