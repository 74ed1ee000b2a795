#pragma once

// TSpcTbl: Kalvor32's free-field table grid, a worker that shows a dBASE
// table of any structure as lines of cells in its child window: the leading
// columns frozen while the others scroll sideways (TSTblScroller with its
// split strip TSTblOverlap), a search field for the current index, buttons to
// switch index and to move, and one floating editor over the current cell
// that takes input by the column's picture.
//
// The lines, columns and moves are TFreeGridLines (apps/kalvor32/
// table_grid_lines.h), which the descendant hands in with its own storing
// (LeaveCell) and columns (DefineColumns). This class adds the widgets, the
// keys, the mouse, the auto-scroll timer and the closing questions, which go
// through the message service.
//
// Building: the descendant's constructor calls Initialise, opens its table,
// DefineColumns, BuildWindow, then shows the lines. A step that fails closes
// the window. Window thread only; the window owns the worker.

#include "apps/kalvor32/table_grid_lines.h"
#include "windows/table_browse_model.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/worker.h"

#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;
class TSpcTbl;

// The program's drag cursor "DRGRND", drawn here in the place of the
// resource it was.
QCursor DrgrndCursor();
// The cursors a program registers by number at start-up (Kalvor32 puts
// "DRGRND" at kDragCursorNumber); an unregistered number gives the fallback.
inline constexpr int kDragCursorNumber = 11;
void RegisterProgramCursor(int number, const QCursor &cursor);
QCursor ProgramCursor(int number, const QCursor &fallback);

// The split strip: enabled, the horizontal-split cursor, the program's drag
// cursor (kDragCursorNumber) while dragged; dropping it moves the split.
class TSTblOverlap : public TOverlap {
    Q_OBJECT
public:
    TSTblOverlap(QWidget *panel, std::function<void(int x)> onDrop);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void(int x)> m_onDrop;
    bool m_dragging = false;
};

// The scrolling columns: horizontal scroll bar only, no border; the split
// strip and two line strips show at LeftWhenOverlapped while scrolled more
// than 2 pixels.
class TSTblScroller : public QScrollArea {
    Q_OBJECT
public:
    TSTblScroller(QWidget *panel, std::function<void(int x)> onDrop);
    TSTblOverlap *Overlap() const { return m_overlap; }
    THorzStrp *TopStrip() const { return m_top; }
    THorzStrp *BottomStrip() const { return m_bottom; }
    // Places the scroller and its strips for the current scroll position.
    void UpdateSplit();
    int OverlapHeight = 0;
    int LeftWhenOverlapped = 20;
    int LeftWhenPlain = 20;
    int Top = 0;
    int Width = 0;

private:
    TSTblOverlap *m_overlap = nullptr;
    THorzStrp *m_top = nullptr;
    THorzStrp *m_bottom = nullptr;
};

// The caller's completion callback: the window, the result code (1 saved,
// 2 deleted).
using TSpcTblDone = std::function<void(QWidget *window, int code)>;

class TSpcTbl : public TAlgWrkr {
    Q_OBJECT

public:
    TSpcTbl(TAlgChldVen *owner, std::unique_ptr<TFreeGridLines> lines);
    ~TSpcTbl() override;

    TFreeGridLines &Lines() const { return *m_lines; }

    // kind: 1 "Bewaar", 2 "Verwijder", 3 both.
    void Initialise(QWidget *maker, int tableId, TSpcTblDone onDone, int visibleRows, int headerRows, int kind,
        const QString &caption, int colourScheme);
    // Lays out the cells, the editors and the header labels and sizes the
    // window within the main window; false when the grid has no columns.
    virtual bool BuildWindow(int left, int top);
    virtual void ShowHeader() { }
    virtual void DeleteRecord() { }
    virtual void SaveRecord();
    // Tab (2), double click (2), menu and index search (10); false: nothing.
    virtual bool CellAction(int column, int row, int code);
    // The first Esc goes to the search field, a second one closes.
    virtual void EscapePressed();
    void SaveAndClose(int code);
    void DeleteAndClose();
    virtual bool MayClose();
    // Shows the editor over the current cell with the cell's text.
    void ShowEditor();
    // The editor's text into its cell (no storing).
    void TakeEditorText();
    // Moves the split so that the frozen part ends at the first column
    // boundary at or after x (grid coordinates).
    void DropSplit(int x);

