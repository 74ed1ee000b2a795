/*
 * Produces a sales overview on a printer layout or in an Excel workbook. DoeAfdruk lets a
 * TSalesOverviewRun collect the sales in a sort table and then walk it, which hands groups, lines
 * and totals to one of two outputs. TPrintOutput puts them into program values and prints
 * sections; TExportOutput writes them into cells and moves the job's m_nextRow down. Member()
 * tells which of the four overviews is made. An export needs PrepareExport before the walk, to
 * make the workbook, and FinishExport after it, to save it.
 */
#include "reports/print/sales_overview.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/key_fields.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "dataforms/excel_workbook.h"
#include "dataforms/ui/excel_exporter_window.h"
#include "masters/company.h"
#include "masters/company_locations.h"
#include "masters/package_switches.h"
#include "masters/system_settings.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "reports/print/sales_overview_p.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One value shared by all jobs and made at first use. While it is empty, FinishExport chooses a
// temporary folder.
QString &UnsavedWorkbookFolder()
{
    static QString folder;
    return folder;
}

QString LongTime() { return QTime::currentTime().toString(u"HH:mm:ss"_s); }

// In a field 6 wide the number "42" becomes "    42" and the code "AB" becomes "AB    ". Codes are
// not trimmed, so a leading blank counts. The table may not be null, since the width is read from
// it.
QString KeyOf(TDbfTb *table, const QString &value, bool number)
{
    const int width = table->FieldSize(1);
    return number ? value.trimmed().rightJustified(width, QLatin1Char(' '), true)
                  : value.leftJustified(width, QLatin1Char(' '), true);
}

// Stands the table on the record of a one-field key; false when there is
// none.
bool Position(TDbfTb *table, const QString &value, bool number)
{
    if (table == nullptr) {
        return false;
    }
    // The table stays on index 1 afterwards; the earlier index is not put back.
    table->SetIndexNr(1);
    const QString key[1] = { KeyOf(table, value, number) };
    // A blank value is refused before the search, as its key would be all blanks and could fit a
    // record without a key. The record found has to equal the key, apart from upper and lower
    // case.
    return !IsBlank(value) && table->FindKeyFields(key, TKeyFields { 1, 1 })
        && table->GetFieldPadded(1).toUpper() == key[0].toUpper();
}

// For the layout: the record of a one-field key, or an empty one, so that a
// group whose relation or product was removed prints an empty header.
class TLayoutRecord : public print_reports::TLayoutRecord {
public:
    // KeyOf needs the table for the field width, so without a table the value is passed on
    // unpadded.
    TLayoutRecord(TDbfTb *table, const QString &value, bool number)
        : print_reports::TLayoutRecord(
            table, 1, { table != nullptr ? KeyOf(table, value, number) : value }, TKeyFields { 1, 1 })
    {
    }
};

// The field of the current record, trimmed; empty when it was not found.
QString Current(TDbfTb *table, bool found, int field)
{
    // The flag is needed because after a failed search the table may stand on some other record,
    // whose fields must not end up in the sheet.
    return table == nullptr || !found ? QString() : table->GetFieldText(field).trimmed();
}

// Figures go into the sheet without their alignment blanks, so that the
// spreadsheet takes them as numbers.
QString SalesOverviewFigure(const QString &text) { return text.trimmed(); }

// Two existing files are compared by canonical path, which sees through links. That path is empty
// for a missing file, so two missing files would look equal; therefore the cleaned absolute paths
// are compared then, without regard to case: "/x/a/../b.xlsx" equals "/x/B.xlsx".
bool SameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists()) {
        return first.canonicalFilePath() == second.canonicalFilePath();
    }
    return QDir::cleanPath(first.absoluteFilePath())
               .compare(QDir::cleanPath(second.absoluteFilePath()), Qt::CaseInsensitive)
        == 0;
}

} // namespace

QString ExportOverTemplateText()
{
    return u"De map voor exportbestanden is de map van het Excel-sjabloon: het overzicht zou het sjabloon "
           "overschrijven. Geef in de bedrijfsgegevens een andere map voor import en export op. "
           "Exporteren afgebroken."_s;
}

// ---- the print ------------------------------------------------------------------

