/*
 * Ties the main window to the timed and the manual communication sessions. The constructor builds
 * the widgets and a scheduler whose callbacks lead back here; Startup then opens the dictionary
 * and makes the semaphore, the session object and the log, in that order. Timer ticks and menu
 * commands meet in RunSession, which admits one session at a time and switches the commands around
 * it. The company number, the scheduler's paused state and m_closing steer most of the handlers.
 * Closing merely hides the window until m_closing or m_supervisor lets Shutdown release
 * everything.
 */
#include "apps/zunocomm/ui/main_window.h"

#include "apps/zunocomm/ui/com_info_form.h"

#include "apps/shell/program_icon.h"
#include "apps/shell/qt_texts.h"
#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/helper_routines.h"
#include "apps/zunocomm/ui/company_choice_window.h"
#include "apps/zunocomm/ui/company_window.h"
#include "apps/zunocomm/ui/ibs_window.h"
#include "apps/zunocomm/ui/work_area.h"
#include "apps/zunocomm/ui/settings_window.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/security/ini_secret.h"
#include "core/data_version_update.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/message_windows.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "platform/os/paths.h"
#include "platform/os/single_instance.h"
#include "core/about_info.h"
#include "core/ui/about_window.h"
#include "core/ui/qt_interaction.h"
#include "core/ui/standard_dialogs.h"
#include "core/ui/text_search_window.h"
#include "core/ui/ui_support.h"
#include "core/ui/window_helpers.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using zunocomm::TSessionKind;

namespace {

const QString kTitle = u"Plonix Software - Zuno Communicatie"_s;

// The tray's icons: a green dot while the schedule runs ("CONN"), a grey
// one while it is off ("DISCONN").
QIcon ConnectionIcon(bool connected)
{
    // A new QPixmap has undefined pixels, so it is made transparent before anything is drawn. The
    // circle runs from 1 to 15 in a square of 16, which leaves room for the outline at the edges.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(connected ? QColor(0, 160, 0) : QColor(128, 128, 128));
    painter.setPen(Qt::black);
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(pixmap);
}

QString WithoutAmpersand(QString caption) { return caption.remove(u'&'); }

// The table maker's progress in a busy window of the framework, while its
// messages and questions go to the service it replaces: the window names the
// table in work, and Esc or closing it stops the run before the next table.
class TMakerBusyInteraction : public TBusyWindowInteraction {
public:
    using TBusyWindowInteraction::TBusyWindowInteraction;

    // Takes over the service that SetInteraction gave back, so that messages during the run still
    // reach it. TakeInner hands it out again and leaves m_inner empty.
    void SetInner(std::unique_ptr<TInteraction> inner) { m_inner = std::move(inner); }
    std::unique_ptr<TInteraction> TakeInner() { return std::move(m_inner); }

    bool IsUnattended() const override
    {
        // Before SetInner and after TakeInner there is no inner service; this override and the
        // ones below then fall back to the busy window's own behaviour.
        return m_inner ? m_inner->IsUnattended() : TBusyWindowInteraction::IsUnattended();
    }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor> colour,
                           double seconds) override
    {
        if (m_inner)
            m_inner->ShowMessageWindow(text, details, colour, seconds);
        else
            TBusyWindowInteraction::ShowMessageWindow(text, details, colour, seconds);
    }
    void ShowGlyphWindow(int kind, const QString &text, const QStringList &details, double seconds) override
    {
        if (m_inner)
            m_inner->ShowGlyphWindow(kind, text, details, seconds);
        else
            TBusyWindowInteraction::ShowGlyphWindow(kind, text, details, seconds);
    }
    void ShowOkBox(TOkBoxKind kind, const QString &text) override
    {
        if (m_inner)
            m_inner->ShowOkBox(kind, text);
        else
            TBusyWindowInteraction::ShowOkBox(kind, text);
    }
    int AskChoice(const TChoiceRequest &request) override
    {
        return m_inner ? m_inner->AskChoice(request) : TBusyWindowInteraction::AskChoice(request);
    }

private:
    std::unique_ptr<TInteraction> m_inner;
};

// A window takes the focus back where it was: on the control inside it that
// last had it, or on the window itself when none had.
void FocusRemembered(QWidget *window)
{
    QWidget *last = window->focusWidget();
    (last != nullptr ? last : window)->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

TfrmMainZunoComm::TfrmMainZunoComm(QStringList arguments, QString programFile, QWidget *parent)
    : QMainWindow(parent)
    , m_arguments(std::move(arguments))
    , m_programFile(std::move(programFile))
{
    setWindowTitle(kTitle);
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    // Made here but still unconnected: Startup attaches it once the session object exists.
    m_comInfo = new TComInfoForm(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // Three panels: the session's text, the progress bar, and a small one.
    auto *text = new QLabel(this);
    text->setObjectName(u"StatusPanel0"_s);
    text->setMinimumWidth(300);
    m_statusText = text;
    m_progress->setFixedWidth(100);
    auto *last = new QLabel(this);
    last->setMinimumWidth(50);
    statusBar()->addWidget(text);
    statusBar()->addWidget(m_progress);
    statusBar()->addWidget(last);
    m_timer = new QTimer(this);
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The timer stays off while a tick runs: a session runs inside it.
        m_timer->stop();
        m_scheduler->Tick();
        // The state is looked at again after the tick, because events handled during a session may
        // have paused the schedule or begun the closing. Starting the timer without these tests
        // would undo that.
        ShowScheduleText();
        if (!m_scheduler->Paused() && !m_closing)
            m_timer->start();
    });
    BuildButtons();
    BuildMenu();

    // These functions are members that are called at the moment of use, so a later assignment
    // takes effect at once. That holds for the scheduler too, which asks Clock through a lambda
    // instead of holding a copy of it.
    Clock = [] { return QDateTime::currentDateTime(); };
    SessionRunner = [this](TSessionKind kind, bool interactive, bool automatic) {
        // m_ims exists from Startup until Shutdown. Outside that time the request is answered with
        // false, as a failed session is.
        return m_ims ? m_ims->RunSession(kind, interactive, automatic) : false;
    };
    OpenLogFile = [](const QString &file) { return zunocomm::ShellOpen(file, QString()); };
    TextSearch = [this](const QString &folder) { ShowTextSearch(this, folder); };
    // The callbacks give, in turn, the present time, the company's schedule, the start of an
    // automatic session and the test for files waiting to be sent. The ones that need the company
    // read m_settings.companyNumber when they are called, so choosing another company needs no new
    // scheduler.
    m_scheduler = std::make_unique<zunocomm::TConnectionScheduler>(
        [this] { return Clock(); },
        [this](zunocomm::TConnectionSchedule &schedule, const QTime &now) {
            return zunocomm::LoadConnectionSchedule(nullptr, m_settings.companyNumber, schedule, now);
        },
        [this] { RunSession(TSessionKind::SendAndReceive, false, true); },
        [this] { return zunocomm::OutboxHasFiles(zunocomm::GetSendDir(nullptr, m_settings.companyNumber)); });
    m_scheduler->ClearForStartUp();
}

