#pragma once

// TInvisibleBzgWindow: the window side of the invisible busy task
// (TInvisibleBzg, core/invisible_busy_task.h). It is the busy worker of a
// job's TAlgChldVen for a job that runs with a window of its own (the
// day-statement comparison, a job a user starts), on the busy window base
// TAlgBzg: kinds 1 to 10 keep the window hidden, kinds 11 to 20 show it with
// "Bezig met " and the message and the turning mill (the base getting kind -
// 10). The log lines go to the task's hidden log (stamped with the
// workstation number, date and time) and to its log file; the window never
// shows them, so AddLogLines answers 0 and ReportMessage shows or logs what
// needs the user.
//
// Placement: the window is as wide as its message text, centred where it
// stood over the maker when the maker is another window (else on the
// screen), and kept inside it; ShowLog sizes the window for a log of that
// many characters and lines but leaves the log controls hidden; HideLog
// gives the window its size back.
//
// Keys: Esc closes the job's window when a cancel flag was given (and is
// swallowed either way), Enter while the Ok button shows lets a waiting job
// go on. Closing: the close lock of the task keeps the window open; else the
// log is written when asked for, the job's cancel flag is set when the maker
// is a worker's window, and the maker is forgotten.
//
// The window shows no Esc button; a shown kind takes the keys when Start
// shows it. Window thread only; the cancel flag must outlive the window.

#include "core/invisible_busy_task.h"
#include "windows/ui/busy_workers.h"

#include <QPointer>

// No Q_OBJECT: it adds no signals or properties to TAlgBzg's.
class TInvisibleBzgWindow : public TAlgBzg, public TBusyWorkerLog {
public:
    // kind 1..10 hidden, 11..20 shown; top as TAlgBzg's.
    TInvisibleBzgWindow(TAlgChldVen *owner, QWidget *maker, int top, const QString &message, int kind,
                        bool *cancelFlag = nullptr);
    ~TInvisibleBzgWindow() override;

    int Kind() const { return m_kind; }
    bool IsShown() const { return m_kind > 10; }
    // The hidden log, its overflow and its file.
    TInvisibleBzg &Task() { return m_task; }
    const TInvisibleBzg &Task() const { return m_task; }

    // Places and sizes the window for the message; shows it only for a
    // shown kind.
    void Start(const QString &message) override;
    // Room for a log of `characters` by `lines`; the log stays hidden.
    virtual void ShowLog(int characters, int lines);
    // The size before ShowLog again, and Start with the message.
    virtual void HideLog();
    bool LogAreaSized() const { return m_logSized; }
    // ReportMessage's route: into the hidden log; 0.
    int AddLogLines(const QStringList &lines, int lastIndex, int severity) override;

    void SetLogFile(const QString &fileName, bool writeOnClose) { m_task.SetLogFile(fileName, writeOnClose); }
    // Start with "Schrijven naar Log-Bestand", then the task writes its log
    // (TInvisibleBzg::WriteLogFile).
    bool WriteLogFile(const QString &fileName, bool clearAfterwards);

    virtual void OkClick();
    virtual bool FormCloseQuery();

protected:
    virtual void WireEvents();
    bool KeyControlKeyDown(QKeyEvent *event) override;

private:
    // The window the placement is measured in: the maker when it is another
    // window; none for the screen.
    QWidget *PlacementWindow() const;

    TInvisibleBzg m_task;
    int m_kind = 1;
    bool m_hasCancelFlag = false;
    bool m_logSized = false;
    int m_heightBeforeLog = 0;
};

// Opens a job window with a TInvisibleBzgWindow worker under owner, or
// none when it could not be built.
QPointer<TAlgChldVen> OpenInvisibleBusyWindow(QWidget *owner, QWidget *maker, int top, const QString &message,
                                              int kind, bool *cancelFlag = nullptr);
