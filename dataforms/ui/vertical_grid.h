#pragma once

// The framework's vertical grid (TcxVerticalGrid): a column of editor rows,
// each a caption in the row header at the left and a value cell at the
// right, as selection panels and inspectors show their settings. It is not
// bound to a dataset: the values live in the grid, and each row may take a
// cell editor of the data form's repository (its properties).
//
// The layout store keeps, per row name, the row's place and visibility and
// the width of the row header (TcxCustomVerticalGridStorage, byte format
// below); restoring creates the rows it names that the grid has not yet,
// with their stored caption.
//
//   QDataStream (Qt 6.4): "PLXVGRID" (QByteArray), version (qint32 = 1),
//   row-header width (qint32), count (qint32, at most 4096), then per row
//   the name and caption (QString), visual index (qint32) and hidden (bool).
//   A short, damaged or foreign stream throws std::runtime_error.
//
// VerticalGridIsFocused answers whether the focus is in the grid, in a
// cell editor inside it, or in a check box whose parent is the grid.
//
// Window thread only.

#include "dataforms/storage_classes.h"

#include <QStandardItemModel>
#include <QTableView>

class QAbstractItemDelegate;

class TcxVerticalGrid : public QTableView {
    Q_OBJECT
public:
    explicit TcxVerticalGrid(QWidget *parent = nullptr);

    // Appends a row; `properties` (a repository item, or none for plain
    // text) edits its value. Answers the row.
    int AddEditorRow(const QString &name, const QString &caption, QAbstractItemDelegate *properties = nullptr);
    int RowCount() const { return m_rows.rowCount(); }
    // -1 when no row has the name (case ignored).
    int RowByName(const QString &name) const;
    QString RowName(int row) const;
    QString RowCaption(int row) const;

    QVariant Value(int row) const;
    void SetValue(int row, const QVariant &value);

    int FocusedRow() const;
    void SetFocusedRow(int row);
    // The cell editor open on the focused row; none when no editor is open.
    QWidget *ShownEditor() const;
    // The text of the open cell editor, else the focused row's value.
    QString ShownEditorText() const;
    // Writes the cell editor's value (the open one when none is given)
    // into its row.
    void PostEditValue(QWidget *editor = nullptr);

    int RowHeaderWidth() const;
    void SetRowHeaderWidth(int width);

private:
    QStandardItemModel m_rows;
};

bool VerticalGridIsFocused(const TcxVerticalGrid *grid);
// The vertical grid a widget lies in (the grid itself, its viewport, a cell
// editor); none else.
TcxVerticalGrid *VerticalGridOf(QObject *object);

class TcxCustomVerticalGridStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override;
    void LoadFromStream(QObject *control, QIODevice &stream) override;
    void SaveToStream(QObject *control, QIODevice &stream) override;
};
