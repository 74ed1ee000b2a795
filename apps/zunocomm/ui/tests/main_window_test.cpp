// ZunoComm's main window on a data directory made by "ZunoComm
// --create-data", under Qt offscreen with scripted answers: the start-up
// through the logic, the three states of the commands, the close box and
// "A&fsluiten", "STARTSEND" at each activation and the log viewer.

#include "apps/zunocomm/ui/tests/main_window_fixture.h"
#include "core/message_routing.h"

#include <QLabel>

using namespace zunocomm_ui_test;

namespace {

// The settings file holds only the number 1. The name in the title has to come from the company
// table that Prepare filled.
TEST_F(ZunoCommMainWindowTest, StartsOnTheCompanyOfTheSettingsFileInTheAutomaticMode)
{
    TfrmMainZunoComm &window = Started();
    EXPECT_EQ(window.CompanyNumber(), u"1"_s);
    EXPECT_TRUE(window.windowTitle().startsWith(u"Kwekerij De Roos  -  Plonix Software - Zuno Communicatie"_s))
        << window.windowTitle().toStdString();
    EXPECT_FALSE(window.Scheduler().Paused());
    EXPECT_EQ(DataDirectory, m_data);
    // The start put no question that the script had no answer for.
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
}

// Walks one window through a list of steps and compares all seven flags of Commands() after each.
// The state during a session cannot be seen from outside, so the recorder's hook captures it in
// between.
TEST_F(ZunoCommMainWindowTest, TheCommandsFollowTheThreeStates)
{
    TfrmMainZunoComm &window = Started();
    // manual, pause, resume, quit, cancel, settings, timer
    const TCommands automatic{false, true, false, true, false, true, true};
    // Pausing swaps the manual commands and the resume command in for the pause command, and stops
    // the timer.
    const TCommands paused{true, false, true, true, false, true, false};
    // While a session runs only the cancel button is enabled.
    const TCommands session{false, false, false, false, true, false, false};
    std::vector<TCommands> inSession;
    // Runs inside the recorded session, so Commands() is read while the window still counts as
    // busy. The list it fills must live as long as sessions can run.
    m_duringSession = [&] { inSession.push_back(Commands()); };

    struct TCase {
        const char *what;
        std::function<void()> act;
        TCommands expected;
    };
    // The order matters, since each step starts from the state the one before it left.
    // "O&ntvangen", for example, can be triggered only because the step before it paused the
    // communication. Sessions return to the state they began in: the manual one to paused, the
    // automatic one to automatic. Opening the company or settings window, or preparing the service
    // log, ends in paused.
    const TCase cases[] = {
        {"after the start", [] {}, automatic},
        {"paused", [&] { window.ActionNamed(u"Communicatie Onder&breken"_s)->trigger(); }, paused},
        {"manual session while paused", [&] { window.ActionNamed(u"O&ntvangen"_s)->trigger(); }, paused},
        {"resumed", [&] { window.SpeedButton(u"CommHervattenSpdBttn"_s)->click(); }, automatic},
        {"paused by its button", [&] { window.SpeedButton(u"CommOnderbrekenSpdBttn"_s)->click(); }, paused},
        {"resumed from the menu", [&] { window.ActionNamed(u"Communicatie &Hervatten"_s)->trigger(); }, automatic},
        {"automatic session", [&] { window.RunSession(TSessionKind::SendAndReceive, false, true); }, automatic},
        {"company window", [&] { ASSERT_NE(window.Bedrijfsgegevens1Click(), nullptr); }, paused},
        {"resumed with the company window open", [&] { window.ActionNamed(u"Communicatie &Hervatten"_s)->trigger(); },
         automatic},
        {"settings window by its button", [&] { window.SpeedButton(u"ComInstSpdBttn"_s)->click(); }, paused},
        {"resumed after the settings window", [&] { window.SpeedButton(u"CommHervattenSpdBttn"_s)->click(); },
         automatic},
        {"service log prepared", [&] { window.ActionNamed(u"Lo&gbestand Klaarzetten voor Service"_s)->trigger(); },
         paused},
    };
    for (const TCase &c : cases) {
        c.act();
        EXPECT_TRUE(Commands() == c.expected) << c.what;
    }
    // Two of the steps run a session, the manual one and the automatic one. A new step with a
    // session changes this count and the one below.
    ASSERT_EQ(inSession.size(), 2u);
    for (const TCommands &during : inSession) {
        // The timer is the caller's during a session; only the commands count.
        EXPECT_TRUE((TCommands{during.manual, during.pause, during.resume, during.quit, during.cancel,
                               during.settings, false} == session));
    }
    // Entry 0 comes from the "O&ntvangen" menu item and entry 1 from the direct call to
    // RunSession, in the order of the steps.
    ASSERT_EQ(m_sessions.size(), 2u);
    EXPECT_EQ(m_sessions[0].kind, TSessionKind::Receive);
    EXPECT_TRUE(m_sessions[0].interactive);
    EXPECT_FALSE(m_sessions[0].automatic);
    EXPECT_TRUE(m_sessions[1].automatic);
}

// Plays the close box and "A&fsluiten" on a normal start, then the close box on a supervisor
// start. The timer tells the outcomes apart: it stays active after hiding and after a refused
// question, and stops only when the program really ends.
TEST_F(ZunoCommMainWindowTest, TheCloseBoxHidesUnlessSupervisorAndAfsluitenAsksFirst)
{
    {
        TfrmMainZunoComm &window = Started();
        window.show();
        // close() returns false because the window does not accept the close event.
        EXPECT_FALSE(window.close());
        // Offscreen has no notification area: the window minimises.
        EXPECT_TRUE(window.isMinimized() || !window.isVisible());
        // The program runs on: not shut down, the schedule on.
        EXPECT_TRUE(window.Running());
        EXPECT_TRUE(window.EDIContrTimer()->isActive());

        // The answer is queued before the command is triggered, because the question is put and
        // answered while trigger() runs. Answer 2 refuses, so the schedule goes on.
        m_interaction->AddAnswers({2});
        window.ActionNamed(u"A&fsluiten"_s)->trigger();
        EXPECT_TRUE(window.EDIContrTimer()->isActive());
        const auto questions = m_interaction->ShownOf(TShownItem::What::Question);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].text.contains(u"Weet u zeker dat u ZunoComm wilt afsluiten?"_s));
        EXPECT_TRUE(questions[0].text.contains(u"Er worden dan geen berichten meer opgehaald en verstuurd."_s));

