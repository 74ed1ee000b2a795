/*
 * Builds a complete small data set in a temporary directory for each test and takes it down again.
 * SetUp points the program's globals at the copy before it opens the dictionary and adds records,
 * because those steps work through the globals. Tests then open windows in the MDI area, type
 * through Type, answer questions through Script and read the stored result back with Fields.
 * TearDown runs the other way round: windows go first, then the objects and globals they may still
 * use.
 */
#pragma once

// What the offscreen tests of the offer windows share: a data directory made
// from the default dictionary with company 001, the program's globals
// pointed at it, a scripted interaction, an MDI area for the windows, and
// product 1234 with its sorting characteristics and the choice lists.

#include "core/general/file_functions.h"
#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "offers/offer_tables.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/table_browse.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace offer_window_test {

class OfferWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        // The locks go below the temporary root, so they disappear with the directory and do not
        // meet those of another run.
        qputenv("PLONIX_LOCK_DIR", (m_dir.Root() + QStringLiteral("/locks")).toLocal8Bit());
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
        // A record without a single field set: the table has a row to stand on, yet Fields skips
        // it because its field 1 is blank.
        Add(QStringLiteral("INSTEL"), {});
        Add(QStringLiteral("PAKKET"), {});
        Add(QStringLiteral("BEDRF"), {{1, QStringLiteral("001")}, {2, QStringLiteral("Kwekerij De Test")}});
        // Fields 16 and 17 name the characteristics S20 and S05, fields 8 and 9 their values 060
        // and 002. Both values are also added to SRTKMGW below, so the product agrees with its
        // lists. Number fields are right-aligned: 1234 takes seven positions.
        Add(QStringLiteral("PROD"), {{1, QStringLiteral("   1234")}, {2, QStringLiteral("  2931")},
                                     {3, QStringLiteral("Roos Avalanche")}, {4, QStringLiteral("S")},
                                     {8, QStringLiteral("060")}, {9, QStringLiteral("002")},
                                     {16, QStringLiteral("S20")}, {17, QStringLiteral("S05")}, {39, QStringLiteral("J")}});
        Add(QStringLiteral("SRTKM"), {{1, QStringLiteral("S20")}, {2, QStringLiteral("Lengte")}});
        Add(QStringLiteral("SRTKM"), {{1, QStringLiteral("S05")}, {2, QStringLiteral("Rijpheid")}});
        for (const char *value : {"050", "060", "070"})
            Add(QStringLiteral("SRTKMGW"), {{1, QStringLiteral("S20")}, {2, QString::fromLatin1(value)}});
        Add(QStringLiteral("SRTKMGW"), {{1, QStringLiteral("S05")}, {2, QStringLiteral("002")}});
        // The list name is padded to eight characters, the length of PRYSCOND; the units a test
        // may type are 001, 002 and 004.
        Add(QStringLiteral("KEUZE"), {{1, QStringLiteral("MEASURE ")}, {2, QStringLiteral("001")}, {3, QStringLiteral("Stuks")}});
        Add(QStringLiteral("KEUZE"), {{1, QStringLiteral("MEASURE ")}, {2, QStringLiteral("002")}, {3, QStringLiteral("Bos")}});
        Add(QStringLiteral("KEUZE"), {{1, QStringLiteral("MEASURE ")}, {2, QStringLiteral("004")}, {3, QStringLiteral("Fust")}});
        Add(QStringLiteral("KEUZE"), {{1, QStringLiteral("PRYSCOND")}, {2, QStringLiteral("014")}, {3, QStringLiteral("Af kwekerij")}});
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // A test may end with typed but unsaved cells. Clearing the mark first means that closing
        // the windows meets no grid with changes, for which no scripted answer would be waiting.
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *grid = dynamic_cast<TAlgTbl *>(window->Werker))
                    grid->Modified = false;
            }
        }
        m_main.closeAllSubWindows();
        // The closed windows must really be destroyed here, while the interaction, the logger and
        // the dictionary still exist.
        Settle();
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        qunsetenv("PLONIX_LOCK_DIR");
    }
    static void Settle()
    {
        // Outside a running event loop processEvents leaves deferred deletes alone, so they are
        // sent explicitly. Handling one event can post another, hence several rounds.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void Add(const QString &table, const std::map<int, QString> &fields) { plonix::testing::AddDataRecord(table, fields); }
    std::unique_ptr<TDbfTb> Open(const QString &name) { return plonix::testing::OpenDataTable(name); }
    // Field n of every live record of the table, in record order.
    QStringList Fields(const QString &name, int n)
    {
        QStringList values;
        auto table = Open(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            // A blank field 1 marks a record that does not count. Values are trimmed at the ends
            // only: a key such as "001     7" keeps its inner spaces, and a blank field n still
            // takes its place in the list as an empty string.
            if (!table->GetFieldText(1).trimmed().isEmpty())
                values << table->GetFieldText(n).trimmed();
        }
        return values;
    }
    // Types into a cell and leaves it as the check before a save does.
    template <class Grid> static bool Type(Grid &grid, int column, int row, const QString &text, int mode = 2)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        // SetCell bypasses the keyboard, so the change is marked by hand.
        grid.Modified = true;
        // CellExit may redirect these two, but the result is dropped here; a test that wants the
        // next cell calls CellExit itself.
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, mode, nextColumn, nextRow);
    }
    static QStringList ToList(const TStrList &values)
    {
        QStringList list;
        for (int i = 0; i < values.Count(); ++i)
            list << values.Get(i);
        return list;
    }
    TScriptedInteraction &Script() { return m_interaction->Get(); }

    // Declared first and so destroyed last, after the MDI area and the interaction.
    plonix::testing::TempDataDirectory m_dir;
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    QMdiArea m_main;
};

} // namespace offer_window_test
