// The letter-type grid offscreen, embedded in a small auction window of the
// test on a data directory made from the default dictionary: the rows of
// one auction, the cell checks, the save that keeps numbers printed since
// the grid was loaded, and the hand take-over of a stored series.

#include "masters/tests/masters_test_support.h"
#include "masters/ui/letter_type_grid.h"

#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_registry.h"
#include "windows/ui/child_window.h"
#include "windows/ui/record_edit.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// The auction window as far as the grid needs it: the auction code and
// name, and the tab "Brief Typen" (VEILING field 6) with the grid.
class TTestAuctionWindow : public TAlgMut {
public:
    TTestAuctionWindow(TAlgChldVen *owner, QWidget *maker, int top, int left, int tableId, int openMode,
                       const QString &caption, const QStringList &keyValues, quint16 kindWord, TOnChosen onChosen)
        : TAlgMut(owner)
    {
        if (!OpenTables({ TTableSpec(TableIdVEILING), TTableSpec(TableIdBRFTYPE) })) {
            return;
        }
        SetMainFields({ 1, 2 });
        AddTableTab(u"Brief Typen"_s, 6, TblCtrlClass<TBrfTTbl>(), 8);
        if (!Initialise(maker, tableId, openMode, caption, kindWord, std::move(onChosen), true)
            || !LayoutFields(top, left)) {
            return;
        }
        if (!keyValues.isEmpty()) {
            const QString key[1] = { keyValues.first().leftJustified(6, QLatin1Char(' ')) };
            if (LocateRecord(key)) {
                LoadRecord(*Table());
            }
        }
    }
};

class LetterTypeGridWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    void AddLetterType(const char *auction, const char *location, const char *layout, const char *next,
                       const char *count)
    {
        AddRecord(u"BRFTYPE"_s, { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(location) }, { 10, u"Brief "_s + QString::fromUtf8(location) },
                                    { 12, QString::fromUtf8(layout) }, { 6, QString::fromUtf8(next) }, { 17, u"AAACCC"_s }, { 21, QString::fromUtf8(count) },
                                    { 20, u"20991231"_s }, { 19, u"31-12-99"_s }, { 15, u"x"_s } });
    }
    TBrfTTbl *OpenGrid(const char *auction)
    {
        TAlgChldVen *window = OpenWorkerWindow<TTestAuctionWindow>(&m_main, &m_main, 0, 0, TableIdVEILING, 0,
            QString(), QStringList { QString::fromUtf8(auction) }, 1, TOnChosen());
        auto *owner = window != nullptr ? dynamic_cast<TTestAuctionWindow *>(window->Werker) : nullptr;
        return owner != nullptr ? dynamic_cast<TBrfTTbl *>(owner->EmbeddedTable(6)) : nullptr;
    }
    // The stored field of the auction's letter type at a location; "<none>"
    // when there is no such letter type.
    QString Stored(const char *auction, const char *location, int field)
    {
        auto table = OpenTable(u"BRFTYPE"_s);
        const QString key[2] = { QString::fromUtf8(auction), QString::fromUtf8(location) };
        if (!table->FindKeyFields(key, TKeyFields { 2, 1, 2 }) || table->GetFieldPadded(1) != key[0]
            || table->GetFieldPadded(2) != key[1]) {
            return u"<none>"_s;
        }
        return table->GetFieldPadded(field);
    }
    static QString Cell(TBrfTTbl *grid, int field, int row) { return grid->GetCell(grid->FieldColumn.Get(field), row); }
    QMdiArea m_main;
};

