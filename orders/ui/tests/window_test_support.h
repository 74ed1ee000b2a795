/*
 * Gives each test a private copy of the data files and points the program's globals at it, so that
 * real windows can run on real tables. A derived fixture calls OpenDataDirectory first, adds its
 * records, shows the MDI area and then opens a window, with Settle to let Qt finish its work.
 * Since those globals belong to the whole process, the way back has a fixed order too: close the
 * windows, Settle, and then CloseDataDirectory. The second fixture follows this path for the order
 * lines window and keeps the order header that the window is opened with.
 */
#pragma once

// What the offscreen tests of the order windows share: a data directory
// made from the default dictionary with the program's globals pointed at
// it, a scripted interaction, and an MDI area for the windows; and the
// order lines fixture (order 7 with three lines) of the lines windows.

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "orders/ui/order_lines_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace order_window_test {

// Has no SetUp or TearDown of its own: a derived fixture must call OpenDataDirectory and
// CloseDataDirectory itself.
class WindowTest : public ::testing::Test {
protected:
    // The data directory of company 001; at a location: location 1, not in
    // hand-held mode. Call under ASSERT_NO_FATAL_FAILURE.
    void OpenDataDirectory(bool atLocation)
    {
        ASSERT_TRUE(m_dir.IsValid());
        QString error;
        const QString source = plonix::testing::TemplateDataDirectory(&error);
        ASSERT_FALSE(source.isEmpty()) << error.toStdString();
        // The copy reports by text, and an empty result means that it succeeded.
        ASSERT_TRUE(plonix::testing::CopyDataFiles(source, m_dir.DataDir()).isEmpty());
        // Comes before the assignments below, so that the test's own values are the ones that
        // remain.
        UnitGlobsInitialization();
        RegisterApplicationTables();
        DataDirectory = m_dir.DataDir();
        CurrentCompanyNumber = QStringLiteral("001");
        // Remembered so that CloseDataDirectory clears the location code only if it was set here.
        m_atLocation = atLocation;
        if (atLocation) {
            CurrentLocationCode = QStringLiteral("1");
            GetGlobalsQZT().HandHeldMode = false;
        }
        SetProgramLogFilePath(m_dir.Root() + QStringLiteral("/test.log"));
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
        ASSERT_TRUE(ok);
        TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
        m_interaction = std::make_unique<TInteractionScope<TScriptedInteraction>>();
    }
    // Undoes OpenDataDirectory once the windows are closed.
    void CloseDataDirectory()
    {
        // Takes things down in about the reverse order of opening, so that the interaction and the
        // logger go before the dictionary, and the dictionary before its directory name. The
        // company number stays; the next opening sets it again.
        m_interaction.reset();
        TheMessageLogger.reset();
        TheDictionaryTable.reset();
        SetProgramLogFilePath(QString());
        DataDirectory.clear();
        if (m_atLocation) {
            CurrentLocationCode.clear();
        }
    }
    // processEvents alone doesn't carry out a deleteLater called outside an event loop, so those
    // deletions are sent explicitly. Three rounds are made because a deletion or a handled event
    // can post new ones.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The keys of `fields` are field numbers, the values the texts as they are to be stored,
    // padding included.
    void Add(const QString &table, const std::map<int, QString> &fields)
    {
        plonix::testing::AddDataRecord(table, fields);
    }

    // Declared before the other members and so destroyed after them: the directory outlasts the
    // MDI area and any window still in it.
    plonix::testing::TempDataDirectory m_dir;
    // Held by pointer so that CloseDataDirectory can end the scope before the fixture itself is
    // destroyed.
    std::unique_ptr<TInteractionScope<TScriptedInteraction>> m_interaction;
    QMdiArea m_main;
    bool m_atLocation = false;
};