        // Answer 1 confirms. The number of questions was checked before this, as the second one
        // would make it two.
        m_interaction->AddAnswers({1});
        window.ActionNamed(u"A&fsluiten"_s)->trigger();
        EXPECT_FALSE(window.EDIContrTimer()->isActive());
        EXPECT_FALSE(window.isVisible());
        // The settings file was written on the way out.
        QFile ini(GetWindowsDirectory() + u"ZunoComm.INI"_s);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ini.readAll().contains("Bedryfsnr=1"));
    }
    // The first window must be gone before the next start, since a second start beside a running
    // one ends at once, as ASecondStartEndsAndTheFirstRunsOn shows.
    m_window.reset();
    m_interaction->Clear();
    // Make without Prepare: the tables are still in place, and the settings file is the one the
    // first window wrote when it ended.
    TfrmMainZunoComm &supervisor = Make({u"/supervisor"_s});
    ASSERT_TRUE(supervisor.Startup());
    EXPECT_TRUE(supervisor.Supervisor());
    supervisor.show();
    EXPECT_TRUE(supervisor.close());
    // For a supervisor the close box closes the window without the question that "A&fsluiten"
    // puts.
    EXPECT_TRUE(m_interaction->ShownOf(TShownItem::What::Question).empty());
}

// Runs the same switching with and without the argument, so the sessions can be put down to
// "startsend" and not to the activation alone.
TEST_F(ZunoCommMainWindowTest, StartSendRunsASendSessionAtEveryActivation)
{
    Prepare(u"1"_s, true, true);
    for (const bool startSend : {false, true}) {
        m_window.reset();
        // Cleared before Startup, so a session started by the start itself would be counted as one
        // too many.
        m_sessions.clear();
        TfrmMainZunoComm &window = Make(startSend ? QStringList{u"startsend"_s} : QStringList{});
        ASSERT_TRUE(window.Startup());
        // Switching away from the program and back, twice; a window of
        // the program itself becoming active is no activation.
        QEvent activate(QEvent::WindowActivate);
        // If this event counted as an activation, the list would hold three sessions instead of
        // two.
        QCoreApplication::sendEvent(&window, &activate);
        for (int i = 0; i < 2; ++i) {
            // The application's own signal is emitted by hand, first inactive and then active, to
            // stand for one switch away and back.
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
            // Lets work that was queued on the activation run before the sessions are counted.
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(m_sessions.size(), startSend ? 2u : 0u) << startSend;
        for (const TSession &s : m_sessions) {
            EXPECT_EQ(s.kind, TSessionKind::Send);
            EXPECT_TRUE(s.interactive);
            EXPECT_FALSE(s.automatic);
        }
    }
}

// The argument works only when it stands first, is written exactly so, in small letters, and a
// company is set. Each of the other cases breaks one of these conditions and must leave the window
// up.
TEST_F(ZunoCommMainWindowTest, MinimizedAsFirstArgumentMinimisesAtTheFirstActivationWithACompany)
{
    struct TCase {
        const char *what;
        QStringList arguments;
        bool withCompany;
        bool minimised;
    };
    const TCase cases[] = {
        {"first argument, company set", {u"/minimized"_s}, true, true},
        {"first argument, no company", {u"/minimized"_s}, false, false},
        {"second argument", {u"startlog"_s, u"/minimized"_s}, true, false},
        {"in capitals", {u"/MINIMIZED"_s}, true, false},
        {"inside a longer word", {u"/minimized2"_s}, true, false},
    };
    for (const TCase &c : cases) {
        // Resets the window before Prepare writes the settings file anew, so the old window cannot
        // write to it afterwards.
        m_window.reset();
        m_interaction->Clear();
        if (c.withCompany)
            Prepare(u"1"_s, true, true);
        else
            Prepare(QString(), false, false);
        TfrmMainZunoComm &window = Make(c.arguments);
        ASSERT_TRUE(window.Startup()) << c.what;
        window.show();
        const auto activate = [] {
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
            QCoreApplication::processEvents();
        };
        // The first activation comes after show(), since the minimising happens then and not in
        // Startup.
        activate();
        // A window hidden altogether counts as minimised too, as it may go to a notification area
        // where there is one.
        const bool minimised = window.isMinimized() || !window.isVisible();
        EXPECT_EQ(minimised, c.minimised) << c.what;
        if (!minimised)
            continue;
        // Only the first activation: a program brought back stays up.
        window.showNormal();
        // The second activation must leave the restored window alone, or the user could not get it
        // back on the screen.
        activate();
        EXPECT_TRUE(window.isVisible() && !window.isMinimized()) << c.what;
    }
}

// Covers both sides of ApplicationActivated: it returns the focus to the field of the child
// window, but not when another window of the program is the active one.
TEST_F(ZunoCommMainWindowTest, AnActivationGivesTheFocusBackToTheActiveChildWindow)
{
    TfrmMainZunoComm &window = Started();
    window.show();
    window.activateWindow();
    // Activation arrives through the event loop, so the test waits up to five seconds for it;
    // widgets take the application's focus only in an active window.
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isActiveWindow(); }, 5000));
    TAlgChldVen *child = window.Bedrijfsgegevens1Click();
    ASSERT_NE(child, nullptr);
    QCoreApplication::processEvents();
    // Remembers which field of the child window had the focus, to compare with after the
    // activation.
    QWidget *field = child->focusWidget();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(child->isAncestorOf(field));
    // The focus went to the frame while the program was in the background.
    window.ProgressBar1()->setFocus();
    // Makes sure the focus has really left the field, or the check after the call would prove
    // nothing.
    ASSERT_EQ(QApplication::focusWidget(), window.ProgressBar1());

    window.ApplicationActivated();
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Another window of the program in front takes the focus itself.
    window.ActionNamed(u"&Info"_s)->trigger();
    auto *about = window.findChild<TInfoVen *>();
    ASSERT_NE(about, nullptr);
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([about] { return about->isActiveWindow(); }, 5000));
    // With the focus taken away first, the focus found below can only have been set by the call to
    // ApplicationActivated.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    window.ApplicationActivated();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Either the about window or a widget inside it may have the focus; the field of the company
    // window may not.
    EXPECT_TRUE(QApplication::focusWidget() == about || about->isAncestorOf(QApplication::focusWidget()));
}