TEST_F(LetterTypeGridWindowTest, TheRowsOfTheAuctionAndTheirCellChecks)
{
    AddRecord(u"VEILING"_s, { { 1, u"VBA   "_s }, { 2, u"Aalsmeer"_s } });
    AddLetterType("VBA   ", "B", "STD", "000007", "   10");
    AddLetterType("VBA   ", "A", "A4V", "000100", "99899");
    AddLetterType("FH    ", "N", "A4F", "000001", "   10");
    TBrfTTbl *grid = OpenGrid("VBA");
    ASSERT_NE(grid, nullptr);
    // In location order, only this auction's letter types.
    EXPECT_EQ(Cell(grid, 2, 1), u"A"_s);
    EXPECT_EQ(Cell(grid, 2, 2), u"B"_s);
    EXPECT_TRUE(Cell(grid, 2, 3).trimmed().isEmpty());
    EXPECT_EQ(Cell(grid, 10, 2).trimmed(), u"Brief B"_s);
    EXPECT_EQ(grid->SaveQuestion, u"Wijzigingen in Brief Typen Aalsmeer"_s);

    struct Case {
        int field;
        int row;
        int mode;
        const char *typed;
        bool accepted;
        const char *shown;
    };
    const Case cases[] = {
        { 6, 2, 1, "123", true, "000123" },
        { 6, 2, 1, "", false, "" },    // confirmed empty
        { 6, 2, 2, "", true, "" },     // moved on
        { 17, 2, 1, "AACCXX", true, "AACCXX" },
        { 17, 2, 1, "  LLX", true, "  LLX" },
        { 17, 2, 1, "AAB123", false, "AAB123" },
        { 7, 2, 1, "M", false, "" },   // cleared
        { 7, 2, 1, "O", true, "O" },
        { 18, 2, 1, "", true, "" },
        { 21, 2, 1, "12.7", true, "   12" },
        { 21, 2, 1, "", false, "" },   // the row has its auction
        { 21, 3, 1, "", true, "" },    // a new row has none
    };
    for (const Case &c : cases) {
        const int column = grid->FieldColumn.Get(c.field);
        grid->SetCell(column, c.row, QString::fromUtf8(c.typed));
        int nextColumn = -1, nextRow = -1;
        EXPECT_EQ(grid->CellExit(column, c.row, c.mode, nextColumn, nextRow), c.accepted)
            << c.field << " '" << c.typed << "'";
        EXPECT_EQ(grid->GetCell(column, c.row).left(int(qstrlen(c.shown)) + 1).trimmed(), QString::fromUtf8(c.shown).trimmed())
            << c.field << " '" << c.typed << "'";
        if (!c.accepted) {
            EXPECT_EQ(nextColumn, column);
            EXPECT_EQ(nextRow, c.row);
        }
    }

    // VBA with an A4V layout: the count follows the number, and the cursor
    // skips the count column.
    const int numberColumn = grid->FieldColumn.Get(6);
    grid->SetCell(numberColumn, 1, u"12345"_s);
    int nextColumn = -1, nextRow = -1;
    ASSERT_TRUE(grid->CellExit(numberColumn, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(Cell(grid, 6, 1), u"012345"_s);
    EXPECT_EQ(Cell(grid, 21, 1), u"87654"_s);
    EXPECT_EQ(nextColumn, grid->FieldColumn.Get(21) + 1);
    EXPECT_EQ(nextRow, 1);
    // The last shown column goes on to the first column of the next row.
    ASSERT_TRUE(grid->CellExit(grid->ShownColumns - 1, 1, 1, nextColumn, nextRow));
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 2);

    // A4 layouts count themselves: the count is read-only there, the next
    // number stays editable for this auction.
    grid->CurrentRow = 1;
    grid->CurrentColumn = numberColumn;
    grid->EnterCell();
    EXPECT_FALSE(grid->ColumnEditable(grid->FieldColumn.Get(21)));
    EXPECT_TRUE(grid->ColumnEditable(numberColumn));
    grid->CurrentRow = 2;
    grid->EnterCell();
    EXPECT_TRUE(grid->ColumnEditable(grid->FieldColumn.Get(21)));
}

TEST_F(LetterTypeGridWindowTest, FloraHollandsA4NumbersAreNotTypedAndOnlyFetchedSeriesHaveTheMenu)
{
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddLetterType("FH    ", "N", "A4F", "000100", "   50");
    AddLetterType("FH    ", "R", "STD", "000100", "   50");
    TBrfTTbl *grid = OpenGrid("FH");
    ASSERT_NE(grid, nullptr);
    const int numberColumn = grid->FieldColumn.Get(6);
    grid->CurrentRow = 1;
    grid->CurrentColumn = numberColumn;
    grid->EnterCell();
    EXPECT_FALSE(grid->ColumnEditable(numberColumn));
    EXPECT_FALSE(grid->ColumnEditable(grid->FieldColumn.Get(21)));
    grid->CurrentRow = 2;
    grid->EnterCell();
    EXPECT_TRUE(grid->ColumnEditable(numberColumn));

    Shown().Clear();
    EXPECT_FALSE(grid->CellSearch(numberColumn, 2, 1));
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"Alleen FloraHolland en Rhein Maas A4 afdruk"_s));
    EXPECT_TRUE(grid->CellSearch(numberColumn, 1, 1));
    ASSERT_NE(grid->SeriesMenu(), nullptr);
    EXPECT_TRUE(grid->SeriesMenu()->isVisible());
    EXPECT_EQ(grid->SeriesMenu()->activeAction()->text(), u"&Nieuwe Brievenreeks overnemen"_s);
    grid->SeriesMenu()->hide();
}

