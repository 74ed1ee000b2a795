#pragma once

// The spreadsheet export of a pivot: the grid with every group expanded
// (whatever the user collapsed on screen), without the fields' headers, on
// the sheet "Tabel" of a new workbook. Sums are written as numbers, group
// values and captions as texts (a value that reads as a number, such as a
// week, as a number).
//
// The workbook is written under WorkbookFileName of the chosen name (".xls"
// becomes ".xlsx") beside a temporary file and moved into place, so a failed
// export leaves no half workbook and an old file under the name stays as it
// was. Failures raise std::runtime_error with a Dutch text.

#include <QString>

class TPivotModel;
struct TWorkbookContent;

TWorkbookContent PivotWorkbookContent(const TPivotModel &model);
// Writes the workbook; answers the name it was written under.
QString ExportPivotToWorkbook(const TPivotModel &model, const QString &fileName);
