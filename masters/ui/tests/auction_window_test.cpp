// The auction window offscreen, on a data directory made from the default
// dictionary: the auction and its two tabs (letter types and number
// series), the series' cell checks, a save that does not bring back a
// series taken over meanwhile, the lock items of the tabs and the binding.

#include "masters/delivery_note_numbers.h"
#include "masters/tests/masters_test_support.h"
#include "masters/ui/auction_window.h"
#include "masters/ui/auction_window_classes.h"
#include "masters/ui/delivery_note_series_grid.h"
#include "masters/ui/letter_type_grid.h"

#include "core/interaction.h"
#include "core/tables/locks_counters.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

using namespace masters_test;

// Checks the auction window together with its two embedded grids, letter types at field 6 and
// number series at field 4, against a freshly seeded data directory. Tests either open one auction
// by key or open the window empty and load an auction by leaving field 1. Grid cells are set
// directly, so a test has to set the changed marks of grid and window itself before it saves.
// Locks that stand for another user are taken under their own lock window id. Answers to questions
// are queued before the call that asks them.
class AuctionWindowTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        AddRecord(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s }, { 8, u"J"_s } });
        AddRecord(u"VEILING"_s, { { 1, u"VRM   "_s }, { 2, u"Veiling Rhein-Maas"_s }, { 8, u"J"_s } });
        // FH's newer series is stored first, so the oldest-first order in the grid cannot come
        // from the record order. The sortable date in field 5 gives it: 20240315 comes before
        // 20250301, whereas as text 01-03-25 would come before 15-03-24.
        AddSeries("FH    ", "000500", "  250", "01-03-25", "20250301");
        AddSeries("FH    ", "000100", "  500", "15-03-24", "20240315");
        AddSeries("VRM   ", "900000", "  759", "01-01-25", "20250101");
        AddRecord(u"BRFTYPE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 10, u"Naaldwijk"_s }, { 12, u"A4F"_s },
                                    { 6, u"000001"_s }, { 17, u"AAACCC"_s }, { 21, u"   10"_s } });
        m_main.resize(1000, 800);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        // The windows must be gone before the base class tears down, and deleteLater is only
        // carried out when its events are sent explicitly.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MastersTest::TearDown();
    }
    // Date and ymd have to be passed as a matching pair, since nothing here derives one from the
    // other. Counts are right-aligned to five characters, like "  250".
    void AddSeries(const char *auction, const char *first, const char *count, const char *date, const char *ymd)
    {
        AddRecord(u"BRFREEKS"_s, { { 1, QString::fromUtf8(auction) }, { 2, QString::fromUtf8(first) }, { 3, QString::fromUtf8(count) }, { 4, QString::fromUtf8(date) },
                                     { 5, QString::fromUtf8(ymd) }, { 6, u"AAACCC"_s } });
    }
    // Mode 1 with a key opens one auction; mode 0 without a key leaves field 1 to be typed by the
    // test.
    TVeilMut *Open(int openMode, const QStringList &key, quint16 kind = 1, const QString &caption = QString())
    {
        TAlgChldVen *window = OpenWorkerWindow<TVeilMut>(&m_main, &m_main, 0, 0, TableIdVEILING, openMode, caption,
                                                          key, kind, TOnChosen());
        return window != nullptr ? dynamic_cast<TVeilMut *>(window->Werker) : nullptr;
    }
    static TBrfRTbl *Series(TVeilMut *window) { return dynamic_cast<TBrfRTbl *>(window->EmbeddedTable(4)); }
    // Grid columns are not field numbers, so the field is translated through FieldColumn first.
    // Data rows count from 1.
    static QString Cell(TBrfRTbl *grid, int field, int row) { return grid->GetCell(grid->FieldColumn.Get(field), row); }
    // "first|count|date|ymd" of the auction's stored series, oldest first.
    QStringList StoredSeries(const char *auction)
    {
        QStringList rows;
        auto table = OpenTable(u"BRFREEKS"_s);
        for (table->First(); !table->Eof(); table->Next()) {
            // The comparison is on the padded value, so callers pass the code at full width, "FH
            // "; a bare "FH" would match nothing.
            if (table->GetFieldPadded(1) == QString::fromUtf8(auction)) {
                rows.append(QStringList { table->GetFieldPadded(2), table->GetFieldPadded(3).trimmed(),
                    table->GetFieldPadded(4).trimmed(), table->GetFieldPadded(5) }.join(u"|"_s));
            }
        }
        return rows;
    }
    QMdiArea m_main;
};

