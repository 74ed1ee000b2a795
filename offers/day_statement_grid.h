#pragma once

// The correction grid of the day statements (the logic of TDgAfsTbl): all
// batches of the current company in a period, or only those of one
// delivery-note letter, each followed by the rows of its buyers.
//
// Loading walks DAGPTY by company and sale date, orders the batches by
// letter number, letter sequence, company and batch number, and stops after
// kDayStatementGridLimit batches (`broken` tells that more were there). The
// footer sums the buyers' packages, pieces and price times pieces.
//
// Saving goes from the last row to the first, so a batch's buyer rows are
// saved before its batch row: a buyer row updates its DAGBUY record and adds
// to the batch's running totals; the batch row writes its columns and the
// totals into DAGPTY and then blanks the batch's DAGBUY records that no row
// of it holds any more (rows removed with DeleteBuyerRow). A grid whose load
// failed holds only part of the batches' buyers: saving it would blank the
// others, so it is read-only and its save is refused.
//
// Window thread only.

#include "core/lists.h"

#include <QString>

#include <vector>

class TDbfTb;

inline constexpr int kDayStatementGridLimit = 10000;
inline constexpr const char *kDayStatementGridBroken =
    "Inlezen is afgebroken. Meer dan 10000 dagafschriftregels aangetroffen in de gekozen periode.";
inline constexpr const char *kDayStatementGridNoBatchDelete = "U mag geen dagafschrift-partijregels verwijderen.";
inline constexpr const char *kDayStatementGridReadOnly =
    "De dagafschriften zijn niet volledig ingelezen; wijzigingen kunnen niet worden opgeslagen.";

struct TDayStatementGridSelection {
    QString company;
    QString fromYmd;
    QString toYmd;
    // Letter mode when the letter number is given.
    QString letterNumber;
    QString letterSequence;
    bool LetterMode() const { return !letterNumber.trimmed().isEmpty(); }
};

struct TDayStatementGridRow {
    bool batchRow = false;   // marker "*"
    TStrList lot;            // DAGPTY values by field number (buyer rows: those of their batch)
    TStrList buyer;          // DAGBUY values by field number (buyer rows only)
    QString buyerSearchCode; // "Koper Zc"
};

struct TDayStatementGrid {
    std::vector<TDayStatementGridRow> rows;
    int batchCount = 0;
    bool broken = false;
    // The load failed part way: the rows are what was read.
    bool loadFailed = false;
    QString loadError;
    double packages = 0;
    double pieces = 0;
    double priceTimesPieces = 0;
    // The footer's average price per piece (0 when either sum is 0).
    double AveragePrice() const;
};

// The DAGPTY fields the grid shows as columns, in column order, then its
// hidden ones.
const std::vector<int> &DayStatementGridLotFields();

bool LoadDayStatementGrid(TDbfTb &batches, TDbfTb &buyers, TDbfTb *relations, const TDayStatementGridSelection &selection,
                          TDayStatementGrid &grid, int limit = kDayStatementGridLimit);
// False for a batch row (with kDayStatementGridNoBatchDelete) or a row out
// of range.
bool DeleteDayStatementGridBuyerRow(TDayStatementGrid &grid, int row, QString *refusal = nullptr);
// False with the reason when the grid is read-only or a write failed.
bool SaveDayStatementGrid(TDbfTb &batches, TDbfTb &buyers, TDayStatementGrid &grid, QString *failure = nullptr);
