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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

namespace h = purchase_order_fields;

// Gives each test a company whose counter stands at 41, one supplier and one record for each code
// the header looks up, so that one known and one unknown value can be tried on a field.
class PurchaseOrderWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        // Field 33 of the company record is the counter for purchase orders, so 41 is the next
        // number to be proposed.
        bedrf->SetFieldText(33, u"41"_s);
        bedrf->Post();
        bedrf.reset();
        Add(u"RELATIE"_s, { { 1, u"     7"_s }, { 2, u"KWEEK"_s }, { 3, u"Kwekerij Zaad"_s }, { 32, u"J"_s } });
        Add(u"LEVWYZ"_s, { { 1, u"AF"_s }, { 2, u"Afhalen"_s } });
        Add(u"BETWIJZE"_s, { { 1, u"30"_s }, { 2, u"30 dagen"_s } });
        // The employee is entered by the number in field 4: typing 12 has to bring up Jan Inkoop.
        Add(u"MEDE"_s, { { 1, u"JAN"_s }, { 2, u"Jan Inkoop"_s }, { 4, u"    12"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    // Windows go first and the base class last, so that no window is still open on the tables when
    // the test's surroundings are taken down. The loop carries out deferred deletes, which
    // processEvents() alone leaves waiting.
    void TearDown() override
    {
        m_main.closeAllSubWindows();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        OrdersTest::TearDown();
    }
    // Gives null when no window opens or when it holds another kind of worker, so callers check
    // the result before they use it.
    TBstkMut *OpenHeader()
    {
        TAlgChldVen *window = OpenWorkerWindow<TBstkMut>(&m_main, &m_main, 0, 0, TableIdBESTEL, 0, u"Inkoop"_s,
                                                         QStringList(), quint16(3), TOnChosen());
        return window != nullptr ? dynamic_cast<TBstkMut *>(window->Werker) : nullptr;
    }
    // Fills a field and leaves it as the user would. FieldExit answers with the position to go to
    // next, and the field's own position means that the value was refused.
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
    // Leaving the number empty is what asks for a proposal; it is only shown and does not move the
    // counter.
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), u"41"_s);
    EXPECT_EQ(worker->GetFieldDescription(h::kNumber), u"(nieuwe bestelling)"_s);
    // The new mark is J until the first write and N from then on; the write uses it to decide
    // whether a number must be issued.
    EXPECT_EQ(worker->GetFieldText(h::kNew), u"J"_s);
    EXPECT_EQ(worker->GetFieldText(h::kNoteMarker), u"*"_s);
    EXPECT_EQ(worker->GetFieldText(h::kOrderDate), DateToText(10, WorkingDate));
    EXPECT_EQ(worker->GetFieldText(h::kDeliveryDate),
              DateToText(10, DefaultPurchaseDeliveryDate(WorkingDate)));

    // There is no relation 99, so the field keeps the cursor; after that 7 is taken and brings its
    // code and name along.
    EXPECT_FALSE(Accepted(worker, h::kSupplier, u"99"_s));
    ASSERT_TRUE(Accepted(worker, h::kSupplier, u"7"_s));
    EXPECT_EQ(worker->GetFieldText(h::kSupplierCode).trimmed(), u"KWEEK"_s);
    EXPECT_EQ(worker->GetFieldDescription(h::kSupplier), u"Kwekerij Zaad"_s);
    EXPECT_FALSE(Accepted(worker, h::kDeliveryMethod, u"XX"_s));
    ASSERT_TRUE(Accepted(worker, h::kDeliveryMethod, u"AF"_s));
    EXPECT_EQ(worker->GetFieldDescription(h::kDeliveryMethod), u"Afhalen"_s);
    ASSERT_TRUE(Accepted(worker, h::kPaymentMethod, u"30"_s));
    ASSERT_TRUE(Accepted(worker, h::kEmployee, u"12"_s));
    EXPECT_EQ(worker->GetFieldDescription(h::kEmployee), u"Jan Inkoop"_s);

    // Another workstation took 41 meanwhile: the write gets 42.
    ASSERT_EQ(ProposePurchaseOrderNumber(nullptr, u"001"_s).trimmed(), u"41"_s);
    TStrList other;
    other.Put(h::kCompany, u"001"_s);
    other.Put(h::kNumber, u"41"_s);
    other.Put(h::kSupplier, u"     7"_s);
    other.Put(h::kNew, u"J"_s);
    // This header is marked new as well, so writing it takes 41 and moves the counter on. The
    // window still shows 41, but its own write has to issue a fresh number instead of trusting
    // what it shows.
    ASSERT_TRUE(WritePurchaseOrderHeader(nullptr, nullptr, other, u"K"_s));
    ASSERT_TRUE(worker->WriteRecord());
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), u"42"_s);
    EXPECT_EQ(worker->GetFieldText(h::kNew), u"N"_s);
    // Field 19 is a combined key of the company and the supplier padded to six places: "001" and "
    // 7".
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"    42"_s }, { 4, 5, 10, 19 }), u"7|KWEEK|AF|001     7"_s);

    // The next new order keeps the supplier and starts its texts empty.
    worker->SetFieldText(6, u"referentie"_s);
    // Number 50 is typed and not proposed; as no such order is stored it starts a new one, just as
    // an empty number does.
    ASSERT_TRUE(Accepted(worker, h::kNumber, u"50"_s));
    EXPECT_EQ(worker->GetFieldDescription(h::kNumber), u"(nieuwe bestelling)"_s);
    EXPECT_EQ(worker->GetFieldText(h::kSupplier).trimmed(), u"7"_s);
    // The reference typed for order 42 must not move on to the next order.
    EXPECT_EQ(worker->GetFieldText(6).trimmed(), QString());

    // Back to the stored one: loaded with its descriptions.
    ASSERT_TRUE(Accepted(worker, h::kNumber, u"42"_s));
    // An empty description marks a stored order, where a new one shows "(nieuwe bestelling)".
    EXPECT_EQ(worker->GetFieldDescription(h::kNumber), QString());
    EXPECT_EQ(worker->GetFieldText(h::kDeliveryMethod).trimmed(), u"AF"_s);
    EXPECT_EQ(worker->GetFieldDescription(h::kDeliveryMethod), u"Afhalen"_s);
    EXPECT_EQ(worker->GetFieldText(h::kNew), u"N"_s);
}

