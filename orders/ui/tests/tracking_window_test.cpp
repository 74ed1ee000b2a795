// The tracking-and-tracing list offscreen: its rows and colours, a trip move
// with its loads written on save, a move refused on a held trip lock, the
// refresh by the timer.

#include "orders/ui/tests/window_test_support.h"
#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/locks_counters.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tables/temp_tables.h"
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "orders/tests/order_test_support.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/sticker_print_run.h"
#include "orders/ui/tracking_window.h"
#include "orders/ui/colour_legend.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using orders_test::N;

namespace tc = tracking_columns;

// Replaces the real timer so that no test waits for the clock: Start only keeps the callback, and
// the test fires it by calling onTick itself.
class FakeTimer : public TTrackTimer {
public:
    // The interval is ignored. The callback is moved in and stays in onTick after Stop, so a test
    // checks active before it ticks.
    void Start(int, std::function<void()> tick) override { onTick = std::move(tick); active = true; }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    bool active = false;
    std::function<void()> onTick;
};

class TrackingWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT returns only from the method it stands in. The wrapper makes SetUp stop
        // too, so that no records are added to a half-opened data directory.
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));

        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
        Add(u"RIT"_s, { { 1, u"20260301"_s }, { 2, N(1, 3) }, { 7, u"J"_s }, { 8, N(10, 6) },
                          { 10, u"    8.00"_s } });
        // Trip 2 on the same day starts with a load of 2.00, against 8.00 for trip 1. The tests
        // tell the trips apart by these loads.
        Add(u"RIT"_s, { { 1, u"20260301"_s }, { 2, N(2, 3) }, { 7, u"J"_s }, { 8, N(10, 6) },
                          { 10, u"    2.00"_s } });
        Add(u"ORDER"_s, { { 1, u"001"_s }, { 2, N(1, 6) }, { 18, u"01-03-26"_s }, { 21, u"20260301"_s },
                            { 35, u"001"_s } });
        // The one order line, on trip 1. Field 3 holds its line number and field 65 its trip; both
        // start as 1, but a move changes only field 65.
        Add(u"ORDREG"_s, { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                             { 5, u"202603010800"_s }, { 7, u"ROOS"_s }, { 26, u"L"_s }, { 41, u"L"_s },
                             { 39, u"  3"_s }, { 49, u"N"_s }, { 50, u"N"_s }, { 51, u"N"_s }, { 65, N(1, 3) } });
        m_main.resize(1400, 900);
        m_main.show();
    }
    // The order matters: the windows are closed, Settle carries out their postponed deletion, and
    // only then do the locks, the dictionary and the global paths go. A window that lived longer
    // would work on tables whose directory is already cleared.
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        Settle();
        ReleaseLocksOfThisProgram();
        CloseDataDirectory();
    }
    // Opens the tracking list and returns its grid, or nullptr when there is no window or no
    // worker in it. With `timer` the caller also gets the fake timer, but only to look at:
    // ownership goes into the window, so the pointer must not be deleted or used after the window
    // has gone.
    TTrEnTrTbl *Open(FakeTimer **timer = nullptr)
    {
        auto owned = std::make_unique<FakeTimer>();
        // The raw pointer has to be taken here, because `owned` is empty after the move below.
        if (timer != nullptr) {
            *timer = owned.get();
        }
        TAlgChldVen *window = OpenWorkerWindow<TTrEnTrTbl>(&m_main, nullptr, 0, 0, u"Tracking"_s,
                                                           std::unique_ptr<TTrackTimer>(std::move(owned)));
        Settle();
        return window != nullptr && window->Werker != nullptr ? static_cast<TTrEnTrTbl *>(window->Werker)
                                                              : nullptr;
    }
    // Imitates a user who types in a cell and leaves it: the cell is made current, gets the text,
    // and CellExit then judges it. The result is that of CellExit, so false means the grid refused
    // the entry.
    static bool Type(TTrEnTrTbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    // Reads the load (field 10) from the stored trip record through a table opened for this call,
    // not from the grid's memory. It can therefore show that a change has not been saved yet. A
    // trip that isn't found gives -1, which no load in these tests equals.
    static double StoredLoad(int trip)
    {
        auto rit = plonix::testing::OpenDataTable(u"RIT"_s);
        // The key is compared with two fields, 1 (the date) and 2 (the trip number).
        const QString key[2] = { u"20260301"_s, N(trip, 3) };
        return rit->FindKeyFields(key, TKeyFields { 2, 1, 2 }) ? rit->GetFieldNumber(10) : -1;
    }

};

