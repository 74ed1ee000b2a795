#pragma once

// The composition grid TProdSSTbl of a composed product (PRDSS), opened
// from the product window's field 36 ("Selecteer"). Columns: component,
// description, quantity, kind, price, unit. A component is an existing
// product that is neither the product itself nor composed; choosing another
// component fills the description, the price and the kind from it. A row
// without component or description is not stored (a stored one is
// deleted). The save reports to the product window, which stores the count
// of components (field 36) and the composed price, and the grid closes.
//
// Window thread only; the window owns the worker.

#include "products/ui/product_grid_window.h"

class TProdSSTbl : public TProductGridWindow {
    Q_OBJECT
public:
    // product: the product number as stored; vbn: its VBN code.
    TProdSSTbl(TAlgChldVen *owner, TProdMut *productWindow, int top, int left, const QString &caption,
               const QString &product, const QString &vbn);

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void EnterCell() override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    bool SaveAll() override;

private:
    bool CheckComponent(int row, const QString &previous);
    QString m_entered; // the current cell's text when the cursor came in
    QStringList m_loaded; // the components as stored
};

// Opens the grid for the product window's product beside it; none when it
// could not open.
QWidget *OpenProductCompositions(TProdMut &window, const QString &caption);
