/*
 * Shows a calendar in a table browse that has no table behind it. The constructor sets up the grid
 * and m_calendar generates the weeks; ShowCalendarRows copies them into the cells after the first
 * fill and after each scroll. The chosen date is not read from cell text but asked of m_calendar
 * by current column and row, so those two must stay in step with what is shown. Scrolling and
 * jumping follow one order: leave the cell, change the state, enter the cell again. Save reports
 * the date through the callback, Cancel just closes.
 */
#include "windows/ui/date_chooser.h"

#include "core/colour.h"
#include "core/globals.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The calendar's pictures: the month column right-aligned, the others as
// text, the placeholder read-only; no column takes input.
const std::array<QString, kCalendarColumnCount> kCalendarPictures = {
    QStringLiteral("Na"), QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"),
    QStringLiteral("A"),  QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"),
    QStringLiteral("A"),  QStringLiteral("A"), QStringLiteral("-")};

}  // namespace

TDtmrTbl::TDtmrTbl(TAlgChldVen *owner, TDateChosen onDateChosen, const QString &dateText, int tag,
                   const QString &caption, int colourScheme, int left, int top, QWidget *requestingWindow)
    : TAlgTbl(owner)
{
    // The date text goes in at index 1, where FillCalendar reads it back from KeyValues().
    const QStringList keyValues{QString(), dateText};
    DateTag = tag;
    // The length of the opening text is kept because Save formats the answer to the same width.
    DateWidth = int(dateText.size());
    OnDateChosen = std::move(onDateChosen);
    m_button1->setText(QStringLiteral("Ok"));

    bool ok = Initialise(requestingWindow, 0, TBrowseChosen(), keyValues, kCalendarRows, 0, 1, caption,
                         colourScheme);
    if (ok) {
        owner->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        owner->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        Colours = CalendarColours;
        ApplyColours(owner, ColourQuad{Colours.cells.background, Colours.cells.text, 0, 0});
        // The font has to be set before the metrics are taken, as row height and character widths
        // follow from it. A font height of 13 gives lround(18.5) = 19 before the correction is
        // added.
        owner->setFont(ToQFont(TFontDescription{QStringLiteral("MS Sans Serif"), 8, false, false}));
        const QFontMetrics metrics(owner->font());
        m_gridRowHeight = int(std::lround(1.5 * metrics.height() - 1)) + GridRowHeightCorrection;
        CharWidthN = metrics.horizontalAdvance(QLatin1Char('K'));
        CharWidthA = metrics.horizontalAdvance(QLatin1Char('B'));
        GridTop = 4;
        // DefineColumns is virtual, but during this constructor the call reaches the version of
        // this class, not an override in a derived one. The same holds for ClearSaveQuestion and
        // FillCalendar below.
        ok = DefineColumns() && ShowWindow(top, left);
    }
    // Returns before the grid is filled, so the steps below can count on a window that was shown.
    if (!ok) {
        Tables().CloseAll();
        owner->close();
        return;
    }
    // Every shown column fits; only the hidden key and placeholder columns
    // lie beyond them, and there is nothing to scroll to.
    Scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ClearSaveQuestion();
    // Comes before EnterCell because it sets the current row and column that are entered.
    FillCalendar();
    EnterCell();
}

bool TDtmrTbl::DefineColumns()
{
    // Field number 0 for every column: none is tied to a table field.
    ColumnCount = SetColumnFields(std::vector<int>(kCalendarColumnCount, 0));
    ShownColumns = kCalendarShownColumns;
    FixedColumns = kCalendarFixedColumns;
    TStrList none;
    MapColumns(kCalendarColumnCount, [](int) { return 1; }, none, none, none);
    for (int c = 0; c < kCalendarColumnCount; ++c) {
        Grid.SetColumnWidth(c, kCalendarWidths[std::size_t(c)]);
        Grid.SetColumnPicture(c, kCalendarPictures[std::size_t(c)]);
        Grid.SetColumnEditable(c, false);
        if (c < ShownColumns) {
            ColumnCaptions.Put(c, kCalendarHeaders[std::size_t(c)]);
        }
    }
    return true;
}

