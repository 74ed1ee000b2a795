/*
 * Gives each test a main window that works in a temporary folder of its own. The shared data
 * directory is made before the first test, and SetUp copies its files and points the environment
 * and the key file into the temporary folder. A test then calls Prepare for the tables and the
 * settings file, Make for the window and Startup on it, in that order; Started does all three for
 * company 1. DataDirectory and TheDictionaryTable are globals shared with the program, so TearDown
 * resets them once the window is gone.
 */
#pragma once

// The main window's test fixture: a data directory made once per test
// run by "ZunoComm --create-data" and copied for each test, the
// settings file naming it and the company, a window whose sessions are
// recorded instead of run, and scripted answers.

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/start_up.h"
#include "apps/zunocomm/company_table.h"
#include "apps/zunocomm/ui/company_window.h"
#include "apps/zunocomm/ui/main_window.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/ui/about_window.h"
#include "testing/build_paths.h"
#include "testing/shared_test_folder.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace zunocomm;

namespace zunocomm_ui_test {

inline QString ProgramFile() { return plonix::testing::BinaryDir() + u"/bin/ZunoComm"_s; }

class ZunoCommMainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto make = [](const QString &scratch, QString *error) -> QString {
            QProcess program;
            program.start(ProgramFile(), {u"--create-data"_s, scratch + u"/Data"_s});
            // waitForFinished also returns false when the program could not be started or is still
            // running after two minutes. The path is added to the error text so that it says
            // something even when the program printed nothing.
            if (!program.waitForFinished(120000) || program.exitCode() != 0) {
                *error = QString::fromUtf8(program.readAllStandardError()) + ProgramFile();
                return QString();
            }
            return scratch + u"/Data/"_s;
        };
        s_made = plonix::testing::SharedTestFolder(u"zunocomm-create-data"_s, make, &s_failure);
        // SetUp looks only at s_failure, so a missing folder without a message has to get one here
        // or the tests would go on without data.
        if (s_made.isEmpty() && s_failure.isEmpty())
            s_failure = u"no data directory made"_s;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a failed data directory
        // shows up in every test with its reason.
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // Set again for each test, because the temporary folder of the test before is gone by now.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
        qputenv("PLONIX_LOCK_DIR", QFile::encodeName(m_dir.filePath(u"locks"_s)));
        QDir().mkpath(m_dir.filePath(u"config"_s));
        QDir().mkpath(m_dir.filePath(u"bin"_s));
        m_data = m_dir.filePath(u"Data"_s) + u'/';
        QDir().mkpath(m_data);
        QDirIterator files(s_made, QDir::Files);
        while (files.hasNext()) {
            // The iterator does not descend, so only files directly in the shared folder are
            // copied.
            const QString path = files.next();
            ASSERT_TRUE(QFile::copy(path, m_data + QFileInfo(path).fileName()));
        }
        SetSettingsSecretKeyFile(m_dir.filePath(u"keys/zunocomm.key"_s));
    }
    void TearDown() override
    {
        // The window goes first, while the dictionary table and the data directory it works with
        // are still there.
        m_window.reset();
        TheDictionaryTable.reset();
        DataDirectory.clear();
        SetSettingsSecretKeyFile(QString());
    }

    // Company 1 "Kwekerij De Roos" with its settings record, when wanted;
    // the settings file names the data directory and the company.
    void Prepare(const QString &company, bool withCompany, bool withSettings,
                 std::initializer_list<std::pair<int, QString>> fields = {})
    {
        // The tables are written through a dictionary opened just for this and released further
        // down, so that Startup begins without one. The function has to return void, as the ASSERT
        // macros leave it without a value.
        RegisterApplicationTables();
        DataDirectory = m_data;
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, m_data, kTableDBFS, ok);
        ASSERT_TRUE(ok);
        if (withCompany) {
            TDbList list;
            ASSERT_TRUE(OpenDbfTbls(nullptr, {TTableSpec(int(kTableBEDRF))}, false, list));
            TDbfTb *bedrf = list.GetTable(kTableBEDRF);
            bedrf->Append();
            bedrf->SetFieldText(kBedrfNumber, u"1"_s);
            bedrf->SetFieldText(kBedrfName, u"Kwekerij De Roos"_s);
            bedrf->Post();
        }
        if (withSettings) {
            QStringList values;
            for (int i = 0; i < kInstelFieldCount; ++i)
                values.append(QString());
            // Field numbers count from 1 and the list from 0: field 1 goes to values[0]. A field
            // must lie between 1 and kInstelFieldCount; those not named stay blank.
            for (const auto &[field, text] : fields)
                values[field - 1] = text;
            ASSERT_TRUE(SaveSettingsRecord(nullptr, u"1"_s, values));
        }
        TheDictionaryTable.reset();
        QFile ini(GetWindowsDirectory() + u"ZunoComm.INI"_s);
        // WriteOnly truncates, so a second Prepare in the same test drops whatever an earlier
        // window or the test itself put in the file.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((u"[BestDefs]\nDirectory="_s + m_data + u"\n[Diversen]\nBedryfsnr="_s + company + u'\n').toUtf8());
    }

    TfrmMainZunoComm &Make(const QStringList &arguments = {})
    {
        // The new window is complete before the assignment destroys the old one. A test that
        // starts again therefore resets m_window first, or both would exist for a moment.
        m_window = std::make_unique<TfrmMainZunoComm>(arguments, m_dir.filePath(u"bin/ZunoComm"_s));
        // Installed before the caller runs Startup, so a session begun there is recorded too. The
        // entry is stored before m_duringSession runs, and each recorded session reports success.
        m_window->SessionRunner = [this](TSessionKind kind, bool interactive, bool automatic) {
            m_sessions.push_back({kind, interactive, automatic});
            if (m_duringSession)
                m_duringSession();
            return true;
        };
        return *m_window;
    }
    TfrmMainZunoComm &Started(const QStringList &arguments = {})
    {
        Prepare(u"1"_s, true, true);
        TfrmMainZunoComm &window = Make(arguments);
        // EXPECT and not ASSERT, since a function that returns a reference cannot use the macro
        // that returns nothing.
        EXPECT_TRUE(window.Startup());
        return window;
    }

    // The enabled commands: the three manual ones, the button, pause,
    // resume, "A&fsluiten", the cancel button, the two settings menus with
    // the settings button, and the schedule timer.
    struct TCommands {
        bool manual, pause, resume, quit, cancel, settings, timer;
        bool operator==(const TCommands &) const = default;
    };
    TCommands Commands() const
    {
        // Menu items and buttons for the same command have to agree. Each group is compared with
        // its first member, and one flag then stands for the group.
        TfrmMainZunoComm &w = *m_window;
        const bool manual = w.ActionNamed(u"&Verzenden en Ontvangen"_s)->isEnabled();
        EXPECT_EQ(w.ActionNamed(u"O&ntvangen"_s)->isEnabled(), manual);
        EXPECT_EQ(w.ActionNamed(u"Ver&zenden"_s)->isEnabled(), manual);
        EXPECT_EQ(w.SpeedButton(u"OntvangenVerzendenSpdBttn"_s)->isEnabled(), manual);
        const bool pause = w.ActionNamed(u"Communicatie Onder&breken"_s)->isEnabled();
        EXPECT_EQ(w.SpeedButton(u"CommOnderbrekenSpdBttn"_s)->isEnabled(), pause);
        const bool resume = w.ActionNamed(u"Communicatie &Hervatten"_s)->isEnabled();
        EXPECT_EQ(w.SpeedButton(u"CommHervattenSpdBttn"_s)->isEnabled(), resume);
        const bool settings = w.ActionNamed(u"&Communicatie Instellingen"_s)->isEnabled();
        EXPECT_EQ(w.ActionNamed(u"&Bedrijfsgegevens"_s)->isEnabled(), settings);
        EXPECT_EQ(w.SpeedButton(u"ComInstSpdBttn"_s)->isEnabled(), settings);
        return {manual,
                pause,
                resume,
                w.ActionNamed(u"A&fsluiten"_s)->isEnabled(),
                w.SpeedButton(u"CancelSpdBttn"_s)->isEnabled(),
                settings,
                w.EDIContrTimer()->isActive()};
    }

    struct TSession {
        TSessionKind kind;
        bool interactive, automatic;
    };

    // Static, so that the tests of the suite share one made folder; inline, so that the header can
    // be included in several source files.
    static inline QString s_made;
    static inline QString s_failure;
    QTemporaryDir m_dir;
    QString m_data;
    std::unique_ptr<TfrmMainZunoComm> m_window;
    std::vector<TSession> m_sessions;
    // Called from inside a recorded session when set, for looking at the window while the session
    // is on.
    std::function<void()> m_duringSession;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

}  // namespace zunocomm_ui_test
