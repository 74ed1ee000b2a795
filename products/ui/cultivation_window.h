#pragma once

// The window of the cultivations (TTeeltMut over TEELT) and, in the phase
// layout (package switch 15 "J"), its tab "Teeltfasen" with the phase grid
// TTltFTbl (TLTFASE). The planting layout shows the counts, the planting
// data, the revenue and the search flag; the phase layout adds the company
// location, the dates and the product, and the phases with their surface.
//
// The counts keep planted ≥ stock + sold + lost: a changed sold count is
// booked against stock or the lost count as the user chooses, a changed
// lost count against stock. A save copies the search flag into every
// product link of the cultivation. The phase grid holds the lock item
// "TLTFTBL:" + company + code while it shows the phases; a phase row without
// a surface is not stored (a stored one is deleted).
//
// Window thread only; the workers are owned by their windows.

#include "products/cultivations.h"
#include "products/ui/simple_master_window.h"
#include "windows/ui/embedded_browse.h"

class TTltFTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TTltFTbl(const TTblCtrlArgs &args, int &rightEdge);

    bool DefineColumns() override;
    bool LoadRows() override;
    bool SaveAll() override;
    void SetSaveQuestion() override;
    // Date: blank or a valid date (its "yyyymmdd" key goes with the row);
    // surface: blank or a number.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;

private:
    QStringList m_loadedKeys;
};

class TTeeltMut : public TSimpleMasterMut {
    Q_OBJECT
public:
    TTeeltMut(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
              const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen);

    bool PhaseLayout() const { return m_phaseLayout; }
    int FieldExit(int field, int mode) override;
    bool FieldSearch(int field, int mode) override;
    void LoadRecord(TDbfTb &table) override;
    bool WriteRecord() override;
    void ClearFields(int first, int last) override;

protected:
    void DeclareTabs() override;

private:
    TCultivationCounts Counts();
    void ShowCounts(const TCultivationCounts &counts);
    void FillCompany();

    bool m_phaseLayout = false;
    double m_sold = 0;
    double m_lost = 0;
};
