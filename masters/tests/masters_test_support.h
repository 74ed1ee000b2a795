#pragma once

// A data directory for the master-data tests, made from the repository's
// dictionary as a new installation gets it (CreateDataDirectory), once per
// test program, then copied for each test. The registry is filled, the
// dictionary open, every message of the table layer and of the interaction
// service recorded, and the message log kept in memory.

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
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

namespace masters_test {

inline QString SourceDictionaryFolder()
{
    return QDir(plonix::testing::SourcePath(QStringLiteral("masters/tests")))
        .absoluteFilePath(QStringLiteral("../../dictionary"));
}

using plonix::testing::TemplateDataDirectory;

class MastersTest : public ::testing::Test {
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
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        SetTableMessageHandler(
            [this](const TableMessage &message) { m_tableMessages.append(message.text); });
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        // The settings record every installation has (a new one gets it
        // with its data version).
        if (OpenTable(QStringLiteral("INSTEL"))->IsEmpty()) {
            AddRecord(QStringLiteral("INSTEL"), {});
        }
    }
    void TearDown() override
    {
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        PackageSwitch10 = false;
    }

    // A table of the data directory, opened shared on index 1 (record order
    // when it has none).
    std::unique_ptr<TDbfTb> OpenTable(const QString &name) { return plonix::testing::OpenDataTable(name); }

    // Appends a record with the given fields.
    void AddRecord(const QString &name, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(name, fields);
    }

    // Empties a table (the one record of the settings tables).
    void RemoveAllRecords(const QString &name)
    {
        auto table = OpenTable(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->First()) {
            table->Engine().Delete();
        }
    }

    // Field n of the record-th record in record order (1-based).
    QString StoredField(const QString &name, int record, int n)
    {
        auto table = OpenTable(name);
        table->SetIndexNr(0);
        table->First();
        for (int i = 1; i < record && !table->Eof(); ++i) {
            table->Next();
        }
        return table->Eof() ? QStringLiteral("<no record>") : table->GetFieldPadded(n);
    }

    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    QStringList LoggedMessages() const
    {
        QStringList lines;
        for (int i = 0; i < TheMessageLogger->Lines().Count(); ++i) {
            lines.append(TheMessageLogger->Lines().Get(i));
        }
        return lines;
    }

    plonix::testing::TempDataDirectory m_dir;
    QStringList m_tableMessages;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
};

} // namespace masters_test