// The busy window of the framework, when one is open.
TBzgBzg *OpenBusyWorker()
{
    // Looks through the top-level windows for a child window whose worker is a TBzgBzg. One that
    // is closing is passed over, so it no longer counts as open while it waits to be deleted. The
    // pointer stays the window's own, and null means that none is open.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *child = qobject_cast<TAlgChldVen *>(top);
        if (child != nullptr && !child->IsClosing())
            if (auto *busy = dynamic_cast<TBzgBzg *>(child->Werker))
                return busy;
    }
    return nullptr;
}

// Removes the index files and runs the command three times: refused at the question, carried
// through, and stopped halfway by closing the busy window. The number of index files that are back
// tells the three apart.
TEST_F(ZunoCommMainWindowTest, HerindexerenRebuildsEveryIndexInABusyWindowAfterTheQuestion)
{
    TfrmMainZunoComm &window = Started();
    // Every index file but the open dictionary's is gone.
    QStringList gone;
    for (const QString &name : QDir(m_data).entryList({u"*.MDX"_s}, QDir::Files)) {
        if (name == u"DBFS.MDX"_s)
            continue;
        ASSERT_TRUE(QFile::remove(m_data + name));
        gone.append(name);
    }
    // With at least five indexes to rebuild there is room for a run that stops partway.
    ASSERT_GE(gone.size(), 5);
    // Counts how many of the removed files exist again, looking at the disk anew on each call.
    const auto restored = [&] {
        int count = 0;
        for (const QString &name : gone)
            count += QFileInfo::exists(m_data + name) ? 1 : 0;
        return count;
    };

    m_interaction->Clear();
    // The second choice declines: the command returns false, no index is made and the timer runs
    // on.
    m_interaction->AddAnswers({kChoiceSecond});
    EXPECT_FALSE(window.HerindexerenBestanden1Click());
    const auto questions = m_interaction->ShownOf(TShownItem::What::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, u"Beginnen met Herindexeren Bestanden ?"_s);
    EXPECT_EQ(restored(), 0);
    EXPECT_TRUE(window.EDIContrTimer()->isActive());

    // "Ja": the tables go by in a busy window, and the schedule waits.
    QStringList captions;
    bool timerDuring = false;
    QTimer probe;
    // Runs from the event loop while the command is still busy, which is the only chance to see
    // its window. Each caption is kept once, and one sighting of an active timer is enough to set
    // timerDuring for good.
    QObject::connect(&probe, &QTimer::timeout, &window, [&] {
        if (TBzgBzg *busy = OpenBusyWorker()) {
            if (!captions.contains(busy->WorkCaption()))
                captions.append(busy->WorkCaption());
            timerDuring = timerDuring || window.EDIContrTimer()->isActive();
        }
    });
    // An interval of 0 fires on each pass of the event loop, so short-lived captions are seen as
    // well.
    probe.start(0);
    m_interaction->AddAnswers({kChoiceFirst});
    EXPECT_TRUE(window.HerindexerenBestanden1Click());
    // Stopped here so that the processEvents call below does not run the probe again.
    probe.stop();
    // One line per table as it goes by.
    EXPECT_TRUE(captions.contains(u"Indexeren "_s + TableDescription(u"BEDRF"_s)))
        << captions.join(u"|"_s).toStdString();
    // This means something only together with the caption check above, which proves that the probe
    // saw the busy window.
    EXPECT_FALSE(timerDuring);
    EXPECT_EQ(restored(), gone.size());
    // Gives the busy window the chance to finish closing before it is looked for.
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenBusyWorker(), nullptr);
    EXPECT_TRUE(window.EDIContrTimer()->isActive());
    // The indexes are there to be used.
    EXPECT_EQ(ReadCompanyName(u"1"_s).trimmed(), u"Kwekerij De Roos"_s);

    // Closing the busy window stops the run before the next table.
    for (const QString &name : gone)
        QFile::remove(m_data + name);
    // Takes off the recording handler, so that from here on the timer serves only the one that
    // closes the window.
    QObject::disconnect(&probe, nullptr, nullptr, nullptr);
    QObject::connect(&probe, &QTimer::timeout, &window, [&] {
        if (TBzgBzg *busy = OpenBusyWorker()) {
            // The timer stops before the close, so the window is closed once and not again on the
            // next pass.
            probe.stop();
            busy->Venster->close();
        }
    });
    probe.start(0);
    m_interaction->AddAnswers({kChoiceFirst});
    // A run that was broken off returns false, as a refused one does, although the question was
    // answered with the first choice.
    EXPECT_FALSE(window.HerindexerenBestanden1Click());
    probe.stop();
    // Tables done before the close may keep their new index, so the check asks only that not all
    // of them are back.
    EXPECT_LT(restored(), gone.size());
    EXPECT_EQ(m_interaction->UnansweredQuestions(), 0);
}

