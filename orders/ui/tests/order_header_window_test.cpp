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

using namespace Qt::StringLiterals;

namespace {

// Each test runs against a small data directory with one company, buyers 100 and 200 and consignor
// 300. Open builds the header window, and Enter and FillNewOrder drive its worker through the same
// field exits a user would cause. Stored then reads the order table directly, so a test can tell
// what was saved from what the window shows. The actions outside the header (lines, prints,
// searches) run through the shared OrderWindowHooks, which tests replace with lambdas that record
// the call. The hooks and the hand-held mode are global, so they are put back after each test.
class OrderWindowTest : public order_window_test::WindowTest {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a called function only leaves that function. The wrapper makes
        // SetUp stop as well, before the Add calls need tables that were not opened.
        ASSERT_NO_FATAL_FAILURE(OpenDataDirectory(true));
        // With blank hooks a test sees what the window does without a bound action, until it
        // assigns one itself.
        OrderWindowHooks() = TOrderWindowHooks();

        Add(u"INSTEL"_s, {});
        Add(u"PAKKET"_s, {});
        // Field 10 holds the order counter. The first new order is expected to get 41 from it, at
        // the same width of six positions.
        Add(u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 10, u"    41"_s }, { 14, u"EUR"_s } });
        Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 21, u"J"_s } });
        // The relation below refers to these two choice rows by their second field: KLK in its
        // field 28 and 001 in its field 46. The first field is padded to eight positions, as in
        // "KARTYPE ".
        Add(u"KEUZE"_s, { { 1, u"VERKWZFH"_s }, { 2, u"KLK"_s }, { 3, u"Klok"_s } });
        Add(u"KEUZE"_s, { { 1, u"KARTYPE "_s }, { 2, u"001"_s }, { 3, u"Stapelwagen"_s } });
        // KLK in field 28 is the value that must turn up in field 14 of a new order once this
        // buyer has been entered.
        Add(u"RELATIE"_s, { { 1, u"   100"_s }, { 2, u"JANSEN"_s }, { 3, u"Jansen Bloemen"_s }, { 17, u"FH    N"_s },
                              { 20, u"  1234"_s }, { 28, u"KLK"_s }, { 46, u"001"_s }, { 18, u"KP "_s } });
        Add(u"RELATIE"_s, { { 1, u"   200"_s }, { 2, u"PIET"_s }, { 3, u"Piet Planten"_s }, { 18, u"ZKP"_s } });
        // This relation is there to be left out: a search for a buyer must pass it over, although
        // its number lies above the two buyers.
        Add(u"RELATIE"_s, { { 1, u"   300"_s }, { 2, u"AANV"_s }, { 3, u"Aanvoerder"_s }, { 18, u"ZAV"_s } });
        m_main.resize(1200, 900);
        m_main.show();
    }
    void TearDown() override
    {
        // Windows such as the quick search are direct children of the main area without being
        // subwindows, so closeAllSubWindows does not reach them. isWindow spares the area's own
        // inner widgets. findChildren returns a list of its own, which is why deleting inside the
        // loop does not disturb it.
        for (QWidget *child : m_main.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                delete child;
            }
        }
        m_main.closeAllSubWindows();
        Settle();
        // Most hooks capture locals of a test by reference. One left behind would use variables
        // that are gone when a later test sets it off.
        OrderWindowHooks() = TOrderWindowHooks();
        // Put back here and not in the test that sets it, so it also happens when an assertion
        // ends that test early.
        GetGlobalsQZT().HandHeldMode = false;
        CloseDataDirectory();
    }
    // The company, the number and field 39 are filled in after the caller's fields are copied, so
    // a caller cannot change them. The number is right-aligned to six positions: "7" is stored as
    // "     7".
    void StoreOrder(const QString &number, const std::map<int, QString> &fields)
    {
        std::map<int, QString> all = fields;
        all[1] = u"001"_s;
        all[2] = number.rightJustified(6, QLatin1Char(' '));
        all[39] = u"N"_s;
        Add(u"ORDER"_s, all);
    }
    QString Stored(const QString &number, int field)
    {
        auto orders = plonix::testing::OpenDataTable(u"ORDER"_s);
        const QString key[2] = { u"001"_s, number.rightJustified(6, QLatin1Char(' ')) };
        // The number is compared again after the search, so a record with another number is never
        // taken for the order asked for.
        if (!orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }) || orders->GetFieldPadded(2) != key[1]) {
            return u"<none>"_s;
        }
        return orders->GetFieldPadded(field);
    }
    // The tests use mode 0 without a key for a window that starts blank, and mode 1 with company
    // and number for one existing order. A missing key becomes a list with one empty string. The
    // result is null when no window was made, and the worker must not be used after its window has
    // gone.
    TOrdkMut *Open(int openMode, quint16 kind, const QStringList &key = QStringList())
    {
        m_window = OpenWorkerWindow<TOrdkMut>(&m_main, &m_main, 0, 0, TableIdORDER, openMode, u"Aanvoerbrieven"_s,
            key.isEmpty() ? QStringList { QString() } : key, kind, TOnChosen());
        return m_window ? static_cast<TOrdkMut *>(m_window->Werker) : nullptr;
    }
    // Types the value into the field and presses Enter the way the window's
    // rules see it.
    void Enter(TOrdkMut &worker, int field, const QString &text)
    {
        worker.EnterField(field);
        worker.SetFieldText(field, text);
        // FieldExit runs the rules of the field and answers with a position in the entry order,
        // not a field number. That is why it goes through FieldAt below; an answer that is no
        // position leaves the worker in the field just typed.
        const int next = worker.FieldExit(field, 1);
        if (worker.Model().IsPosition(next)) {
            worker.EnterField(worker.Model().FieldAt(next));
        }
    }
    // A complete new order for buyer 100 with a clock sales method.
    void FillNewOrder(TOrdkMut &worker)
    {
        // A blank number asks for a new order, and leaving the field takes the number from the
        // counter.
        Enter(worker, 2, QString());
        Enter(worker, 4, u"100"_s);
        // Set without a field exit, as no rule is needed for it here. Field 14 is not set at all:
        // the exit of the buyer field has to bring it from the relation.
        worker.SetFieldText(35, u"001"_s);
    }
    TScriptedInteraction &Shown() { return m_interaction->Get(); }
    // A closed window may be hidden first and deleted later, so either state counts as gone.
    bool WindowLives() const { return !m_window.isNull() && m_window->isVisible(); }

    // A button may close and delete the window during a test. The QPointer then turns null, where
    // a plain pointer would dangle.
    QPointer<TAlgChldVen> m_window;
};