TfrmMainZunoComm::~TfrmMainZunoComm() = default;

// An empty handler gives an entry that is not connected to anything. The action is returned so
// that the caller can keep it and switch it on and off later.
QAction *TfrmMainZunoComm::AddItem(QMenu *menu, const QString &caption, const std::function<void()> &handler)
{
    QAction *action = menu->addAction(caption);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

void TfrmMainZunoComm::BuildButtons()
{
    auto *bar = addToolBar(u"Knoppen"_s);
    bar->setMovable(false);
    // The name becomes the object name, and that is what SpeedButton searches by. Renaming a
    // button here means renaming it for the callers of SpeedButton as well.
    auto button = [&](const QString &name, const QString &hint, const QString &glyph) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setText(glyph);
        bar->addWidget(b);
        return b;
    };
    m_sendReceiveButton = button(u"OntvangenVerzendenSpdBttn"_s, u"Verzenden en Ontvangen"_s, u"⇅"_s);
    m_cancelButton = button(u"CancelSpdBttn"_s, u"Verbreek de verbinding"_s, u"✕"_s);
    m_settingsButton = button(u"ComInstSpdBttn"_s, u"Communicatie Instellingen"_s, u"⚙"_s);
    m_resumeButton = button(u"CommHervattenSpdBttn"_s, u"Communicatie Hervatten"_s, u"▶"_s);
    m_pauseButton = button(u"CommOnderbrekenSpdBttn"_s, u"Communicatie Onderbreken"_s, u"⏸"_s);
    m_searchButton = button(u"spbZoeken"_s, u"Zoeken naar tekst in bestand"_s, u"🔍"_s);
    // SetSessionCommands enables the cancel button for the length of a session. The resume button
    // waits for a pause.
    m_cancelButton->setEnabled(false);
    m_resumeButton->setEnabled(false);
    m_scheduleLabel = new QLabel(u"0:00"_s, bar);
    m_scheduleLabel->setObjectName(u"CommTijdstipLbl"_s);
    bar->addSeparator();
    bar->addWidget(m_scheduleLabel);

    connect(m_sendReceiveButton, &QToolButton::clicked, this,
            [this] { RunSession(TSessionKind::SendAndReceive, true, false); });
    connect(m_cancelButton, &QToolButton::clicked, this, [this] {
        if (m_ims)
            m_ims->StopAll();
    });
    connect(m_resumeButton, &QToolButton::clicked, this, [this] { ResumeCommunication(); });
    connect(m_pauseButton, &QToolButton::clicked, this, [this] { PauseCommunication(); });
    connect(m_settingsButton, &QToolButton::clicked, this, [this] { CommunicatieInstellingen1Click(); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] { Zoekennaartekstinbestand1Click(); });
}

void TfrmMainZunoComm::BuildMenu()
{
    QMenuBar *bar = menuBar();
    QMenu *program = bar->addMenu(u"&Programma"_s);
    m_chooseCompany = AddItem(program, u"&Kies Bedrijf"_s, [this] { ChooseCompany(); });
    QMenu *system = program->addMenu(u"&Systeem Funkties"_s);
    AddItem(system, u"&Lettertype Muteervenster..."_s, [this] { Lettertype1Click(); });
    AddItem(system, u"Lettertype &Zoekvenster..."_s, [this] { ZoekVenletter1Click(); });
    AddItem(system, u"&Herindexeren Bestanden"_s, [this] { HerindexerenBestanden1Click(); });
    AddItem(system, u"&Zoeken naar tekst in bestand"_s, [this] { Zoekennaartekstinbestand1Click(); });
    m_quit = AddItem(program, u"A&fsluiten"_s, [this] { Afsluiten1Click(); });

    QMenu *comm = bar->addMenu(u"&Communicatie"_s);
    // The manual entries pass interactive true and automatic false; the scheduler's callback
    // passes the opposite pair. RunSession uses the automatic flag afterwards to decide whether
    // the manual commands come back.
    m_sendReceive = AddItem(comm, u"&Verzenden en Ontvangen"_s,
                            [this] { RunSession(TSessionKind::SendAndReceive, true, false); });
    m_receive = AddItem(comm, u"O&ntvangen"_s, [this] { RunSession(TSessionKind::Receive, true, false); });
    m_send = AddItem(comm, u"Ver&zenden"_s, [this] { RunSession(TSessionKind::Send, true, false); });
    comm->addSeparator();
    m_pause = AddItem(comm, u"Communicatie Onder&breken"_s, [this] { PauseCommunication(); });
    m_resume = AddItem(comm, u"Communicatie &Hervatten"_s, [this] { ResumeCommunication(); });
    // Keeps the entry equal to its button, which BuildButtons switched off. Pause and resume exist
    // both as entry and as button, and each change of state has to set both.
    m_resume->setEnabled(false);
    comm->addSeparator();
    AddItem(comm, u"&Logbestand Bekijken"_s, [this] { LogbestandBekijken1Click(); });
    AddItem(comm, u"Lo&gbestand Klaarzetten voor Service"_s, [this] { LogbestandKlaarzetten1Click(); });
    AddItem(comm, u"&Verwerk Berichten Handmatig"_s, [this] { VerwerkEdiberichten1Click(); });

    QMenu *settings = bar->addMenu(u"&Instellingen"_s);
    m_companyData = AddItem(settings, u"&Bedrijfsgegevens"_s, [this] { Bedrijfsgegevens1Click(); });
    m_commSettings =
        AddItem(settings, u"&Communicatie Instellingen"_s, [this] { CommunicatieInstellingen1Click(); });

    QMenu *windows = bar->addMenu(u"&Vensters"_s);
    AddItem(windows, u"&Info"_s, [this] { Info1Click(); });
    AddItem(windows, u"&Trapsgewijs"_s, [this] { Trapsgewijs1Click(); });

    // This menu is not part of the menu bar: Startup gives it to the tray icon, where its one
    // entry brings the window back.
    m_popup = new QMenu(this);
    AddItem(m_popup, u"Maximaliseer"_s, [this] { RestoreFromTray(); });
}

