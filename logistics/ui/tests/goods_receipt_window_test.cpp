// The goods-receipt window offscreen: a purchase order and its line must
// exist, the supplier and the order's year follow the order, a blank
// receipt number proposes the next one of the counter "ONT" without taking
// it, the first write takes it (the next new receipt proposes the one after)
// and the lines window opens in receipt mode on the written receipt; a
// receipt is never deleted here.

#include "logistics/purchase_order_lines.h"
#include "logistics/purchase_orders.h"
#include "logistics/ui/goods_receipt_window.h"
#include "logistics/ui/purchase_lines_window.h"
#include "orders/tests/order_test_support.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"

#include "core/general/date_functions.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

using namespace orders_test;

namespace {

class GoodsReceiptWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(S("BEDRF"));
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(33, S("41"));
        bedrf->SetFieldText(34, S("5"));
        bedrf->Post();
        bedrf.reset();
        Add(S("INSTEL"), { { 1, S("0") }, { 22, S("N") } });
        Add(S("RELATIE"), { { 1, S("     7") }, { 2, S("KWEEK") }, { 3, S("Kwekerij Zaad") }, { 32, S("J") } });
        Add(S("RELATIE"), { { 1, S("     8") }, { 2, S("ANDER") }, { 3, S("Andere leverancier") } });
        Add(S("PROD"), { { 1, S("      1") }, { 3, S("Potgrond") }, { 26, S("      20") }, { 27, S("       5") } });
        // Order 41 of supplier 7 with one line.
        TStrList header;
        header.Put(purchase_order_fields::kCompany, S("001"));
        header.Put(purchase_order_fields::kSupplier, S("     7"));
        PrepareNewPurchaseOrder(header, WorkingDate, S("JAN"));
        header.Put(6, S("Voorjaar"));
        TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, header);
        TPurchaseLineRow row;
        row.product = S("      1");
        row.description = S("Potgrond");
        row.ordered = 10;
        lines.Rows().push_back(row);
        QString message;
        ASSERT_TRUE(lines.Save(message)) << message.toStdString();
        m_year = lines.Header().Get(purchase_order_fields::kYear);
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
    TOntvMut *OpenWindow()
    {
        TAlgChldVen *window = OpenWorkerWindow<TOntvMut>(
            &m_main, &m_main, 0, 0, TableIdONTVNG, 0, S("Ontvangen Producten"), QStringList(), 1, TOnChosen());
        return window != nullptr ? dynamic_cast<TOntvMut *>(window->Werker) : nullptr;
    }
    static bool Accepted(TOntvMut *worker, int field, const QString &text)
    {
        worker->SetFieldText(field, text);
        return worker->FieldExit(field, 1) == worker->Model().PositionOf(field) + 1;
    }

    // What the grower does in the field that has the cursor: types the
    // text over what is there and presses Enter.
    static void Type(TOntvMut *worker, const QString &text)
    {
        QLineEdit *editor = worker->ActiveEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_Delete);
        } else {
            QTest::keyClicks(editor, text);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
    int Questions() const { return int(m_interaction->Get().ShownOf(TShownItem::What::Question).size()); }

    QMdiArea m_main;
    QString m_year;
};

