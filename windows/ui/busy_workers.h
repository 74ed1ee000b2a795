#pragma once

// The busy and progress windows of long jobs: TAlgBzg (the busy state with a
// turning mill and an optional level bar on the button bar, or a plain text
// state) and TBzgBzg (adds the Esc button that sets the job's cancel flag,
// the Ok button, and the log with time-stamped lines that can hold the job
// until the user presses Ok). Both are workers of an ordinary TAlgChldVen
// that stays a top-most normal window, never an MDI child.
//
// The job runs on the window thread inside its own code. It keeps the
// interface alive through StepBusyWindow, StepBusyLevel and BusyWindowLog
// (or the worker's own TurnMill, StepLevel and AddLogLines), which let
// pending events run; those are the moments the user's Esc, close or Ok
// reach the window, so the job checks its cancel flag right after them.
// Closing the window sets the flag; the window then frees itself, so a job
// keeps its busy window in a QPointer and the free routines take one.
//
// TBusyWindowInteraction is the interaction service of a program with a
// screen that shows its progress in this window instead of a standard
// progress dialog: a job written against the progress service
// (core/interaction.h) runs unchanged with it, with the log-file service of
// an unattended run, and with the scripted service of the tests.
//
// The logic lives in windows/busy_log.h, busy_state.h, busy_layout.h and
// busy_choice.h. Window thread only.

#include "core/globals.h"
#include "core/invisible_busy_task.h"
#include "core/ui/qt_interaction.h"
#include "windows/busy_choice.h"
#include "windows/busy_layout.h"
#include "windows/busy_log.h"
#include "windows/busy_state.h"
#include "windows/ui/worker.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The turning mill: 16 frames of a windmill, drawn in the panel's colour,
// right-aligned on its parent, twice as wide as a frame is high.
class TMlnPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMlnPanel(QWidget *parent);
    // TurnMill's counter; true when the next frame shows.
    bool Turn(double amount);
    int Frame() const { return m_counter.Frame(); }
    int FrameSize() const;
    // Back to the right end of the parent.
    void Align();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TMillCounter m_counter;
};

// The level bar between the Esc button and the mill.
class TNivoPanel : public QWidget {
    Q_OBJECT
public:
    explicit TNivoPanel(QWidget *parent);
    void Start(const TLevelBarGeometry &geometry);
    void SetStepsDone(double steps);
    double StepsDone() const { return m_stepsDone; }
    const TLevelBarGeometry &Geometry() const { return m_geometry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TLevelBarGeometry m_geometry;
    double m_stepsDone = 0;
};

class TAlgBzg : public TAlgWrkr {
    Q_OBJECT
public:
    // Top: a top in the owner's client area, negative for the window's
    // current top. The maker's window (when it is a widget) is the one the
    // busy window centres over.
    TAlgBzg(TAlgChldVen *owner, QWidget *maker, int top, quint16 kind);
    ~TAlgBzg() override;

    // Gives the focus back to the control whose keys Esc and Enter go to.
    virtual void KeepFocus(QObject *sender);
    // Sets the closing mark and closes the window.
    virtual void Close();
    // The busy state: "Bezig met " + message (". . ." for none), the busy
    // colours and the mill, the window as wide as the text.
    virtual void Start(const QString &message);
    // A plain text state without bars and buttons.
    virtual void ShowText(const QString &text);

    void TurnMill(double amount);
    void StartLevel(int total);
    void StepLevel();
    // Sets the level bar to a number of steps done (progress of known size).
    void SetLevelSteps(double steps);
    void Restore();
    void EscClick();

    int JobState() const { return m_control.JobState(); }
    void SetJobState(int state) { m_control.SetJobState(state); }
    bool Closing() const { return m_control.Closing(); }
    bool OkMark() const { return m_control.OkMark(); }
    bool Built() const { return m_built; }
    int LineHeight() const { return m_lineHeight; }

    // The caption of the work panel ("Bezig met ..." or the text shown).
    QString WorkCaption() const;
    // Changes that caption alone (a progress step with a new text).
    void SetWorkCaption(const QString &caption);

    TMlnPanel *MillPanel() const { return m_mill; }
    TNivoPanel *LevelBar() const { return m_level; }
    QPushButton *OkButton() const { return m_okButton; }
    // The control Esc and Enter are typed into: the work panel, which stands
    // in front of the window while it is busy.
    QWidget *KeyControl() const;

protected:
    virtual void BuildControls();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The key hook of the key control; true when consumed. The busy base
    // consumes nothing.
    virtual bool KeyControlKeyDown(QKeyEvent *event);
    // The area the window lives in: the owner's client area in its own
    // coordinates, or the screen.
    QRect Area() const;
    void PlaceInArea(int left, int top, int width, int height);
    QPoint PositionInArea() const;