// An entry is found by its exact text or by its text without ampersands: "Afsluiten" finds
// "A&fsluiten". A menu needs the exact title, so "Communicatie" does not find the menu
// "&Communicatie". The result is null when nothing fits.
QAction *TfrmMainZunoComm::ActionNamed(const QString &caption) const
{
    const QList<QAction *> actions = findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->text() == caption || (action->menu() == nullptr && WithoutAmpersand(action->text()) == caption))
            return action;
    }
    const QList<QMenu *> menus = findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (menu->title() == caption)
            return menu->menuAction();
    }
    return nullptr;
}

QToolButton *TfrmMainZunoComm::SpeedButton(const QString &name) const
{
    return findChild<QToolButton *>(name);
}

QString TfrmMainZunoComm::IniPath() const
{
    return zunocomm::SettingsFilePath(m_programFile, GetWindowsDirectory());
}

bool TfrmMainZunoComm::Startup()
{
    m_startLog = zunocomm::HasSwitch(m_arguments, u"STARTLOG"_s);
    // The steps are shown only with the STARTLOG switch; the last one seen then tells how far a
    // start came.
    auto step = [this](const QString &text) {
        if (m_startLog)
            ShowMessageWindow(text, 2);
    };
    step(u"-- Opstarten --"_s);
    step(u"Init starttimes"_s);
    m_scheduler->ClearForStartUp();
    step(u"Check O.S."_s);
    // The Info window names the system the program really runs on, as the
    // main program's does; the dial-up layer keeps the platform id it reads.
    const zunocomm::TWindowsVersionText system = zunocomm::GetWindowsVersionText(zunocomm::ReadSystemVersion());
    ShowWindowsVersionInfo();
    WindowsPlatformId = system.platformId;
    m_firstActivation = true;
    m_savedTitle = kTitle;
    setWindowTitle(m_savedTitle);
    step(u"Init files"_s);
    zunocomm::RegisterApplicationTables();
    step(u"Read INI"_s);
    // The window's real measures go into m_settings before ReadIni starts filling it, so the tests
    // on width and height below never look at unset numbers.
    m_settings.left = x();
    m_settings.top = y();
    m_settings.width = width();
    m_settings.height = height();
    zunocomm::ReadIni(IniPath(), m_settings);
    // Every mail socket of the program refuses or allows a server without
    // TLS as the file says.
    TagSocket::SetDefaultTlsRequirement(m_settings.tls);
    // Left and Top are where the window's frame was (x() and y() on the way
    // out): the frame goes back there, and into the work area when the
    // screen changed or the file says otherwise.
    if (m_settings.width > 0 && m_settings.height > 0)
        resize(m_settings.width, m_settings.height);
    {
        // size() is asked after the resize above, so the rectangle has the restored measures. When
        // the stored width or height is zero or less, that resize was skipped and the window's
        // present size is used.
        const QRect inside = InsideArea(QRect(QPoint(m_settings.left, m_settings.top), size()), WorkAreaOf(this));
        resize(inside.size());
        move(inside.topLeft());
    }
    if (m_startLog && m_settings.companyNumber.trimmed().isEmpty())
        step(u"Bedr is empty"_s);
    const QString programFolder = QFileInfo(m_programFile).absolutePath();
    // DataDirectory has to be set before the dictionary path is resolved and before a table is
    // opened, as both start from it.
    m_settings.dataDirectory = zunocomm::SettleDataDirectory(m_settings.dataDirectory, programFolder);
    DataDirectory = m_settings.dataDirectory;

    // One ZunoComm per user: a second start brings the first to the front
    // and ends without a word. The title is the program's base name with
    // its first letter in capitals, as the program was always known.
    const QString base = QFileInfo(m_programFile).baseName().toLower();
    // For a program file named ZUNOCOMM.EXE, baseName() gives "ZUNOCOMM", toLower() "zunocomm",
    // and the first letter in capitals "Zunocomm". baseName() stops at the first dot, so a name
    // with more dots is cut there.
    const QString instanceTitle = base.isEmpty() ? u"Zunocomm"_s : base.left(1).toUpper() + base.mid(1);
    // The application title is that name too; the Info window shows it.
    ApplicationTitle = instanceTitle;
    if (plonix::os::ActivatePreviousInstance(instanceTitle))
        return false;
    // A null result means that the title could not be registered although no earlier instance
    // answered a moment ago. The raise is then tried once more and this start ends.
    m_registration = plonix::os::InstanceRegistration::Register(instanceTitle);
    if (!m_registration) {
        plonix::os::ActivatePreviousInstance(instanceTitle);
        return false;
    }
    connect(m_registration.get(), &plonix::os::InstanceRegistration::RaiseRequested, this,
            [this] { RestoreFromTray(); });

    // Without a data dictionary the message names the switch that makes it.
    const QString dictionary = plonix::os::ResolvePath(DataDirectory, u"DBFS.DBF"_s);
    if (!QFileInfo(dictionary).isFile()) {
        table_messages::ShowMessageWindow(u"Bestand "_s + dictionary + u" Niet Gevonden !"_s, 10,
                          QStringList{zunocomm::CreateDataHint(DataDirectory)});
        return false;
    }
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, zunocomm::kTableDBFS, ok);
    if (!ok)
        return false;
    step(u"Check filehandles"_s);
    if (!CheckMaxFileHandles(64)) {
        ShowMessageWindow(u"Onvoldoende filehandles..."_s, 2);
        TheDictionaryTable.reset();
        m_registration.reset();
        return false;
    }
    // The update runs with the dictionary open but before the semaphore and the session object
    // exist, so no session can be at work in the tables of this program. A false result ends the
    // start.
    if (!zunocomm::RunFileUpdate(m_arguments, DataDirectory, ProgramVersionText(), m_settings.companyNumber))
        return false;

    try {
        step(u"Set Semaphore"_s);
        m_semaphore = std::make_unique<zunocomm::TSemaphore>(u"CSEMAPHORE"_s, 1, 1);
    } catch (const zunocomm::ESemaphoreError &error) {
        ShowGlyphMessage(3, error.Message(), QStringList(), 0);
        return false;
    }
    step(u"Create IMS handler"_s);
    // The session object is built on the semaphore, so the semaphore has to exist first. The
    // releases further down and in Shutdown keep the reverse order: m_ims goes before m_semaphore.
    m_ims = std::make_unique<zunocomm::TIMSHandler>(*m_semaphore, m_settings.companyNumber);
    step(u"Init IMS handler"_s);
    // Text that is not a number becomes 0 here, because toInt() returns 0 when it fails.
    m_ims->SetImageProgramTimeOut(m_settings.imageTimeoutText.trimmed().toInt());
    // The dial-up and mail components' states in the first panel of the
    // status bar, their transfers in the progress bar.
    m_ims->SetStatusText([this](const QString &text) {
        if (m_statusText)
            m_statusText->setText(text);
        // Sent out whether or not there is a label, so listeners do not depend on the status bar.
        emit StatusShown(text);
    });
    m_ims->SetProgressBar([this](int percentage) {
        if (m_progress)
            m_progress->setValue(percentage);
    });
    m_ims->SetIbsRefresh([this](bool interactive) { ShowIbsRefresh(interactive); });
    // The progress window, made with the window, follows this session.
    m_comInfo->Attach(*m_ims, [this] {
        if (m_progress)
            m_progress->setValue(0);
    });

    // The tray icon, when the desktop has a notification area; without one
    // the window minimises as any other.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(this);
        // The title has 35 characters, so the cut at 63 changes nothing now; it would shorten a
        // longer title.
        m_tray->setToolTip(kTitle.left(63));
        m_tray->setContextMenu(m_popup);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                RestoreFromTray();
        });
    }
    SetTrayIcon(true);

    // Empty or unreadable text gives 0, which is below 1, so such a station takes the next number
    // of STATION instead. Zero and negative numbers in the settings do the same, while "7" is used
    // as it is.
    WorkstationNumber = m_settings.stationText.trimmed().toInt();
    if (WorkstationNumber < 1)
        WorkstationNumber = NextSequenceNumber(this, u"STATION"_s, u"  0"_s, 2).trimmed().toInt();

    step(u"Check params"_s);
    m_supervisor = zunocomm::HasSwitch(m_arguments, u"SUPERVISOR"_s);
    if (m_supervisor)
        ShowMessageWindow(u"Supervisor"_s, 1);
    m_startSend = zunocomm::HasSwitch(m_arguments, u"STARTSEND"_s);
    // From here on Shutdown does its full work, writing the settings file included. While the flag
    // is false it just drops the dictionary table.
    m_started = true;
    // The program's activation, not a window's: closing a message box of
    // this program must not count as coming back to it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_started)
            QTimer::singleShot(0, this, [this] { ApplicationActivated(); });
    });

    // The settings table before the company start: without it the company
    // start would end the program without a word.
    {
        // The opening is only a test: nothing is read from the table, and the list ends with this
        // block.
        TDbList settingsTables;
        if (!OpenDbfTbls(this, {TTableSpec(int(zunocomm::kTableINSTEL))}, false, settingsTables) ||
            settingsTables.GetTable(zunocomm::kTableINSTEL) == nullptr) {
            ShowGlyphMessage(3, u"Kan instellingen niet openen..., opstarten afgebroken."_s, QStringList(), 0);
            // Nothing was changed yet: the settings file stays as it was.
            m_started = false;
            m_ims.reset();
            m_semaphore.reset();
            TheDictionaryTable.reset();
            m_registration.reset();
            return false;
        }
    }

    StartCompany();
    // StartCompany returns nothing, so a close that was asked for meanwhile shows in m_closing.
    // The start then ends before a log is made.
    if (m_closing)
        return false;
    step(u"Bedrijf:"_s + m_settings.companyNumber);

    step(u"Create Log-file"_s);
    // The log is made after StartCompany, so m_log is null until here. That is why CompanyChosen
    // tests it before calling InitLog.
    m_log = std::make_unique<zunocomm::TZunoCommLog>();
    // The lambda looks at m_log for each line instead of holding the log itself. Shutdown drops
    // the log before the session object, and lines that still arrive after that are passed over.
    m_ims->SetLog([this](const QString &line) {
        if (m_log)
            m_log->AddLine(line);
    });
    step(u"in Log-file Init"_s);
    // Without a company this part waits: CompanyChosen calls InitLog and InitMailComponents once a
    // company has been picked.
    if (!m_settings.companyNumber.isEmpty()) {
        InitLog(true);
        step(u"Load Winsock"_s);
        m_ims->InitMailComponents();
    }
    step(u"Log-file init o.k."_s);
    step(u"- END INIT -"_s);
    return true;
}

