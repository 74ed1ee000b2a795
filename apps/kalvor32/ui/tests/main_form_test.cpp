// Kalvor32's main window offscreen, on data directories the tool itself made
// with "--create-data": the start on a settings file whose definitions
// directory has no dictionary, the history of directories, dropped folders,
// a second start of the program, fonts that are not installed, the menu and
// its items that stay off, the table repair and the settings written at
// close.

#include "apps/kalvor32/kalvor_settings.h"
#include "apps/kalvor32/kalvor_tables.h"
#include "apps/kalvor32/ui/definition_editor.h"
#include "apps/kalvor32/ui/main_form.h"
#include "apps/kalvor32/ui/layout_record_editors.h"
#include "apps/kalvor32/ui/table_grid.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "apps/kalvor32/ui/operations_dialog.h"
#include "apps/kalvor32/ui/selection_definition_window.h"
#include "apps/kalvor32/ui/source_target_dialog.h"
#include "core/globals.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/ui/about_window.h"
#include "core/ui/standard_dialogs.h"
#include "masters/ui/printers_per_job_window.h"
#include "platform/ini/ini_file.h"
#include "platform/os/single_instance.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"
#include "testing/program_copy.h"
#include "testing/shared_test_folder.h"
#include "windows/ui/listing_busy.h"
#include "windows/ui/child_window.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// The program in the build tree, run as a separate process to make the data directories.
QString ToolProgram() { return plonix::testing::BinaryDir() + u"/bin/Kalvor32"_s; }

// The system's own interpreter goes first; a python3 found through PATH, such as one of a virtual
// environment, serves only when that path does not exist.
QString MainFormPython() { return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s; }

// Runs a Python script; its standard output, or the failure in `error`.
QString RunPython(const QString &script, QString *error)
{
    // The script travels as one argument after "-c" without a shell, so its quotes and line breaks
    // arrive unchanged. On success `error` is not touched, so callers pass in an empty string. An
    // empty result alone is no sign of failure: a script that prints nothing gives one too.
    QProcess python;
    python.start(MainFormPython(), { u"-c"_s, script });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return QString();
    }
    // Trimming takes off the line end that print adds, so callers can compare with the bare text.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Lets closed windows really disappear before a test counts what is left.
void MainFormFlush()
{
    // processEvents does not carry out deleteLater requests by itself, so they are sent
    // explicitly. Deleting one object can post events or deletions for others, hence more than one
    // round.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each test runs the real main window in this process, on a temporary folder of its own for the
// settings and locks. The usual path is WriteIni, MakeForm and then Startup, which Started joins
// into one call; the INI file has to be there before Startup reads it. File dialogs and messages
// are answered by script and kept for checking.
class MainFormTest : public ::testing::Test {
protected:
    // Two definitions directories made by the tool, A and B, shared by the
    // tests (none of them writes into a dictionary): copies of the
    // installation tree that the tool makes once per test run.
    static void SetUpTestSuite()
    {
        s_root = std::make_unique<QTemporaryDir>();
        // An empty result reports failure, with the tool's error output and its path in `error`.
        // The tool gets the deep path "/Bedrijf/Data/", but the folder handed back is the root
        // above it, so that the whole tree is copied and Data() finds the same tail under each
        // copy.
        const auto make = [](const QString &scratch, QString *error) -> QString {
            QProcess tool;
            tool.start(ToolProgram(), { u"--create-data"_s, scratch + u"/Bedrijf/Data/"_s });
            if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
                *error = QString::fromUtf8(tool.readAllStandardError()) + ToolProgram();
                return QString();
            }
            return scratch + u'/';
        };
        const QString made = plonix::testing::SharedTestFolder(u"kalvor32-installation"_s, make, &s_failure);
        // Nothing is asserted here: the reason stays in s_failure, and SetUp fails each test with
        // it.
        if (made.isEmpty())
            return;
        for (const QString &name : { u"A"_s, u"B"_s }) {
            // CopyFolderTree gives the name of what it could not copy, so an empty string means
            // success.
            const QString uncopied = plonix::testing::CopyFolderTree(made, s_root->path() + u'/' + name + u'/');
            if (!uncopied.isEmpty())
                s_failure = u"not copied: "_s + uncopied;
        }
    }
    // Deletes both shared trees after the last test of the suite; until then tests may only read
    // them or must make their own.
    static void TearDownTestSuite() { s_root.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts on data
        // that was not made.
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // Both variables must be set before a form starts. They keep the settings and locks of the
        // person running the tests out of play, and a program started from a test inherits them,
        // so that it shares this test's INI file and lock folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
        qputenv("PLONIX_LOCK_DIR", QFile::encodeName(m_dir.filePath(u"locks"_s)));
        QDir().mkpath(m_dir.filePath(u"config"_s));
        // The globals belong to the process and outlive a test, so they are set back here. A
        // directory, dictionary or font check left by an earlier test would otherwise decide how
        // the next one starts.
        SetProgramBaseName(u"Kalvor32"_s);
        UnitGlobsInitialization();
        KalvorGlobalsInitialization();
        DataDirectory.clear();
        TheDictionaryTable.reset();
        SetFontInstalledCheck({});
    }
    void TearDown() override
    {
        // The form goes first and its pending deletions are carried out while the dictionary still
        // exists; only then are the globals cleared. In the other order a window could still be
        // using the table as it closes.
        m_form.reset();
        MainFormFlush();
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetFontInstalledCheck({});
        SetProgramBaseName(QString());
    }

    // The trailing slash belongs to the value: the tests compare this exact text with
    // DataDirectory, the history and the window title.
    static QString Data(const QString &name) { return s_root->path() + u'/' + name + u"/Bedrijf/Data/"_s; }
    // Lies under the XDG_CONFIG_HOME of SetUp and carries the program base name set there; the
    // three have to stay in step.
    QString IniPath() const { return m_dir.filePath(u"config/Kalvor32.INI"_s); }
    // Replaces the whole file, so a test passes all the sections it needs in one text.
    void WriteIni(const QString &text)
    {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // A main window whose file dialogs are answered with `chosen`; every
    // request is kept.
    TMainForm &MakeForm(const QString &chosen = QString())
    {
        // The new form is built before the old one is destroyed, so a test that starts twice
        // resets m_form first. `chosen` is captured by value because the handler outlives this
        // call; an empty string stands for Cancel.
        m_form = std::make_unique<TMainForm>();
        m_form->ChooseFile = [this, chosen](const TFileRequest &request) {
            m_requests.push_back(request);
            return chosen;
        };
        return *m_form;
    }
    // Starts on a valid directory with no answer prepared for a file dialog. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value; the test goes on
    // with the form even after a failed start.
    TMainForm &Started(const QString &directory)
    {
        WriteIni(u"[BestDefs]\nDirectory="_s + directory + u'\n');
        TMainForm &form = MakeForm();
        EXPECT_TRUE(form.Startup());
        return form;
    }

    static inline std::unique_ptr<QTemporaryDir> s_root;
    static inline QString s_failure;
    QTemporaryDir m_dir;
    std::unique_ptr<TMainForm> m_form;
    // Gathers the requests of every form in a test and is not emptied by MakeForm, so a count
    // covers all starts so far.
    std::vector<TFileRequest> m_requests;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

// Starts twice on the same INI file, first with the question cancelled and then with a dictionary
// chosen.
TEST_F(MainFormTest, ADirectoryWithoutDictionaryAsksAndCancellingEndsTheProgram)
{
    const QString empty = m_dir.filePath(u"leeg"_s);
    QDir().mkpath(empty);
    WriteIni(u"[BestDefs]\nDirectory="_s + empty + u'\n');
    {
        TMainForm &form = MakeForm(QString());
        EXPECT_FALSE(form.Startup());
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].fileName, u"DBFS.DBF"_s);
        EXPECT_EQ(m_requests[0].filter, u"Bestandsdefinities (DBFS.DBF)"_s);
        EXPECT_FALSE(m_requests[0].save);
        EXPECT_FALSE(TheDictionaryTable);
        // The first form is gone before the second is built, so two main windows never exist side
        // by side here.
        m_form.reset();
    }
    // Choosing a dictionary opens it and reads the directory kinds with its
    // directory as default (LOCKS of the default dictionary has the key L).
    TMainForm &form = MakeForm(Data(u"A"_s) + u"DBFS.DBF"_s);
    ASSERT_TRUE(form.Startup());
    EXPECT_EQ(DataDirectory, Data(u"A"_s));
    ASSERT_TRUE(TheDictionaryTable);
    // The path as it is: folder names differ by their capitals here.
    EXPECT_EQ(form.windowTitle(), u"Kalvor32  -  "_s + Data(u"A"_s));
    // The INI file has no [BestDirs] section, so the value for L can only come from the default,
    // which is the directory just opened.
    ASSERT_TRUE(DirectoryKeys);
    EXPECT_EQ(DirectoryKeys->Values(u"L"_s), Data(u"A"_s));
}

