#pragma once

// The date chooser (TDtmrTbl): a small calendar window of weeks from which
// the user picks a date for a date field or cell. It is opened by
// OpenCalendar as the requesting worker's Helper and reports the chosen
// date through the callback it was given, in the shape of ReceiveChoice
// (the calendar window, no table, the tag, the date text, an empty field
// text), in the form of the date text it was opened with ("dd-mm-yyyy" for
// 10 characters or more, else "dd-mm-yy").
//
// The weeks come from TCalendarGrid (windows/date_chooser.h); the window
// shows its twelve rows and nine shown columns in a read-only grid and
// passes the keys on: arrows move (scrolling a week at the top and bottom),
// PageUp/PageDown page, Home/End go to the first and last row, Enter, F7, the
// "Ok" button and a double click choose, Esc closes; typing only beeps.
//
// Window thread only.

#include "windows/date_chooser.h"
#include "windows/ui/worker.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QPushButton;
class QTableWidget;

// The requester's callback: sender window, table (none), tag, date text,
// field text (empty).
using TDateChosen = std::function<void(QObject *sender, TDbfTb *table, int tag, const QString &dateText,
                                       const QString &fieldText)>;

class TDtmrTbl : public TAlgWrkr {
    Q_OBJECT
public:
    // left and top in the owner's client area; requestingWindow becomes the
    // Maker that receives the date.
    TDtmrTbl(TAlgChldVen *owner, TDateChosen onDateChosen, const QString &dateText, int tag, const QString &caption,
             int colourScheme, int left, int top, QWidget *requestingWindow);

    // The date of the current cell goes to the requester; the window closes.
    virtual void Save();
    // Closes without a choice.
    virtual void Cancel();
    // The calendar's keys; true when handled (every key is).
    virtual bool EditorKeyDown(QKeyEvent *event);

    const TCalendarGrid &Grid() const { return m_grid; }
    QTableWidget *Table() const { return m_table; }
    QPushButton *OkButton() const { return m_okButton; }
    int DateTag() const { return m_dateTag; }
    int DateWidth() const { return m_dateWidth; }
    bool InsertMode() const { return m_insertMode; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void DefineColumns();
    virtual void FillCalendar();
    // Shows the rows of the grid and its current cell.
    void ShowRows();

private:
    TCalendarGrid m_grid;
    TDateChosen m_onDateChosen;
    QString m_startText;
    QTableWidget *m_table = nullptr;
    QPushButton *m_okButton = nullptr;
    int m_dateTag = 0;
    int m_dateWidth = 0;
    bool m_insertMode = false;
};

// Opens the calendar for a worker at a screen point: a child window under
// the worker's owner that becomes the worker's Helper, captioned after the
// worker's window + " - Kalender". False when no window could be opened.
bool OpenCalendar(TAlgWrkr *worker, QPoint screenPoint, int tag, const QString &dateText, TDateChosen callback);