TEST_F(GoodsReceiptWindowTest, AReceiptNeedsAnExistingOrderAndLineAndTakesItsNumberWhenWritten)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Accepted(worker, 4, S("99")));
    ASSERT_TRUE(Accepted(worker, 4, S("8")));
    EXPECT_EQ(worker->GetFieldDescription(4), S("Andere leverancier"));
    EXPECT_FALSE(Accepted(worker, 2, S("40"))); // no such order
    ASSERT_TRUE(Accepted(worker, 2, S("41")));
    // The order's supplier and year are taken over.
    EXPECT_EQ(worker->GetFieldText(4), S("     7"));
    EXPECT_EQ(worker->GetFieldText(9).trimmed(), m_year.trimmed());
    EXPECT_EQ(worker->GetFieldDescription(2), S("- Voorjaar"));
    EXPECT_FALSE(Accepted(worker, 8, S("2")));
    ASSERT_TRUE(Accepted(worker, 8, S("1")));
    EXPECT_EQ(worker->GetFieldDescription(8), S("Potgrond"));
    // A blank number proposes the counter's next one without taking it.
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    EXPECT_EQ(worker->GetFieldText(3), S("     5"));
    EXPECT_EQ(worker->GetFieldDescription(3), S("(nieuwe ontvangst)"));
    EXPECT_EQ(worker->GetFieldText(7), S("J"));
    EXPECT_EQ(Row(S("BEDRF"), { S("001") }, { 34 }).trimmed(), S("5"));
    EXPECT_FALSE(Accepted(worker, 3, S("abc")));
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    ASSERT_TRUE(Accepted(worker, 5, QString()));
    EXPECT_EQ(worker->GetFieldText(5), DateToText(8, QDateToDateTime(ProgramToday())));

    // The lines open on the written receipt, in receipt mode.
    worker->Model().SetModified(false);
    ASSERT_TRUE(worker->CreateLinesWindow(1));
    Settle();
    EXPECT_EQ(Row(S("ONTVNG"), { S("001"), S("    41"), S("     5") }, { 4, 6, 7, 8 }),
        S("7|001    41|N|1"));
    EXPECT_EQ(Row(S("BEDRF"), { S("001") }, { 34 }).trimmed(), S("6"));
    EXPECT_EQ(worker->GetFieldText(7), S("N"));
    TAlgTbl *lines = worker->LinesBrowse();
    ASSERT_NE(lines, nullptr);
    auto *receipt = dynamic_cast<TBstrTbl *>(lines);
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->Lines().Kind(), kPurchaseLinesReceipt);
    EXPECT_TRUE(receipt->HeaderLeft().startsWith(S("Ink.order: 41, Ontvangst: 5")));
    worker->CloseLines();

    // The next new receipt proposes the number after it; the stored one
    // loads again, keeping the line typed.
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    EXPECT_EQ(worker->GetFieldText(3), S("     6"));
    ASSERT_TRUE(Accepted(worker, 3, S("5")));
    EXPECT_EQ(worker->GetFieldText(7), S("N"));
    EXPECT_TRUE(worker->GetFieldDescription(3).isEmpty());

    // A receipt is not deleted through this window.
    EXPECT_FALSE(worker->MayDelete());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().join(S("|")).contains(S("Een ontvangst kan niet verwijderd worden")));
}

TEST_F(GoodsReceiptWindowTest, ACounterAnotherWorkstationHoldsRefusesTheWriteWithAMessage)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("41")));
    ASSERT_TRUE(Accepted(worker, 8, S("1")));
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    ASSERT_TRUE(Accepted(worker, 5, QString()));
    // The company record with the counter, held elsewhere.
    auto other = Open(S("BEDRF"));
    other->SetIndexNr(0);
    other->First();
    other->Edit();
    bool opened = true;
    EXPECT_NO_THROW(opened = worker->CreateLinesWindow(1));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_interaction->Get().MessageTexts().join(S("|")).contains(S("Gegevens konden niet bewaard worden")));
    EXPECT_EQ(Row(S("BEDRF"), { S("001") }, { 34 }).trimmed(), S("5"));
    EXPECT_EQ(worker->GetFieldText(7), S("J")) << "still a new receipt";
    other->Cancel();
    other.reset();
    ASSERT_TRUE(worker->CreateLinesWindow(1));
    Settle();
    EXPECT_EQ(Row(S("ONTVNG"), { S("001"), S("    41"), S("     5") }, { 7 }), S("N"));
    worker->CloseLines();
}

TEST_F(GoodsReceiptWindowTest, ALineWithoutOrderIsRefused)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Accepted(worker, 8, S("1")));
    EXPECT_FALSE(Accepted(worker, 8, QString()));
}