// Start-up registers the drag cursor that the table browser's split strip
// shows while it is dragged.
TEST_F(MainFormTest, StartUpRegistersTheDragCursor)
{
    // An arrow is registered first under the same number. A drag cursor left by an earlier test in
    // this process would otherwise satisfy the checks even if start-up registered nothing.
    RegisterProgramCursor(kDragCursorNumber, QCursor(Qt::ArrowCursor));
    Started(Data(u"A"_s));
    const QCursor cursor = ProgramCursor(kDragCursorNumber, QCursor(Qt::ArrowCursor));
    // Any cursor made from a picture has this shape, so the hot spot and the pixels are compared
    // as well.
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), DrgrndCursor().hotSpot());
    EXPECT_EQ(cursor.pixmap().toImage(), DrgrndCursor().pixmap().toImage());
}

// The directory that is left enters the history and the one that is opened leaves it. Starting on
// A gives an empty list, opening B gives [A], and going back to A gives [B], not [B, A].
TEST_F(MainFormTest, SwitchingAToBAndBackKeepsTheOtherOnTop)
{
    TMainForm &form = Started(Data(u"A"_s));
    EXPECT_TRUE(form.History().isEmpty());
    ASSERT_TRUE(form.OpenDefinitionsDirectory(true, true, Data(u"B"_s)));
    EXPECT_EQ(DataDirectory, Data(u"B"_s));
    EXPECT_EQ(form.History(), QStringList { Data(u"A"_s) });
    ASSERT_TRUE(form.OpenDefinitionsDirectory(true, true, Data(u"A"_s)));
    EXPECT_EQ(form.History(), QStringList { Data(u"B"_s) });
    // The history items show the entries; an empty entry hides its item.
    QStringList shown;
    // Only the history items carry data; other entries of the same menu are passed over, as are
    // the hidden items of empty places.
    for (QAction *item : form.HistoryMenu()->actions()) {
        if (item->data().isValid() && item->isVisible())
            shown.append(item->text());
    }
    EXPECT_EQ(shown, QStringList { u"&1 "_s + Data(u"B"_s) });
    // The item opens its directory.
    form.N11Click(1);
    // The item number counts from 1, like the "&1" in its text. Opening through the menu swaps the
    // history just as a direct call does.
    EXPECT_EQ(DataDirectory, Data(u"B"_s));
    EXPECT_FALSE(form.Terminated());
    EXPECT_EQ(form.History(), QStringList { Data(u"A"_s) });
}

