#pragma once

// TAlgTbl: the worker of every classic browse window. It shows the rows of
// one dBASE table, or of a part of it, as a grid of cells and lets the user
// edit them: one shared editor lies over the current cell, the keys and the
// mouse move it, typed characters are checked by the column's picture, and
// saving, deleting and the closing questions report to the window that
// opened the browse. What needs no widget (columns, row store, row
// movements) is TTableBrowseModel (windows/table_browse_model.h), which this
// class is; this class adds the window.
//
// Building protocol of a descendant's constructor (after this constructor):
//   OpenTables; Initialise; its column definition (SetColumnFields, then
//   ShownColumns, FixedColumns, InitTblArrays, then adjustments such as
//   AddColumnButtons, ColumnWidthFactor, pictures); ShowWindow(top, left);
//   its heading texts; its loading of the rows, FillVisibleRows, EnterCell.
// When a step fails it closes the tables of its list and its window.
// TTableBrowse below does all of it for a plain table.
//
// Results: OnChosen(window, KeyValues, mode) while a Maker is set, mode 1
// saved by the user, 3 saved after a closing question, 2 deleted. Closing
// with changes asks "Wilt U " + SaveQuestion + " Bewaren ?": Yes saves and
// closes (the window stays only when the save is refused), No drops the
// changes, Esc keeps the window. The delete question answered No asks that
// question first too before the window closes.
//
// Ownership: the window (TAlgChldVen) owns the worker; the worker's work
// panel holds the grid's labels, the scroller and the editors, and the
// worker frees that panel when it goes, so no cell outlives its worker.
// Window thread only.

#include "windows/table_browse_model.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QEvent;
class QFrame;
class QKeyEvent;
class QMouseEvent;
class QTimer;
class QToolButton;
class MutItem;
class TLftRgtLabel;
class TTblItemButton;
class TTblLabel;
class TTblScroller;
class TKeyedTableRows;

class TRcSlTb;

// What a cell's search is opened with besides the table, the point, the
// start text and the tag: the field returned beside the key (0 none), the
// index to start on and the search switches ([0] edit, [1] delete, [2]
// selection keys, [3] search-key action, [4] start at the end).
struct TBrowseSearchArguments {
    int returnField = 0;
    int indexNr = 1;
    std::vector<quint16> switches;
};

// The maker's callback: the browse window, its key values, the mode.
using TBrowseChosen = std::function<void(QWidget *sender, const TStrList &keyValues, int mode)>;

class TAlgTbl : public TAlgWrkr, public TTableBrowseModel {
    Q_OBJECT

public:
    // The worker with its window controls and BuildWindow.
    explicit TAlgTbl(TAlgChldVen *owner);
    ~TAlgTbl() override;

    // ---- building ----
    // keyValues: as the maker gives them, item N key value N (item 0 unused).
    virtual bool Initialise(QWidget *maker, int tableId, TBrowseChosen onChosen, const QStringList &keyValues,
                            int visibleRows, int linesAboveGrid, quint16 kindWord, const QString &caption,
                            int colourScheme);
    // Reads the table's fields from the data dictionary into the maps and
    // the two lists (item f: description and picture of field f); false,
    // after its message, when the table is not open here, the dictionary has
    // no definition, or the user has no right on it. A right other than "W"
    // makes the browse read-only.
    bool InitTblArrays(int tableId, TStrList &descriptions, TStrList &pictures);
    // A column button for each field (on its first column), with its hint;
    // letter "Z" (or none) a search glyph.
    void AddColumnButtons(const std::vector<int> &fields, const QStringList &hints, const QString &letters);
    // The same button on one column (a column that shows no field of the
    // table): the search glyph, or the other glyph when search is false.
    void AddColumnButtonAt(int column, const QString &hint, bool search);
    virtual bool ShowWindow(int top, int left);

