// The packaging-balance window offscreen: the rows from the window date with
// the balance before it in the heading and the total in the footer, the
// running balance while a row changes, read-only rows taken over from
// orders, and the save of a new row and a changed relation.

#include "logistics/ui/packaging_balance_window.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include <QMdiArea>
#include <QPointer>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

namespace pc = packaging_columns;
// The quantity columns lie side by side, so kDC + 1 is the DC-LB column that the heading names
// second.
constexpr int kDC = pc::kFirstQuantity;

// Fills relation 7 with an opening balance of 25 DC-LB, a rental of 30 DC on 2 March and a
// delivery of 10 DC on 5 March taken over from an order. A window from 4 March therefore starts at
// 30 DC and ends at 20. Tests open the window through OpenWindow, enter cells through Type and
// read totals through Footer.
class PackagingBalanceWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        Add(u"RELATIE"_s, { { 1, u"     7"_s }, { 3, u"Jansen Bloemen"_s } });
        Add(u"RELATIE"_s, { { 1, u"     8"_s }, { 3, u"De Vries"_s } });
        AddRecord("B", 1, "00000000", "B", { { 9, N(25, 6) } }, "beginsaldo");
        AddRecord("H", 2, "20260302", "H", { { 8, N(30, 6) } }, "huur");
        AddRecord("O", 3, "20260305", "L", { { 8, N(10, 6) } }, "Levering via order: 41");
        m_main.resize(1400, 900);
        // The main window must be shown, since a child inside a hidden parent is never visible and
        // OpenWindow would return null.
        m_main.show();
    }
    // Deferred deletes are sent explicitly, because processEvents alone need not carry them out
    // here. The rounds are repeated because handling one event can post another.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void TearDown() override
    {
        // The windows are closed and really deleted before the base class cleans up under them.
        m_main.closeAllSubWindows();
        Settle();
        OrdersTest::TearDown();
    }
    // The map is a copy that is completed here. Fields 1 to 7 and 11 are overwritten, so callers
    // pass only quantities.
    void AddRecord(const char *kind, int number, const char *ymd, const char *mode, std::map<int, QString> fields,
                   const char *description)
    {
        fields[1] = u"001"_s;
        fields[2] = QString::fromUtf8(kind);
        fields[3] = N(number, 6);
        // Turns 20260302 into 02-03-26. The zero date becomes 00-00-00, the date with which the
        // opening balances are opened.
        fields[4] = QString::fromUtf8(ymd).mid(6, 2) + u"-"_s + QString::fromUtf8(ymd).mid(4, 2) + u"-"_s + QString::fromUtf8(ymd).mid(2, 2);
        fields[5] = QString::fromUtf8(ymd);
        fields[6] = QString::fromUtf8(description);
        fields[7] = QString::fromUtf8(mode);
        fields[11] = u"     7"_s;
        Add(u"DCSALDO"_s, fields);
    }
    TDCSaldo *OpenWindow(const char *date)
    {
        QStringList fields;
        // Makes 42 empty values, so that index 41, the window date, exists.
        for (int i = 0; i <= 41; ++i) {
            fields << QString();
        }
        fields[1] = u"001"_s;
        fields[41] = QString::fromUtf8(date);
        // Settle may delete a window that closes itself; the guarded pointer then turns null
        // instead of dangling.
        QPointer<TAlgChldVen> window =
            OpenPackagingBalanceWindow(&m_main, nullptr, 0, 0, fields, u"Karren- en platensaldi"_s);
        Settle();
        return window && window->isVisible() ? dynamic_cast<TDCSaldo *>(window->Werker) : nullptr;
    }
    // Does what typing and leaving a cell does: the text is placed first, then CellExit checks it
    // and may change it. False means the cell may not be left.
    static bool Type(TDCSaldo &grid, int column, int row, const QString &text, int mode = 1)
    {
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, mode, nextColumn, nextRow);
    }
    QString Footer(TDCSaldo &grid, int column) { return grid.GetCell(column, grid.FooterRow()).trimmed(); }

    QMdiArea m_main;
};

