// The order header window and the relation quick search offscreen, on a
// data directory made from the default dictionary.

#include "orders/ui/tests/window_test_support.h"
#include "orders/ui/order_header_window.h"
#include "orders/ui/invoice_documents.h"
#include "orders/ui/order_header_invoice.h"
#include "orders/ui/relation_quick_search_window.h"

#include "core/app_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/settings_file.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "testing/data_directory.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_class_registry.h"
#include "masters/ui/relation_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

class OrderWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(true));
        OrderWindowHooks() = TOrderWindowHooks();

        Add(S("INSTEL"), {});
        Add(S("PAKKET"), {});
        Add(S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij De Tuin") }, { 10, S("    41") }, { 14, S("EUR") } });
        Add(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 21, S("J") } });
        Add(S("KEUZE"), { { 1, S("VERKWZFH") }, { 2, S("KLK") }, { 3, S("Klok") } });
        Add(S("KEUZE"), { { 1, S("KARTYPE ") }, { 2, S("001") }, { 3, S("Stapelwagen") } });
        Add(S("RELATIE"), { { 1, S("   100") }, { 2, S("JANSEN") }, { 3, S("Jansen Bloemen") }, { 17, S("FH    N") },
                              { 20, S("  1234") }, { 28, S("KLK") }, { 46, S("001") }, { 18, S("KP ") } });
        Add(S("RELATIE"), { { 1, S("   200") }, { 2, S("PIET") }, { 3, S("Piet Planten") }, { 18, S("ZKP") } });
        Add(S("RELATIE"), { { 1, S("   300") }, { 2, S("AANV") }, { 3, S("Aanvoerder") }, { 18, S("ZAV") } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        OrderWindowHooks() = TOrderWindowHooks();
        GetGlobalsQZT().HandHeldMode = false;
        CloseDataDirectory();
    }
    void StoreOrder(const QString &number, const std::map<int, QString> &fields)
    {
        std::map<int, QString> all = fields;
        all[1] = S("001");
        all[2] = number.rightJustified(6, QLatin1Char(' '));
        all[39] = S("N");
        Add(S("ORDER"), all);
    }
    QString Stored(const QString &number, int field)
    {
        auto orders = plonix::testing::OpenDataTable(S("ORDER"));
        const QString key[2] = { S("001"), number.rightJustified(6, QLatin1Char(' ')) };
        if (!orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }) || orders->GetFieldPadded(2) != key[1]) {
            return S("<none>");
        }
        return orders->GetFieldPadded(field);
    }
    TOrdkMut *Open(int openMode, quint16 kind, const QStringList &key = QStringList())
    {
        m_window = OpenWorkerWindow<TOrdkMut>(&m_main, &m_main, 0, 0, TableIdORDER, openMode, S("Aanvoerbrieven"),
            key.isEmpty() ? QStringList { QString() } : key, kind, TOnChosen());
        return m_window ? static_cast<TOrdkMut *>(m_window->Werker) : nullptr;
    }
    // Types the value into the field and presses Enter the way the window's
    // rules see it.
    void Enter(TOrdkMut &worker, int field, const QString &text)
    {
        worker.EnterField(field);
        worker.SetFieldText(field, text);
        const int next = worker.FieldExit(field, 1);
        if (worker.Model().IsPosition(next)) {
            worker.EnterField(worker.Model().FieldAt(next));
        }
    }
    // A complete new order for buyer 100 with a clock sales method.
    void FillNewOrder(TOrdkMut &worker)
    {
        Enter(worker, 2, QString());
        Enter(worker, 4, S("100"));
        worker.SetFieldText(35, S("001"));
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    bool WindowLives() const { return !m_window.isNull() && m_window->isVisible(); }

    QPointer<TAlgChldVen> m_window;
};

TEST_F(OrderWindowTest, ANewOrderIsStoredUnderTheCounterNumberAndBewaarStaysInTheHeader)
{
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    int linesOpened = 0;
    OrderWindowHooks().openLines = [&](TOrdkMut &, const TStrList &header, int mode) {
        ++linesOpened;
        EXPECT_EQ(header.Get(2), S("    41"));
        EXPECT_EQ(mode, 1);
        return true;
    };
    FillNewOrder(*worker);
    EXPECT_EQ(worker->GetFieldText(2), S("    41"));
    EXPECT_EQ(worker->GetFieldText(14), S("KLK"));
    worker->SaveButtonClick();
    EXPECT_EQ(Stored(S("41"), 4), S("   100"));
    EXPECT_EQ(Stored(S("41"), 39), S("N"));
    EXPECT_EQ(linesOpened, 0); // "Bewaar" only stores
    EXPECT_TRUE(WindowLives());
    EXPECT_FALSE(worker->Model().Modified());
    // A save from the keyboard goes on to the lines; a changed header is
    // stored first, without a question.
    worker->SetFieldText(15, S("Nieuwe referentie"));
    worker->Model().SetModified(true);
    worker->Save();
    EXPECT_EQ(Stored(S("41"), 15).trimmed(), S("Nieuwe referentie"));
    EXPECT_EQ(linesOpened, 1);
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());
    // The stored order keeps its number: no second order.
    EXPECT_EQ(Stored(S("42"), 2), S("<none>"));
}

