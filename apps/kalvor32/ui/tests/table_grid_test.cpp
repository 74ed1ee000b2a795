// The free-field grid on a real table, offscreen: keys and pictures as a
// table of cases, moving through more records than the lines hold, index
// switching keeping a typed change, and the frozen split.

#include "apps/kalvor32/ui/table_grid.h"
#include "apps/kalvor32/ui/tests/grid_test_support.h"
#include "core/ui/ui_support.h"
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

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kalvor_test::Flush;
using kalvor_test::Key;
using kalvor_test::Type;

// Lines that store each changed cell into the record of its line by
// record number (enough to see that a move or an index switch stores first).
class TStoringLines : public TFreeGridLines {
public:
    // The columns follow the field order of the current index, or the table's own order 1, 2, 3
    // when there is no current index. After an index switch the same field can therefore sit in
    // another column, so code that wants a field must go through ColumnField or FieldColumn and
    // not use a fixed column number.
    bool DefineColumns() override
    {
        const int fields = Table()->FieldCount();
        const TIxgg *index = CurrentIndexInfo();
        ColumnField.clear();
        for (int i = 0; i < fields; ++i)
            ColumnField.push_back(index ? index->FieldOrder[std::size_t(i)] : i + 1);
        // One entry more than the shown columns: the extra last column belongs to no field, marked
        // by 0, as field numbers start at 1. ColumnCount counts it and ShownColumns does not.
        ColumnField.push_back(0);
        ShownColumns = fields;
        ColumnCount = fields + 1;
        FrozenColumns = 1;
        return LoadColumns(TableId, Indexes && Indexes->Count() > 0);
    }
    // Stores only when the cell was changed and the record of that line can be reached. The row
    // counts shown lines, not records, so GoToLine must put the table on the right record before
    // the edit starts.
    bool LeaveCell(int column, int row, int &nextColumn, int &nextRow) override
    {
        if (Changed && GoToLine(row)) {
            Table()->EditWithRetry(2000);
            Table()->SetFieldText(ColumnField[std::size_t(column)], CellText(column, row));
            Table()->Post();
            ++Stores;
            GoToTop();
        }
        // Cleared before the base class runs, so that it sees a cell with nothing left to store
        // and a second leave does not write the same text again.
        Changed = false;
        return TFreeGridLines::LeaveCell(column, row, nextColumn, nextRow);
    }
    int Stores = 0;
};

class TTestGrid : public TSpcTbl {
public:
    // The order of the steps matters: the table must be open before it is given to the lines, the
    // indexes load from that table, and the columns need the current index. A step that fails
    // closes the window and returns, so the later steps never run on a half-built grid.
    TTestGrid(TAlgChldVen *owner, QWidget *maker, int tableId, int visibleRows, int colourScheme = 0)
        : TSpcTbl(owner, std::make_unique<TStoringLines>())
    {
        Initialise(maker, tableId, {}, visibleRows, 3, 1, QStringLiteral("Grid"), colourScheme);
        if (!OpenTables({ TTableSpec(tableId) })) {
            Venster->close();
            return;
        }
        Lines().SetTable(Tables().GetTable(tableId));
        Lines().Indexes = std::make_unique<TIndgeg>();
        if (!Lines().Indexes->Load(tableId, *Lines().Table())) {
            Venster->close();
            return;
        }
        // Chosen before DefineColumns, which takes its column order from the current index. The
        // indexes count from 1; 0 stands for the natural order.
        Lines().CurrentIndex = 1;
        if (!Lines().DefineColumns() || !BuildWindow(0, 0)) {
            Venster->close();
            return;
        }
        // Only now is there a window to fill: the table is put on the chosen index, then the first
        // records are read, and last the editor is placed on the current cell.
        Lines().SelectCurrentIndex();
        Lines().GoFirst();
        ShowEditor();
    }
    TStoringLines &Storing() { return static_cast<TStoringLines &>(Lines()); }
};

