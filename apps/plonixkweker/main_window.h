#pragma once

// The main window of PlonixKweker (TfrmMainPlonixKweker): the MDI frame with
// its menu bar, speed bar, status bar and message pane, the three timers,
// the close query, and the services its actions use to open work windows.
//
// The start-up and shut-down work lies in TMainStartUp; this window gives it
// its caption, panels, actions, timers and questions through its hooks. The
// members are defined in four files: main_window.cpp (frame, status display,
// timers), main_actions.cpp (actions, menu, rights), window_services.cpp
// (finding and opening work windows, backup, tools).
//
// Ownership: the actions, menus, bars, timers and the message pane are Qt
// children of the window; the work windows are TAlgChldVen children of it in
// its MDI area.
//
// Window thread only.

#include "apps/plonixkweker/main_timers.h"
#include "apps/plonixkweker/start_up.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenuBar;
class QPlainTextEdit;
class QTimer;
class QToolBar;
class TAlgChldVen;
struct TMainActionDef;

class TfrmMainPlonixKweker : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMainPlonixKweker(QWidget *parent = nullptr);
    // The window without the parts that measure text when they are made
    // (the status bar's panels, the message pane's memo) and without its
    // speed bar: what is left reads no font, so it can be made while the
    // font configuration is still being read. CompleteWindow adds those
    // parts, CompleteSpeedBar the bar with its pictures; both before the
    // window is used or shown.
    struct TTextLater {};
    explicit TfrmMainPlonixKweker(TTextLater, QWidget *parent = nullptr);
    ~TfrmMainPlonixKweker() override;

    TMainStartUp &State() { return m_state; }
    QMdiArea *MdiArea() const { return m_mdiArea; }

    bool StartUp(bool background, bool handHeld, const QString &orderText);
    void RunBatchPass() { m_state.RunBatchPass(); }
    void SetStatusPanel(int panel, const QString &text);
    QString StatusPanelText(int panel) const;

    // ---- actions (main_actions.cpp) ----
    // The action of a name; null for an unknown one.
    QAction *Action(const QString &name) const;
    // Every action visible and enabled, then aFotos hidden and
    // aVerwerkenBerichten only in message-processing mode; an action whose
    // window or job is not part of this build, or whose window needs a
    // table that the data directory's dictionary does not define, stays
    // disabled with a tooltip that says so.
    void EnableActions();
    // Disables every action whose rights key has a blank value (or none) in
    // the user's rights; never enables one.
    void ApplyUserRights();
    // Runs the action as a click on it does.
    void ExecuteAction(QAction *action);
    // Whether what the action opens or runs is part of this build.
    bool ActionAvailable(const TMainActionDef &action) const;

    // The parts a window made with TTextLater still lacks; each does
    // nothing a second time. MakeSpeedBar makes the speed bar's buttons
    // without their pictures: it reads no font and waits for nothing, so the
    // window thread can make them while it waits for the fonts;
    // CompleteSpeedBar makes them when that was not done and gives their
    // actions the pictures (which may still be being drawn elsewhere,
    // speed_bar_pictures.h).
    void CompleteWindow();
    void MakeSpeedBar();
    void CompleteSpeedBar();

    QMenuBar *ActionMainMenuBar1 = nullptr;
    QToolBar *SpeedBar1 = nullptr;

    // ---- status display and timers (main_window.cpp) ----
    // One pass of the message processor; the timer is off while it runs.
    void EDIContrTimerTimer();
    // Refreshes the lights, panel 0 and the message pane.
    void CommInfoTimerTimer();
    // Creates DayStatementTimer when "DRKDATYD" asks for it and a
    // day-statement switch is on.
    void StartAutoPrintTimer();
    void AutoPrintTimerTick();
    // The lights as the last refresh set them.
    const TStatusLights &StatusLights() const { return m_lights; }

    QTimer *EDIContrTimer = nullptr;
    QTimer *CommInfoTimer = nullptr;
    QTimer *DayStatementTimer = nullptr;

    // The control panel's routines: made after a successful start-up of an
    // interactive run (not hand-held, not for one order), placed at the top
    // right of the work area on every resize, its lights set by every status
    // refresh. Each may be left empty.
    std::function<void(QMdiArea *area)> makeControlPanel;
    std::function<void(QMdiArea *area)> placeControlPanel;
    std::function<void(const TStatusLights &lights)> showStatusLights;
    // The state of today's delivery notes (0 green, 1 orange, 2 red); none
    // without one, and light 0 keeps its colour.
    std::function<std::optional<int>()> orderStatusLight;

    // The message pane (a dock below the work area, whose edge is the
    // splitter) with its memo (aLaatsteMeldingen).
    QWidget *pnlMeldingen = nullptr;
    QPlainTextEdit *mmoMeldingen = nullptr;

    // ---- window services (window_services.cpp) ----
    // The find-again rule: the last MDI child that is a TAlgChldVen whose
    // worker is of the class (or a descendant), made for this window, with
    // the kind word when matchKind. A child whose worker cannot be read sets
    // uncertain. With tableId >= 0 a window opened over another table does
    // not count.
    bool FindWorkWindow(const QString &workerClass, quint16 kind, bool &uncertain, TAlgChldVen *&window,
                        bool matchKind, int tableId = -1);
    // The same test on the active MDI child only.
    bool ActiveChildHasWorker(const QString &workerClass, quint16 kind, bool &uncertain, TAlgChldVen *&window,
                              bool matchKind);
    // Opens a work window of the registered worker class over the table, or
    // brings the open one to the front (singleInstance). Answers the window,
    // or null when none was opened. A failure shows "Nieuw Venster kon Niet
    // gemaakt worden".
    TAlgChldVen *OpenWorkWindow(QAction *sender, const QString &workerClass, bool matchKind, bool singleInstance,
                                quint16 kind, int tableId);
    // The question window with a function number, always a new one.
    TAlgChldVen *OpenQuestionWindow(QAction *sender, int functionNumber, int captionDepth);
    // Overview 1 rejected day statements, 2 packaging, 3 employees.
    TAlgChldVen *OpenOverviewWindow(QAction *sender, int overview);
    // The company choice ("Kies Bedrijf"); brought to the front when open.
    void ChooseCompany();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The close query's windows: the work windows, then the forms the main
    // window shows beside the work area.
    QList<QPointer<QWidget>> OwnedWindows() const;
    // Asks each work window's close query, closing none; false when one
    // refuses.
    bool OwnedWindowsMayClose();
    // Closes them once closing was allowed; false when one refuses.
    bool CloseOwnedWindows();
    void BuildActions();
    void BuildMenus();
    void BuildSpeedBar();
    void PutSpeedBarPictures();
    void RunBuiltIn(const TMainActionDef &definition, QAction *action);
    void ShowMessagePane(bool show);
    void FormShow();
    void FormResize();
    void PaintBackground();
    void ApplicationActivate();
    // The control panel, when the start-up made it due, then the status
    // refresh.
    void ShowControlPanelAndLights();
    void RaiseFromOtherStart();

    TMainStartUp m_state;
    QMdiArea *m_mdiArea;
    // The actions BuildActions made, by name: Action is asked hundreds of
    // times while the menus, the speed bar and the rights are set up.
    QHash<QString, QPointer<QAction>> m_actionIndex;
    std::array<QLabel *, 5> m_panels{};
    TStatusLights m_lights;
    bool m_shown = false;
    bool m_speedBarPictured = false;
    // A successful interactive start-up whose control panel is still to be
    // made, after the window's first paint (event, FormShow).
    bool m_controlPanelDue = false;
    bool m_controlPanelPosted = false;
};
