#pragma once

// TfrmMain: the one window of the interactive PlonixEDI. It shows the
// connection, the schedule, the results of the cycles and the counters,
// starts cycles (F5, F6, F7, the menus and the side bar) on the cycle's own
// thread, lives in the tray where the desktop has one, and keeps the
// program-wide INI settings (main_settings.h).
//
// The work itself is TMailboxWork's; this window only starts it, shows what
// the results pane receives (handed over to the window thread), and refuses
// to close while a cycle runs. Window thread only.

#include "apps/plonixedi/log_file.h"
#include "apps/plonixedi/mailbox_work.h"
#include "apps/plonixedi/main_settings.h"
#include "apps/plonixedi/weekly_schedule.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

namespace plonix::edimail {

class TProgressCyl;
class TSpeedListButton;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmMain(TdmMain &dmMain, const QString &iniFile, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Background mode: no clock, no tray icon. Always true.
    bool SetBackgroundMode(bool background);
    // The program is asked to end (a service stop, a shutdown): the cycle
    // stops after its current step, then the event loop ends.
    void EndOnRequest();

    TMailboxWork &Work() { return *m_work; }
    const TMainIniSettings &IniSettings() const { return m_ini; }
    // The name a save of the results is written to; empty is a cancelled
    // dialog. The file dialog when none is set (tests put in their own).
    void SetSaveFileNameDialog(std::function<QString(const QString &proposal)> dialog)
    {
        m_saveDialog = std::move(dialog);
    }
    // The proposal of "Resultaten opslaan naar bestand".
    static QString SaveProposal();

    QAction *aSendReceive = nullptr;
    QAction *aReceive = nullptr;
    QAction *aSend = nullptr;
    QAction *aCleanup = nullptr;
    QAction *aControle = nullptr;
    QAction *aInstellingen = nullptr;
    QAction *aStop = nullptr;
    QAction *aStart = nullptr;
    QAction *aCancelAccount = nullptr;
    QAction *aCancelAll = nullptr;
    QAction *aWeergeven = nullptr;
    QAction *aClose = nullptr;
    QAction *aMemoWissen = nullptr;
    QAction *aMemoSaveToFile = nullptr;
    QAction *aResetMsgCount = nullptr;

    QPlainTextEdit *Results() const { return m_results; }
    QString TotalsText() const;
    QSystemTrayIcon *TrayIcon() const { return m_tray; }
    TProgressCyl *TransferBar() const { return m_transferBar; }
    TProgressCyl *OverallBar() const { return m_overallBar; }
    TProgressCyl *UnzipBar() const { return m_unzipBar; }
    const TLogFile &ProgramLog() const { return m_log; }
    // Hook of the settings window and the mailbox inspector (the window
    // classes that show them modally).
    std::function<void(TfrmMain &)> showSettings;
    std::function<void(TfrmMain &)> showInspector;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildActions();
    void BuildWindow();
    void StartCycle(int mode);
    void CycleFinished();
    void SetStartActionsEnabled(bool enabled);
    void AddResultLine(const QString &line, bool error);
    void ShowTotals();
    void ShowState();
    void ClockTick();
    void aMemoSaveToFileExecute();
    void aResetMsgCountExecute();
    void aInstellingenExecute();
    void aWeergevenExecute();
    void aCloseExecute();

    TdmMain &m_dmMain;
    QString m_iniFile;
    // Declared first of the window's parts: it outlives the work that
    // writes into it.
    TLogFile m_log;
    TMainIniSettings m_ini;
    std::unique_ptr<TMailboxWork> m_work;
    std::unique_ptr<TWeeklySchedule> m_schedule;
    std::shared_ptr<TInits> m_inits;
    std::function<void()> m_reloadSchedule;
    std::function<QString(const QString &)> m_saveDialog;
    bool m_background = false;
    bool m_cycleRunning = false;
    bool m_closing = false;
    bool m_endRequested = false;
    QTimer m_clock;
    QTimer m_control;
    QPointer<QSystemTrayIcon> m_tray;

    QLabel *m_statusTime = nullptr;
    QLabel *m_statusTitle = nullptr;
    QLabel *m_activeAccount = nullptr;
    QLabel *m_connection = nullptr;
    TProgressCyl *m_transferBar = nullptr;
    TProgressCyl *m_overallBar = nullptr;
    TProgressCyl *m_unzipBar = nullptr;
    TSpeedListButton *m_cancelButton = nullptr;
    QLabel *m_band = nullptr;
    QLabel *m_from = nullptr;
    QLabel *m_until = nullptr;
    QLabel *m_interval = nullptr;
    QLabel *m_nextCheck = nullptr;
    QPlainTextEdit *m_results = nullptr;
    QLabel *m_totalIn = nullptr;
    QLabel *m_totalOut = nullptr;
    QLabel *m_todayIn = nullptr;
    QLabel *m_todayOut = nullptr;
};

}  // namespace plonix::edimail
