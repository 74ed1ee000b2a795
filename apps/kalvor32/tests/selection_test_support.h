/*
 * Gives each test its own temporary data directory with a dictionary built from the source text
 * files, then lets it create and open tables that the dictionary describes. SetUp must finish
 * before MakeAndOpen is called, because the field and index definitions are read through the
 * global dictionary table. The globals are shared by the whole process, so TearDown releases them
 * again.
 */
#pragma once

// What the selection tests share: a definitions directory whose DBFS is the
// default dictionary, the tool's registry, and tables made from it.

#include "apps/kalvor32/kalvor_tables.h"
#include "core/globals.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "testing/data_directory.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace selection_test {

class SelectionTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        KalvorGlobalsInitialization();
        RegisterKalvorTables();
        DataDirectory = m_dir.DataDir();
        BuildDictionaryTable(DictionaryTextFiles(plonix::testing::SourcePath(QStringLiteral("dictionary"))),
            m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        // A failed assertion leaves only this function, so a derived SetUp has to check
        // HasFatalFailure before it makes tables.
        ASSERT_TRUE(ok);
    }
    void TearDown() override
    {
        // The dictionary is released while the directory still exists; m_dir goes later, with the
        // fixture itself.
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }

    // Makes a table of the dictionary and opens it shared on index 1.
    std::unique_ptr<TDbfTb> MakeAndOpen(const QString &name)
    {
        plonix::dbase::TableDefinition definition;
        EXPECT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        return MakeAndOpen(name, definition);
    }

    // Takes a ready definition, for a table whose layout should differ from the dictionary's.
    std::unique_ptr<TDbfTb> MakeAndOpen(const QString &name, const plonix::dbase::TableDefinition &definition)
    {
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition,
            true);
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        table->SetIndexNr(1);
        return table;
    }

    plonix::testing::TempDataDirectory m_dir;
};

} // namespace selection_test