void TfrmMainZunoComm::InitLog(bool atStart)
{
    const QString company = m_settings.companyNumber;
    // The switch is set before the folder is tested, because the missing folder is reported only
    // when logging is wanted. With all the log switches off, an empty folder passes without a
    // message.
    m_log->SetEnabled(zunocomm::IsAnyLogSwitchOn(nullptr, company));
    const QString folder = zunocomm::GetLogDir(nullptr, company).trimmed();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        m_log->SetDirectory(folder);
        m_log->AddLine(QString(80, u'='));
        // The start line belongs to the start of the program. A later change of company passes
        // false and gets just the row of 80 signs as a divider.
        if (atStart && zunocomm::GetLogStartUp(nullptr, company) == u"J"_s)
            m_log->AddLine(zunocomm::StampedLogLine(u"Opstarten:"_s, Clock()));
        m_log->Flush();
        m_log->PurgeOldLogs();
    } else if (m_log->Enabled()) {
        ShowGlyphMessage(2,
                         u"Er is geen directory voor de logbestanden opgegeven in de 'Communicatie "
                         u"Instellingen'. Het programma legt geen logbestand aan."_s,
                         QStringList(), 0);
    }
}

void TfrmMainZunoComm::StartCompany()
{
    // A blank number is not looked up at all. It gives an empty name, just as a number without a
    // name in the company table does, and both lead to the choice window.
    const QString name =
        m_settings.companyNumber.trimmed().isEmpty() ? QString() : zunocomm::ReadCompanyName(m_settings.companyNumber);
    if (name.trimmed().isEmpty()) {
        // Cleared so that Startup sees that no company is in use and leaves out the log and the
        // mail components.
        m_settings.companyNumber.clear();
        ChooseCompany();
        return;
    }
    setWindowTitle(name + u"  -  "_s + windowTitle());
    ActivateCompany();
}

TAlgChldVen *TfrmMainZunoComm::CompanyChoiceWindow() const
{
    // The search wants a window that is not const, hence the cast; here it is used just to look.
    return FindChildWindow<TVrgnMut>(const_cast<TfrmMainZunoComm *>(this), 1, true);
}

namespace {

// True when the company table holds at least one company.
bool AnyCompany()
{
    TDbList list;
    if (!OpenDbfTbls(nullptr, {TTableSpec(int(zunocomm::kTableBEDRF))}, false, list))
        return false;
    TDbfTb *table = list.GetTable(zunocomm::kTableBEDRF);
    if (table == nullptr)
        return false;
    table->SetIndexNr(0);
    // A record with a blank number does not count, so the walk goes on to the first one that is
    // filled. A table that cannot be opened gives the same false as an empty one.
    for (table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldText(zunocomm::kBedrfNumber).trimmed().isEmpty())
            return true;
    }
    return false;
}