TEST_F(MainFormTest, OfDroppedFoldersOnlyTheFirstOpens)
{
    // Begins on B, so that opening A is a visible change.
    TMainForm &form = Started(Data(u"B"_s));
    const QString empty = m_dir.filePath(u"leeg"_s);
    QDir().mkpath(empty);
    // Had the list been worked through, B would have been opened last. Ending on A with only B in
    // the history shows that the later entries were not used.
    form.DropFolders({ Data(u"A"_s), Data(u"B"_s), empty });
    EXPECT_EQ(DataDirectory, Data(u"A"_s));
    EXPECT_EQ(form.History(), QStringList { Data(u"B"_s) });
    // A file gives its folder.
    form.DropFolders({ Data(u"B"_s) + u"DBFS.DBF"_s, Data(u"A"_s) });
    EXPECT_EQ(DataDirectory, Data(u"B"_s));
    // A folder without dictionary: the message, and the program goes on.
    m_interaction->Clear();
    // The first entry decides even when it fails: A behind it is valid but is not tried, and B
    // stays open.
    form.DropFolders({ empty, Data(u"A"_s) });
    EXPECT_EQ(DataDirectory, Data(u"B"_s));
    EXPECT_EQ(m_interaction->MessageTexts(),
        QStringList { u"De DBFS.DBF definitie is niet aangetroffen in de directory."_s });
    EXPECT_FALSE(form.Terminated());
}

// The first start is a real process and the second is a form in this one. They find each other
// because the child inherits the lock folder that SetUp put in the environment.
TEST_F(MainFormTest, ASecondStartBringsTheFirstToTheFrontAndEnds)
{
    WriteIni(u"[BestDefs]\nDirectory="_s + Data(u"A"_s) + u'\n');
    QProcess first;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the child put up its window on a machine without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    first.setProcessEnvironment(environment);
    // A copy of its own: what the program writes beside itself stays here.
    const QString program = plonix::testing::ProgramCopy(u"Kalvor32"_s, m_dir.filePath(u"programma"_s));
    ASSERT_FALSE(program.isEmpty());
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first start answers once its window is up.
    bool answered = false;
    // Asks repeatedly, as the child needs time before it can answer: each try is given 500 ms,
    // followed by a pause of 100 ms, for about 30 seconds in all. The loop also ends when the
    // child stops running, so the assertion below can show its error output at once.
    QElapsedTimer waited;
    waited.start();
    while (!answered && waited.elapsed() < 30000 && first.state() == QProcess::Running) {
        answered = plonix::os::ActivatePreviousInstance(u"Kalvor32"_s, 500);
        if (!answered)
            QThread::msleep(100);
    }
    ASSERT_TRUE(answered) << first.readAllStandardError().toStdString();
    // The form must give up before it opens any data, so the dictionary stays unset as well.
    TMainForm &form = MakeForm();
    EXPECT_FALSE(form.Startup());
    EXPECT_FALSE(TheDictionaryTable);
    // The wait lets the process end before the temporary folder with its program copy is removed.
    first.kill();
    first.waitForFinished(10000);
}

TEST_F(MainFormTest, AFontThatIsNotInstalledLeavesTheDefault)
{
    // The check is replaced so that the outcome does not depend on the fonts of the machine: every
    // family counts as installed except "Onbekend".
    SetFontInstalledCheck([](const QString &family) { return family != u"Onbekend"_s; });
    WriteIni(u"[BestDefs]\nDirectory="_s + Data(u"A"_s) + u"\n[Fonts]\nMutFont=Onbekend,14,Vet\n"_s);
    TMainForm &form = MakeForm();
    ASSERT_TRUE(form.Startup());
    ASSERT_TRUE(WindowFont);
    // The entry is dropped as a whole: the size falls back to 8 too, and the 14 of the INI file is
    // not combined with the default family.
    EXPECT_EQ(WindowFont->family, u"MS Sans Serif"_s);
    EXPECT_EQ(form.font().pointSize(), 8);
}

// Follows a font from the dialog's answer through the global and the window into the INI file
// written at close.
TEST_F(MainFormTest, TheFontItemsChangeTheFontsTheIniKeeps)
{
    TMainForm &form = Started(Data(u"A"_s));
    TGlobVens dialogs(&form);
    // The handler captures `answer` by reference, so each click gets whatever it holds at that
    // moment. An empty optional is the cancelled dialog.
    std::optional<TFontDescription> answer = TFontDescription { u"Liberation Sans"_s, 11, false, false };
    dialogs.askFont = [&](QWidget *, const TFontDescription &) { return answer; };
    form.Lettertype1Click();
    ASSERT_TRUE(WindowFont);
    EXPECT_EQ(WindowFont->pointSize, 11);
    EXPECT_EQ(form.font().pointSize(), 11);
    answer = TFontDescription { u"Liberation Sans"_s, 9, true, false };
    form.ZoekVenletter1Click();
    ASSERT_TRUE(SearchFont);
    EXPECT_TRUE(SearchFont->bold);
    // Cancelled: nothing changes.
    answer.reset();
    form.Lettertype1Click();
    EXPECT_EQ(WindowFont->pointSize, 11);
    // The settings are written at close, so the file is read only after it. The entry holds
    // family, size and style: 9 points with bold set becomes "Liberation Sans,9,Vet".
    form.close();
    plonix::ini::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(u"Fonts"_s, u"MutFont"_s, QString()), u"Liberation Sans,11,Normaal"_s);
    EXPECT_EQ(ini.ReadString(u"Fonts"_s, u"ZoekFont"_s, QString()), u"Liberation Sans,9,Vet"_s);
}