// The command is called from inside a session, where the semaphore is taken. It has to give up
// with a message and must not wait.
TEST_F(ZunoCommMainWindowTest, HerindexerenWaitsForNoSession)
{
    TfrmMainZunoComm &window = Started();
    m_interaction->Clear();
    // A session holds the semaphore while it runs; the command is chosen
    // meanwhile.
    bool reindexed = true;
    // Replaces the recorder: this session takes the semaphore itself and calls the command while
    // holding it, then gives it back so that later waits succeed. The variable starts as true, so
    // the test also fails if the session is never run.
    window.SessionRunner = [&](TSessionKind, bool, bool) {
        TSemaphore held(u"CSEMAPHORE"_s, 1, 1);
        EXPECT_TRUE(held.Wait(500));
        reindexed = window.HerindexerenBestanden1Click();
        held.Release();
        return true;
    };
    // The manual commands are disabled in the automatic mode, so the pause has to come first.
    window.ActionNamed(u"Communicatie Onder&breken"_s)->trigger();
    window.ActionNamed(u"O&ntvangen"_s)->trigger();
    EXPECT_FALSE(reindexed);
    // The refusal comes before the question, so the user is not asked about something that cannot
    // be done.
    EXPECT_TRUE(m_interaction->ShownOf(TShownItem::What::Question).empty());
    EXPECT_TRUE(m_interaction->MessageTexts().contains(
        u"Herindexeren niet mogelijk, doordat het programma nog bezig is met communicatie."_s))
        << m_interaction->MessageTexts().join(u'|').toStdString();
}

