#pragma once

// A data directory for the header-and-lines tests: the repository's
// dictionary with the tables of fixtures/header_lines_tables.txt (an order
// header, its lines and an invoice archive that refers to orders), the
// registry filled, the dictionary open, every message routed to a scripted
// interaction service.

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
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace header_lines_test {

class HeaderLinesTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds(500));
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("windows/tests")));
        const QString fixture = here.filePath(QStringLiteral("fixtures/header_lines_tables.txt"));
        QStringList files;
        // A subsystem that defines these tables for real later must not
        // clash with the test's small versions of them.
        for (const QString &file :
            DictionaryTextFiles(here.absoluteFilePath(QStringLiteral("../../dictionary"))))
            if (!DefinesFixtureTable(file))
                files.append(file);
        files.append(fixture);
        BuildDictionaryTable(files, m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        for (const char *name : { "VOLGNR", "ORDER", "ORDREG", "ARCFAK" })
            MakeTable(QString::fromLatin1(name));
    }
    void TearDown() override
    {
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        LocksCountersInternal::SetRetryDeadline(std::chrono::seconds(30));
        DataDirectory.clear();
    }

    static bool DefinesFixtureTable(const QString &file)
    {
        QFile text(file);
        if (!text.open(QIODevice::ReadOnly))
            return false;
        const QString all = QString::fromUtf8(text.readAll());
        for (const char *name : { "ORDER   |", "ORDREG  |", "ARCFAK  |" })
            if (all.contains(QLatin1Char('\n') + QString::fromLatin1(name))
                || all.startsWith(QString::fromLatin1(name)))
                return true;
        return false;
    }

    void MakeTable(const QString &name)
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(
            JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition, true);
    }

    std::unique_ptr<TDbfTb> OpenTable(const QString &name)
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        table->SetIndexNr(1);
        return table;
    }

    void AddRecord(const QString &name, const QStringList &fields)
    {
        auto table = OpenTable(name);
        table->Append();
        for (int i = 0; i < fields.size(); ++i)
            table->SetFieldText(i + 1, fields.at(i));
        table->Post();
    }

    // The stored fields (trimmed) of the record whose index-1 key begins
    // with the key; empty when there is none.
    QStringList StoredRecord(const QString &name, const QString &key)
    {
        auto table = OpenTable(name);
        const QString values[1] = { key };
        if (!table->FindKeyValues(values))
            return {};
        QStringList fields;
        for (int n = 1; n <= table->FieldCount(); ++n)
            fields.append(table->GetFieldPadded(n).trimmed());
        return fields;
    }

    // The records of the table that are not blank, each as its trimmed
    // fields joined by "|".
    QStringList UsedRecords(const QString &name)
    {
        auto table = OpenTable(name);
        table->SetIndexNr(0);
        QStringList records;
        for (table->First(); !table->Eof(); table->Next()) {
            QStringList fields;
            bool blank = true;
            for (int n = 1; n <= table->FieldCount(); ++n) {
                fields.append(table->GetFieldPadded(n).trimmed());
                blank = blank && fields.back().isEmpty();
            }
            if (!blank)
                records.append(fields.join(QLatin1Char('|')));
        }
        return records;
    }

    bool MessageShown(const QString &text) { return m_ui->MessageTexts().contains(text); }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
};

} // namespace header_lines_test