TEST_F(PackagingBalanceWindowTest, RowsFromTheDateWithHistoryAndFooter)
{
    TDCSaldo *grid = OpenWindow("04-03-26");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(pc::kEntry, 1).trimmed(), u"Overgenomen"_s);
    EXPECT_EQ(grid->GetCell(pc::kNumberText, 1).trimmed(), u"3"_s);
    EXPECT_EQ(grid->GetCell(pc::kRelationName, 1).trimmed(), u"Jansen Bloemen"_s);
    // Row 2 is the empty row for new entries, so the two older records are only in the heading.
    EXPECT_TRUE(grid->GetCell(pc::kDescription, 2).trimmed().isEmpty());
    // 30 from before the date less the delivery of 10; mode L counts as negative.
    EXPECT_EQ(Footer(*grid, kDC), u"20"_s);
    EXPECT_EQ(Footer(*grid, kDC + 1), u"25"_s);
    EXPECT_TRUE(grid->HeadingLabels[0]->GetLeftText().startsWith(
        u"Saldo van voor 04-03-26 incl. historie:  (DC:  30) - (DC-LB:  25)"_s))
        << grid->HeadingLabels[0]->GetLeftText().toStdString();
    EXPECT_EQ(grid->CurrentColumn, pc::kDate);

    // The row taken over from an order cannot be edited.
    grid->CurrentRow = 1;
    grid->CurrentColumn = kDC;
    // Whether a column can be edited depends on the row, so the cell is entered again after each
    // move.
    grid->EnterCell();
    EXPECT_FALSE(grid->ColumnEditable(kDC));
    grid->CurrentRow = 2;
    grid->EnterCell();
    EXPECT_TRUE(grid->ColumnEditable(kDC));
}

TEST_F(PackagingBalanceWindowTest, NewRowKeepsTheRunningBalanceAndIsSaved)
{
    TDCSaldo *grid = OpenWindow("04-03-26");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(Type(*grid, pc::kDate, 2, u"06-03-26"_s));
    EXPECT_EQ(grid->GetCell(pc::kEntry, 2).trimmed(), u"Handmatig"_s);
    EXPECT_EQ(grid->GetCell(pc::kMode, 2).trimmed(), u"H"_s);
    ASSERT_TRUE(Type(*grid, pc::kDescription, 2, u"huur maart"_s));
    ASSERT_TRUE(Type(*grid, kDC, 2, u"4"_s));
    EXPECT_EQ(Footer(*grid, kDC), u"24"_s);
    ASSERT_TRUE(Type(*grid, pc::kMode, 2, u"L"_s));
    // Changing the mode from H to L turns +4 into -4, and the footer goes from 20 + 4 = 24 to 20 -
    // 4 = 16.
    EXPECT_EQ(Footer(*grid, kDC), u"16"_s);
    ASSERT_TRUE(Type(*grid, pc::kMode, 2, u"X"_s));
    // An unknown mode does not hold the cursor, but the former value comes back. An unknown
    // relation, below, does hold it.
    EXPECT_EQ(grid->GetCell(pc::kMode, 2).trimmed(), u"L"_s);
    EXPECT_FALSE(Type(*grid, pc::kRelation, 2, u"99"_s));
    ASSERT_TRUE(Type(*grid, pc::kRelation, 2, u"8"_s));
    EXPECT_EQ(grid->GetCell(pc::kRelationName, 2).trimmed(), u"De Vries"_s);
    ASSERT_TRUE(grid->SaveAll());
    // The three records of SetUp and the new one.
    EXPECT_EQ(Count(u"DCSALDO"_s), 4);

    TDCSaldo *again = OpenWindow("04-03-26");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetCell(pc::kDescription, 2).trimmed(), u"huur maart"_s);
    EXPECT_EQ(again->GetCell(pc::kRelation, 2).trimmed(), u"8"_s);
    // The new row got its number when it was saved.
    EXPECT_FALSE(again->GetCell(pc::kNumber, 2).trimmed().isEmpty());
    EXPECT_EQ(Footer(*again, kDC), u"16"_s);
}

TEST_F(PackagingBalanceWindowTest, OpeningBalancesWithoutDateAndMode)
{
    TDCSaldo *grid = OpenWindow("00-00-00");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCell(pc::kDescription, 1).trimmed(), u"beginsaldo"_s);
    EXPECT_TRUE(grid->GetCell(pc::kDescription, 2).trimmed().isEmpty());
    // Opening balances use no date or mode, so the cursor starts at the first quantity.
    EXPECT_EQ(grid->CurrentColumn, kDC);
    EXPECT_TRUE(grid->HeaderText().isEmpty());
    grid->CurrentRow = 1;
    grid->CurrentColumn = pc::kMode;
    grid->EnterCell();
    EXPECT_FALSE(grid->ColumnEditable(pc::kMode));
}

} // namespace