    // ---- cells and rows ----
    // Grid row 1..VisibleRows or the scratch row. The open editor's text
    // counts for the current cell.
    QString GetCell(int column, int row);
    void SetCell(int column, int row, const QString &text);
    double GetCellFloat(int column, int row);
    MutItem *ActiveEditor() const;
    bool EditorOpen() const { return m_editorOpen; }
    // True once the browse has asked its window to close (the close itself
    // follows when the event loop runs).
    bool CloseRequested() const { return m_closing; }
    // The table list the browse works on (the owner's for an embedded one).
    TDbList &BrowseTables() const { return m_browseTables != nullptr ? *m_browseTables : Tables(); }
    const TStrList &KeyValues() const { return m_keyValues != nullptr ? *m_keyValues : m_ownKeyValues; }
    // Takes a lock item for this window (a browse over rows that other
    // workstations may change); false, after its message, when held elsewhere.
    bool LockItem(const QString &item);
    // Search windows for a cell (search_worker.h, record_selection.h): the
    // window one text line below the screen point, with this worker as
    // maker; the choice comes back through ReceiveChoice with the tag (the
    // column to fill). True when the window opened and became the Helper.
    virtual bool OpenRecordSearch(int tableId, QPoint screenPoint, const TBrowseSearchArguments &arguments,
                                  const QString &startText, int tag);
    bool OpenFilteredRecordSearch(int tableId, QPoint screenPoint, const TBrowseSearchArguments &arguments,
                                  const QString &startText, int tag, const QString &filterValue, int filterField);
    // The filtered search with a lookup table linked through one link field.
    bool OpenFilteredRecordSearchPreset(int tableId, QPoint screenPoint, const TBrowseSearchArguments &arguments,
                                        const QString &startText, int tag, const QString &filterValue,
                                        int filterField, int linkedTableId, int linkField);
    // The selection windows over the selection table (none: the window makes
    // one, which the ReceiveChoice may take); a table that holds a selection
    // starts them on its first selected key, kept in SelectionKeyValues.
    bool OpenRecordSelector(int tableId, QPoint screenPoint, TRcSlTb *selectionTable,
                            const TBrowseSearchArguments &arguments, const QString &startText, int tag);
    bool OpenFilteredRecordSelector(int tableId, QPoint screenPoint, TRcSlTb *selectionTable,
                                    const TBrowseSearchArguments &arguments, const QString &startText, int tag,
                                    const QString &filterValue, int filterField);
    std::vector<QString> SelectionKeyValues;

    // ---- hooks for descendants ----
    virtual void RowColours(TTblRegel &row);
    virtual bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow);
    // How the framework leaves a cell: a number column holding a text that is
    // no number is refused with a message before CellExit sees it; otherwise
    // CellExit decides.
    bool ExitCell(int column, int row, int mode, int &nextColumn, int &nextRow);
    virtual bool CellSearch(int column, int row, int mode);
    virtual void SaveRow(int row, int fieldCount);
    virtual bool SaveAll();
    virtual void DeleteAll();
    virtual void HeaderChanged(quint16 kindWord, TDbfTb *record);
    void ReceiveChoice(QObject *sender, TDbfTb *table, int tag, const QString &keyText,
                       const QString &fieldText) override;

    // ---- input, navigation, saving ----
    virtual void EnterCell();
    virtual void LeaveCell();
    virtual void RestoreCaret();
    void ToggleInsertMode();
    void StoreEditorText();
    virtual bool KeyPress(QChar character);
    virtual bool NextCell();
    virtual bool SearchKey();
    virtual bool MoveCell(int direction);
    virtual void ScrollLine(int direction);
    virtual bool PageScroll(int direction);
    virtual bool JumpTo(int direction);
    void InsertRow();
    virtual void DittoFromAbove();
    bool NothingBelowRows() { return NothingBelow(); }
    virtual void Save(int mode);
    virtual void Delete();
    virtual void Cancel();
    virtual bool MayClose();

    // ---- events ----
    virtual bool EditorKeyDown(QKeyEvent *event);
    void EditorKeyUp();
    virtual bool EditorMouseDown(QMouseEvent *event);
    virtual void EditorMouseUp();
    void EditorMouseMove(QMouseEvent *event);
    virtual void CellClick(TTblLabel *cell);
    void CellMouseMove(TTblLabel *cell, QMouseEvent *event);
    void CellMouseUp();
    void ButtonMouseUp();
    virtual void FormResize();
    virtual void FormActivate();
    virtual void FormDeactivate();
    virtual bool FormCloseQuery();
    virtual void FormClose(TCloseAction &action);
    bool ClipboardCommand(int command, bool execute) override;
    void CloseHelper() override;
    void StartAutoScroll(int direction);
    void AutoScrollTimer();
    void StopAutoScroll();

    // ---- state and controls ----
    TBrowseChosen OnChosen;
    bool Dragging = false;
    bool DoubleClicked = false;
    int ScrollDirection = 0;
    int GridTop = 0;
    int CharWidthN = 0;
    int CharWidthA = 0;
    int HeadingIndent = 3;
    int GridRowHeight() const { return m_gridRowHeight; }
    TTblScroller *Scroller = nullptr;
    QWidget *ScrollContent = nullptr;
    TMutPanel *MainPanel() const { return m_mainPanel.data(); }
    QFrame *NavigationPanel() const { return m_navigationPanel.data(); }
    std::array<TLftRgtLabel *, 2> HeadingLabels{};
    QPushButton *SaveButton() const { return m_button1; }
    QPushButton *DeleteButton() const { return m_button2; }
    TTblLabel *Label(int column, int row) const;
    QTimer *ScrollTimer() const { return m_scrollTimer; }
    int LockWindowId() const { return m_lockWindowId; }