const QString kNoCompanyYet = u"Er is nog geen bedrijf ingevoerd. Voer eerst een bedrijf in met 'Instellingen' - "
                              u"'Bedrijfsgegevens' en kies het daarna met 'Programma' - 'Kies Bedrijf'."_s;

}  // namespace

void TfrmMainZunoComm::ChooseCompany()
{
    bool uncertain = false;
    // A choice window that is already open is brought forward, so there is no second one. When the
    // search reports that it is uncertain, nothing is opened and the user can ask again.
    if (TAlgChldVen *open = FindChildWindow<TVrgnMut>(this, 1, true, &uncertain)) {
        BringChildWindowToFront(open);
        return;
    }
    if (uncertain)
        return;
    // Nothing to choose from: the grower is sent to the company window.
    if (!AnyCompany()) {
        ShowGlyphMessage(2, kNoCompanyYet, QStringList(), 0);
        Bedrijfsgegevens1Click();
        return;
    }
    try {
        // The answer arrives later, through the callback to CompanyChosen. Code that runs after
        // ChooseCompany therefore cannot count on a company having been chosen.
        TAlgChldVen *child = OpenWorkerWindow<TVrgnMut>(
            this, this, 0, 0, int(zunocomm::kTableVRAGEN), 0, u"Kies Bedrijf"_s, QStringList(), quint16(1),
            TOnChosen([this](QWidget *, TDbfTb *, const QStringList &answers) { CompanyChosen(answers); }));
        if (child != nullptr) {
            // In the MDI area the child sits inside a QMdiSubWindow, and it is that frame which
            // has to be sized and moved; otherwise it is the child itself. The resize takes the
            // larger of each measure: a hint of 400 by 300 on a frame of 500 by 200 gives 500 by
            // 300.
            QWidget *frame = qobject_cast<QMdiSubWindow *>(child->parentWidget()) != nullptr ? child->parentWidget()
                                                                                              : child;
            // Opened at start-up the frame is not laid out yet: it takes the
            // size its fields need.
            frame->resize(frame->sizeHint().expandedTo(frame->size()));
            frame->move(60, 60);
        }
    } catch (const std::exception &) {
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 5);
    }
}

void TfrmMainZunoComm::CompanyChosen(const QStringList &record)
{
    const zunocomm::TCompanyChoice choice = zunocomm::CompanyChosen(record);
    if (choice.chosen) {
        // Stored before the calls below, as InitLog and ActivateCompany read the number from
        // m_settings.
        m_settings.companyNumber = choice.companyNumber;
        // Built on m_savedTitle and not on windowTitle(), or each change of company would put one
        // more name in front of the last.
        setWindowTitle(choice.companyName + u"  -  "_s + m_savedTitle);
        if (m_ims) {
            // The session object works for the chosen company from now on.
            m_ims->SetCompany(m_settings.companyNumber);
            if (m_log)
                InitLog(false);
            // The log is set up before the mail components, in the same order as in Startup, so
            // that the new company's log is in place when they start.
            m_ims->InitMailComponents();
        }
    }
    ActivateCompany();
}

void TfrmMainZunoComm::EndWithoutCompany()
{
    // The flag must be set before close(), because closeEvent otherwise just hides the window.
    m_closing = true;
    close();
}

void TfrmMainZunoComm::ActivateCompany()
{
    // The schedule is loaded straight into the scheduler's own object, so on success nothing has
    // to be passed on before the communication resumes.
    if (!zunocomm::LoadConnectionSchedule(nullptr, m_settings.companyNumber, m_scheduler->Schedule(), Clock().time())) {
        // No settings record for the company (a company just entered has
        // none). Ending the program here ended it at every start after, as
        // the company stays chosen, and left no way to enter the settings:
        // the communication waits paused and the settings window opens.
        PauseCommunication();
        ShowGlyphMessage(2,
                         u"Voor bedrijf "_s + m_settings.companyNumber.trimmed() +
                             u" zijn nog geen communicatie-instellingen ingevoerd. Voer ze in en start daarna de "
                             u"automatische communicatie met 'Communicatie' - 'Communicatie Hervatten'."_s,
                         QStringList(), 0);
        CommunicatieInstellingen1Click();
        return;
    }
    // From here on the steps give the same state as ResumeCommunication does: the manual commands
    // off, pausing on offer and the timer running. A change in one of the two belongs in the other
    // as well.
    m_scheduler->ResumeCommunication();
    ShowScheduleText();
    DisableManualCommands();
    m_pause->setEnabled(true);
    m_pauseButton->setEnabled(true);
    m_resume->setEnabled(false);
    m_resumeButton->setEnabled(false);
    m_timer->start();
    SetTrayIcon(true);
}

// Used when the schedule is paused, and after a session that ends in the paused state. While the
// schedule runs, sending and receiving are left to it.
void TfrmMainZunoComm::EnableManualCommands()
{
    for (QAction *a : {m_sendReceive, m_send, m_receive})
        a->setEnabled(true);
    m_sendReceiveButton->setEnabled(true);
}

void TfrmMainZunoComm::DisableManualCommands()
{
    for (QAction *a : {m_sendReceive, m_send, m_receive})
        a->setEnabled(false);
    m_sendReceiveButton->setEnabled(false);
}

void TfrmMainZunoComm::PauseCommunication()
{
    // With the timer off no tick can start an automatic session. It stays off until
    // ResumeCommunication or ActivateCompany starts it again.
    m_timer->stop();
    m_scheduler->PauseCommunication();
    ShowScheduleText();
    m_pause->setEnabled(false);
    m_pauseButton->setEnabled(false);
    m_resume->setEnabled(true);
    m_resumeButton->setEnabled(true);
    EnableManualCommands();
    SetTrayIcon(false);
}

void TfrmMainZunoComm::ResumeCommunication()
{
    m_scheduler->ResumeCommunication();
    ShowScheduleText();
    m_pause->setEnabled(true);
    m_pauseButton->setEnabled(true);
    m_resume->setEnabled(false);
    m_resumeButton->setEnabled(false);
    DisableManualCommands();
    // The first tick comes one full interval of 5000 ms after this start, not at once.
    m_timer->start();
    SetTrayIcon(true);
}