class TableGridTest : public kalvor_test::GridTablesTest {
protected:
    void SetUp() override
    {
        GridTablesTest::SetUp();
        // Runs before the windows are torn down and drops unsaved typing in each grid still open,
        // since LeaveCell writes only while Changed is set. Windows that hold no grid are passed
        // over by the two casts.
        BeforeTearDown = [this] {
            for (QMdiSubWindow *sub : m_main.subWindowList())
                if (auto *window = qobject_cast<TAlgChldVen *>(sub->widget()))
                    if (auto *grid = dynamic_cast<TSpcTbl *>(window->Werker))
                        grid->Lines().Changed = false;
        };
    }
    // Writes through a table object of its own, so tests call it before they open the grid, which
    // reads its lines when it is built.
    void AddRecords(int count)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(QStringLiteral("GRDTAB.DBF"));
        table.Open();
        for (int i = 1; i <= count; ++i) {
            table.Append();
            // The number is padded to three digits, 7 becoming C007, so that the codes sort as
            // text in the order of their numbers.
            table.SetFieldText(1, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')));
            // The descriptions run against the codes: with count 3, C001 gets "oms 3" and C003
            // gets "oms 1". An order by description is thus visibly different from one by code.
            table.SetFieldText(2, QStringLiteral("oms %1").arg(count + 1 - i));
            table.Post();
        }
    }
    QString FieldOf(const QString &code, int field)
    {
        TDbfTb table;
        table.SetDatabaseName(DataDirectory);
        table.SetTableName(QStringLiteral("GRDTAB.DBF"));
        table.Open();
        table.SetIndexNr(1);
        const QString key[1] = { code };
        if (!table.FindKeyValues(key))
            return QStringLiteral("<none>");
        return table.GetFieldText(field);
    }
    // Gives a null pointer when no window came up or its worker is not a TTestGrid; each test
    // checks this before it uses the grid.
    TTestGrid *Open(int visibleRows = 5, int colourScheme = 0)
    {
        TAlgChldVen *window = OpenWorkerWindow<TTestGrid>(
            &m_main, &m_main, TableIdOf(QStringLiteral("GRDTAB")), visibleRows, colourScheme);
        return window ? dynamic_cast<TTestGrid *>(window->Werker) : nullptr;
    }
};

TEST_F(TableGridTest, PageDownOnAnEmptyTableBeepsAndShowsEmptyLines)
{
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    // No records are loaded, yet the five lines exist with empty labels. Row 0 is the caption row,
    // so the record lines count from 1.
    EXPECT_EQ(grid->Lines().LoadedRows, 0);
    for (int row = 1; row <= 5; ++row)
        EXPECT_TRUE(grid->CellLabel(0, row)->text().isEmpty());
    Key(grid, Qt::Key_PageDown);
    EXPECT_EQ(grid->Lines().BeepCount, 1);
}

// Typing by picture: column (by field), typed text, beeps, cell text after.
struct TTypingCase {
    const char *name;
    int field;
    const char *typed;
    // The number of refused keystrokes. A refused key does not stop the typing: in "1x2" the x
    // beeps and the 2 is still taken, leaving "12".
    int beeps;
    // Compared with the text in the editor while the cell is still being edited, before anything
    // is stored.
    const char *result;
};

TEST_F(TableGridTest, TypingFollowsTheColumnPicture)
{
    const TTypingCase cases[] = {
        { "text in capitals", 1, "ab", 0, "AB" },
        { "typing past the width beeps", 1, "abcde", 1, "ABCD" },
        { "text as typed", 2, "Ab", 0, "Ab" },
        { "a letter in a number beeps", 3, "1x2", 1, "12" },
        { "a number takes blank, point, minus", 3, "-1.5", 0, "-1.5" },
        { "digits only", 4, "1.2", 1, "12" },
        { "J in a J column", 5, "j", 0, "J" },
        { "X in a J column is refused", 5, "x", 1, "" },
        { "a read-only text takes nothing", 6, "a", 1, "" },
        { "a read-only number takes nothing", 7, "1", 1, "" },
    };
    AddRecords(1);
    for (const TTypingCase &c : cases) {
        SCOPED_TRACE(c.name);
        TTestGrid *grid = Open();
        ASSERT_NE(grid, nullptr);
        TFreeGridLines &lines = grid->Lines();
        // The case names a field, and FieldColumn turns it into the column where the current index
        // puts it.
        ASSERT_TRUE(lines.MoveTo(lines.FieldColumn[std::size_t(c.field)], 1));
        grid->ShowEditor();
        // The editor starts with the text of the record, such as C001, which would fill the
        // picture's width and mix with the typed text. The beep count is also reset, so that only
        // the typing is measured.
        grid->Editor()->clear();
        lines.BeepCount = 0;
        Type(grid, QString::fromLatin1(c.typed));
        EXPECT_EQ(lines.BeepCount, c.beeps);
        EXPECT_EQ(grid->Editor()->text(), QString::fromLatin1(c.result));
        // Without this the typed text would still count as a change when the window closes, and
        // could end up in the one record that all the cases share.
        grid->Lines().Changed = false;
        grid->Venster->close();
        Flush();
    }
}

