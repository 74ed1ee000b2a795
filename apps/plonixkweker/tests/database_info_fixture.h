/*
 * Puts the process-wide state that the windows read (DataDirectory, the company number, the
 * dictionary handle, the message logger and the table message handler) in place for a test and
 * takes most of it down again afterwards. A test reaches the tables through three helpers:
 * OpenTable opens a named table from DataDirectory, and AddRecord and StoredField both go through
 * it with a handle of their own. Messages raised by the tables collect in m_tableMessages, and
 * what the windows show is read back through Shown().
 */
#pragma once

// A data directory of a new installation for the tests of the
// administration windows: made once per test program from the repository's
// dictionary, copied for each test, with the table registry filled, the
// dictionary open and the scripted interaction service recording what is
// shown.

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace admin_test {

using plonix::testing::TemplateDataDirectory;

class AdminDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        const QString notCopied = plonix::testing::CopyDataFiles(source, m_dir.DataDir());
        ASSERT_TRUE(notCopied.isEmpty()) << notCopied.toStdString();
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        // The handler keeps a pointer to this fixture, so TearDown has to replace it before the
        // fixture is gone.
        SetTableMessageHandler(
            [this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
    }
    // GoogleTest also runs this after an ASSERT in SetUp has failed, so the pointers may still be
    // null here; reset() accepts that.
    void TearDown() override
    {
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        // SetUp does not touch this switch; it is cleared here so that a test that turned it on
        // does not influence the next one.
        PackageSwitch10 = false;
    }

    std::unique_ptr<TDbfTb> OpenTable(const QString &name)
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        table->First();
        return table;
    }

    void AddRecord(const QString &name, const std::map<int, QString> &fields)
    {
        auto table = OpenTable(name);
        table->Append();
        for (const auto &[field, text] : fields) {
            table->SetFieldText(field, text);
        }
        table->Post();
    }

    // Field n of the record-th record in record order (1-based).
    QString StoredField(const QString &name, int record, int n)
    {
        // For record 3 the loop moves on twice from the first record; with two records in the
        // table it stops at Eof and the text "<no record>" comes back instead of a field.
        auto table = OpenTable(name);
        table->SetIndexNr(0);
        table->First();
        for (int i = 1; i < record && !table->Eof(); ++i) {
            table->Next();
        }
        return table->Eof() ? QStringLiteral("<no record>") : table->GetFieldPadded(n).trimmed();
    }

    TScriptedInteraction &Shown() { return m_interaction->Get(); }

    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
};

} // namespace admin_test