TEST_F(OrderWindowTest, ANewOrderIsStoredUnderTheCounterNumberAndBewaarStaysInTheHeader)
{
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    int linesOpened = 0;
    // Stands in for the lines window. It checks the header at the moment of the call, and the
    // counter shows whether the call came at all.
    OrderWindowHooks().openLines = [&](TOrdkMut &, const TStrList &header, int mode) {
        ++linesOpened;
        EXPECT_EQ(header.Get(2), u"    41"_s);
        EXPECT_EQ(mode, 1);
        return true;
    };
    FillNewOrder(*worker);
    // The number and the sales method are in the window before anything has been saved.
    EXPECT_EQ(worker->GetFieldText(2), u"    41"_s);
    EXPECT_EQ(worker->GetFieldText(14), u"KLK"_s);
    worker->SaveButtonClick();
    EXPECT_EQ(Stored(u"41"_s, 4), u"   100"_s);
    EXPECT_EQ(Stored(u"41"_s, 39), u"N"_s);
    EXPECT_EQ(linesOpened, 0); // "Bewaar" only stores
    EXPECT_TRUE(WindowLives());
    EXPECT_FALSE(worker->Model().Modified());
    // A save from the keyboard goes on to the lines; a changed header is
    // stored first, without a question.
    worker->SetFieldText(15, u"Nieuwe referentie"_s);
    // SetFieldText does not mark the header as modified, so the test does that itself. Without the
    // mark there would be no change for Save to store.
    worker->Model().SetModified(true);
    worker->Save();
    EXPECT_EQ(Stored(u"41"_s, 15).trimmed(), u"Nieuwe referentie"_s);
    EXPECT_EQ(linesOpened, 1);
    // An empty list of questions shows that the changed header was stored without asking the user.
    EXPECT_TRUE(Shown().ShownOf(TShownItem::What::Question).empty());
    // The stored order keeps its number: no second order.
    EXPECT_EQ(Stored(u"42"_s, 2), u"<none>"_s);
}

