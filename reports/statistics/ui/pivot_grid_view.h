#pragma once

// TPivotGridView: the Qt view of a TPivotModel. Four area bars hold the
// fields' headers (filter area at the top, data and column areas above the
// grid, row area at its left); a field is dragged from one bar to another,
// or moved and filtered through its context menu. The grid below shows the
// model's cells; a click on the value of an outer group expands or
// collapses it.
//
// For the framework it is a pivot grid (dataforms/ui/pivot_grid.h): its
// layout bytes are those of the layout files (pivot_layout_file.h), and it
// copies the cells as shown to the clipboard.
//
// The view does not own the model; the model must outlive it. Column widths
// are measured on the header rows and the first lines only, so opening the
// view costs what it shows, not the number of lines. Window thread only.

#include "dataforms/ui/pivot_grid.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QListWidget;
class QTableView;
class TPivotModel;
enum class TPivotArea;

class TPivotGridView : public TcxCustomPivotGrid {
    Q_OBJECT
public:
    explicit TPivotGridView(TPivotModel *model, QWidget *parent = nullptr);

    QByteArray StoreLayout() const override;
    void RestoreLayout(const QByteArray &bytes) override;
    void CopyToClipboard() const override;
    // True once a stored layout was applied (RestoreLayout).
    bool LayoutRestored() const { return m_layoutRestored; }

    TPivotModel *Model() const { return m_model; }
    QTableView *Grid() const { return m_grid; }
    // The bar of an area (its items are the fields' names in area order).
    QListWidget *AreaBar(TPivotArea area) const;

    // Opens the filter list of a field: the values it shows, ticked when
    // they are taken.
    void EditFieldFilter(int field);

    // The bars and widths again from the model (after every layout change).
    void RefreshFromModel();

private:
    void SyncFromBars();
    void ShowFieldMenu(TPivotArea area, const QPoint &position);
    void FitColumns();

    TPivotModel *m_model;
    QListWidget *m_bars[4] = {};
    QTableView *m_grid = nullptr;
    bool m_refreshing = false;
    bool m_layoutRestored = false;
    bool m_syncQueued = false;
};

// Draws header cells on the header colour, totals in bold and a "+" or "-"
// before the value of a group that can be expanded or collapsed.
class TPivotCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
