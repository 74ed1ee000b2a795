#pragma once

// TfrmMainZunoComm: ZunoComm's main window, an MDI frame that lives in the
// notification area when minimised.
//
// Startup runs the program's start-up over the logic of start_up.h: the
// settings file, the data directory and its dictionary, the file update, the
// company start, the session object, the semaphore, the log and the tray
// icon; false ends the program. Afterwards the window offers the manual
// commands, shows the schedule and keeps the commands in one of three
// states: automatic (the schedule runs), paused, and during a session.
//
// The close box only minimises (the communication goes on) unless the
// program runs with "SUPERVISOR"; "A&fsluiten" asks first.
//
// Messages and questions go through the message service; the session, the
// opener of the log file and the clock are replaceable so tests drive them.
// Window thread only.

#include "apps/zunocomm/connection_schedule.h"
#include "apps/zunocomm/ims_handler.h"
#include "apps/zunocomm/session_semaphore.h"
#include "apps/zunocomm/ui/ibs_window.h"
#include "apps/zunocomm/start_up.h"
#include "apps/zunocomm/zunocomm_log.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTimer;
class QToolButton;
class TAlgChldVen;
class TComInfoForm;

class TInfoVen;

namespace plonix::os {
class InstanceRegistration;
}

class TfrmMainZunoComm : public QMainWindow {
    Q_OBJECT

public:
    // `arguments` without the program's own name; `programFile` names the
    // settings file and the folder the data directory falls back to.
    TfrmMainZunoComm(QStringList arguments, QString programFile, QWidget *parent = nullptr);
    ~TfrmMainZunoComm() override;

    bool Startup();

    // ---- the company start ----
    void StartCompany();
    void ChooseCompany();
    void CompanyChosen(const QStringList &record);
    void ActivateCompany();

    // ---- the commands' states ----
    void EnableManualCommands();
    void DisableManualCommands();
    void PauseCommunication();
    void ResumeCommunication();
    // A session runs through here: the commands of the session state while
    // it runs, afterwards the manual commands as the automatic flag says.
    bool RunSession(zunocomm::TSessionKind kind, bool interactive, bool automatic);

    // The application's activation handler: the focus back in the active
    // child window (or the active window of the program), at the first
    // activation with "/minimized" as first argument and a company the
    // program minimises, and with "STARTSEND" a send session runs each time.
    void ApplicationActivated();

    // ---- the menu's handlers ----
    void Afsluiten1Click();
    void LogbestandBekijken1Click();
    void LogbestandKlaarzetten1Click();
    void VerwerkEdiberichten1Click();
    void Lettertype1Click();
    void ZoekVenletter1Click();
    // Every table's indexes after the question, in a busy window; refused
    // while a session runs. True when the run went through.
    bool HerindexerenBestanden1Click();
    // The company window, found again when open; none when it could not be made.
    TAlgChldVen *Bedrijfsgegevens1Click();
    // The communication settings window, found again when open; none when
    // it could not be made (or without a company).
    TAlgChldVen *CommunicatieInstellingen1Click();
    // The company choice window, when one is open.
    TAlgChldVen *CompanyChoiceWindow() const;
    // The text search on the company's receive folder.
    void Zoekennaartekstinbestand1Click();
    // Escape in the company choice before any company was chosen.
    void EndWithoutCompany();
    void Info1Click();
    void Trapsgewijs1Click();
    // The web-shop exchange of the company: its window shown (interactive)
    // or kept hidden and closed afterwards; its steps in the status bar.
    void ShowIbsRefresh(bool interactive);

    // ---- replaceable, for the tests ----
    // Runs one session of the logic (TIMSHandler::RunSession by default).
    std::function<bool(zunocomm::TSessionKind kind, bool interactive, bool automatic)> SessionRunner;
    // Opens a file in the desktop's text viewer; false when it cannot start.
    std::function<bool(const QString &file)> OpenLogFile;
    std::function<QDateTime()> Clock;
    // Shows the text search window on the folder, modally.
    std::function<void(const QString &folder)> TextSearch;

    // ---- state, for the tests ----
    QAction *ActionNamed(const QString &caption) const;
    QToolButton *SpeedButton(const QString &name) const;
    QLabel *CommTijdstipLbl() const { return m_scheduleLabel; }
    QProgressBar *ProgressBar1() const { return m_progress; }
    QMdiArea *MdiArea() const { return m_mdi; }
    QTimer *EDIContrTimer() const { return m_timer; }
    QSystemTrayIcon *TrayIcon() const { return m_tray; }
    QLabel *StatusPanel0() const { return m_statusText; }
    // The second panel lies under the progress bar: its text is the bar's
    // tip.
    QString StatusPanel1() const;
    // The web-shop window of the exchange running now, or the last one
    // shown and still open.
    TIBSWindow *IbsWindow() const { return m_ibs; }
    zunocomm::TIMSHandler *Ims() const { return m_ims.get(); }
    TComInfoForm *ComInfoForm() const { return m_comInfo; }
    zunocomm::TZunoCommLog *Log() const { return m_log.get(); }
    const QString &CompanyNumber() const { return m_settings.companyNumber; }
    bool Supervisor() const { return m_supervisor; }
    // True from a successful start until the program shut down.
    bool Running() const { return m_started; }
    zunocomm::TConnectionScheduler &Scheduler() { return *m_scheduler; }


signals:
    // Each text of status panel 0 as the session shows it.
    void StatusShown(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildMenu();
    void BuildButtons();
    QAction *AddItem(QMenu *menu, const QString &caption, const std::function<void()> &handler);
    // The company's log: its switch, its folder and the start line.
    void InitLog(bool atStart);
    void SetSessionCommands(bool running, bool automatic);
    void ShowScheduleText();
    void SetTrayIcon(bool connected);
    void MinimiseToTray();
    void RestoreFromTray();
    bool Shutdown();
    QString IniPath() const;

    QStringList m_arguments;
    QString m_programFile;
    zunocomm::TZunoCommSettings m_settings;
    QString m_savedTitle;
    bool m_startLog = false;
    bool m_supervisor = false;
    bool m_startSend = false;
    bool m_firstActivation = true;
    bool m_started = false;
    bool m_closing = false;
    bool m_sessionRunning = false;

    std::unique_ptr<plonix::os::InstanceRegistration> m_registration;
    std::unique_ptr<zunocomm::TSemaphore> m_semaphore;
    std::unique_ptr<zunocomm::TIMSHandler> m_ims;
    std::unique_ptr<zunocomm::TZunoCommLog> m_log;
    std::unique_ptr<zunocomm::TConnectionScheduler> m_scheduler;

    QMdiArea *m_mdi = nullptr;
    QLabel *m_scheduleLabel = nullptr;
    QLabel *m_statusText = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_timer = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_popup = nullptr;
    QPointer<TInfoVen> m_about;
    TComInfoForm *m_comInfo = nullptr;
    QPointer<TIBSWindow> m_ibs;

    QAction *m_sendReceive = nullptr;
    QAction *m_receive = nullptr;
    QAction *m_send = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_resume = nullptr;
    QAction *m_companyData = nullptr;
    QAction *m_commSettings = nullptr;
    QAction *m_chooseCompany = nullptr;
    QAction *m_quit = nullptr;
    QToolButton *m_sendReceiveButton = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QToolButton *m_resumeButton = nullptr;
    QToolButton *m_pauseButton = nullptr;
    QToolButton *m_searchButton = nullptr;
};

// The program block: the application, the main window, the shared dialogs
// and the about box; the message loop only when Startup succeeds.
int RunZunoComm(int argc, char **argv);