TEST_F(LetterTypeGridWindowTest, ASaveKeepsNumbersPrintedMeanwhileAndDeletesRemovedRows)
{
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddLetterType("FH    ", "N", "A4F", "000100", "   50");
    AddLetterType("FH    ", "R", "STD", "000200", "   50");
    TBrfTTbl *grid = OpenGrid("FH");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(Cell(grid, 6, 1), u"000100"_s);

    // Printing issues numbers while the grid is open.
    {
        auto table = OpenTable(u"BRFTYPE"_s);
        const QString key[2] = { u"FH    "_s, u"N"_s };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        table->SetFieldAndPost(6, u"000150"_s);
        table->SetFieldAndPost(21, u"   45"_s);
    }
    grid->SetCell(grid->FieldColumn.Get(10), 1, u"Klok Naaldwijk"_s);
    // The row of R is emptied: its letter type goes.
    for (int column = 0; column < grid->ColumnCount - 1; ++column) {
        grid->SetCell(column, 2, QString());
    }
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(Stored("FH    ", "N", 6), u"000150"_s);
    EXPECT_EQ(Stored("FH    ", "N", 21).trimmed(), u"45"_s);
    EXPECT_EQ(Stored("FH    ", "N", 10).trimmed(), u"Klok Naaldwijk"_s);
    EXPECT_EQ(Stored("FH    ", "N", 9), u"J"_s);
    EXPECT_EQ(Stored("FH    ", "N", 4), u"J"_s);
    EXPECT_EQ(Stored("FH    ", "N", 15).trimmed(), u""_s) << "a field without column is stored empty";
    EXPECT_EQ(Stored("FH    ", "R", 1), u"<none>"_s);
    // The grid shows what was kept, and a number the user types is written.
    EXPECT_EQ(Cell(grid, 6, 1), u"000150"_s);
    grid->SetCell(grid->FieldColumn.Get(6), 1, u"000300"_s);
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(Stored("FH    ", "N", 6), u"000300"_s);

    // While printing holds the auction's print lock nothing is written.
    const int printer = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(printer, u"AVBRF:FH    "_s, kLockAcquire, false));
    grid->SetCell(grid->FieldColumn.Get(10), 1, u"Anders"_s);
    grid->Modified = true;
    EXPECT_FALSE(grid->SaveAll());
    EXPECT_EQ(Stored("FH    ", "N", 10).trimmed(), u"Klok Naaldwijk"_s);
    EXPECT_TRUE(grid->Modified);
    LockTableItem(printer, u"AVBRF:FH    "_s, kLockRelease, false);
}

TEST_F(LetterTypeGridWindowTest, TheHandTakeOverAsksFirstAndTakesTheFirstStoredSeries)
{
    AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
    AddLetterType("FH    ", "N", "A4F", "000100", "   50");
    AddRecord(u"BRFREEKS"_s, { { 1, u"FH    "_s }, { 2, u"K00001"_s }, { 3, u"  200"_s }, { 4, u"01-01-2099"_s },
                                 { 5, u"20990101"_s }, { 6, u"LAACCC"_s } });
    TBrfTTbl *grid = OpenGrid("FH");
    ASSERT_NE(grid, nullptr);
    const int numberColumn = grid->FieldColumn.Get(6);
    grid->CurrentRow = 1;
    grid->CurrentColumn = numberColumn;

    Shown().AddAnswers({ kChoiceSecond });
    EXPECT_FALSE(grid->TakeOverSeriesClick());
    EXPECT_EQ(Stored("FH    ", "N", 6), u"000100"_s);
    EXPECT_EQ(Cell(grid, 6, 1), u"000100"_s);
    EXPECT_EQ(grid->CurrentColumn, numberColumn);
    EXPECT_FALSE(OpenTable(u"BRFREEKS"_s)->IsEmpty());

    Shown().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(grid->TakeOverSeriesClick());
    EXPECT_EQ(Stored("FH    ", "N", 6), u"K00001"_s);
    EXPECT_EQ(Stored("FH    ", "N", 17), u"LAACCC"_s);
    EXPECT_EQ(Stored("FH    ", "N", 19), u"01-01-99"_s);
    EXPECT_EQ(Cell(grid, 6, 1), u"K00001"_s);
    EXPECT_EQ(Cell(grid, 20, 1), u"20990101"_s);
    EXPECT_EQ(Cell(grid, 21, 1).trimmed(), u"200"_s);
    EXPECT_EQ(grid->CurrentColumn, numberColumn + 1);
    EXPECT_EQ(Shown().UnansweredQuestions(), 0);

    // Printing from the new series, then a save of the grid: the taken-over
    // numbers count as loaded, so the printed ones stay.
    {
        auto table = OpenTable(u"BRFTYPE"_s);
        const QString key[2] = { u"FH    "_s, u"N"_s };
        ASSERT_TRUE(table->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        table->SetFieldAndPost(6, u"K00009"_s);
    }
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(Stored("FH    ", "N", 6), u"K00009"_s);
}

} // namespace