void TfrmMainZunoComm::SetSessionCommands(bool running, bool automatic)
{
    // Switched off during a session, so that these commands cannot open the company or its
    // settings for a change halfway through.
    for (QAction *a : {m_companyData, m_commSettings})
        a->setEnabled(!running);
    m_settingsButton->setEnabled(!running);
    // While a session runs, breaking it off is the one communication command left. `automatic`
    // plays no part in this branch; it counts when the commands are given back.
    if (running) {
        DisableManualCommands();
        m_quit->setEnabled(false);
        m_pause->setEnabled(false);
        m_resume->setEnabled(false);
        m_pauseButton->setEnabled(false);
        m_resumeButton->setEnabled(false);
        m_cancelButton->setEnabled(true);
        return;
    }
    m_cancelButton->setEnabled(false);
    m_quit->setEnabled(true);
    // The scheduler decides which of pause and resume comes back, not the state before the
    // session, so a pause that came about meanwhile is shown as it is.
    const bool paused = m_scheduler->Paused();
    m_pause->setEnabled(!paused);
    m_pauseButton->setEnabled(!paused);
    m_resume->setEnabled(paused);
    m_resumeButton->setEnabled(paused);
    if (automatic)
        DisableManualCommands();
    else
        EnableManualCommands();
}

bool TfrmMainZunoComm::RunSession(TSessionKind kind, bool interactive, bool automatic)
{
    // Events can be handled while a session waits, so a click or a tick may arrive here a second
    // time. That call gets false at once and is not kept for later.
    if (m_sessionRunning)
        return false;
    m_sessionRunning = true;
    SetSessionCommands(true, automatic);
    const bool ok = SessionRunner ? SessionRunner(kind, interactive, automatic) : false;
    // Cleared before the commands come back. For a manual session `automatic` is false: with the
    // schedule running, the call below gets false || true and keeps the manual commands off; with
    // the schedule paused it gets false || false and they return.
    m_sessionRunning = false;
    // A manual session in the automatic mode gives the automatic mode's
    // commands back.
    SetSessionCommands(false, automatic || !m_scheduler->Paused());
    if (m_log)
        m_log->Flush();
    return ok;
}

void TfrmMainZunoComm::ShowScheduleText()
{
    // An empty text is shown as 0:00, the same text the label was made with.
    const QString text = m_scheduler->ShowSchedule();
    m_scheduleLabel->setText(text.isEmpty() ? u"0:00"_s : text);
}

void TfrmMainZunoComm::SetTrayIcon(bool connected)
{
    // The window gets the same icon as the tray, so the state can also be seen on a desktop
    // without a notification area.
    const QIcon icon = ConnectionIcon(connected);
    setWindowIcon(icon);
    if (m_tray)
        m_tray->setIcon(icon);
}

void TfrmMainZunoComm::ApplicationActivated()
{
    // Back in the program the keys go where the user left off: in the
    // active child window when the frame is active (the frame hands the
    // focus on to it), else in the active window itself.
    if (QWidget *active = QApplication::activeWindow()) {
        // When another window of the program is active, such as a dialog, the MDI area is not
        // asked at all. A subwindow without a widget counts as none, and the active window then
        // takes the focus.
        QMdiSubWindow *child = active == this ? m_mdi->activeSubWindow() : nullptr;
        FocusRemembered(child != nullptr && child->widget() != nullptr ? child->widget() : active);
    }
    if (m_firstActivation) {
        // The flag is cleared once the window has been minimised this way. Otherwise fetching the
        // window back from the tray, which activates the program, would hide it again. Without a
        // company the window stays in view, so that one can be chosen.
        if (zunocomm::HasMinimizedSwitch(m_arguments) && !m_settings.companyNumber.isEmpty()) {
            MinimiseToTray();
            m_firstActivation = false;
        }
    }
    if (m_startSend)
        RunSession(TSessionKind::Send, true, false);
}

void TfrmMainZunoComm::MinimiseToTray()
{
    if (m_tray) {
        // The icon appears before the window goes, as it is then the way back to it.
        m_tray->show();
        hide();
    } else {
        showMinimized();
    }
}

void TfrmMainZunoComm::RestoreFromTray()
{
    // The tray icon, its menu and a second start of the program all come through here. The icon is
    // shown just for the time the window is hidden.
    if (m_tray)
        m_tray->hide();
    showNormal();
    raise();
    activateWindow();
}

void TfrmMainZunoComm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && m_tray) {
        // Into the notification area once the minimise is done.
        QTimer::singleShot(0, this, [this] {
            // Tested again, since the window may have been restored before the timer fired; it
            // would then disappear right after the user had brought it back.
            if (windowState() & Qt::WindowMinimized)
                MinimiseToTray();
        });
    }
}

void TfrmMainZunoComm::closeEvent(QCloseEvent *event)
{
    if (!m_closing && !m_supervisor) {
        // The close box keeps the program running in the notification area.
        event->ignore();
        MinimiseToTray();
        return;
    }
    if (!Shutdown()) {
        // Shutdown refused, so the wish to end is withdrawn. If the flag stayed set, the next
        // click on the close box would try to end the program instead of hiding the window.
        m_closing = false;
        event->ignore();
        return;
    }
    event->accept();
    // The close box only hides, so the last window closing does not end
    // the program: this does.
    QCoreApplication::quit();
}

bool TfrmMainZunoComm::Shutdown()
{
    // The flag is false after a start that broke off and after an earlier Shutdown. Only the
    // dictionary table is dropped then, and the settings file is left alone.
    if (!m_started) {
        TheDictionaryTable.reset();
        return true;
    }
    // This question comes before any change, so a refusal leaves the timer, the log and the
    // session object as they were and the program can go on.
    if (!m_semaphore || !zunocomm::CloseQuery(*m_semaphore))
        return false;
    QString error;
    // The state goes along with the measures, because x(), width() and the others describe the
    // window as it stands now, maximised or not.
    const zunocomm::TMainWindowState state = isMaximized()   ? zunocomm::TMainWindowState::Maximised
                                             : isMinimized() ? zunocomm::TMainWindowState::Minimised
                                                             : zunocomm::TMainWindowState::Normal;
    m_settings.left = x();
    m_settings.top = y();
    m_settings.width = width();
    m_settings.height = height();
    m_settings.dataDirectory = DataDirectory;
    // Inside its own initialiser the name `screen` already means the new rectangle, so the
    // window's function has to be called with this->. Without a screen, 1024 by 768 stands in.
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    // A failed write is reported but does not hold up the closing.
    if (!zunocomm::WriteIni(IniPath(), m_settings, state, screen.width(), screen.height(), &error))
        ShowGlyphMessage(2, error, QStringList(), 0);
    m_timer->stop();
    SetTrayIcon(false);
    if (m_log && !m_settings.companyNumber.isEmpty() &&
        zunocomm::GetLogShutDown(nullptr, m_settings.companyNumber) == u"J"_s) {
        m_log->AddLine(QString());
        m_log->AddLine(zunocomm::StampedLogLine(u"Afsluiten:"_s, Clock()));
        m_log->Flush();
    }
    // The log goes after its last lines have been flushed, and the session object before the
    // semaphore it was built on. The registration is given up last, so this program keeps its
    // claim as the running instance until the tables are released.
    m_log.reset();
    m_ims.reset();
    m_semaphore.reset();
    TheDictionaryTable.reset();
    if (m_tray)
        m_tray->hide();
    m_registration.reset();
    m_started = false;
    return true;
}