    // ---- for the descendant and the tests ----
    QLineEdit *Editor() const { return m_editor; }
    QLineEdit *SearchField() const { return m_search; }
    bool SearchActive() const { return m_searchActive; }
    TSTblScroller *Scroller() const { return m_scroller; }
    QLabel *CellLabel(int column, int row) const;
    TLftRgtLabel *HeaderLabel(int n) const { return m_headers[std::size_t(n)]; }
    QPushButton *SaveButton() const { return m_saveButton; }
    QPushButton *DeleteButton() const { return m_deleteButton; }
    QPushButton *PreviousIndexButton() const { return m_previousIndex; }
    QPushButton *NextIndexButton() const { return m_nextIndex; }
    QWidget *IndexPanel() const { return m_indexPanel; }
    int HeaderRows() const { return m_headerRows; }
    int CharWidthB() const { return m_widthB; }
    int CharWidthK() const { return m_widthK; }
    int GridRowHeight() const { return m_gridRowHeight; }
    int ColumnPixelWidth(int column) const;
    // Whether the window's close was asked for.
    bool CloseRequested() const { return m_closeRequested; }
    // The window's id in the lock table, made on first use; its items are
    // released when the window closes.
    int LockWindowId();
    // The colour set of the window's colour scheme: the normal one for
    // scheme 0, the alternative one otherwise.
    const TBrowseColours &Colours() const { return m_colours; }
    // Activation shows the button bar and the current column's hint, then
    // runs the activation hook; deactivation stops the auto-scroll, hides
    // the bar and clears the status line.
    virtual void FormActivate();
    virtual void FormDeactivate();
    // Lays the cells out again after the columns changed (index switch).
    void RelayoutColumns();
    // Redraws every cell from the lines.
    void RedrawCells();
    // The key handling of the editor and the search field (also the tests).
    bool HandleEditorKey(QKeyEvent *event);
    bool HandleSearchKey(QKeyEvent *event);

    // Runs a step of the window; a table error (a record held by another
    // workstation past the waiting time, a damaged file) is reported and the
    // window stays as it was: an exception never reaches the event loop.
    bool Guarded(const std::function<bool()> &step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RequestClose();
    bool FormCloseQuery();
    // Releases every lock item of the window.
    virtual void ReleaseLocksOnClose();
    // Activated again: the window last opened from this one (a search, a
    // picture, a dialog) is closed.
    virtual void ActivationHook();
    TSpcTblDone m_onDone;
    int m_kindButtons = 0;

private:
    bool FilterEvent(QObject *watched, QEvent *event);
    void BuildControls();
    void CreateCells();
    void LayoutCells();
    void PlaceEditor();
    void AfterMove(bool moved);
    // With the left button held: the current line and column follow the
    // pointer; above or below the lines it scrolls.
    void FollowPointer(QPoint global);
    void StartAutoScroll(int direction);
    void StopAutoScroll();
    void AutoScrollStep();
    void ActivateSearch();
    void LeaveSearch();
    // A mouse release on any button of the window: the search field is
    // emptied and, when the button had the focus, the editor comes back.
    void ButtonReleased(QAbstractButton *button);
    void WatchButtons();

    std::unique_ptr<TFreeGridLines> m_lines;
    int m_headerRows = 3;
    int m_widthB = 8;
    int m_widthK = 8;
    int m_gridRowHeight = 16;
    int m_colourScheme = 0;
    TBrowseColours m_colours;
    int m_lockWindowId = 0;
    bool m_searchActive = false;
    bool m_closeRequested = false;
    bool m_escOnce = false;
    int m_gridTop = 0;
    int m_frozenWidth = 0;

    QWidget *m_frozen = nullptr;
    QWidget *m_scrolled = nullptr;
    TSTblScroller *m_scroller = nullptr;
    QLineEdit *m_editor = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_indexPanel = nullptr;
    QPushButton *m_previousIndex = nullptr;
    QPushButton *m_nextIndex = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QWidget *m_navPanel = nullptr;
    std::vector<TLftRgtLabel *> m_headers;
    // Cells by (row, column), rows 0 to VisibleRows + 1.
    std::vector<std::vector<QLabel *>> m_cells;
    QTimer *m_autoScroll = nullptr;
    int m_autoDirection = 0;
    int m_autoInterval = 200;
};
