// "Inhoud van Bestanden" as the user opens it: the operations dialog (code
// 6) gives the chosen table the DBVDB slot and opens the real record browser
// on it. Two browsers side by side each keep their own table's definition;
// on the demo directory the records of RELATIE show in the window.

#include "apps/kalvor32/ui/main_form.h"
#include "apps/kalvor32/ui/operations_dialog.h"
#include "apps/kalvor32/ui/record_browser.h"
#include "apps/kalvor32/ui/tests/grid_test_support.h"
#include "apps/kalvor32/ui/tests/kalvor_test_support.h"
#include "core/message_routing.h"
#include "core/scripted_interaction.h"
#include "platform/dbase/table.h"
#include "testing/demo_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/choice_list.h"
#include "windows/ui/search_row_controls.h"
#include "windows/window_colours.h"
#include "windows/ui/edit_class_registry.h"
#include "windows/ui/search_worker.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ContentsBrowserTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QMdiSubWindow *sub : m_main.subWindowList())
            if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                if (auto *grid = dynamic_cast<TSpcTbl *>(window->Werker))
                    grid->Lines().Changed = false;
        m_main.closeAllSubWindows();
        kalvor_test::FlushEvents();
        ClearEditClassBindings();
        RemoveMessageRouting();
        TheDictionaryTable.reset();
        DataDirectory.clear();
    }
    // The dictionary is open: the browsers' class and the main window.
    void Start()
    {
        InstallMessageRouting();
        RegisterRecordBrowserClass();
        m_main.resize(1000, 800);
        m_main.show();
    }
    // The operations dialog of code 6, its table chooser closed.
    TDoener *OpenContentsDialog()
    {
        TAlgChldVen *window = OpenWorkerWindow<TDoener>(
            &m_main, &m_main, 0, 0, TableIdDBFS, 0, QString(), QStringList(), quint16(6), TOnChosen());
        auto *dialog = window != nullptr ? dynamic_cast<TDoener *>(window->Werker) : nullptr;
        kalvor_test::FlushEvents();
        if (dialog != nullptr)
            dialog->CloseHelper();
        return dialog;
    }
    // "Ok" on a table: the browser it opened (the newest child window).
    TDbvrTbl *Browse(TDoener *dialog, const QString &table)
    {
        dialog->SetFieldText(1, table);
        if (dialog->FieldExit(1, 1) != dialog->Model().PositionOf(1) + 1)
            return nullptr;
        const int before = int(m_main.subWindowList().size());
        dialog->Save();
        kalvor_test::FlushEvents();
        const QList<QMdiSubWindow *> windows = m_main.subWindowList(QMdiArea::CreationOrder);
        if (int(windows.size()) <= before)
            return nullptr;
        auto *window = qobject_cast<TAlgChldVen *>(windows.last()->widget());
        return window != nullptr ? dynamic_cast<TDbvrTbl *>(window->Werker) : nullptr;
    }

    QTemporaryDir m_dir;
    QMdiArea m_main;
    TInteractionScope<TScriptedInteraction> m_interaction;
};

// VOLGNR first, RELATIE second: RELATIE's first field is a text field with
// the picture "N", 6 wide; VOLGNR's a text of 30 with "A". After the second
// browser took the slot, the first one still shows and stores VOLGNR's way.
TEST_F(ContentsBrowserTest, TwoBrowsersEachKeepTheirOwnTablesDefinition)
{
    QString data;
    ASSERT_NO_FATAL_FAILURE(kalvor_test::OpenCopyOfToolData(m_dir, data));
    Start();
    TDoener *dialog = OpenContentsDialog();
    ASSERT_NE(dialog, nullptr);
    QPointer<TDbvrTbl> first = Browse(dialog, u"VOLGNR"_s);
    ASSERT_TRUE(first);
    QPointer<TDbvrTbl> second = Browse(dialog, u"RELATIE"_s);
    ASSERT_TRUE(second);
    EXPECT_EQ(TableNameOf(TableIdDBVDB), u"RELATIE"_s);
    EXPECT_EQ(second->Lines().ColumnPicture.value(second->Lines().FieldColumn[1]), u"N"_s);

    // The first browser reads its columns again ("Vorige Index": the natural
    // order).
    TFreeGridLines &lines = first->Lines();
    first->PreviousIndexButton()->click();
    kalvor_test::FlushEvents();
    ASSERT_EQ(lines.CurrentIndex, 0);
    const int column = lines.FieldColumn[1];
    EXPECT_EQ(lines.ColumnPicture.value(column), u"A"_s);
    EXPECT_EQ(lines.ColumnCaption.value(column), u"Volgnummer"_s);
    EXPECT_EQ(lines.ColumnHint.value(column), u"VNNAAM - Naam van het volgnummer"_s);
    EXPECT_EQ(lines.ColumnCharacters(column), 30);
    EXPECT_EQ(lines.ColumnPicture.value(lines.FieldColumn[2]), u"NN"_s);
    EXPECT_EQ(first->CellLabel(column, 0)->text(), u"Volgnummer"_s);

    // A new record typed in the first empty line is VOLGNR's: the name
    // upper case and left-aligned in its 30 characters.
    ASSERT_TRUE(lines.MoveTo(column, lines.LoadedRows + 1));
    first->ShowEditor();
    first->Editor()->clear();
    kalvor_test::Type(first, u"test"_s);
    kalvor_test::Key(first, Qt::Key_Return);
    auto table = plonix::dbase::DbfTable::Open(data + u"VOLGNR.DBF"_s, plonix::dbase::OpenMode::ReadOnly);
    QStringList names;
    for (table->First(); !table->Eof(); table->Next())
        names.append(table->GetString(0));
    EXPECT_TRUE(names.contains(u"TEST"_s)) << names.join(u'|').toStdString();

    // "Index Zoeken" lists VOLGNR's records of the dictionary.
    first->IndexSearchButton()->click();
    kalvor_test::FlushEvents();
    ASSERT_TRUE(first->Helper);
    auto *finder = dynamic_cast<TRcdZkr *>(first->Helper->Werker);
    ASSERT_NE(finder, nullptr);
    ASSERT_NE(finder->Table(), nullptr);
    EXPECT_EQ(finder->Table()->GetFieldText(kDbfsBestNaam).trimmed(), u"VOLGNR"_s);
}