TEST_F(OrderWindowTest, AnIncompleteOrderIsNotStoredAndTheLinesSayTheyAreNotThereYet)
{
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    Enter(*worker, 2, QString());
    worker->SaveButtonClick(); // no buyer, no sales method
    EXPECT_EQ(Stored(S("41"), 2), S("<none>"));
    // A click on a later field stops at the first required field still
    // blank (the sales method); the order number can always be reached.
    worker->EnterField(13);
    worker->FieldClick(35);
    EXPECT_EQ(worker->CurrentField(), 14);
    ASSERT_NE(worker->ValueLabel(2), nullptr);
    worker->ValueLabel(2)->OnMouseDown(2);
    EXPECT_EQ(worker->CurrentField(), 2);
    FillNewOrder(*worker);
    worker->OpenLines(1);
    EXPECT_EQ(Stored(S("41"), 4), S("   100")); // stored before the lines
    EXPECT_TRUE(Shown().MessageTexts().contains(S(kLinesNotAvailable)));
    EXPECT_TRUE(WindowLives());
}

TEST_F(OrderWindowTest, InAWindowOfOneOrderTheButtonsDoTheirActionBeforeClosing)
{
    StoreOrder(S("7"), { { 4, S("   100") }, { 13, S("FH    N") }, { 14, S("KLK") }, { 35, S("001") } });
    // Without the docket print in this build: said so, the window stays.
    TOrdkMut *worker = Open(1, 3, { S("001"), S("7") });
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(4), S("   100"));
    ASSERT_NE(worker->Button(TOrdkMut::kDeliveryDocket), nullptr);
    worker->RunButton(TOrdkMut::kDeliveryDocket);
    Settle();
    EXPECT_TRUE(WindowLives());
    EXPECT_TRUE(Shown().MessageTexts().contains(S("Het afdrukken van de afleverbon") + S(kActionNotAvailable)));

    // With it: printed, then closed.
    QStringList done;
    OrderWindowHooks().printDeliveryDocket = [&](TOrdkMut &, const TStrList &header, int mode) {
        done.append(S("afleverbon %1 %2").arg(header.Get(2).trimmed()).arg(mode));
        return true;
    };
    OrderWindowHooks().createEktMessage = [&](TOrdkMut &, const TStrList &header, int) {
        done.append(S("EKT ") + header.Get(18));
        return true;
    };
    OrderWindowHooks().openCartLoading = [&](TOrdkMut &, const TStrList &, int mode) {
        done.append(S("belading %1").arg(mode));
        return true;
    };
    worker->RunButton(TOrdkMut::kCartLoading);
    Settle();
    EXPECT_TRUE(WindowLives()); // the cart loading keeps the window
    worker->RunButton(TOrdkMut::kDeliveryDocket);
    Settle();
    EXPECT_FALSE(WindowLives());
    EXPECT_EQ(done, (QStringList { S("belading 1"), S("afleverbon 7 10") }));

    // "EKT" gives a blank delivery date today's date first.
    worker = Open(1, 3, { S("001"), S("7") });
    ASSERT_NE(worker, nullptr);
    worker->RunButton(TOrdkMut::kEkt);
    Settle();
    EXPECT_FALSE(WindowLives());
    EXPECT_EQ(done.last(), S("EKT ") + TodayText(1));
    EXPECT_EQ(Stored(S("7"), 21), TodayText(3));
}

TEST_F(OrderWindowTest, AFailingPrintIsLoggedNotSwallowed)
{
    StoreOrder(S("8"), { { 4, S("   100") }, { 13, S("FH    N") }, { 14, S("KLK") }, { 35, S("001") } });
    OrderWindowHooks().printDeliveryDocket = [](TOrdkMut &, const TStrList &, int) -> bool {
        throw std::runtime_error("printer weg");
    };
    TOrdkMut *worker = Open(1, 3, { S("001"), S("8") });
    ASSERT_NE(worker, nullptr);
    worker->RunButton(TOrdkMut::kDeliveryDocket);
    Settle();
    EXPECT_TRUE(WindowLives());
    bool logged = false;
    const TStrList &lines = TheMessageLogger->Lines();
    for (int n = 0; n < lines.Count(); ++n) {
        logged = logged || lines.Get(n).contains(S("printer weg"));
    }
    EXPECT_TRUE(logged);
}