TEST_F(MainFormTest, TheTableRunsAskFirstAndTheWindowItemsWork)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.show();
    // Every question answered with Esc: nothing runs.
    form.MaakGwzBestandenClick();
    form.MaakAlleBestandenClick();
    form.HerIndAlleBestandenClick();
    QStringList asked;
    for (const TShownItem &item : m_interaction->ShownOf(TShownItem::What::Question))
        asked.append(item.question.question);
    // One question per item, in the order of the clicks; a follow-up question would make the list
    // longer and show that a run had begun.
    EXPECT_EQ(asked,
        (QStringList { u"Beginnen met Aanmaken ALLE Bestanden ?"_s, u"Beginnen met Her-Aanmaken ALLE Bestanden ?"_s,
            u"Beginnen met Herindexeren Bestanden ?"_s }));
    form.Info1Click();
    EXPECT_NE(form.findChild<TInfoVen *>(), nullptr);
    form.Trapsgewijs1Click();
    // The last step, as it closes the main window.
    form.Afsluiten1Click();
    EXPECT_FALSE(form.isVisible());
}

// "Info" names the tool and the system it runs on: the kernel release the
// system itself gives, nothing unknown, no Windows.
TEST_F(MainFormTest, TheInfoWindowNamesTheToolAndItsSystem)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.Info1Click();
    auto *about = form.findChild<TInfoVen *>();
    ASSERT_NE(about, nullptr);
    // The expected release is read from the kernel at run time, so the test holds on any Linux
    // system. The line end has to go, or the text would not be found in the label.
    QFile release(u"/proc/sys/kernel/osrelease"_s);
    ASSERT_TRUE(release.open(QIODevice::ReadOnly));
    const QString kernel = QString::fromLatin1(release.readAll()).trimmed();
    EXPECT_EQ(about->ProductName->text(), u"Productnaam: Kalvor32"_s);
    EXPECT_TRUE(about->WinVerLabel->text().startsWith(u"Systeem: "_s)) << about->WinVerLabel->text().toStdString();
    EXPECT_TRUE(about->WinVerLabel->text().contains(kernel)) << about->WinVerLabel->text().toStdString();
    EXPECT_TRUE(about->WinPlatformLabel->text().startsWith(u"Platform: "_s));
    for (QLabel *label : { about->WinVerLabel, about->WinPlatformLabel }) {
        EXPECT_FALSE(label->text().contains(u"Windows"_s)) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(u"Onbekend"_s)) << label->text().toStdString();
    }
}

// A scripted service that looks at the screen whenever a question comes.
class TWatchingInteraction : public TScriptedInteraction {
public:
    // May stay empty; questions are then answered as in the base class.
    std::function<void(const TChoiceRequest &)> OnQuestion;
    // The hook runs before the answer is given. The run that asked is still waiting at that point,
    // so the hook sees the windows as they are halfway and can press keys in them.
    int AskChoice(const TChoiceRequest &request) override
    {
        if (OnQuestion)
            OnQuestion(request);
        return TScriptedInteraction::AskChoice(request);
    }
};

