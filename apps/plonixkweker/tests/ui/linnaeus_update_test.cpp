// The data update of the main program on a data directory below 7.1.15.15
// that holds the VBN code-list tables, with the main window's own Florecom
// update behind the Linnaeus step: an installation that never set or
// fetched a Linnaeus update file still gets through the update.

#include "apps/plonixkweker/tests/ui/main_window_test_support.h"
#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/main_window.h"

#include "core/command_line.h"
#include "core/data_version_update.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "platform/ini/ini_file.h"
#include "testing/data_directory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LinnaeusUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        const plonix::testing::TProgramPaths paths = plonix::testing::PrepareProgramStart(m_dir);
        m_data = paths.data;
        m_settingsFile = paths.settingsFile;
        // Four levels up from the directory of these tests is the root of the sources, where the
        // dictionary lies.
        const QString dictionary
            = QDir(plonix::testing::SourcePath(QStringLiteral("apps/plonixkweker/tests/ui")))
                  .absoluteFilePath(u"../../../../dictionary"_s);
        QString error;
        ASSERT_TRUE(CreateDataDirectory(m_data, dictionary, &error)) << error.toStdString();
        TheDictionaryTable.reset();
        plonix::ini::IniFile settings(m_settingsFile);
        settings.WriteString(u"BestDefs"_s, u"Directory"_s, m_data);
        ASSERT_TRUE(settings.UpdateFile().IsOk());
    }

    void TearDown() override
    {
        m_window.reset();
        // Outside a running event loop, processEvents leaves deferred deletions waiting, so they
        // are sent explicitly. Deleting one object can queue the next, hence several rounds.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        RemoveMessageRouting();
        SetProgramLogFilePath(QString());
        SetProgramBaseName(QString());
        DataDirectory.clear();
        BackgroundFlag = false;
        FreeGlobalsQZT();
        qunsetenv("PLONIX_LOCK_DIR");
        ClearProgramArguments();
    }

    plonix::testing::TempDataDirectory m_dir;
    QString m_data;
    QString m_settingsFile;
    std::unique_ptr<TfrmMainPlonixKweker> m_window;
};

TEST_F(LinnaeusUpdateTest, DataBelowTheVersionWithTheCodeListTablesPassesWithoutAnUpdateFile)
{
    m_window = std::make_unique<TfrmMainPlonixKweker>();
    TMainStartUp &state = m_window->State();
    state.checkPreviousInstance = false;
    state.HostedRun = true;
    state.SettingsFile = m_settingsFile;
    InstallStartUpCompanyServices(state.company);
    {
        // The start has its own interaction, which ends with this block, so its messages are not
        // mixed with those of the update that are checked below.
        TInteractionScope<TScriptedInteraction> start;
        ASSERT_TRUE(m_window->StartUp(false, false, QString())) << start->MessageTexts().join(u"|"_s).toStdString();
    }
    // The code-list tables are what makes this case; without them the result would say nothing
    // about such a directory.
    for (const char *table : {"GEWAS", "GESLACHT", "SOORT", "CULTIVAR", "SRTKMGW"}) {
        ASSERT_TRUE(QFileInfo::exists(m_data + QString::fromLatin1(table) + u".DBF"_s)) << table;
    }

    // The program's other steps as no-ops: the outcome is the Linnaeus step's.
    TVersionConversionRegistry registry;
    for (const TKnownConversionStep &known : KnownConversionStepTable()) {
        // Leaves the Linnaeus name free for the real step registered below, and skips a name that
        // is already in the registry.
        if (known.name != u"RunFlorecomUpdate Linnaeus"_s && !registry.Contains(known.name)) {
            registry.Register({known.name, known.version, TConversionPhase::Convert, [] { return true; }});
        }
    }
    RegisterLinnaeusUpdateConversion(registry);
    TProgramSettings settings;
    settings.dataVersion = u"7.1.15.14"_s;
    TDataUpdateOptions options;
    options.settings = &settings;
    options.settingsFile = m_settingsFile;
    options.dataDirectory = m_data;
    options.programVersion = u"7.1.15.15"_s;
    options.registry = &registry;
    // Restructuring only reports success here, so the tables stay as SetUp made them.
    options.host.restructure = [] { return true; };
    TInteractionScope<TScriptedInteraction> interaction;
    interaction->AddAnswers({kChoiceFirst});

    // The update as a whole succeeds and records the new version, even though the message checked
    // below reports the failed step.
    EXPECT_TRUE(RunDataUpdate(options)) << interaction->MessageTexts().join(u"|"_s).toStdString();
    EXPECT_EQ(settings.dataVersion, u"7.1.15.15"_s);
    EXPECT_TRUE(interaction->MessageTexts().join(u"|"_s).contains(u"De update kon niet worden uitgevoerd."_s))
        << interaction->MessageTexts().join(u"|"_s).toStdString();
}

} // namespace
