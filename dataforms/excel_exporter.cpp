/*
 * Collects cell texts and top borders in memory and writes them on saving, to a new workbook or a
 * filled copy of a template. The constructor settles which by examining the template and records
 * trouble in flags; these decide later whether cells are accepted and whether saving raises. Two
 * replaceable callbacks, shared by the whole process, open the saved file and report problems that
 * do not stop the export.
 */
#include "dataforms/excel_exporter.h"

#include "dataforms/general_procedures.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <stdexcept>

namespace {

TWorkbookOpener &Opener()
{
    // Created on first use, so it can be set even while other static objects are being
    // initialised. An empty function selects the default in OpenWorkbook.
    static TWorkbookOpener opener;
    return opener;
}

TExporterNotice &Notice()
{
    static TExporterNotice notice;
    return notice;
}

void Notify(const QString &text)
{
    if (Notice())
        Notice()(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

}  // namespace

QString ExcelExporterProblem(const IExcelExporter &exporter, bool manualSaveWanted)
{
    if (exporter.GetFailed())
        return QString::fromUtf8(kExcelExportNotPossible);
    if (manualSaveWanted && !exporter.GetManualSaveAllowed())
        return QString::fromUtf8(kManualSaveNotPossible);
    return QString();
}

void SetWorkbookOpener(TWorkbookOpener opener) { Opener() = std::move(opener); }

void OpenWorkbook(const QString &file)
{
    if (Opener())
        Opener()(file);
    else
        ShellOpen(nullptr, file, QString());
}

void SetExcelExporterNotice(TExporterNotice notice) { Notice() = std::move(notice); }

TOLEExcelExporter::TOLEExcelExporter(const QString &templateFileName)
{
    const QString name = templateFileName.trimmed();
    if (name.isEmpty())
        return;
    const QString xlsx = WorkbookFileName(name);
    if (!QFileInfo(xlsx).isFile()) {
        if (QFileInfo(name).isFile())
            Notify(QStringLiteral("Het sjabloon %1 is een oud Excel-bestand (.xls): open het eenmaal in Excel of "
                                  "LibreOffice en sla het op als .xlsx. De werkmap wordt nu zonder sjabloon gemaakt.")
                       .arg(name));
        // m_template is still empty here, which makes SaveAs write a new workbook.
        return;
    }
    QString reason;
    switch (CheckWorkbookTemplate(xlsx, &reason)) {
    case TWorkbookTemplateState::Usable:
        m_template = xlsx;
        break;
    case TWorkbookTemplateState::NoSheet:
        // The path is kept despite the failure, because SaveAs still copies this template, without
        // cells.
        m_template = xlsx;
        m_hasSheet = false;
        m_failed = true;
        break;
    case TWorkbookTemplateState::Unreadable:
        m_template = xlsx;
        m_unreadable = true;
        m_failed = true;
        break;
    }
}

void TOLEExcelExporter::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Opens nothing by itself: SaveAs reads the flag, so it has to be set before saving.
    m_visible = visible;
}

void TOLEExcelExporter::SetCell(int row, int column, const QString &text)
{
    if (m_hasSheet && !m_unreadable)
        m_content.SetCell(row, column, text);
}

void TOLEExcelExporter::DrawTopBorder(const QString &firstColumn, const QString &lastColumn, int row)
{
    if (m_hasSheet && !m_unreadable)
        m_content.AddTopBorder(WorkbookColumnNumber(firstColumn), WorkbookColumnNumber(lastColumn), row);
}

void TOLEExcelExporter::SaveAs(const QString &fileName)
{
    // Tests m_unreadable and not m_failed, so a template without the sheet can still be saved.
    if (m_unreadable)
        throw std::runtime_error(
            QStringLiteral("Het sjabloon %1 kan niet geopend worden; er is niets opgeslagen.").arg(m_template).toStdString());
    const QString target = WorkbookFileName(fileName);
    if (m_template.isEmpty())
        WriteNewWorkbook(target, m_content);
    else
        FillWorkbookTemplate(m_template, target, m_content);
    // Reached only when the write did not throw.
    if (m_visible || m_openAfterSave)
        OpenWorkbook(target);
}
