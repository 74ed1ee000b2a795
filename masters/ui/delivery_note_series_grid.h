#pragma once

// TBrfRTbl: the delivery-note number series of one auction (BRFREEKS) as the
// grid on the tab "Brief reeks" of the auction window. The owner's field 1
// is the auction code.
//
// Columns: first number, count, date ("dd-mm-yy" or "dd-mm-yyyy"), mask,
// the first two fixed; the auction code and the date as "yyyymmdd" (the
// middle part of the key) ride along unseen. The rows come in key order,
// so oldest first.
//
// While the rows are shown the grid holds the lock item "BRFREEKS:" +
// auction; a grid whose item is held elsewhere stays empty and saves
// nothing. Fetched series arrive by key without that item, and the
// letter-type routines take a series over (delete it) under the print lock
// "AVBRF:" + auction. The save runs under that print lock too, and a series
// the grid loaded that has since been taken over is not written back (it
// would hand out its numbers a second time): its row goes, and the user is
// told which.
//
// Owned by the owner's embedded tables. Window thread only.

#include "windows/ui/embedded_browse.h"

class TBrfRTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TBrfRTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    // The date: blank, or a date (rewritten by its length, its "yyyymmdd"
    // form into the hidden column); a blank date is refused only when the
    // cell is confirmed with Enter.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool SaveAll() override;
    void DeleteAll() override;

    // The auction code of the owner, padded to the width of field 1.
    QString AuctionCode() const;
    // True when the rows shown are those of this auction (loaded under its
    // lock item).
    bool LoadedFor(const QString &auctionCode) const;

private:
    QString m_loadedAuction;
};