class TExpExcelDruk::TPrintOutput : public TSalesOverviewOutput {
public:
    // m_values is taken from m_printer, so m_printer has to stay declared before it. The
    // references point into the job, which must outlive this object.
    TPrintOutput(TExpExcelDruk &job, TSalesOverviewMember member)
        : m_job(job)
        , m_member(member)
        , m_printer(*job.FormPrinter())
        , m_values(m_printer.ProgramValues())
    {
    }

    void Group(const TSalesOverviewGroup &group) override
    {
        TDbList &tables = m_job.Tables();
        const bool registration = m_member == TSalesOverviewMember::RegistrationCode;
        // The product and the registration-code overview both take their group from PROD.
        TDbfTb *table = tables.GetTable(m_member == TSalesOverviewMember::Relation ? TableIdRELATIE
                : m_member == TSalesOverviewMember::VbnProduct                     ? TableIdVBNPROD
                                                                                   : TableIdPROD);
        // This record and the one of the registration code have to stay alive until section 6 is
        // printed, although no line below names them: the layout reads the tables while they hold
        // their place.
        const TLayoutRecord record(table, group.number, true);
        const std::optional<TLayoutRecord> code = registration
            ? std::make_optional<TLayoutRecord>(tables.GetTable(TableIdREGCD), group.registrationCode, false)
            : std::nullopt;
        if (registration) {
            // Replaces the answer that PrintHeading put in value 14, so from here on it shows the
            // code of the group.
            m_values.Put(14, group.registrationCode);
        }
        m_printer.PrintDetail(6);
    }
    void Line(const TSalesOverviewLine &line) override
    {
        m_values.Put(6, line.period);
        m_values.Put(7, line.name);
        m_values.Put(8, line.salesMethod);
        m_values.Put(9, line.auction);
        // Kept blank on each line; the export leaves its column 5, between the auction and the
        // quantity, unfilled in the same way.
        m_values.Put(10, QString());
        m_values.Put(11, line.quantity);
        m_values.Put(12, line.price);
        m_values.Put(13, line.amount);
        m_printer.PrintDetail(2);
    }
    void PeriodTotal(const TSalesOverviewTotal &total) override
    {
        Totals(total);
        m_printer.PrintDetail(7);
        if (m_member == TSalesOverviewMember::RegistrationCode) {
            // After the normal period total the registration-code overview prints one more
            // section: 10 with the figures per square metre when the total has them, otherwise 11,
            // for which values 15 and 16 are not set.
            if (total.perM2) {
                m_values.Put(15, total.quantityPerM2);
                m_values.Put(16, total.amountPerM2);
                m_printer.PrintDetail(10);
            } else {
                m_printer.PrintDetail(11);
            }
        }
    }
    void GroupTotal(const TSalesOverviewTotal &total) override
    {
        Totals(total);
        m_printer.PrintDetail(8);
    }
    void GrandTotal(const TSalesOverviewTotal &total) override
    {
        Totals(total);
        m_printer.PrintDetail(9);
        if (m_member != TSalesOverviewMember::RegistrationCode) {
            return;
        }
        // Of the four overviews only the registration-code one declares BEDRFLOC, so the return
        // above has to come before this.
        const double surface = GetCompanySurfaceTotal(nullptr, m_job.Tables().GetTable(TableIdBEDRFLOC));
        // A total surface of zero leaves both averages blank instead of dividing by it.
        if (SameValue4(surface, 0)) {
            m_values.Put(17, QString());
            m_values.Put(18, QString());
        } else {
            // A quantity of 12000 on a surface of 4800 gives 2.5, written with three decimals.
            m_values.Put(17, FormatFixed(TextToFloat(total.quantity) / surface, 10, 3));
            m_values.Put(18, FormatFixed(TextToFloat(total.amount) / surface, 12, 3));
        }
        m_values.Put(19, FormatFixed(surface, 10, 0));
        m_printer.PrintDetail(12);
    }

private:
    // Uses the same values 11 to 13 as a line does, so the section has to be printed directly
    // after this call, before the next line or total overwrites them.
    void Totals(const TSalesOverviewTotal &total)
    {
        m_values.Put(11, total.quantity);
        m_values.Put(12, total.price);
        m_values.Put(13, total.amount);
    }

    TExpExcelDruk &m_job;
    TSalesOverviewMember m_member;
    TLayoDrkr &m_printer;
    TPrgWrds &m_values;
};

// ---- the export -----------------------------------------------------------------