TEST_F(AuctionWindowTest, TheAuctionWithItsLetterTypesAndItsSeriesOldestFirst)
{
    TVeilMut *window = Open(1, { u"FH"_s });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"FloraHolland"_s);
    // Opened for one auction it starts on the letter types.
    EXPECT_EQ(window->CurrentField(), 6);
    auto *letterTypes = dynamic_cast<TBrfTTbl *>(window->EmbeddedTable(6));
    ASSERT_NE(letterTypes, nullptr);
    EXPECT_EQ(letterTypes->GetCell(letterTypes->FieldColumn.Get(2), 1), u"N"_s);
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->ShownColumns, 4);
    EXPECT_EQ(series->FixedColumns, 2);
    EXPECT_EQ(Cell(series, 2, 1), u"000100"_s);
    EXPECT_EQ(Cell(series, 2, 2), u"000500"_s);
    EXPECT_TRUE(Cell(series, 2, 3).trimmed().isEmpty()) << "only this auction's series";
    EXPECT_EQ(series->SaveQuestion, u"Wijzigingen in Brief reeks FH"_s);
}

TEST_F(AuctionWindowTest, TheLetterEditingOfThePrintingOpensOneAuctionAndClosesAfterSaving)
{
    TVeilMut *window = Open(0, { u"FH"_s }, 10, u"Veilingbrief muteren"_s);
    ASSERT_NE(window, nullptr);
    // Saving closes the window and may delete it, so it is watched through a guarded pointer. The
    // worker pointer must not be used after Save.
    QPointer<TAlgChldVen> venster = window->Venster;
    EXPECT_EQ(venster->windowTitle(), u"Veilingbrief muteren"_s);
    // Mode 0 was asked for, but kind 10 with a key turns it into mode 1.
    EXPECT_EQ(window->OpenMode(), 1);
    EXPECT_EQ(window->CurrentField(), 6);
    window->SetFieldText(2, u"Royal FloraHolland"_s);
    window->Model().SetModified(true);
    Shown().AddAnswers({ kChoiceFirst });
    window->Save();
    for (int i = 0; i < 3 && venster; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(StoredField(u"VEILING"_s, 1, 2).trimmed(), u"Royal FloraHolland"_s);
    // Closing may end in deletion or just in hiding; both are accepted.
    EXPECT_TRUE(venster.isNull() || !venster->isVisible());
}

TEST_F(AuctionWindowTest, TheDateOfASeriesIsCheckedAndKeptSortableToo)
{
    TVeilMut *window = Open(1, { u"FH"_s });
    ASSERT_NE(window, nullptr);
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    struct Case {
        const char *typed;
        int mode;
        bool accepted;
        const char *shown;
        const char *sortable;
    };
    // Mode decides about an empty cell: refused with 1, accepted with 2. A valid date is stored
    // twice, so "1-4-25" becomes 01-04-25 in field 4 and 20250401 in field 5, while a typed
    // four-digit year stays as it is in field 4.
    const Case cases[] = {
        { "1-4-25", 1, true, "01-04-25", "20250401" },
        { "01042025", 1, true, "01-04-25", "20250401" },
        { "01-04-2025", 2, true, "01-04-2025", "20250401" },
        { "31-02-25", 1, false, "", "" },   // no date: emptied
        { "", 1, false, "", "" },           // confirmed empty
        { "", 2, true, "", "" },            // left otherwise
    };
    const int column = series->FieldColumn.Get(4);
    for (const Case &c : cases) {
        // All cases reuse row 1, so the refused and empty ones also prove that the 20250401 left
        // in field 5 by the case before is wiped.
        series->SetCell(column, 1, QString::fromUtf8(c.typed));
        // Starting at -1 shows that a refusal really fills in both targets and points them back at
        // the same cell.
        int nextColumn = -1, nextRow = -1;
        EXPECT_EQ(series->CellExit(column, 1, c.mode, nextColumn, nextRow), c.accepted) << c.typed;
        EXPECT_EQ(Cell(series, 4, 1).trimmed(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(Cell(series, 5, 1).trimmed(), QString::fromUtf8(c.sortable)) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(nextColumn, column);
            EXPECT_EQ(nextRow, 1);
        }
    }
    // After the mask the next row's first number.
    int nextColumn = -1, nextRow = -1;
    ASSERT_TRUE(series->CellExit(series->FieldColumn.Get(6), 1, 1, nextColumn, nextRow));
    // Columns count from 0 and rows from 1, so this is the first column of the second row.
    EXPECT_EQ(nextColumn, 0);
    EXPECT_EQ(nextRow, 2);
}

TEST_F(AuctionWindowTest, ASaveWritesTheSeriesButNotOneTakenOverMeanwhile)
{
    TVeilMut *window = Open(0, {});
    ASSERT_NE(window, nullptr);
    window->SetFieldText(1, u"FH"_s);
    window->FieldExit(1, 1);
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(Cell(series, 2, 1), u"000100"_s);

    // A letter type takes the oldest series over while the rows are shown.
    QString mask, date, count, first;
    // Has to come after the rows were loaded: the grid still shows 000100 while the table no
    // longer has it.
    ASSERT_TRUE(FindDeliveryNoteSeries(nullptr, nullptr, u"FH    "_s, mask, date, count, first, true));
    ASSERT_EQ(first, u"000100"_s);
    // The user changes both rows and adds a third; the name changes too.
    series->SetCell(series->FieldColumn.Get(3), 1, u"  400"_s);
    series->SetCell(series->FieldColumn.Get(3), 2, u"  300"_s);
    series->SetCell(series->FieldColumn.Get(2), 3, u"000900"_s);
    series->SetCell(series->FieldColumn.Get(3), 3, u"  100"_s);
    series->SetCell(series->FieldColumn.Get(4), 3, u"01-06-25"_s);
    // SetCell bypasses CellExit, which would have filled the sortable date, so it is set by hand
    // to match 01-06-25.
    series->SetCell(series->FieldColumn.Get(5), 3, u"20250601"_s);
    series->Modified = true;
    window->SetFieldText(2, u"Royal FloraHolland"_s);
    window->Model().SetModified(true);
    // Earlier messages are dropped so that the text found below can only come from this save.
    Shown().Clear();
    ASSERT_TRUE(window->WriteRecord());

    // 000500 gets its new count of 300 and 000900 is added, but the changed row of 000100 does not
    // bring that series back.
    EXPECT_EQ(StoredSeries("FH    "),
        (QStringList { u"000500|300|01-03-25|20250301"_s, u"000900|100|01-06-25|20250601"_s }));
    EXPECT_EQ(StoredSeries("VRM   "), QStringList { u"900000|759|01-01-25|20250101"_s });
    EXPECT_TRUE(Shown().MessageTexts().join(u"|"_s).contains(u"briefnummerreeks 000100 is intussen"_s));
    EXPECT_EQ(StoredField(u"VEILING"_s, 1, 2).trimmed(), u"Royal FloraHolland"_s);
    EXPECT_FALSE(series->Modified);

    // While printing holds the auction's print lock the save fails and the
    // rows stay as typed.
    const int printer = NewLockWindowId();
    // The separate id makes this a foreign holder, and the item name carries the padded auction
    // code.
    ASSERT_TRUE(LockTableItem(printer, u"AVBRF:FH    "_s, kLockAcquire, false));
    series->SetCell(series->FieldColumn.Get(3), 1, u"  111"_s);
    series->Modified = true;
    EXPECT_FALSE(window->WriteRecord());
    // The changed mark must survive a failed save, or the typed 111 would no longer count as
    // something to store.
    EXPECT_TRUE(series->Modified);
    LockTableItem(printer, u"AVBRF:FH    "_s, kLockRelease, false);
    EXPECT_EQ(StoredSeries("FH    ").first(), u"000500|300|01-03-25|20250301"_s);
}

TEST_F(AuctionWindowTest, OnlyExistingAuctionsWithANameAndTabsThatMayBeLeft)
{
    TVeilMut *window = Open(0, {});
    ASSERT_NE(window, nullptr);
    // An unknown auction is refused: the window adds none.
    window->SetFieldText(1, u"XYZ"_s);
    // Returning the field's own position means the cursor stays there, which is how a refusal
    // shows.
    EXPECT_EQ(window->FieldExit(1, 1), window->Model().PositionOf(1));
    // A known one is shown; the cursor skips the name.
    window->SetFieldText(1, u"FH"_s);
    EXPECT_EQ(window->FieldExit(1, 1), window->Model().PositionOf(6));
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"FloraHolland"_s);
    window->SetFieldText(2, QString());
    EXPECT_EQ(window->FieldExit(2, 1), window->Model().PositionOf(2));
    window->SetFieldText(2, u"FloraHolland"_s);

    // Changed series rows, kept by the user: the other auction is not shown.
    TBrfRTbl *series = Series(window);
    ASSERT_NE(series, nullptr);
    series->SetCell(series->FieldColumn.Get(3), 1, u"  999"_s);
    series->Modified = true;
    // Escape at the question keeps the changed rows, so the window also has to put FH back in
    // field 1.
    Shown().AddAnswers({ kChoiceEsc });
    window->SetFieldText(1, u"VRM"_s);
    window->FieldExit(1, 2);
    EXPECT_EQ(window->GetFieldText(1).trimmed(), u"FH"_s);
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"FloraHolland"_s);
    EXPECT_EQ(Cell(series, 3, 1).trimmed(), u"999"_s);
    // Dropped: it is.
    Shown().AddAnswers({ kChoiceSecond });
    window->SetFieldText(1, u"VRM"_s);
    EXPECT_EQ(window->FieldExit(1, 1), window->Model().PositionOf(6));
    EXPECT_EQ(window->GetFieldText(2).trimmed(), u"Veiling Rhein-Maas"_s);
    EXPECT_EQ(Cell(series, 2, 1), u"900000"_s);
    // The dropped count of 999 never reached the table: the series still has 500.
    EXPECT_EQ(StoredSeries("FH    ").first(), u"000100|500|15-03-24|20240315"_s);
}

