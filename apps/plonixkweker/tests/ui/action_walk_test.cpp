// Every menu action a new user can click works: the main window offscreen on
// a data directory that the table maintenance tool made with
// "Kalvor32 --create-data", each enabled action triggered in turn, every
// window it opens closed again, and no definition reported missing. An
// action whose window needs a table the data directory's dictionary does not
// define stays greyed instead. On the demo data directory (as "make run"
// makes it) the same walk, answering every question with "Nee", leaves every
// table as it was.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_actions.h"
#include "apps/plonixkweker/main_menu.h"
#include "apps/plonixkweker/main_window.h"

#include "core/command_line.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/message_routing.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "platform/ini/ini_file.h"
#include "platform/os/process.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"
#include "testing/demo_directory.h"
#include "testing/menu_walk.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Records every text shown; answers every question with its second button
// ("Nee"), so no job changes the data directory.
class RecordingInteraction : public plonix::testing::TWalkInteraction {
public:
    RecordingInteraction() : TWalkInteraction(QString(), kChoiceSecond) { }
};

// Answers every question with its "Nee" button (or the one given),
// whichever side it stands on, and Esc where there is none.
using NoSayingInteraction = plonix::testing::TWalkInteraction;

void FlushEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The table maintenance tool of this build tree (the test runs from its
// folder below the build root, the programs lie in bin/).
QString Kalvor32Program()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"../../bin/Kalvor32"_s);
}

class ActionWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        m_data = paths.data;
        m_settingsFile = paths.settingsFile;
        ApplicationTitle = u"KRW-Plonix Kweker"_s;
        // Documents and log files "opened" by a job go nowhere.
        plonix::os::SetShellOpenProgram(u"true"_s);

        QProcess tool;
        tool.start(Kalvor32Program(), {u"--create-data"_s, m_data});
        ASSERT_TRUE(tool.waitForFinished(60000)) << Kalvor32Program().toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, m_data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
    }

    void TearDown() override
    {
        m_window.reset();
        FlushEvents();
        SetInteraction(nullptr);
        RemoveMessageRouting();
        plonix::os::SetShellOpenProgram(QString());
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
    }

    void StartWindow(std::unique_ptr<plonix::testing::TWalkInteraction> interaction =
                         std::make_unique<RecordingInteraction>())
    {
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        m_ui = interaction.get();
        SetInteraction(std::move(interaction));
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << m_ui->texts.join(u"|"_s).toStdString();
        m_window->show();
        FlushEvents();
    }

    // Blanks every dictionary record of the table, as if the dictionary had
    // never defined it (its table file stays).
    void RemoveDefinition(const QString &tableName)
    {
        TDbfTb dictionary;
        dictionary.SetDatabaseName(m_data);
        dictionary.SetTableName(u"DBFS.DBF"_s);
        dictionary.Open();
        dictionary.SetIndexNr(0);
        int blanked = 0;
        for (dictionary.First(); !dictionary.Eof(); dictionary.Next()) {
            if (dictionary.GetFieldText(1).trimmed() == tableName) {
                dictionary.BlankRecord();
                ++blanked;
            }
        }
        ASSERT_GT(blanked, 0) << tableName.toStdString();
    }

    QList<TAlgChldVen *> WorkWindows() const
    {
        QList<TAlgChldVen *> windows;
        for (QMdiSubWindow *sub : m_window->MdiArea()->subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()); window && !window->IsClosing()) {
                windows.append(window);
            }
        }
        return windows;
    }

    QAction *Action(const char *name)
    {
        QAction *action = m_window->Action(QString::fromUtf8(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    QStringList WalkActions(const QSet<QString> &notClicked,
                            const std::function<void(const QString &)> &afterEach = {});

    // What the last walk saw: windows outside the work area (or larger than
    // it), and actions that neither opened a window nor said anything.
    QStringList m_outside;
    QStringList m_tooLarge;
    QStringList m_silent;

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    plonix::testing::TWalkInteraction *m_ui = nullptr;
};

// Not clicked: closing the program ends the walk, and the two tools are
// programs of their own, started beside this one.
const QSet<QString> kNotClicked = {u"aAfsluiten2"_s, u"aKALVOR"_s, u"aTeamviewer"_s};

// Triggers every enabled, visible action of the main window once (but those
// in notClicked), closes the windows it opened, calls afterEach with the
// action's name and answers the names walked.
QStringList ActionWalkTest::WalkActions(const QSet<QString> &notClicked,
                                        const std::function<void(const QString &)> &afterEach)
{
    // A dialog that a job shows modally is closed as soon as it shows.
    QStringList modalTitles;
    m_outside.clear();
    m_tooLarge.clear();
    m_silent.clear();
    QString current;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&modalTitles, &current, this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modalTitles.append(modal->windowTitle());
            if (const QString place = plonix::testing::OutsideWorkArea(modal); !place.isEmpty())
                m_outside.append(current + u": "_s + place);
            if (const QString place = plonix::testing::LargerThanItsArea(modal); !place.isEmpty())
                m_tooLarge.append(current + u": "_s + place);
            if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
    });
    closer.start();

    QStringList walked;
    for (const TMainActionDef &definition : MainActions()) {
        QAction *action = m_window->Action(definition.name);
        EXPECT_NE(action, nullptr) << definition.name.toStdString();
        if (action == nullptr || !action->isEnabled() || !action->isVisible() ||
            notClicked.contains(definition.name)) {
            continue;
        }
        SCOPED_TRACE(definition.name.toStdString());
        walked.append(definition.name);
        m_ui->texts.clear();
        modalTitles.clear();
        current = definition.name;
        const QList<QWidget *> shownBefore = plonix::testing::ShownWindows();
        const bool checkedBefore = action->isChecked();
        action->trigger();
        FlushEvents();
        // A switch (the messages pane, the speed-button bar) shows as its
        // pane appearing or going, its menu item checked or not.
        bool openedAWindow = !modalTitles.isEmpty() || (action->isCheckable() && action->isChecked() != checkedBefore);
        for (QWidget *shown : plonix::testing::ShownWindows()) {
            if (shownBefore.contains(shown))
                continue;
            openedAWindow = true;
            if (const QString place = plonix::testing::OutsideWorkArea(shown); !place.isEmpty())
                m_outside.append(current + u": "_s + place);
            if (const QString place = plonix::testing::LargerThanItsArea(shown); !place.isEmpty())
                m_tooLarge.append(current + u": "_s + place);
        }
        for (const QString &text : std::as_const(m_ui->texts)) {
            EXPECT_FALSE(text.contains(u"Niet gevonden"_s, Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(u"Niet gemaakt"_s, Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(u"nog niet beschikbaar"_s)) << text.toStdString();
        }
        const QList<TAlgChldVen *> opened = WorkWindows();
        const bool said = std::any_of(m_ui->texts.cbegin(), m_ui->texts.cend(),
                                      [](const QString &text) { return !text.trimmed().isEmpty(); });
        if (!openedAWindow && opened.isEmpty() && !said)
            m_silent.append(definition.name);
        if (definition.kind == TActionKind::Window) {
            // One window per action; a window that opens with a search of
            // its own (the received orders) brings that search as its helper.
            int own = 0;
            for (TAlgChldVen *window : opened) {
                const TAlgWrkr *worker = window->Werker;
                const bool helperOfAnother =
                    worker != nullptr && opened.contains(qobject_cast<TAlgChldVen *>(worker->Maker.data()));
                own += helperOfAnother ? 0 : 1;
            }
            EXPECT_EQ(own, 1) << m_ui->texts.join(u"|"_s).toStdString();
        }
        // Closing a window may close its helpers with it.
        QList<QPointer<TAlgChldVen>> guards;
        for (TAlgChldVen *window : opened) {
            guards.append(window);
        }
        for (const QPointer<TAlgChldVen> &guard : std::as_const(guards)) {
            if (guard.isNull() || guard->IsClosing()) {
                continue;
            }
            const QString title = guard->windowTitle();
            guard->close();
            FlushEvents();
            EXPECT_TRUE(guard.isNull() || guard->IsClosing()) << title.toStdString();
        }
        EXPECT_TRUE(WorkWindows().isEmpty());
        if (afterEach) {
            afterEach(definition.name);
        }
    }
    closer.stop();
    return walked;
}

TEST_F(ActionWalkTest, EveryEnabledActionOpensItsWindowAndClosesItWithoutAMissingDefinition)
{
    StartWindow();
    // The order window asks for a company location first and the purchase
    // orders for a company, as a user has chosen them before entering orders.
    CurrentLocationCode = u"1"_s;
    CurrentCompanyNumber = u"001"_s;
    const auto noLocation = qScopeGuard([] {
        CurrentLocationCode.clear();
        CurrentCompanyNumber = u"   "_s;
    });
    const QStringList walked = WalkActions(kNotClicked);
    // The code-table windows of this build are among them.
    for (const char *name : {"aLanden", "aInvoerenWijzigenKwal", "aCultivars", "aGeslachten",
                             "aVBNRegelgevingcodes", "aVBNBTWCodes", "aVBNVerkEenh", "aGrootboekrekeningen"}) {
        EXPECT_TRUE(walked.contains(QString::fromUtf8(name))) << name;
    }
}

TEST_F(ActionWalkTest, AWindowOverATableTheDictionaryDoesNotDefineStaysGreyed)
{
    RemoveDefinition(u"LAND"_s);
    StartWindow();
    QAction *countries = Action("aLanden");
    EXPECT_FALSE(countries->isEnabled());
    EXPECT_TRUE(countries->isVisible());
    EXPECT_EQ(countries->toolTip(), QString::fromUtf8(kNotAvailableInThisBuild));
    countries->trigger();
    FlushEvents();
    EXPECT_TRUE(WorkWindows().isEmpty());
    EXPECT_TRUE(m_ui->texts.isEmpty()) << m_ui->texts.join(u"|"_s).toStdString();
    // The other code tables on the same window class are not affected.
    EXPECT_TRUE(Action("aInvoerenWijzigenKwal")->isEnabled());

    // A table a window class needs besides its own counts as much.
    DeclareWindowTables(u"TStdMut"_s, {u"LAND"_s});
    m_window->EnableActions();
    EXPECT_FALSE(Action("aGrootboekrekeningen")->isEnabled()) << "a TStdMut window";
    DeclareWindowTables(u"TStdMut"_s, {});
    m_window->EnableActions();
    EXPECT_TRUE(Action("aGrootboekrekeningen")->isEnabled());
}

// The tables of a data directory, by path below it: every .DBF, .DBT and
// .MDX file and every Firebird database, as bytes.
std::map<QString, QByteArray> TableFiles(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString suffix = QFileInfo(path).suffix().toUpper();
        if (suffix != QLatin1String("DBF") && suffix != QLatin1String("DBT") && suffix != QLatin1String("MDX") &&
            suffix != QLatin1String("FDB") && suffix != QLatin1String("GDB")) {
            continue;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            files[QDir(folder).relativeFilePath(path)] = file.readAll();
        }
    }
    return files;
}

class DemoActionWalkTest : public ActionWalkTest {
protected:
    void SetUp() override
    {
        ActionWalkTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The demo directory as "make run" makes it.
        QString error;
        ASSERT_TRUE(plonix::testing::FillDemoDataDirectory(m_data, m_dir.Root() + u"/programs"_s, &error))
            << error.toStdString();
        TheDictionaryTable.reset();
    }
};

TEST_F(DemoActionWalkTest, EveryActionAnsweredNoLeavesEveryTableOfTheDemoAsItWas)
{
    auto interaction = std::make_unique<NoSayingInteraction>();
    NoSayingInteraction *ui = interaction.get();
    StartWindow(std::move(interaction));
    // The program shows its window maximised.
    m_window->showMaximized();
    FlushEvents();
    CurrentLocationCode = u"    1"_s;
    CurrentCompanyNumber = u"001"_s;
    const auto noLocation = qScopeGuard([] {
        CurrentLocationCode.clear();
        CurrentCompanyNumber = u"   "_s;
    });
    // What start-up wrote is the state a user meets; the walk starts there.
    FlushEvents();
    const std::map<QString, QByteArray> before = TableFiles(m_data);
    ASSERT_GT(before.size(), 50u);

    // Actions that write without asking and are mended elsewhere: each
    // stays here, with its reason, until it is. None at present; the two
    // this walk found ("Dubbele Relaties Verwijderen", "Opschonen Locaties")
    // now ask first.
    const QSet<QString> knownWriters = {};
    // Tables a walk may change without any user data changing: the
    // record locks of the windows opened and the processes behind them.
    const QSet<QString> bookkeeping = {u"LOCKS.DBF"_s, u"LOCKPROC.DBF"_s, u"LOCKS.MDX"_s, u"LOCKPROC.MDX"_s};

    QSet<QString> notClicked = kNotClicked;
    notClicked.unite(knownWriters);
    // Each action is compared on its own, so a change names its action.
    std::map<QString, QByteArray> previous = before;
    QStringList writers;
    const QStringList walked = WalkActions(notClicked, [&](const QString &action) {
        std::map<QString, QByteArray> now = TableFiles(m_data);
        QStringList files;
        for (const auto &[path, bytes] : now) {
            const auto found = previous.find(path);
            if (!bookkeeping.contains(QFileInfo(path).fileName().toUpper()) &&
                (found == previous.end() || found->second != bytes)) {
                files.append(path);
            }
        }
        if (!files.isEmpty()) {
            writers.append(action + u": "_s + files.join(u" "_s));
        }
        previous = std::move(now);
    });
    EXPECT_TRUE(writers.isEmpty()) << writers.join(u"\n"_s).toStdString();
    // Every window it opened stands inside the screen's work area, and
    // every action opened a window or said something.
    // "Trapsgewijs" arranges the open windows; there are none between two
    // actions of the walk.
    const QSet<QString> arrangeOnly = {u"aTrapsgewijs"_s};
    QStringList silent;
    for (const QString &name : std::as_const(m_silent)) {
        if (!arrangeOnly.contains(name))
            silent.append(name);
    }
    EXPECT_TRUE(m_outside.isEmpty()) << m_outside.join(u"\n"_s).toStdString();
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u"\n"_s).toStdString();
    // Windows made larger than the work area of this screen cannot stand
    // inside it; they are named, for a screen that small.
    if (!m_tooLarge.isEmpty())
        std::printf("Groter dan het werkgebied:\n%s\n", qPrintable(m_tooLarge.join(u"\n"_s)));
    EXPECT_GT(walked.size(), 60);
    EXPECT_TRUE(walked.contains(u"aDubbeleRelatiesVerwijderen"_s));
    EXPECT_TRUE(walked.contains(u"aOpschonenLocaties"_s));
    EXPECT_TRUE(walked.contains(u"aConversieFANSDagAfs"_s));
    EXPECT_FALSE(ui->questions.isEmpty());

    const std::map<QString, QByteArray> after = TableFiles(m_data);
    QStringList changed;
    for (const auto &[path, bytes] : after) {
        if (bookkeeping.contains(QFileInfo(path).fileName().toUpper())) {
            continue;
        }
        const auto found = before.find(path);
        if (found == before.end()) {
            changed.append(path + u" (nieuw)"_s);
        } else if (found->second != bytes) {
            changed.append(path);
        }
    }
    for (const auto &[path, bytes] : before) {
        if (after.count(path) == 0 && !bookkeeping.contains(QFileInfo(path).fileName().toUpper())) {
            changed.append(path + u" (weg)"_s);
        }
    }
    EXPECT_TRUE(changed.isEmpty()) << changed.join(u", "_s).toStdString();
}

