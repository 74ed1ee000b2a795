// The purchase-order lines window offscreen: a product typed into a new
// order's line fills in its data and the proposed quantity, the total in
// the footer, the save that numbers the order and books the quantity on
// order; the receipt window books the goods into stock; one window per
// order.

#include "logistics/purchase_orders.h"
#include "logistics/ui/purchase_lines_window.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include "core/general/text_functions.h"

#include <QMdiArea>
#include <QPointer>

using namespace orders_test;

namespace {

namespace f = purchase_line_fields;
namespace h = purchase_order_fields;

class PurchaseLinesWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(S("BEDRF"));
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(33, S("41"));
        bedrf->Post();
        bedrf.reset();
        Add(S("INSTEL"), { { 1, S("0") }, { 22, S("N") } });
        Add(S("RELATIE"), { { 1, S("     7") }, { 2, S("KWEEK") }, { 3, S("Kwekerij Zaad") } });
        Add(S("PROD"), { { 1, S("      1") }, { 3, S("Potgrond") }, { 22, S("PG-40") }, { 23, S("      2.50") },
                         { 26, S("      20") }, { 27, S("       5") }, { 29, S("       6") }, { 38, S("J") } });
        m_main.resize(1400, 900);
        m_main.show();
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        Settle();
        ReleaseLocksOfThisProgram();
        OrdersTest::TearDown();
    }
    QStringList NewHeader()
    {
        TStrList header;
        header.Put(h::kCompany, S("001"));
        header.Put(h::kSupplier, S("     7"));
        header.Put(h::kSupplierCode, S("KWEEK"));
        PrepareNewPurchaseOrder(header, WorkingDate, S("JAN"));
        QStringList values;
        for (int i = 0; i <= h::kLast; ++i) {
            values << header.Get(i);
        }
        return values;
    }
    TBstrTbl *OpenLines(const QStringList &header, quint16 kind)
    {
        QPointer<TAlgChldVen> window = OpenPurchaseLinesWindow(&m_main, nullptr, 0, 0, header, kind, S("Inkoop"));
        Settle(); // a window that refused to open closes once its event is done
        return window && window->isVisible() ? dynamic_cast<TBstrTbl *>(window->Werker) : nullptr;
    }
    static bool Type(TBstrTbl &grid, int field, int row, const QString &text, int mode = 2)
    {
        const int column = grid.ColumnOf(field);
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, mode, nextColumn, nextRow);
    }
    QString OnOrderAndStock()
    {
        return QString::number(TextToFloat(Row(S("PROD"), { S("      1") }, { 28 }))) + S("/") +
               QString::number(TextToFloat(Row(S("PROD"), { S("      1") }, { 27 })));
    }

    QMdiArea m_main;
};

TEST_F(PurchaseLinesWindowTest, NewOrderLineIsFilledInAndSavedWithItsNumber)
{
    TBstrTbl *grid = OpenLines(NewHeader(), kPurchaseLinesEntry);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->HeaderLeft(), S("INK.ORDER:  - Kwekerij Zaad")) << "a new order has no number yet";
    EXPECT_FALSE(Type(*grid, f::kProduct, 1, S("99")));
    ASSERT_TRUE(Type(*grid, f::kProduct, 1, S("1")));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kProduct), 1), S("      1"));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kDescription), 1).trimmed(), S("Potgrond"));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kArticleNumber), 1).trimmed(), S("PG-40"));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kOrdered), 1).trimmed(), S("18"));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kPrice), 1).trimmed(), S("2.500"));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kAmount), grid->FooterRow()).trimmed(), S("45.00"));
    EXPECT_FALSE(Type(*grid, f::kOrdered, 1, S("0")));
    ASSERT_TRUE(Type(*grid, f::kOrdered, 1, S("20")));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kAmount), grid->FooterRow()).trimmed(), S("50.00"));
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(OnOrderAndStock(), S("20/5"));
    EXPECT_EQ(grid->Lines().Header().Get(h::kNumber), S("    41"));
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("    41") }, { 14, 16 }), S("50.00|N"));
    EXPECT_EQ(Row(S("BSTRGL"), { PurchaseOrderKey(S("001"), S("41")), S("   1") }, { 3, 6 }), S("1|20"));
    // Saved again unchanged: nothing booked twice.
    grid->Modified = true;
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(OnOrderAndStock(), S("20/5"));
}

TEST_F(PurchaseLinesWindowTest, ReceiptBooksStockAndOneWindowPerOrder)
{
    TStrList header(NewHeader());
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, header);
    TPurchaseLineRow row;
    row.product = S("      1");
    row.description = S("Potgrond");
    row.ordered = 10;
    row.price = 2.5;
    lines.Rows().push_back(row);
    QString message;
    ASSERT_TRUE(lines.Save(message)) << message.toStdString();
    EXPECT_EQ(OnOrderAndStock(), S("10/5"));

    QStringList receipt { QString(), S("001"), S("    41"), S("     1"), S("     7"), S("15-03-26") };
    TBstrTbl *grid = OpenLines(receipt, kPurchaseLinesReceipt);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CurrentColumn, grid->ColumnOf(f::kReceivedNow));
    EXPECT_TRUE(grid->HeaderLeft().startsWith(S("Ink.order: 41, Ontvangst: 1 - Kwekerij Zaad")));
    EXPECT_EQ(OpenLines(receipt, kPurchaseLinesReceipt), nullptr) << "the order is in use";
    ASSERT_TRUE(Type(*grid, f::kReceivedNow, 1, S("4")));
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(OnOrderAndStock(), S("6/9"));
    EXPECT_EQ(Row(S("BSTRGL"), { PurchaseOrderKey(S("001"), S("41")), S("   1") }, { 13, 15 }), S("4|J"));

    QStringList missing = receipt;
    missing[2] = S("    99");
    EXPECT_EQ(OpenLines(missing, kPurchaseLinesReceipt), nullptr);
}

} // namespace
