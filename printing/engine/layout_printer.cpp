/*
 * Prints business documents from a layout record: its lines become sections of fixed text with
 * numbered references, and its definitions become the markers those references print. Opening
 * loads the record, chooses a printer definition, sets up the output with its margins and resets
 * the page state. PrintDetail then drives the pages, calling PrintSection for headers and footers,
 * while PrintLine places text and markers in inches. Current line, page number, offsets and
 * margins are members shared by these steps, so metrics must be computed after both layout and
 * printer are known. A global pointer lets one object at a time hold the printer between
 * BeginDocument and EndDocument. The rest replays stored scripts, checks definitions and prepares
 * column output to a file.
 */
#include "printing/engine/layout_printer.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_windows.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "printing/engine/output_file_question.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Printer margins and picture frames arrive in millimetres, while every position computed here is
// in inches.
constexpr double kLayoutPrinterMillimetresPerInch = 25.4;
constexpr int kMaxLineLength = 255;
constexpr int kMaxKalvorLineLength = 2048;
const QString kEscLine = QStringLiteral("*********** ESC *********** ESC ***********");

// The layout printer whose printer document is running.
const TLayoDrkr *g_printerUser = nullptr;

void LayoutPrinterShowError(const QString &text)
{
    Interaction().ShowOkBox(TOkBoxKind::Error, text);
}

// The function-local static is built at its first use, so a question can be installed from other
// start-up code without depending on initialisation order. All layout printers share it.
TOutputFileQuestion &Question()
{
    static TOutputFileQuestion question;
    return question;
}

// Gives the anchor number TextOut takes: 0 for left, 1 for right, 2 for centre. Any other
// character counts as left.
int ReferenceAnchor(QChar ch)
{
    if (ch == QChar(kRefRight)) {
        return 1;
    }
    if (ch == QChar(kRefCentre)) {
        return 2;
    }
    return 0;
}

// Kalvor32's flowing reference: the reference character, "æ" and a number.
constexpr char16_t kFlowMark = u'\u00E6';

bool IsReferenceChar(QChar ch)
{
    return ch == QChar(kRefLeft) || ch == QChar(kRefRight) || ch == QChar(kRefCentre);
}

int LeadingSpaces(const QString &text)
{
    int count = 0;
    while (count < text.size() && text[count] == QLatin1Char(' ')) {
        ++count;
    }
    return count;
}

// A column the table does not have reads as 0, so LoadFromRecord falls back to its default cpi and
// lpi for such a table.
double LayoutPrinterFieldNumber(TDbfTb &table, int field)
{
    return field <= table.FieldCount() ? TextToFloat(table.GetFieldText(field)) : 0;
}

}  // namespace

// Replaces the question for all layout printers. While it is empty, SetupOutput cannot ask and
// reports a missing file name instead.
void SetOutputFileQuestion(TOutputFileQuestion question)
{
    Question() = std::move(question);
}

const TOutputFileQuestion &OutputFileQuestion()
{
    return Question();
}

TLayoDrkr::TLayoDrkr(QObject *ownerWindow)
    : m_ownerWindow(ownerWindow), m_output(std::make_unique<TDrkrOutput>()), m_ownTables(std::make_unique<TDbList>())
{
    // The context holds addresses of this object's own members, so a later change of page number
    // or offsets shows through it without another assignment. JobTables is the exception:
    // BuildMarkers sets it each time.
    m_context.Output = m_output.get();
    m_context.ProgramValues = &m_programValues;
    m_context.Pictures = &m_pictures;
    m_context.PageNumber = &m_pageNumber;
    m_context.ControlCodes = &m_controlCodes;
    m_context.XOffset = &m_xOffset;
    m_context.YOffset = &m_yOffset;
    // Metrics can be computed before a layout is loaded, as SelectPrinterOfLayout may do, so the
    // footer counts must already read as 0.
    for (int s = 0; s <= 5; ++s) {
        m_sections.Starts.Put(s, 0);
        m_sections.Counts.Put(s, 0);
    }
}

TLayoDrkr::~TLayoDrkr()
{
    // A printer destroyed in mid-document must give up its claim, or PrinterBusy would stay true
    // for the other objects and OpenLayoutWhenFree would wait on.
    if (g_printerUser == this) {
        g_printerUser = nullptr;
    }
    // The markers were built over the context, so they go while the output and the other members
    // it points to still exist.
    m_markers.Clear();
}

bool TLayoDrkr::PrinterBusy() const
{
    // The object's own running document does not count as busy, so it can open a further layout
    // within its job.
    return g_printerUser != nullptr && g_printerUser != this;
}

// ---- loading ------------------------------------------------------------------------

bool TLayoDrkr::LoadFromRecord(TDbfTb &table, const QString &code, const QString &layoutCode, int printerColumnField,
                               int cpiField, int lpiField, int definitionsField, int linesField,
                               const QString &kindWord)
{
    // The printer column, cpi and lpi are taken over before the references are resolved. When that
    // fails, these are already the new record's, while markers, lines and sections are still the
    // previous ones.
    m_printerColumn = int(std::trunc(LayoutPrinterFieldNumber(table, printerColumnField)));
    m_cpi = LayoutPrinterFieldNumber(table, cpiField);
    // Blank, zero or negative values become 12 characters and 6 lines per inch. This also keeps
    // the divisions by m_cpi in PrintLine and by m_lpi in LineY away from zero.
    if (m_cpi < 0.01) {
        m_cpi = 12.0;
    }
    m_lpi = LayoutPrinterFieldNumber(table, lpiField);
    if (m_lpi < 0.01) {
        m_lpi = 6.0;
    }
    m_output->Cpi = m_cpi;
    m_output->Lpi = m_lpi;
    QString definitions = LayoutFieldText(table, definitionsField);
    QString lines = LayoutFieldText(table, linesField);
    // Resolving may change both texts, so it must come before the markers are built and the lines
    // are split.
    if (!ResolveLayoutReferences(table, code, layoutCode, 0, linesField, definitionsField, lines, definitions,
                                 kindWord)) {
        return false;
    }
    BuildMarkers(definitions);
    m_lines = LayoutTextLines(lines);
    SplitSections();
    return true;
}