    TBusyJobControl m_control;
    TMlnPanel *m_mill = nullptr;
    TNivoPanel *m_level = nullptr;
    QPushButton *m_okButton = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_header = nullptr;
    QWidget *m_spacer = nullptr;
    QWidget *m_footerSpacer = nullptr;
    QPlainTextEdit *m_logMemo = nullptr;
    QPlainTextEdit *m_statusMemo = nullptr;
    TBusyLog m_log;
    ColourQuad m_windowColours;
    ColourQuad m_fieldColours;
    ColourQuad m_busyColours;
    ColourQuad m_calledWindowColours;
    bool m_built = false;
    bool m_logShown = false;
    QString m_message;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int m_lineHeight = 0;
};

class TBzgBzg : public TAlgBzg, public TBusyWorkerLog {
    Q_OBJECT
public:
    // cancelFlag: the job's own flag, set when the window closes; none for a
    // job that cannot be stopped (no Esc button, Esc does nothing). It must
    // outlive the window.
    TBzgBzg(TAlgChldVen *owner, QWidget *maker, int top, const QString &message, quint16 kind,
            bool *cancelFlag = nullptr);

    // The log is written when the window closes only with writeOnClose and a
    // file name that is not blank. A relative name lies beside the program.
    void SetLogFile(const QString &fileName, bool writeOnClose);
    QString LogFileName() const { return m_logFileName; }
    // Appends the log to the file (a name that is not blank replaces the
    // stored one). True when written; never throws. With clear the log is
    // emptied afterwards, also when writing failed.
    bool WriteLog(const QString &fileName, bool clear);

    // Switches to log mode: room for the columns and lines of the log.
    virtual void ShowLog(int columns, int lines);
    // Adds the lines with date and time. Kind 2 and above wait for Ok (kind
    // 2 in the field colours, 3 and above in red) and answer 1, or 3 when
    // the window is closing; below 2 they answer 1 at once; 0 without log mode.
    virtual int AddLogLines(const QStringList &lines, int kind);
    virtual void HideLog();
    bool LogShown() const { return m_logShown; }
    const TBusyLog &Log() const { return m_log; }
    // The status memo's line: the last line given.
    QString StatusText() const;

    virtual void OkClick();
    virtual bool FormCloseQuery();

    // ReportMessage's route (core/invisible_busy_task.h): lines 0 to
    // lastIndex; severity 1 notice, 2 warning, 3 error, as AddLogLines kinds.
    int AddLogLines(const QStringList &lines, int lastIndex, int severity) override;

protected:
    virtual void WireEvents();
    bool KeyControlKeyDown(QKeyEvent *event) override;

private:
    void RebuildLogMemo();

    QString m_logFileName;
};

// The job's step routines on a busy window; a window that is gone is
// passed over (the job then finds its cancel flag set).
void StepBusyWindow(const QPointer<TAlgChldVen> &window, double amount);
void StepBusyLevel(const QPointer<TAlgChldVen> &window);
// AddLogLines of the window's worker; 0 when there is none.
int BusyWindowLog(const QPointer<TAlgChldVen> &window, const QStringList &lines, int kind);

// Opens a TBzgBzg window for a job and answers it, or none when it could
// not be built.
QPointer<TAlgChldVen> OpenBusyWindow(QWidget *owner, QWidget *maker, int top, const QString &message,
                                     quint16 kind, bool *cancelFlag);
// The worker of a busy window; none when the window is gone.
TBzgBzg *BusyWorkerOf(const QPointer<TAlgChldVen> &window);

// The pop-up choice panel of print jobs: one line per item, Up, Down and
// Enter, an accelerator letter per item, a click chooses. The creator sets
// OnChoice (it receives the line from 1) and shows the panel.
class TSmnPan : public QFrame {
    Q_OBJECT
public:
    TSmnPan(QWidget *window, QWidget *parent, int top, int left, const QStringList &items);
    ~TSmnPan() override;

    // Enter, Up, Down or a letter; other keys change nothing.
    void KeyPressed(QKeyEvent *event);
    // Highlights line n (from 0); outside the lines, line 0.
    void SelectItem(int n);
    int Highlighted() const { return m_keys.Highlighted(); }
    int LineHeight() const { return m_lineHeight; }
    QLabel *Line(int n) const { return m_lines.at(std::size_t(n)); }
    int LineCount() const { return int(m_lines.size()); }

    std::function<void(int line)> OnChoice;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Choose(int line);
    void PaintHighlight();

    TChoicePanelKeys m_keys;
    std::vector<QLabel *> m_lines;
    int m_lineHeight = 0;
    int m_widestItem = 0;
};

// The progress service of a program with a screen, on the busy window.
class TBusyWindowInteraction : public TQtInteraction {
public:
    explicit TBusyWindowInteraction(QWidget *mainWindow = nullptr);
    ~TBusyWindowInteraction() override;

    bool ProgressCancelled() override;
    // The busy window while a job runs; none otherwise.
    QPointer<TAlgChldVen> BusyWindow() const { return m_window; }

protected:
    void OnProgressStart(const QString &text, qint64 total) override;
    void OnProgressStep(qint64 position, qint64 total, const QString &text) override;
    void OnProgressFinish() override;
    // The window a job's progress is shown on: a TBzgBzg over the main
    // window. A job with its own kind of busy window opens that one here.
    virtual QPointer<TAlgChldVen> OpenProgressWindow(QWidget *mainWindow, const QString &text, bool *cancelFlag);

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<TAlgChldVen> m_window;
    bool m_cancelFlag = false;
    qint64 m_levelTotal = 0;
};
