#pragma once

// TBrfTTbl: the letter types of one auction (BRFTYPE), one row per auction
// location, as the grid on the tab "Brief Typen" of the auction window. The
// owner's field 1 is the auction code.
//
// While the rows are shown the grid holds the lock item "BRFTYPE:" + auction
// (a grid whose lock is held elsewhere stays empty). The save runs the rules
// of masters/letter_type_grid_rules.h: under the print lock "AVBRF:" +
// auction, the number fields (next number, mask, series dates, count) written
// only where the user changed them, so a grid opened before a print run does
// not give the next delivery notes numbers already printed. The numbers the
// save kept are shown again afterwards.
//
// The next-number column has a popup menu "&Nieuwe Brievenreeks overnemen"
// (the hand take-over of the auction's first stored number series) for the
// layouts that print from fetched series.
//
// Owned by the owner's embedded tables. Window thread only.

#include "masters/letter_type_grid_rules.h"
#include "windows/ui/embedded_browse.h"

#include <QPointer>
#include <QStringList>

#include <map>

class QMenu;

class TBrfTTbl : public TTblCtrl {
    Q_OBJECT
public:
    TBrfTTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TBrfTTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    void SetSaveQuestion() override;
    void EnterCell() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void DeleteAll() override;

    // The popup menu's item: asks first, then takes the auction's first
    // stored series into the current row's letter type (and the row) and
    // moves one column right. False when answered "Nee" or nothing was
    // taken over.
    bool TakeOverSeriesClick();

    // The auction code of the owner, padded to the width of BRFTYPE field 1.
    QString AuctionCode() const;
    // True when the rows shown are those of this auction (loaded under its
    // lock item, or saved for it).
    bool LoadedFor(const QString &auctionCode) const
    {
        return !m_loadedAuction.isEmpty() && m_loadedAuction == auctionCode;
    }
    QMenu *SeriesMenu() const { return m_menu.data(); }

private:
    TLetterTypeRow RowFromGrid(int gridRow) const;
    int FieldWidth(int field) const;
    bool TakeOverSeries(int row);

    // The number fields as loaded, per location (padded), for the rows
    // loaded or saved; a row without entry is new.
    std::map<QString, TStrList> m_loaded;
    QStringList m_loadedLocations;
    QString m_loadedAuction;
    QPointer<QMenu> m_menu;
};
