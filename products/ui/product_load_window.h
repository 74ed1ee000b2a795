#pragma once

// The load grid TPrdBlTbl of the product window's tab "Belading": the
// product's loads (PRODBEL) per packaging and loading sort values, edited
// under the lock item "PRODBEL:" + product and saved by difference (a row
// emptied or given another key deletes its record). A row without
// packaging is not kept; of the rows marked as the default for the stacking
// trolley (field 5) only the first keeps the mark, the same for the Danish
// container (field 11). The packaging code is checked against the packaging
// table when this installation defines it.
//
// Window thread only; the record window's embedded tables own the grid.

#include "windows/ui/embedded_browse.h"

#include <QPointer>

#include <memory>

class QMenu;
class TRcSlTb;

class TPrdBlTbl : public TDetailTblCtrl {
    Q_OBJECT
public:
    TPrdBlTbl(const TTblCtrlArgs &args, int &rightEdge);
    ~TPrdBlTbl() override;
    // The columns with their width factors, the packaging column's hint and
    // its button.
    bool DefineColumns() override;
    bool LoadRows() override;
    // Through the product-load save (SaveProductLoadRows).
    bool SaveAll() override;
    void DeleteAll() override;
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void SetSaveQuestion() override;
    // The text of a cell by field, for the window and the tests.
    QString CellOfField(int field, int row);
    void SetCellOfField(int field, int row, const QString &text);

    // The packaging column's pop-up of the search key and the column
    // button: "Zoeken Fusten" and "Selecteren Fustbelading".
    QMenu *PackagingMenu() const { return m_menu.data(); }

private:
    bool OpenPackagingSearch(int column, int row);
    // The multiple selection over the packaging loads (FUSTBEL); the chosen
    // loads come back as new rows at the current row.
    bool OpenLoadSelection(int column, int row);
    void InsertChosenLoads(TDbfTb *selection);

    QStringList m_loadedKeys;
    QPointer<QMenu> m_menu;
    int m_menuColumn = 0;
    std::unique_ptr<TRcSlTb> m_loadSelection;
};

