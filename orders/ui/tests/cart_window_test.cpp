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
#include "orders/ui/cart_window.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }
QString N(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

namespace cc = cart_columns;

class CartWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(false));

        Add(S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij De Tuin") } });
        Add(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") } });
        Add(S("KEUZE"), { { 1, S("RFIDRVER") }, { 2, S("V1") }, { 3, S("Versie 1") } });
        Add(S("ORDER"),
            { { 1, S("001") }, { 2, N(1, 6) }, { 4, S("   100") }, { 17, S("01-12-26") } });
        Add(S("ORDREG"),
            { { 1, OrderKey(S("001"), S("1")) }, { 2, N(1, 6) }, { 3, N(1, 3) }, { 4, N(1, 3) },
                { 7, S("ROOS") }, { 9, S("Roos") }, { 12, S("     40") }, { 19, S("     1") },
                { 26, S("P") }, { 38, S("   8") }, { 39, S("  2") } });
        for (int sequence : { 1, 2 }) {
            Add(S("KARBEL"),
                { { 1, OrderKey(S("001"), S("1")) }, { 2, N(1, 6) }, { 3, N(1, 3) },
                    { 4, N(sequence, 3) }, { 5, N(sequence, 6) }, { 6, N(sequence, 6) },
                    { 7, N(20, 7) }, { 8, N(4, 3) }, { 11, S("001") },
                    { 12, sequence == 2 ? S("A") : QString() } });
        }
        m_main.resize(1400, 900);
        m_main.show();
    }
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
        for (int i = 0; i <= 24; ++i) {
            header << QString();
        }
        header[1] = S("001");
        header[2] = N(1, 6);
        header[4] = S("   100");
        header[17] = S("01-12-26");
        return OpenCartLoadingWindow(&m_main, nullptr, 0, 0, header, 1, S("Order 1"));
    }
    TKarBelTbl *Open()
    {
        const QPointer<TAlgChldVen> window = OpenUnsettled();
        Settle();
        return window != nullptr && window->Werker != nullptr
            ? static_cast<TKarBelTbl *>(window->Werker)
            : nullptr;
    }
    static bool Type(TKarBelTbl &grid, int column, int row, const QString &text)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, 1, nextColumn, nextRow);
    }
    QString StoredPackages()
    {
        auto carts = plonix::testing::OpenDataTable(S("KARBEL"));
        carts->SetIndexNr(1);
        QStringList result;
        for (carts->First(); !carts->Eof(); carts->Next()) {
            if (!carts->GetFieldPadded(1).trimmed().isEmpty()) {
                result << carts->GetFieldPadded(4).trimmed() + S(":")
                        + carts->GetFieldPadded(7).trimmed() + S(":")
                        + carts->GetFieldPadded(12).trimmed();
            }
        }
        return result.join(S(" "));
    }

};

TEST_F(CartWindowTest, ShowsTheLineWithItsCartsAndTheTotals)
{
    TKarBelTbl *grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Venster->windowTitle(), S("Order 1 - Belading"));
    EXPECT_EQ(grid->ColumnCount - 1, cc::kCount);
    EXPECT_EQ(grid->ShownColumns, 21);
    EXPECT_EQ(grid->GetCell(cc::kProduct, 1).trimmed(), S("ROOS"));
    EXPECT_EQ(grid->GetCell(cc::kCartNumber, 1).trimmed(), S("1"));
    EXPECT_EQ(grid->GetCell(cc::kProduct, 2).trimmed(), QString());
    EXPECT_EQ(grid->GetCell(cc::kCartNumber, 2).trimmed(), S("2"));
    EXPECT_EQ(grid->GetCell(cc::kPackages, grid->FooterRow()).trimmed(), S("40"));
    EXPECT_EQ(grid->GetCell(cc::kLinePackages, grid->FooterRow()).trimmed(), S("40"));
    EXPECT_EQ(grid->CurrentColumn, cc::kCartNumber);
    EXPECT_FALSE(grid->ColumnEditable(cc::kLetterNumber));
    EXPECT_TRUE(grid->ColumnEditable(cc::kScans));
    EXPECT_EQ(grid->HeadingLabels[0]->GetLeftText(), S("Order Nr.: 1   Relatie: Jansen Bloemen"));

    EXPECT_TRUE(Type(*grid, cc::kPackages, 2, S("16")));
    EXPECT_EQ(grid->GetCell(cc::kPackages, grid->FooterRow()).trimmed(), S("36"));
    EXPECT_EQ(grid->WarningText(), S("Ongelijk aantal fusten. "));
    EXPECT_FALSE(Type(*grid, cc::kRfidVersion, 2, S("XX")));
    EXPECT_TRUE(Type(*grid, cc::kRfidVersion, 2, S("V1")));
}

TEST_F(CartWindowTest, SecondWindowOnTheOrderWaitsAndNothingIsLost)
{
    TKarBelTbl *first = Open();
    ASSERT_NE(first, nullptr);
    // A second window (another workstation's, as the lock table sees it)
    // cannot open on the same order while the first holds it.
    EXPECT_EQ(Open(), nullptr);
    ASSERT_TRUE(Type(*first, cc::kPackages, 2, S("16")));
    ASSERT_TRUE(first->SaveAll());
    first->Venster->close();
    Settle();
    EXPECT_EQ(StoredPackages(), S("1:20: 2:16:A"));
    TKarBelTbl *second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCell(cc::kPackages, 2).trimmed(), S("16"));
}

TEST_F(CartWindowTest, ALockHeldByAnotherWorkstationKeepsTheWindowClosed)
{
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockTableItem(other, S("ORDER:001     1"), kLockAcquire, false));
    // The refused window closes with the next turn of the event loop; the
    // opener must not hand it out as open.
    EXPECT_EQ(OpenUnsettled(), nullptr);
    Settle();
    EXPECT_EQ(Open(), nullptr);
    LockTableItem(other, S("ORDER:001     1"), kLockRelease, false);
    EXPECT_NE(Open(), nullptr);
}

} // namespace
