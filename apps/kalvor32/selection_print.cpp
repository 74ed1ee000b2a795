/*
 * Prints lists and labels laid out by a selection definition. Both printers read the header's
 * pitch, the marker definitions and the layout text from SELDEF into members and then close it, so
 * printing needs only the result table. For a list the text is split into numbered sections: 1 is
 * the page header, 2 up to the number of levels are group headers, the next is the detail, and
 * from 12 on come the footers. PrintSelectionRecord compares each record's sort keys with those of
 * the one before to choose the sections, and FinishDocument prints the closing footers. A page
 * change is only requested at first and carried out when section 1 is printed.
 */
#include "apps/kalvor32/selection_print.h"

#include "apps/kalvor32/selection_definition.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Nine bodies take the sections 2 to 10 and their footers 12 to 20, so the two ranges do not meet.
constexpr int kMaxLevels = 9;
constexpr int kLastSection = 30;
const QString kEscLine = u"*********** ESC *********** ESC ***********"_s;

// A field beyond the table's last one reads as 0, which the callers treat like a blank field.
double NumberOf(TDbfTb &table, int field)
{
    return field <= table.FieldCount() ? TextToFloat(table.GetFieldText(field)) : 0;
}

void ShowHeaderMissing(const QString &code)
{
    Interaction().ShowOkBox(TOkBoxKind::Error, u"Selectie-Definitie "_s + code.trimmed() + u" Niet Gevonden"_s);
}

enum class TMarkerLine { None, Kop, Body, Slot };

// Only the beginning of the line counts, in either case and after leading blanks; whatever follows
// the marker word is ignored.
TMarkerLine MarkerLineKind(const QString &line)
{
    const QString text = TrimLeftSpaces(line).toUpper();
    if (text.startsWith(QLatin1String("//KOP")))
        return TMarkerLine::Kop;
    if (text.startsWith(QLatin1String("//BODY")) || text.startsWith(QLatin1String("//REGELS"))
        || text.startsWith(QLatin1String("//BLOKBEGIN")))
        return TMarkerLine::Body;
    if (text.startsWith(QLatin1String("//SLOT")))
        return TMarkerLine::Slot;
    return TMarkerLine::None;
}

// Opens SELDEF into the printer's own list and finds the header; the error
// box when it is gone.
TDbfTb *OpenHeader(QObject *owner, TDbList &own, const QString &code)
{
    // The list is emptied before opening and again when the header is missing. On success it stays
    // open, and the loader closes it after its last read.
    own.CloseAll();
    if (!OpenDbfTbls(owner, { TTableSpec(TableIdSELDEF) }, true, own))
        return nullptr;
    TDbfTb *seldef = own.GetTable(TableIdSELDEF);
    if (seldef == nullptr || !FindSelectionHeader(*seldef, code)) {
        ShowHeaderMissing(code);
        own.CloseAll();
        return nullptr;
    }
    return seldef;
}

// The header's printer and pitch: characters and lines per inch, 12 and 6
// when blank.
struct TSelectionPitch {
    QString printer;
    double cpi = 12.0;
    double lpi = 6.0;
};

TSelectionPitch ReadSelectionPitch(TDbfTb &seldef)
{
    TSelectionPitch pitch;
    pitch.printer = TrimRightSpaces(seldef.GetFieldText(kSelPrinter));
    // Zero, negative and tiny values count as blank and leave the default pitch.
    if (const double cpi = NumberOf(seldef, kSelCpi); cpi >= 0.01)
        pitch.cpi = cpi;
    if (const double lpi = NumberOf(seldef, kSelLpi); lpi >= 0.01)
        pitch.lpi = lpi;
    return pitch;
}

// The marker definitions of the code's "M" lines and the header's layout
// text; the header is current again afterwards.
struct TSelectionLayout {
    QString definitions;
    QStringList lines;
};

