#pragma once

// A data directory for the table layer's tests: the dictionary built from the
// repository's dictionary text and the test tables of fixtures/, the registry
// filled, the dictionary open, and every message the layer shows recorded.

#include "core/globals.h"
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

namespace tables_test {

inline QString SourceRoot() {
    return QDir(plonix::testing::SourcePath(QStringLiteral("core/tables/tests"))).absoluteFilePath(QStringLiteral("../../.."));
}

// The tables of the tests, in the layouts the tests were written for; they
// take the place of the default dictionary's definitions of the same tables.
inline QStringList TestFixtureFiles() {
    return {QDir(plonix::testing::SourcePath(QStringLiteral("core/tables/tests"))).filePath(QStringLiteral("fixtures/test_tables.txt"))};
}

// Builds the tests' dictionary table at the path.
inline void BuildTestDictionary(const QString &dbfPath) {
    BuildDictionaryTable(DictionaryTextFiles(SourceRoot() + QStringLiteral("/dictionary")), TestFixtureFiles(), dbfPath);
}

// Makes a table from its dictionary records, as the table maker does.
inline void MakeTable(const QString &directory, const QString &name) {
    plonix::dbase::TableDefinition definition;
    ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
    IndexDefsFromDictionary(name, definition.indexes);
    plonix::dbase::DbfTable::Create(JoinDirectory(directory, name + QStringLiteral(".DBF")), definition, true);
}

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        SetTableMessageHandler([this](const TableMessage &message) { m_messages.push_back(message); });
        BuildTestDictionary(m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        for (const char *name : {"LOCKS", "VOLGNR", "RELATIE", "ORDER", "PROD"}) {
            MakeTable(DataDirectory, QString::fromLatin1(name));
        }
        // LOCKS is made on demand by the lock routines; start without it.
        plonix::dbase::DbfTable::Remove(JoinDirectory(DataDirectory, QStringLiteral("LOCKS.DBF")));
        m_messages.clear();
    }
    void TearDown() override {
        TheDictionaryTable.reset();
        SetTableMessageHandler({});
        DataDirectory.clear();
    }

    // Opens a table of the registry shared, on its first index.
    std::unique_ptr<TDbfTb> OpenTable(const QString &name) {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        return table;
    }

    QStringList MessageTexts() const {
        QStringList texts;
        for (const TableMessage &m : m_messages) {
            texts.append(m.text);
        }
        return texts;
    }

    plonix::testing::TempDataDirectory m_dir;
    std::vector<TableMessage> m_messages;
};

// A field-value list with an empty item 0.
inline TStrList FieldList(const QStringList &values) {
    TStrList list;
    list.Add(QString());
    for (const QString &v : values) {
        list.Add(v);
    }
    return list;
}

}  // namespace tables_test
