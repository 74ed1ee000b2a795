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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

namespace f = purchase_line_fields;
namespace h = purchase_order_fields;

// Sets up supplier 7, product 1 with 5 in stock at 2.50, and 41 as the next order number. Tests
// either type into the window or save lines directly through TPurchaseOrderLines, then compare the
// product's on-order and stock quantities and the stored order records.
class PurchaseLinesWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        // The number that the first saved order receives. Both tests rely on it being 41.
        bedrf->SetFieldText(33, u"41"_s);
        bedrf->Post();
        bedrf.reset();
        Add(u"INSTEL"_s, { { 1, u"0"_s }, { 22, u"N"_s } });
        Add(u"RELATIE"_s, { { 1, u"     7"_s }, { 2, u"KWEEK"_s }, { 3, u"Kwekerij Zaad"_s } });
        Add(u"PROD"_s, { { 1, u"      1"_s }, { 3, u"Potgrond"_s }, { 22, u"PG-40"_s }, { 23, u"      2.50"_s },
                         { 26, u"      20"_s }, { 27, u"       5"_s }, { 29, u"       6"_s }, { 38, u"J"_s } });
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
        // Runs after the windows are gone, so that a lock on an order does not last into the next
        // test.
        ReleaseLocksOfThisProgram();
        OrdersTest::TearDown();
    }
    // Builds the header of an order that has no number yet. It is copied value by value up to
    // kLast, so the field constants remain valid as indexes into the string list.
    QStringList NewHeader()
    {
        TStrList header;
        header.Put(h::kCompany, u"001"_s);
        header.Put(h::kSupplier, u"     7"_s);
        header.Put(h::kSupplierCode, u"KWEEK"_s);
        PrepareNewPurchaseOrder(header, WorkingDate, u"JAN"_s);
        QStringList values;
        for (int i = 0; i <= h::kLast; ++i) {
            values << header.Get(i);
        }
        return values;
    }
    // Null stands for a refused window, whether it has been deleted by now or is merely not
    // visible.
    TBstrTbl *OpenLines(const QStringList &header, quint16 kind)
    {
        QPointer<TAlgChldVen> window = OpenPurchaseLinesWindow(&m_main, nullptr, 0, 0, header, kind, u"Inkoop"_s);
        Settle(); // a window that refused to open closes once its event is done
        return window && window->isVisible() ? dynamic_cast<TBstrTbl *>(window->Werker) : nullptr;
    }
    // Takes a field number and looks up its column, so the tests do not depend on the column
    // order.
    static bool Type(TBstrTbl &grid, int field, int row, const QString &text, int mode = 2)
    {
        const int column = grid.ColumnOf(field);
        grid.CurrentColumn = column;
        grid.CurrentRow = row;
        grid.SetCell(column, row, text);
        // SetCell is called directly here, so the change is marked by hand before the cell is
        // left.
        grid.Modified = true;
        int nextColumn = column;
        int nextRow = row;
        return grid.CellExit(column, row, mode, nextColumn, nextRow);
    }
    // Returns on order and stock as one text: "20/5" is 20 on order and 5 in stock. The conversion
    // to numbers removes padding and decimals.
    QString OnOrderAndStock()
    {
        return QString::number(TextToFloat(Row(u"PROD"_s, { u"      1"_s }, { 28 }))) + u"/"_s +
               QString::number(TextToFloat(Row(u"PROD"_s, { u"      1"_s }, { 27 })));
    }

    QMdiArea m_main;
};

