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
// Each row is also a TcxEditorRow, a child of the grid named after the row,
// so a window's settings can name a row as they name a control. Its layout
// store (TcxRowEditorStorage) keeps all its properties (caption, value,
// visibility, tag):
//
//   QDataStream (Qt 6.4): "PLXEDITROW" (QByteArray), version (qint32 = 1),
//   count (qint32, at most 64), then per property its name (QByteArray) and
//   value (QVariant). Restoring sets the properties the row still has and
//   skips the others; a short, damaged or foreign stream throws
//   std::runtime_error before anything changes.
//
// VerticalGridIsFocused answers whether the focus is in the grid, in a
// cell editor inside it, or in a check box whose parent is the grid.
//
// Window thread only.

#include "dataforms/storage_classes.h"

#include <QStandardItemModel>
#include <QTableView>

#include <vector>

class QAbstractItemDelegate;

class TcxEditorRow;

class TcxVerticalGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER m_tag)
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
    void SetRowCaption(int row, const QString &caption);
    // The row as a named object; none for a row that does not exist.
    TcxEditorRow *EditorRow(int row) const;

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
    std::vector<TcxEditorRow *> m_editorRows;
    int m_tag = 0;
};

// One row of a vertical grid; the grid owns it. Its properties read and
// write the grid's row.
class TcxEditorRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Tag MEMBER m_tag)
public:
    TcxEditorRow(TcxVerticalGrid *grid, int row);

    TcxVerticalGrid *Grid() const { return m_grid; }
    int Row() const { return m_row; }
    QString Caption() const;
    void SetCaption(const QString &caption);
    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool Visible() const;
    void SetVisible(bool visible);

private:
    TcxVerticalGrid *m_grid;
    int m_row;
    int m_tag = 0;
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

class TcxRowEditorStorage : public TWqkStorageClass {
public:
    const QMetaObject *HandledClass() const override;
    void LoadFromStream(QObject *control, QIODevice &stream) override;
    void SaveToStream(QObject *control, QIODevice &stream) override;
};