// "Alle Bestanden Aanmaken" runs in the busy window: one line per step, no
// modal dialog, the main window usable meanwhile; Esc in the busy window
// stops the run before the next table.
TEST_F(MainFormTest, TheTableRunsListTheirStepsInTheBusyWindowAndEscStops)
{
    // This run replaces tables, so it gets a data directory of its own; A and B are shared with
    // the other tests.
    QString error;
    const QString data = kalvor_test::MakeToolDataDirectory(m_dir.filePath(u"eigen"_s), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    TMainForm &form = Started(data);
    form.show();
    // Takes over from the fixture's scripted interaction for the rest of this test, so questions
    // and answers are looked up in `watching`.
    TInteractionScope<TWatchingInteraction> watching;
    // One answer confirms the start and three replace a table. With three replace questions
    // counted and none unanswered below, no further question was asked.
    watching->AddAnswers({ kChoiceFirst, kChoiceFirst, kChoiceFirst, kChoiceFirst });
    int replaceQuestions = 0;
    QStringList linesAtThirdTable;
    // Both flags start at the failing value. If the hook returns early because there is no busy
    // window or worker, the expectations below fail instead of passing unseen.
    bool modal = true;
    bool mainEnabled = false;
    QPointer<TAlgChldVen> busyWindow;
    watching->OnQuestion = [&](const TChoiceRequest &request) {
        // The question that starts the run comes through here too and must not be counted.
        if (!request.question.startsWith(u"Vervangen Bestand  "_s))
            return;
        // Waits for the third table, when two have been completed and logged.
        if (++replaceQuestions != 3)
            return;
        // During the run the current interaction is the busy window's own, which passes its
        // questions on to `watching`; that is how the hook gets from a question to the window.
        auto *busy = dynamic_cast<TListingBusyInteraction *>(&Interaction());
        if (busy == nullptr)
            return;
        busyWindow = busy->BusyWindow();
        TBzgBzg *worker = BusyWorkerOf(busyWindow);
        if (worker == nullptr)
            return;
        // Copied now, because the log goes away with the window when the run ends.
        linesAtThirdTable = worker->Log().Lines();
        modal = QApplication::activeModalWidget() != nullptr || busyWindow->isModal();
        mainEnabled = form.isEnabled();
        // Esc is pressed while the third question is still open. The question itself then gets its
        // scripted yes, so that table is still replaced and the run stops before a fourth.
        QTest::keyClick(worker->KeyControl(), Qt::Key_Escape);
    };
    form.MaakAlleBestandenClick();
    MainFormFlush();
    // The third table was replaced, then the run stopped.
    EXPECT_EQ(replaceQuestions, 3);
    EXPECT_EQ(watching->UnansweredQuestions(), 0);
    EXPECT_FALSE(modal);
    EXPECT_TRUE(mainEnabled);
    // Looks for the text anywhere in a line, not only at its beginning.
    const auto count = [&](const QString &start) {
        int n = 0;
        for (const QString &line : linesAtThirdTable)
            n += line.contains(start) ? 1 : 0;
        return n;
    };
    // Two tables built and indexed, each step a line of its own.
    EXPECT_EQ(count(u"Inlezen Bestandsnamen"_s), 1) << linesAtThirdTable.join(u'\n').toStdString();
    // The log was copied at the third question, before that table added its lines, so two tables
    // give two lines of each kind.
    EXPECT_EQ(count(u"Aanmaken Bestand  "_s), 2) << linesAtThirdTable.join(u'\n').toStdString();
    EXPECT_EQ(count(u"Indexeren "_s), 2) << linesAtThirdTable.join(u'\n').toStdString();
    // The window went with the run.
    EXPECT_FALSE(busyWindow && busyWindow->isVisible());
}

// Every item of the menu, by its path, with its shortcut: none is a submenu
// in its place, none is off or hidden, none carries the stand-in of an item
// not yet built.
TEST_F(MainFormTest, TheMenuWithItsShortcutsAndNoItemLeftOff)
{
    TMainForm &form = Started(Data(u"A"_s));
    const struct {
        const char *path;
        const char *shortcut;
    } items[] = {
        { "Programma/Systeem Funkties/Gebruikte Printers", "" },
        { "Programma/Systeem Funkties/Lettertype Muteervenster...", "" },
        { "Programma/Systeem Funkties/Lettertype Zoekvenster...", "" },
        { "Programma/Afsluiten", "" },
        { "Directory's/Lees uit INI - Bestand", "" },
        { "Directory's/Definitie Bestand", "Ctrl+D" },
        { "Directory's/Bestanden", "" },
        { "Directory's/Schrijf in INI - Bestand", "" },
        { "Bestanden/Muteren Bestandsdefinities", "Ctrl+M" },
        { "Bestanden/Kopiëren Bestandsdefinitie/Kopiëren Bestandsdefinitie", "" },
        { "Bestanden/Kopiëren Bestandsdefinitie/Aanmaken Bestandsdefinitie van Tabel", "" },
        { "Bestanden/Aanmaken Bestanden/Eén Bestand Aanmaken", "Ctrl+A" },
        { "Bestanden/Aanmaken Bestanden/Gewijzigde Bestanden Aanmaken", "" },
        { "Bestanden/Aanmaken Bestanden/Alle Bestanden Aanmaken", "" },
        { "Bestanden/Aanmaken Bestanden/Definitie Bestand Aanmaken", "" },
        { "Bestanden/Herindexeren Bestanden/Bestand Kiezen", "Ctrl+H" },
        { "Bestanden/Herindexeren Bestanden/Alle Bestanden", "" },
        { "Bestanden/Inhoud van Bestanden", "Ctrl+I" },
        { "Bestanden/Repareer Bestand", "Ctrl+R" },
        // A "/" inside the item's own caption.
        { "Bestanden/Selecties uit Bestanden/Invoeren / Wijzigen Selectie", "" },
        { "Bestanden/Selecties uit Bestanden/Kopiëren Selectiedefinitie", "" },
        { "Bestanden/Selecties uit Bestanden/Uitvoeren Selectie", "" },
        { "Bestanden/Verwijderen Lege Records", "" },
        { "LayOut's/Formulier LayOut", "Ctrl+F" },
        { "LayOut's/Etiket LayOut", "Ctrl+E" },
        { "LayOut's/Zoeken in LayOut's", "" },
        { "LayOut's/Uit - Kopieëren LayOut", "" },
        { "LayOut's/In  - Kopieëren LayOut", "" },
        { "Vensters/Info", "" },
        { "Vensters/Trapsgewijs", "" },
    };
    // The trace puts the path of the item in each failure message, as the checks are the same for
    // all rows.
    for (const auto &entry : items) {
        SCOPED_TRACE(entry.path);
        // The paths hold letters such as "ë" and "é" as UTF-8 bytes, so they are decoded
        // explicitly.
        const QString path = QString::fromUtf8(entry.path);
        QAction *action = form.ActionNamed(path);
        ASSERT_NE(action, nullptr);
        // "Kopiëren Bestandsdefinitie" is the name of a submenu and of an item inside it. A null
        // menu shows that the lookup reached the item.
        EXPECT_EQ(action->menu(), nullptr) << "a submenu of that name";
        // Compares the end of the path instead of splitting it: cutting "Invoeren / Wijzigen
        // Selectie" at its last "/" would leave only " Wijzigen Selectie".
        EXPECT_TRUE(path.endsWith(u'/' + action->text()));
        // An empty text gives an empty key sequence, so rows with "" also prove that the item has
        // no shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(entry.shortcut)));
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->isVisible());
        EXPECT_FALSE(action->toolTip().contains(u"nog niet beschikbaar"_s)) << action->toolTip().toStdString();
        EXPECT_FALSE(action->statusTip().contains(u"nog niet beschikbaar"_s)) << action->statusTip().toStdString();
    }
}

// The editor is not looked up again: two clicks must leave two windows side by side, each
// recognised by the type of its worker.
TEST_F(MainFormTest, TheDefinitionEditorOpensANewWindowEachTime)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.show();
    form.DBFgeg1Click();
    form.DBFgeg1Click();
    int editors = 0;
    for (QMdiSubWindow *sub : form.MdiArea()->subWindowList()) {
        auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
        if (window != nullptr && dynamic_cast<TDbfsMut *>(window->Werker) != nullptr) {
            ++editors;
            EXPECT_TRUE(window->windowTitle().startsWith(u"Bestanden - Muteren Bestandsdefinities"_s))
                << window->windowTitle().toStdString();
        }
    }
    EXPECT_EQ(editors, 2);
}