// Order 7 of relation 100 with lines 1 to 3 ("Roos 1" .. "Roos 3", 10, 20
// and 30 units), and the lines window on it.
class OrderLinesWindowFixture : public WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(true));
        // The hook is static and would carry over from one test to the next, so it is emptied both
        // here and in TearDown.
        TOrdrTbl::OrderLinesStoreHook() = {};
        Add(QStringLiteral("INSTEL"), {});
        Add(QStringLiteral("PAKKET"), {});
        Add(QStringLiteral("BEDRF"), { { 1, QStringLiteral("001") }, { 2, QStringLiteral("Kwekerij De Tuin") } });
        Add(QStringLiteral("RELATIE"), { { 1, QStringLiteral("   100") }, { 2, QStringLiteral("JANSEN") },
                                           { 3, QStringLiteral("Jansen Bloemen") } });
        // The empty first entry makes the index equal to the field number, as fields count from 1.
        m_header = { QString() };
        std::map<int, QString> order = { { 1, QStringLiteral("001") }, { 2, Number(7, 6) },
                                         { 4, QStringLiteral("   100") }, { 13, QStringLiteral("FH    A") },
                                         { 14, QStringLiteral("KLK") }, { 18, QStringLiteral("15-12-26") },
                                         { 21, QStringLiteral("20261215") }, { 35, QStringLiteral("002") },
                                         { 39, QStringLiteral("N") } };
        Add(QStringLiteral("ORDER"), order);
        // Builds the header from the same map as the stored record, so the two can't differ: entry
        // 21 is "20261215", and entry 3, which the map lacks, is empty. The list ends up with 85
        // entries.
        for (int f = 1; f <= 84; ++f) {
            m_header << (order.count(f) != 0 ? order[f] : QString());
        }
        for (int line = 1; line <= 3; ++line) {
            Add(QStringLiteral("ORDREG"),
                { { 1, QStringLiteral("001     7") }, { 2, Number(7, 6) }, { 3, Number(line, 3) },
                  { 4, Number(line, 3) }, { 9, QStringLiteral("Roos %1").arg(line) }, { 26, QStringLiteral("P") },
                  { 41, QStringLiteral("L") }, { 11, Number(10, 4) }, { 12, Number(line, 7) },
                  { 13, Number(10 * line, 8) } });
        }
        m_main.resize(1400, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // The unsaved mark is taken off before closing, so that a test may leave changed lines
        // behind. Windows with another kind of worker are passed over.
        for (QMdiSubWindow *sub : m_main.subWindowList()) {
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget())) {
                if (auto *lines = dynamic_cast<TAlgTbl *>(window->Werker)) {
                    lines->Modified = false;
                }
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        TOrdrTbl::OrderLinesStoreHook() = {};
        CloseDataDirectory();
    }
    // Pads on the left to the width of the field: Number(7, 6) gives five spaces and a 7. A value
    // that is too long is not cut off.
    static QString Number(int value, int width)
    {
        return QString::number(value).rightJustified(width, QLatin1Char(' '));
    }
    // Gives rows 1 up to `rows` what the pre-send checks ask of a line, so
    // the lines can be stored.
    static void CompleteLines(TOrdrTbl &lines, int rows = 3)
    {
        namespace lf = order_line_fields;
        for (int row = 1; row <= rows; ++row) {
            // Fields are given by number and FirstColumnOf finds the grid column for each. The
            // first cart follows the row, so row 2 gets "   2"; the other values are the same in
            // each row.
            for (const auto &[field, text] : std::map<int, QString> {
                     { lf::kPackaging, QStringLiteral(" 575") }, { lf::kVbnProductGroup, QStringLiteral("10101") },
                     { lf::kPackagesPerLayer, QStringLiteral(" 5") }, { lf::kLayersPerCart, QStringLiteral(" 4") },
                     { lf::kFirstCart, Number(row, 4) }, { lf::kAuctionGroup, QStringLiteral("12") },
                     { lf::kQuality, QStringLiteral("A1") } }) {
                lines.SetCell(lines.Model().Columns().FirstColumnOf(field), row, text);
            }
        }
        // Recomputed once, after all the cells are filled, so that the totals rest on complete
        // lines. The unsaved mark is then set by hand.
        lines.Model().RecomputeOrderLines();
        lines.Modified = true;
    }
    // The caller's QPointer becomes null by itself if the window is deleted during Settle. The
    // result is nullptr when the window has gone or isn't visible, so a test can also check that
    // opening was refused.
    TOrdrTbl *Open(QPointer<TAlgChldVen> &window)
    {
        window = OpenWorkerWindow<TOrdrTbl>(&m_main, &m_main, 0, 0, TableIdORDREG, 0, QStringLiteral("Orders - Regels"),
                                            1, m_header, TBrowseChosen());
        Settle();
        return window && window->isVisible() ? static_cast<TOrdrTbl *>(window->Werker) : nullptr;
    }

    QStringList m_header;
};

} // namespace order_window_test
