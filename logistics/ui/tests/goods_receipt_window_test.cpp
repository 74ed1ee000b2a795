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

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

class GoodsReceiptWindowTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto bedrf = Open(u"BEDRF"_s);
        bedrf->SetIndexNr(0);
        bedrf->First();
        bedrf->Edit();
        bedrf->SetFieldText(33, u"41"_s);
        bedrf->SetFieldText(34, u"5"_s);
        bedrf->Post();
        bedrf.reset();
        Add(u"INSTEL"_s, { { 1, u"0"_s }, { 22, u"N"_s } });
        Add(u"RELATIE"_s, { { 1, u"     7"_s }, { 2, u"KWEEK"_s }, { 3, u"Kwekerij Zaad"_s }, { 32, u"J"_s } });
        Add(u"RELATIE"_s, { { 1, u"     8"_s }, { 2, u"ANDER"_s }, { 3, u"Andere leverancier"_s } });
        Add(u"PROD"_s, { { 1, u"      1"_s }, { 3, u"Potgrond"_s }, { 26, u"      20"_s }, { 27, u"       5"_s } });
        // Order 41 of supplier 7 with one line.
        TStrList header;
        header.Put(purchase_order_fields::kCompany, u"001"_s);
        header.Put(purchase_order_fields::kSupplier, u"     7"_s);
        PrepareNewPurchaseOrder(header, WorkingDate, u"JAN"_s);
        header.Put(6, u"Voorjaar"_s);
        TPurchaseOrderLines lines(nullptr, 0, kPurchaseLinesEntry, header);
        TPurchaseLineRow row;
        row.product = u"      1"_s;
        row.description = u"Potgrond"_s;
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
            &m_main, &m_main, 0, 0, TableIdONTVNG, 0, u"Ontvangen Producten"_s, QStringList(), 1, TOnChosen());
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
    EXPECT_FALSE(Accepted(worker, 4, u"99"_s));
    ASSERT_TRUE(Accepted(worker, 4, u"8"_s));
    EXPECT_EQ(worker->GetFieldDescription(4), u"Andere leverancier"_s);
    EXPECT_FALSE(Accepted(worker, 2, u"40"_s)); // no such order
    ASSERT_TRUE(Accepted(worker, 2, u"41"_s));
    // The order's supplier and year are taken over.
    EXPECT_EQ(worker->GetFieldText(4), u"     7"_s);
    EXPECT_EQ(worker->GetFieldText(9).trimmed(), m_year.trimmed());
    EXPECT_EQ(worker->GetFieldDescription(2), u"- Voorjaar"_s);
    EXPECT_FALSE(Accepted(worker, 8, u"2"_s));
    ASSERT_TRUE(Accepted(worker, 8, u"1"_s));
    EXPECT_EQ(worker->GetFieldDescription(8), u"Potgrond"_s);
    // A blank number proposes the counter's next one without taking it.
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    EXPECT_EQ(worker->GetFieldText(3), u"     5"_s);
    EXPECT_EQ(worker->GetFieldDescription(3), u"(nieuwe ontvangst)"_s);
    EXPECT_EQ(worker->GetFieldText(7), u"J"_s);
    EXPECT_EQ(Row(u"BEDRF"_s, { u"001"_s }, { 34 }).trimmed(), u"5"_s);
    EXPECT_FALSE(Accepted(worker, 3, u"abc"_s));
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    ASSERT_TRUE(Accepted(worker, 5, QString()));
    EXPECT_EQ(worker->GetFieldText(5), DateToText(8, QDateToDateTime(ProgramToday())));

    // The lines open on the written receipt, in receipt mode.
    worker->Model().SetModified(false);
    ASSERT_TRUE(worker->CreateLinesWindow(1));
    Settle();
    EXPECT_EQ(Row(u"ONTVNG"_s, { u"001"_s, u"    41"_s, u"     5"_s }, { 4, 6, 7, 8 }),
        u"7|001    41|N|1"_s);
    EXPECT_EQ(Row(u"BEDRF"_s, { u"001"_s }, { 34 }).trimmed(), u"6"_s);
    EXPECT_EQ(worker->GetFieldText(7), u"N"_s);
    TAlgTbl *lines = worker->LinesBrowse();
    ASSERT_NE(lines, nullptr);
    auto *receipt = dynamic_cast<TBstrTbl *>(lines);
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->Lines().Kind(), kPurchaseLinesReceipt);
    EXPECT_TRUE(receipt->HeaderLeft().startsWith(u"Ink.order: 41, Ontvangst: 5"_s));
    worker->CloseLines();

    // The next new receipt proposes the number after it; the stored one
    // loads again, keeping the line typed.
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    EXPECT_EQ(worker->GetFieldText(3), u"     6"_s);
    ASSERT_TRUE(Accepted(worker, 3, u"5"_s));
    EXPECT_EQ(worker->GetFieldText(7), u"N"_s);
    EXPECT_TRUE(worker->GetFieldDescription(3).isEmpty());

    // A receipt is not deleted through this window.
    EXPECT_FALSE(worker->MayDelete());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().join(u"|"_s).contains(u"Een ontvangst kan niet verwijderd worden"_s));
}

