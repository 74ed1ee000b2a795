// The purchase-order header window offscreen: an empty number proposes the
// counter's next one and starts a new order with its defaults, the supplier
// and the codes are looked up, the first write takes the number for good,
// an existing order loads with its descriptions.

#include "logistics/purchase_orders.h"
#include "logistics/ui/purchase_lines_window.h"
#include "logistics/ui/purchase_order_window.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"

#include <QMdiArea>
#include <QMenu>
#include <QPointer>

using namespace orders_test;

namespace {

namespace h = purchase_order_fields;

class PurchaseOrderWindowTest : public OrdersTest {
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
        Add(S("RELATIE"), { { 1, S("     7") }, { 2, S("KWEEK") }, { 3, S("Kwekerij Zaad") }, { 32, S("J") } });
        Add(S("LEVWYZ"), { { 1, S("AF") }, { 2, S("Afhalen") } });
        Add(S("BETWIJZE"), { { 1, S("30") }, { 2, S("30 dagen") } });
        Add(S("MEDE"), { { 1, S("JAN") }, { 2, S("Jan Inkoop") }, { 4, S("    12") } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        OrdersTest::TearDown();
    }
    TBstkMut *OpenHeader()
    {
        TAlgChldVen *window = OpenWorkerWindow<TBstkMut>(&m_main, &m_main, 0, 0, TableIdBESTEL, 0, S("Inkoop"),
                                                         QStringList(), quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<TBstkMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TBstkMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) != worker->Model().PositionOf(field);
    }

    QMdiArea m_main;
};

TEST_F(PurchaseOrderWindowTest, NewOrderIsProposedFilledInAndNumberedAtTheWrite)
{
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), S("41"));
    EXPECT_EQ(worker->GetFieldDescription(h::kNumber), S("(nieuwe bestelling)"));
    EXPECT_EQ(worker->GetFieldText(h::kNew), S("J"));
    EXPECT_EQ(worker->GetFieldText(h::kNoteMarker), S("*"));
    EXPECT_EQ(worker->GetFieldText(h::kOrderDate), DateToText(10, WorkingDate));
    EXPECT_EQ(worker->GetFieldText(h::kDeliveryDate),
              DateToText(10, DefaultPurchaseDeliveryDate(WorkingDate)));

    EXPECT_FALSE(Accepted(worker, h::kSupplier, S("99")));
    ASSERT_TRUE(Accepted(worker, h::kSupplier, S("7")));
    EXPECT_EQ(worker->GetFieldText(h::kSupplierCode).trimmed(), S("KWEEK"));
    EXPECT_EQ(worker->GetFieldDescription(h::kSupplier), S("Kwekerij Zaad"));
    EXPECT_FALSE(Accepted(worker, h::kDeliveryMethod, S("XX")));
    ASSERT_TRUE(Accepted(worker, h::kDeliveryMethod, S("AF")));
    EXPECT_EQ(worker->GetFieldDescription(h::kDeliveryMethod), S("Afhalen"));
    ASSERT_TRUE(Accepted(worker, h::kPaymentMethod, S("30")));
    ASSERT_TRUE(Accepted(worker, h::kEmployee, S("12")));
    EXPECT_EQ(worker->GetFieldDescription(h::kEmployee), S("Jan Inkoop"));

    // Another workstation took 41 meanwhile: the write gets 42.
    ASSERT_EQ(ProposePurchaseOrderNumber(nullptr, S("001")).trimmed(), S("41"));
    TStrList other;
    other.Put(h::kCompany, S("001"));
    other.Put(h::kNumber, S("41"));
    other.Put(h::kSupplier, S("     7"));
    other.Put(h::kNew, S("J"));
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, other, S("K")));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), S("42"));
    EXPECT_EQ(worker->GetFieldText(h::kNew), S("N"));
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("    42") }, { 4, 5, 10, 19 }), S("7|KWEEK|AF|001     7"));

    // The next new order keeps the supplier and starts its texts empty.
    worker->SetFieldText(6, S("referentie"));
    ASSERT_TRUE(Accepted(worker, h::kNumber, S("50")));
    EXPECT_EQ(worker->GetFieldDescription(h::kNumber), S("(nieuwe bestelling)"));
    EXPECT_EQ(worker->GetFieldText(h::kSupplier).trimmed(), S("7"));
    EXPECT_EQ(worker->GetFieldText(6).trimmed(), QString());

    // Back to the stored one: loaded with its descriptions.
    ASSERT_TRUE(Accepted(worker, h::kNumber, S("42")));
    EXPECT_EQ(worker->GetFieldDescription(h::kNumber), QString());
    EXPECT_EQ(worker->GetFieldText(h::kDeliveryMethod).trimmed(), S("AF"));
    EXPECT_EQ(worker->GetFieldDescription(h::kDeliveryMethod), S("Afhalen"));
    EXPECT_EQ(worker->GetFieldText(h::kNew), S("N"));
}

