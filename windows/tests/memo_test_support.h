/*
 * Gives each test its own table on disk and undoes the global state afterwards. Setup runs in a
 * fixed order: the dictionary file is built from text files, opened into the global dictionary
 * table, and only then asked for the fields and indexes from which the empty table is made. The
 * helpers share no table object: each opens the file anew through OpenMemoTable and closes it on
 * return, so a test compares stored data, not the state of the window under test.
 */
#pragma once

// A data directory for the memo window's tests: the repository's dictionary
// with the free-text table MEMOTEST of fixtures/memo_tables.txt (key fields
// 1 and 3, the text in field 2), that table made and registered, and a
// scripted interaction service installed that records every question.

#include "core/globals.h"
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

#include <array>
#include <memory>
#include <optional>

namespace memo_test {

// The first number is the count, the rest are the fields: two key fields, 1 and 3. Values for
// FindKeyFields come in that same order.
inline const TKeyFields kMemoKeyFields{2, 1, 3};

class MemoTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        // The handler captures this, so TearDown must take it away before the fixture is
        // destroyed.
        SetTableMessageHandler([this](const TableMessage &message) { m_tableMessages.append(message.text); });
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("windows/tests")));
        QStringList files = DictionaryTextFiles(here.absoluteFilePath(QStringLiteral("../../dictionary")));
        files.append(here.filePath(QStringLiteral("fixtures/memo_tables.txt")));
        BuildDictionaryTable(files, m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("MEMOTEST"), definition.fields));
        IndexDefsFromDictionary(QStringLiteral("MEMOTEST"), definition.indexes);
        plonix::dbase::DbfTable::Create(m_dir.FilePath(QStringLiteral("MEMOTEST.DBF")), definition, true);
        m_tableId = TableNames->Add(QStringLiteral("MEMOTEST"));
    }
    void TearDown() override
    {
        // The dictionary table lies open in the temporary directory, so it is closed here, before
        // m_dir is destroyed.
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        DataDirectory.clear();
    }

    std::unique_ptr<TDbfTb> OpenMemoTable()
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(QStringLiteral("MEMOTEST.DBF"));
        table->Open();
        table->SetIndexNr(1);
        return table;
    }

    // The stored text of the record with the key; none when there is none.
    std::optional<QString> StoredText(const QString &key, const QString &number)
    {
        auto table = OpenMemoTable();
        const std::array<QString, 2> values{key, number};
        if (!table->FindKeyFields(values, kMemoKeyFields))
            return std::nullopt;
        return table->GetFieldText(2);
    }

    int RecordCount()
    {
        auto table = OpenMemoTable();
        return int(table->Engine().RecordCount());
    }

    void AddRecord(const QString &key, const QString &text, const QString &number)
    {
        auto table = OpenMemoTable();
        table->Append();
        table->SetFieldText(1, key);
        table->SetFieldText(2, text);
        table->SetFieldText(3, number);
        table->Post();
    }

    // Declared first and so destroyed last, after the other members are gone.
    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
    QStringList m_tableMessages;
    int m_tableId = 0;
};

}  // namespace memo_test