TEST_F(OrderWindowTest, KindFourOpensTheLinesAtOnce)
{
    StoreOrder(S("9"), { { 4, S("   100") }, { 13, S("FH    N") }, { 14, S("KLK") }, { 35, S("001") } });
    int mode = 0;
    OrderWindowHooks().openLines = [&](TOrdkMut &, const TStrList &, int m) {
        mode = m;
        return true;
    };
    TOrdkMut *worker = Open(1, 4, { S("001"), S("9") });
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(worker->MaySave());
}

TEST_F(OrderWindowTest, ClosingTheLinesOnTwoTripsBlanksTheHeaderTrip)
{
    StoreOrder(S("10"), { { 4, S("   100") }, { 13, S("FH    N") }, { 14, S("KLK") }, { 35, S("001") }, { 71, S("  1") } });
    Add(S("ORDREG"), { { 1, S("001    10") }, { 3, S("  1") }, { 65, S("  1") } });
    Add(S("ORDREG"), { { 1, S("001    10") }, { 3, S("  2") }, { 65, S("  2") } });
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    Enter(*worker, 2, S("10"));
    ASSERT_EQ(worker->GetFieldText(71), S("  1"));
    worker->LinesClosed(nullptr, worker->HeaderList(), 1);
    EXPECT_EQ(worker->GetFieldText(71).trimmed(), QString());
    EXPECT_TRUE(worker->Model().Modified());
}

TEST_F(OrderWindowTest, TheHandHeldLayoutHasOneColumnAndShortCaptions)
{
    GetGlobalsQZT().HandHeldMode = true;
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->Model().Tabs().empty());
    EXPECT_TRUE(worker->Model().IsPosition(worker->Model().PositionOf(64)));
    EXPECT_FALSE(worker->Model().IsPosition(worker->Model().PositionOf(72)));
    ASSERT_NE(worker->Button(TOrdkMut::kDeliveryDocket), nullptr);
    EXPECT_EQ(worker->Button(TOrdkMut::kDeliveryDocket)->text(), S("Afl.b. Afdr."));
    EXPECT_EQ(worker->Button(TOrdkMut::kInvoice), nullptr); // package switch 8 is off
}

TEST_F(OrderWindowTest, TheQuickSearchHandsBackTheChosenBuyerOrNothing)
{
    auto pakket = plonix::testing::OpenDataTable(S("PAKKET"));
    pakket->EditWithRetry(2000);
    pakket->SetFieldText(51, S("J"));
    pakket->Post();
    pakket.reset();
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->Rules().Switches().quickSearch);
    Enter(*worker, 2, QString());
    worker->EnterField(4);
    worker->SetFieldText(4, S("200"));
    const QString before = worker->GetFieldText(4);
    ASSERT_TRUE(worker->FieldSearch(4, 2));
    QPointer<TzfrmRelatie> form = worker->QuickSearch();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->CurrentNumber(), S("   200")); // by number, buyers only
    // Escape: the field stays as it was.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &escape);
    Settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(worker->GetFieldText(4), before);
    EXPECT_FALSE(worker->Model().Modified());
    // Enter takes the relation; the consignor is never offered as buyer.
    worker->SetFieldText(4, S("250"));
    ASSERT_TRUE(worker->FieldSearch(4, 2));
    form = worker->QuickSearch();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->CurrentNumber(), S("   200"));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &up);
    EXPECT_EQ(form->CurrentNumber(), S("   100"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &enter);
    Settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(worker->GetFieldText(4), S("   100"));
    EXPECT_EQ(worker->GetFieldDescription(4), S("Jansen Bloemen"));
}

} // namespace