TEST_F(OrderWindowTest, AnIncompleteOrderIsNotStoredAndTheLinesSayTheyAreNotThereYet)
{
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    Enter(*worker, 2, QString());
    worker->SaveButtonClick(); // no buyer, no sales method
    EXPECT_EQ(Stored(u"41"_s, 2), u"<none>"_s);
    // A click on a later field stops at the first required field still
    // blank (the sales method); the order number can always be reached.
    worker->EnterField(13);
    worker->FieldClick(35);
    EXPECT_EQ(worker->CurrentField(), 14);
    ASSERT_NE(worker->ValueLabel(2), nullptr);
    worker->ValueLabel(2)->OnMouseDown(2);
    EXPECT_EQ(worker->CurrentField(), 2);
    FillNewOrder(*worker);
    // No openLines hook is bound here. The complete header is stored all the same, then the
    // message appears and the window stays.
    worker->OpenLines(1);
    EXPECT_EQ(Stored(u"41"_s, 4), u"   100"_s); // stored before the lines
    EXPECT_TRUE(Shown().MessageTexts().contains(QString::fromUtf8(kLinesNotAvailable)));
    EXPECT_TRUE(WindowLives());
}

TEST_F(OrderWindowTest, InAWindowOfOneOrderTheButtonsDoTheirActionBeforeClosing)
{
    // Field 21, the delivery date, is left out on purpose: the EKT part at the end needs it blank.
    StoreOrder(u"7"_s, { { 4, u"   100"_s }, { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 35, u"001"_s } });
    // Without the docket print in this build: said so, the window stays.
    TOrdkMut *worker = Open(1, 3, { u"001"_s, u"7"_s });
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->GetFieldText(4), u"   100"_s);
    ASSERT_NE(worker->Button(TOrdkMut::kDeliveryDocket), nullptr);
    worker->RunButton(TOrdkMut::kDeliveryDocket);
    Settle();
    EXPECT_TRUE(WindowLives());
    EXPECT_TRUE(Shown().MessageTexts().contains(u"Het afdrukken van de afleverbon"_s + QString::fromUtf8(kActionNotAvailable)));

    // With it: printed, then closed.
    QStringList done;
    OrderWindowHooks().printDeliveryDocket = [&](TOrdkMut &, const TStrList &header, int mode) {
        done.append(u"afleverbon %1 %2"_s.arg(header.Get(2).trimmed()).arg(mode));
        return true;
    };
    OrderWindowHooks().createEktMessage = [&](TOrdkMut &, const TStrList &header, int) {
        done.append(u"EKT "_s + header.Get(18));
        return true;
    };
    // This hook returns true just like the docket hook, yet the window must stay open. Whether it
    // closes depends on the button and not only on the result of the hook.
    OrderWindowHooks().openCartLoading = [&](TOrdkMut &, const TStrList &, int mode) {
        done.append(u"belading %1"_s.arg(mode));
        return true;
    };
    worker->RunButton(TOrdkMut::kCartLoading);
    Settle();
    EXPECT_TRUE(WindowLives()); // the cart loading keeps the window
    worker->RunButton(TOrdkMut::kDeliveryDocket);
    Settle();
    EXPECT_FALSE(WindowLives());
    // The list also proves the order of the calls. "afleverbon 7 10" is order 7 printed with mode
    // 10, and the cart loading before it got mode 1.
    EXPECT_EQ(done, (QStringList { u"belading 1"_s, u"afleverbon 7 10"_s }));

    // "EKT" gives a blank delivery date today's date first.
    worker = Open(1, 3, { u"001"_s, u"7"_s });
    // The first worker went with its window, so the same order is opened again for the next
    // button.
    ASSERT_NE(worker, nullptr);
    worker->RunButton(TOrdkMut::kEkt);
    Settle();
    EXPECT_FALSE(WindowLives());
    // Today's date is seen in two places and two formats: entry 18 of the header list has the form
    // of TodayText(1), field 21 of the stored order that of TodayText(3). The date is therefore
    // saved and not just shown.
    EXPECT_EQ(done.last(), u"EKT "_s + TodayText(1));
    EXPECT_EQ(Stored(u"7"_s, 21), TodayText(3));
}

