#pragma once

// A data directory for the tests of the window base: the repository's
// dictionary with the tables of fixtures/worker_tables.txt, the registry
// filled, the dictionary open, every message routed to a scripted service,
// and a QMdiArea standing in for the main window.

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "testing/data_directory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace worker_test {

// Runs the event loop until the condition holds or the time is up.
template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 2000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Lets every pending deletion happen.
inline void FlushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class WorkerTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        const QDir windowsFolder(plonix::testing::TestSourceDir());
        // The test's own layouts take the place of the default dictionary's.
        BuildDictionaryTable(DictionaryTextFiles(windowsFolder.absoluteFilePath(QStringLiteral("../dictionary"))),
                             {windowsFolder.absoluteFilePath(QStringLiteral("ui/tests/fixtures/worker_tables.txt"))},
                             m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        MakeTable(QStringLiteral("WRKTAB"));
        MakeTable(QStringLiteral("GEHEIM"));
        m_main.resize(900, 700);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isWindow())
                delete child;
        for (QMdiSubWindow *sub : m_main.subWindowList())
            delete sub;
        FlushDeletes();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
    }

    void MakeTable(const QString &name)
    {
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(name, definition.fields)) << name.toStdString();
        IndexDefsFromDictionary(name, definition.indexes);
        plonix::dbase::DbfTable::Create(JoinDirectory(DataDirectory, name + QStringLiteral(".DBF")), definition,
                                        true);
    }

    // True when the table can be opened exclusively: nobody holds it open.
    bool NobodyHolds(const QString &name)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(name + QStringLiteral(".DBF"));
        table.SetExclusive(true);
        const bool opened = table.TryOpen();
        table.Close();
        return opened;
    }

    plonix::testing::TempDataDirectory m_dir;
    TInteractionScope<TScriptedInteraction> m_ui;
    QMdiArea m_main;
};

} // namespace worker_test