void TDtmrTbl::ClearSaveQuestion()
{
    SaveQuestion.clear();
}

void TDtmrTbl::FillCalendar()
{
    // Qt stacks override cursors, so this call needs the matching restore at the end; a return
    // added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rows are made here, not read from the stack files: those stay
    // empty.
    ClearBuffers();
    m_calendar.FillCalendar(KeyValues().Get(1));
    ShowCalendarRows();
    CurrentRow = m_calendar.CurrentRow();
    CurrentColumn = m_calendar.CurrentColumn();
    for (int r = 0; r < Grid.RowCount(); ++r) {
        GridRow(r)->ApplyColours();
    }
    QApplication::restoreOverrideCursor();
}

void TDtmrTbl::ShowCalendarRows()
{
    for (int r = 1; r <= kCalendarRows; ++r) {
        const TCalendarRow &row = m_calendar.Row(r);
        for (int c = 0; c < kCalendarColumnCount; ++c) {
            SetCell(c, r, row[std::size_t(c)]);
        }
    }
}

std::optional<TCalendarRowKey> TDtmrTbl::RowKey(int row) const
{
    return m_calendar.RowKey(row);
}

QDate TDtmrTbl::CurrentDate() const
{
    return m_calendar.DateOfCell(CurrentColumn, CurrentRow);
}

void TDtmrTbl::RowColours(TTblRegel &row)
{
    // The row number is taken from the first cell. A row without cells counts as 0 and gets the
    // colours of the area outside the visible rows.
    const TTblCell *first = row.Cells(0);
    const int r = first != nullptr ? first->Row : 0;
    const bool visible = r >= 1 && r <= VisibleRows;
    row.CellColour = visible ? CalendarRowColours.cells.background : Colours.cells.background;
    row.TextColour = visible ? CalendarRowColours.cells.text : Colours.cells.text;
    row.LineColour = Colours.cells.secondText;
    // Equal to the cell colour, so that no cell looks open for input.
    row.EditableColour = row.CellColour;
}

void TDtmrTbl::Cancel()
{
    LeaveCell();
    CloseWindow();
}

void TDtmrTbl::Save(int)
{
    LeaveCell();
    const QDate date = CurrentDate();
    // Without a callback, a requester or a valid date nothing is reported, yet the window still
    // closes. The callback runs before CloseWindow because it is handed this window as its sender.
    if (OnDateChosen && Maker && date.isValid()) {
        OnDateChosen(Venster.data(), nullptr, DateTag, CalendarDateText(date, DateWidth), QString());
    }
    Modified = false;
    CloseWindow();
}

// Works out the cell that follows: from Sunday in row 3 to Monday in row 4, and from the key
// column or beyond to the month column of the next row. The row is not limited here, so leaving
// Sunday in the last row answers kCalendarRows + 1.
bool TDtmrTbl::CellExit(int column, int row, int, int &nextColumn, int &nextRow)
{
    CellText = GetCell(column, row);
    nextColumn = column + 1;
    nextRow = row;
    if (column == kCalendarSundayColumn) {
        nextColumn = kCalendarMondayColumn;
        ++nextRow;
    } else if (column >= kCalendarKeyColumn) {
        nextColumn = kCalendarMonthColumn;
        ++nextRow;
    }
    return true;
}

bool TDtmrTbl::CellSearch(int column, int row, int)
{
    CellText = GetCell(column, row);
    return false;
}

void TDtmrTbl::ScrollLine(int direction)
{
    if (!EditorOpen()) {
        return;
    }
    // The cell is left before its text is replaced and entered again afterwards, so the editor
    // does not stay open on the old week. The current row number is unchanged and now stands for
    // the week that moved into it.
    LeaveCell();
    m_calendar.ScrollLine(direction);
    ShowCalendarRows();
    EnterCell();
}

