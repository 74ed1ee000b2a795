#pragma once

// The grid TPrdLocTbl of the product window's tab "Beeldveilen": the
// product's picture-auction locations (PRODLOC), one row per auction centre
// and location code, the centre's name beside its key. The grid holds the
// lock item "PRODLOC:" + product while it shows a product's lines. A save
// numbers the rows that have a location code 1, 2, 3 ... in grid order and
// deletes the product's further lines; a row without a code is not kept.
// The auction centre must be a centre of LOCATIE; Enter on an emptied
// centre empties the whole row.
//
// Window thread only; the record window's embedded tables own the grid.

#include "windows/ui/embedded_browse.h"

class TPrdLocTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TPrdLocTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    void SetSaveQuestion() override;
    bool LoadRows() override;
    bool SaveAll() override;
    void DeleteAll() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
        const QString &fieldText) override;

    static constexpr int kCentreColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kCodeColumn = 2;

private:
    QString Product() const;
    // Shows the centre's name; false when the centre is unknown.
    bool ShowCentreName(int row);
};

// Installs the grid as the product window's picture-auction tab.
void InstallProductLocationsTable();
