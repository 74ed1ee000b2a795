/*
 * Shows one product's rows of a table in a window, built in steps that have to run in order. The
 * constructor copies the product record, Define opens the tables and makes the columns, and Show
 * lays out the window and loads the rows; Fail closes everything after a failed step. Saving and
 * deleting go through m_rows, which exists only once Define has come past Initialise. A save is
 * reported through the callback given to Initialise, and changes of the product arrive in
 * HeaderChanged.
 */
#include "products/ui/product_grid_window.h"

#include "core/general/text_functions.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_registry.h"
#include "products/ui/product_window.h"
#include "windows/ui/browse_row_store.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/table_browse_rows.h"

#include <algorithm>

TProductGridWindow::TProductGridWindow(TAlgChldVen *owner, TProdMut *productWindow, int kind, const QString &product)
    : TAlgTbl(owner), m_productWindow(productWindow), m_kind(kind), m_product(product)
{
    if (productWindow != nullptr) {
        const int fields = productWindow->Model().TableFieldCount();
        m_record.reserve(fields + 1);
        // An empty item 0 makes the index equal to the field number, so item 3 is field 3.
        m_record.append(QString());
        for (int field = 1; field <= fields; ++field) {
            m_record.append(productWindow->GetFieldText(field));
        }
    }
}

TProductGridWindow::~TProductGridWindow() = default;

bool TProductGridWindow::Define(int tableId, const std::vector<int> &lookups, const QString &caption,
                                const std::vector<int> &columns)
{
    if (!OpenTables({TTableSpec(tableId)})) {
        return false;
    }
    std::vector<TTableSpec> toOpen;
    for (int id : lookups) {
        toOpen.push_back(TTableSpec(id));
    }
    if (!toOpen.empty() && !OpenDbfTbls(Venster.data(), toOpen, false, m_lookups)) {
        return false;
    }
    QWidget *maker = m_productWindow ? m_productWindow->Venster.data() : nullptr;
    const int kind = m_kind;
    const QString product = m_product;
    QPointer<TProdMut> window = m_productWindow;
    // The callback holds its own copies and a QPointer instead of the grid itself, so it does not
    // depend on the grid still being there, and it does nothing once the product window is
    // destroyed.
    TBrowseChosen chosen = [window, kind, product](QWidget *, const TStrList &, int mode) {
        if (window && (mode == 1 || mode == 3)) {
            window->SubWindowSaved(kind, product);
        }
    };
    // Kind word 1: the grid edits and saves; the rights on the table decide
    // further (InitTblArrays).
    if (!Initialise(maker, tableId, std::move(chosen), QStringList{QString(), m_product}, 12, 2, quint16(1),
                    caption, 0)) {
        return false;
    }
    m_rows = std::make_unique<TKeyedTableRows>(*this, tableId);
    return m_rows->DefineColumns(columns, 1);
}

bool TProductGridWindow::Show(int top, int left, const QString &heading)
{
    if (!ShowWindow(top, left)) {
        return false;
    }
    if (HeadingLabels[0] != nullptr) {
        HeadingLabels[0]->SetLeftText(heading);
        HeadingLabels[0]->show();
    }
    // No lock of its own: the product window saved the product before it
    // opened the grid.
    if (!m_rows->Load({m_product}, false)) {
        return false;
    }
    FillVisibleRows();
    CurrentColumn = 0;
    CurrentRow = 1;
    EnterCell();
    return true;
}

void TProductGridWindow::Fail()
{
    // The tables are closed before the window, as closing the window may end this object too.
    BrowseTables().CloseAll();
    m_lookups.CloseAll();
    if (Venster) {
        Venster->close();
    }
}

void TProductGridWindow::ClearRow(int row)
{
    for (int c = 0; c < ShownColumns; ++c) {
        SetCell(c, row, QString());
    }
}

bool TProductGridWindow::SaveAll() { return m_rows->SaveAll(); }

void TProductGridWindow::SaveRow(int row, int fieldCount) { m_rows->SaveRow(row, fieldCount); }

void TProductGridWindow::DeleteAll() { m_rows->DeleteAll(); }

void TProductGridWindow::HeaderChanged(quint16 kindWord, TDbfTb *record)
{
    if (Venster) {
        BringChildWindowToFront(Venster.data());
    }
    // Fields 1 to 3 identify the product, so a record with fewer fields cannot be compared and
    // counts as another one. The loop stops at the first difference.
    bool same = record != nullptr && record->Active() && kindWord != 2 && kindWord == KindWord()
                && record->FieldCount() >= 3;
    for (int field = 1; same && field <= 3; ++field) {
        same = record->GetFieldPadded(field) == m_record.value(field);
    }
    if (!same) {
        Cancel();
        return;
    }
    // The smallest of 20, the record's field count and the size of the copy sets the limit: a
    // record of 12 fields refreshes items 1 to 12 at most.
    const int last = std::min(20, record->FieldCount());
    for (int field = 1; field <= last && field < m_record.size(); ++field) {
        m_record[field] = record->GetFieldPadded(field);
    }
}

QPoint ProductGridCorner(TProdMut &window)
{
    return window.OwnerClientPoint(window.Venster->mapToGlobal(QPoint(40, 40)));
}
