/*
 * Gives tests of the code tables a temporary data directory that behaves like a real one. SetUp
 * registers the application's tables, builds DBFS.DBF from text files and opens it as the global
 * dictionary. MakeTable reads a table's fields and indexes from that dictionary and creates its
 * file; AddRecord and OpenTable then work on the file by name. These helpers depend on the globals
 * DataDirectory and TheDictionaryTable, so they work only between SetUp and TearDown.
 */
#pragma once

// A data directory with the repository's dictionary and the code tables of
// fixtures/code_tables.txt: the registry filled, the dictionary open, every
// table message recorded, and a scripted interaction service installed.

#include "core/globals.h"
#include "core/lists.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace core_test {

class CodeTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        // The handler holds a pointer to this fixture. TearDown installs an empty one, so that no
        // later message is appended to a destroyed list.
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        const QString root = QDir(plonix::testing::SourcePath(QStringLiteral("core/tests"))).absoluteFilePath(QStringLiteral("../.."));
        BuildDictionaryTable(DictionaryTextFiles(root + QStringLiteral("/dictionary")),
                             {QDir(plonix::testing::SourcePath(QStringLiteral("core/tests"))).filePath(QStringLiteral("fixtures/code_tables.txt"))},
                             m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
    }
    void TearDown() override {
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        DataDirectory.clear();
    }

    void MakeTable(const QString &name) {
        plonix::dbase::TableDefinition definition;
        // A failed ASSERT leaves this helper alone, not the calling test; the table is then not
        // created and the test runs on.
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition, true);
    }

    // Appends a record with the fields in order.
    void AddRecord(const QString &name, const QStringList &fields) {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(name + QStringLiteral(".DBF"));
        table.Open();
        table.Append();
        for (int i = 0; i < fields.size(); ++i) {
            // Table fields count from 1 and the list from 0. A short list leaves the remaining
            // fields unset.
            table.SetFieldText(i + 1, fields.at(i));
        }
        table.Post();
    }

    std::unique_ptr<TDbfTb> OpenTable(const QString &name) {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        return table;
    }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
    QStringList m_tableMessages;
};

}  // namespace core_test
