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

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <vector>

class QCheckBox;
class QStyleOptionViewItem;
class QLabel;
class QToolButton;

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

    // Cell hints: a cell whose text does not fit shows the whole text as
    // its hint.
    bool CellHints = false;
    // The hint of a cell: its text when it does not fit, else empty.
    QString CellHint(const QModelIndex &index) const;

    // The row indicator in place of the row numbers: the focused row shows
    // kIndicatorBrowse, or while its record is edited kIndicatorEdit, or
    // while it is a new record kIndicatorInsert.
    static constexpr QChar kIndicatorBrowse = QChar(0x25BA);
    static constexpr QChar kIndicatorEdit = QChar(0x270E);
    static constexpr QChar kIndicatorInsert = QChar('*');
    bool Indicator() const { return m_indicator; }
    void SetIndicator(bool on);
    QString IndicatorText(int row) const;

    // Only the vertical lines between the columns (no lines between rows).
    bool GridLinesVertical() const { return m_linesVertical; }
    void SetGridLinesVertical(bool on);
    // The selected rows are drawn in bold (the default style sheet).
    bool BoldSelection = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void HeaderMenu(const QPoint &position);
    void IndicatorMoved(int previousRow, int row);

    TGridDataSet *m_dataSet = nullptr;
    QList<QMetaObject::Connection> m_links;
    TGridFilterModel m_filterModel;
    int m_tag = 0;
    QSet<int> m_noFiltering;
    bool m_quickCustomization = false;
    bool m_indicator = false;
    bool m_linesVertical = false;
    QMetaObject::Connection m_stateLink;
};

// The bold selection of a view that asks for it, for the delegates of its
// cells (the view's own and the repository's items).
void ApplyViewItemStyle(QStyleOptionViewItem *option);

// The filter box of a grid view: the filter in words, a check box that
// switches the filter on and off, and a button that clears it. Shown only
// while the view's filter holds items.
class TcxGridFilterBox : public QFrame {
    Q_OBJECT
public:
    explicit TcxGridFilterBox(QWidget *parent = nullptr);
    void SetView(TcxGridDBTableView *view);
    TcxGridDBTableView *View() const { return m_view; }

    QCheckBox *chkActive = nullptr;
    QLabel *lblFilter = nullptr;
    QToolButton *btnClear = nullptr;

    // Shows the view's filter as it is now.
    void UpdateFilter();

private:
    QPointer<TcxGridDBTableView> m_view;
    QMetaObject::Connection m_link;
};