protected:
    // ownWindow false: a browse inside another worker's window (TTblCtrl),
    // which builds its controls itself and leaves the window's caption,
    // colour and font alone.
    TAlgTbl(TAlgChldVen *owner, bool ownWindow);
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void BuildWindow();
    virtual void WireEvents();
    bool CreateBufferFilesChecked();
    virtual bool BuildGrid();
    virtual void CreateRowsAndCells();
    bool CreateEditors();
    virtual void CreateFooterLabels();
    // Closes the window once the current event is done.
    void CloseWindow();
    // The steps of Save up to the report; true when saved and reported.
    bool SaveAndReport(int mode);
    // The closing question about unsaved changes; kChoiceSecond without any.
    int AskSaveQuestion(const QString &caption);
    void BuildNavigationButtons(QWidget *panel, int buttonSide);
    void Beep();

    QPointer<TMutPanel> m_mainPanel;
    QPointer<QFrame> m_navigationPanel;
    std::vector<QToolButton *> m_navigationButtons;
    std::vector<MutItem *> m_editors;
    std::vector<TTblItemButton *> m_columnButtons;
    TDbList *m_browseTables = nullptr;
    const TStrList *m_keyValues = nullptr;
    TStrList m_ownKeyValues;
    QTimer *m_scrollTimer = nullptr;
    MutItem *m_openEditor = nullptr;
    int m_openColumn = 0;
    int m_openRow = 0;
    int m_gridRowHeight = 0;
    int m_buttonSize = 0;
    int m_lockWindowId = 0;
    QStringList m_columnHints;
    bool m_editorOpen = false;
    bool m_numberRefused = false; // the last ExitCell refused a text that is no number
    bool m_closing = false;
    bool m_ownWindow = true;
};

// A browse of a plain table (TKeyedTableRows, table_browse_rows.h): the
// given fields as columns (every field when none are given), the records of
// index 1 whose key begins with the key values given (items 1.. up to the
// first blank one; none for the whole table), read only as they scroll into
// view. With key values it takes the lock item "<table>:<key>" first and
// does not open when another window holds it. Saving writes each row by its
// key and blanks the records whose rows were emptied or whose key changed.
//
// Building: the table is opened and the browse initialised; then the
// finishing step (FinishBuilding) defines the columns (DefineColumns), shows
// the window and loads the rows (LoadRows). The public constructor finishes
// at once, with this class's own steps. A descendant with its own
// DefineColumns or LoadRows builds through the deferring constructor:
// OpenWorkerWindow runs FinishBuilding once the whole object exists, so its
// versions run (a virtual call made in a base constructor would reach this
// class's). Such a descendant's constructor must not need the built window;
// what does goes into its own FinishBuilding, after this class's succeeded.
class TTableBrowse : public TAlgTbl {
    Q_OBJECT
public:
    TTableBrowse(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int colourScheme,
                 const QString &caption, quint16 kindWord, const QStringList &keyValues, TBrowseChosen onChosen,
                 const std::vector<int> &fields = {}, int visibleRows = 15);
    ~TTableBrowse() override;

    // Columns, window, heading and rows; false, with the tables and the
    // window closed, when a step failed. Runs once; later calls answer the
    // first one's result.
    virtual bool FinishBuilding();

    bool SaveAll() override;
    void SaveRow(int row, int fieldCount) override;
    void DeleteAll() override;
    TKeyedTableRows &Rows() const { return *m_rows; }

protected:
    struct TDeferBuilding {};
    // Opens and initialises only; the opener finishes (see above).
    TTableBrowse(TDeferBuilding, TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId,
                 int colourScheme, const QString &caption, quint16 kindWord, const QStringList &keyValues,
                 TBrowseChosen onChosen, const std::vector<int> &fields = {}, int visibleRows = 15);

    virtual bool DefineColumns(const std::vector<int> &fields);
    virtual bool LoadRows();

private:
    std::unique_ptr<TKeyedTableRows> m_rows;
    std::vector<int> m_fields;
    int m_top = 0;
    int m_left = 0;
    int m_tableId = 0;
    bool m_initialised = false;
    std::optional<bool> m_finished;
};
