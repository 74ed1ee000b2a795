// "Backup maken" from the main window's menu on a data directory of its own:
// the old backup's tables go to the recycle bin kind by kind after the
// user's "Ja", with the main window as the owner of the question.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_window.h"

#include "core/command_line.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "platform/ini/ini_file.h"
#include "testing/data_directory.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the backup action of a real main window on a data directory made for each test and checks
// what becomes of the old backup's files. SetUp makes the tables from a copy of the dictionary
// texts and redirects the user's data home, StartWindow brings the window up with an interaction
// that records texts and gives prepared answers, and TearDown undoes the process-wide state. The
// test has to place its old files and answers before it triggers the action, then judges by the
// questions asked, the files on disk and the closing message.
class BackupJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        m_data = paths.data;
        m_settingsFile = paths.settingsFile;
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("apps/plonixkweker/tests/ui")));
        const QString dictionary = m_dir.Root() + u"/dictionary"_s;
        ASSERT_TRUE(QDir().mkpath(dictionary));
        // Four levels up from apps/plonixkweker/tests/ui is the source root, so this resolves to
        // its dictionary folder.
        const QDir source(here.absoluteFilePath(u"../../../../dictionary"_s));
        for (const QString &name : source.entryList({ u"*.txt"_s }, QDir::Files)) {
            // QFile::copy never overwrites and returns false when the target exists, so each text
            // has to arrive in a folder that does not hold it yet.
            ASSERT_TRUE(QFile::copy(source.filePath(name), dictionary + QLatin1Char('/') + name));
        }
        QString error;
        ASSERT_TRUE(CreateDataDirectory(m_data, dictionary, &error)) << error.toStdString();
        // Drops the global dictionary table, so that start-up does not go on with one left from
        // before or from making the directory.
        TheDictionaryTable.reset();
        // The window gets only the settings file's path, so the data directory must be on disk
        // there before StartWindow runs.
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, m_data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
        // Kept before it is overwritten, because the environment belongs to the whole process and
        // outlives this test.
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (m_dir.Root() + u"/xdg"_s).toLocal8Bit());
    }

    void TearDown() override
    {
        // The window goes first, while the interaction, the message routing and the globals it was
        // started with still exist.
        m_window.reset();
        plonix::testing::FlushWindowEvents();
        SetInteraction(nullptr);
        RemoveMessageRouting();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
        // qgetenv gives an empty array for an unset variable, so that case is restored by
        // unsetting it.
        if (m_previousDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_previousDataHome);
    }

    // The interaction is installed before StartUp, so that texts shown during a failed start
    // appear in the assertion's message. m_ui is taken before the move, which leaves the local
    // pointer empty.
    void StartWindow()
    {
        m_window = std::make_unique<TfrmMainPlonixKweker>();
        auto interaction = std::make_unique<plonix::testing::TRecordingInteraction>();
        m_ui = interaction.get();
        SetInteraction(std::move(interaction));
        TMainStartUp &state = m_window->State();
        state.checkPreviousInstance = false;
        state.HostedRun = true;
        state.SettingsFile = m_settingsFile;
        InstallStartUpCompanyServices(state.company);
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << m_ui->texts.join(u"|"_s).toStdString();
        m_window->show();
        plonix::testing::FlushWindowEvents();
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    QByteArray m_previousDataHome;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
    // Not owned: it points into the interaction handed to SetInteraction and must not be used once
    // TearDown has replaced that.
    plonix::testing::TRecordingInteraction *m_ui = nullptr;
};

TEST_F(BackupJobTest, TheOldBackupsTablesGoToTheRecycleBinAfterTheUsersYes)
{
    m_dir.WriteFile(u"Backup/OUD.DBF"_s, "old table");
    m_dir.WriteFile(u"Backup/OUD2.DBF"_s, "old table 2");
    m_dir.WriteFile(u"Backup/OUD.DBT"_s, "old memo");
    StartWindow();
    QAction *backup = m_window->Action(u"aBackupMaken2"_s);
    ASSERT_NE(backup, nullptr);
    ASSERT_TRUE(backup->isEnabled());
    // Answers are looked up by the question's text, in which the file count is part of the key:
    // two .DBF files and one .DBT file give "2 bestand(en)" and "1 bestand(en)". Another old file
    // above means another key here.
    m_ui->answers.insert(u"Beginnen met maken van een backup?"_s, kChoiceFirst);
    m_ui->answers.insert(u"Wilt u 2 bestand(en) naar de prullenbak verplaatsen?"_s, kChoiceFirst);
    m_ui->answers.insert(u"Wilt u 1 bestand(en) naar de prullenbak verplaatsen?"_s, kChoiceFirst);
    backup->trigger();
    plonix::testing::FlushWindowEvents();

    // One question per kind that the old backup holds: DBF, then DBT.
    QStringList asked;
    for (const QString &text : m_ui->texts) {
        if (text.contains(u"prullenbak"_s))
            asked << text;
    }
    // Comparing whole lists checks the order and also that no third question about the recycle bin
    // came.
    EXPECT_EQ(asked, (QStringList{ u"Wilt u 2 bestand(en) naar de prullenbak verplaatsen?"_s,
                                   u"Wilt u 1 bestand(en) naar de prullenbak verplaatsen?"_s }));
    // The desktop's recycle bin lies in Trash/files below XDG_DATA_HOME, which SetUp pointed into
    // the temporary directory.
    const QString trash = m_dir.Root() + u"/xdg/Trash/files/"_s;
    for (const char *name : { "OUD.DBF", "OUD2.DBF", "OUD.DBT" })
        EXPECT_TRUE(QFileInfo::exists(trash + QString::fromUtf8(name))) << name;
    // The new backup holds the data directory's tables, and no old one.
    const QStringList backedUp = QDir(m_data + u"Backup"_s).entryList(QDir::Files);
    EXPECT_FALSE(backedUp.isEmpty());
    EXPECT_FALSE(backedUp.contains(u"OUD.DBF"_s));
    EXPECT_TRUE(m_ui->texts.contains(u"De backup is gemaakt."_s)) << m_ui->texts.join(u"|"_s).toStdString();
}

} // namespace
