#pragma once

// The grid TPrdTltTbl of the product window's tab "Teelten": the product's
// cultivation links (PRDTLT: product, cultivation, registration code, the
// cultivation's search flag, the flag followed by the product number).
// A cultivation code must exist; it shows the cultivation's search flag and
// its planted, stock and sold counts (read-only columns). Choosing a
// cultivation through the search also fills the registration code from the
// product (field 32); typing a code leaves the registration code alone.
// A save writes the rows with a code (SaveProductCultivationRows), each
// with the cultivation's current search flag in fields 4 and 5, and then
// that flag into fields 4 and 5 of every other link of the cultivations
// written; an emptied row's link is deleted. The grid takes no lock of its
// own.
//
// Window thread only; the record window's embedded tables own the grid.

#include "windows/ui/embedded_browse.h"

#include <memory>

class TKeyedTableRows;

class TPrdTltTbl : public TTblCtrl {
    Q_OBJECT
public:
    TPrdTltTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TPrdTltTbl() override;

    bool DefineColumns() override;
    bool LoadRows() override;
    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void DeleteAll() override;
    void SetSaveQuestion() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    // The planted, stock and sold counts shown for grid row `row` (without
    // their alignment); empty
    // texts for a row without a known cultivation.
    QStringList CountsOfRow(int row);

private:
    // Fills the search flag and the counts of the row from its cultivation;
    // false when the code is unknown.
    bool ShowCultivation(int row);
    QString Product() const;
    std::unique_ptr<TKeyedTableRows> m_rows;
    QStringList m_loadedKeys;
};
