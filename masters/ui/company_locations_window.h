#pragma once

// TBdrLocTbl: the company's locations (BEDRFLOC) as the grid on the tab
// "Locaties" of the company window, one row per location, keyed by the
// company shown (field 1 of the owner) and the location code of the row.
//
// Cell checks: the external and production switches ("J"/"N", empty "N",
// each with its information or warning when set), the printer codes
// (DRKGEG) and the template order (an order of the company marked as its
// template). Rows without location code are not kept; a location that is no
// longer in the grid is deleted when the company is saved. No lock item is
// taken: two workstations saving one company's locations end with the last
// save, row by row.
//
// Owned by the company window's embedded tables. Window thread only.

#include "windows/ui/embedded_browse.h"

class TBdrLocTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TBdrLocTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    // Writes every row with a location code (over the record of the
    // company and code, else into a free record; fields outside the grid
    // keep their stored values) and deletes the locations loaded that are
    // no longer in the grid. Also for a company typed new in the window,
    // whose rows were never loaded. False, after its message, when the table
    // refused: the company is then not saved either.
    bool SaveAll() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

    // The company number the rows belong to (the owner's field 1).
    QString CompanyNumber() const;

private:
    QString m_loadedCompany;
    QStringList m_loadedCodes;
};
