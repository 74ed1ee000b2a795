// ZunoComm as a new user meets it, on a data directory the program made
// itself ("ZunoComm --create-data") with the company it was started for:
// every command of its menus and every button of its bar clicked in turn,
// with the program's own sessions, every question answered "Nee" (Esc where
// there is none), every window closed again. No table of the data directory
// changes, no window stands outside the screen's work area, and every
// command opens a window or says something.
//
// Not walked here, as the program is made: Esc on the company choice before
// any company was chosen ends the program.

#include "apps/zunocomm/ui/tests/main_window_fixture.h"

#include "core/message_routing.h"
#include "core/ui/standard_dialogs.h"
#include "testing/menu_walk.h"

#include <QMenuBar>
#include <QToolBar>

namespace zunocomm_ui_test {

namespace {

using namespace plonix::testing;

// The record locks of the windows opened are bookkeeping, and so are the
// lock window ids drawn from the counter table (the "VENSTERID" counters):
// the counter table is compared without those (CountersOtherThanWindowIds).
const QSet<QString> kBookkeeping = {u"LOCKS.DBF"_s, u"LOCKS.MDX"_s, u"LOCKPROC.DBF"_s, u"LOCKPROC.MDX"_s,
                                    u"VOLGNR.DBF"_s, u"VOLGNR.MDX"_s};

// The counters of the counter table but the lock window ids, read by an
// independent reader.
QString CountersOtherThanWindowIds(const QString &data)
{
    QProcess python;
    // Debian's python, where python3-dbfread is installed.
    python.start(QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s,
                 {u"-c"_s, u"import dbfread,sys\n"
                           u"for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
                           u"    v = list(r.values())\n"
                           u"    if not str(v[0]).startswith('VENSTERID'): print(v)\n"_s,
                  data + u"VOLGNR.DBF"_s});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-dbfread: " << python.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(python.readAllStandardOutput());
}

class ZunoCommMenuWalkTest : public ZunoCommMainWindowTest {
protected:
    struct TWalk {
        QStringList walked, writers, outside, silent, switched;
    };

    // Walks every command of the window once; `notClicked` by its path
    // ("Programma/A&fsluiten" without the marks).
    TWalk Walk(TfrmMainZunoComm &window, TWalkInteraction &ui, const QSet<QString> &notClicked)
    {
        TWalk walk;
        QWidget *dialogs = window.findChild<TGlobVens *>();
        TModalCloser closer;
        std::map<QString, QByteArray> previous = TableHashes(m_data);
        const auto look = [&](const QString &path, const std::function<void()> &press) {
            SCOPED_TRACE(path.toStdString());
            walk.walked.append(path);
            m_viewed.clear();
            TCommandOutcome outcome = TriggerCommand(press, ui, closer, {&window, dialogs});
            outcome.opened.append(m_viewed);
            if (!outcome.DidSomethingVisible() && !kNothingToShow.contains(path)) {
                if (outcome.switched.isEmpty())
                    walk.silent.append(path);
                else
                    walk.switched.append(path + u": "_s + outcome.switched.join(u", "_s));
            }
            for (const QString &outside : std::as_const(outcome.outside))
                walk.outside.append(path + u": "_s + outside);
            std::map<QString, QByteArray> now = TableHashes(m_data);
            const QStringList changed = ChangedTables(previous, now, kBookkeeping);
            if (!changed.isEmpty())
                walk.writers.append(path + u": "_s + changed.join(u' '));
            previous = std::move(now);
            EXPECT_TRUE(window.isVisible());
        };
        for (const TMenuCommand &command : MenuCommands(window.menuBar())) {
            if (!command.action->isVisible() || !command.action->isEnabled() || notClicked.contains(command.path))
                continue;
            look(command.path, [action = command.action] { action->trigger(); });
        }
        for (QToolBar *bar : window.findChildren<QToolBar *>()) {
            for (QToolButton *button : bar->findChildren<QToolButton *>()) {
                if (!button->isVisible() || !button->isEnabled() || button->toolTip().isEmpty())
                    continue;
                look(u"Knop "_s + button->toolTip(), [button] { button->click(); });
            }
        }
        return walk;
    }