bool TDtmrTbl::PageScroll(int direction)
{
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    // The next position is not used here; what remains of the call is the CellText it sets. The
    // current column and row therefore stay as they were while the weeks change beneath them.
    CellExit(CurrentColumn, CurrentRow, 2, nextColumn, nextRow);
    m_calendar.PageScroll(direction);
    ShowCalendarRows();
    EnterCell();
    return true;
}

bool TDtmrTbl::JumpTo(int direction)
{
    LeaveCell();
    int nextColumn = 0;
    int nextRow = 0;
    // CellExit in this class always accepts, so the beep is reached only through an override that
    // refuses. Any direction other than 1 goes to the last row.
    if (CellExit(CurrentColumn, CurrentRow, 2, nextColumn, nextRow)) {
        CurrentRow = direction == 1 ? 1 : kCalendarRows;
    } else {
        Beep();
    }
    EnterCell();
    return true;
}

bool TDtmrTbl::EditorMouseDown(QMouseEvent *event)
{
    if (!EditorOpen()) {
        return false;
    }
    // The right button is answered as handled, without any action.
    if (event->button() == Qt::RightButton) {
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick && event->button() == Qt::LeftButton) {
        Save(1);
        return true;
    }
    return false;
}

void TDtmrTbl::EditorMouseUp()
{
    StopAutoScroll();
    if (EditorOpen()) {
        RestoreCaret();
    }
}

bool TDtmrTbl::EditorKeyDown(QKeyEvent *event)
{
    StopAutoScroll();
    MutItem *editor = ActiveEditor();
    if (!EditorOpen() || editor == nullptr) {
        return false;
    }
    // Reduces a selection to a caret at its start before any key is looked at: with characters 2
    // to 5 selected the caret goes to 2. This also happens for keys that end up unhandled.
    const int start = editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    editor->deselect();
    editor->setCursorPosition(start);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The search key: there is nothing to search, the cell is entered
        // again.
        SearchKey();
        return true;
    case Qt::Key_Escape:
        Cancel();
        return true;
    case Qt::Key_F7:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Save(1);
        return true;
    case Qt::Key_Up:
        MoveCell(1);
        return true;
    case Qt::Key_Down:
        MoveCell(2);
        return true;
    case Qt::Key_Left:
        // In insert mode without Ctrl the key is still answered as handled, so neither the cell
        // nor the caret moves.
        if (!InsertMode || control) {
            MoveCell(3);
        }
        return true;
    case Qt::Key_Right:
        if (!InsertMode || control) {
            MoveCell(4);
        }
        return true;
    case Qt::Key_PageUp:
        PageScroll(1);
        return true;
    case Qt::Key_PageDown:
        PageScroll(2);
        return true;
    case Qt::Key_Home:
        JumpTo(1);
        return true;
    case Qt::Key_End:
        JumpTo(2);
        return true;
    case Qt::Key_Insert:
        ToggleInsertMode();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        Beep();
        return true;
    default:
        break;
    }
    // Keys such as Shift carry no text, so the empty test must precede at(0). Control characters
    // are not printable and fall through as unhandled.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        // No column takes input.
        Beep();
        return true;
    }
    return false;
}

bool OpenCalendar(TAlgWrkr *worker, QPoint screenPoint, int tag, const QString &dateText, TDateChosen callback)
{
    if (worker == nullptr || !worker->Venster) {
        return false;
    }
    try {
        QWidget *owner = worker->Eignr.data();
        const QPoint point = worker->OwnerClientPoint(screenPoint);
        const QString caption = worker->Venster->windowTitle() + QStringLiteral(" - Kalender");
        // The constructor may close its own window when setup fails, so the result is held in a
        // QPointer and checked before use. The callback has been moved away by then, even if this
        // function answers false.
        QPointer<TAlgChldVen> window(OpenWorkerWindow<TDtmrTbl>(owner, std::move(callback), dateText, tag, caption,
                                                                0, point.x(), point.y(), worker->Venster.data()));
        if (!window || !IsChildFormOf(owner, window.data())) {
            return false;
        }
        // Set only after the checks, so a failed attempt leaves the worker's earlier Helper in
        // place.
        worker->Helper = window;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