TEST_F(OrderWindowTest, AFailingPrintIsLoggedNotSwallowed)
{
    StoreOrder(u"8"_s, { { 4, u"   100"_s }, { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 35, u"001"_s } });
    // The return type has to be written out, because a body that only throws would make this a
    // lambda returning void, which does not fit a hook that returns bool.
    OrderWindowHooks().printDeliveryDocket = [](TOrdkMut &, const TStrList &, int) -> bool {
        throw std::runtime_error("printer weg");
    };
    TOrdkMut *worker = Open(1, 3, { u"001"_s, u"8"_s });
    ASSERT_NE(worker, nullptr);
    worker->RunButton(TOrdkMut::kDeliveryDocket);
    Settle();
    // A print that throws counts as not done, so the window does not close behind it.
    EXPECT_TRUE(WindowLives());
    bool logged = false;
    const TStrList &lines = TheMessageLogger->Lines();
    // The log can hold other messages too, so every line is searched and one hit is enough.
    for (int n = 0; n < lines.Count(); ++n) {
        logged = logged || lines.Get(n).contains(u"printer weg"_s);
    }
    EXPECT_TRUE(logged);
}

TEST_F(OrderWindowTest, KindFourOpensTheLinesAtOnce)
{
    StoreOrder(u"9"_s, { { 4, u"   100"_s }, { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 35, u"001"_s } });
    int mode = 0;
    // The hook must be in place before Open, because with kind 4 the lines are opened while the
    // window is being made. The mode starts at 0, so the 1 checked below can only come from this
    // call.
    OrderWindowHooks().openLines = [&](TOrdkMut &, const TStrList &, int m) {
        mode = m;
        return true;
    };
    TOrdkMut *worker = Open(1, 4, { u"001"_s, u"9"_s });
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(worker->MaySave());
}

TEST_F(OrderWindowTest, ClosingTheLinesOnTwoTripsBlanksTheHeaderTrip)
{
    StoreOrder(u"10"_s, { { 4, u"   100"_s }, { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 35, u"001"_s }, { 71, u"  1"_s } });
    Add(u"ORDREG"_s, { { 1, u"001    10"_s }, { 3, u"  1"_s }, { 65, u"  1"_s } });
    Add(u"ORDREG"_s, { { 1, u"001    10"_s }, { 3, u"  2"_s }, { 65, u"  2"_s } });
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    // Typing the number of an existing order in a blank window loads that order, as the trip
    // checked on the next line shows.
    Enter(*worker, 2, u"10"_s);
    ASSERT_EQ(worker->GetFieldText(71), u"  1"_s);
    // Called directly, as if the lines window had just closed. With lines on trips 1 and 2 no
    // single trip fits the header any more, so field 71 becomes blank.
    worker->LinesClosed(nullptr, worker->HeaderList(), 1);
    EXPECT_EQ(worker->GetFieldText(71).trimmed(), QString());
    // The blank trip is so far only in the window. The modified mark is what gets it stored later.
    EXPECT_TRUE(worker->Model().Modified());
}

TEST_F(OrderWindowTest, TheHandHeldLayoutHasOneColumnAndShortCaptions)
{
    // Must be set before Open, because the layout is chosen when the window is built.
    GetGlobalsQZT().HandHeldMode = true;
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->Model().Tabs().empty());
    EXPECT_TRUE(worker->Model().IsPosition(worker->Model().PositionOf(64)));
    // Field 72 is not in this layout, so its position is not a valid one. Field 64, checked above,
    // still is.
    EXPECT_FALSE(worker->Model().IsPosition(worker->Model().PositionOf(72)));
    ASSERT_NE(worker->Button(TOrdkMut::kDeliveryDocket), nullptr);
    EXPECT_EQ(worker->Button(TOrdkMut::kDeliveryDocket)->text(), u"Afl.b. Afdr."_s);
    EXPECT_EQ(worker->Button(TOrdkMut::kInvoice), nullptr); // package switch 8 is off
}