TEST_F(PurchaseOrderWindowTest, ACounterAnotherWorkstationHoldsRefusesTheWriteWithAMessage)
{
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    ASSERT_TRUE(Accepted(worker, h::kSupplier, u"7"_s));
    // The company record with the counter, held elsewhere.
    auto other = Open(u"BEDRF"_s);
    other->SetIndexNr(0);
    other->First();
    // An Edit without a Post keeps the record held, and with it the counter that the write needs.
    other->Edit();
    // Starts as true, so that only a real refusal can turn it into false.
    bool written = true;
    EXPECT_NO_THROW(written = worker->WriteRecord());
    EXPECT_FALSE(written);
    EXPECT_TRUE(m_interaction->Get().MessageTexts().join(u"|"_s).contains(u"Gegevens konden niet bewaard worden"_s));
    EXPECT_EQ(worker->GetFieldText(h::kNew), u"J"_s) << "still a new order";
    // Gives up the hold; the write below then succeeds from the same window with nothing typed
    // again.
    other->Cancel();
    other.reset();
    ASSERT_TRUE(worker->WriteRecord());
    // The refused write used up no number, so the order still gets 41.
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), u"41"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"    41"_s }, { 4 }), u"7"_s);
}

TEST_F(PurchaseOrderWindowTest, LinesOfANewOrderIssueTheNumberTheHeaderShows)
{
    Add(u"INSTEL"_s, { { 1, u"0"_s }, { 22, u"N"_s } });
    // The 2.00 in field 23 is the only amount in this test, so it has to come back as the order's
    // total.
    Add(u"PROD"_s, { { 1, u"      1"_s }, { 3, u"Potgrond"_s }, { 23, u"      2.00"_s }, { 38, u"J"_s } });
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    ASSERT_TRUE(Accepted(worker, h::kSupplier, u"7"_s));
    // The lines open while the header is still new and unwritten; saving them is what has to write
    // the header and issue its number.
    ASSERT_TRUE(worker->CreateLinesWindow(1));
    auto *lines = dynamic_cast<TBstrTbl *>(worker->LinesBrowse());
    ASSERT_NE(lines, nullptr);
    const int product = lines->ColumnOf(purchase_line_fields::kProduct);
    lines->CurrentColumn = product;
    lines->CurrentRow = 1;
    lines->SetCell(product, 1, u"1"_s);
    // CellExit takes these by reference and may send the cursor elsewhere, so they need a valid
    // start.
    int nextColumn = product;
    int nextRow = 1;
    ASSERT_TRUE(lines->CellExit(product, 1, 2, nextColumn, nextRow));
    // Set by hand because the cell was filled by code and not typed.
    lines->Modified = true;
    // The answer has to be ready before Save asks its question.
    m_interaction->Get().AddAnswers({ 1 }); // "Bent U Akkoord met deze Gegevens ?"
    lines->Save(1);
    // Lets posted events run before the header is looked at.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(worker->GetFieldText(h::kNumber).trimmed(), u"41"_s);
    EXPECT_EQ(worker->GetFieldText(h::kNew), u"N"_s);
    // The total of the lines has to reach both the open header and the stored record, which the
    // next check reads.
    EXPECT_EQ(worker->GetFieldText(h::kTotal).trimmed(), u"2.00"_s);
    EXPECT_EQ(Row(u"BESTEL"_s, { u"001"_s, u"    41"_s }, { 4, 14 }), u"7|2.00"_s);
}