TSelectionLayout ReadSelectionLayout(TDbfTb &seldef, const QString &code, const std::vector<int> &lineColumns)
{
    TSelectionLayout layout;
    layout.definitions
        = SelectionDefinitionLines(seldef, code, lineColumns, TableNameOf(TableIdPlaceholder)).join(u"\r\n"_s);
    // Walking the "M" lines has moved the cursor; without this search the layout memo would be
    // read from another record.
    FindSelectionHeader(seldef, code);
    layout.lines = LayoutTextLines(LayoutFieldText(seldef, kSelLayout));
    return layout;
}

} // namespace

// The position in the list is the marker number, so line n must land at index n - 1. A column
// above 0 in lineColumns redirects marker n to that field of the result table; a line with no such
// column keeps its own definition.
QStringList SelectionDefinitionLines(TDbfTb &seldef, const QString &code, const std::vector<int> &lineColumns,
    const QString &resultName)
{
    QStringList lines;
    for (bool on = FirstSelectionLine(seldef, QLatin1Char('M'), code); on;
         seldef.Next(), on = OnSelectionLine(seldef, QLatin1Char('M'), code)) {
        const int n = seldef.GetFieldText(kSelLineNumber).trimmed().toInt();
        // Skips repeated numbers and those below 1, as the list already reaches that far. The
        // numbers 1, 2, 2 and 5 give five entries, the third and fourth being empty markers.
        if (n <= int(lines.size()))
            continue;
        while (int(lines.size()) < n - 1)
            lines << u"leeg=()"_s;
        const QString name = TrimRightSpaces(seldef.GetFieldText(kSelName));
        const QString text = seldef.GetFieldText(kSelText);
        const int column = n <= int(lineColumns.size()) ? lineColumns[std::size_t(n - 1)] : 0;
        if (column > 0 && !resultName.isEmpty()) {
            // The options after the table and field number stay: they
            // begin at the definition's first blank.
            const qsizetype blank = text.indexOf(QLatin1Char(' '));
            // Keeps the blank itself, so the options stay separated: with column 4 and the result
            // name "RES", "DBVELD,KLANT,3 S:=N" becomes "DBVELD,RES,4 S:=N".
            const QString rest = TrimRightSpaces(text.mid(blank < 0 ? 0 : blank, 80));
            lines << name + u"=DBVELD,"_s + resultName + u',' + QString::number(column)
                    + (blank < 0 ? QString() : rest);
        } else {
            lines << name + u'=' + TrimRightSpaces(text);
        }
    }
    return lines;
}

// One pass over the lines, where current is the section being filled and 0 means none. Lines
// before the first marker belong to no section and are not printed. The markers KOP, BODY, BODY,
// SLOT, SLOT open the sections 1, 2, 3, 13 and 12, which makes two levels.
TSelectionSections SplitSelectionSections(const QStringList &lines)
{
    TSelectionSections result;
    TLayoutSections &s = result.Sections;
    for (int i = 0; i <= kLastSection; ++i) {
        s.Starts.Put(i, 0);
        s.Counts.Put(i, 0);
    }
    s.SectionCount = kLastSection;
    int current = 0;
    int bodies = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
        const TMarkerLine kind = MarkerLineKind(lines[i]);
        if (kind == TMarkerLine::None) {
            if (current > 0)
                s.Counts.Put(current, s.Counts.Get(current) + 1);
            continue;
        }
        int next = 0;
        if (kind == TMarkerLine::Kop) {
            next = 1;
        } else if (kind == TMarkerLine::Body) {
            // A body beyond the ninth gets section 0, so its lines are dropped.
            if (bodies < kMaxLevels) {
                ++bodies;
                next = bodies + 1;
            }
        } else if (current >= 2 && current <= 12) {
            // The first footer after a body belongs to that body, ten sections higher; each
            // further one closes the next group outward, one section lower. A footer with no body
            // before it stays at 0.
            next = current + 10;
        } else if (current >= 13) {
            next = current - 1;
        }
        current = next > kLastSection ? 0 : next;
        if (current > 0) {
            // The start is the index of the line after the marker. A section opened a second time
            // replaces the first, as its count begins again at 0.
            s.Starts.Put(current, i + 1);
            s.Counts.Put(current, 0);
        }
    }
    // A layout without a body still counts as one level, so the detail section is 2 even when it
    // is empty.
    result.Levels = std::max(bodies, 1);
    // All footers together are kept free at the bottom of the page, since the closing of the
    // document prints every one of them.
    for (int section = 12; section <= result.Levels + 11; ++section)
        result.ReservedLines += s.Counts.Get(section);
    return result;
}