bool TLayoDrkr::LoadLayout(const QString &formCode, const QString &layoutCode)
{
    // m_ownTables is a scratch list: each method that uses it closes it first and again when done,
    // so no table in it may be relied on across calls.
    m_ownTables->CloseAll();
    if (!OpenDbfTbls(m_ownerWindow, {TTableSpec(TableIdFORMLR)}, true, *m_ownTables)) {
        return false;
    }
    TDbfTb *table = m_ownTables->GetTable(TableIdFORMLR);
    bool ok = false;
    if (table == nullptr) {
        ok = false;
    } else if (table->FieldCount() < kFormlrFieldCount) {
        // The field count is checked before the record is sought, because the column numbers used
        // below only hold for a table with the full structure.
        LayoutPrinterShowError(QStringLiteral("Formulier ") + formCode + QStringLiteral(" heeft Oude Bestandsopbouw"));
    } else if (!FindLayoutRecord(*table, formCode, layoutCode)) {
        LayoutPrinterShowError(QStringLiteral("Formulier ") + formCode + QStringLiteral(" met LayOutcode ") + layoutCode +
                  QStringLiteral(" Niet Gevonden"));
    } else {
        ok = LoadFromRecord(*table, formCode, layoutCode, kFormlrPrinterColumn, kFormlrCpi, kFormlrLpi,
                            kFormlrDefinitions, kFormlrLines, QStringLiteral("Formulier"));
    }
    m_ownTables->CloseAll();
    return ok;
}

void TLayoDrkr::BuildMarkers(const QString &definitionsText)
{
    // Refreshes the table list in the context first, since the markers are built from that
    // context.
    m_context.JobTables = m_jobTables;
    const QStringList definitions = LayoutTextLines(definitionsText);
    m_definitionLines = definitions;
    const int count = int(definitions.size());
    for (int i = 0; i < count; ++i) {
        // Definition line i + 1 lands in slot i, so reference 12 in a layout line finds its marker
        // in slot 11. Each marker also gets the list so far, and the slots must be filled in
        // order.
        m_markers.Put(i, BuildMarker(definitions[i], i + 1, m_context, m_markers));
    }
    // Drops what is left of a longer previous layout; otherwise its high reference numbers would
    // still print.
    m_markers.TruncateTo(count);
}

void TLayoDrkr::SplitSections()
{
    SplitLayoutSections(m_lines, m_sections, m_context.Dialect);
}

void TLayoDrkr::ResetAfterOpen()
{
    // Needs the margins from SetupOutput and the section counts from SplitSections, so this runs
    // last when a layout is opened.
    ComputePageMetrics();
    m_xOffset = 0;
    m_yOffset = 0;
    m_currentLine = 0;
    // Page number 0 means that no page has been started; the next PrintDetail then prints the
    // first header.
    m_pageNumber = 0;
}

bool TLayoDrkr::OpenLayout(const QString &formCode, const QString &layoutCode, bool &printerBusy, TDbList *jobTables,
                           int outputKind)
{
    // Output kind and job tables are replaced even when the printer turns out to be busy.
    m_outputKind = outputKind;
    m_jobTables = jobTables;
    printerBusy = PrinterBusy();
    if (printerBusy) {
        // Returns true with nothing loaded. The caller must look at printerBusy before it prints,
        // as true alone does not mean that the layout is open.
        return true;
    }
    if (!LoadOpenedLayout(formCode, layoutCode)) {
        return false;
    }
    // Only a Kalvor32 layout stops here on a failed setup; for other layouts opening goes on with
    // the output as it stands.
    if (!SetupOutput(outputKind, m_printerColumn) && m_context.Dialect == TLayoutDialect::Kalvor32) {
        return false;
    }
    ResetAfterOpen();
    // For Kalvor32, kinds 5 and 6 write columns to a file, and their widths must be settled from
    // the markers before the first record is printed.
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && (outputKind == 5 || outputKind == 6)) {
        return PrepareFileColumns();
    }
    return true;
}

bool TLayoDrkr::OpenLayoutWhenFree(const QString &formCode, const QString &layoutCode, const bool *abort,
                                   TDbList *jobTables, int outputKind)
{
    m_outputKind = outputKind;
    m_jobTables = jobTables;
    // Handling events while waiting lets the other document proceed and lets the user's action
    // reach the abort flag. The flag is tested in each round, but not once the printer is free.
    while (PrinterBusy()) {
        if (abort != nullptr && *abort) {
            return false;
        }
        QCoreApplication::processEvents();
        PauseBetweenTries();
    }
    if (!LoadOpenedLayout(formCode, layoutCode)) {
        return false;
    }
    if (!IsBlank(m_explicitPrinterCode)) {
        // A column above 100 makes ReadDefinitionOfColumn use m_explicitPrinterCode, as long as
        // the column table has no field with that number.
        m_printerColumn = 101;
    }
    if (!SetupOutput(outputKind, m_printerColumn) && m_context.Dialect == TLayoutDialect::Kalvor32) {
        return false;
    }
    ResetAfterOpen();
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && (outputKind == 5 || outputKind == 6)) {
        return PrepareFileColumns();
    }
    return true;
}

