#pragma once

// The window exporter: an IExcelExporter (dataforms/excel_exporter.h) that
// collects the cells in the grid of a window nobody shows and writes the
// grid as a workbook at SaveAs, without a template.
//
// It places cells as the template exporter does: SetCell(row, column) from
// 1 is grid record row - 1, grid column column - 1, and the same cell of
// the saved sheet. The grid grows to hold every cell set. DrawTopBorder does
// nothing here; Visible is only stored; with "open after save" (on at
// creation) the saved workbook is opened with the desktop's program.
//
// Window thread only. Created with an owner, freed with it; callers hold it
// through a std::shared_ptr that does not delete it (MakeWindowExcelExporter).

#include "dataforms/excel_exporter.h"
#include "dataforms/ui/plonix_form.h"

#include <memory>

class QAction;
class QTableWidget;

class TfrmExcelExporter : public TPlonixForm, public IExcelExporter {
    Q_OBJECT
public:
    explicit TfrmExcelExporter(QWidget *owner = nullptr);

    bool GetVisible() const override { return m_visible; }
    void SetVisible(bool visible) override { m_visible = visible; }
    bool GetOpenAfterSave() const override { return m_openAfterSave; }
    void SetOpenAfterSave(bool open) override { m_openAfterSave = open; }
    bool GetManualSaveAllowed() const override { return m_manualSaveAllowed; }
    void SetManualSaveAllowed(bool allowed) override { m_manualSaveAllowed = allowed; }
    bool GetFailed() const override { return m_failed; }
    void SetFailed(bool failed) override { m_failed = failed; }
    void SetCell(int row, int column, const QString &text) override;
    void DrawTopBorder(const QString &, const QString &, int) override {}
    void SaveAs(const QString &fileName) override;
    void Quit() override {}

    int ColumnCount() const { return m_columnCount; }
    void SetColumnCount(int count);
    QTableWidget *Grid() const { return m_grid; }

    QAction *aOpslaan = nullptr;
    QAction *aAddColumn = nullptr;
    QAction *aRemoveColumn = nullptr;

    void aOpslaanExecute();
    void aAddColumnExecute() { SetColumnCount(m_columnCount + 1); }
    void aRemoveColumnExecute();

protected:
    // In the place of the form root's show: no window settings are loaded.
    void showEvent(QShowEvent *event) override;

private:
    QTableWidget *m_grid = nullptr;
    bool m_visible = false;
    bool m_openAfterSave = true;
    bool m_manualSaveAllowed = true;
    bool m_failed = false;
    quint16 m_columnCount = 0;
};

// A window exporter owned by `owner`, held through the interface.
std::shared_ptr<IExcelExporter> MakeWindowExcelExporter(QWidget *owner);