// ---- the list ----------------------------------------------------------------------

TSFrmDrkr::TSFrmDrkr(QObject *ownerWindow)
    : TFrmlDrkr(ownerWindow)
{
    SetDialect(TLayoutDialect::Kalvor32);
}

bool TSFrmDrkr::OpenSelectionLayout(const QString &code, int outputKind, bool &busy,
    const std::vector<int> &lineColumns, TDbList *tables)
{
    // Kept in the member because LoadOpenedLayout takes the columns from there; its own parameters
    // do not carry them.
    m_lineColumns = lineColumns;
    return OpenLayout(code, QString(), busy, tables, outputKind);
}

bool TSFrmDrkr::LoadOpenedLayout(const QString &code, const QString &)
{
    return LoadSelectionLayout(code, m_lineColumns);
}

// Fills pitch, markers, lines, sections and groups from the definition. False means that SELDEF
// could not be opened or the header is gone, and the members then keep their earlier values, apart
// from the columns.
bool TSFrmDrkr::LoadSelectionLayout(const QString &code, const std::vector<int> &lineColumns)
{
    m_lineColumns = lineColumns;
    TDbfTb *seldef = OpenHeader(m_ownerWindow, *m_ownTables, code);
    if (seldef == nullptr)
        return false;
    const TSelectionPitch pitch = ReadSelectionPitch(*seldef);
    m_explicitPrinterCode = pitch.printer;
    m_printerColumn = 101;
    m_cpi = pitch.cpi;
    m_lpi = pitch.lpi;
    m_output->Cpi = m_cpi;
    m_output->Lpi = m_lpi;
    TSelectionLayout layout = ReadSelectionLayout(*seldef, code, lineColumns);
    m_markers.Clear();
    BuildMarkers(layout.definitions);
    m_lines = std::move(layout.lines);
    const TSelectionSections split = SplitSelectionSections(m_lines);
    m_sections = split.Sections;
    m_levels = split.Levels;
    m_reservedLines = split.ReservedLines;
    // The groups: the result table's sort key fields, flags from the "S"
    // lines by their position among them.
    m_keyFields.clear();
    m_breakFlags.clear();
    m_lastValues.clear();
    // Without an active result table there are no key fields, and the list prints without group
    // changes.
    if (m_jobTables != nullptr) {
        if (TDbfTb *result = m_jobTables->GetTable(TableIdPlaceholder); result != nullptr && result->Active()) {
            TIndexScope index(*result, 1);
            const TKeyFields &keys = result->KeyMap();
            for (int k = 1; k <= KeyPartCount(keys) && result->IndexCount() > 0; ++k)
                m_keyFields.push_back(keys[std::size_t(k)]);
        }
    }
    // All flags start as false, so a key without an "S" line never asks for a new page, and
    // surplus "S" lines are ignored. Three keys with the lines "N" and "J" give false, true,
    // false.
    m_breakFlags.assign(m_keyFields.size(), false);
    m_lastValues.resize(qsizetype(m_keyFields.size()));
    std::size_t i = 0;
    for (bool on = FirstSelectionLine(*seldef, QLatin1Char('S'), code); on && i < m_keyFields.size();
         seldef->Next(), on = OnSelectionLine(*seldef, QLatin1Char('S'), code), ++i)
        m_breakFlags[i] = seldef->GetFieldText(kSelPageBreak).trimmed() == QLatin1String("J");
    m_ownTables->CloseAll();
    return true;
}