class TExpExcelDruk::TExportOutput : public TSalesOverviewOutput {
public:
    // Takes the job's exporter by reference, so PrepareExport must have succeeded before this
    // object is made.
    TExportOutput(TExpExcelDruk &job, TSalesOverviewMember member)
        : m_job(job)
        , m_member(member)
        , m_sheet(*job.m_exporter)
    {
    }

    void Group(const TSalesOverviewGroup &group) override
    {
        TDbList &tables = m_job.Tables();
        // A reference to the job's own counter: the increment at the end moves the next line or
        // total down. A group whose record is gone still takes up its row, with empty cells.
        int &row = m_job.m_nextRow;
        switch (m_member) {
        case TSalesOverviewMember::Relation: {
            TDbfTb *relations = tables.GetTable(TableIdRELATIE);
            const bool found = Position(relations, group.number, true);
            m_sheet.SetCell(row, 1, Current(relations, found, 2));
            m_sheet.SetCell(row, 2, Current(relations, found, 3));
            break;
        }
        case TSalesOverviewMember::Product: {
            TDbfTb *products = tables.GetTable(TableIdPROD);
            // The record is sought by the group number in field 1, but the sheet shows field 31 of
            // the product.
            const bool found = Position(products, group.number, true);
            m_sheet.SetCell(row, 1, Current(products, found, 31));
            m_sheet.SetCell(row, 2, Current(products, found, 3));
            break;
        }
        case TSalesOverviewMember::VbnProduct: {
            TDbfTb *vbn = tables.GetTable(TableIdVBNPROD);
            const bool found = Position(vbn, group.number, true);
            m_sheet.SetCell(row, 1, Current(vbn, found, 1));
            m_sheet.SetCell(row, 2, Current(vbn, found, 3));
            break;
        }
        case TSalesOverviewMember::RegistrationCode: {
            TDbfTb *products = tables.GetTable(TableIdPROD);
            const bool found = Position(products, group.number, true);
            // The code takes the first column here, so the product moves one column to the right,
            // as in the heading "RC", "Product".
            m_sheet.SetCell(row, 1, group.registrationCode);
            m_sheet.SetCell(row, 2, Current(products, found, 31));
            m_sheet.SetCell(row, 3, Current(products, found, 3));
            break;
        }
        }
        ++row;
    }
    void Line(const TSalesOverviewLine &line) override
    {
        int &row = m_job.m_nextRow;
        // The period stays a text (a date or "ww yy"): the workbook layer
        // only makes plain numbers into numbers, as Excel does with a
        // leading apostrophe.
        m_sheet.SetCell(row, 1, line.period);
        m_sheet.SetCell(row, 2, line.name.trimmed());
        m_sheet.SetCell(row, 3, line.salesMethod.trimmed());
        m_sheet.SetCell(row, 4, line.auction.trimmed());
        // Column 5, headed "Aflever loc.", is passed over. The figures start in column 6, which is
        // F, where the border of a period total starts too.
        m_sheet.SetCell(row, 6, SalesOverviewFigure(line.quantity));
        m_sheet.SetCell(row, 7, SalesOverviewFigure(line.price));
        m_sheet.SetCell(row, 8, SalesOverviewFigure(line.amount));
        ++row;
    }
    void PeriodTotal(const TSalesOverviewTotal &total) override { Totals(total, u"F"_s, 2); }
    void GroupTotal(const TSalesOverviewTotal &total) override { Totals(total, u"A"_s, 2); }
    void GrandTotal(const TSalesOverviewTotal &total) override { Totals(total, u"A"_s, 0); }

private:
    // Writes the total on the current row and moves on by rowsOn, where 2 leaves one row empty.
    // With a group on row 7 and lines on rows 8 and 9, the period total comes on row 10 and the
    // next output on row 12. A grand total moves nothing, so m_nextRow stays on its row.
    void Totals(const TSalesOverviewTotal &total, const QString &borderFrom, int rowsOn)
    {
        int &row = m_job.m_nextRow;
        m_sheet.SetCell(row, 6, SalesOverviewFigure(total.quantity));
        m_sheet.SetCell(row, 7, SalesOverviewFigure(total.price));
        m_sheet.DrawTopBorder(borderFrom, u"H"_s, row);
        m_sheet.SetCell(row, 8, SalesOverviewFigure(total.amount));
        row += rowsOn;
    }

    TExpExcelDruk &m_job;
    TSalesOverviewMember m_member;
    IExcelExporter &m_sheet;
};

