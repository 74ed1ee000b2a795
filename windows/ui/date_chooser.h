#pragma once

// The date chooser (TDtmrTbl): a small calendar window of weeks from which
// the user picks a date for a date field or cell. It is a read-only table
// browse (TAlgTbl) without a table: its twelve grid rows are weeks from
// Monday to Sunday, months apart by an empty row, generated from the key of
// the neighbouring row as the user scrolls (TCalendarGrid, windows/
// date_chooser.h), so the calendar has no end in either direction. The
// browse moves the current cell; the calendar makes the rows.
//
// It is opened by OpenCalendar as the requesting worker's Helper and reports
// the chosen date through the callback it was given, in the shape of
// ReceiveChoice (the calendar window, no table, the tag, the date text, an
// empty field text), in the form of the date text it was opened with
// ("dd-mm-yyyy" for 10 characters or more, else "dd-mm-yy"). Nothing is
// stored.
//
// Keys: arrows move (a week scrolls in at the top and the bottom; Left in
// insert mode and Right need overwrite mode or Ctrl), PageUp/PageDown page,
// Home/End go to the first and last row, Tab re-enters the cell, Enter, F7,
// the "Ok" button and a double click choose, Esc closes; Backspace, Delete
// and typed characters only beep.
//
// Window thread only.

#include "windows/date_chooser.h"
#include "windows/window_colours.h"
#include "windows/ui/table_browse.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;

// The requester's callback: sender window, table (none), tag, date text,
// field text (empty).
using TDateChosen = std::function<void(QObject *sender, TDbfTb *table, int tag, const QString &dateText,
                                       const QString &fieldText)>;

// The calendar's colours: CalendarColours, its own, and CalendarRowColours,
// the twelve visible rows (windows/window_colours.h).

class TDtmrTbl : public TAlgTbl {
    Q_OBJECT
public:
    // left and top in the owner's client area; requestingWindow becomes the
    // Maker that receives the date.
    TDtmrTbl(TAlgChldVen *owner, TDateChosen onDateChosen, const QString &dateText, int tag, const QString &caption,
             int colourScheme, int left, int top, QWidget *requestingWindow);

    TDateChosen OnDateChosen;
    int DateTag = 0;
    int DateWidth = 0;

    void RowColours(TTblRegel &row) override;
    void DeleteAll() override {}
    bool SaveAll() override { return true; }
    // Closes the window.
    void Cancel() override;
    // Chooses: the date of the current cell goes to the requester (the month
    // and week columns choose the row's Monday), then the window closes.
    void Save(int mode) override;
    void Delete() override {}
    // The next cell: the next day, Sunday going on at Monday of the next
    // row; always accepted.
    bool CellExit(int column, int row, int mode, int &nextColumn, int &nextRow) override;
    // Opens nothing.
    bool CellSearch(int column, int row, int mode) override;
    // A page of weeks; the current cell keeps its place on screen.
    bool PageScroll(int direction) override;
    // Row 1 (direction 1) or row 12; the column stays.
    bool JumpTo(int direction) override;
    // One week in at the top (1) or the bottom (2).
    void ScrollLine(int direction) override;
    bool EditorMouseDown(QMouseEvent *event) override;
    void EditorMouseUp() override;
    bool EditorKeyDown(QKeyEvent *event) override;

    // The weeks behind the grid rows: they are generated there and shown
    // here.
    const TCalendarGrid &Calendar() const { return m_calendar; }
    // The key of a visible row; none for a row that holds none.
    std::optional<TCalendarRowKey> RowKey(int row) const;
    // The date the current cell chooses; invalid without a row key.
    QDate CurrentDate() const;

protected:
    virtual bool DefineColumns();
    virtual void ClearSaveQuestion();
    virtual void FillCalendar();

private:
    // The calendar's rows into the grid's cells.
    void ShowCalendarRows();

    TCalendarGrid m_calendar;
};

// Opens the calendar for a worker at a screen point: a child window under
// the worker's owner that becomes the worker's Helper, captioned after the
// worker's window + " - Kalender". False when no window could be opened.
bool OpenCalendar(TAlgWrkr *worker, QPoint screenPoint, int tag, const QString &dateText, TDateChosen callback);
