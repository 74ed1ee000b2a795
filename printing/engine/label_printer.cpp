/*
 * Prints labels in a grid of columns and rows, where each label is one section of a loaded layout.
 * The grid is read from the label table or set directly in millimetres, and kept in inches for
 * positioning. Printing moves a column offset along the row and a row offset down the page, and
 * starts a new page when the rows are used up. These offsets and counters live in the object, so a
 * following print call goes on at the next free label until the document is finished or the grid
 * is reset. Page number 0 means that no label has been printed yet.
 */
#include "printing/engine/label_printer.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/table_list.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr double kMillimetresPerInch = 25.4;
// A continuous sheet: no detail limit.
constexpr int kNoLastDetailLine = 999;

// A field the table does not have reads as 0.
double FieldNumber(TDbfTb &table, int field)
{
    return field <= table.FieldCount() ? TextToFloat(table.GetFieldText(field)) : 0;
}

}  // namespace

TEtikDrkr::TEtikDrkr(QObject *ownerWindow) : TLayoDrkr(ownerWindow) { }

bool TEtikDrkr::LoadLabelLayout(const QString &labelCode, const QString &layoutCode)
{
    // Tables left from an earlier load are closed first; the end of the method closes them again,
    // whether or not the label was found.
    m_ownTables->CloseAll();
    if (!OpenDbfTbls(m_ownerWindow, {TTableSpec(TableIdETIKS)}, true, *m_ownTables)) {
        return false;
    }
    TDbfTb *table = m_ownTables->GetTable(TableIdETIKS);
    bool ok = false;
    if (table == nullptr) {
        ok = false;
    } else if (table->FieldCount() < kEtiksFieldCount) {
        Interaction().ShowOkBox(TOkBoxKind::Error,
                                QStringLiteral("Etiket ") + labelCode + QStringLiteral(" heeft Oude Bestandsopbouw"));
    } else if (!FindLayoutRecord(*table, labelCode, layoutCode)) {
        Interaction().ShowOkBox(TOkBoxKind::Error, QStringLiteral("Etiket ") + labelCode +
                                                       QStringLiteral(" met LayOutcode ") + layoutCode +
                                                       QStringLiteral(" Niet Gevonden"));
    } else {
        // Kalvor32 prints a label as raw text when its table has field 14
        // and it holds "J", under the document name of field 3.
        m_rawDocumentName.clear();
        // The field count is tested before field 14 is read, because a shorter table has no such
        // field.
        if (m_context.Dialect == TLayoutDialect::Kalvor32 && table->FieldCount() >= 14 &&
            TrimRightSpaces(table->GetFieldText(14)) == QLatin1String("J")) {
            m_rawDocumentName = TrimRightSpaces(table->GetFieldText(3));
            if (m_rawDocumentName.isEmpty()) {
                m_rawDocumentName = labelCode;
            }
        }
        m_labelHeight = FieldNumber(*table, kEtiksLabelHeight);
        m_firstColumnOffset = FieldNumber(*table, kEtiksFirstColumnOffset);
        m_labelWidth = FieldNumber(*table, kEtiksLabelWidth);
        // Fractions are cut off. A result of 0 rows leaves the number to ComputePageMetrics, which
        // derives it from the page height.
        m_rowsPerPage = int(std::trunc(FieldNumber(*table, kEtiksRowsPerPage)));
        m_labelsAcross = int(std::trunc(FieldNumber(*table, kEtiksLabelsAcross)));
        // Sizes are stored in millimetres but positions are in inches: a label of 50.8 mm gives a
        // step of 2.
        m_rowStep = m_labelHeight / kMillimetresPerInch;
        m_columnStep = m_labelWidth / kMillimetresPerInch;
        m_firstColumnX = m_firstColumnOffset / kMillimetresPerInch;
        ok = LoadFromRecord(*table, labelCode, layoutCode, kEtiksPrinterColumn, kEtiksCpi, kEtiksLpi,
                            kEtiksDefinitions, kEtiksLines, QStringLiteral("Etiket"));
        if (ok) {
            // A label needs no header line: section 1 starts at the first
            // line and runs to the first block, or holds every line.
            m_sections.Starts.Put(kSectionFirstHeader, 0);
            if (m_sections.SectionCount <= 5) {
                m_sections.SectionCount = 1;
                m_sections.Counts.Put(kSectionFirstHeader, int(m_lines.size()));
            } else {
                int firstBlock = int(m_lines.size());
                for (int i = 0; i < m_lines.size(); ++i) {
                    if (TrimLeftSpaces(m_lines[i]).startsWith(QLatin1String("//BLOKBEGIN"))) {
                        firstBlock = i;
                        break;
                    }
                }
                m_sections.Counts.Put(kSectionFirstHeader, firstBlock);
            }
        }
    }
    m_ownTables->CloseAll();
    return ok;
}

// Sets the same grid and derived steps as LoadLabelLayout, without reading a table. The counters
// of a run in progress are left alone.
void TEtikDrkr::SetLabelGrid(double heightMm, double widthMm, double firstColumnMm, int rowsPerPage, int labelsAcross)
{
    m_labelHeight = heightMm;
    m_labelWidth = widthMm;
    m_firstColumnOffset = firstColumnMm;
    m_rowsPerPage = rowsPerPage;
    m_labelsAcross = labelsAcross;
    m_rowStep = m_labelHeight / kMillimetresPerInch;
    m_columnStep = m_labelWidth / kMillimetresPerInch;
    m_firstColumnX = m_firstColumnOffset / kMillimetresPerInch;
}