// ---- the job ----------------------------------------------------------------------

TExpExcelDruk::TExpExcelDruk(TAlgChldVen *owner, QWidget *maker, int top, const QString &title,
    const QStringList &answers, quint16 kind, TRcSlTb *relationSelection, std::unique_ptr<TDbfTb> productSelection)
    : TDrukAlgemeenMetSelectie(owner, maker, top, title, answers, kind, std::move(productSelection))
    , m_relationSelection(relationSelection)
{
}

TExpExcelDruk::~TExpExcelDruk() = default;

void TExpExcelDruk::SetUnsavedWorkbookFolder(const QString &folder) { UnsavedWorkbookFolder() = folder; }

// Has to be called on the finished object: from the constructor of this class the virtual
// DeclareTables would not reach the derived class. TemplateExists and the export depend on
// m_templateFile, which is filled here.
void TExpExcelDruk::Prepare()
{
    DeclareTables();
    const QString stored = GetSystemSetting(nullptr, TemplateSettingField()).trimmed();
    // A path in Windows form is kept as it was stored and not resolved; TemplateExists then
    // answers false for it.
    m_templateFile = stored.isEmpty() || plonix::os::IsWindowsPath(stored) ? stored : plonix::os::ResolvePath(stored);
}

bool TExpExcelDruk::TemplateExists() const
{
    // Without a template, or with one in Windows form, BuildOutputMenu leaves out the export.
    if (m_templateFile.isEmpty() || plonix::os::IsWindowsPath(m_templateFile)) {
        return false;
    }
    // An old "X.xls" counts when "X.xlsx" stands beside it, which the
    // exporter then takes.
    return QFileInfo(m_templateFile).isFile() || QFileInfo(WorkbookFileName(m_templateFile)).isFile();
}

// The entries and the progress texts run parallel, and their order is tied to the output kinds:
// DoeAfdruk treats kind 3 as the export and takes the progress text at kind - 1. The export
// therefore has to stay third, and an entry put before it would shift the kinds.
TSmnPan *TExpExcelDruk::BuildOutputMenu(const QString &name, QStringList &progressTexts)
{
    QStringList entries = { u"Overzicht op Scherm"_s, u"Afdrukken "_s + name };
    progressTexts = { u"Samenstellen "_s, u"Afdrukken "_s };
    if (TemplateExists()) {
        entries << u"Exporteren "_s + name;
        progressTexts << u"Exporteren "_s;
    }
    // The difference between the outer and the inner width of the window, used as the offset of
    // the menu in both directions; 0 without a window.
    const int frame = Venster ? Venster->frameGeometry().width() - Venster->width() : 0;
    return new TSmnPan(Venster.data(), WorkPanel(), frame, frame, entries);
}

// False means that the export must not go on. True with an empty exportFile means that the company
// has no usable export folder; FinishExport then saves the workbook elsewhere.
bool TExpExcelDruk::PrepareExport(QString &exportFile)
{
    exportFile.clear();
    m_savedWorkbook.clear();
    try {
        // Lets go of the exporter of an earlier run before a new one is made.
        m_exporter.reset();
        if (IsPackageSwitchOn(nullptr, 50)) {
            m_exporter = MakeWindowExcelExporter(Venster.data());
        } else {
            m_exporter = std::make_shared<TOLEExcelExporter>(m_templateFile);
        }
        if (m_exporter->GetFailed()) {
            if (TheMessageLogger) {
                TheMessageLogger->AddMessage(
                    QString::fromUtf8(kExcelExportNotPossible), QStringList(), !BackgroundFlag, 5);
            }
            return false;
        }
        const QString folder = GetCompanyImportExportDir(nullptr, CurrentCompanyNumber);
        if (!folder.isEmpty() && QFileInfo(plonix::os::ResolvePath(folder)).isDir()) {
            // The export takes the file name of the template: template "/sjabloon/omzet.xls" with
            // folder "/export" gives "/export/omzet.xls", and WorkbookFileName below turns that
            // into "/export/omzet.xlsx".
            exportFile = plonix::os::ResolvePath(
                QDir(plonix::os::ResolvePath(folder)).filePath(QFileInfo(m_templateFile).fileName()));
        }
        if (!exportFile.isEmpty()) {
            // The workbook is written as .xlsx: that is the old export to
            // replace, and it must never be the template itself.
            const QString target = plonix::os::ResolvePath(WorkbookFileName(exportFile));
            // Both names of the template are tested, because a stored "X.xls" may stand for an
            // "X.xlsx" beside it. This has to come before the removal below, which would otherwise
            // delete the template itself.
            if (SameFile(target, m_templateFile) || SameFile(target, WorkbookFileName(m_templateFile))) {
                ShowGlyphMessage(ExportGlyph(), ExportOverTemplateText(), QStringList(), 20);
                return false;
            }
            if (QFileInfo::exists(target)) {
                QFile::remove(target);
                // Whether the removal worked is judged by the file still being there; if it is,
                // the export stops before anything has been collected.
                if (QFileInfo::exists(target)) {
                    ShowGlyphMessage(ExportGlyph(),
                        u"Oude exporteerbestand is in gebruik en kan niet verwijderd worden. Exporteren afgebroken."_s,
                        QStringList(), 5);
                    return false;
                }
            }
            exportFile = target;
        }
        m_nextRow = 1;
        m_exporter->SetVisible(false);
    } catch (...) {
        // An exception of any type ends here as a plain false, which DoeAfdruk turns into an
        // abort.
        return false;
    }
    return true;
}

