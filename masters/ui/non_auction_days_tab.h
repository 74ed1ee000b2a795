#pragma once

// TNietVeilTbl: the non-auction days of one auction centre (NIETVEIL) as the
// grid on the tab "Niet veildagen" of the auction-centre window; the owner's
// fields 1 and 2 are the centre. The rows are the days from one year back
// (masters/non_auction_days.h): days older than that are neither shown nor
// ever changed, so the grid reads its rows itself instead of reading every
// record of the centre. A changed date moves its record. No lock item: the
// last save wins per date.
//
// Owned by the owner's embedded tables. Window thread only.

#include "windows/ui/embedded_browse.h"

#include <QStringList>

class TNietVeilTbl : public TTblCtrl {
    Q_OBJECT
public:
    TNietVeilTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    // Date column: blank passes (Enter on it empties the row), else the
    // date in the column's form with its "yyyymmdd" key in the hidden
    // column; a text without a valid date is blanked and refused.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // Date column: the calendar.
    bool CellSearch(int column, int row, int mode) override;
    bool SaveAll() override;

private:
    QString AuctionCode() const;
    QString Location() const;

    QStringList m_loadedKeys;
    QString m_loadedCentre;
};
