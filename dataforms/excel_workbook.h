#pragma once

// The workbooks of the Excel exporters: the cells and top borders a report
// sets, written either as a new workbook (libxlsxwriter) with one sheet
// "Tabel", or into a template workbook (.xlsx), whose sheet "Tabel" is
// filled in place: the cells keep their formatting, every other cell,
// sheet, formula and style stays as the template has it, and the formulas
// are recalculated when the workbook is opened.
//
// Rows and columns count from 1, as in a spreadsheet (row 2, column 1 is
// cell A2). A text that is a plain decimal number ("12", "-3.5", "0,25") is
// written as a number, as a spreadsheet takes such a typed text; every
// other text stays text, also one that begins with "=" (a report's data
// never becomes a formula).
//
// Files are written beside the target as "<target>.part" and then moved
// into place, so a failed write leaves no half workbook under the name.
// Failures raise std::runtime_error with a Dutch text.

#include <QString>

#include <map>
#include <utility>
#include <vector>

struct TWorkbookTopBorder {
    int FirstColumn = 0;
    int LastColumn = 0;
    int Row = 0;
};

struct TWorkbookContent {
    // (row, column) -> text.
    std::map<std::pair<int, int>, QString> Cells;
    std::vector<TWorkbookTopBorder> TopBorders;
    // The sheet to write; blank means kWorkbookSheetName ("Tabel").
    QString SheetName;
    // A template without a sheet of that name has its first sheet filled
    // (as a workbook opened in a spreadsheet program is written on the
    // sheet it opens with) instead of being copied as it is.
    bool FirstSheetWhenMissing = false;
    // (row, column) -> font size in points, for new workbooks; a template's
    // cells keep the template's own formatting.
    std::map<std::pair<int, int>, double> FontSizes;

    // Ignored unless row and column are 1 or above.
    void SetCell(int row, int column, const QString &text);
    // Ignored unless the columns form a range and the row is 1 or above.
    void AddTopBorder(int firstColumn, int lastColumn, int row);
};

// "A" -> 1, "Z" -> 26, "AA" -> 27 (case ignored); 0 for anything that is no
// column name of a sheet (at most "XFD", 16384).
int WorkbookColumnNumber(const QString &letters);
QString WorkbookColumnLetters(int column);

// The name a workbook is written under: ".xls" becomes ".xlsx", a name
// without either gets ".xlsx".
QString WorkbookFileName(const QString &fileName);

// The sheet the exporters fill.
inline constexpr const char *kWorkbookSheetName = "Tabel";

enum class TWorkbookTemplateState {
    // An .xlsx workbook with a sheet "Tabel".
    Usable,
    // An .xlsx workbook without such a sheet.
    NoSheet,
    // Not readable as an .xlsx workbook.
    Unreadable,
};
TWorkbookTemplateState CheckWorkbookTemplate(const QString &templateFile, QString *reason = nullptr);

// The sheet name the content asks for ("Tabel" when blank).
QString WorkbookSheetName(const TWorkbookContent &content);

// A new workbook with the content's sheet ("Tabel" unless named).
void WriteNewWorkbook(const QString &targetFile, const TWorkbookContent &content);
// The template's copy with its sheet "Tabel" (or the content's sheet)
// filled; a template without that sheet is copied as it is, unless the
// content asks for the first sheet then.
void FillWorkbookTemplate(const QString &templateFile, const QString &targetFile, const TWorkbookContent &content);