// Fills the fixed rows 1 to 6 of the sheet: title, period with the time of printing, and the
// column headings. It needs the exporter from PrepareExport and has to run before the walk,
// because it sets the row where the output starts.
void TExpExcelDruk::ExportHeading()
{
    IExcelExporter &sheet = *m_exporter;
    // Any answer other than "A", a blank one included, counts as "V", which is headed "Verkoop".
    const QString dateKind = Answers().value(66).trimmed().toUpper() == QLatin1String("A") ? u"A"_s : u"V"_s;
    QString split = Answers().value(71).trimmed().toUpper();
    if (split.isEmpty()) {
        split = u"D"_s;
    }
    const bool registration = Member() == TSalesOverviewMember::RegistrationCode;
    const bool relation = Member() == TSalesOverviewMember::Relation;
    sheet.SetCell(1, 1, ExportTitle());
    if (registration) {
        sheet.SetCell(1, 3, Answers().value(75).trimmed());
    }
    sheet.SetCell(2, 1, u"Vanaf:"_s);
    sheet.SetCell(2, 2, Answers().value(12).trimmed());
    sheet.SetCell(2, 3, u"T/m:"_s);
    sheet.SetCell(2, 4, Answers().value(13).trimmed());
    sheet.SetCell(2, 7, u"Datum:"_s);
    sheet.SetCell(2, 8, ProgramToday().toString(u"dd-MM-yyyy"_s) + u" "_s + LongTime());
    sheet.DrawTopBorder(u"A"_s, u"H"_s, 3);
    if (registration) {
        sheet.SetCell(4, 1, u"RC"_s);
        sheet.SetCell(4, 2, u"Product"_s);
    } else {
        sheet.SetCell(4, 1, relation ? u"Relatie"_s : u"Product"_s);
    }
    // With split "G" the first column gets no period heading. Otherwise "D" gives "Datum", "W"
    // gives "Week" and any other answer "Maand".
    if (split != QLatin1String("G")) {
        sheet.SetCell(5, 1, dateKind == QLatin1String("A") ? u"Aflever"_s : u"Verkoop"_s);
        sheet.SetCell(6, 1,
            split == QLatin1String("D")       ? u"Datum"_s
                : split == QLatin1String("W") ? u"Week"_s
                                              : u"Maand"_s);
    }
    // Rows 5 and 6 are read together as one heading of two lines: "Verkoop" above "Wijze",
    // "Aflever" above "loc.".
    sheet.SetCell(5, 3, u"Verkoop"_s);
    sheet.SetCell(5, 5, u"Aflever"_s);
    sheet.SetCell(6, 2, relation ? u"Product"_s : u"Relatie"_s);
    sheet.SetCell(6, 3, u"Wijze"_s);
    sheet.SetCell(6, 4, u"Veiling"_s);
    sheet.SetCell(6, 5, u"loc."_s);
    sheet.SetCell(6, 6, u"Aantal"_s);
    sheet.SetCell(6, 7, u"Prijs"_s);
    sheet.SetCell(6, 8, u"Bedrag"_s);
    sheet.DrawTopBorder(u"A"_s, u"H"_s, 7);
    // The border just drawn is the top edge of row 7, so the first group comes directly under the
    // headings.
    m_nextRow = 7;
}