TEST_F(GoodsReceiptWindowTest, ACounterAnotherWorkstationHoldsRefusesTheWriteWithAMessage)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(Accepted(worker, 2, u"41"_s));
    ASSERT_TRUE(Accepted(worker, 8, u"1"_s));
    ASSERT_TRUE(Accepted(worker, 3, QString()));
    ASSERT_TRUE(Accepted(worker, 5, QString()));
    // The company record with the counter, held elsewhere.
    auto other = Open(u"BEDRF"_s);
    other->SetIndexNr(0);
    other->First();
    other->Edit();
    bool opened = true;
    EXPECT_NO_THROW(opened = worker->CreateLinesWindow(1));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_interaction->Get().MessageTexts().join(u"|"_s).contains(u"Gegevens konden niet bewaard worden"_s));
    EXPECT_EQ(Row(u"BEDRF"_s, { u"001"_s }, { 34 }).trimmed(), u"5"_s);
    EXPECT_EQ(worker->GetFieldText(7), u"J"_s) << "still a new receipt";
    other->Cancel();
    other.reset();
    ASSERT_TRUE(worker->CreateLinesWindow(1));
    Settle();
    EXPECT_EQ(Row(u"ONTVNG"_s, { u"001"_s, u"    41"_s, u"     5"_s }, { 7 }), u"N"_s);
    worker->CloseLines();
}

TEST_F(GoodsReceiptWindowTest, ALineWithoutOrderIsRefused)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    EXPECT_FALSE(Accepted(worker, 8, u"1"_s));
    EXPECT_FALSE(Accepted(worker, 8, QString()));
}

TEST_F(GoodsReceiptWindowTest, TheGrowerTypesAReceiptThePrintKeyStoresItOnlyWhenAgreedAndTheLinesOpenBelowIt)
{
    TOntvMut *worker = OpenWindow();
    ASSERT_NE(worker, nullptr);
    ASSERT_EQ(worker->CurrentField(), 4);
    Type(worker, QString()); // no supplier: the order brings it
    ASSERT_EQ(worker->CurrentField(), 2);
    Type(worker, u"41"_s);
    ASSERT_EQ(worker->CurrentField(), 8);
    EXPECT_EQ(worker->GetFieldText(4), u"     7"_s);
    Type(worker, u"1"_s);
    ASSERT_EQ(worker->CurrentField(), 3);
    Type(worker, QString());
    EXPECT_EQ(worker->GetFieldText(3), u"     5"_s);
    ASSERT_EQ(worker->CurrentField(), 5);
    worker->ActiveEditor()->setText(u"01-04-26"_s);

    // The print key asks before it stores; No keeps everything unwritten.
    m_interaction->Get().AddAnswers({ kChoiceSecond });
    worker->Print(u"Ontvangen Producten"_s, 1);
    Settle();
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(worker->CurrentField(), 5);
    EXPECT_EQ(Row(u"ONTVNG"_s, { u"001"_s, u"    41"_s, u"     5"_s }, { 7 }), u"<none>"_s);
    EXPECT_EQ(Row(u"BEDRF"_s, { u"001"_s }, { 34 }).trimmed(), u"5"_s);
    EXPECT_EQ(worker->GetFieldText(7), u"J"_s);

    // Yes stores it under the number it takes; no window comes of it.
    const int windows = int(m_main.subWindowList().size());
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    worker->Print(u"Ontvangen Producten"_s, 1);
    Settle();
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(Row(u"ONTVNG"_s, { u"001"_s, u"    41"_s, u"     5"_s }, { 5, 7, 8 }), u"01-04-26|N|1"_s);
    EXPECT_EQ(Row(u"BEDRF"_s, { u"001"_s }, { 34 }).trimmed(), u"6"_s);
    EXPECT_EQ(int(m_main.subWindowList().size()), windows);
    EXPECT_EQ(worker->LinesBrowse(), nullptr);

    // Nothing changed: the print key neither asks nor writes again.
    worker->Print(u"Ontvangen Producten"_s, 1);
    Settle();
    EXPECT_EQ(Questions(), 2);
    EXPECT_EQ(m_interaction->Get().UnansweredQuestions(), 0);

    // A field that does not pass stops the print key there.
    worker->EnterField(8);
    worker->ActiveEditor()->setText(u"7"_s);
    worker->Print(u"Ontvangen Producten"_s, 1);
    Settle();
    EXPECT_EQ(worker->CurrentField(), 8);
    EXPECT_EQ(Questions(), 2);
    worker->ActiveEditor()->setText(u"1"_s);

    // Enter through to the last field saves and opens the lines right below
    // the receipt number's row, the whole header in view above them.
    worker->EnterField(3);
    Type(worker, u"5"_s);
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
    ASSERT_TRUE(Accepted(worker, 2, u"41"_s));
    ASSERT_TRUE(Accepted(worker, 8, u"1"_s));
    EXPECT_EQ(worker->GetFieldDescription(4), u"Kwekerij Zaad"_s);
    const bool modified = worker->Model().Modified();
    auto relations = Open(u"RELATIE"_s);
    ASSERT_TRUE(relations->FindKeyList({ u"     7"_s }));
    relations->Edit();
    relations->SetFieldText(3, u"Zaadhandel Jansen"_s);
    relations->Post();
    relations.reset();
    worker->FormActivate();
    EXPECT_EQ(worker->GetFieldDescription(4), u"Zaadhandel Jansen"_s);
    EXPECT_EQ(worker->GetFieldText(8).trimmed(), u"1"_s);
    EXPECT_EQ(worker->Model().Modified(), modified);
}

} // namespace