bool TLayoDrkr::ReloadLayout(const QString &formCode, const QString &layoutCode, TDbList *jobTables)
{
    m_jobTables = jobTables;
    // Loading overwrites the printer column, but the output is not set up again here, so the
    // column of the printer in use is put back. Margins also stay as they were, while cpi and lpi
    // come from the new layout.
    const int printerColumn = m_printerColumn;
    if (!LoadOpenedLayout(formCode, layoutCode)) {
        return false;
    }
    m_printerColumn = printerColumn;
    ResetAfterOpen();
    return true;
}

bool TLayoDrkr::LoadOpenedLayout(const QString &code, const QString &layoutCode)
{
    // The hook through which a derived printer loads from another table; the label printer
    // overrides it.
    return LoadLayout(code, layoutCode);
}

bool TLayoDrkr::SelectPrinterOfLayout(const QString &formCode, const QString &layoutCode, int outputKind)
{
    m_ownTables->CloseAll();
    if (!OpenDbfTbls(m_ownerWindow, {TTableSpec(TableIdFORMLR)}, true, *m_ownTables)) {
        return false;
    }
    TDbfTb *table = m_ownTables->GetTable(TableIdFORMLR);
    if (table == nullptr || !FindLayoutRecord(*table, formCode, layoutCode)) {
        LayoutPrinterShowError(QStringLiteral("Formulier ") + formCode + QStringLiteral(" met LayOutcode ") + layoutCode +
                  QStringLiteral(" Niet Gevonden"));
        m_ownTables->CloseAll();
        return false;
    }
    // Only the printer column is taken from the record. Lines, markers, cpi and lpi of a layout
    // loaded earlier are left alone.
    m_printerColumn = int(std::trunc(LayoutPrinterFieldNumber(*table, kFormlrPrinterColumn)));
    m_ownTables->CloseAll();
    m_outputKind = outputKind;
    SetupOutput(outputKind, m_printerColumn);
    // The qualified call bypasses a derived reset, such as the label grid's, for which no layout
    // was loaded here. ComputePageMetrics inside it is still called virtually.
    TLayoDrkr::ResetAfterOpen();
    return true;
}

// ---- printer choice -------------------------------------------------------------------

bool TLayoDrkr::ReadPrinterDefinition(TDbfTb *printers, const QString &code)
{
    // Slot 0 keeps the code asked for and slot i takes field i. Clearing first means that a failed
    // search leaves only the code, not values of the previous printer.
    m_definition.Clear();
    m_definition.Put(0, code);
    m_definitionFound = false;
    if (IsBlank(code) || printers == nullptr || !printers->Active() || printers->FieldCount() < 1) {
        return false;
    }
    printers->SetIndexNr(1);
    // The key must match the stored form, right-aligned to the width of the field: code 7 in a
    // field of three becomes two spaces and 7.
    const QString key[1] = {PadLeft(TrimLeftSpaces(TrimRightSpaces(code)), std::uint16_t(printers->FieldWidth(1)),
                                    QLatin1Char(' '))};
    if (!printers->FindKeyValues(key)) {
        return false;
    }
    for (int i = 1; i <= printers->FieldCount(); ++i) {
        QString text = printers->GetFieldText(i);
        // Numbers lose their leading spaces so they can be compared and converted; in text fields
        // leading spaces are kept as content.
        if (printers->FieldKind(i) != plonix::dbase::FieldKind::String) {
            text = TrimLeftSpaces(text);
        }
        m_definition.Put(i, TrimRightSpaces(text));
    }
    m_definitionFound = true;
    return true;
}

void TLayoDrkr::ApplyDefinitionMargins(int outputKind)
{
    // Leaving early keeps the margins at the 0 that both callers set beforehand.
    if (outputKind == 88) {
        return;
    }
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && (outputKind == 5 || outputKind == 6)) {
        return;
    }
    // The definition holds millimetres in field 12 for the top, 11 for the bottom and 13 for the
    // left; 12.7 becomes 0.5 inch.
    m_topMargin = TextToFloat(m_definition.Get(12)) / kLayoutPrinterMillimetresPerInch;
    m_bottomMargin = TextToFloat(m_definition.Get(11)) / kLayoutPrinterMillimetresPerInch;
    m_leftMargin = TextToFloat(m_definition.Get(13)) / kLayoutPrinterMillimetresPerInch;
}

void TLayoDrkr::ReadDefinitionOfColumn(int outputKind, int printerColumn)
{
    m_ownTables->CloseAll();
    OpenDbfTbls(m_ownerWindow, {TTableSpec(TableIdDRKGEG), TTableSpec(TableIdDEFDRUK)}, true, *m_ownTables);
    TDbfTb *printers = m_ownTables->GetTable(TableIdDRKGEG);
    TDbfTb *columns = m_ownTables->GetTable(TableIdDEFDRUK);
    QString code;
    if (columns != nullptr && columns->Active() && !columns->IsEmpty()) {
        // The first record in index order 0 is the one used: each of its fields holds a printer
        // code, and the layout's printer column is the number of the field to read.
        columns->SetIndexNr(0);
        columns->First();
        if (outputKind == 88) {
            code = columns->GetFieldText(1);
        } else if (printerColumn >= 1 && printerColumn <= columns->FieldCount()) {
            code = columns->GetFieldText(printerColumn);
        } else if (printerColumn > 100) {
            code = m_explicitPrinterCode;
        }
    } else if (printerColumn > 100) {
        code = m_explicitPrinterCode;
    }
    // With no usable column the code is empty, so the definition is cleared and marked as not
    // found; Setup is told so through m_definitionFound.
    ReadPrinterDefinition(printers, code);
    m_ownTables->CloseAll();
    // A printer named by the caller wins over the one looked up. It replaces fields 3 and 14 only,
    // so margins still come from the record if one was found, and it counts as found even without
    // a record.
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && !IsBlank(m_explicitPrinterName)) {
        m_definition.Put(3, m_explicitPrinterName);
        m_definition.Put(14, m_explicitDeviceSettings);
        m_definitionFound = true;
    }
}

