// The cart-loading window offscreen: its rows and totals, the checks of the
// cart cells, and two windows (as two workstations) on one order's lock.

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
#include "core/tests/template_data_directory.h"
#include "orders/order.h"
#include "orders/tests/order_test_support.h"
#include "orders/ui/cart_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using orders_test::N;

namespace cc = cart_columns;

// Holds one order of 40 packages spread over two carts, and opens cart windows on it inside
// m_main. Typing goes through the grid, while StoredPackages reads the table itself, so a test can
// tell what is shown from what is saved.
class CartWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));

        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s } });
        Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s } });
        Add(u"KEUZE"_s, { { 1, u"RFIDRVER"_s }, { 2, u"V1"_s }, { 3, u"Versie 1"_s } });
        Add(u"ORDER"_s,
            { { 1, u"001"_s }, { 2, N(1, 6) }, { 4, u"   100"_s }, { 17, u"01-12-26"_s } });
        // The line counts 40 packages (field 12) and the two carts below hold 20 each, so the
        // totals agree until a test changes a cart.
        Add(u"ORDREG"_s,
            { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                { 7, u"ROOS"_s }, { 9, u"Roos"_s }, { 12, u"     40"_s }, { 19, u"     1"_s },
                { 26, u"P"_s }, { 38, u"   8"_s }, { 39, u"  2"_s } });
        for (int sequence : { 1, 2 }) {
            Add(u"KARBEL"_s,
                { { 1, OrderKey(u"001"_s, u"1"_s) }, { 2, N(1, 6) }, { 3, N(1, 3) },
                    { 4, N(sequence, 3) }, { 5, N(sequence, 6) }, { 6, N(sequence, 6) },
                    { 7, N(20, 7) }, { 8, N(4, 3) }, { 11, u"001"_s },
                    { 12, sequence == 2 ? u"A"_s : QString() } });
        }
        m_main.resize(1400, 900);
        m_main.show();
    }
    // The order matters: the windows close and the event loop runs while their tables and locks
    // still exist, and only then are the locks released and the data directory closed.
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        Settle();
        ReleaseLocksOfThisProgram();
        CloseDataDirectory();
    }
    // What the opener hands back, before the event loop turns.
    TAlgChldVen *OpenUnsettled()
    {
        QStringList header;
        // Entries are addressed by ORDER field number, so the list needs index 0 and everything up
        // to 24 before any entry is assigned.
        for (int i = 0; i <= 24; ++i) {
            header << QString();
        }
        header[1] = u"001"_s;
        header[2] = N(1, 6);
        header[4] = u"   100"_s;
        header[17] = u"01-12-26"_s;
        header[18] = u"02-12-26"_s;
        return OpenCartLoadingWindow(&m_main, nullptr, 0, 0, header, 1, u"Order 1"_s);
    }
    TKarBelTbl *Open()
    {
        // A refused window is destroyed while the event loop turns. The QPointer then becomes
        // null, so the check after Settle never touches a deleted window.
        const QPointer<TAlgChldVen> window = OpenUnsettled();
        Settle();
        return window != nullptr && window->Werker != nullptr
            ? static_cast<TKarBelTbl *>(window->Werker)
            : nullptr;
    }
    // Does what leaving a cell after typing does: the text is put in the cell and CellExit judges
    // it. The result is false when the value is refused.
    static bool Type(TKarBelTbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        // Set by hand, so that a following SaveAll finds the grid marked as changed.
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    // Gives each stored cart as sequence:packages:letter, joined by blanks. A cart 1 of 20
    // packages without a letter reads "1:20:", with nothing after the last colon.
    QString StoredPackages()
    {
        auto carts = plonix::testing::OpenDataTable(u"KARBEL"_s);
        carts->SetIndexNr(1);
        QStringList result;
        for (carts->First(); !carts->Eof(); carts->Next()) {
            // Records with an empty order key are passed over, so they add no entry to the result.
            if (!carts->GetFieldPadded(1).trimmed().isEmpty()) {
                result << carts->GetFieldPadded(4).trimmed() + u":"_s
                        + carts->GetFieldPadded(7).trimmed() + u":"_s
                        + carts->GetFieldPadded(12).trimmed();
            }
        }
        return result.join(u" "_s);
    }

};