// The maintenance jobs that rewrite a table ask first (the walk above
// answers "Nee") and, on "Ja", end with what they did.
TEST_F(DemoActionWalkTest, MaintenanceJobsAnsweredYesSayWhatTheyDid)
{
    auto interaction = std::make_unique<NoSayingInteraction>(u"Ja"_s);
    NoSayingInteraction *ui = interaction.get();
    StartWindow(std::move(interaction));
    CurrentCompanyNumber = u"001"_s;
    const auto noCompany = qScopeGuard([] { CurrentCompanyNumber = u"   "_s; });
    const struct {
        const char *action;
        const char *done;
        const char *outcome;
    } jobs[] = {
        {"aOpschonenLocaties", "Opschonen Locaties gereed", "lege locaties verwijderd, de locatietabel is gepakt."},
        {"aConversieFANSDagAfs", "Conversie FANS Dagafschriften hercontrole gereed",
         "0 dagafschriftpartijen omgezet."},
    };
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.action);
        ui->texts.clear();
        ui->questions.clear();
        QAction *action = Action(job.action);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        FlushEvents();
        ASSERT_EQ(ui->questions.size(), 1) << ui->texts.join(u"|"_s).toStdString();
        const qsizetype done = ui->texts.indexOf(QString::fromUtf8(job.done));
        ASSERT_GE(done, 0) << ui->texts.join(u"|"_s).toStdString();
        ASSERT_LT(done + 1, ui->texts.size());
        EXPECT_TRUE(ui->texts.at(done + 1).endsWith(QString::fromUtf8(job.outcome))) << ui->texts.at(done + 1).toStdString();
    }
}

// "Inlezen layouts" replaces layouts of the program's own, so it asks first;
// without the delivered update file it says so instead of doing nothing.
TEST_F(DemoActionWalkTest, ReadingTheDeliveredLayoutsAsksAndNamesAMissingUpdateFile)
{
    auto interaction = std::make_unique<NoSayingInteraction>(u"Ja"_s);
    NoSayingInteraction *ui = interaction.get();
    StartWindow(std::move(interaction));
    QAction *action = Action("aInlezenLayouts2");
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    FlushEvents();
    EXPECT_EQ(ui->questions.size(), 1) << ui->texts.join(u"|"_s).toStdString();
    EXPECT_TRUE(ui->texts.contains(u"Het layout-updatebestand is niet aangetroffen."_s))
        << ui->texts.join(u"|"_s).toStdString();
}

}  // namespace