TEST_F(OrderWindowTest, TheQuickSearchHandsBackTheChosenBuyerOrNothing)
{
    auto pakket = plonix::testing::OpenDataTable(u"PAKKET"_s);
    // Field 51 switches the quick search on. It is posted and the table released before the window
    // opens, so that its rules find the new value.
    pakket->EditWithRetry(2000);
    pakket->SetFieldText(51, u"J"_s);
    pakket->Post();
    pakket.reset();
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->Rules().Switches().quickSearch);
    Enter(*worker, 2, QString());
    worker->EnterField(4);
    worker->SetFieldText(4, u"200"_s);
    // Read back instead of compared with the typed "200", since the field may hold the text in
    // another form.
    const QString before = worker->GetFieldText(4);
    ASSERT_TRUE(worker->FieldSearch(4, 2));
    // The form deletes itself when it closes, and the QPointer lets the test see that.
    QPointer<TzfrmRelatie> form = worker->QuickSearch();
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->CurrentNumber(), u"   200"_s); // by number, buyers only
    // Escape: the field stays as it was.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent handles the key before it returns and does not take ownership, so the event can
    // live on the stack.
    QApplication::sendEvent(form->edtSearch, &escape);
    Settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(worker->GetFieldText(4), before);
    EXPECT_FALSE(worker->Model().Modified());
    // Enter takes the relation; the consignor is never offered as buyer.
    worker->SetFieldText(4, u"250"_s);
    ASSERT_TRUE(worker->FieldSearch(4, 2));
    form = worker->QuickSearch();
    ASSERT_FALSE(form.isNull());
    // There is no relation 250, and 300 is not offered, so the highlight lands on 200, the last
    // buyer.
    EXPECT_EQ(form->CurrentNumber(), u"   200"_s);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &up);
    // The list is in order of number, so one step up from 200 is 100.
    EXPECT_EQ(form->CurrentNumber(), u"   100"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &enter);
    Settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(worker->GetFieldText(4), u"   100"_s);
    EXPECT_EQ(worker->GetFieldDescription(4), u"Jansen Bloemen"_s);
}

} // namespace

namespace {

TEST_F(OrderWindowTest, InsertInTheQuickSearchOpensTheRelationAndKeepsSearching)
{
    // Insert opens the relation window through the class bindings, so they must exist before the
    // key is sent. They are shared, and are cleared at the end of the test.
    BindRelationWindowClasses();
    // The form is used here without an order window. The main area is its parent, so TearDown
    // still finds it if the test leaves it open.
    QPointer<TzfrmRelatie> form = new TzfrmRelatie(&m_main, {}, nullptr, 4);
    form->ShowAt(QPoint(10, 10));
    form->SelectSearchKey(quick_search::kNumber);
    form->SetSearchText(u"100"_s);
    EXPECT_EQ(form->CurrentNumber(), u"   100"_s);
    EXPECT_EQ(form->edtSearch->text(), u"100"_s);
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &insert);
    Settle();
    bool relationShown = false;
    // The relation window is found by the class of its worker, and its name field proves that it
    // opened on the highlighted relation.
    for (QMdiSubWindow *sub : m_main.subWindowList()) {
        if (auto *child = qobject_cast<TAlgChldVen *>(sub->widget())) {
            if (auto *relation = dynamic_cast<TRelMut *>(child->Werker)) {
                relationShown = relation->GetFieldText(3).trimmed() == u"Jansen Bloemen"_s;
            }
        }
    }
    EXPECT_TRUE(relationShown);
    EXPECT_FALSE(form.isNull()); // a double click or Insert edits, it does not choose
    // Backspace does not move the highlight ("20" alone would find 100);
    // typing on searches again.
    form->edtSearch->setText(u"200"_s);
    ASSERT_EQ(form->CurrentNumber(), u"   200"_s);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(form->edtSearch, &backspace);
    form->edtSearch->setText(u"20"_s);
    // Whatever the key did to the text itself, it is "20" by now, and the highlight must still be
    // on 200.
    EXPECT_EQ(form->CurrentNumber(), u"   200"_s);
    form->edtSearch->setText(u"30"_s);
    EXPECT_EQ(form->CurrentNumber(), u"   100"_s);
    ClearEditClassBindings();
}

} // namespace