// Starts three times: without the argument, with it, and with it but without a company. The step
// texts are read back from the recorded message windows.
TEST_F(ZunoCommMainWindowTest, StartLogShowsEveryStartUpStepForTwoSeconds)
{
    // Collects the texts in the order in which they were shown and checks on the way that each
    // stands for two seconds.
    const auto steps = [this] {
        QStringList texts;
        for (const TShownItem &item : m_interaction->ShownOf(TShownItem::What::MessageWindow)) {
            EXPECT_EQ(item.seconds, 2) << item.text.toStdString();
            texts.append(item.text);
        }
        return texts;
    };
    {
        TfrmMainZunoComm &window = Started();
        EXPECT_TRUE(steps().isEmpty()) << steps().join(u'|').toStdString();
        // The about box names the program and the system it runs on: the
        // kernel release the system itself gives, no Windows.
        window.Info1Click();
        // The about window is found among the children of the main window, so it must have that as
        // its parent.
        auto *about = window.findChild<TInfoVen *>();
        ASSERT_NE(about, nullptr);
        QFile release(u"/proc/sys/kernel/osrelease"_s);
        ASSERT_TRUE(release.open(QIODevice::ReadOnly));
        // Trimmed because the system file ends in a line break, which the label does not have to
        // contain.
        const QString kernel = QString::fromLatin1(release.readAll()).trimmed();
        EXPECT_EQ(about->ProductName->text(), u"Productnaam: Zunocomm"_s);
        EXPECT_TRUE(about->WinVerLabel->text().startsWith(u"Systeem: "_s)) << about->WinVerLabel->text().toStdString();
        EXPECT_TRUE(about->WinVerLabel->text().contains(kernel)) << about->WinVerLabel->text().toStdString();
        EXPECT_TRUE(about->WinPlatformLabel->text().startsWith(u"Platform: "_s));
        for (QLabel *label : {about->WinVerLabel, about->WinPlatformLabel}) {
            EXPECT_FALSE(label->text().contains(u"Windows"_s)) << label->text().toStdString();
            EXPECT_FALSE(label->text().contains(u"Onbekend"_s)) << label->text().toStdString();
        }
        // The dial-up layer works with the platform that was read.
        EXPECT_EQ(window.Ims()->Ras().WinPlatFormId(), 2);
    }
    m_window.reset();
    // Without this the steps would be read together with the messages of the start before.
    m_interaction->Clear();
    TfrmMainZunoComm &window = Make({u"/startlog"_s});
    ASSERT_TRUE(window.Startup());
    // The whole list is compared, so a step that is added, dropped or moved in the start-up has to
    // be changed here too. "Bedrijf:1" carries the number from the settings file.
    EXPECT_EQ(steps(), (QStringList{u"-- Opstarten --"_s, u"Init starttimes"_s, u"Check O.S."_s, u"Init files"_s,
                                    u"Read INI"_s, u"Check filehandles"_s, u"Set Semaphore"_s,
                                    u"Create IMS handler"_s, u"Init IMS handler"_s, u"Check params"_s,
                                    u"Bedrijf:1"_s, u"Create Log-file"_s, u"in Log-file Init"_s,
                                    u"Load Winsock"_s, u"Log-file init o.k."_s, u"- END INIT -"_s}))
        << steps().join(u'|').toStdString();

    // Without a company the start says so.
    m_window.reset();
    m_interaction->Clear();
    Prepare(QString(), false, false);
    ASSERT_TRUE(Make({u"startlog"_s}).Startup());
    const QStringList blank = steps();
    // "Bedr is empty" has to follow "Read INI" directly. If it is missing, indexOf gives -1, which
    // can never equal the other position plus one.
    EXPECT_EQ(blank.indexOf(u"Bedr is empty"_s), blank.indexOf(u"Read INI"_s) + 1) << blank.join(u'|').toStdString();
    // The text without a number is the whole entry: contains compares complete strings, so
    // "Bedrijf:1" would not match.
    EXPECT_TRUE(blank.contains(u"Bedrijf:"_s));
    EXPECT_FALSE(blank.contains(u"Load Winsock"_s));
}

