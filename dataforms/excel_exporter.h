#pragma once

// The Excel exporters of the reports: one interface, IExcelExporter, through
// which a report writes a table of texts cell by cell, and two
// implementations. TOLEExcelExporter starts from a template workbook (or a
// new workbook with one sheet "Tabel") and fills its sheet "Tabel" in place;
// TfrmExcelExporter (dataforms/ui/excel_exporter_window.h) collects the
// cells in the grid of a window nobody sees. Both write .xlsx workbooks
// (dataforms/excel_workbook.h) and place a cell the same way: row and column
// count from 1, SetCell(2, 1, "x") is cell A2.
//
// "Visible" and "open after save" open the saved workbook with the desktop's
// program. Callers hold an exporter through std::shared_ptr and test
// GetFailed after creating it; the two messages below are what the reports
// show.
//
// Window thread only.

#include "dataforms/excel_workbook.h"

#include <QString>

#include <functional>

inline constexpr const char *kExcelExportNotPossible = "Excel export is niet mogelijk.";
inline constexpr const char *kManualSaveNotPossible = "Handmatig opslaan is niet mogelijk.";

class IExcelExporter {
public:
    virtual ~IExcelExporter() = default;

    virtual bool GetVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool GetOpenAfterSave() const = 0;
    virtual void SetOpenAfterSave(bool open) = 0;
    virtual bool GetManualSaveAllowed() const = 0;
    virtual void SetManualSaveAllowed(bool allowed) = 0;
    // The exporter could not be set up.
    virtual bool GetFailed() const = 0;
    virtual void SetFailed(bool failed) = 0;
    // Row and column from 1; other places are ignored.
    virtual void SetCell(int row, int column, const QString &text) = 0;
    // A continuous line along the top edge of first<row>:last<row>
    // (column letters, "A" to "L").
    virtual void DrawTopBorder(const QString &firstColumn, const QString &lastColumn, int row) = 0;
    // Writes the workbook (".xls" in the name becomes ".xlsx"); raises
    // std::runtime_error with a Dutch text when it cannot be written.
    virtual void SaveAs(const QString &fileName) = 0;
    virtual void Quit() = 0;
};

// What a report shows before it exports: kExcelExportNotPossible when the
// exporter failed, kManualSaveNotPossible when saving by hand is wanted and
// not allowed, else nothing.
QString ExcelExporterProblem(const IExcelExporter &exporter, bool manualSaveWanted);

// Opens a saved workbook with the desktop's program; tests replace it.
using TWorkbookOpener = std::function<void(const QString &file)>;
void SetWorkbookOpener(TWorkbookOpener opener);
void OpenWorkbook(const QString &file);

// Reports a problem that does not stop the export (a template that is only
// an old .xls file); tests replace it. By default a warning in the log.
using TExporterNotice = std::function<void(const QString &text)>;
void SetExcelExporterNotice(TExporterNotice notice);

// The template exporter, in the place of driving Excel: the workbook is
// built in memory and written at SaveAs.
//
// The template: "X.xls" is looked for as "X.xlsx" beside it first. A name
// that exists only as .xls is noticed ("... eenmaal opslaan als .xlsx") and
// the workbook is made without it; no name, or a file that does not exist,
// gives a new workbook with the sheet "Tabel". A template that cannot be
// read sets Failed (SaveAs then raises); one without the sheet "Tabel" sets
// Failed too, the cell operations do nothing and SaveAs writes the
// template's copy.
class TOLEExcelExporter final : public IExcelExporter {
public:
    explicit TOLEExcelExporter(const QString &templateFileName);

    bool GetVisible() const override { return m_visible; }
    void SetVisible(bool visible) override;
    bool GetOpenAfterSave() const override { return m_openAfterSave; }
    void SetOpenAfterSave(bool open) override { m_openAfterSave = open; }
    bool GetManualSaveAllowed() const override { return m_manualSaveAllowed; }
    void SetManualSaveAllowed(bool allowed) override { m_manualSaveAllowed = allowed; }
    bool GetFailed() const override { return m_failed; }
    void SetFailed(bool failed) override { m_failed = failed; }
    void SetCell(int row, int column, const QString &text) override;
    void DrawTopBorder(const QString &firstColumn, const QString &lastColumn, int row) override;
    void SaveAs(const QString &fileName) override;
    void Quit() override {}

    // The .xlsx template in use; empty for a new workbook.
    const QString &TemplateFile() const { return m_template; }
    const TWorkbookContent &Content() const { return m_content; }

private:
    bool m_visible = false;
    bool m_openAfterSave = false;
    bool m_manualSaveAllowed = true;
    bool m_failed = false;
    // The sheet "Tabel" is there to write into.
    bool m_hasSheet = true;
    bool m_unreadable = false;
    QString m_template;
    TWorkbookContent m_content;
};