// BeepCount is never reset here, so the expected values are a running total, which also proves
// that the moves in between did not beep.
TEST_F(TableGridTest, MovesReadOnlyTheShownLinesAndBeepAtTheEnds)
{
    AddRecords(12);
    TTestGrid *grid = Open(5);
    ASSERT_NE(grid, nullptr);
    TFreeGridLines &lines = grid->Lines();
    EXPECT_EQ(lines.StoredText(0, 1), QStringLiteral("C001"));
    EXPECT_EQ(lines.StoredText(0, 5), QStringLiteral("C005"));
    Key(grid, Qt::Key_Up);
    EXPECT_EQ(lines.BeepCount, 1); // at the start
    Key(grid, Qt::Key_PageDown); // former last line becomes the first
    EXPECT_EQ(lines.StoredText(0, 1), QStringLiteral("C005"));
    for (int i = 0; i < 4; ++i)
        Key(grid, Qt::Key_Down);
    Key(grid, Qt::Key_Down); // scrolls one line
    EXPECT_EQ(lines.StoredText(0, 5), QStringLiteral("C010"));
    // StoredText is what the lines hold and the label is what the user sees; both are checked
    // because a scroll has to update the two together.
    EXPECT_EQ(grid->CellLabel(0, 5)->text(), QStringLiteral("C010"));
    Key(grid, Qt::Key_End);
    EXPECT_EQ(lines.StoredText(0, 1), QStringLiteral("C012"));
    EXPECT_EQ(lines.LoadedRows, 1);
    Key(grid, Qt::Key_PageDown);
    EXPECT_EQ(lines.BeepCount, 2); // fewer than 2 lines
    Key(grid, Qt::Key_Home);
    EXPECT_EQ(lines.StoredText(0, 1), QStringLiteral("C001"));
    Key(grid, Qt::Key_Left);
    EXPECT_EQ(lines.BeepCount, 3); // first column
}

TEST_F(TableGridTest, SearchFieldFindsTheNearestKey)
{
    AddRecords(12);
    TTestGrid *grid = Open(5);
    ASSERT_NE(grid, nullptr);
    Key(grid, Qt::Key_Escape);
    ASSERT_TRUE(grid->SearchActive());
    QTest::keyClicks(grid->SearchField(), QStringLiteral("c00"));
    QTest::keyClick(grid->SearchField(), Qt::Key_7);
    EXPECT_EQ(grid->SearchField()->text(), QStringLiteral("C007"));
    EXPECT_EQ(grid->Lines().StoredText(0, 1), QStringLiteral("C007"));
}