// The table layer raises its soft limit where it can, so the hard limit is
// lowered as well, in a child process that ends with the outcome.
TEST_F(ZunoCommMainWindowTest, TooFewFileHandlesEndTheStartWithTheirMessage)
{
    // Done before the limit is lowered, as writing the tables needs file handles as well.
    Prepare(u"1"_s, true, true);
    // In this style the child process starts the test program anew and runs this test up to the
    // EXPECT_EXIT, so the lines above it run in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child and always ends it. Exit code 3 means that the limit could not be set, 1
    // that the start went otherwise than expected, and 0 that all conditions hold.
    const auto startWithFewHandles = [this] {
        rlimit lowered{50, 50};
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            std::exit(3);
        TfrmMainZunoComm &window = Make();
        const bool started = window.Startup();
        const auto shown = m_interaction->ShownOf(TShownItem::What::MessageWindow);
        const bool told = std::any_of(shown.begin(), shown.end(), [](const TShownItem &item) {
            return item.text == u"Onvoldoende filehandles..."_s && item.seconds == 2;
        });
        // The messages go to the error output, where they help to explain an exit code other than
        // 0.
        std::fprintf(stderr, "%s\n", qPrintable(m_interaction->MessageTexts().join(u'|')));
        // Success takes three things: the start was refused, the message stood for two seconds,
        // and no dictionary table was left open.
        std::exit(!started && told && TheDictionaryTable == nullptr ? 0 : 1);
    };
    // Also without "STARTLOG".
    EXPECT_EXIT(startWithFewHandles(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ZunoCommMainWindowTest, LogbestandBekijkenOpensOnlyTodaysLog)
{
    const QString logDir = m_dir.filePath(u"Log"_s) + u'/';
    QDir().mkpath(logDir);
    Prepare(u"1"_s, true, true, {{kInstelLogDir, logDir}});
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    QStringList opened;
    bool opens = true;
    // Stands in for the real viewer: it notes the path and returns what the variable says, so the
    // test can let the opening fail later on.
    window.OpenLogFile = [&](const QString &file) {
        opened.append(file);
        return opens;
    };
    // The name is the date as year, month and day in eight digits with ".LOG" behind it. A test
    // running over midnight would look for another file than the program.
    const QString today = logDir + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".LOG"_s;
    // The message list is compared as a whole below, so what the start showed has to go first.
    m_interaction->Clear();
    window.ActionNamed(u"&Logbestand Bekijken"_s)->trigger();
    EXPECT_TRUE(opened.isEmpty());
    // No log of today yet: it says so instead of doing nothing.
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList{u"Er is nog geen logbestand van vandaag: "_s + today});
    m_interaction->Clear();

    QFile file(today);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("regel\r\n");
    file.close();
    window.ActionNamed(u"&Logbestand Bekijken"_s)->trigger();
    EXPECT_EQ(opened, QStringList{today});
    EXPECT_TRUE(m_interaction->Shown().empty());

    // The file is there now but the viewer reports failure, which has to lead to a message of its
    // own.
    opens = false;
    window.ActionNamed(u"&Logbestand Bekijken"_s)->trigger();
    EXPECT_TRUE(m_interaction->MessageTexts().contains(
        u"Logbestand kan niet worden bekeken. Controleer of het programma kladblok op uw computer staat."_s))
        << m_interaction->MessageTexts().join(u'|').toStdString();
}

// (A company without its settings record no longer ends the start: see
// ACompanyWithoutSettingsOpensTheSettingsWindowInsteadOfEndingTheProgram.)
// A start with no data folder yet: the message names the dictionary it
// looked for and the switch that makes the folder, and the start ends.
TEST_F(ZunoCommMainWindowTest, AStartWithoutADataFolderNamesTheSwitchThatMakesIt)
{
    // Prepare is not called here, so no settings file names a data folder. Removing a file that
    // does not exist does no harm.
    QFile::remove(GetWindowsDirectory() + u"ZunoComm.INI"_s);
    // The table layer's messages reach the screen as in the program.
    InstallMessageRouting();
    const bool started = Make().Startup();
    // Taken off right after the start and before the checks, so the routing does not stay on for
    // the tests that follow.
    RemoveMessageRouting();
    EXPECT_FALSE(started);
    // Without a settings file the data folder is looked for beside the program, whose path Make
    // gives as "bin/ZunoComm" in the temporary folder.
    const QString data = m_dir.filePath(u"bin/Data/"_s);
    bool named = false;
    for (const TShownItem &item : m_interaction->Shown()) {
        if (item.text == u"Bestand "_s + data + u"DBFS.DBF Niet Gevonden !"_s) {
            // The flag is needed because a loop that meets no such message would otherwise pass
            // without checking anything.
            named = true;
            EXPECT_TRUE(item.details.join(u' ').contains(u"\"ZunoComm --create-data\""_s))
                << item.details.join(u' ').toStdString();
        }
    }
    EXPECT_TRUE(named) << m_interaction->MessageTexts().join(u'|').toStdString();
}

TEST_F(ZunoCommMainWindowTest, AStartWithoutTheSettingsTableEndsAndABlankCompanyAsksForOne)
{
    // Without the settings table the start ends with its message.
    Prepare(u"1"_s, true, true);
    // Only this one table is taken away, so the start gets past the dictionary and fails on the
    // settings.
    ASSERT_TRUE(QFile::rename(m_data + u"INSTEL.DBF"_s, m_data + u"INSTEL.BAK"_s));
    EXPECT_FALSE(Make().Startup());
    EXPECT_TRUE(m_interaction->MessageTexts().contains(u"Kan instellingen niet openen..., opstarten afgebroken."_s));
    m_window.reset();
    // Put back under its own name, so that the second start differs only in the blank company.
    ASSERT_TRUE(QFile::rename(m_data + u"INSTEL.BAK"_s, m_data + u"INSTEL.DBF"_s));

    Prepare(QString(), false, false);
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    EXPECT_TRUE(window.CompanyNumber().isEmpty());
    EXPECT_FALSE(window.EDIContrTimer()->isActive());
    // "Kies Bedrijf" waits for the company; the schedule waits with it.
    EXPECT_NE(window.CompanyChoiceWindow(), nullptr);
}

// Works the company window as a user would: looks up company 1, enters the new number 7 with a
// name, saves it and resumes the communication.
TEST_F(ZunoCommMainWindowTest, TheCompanyWindowPausesTheScheduleAndCreatesANewCompany)
{
    TfrmMainZunoComm &window = Started();
    TAlgChldVen *child = window.Bedrijfsgegevens1Click();
    ASSERT_NE(child, nullptr);
    auto *worker = dynamic_cast<TBdrMut *>(child->Werker);
    ASSERT_NE(worker, nullptr);
    // Opening it stopped the automatic communication until it is resumed.
    EXPECT_TRUE(window.Scheduler().Paused());
    EXPECT_FALSE(window.EDIContrTimer()->isActive());
    EXPECT_TRUE(window.ActionNamed(u"Communicatie &Hervatten"_s)->isEnabled());
    // A second choice of the command brings the same window to the front.
    EXPECT_EQ(window.Bedrijfsgegevens1Click(), child);

    // Goes through the steps of typing in a field: enter, fill, leave. FieldExit returns the
    // position to go to next, so getting the field's own position back means that the input was
    // refused.
    const auto accepted = [worker](int field, const QString &text) {
        worker->EnterField(field);
        worker->SetFieldText(field, text);
        worker->LeaveField(field);
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    };
    // An existing number fetches the company's name into field 2 and leaves the description blank;
    // a new number clears the name and says so.
    ASSERT_TRUE(accepted(1, u"1"_s));
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), u"Kwekerij De Roos"_s);
    EXPECT_EQ(worker->GetFieldDescription(1), QString());
    ASSERT_TRUE(accepted(1, u"7"_s));
    EXPECT_EQ(worker->GetFieldDescription(1), u"(nieuw bedrijf)"_s);
    // Nothing of company 1 is taken over, and the name may not stay blank.
    EXPECT_EQ(worker->GetFieldText(2).trimmed(), QString());
    EXPECT_FALSE(accepted(2, QString()));
    ASSERT_TRUE(accepted(2, u"Kwekerij Het Anker"_s));
    worker->EnterField(2);
    // An answer is queued only when the model still has changes to save. Queued in any case, it
    // could be left over, and the check for 0 remaining answers would fail.
    if (worker->Model().Modified())
        m_interaction->AddAnswers({kChoiceFirst});
    worker->Save();
    EXPECT_EQ(m_interaction->RemainingAnswers(), 0);
    EXPECT_EQ(ReadCompanyName(u"7"_s).trimmed(), u"Kwekerij Het Anker"_s);
    // Saving the new company must not have written over the one that was shown before it.
    EXPECT_EQ(ReadCompanyName(u"1"_s).trimmed(), u"Kwekerij De Roos"_s);

    window.ActionNamed(u"Communicatie &Hervatten"_s)->trigger();
    EXPECT_FALSE(window.Scheduler().Paused());
    EXPECT_TRUE(window.EDIContrTimer()->isActive());
}

