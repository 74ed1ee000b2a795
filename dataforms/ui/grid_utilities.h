#pragma once

// The routines the data windows call on their grid views: which grid has
// the focus, column filters (the value toggle, the like prompt, the filter
// drop-down), a refresh that keeps the user's place, copying a view to the
// clipboard, exporting a grid to a workbook, and the process-wide text
// search over a view's cells (TcxGridViewSearch).
//
// Texts under the section "_QGRID". Routines that find no focused grid,
// column or row do nothing.
//
// Workbooks: the file is written as .xlsx (libxlsxwriter), with the name
// given and the extension ".xlsx" in place of ".xls"; without a name, the
// temporary folder and the program's name. A file there already that cannot
// be removed (open elsewhere, a folder of that name, no rights) raises
// std::runtime_error with the reason, a line break and "Sluit Excel en
// probeer nogmaals." and nothing is written.
//
// Window thread only.

#include "dataforms/grid_filter.h"

#include <QString>
#include <QVariant>

class TcxCustomPivotGrid;
class TcxGridDBTableView;

// The pivot grid that has the focus (or holds the focused control); none
// else.
TcxCustomPivotGrid *FocusedPivotGrid();
// The grid view that has the focus, or whose cell editor has it; none else.
TcxGridDBTableView *FindFocusedGrid();
// True when the focus is in the view or in an editor inside it.
bool GridIsFocused(const TcxGridDBTableView *view);

void ToggleValueFilter(TcxGridDBTableView *view);
// A drop-down of the focused column's values under its header; the chosen
// value filters the column, "(Alle)" removes its filter.
void ShowColumnFilterPopup(TcxGridDBTableView *view);
void RefreshGridView(TcxGridDBTableView *view, bool force, bool duringSearch);
// Every row of the focused grid (not only the selection), visible columns
// in their order, tab between cells; without a focused grid the focused
// pivot grid copies what it shows; nothing without either.
void CopyActiveViewToClipboard();
// Asks for a term on the focused column ("Ingave zoekterm") and filters on
// it as "like" with a trailing "%"; an empty answer, a bare "%" or a
// cancelled box removes the column's filter.
void PromptLikeFilter(TcxGridDBTableView *view);
void SetColumnFilter(TcxGridDBTableView *view, const QString &fieldName, const QVariant &value,
                     TcxFilterOperatorKind kind);
// Writes the grid's rows (as filtered, visible columns in their order, the
// captions as header row) to the workbook; `open` opens it afterwards.
// Returns the file written.
QString ExportGridToExcelFile(TcxGridDBTableView *view, bool open, const QString &fileName);

// How the like prompt asks; tests replace it. Answers the text, or the
// default when cancelled.
using TInputQuery = std::function<QString(const QString &caption, const QString &prompt, const QString &defaultText)>;
void SetInputQuery(TInputQuery query);

class TcxGridViewSearch {
public:
    // 0 peek, 1 make when missing, 2 forget; any other request throws
    // std::invalid_argument("Illegal request <n> in AccessInstance").
    static TcxGridViewSearch *AccessInstance(int request);

    TcxGridDBTableView *View = nullptr;
    QString SearchText;
    int LastRow = -1;
    // A search was started and not cancelled ("Zoek verder" is possible).
    bool Active = false;

    // A new search from the focused row, which counts itself.
    bool Search(const QString &text);
    // The next hit after the last one.
    bool SearchNext();
    // The view row of the next hit (its row and column become the focused
    // ones); -1 when none.
    int FindNextRow();

private:
    bool Go(bool includeStartRow);
    bool m_includeStart = false;
};

TcxGridViewSearch *GridViewSearch();