TEST_F(PurchaseOrderWindowTest, ACounterAnotherWorkstationHoldsRefusesTheWriteWithAMessage)
{
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    ASSERT_TRUE(Accepted(worker, h::kSupplier, S("7")));
    // The company record with the counter, held elsewhere.
    auto other = Open(S("BEDRF"));
    other->SetIndexNr(0);
    other->First();
    other->Edit();
    bool written = true;
    EXPECT_NO_THROW(written = worker->WriteRecord());
    EXPECT_FALSE(written);
    EXPECT_TRUE(m_interaction->Get().MessageTexts().join(S("|")).contains(S("Gegevens konden niet bewaard worden")));
    EXPECT_EQ(worker->GetFieldText(h::kNew), S("J")) << "still a new order";
    other->Cancel();
    other.reset();
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), S("41"));
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("    41") }, { 4 }), S("7"));
}

TEST_F(PurchaseOrderWindowTest, LinesOfANewOrderIssueTheNumberTheHeaderShows)
{
    Add(S("INSTEL"), { { 1, S("0") }, { 22, S("N") } });
    Add(S("PROD"), { { 1, S("      1") }, { 3, S("Potgrond") }, { 23, S("      2.00") }, { 38, S("J") } });
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    ASSERT_TRUE(Accepted(worker, h::kSupplier, S("7")));
    ASSERT_TRUE(worker->CreateLinesWindow(1));
    auto *lines = dynamic_cast<TBstrTbl *>(worker->LinesBrowse());
    ASSERT_NE(lines, nullptr);
    const int product = lines->ColumnOf(purchase_line_fields::kProduct);
    lines->CurrentColumn = product;
    lines->CurrentRow = 1;
    lines->SetCell(product, 1, S("1"));
    int nextColumn = product;
    int nextRow = 1;
    ASSERT_TRUE(lines->CellExit(product, 1, 2, nextColumn, nextRow));
    lines->Modified = true;
    m_interaction->Get().AddAnswers({ 1 }); // "Bent U Akkoord met deze Gegevens ?"
    lines->Save(1);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), S("41"));
    EXPECT_EQ(worker->GetFieldText(h::kNew), S("N"));
    EXPECT_EQ(worker->GetFieldText(h::kTotal).trimmed(), S("2.00"));
    EXPECT_EQ(Row(S("BESTEL"), { S("001"), S("    41") }, { 4, 14 }), S("7|2.00"));
}

TEST_F(PurchaseOrderWindowTest, TheSupplierSearchKeyOffersSuppliersAndTheProductsToBeOrdered)
{
    Add(S("PROD"), { { 1, S("      3") }, { 3, S("Zaad") }, { 21, S("     7") }, { 24, S("J") } });
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    ASSERT_TRUE(worker->FieldSearch(h::kSupplier, 2));
    QMenu *menu = worker->SupplierMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), S("Zoeken Leverancier"));
    EXPECT_EQ(menu->actions()[1]->text(), S("Leverancier via Producten (te bestellen)"));
    EXPECT_EQ(menu->activeAction(), menu->actions()[0]);
    EXPECT_TRUE(menu->actions()[1]->isEnabled()) << "a new order";

    // Through the products: the chosen product's supplier comes back.
    menu->actions()[1]->trigger();
    EXPECT_EQ(worker->SupplierSearchMode(), 1);
    auto products = Open(S("PROD"));
    const QString key[1] = { S("      3") };
    ASSERT_TRUE(products->FindKeyFields(key, TKeyFields { 1, 1 }));
    worker->ReceiveChoice(nullptr, products.get(), h::kSupplier, S("      3"), S("Zaad"));
    EXPECT_EQ(worker->GetFieldText(h::kSupplier), S("     7"));
    EXPECT_EQ(worker->GetFieldDescription(h::kSupplier), S("Kwekerij Zaad"));

    // Once the order is stored only the suppliers are offered.
    ASSERT_TRUE(worker->WriteRecord());
    ASSERT_TRUE(worker->FieldSearch(h::kSupplier, 2));
    ASSERT_NE(worker->SupplierMenu(), nullptr);
    EXPECT_FALSE(worker->SupplierMenu()->actions()[1]->isEnabled());
    EXPECT_EQ(worker->SupplierSearchMode(), 0);
    worker->SupplierMenu()->actions()[0]->trigger();
    EXPECT_EQ(worker->SupplierSearchMode(), 0);
}

} // namespace