int TLayoDrkr::PrinterColumnOfLayout(const QString &formCode, const QString &layoutCode)
{
    m_ownTables->CloseAll();
    if (!OpenDbfTbls(m_ownerWindow, {TTableSpec(TableIdFORMLR)}, true, *m_ownTables)) {
        return -1;
    }
    TDbfTb *table = m_ownTables->GetTable(TableIdFORMLR);
    // -1 stands for a missing table or record, which keeps it apart from a record whose printer
    // column is 0.
    int column = -1;
    if (table != nullptr && FindLayoutRecord(*table, formCode, layoutCode)) {
        column = int(std::trunc(LayoutPrinterFieldNumber(*table, kFormlrPrinterColumn)));
    }
    m_ownTables->CloseAll();
    return column;
}

QString TLayoDrkr::SpecialOutputLayout(int outputKind, bool portrait)
{
    // Kind 7 on a page higher than wide gives PDFPORT, and kind 3 on a wide one FAXLAND. Other
    // kinds give an empty string, which means that no special layout is needed.
    const char *name = outputKind == 3 ? "FAX" : outputKind == 7 ? "PDF" : outputKind == 9 ? "DCI" : nullptr;
    if (name == nullptr) {
        return QString();
    }
    return QLatin1String(name) + (portrait ? QStringLiteral("PORT") : QStringLiteral("LAND"));
}

bool TLayoDrkr::SetupOutput(int outputKind, int printerColumn)
{
    // Margins are cleared first because ApplyDefinitionMargins leaves them untouched for some
    // output kinds.
    m_topMargin = 0;
    m_bottomMargin = 0;
    m_leftMargin = 0;
    ReadDefinitionOfColumn(outputKind, printerColumn);
    m_output->Cpi = m_cpi;
    m_output->Lpi = m_lpi;
    bool ok = true;
    QString rawFile;
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && !m_rawDocumentName.isEmpty() && outputKind == 2 &&
        m_explicitPrinterName.contains(QLatin1String("FILE:"))) {
        // Raw text to a printer that writes a file: into the file the caller
        // named, else the one the user chooses now; cancelling the choice
        // cancels the print.
        rawFile = m_output->ColumnFile().FileName();
        // The optional tells two cases apart: with no question installed it stays empty and the
        // error below is shown, while a blank answer is a cancel and ends quietly.
        std::optional<QString> chosen;
        if (IsBlank(rawFile) && OutputFileQuestion()) {
            chosen = OutputFileQuestion()(m_ownerWindow, QString());
            if (chosen && IsBlank(*chosen)) {
                return false;
            }
            if (chosen) {
                rawFile = *chosen;
            }
        }
        if (IsBlank(rawFile)) {
            LayoutPrinterShowError(QStringLiteral("Geen Bestand opgegeven voor de Uitvoer"));
            // Setup still runs after this error; only the result tells the caller that it failed.
            ok = false;
        }
    }
    m_output->SetRawText(m_context.Dialect == TLayoutDialect::Kalvor32 ? m_rawDocumentName : QString(), rawFile);
    m_output->Setup(m_ownerWindow, m_definition, m_definitionFound, outputKind);
    // Orientation is known only after the first Setup, so a fax or PDF output may be set up twice:
    // once to learn the page shape, then with the printer of the special layout.
    const QString special = SpecialOutputLayout(outputKind, m_output->PageHeight > m_output->PageWidth);
    if (m_context.Dialect == TLayoutDialect::Kalvor32 && !special.isEmpty() && IsBlank(m_explicitPrinterName) &&
        IsBlank(m_explicitPrinterCode)) {
        // The printer that writes faxes or PDF files is named by a layout of
        // its own; without it the document is not printed on paper instead.
        const int column = PrinterColumnOfLayout(special, QStringLiteral("ALG"));
        if (column < 0) {
            LayoutPrinterShowError(QStringLiteral("Formulier ") + special + QStringLiteral(" met LayOutcode ALG Niet Gevonden"));
            ok = false;
        } else {
            ReadDefinitionOfColumn(outputKind, column);
            // The first Setup may have changed the output's cpi. m_cpi still holds the layout's
            // value here, so the second one starts from that again.
            m_output->Cpi = m_cpi;
            m_output->Setup(m_ownerWindow, m_definition, m_definitionFound, outputKind);
        }
    }
    // Takes back the pitch the output settled on, since PrintLine derives its cell width from
    // m_cpi and must agree with the output.
    m_cpi = m_output->Cpi;
    ApplyDefinitionMargins(outputKind);
    return ok;
}

bool SelectLayoutPrinterByCode(TLayoDrkr &formPrinter, int outputKind, const QString &printerCode)
{
    // Follows the path of SetupOutput with a given code instead of a column. It returns true even
    // if the code is unknown, and does not recompute the lines per page, which stay those of the
    // last ComputePageMetrics.
    formPrinter.m_topMargin = 0;
    formPrinter.m_bottomMargin = 0;
    formPrinter.m_leftMargin = 0;
    formPrinter.m_ownTables->CloseAll();
    OpenDbfTbls(formPrinter.m_ownerWindow, {TTableSpec(TableIdDRKGEG)}, true, *formPrinter.m_ownTables);
    formPrinter.ReadPrinterDefinition(formPrinter.m_ownTables->GetTable(TableIdDRKGEG), printerCode);
    formPrinter.m_output->Setup(formPrinter.m_ownerWindow, formPrinter.m_definition, formPrinter.m_definitionFound,
                                outputKind);
    formPrinter.m_cpi = formPrinter.m_output->Cpi;
    formPrinter.ApplyDefinitionMargins(outputKind);
    formPrinter.m_ownTables->CloseAll();
    return true;
}