// The menu item and the speed button must both reach the TextSearch hook, with the same folder.
TEST_F(ZunoCommMainWindowTest, TheTextSearchOpensOnTheReceiveFolder)
{
    const QString receive = m_dir.filePath(u"In"_s);
    QDir().mkpath(receive);
    Prepare(u"1"_s, true, true, {{kInstelReceiveDir, receive}});
    TfrmMainZunoComm &window = Make();
    ASSERT_TRUE(window.Startup());
    QStringList folders;
    window.TextSearch = [&folders](const QString &folder) { folders.append(folder); };
    window.ActionNamed(u"&Zoeken naar tekst in bestand"_s)->trigger();
    window.SpeedButton(u"spbZoeken"_s)->click();
    // The folder was stored without a slash at the end and arrives with one. Two entries, one for
    // each way in.
    EXPECT_EQ(folders, (QStringList{receive + u'/', receive + u'/'}));
}

TEST_F(ZunoCommMainWindowTest, ASecondStartEndsAndTheFirstRunsOn)
{
    TfrmMainZunoComm &first = Started();
    // Made as a local object and not with Make, which would destroy the first window when it puts
    // the second in its place.
    TfrmMainZunoComm second({}, m_dir.filePath(u"bin/ZunoComm"_s));
    EXPECT_FALSE(second.Startup());
    EXPECT_TRUE(first.EDIContrTimer()->isActive());
    // No station in the settings file: the counter gave one.
    EXPECT_GT(WorkstationNumber, 0);
}

