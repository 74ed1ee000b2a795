#pragma once

// The framework's data-bound grid view: a table view over a TGridDataSet
// through a column filter (TGridFilterModel), one column per field,
// addressed by field name.
//
// It answers what the framework's grid routines and the layout store ask of
// a grid view: the focused row and column, the top row, the selected rows,
// the columns in their visible order, whether a cell editor or the filter
// drop-down is open, the incremental-search text, and the quick column
// customisation of design mode (the column chooser on the header's context
// menu, at most QuickCustomizationMaxDropDownCount entries).
//
// Rows are counted in the view (after filtering); columns are the dataset's
// field indexes whatever their visible order.
//
// Window thread only. The view does not own its dataset.

#include "dataforms/grid_dataset.h"
#include "dataforms/grid_filter.h"

#include <QSet>
#include <QTableView>

#include <vector>

class TcxGridDBTableView : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER m_tag)

public:
    explicit TcxGridDBTableView(QWidget *parent = nullptr);

    void SetDataSet(TGridDataSet *dataSet);
    TGridDataSet *DataSet() const { return m_dataSet; }
    TGridFilterModel &FilterModel() { return m_filterModel; }
    const TGridFilter &Filter() const { return m_filterModel.Filter(); }

    int ColumnCount() const;
    // The column of the field; -1 when none.
    int ColumnByFieldName(const QString &fieldName) const;
    QString ColumnFieldName(int column) const;
    QString ColumnCaption(int column) const;
    void SetColumnCaption(int column, const QString &caption);
    // Visible columns, left to right.
    std::vector<int> VisibleColumns() const;

    int RowCount() const;
    int FocusedRowIndex() const;
    void SetFocusedRowIndex(int row);
    int FocusedColumn() const;
    void SetFocusedColumn(int column);
    // The view row of a dataset row; -1 when it is filtered out.
    int RowOfRecord(int record) const;
    int RecordOfRow(int row) const;
    int TopRowIndex() const;
    void SetTopRowIndex(int row);
    bool MultiSelect() const;
    // Selected view rows in ascending order.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row);
    // The value of the focused row in a column; null without a focused row.
    QVariant FocusedValue(int column) const;

    // Column filtering: the view's option and each column's (on unless
    // switched off).
    bool AllowFiltering = true;
    bool ColumnFiltering(int column) const { return !m_noFiltering.contains(column); }
    void SetColumnFiltering(int column, bool on);

    // The column sorted on and its order; -1 when the rows are unsorted.
    int SortedColumn() const;
    // Sorts the rows on the column (all rows are fetched first); -1 gives
    // the dataset's order back.
    void SortOnColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);

    // The incremental search: its column (-1 none) and whether it is on.
    int IncSearchItem = -1;
    bool IncSearch = false;
    // The first view row, from `fromRow` on, whose text in the column begins
    // with the text (case ignored); -1 when none.
    int FindRowBeginningWith(int column, const QString &text, int fromRow = 0) const;
    // Locates as the incremental search does: focuses the first row that
    // begins with the text in the column; false when none does.
    bool IncSearchLocate(int column, const QString &text);

    bool EditorOpen() const { return state() == QAbstractItemView::EditingState; }
    bool FilterPopupOpen = false;
    QString IncSearchingText;

    bool QuickCustomization() const { return m_quickCustomization; }
    void SetQuickCustomization(bool on);
    int QuickCustomizationMaxDropDownCount = 20;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void HeaderMenu(const QPoint &position);

    TGridDataSet *m_dataSet = nullptr;
    QList<QMetaObject::Connection> m_links;
    TGridFilterModel m_filterModel;
    int m_tag = 0;
    QSet<int> m_noFiltering;
    bool m_quickCustomization = false;
};