TMeldSwitchBoxFrmlDrkr::TMeldSwitchBoxFrmlDrkr(QObject *ownerWindow) : TFrmlDrkr(ownerWindow) { }

bool TMeldSwitchBoxFrmlDrkr::SetupOutput(int outputKind, int printerColumn)
{
    TFrmlDrkr::SetupOutput(outputKind, printerColumn);
    // Field 15 of the definition asks for the message, so the base setup must have read it first.
    // m_asked limits it to once per object, however many layouts are opened.
    if (outputKind != 88 && outputKind != 1 && !m_asked && m_definition.Get(15) == QLatin1String("J")) {
        ShowMessageWindow(QStringLiteral("Druk op een Toets als de Printer-Switchbox goed staat."), -1);
        m_asked = true;
    }
    return true;
}

void TLayoDrkr::ComputePageMetrics()
{
    // A page of 11 inches with margins of 0.5 at top and bottom holds 60 lines at 6 per inch. Part
    // of a line is cut off.
    m_linesPerPage = int(std::trunc((m_output->PageHeight - m_topMargin - m_bottomMargin) * m_lpi));
    // Lines count from 0 and the larger footer reserves the space: with 60 lines and footers of 3
    // and 5, the last detail line is 54 and the footer has 55 to 59.
    m_lastDetailLine =
        m_linesPerPage - std::max(m_sections.Counts.Get(kSectionContinuationFooter),
                                  m_sections.Counts.Get(kSectionClosingFooter)) -
        1;
}

// ---- printing --------------------------------------------------------------------------

double TLayoDrkr::LineY(int line) const
{
    return m_topMargin + m_rowOffset + line / m_lpi;
}

void TLayoDrkr::PrintSectionLines(int section)
{
    const int start = m_sections.Starts.Get(section);
    const int count = m_sections.Counts.Get(section);
    for (int i = 0; i < count; ++i) {
        PrintLine(m_lines.value(start + i));
        // PrintLine may already have taken one off for a hidden line; this step then brings the
        // count back to where it was.
        ++m_currentLine;
    }
}

void TLayoDrkr::PrintSection(int section)
{
    if (section <= 0 || section > m_sections.SectionCount) {
        return;
    }
    // Evaluated before any page change, so the header or footer shows the values current at the
    // call.
    m_markers.EvaluateAll();
    // FinishDocument leaves m_pageHasOutput set, so a second document in the same job starts on a
    // fresh sheet, while the first one does not begin with an empty page.
    if (section == kSectionFirstHeader && m_pageHasOutput) {
        NewPage();
    }
    if (section == kSectionFirstHeader || section == kSectionFollowHeader) {
        m_xOffset = 0;
        m_yOffset = 0;
        m_currentLine = 0;
    }
    PrintSectionLines(section);
    if (section == kSectionContinuationFooter) {
        NewPage();
        m_xOffset = 0;
        m_yOffset = 0;
        m_currentLine = 0;
        // Raised after the footer is printed: the footer still carries the old page number and the
        // follow-on header the new one.
        ++m_pageNumber;
    } else if (section == kSectionClosingFooter) {
        m_xOffset = 0;
        m_yOffset = 0;
        m_currentLine = 0;
        // Back to 0, so the next detail starts a new document with the first header and page 1.
        m_pageNumber = 0;
    }
}

void TLayoDrkr::PrintDetail(int section)
{
    if (section > m_sections.SectionCount) {
        return;
    }
    // The first detail follows the first header without a test for room.
    if (m_pageNumber == 0) {
        m_pageNumber = 1;
        PrintSection(kSectionFirstHeader);
    } else if (m_lastDetailLine < m_sections.Counts.Get(section) + m_currentLine - 1) {
        // Moves the footer down to its reserved place, so it stands at the same height on a page
        // that is not full.
        if (m_currentLine <= m_lastDetailLine) {
            m_currentLine = m_lastDetailLine + 1;
        }
        PrintSection(kSectionContinuationFooter);
        PrintSection(kSectionFollowHeader);
    } else {
        // In the other two branches PrintSection evaluates the markers; without this the detail
        // would print the previous record's values.
        m_markers.EvaluateAll();
    }
    PrintSectionLines(section);
}

void TLayoDrkr::BreakPageBeforeNextDetail()
{
    // Marks the detail area as full without printing. The next PrintDetail with at least one line
    // then breaks the page itself, so no empty page follows if no detail comes.
    if (m_pageNumber > 0 && m_currentLine <= m_lastDetailLine) {
        m_currentLine = m_lastDetailLine + 1;
    }
}

void TLayoDrkr::FinishDocument(int closingSection, bool fillToFooter, bool aborted)
{
    if (aborted) {
        // An aborted document gets the ESC line one line below the current position, and neither
        // filling nor a closing section.
        m_output->TextOut(kEscLine, 0, m_leftMargin, LineY(m_currentLine + 1));
        m_pageHasOutput = true;
    } else if (m_pageNumber > 0) {
        if (fillToFooter && m_currentLine <= m_lastDetailLine) {
            m_currentLine = m_lastDetailLine + 1;
        }
        if (closingSection == kSectionFollowHeader) {
            // The follow-on header closing a group (a page per group): it
            // ends the page where the page ends, not over the page's head,
            // as PrintSection would put a header.
            m_markers.EvaluateAll();
            PrintSectionLines(closingSection);
        } else {
            // A closing section of 0 or beyond the layout's sections prints nothing, so a caller
            // can finish without a footer.
            PrintSection(closingSection);
        }
        m_pageHasOutput = true;
    }
    // The reset also covers closing sections that do not reset the state themselves, so the next
    // document starts at page 0 in each case.
    m_xOffset = 0;
    m_yOffset = 0;
    m_currentLine = 0;
    m_pageNumber = 0;
}