TEST_F(MainFormTest, TheLayoutEditorsOpenANewWindowEachTime)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.show();
    // The items are named by caption alone here; ActionNamed finds them without the menu path. The
    // form item comes twice and the label item once, which gives the counts 2 and 1 below.
    for (const char *item : { "Formulier LayOut", "Formulier LayOut", "Etiket LayOut" })
        form.ActionNamed(QString::fromUtf8(item))->trigger();
    int forms = 0;
    int labels = 0;
    for (QMdiSubWindow *sub : form.MdiArea()->subWindowList()) {
        auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
        if (window == nullptr)
            continue;
        forms += dynamic_cast<TFrmlMut *>(window->Werker) != nullptr ? 1 : 0;
        labels += dynamic_cast<TEtikMut *>(window->Werker) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(forms, 2);
    EXPECT_EQ(labels, 1);
}

// Like the other editors, a second click gives a second window. Both must open with the same kind
// word and carry the caption of the menu item in their title.
TEST_F(MainFormTest, TheSelectionEditorOpensANewEditWindowEachTime)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.show();
    QAction *item = form.ActionNamed(u"Invoeren / Wijzigen Selectie"_s);
    ASSERT_NE(item, nullptr);
    item->trigger();
    item->trigger();
    int editors = 0;
    for (QMdiSubWindow *sub : form.MdiArea()->subWindowList()) {
        auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
        auto *editor = window != nullptr ? dynamic_cast<TSelDefMut *>(window->Werker) : nullptr;
        if (editor == nullptr)
            continue;
        ++editors;
        EXPECT_EQ(editor->KindWord(), 3);
        EXPECT_TRUE(window->windowTitle().contains(u"Invoeren / Wijzigen Selectie"_s))
            << window->windowTitle().toStdString();
    }
    EXPECT_EQ(editors, 2);
}

// These items share one dialog type and differ by code. For most codes a second click finds the
// open dialog again; codes 6 and 11 get a new one each time.
TEST_F(MainFormTest, TheOperationItemsOpenTheirDialogOncePerCode)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.show();
    const struct {
        const char *item;
        int code;
        bool newEachTime;
    } items[] = {
        { "Herindexeren Bestanden/Bestand Kiezen", 1, false },
        { "Eén Bestand Aanmaken", 3, false },
        { "Kopiëren Bestandsdefinitie/Kopiëren Bestandsdefinitie", 4, false },
        { "Definitie Bestand Aanmaken", 5, false },
        { "Inhoud van Bestanden", 6, true },
        { "Verwijderen Lege Records", 7, false },
        { "Aanmaken Bestandsdefinitie van Tabel", 8, false },
        { "Kopiëren Selectiedefinitie", 11, true },
    };
    const auto dialogsOf = [&](int code) {
        int count = 0;
        for (QMdiSubWindow *sub : form.MdiArea()->subWindowList()) {
            auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
            // A closing window can still be in the list and would be counted as an open dialog.
            if (window == nullptr || window->IsClosing())
                continue;
            if (auto *dialog = dynamic_cast<TDoener *>(window->Werker); dialog && dialog->Code() == code)
                ++count;
        }
        return count;
    };
    for (const auto &entry : items) {
        QAction *action = form.ActionNamed(QString::fromUtf8(entry.item));
        ASSERT_NE(action, nullptr) << entry.item;
        // Triggered twice before counting, so the count is 1 where the dialog is found again and 2
        // where it is not. Dialogs of earlier rows stay open, but their codes differ.
        action->trigger();
        action->trigger();
        MainFormFlush();
        EXPECT_EQ(dialogsOf(entry.code), entry.newEachTime ? 2 : 1) << entry.item;
    }
    // The printer usage is found again.
    form.GebruiktePrinters1Click();
    // The second click must lead back to the window of the first, so one is counted.
    form.GebruiktePrinters1Click();
    int usage = 0;
    for (QMdiSubWindow *sub : form.MdiArea()->subWindowList()) {
        auto *window = qobject_cast<TAlgChldVen *>(sub->widget());
        if (window != nullptr && !window->IsClosing() && dynamic_cast<TDfprMut *>(window->Werker) != nullptr)
            ++usage;
    }
    EXPECT_EQ(usage, 1);
    // "Bestanden": the directory kinds of the dictionary (LOCKS has "L").
    form.ActionNamed(u"Directory's/Bestanden"_s)->trigger();
    // Code 2 is not in the table above. The menu item opens the dialog and the direct call of the
    // handler finds the same one again, so the count stays at 1.
    EXPECT_EQ(dialogsOf(2), 1);
    form.BestDirs1Click();
    EXPECT_EQ(dialogsOf(2), 1);
    // Holds for the whole test: none of the items above may have put up a message.
    EXPECT_TRUE(m_interaction->MessageTexts().isEmpty()) << m_interaction->MessageTexts().join(u'|').toStdString();
}