void TSFrmDrkr::ResetAfterOpen()
{
    ComputePageMetrics();
    // The lines usable before the footers: 66 lines on a page with 6 reserved leave 59.
    m_usableLines = m_linesPerPage - m_reservedLines - 1;
    m_xOffset = 0;
    m_yOffset = 0;
    m_currentLine = 0;
    m_pageNumber = 0;
    // Zero here makes PrintSelectionRecord treat the next record as the first of a document.
    m_pagesBegun = 0;
    m_newPageRequested = false;
    m_pageUsed = false;
}

void TSFrmDrkr::PrintSelectionSection(int section)
{
    if (section < 0 || section > kLastSection)
        return;
    // The markers take their values now, so the result table must already stand on the record this
    // section is about.
    m_markers.EvaluateAll();
    // Only the page header carries out a requested page change, so footers printed after the
    // request still land on the old page. A page on which nothing was printed is used again
    // instead of being followed by a new one.
    if (section == 1 && m_newPageRequested) {
        if (m_pageUsed)
            NewPage();
        m_pageUsed = false;
        m_currentLine = 0;
        m_newPageRequested = false;
    }
    if (m_sections.Counts.Get(section) > 0)
        m_pageUsed = true;
    PrintSectionLines(section);
}

// The variable first is the number of leading sections that need no reprint: 0 prints from the
// page header on, levels prints the detail alone. The table must stand on the record to print and
// is back on it at the end.
void TSFrmDrkr::PrintSelectionRecord(TDbfTb &resultTable)
{
    const int levels = m_levels;
    const int keys = int(m_keyFields.size());
    int first = 0;
    int headerLines = 0;
    if (m_pagesBegun == 0) {
        for (int k = 0; k < keys; ++k)
            m_lastValues[k] = resultTable.GetFieldPadded(m_keyFields[std::size_t(k)]);
    } else {
        first = levels;
        // Runs from the innermost key outward, so first ends at the outermost change. With three
        // levels, a change in the first key gives 1: the footers 14 and 13, then the headers 2 and
        // 3 and the detail 4. A change in the second key alone gives 2: footer 14, header 3 and
        // the detail.
        for (int k = keys - 1; k >= 0; --k) {
            const QString value = resultTable.GetFieldPadded(m_keyFields[std::size_t(k)]);
            if (value == m_lastValues[k])
                continue;
            m_lastValues[k] = value;
            if (m_breakFlags[std::size_t(k)])
                m_newPageRequested = true;
            first = k + 1;
        }
        if (first < levels) {
            // The footers close the group of the record before: their
            // markers read that record, not the one that starts the next
            // group.
            resultTable.Prior();
            for (int section = levels + 11; section >= first + 12; --section)
                PrintSelectionSection(section);
            resultTable.Next();
            for (int section = first + 1; section <= levels; ++section)
                headerLines += m_sections.Counts.Get(section);
        }
    }
    const int detailLines = m_sections.Counts.Get(levels + 1);
    if (m_pagesBegun > 0
        && (m_usableLines < detailLines + headerLines + m_currentLine - 1 || m_newPageRequested)) {
        m_newPageRequested = true;
        ++m_pagesBegun;
        ++m_pageNumber;
        // A new page repeats the page header and all group headers, even when no key has changed.
        first = 0;
    }
    if (m_pagesBegun == 0) {
        m_pagesBegun = 1;
        m_pageNumber = 1;
    }
    for (int section = first + 1; section <= levels; ++section)
        PrintSelectionSection(section);
    PrintSelectionSection(levels + 1);
}