namespace {

TEST_F(OrderWindowTest, InsertInTheQuickSearchOpensTheRelationAndKeepsSearching)
{
    BindRelationWindowClasses();
    QPointer<TzfrmRelatie> form = new TzfrmRelatie(&m_main, {}, nullptr, 4);
    form->ShowAt(QPoint(10, 10));
    form->SelectSearchKey(quick_search::kNumber);
    form->SetSearchText(S("100"));
    EXPECT_EQ(form->CurrentNumber(), S("   100"));
    EXPECT_EQ(form->edtSearch->text(), S("100"));
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &insert);
    Settle();
    bool relationShown = false;
    for (QMdiSubWindow *sub : m_main.subWindowList()) {
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget())) {
            if (auto *relation = dynamic_cast<TRelMut *>(child->Werker)) {
                relationShown = relation->GetFieldText(3).trimmed() == S("Jansen Bloemen");
            }
        }
    }
    EXPECT_TRUE(relationShown);
    EXPECT_FALSE(form.isNull()); // a double click or Insert edits, it does not choose
    // Backspace does not move the highlight ("20" alone would find 100);
    // typing on searches again.
    form->edtSearch->setText(S("200"));
    ASSERT_EQ(form->CurrentNumber(), S("   200"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &backspace);
    form->edtSearch->setText(S("20"));
    EXPECT_EQ(form->CurrentNumber(), S("   200"));
    form->edtSearch->setText(S("30"));
    EXPECT_EQ(form->CurrentNumber(), S("   100"));
    ClearEditClassBindings();
}

} // namespace

namespace {

// The order search with the lines of the highlighted order belongs to the
// logistics windows: the window hands it the search its field asked for.
TEST_F(OrderWindowTest, TheOrderSearchWithLinesGoesToTheBoundSearch)
{
    StoreOrder(S("7"), { { 4, S("   100") } });
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    QStringList asked;
    OrderWindowHooks().openOrderSearchWithLines
        = [&](TOrdkMut &, const TOrderSearch &search, QPoint, int tag, int indexNr) {
              asked << S("%1 %2 %3 %4 %5")
                           .arg(search.tableId == TableIdORDER ? S("ORDER") : S("?"))
                           .arg(tag)
                           .arg(search.filterField)
                           .arg(search.filterValue.trimmed())
                           .arg(indexNr > 0 ? S("index") : S("none"));
              return true;
          };
    worker->EnterField(2);
    EXPECT_TRUE(worker->FieldSearch(2, order_header::kSearchName));
    EXPECT_EQ(asked, QStringList { S("ORDER 2 82 J001 index") });
    // Without the logistics windows the plain search opens.
    OrderWindowHooks().openOrderSearchWithLines = {};
    EXPECT_TRUE(worker->FieldSearch(2, order_header::kSearchName));
    EXPECT_EQ(asked.size(), 1);
}

} // namespace

namespace {

// The invoice action starts the invoice print of the window's order once;
// the number it hands back goes into field 27 only while the window shows
// that order, and a print that numbered nothing leaves the field alone.
TEST_F(OrderWindowTest, TheInvoiceActionPrintsTheOrderAndShowsItsNumber)
{
    StoreOrder(S("7"), { { 4, S("   100") }, { 27, S("00000012") } });
    StoreOrder(S("8"), { { 4, S("   100") } });
    struct Case {
        const char *number; // what the print hands back
        const char *shownOrder; // the order the window shows when it ends
        const char *field27;
    };
    for (const Case &c : { Case { "00000057", "7", "00000057" }, Case { "        ", "7", "00000012" },
             Case { "00000058", "8", "" } }) {
        TOrdkMut *worker = Open(1, 3, { S("001"), S("7") });
        ASSERT_NE(worker, nullptr);
        ASSERT_EQ(worker->GetFieldText(27).trimmed(), S("00000012"));
        ASSERT_TRUE(StartOrderHeaderInvoice(*worker, worker->HeaderList()));
        auto jobs = [&] {
            std::vector<TAlgChldVen *> found;
            for (auto *window : m_main.findChildren<TAlgChldVen *>()) {
                if (dynamic_cast<TFactDruk *>(window->Werker) != nullptr && !window->IsClosing()) {
                    found.push_back(window);
                }
            }
            return found;
        };
        ASSERT_EQ(jobs().size(), 1u) << c.number;
        // A second press while it lives brings the same print forward.
        ASSERT_TRUE(StartOrderHeaderInvoice(*worker, worker->HeaderList()));
        ASSERT_EQ(jobs().size(), 1u) << c.number;
        TAlgChldVen *window = jobs().front();
        if (QString::fromLatin1(c.shownOrder) != S("7")) {
            worker->SetFieldText(2, S("     8"));
            worker->SetFieldText(27, QString());
        }
        dynamic_cast<TFactDruk *>(window->Werker)->SetDoneText(S(c.number));
        delete window;
        Settle();
        EXPECT_EQ(worker->GetFieldText(27).trimmed(), S(c.field27)) << c.number;
        m_window->close();
        Settle();
    }
}

} // namespace
