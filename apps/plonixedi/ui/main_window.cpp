/*
 * Shows the state of the mail work and starts it, by hand or by the weekly schedule. Each start
 * passes through StartCycle(), which refuses while a cycle runs; the cycle works on its own
 * thread, and its end returns to the window as a queued call of CycleFinished(). Callbacks of that
 * thread touch the widgets through calls handed to the window's thread. Cycle, inspector and
 * settings window share one database connection, so m_cycleRunning and Busy() together keep them
 * apart. Once a second ClockTick() moves the schedule on and refreshes the display, and the
 * destructor stops the work before it saves the totals.
 */
#include "apps/plonixedi/ui/main_window.h"

#include "apps/plonixedi/dial_up_dialer.h"
#include "apps/plonixedi/ui/postbus_controleren.h"
#include "apps/plonixedi/ui/progress_cyl.h"
#include "apps/plonixedi/ui/settings_window.h"
#include "apps/plonixedi/ui/speed_list_button.h"
#include "core/interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace plonix::edimail {

// The order counts: m_work must exist before hooks are set on it, and BuildWindow() must have made
// the labels and bars before ShowTotals() and ShowState() use them. The clock is only prepared
// here; SetBackgroundMode(false) starts it.
TfrmMain::TfrmMain(TdmMain &dmMain, const QString &iniFile, QWidget *parent)
    : QMainWindow(parent), m_dmMain(dmMain), m_iniFile(iniFile)
{
    setWindowTitle(QStringLiteral("PlonixEDI"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The program log beside the program, as in a background run (a second
    // copy finds it held and stays silent there).
    const QFileInfo ini(iniFile);
    m_log.SetMaxLines(100);
    m_log.SetDateTimeFormat(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    // Only the last suffix is replaced: /x/PlonixEDI.ini logs to /x/PlonixEDI.log. Without an INI
    // file no log file is named.
    if (!iniFile.isEmpty())
        m_log.SetFileName(ini.absolutePath() + QLatin1Char('/') + ini.completeBaseName() + QStringLiteral(".log"));
    m_ini = ReadMainIniSettings(iniFile);
    TProgramSettings program = ReadProgramSettings(iniFile);
    // The value read with the window's own settings replaces the one in the program settings
    // before the work receives them.
    program.intercept = m_ini.intercept;
    m_work = std::make_unique<TMailboxWork>(dmMain, program, iniFile);
    // Counting goes on from the saved totals; the destructor writes the new ones back.
    m_work->SetTotals(m_ini.totalIn, m_ini.totalOut);
    m_work->SetProgramLog([this](const QString &text) { m_log.Add(text, ltError); });
    m_work->SetExceptionLog([this](const QString &text) { m_log.Add(text, ltExcept); });
    auto dialer = std::make_unique<TDialUpDialer>();
    // The 602 question comes from the cycle's thread; it is asked here.
    dialer->SetQuestion([this](const QString &question) {
        bool yes = false;
        // The lambda holds references to locals of the waiting call, so it must have run before
        // this returns; a plain queued call would leave them dangling. From the window's own
        // thread a blocking queued call would wait for itself, hence the direct one there.
        QMetaObject::invokeMethod(
            this,
            [&yes, &question] {
                TChoiceRequest request;
                request.caption = QStringLiteral("PlonixEDI");
                request.question = question;
                request.firstCaption = QStringLiteral("Ja");
                request.secondCaption = QStringLiteral("Nee");
                request.defaultButton = 2;
                // Any answer other than the first button counts as no, including a closed dialog.
                yes = Interaction().AskChoice(request) == kChoiceFirst;
            },
            QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
        return yes;
    });
    m_work->SetDialer(std::move(dialer));
    // Lines come from the cycle's thread; the pane is the window's.
    m_work->Results().SetLineListener([this](const QString &line, bool error) {
        // The line is captured by value, as the caller's string may be gone when the queued call
        // runs.
        QMetaObject::invokeMethod(this, [this, line, error] { AddResultLine(line, error); }, Qt::QueuedConnection);
    });

    // The schedule reads the settings database only here and after the
    // settings window, never while a cycle holds the connection.
    auto inits = std::make_shared<TInits>(dmMain.qryInits());
    // The window and the schedule hook share this one object, so a reload is seen by ShowState()
    // and the schedule alike.
    m_inits = inits;
    auto bands = std::make_shared<std::array<TScheduleRow, 2>>(
        std::array<TScheduleRow, 2>{dmMain.qrySchedule1(), dmMain.qrySchedule2()});
    TWeeklySchedule::THooks hooks;
    hooks.inits = [inits] { return *inits; };
    // Band 2 gives the second row; any other number gives the first.
    hooks.band = [bands](int band) { return (*bands)[band == 2 ? 1 : 0]; };
    // Busy() alone is not enough: the flag stays set until CycleFinished() has run in the window,
    // so no new cycle slips in between the end of the work and its handling.
    hooks.busy = [this] { return m_work->Busy() || m_cycleRunning; };
    hooks.startCycle = [this] { StartCycle(TMailboxWork::kAll); };
    hooks.dayChanged = [this] { m_work->ResetDayCounters(); };
    m_schedule = std::make_unique<TWeeklySchedule>(hooks);
    // The new rows are assigned into the shared objects, not put in their place: the hooks hold
    // pointers to those same objects and would otherwise go on giving the old values. This reads
    // the database, so it may run only while no cycle does.
    m_reloadSchedule = [this, inits, bands] {
        *inits = m_dmMain.qryInits();
        (*bands)[0] = m_dmMain.qrySchedule1();
        (*bands)[1] = m_dmMain.qrySchedule2();
    };

    BuildActions();
    BuildWindow();
    // The transfer bars: the hooks come from the cycle's thread, the bars
    // are the window's. Queued calls keep their order.
    TTransferHooks transfer;
    transfer.stepBegin = [this](int count) {
        QMetaObject::invokeMethod(this, [this, count] {
            m_overallBar->SetPosition(0);
            // A step without any work would give a maximum of 0; 1 keeps the bar's range from
            // being empty.
            m_overallBar->SetMax(qMax(1, count));
        }, Qt::QueuedConnection);
    };
    transfer.workBegin = [this](qint64 expected) {
        QMetaObject::invokeMethod(this, [this, expected] {
            m_transferBar->SetPosition(0);
            // The expected size has 64 bits, the bar an int: 3,221,225,472 bytes becomes
            // 2,147,483,647, and 0 becomes 1.
            m_transferBar->SetMax(int(std::clamp<qint64>(expected, 1, std::numeric_limits<int>::max())));
        }, Qt::QueuedConnection);
    };
    transfer.work = [this](qint64 done) {
        // The progress is capped at the same value as the maximum above, so beyond that size the
        // bar stays full and does not turn negative.
        QMetaObject::invokeMethod(this, [this, done] { m_transferBar->SetPosition(int(std::min<qint64>(done, std::numeric_limits<int>::max()))); },
                                  Qt::QueuedConnection);
    };
    transfer.workEnd = [this] {
        // One finished transfer is one place on the overall bar: after stepBegin(3) the third
        // workEnd fills it.
        QMetaObject::invokeMethod(this, [this] { m_overallBar->SetPosition(m_overallBar->Position() + 1); },
                                  Qt::QueuedConnection);
    };
    transfer.unzip = [this](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(this, [this, done, total] {
            // The total decides the unit for both numbers. With a total of 3,221,225,472 the
            // maximum is 3,145,728, and 1,610,612,736 bytes done gives 1,572,864, half the bar.
            // Were each number judged by itself, that half would stay in bytes and overshoot the
            // maximum.
            const auto scaled = [total](qint64 value) {
                // The meter counts in int: a large archive in kilobytes.
                return int(total > std::numeric_limits<int>::max() ? value / 1024 : value);
            };
            m_unzipBar->SetMax(qMax(1, scaled(total)));
            m_unzipBar->SetPosition(scaled(done));
        }, Qt::QueuedConnection);
    };
    m_work->SetTransferHooks(std::move(transfer));
    connect(&m_clock, &QTimer::timeout, this, &TfrmMain::ClockTick);
    m_clock.setInterval(1000);
    // The schedule decides here whether a cycle starts, through its startCycle hook; ShowState()
    // then brings this timer in line with the interval the schedule now asks for.
    connect(&m_control, &QTimer::timeout, this, [this] {
        m_schedule->tmrControleTimer(QDateTime::currentDateTime());
        ShowState();
    });
    m_schedule->UpdateScheduleDisplay(true, QDateTime::currentDateTime());
    ShowTotals();
    ShowState();
}

// Cancelling comes first, otherwise the wait would last for the rest of the cycle. The totals are
// read after the wait, so messages handled while the cycle was winding down are counted too.
TfrmMain::~TfrmMain()
{
    m_work->CancelAll();
    m_work->WaitForCycle();
    m_work->Results().SetListener({});
    m_ini.totalIn = m_work->ReceivedTotal();
    m_ini.totalOut = m_work->SentTotal();
    // Errors while writing are not worth a message at the end of the program.
    WriteMainIniSettings(m_iniFile, m_ini);
}

QString TfrmMain::SaveProposal()
{
    return QDir::homePath() + QStringLiteral("/EdiLog.txt");
}

// Each action exists once and is shared by menu, button, tray and key, so switching it off in one
// place switches it off everywhere. This must run before BuildWindow(), which puts the actions
// into its menus and buttons.
void TfrmMain::BuildActions()
{
    const auto make = [this](QAction *&action, const QString &caption, const QKeySequence &key = {}) {
        action = new QAction(caption, this);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // A shortcut works only when its action belongs to a widget; adding it to the window makes
        // the keys independent of any menu.
        addAction(action);
    };
    // The doubled ampersand shows as one; a single one would mark the next character as a menu
    // key.
    make(aSendReceive, QStringLiteral("Ophalen && versturen"), QKeySequence(Qt::Key_F5));
    make(aReceive, QStringLiteral("Ophalen"), QKeySequence(Qt::Key_F6));
    make(aSend, QStringLiteral("Versturen"), QKeySequence(Qt::Key_F7));
    make(aCleanup, QStringLiteral("Oude berichten verwijderen"));
    make(aControle, QStringLiteral("Postbus controleren"));
    make(aInstellingen, QStringLiteral("Instellingen"));
    make(aStop, QStringLiteral("Pauzeren"));
    make(aStart, QStringLiteral("Starten"));
    make(aCancelAccount, QStringLiteral("Huidige account afbreken"));
    make(aCancelAll, QStringLiteral("Stoppen"));
    make(aWeergeven, QStringLiteral("Weergeven"));
    make(aClose, QStringLiteral("Afsluiten"));
    make(aMemoWissen, QStringLiteral("Resultaten wissen"));
    make(aMemoSaveToFile, QStringLiteral("Resultaten opslaan naar bestand"));
    make(aResetMsgCount, QStringLiteral("Reset aantallen"));
    connect(aSendReceive, &QAction::triggered, this, [this] { StartCycle(TMailboxWork::kAll); });
    connect(aReceive, &QAction::triggered, this, [this] { StartCycle(TMailboxWork::kReceive); });
    connect(aSend, &QAction::triggered, this, [this] { StartCycle(TMailboxWork::kSend); });
    connect(aCleanup, &QAction::triggered, this, [this] { StartCycle(TMailboxWork::kCleanup); });
    connect(aControle, &QAction::triggered, this, [this] {
        // The inspector reads the accounts on the connection a cycle uses.
        if (m_work->Busy() || m_cycleRunning)
            return;
        // A function set here takes the place of the modal dialog.
        if (showInspector) {
            showInspector(*this);
            return;
        }
        TfrmPostbusControleren inspector(m_dmMain.Transaction(), this);
        // The TLS settings are read from the INI file at each opening, so they are as they stand
        // there now and not as they were at the start.
        inspector.Inspection().tls = ReadProgramSettings(m_iniFile).tls;
        inspector.exec();
    });
    connect(aInstellingen, &QAction::triggered, this, &TfrmMain::aInstellingenExecute);
    connect(aStop, &QAction::triggered, this, [this] {
        m_schedule->aStopExecute(QDateTime::currentDateTime());
        ShowState();
    });
    connect(aStart, &QAction::triggered, this, [this] {
        m_schedule->aStartExecute(QDateTime::currentDateTime());
        ShowState();
    });
    connect(aCancelAccount, &QAction::triggered, this, [this] { m_work->CancelAccount(); });
    connect(aCancelAll, &QAction::triggered, this, [this] { m_work->CancelAll(); });
    connect(aWeergeven, &QAction::triggered, this, &TfrmMain::aWeergevenExecute);
    connect(aClose, &QAction::triggered, this, &TfrmMain::aCloseExecute);
    // The lines exist twice, in the pane and in the results of the work, and both are emptied.
    connect(aMemoWissen, &QAction::triggered, this, [this] {
        m_results->clear();
        m_work->Results().Clear();
    });
    connect(aMemoSaveToFile, &QAction::triggered, this, &TfrmMain::aMemoSaveToFileExecute);
    connect(aResetMsgCount, &QAction::triggered, this, &TfrmMain::aResetMsgCountExecute);
    // The starting state without a cycle, the same as SetStartActionsEnabled(true) gives for these
    // two. Which of pause and resume shows is settled later by ShowState().
    aCancelAccount->setEnabled(false);
    aCancelAll->setEnabled(false);
    aStart->setVisible(false);
}

void TfrmMain::BuildWindow()
{
    QMenu *actions = menuBar()->addMenu(QStringLiteral("Acties"));
    actions->addActions({aSendReceive, aReceive, aSend});
    actions->addSeparator();
    actions->addActions({aCleanup, aControle});
    actions->addSeparator();
    actions->addAction(aClose);
    menuBar()->addMenu(QStringLiteral("Instellingen"))->addAction(aInstellingen);

    auto *central = new QWidget(this);
    auto *outer = new QHBoxLayout(central);
    auto *side = new QVBoxLayout;
    auto *actionsBox = new QGroupBox(QStringLiteral("Acties"), central);
    auto *actionsLayout = new QVBoxLayout(actionsBox);
    // The default action gives the button its text, its enabled state and its click, so no further
    // connection is needed.
    const auto sideButton = [](QWidget *parent, QAction *action) {
        auto *button = new QToolButton(parent);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    };
    for (QAction *action : {aSendReceive, aReceive, aSend})
        actionsLayout->addWidget(sideButton(actionsBox, action));
    auto *settingsBox = new QGroupBox(QStringLiteral("Instellingen"), central);
    auto *settingsLayout = new QVBoxLayout(settingsBox);
    for (QAction *action : {aInstellingen, aStop, aStart})
        settingsLayout->addWidget(sideButton(settingsBox, action));
    side->addWidget(actionsBox);
    side->addWidget(settingsBox);
    side->addStretch();
    side->addWidget(sideButton(central, aClose));
    outer->addLayout(side);

    auto *main = new QVBoxLayout;
    auto *statusBox = new QGroupBox(central);
    auto *status = new QGridLayout(statusBox);
    m_statusTitle = new QLabel(QStringLiteral("Status"), statusBox);
    m_statusTime = new QLabel(statusBox);
    status->addWidget(m_statusTitle, 0, 0);
    status->addWidget(m_statusTime, 0, 1);
    status->addWidget(new QLabel(QStringLiteral("Actief account :"), statusBox), 1, 0);
    m_activeAccount = new QLabel(QStringLiteral("Geen"), statusBox);
    status->addWidget(m_activeAccount, 1, 1);
    status->addWidget(new QLabel(QStringLiteral("Status verbinding :"), statusBox), 2, 0);
    m_connection = new QLabel(QStringLiteral("Niet verbonden"), statusBox);
    status->addWidget(m_connection, 2, 1);
    m_transferBar = new TProgressCyl(statusBox);
    m_overallBar = new TProgressCyl(statusBox);
    m_transferBar->setFixedSize(150, 22);
    m_overallBar->setFixedSize(150, 22);
    status->addWidget(m_transferBar, 3, 0);
    status->addWidget(m_overallBar, 3, 1);
    m_cancelButton = new TSpeedListButton(statusBox);
    m_cancelButton->setFixedSize(45, 25);
    m_cancelButton->SetCaption(QStringLiteral("X"));
    m_cancelButton->setToolTip(QStringLiteral("Huidige account afbreken"));
    auto *cancelMenu = new QMenu(m_cancelButton);
    cancelMenu->addActions({aCancelAccount, aCancelAll});
    m_cancelButton->SetHistoryListMenu(cancelMenu);
    // A click on the button itself stops the current account; stopping everything is offered in
    // its menu.
    m_cancelButton->OnClick = [this] {
        if (aCancelAccount->isEnabled())
            aCancelAccount->trigger();
    };
    m_cancelButton->setEnabled(false);
    status->addWidget(m_cancelButton, 3, 2);
    main->addWidget(statusBox);

    auto *scheduleBox = new QGroupBox(central);
    auto *schedule = new QGridLayout(scheduleBox);
    m_band = new QLabel(scheduleBox);
    m_from = new QLabel(scheduleBox);
    m_until = new QLabel(scheduleBox);
    m_interval = new QLabel(scheduleBox);
    schedule->addWidget(new QLabel(QStringLiteral("Tijdbereik :"), scheduleBox), 0, 0);
    schedule->addWidget(m_band, 0, 1);
    schedule->addWidget(new QLabel(QStringLiteral("Van :"), scheduleBox), 1, 0);
    schedule->addWidget(m_from, 1, 1);
    schedule->addWidget(new QLabel(QStringLiteral("Tot :"), scheduleBox), 2, 0);
    schedule->addWidget(m_until, 2, 1);
    schedule->addWidget(new QLabel(QStringLiteral("Interval :"), scheduleBox), 3, 0);
    schedule->addWidget(m_interval, 3, 1);
    main->addWidget(scheduleBox);

    auto *resultsHeader = new QHBoxLayout;
    resultsHeader->addWidget(new QLabel(QStringLiteral("Resultaten"), central));
    m_nextCheck = new QLabel(central);
    resultsHeader->addWidget(m_nextCheck);
    main->addLayout(resultsHeader);
    m_results = new QPlainTextEdit(central);
    m_results->setReadOnly(true);
    m_results->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // With this policy the actions added to the widget form its context menu, in place of the
    // usual one of a text field.
    m_results->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_results->addActions({aMemoWissen, aMemoSaveToFile});
    // The stretch of 1 gives the pane the extra height when the window grows.
    main->addWidget(m_results, 1);

    auto *counters = new QWidget(central);
    auto *countersLayout = new QGridLayout(counters);
    m_totalIn = new QLabel(counters);
    m_totalOut = new QLabel(counters);
    m_todayIn = new QLabel(counters);
    m_todayOut = new QLabel(counters);
    countersLayout->addWidget(new QLabel(QStringLiteral("Totaal in :"), counters), 0, 0);
    countersLayout->addWidget(m_totalIn, 0, 1);
    countersLayout->addWidget(new QLabel(QStringLiteral("Totaal uit :"), counters), 0, 2);
    countersLayout->addWidget(m_totalOut, 0, 3);
    countersLayout->addWidget(new QLabel(QStringLiteral("Vandaag in :"), counters), 1, 0);
    countersLayout->addWidget(m_todayIn, 1, 1);
    countersLayout->addWidget(new QLabel(QStringLiteral("Vandaag uit :"), counters), 1, 2);
    countersLayout->addWidget(m_todayOut, 1, 3);
    counters->setContextMenuPolicy(Qt::ActionsContextMenu);
    counters->addAction(aResetMsgCount);
    main->addWidget(counters);
    auto *unzip = new QHBoxLayout;
    unzip->addWidget(new QLabel(QStringLiteral("Voortgang uitpakken zip bestand:"), central));
    m_unzipBar = new TProgressCyl(central);
    m_unzipBar->setFixedHeight(22);
    unzip->addWidget(m_unzipBar, 1);
    main->addLayout(unzip);
    outer->addLayout(main, 1);
    setCentralWidget(central);

    // These texts repeat the keys set in BuildActions(), so a changed key has to be changed here
    // too. A label without a buddy shows a single ampersand as it is.
    for (const char *text : {"F5 = Ophalen & versturen", "F6 = Ophalen", "F7 = Versturen"})
        statusBar()->addWidget(new QLabel(QString::fromUtf8(text), statusBar()));
    resize(760, 560);
}

// A background run gets neither clock nor tray icon, so ClockTick() does not run there. An
// interactive start sets up both, and a second call makes no second icon. The result is true in
// either case.
bool TfrmMain::SetBackgroundMode(bool background)
{
    m_background = background;
    m_work->SetBackgroundMode(background);
    if (background)
        return true;
    m_clock.start();
    // Without a system tray (offscreen, some desktops) the window stays in
    // the task bar.
    if (!m_tray && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        auto *menu = new QMenu(this);
        menu->addActions({aWeergeven, aClose});
        m_tray->setContextMenu(menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                aWeergevenExecute();
        });
        m_tray->show();
    }
    return true;
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The window is hidden only while the tray icon shows, as without it there would be no way
    // back. The queued call hides it after the change of state has been dealt with, not in the
    // middle of it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray && m_tray->isVisible())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

// A refused close is not remembered: once the cycle has ended the user has to close again. A
// request that must be remembered goes through EndOnRequest().
void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A cycle holds the connection and its files: the window waits for it.
    if (m_work->Busy() || m_cycleRunning) {
        event->ignore();
        return;
    }
    event->accept();
}

void TfrmMain::aWeergevenExecute()
{
    // Brings the window back both from the task bar and from being hidden in the tray; the next
    // two lines put it in front and give it the focus.
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::aCloseExecute()
{
    if (m_work->Busy() || m_cycleRunning)
        return;
    // With a tray icon the window may be hidden; it is shown first, so that close() acts on a
    // visible window.
    if (m_tray)
        aWeergevenExecute();
    close();
}

// Starting and cancelling are opposites: one group is on while the other is off. The inspector and
// the settings are not in the list, as their handlers check for a running cycle themselves.
void TfrmMain::SetStartActionsEnabled(bool enabled)
{
    for (QAction *action : {aSendReceive, aReceive, aSend, aCleanup, aClose})
        action->setEnabled(enabled);
    aCancelAccount->setEnabled(!enabled);
    aCancelAll->setEnabled(!enabled);
    m_cancelButton->setEnabled(!enabled);
}

void TfrmMain::StartCycle(int mode)
{
    if (m_cycleRunning || m_work->Busy())
        return;
    // The flag is set before the work starts, so a second start is refused from here on, even
    // before the new thread reports itself busy.
    m_cycleRunning = true;
    SetStartActionsEnabled(false);
    // The pointer turns null when the window is destroyed. It is tested when the cycle ends and
    // once more when the queued call arrives, as the window may have gone in between.
    QPointer<TfrmMain> self(this);
    const bool started = m_work->StartCycle(mode, [self] {
        if (self)
            QMetaObject::invokeMethod(self, [self] {
                if (self)
                    self->CycleFinished();
            }, Qt::QueuedConnection);
    });
    // When nothing was started, the flag and the buttons are put back at once; without this the
    // window would refuse every later cycle.
    if (!started)
        CycleFinished();
    ShowState();
}

void TfrmMain::CycleFinished()
{
    // The notice of the end comes from the work itself, which may still be finishing. Waiting
    // here, before the flag is cleared, lets the next start find the work idle.
    m_work->WaitForCycle();
    m_cycleRunning = false;
    SetStartActionsEnabled(true);
    ShowTotals();
    ShowState();
    // A request to end that arrived during the cycle is carried out here.
    if (m_endRequested)
        QCoreApplication::quit();
}

// Called for an end from outside: an idle program quits at once, a busy one has its cycle
// cancelled and quits from CycleFinished().
void TfrmMain::EndOnRequest()
{
    m_endRequested = true;
    m_work->CancelAll();
    // A running cycle ends first (CycleFinished quits then): it holds the
    // connection and its files.
    if (!m_cycleRunning && !m_work->Busy())
        QCoreApplication::quit();
}

void TfrmMain::AddResultLine(const QString &line, bool error)
{
    // Each line carries its own colour: an error line in red, the others
    // in the pane's text colour (a new block would take the red along).
    QTextCharFormat format;
    format.setForeground(error ? QBrush(Qt::red) : m_results->palette().brush(QPalette::Text));
    // A cursor of its own writes the line, so the user's selection is not replaced by it.
    QTextCursor cursor(m_results->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the block an empty document already has; a new block there would
    // leave a blank line on top.
    if (!m_results->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line, format);
    // The pane follows the newest line, also when the user had scrolled up.
    m_results->verticalScrollBar()->setValue(m_results->verticalScrollBar()->maximum());
    ShowTotals();
    ShowState();
}

// Gives the four counters as the labels show them, for example "12 7 3 1", and so not a change
// that ShowTotals() has yet to display.
QString TfrmMain::TotalsText() const
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(m_totalIn->text(), m_totalOut->text(), m_todayIn->text(), m_todayOut->text());
}

void TfrmMain::ShowTotals()
{
    m_totalIn->setText(QString::number(m_work->ReceivedTotal()));
    m_totalOut->setText(QString::number(m_work->SentTotal()));
    m_todayIn->setText(QString::number(m_work->ReceivedToday()));
    m_todayOut->setText(QString::number(m_work->SentToday()));
}

// May be called at any time and as often as needed: it copies the state of work and schedule to
// the labels and starts or stops m_control to match the schedule.
void TfrmMain::ShowState()
{
    m_activeAccount->setText(m_work->ActiveAccountText());
    m_connection->setText(m_work->ConnectionText());
    setWindowTitle(m_schedule->Caption());
    m_statusTitle->setText(m_schedule->StatusHeader());
    m_band->setText(m_schedule->BandLabel());
    m_from->setText(m_schedule->FromLabel());
    m_until->setText(m_schedule->UntilLabel());
    m_interval->setText(m_schedule->IntervalLabel());
    m_nextCheck->setText(m_schedule->NextCheckText());
    m_work->SetNextCheckText(m_schedule->NextCheckText());
    // Pause and resume belong to the automatic schedule: without it neither
    // shows.
    const bool autoCheck = m_inits && m_inits->INIT_AUTO_CHECK;
    // At most one of the two shows: with automatic checking on, pause while it runs and resume
    // while it is paused.
    aStop->setVisible(autoCheck && !m_schedule->Paused());
    aStart->setVisible(autoCheck && m_schedule->Paused());
    if (m_schedule->IntervalTimerActive()) {
        // start() on a running timer begins its wait anew. ClockTick() comes here every second, so
        // without this test an interval of 60,000 ms would never run out.
        if (!m_control.isActive() || m_control.interval() != m_schedule->IntervalMilliseconds())
            m_control.start(m_schedule->IntervalMilliseconds());
    } else {
        m_control.stop();
    }
}

void TfrmMain::ClockTick()
{
    // The label and the schedule get the same moment, so they cannot fall on two sides of
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    m_statusTime->setText(now.toString(QStringLiteral("hh:mm:ss")));
    // The schedule goes first: at a change of day it resets the day counters through its hook, and
    // ShowTotals() then shows the new values in the same tick.
    m_schedule->tmrTijdTimer(now);
    ShowTotals();
    ShowState();
}

void TfrmMain::aInstellingenExecute()
{
    // The settings window edits on the connection a cycle uses.
    if (m_work->Busy() || m_cycleRunning)
        return;
    // The dialog has an event loop of its own, so both timers keep firing behind it; the flag
    // tells the schedule that the settings are being edited.
    m_schedule->settingsWindowOpen = true;
    if (showSettings) {
        showSettings(*this);
    } else {
        // The dialog lives only in this block, so it is gone before its changes are read back.
        TfrmSettings settings(m_dmMain, this);
        settings.exec();
    }
    m_schedule->settingsWindowOpen = false;
    // The shared copies are renewed first, as the calls below make the schedule work with them.
    // The current interval is passed on as it was; only the automatic check is taken from the
    // settings.
    m_reloadSchedule();
    m_schedule->SetScheduleState(m_dmMain.qryInits().INIT_AUTO_CHECK, m_schedule->CurrentInterval());
    m_schedule->UpdateScheduleDisplay(true, QDateTime::currentDateTime());
    ShowState();
}

void TfrmMain::aMemoSaveToFileExecute()
{
    const QString proposal = SaveProposal();
    // A function set in m_saveDialog answers in place of the file dialog, with an empty name for a
    // cancel in both cases.
    const QString name = m_saveDialog ? m_saveDialog(proposal)
                                      : QFileDialog::getSaveFileName(this, QStringLiteral("Resultaten opslaan"), proposal);
    // A cancelled dialog writes nothing.
    if (name.isEmpty())
        return;
    QString error;
    // The text is split back into the lines the pane shows; an empty pane gives one empty line.
    // When saving fails, the reason is shown and the pane keeps its text.
    if (!SaveLinesToFile(m_results->toPlainText().split(QLatin1Char('\n')), name, &error))
        Interaction().ShowOkBox(TOkBoxKind::Error, error);
}

void TfrmMain::aResetMsgCountExecute()
{
    m_work->SetTotals(0, 0);
    // The zeros are written at once, so they do not depend on an orderly end; the destructor later
    // writes what has been counted since.
    WriteTotals(m_iniFile, 0, 0);
    ShowTotals();
}

}  // namespace plonix::edimail
