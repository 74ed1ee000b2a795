#pragma once

// A data directory for the record window tests: the repository's dictionary
// with the tables of fixtures/record_tables.txt, the registry filled, the
// dictionary open, the counter table made, every message routed to a
// scripted interaction service.

#include "core/globals.h"
#include "core/lists.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

#include <gtest/gtest.h>

namespace record_edit_test {

class RecordTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(500));
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("windows/tests")));
        // The test's own layouts take the place of the default dictionary's.
        BuildDictionaryTable(DictionaryTextFiles(here.absoluteFilePath(QStringLiteral("../../dictionary"))),
                             {here.filePath(QStringLiteral("fixtures/record_tables.txt"))},
                             m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        MakeTable(QStringLiteral("VOLGNR"));
        MakeTable(QStringLiteral("VALUTA"));
        MakeTable(QStringLiteral("LAND"));
    }
    void TearDown() override {
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
        DataDirectory.clear();
    }

    void MakeTable(const QString &name) {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition, true);
    }

    void AddRecord(const QString &name, const QStringList &fields) {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(name + QStringLiteral(".DBF"));
        table.Open();
        table.Append();
        for (int i = 0; i < fields.size(); ++i) {
            table.SetFieldText(i + 1, fields.at(i));
        }
        table.Post();
    }

    std::unique_ptr<TDbfTb> OpenTable(const QString &name) {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        table->SetIndexNr(1);
        return table;
    }

    // The stored fields of the record with the key on index 1, padded as
    // the table layer reads them; empty when there is none.
    QStringList StoredRecord(const QString &name, const QString &key) {
        auto table = OpenTable(name);
        const QString values[1] = {key};
        if (!table->FindKeyValues(values)) {
            return {};
        }
        QStringList fields;
        for (int n = 1; n <= table->FieldCount(); ++n) {
            fields.append(table->GetFieldPadded(n));
        }
        return fields;
    }

    bool MessageShown(const QString &text) { return m_ui->MessageTexts().contains(text); }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
};

}  // namespace record_edit_test
