#pragma once

// The common ground of the product window's two grid windows (the
// compositions and the extra sortings): a browse of one table's rows of one
// product, built in steps so that a descendant shapes its columns (widths,
// hints, buttons, read-only columns) before the grid is laid out. Columns
// may include 0 for a display column without field, which is never
// written. Saving writes each row by its key and blanks the records whose
// rows were emptied (TKeyedTableRows); the product window hears of a save
// through its SubWindowSaved with the grid's kind, and the grid closes.
//
// The grid keeps a copy of the product record it was opened for and
// follows the product window (HeaderChanged, kind word 1 for a changed
// record, 2 for a deleted one): it comes to the front, and while the
// record is not deleted and keeps its number, VBN code and description it
// takes over fields 1 to 20 and stays; otherwise it runs its Cancel (the
// question whether to save changed rows) and closes.
//
// Window thread only; the window owns the worker.

#include "windows/ui/table_browse.h"

#include <QPointer>

#include <memory>

class TProdMut;
class TKeyedTableRows;

class TProductGridWindow : public TAlgTbl {
    Q_OBJECT
public:
    ~TProductGridWindow() override;

    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void DeleteAll() override;
    void HeaderChanged(quint16 kindWord, TDbfTb *record) override;

    const QString &Product() const { return m_product; }
    // The copy of the product record, item N field N (item 0 unused).
    const QStringList &ProductRecord() const { return m_record; }
    TKeyedTableRows &Rows() const { return *m_rows; }
    // The column of a field of the table.
    int ColumnOf(int field) const { return FieldColumn.Get(field); }
    // The table opened beside the grid's own.
    TDbfTb *Lookup(int tableId) const { return m_lookups.GetTable(tableId); }

protected:
    // kind: 1 compositions, 2 extra sortings.
    TProductGridWindow(TAlgChldVen *owner, TProdMut *productWindow, int kind, const QString &product);
    // Opens the grid's table and the look-up tables and defines the columns;
    // false when a table cannot be opened or the columns cannot be built.
    bool Define(int tableId, const std::vector<int> &lookups, const QString &caption,
                const std::vector<int> &columns);
    // Lays the grid out, shows the heading and loads the product's rows;
    // false when it could not.
    bool Show(int top, int left, const QString &heading);
    // Closes the window after a failed step.
    void Fail();
    // Clears the shown cells of a grid row.
    void ClearRow(int row);

private:
    QPointer<TProdMut> m_productWindow;
    int m_kind = 0;
    QString m_product;
    QStringList m_record;
    std::unique_ptr<TKeyedTableRows> m_rows;
    TDbList m_lookups;
};

// Where the product window's grid windows open: beside the window.
QPoint ProductGridCorner(TProdMut &window);