TEST_F(TableGridTest, TwoEscapesClose)
{
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    // A QPointer turns null when its window is deleted, so the check after the second Escape is
    // valid whether the window is already gone or still closing. The grid itself must not be
    // touched after that point.
    QPointer<TAlgChldVen> window = grid->Venster;
    Key(grid, Qt::Key_Escape);
    EXPECT_TRUE(grid->SearchActive());
    EXPECT_FALSE(grid->CloseRequested());
    Key(grid, Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(window.isNull() || window->IsClosing());
}

TEST_F(TableGridTest, InsertModeMovesTheCaretNotTheColumn)
{
    AddRecords(1);
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    // With the caret at 2 in a text of four characters there is room to move right, so the
    // unchanged column comes from the insert mode and not from a caret at the end. The second
    // Insert switches the mode off again, and Right changes column.
    grid->Editor()->setText(QStringLiteral("C001"));
    grid->Editor()->setCursorPosition(2);
    Key(grid, Qt::Key_Insert);
    Key(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Lines().CurrentColumn, 0);
    Key(grid, Qt::Key_Insert);
    Key(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Lines().CurrentColumn, 1);
}

TEST_F(TableGridTest, SwitchingIndexStoresATypedChangeFirst)
{
    AddRecords(3);
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    TFreeGridLines &lines = grid->Lines();
    ASSERT_TRUE(lines.MoveTo(lines.FieldColumn[3], 2));
    grid->ShowEditor();
    Type(grid, QStringLiteral("42"));
    QTest::mouseClick(grid->NextIndexButton(), Qt::LeftButton);
    EXPECT_EQ(lines.CurrentIndex, 2);
    // Trimmed because a number in a DBF field is padded with blanks to its width.
    EXPECT_EQ(FieldOf(QStringLiteral("C002"), 3).trimmed(), QStringLiteral("42"));
    EXPECT_FALSE(lines.Changed);
    // Index 2 orders by description, "oms 1" is C003; the current field
    // stays current.
    EXPECT_EQ(lines.ColumnField[std::size_t(lines.CurrentColumn)], 3);
    // The columns have been laid out anew with the description, field 2, in front, while the
    // cursor followed field 3 to its new column.
    EXPECT_EQ(lines.ColumnField[0], 2);
    QTest::mouseClick(grid->NextIndexButton(), Qt::LeftButton);
    EXPECT_EQ(lines.BeepCount, 1); // past the last index
    // Two steps back go from index 2 over 1 to 0; a third finds nothing before the natural order
    // and beeps.
    QTest::mouseClick(grid->PreviousIndexButton(), Qt::LeftButton);
    QTest::mouseClick(grid->PreviousIndexButton(), Qt::LeftButton);
    EXPECT_EQ(lines.CurrentIndex, 0); // natural order
    QTest::mouseClick(grid->PreviousIndexButton(), Qt::LeftButton);
    EXPECT_EQ(lines.BeepCount, 2);
}

TEST_F(TableGridTest, TheSplitKeepsOneFrozenAndOneScrollingColumn)
{
    AddRecords(1);
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    TFreeGridLines &lines = grid->Lines();
    // A drop far outside either edge is brought back to the nearest allowed split, so at least one
    // column stays frozen and at least one scrolls.
    grid->DropSplit(-500);
    EXPECT_EQ(lines.FrozenColumns, 1);
    grid->DropSplit(100000);
    EXPECT_EQ(lines.FrozenColumns, lines.ShownColumns - 1);
    // Two pixels short of the right edge of the second column, which counts as that edge and
    // freezes columns 0 and 1.
    grid->DropSplit(grid->ColumnPixelWidth(0) + grid->ColumnPixelWidth(1) - 2);
    EXPECT_EQ(lines.FrozenColumns, 2);
    // Frozen and scrolling cells live in different parent widgets, so moving the split must also
    // move the label of column 1 to the frozen side.
    EXPECT_EQ(grid->CellLabel(1, 1)->parentWidget(), grid->CellLabel(0, 1)->parentWidget());
    EXPECT_NE(grid->CellLabel(2, 1)->parentWidget(), grid->CellLabel(0, 1)->parentWidget());
}

} // namespace

namespace {

TEST_F(TableGridTest, TheMouseMakesACellCurrentAndTheRowsAboveAndBelowScroll)
{
    AddRecords(12);
    TTestGrid *grid = Open(5);
    ASSERT_NE(grid, nullptr);
    TFreeGridLines &lines = grid->Lines();
    QTest::mouseClick(grid->CellLabel(1, 3), Qt::LeftButton);
    EXPECT_EQ(lines.CurrentColumn, 1);
    EXPECT_EQ(lines.CurrentRow, 3);
    // The closing row below the lines: a line down each time.
    QTest::mouseClick(grid->CellLabel(0, 6), Qt::LeftButton);
    EXPECT_EQ(lines.CurrentRow, 4);
    // The caption row: a line up; on line 1 at the start it beeps. The
    // move to line 1 is the user's (a click), so the editor holds that
    // cell's text when the caption click takes it back.
    QTest::mouseClick(grid->CellLabel(0, 1), Qt::LeftButton);
    EXPECT_EQ(lines.CurrentRow, 1);
    lines.BeepCount = 0;
    QTest::mouseClick(grid->CellLabel(0, 0), Qt::LeftButton);
    EXPECT_EQ(lines.BeepCount, 1);
    // The caption click at the start only beeps: the first line still holds the first record.
    EXPECT_EQ(lines.StoredText(0, 1), QStringLiteral("C001"));
}

} // namespace