namespace {

// The order search with the lines of the highlighted order belongs to the
// logistics windows: the window hands it the search its field asked for.
TEST_F(OrderWindowTest, TheOrderSearchWithLinesGoesToTheBoundSearch)
{
    StoreOrder(u"7"_s, { { 4, u"   100"_s } });
    TOrdkMut *worker = Open(0, 3);
    ASSERT_NE(worker, nullptr);
    QStringList asked;
    OrderWindowHooks().openOrderSearchWithLines
        = [&](TOrdkMut &, const TOrderSearch &search, QPoint, int tag, int indexNr) {
              // The whole request becomes one string, so a single comparison covers the table, the
              // tag, the filter and the index. "ORDER 2 82 J001 index" means tag 2 and field 82
              // filtered on J001. Of the index only its presence is checked, not its number.
              asked << u"%1 %2 %3 %4 %5"_s
                           .arg(search.tableId == TableIdORDER ? u"ORDER"_s : u"?"_s)
                           .arg(tag)
                           .arg(search.filterField)
                           .arg(search.filterValue.trimmed())
                           .arg(indexNr > 0 ? u"index"_s : u"none"_s);
              return true;
          };
    worker->EnterField(2);
    EXPECT_TRUE(worker->FieldSearch(2, order_header::kSearchName));
    EXPECT_EQ(asked, QStringList { u"ORDER 2 82 J001 index"_s });
    // Without the logistics windows the plain search opens.
    OrderWindowHooks().openOrderSearchWithLines = {};
    EXPECT_TRUE(worker->FieldSearch(2, order_header::kSearchName));
    // The count is still 1: the second search succeeded without reaching the hook's list.
    EXPECT_EQ(asked.size(), 1);
}

} // namespace

namespace {

// The invoice action starts the invoice print of the window's order once;
// the number it hands back goes into field 27 only while the window shows
// that order, and a print that numbered nothing leaves the field alone.
TEST_F(OrderWindowTest, TheInvoiceActionPrintsTheOrderAndShowsItsNumber)
{
    // Order 7 already has number 12, so a field that was left alone can be told from one that was
    // overwritten.
    StoreOrder(u"7"_s, { { 4, u"   100"_s }, { 27, u"00000012"_s } });
    StoreOrder(u"8"_s, { { 4, u"   100"_s } });
    struct Case {
        const char *number; // what the print hands back
        const char *shownOrder; // the order the window shows when it ends
        const char *field27;
    };
    // In the first case 57 replaces 12. In the second a blank result leaves 12 standing. In the
    // third the window has moved on to order 8, so 58 must not appear there.
    for (const Case &c : { Case { "00000057", "7", "00000057" }, Case { "        ", "7", "00000012" },
             Case { "00000058", "8", "" } }) {
        TOrdkMut *worker = Open(1, 3, { u"001"_s, u"7"_s });
        ASSERT_NE(worker, nullptr);
        ASSERT_EQ(worker->GetFieldText(27).trimmed(), u"00000012"_s);
        ASSERT_TRUE(StartOrderHeaderInvoice(*worker, worker->HeaderList()));
        // Looks the print windows up afresh on each call. One that is already closing is not
        // counted, although it may still be a child of the main area.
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
        // Acts as if the user went to another order while the print was still running.
        if (QString::fromLatin1(c.shownOrder) != u"7"_s) {
            worker->SetFieldText(2, u"     8"_s);
            worker->SetFieldText(27, QString());
        }
        // The result must be set before the window is deleted, because the end of the print is the
        // moment at which the number goes back to the header.
        dynamic_cast<TFactDruk *>(window->Werker)->SetDoneText(QString::fromUtf8(c.number));
        delete window;
        Settle();
        EXPECT_EQ(worker->GetFieldText(27).trimmed(), QString::fromUtf8(c.field27)) << c.number;
        m_window->close();
        Settle();
    }
}

} // namespace
