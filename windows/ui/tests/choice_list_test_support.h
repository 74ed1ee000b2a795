/*
 * Sends key and mouse events straight to a widget and prepares a database that the choice windows
 * can open. SetUp points the temporary and data folders at a directory of its own, builds and
 * opens the dictionary there, and then creates the test table from the definitions it reads back,
 * so its steps depend on their order. Callbacks from Recorder store their arguments in the shared
 * m_received, which a test reads after sending events. TearDown destroys the windows first and
 * takes down the dictionary, the message routing and the environment after that.
 */
#pragma once

// For the tests of the choice list and the record selection windows: keys
// and mouse clicks sent as the user would, a data directory with the table
// SELTEST (windows/tests/fixtures/record_selection_tables.txt), a QMdiArea as
// main window, every message recorded, and the temporary folder the
// selection tables go to.

#include "core/globals.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/os/system_info.h"
#include "testing/data_directory.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/tests/worker_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace choice_test {

using worker_test::FlushDeletes;

// sendEvent calls the handlers directly, so their effect is there on return and the keyboard focus
// plays no part. The widget must survive the press, because the release goes to the same pointer.
inline void Press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

inline void Type(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        // For letters and digits Qt's key code equals the capital character's code, so "a" goes
        // out as key 0x41 with the text "a". A capital is sent without Shift.
        Press(widget, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
}

inline void Click(QWidget *widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool twice = false)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    // Qt's button state is the one after the event: the press reports the left button as held, the
    // release reports none.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
    if (twice) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(widget, &dbl);
    }
}

struct Received {
    QObject *sender = nullptr;
    TDbfTb *table = nullptr;
    int tag = 0;
    QString keyText;
    QString fieldText;
    int count = 0;
};

class ChoiceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        // qgetenv gives an empty array both for an unset and for an empty variable, so the
        // difference is kept here for TearDown.
        m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        m_oldTmp = qgetenv("TMPDIR");
        m_tempFolder = m_dir.Root() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(m_tempFolder));
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder));

        UnitGlobsInitialization();
        EditClassRegistry().Clear();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        InstallMessageRouting();
        const QDir here = QDir(plonix::testing::SourcePath(QStringLiteral("windows/ui/tests")));
        QStringList files = DictionaryTextFiles(here.absoluteFilePath(QStringLiteral("../../../dictionary")));
        files.append(here.absoluteFilePath(QStringLiteral("../../tests/fixtures/record_selection_tables.txt")));
        BuildDictionaryTable(files, m_dir.FilePath(QStringLiteral("DBFS.DBF")));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        m_tableId = TableNames->Add(QStringLiteral("SELTEST"));
        plonix::dbase::TableDefinition definition;
        ASSERT_TRUE(FieldDefsFromDictionary(QStringLiteral("SELTEST"), definition.fields));
        IndexDefsFromDictionary(QStringLiteral("SELTEST"), definition.indexes);
        const QString path = JoinDirectory(DataDirectory, QStringLiteral("SELTEST.DBF"));
        plonix::dbase::DbfTable::Create(path, definition, true);
        {
            // The block ends this table object's life before a test opens the same file in a
            // window.
            TDbfTb table;
            table.SetDatabaseName(DataDirectory);
            table.SetTableName(QStringLiteral("SELTEST.DBF"));
            table.Open();
            for (int n = 1; n <= 25; ++n) {
                table.Append();
                table.SetFieldText(1, QStringLiteral("G1"));
                // Padding to two digits makes text order equal to number order: C02 comes before
                // C10, where C2 would come after it.
                table.SetFieldText(2, QStringLiteral("C%1").arg(n, 2, 10, QLatin1Char('0')));
                table.SetFieldText(3, QStringLiteral("Naam %1").arg(n, 2, 10, QLatin1Char('0')));
                table.Post();
            }
        }
        m_main.resize(900, 700);
        m_main.show();
        m_maker = new QWidget(&m_main);
    }
    void TearDown() override
    {
        // Windows parented to the area are deleted here; its viewport, scroll bars and m_maker are
        // plain children and go with the area itself.
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            delete sub;
        }
        // Deferred deletions run now, while the dictionary and the message routing still exist.
        FlushDeletes();
        TheDictionaryTable.reset();
        RemoveMessageRouting();
        DataDirectory.clear();
        if (m_hadTmp) {
            qputenv("TMPDIR", m_oldTmp);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    // The requester's ReceiveChoice; `also` runs inside it.
    TChoiceCallback Recorder(std::function<void(QObject *)> also = {})
    {
        return [this, also](QObject *sender, TDbfTb *table, int tag, const QString &key, const QString &field) {
            // The count is read from the old value before the assignment replaces it. Recording
            // comes before `also`, so that code already sees this call.
            m_received = Received{sender, table, tag, key, field, m_received.count + 1};
            if (also) {
                also(sender);
            }
        };
    }

    // The files in the temporary folder and in the user's own folder in it,
    // where the work files are made.
    QStringList TempFiles() const
    {
        return QDir(m_tempFolder).entryList(QDir::Files) +
               QDir(plonix::os::PrivateTempDirectory()).entryList(QDir::Files);
    }

    // Members are destroyed in reverse order, so this directory outlasts m_main and its children.
    plonix::testing::TempDataDirectory m_dir;
    QString m_tempFolder;
    bool m_hadTmp = false;
    QByteArray m_oldTmp;
    int m_tableId = -1;
    TInteractionScope<TScriptedInteraction> m_ui;
    QMdiArea m_main;
    QWidget *m_maker = nullptr;
    Received m_received;
};

}  // namespace choice_test