void TLayoDrkr::PrintLine(const QString &line)
{
    const bool kalvor = m_context.Dialect == TLayoutDialect::Kalvor32;
    // Anything beyond the limit is dropped before references are sought, so a reference cut off
    // there does not print.
    QString rest = line.left(kalvor ? kMaxKalvorLineLength : kMaxLineLength);
    const double y = LineY(m_currentLine);
    // x follows the layout's character columns, not the width of what is printed: at 10 cpi with a
    // left margin of 0.5, a reference at position 20 stands at 2.5 inches.
    double x = m_leftMargin + m_columnOffset;
    const double cell = 1.0 / m_cpi;
    // After a flowing reference the text goes on where the last output
    // ended, untrimmed, and so does the marker of a flowing reference next.
    bool flowing = false;
    for (;;) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (IsReferenceChar(rest[i])) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            break;
        }
        const int anchor = ReferenceAnchor(rest[at]);
        if (flowing) {
            const QString literal = rest.left(at);
            if (!literal.isEmpty()) {
                m_output->TextOut(literal, 0, m_output->RunningX, y + m_yOffset);
            }
        }
        // Text before a reference takes over that reference's anchor. Leading spaces can go
        // because the position is counted back from the reference, which x has reached below.
        const QString literal = flowing ? QString() : TrimLeftSpaces(rest.left(at));
        rest = rest.mid(at);
        x += double(at) * cell;
        if (kalvor && rest.size() > 1 && rest[1] == QChar(kFlowMark)) {
            const QString digits = rest.mid(2, 3);
            int digitCount = 0;
            while (digitCount < digits.size() && digits[digitCount].isDigit()) {
                ++digitCount;
            }
            if (!literal.isEmpty()) {
                const double length = double(literal.size()) * cell;
                // Gives TextOut the left edge, centre or right edge of the same cells. Three
                // characters at 10 cpi ending at 2.0 inches are placed at 1.7, 1.85 or 2.0.
                const double lx = anchor == 0 ? x - length : anchor == 2 ? x - length / 2 : x;
                m_output->TextOut(literal, anchor, lx + m_xOffset, y + m_yOffset);
            }
            if (TDrMrkr *marker = m_markers.Get(digits.left(digitCount).toInt() - 1)) {
                // Tells the output which marker the coming text belongs to, counted from 0; -1
                // means fixed text, so it must be put back after each Print.
                m_output->CurrentMarker = digits.left(digitCount).toInt() - 1;
                marker->Print(0, flowing ? m_output->RunningX : x + m_xOffset, y + m_yOffset);
                m_output->CurrentMarker = -1;
            }
            rest = rest.mid(2 + digitCount);
            // x goes on counting layout columns during flowing text, so an ordinary reference
            // later in the line returns to its own column.
            x += (2 + digitCount) * cell;
            flowing = true;
            continue;
        }
        flowing = false;
        if (!literal.isEmpty()) {
            const double length = double(literal.size()) * cell;
            const double lx = anchor == 0 ? x - length : anchor == 2 ? x - length / 2 : x;
            m_output->TextOut(literal, anchor, lx + m_xOffset, y + m_yOffset);
        }
        // At most three characters after the reference sign are read as the number; a result below
        // 1 falls through to the inline form or a bare sign.
        const int number = int(std::trunc(TextToFloat(rest.mid(1, 3))));
        if (number >= 1) {
            const int referenceLength = 1 + int(QString::number(number).size());
            int itemLength = referenceLength;
            if (TDrMrkr *marker = m_markers.Get(number - 1)) {
                // The value covers the layout characters under it. A reference of three characters
                // with a value of eight skips eight characters and eight cells, so text further on
                // keeps its column. Without a marker only the reference is skipped.
                itemLength = std::max(int(marker->Value.size()), referenceLength);
                m_output->CurrentMarker = number - 1;
                marker->Print(0, x + m_xOffset, y + m_yOffset);
                m_output->CurrentMarker = -1;
            }
            rest = rest.mid(itemLength);
            x += itemLength * cell;
            continue;
        }
        if (rest.mid(1, 1) == QLatin1String("I")) {
            const int inlineNumber = int(std::trunc(TextToFloat(rest.mid(2, 3))));
            if (inlineNumber >= 1) {
                // The inline form removes only the reference and moves x by the value's length, so
                // the following text closes up to it. A four-character reference with a value of
                // eight puts that text four cells right of its layout column.
                rest = rest.mid(2 + QString::number(inlineNumber).size());
                if (TDrMrkr *marker = m_markers.Get(inlineNumber - 1)) {
                    const int valueLength = int(marker->Value.size());
                    m_output->CurrentMarker = inlineNumber - 1;
                    marker->Print(0, x + m_xOffset, y + m_yOffset);
                    m_output->CurrentMarker = -1;
                    x += valueLength * cell;
                }
                continue;
            }
        }
        // A reference sign without a usable number prints nothing but still takes its one cell,
        // which also guarantees that the loop advances.
        rest = rest.mid(1);
        x += cell;
    }
    if (flowing) {
        if (!rest.isEmpty()) {
            m_output->TextOut(rest, 0, m_output->RunningX, y + m_yOffset);
        }
    } else if (!IsBlank(rest)) {
        // Leading spaces become distance instead of printed characters, so the text starts at its
        // layout column.
        const int spaces = LeadingSpaces(rest);
        m_output->TextOut(rest.mid(spaces), 0, x + spaces * cell + m_xOffset, y + m_yOffset);
    }
    // Level 2 makes the line take no height: the step back cancels the one in PrintSectionLines.
    // The level is cleared below for the next line.
    if (m_output->HideLevel == 2) {
        --m_currentLine;
    }
    m_output->HideLevel = 0;
}