// The line has 3 carts that count for 1.9027 each, 5.7081 together. Moving it from trip 1 to trip
// 2 must bring the loads from 8 and 2 to 2.2919 and 7.7081, first in the grid's memory and only on
// save in the table.
TEST_F(TrackingWindowTest, MovesALineBetweenTripsAndWritesTheLoadsOnSave)
{
    TTrEnTrTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Rows().size(), 1u);
    EXPECT_EQ(grid->GetCell(grid->GridColumn(tc::kProduct), 1).trimmed(), u"ROOS"_s);
    EXPECT_EQ(grid->GetCell(grid->GridColumn(tc::kColour), 1).trimmed(), u"G"_s);
    EXPECT_EQ(grid->GetCell(grid->GridColumn(tc::kCartType), 1).trimmed(), u"STW"_s);
    EXPECT_TRUE(grid->InfoText().startsWith(u"Rit:   1    Opgegeven belading: 8.00"_s)) << grid->InfoText().toStdString();

    EXPECT_FALSE(Type(*grid, grid->GridColumn(tc::kTrip), 1, u"7"_s)); // no such trip that day
    ASSERT_TRUE(Type(*grid, grid->GridColumn(tc::kTrip), 1, u"2"_s));
    EXPECT_TRUE(grid->Modified);
    // Refreshing is blocked while there are unsaved changes, and is possible again after SaveAll
    // at the end of the test.
    EXPECT_FALSE(grid->RefreshButton()->isEnabled());
    EXPECT_NEAR(grid->Trips().Load(u"20260301"_s, N(2, 3)), 2 + 3 * 1.9027, 1e-6);
    EXPECT_DOUBLE_EQ(StoredLoad(2), 2); // not before the save
    // The typed text isn't what stays in the cell: an "x" here is turned into "G", and that letter
    // is also what the save writes to field 49.
    ASSERT_TRUE(Type(*grid, grid->GridColumn(tc::kLoaded), 1, u"x"_s));
    EXPECT_EQ(grid->GetCell(grid->GridColumn(tc::kLoaded), 1), u"G"_s);
    ASSERT_TRUE(grid->SaveAll());
    // The wider tolerance leaves room for a load stored in two decimals, such as 2.29 for 2.2919.
    EXPECT_NEAR(StoredLoad(1), 8 - 3 * 1.9027, 0.01);
    EXPECT_NEAR(StoredLoad(2), 2 + 3 * 1.9027, 0.01);
    auto lines = plonix::testing::OpenDataTable(u"ORDREG"_s);
    // Fields 1 and 3 still find the line after the move, because its line number stays 1. Only the
    // trip in field 65 has become 2.
    const QString key[2] = { OrderKey(u"001"_s, u"1"_s), N(1, 3) };
    ASSERT_TRUE(lines->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
    EXPECT_EQ(lines->GetFieldPadded(65).trimmed(), u"2"_s);
    EXPECT_EQ(lines->GetFieldPadded(49).trimmed(), u"G"_s);
    EXPECT_TRUE(grid->RefreshButton()->isEnabled());
}

