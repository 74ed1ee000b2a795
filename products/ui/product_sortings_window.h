#pragma once

// The extra-sortings grid TProdsTbl of a product (PRDSRT), opened from the
// product window's field 37 ("Selecteer"): the characteristics beyond the
// product's own four, each with its value. A code must be a known
// characteristic; where the characteristic lists its valid values, the
// value is brought into their stored form and must be one of them (a value
// left from another code that is not is emptied). Rows are coloured by the
// product's VBN code: light red for a characteristic that code makes
// mandatory, light green for any other. Rows with a code are stored, an
// empty value included. Without write rights on PRDSRT the grid only shows
// the rows. The save reports to the product window, which stores the count
// (field 37), and the grid closes.
//
// Window thread only; the window owns the worker.

#include "core/colour.h"
#include "products/ui/product_grid_window.h"

#include <optional>

class TProdsTbl : public TProductGridWindow {
    Q_OBJECT
public:
    TProdsTbl(TAlgChldVen *owner, TProdMut *productWindow, int top, int left, const QString &caption,
              const QString &product, const QString &vbn);

    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    bool CellSearch(int column, int row, int mode) override;
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;
    void RowColours(TTblRegel &row) override;

    // The background a row with this code gets; none for no code.
    std::optional<TColor> CodeColour(const QString &code) const;

private:
    bool HasValues(const QString &code);
    void ShowDescription(int row);
    QStringList m_mandatory; // characteristics the VBN code makes mandatory
};

QWidget *OpenProductSortings(TProdMut &window, const QString &caption);