TEST_F(AuctionWindowTest, AnAuctionWhoseSeriesAreEditedElsewhereIsNotShown)
{
    const int elsewhere = NewLockWindowId();
    // Taken before the window opens, so loading FH finds its series locked by someone else.
    ASSERT_TRUE(LockTableItem(elsewhere, u"BRFREEKS:FH    "_s, kLockAcquire, false));
    TVeilMut *window = Open(0, {});
    ASSERT_NE(window, nullptr);
    window->SetFieldText(1, u"FH"_s);
    window->FieldExit(1, 1);
    EXPECT_TRUE(window->GetFieldText(1).trimmed().isEmpty());
    EXPECT_TRUE(window->GetFieldText(2).trimmed().isEmpty());
    EXPECT_TRUE(Cell(Series(window), 2, 1).trimmed().isEmpty());
    // The letter types it did get are given back.
    const int other = NewLockWindowId();
    // Another id can only get this item if the window released it. Loading needs both locks, and
    // keeping one after failing on the other would block the letter types for an auction that is
    // not shown.
    EXPECT_TRUE(LockTableItem(other, u"BRFTYPE:FH    "_s, kLockAcquire, false));
    LockTableItem(other, u"BRFTYPE:FH    "_s, kLockRelease, false);
    LockTableItem(elsewhere, u"BRFREEKS:FH    "_s, kLockRelease, false);
}

TEST_F(AuctionWindowTest, AnAuctionInUseIsNotDeletedAndTheWindowIsBound)
{
    TVeilMut *window = Open(1, { u"FH"_s });
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->MayDelete()) << "its letter types carry the code";

    // Starts from an empty registry, so the class found below can only come from
    // BindAuctionWindowClasses.
    ClearEditClassBindings();
    BindAuctionWindowClasses();
    ASSERT_TRUE(bool(EditClassNamed(u"TVeilMut"_s)));
    TAlgChldVen *bound = OpenEditClassWindow(&m_main, &m_main, TableIdVEILING, 0, 0, { u"VRM   "_s }, 1, {});
    ASSERT_NE(bound, nullptr);
    auto *opened = dynamic_cast<TVeilMut *>(bound->Werker);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFieldText(2).trimmed(), u"Veiling Rhein-Maas"_s);
    // TearDown of this fixture leaves the bindings alone, so the test removes its own.
    ClearEditClassBindings();
}

} // namespace