void TfrmMainZunoComm::Afsluiten1Click()
{
    const QStringList lines{u"Weet u zeker dat u ZunoComm wilt afsluiten?"_s,
                            u"Er worden dan geen berichten meer opgehaald en verstuurd."_s};
    // 1 is the first button, "Ja". Any other answer leaves the program running.
    if (ShowChoiceWindow(this, 1, QString(), lines.join(u'\n'), u"Ja"_s, u"Nee"_s, 0) != 1)
        return;
    // The connections are stopped before close() leads to Shutdown, which destroys the session
    // object.
    if (m_ims)
        m_ims->StopAll();
    m_closing = true;
    close();
}

void TfrmMainZunoComm::LogbestandBekijken1Click()
{
    QString folder = zunocomm::GetLogDir(nullptr, m_settings.companyNumber);
    // Only spaces at the end are taken off, so the test for an empty folder also catches one that
    // consists of spaces. Without this a folder ending in a space would get its slash after that
    // space.
    while (folder.endsWith(u' '))
        folder.chop(1);
    // Asked from the menu, a log that is not there is said, not passed over.
    if (folder.isEmpty()) {
        ShowGlyphMessage(2, u"Er is geen directory voor de logbestanden opgegeven in de 'Communicatie Instellingen'."_s,
                         QStringList(), 0);
        return;
    }
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The name is the current day in eight digits, year first, so this command opens the log of
    // today and none of the older ones.
    const QString file = folder + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".LOG"_s;
    if (!QFileInfo(file).isFile()) {
        ShowGlyphMessage(1, u"Er is nog geen logbestand van vandaag: "_s + file, QStringList(), 0);
        return;
    }
    // An empty OpenLogFile is treated as a viewer that failed, so the user gets the message in
    // both cases.
    if (!OpenLogFile || !OpenLogFile(file))
        ShowGlyphMessage(3,
                         u"Logbestand kan niet worden bekeken. Controleer of het programma kladblok op uw computer "
                         u"staat."_s,
                         QStringList(), 10);
}

void TfrmMainZunoComm::LogbestandKlaarzetten1Click()
{
    if (!m_log)
        return;
    // Paused first, so that no automatic session starts while the log is being put in the send
    // folder. Nothing here resumes the schedule: that is left to the user.
    PauseCommunication();
    const QString company = m_settings.companyNumber;
    m_log->PrepareServiceLog(zunocomm::GetSendDir(nullptr, company), zunocomm::GetServiceAddress(nullptr, company),
                             zunocomm::ReadCompanyName(company));
}

void TfrmMainZunoComm::VerwerkEdiberichten1Click()
{
    const QString company = m_settings.companyNumber;
    const QString program = zunocomm::GetProcessingProgram(nullptr, company).trimmed();
    // The session's own run passes over a program that is not set; asked
    // from the menu, the user is told why nothing starts.
    if (program.isEmpty()) {
        ShowGlyphMessage(2, u"Er is geen verwerkingsprogramma opgegeven in de 'Communicatie Instellingen'."_s,
                         QStringList(), 0);
        return;
    }
    if (!QFileInfo::exists(program)) {
        ShowGlyphMessage(2, u"Het verwerkingsprogramma "_s + program + u" is niet gevonden."_s, QStringList(), 0);
        return;
    }
    zunocomm::RunProcessingProgram(zunocomm::GetProcessingProgram(nullptr, company),
                                   zunocomm::GetProcessingParameters(nullptr, company));
}

void TfrmMainZunoComm::Lettertype1Click()
{
    if (GlobVens == nullptr)
        return;
    // ChooseFont works on `chosen` itself. It starts from the font in use or, when none has been
    // set, from the default given here. The globals are set only after a choice, so cancelling
    // leaves both fonts as they were.
    TFontDescription chosen = WindowFont.value_or(TFontDescription{u"MS Sans Serif"_s, 8, false, false});
    if (!GlobVens->ChooseFont(chosen))
        return;
    WindowFont = chosen;
    MemoFont = chosen;
}

void TfrmMainZunoComm::ZoekVenletter1Click()
{
    if (GlobVens == nullptr)
        return;
    // The search window's font stands apart from the other two: it has its own default, and a
    // choice here leaves WindowFont and MemoFont alone.
    TFontDescription chosen = SearchFont.value_or(TFontDescription{u"MS Sans Serif"_s, 8, true, false});
    if (GlobVens->ChooseFont(chosen))
        SearchFont = chosen;
}

bool TfrmMainZunoComm::HerindexerenBestanden1Click()
{
    // A session writes the tables the maker needs for itself: the session
    // semaphore keeps the two apart, and the schedule waits meanwhile.
    if (m_semaphore && !m_semaphore->Wait(500)) {
        // The wait failed, so the semaphore is not held and must not be released. For that reason
        // the guard that releases it is set up only after this return.
        ShowGlyphMessage(3,
                         u"Herindexeren niet mogelijk, doordat het programma nog bezig is met communicatie."_s,
                         QStringList(), 0);
        return false;
    }
    // Remembered so that reindexing does not start a timer that was off. The guard also tests for
    // closing and pausing, as either may have come about during the run.
    const bool timerWasOn = m_timer->isActive();
    m_timer->stop();
    auto busy = std::make_unique<TMakerBusyInteraction>(this);
    // The plain pointer is taken before the ownership passes to SetInteraction. That call returns
    // the service in use until now, which becomes the inner one and goes on showing messages and
    // questions.
    TMakerBusyInteraction *shown = busy.get();
    shown->SetInner(SetInteraction(std::move(busy)));
    const auto restore = qScopeGuard([&] {
        // TakeInner is worked out before SetInteraction replaces the busy window, so `shown` still
        // points to a living object here. It must not be used after this line.
        SetInteraction(shown->TakeInner());
        if (m_semaphore)
            m_semaphore->Release();
        if (timerWasOn && !m_closing && !m_scheduler->Paused())
            m_timer->start();
    });
    // Declared after the guard, so the maker is destroyed first, while the busy window and the
    // semaphore are still in place. The guard runs on an exception as well.
    TDbfsMkr maker(TMakerProgram::MainProgram, this);
    return maker.ReindexTables();
}