// The demo as "make run" makes it: the browser of RELATIE shows its rows,
// not the wait text, also after paging and maximising.
TEST_F(ContentsBrowserTest, TheRecordsOfRelatieShowOnTheDemo)
{
    ASSERT_TRUE(m_dir.isValid());
    QString error;
    const QString data = plonix::testing::MakeDemoDataDirectory(m_dir.path(), &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    ASSERT_TRUE(kalvor_test::OpenToolDirectory(data + u'/'));
    Start();
    TDoener *dialog = OpenContentsDialog();
    ASSERT_NE(dialog, nullptr);
    QPointer<TDbvrTbl> browser = Browse(dialog, u"RELATIE"_s);
    ASSERT_TRUE(browser);
    m_main.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(browser->Venster->parentWidget()));
    kalvor_test::FlushEvents();
    auto expectRowsShown = [&](const char *when) {
        EXPECT_FALSE(browser->WaitMemo()->isVisible()) << when;
        QLabel *cell = browser->CellLabel(browser->Lines().FieldColumn[3], 1);
        ASSERT_NE(cell, nullptr) << when;
        EXPECT_TRUE(cell->isVisible()) << when;
        EXPECT_FALSE(cell->visibleRegion().isEmpty()) << when;
        EXPECT_FALSE(cell->text().trimmed().isEmpty()) << when;
        EXPECT_TRUE(browser->Editor()->isVisible()) << when;
    };
    ASSERT_GT(browser->Lines().LoadedRows, 0);
    expectRowsShown("opened");
    QTest::keyClick(browser->Editor(), Qt::Key_PageDown);
    kalvor_test::FlushEvents();
    expectRowsShown("after Page Down");
    auto *sub = qobject_cast<QMdiSubWindow *>(browser->Venster->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    kalvor_test::FlushEvents();
    expectRowsShown("maximised");
}

// The browser opens in front of its dialog, the active window with the
// focus in its editor: nothing covers its caption row or its first line.
TEST_F(ContentsBrowserTest, TheBrowserOpensInFrontOfItsDialog)
{
    QString data;
    ASSERT_NO_FATAL_FAILURE(kalvor_test::OpenCopyOfToolData(m_dir, data));
    Start();
    m_main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
    TDoener *dialog = OpenContentsDialog();
    ASSERT_NE(dialog, nullptr);
    QPointer<TDbvrTbl> browser = Browse(dialog, u"VOLGNR"_s);
    ASSERT_TRUE(browser);
    kalvor_test::FlushEvents();
    auto *sub = qobject_cast<QMdiSubWindow *>(browser->Venster->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(m_main.activeSubWindow(), sub);
    EXPECT_TRUE(browser->Venster->isAncestorOf(QApplication::focusWidget()));
    for (const int row : { 0, 1 }) {
        SCOPED_TRACE(row);
        QLabel *cell = browser->CellLabel(0, row);
        ASSERT_NE(cell, nullptr);
        QWidget *viewport = m_main.viewport();
        QWidget *top = viewport->childAt(cell->mapTo(viewport, cell->rect().center()));
        EXPECT_TRUE(top == cell || sub->isAncestorOf(top));
    }
}

// The table list offered at once: with the tool's colours the current row
// is the one drawn in the highlight colour, every other row white.
TEST_F(ContentsBrowserTest, TheTableListHighlightsOnlyTheCurrentRow)
{
    QString data;
    ASSERT_NO_FATAL_FAILURE(kalvor_test::OpenCopyOfToolData(m_dir, data));
    const auto saved = GlobalColourSet;
    ApplyKalvorSearchColours();
    Start();
    TAlgChldVen *window = OpenWorkerWindow<TDoener>(
        &m_main, &m_main, 0, 0, TableIdDBFS, 0, QString(), QStringList(), quint16(6), TOnChosen());
    ASSERT_NE(window, nullptr);
    auto *dialog = dynamic_cast<TDoener *>(window->Werker);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Helper && dynamic_cast<TKiezer *>(dialog->Helper->Werker); }));
    auto *chooser = dynamic_cast<TKiezer *>(dialog->Helper->Werker);
    kalvor_test::FlushEvents();
    const QColor highlight(0x00, 0x78, 0xD7);
    // The rows' colours, the current one (at the start the first, after a
    // step down the second) as "H", the others as "W".
    const auto colours = [&] {
        QString shown;
        for (int r = 1; chooser->Row(r) != nullptr && chooser->Row(r)->isVisible(); ++r) {
            TZkRgl *row = chooser->Row(r);
            const QColor painted = row->grab().toImage().pixelColor(row->width() - 3, row->height() / 2);
            shown += painted == highlight ? u'H' : painted == QColor(Qt::white) ? u'W' : u'?';
        }
        return shown;
    };
    const QString start = colours();
    ASSERT_GT(start.size(), 5);
    EXPECT_EQ(start, u'H' + QString(start.size() - 1, u'W'));
    chooser->LineScroll(2);
    kalvor_test::FlushEvents();
    EXPECT_EQ(colours(), u"WH"_s + QString(start.size() - 2, u'W'));
    GlobalColourSet = saved;
    TakeWindowColoursFromGlobalColourSet();
}

} // namespace