namespace {

// The role selects which colour is read: a label paints its background with Window and its text
// with WindowText, a line edit its background with Base.
QColor Background(QWidget *widget, QPalette::ColorRole role = QPalette::Window)
{
    return widget->palette().color(role);
}

// The cells take the colour set of the window's scheme: captions and
// read-only columns the cell colour, the others the editable colour.
TEST_F(TableGridTest, TheColourSchemeColoursTheCellsAndTheEditor)
{
    AddRecords(1);
    for (int scheme : {0, 1}) {
        SCOPED_TRACE(scheme);
        TTestGrid *grid = Open(5, scheme);
        ASSERT_NE(grid, nullptr);
        const TBrowseColours &set = BrowseColourSets[std::size_t(scheme)];
        EXPECT_EQ(grid->Colours(), set);
        TFreeGridLines &lines = grid->Lines();
        const int fixed = lines.FieldColumn[6]; // picture "-"
        EXPECT_EQ(Background(grid->CellLabel(0, 0)), ToQColor(set.cells.background)) << "caption row";
        EXPECT_EQ(Background(grid->CellLabel(fixed, 1)), ToQColor(set.cells.background)) << "read-only";
        EXPECT_EQ(Background(grid->CellLabel(0, 1)), ToQColor(set.cells.secondBackground)) << "editable";
        EXPECT_EQ(Background(grid->CellLabel(0, 1), QPalette::WindowText), ToQColor(set.cells.text));
        EXPECT_EQ(Background(grid->Editor(), QPalette::Base), ToQColor(set.editors.background));
        grid->Venster->close();
        Flush();
    }
    // If both sets had the same editable colour, the loop above could not show that the scheme
    // passed to the grid has any effect there.
    EXPECT_NE(BrowseColourSets[0].cells.secondBackground, BrowseColourSets[1].cells.secondBackground);
}

// A mouse release on any button empties the search field.
TEST_F(TableGridTest, AMouseReleaseOnAButtonEmptiesTheSearchField)
{
    AddRecords(3);
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(grid->NextIndexButton()),
                                    static_cast<QAbstractButton *>(grid->SaveButton())}) {
        grid->SearchField()->setText(QStringLiteral("C00"));
        // A release without a press does not make a Qt button emit clicked, so no index switch or
        // save takes part: the field is emptied by the release alone.
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_TRUE(grid->SearchField()->text().isEmpty()) << button->text().toStdString();
    }
}

// Activated, a grid shows its button bar and its column's hint; another
// window activated hides the bar and clears the line.
TEST_F(TableGridTest, ActivationShowsTheButtonBarAndTheHintDeactivationHidesThem)
{
    AddRecords(2);
    TTestGrid *first = Open();
    TTestGrid *second = Open();
    ASSERT_TRUE(first && second);
    // Activated explicitly, so that the test does not depend on which window opening the two left
    // active.
    m_main.setActiveSubWindow(second->Venster->SubWindow());
    // isVisibleTo asks whether the bar would show if its window did, which keeps hiding the bar
    // apart from the state of the window itself.
    EXPECT_FALSE(first->ButtonBar()->isVisibleTo(first->Venster));
    EXPECT_TRUE(first->StatusLine()->text().isEmpty());
    EXPECT_TRUE(second->ButtonBar()->isVisibleTo(second->Venster));
    m_main.setActiveSubWindow(first->Venster->SubWindow());
    EXPECT_TRUE(first->ButtonBar()->isVisibleTo(first->Venster));
    EXPECT_EQ(first->StatusLine()->text(), first->Lines().ColumnHint.value(first->Lines().CurrentColumn));
    // Guards the comparison above, which would also hold if the hint and the line were both empty.
    EXPECT_FALSE(first->StatusLine()->text().isEmpty());
    EXPECT_FALSE(second->ButtonBar()->isVisibleTo(second->Venster));
}

// While the split strip is dragged it shows the program's drag cursor.
TEST_F(TableGridTest, TheSplitStripShowsTheProgramsDragCursorWhileDragged)
{
    AddRecords(1);
    TTestGrid *grid = Open();
    ASSERT_NE(grid, nullptr);
    TSTblOverlap *strip = grid->Scroller()->Overlap();
    // Registered before the press, because the strip needs the cursor when the drag begins; until
    // then it keeps the split shape.
    RegisterProgramCursor(kDragCursorNumber, DrgrndCursor());
    EXPECT_EQ(strip->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(strip, Qt::LeftButton);
    // Qt reports BitmapCursor for every cursor made from a picture, so the shape alone does not
    // tell which one it is. The pictures are compared as images, since QPixmap offers no
    // comparison.
    EXPECT_EQ(strip->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(strip->cursor().pixmap().toImage(), DrgrndCursor().pixmap().toImage());
    QTest::mouseRelease(strip, Qt::LeftButton);
    EXPECT_EQ(strip->cursor().shape(), Qt::SplitHCursor);
}

} // namespace