TEST_F(TrackingWindowTest, SearchOnTheDateOpensTheLinesOrder)
{
    TTrEnTrTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    // Counted after the list itself is open, so that the difference of one can only come from the
    // search.
    const int before = int(m_main.subWindowList().size());
    EXPECT_TRUE(grid->CellSearch(grid->GridColumn(tc::kDate), 1, 1));
    Settle();
    ASSERT_EQ(int(m_main.subWindowList().size()), before + 1);
    bool found = false;
    // The new window isn't returned by CellSearch, so all child windows are searched for one whose
    // worker is the order header. The cast gives null for the tracking list and for a window
    // without a worker.
    for (TAlgChldVen *window : m_main.findChildren<TAlgChldVen *>()) {
        found = found || qobject_cast<TOrdkMut *>(window->Werker) != nullptr;
    }
    EXPECT_TRUE(found);
}

TEST_F(TrackingWindowTest, RefusedMoveOnALockedTripLowersNothing)
{
    // A lock window id of its own makes this a different holder than the grid, so the grid's
    // request for trip 2 is refused.
    const int other = NewLockWindowId();
    // The item is the table name, a colon, the date and the trip number in three positions: "RIT:"
    // + "20260301" + "  2".
    ASSERT_TRUE(LockTableItem(other, u"RIT:20260301  2"_s, kLockAcquire, false));
    TTrEnTrTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(Type(*grid, grid->GridColumn(tc::kTrip), 1, u"2"_s));
    // A refused move must leave no trace: the row stays on trip 1, the load of trip 1 is still 8
    // and not 2.2919, and no lock on trip 1 stays behind.
    EXPECT_EQ(grid->Rows()[0].trip, N(1, 3));
    EXPECT_DOUBLE_EQ(grid->Trips().Load(u"20260301"_s, N(1, 3)), 8);
    EXPECT_FALSE(grid->Trips().HoldsLock(u"20260301"_s, N(1, 3)));
    LockTableItem(other, QString(), kLockReleaseAll, false);
}

TEST_F(TrackingWindowTest, TimerRefreshesOnlyWithoutUnsavedChanges)
{
    Add(u"PAKKET"_s, { { 2, u"J"_s } });
    FakeTimer *timer = nullptr;
    TTrEnTrTbl *grid = Open(&timer);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(timer, nullptr);
    // Added after the list was opened, so the grid can only show this second line by reading the
    // table again. The row count, 1 or 2, thus tells whether a tick reloaded.
    Add(u"ORDREG"_s, { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(2, 3) }, { 4, N(2, 3) },
                         { 5, u"202603010900"_s }, { 26, u"L"_s }, { 41, u"L"_s }, { 51, u"N"_s } });
    // This entry makes the unsaved change that has to hold back the first tick.
    ASSERT_TRUE(Type(*grid, grid->GridColumn(tc::kDeparted), 1, u"v"_s));
    ASSERT_TRUE(timer->active);
    timer->onTick();
    EXPECT_EQ(grid->Rows().size(), 1u); // unsaved changes: nothing reloaded
    ASSERT_TRUE(grid->SaveAll());
    timer->onTick();
    EXPECT_EQ(grid->Rows().size(), 2u);
}

