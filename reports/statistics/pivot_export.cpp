/*
 * Turns a pivot into workbook content and writes it to a file: PivotWorkbookContent fills cells
 * from a fully expanded copy of the grid, and ExportPivotToWorkbook returns the name
 * WorkbookFileName made of the chosen one.
 */
#include "reports/statistics/pivot_export.h"

#include "dataforms/excel_workbook.h"
#include "reports/statistics/pivot_model.h"

#include <cmath>

TWorkbookContent PivotWorkbookContent(const TPivotModel &model)
{
    const TPivotGridCopy grid = ExpandedPivotGrid(model);
    TWorkbookContent content;
    for (std::size_t r = 0; r < grid.cells.size(); ++r) {
        for (std::size_t c = 0; c < grid.cells[r].size(); ++c) {
            // NaN marks a cell without a sum: headers take their text there, and blanks stay
            // unwritten.
            const double value = grid.values[r][c];
            // The sum itself, not its rounded text: the sheet keeps every
            // decimal the figures have.
            const QString text = std::isnan(value) ? grid.cells[r][c] : QString::number(value, 'g', 15);
            if (!text.isEmpty())
                content.SetCell(int(r) + 1, int(c) + 1, text);
        }
    }
    return content;
}

QString ExportPivotToWorkbook(const TPivotModel &model, const QString &fileName)
{
    const QString target = WorkbookFileName(fileName);
    WriteNewWorkbook(target, PivotWorkbookContent(model));
    return target;
}
