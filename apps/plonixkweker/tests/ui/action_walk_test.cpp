// Every menu action a new user can click works: the main window offscreen on
// a data directory that the table maintenance tool made with
// "Kalvor32 --create-data", each enabled action triggered in turn, every
// window it opens closed again, and no definition reported missing. An
// action whose window needs a table the data directory's dictionary does not
// define stays greyed instead.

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
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Records every text shown and answers every question with its second
// button ("Nee"), so no job changes the data directory.
class RecordingInteraction : public TInteraction {
public:
    bool IsUnattended() const override { return false; }
    void ShowMessageWindow(const QString &text, const QStringList &details, std::optional<TColor>, double) override
    {
        Record(text, details);
    }
    void ShowGlyphWindow(int, const QString &text, const QStringList &details, double) override
    {
        Record(text, details);
    }
    void ShowOkBox(TOkBoxKind, const QString &text) override { Record(text, {}); }
    int AskChoice(const TChoiceRequest &request) override
    {
        Record(request.question, {});
        return kChoiceSecond;
    }
    QStringList texts;

protected:
    void OnProgressStart(const QString &, qint64) override { }
    void OnProgressStep(qint64, qint64, const QString &) override { }
    void OnProgressFinish() override { }

private:
    void Record(const QString &text, const QStringList &details)
    {
        texts.append(text);
        texts.append(details);
    }
};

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
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(S("../../bin/Kalvor32"));
}

class ActionWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + S("/locks")).toLocal8Bit());
        m_data = m_dir.Root() + S("/Bedrijf/Data/");
        m_settingsFile = m_dir.Root() + S("/PlonixKweker.INI");
        SetProgramLogFilePath(m_dir.Root() + S("/Log/PlonixKweker.log"));
        SetProgramBaseName(S("PlonixKweker"));
        ClearProgramArguments();
        SetProgramArguments({});
        InstallMessageRouting();
        ApplicationTitle = S("KRW-Plonix Kweker");
        WorkstationNumber = 0;
        CurrentCompanyNumber = S("   ");
        DataDirectory.clear();
        // Documents and log files "opened" by a job go nowhere.
        plonix::os::SetShellOpenProgram(S("true"));

        QProcess tool;
        tool.start(Kalvor32Program(), {S("--create-data"), m_data});
        ASSERT_TRUE(tool.waitForFinished(60000)) << Kalvor32Program().toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(S("BestDefs"), S("Directory"), m_data);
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

    void StartWindow()
    {
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        auto interaction = std::make_unique<RecordingInteraction>();
        m_ui = interaction.get();
        SetInteraction(std::move(interaction));
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << m_ui->texts.join(S("|")).toStdString();
        m_window->show();
        FlushEvents();
    }

    // Blanks every dictionary record of the table, as if the dictionary had
    // never defined it (its table file stays).
    void RemoveDefinition(const QString &tableName)
    {
        TDbfTb dictionary;
        dictionary.SetDatabaseName(m_data);
        dictionary.SetTableName(S("DBFS.DBF"));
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
        QAction *action = m_window->Action(S(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    RecordingInteraction *m_ui = nullptr;
};

TEST_F(ActionWalkTest, EveryEnabledActionOpensItsWindowAndClosesItWithoutAMissingDefinition)
{
    StartWindow();
    // The order window asks for a company location first and the purchase
    // orders for a company, as a user has chosen them before entering orders.
    CurrentLocationCode = S("1");
    CurrentCompanyNumber = S("001");
    const auto noLocation = qScopeGuard([] {
        CurrentLocationCode.clear();
        CurrentCompanyNumber = S("   ");
    });
    // Not clicked: closing the program ends the walk, and the two tools are
    // programs of their own, started beside this one.
    const QSet<QString> notClicked = {S("aAfsluiten2"), S("aKALVOR"), S("aTeamviewer")};
    // A dialog that a job shows modally is closed as soon as it shows.
    QStringList modalTitles;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&modalTitles] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modalTitles.append(modal->windowTitle());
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
        ASSERT_NE(action, nullptr) << definition.name.toStdString();
        if (!action->isEnabled() || !action->isVisible() || notClicked.contains(definition.name)) {
            continue;
        }
        SCOPED_TRACE(definition.name.toStdString());
        walked.append(definition.name);
        m_ui->texts.clear();
        action->trigger();
        FlushEvents();
        for (const QString &text : std::as_const(m_ui->texts)) {
            EXPECT_FALSE(text.contains(S("Niet gevonden"), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(S("Niet gemaakt"), Qt::CaseInsensitive)) << text.toStdString();
            EXPECT_FALSE(text.contains(S("nog niet beschikbaar"))) << text.toStdString();
        }
        const QList<TAlgChldVen *> opened = WorkWindows();
        if (definition.kind == TActionKind::Window) {
            EXPECT_EQ(opened.size(), 1) << m_ui->texts.join(S("|")).toStdString();
        }
        for (TAlgChldVen *window : opened) {
            QPointer<TAlgChldVen> guard(window);
            window->close();
            FlushEvents();
            EXPECT_TRUE(guard.isNull() || guard->IsClosing()) << window->windowTitle().toStdString();
        }
        EXPECT_TRUE(WorkWindows().isEmpty());
    }
    closer.stop();
    // The code-table windows of this build are among them.
    for (const char *name : {"aLanden", "aInvoerenWijzigenKwal", "aCultivars", "aGeslachten",
                             "aVBNRegelgevingcodes", "aVBNBTWCodes", "aVBNVerkEenh", "aGrootboekrekeningen"}) {
        EXPECT_TRUE(walked.contains(S(name))) << name;
    }
}

TEST_F(ActionWalkTest, AWindowOverATableTheDictionaryDoesNotDefineStaysGreyed)
{
    RemoveDefinition(S("LAND"));
    StartWindow();
    QAction *countries = Action("aLanden");
    EXPECT_FALSE(countries->isEnabled());
    EXPECT_TRUE(countries->isVisible());
    EXPECT_EQ(countries->toolTip(), S(kNotAvailableInThisBuild));
    countries->trigger();
    FlushEvents();
    EXPECT_TRUE(WorkWindows().isEmpty());
    EXPECT_TRUE(m_ui->texts.isEmpty()) << m_ui->texts.join(S("|")).toStdString();
    // The other code tables on the same window class are not affected.
    EXPECT_TRUE(Action("aInvoerenWijzigenKwal")->isEnabled());

    // A table a window class needs besides its own counts as much.
    DeclareWindowTables(S("TStdMut"), {S("LAND")});
    m_window->EnableActions();
    EXPECT_FALSE(Action("aGrootboekrekeningen")->isEnabled()) << "a TStdMut window";
    DeclareWindowTables(S("TStdMut"), {});
    m_window->EnableActions();
    EXPECT_TRUE(Action("aGrootboekrekeningen")->isEnabled());
}

}  // namespace