// The sticker columns show only for the sticker preferences that are "J",
// in their order after the line kind; the legend names the trip colours.
TEST_F(TrackingWindowTest, StickerColumnsFollowThePreferencesAndTheLegendNamesTheColours)
{
    {
        TTrEnTrTbl *grid = Open();
        ASSERT_NE(grid, nullptr);
        // With all three sticker columns hidden, the packages column moves up to directly after
        // the line kind.
        EXPECT_EQ(grid->GridColumn(tc::kPackages), tc::kKind + 1);
        // A hidden column still has a grid position, but one at or past ShownColumns.
        EXPECT_GE(grid->GridColumn(tc::kPickSticker), grid->ShownColumns);
        EXPECT_EQ(grid->ShownColumns, tc::kLastShown + 1 - 3);
        EXPECT_EQ(grid->GetCell(grid->GridColumn(tc::kCartType), 1).trimmed(), u"STW"_s);
        ASSERT_NE(grid->Legend(), nullptr);
        ASSERT_EQ(grid->Legend()->EntryCount(), 6);
        EXPECT_EQ(grid->Legend()->EntryText(4), u"= Rit zonder max. aantal karren"_s);
        EXPECT_EQ(grid->Legend()->EntryColour(4), TColor(0x0070E9));
        // 60 pixels before the last entry.
        EXPECT_EQ(grid->Legend()->Square(5)->x() - grid->Legend()->Text(4)->geometry().right() - 1, 60);
        // Below the grid and its scroll bar, which hid the squares, and
        // inside the window.
        ASSERT_NE(grid->Scroller, nullptr);
        EXPECT_GT(grid->Legend()->y(), grid->Scroller->geometry().bottom());
        EXPECT_LE(grid->Legend()->geometry().bottom(), grid->Legend()->parentWidget()->height());
        // The columns are checked again on a newly opened list, after the preferences have been
        // changed.
        m_main.closeAllSubWindows();
        Settle();
    }
    // Pick and cart stickers on (preferences 1 and 3), delivery stickers off.
    {
        auto settings = plonix::testing::OpenDataTable(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        // Both branches end with the same preferences: "J", "N" and "J" in fields 24 to 26.
        // Without a record one is added, after this table has been let go.
        if (settings->Eof()) {
            settings.reset();
            Add(u"INSTEL"_s, { { 24, u"J"_s }, { 25, u"N"_s }, { 26, u"J"_s } });
        } else {
            settings->EditWithRetry(2000);
            settings->SetFieldText(24, u"J"_s);
            settings->SetFieldText(25, u"N"_s);
            settings->SetFieldText(26, u"J"_s);
            settings->Post();
        }
    }
    TTrEnTrTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    // Pick and cart stickers take the two places after the line kind, so the packages column goes
    // from +1 to +3. The hidden delivery column leaves no gap.
    EXPECT_EQ(grid->GridColumn(tc::kPickSticker), tc::kKind + 1);
    EXPECT_EQ(grid->GridColumn(tc::kCartSticker), tc::kKind + 2);
    EXPECT_GE(grid->GridColumn(tc::kDeliverySticker), grid->ShownColumns);
    EXPECT_EQ(grid->GetCell(tc::kKind + 2, 0).trimmed(), u"Ks"_s);
    EXPECT_EQ(grid->GridColumn(tc::kPackages), tc::kKind + 3);
    // With all three preferences on nothing moves, and a column keeps its own number as its grid
    // position.
    EXPECT_EQ(TrackGridColumns({ true, true, true })[tc::kCartType], tc::kCartType);
}

} // namespace

TEST_F(TrackingWindowTest, KarstickersPrintsTheRowsOrderOnlyWithoutUnsavedChanges)
{
    TTrEnTrTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->StickerButton(), nullptr);
    EXPECT_EQ(grid->StickerButton()->text(), u"&Karstickers"_s);
    // The flag is set directly, as only the refusal matters here: with unsaved changes no sticker
    // window may open.
    grid->Modified = true;
    grid->PrintStickers();
    EXPECT_EQ(grid->StickerWindow(), nullptr);
    grid->Modified = false;
    // Rows count from 1, with row 0 for the headings. The order of this row must end up in the
    // selection, under company 001 and order number 1.
    grid->CurrentRow = 1;
    grid->PrintStickers();
    TAlgChldVen *window = grid->StickerWindow();
    ASSERT_NE(window, nullptr);
    auto *job = dynamic_cast<TRaapAflvKarStickDruk *>(window->Werker);
    ASSERT_NE(job, nullptr);
    // No preferences set: the tracking list's reprint rule is "N".
    EXPECT_EQ(job->Answers().value(86), u"N"_s);
    auto *selection = dynamic_cast<TRcSlTb *>(job->SelectionDataset());
    ASSERT_NE(selection, nullptr);
    const QString key[2] = {u"001"_s, N(1, 6)};
    EXPECT_TRUE(selection->FindSelection(key));
    // A second click brings the same run to the front.
    grid->PrintStickers();
    EXPECT_EQ(grid->StickerWindow(), window);
    delete window;
}
