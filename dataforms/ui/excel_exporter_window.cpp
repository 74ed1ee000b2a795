/*
 * Collects text cells in a table widget and writes them out as a new workbook. SetCell takes
 * coordinates from 1, widens the grid where needed and stores the text one row and one column
 * lower. SaveAs goes over that same grid, shifts the coordinates back and hands the filled cells
 * to the workbook writer; the Opslaan button asks for a file name and ends in the same SaveAs.
 * m_columnCount is kept beside the grid's own column count, and SetCell does not touch it.
 */
#include "dataforms/ui/excel_exporter_window.h"

#include "dataforms/ui/style_sheets.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmExcelExporter::TfrmExcelExporter(QWidget *owner) : TPlonixForm(owner)
{
    setObjectName(QStringLiteral("frmExcelExporter"));
    setWindowTitle(QStringLiteral("Excel Exporter"));
    auto *layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grdMainTableView"));
    ApplyTableViewStyleSheetDefault(m_grid);
    layout->addWidget(m_grid);
    auto *bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    auto make = [&](const QString &name, const QString &caption, void (TfrmExcelExporter::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        auto *button = new QPushButton(caption, this);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        bottom->addWidget(button);
        return action;
    };
    aOpslaan = make(QStringLiteral("aOpslaan"), QStringLiteral("Opslaan"), &TfrmExcelExporter::aOpslaanExecute);
    aAddColumn =
        make(QStringLiteral("aAddColumn"), QStringLiteral("Kolom toevoegen"), &TfrmExcelExporter::aAddColumnExecute);
    aRemoveColumn = make(QStringLiteral("aRemoveColumn"), QStringLiteral("Kolom verwijderen"),
                         &TfrmExcelExporter::aRemoveColumnExecute);
}

void TfrmExcelExporter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_grid->setColumnCount(m_grid->columnCount() + 1);
    m_grid->setRowCount(1);
    m_columnCount = 1;
}

void TfrmExcelExporter::SetColumnCount(int count)
{
    if (count < 0 || count > 0xFFFF || count == m_columnCount)
        return;
    if (count < m_grid->columnCount()) {
        m_grid->setColumnCount(m_grid->columnCount() - 1);
    } else {
        m_grid->setColumnCount(count);
    }
    m_columnCount = quint16(count);
}

void TfrmExcelExporter::aRemoveColumnExecute()
{
    if (m_columnCount != 0)
        SetColumnCount(m_columnCount - 1);
}

void TfrmExcelExporter::SetCell(int row, int column, const QString &text)
{
    // The upper bounds are the size of an xlsx sheet, 16384 columns by 1048576 rows. A cell
    // outside them, or with a zero or negative coordinate, is dropped without a message.
    if (row < 1 || column < 1 || column > 16384 || row > 1048576)
        return;
    // Here the grid only grows: SetCell(3, 2) on a grid of 1 by 1 makes it 3 rows by 2 columns and
    // fills item (2, 1).
    if (m_grid->columnCount() < column)
        m_grid->setColumnCount(column);
    if (m_grid->rowCount() < row)
        m_grid->setRowCount(row);
    m_grid->setItem(row - 1, column - 1, new QTableWidgetItem(text));
}

void TfrmExcelExporter::SaveAs(const QString &fileName)
{
    TWorkbookContent content;
    // Grid positions without an item are left out of the workbook.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        for (int column = 0; column < m_grid->columnCount(); ++column)
            if (const QTableWidgetItem *item = m_grid->item(row, column))
                content.SetCell(row + 1, column + 1, item->text());
    // Writing and opening use the same derived name, which may differ from the one passed in.
    const QString target = WorkbookFileName(fileName);
    WriteNewWorkbook(target, content);
    if (m_openAfterSave)
        OpenWorkbook(target);
}

void TfrmExcelExporter::aOpslaanExecute()
{
    const QString file =
        QFileDialog::getSaveFileName(this, QStringLiteral("Opslaan"), QString(), QStringLiteral("Excel bestanden (*.xlsx)"));
    if (!file.isEmpty())
        SaveAs(file);
}

// With an owner the pointer keeps nothing alive: once the owner has deleted the window it must not
// be used any more.
std::shared_ptr<IExcelExporter> MakeWindowExcelExporter(QWidget *owner)
{
    auto *window = new TfrmExcelExporter(owner);
    // An owner frees the window; without one the last reference does.
    if (owner != nullptr)
        return std::shared_ptr<IExcelExporter>(window, [](IExcelExporter *) {});
    return std::shared_ptr<IExcelExporter>(window, [window](IExcelExporter *) { delete window; });
}
