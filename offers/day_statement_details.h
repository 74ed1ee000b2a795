#pragma once

// The details of one day-statement batch as the batch window's three tabs
// edit them: the sales to buyers (DAGBUY), the sorting characteristics
// (DAGSCD) and the split over crops (DAGTLT); the batch totals the buyer
// rows keep up to date; the batch locks; and the job that links whole
// batches of one product to one crop.
//
// Rows are TStrList items by the table's field numbers. Loading reads the
// batch's records in key order; saving writes every row that holds its key
// data and blanks (the table layer's delete) the records no row holds any
// more. Buyer rows added by hand have no EDI reference: each gets a free
// EDI reference sequence of its batch, so two of them never share one
// record. A save reports failure (with the reason) when a write failed: the
// caller must not report the batch as saved.
//
// Locks: one item per table and batch ("DGBYTBL:", "DGSCDTBL:",
// "DGTLTTBL:" followed by the batch number) for the window id of the batch
// window; a table whose lock another window holds does not load.
//
// Window thread only.

#include "core/lists.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbfTb;

// The batch the details belong to, from the owner's DAGPTY field values.
struct TDayStatementLot {
    QString company;      // 43
    QString batchNumber;  // 1
    QString auctionCode;  // 6
    QString saleYmd;      // 12
    QString location;     // 20, the auction location letter
    static TDayStatementLot FromFields(const TStrList &fields);
};

inline constexpr const char *kBuyerLockPrefix = "DGBYTBL:";
inline constexpr const char *kSortingLockPrefix = "DGSCDTBL:";
inline constexpr const char *kCropLockPrefix = "DGTLTTBL:";
inline constexpr const char *kUnknownBuyerAtAuction = "Deze Relatie is Niet Geldig als Koper bij deze Veiling";

// Releases the window's items of the prefix and takes prefix + batch; false
// when another window holds it.
bool LockDayStatementDetails(int windowId, const char *prefix, const QString &batchNumber);

// ---- buyers and the batch totals ----

// The figures of one buyer row: packages, pieces per package, price.
struct TBuyerRowFigures {
    double packages = 0;
    double perPackage = 0;
    double price = 0;
};
// The batch totals of DAGPTY 11 (pieces), 13 (packages), 15 (turnover) and
// 42 (own average price, 3 decimals, empty when there are no pieces).
struct TDayStatementLotTotals {
    double pieces = 0;
    double packages = 0;
    double turnover = 0;
    QString ownAveragePrice;
};
// The own average price text: turnover / pieces with 3 decimals in the
// width, empty when the pieces are 0 (within 0.001).
QString OwnAveragePriceText(double turnover, double pieces, int width);
// A buyer row changed from `accepted` to `edited`: the totals move by the
// difference; returns the row's new turnover (2 decimals).
double RecalculateBuyerRow(const TBuyerRowFigures &accepted, const TBuyerRowFigures &edited,
                           TDayStatementLotTotals &totals, int priceWidth = 11);

// The relation with this administration number at the auction; empty (and
// the message in the message log) when none has it.
QString BuyerOfAdminNumber(TDbfTb *relations, const QString &auctionCode, const QString &adminNumber);

// Reads the batch's buyer records (key order), with the relation name after
// the last field; `loadedKeys` gets their keys (company, batch, reference,
// sequence joined).
bool LoadDayStatementBuyerRows(TDbfTb &buyers, TDbfTb *relations, const TDayStatementLot &lot,
                               std::vector<TStrList> &rows, QStringList &loadedKeys);
// Writes the rows with a relation or an administration number (batch,
// company and sale date from the lot, the location letter where the row has
// none, as the booking writes it; a line number where none is
// given; a hand-added row a free reference sequence, put into the row), then
// blanks the loaded records no row holds. `loadedKeys` becomes the keys
// written.
bool SaveDayStatementBuyerRows(TDbfTb &buyers, const TDayStatementLot &lot, std::vector<TStrList> &rows,
                               QStringList &loadedKeys, QString *failure = nullptr);

// ---- sortings ----

// The batch's records in line order (DAGSCD index 2).
bool LoadDayStatementSortingRows(TDbfTb &sortings, const QString &batchNumber, std::vector<TStrList> &rows);
// Numbers the rows with a code 1, 2, ... in row order, writes each by batch
// and line, then blanks the batch's records with a higher line number.
bool SaveDayStatementSortingRows(TDbfTb &sortings, const QString &batchNumber, std::vector<TStrList> &rows,
                                 QString *failure = nullptr);

// ---- crops ----

bool LoadDayStatementCropRows(TDbfTb &crops, const TDayStatementLot &lot, std::vector<TStrList> &rows,
                              QStringList &loadedCodes);
// Writes the rows with a crop code (batch and company from the lot), blanks
// the loaded crops no row holds; `loadedCodes` becomes the codes written.
bool SaveDayStatementCropRows(TDbfTb &crops, const TDayStatementLot &lot, std::vector<TStrList> &rows,
                              QStringList &loadedCodes, QString *failure = nullptr);

// Blanks every detail record of the batch (a table may be none).
void BlankDayStatementDetails(TDbfTb *buyers, TDbfTb *sortings, TDbfTb *crops, const TDayStatementLot &lot);

// ---- the crop links job (TDagAfsTltAanmaken.Run) ----

// Gives every batch of the company sold from `fromYmd` to `toYmd` whose own
// product is `product` and that has no crop record yet one DAGTLT record of
// `crop` with the batch's pieces and turnover. Nothing without product or
// crop. Returns the number of records written.
int LinkDayStatementLotsToCrop(TDbfTb &batches, TDbfTb &crops, const QString &company, const QString &fromYmd,
                               const QString &toYmd, const QString &product, const QString &crop);
