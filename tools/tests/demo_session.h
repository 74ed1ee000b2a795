#pragma once

// The demo data directory of a test, opened as the main program opens its
// data: the directory made as "make run" makes it, the application tables
// registered, the dictionary, the message logger and a scripted interaction
// in place for company 001. A test derives from TDemoSessionTest, calls its
// SetUp first and its TearDown last, and adds what its windows need.

#include "core/app_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "testing/demo_directory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TDemoSessionTest : public ::testing::Test {
protected:
    // A short folder: the company record keeps its folders in 80 characters.
    explicit TDemoSessionTest(const QString &rootTemplate) : m_root(rootTemplate) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QString error;
        m_data = plonix::testing::MakeDemoDataDirectory(m_root.path(), &error);
        ASSERT_FALSE(m_data.isEmpty()) << error.toStdString();
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_data + QLatin1Char('/');
        CurrentCompanyNumber = QStringLiteral("001");
        SetProgramLogFilePath(m_root.path() + QStringLiteral("/test.log"));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
    }
    void TearDown() override
    {
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
    }

    QTemporaryDir m_root;
    QString m_data;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
};