void TEtikDrkr::ResetLabelGrid()
{
    ComputePageMetrics();
    m_lastDetailLine = kNoLastDetailLine;
    m_rowOffset = 0;
    m_columnOffset = 0;
    m_xOffset = 0;
    m_yOffset = 0;
    m_labelsInRow = 0;
    m_rowsPrinted = 0;
    m_currentLine = 0;
    // Makes the next label take the first-page branch of PrintLabelSection, which also sets the
    // column offset to the first column.
    m_pageNumber = 0;
}

bool TEtikDrkr::LoadOpenedLayout(const QString &code, const QString &layoutCode)
{
    return LoadLabelLayout(code, layoutCode);
}

void TEtikDrkr::ResetAfterOpen()
{
    ResetLabelGrid();
}

void TEtikDrkr::PrepareGridForFile()
{
    // Every label a page of its own.
    m_labelsAcross = 1;
    // With one row of one label the page is full after each label, so PrintLabelSection calls
    // NewPage before the next one.
    m_rowsPerPage = 1;
    m_firstColumnX = 0;
}

void TEtikDrkr::ComputePageMetrics()
{
    TLayoDrkr::ComputePageMetrics();
    // Kalvor32 takes a label lower than 1.27 mm for a continuous roll.
    const double lowest = m_context.Dialect == TLayoutDialect::Kalvor32 ? 0.05 : 0.01;
    // A row count that is already known is kept, including one worked out here earlier, so a later
    // change of page height or margins does not alter it. A usable height of 11 inches with a row
    // step of 1.1 gives 10 rows. With a row step at or below the limit the count stays 0 and the
    // sheet is treated as continuous.
    if (m_rowsPerPage <= 0 && m_rowStep > lowest) {
        m_rowsPerPage =
            int(RoundToInteger((m_output->PageHeight - m_topMargin - m_bottomMargin) / m_rowStep));
    }
}

void TEtikDrkr::PrintLabels(int count)
{
    PrintLabelSection(count, kSectionFirstHeader);
}

void TEtikDrkr::PrintLabelSection(int count, int section)
{
    if (section <= 0 || section > m_sections.SectionCount) {
        return;
    }
    // On a page already begun, the markers are evaluated once for the whole run, so its labels
    // share their values until a new page evaluates them again. The first page does this itself
    // further down.
    if (m_pageNumber > 0) {
        m_markers.EvaluateAll();
    }
    for (int label = 0; label < count; ++label) {
        m_xOffset = 0;
        m_yOffset = 0;
        if (m_pageNumber == 0) {
            // Output already on the page pushes the first label to a new one.
            if (m_pageHasOutput) {
                NewPage();
            }
            m_pageNumber = 1;
            m_currentLine = 0;
            m_rowOffset = 0;
            m_columnOffset = m_firstColumnX;
            m_labelsInRow = 0;
            m_rowsPrinted = 0;
            m_markers.EvaluateAll();
        } else if (m_rowsPerPage > 0) {
            // m_rowsPrinted rises only when a row is complete, so a page change here never splits
            // a row and m_labelsInRow is already 0.
            if (m_rowsPrinted >= m_rowsPerPage) {
                NewPage();
                ++m_pageNumber;
                m_currentLine = 0;
                m_rowOffset = 0;
                m_columnOffset = m_firstColumnX;
                m_rowsPrinted = 0;
                m_markers.EvaluateAll();
            }
        } else if (m_lastDetailLine < kNoLastDetailLine &&
                   m_lastDetailLine < m_sections.Counts.Get(section) + m_currentLine - 1) {
            NewPage();
            ++m_pageNumber;
            m_currentLine = 0;
            m_rowOffset = 0;
            m_columnOffset = m_firstColumnX;
            m_markers.EvaluateAll();
        }
        const int rememberedLine = m_currentLine;
        PrintSectionLines(section);
        ++m_labelsInRow;
        // With 3 labels across, the first two move one column to the right and go back to the line
        // where they began, so the neighbour starts at the same height. The third closes the row.
        if (m_labelsInRow < m_labelsAcross) {
            m_currentLine = rememberedLine;
            m_columnOffset += m_columnStep;
        } else {
            // The row offset now carries the height, so the line count starts again from 0.
            m_currentLine = 0;
            m_rowOffset += m_rowStep;
            m_columnOffset = m_firstColumnX;
            if (m_rowsPerPage > 0) {
                ++m_rowsPrinted;
            }
            // A row left unfinished at the end of a call keeps its count, so the next call fills
            // the remaining columns.
            m_labelsInRow = 0;
        }
    }
}

// Ends the run and clears the position, but leaves the grid sizes and rows per page for the next
// document. An aborted run gets a visible mark one line below the current line instead of the line
// feed.
void TEtikDrkr::FinishDocument(int linesToFeed, bool fillToFooter, bool aborted)
{
    (void)fillToFooter;
    if (aborted) {
        m_output->TextOut(QStringLiteral("*********** ESC *********** ESC ***********"), 0, m_leftMargin,
                          LineY(m_currentLine + 1));
    } else if (m_pageNumber > 0 && linesToFeed > 0) {
        // The single space puts output on the line to be reached; nothing is fed when no label was
        // printed.
        m_output->TextOut(QStringLiteral(" "), 0, m_leftMargin, LineY(m_currentLine + linesToFeed));
    }
    m_labelsInRow = 0;
    m_rowsPrinted = 0;
    m_rowOffset = 0;
    m_columnOffset = 0;
    m_xOffset = 0;
    m_yOffset = 0;
    m_currentLine = 0;
    m_pageNumber = 0;
    // On a continuous roll Kalvor32 goes on without a new page after a run.
    m_pageHasOutput = m_context.Dialect != TLayoutDialect::Kalvor32 || m_rowsPerPage > 0 ||
                      m_lastDetailLine < kNoLastDetailLine;
}