bool TLayoDrkr::SendDocument(const QString &recipientName, const QString &address, const bool *abort, bool moveMark,
                             const QString &reserved, const QString &subject)
{
    (void)recipientName;
    (void)address;
    (void)abort;
    (void)reserved;
    (void)subject;
    // Sends nothing and returns false; the one effect is moving the script mark when asked.
    if (moveMark) {
        MarkScriptPosition();
    }
    return false;
}

void TLayoDrkr::ResetTotals()
{
    for (int i = 0; i < m_markers.Count(); ++i) {
        if (TDrMrkr *marker = m_markers.Get(i)) {
            marker->RunningTotal = 0;
        }
    }
}

bool TLayoDrkr::BeginDocument()
{
    const bool started = m_output->BeginDocument();
    // Only an output that really occupies the printer makes other objects wait. The claim is made
    // whatever the start returned.
    if (m_output->PrinterActive) {
        g_printerUser = this;
    }
    m_pageHasOutput = false;
    return started;
}

void TLayoDrkr::NewPage()
{
    m_output->NewPage();
    m_pageHasOutput = false;
}

void TLayoDrkr::EndDocument()
{
    m_output->EndDocument();
    // Each started document must come through here, or others keep waiting until this object is
    // destroyed.
    if (g_printerUser == this) {
        g_printerUser = nullptr;
    }
    m_pageHasOutput = false;
}

// ---- script ----------------------------------------------------------------------------

void TLayoDrkr::KeepScriptCopy()
{
    m_output->ScriptWanted = true;
}

void TLayoDrkr::MarkScriptPosition()
{
    m_output->ScriptFile().MarkPosition();
}

const QStringList &TLayoDrkr::GetScriptPages(bool moveMark)
{
    return m_output->ScriptFile().ExtractPages(moveMark);
}

QString TLayoDrkr::GetScriptFileName() const
{
    return m_output->ScriptFile().FileName();
}

void TLayoDrkr::ReplayScriptLine(const QString &line)
{
    // The page number leads the line. In four columns 0012 reads as 12 but its first three as 1,
    // which marks the old form; 012 followed by a space gives 12 both times and is the current
    // form.
    const int n4 = int(RoundToInteger(TextToFloat(line.left(4))));
    const int n3 = int(RoundToInteger(TextToFloat(line.left(3))));
    if (n4 <= 0) {
        ReplayArchiveCommand(line);
        return;
    }
    if (m_pageNumber == 0) {
        m_pageNumber = 1;
        PrintSection(kSectionFirstHeader);
    }
    // Three-digit page numbers start again after 999: at page 999 a line for page 1 differs by
    // 998, so counting restarts from 0 and the test below turns the page.
    if (n4 == n3 && m_pageNumber - n4 > 900) {
        m_pageNumber = 0;
    }
    // Turns one page per script line at most, even when the number jumps further.
    if (m_pageNumber < n4) {
        PrintSection(kSectionContinuationFooter);
        PrintSection(kSectionFollowHeader);
    }
    if (n4 != n3) {
        TAfdrukScriptFile::ReplayOldLine(line, *m_output);
    } else {
        TAfdrukScriptFile::ReplayLine(line, *m_output);
    }
}

void TLayoDrkr::ReplayArchiveCommand(const QString &line)
{
    const QString command = line.left(6);
    // After the six-character command come fields of seven characters: field 0 starts at position
    // 6, field 1 at 13. The text of the two text commands therefore starts at 20.
    auto field = [&line](int n) { return TextToFloat(line.mid(6 + 7 * n, 7)); };
    auto moveToLine = [this](double y) {
        const int target = int(RoundToInteger(y * m_lpi));
        if (target < m_currentLine) {
            NewPage();
        }
        m_currentLine = target;
    };
    if (command == QLatin1String("ATEKST") || command == QLatin1String("NTEKST")) {
        const double x = field(0);
        const double y = field(1);
        const QString text = line.mid(20);
        moveToLine(y);
        if (command == QLatin1String("ATEKST")) {
            m_output->TextOut(text, 0, x, y);
        } else {
            m_output->TextOutPlain(text, 1, x, y);
        }
    } else if (command == QLatin1String("FONTST")) {
        m_output->SelectFont(int(RoundToInteger(field(0))));
    } else if (command == QLatin1String("FONTGG")) {
        m_output->SelectFont(-1, line.mid(6));
    } else if (command == QLatin1String("LYN   ")) {
        moveToLine(field(1));
        // Hands a numbered line back to ReplayScriptLine. A value above 0.5 rounds to at least 1,
        // so that method does not send it here again and the two cannot call each other endlessly.
        m_output->DrawLine(field(0), field(1), field(2), field(3), field(4), 0, field(5));
    } else if (TextToFloat(line.left(4)) > 0.5) {
        ReplayScriptLine(line);
    }
}