// An aborted run gets only the ESC line below the last printed one, without footers. Otherwise the
// footers run from the innermost level to section 12, which PrintSelectionRecord does not print. A
// document without records prints nothing.
void TSFrmDrkr::FinishDocument(int, bool fillToFooter, bool aborted)
{
    if (aborted) {
        m_output->TextOut(kEscLine, 0, m_leftMargin, LineY(m_currentLine + 1));
        m_pageHasOutput = true;
    } else if (m_pagesBegun > 0) {
        // Moves down to the end of the usable lines so that the footers stand at the bottom of the
        // page; a position already past it stays.
        if (fillToFooter && m_currentLine < m_usableLines)
            m_currentLine = m_usableLines;
        for (int section = m_levels + 11; section >= 12; --section)
            PrintSelectionSection(section);
    }
    m_currentLine = 0;
    m_pagesBegun = 0;
    m_pageNumber = 0;
    // A following document thus starts on a new page, once its page header is printed.
    m_newPageRequested = true;
}

// ---- labels and the export ---------------------------------------------------------

TSEtiDrkr::TSEtiDrkr(QObject *ownerWindow)
    : TEtikDrkr(ownerWindow)
{
    SetDialect(TLayoutDialect::Kalvor32);
}

bool TSEtiDrkr::OpenSelectionLabels(const QString &code, int outputKind, bool &busy,
    const std::vector<int> &lineColumns, TDbList *tables)
{
    m_lineColumns = lineColumns;
    return OpenLayout(code, QString(), busy, tables, outputKind);
}

bool TSEtiDrkr::LoadOpenedLayout(const QString &code, const QString &)
{
    return LoadSelectionLabelLayout(code, m_lineColumns);
}

bool TSEtiDrkr::LoadSelectionLabelLayout(const QString &code, const std::vector<int> &lineColumns)
{
    m_lineColumns = lineColumns;
    TDbfTb *seldef = OpenHeader(m_ownerWindow, *m_ownTables, code);
    if (seldef == nullptr)
        return false;
    // For these two output kinds the grid is reduced to one row, one label across and no left
    // offset, whatever the header says.
    const bool file = m_outputKind == 5 || m_outputKind == 6;
    const TSelectionPitch pitch = ReadSelectionPitch(*seldef);
    m_explicitPrinterCode = pitch.printer;
    m_printerColumn = file ? 1 : 101;
    m_cpi = pitch.cpi;
    m_lpi = pitch.lpi;
    m_output->Cpi = m_cpi;
    m_output->Lpi = m_lpi;
    double height = NumberOf(*seldef, kSelLabelHeight);
    double width = NumberOf(*seldef, kSelLabelWidth);
    int across = int(std::trunc(NumberOf(*seldef, kSelAcross)));
    // A label run on screen and an export place one label across.
    if (m_outputKind < 2 || file || across < 1)
        across = 1;
    const double left = file ? 0 : NumberOf(*seldef, kSelLeftOffset);
    SetLabelGrid(height, width, left, file ? 1 : int(std::trunc(NumberOf(*seldef, kSelRows))), across);
    TSelectionLayout layout = ReadSelectionLayout(*seldef, code, lineColumns);
    m_markers.Clear();
    BuildMarkers(layout.definitions);
    m_lines = std::move(layout.lines);
    // The whole text is one label.
    for (int s = 0; s <= 5; ++s) {
        m_sections.Starts.Put(s, 0);
        m_sections.Counts.Put(s, 0);
    }
    m_sections.SectionCount = 1;
    m_sections.Starts.Put(kSectionFirstHeader, 0);
    // The text is not split here as it is for a list, so all of its lines count as label lines,
    // from the first one on.
    m_sections.Counts.Put(kSectionFirstHeader, int(m_lines.size()));
    m_ownTables->CloseAll();
    return true;
}

// Widths and names run in parallel, one entry of each per column. Both are emptied first, so false
// leaves no entries of an earlier call.
bool TSEtiDrkr::ReadExportColumns(std::vector<int> &widths, QStringList &names) const
{
    widths.clear();
    names.clear();
    for (const TFileColumn &column : const_cast<TSEtiDrkr *>(this)->Output().ColumnFile().Columns()) {
        widths.push_back(column.Width);
        names << column.Name;
    }
    return !names.isEmpty();
}