// Checks the commands as they stand in the automatic mode after the start, so the ones that depend
// on pausing are not in the list.
TEST_F(ZunoCommMainWindowTest, EveryCommandIsThereAndTheSpeedButtonsCarryTheirHints)
{
    TfrmMainZunoComm &window = Started();
    for (const QString &caption : {u"&Verwerk Berichten Handmatig"_s, u"Lo&gbestand Klaarzetten voor Service"_s,
                                   u"&Logbestand Bekijken"_s, u"&Herindexeren Bestanden"_s, u"&Info"_s,
                                   u"&Trapsgewijs"_s, u"&Lettertype Muteervenster..."_s, u"&Bedrijfsgegevens"_s,
                                   u"Lettertype &Zoekvenster..."_s, u"&Kies Bedrijf"_s,
                                   u"&Communicatie Instellingen"_s, u"&Zoeken naar tekst in bestand"_s}) {
        QAction *action = window.ActionNamed(caption);
        // ASSERT ends the test here, because the next line would use a null pointer for a caption
        // that is not found.
        ASSERT_NE(action, nullptr) << caption.toStdString();
        EXPECT_TRUE(action->isEnabled()) << caption.toStdString();
    }
    // The list type is written out because a braced list of braced pairs has no type that the loop
    // could deduce.
    for (const auto &[name, hint] : std::initializer_list<std::pair<QString, QString>>{
             {u"OntvangenVerzendenSpdBttn"_s, u"Verzenden en Ontvangen"_s},
             {u"CancelSpdBttn"_s, u"Verbreek de verbinding"_s},
             {u"CommHervattenSpdBttn"_s, u"Communicatie Hervatten"_s},
             {u"CommOnderbrekenSpdBttn"_s, u"Communicatie Onderbreken"_s},
             {u"ComInstSpdBttn"_s, u"Communicatie Instellingen"_s},
             {u"spbZoeken"_s, u"Zoeken naar tekst in bestand"_s}}) {
        ASSERT_NE(window.SpeedButton(name), nullptr) << name.toStdString();
        EXPECT_EQ(window.SpeedButton(name)->toolTip(), hint);
    }
}

}  // namespace