TEST_F(GoodsReceiptWindowTest, TheGrowerTypesAReceiptThePrintKeyStoresItOnlyWhenAgreedAndTheLinesOpenBelowIt)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->CurrentField(), 4);
    Type(worker, QString()); // no supplier: the order brings it
    ASSERT_EQ(worker->CurrentField(), 2);
    Type(worker, S("41"));
    ASSERT_EQ(worker->CurrentField(), 8);
    EXPECT_EQ(worker->GetFieldText(4), S("     7"));
    Type(worker, S("1"));
    ASSERT_EQ(worker->CurrentField(), 3);
    Type(worker, QString());
    EXPECT_EQ(worker->GetFieldText(3), S("     5"));
    ASSERT_EQ(worker->CurrentField(), 5);
    worker->ActiveEditor()->setText(S("01-04-26"));

    // The print key asks before it stores; No keeps everything unwritten.
    m_interaction->Get().AddAnswers({ kChoiceSecond });
    worker->Print(S("Ontvangen Producten"), 1);
    Settle();
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(worker->CurrentField(), 5);
    EXPECT_EQ(Row(S("ONTVNG"), { S("001"), S("    41"), S("     5") }, { 7 }), S("<none>"));
    EXPECT_EQ(Row(S("BEDRF"), { S("001") }, { 34 }).trimmed(), S("5"));
    EXPECT_EQ(worker->GetFieldText(7), S("J"));

    // Yes stores it under the number it takes; no window comes of it.
    const int windows = int(m_main.subWindowList().size());
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    worker->Print(S("Ontvangen Producten"), 1);
    Settle();
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(Row(S("ONTVNG"), { S("001"), S("    41"), S("     5") }, { 5, 7, 8 }), S("01-04-26|N|1"));
    EXPECT_EQ(Row(S("BEDRF"), { S("001") }, { 34 }).trimmed(), S("6"));
    EXPECT_EQ(int(m_main.subWindowList().size()), windows);
    EXPECT_EQ(worker->LinesBrowse(), nullptr);

    // Nothing changed: the print key neither asks nor writes again.
    worker->Print(S("Ontvangen Producten"), 1);
    Settle();
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);

    // A field that does not pass stops the print key there.
    worker->EnterField(8);
    worker->ActiveEditor()->setText(S("7"));
    worker->Print(S("Ontvangen Producten"), 1);
    Settle();
    EXPECT_EQ(worker->CurrentField(), 8);
    EXPECT_EQ(Questions(), 2);
    worker->ActiveEditor()->setText(S("1"));

    // Enter through to the last field saves and opens the lines right below
    // the receipt number's row, the whole header in view above them.
    worker->EnterField(3);
    Type(worker, S("5"));
    ASSERT_EQ(worker->CurrentField(), 5);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    Type(worker, QString());
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);
    TAlgTbl *lines = worker->LinesBrowse();
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(worker->RglTbl.data(), nullptr);
    QWidget *numberRow = worker->ValueLabel(3);
    ASSERT_NE(numberRow, nullptr);
    const int rowBottom = numberRow->mapTo(m_main.viewport(), QPoint(0, numberRow->height())).y();
    EXPECT_GE(worker->RglTbl->FrameGeometry().top(), rowBottom);
    EXPECT_LT(worker->RglTbl->FrameGeometry().top(), rowBottom + numberRow->height());
    worker->CloseLines();
}

TEST_F(GoodsReceiptWindowTest, BackInTheWindowTheDescriptionsFollowWhatChangedElsewhere)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, S("41")));
    ASSERT_TRUE(Accepted(worker, 8, S("1")));
    EXPECT_EQ(worker->GetFieldDescription(4), S("Kwekerij Zaad"));
    const bool modified = worker->Model().Modified();
    auto relations = Open(S("RELATIE"));
    ASSERT_TRUE(relations->FindKeyList({ S("     7") }));
    relations->Edit();
    relations->SetFieldText(3, S("Zaadhandel Jansen"));
    relations->Post();
    relations.reset();
    worker->FormActivate();
    EXPECT_EQ(worker->GetFieldDescription(4), S("Zaadhandel Jansen"));
    EXPECT_EQ(worker->GetFieldText(8).trimmed(), S("1"));
    EXPECT_EQ(worker->Model().Modified(), modified);
}

} // namespace