QStringList TLayoDrkr::CheckDefinitions(const QString &definitionsText)
{
    const QStringList definitions = LayoutTextLines(definitionsText);
    std::vector<int> ids;
    for (int i = 0; i < int(definitions.size()); ++i) {
        MarkerDefinition definition;
        QString warning;
        // Only the tables that DBVELD definitions name are opened, each once; names without a
        // table id are passed over.
        if (ReadDefinitionLine(definitions[i], i + 1, definition, warning, m_context.Dialect) &&
            definition.Keyword == QLatin1String("DBVELD")) {
            const int id = TableIdOf(definition.Arg(1));
            if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    }
    TDbList tables;
    if (!ids.empty()) {
        std::vector<TTableSpec> specs(ids.begin(), ids.end());
        OpenDbfTbls(m_ownerWindow, specs, true, tables);
    }
    TDbList *jobTables = m_jobTables;
    // The check's tables stand in for the job's while the markers are built. Afterwards the
    // markers are empty, so a layout must be loaded again before this object prints.
    m_jobTables = &tables;
    BuildMarkers(definitionsText);
    const QStringList listing = ListMarkers();
    // The markers read the check's tables: they go before the tables do.
    m_markers.Clear();
    m_jobTables = jobTables;
    // BuildMarkers copied the temporary list into the context, so that copy must be restored too,
    // or it would point to a list that ends with this method.
    m_context.JobTables = jobTables;
    tables.CloseAll();
    return listing;
}

QStringList TLayoDrkr::ListMarkers() const
{
    QStringList listing;
    for (int i = 0; i < int(m_definitionLines.size()); ++i) {
        const QString &line = m_definitionLines[i];
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QString entry = PadLeft(QString::number(i + 1), 4, QLatin1Char(' '));
        // Each entry is a number of 4 characters, a name padded to 35 and a sample width. Question
        // marks replace the name when the line has no equals sign, and the width when the marker
        // is missing or a warning marker.
        entry += equals < 0 ? PadRight(QStringLiteral("???? ") + line, 35, QLatin1Char(' '))
                            : PadRight(line.left(equals), 35, QLatin1Char(' '));
        TDrMrkr *marker = m_markers.Get(i);
        if (marker == nullptr || dynamic_cast<TWrnMrkr *>(marker) != nullptr) {
            entry += QStringLiteral(" ????");
        } else {
            entry += QLatin1Char(' ') + PadLeft(QString::number(marker->SampleWidth(0)), 4, QLatin1Char(' '));
        }
        listing << entry;
    }
    return listing;
}

bool TLayoDrkr::PrepareFileColumns()
{
    if (IsBlank(m_output->ColumnFile().FileName())) {
        LayoutPrinterShowError(QStringLiteral("Geen Bestand opgegeven voor de Uitvoer"));
        return false;
    }
    // The grid must be set before the trial print below, which uses its offsets.
    PrepareGridForFile();
    const QStringList listing = ListMarkers();
    std::vector<int> widths;
    std::vector<int> codes;
    for (int i = 0; i < m_markers.Count(); ++i) {
        TDrMrkr *marker = m_markers.Get(i);
        widths.push_back(marker != nullptr ? marker->SampleWidth(0) : 0);
        int code = 0;
        if (marker != nullptr && marker->NumberForFile) {
            // Code 0 is text, 1 a number without fixed decimals, and otherwise decimals plus 2:
            // two decimals give 4 and none give 2.
            code = marker->Decimals >= 0 ? marker->Decimals + 2 : 1;
        }
        codes.push_back(code);
    }
    int first = m_sections.Starts.Get(FileDetailSection());
    int count = m_sections.Counts.Get(FileDetailSection());
    // A layout without a filled detail section is treated as one block of all its lines.
    if (count <= 0) {
        first = 0;
        count = int(m_lines.size());
    }
    // The detail block is printed once between begin and end of the column pass, with listing,
    // widths and number codes handed over first.
    m_output->BeginColumnPass(listing, widths, codes);
    m_markers.EvaluateAll();
    for (int i = first; i < first + count; ++i) {
        // Header lines are never printed, here neither.
        const QString line = TrimLeftSpaces(m_lines.value(i)).toUpper();
        const bool header = line.startsWith(QLatin1String("//KOP")) || line.startsWith(QLatin1String("//SLOT")) ||
                            line.startsWith(QLatin1String("//REGELS")) || line.startsWith(QLatin1String("//BODY")) ||
                            line.startsWith(QLatin1String("//BLOKBEGIN"));
        if (!header) {
            PrintLine(m_lines.value(i));
        }
    }
    m_output->EndColumnPass();
    // The trial print must leave nothing in the running totals, or the first real record would
    // start from them.
    ResetTotals();
    for (int s = 1; s <= m_sections.SectionCount; ++s) {
        const int start = m_sections.Starts.Get(s);
        // Sections outside the detail block are emptied, so page headers and footers do not end up
        // among the file's rows.
        if (m_sections.Counts.Get(s) > 0 && (start < first || start >= first + count)) {
            m_sections.Counts.Put(s, 0);
        }
    }
    // The footers may just have lost their lines, which moves the last detail line.
    ComputePageMetrics();
    return true;
}

void TLayoDrkr::SetPictureFrame(int picture, double x, double y, double width, double height)
{
    for (int i = 0; i < m_markers.Count(); ++i) {
        auto *drawing = dynamic_cast<TTknMrkr *>(m_markers.Get(i));
        if (drawing != nullptr && drawing->IsStretchedPicture() && drawing->PictureNumber() == picture) {
            // The frame is given from the sheet's corner and stored relative to the margins: 25.4
            // mm with a left margin of 0.25 inch becomes 0.75. The printer must therefore be set
            // up before this call.
            drawing->SetFrame(x / kLayoutPrinterMillimetresPerInch - m_leftMargin, y / kLayoutPrinterMillimetresPerInch - m_topMargin,
                              width / kLayoutPrinterMillimetresPerInch, height / kLayoutPrinterMillimetresPerInch);
            // Only the first stretched picture with this number is moved; if there is none, the
            // call has no effect.
            return;
        }
    }
}