TAlgChldVen *TfrmMainZunoComm::Bedrijfsgegevens1Click()
{
    bool uncertain = false;
    // The 3 is the same number that the new window gets as its kindWord below. The caller gets the
    // open window or the new one; null means that the search was uncertain or that the window
    // could not be made.
    if (TAlgChldVen *open = FindChildWindow<TBdrMut>(this, 3, false, &uncertain)) {
        BringChildWindowToFront(open);
        return open;
    }
    if (uncertain)
        return nullptr;
    const QString caption = BuildWindowCaption(m_companyData, 1, nullptr);
    try {
        // The empty TOnChosen() is deliberate in the sense of the call: this window is for
        // changing companies, and no choice comes back from it.
        return OpenWorkerWindow<TBdrMut>(this, this, 0, 0, int(zunocomm::kTableBEDRF), 0, caption, QStringList(),
                                         quint16(3), TOnChosen());
    } catch (const std::exception &) {
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 5);
    }
    return nullptr;
}

TAlgChldVen *TfrmMainZunoComm::CommunicatieInstellingen1Click()
{
    if (m_settings.companyNumber.trimmed().isEmpty()) {
        // The settings are a company's: without one there is nothing to open.
        ShowGlyphMessage(2,
                         AnyCompany() ? u"Er is nog geen bedrijf gekozen. Kies eerst een bedrijf met 'Programma' - "
                                        u"'Kies Bedrijf'."_s
                                      : kNoCompanyYet,
                         QStringList(), 0);
        return nullptr;
    }
    // One settings window: a second one would wait on the first one's lock
    // of the company's filter rows.
    bool uncertain = false;
    // The search and the new window below both use 1, which TVrgnMut has too; the window class in
    // the template argument tells them apart.
    if (TAlgChldVen *open = FindChildWindow<TCInstMut>(this, 1, false, &uncertain)) {
        BringChildWindowToFront(open);
        return open;
    }
    if (uncertain)
        return nullptr;
    const QString caption = BuildWindowCaption(m_commSettings, 1, nullptr);
    try {
        return OpenWorkerWindow<TCInstMut>(this, this, 0, 0, int(zunocomm::kTableINSTEL), 0, caption, QStringList(),
                                           quint16(1), TOnChosen());
    } catch (const std::exception &) {
        ShowGlyphMessage(3, u"Nieuw Venster kon Niet gemaakt worden"_s, QStringList(), 5);
    }
    return nullptr;
}

void TfrmMainZunoComm::Zoekennaartekstinbestand1Click()
{
    // "/data/in" becomes "/data/in/", but an empty folder stays empty. With a slash added it would
    // mean the root of the file system.
    QString folder = zunocomm::GetReceiveDir(nullptr, m_settings.companyNumber).trimmed();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    if (TextSearch)
        TextSearch(folder);
}

void TfrmMainZunoComm::Info1Click()
{
    // Made at the first request and used again after that; later calls bring the same window to
    // the front.
    if (!m_about)
        m_about = new TInfoVen(this);
    m_about->show();
    m_about->raise();
}

void TfrmMainZunoComm::Trapsgewijs1Click() { CascadeSubWindows(m_mdi); }

// Reads back what ShowIbsRefresh put in the tool tip, and gives an empty text when there is no
// progress bar.
QString TfrmMainZunoComm::StatusPanel1() const { return m_progress ? m_progress->toolTip() : QString(); }

void TfrmMainZunoComm::ShowIbsRefresh(bool interactive)
{
    try {
        // The window of an earlier exchange may still be open, as an interactive one is left for
        // the user to close. It goes before a new one is made.
        if (m_ibs)
            m_ibs->close();
        auto *form = new TIBSWindow(this, m_settings.companyNumber, [this](const QString &line) {
            if (!m_log)
                return;
            // Flushed after each line, so what was logged is already written out when the exchange
            // breaks off.
            m_log->AddLine(line);
            m_log->Flush();
        });
        // Closing the window also deletes it, and Run may close it. The code after Run therefore
        // goes through m_ibs and leaves `form` alone.
        form->setAttribute(Qt::WA_DeleteOnClose);
        m_ibs = form;
        m_progress->setRange(0, 100);
        zunocomm::TIbsProgress progress;
        progress.panel0 = [this](const QString &text) { m_statusText->setText(text); };
        // The second panel holds the progress bar, which has its text switched off, so this text
        // goes into its tool tip.
        progress.panel1 = [this](const QString &text) { m_progress->setToolTip(text); };
        progress.bar = [this](int percent) { m_progress->setValue(percent); };
        form->SetProgress(std::move(progress));
        // Checked before the window is shown, so settings that are turned down do not make an
        // empty window flash by.
        if (!form->Exchange().CheckSettings()) {
            form->close();
            return;
        }
        if (interactive) {
            form->PlaceOver(this);
            form->show();
        }
        // Lets a window that was just shown paint itself before the exchange starts. User input
        // waits, so the window cannot be closed between these two steps.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        form->Run();
        // The hidden window has no user to close it, so it is closed here. An interactive one
        // stays open with the shop's page until the user is done reading.
        if (!interactive && m_ibs)
            m_ibs->close();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const std::exception &e) {
        ShowGlyphMessage(3,
                         u"De volgende fout is opgetreden bij het verversen van gegevens in het IBS: "_s +
                             QString::fromUtf8(e.what()),
                         QStringList(), 0);
    }
}

int RunZunoComm(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"ZunoComm"_s);
    plonix::apps::SetProgramIcon();
    plonix::apps::InstallQtDutchTexts();
    // Serves messages that come before there is a main window; it is replaced by one with that
    // window as parent as soon as the window is made.
    SetInteraction(std::make_unique<TQtInteraction>());
    InstallMessageRouting();
    plonix::security::ProtectPhoneBookPasswords();
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program file, from which the window works out its settings path
    // and its instance title. It is taken off so that the switches are searched without it.
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    auto window = std::make_unique<TfrmMainZunoComm>(arguments, program);
    auto *dialogs = new TGlobVens(window.get());
    dialogs->hide();
    SetInteraction(std::make_unique<TQtInteraction>(window.get()));
    SetMessageMainWindow(window.get());
    // The close box only hides the window: the program ends by its own
    // close, not by its last window disappearing.
    QApplication::setQuitOnLastWindowClosed(false);
    // False also covers the ordinary case of a second start that has brought the first to the
    // front, so the exit code is 0. The window is declared after the application and is therefore
    // destroyed before it, as Qt requires of widgets.
    if (!window->Startup()) {
        SetMessageMainWindow(nullptr);
        return 0;
    }
    window->show();
    const int result = app.exec();
    // The message routing lets go of the window before it is destroyed, so no message is sent to a
    // window that is gone. The global lists are freed after the window.
    SetMessageMainWindow(nullptr);
    window.reset();
    FreeGlobalLists();
    return result;
}