TEST_F(PurchaseOrderWindowTest, TheSupplierSearchKeyOffersSuppliersAndTheProductsToBeOrdered)
{
    // Product 3 names supplier 7 in field 21, the value that a choice through the products has to
    // bring back.
    Add(u"PROD"_s, { { 1, u"      3"_s }, { 3, u"Zaad"_s }, { 21, u"     7"_s }, { 24, u"J"_s } });
    TBstkMut *worker = OpenHeader();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, h::kNumber, QString()));
    ASSERT_TRUE(worker->FieldSearch(h::kSupplier, 2));
    QMenu *menu = worker->SupplierMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), u"Zoeken Leverancier"_s);
    EXPECT_EQ(menu->actions()[1]->text(), u"Leverancier via Producten (te bestellen)"_s);
    // The plain supplier search is marked beforehand, so it is the one a user gets by just
    // confirming.
    EXPECT_EQ(menu->activeAction(), menu->actions()[0]);
    EXPECT_TRUE(menu->actions()[1]->isEnabled()) << "a new order";

    // Through the products: the chosen product's supplier comes back.
    menu->actions()[1]->trigger();
    // Mode 1 tells the window that the next choice it receives is a product and not a supplier.
    EXPECT_EQ(worker->SupplierSearchMode(), 1);
    auto products = Open(u"PROD"_s);
    const QString key[1] = { u"      3"_s };
    ASSERT_TRUE(products->FindKeyFields(key, TKeyFields { 1, 1 }));
    // The key handed over is that of product 3, yet the field has to become 7: the supplier comes
    // from the product record on which the table stands.
    worker->ReceiveChoice(nullptr, products.get(), h::kSupplier, u"      3"_s, u"Zaad"_s);
    EXPECT_EQ(worker->GetFieldText(h::kSupplier), u"     7"_s);
    EXPECT_EQ(worker->GetFieldDescription(h::kSupplier), u"Kwekerij Zaad"_s);

    // Once the order is stored only the suppliers are offered.
    ASSERT_TRUE(worker->WriteRecord());
    ASSERT_TRUE(worker->FieldSearch(h::kSupplier, 2));
    ASSERT_NE(worker->SupplierMenu(), nullptr);
    // The entry stays in the menu but is greyed out, so the menu keeps its two places.
    EXPECT_FALSE(worker->SupplierMenu()->actions()[1]->isEnabled());
    // The 1 of the earlier search must not linger, or the next supplier chosen could be taken for
    // a product.
    EXPECT_EQ(worker->SupplierSearchMode(), 0);
    worker->SupplierMenu()->actions()[0]->trigger();
    EXPECT_EQ(worker->SupplierSearchMode(), 0);
}

} // namespace