TEST_F(CartWindowTest, ShowsTheLineWithItsCartsAndTheTotals)
{
    TKarBelTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Venster->windowTitle(), u"Order 1 - Belading"_s);
    // ColumnCount is one higher than the number of columns named in cart_columns.
    EXPECT_EQ(grid->ColumnCount - 1, cc::kCount);
    EXPECT_EQ(grid->ShownColumns, 21);
    EXPECT_EQ(grid->GetCell(cc::kProduct, 1).trimmed(), u"ROOS"_s);
    EXPECT_EQ(grid->GetCell(cc::kCartNumber, 1).trimmed(), u"1"_s);
    // The product stands only on the first cart of its line; the second cart's row leaves it blank
    // but has its own cart number.
    EXPECT_EQ(grid->GetCell(cc::kProduct, 2).trimmed(), QString());
    EXPECT_EQ(grid->GetCell(cc::kCartNumber, 2).trimmed(), u"2"_s);
    // The carts give 20 + 20 = 40. The line's own 40 is counted once, not once per cart row.
    EXPECT_EQ(grid->GetCell(cc::kPackages, grid->FooterRow()).trimmed(), u"40"_s);
    EXPECT_EQ(grid->GetCell(cc::kLinePackages, grid->FooterRow()).trimmed(), u"40"_s);
    EXPECT_EQ(grid->CurrentColumn, cc::kCartNumber);
    EXPECT_FALSE(grid->ColumnEditable(cc::kLetterNumber));
    EXPECT_TRUE(grid->ColumnEditable(cc::kScans));
    EXPECT_EQ(grid->HeadingLabels[0]->GetLeftText(), u"Order Nr.: 1   Relatie: Jansen Bloemen"_s);

    // Now 20 + 16 = 36 against the line's 40, which brings up the warning about unequal packages.
    // The cell is accepted all the same.
    EXPECT_TRUE(Type(*grid, cc::kPackages, 2, u"16"_s));
    EXPECT_EQ(grid->GetCell(cc::kPackages, grid->FooterRow()).trimmed(), u"36"_s);
    EXPECT_EQ(grid->WarningText(), u"Ongelijk aantal fusten. "_s);
    // SetUp stores V1 as the one RFIDRVER choice, so XX is refused and V1 is accepted.
    EXPECT_FALSE(Type(*grid, cc::kRfidVersion, 2, u"XX"_s));
    EXPECT_TRUE(Type(*grid, cc::kRfidVersion, 2, u"V1"_s));
}

// The delivery date 02-12-26 stands only in entry 18 of the header handed to the opener; the
// stored ORDER record has just 01-12-26 in field 17.
TEST_F(CartWindowTest, TheHeaderShowsTheDeliveryDateNotTheOrderDate)
{
    // An order taken on the 1st for delivery on the 2nd: the carts go on the 2nd.
    TKarBelTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->HeadingLabels[0]->GetRightText(), u"Aanvoerdatum / Afleverdatum: 02-12-26"_s);
    // The header line stands below the window's title bar, inside its frame.
    const QWidget *label = grid->HeadingLabels[0];
    // Measured in the window's own coordinates, a negative y would put the label above the
    // window's top edge.
    const QPoint top = label->mapTo(grid->Venster.data(), QPoint(0, 0));
    EXPECT_GE(top.y(), 0);
    EXPECT_TRUE(label->isVisibleTo(grid->Venster.data()));
}

TEST_F(CartWindowTest, SecondWindowOnTheOrderWaitsAndNothingIsLost)
{
    TKarBelTbl *first = Open();
    ASSERT_NE(first, nullptr);
    // A second window (another workstation's, as the lock table sees it)
    // cannot open on the same order while the first holds it.
    EXPECT_EQ(Open(), nullptr);
    ASSERT_TRUE(Type(*first, cc::kPackages, 2, u"16"_s));
    ASSERT_TRUE(first->SaveAll());
    first->Venster->close();
    Settle();
    // Read from the table after the window is gone: cart 1 is untouched and cart 2 has its new
    // number with its letter kept.
    EXPECT_EQ(StoredPackages(), u"1:20: 2:16:A"_s);
    // This opening succeeds only because closing the first window gave up the order's lock.
    TKarBelTbl *second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCell(cc::kPackages, 2).trimmed(), u"16"_s);
}

TEST_F(CartWindowTest, ALockHeldByAnotherWorkstationKeepsTheWindowClosed)
{
    const int other = NewLockWindowId();
    // The lock name is the table, the company and the order number right-aligned in six places. It
    // must match the name the window asks for, or the two would not meet.
    ASSERT_TRUE(LockTableItem(other, u"ORDER:001     1"_s, kLockAcquire, false));
    // The refused window closes with the next turn of the event loop; the
    // opener must not hand it out as open.
    EXPECT_EQ(OpenUnsettled(), nullptr);
    Settle();
    EXPECT_EQ(Open(), nullptr);
    // Released under the same id and name as it was taken; after that the same order opens
    // normally.
    LockTableItem(other, u"ORDER:001     1"_s, kLockRelease, false);
    EXPECT_NE(Open(), nullptr);
}

} // namespace