// One file serves both ways: it is written by the form, changed by the test, and read back by the
// form.
TEST_F(MainFormTest, SettingsAreExchangedThroughAnotherIniFile)
{
    TMainForm &form = Started(Data(u"A"_s));
    const QString other = m_dir.filePath(u"Ander.INI"_s);
    // Captured by reference, so the last step can point the same handler at another file.
    QString answer = other;
    form.ChooseFile = [&](const TFileRequest &request) {
        m_requests.push_back(request);
        return answer;
    };
    // Gives L a known value, so the section in the written file can be checked exactly.
    DirectoryKeys->Assign({ u"L="_s + Data(u"A"_s) });
    form.SchryfProgsIniClick();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(m_requests[0].save);
    EXPECT_EQ(m_requests[0].defaultSuffix, u"INI"_s);
    plonix::ini::IniFile written(other);
    EXPECT_EQ(written.ReadString(u"BestDefs"_s, u"Directory"_s, QString()), Data(u"A"_s));
    EXPECT_EQ(written.ReadString(u"BestDirs"_s, u"L"_s, QString()), Data(u"A"_s));
    // The history is left out of the exchanged file; it is kept only in the program's own INI
    // file.
    EXPECT_FALSE(written.SectionExists(u"DirHistory"_s));

    // Reading a file that names B opens B and takes its directories.
    written.WriteString(u"BestDefs"_s, u"Directory"_s, Data(u"B"_s));
    written.WriteString(u"BestDirs"_s, u"L"_s, Data(u"B"_s));
    // The form opens the file by its name, so the changes have to be on disk before it reads.
    ASSERT_TRUE(written.UpdateFile().IsOk());
    form.LeesProgsIniClick();
    EXPECT_EQ(DataDirectory, Data(u"B"_s));
    EXPECT_EQ(DirectoryKeys->Values(u"L"_s), Data(u"B"_s));
    // Taking over a directory this way counts as a switch: A, which was open, enters the history.
    EXPECT_EQ(form.History(), QStringList { Data(u"A"_s) });
    EXPECT_FALSE(form.Terminated());
    // A file that is no INI file is passed over.
    answer = Data(u"A"_s) + u"DBFS.DBF"_s;
    form.LeesProgsIniClick();
    // The chosen table lies in A and does exist, but it is no INI file, so neither its contents
    // nor its folder changes what is open.
    EXPECT_EQ(DataDirectory, Data(u"B"_s));
}

TEST_F(MainFormTest, AWindowsPathAsDefinitionsDirectoryIsReportedAndAsked)
{
    // The doubled backslashes are C++ escapes; the file holds C:\Kalvor\Data.
    WriteIni(u"[BestDefs]\nDirectory=C:\\Kalvor\\Data\n"_s);
    TMainForm &form = MakeForm(Data(u"A"_s) + u"DBFS.DBF"_s);
    ASSERT_TRUE(form.Startup());
    EXPECT_EQ(DataDirectory, Data(u"A"_s));
    // The message does not end the start: one request follows, and its answer opens A.
    EXPECT_EQ(m_requests.size(), 1u);
    ASSERT_FALSE(m_interaction->MessageTexts().isEmpty());
    EXPECT_TRUE(m_interaction->MessageTexts().at(0).contains(u"Windows-pad"_s));
}

// Makes both tables with one Python library and reads the result with another, so the copy is
// judged by readers outside the program.
TEST_F(MainFormTest, RepairCopiesEveryRecordWithTheProgressBar)
{
    TMainForm &form = Started(Data(u"A"_s));
    const QString source = m_dir.filePath(u"BRON.DBF"_s);
    const QString target = m_dir.filePath(u"DOEL.DBF"_s);
    QString error;
    // Source and target get the same fields, with 5000 records and none. arg() only replaces a "%"
    // followed by a digit, so Python's own "%d" and "% i" stay as they are, and both paths are
    // filled in with one call.
    RunPython(u"import dbf\n"
              "for name, count in (('%1', 5000), ('%2', 0)):\n"
              "    t = dbf.Table(name, 'NAAM C(10); AANTAL C(5)', codepage='cp1252')\n"
              "    t.open(dbf.READ_WRITE)\n"
              "    for i in range(count):\n"
              "        t.append(('naam%d' % i, str(i)))\n"
              "    t.close()\n"_s.arg(source, target),
        &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // Files that are not there: the message, nothing copied.
    form.ChooseRepairFiles = [&](QString &s, QString &t) {
        // The two names are handed back through the references, and true stands for OK. Only the
        // source is missing here, and that is enough for the message.
        s = m_dir.filePath(u"GEEN.DBF"_s);
        t = target;
        return true;
    };
    form.RepareerBestand1Click();
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList { u"Gekozen bestand(en) is/zijn niet aangetroffen."_s });

    m_interaction->Clear();
    form.ChooseRepairFiles = [&](QString &s, QString &t) {
        s = source;
        t = target;
        return true;
    };
    // These follow the bar through its signal, because after the run it stands at 0 again and
    // shows nothing of what happened.
    int highest = 0;
    int range = 0;
    int steps = 0;
    QObject::connect(form.ProgressBar1(), &QProgressBar::valueChanged, [&](int value) {
        // One step per record copied.
        steps += value == highest + 1 ? 1 : 0;
        // Updated after the comparison above, which counts only a value exactly one past the
        // highest so far. A bar going from 1 straight to 3 would leave `steps` short of 5000, and
        // the return to 0 at the end adds nothing.
        highest = std::max(highest, value);
        range = std::max(range, form.ProgressBar1()->maximum());
    });
    form.RepareerBestand1Click();
    EXPECT_EQ(m_interaction->MessageTexts(), QStringList { u"Repareren is voltooid."_s });
    EXPECT_EQ(range, 5000);
    EXPECT_EQ(highest, 5000);
    EXPECT_EQ(steps, 5000);
    EXPECT_EQ(form.ProgressBar1()->value(), 0);
    const QString read = RunPython(u"import dbfread\n"
                                   "t = list(dbfread.DBF('%1', encoding='cp1252'))\n"
                                   "print(len(t), t[4999]['NAAM'], t[4999]['AANTAL'])\n"_s.arg(target),
        &error);
    // The record count is followed by the fields of the last record, index 4999. A copy that
    // stopped early or shifted its records would give another line.
    EXPECT_EQ(read, u"5000 naam4999 4999"_s) << error.toStdString();
}