// Runs once, after BeginDocument and before the walk. TPrintOutput writes only values from 6
// upwards, so values 1 to 5 hold for the whole document. A blank split counts as "D" and a blank
// date kind as "V", the same defaults as in ExportHeading.
void TExpExcelDruk::PrintHeading()
{
    TLayoDrkr &printer = *FormPrinter();
    TPrgWrds &values = printer.ProgramValues();
    QString split = Answers().value(71).trimmed().toUpper();
    QString dateKind = Answers().value(66).trimmed().toUpper();
    values.Put(1, LongTime());
    values.Put(2, Answers().value(12));
    values.Put(3, Answers().value(13));
    values.Put(4, split.isEmpty() ? u"D"_s : split);
    values.Put(5, dateKind.isEmpty() ? u"V"_s : dateKind);
    if (Member() == TSalesOverviewMember::RegistrationCode) {
        values.Put(14, Answers().value(75));
    }
}

// With an export file the workbook is saved and the exporter ended. Without one the workbook is
// made visible before it is saved and Quit is not called. m_savedWorkbook is set only after
// SaveAs, so it stays empty when saving throws.
void TExpExcelDruk::FinishExport(const QString &exportFile)
{
    try {
        if (exportFile.isEmpty()) {
            ShowGlyphMessage(ExportGlyph(),
                u"Ingestelde directory voor Exportbestanden bestaat niet. Sla het overzicht zelf op"_s, QStringList(),
                20);
            // Without a folder of the company's the user gets the workbook
            // opened to save it where he wants.
            // By default the user's own temporary folder: the name is fixed,
            // and in the shared folder it could be planted as a link.
            const QString own = plonix::os::PrivateTempDirectory();
            const QString folder = !UnsavedWorkbookFolder().isEmpty() ? UnsavedWorkbookFolder()
                                   : own.isEmpty()                    ? QDir::tempPath()
                                                                      : own;
            // Without a template name the document's own name serves as the file name.
            const QString name = QFileInfo(m_templateFile).fileName().isEmpty() ? DocumentName()
                                                                                : QFileInfo(m_templateFile).fileName();
            const QString file = WorkbookFileName(QDir(folder).filePath(name));
            m_exporter->SetVisible(true);
            m_exporter->SaveAs(file);
            m_savedWorkbook = file;
        } else {
            m_exporter->SaveAs(exportFile);
            QCoreApplication::processEvents();
            m_exporter->Quit();
            m_savedWorkbook = WorkbookFileName(exportFile);
        }
    } catch (const std::exception &error) {
        ShowGlyphMessage(3, QString::fromUtf8(error.what()), QStringList(), 0);
        SetAbortRequested(true);
    }
}

