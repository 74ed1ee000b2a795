#pragma once

// A ZunoComm data directory of the test's own, made from ZunoComm's
// dictionary text as "--create-data" makes it (once per test run, then
// copied), with the dictionary open and DataDirectory pointing at it while
// the fixture lives.

#include "apps/zunocomm/comm_settings.h"
#include "apps/zunocomm/zunocomm_tables.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "testing/build_paths.h"
#include "testing/data_directory.h"
#include "testing/shared_test_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class ZunoCommDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_dataDir = m_temp.filePath(QStringLiteral("ZunoComm/Data")) + QLatin1Char('/');
        {
            // Made once per test run and copied; the maker's progress lines
            // are not what the tests look at.
            const auto make = [](const QString &scratch, QString *error) -> QString {
                TInteractionScope<TScriptedInteraction> making;
                const QString data = scratch + QStringLiteral("/ZunoComm/Data/");
                return zunocomm::CreateDataDirectory(data, DictionaryFolder(), error) ? data : QString();
            };
            QString error;
            const QString made = plonix::testing::SharedTestFolder(QStringLiteral("zunocomm-data"), make, &error);
            ASSERT_FALSE(made.isEmpty()) << error.toStdString();
            const QString uncopied = plonix::testing::CopyFolderTree(made, m_dataDir);
            ASSERT_TRUE(uncopied.isEmpty()) << uncopied.toStdString();
        }
        zunocomm::RegisterApplicationTables();
        m_previousDirectory = DataDirectory;
        DataDirectory = m_dataDir;
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, m_dataDir, zunocomm::kTableDBFS, ok);
        ASSERT_TRUE(ok);
        zunocomm::SetSettingsSecretKeyFile(m_temp.filePath(QStringLiteral("keys/zunocomm.key")));
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        DataDirectory = m_previousDirectory;
        zunocomm::SetSettingsSecretKeyFile(QString());
    }

    static QString DictionaryFolder() { return plonix::testing::SourcePath(QStringLiteral("apps/zunocomm/dictionary")); }
    QString Path(const QString &name) const { return m_temp.filePath(name); }

    // 60 values with the given fields set (field number, text).
    static QStringList SettingsValues(std::initializer_list<std::pair<int, QString>> fields)
    {
        QStringList values;
        for (int i = 0; i < zunocomm::kInstelFieldCount; ++i)
            values.append(QString());
        for (const auto &[field, text] : fields)
            values[field - 1] = text;
        return values;
    }

    QTemporaryDir m_temp;
    QString m_dataDir;
    QString m_previousDirectory;
    TInteractionScope<TScriptedInteraction> m_interaction;
};