TEST_F(PurchaseLinesWindowTest, NewOrderLineIsFilledInAndSavedWithItsNumber)
{
    TBstrTbl *grid = OpenLines(NewHeader(), kPurchaseLinesEntry);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->HeaderLeft(), u"INK.ORDER:  - Kwekerij Zaad"_s) << "a new order has no number yet";
    // Product 99 does not exist, so the cell may not be left.
    EXPECT_FALSE(Type(*grid, f::kProduct, 1, u"99"_s));
    ASSERT_TRUE(Type(*grid, f::kProduct, 1, u"1"_s));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kProduct), 1), u"      1"_s);
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kDescription), 1).trimmed(), u"Potgrond"_s);
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kArticleNumber), 1).trimmed(), u"PG-40"_s);
    // The proposal fits the product's data: 20 less the 5 in stock is 15, rounded up to 18 as a
    // multiple of 6.
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kOrdered), 1).trimmed(), u"18"_s);
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kPrice), 1).trimmed(), u"2.500"_s);
    // 18 x 2.50. After the quantity is changed to 20 the footer must follow to 50.00.
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kAmount), grid->FooterRow()).trimmed(), u"45.00"_s);
    EXPECT_FALSE(Type(*grid, f::kOrdered, 1, u"0"_s));
    ASSERT_TRUE(Type(*grid, f::kOrdered, 1, u"20"_s));
    EXPECT_EQ(grid->GetCell(grid->ColumnOf(f::kAmount), grid->FooterRow()).trimmed(), u"50.00"_s);
    ASSERT_TRUE(grid->SaveAll());
    // Saving raises only the quantity on order; stock stays at 5 until goods are received.
    EXPECT_EQ(OnOrderAndStock(), u"20/5"_s);
    EXPECT_EQ(grid->Lines().Header().Get(h::kNumber), u"    41"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"    41"_s }, { 14, 16 }), u"50.00|N"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { PurchaseOrderKey(u"001"_s, u"41"_s), u"   1"_s }, { 3, 6 }), u"1|20"_s);
    // Saved again unchanged: nothing booked twice.
    grid->Modified = true;
    // Modified is set again so that the grid counts as changed. The second save must book only the
    // difference with what is stored, here nothing, or on order would become 40.
    ASSERT_TRUE(grid->SaveAll());
    EXPECT_EQ(OnOrderAndStock(), u"20/5"_s);
}

TEST_F(PurchaseLinesWindowTest, ReceiptBooksStockAndOneWindowPerOrder)
{
    TStrList header(NewHeader());
    // The order is made without a window, so no window has it in use when the receipt is opened.
    TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, header);
    TPurchaseLineRow row;
    row.product = u"      1"_s;
    row.description = u"Potgrond"_s;
    row.ordered = 10;
    row.price = 2.5;
    lines.Rows().push_back(row);
    QString message;
    ASSERT_TRUE(lines.Save(message)) << message.toStdString();
    EXPECT_EQ(OnOrderAndStock(), u"10/5"_s);

    // Values go by position: company, order number, receipt number, supplier and date, with index
    // 0 left empty.
    QStringList receipt { QString(), u"001"_s, u"    41"_s, u"     1"_s, u"     7"_s, u"15-03-26"_s };
    TBstrTbl *grid = OpenLines(receipt, kPurchaseLinesReceipt);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CurrentColumn, grid->ColumnOf(f::kReceivedNow));
    EXPECT_TRUE(grid->HeaderLeft().startsWith(u"Ink.order: 41, Ontvangst: 1 - Kwekerij Zaad"_s));
    // The first window is still open and holds the order, so a second one for the same order must
    // be refused.
    EXPECT_EQ(OpenLines(receipt, kPurchaseLinesReceipt), nullptr) << "the order is in use";
    ASSERT_TRUE(Type(*grid, f::kReceivedNow, 1, u"4"_s));
    ASSERT_TRUE(grid->SaveAll());
    // Receiving 4 of 10 moves them from on order to stock: 10 - 4 = 6 and 5 + 4 = 9.
    EXPECT_EQ(OnOrderAndStock(), u"6/9"_s);
    EXPECT_EQ(Row(u"BSTRGL"_s, { PurchaseOrderKey(u"001"_s, u"41"_s), u"   1"_s }, { 13, 15 }), u"4|J"_s);

    // Only the order number differs from the receipt that did open, so the refusal is due to order
    // 99 not existing.
    QStringList missing = receipt;
    missing[2] = u"    99"_s;
    EXPECT_EQ(OpenLines(missing, kPurchaseLinesReceipt), nullptr);
}

} // namespace