void TExpExcelDruk::DoeAfdruk(int outputKind)
{
    // The event handling during a run can bring a second start; it is ignored while the first is
    // still printing.
    if (State() == Printing) {
        return;
    }
    StartPrint(outputKind);
    QCoreApplication::processEvents();
    const bool exporting = outputKind == 3;
    QString exportFile;
    if (exporting) {
        // Only the preparation differs by kind: an export needs no layout, and a print needs no
        // workbook. A failure on either side sets the abort flag, which skips the run but not
        // FinishPrint.
        if (!PrepareExport(exportFile)) {
            SetAbortRequested(true);
        }
    } else if (!PrepareOutputFile(outputKind)
        || !FormPrinter()->OpenLayoutWhenFree(FormCode(), LayoutCode(), AbortFlag(), &Tables(), outputKind)) {
        SetAbortRequested(true);
    }
    if (!AbortRequested()) {
        try {
            TSalesOverviewRunArgs args;
            args.member = Member();
            args.answers = Answers();
            args.tables = &Tables();
            args.relationSelection = m_relationSelection;
            // Null when there is no selection or when it is of another type. The run only borrows
            // the pointer; m_selection keeps the ownership.
            args.productSelection = dynamic_cast<TRcSlTb *>(m_selection.get());
            args.package35 = IsPackageSwitchOn(nullptr, 35);
            // These callbacks tie the run to the job: it reads and sets the job's abort flag, and
            // each step turns the mill and handles events, during which an abort can come in. They
            // hold the job's pointer, so the run may not outlive it.
            args.aborted = [this] { return AbortRequested(); };
            args.abort = [this] { SetAbortRequested(true); };
            args.step = [this] {
                TurnMill(0.05);
                QCoreApplication::processEvents();
            };
            TSalesOverviewRun run(args);
            // Without a sort table nothing is collected or given out, and the run goes straight to
            // FinishPrint.
            if (run.CreateSortTable()) {
                // The qualified name calls the Start of TAlgBzg itself, even if a derived class
                // overrides it.
                TAlgBzg::Start(u"Sorteren - "_s + DocumentName());
                run.Collect();
                // Changes the text from sorting to output: kind 1 takes the first progress text,
                // kind 3 the third.
                ShowText(ProgressTexts().value(outputKind - 1) + u" "_s + DocumentName());
                const bool registration = Member() == TSalesOverviewMember::RegistrationCode;
                // The registration-code overview outputs nothing of a run
                // that stopped while gathering (a code without surface);
                // the others give what was gathered.
                if (!(registration && AbortRequested())) {
                    if (exporting) {
                        ExportHeading();
                        TExportOutput output(*this, Member());
                        run.Walk(output);
                        // Tested again because an abort can also come during the walk. A
                        // registration-code workbook is then not saved, while the other overviews
                        // save what they have.
                        if (!(registration && AbortRequested())) {
                            FinishExport(exportFile);
                        }
                    } else if (FormPrinter()->BeginDocument()) {
                        PrintHeading();
                        TPrintOutput output(*this, Member());
                        run.Walk(output);
                        // An aborted registration-code print skips the closing section, but
                        // EndDocument still follows, so that each document begun is also ended.
                        if (!(registration && AbortRequested())) {
                            FormPrinter()->FinishDocument(5, true, false);
                        }
                        FormPrinter()->EndDocument();
                        if (outputKind == 1 && !AbortRequested()) {
                            bool failed = false;
                            ShowPreview(-1, -1, failed);
                        }
                    } else {
                        ShowGlyphMessage(3,
                            u"Het overzicht kon niet worden afgedrukt: de printer neemt de opdracht "
                            "niet aan."_s,
                            QStringList(), 0);
                        SetAbortRequested(true);
                    }
                }
            }
        } catch (const std::exception &error) {
            // An exception while collecting or writing ends as a message and an abort, and the run
            // still reaches FinishPrint.
            ShowGlyphMessage(3, DocumentName() + u": "_s + QString::fromLocal8Bit(error.what()), QStringList(), 0);
            SetAbortRequested(true);
        }
    }
    FinishPrint();
}

// ---- the members ----------------------------------------------------------------

void TDrukOpbrSelRel::DeclareTables()
{
    // RELATIE supplies the group headers of this overview. The outputs fetch their tables from
    // this set, so a table they use has to be declared here.
    SetTables({ { TableIdARCHIEF, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdPROD, 0 },
        { TableIdRELATIE, 0 }, { TableIdBEDRF, 0 }, { TableIdDAGPTY, 0 }, { TableIdDAGBUY, 0 } });
}

void TDrukOpbrSelPrd::DeclareTables()
{
    // The groups come from PROD here; AFLOC is declared by this overview alone.
    SetTables({ { TableIdARCHIEF, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdPROD, 0 },
        { TableIdRELATIE, 0 }, { TableIdAFLOC, 0 }, { TableIdDAGPTY, 0 }, { TableIdDAGBUY, 0 } });
}

void TDrukOpbrSelVBNPrd::DeclareTables()
{
    // VBNPROD is added for the group headers, which this overview takes from it instead of from
    // PROD.
    SetTables({ { TableIdARCHIEF, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 }, { TableIdPROD, 0 },
        { TableIdVBNPROD, 0 }, { TableIdRELATIE, 0 }, { TableIdDAGPTY, 0 }, { TableIdDAGBUY, 0 } });
}

void TDrukOpbrSelRegCd::DeclareTables()
{
    // REGCD is needed for the printed group header and BEDRFLOC for the total surface in the grand
    // total.
    SetTables({ { TableIdRELATIE, 0 }, { TableIdPROD, 0 }, { TableIdORDER, 0 }, { TableIdORDREG, 0 },
        { TableIdARCHIEF, 0 }, { TableIdREGCD, 0 }, { TableIdRGCO, 0 }, { TableIdDAGPTY, 0 }, { TableIdDAGBUY, 0 },
        { TableIdBEDRFLOC, 0 } });
}