    // The window as the program block makes it, with the program's own
    // sessions; a log or text file "opened" in the viewer is noted.
    TfrmMainZunoComm &MakeAsTheProgramDoes()
    {
        m_window = std::make_unique<TfrmMainZunoComm>(QStringList{u"/supervisor"_s}, m_dir.filePath(u"bin/ZunoComm"_s));
        auto *dialogs = new TGlobVens(m_window.get());
        dialogs->hide();
        m_window->OpenLogFile = [this](const QString &file) {
            m_viewed.append(file);
            return true;
        };
        return *m_window;
    }

    // The window started and shown as the program block does it, with the
    // walk's interaction service; fatal failures.
    void StartShown()
    {
        InstallMessageRouting();
        TfrmMainZunoComm &window = MakeAsTheProgramDoes();
        ASSERT_TRUE(window.Startup());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        FlushWalkEvents();
    }
    // The walk, and what every walk must find: no table changed (compared
    // command by command and over the whole walk), no window outside the
    // work area, no command without a word.
    TWalk WalkAndCompare()
    {
        const std::map<QString, QByteArray> before = TableHashes(m_data);
        EXPECT_GT(before.size(), 5u);
        const QString counters = CountersOtherThanWindowIds(m_data);
        // The workstation's number is among them, drawn at the start.
        EXPECT_TRUE(counters.contains(u"STATION"_s)) << counters.toStdString();
        TWalk walk = Walk(*m_window, m_walkUi.Get(), {});
        EXPECT_TRUE(walk.writers.isEmpty()) << walk.writers.join(u'\n').toStdString();
        EXPECT_TRUE(walk.outside.isEmpty()) << walk.outside.join(u'\n').toStdString();
        EXPECT_TRUE(walk.silent.isEmpty()) << walk.silent.join(u'\n').toStdString();
        EXPECT_TRUE(ChangedTables(before, TableHashes(m_data), kBookkeeping).isEmpty());
        EXPECT_EQ(CountersOtherThanWindowIds(m_data), counters);
        RemoveMessageRouting();
        return walk;
    }

    TInteractionScope<TWalkInteraction> m_walkUi;
    QStringList m_viewed;
    // "Trapsgewijs" arranges the open windows, and there are none between
    // two commands. ("Logbestand Bekijken" without a log and "Verwerk
    // Berichten Handmatig" without a program say why they open nothing.)
    const QSet<QString> kNothingToShow = {u"Vensters/Trapsgewijs"_s};
};

TEST_F(ZunoCommMenuWalkTest, EveryCommandChangesNoTableStaysOnTheScreenAndShowsSomething)
{
    Prepare(u"1"_s, true, true);
    ASSERT_NO_FATAL_FAILURE(StartShown());
    EXPECT_EQ(OutsideWorkArea(m_window.get()), QString());
    const TWalk walk = WalkAndCompare();
    EXPECT_GT(walk.walked.size(), 15);
    EXPECT_TRUE(walk.walked.contains(u"Programma/Afsluiten"_s));
    // Pausing and resuming show only in the commands they switch.
    for (const QString &path : walk.switched)
        EXPECT_TRUE(path.contains(u"Onderbreken"_s) || path.contains(u"Hervatten"_s)) << path.toStdString();
}

// A new data directory, no company yet: the commands say what to do first.
TEST_F(ZunoCommMenuWalkTest, WithoutACompanyEveryCommandShowsSomethingAndChangesNoTable)
{
    Prepare(QString(), false, false);
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The company window the start opened is closed first.
    for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList())
        sub->close();
    FlushWalkEvents();
    const TWalk walk = WalkAndCompare();
    EXPECT_GT(walk.walked.size(), 10);
}

// A company without its communication settings: the start opens their
// window; closed again, every command still says what it does.
TEST_F(ZunoCommMenuWalkTest, OnACompanyWithoutSettingsEveryCommandShowsSomethingAndChangesNoTable)
{
    Prepare(u"1"_s, true, false);
    ASSERT_NO_FATAL_FAILURE(StartShown());
    for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList())
        sub->close();
    FlushWalkEvents();
    const TWalk walk = WalkAndCompare();
    EXPECT_GT(walk.walked.size(), 10);
}

}  // namespace

}  // namespace zunocomm_ui_test