// Needs no data directory or main window, so it runs without the fixture. The dialog is not shown;
// its fields are filled and read directly.
TEST(SourceTargetDialogTest, TwoFilesWithOkAndCancel)
{
    TDlgBronDoelBestanden dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Bron- en doelbestanden"_s);
    QStringList labels;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains(u"Bestand bron: "_s));
    EXPECT_TRUE(labels.contains(u"Bestand doel: "_s));
    EXPECT_EQ(dialog.OKBtn->text(), u"OK"_s);
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_EQ(dialog.CancelBtn->text(), u"Cancel"_s);
    // The blanks around the path are there on purpose: SourceFile must give it without them.
    dialog.edtBron->setText(u" /data/BRON.DBF "_s);
    dialog.edtDoel->setText(u"/data/DOEL.DBF"_s);
    EXPECT_EQ(dialog.SourceFile(), u"/data/BRON.DBF"_s);
    EXPECT_EQ(dialog.TargetFile(), u"/data/DOEL.DBF"_s);
}

// Switches directory first, so that the written settings differ from those the test started with
// and the history has an entry.
TEST_F(MainFormTest, ClosingWritesTheSettings)
{
    TMainForm &form = Started(Data(u"A"_s));
    ASSERT_TRUE(form.OpenDefinitionsDirectory(true, true, Data(u"B"_s)));
    form.close();
    // Closing also lets go of the dictionary, though the form object itself still exists.
    EXPECT_FALSE(TheDictionaryTable);
    plonix::ini::IniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(u"BestDefs"_s, u"Directory"_s, QString()), Data(u"B"_s));
    // The entries are numbered from 1; the directory that was left is the first.
    EXPECT_EQ(ini.ReadString(u"DirHistory"_s, u"1"_s, QString()), Data(u"A"_s));
    EXPECT_EQ(ini.ReadString(u"BestDirs"_s, u"L"_s, QString()), Data(u"B"_s));
    // Only the presence of these two is checked, not their values.
    EXPECT_TRUE(ini.ValueExists(u"Fonts"_s, u"MutFont"_s));
    EXPECT_TRUE(ini.ValueExists(u"MainWindow"_s, u"Width"_s));
}

// Ctrl+F4 closes the active child window, pressed where the focus is, in
// each kind of window the menu opens.
TEST_F(MainFormTest, CtrlF4ClosesTheActiveChildWindow)
{
    TMainForm &form = Started(Data(u"A"_s));
    form.show();
    form.activateWindow();
    // Without an active window there is no focus widget, and the key presses below would have no
    // proper target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const QString &item : { u"Bestanden/Muteren Bestandsdefinities"_s, u"Bestanden/Inhoud van Bestanden"_s,
             u"LayOut's/Formulier LayOut"_s, u"Selecties uit Bestanden/Invoeren / Wijzigen Selectie"_s,
             u"Herindexeren Bestanden/Bestand Kiezen"_s }) {
        SCOPED_TRACE(item.toStdString());
        QAction *action = form.ActionNamed(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
        MainFormFlush();
        // Counted after the flush, so windows still being deleted from the round before do not
        // blur the comparison.
        const qsizetype before = form.MdiArea()->subWindowList().size();
        ASSERT_GT(before, 0);
        QMdiSubWindow *active = form.MdiArea()->activeSubWindow();
        ASSERT_NE(active, nullptr);
        // Keys go to the focus widget, without one to the active window.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
        MainFormFlush();
        // Fewer, not exactly one fewer: closing a window may take another one that belongs to it
        // along.
        EXPECT_LT(form.MdiArea()->subWindowList().size(), before);
        // What else the item opened (a chooser) goes too.
        while (QMdiSubWindow *left = form.MdiArea()->activeSubWindow()) {
            // Leaves the next item an empty area. A window that refuses to close would stay active
            // and keep the loop going for ever, so the loop stops when it is still in the list.
            // That check compares pointers only and does not touch a deleted window.
            left->close();
            MainFormFlush();
            if (form.MdiArea()->subWindowList().contains(left))
                break;
        }
    }
}

// Started with "--data" (as the main program starts it) the tool opens that
// directory whatever its INI file names, and the title keeps the path's
// capitals; a named directory without a dictionary asks for one, beginning
// in that directory.
TEST_F(MainFormTest, TheDirectoryOfTheCommandLineOpensWithItsCapitals)
{
    // The INI file names B on purpose, so opening A can only come from StartDirectory.
    WriteIni(u"[BestDefs]\nDirectory="_s + Data(u"B"_s) + u'\n');
    TMainForm &form = MakeForm();
    // Has to be set before Startup, which decides there which directory to open.
    form.StartDirectory = Data(u"A"_s);
    ASSERT_TRUE(form.Startup());
    EXPECT_EQ(DataDirectory, Data(u"A"_s));
    EXPECT_TRUE(m_requests.empty());
    EXPECT_EQ(form.windowTitle(), u"Kalvor32  -  "_s + Data(u"A"_s));
    EXPECT_TRUE(Data(u"A"_s).contains(u"/Bedrijf/Data/"_s));
    // The same order as in TearDown: form, pending deletions, then globals. The second start thus
    // begins without a directory or dictionary, as a new program would.
    m_form.reset();
    MainFormFlush();
    TheDictionaryTable.reset();
    DataDirectory.clear();

    const QString empty = m_dir.filePath(u"Leeg/Data/"_s);
    ASSERT_TRUE(QDir().mkpath(empty));
    TMainForm &asking = MakeForm(Data(u"A"_s) + u"DBFS.DBF"_s);
    asking.StartDirectory = empty;
    ASSERT_TRUE(asking.Startup());
    ASSERT_EQ(m_requests.size(), 1u);
    // The dialog begins in the named directory, although the INI file was written with another.
    EXPECT_EQ(m_requests.front().directory, empty);
}

} // namespace
