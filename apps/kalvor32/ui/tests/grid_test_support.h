/*
 * Gives every derived test a temporary data directory with a dictionary table built from text
 * files, two tables created from that dictionary, and a shown QMdiArea to open windows in. SetUp
 * fills process-wide state (the table names, DataDirectory, message routing and
 * TheDictionaryTable) in the order in which later steps need it, and TearDown destroys the windows
 * before it takes the last three away again. In between, a test stores records through AddRecord
 * or OpenTable, drives a grid with Key and Type, and calls Flush to let posted events and deferred
 * deletions run.
 */
#pragma once

// A data directory for the grid, browser and viewer tests: the default
// dictionary plus the test tables of fixtures/grid_tables.txt, the tables
// made from it, an MDI main window offscreen and a scripted interaction.

#include "apps/kalvor32/ui/table_grid.h"
#include "core/globals.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/worker.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kalvor_test {

inline void Flush()
{
    // Handling one round can post new events or deletions, so several rounds are run.
    // DeferredDelete is sent explicitly because processEvents alone does not deliver it outside a
    // running event loop.
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A key pressed in the grid: the search field while it is active, else the
// editor.
inline void Key(TSpcTbl *grid, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(
        grid->SearchActive() ? static_cast<QWidget *>(grid->SearchField()) : grid->Editor(), &press);
}
inline void Type(TSpcTbl *grid, const QString &text)
{
    // Qt's key codes for ASCII letters are those of the capitals: 'a' is sent as key 0x41 with the
    // text "a". Other characters go out with key 0, so only their text identifies them. Key picks
    // its target anew per character, so a character that opens the search sends the next one to
    // the search field.
    for (QChar c : text)
        Key(grid, c.unicode() < 128 ? int(c.toUpper().unicode()) : 0, QString(c));
}

class GridTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        // PYTAB is only registered here; no file is made for it below.
        for (const char *name : { "GRDTAB", "BRWSR", "PYTAB" })
            TableNames->Add(QString::fromLatin1(name));
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        const QDir root(plonix::testing::TestSourceDir() + QStringLiteral("/../.."));
        QStringList files = DictionaryTextFiles(root.absoluteFilePath(QStringLiteral("dictionary")));
        files.append(plonix::testing::TestSourceDir() + QStringLiteral("/ui/tests/fixtures/grid_tables.txt"));
        BuildDictionaryTable(files, m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        // Needs the dictionary opened just above, since MakeTable takes the field definitions from
        // it.
        for (const char *name : { "GRDTAB", "BRWSR" })
            MakeTable(QString::fromLatin1(name));
        m_main.resize(1000, 700);
        m_main.show();
    }
    void TearDown() override
    {
        if (BeforeTearDown)
            BeforeTearDown();
        // Deleting sends no close event, so no window gets the chance to ask a question or refuse.
        for (QMdiSubWindow *sub : m_main.subWindowList())
            delete sub;
        Flush();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }
    void MakeTable(const QString &name)
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(m_dir.FilePath(name + QStringLiteral(".DBF")), definition, true);
    }
    std::unique_ptr<TDbfTb> OpenTable(const QString &name)
    {
        auto table = std::make_unique<TDbfTb>();
        table->SetDatabaseName(DataDirectory);
        table->SetTableName(name + QStringLiteral(".DBF"));
        table->Open();
        return table;
    }
    // Appends a record with the texts of fields 1, 2, ...
    void AddRecord(const QString &name, const QStringList &fields)
    {
        auto table = OpenTable(name);
        table->Append();
        // fields[0] goes to field 1, so a list of two texts fills fields 1 and 2 and sets no
        // others.
        for (int i = 0; i < fields.size(); ++i)
            table->SetFieldText(i + 1, fields[i]);
        table->Post();
    }

    plonix::testing::TempDataDirectory m_dir;
    QMdiArea m_main;
    // Declared after m_main, so it is destroyed before the main window.
    TInteractionScope<TScriptedInteraction> m_ui;
    // Runs first at tear-down (clearing marks that would ask questions).
    std::function<void()> BeforeTearDown;
};

} // namespace kalvor_test
