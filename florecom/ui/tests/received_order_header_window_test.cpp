// The header window of the received FlorEcom orders, offscreen, on orders
// the real intake stored: it opens with the order search and a chosen order
// brings its lines; the state and countdown at a fixed clock; the field
// rules; the question before an answered order; "&Verwerken" running the
// FlorEcom pass through the main window's hook and booking the stock once;
// "&Afdrukken" printing the order to PDF, read back with pdftotext; package
// option 62.

#include "florecom/ui/received_order_header_window.h"

#include "core/globals_qzt.h"
#include "core/settings_file.h"
#include "core/tables/locks_counters.h"
#include "edi/florecom_order_queries.h"
#include "florecom/received_order_lines.h"

#include "edi/cycle/tests/cycle_test_support.h"
#include "florecom/received_order_header.h"
#include "florecom/order_response.h"
#include "florecom/order_conversion.h"
#include "florecom/ui/received_order_lines_window.h"
#include "orders/ui/received_order_print.h"
#include "products/product_installation.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_worker.h"
#include "testing/edifact_counts.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace edi_cycle_test;
using namespace fe_header;

namespace {

const char kHeaderWindowCompanyEan[] = "8712345000008";
const char kHeaderWindowBuyerEan[] = "8711111000001";

// Builds one complete interchange with an order of two lines, "Roos rood" with quantity 10 and
// "Roos wit" with quantity 4, both with 50 per package. Number and reference are parameters, so
// that several orders can differ in nothing else.
QByteArray OrderMessage(const char *orderNumber, const char *reference)
{
    const QByteArray parties = QByteArray("NAD+BY+") + kHeaderWindowBuyerEan + ":160:9'NAD+SE+" + kHeaderWindowCompanyEan + ":160:9'";
    return testing_edifact::WithSegmentCounts(QByteArray("UNB+UNOA:2+") + kHeaderWindowBuyerEan + ":14+" + kHeaderWindowCompanyEan + ":14+260310:1130+" + reference +
           "'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+" + orderNumber +
           ":1+9'DTM+137:202603101015:203'"
           "LIN+1++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:10:003'PRI+INV:0.45::14'"
           "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'" +
           parties +
           "LIN+2++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos wit'QTY+21:4:003'PRI+INV:0.45::14'"
           "PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'" +
           parties + "UNS+S'UNT+30+1'UNZ+1+" + reference + "'");
}

// Every test starts with two stored orders of one buyer, ORD77 and ORD78. Tests address them by
// their place in record order, 0 and 1, and never by number.
class ReceivedOrderHeaderWindowTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        InstallFlorecomProductLookups();
        SetField(u"BEDRF"_s, 30, QString::fromUtf8(kHeaderWindowCompanyEan));
        Add(u"RELATIE"_s, {{1, u"    10"_s}, {3, u"Bloemenhandel Jansen"_s}, {22, QString::fromUtf8(kHeaderWindowBuyerEan)}});
        Add(u"RELATIE"_s, {{1, u"    20"_s}, {3, u"Kwekerij De Test"_s}, {22, QString::fromUtf8(kHeaderWindowCompanyEan)}});
        // Field 27 is the stock that the processing books from. It starts at 1000, and one of the
        // tests counts down from there.
        Add(u"PROD"_s, {{1, u"    100"_s}, {2, u"   123"_s}, {3, u"Roos Avalanche"_s}, {27, u"1000"_s},
                        {38, u"J"_s}, {126, u"A100"_s}});
        Add(u"VBNPROD"_s, {{1, u"   123"_s}, {3, u"Rosa"_s}});
        Add(u"FUST"_s, {{1, u"565"_s}, {2, u"Emmer"_s}});
        // Each order arrives as a file of its own with its own interchange reference, and one pass
        // then takes in both.
        for (const auto &[name, reference] : {std::pair{"ORD77", "ICH1"}, std::pair{"ORD78", "ICH2"}}) {
            Touch(m_receive + QString::fromLatin1(name) + u".edi"_s, m_now, OrderMessage(name, reference));
        }
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
        // Stops at once when an order was not stored, with the processing log as the reason, since
        // all that follows relies on two records.
        ASSERT_EQ(Fields(u"FEORD"_s, 2).size(), 2) << ProcessingLog().toStdString();
    }

    // The hand-held mode and the processing hook are shared by the whole process. They are reset
    // here and not at the end of a test, because a failed ASSERT leaves the test early.
    void TearDown() override
    {
        GetGlobalsQZT().HandHeldMode = false;
        FeOrderProcessingHook() = {};
        for (QWidget *window : m_main.findChildren<TAlgChldVen *>())
            delete window;
        Settle();
        CycleTest::TearDown();
    }

    // Sends the deferred deletes explicitly, because processEvents outside a running event loop
    // leaves them waiting. Repeated, as one round can post events for the next.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Sets a field of stored order n (0-based, in record order).
    void SetOrderField(int n, int field, const QString &text)
    {
        // The table is opened for this one change and closed on return, so the write does not
        // depend on any window being open. n has to be lower than the number of stored orders.
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        orders->First();
        for (int i = 0; i < n; ++i)
            orders->Next();
        orders->SetFieldAndPost(field, text);
    }

    TFEOrdkMut &OpenWindow()
    {
        m_window = OpenWorkerWindow<TFEOrdkMut>(&m_main, &m_main, 0, 0, int(TableIdFEORD), 0,
                                                u"Verkoop - FlorEcom-orders"_s, QStringList(), quint16(3),
                                                TOnChosen());
        EXPECT_NE(m_window, nullptr);
        auto &window = *static_cast<TFEOrdkMut *>(m_window->Werker);
        // Set before any order is chosen, so the countdown never sees the real time. The function
        // reads m_clock at each call, so a test moves time by assigning to that member.
        window.SetClock([this] { return m_clock; });
        Settle();
        return window;
    }

    // Order n chosen in the order search.
    void Choose(TFEOrdkMut &window, int n)
    {
        // Stands in for the search window: the table is placed on the wanted record and handed
        // over together with the order's identification, as a choice in the list would do.
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        orders->First();
        for (int i = 0; i < n; ++i)
            orders->Next();
        window.ReceiveChoice(nullptr, orders.get(), kOrderId, orders->GetFieldPadded(kOrderId), QString());
        Settle();
    }

    // Gives null when no lines window is attached, which the tests also use to see that it was
    // closed.
    static TFEOrdrTbl *Lines(TFEOrdkMut &window)
    {
        return window.RglTbl ? dynamic_cast<TFEOrdrTbl *>(window.RglTbl->Werker) : nullptr;
    }

    static QString PdfText(const QString &file)
    {
        // Writes the text to standard output by way of "-". A pdftotext that cannot be started
        // makes waitForFinished return false, so this shows up as a failure of its own and not
        // just as missing text.
        QProcess process;
        process.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
        EXPECT_TRUE(process.waitForFinished(10000));
        // The layout option fills the lines with spaces. simplified brings each run of white space
        // back to one space, so expected texts can be written plainly.
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    }

    QMdiArea m_main;
    TAlgChldVen *m_window = nullptr;
    QDateTime m_clock{QDate(2026, 3, 10), QTime(14, 0)};
};

TEST_F(ReceivedOrderHeaderWindowTest, ItOpensWithTheOrderSearchAndAChosenOrderBringsItsLines)
{
    // Flagging the first order as a test order gives its identification the description that is
    // checked after it is chosen.
    SetOrderField(0, kTestOrder, u"J"_s);
    TFEOrdkMut &window = OpenWindow();
    ASSERT_TRUE(window.IsOwnHelper(window.Helper)) << "the company's orders are offered at once";
    EXPECT_NE(dynamic_cast<TRcdFZkr *>(window.Helper->Werker), nullptr);
    EXPECT_EQ(window.PromptLabel(kOrderId)->text().startsWith(u"Afzender - Order ID"_s), true);
    EXPECT_FALSE(window.ProcessButton()->isHidden());
    EXPECT_EQ(window.ProcessButton()->text(), u"&Verwerken"_s);
    EXPECT_EQ(window.PrintButton()->text(), u"&Afdrukken"_s);
    EXPECT_EQ(window.LinesButton()->text(), u"&Regels"_s);
    // The buttons are compared by position: process, lines, print, from left to right.
    EXPECT_LT(window.ProcessButton()->x(), window.LinesButton()->x());
    EXPECT_LT(window.LinesButton()->x(), window.PrintButton()->x());

    Choose(window, 0);
    EXPECT_EQ(window.GetFieldText(kOrderId).trimmed(), Fields(u"FEORD"_s, 2).value(0));
    EXPECT_EQ(window.GetFieldDescription(kOrderId), u"Dit is een test-order"_s);
    EXPECT_EQ(window.GetFieldDescription(kSender), u"Bloemenhandel Jansen"_s);
    TFEOrdrTbl *lines = Lines(window);
    ASSERT_NE(lines, nullptr) << "a loaded order opens its lines";
    // Both lines of the message are expected.
    EXPECT_EQ(lines->Model().Count(), 2);

    // Another order takes the lines window over.
    Choose(window, 1);
    // Fetched again and not reused, because the window behind the earlier pointer can have been
    // replaced by the second choice.
    lines = Lines(window);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->KeyValues().Get(kOrderId), window.GetFieldText(kOrderId));
    // One lines window in the whole main area: the second order may not leave that of the first
    // behind.
    EXPECT_EQ(m_main.findChildren<TFEOrdrTbl *>().size(), 1u);
}

TEST_F(ReceivedOrderHeaderWindowTest, TheCountdownAfterLoadingAndOnLeavingTheReactionTime)
{
    // Five minutes ahead today; the order came in at 23:45 the day before
    // for the second, which is to be answered by 00:15.
    SetOrderField(0, kReactionDate, u"10-03-2026"_s);
    SetOrderField(0, kReactionTime, u"14:05"_s);
    SetOrderField(0, kOrderTime, u"09:00:00"_s);
    SetOrderField(1, kReactionDate, u"10-03-2026"_s);
    SetOrderField(1, kReactionTime, u"00:15"_s);
    SetOrderField(1, kOrderTime, u"23:45:00"_s);
    TFEOrdkMut &window = OpenWindow();
    Choose(window, 0);
    // The clock stands at 14:00 and the answer is due at 14:05.
    EXPECT_EQ(window.GetFieldDescription(kReactionTime), u"Nog 5 minuten"_s);
    // Back to 13:53, which is twelve minutes before 14:05. No order is loaded in between, so the
    // new text has to come from leaving the field.
    m_clock = m_clock.addSecs(-7 * 60);
    EXPECT_EQ(window.FieldExit(kReactionTime, 1), window.Model().PositionOf(16)) << "three positions on";
    // Leaving the field words the countdown differently from loading the order, and pads the
    // number.
    EXPECT_EQ(window.GetFieldDescription(kReactionTime), u"Nog   12 minu(u)t(en)"_s);

    // Ten to midnight against a reaction time of 00:15 with the same date. A plain difference
    // would call the order 23 hours and 35 minutes late. The order time of 23:45 lies after the
    // reaction time, and the window is expected to show the next day.
    m_clock = QDateTime(QDate(2026, 3, 10), QTime(23, 50));
    Choose(window, 1);
    EXPECT_EQ(window.GetFieldDescription(kReactionTime), u"Volgende dag"_s) << "not late at once";
}

TEST_F(ReceivedOrderHeaderWindowTest, FieldRulesAndTheQuestionBeforeAnAnsweredOrder)
{
    TFEOrdkMut &window = OpenWindow();
    Choose(window, 0);
    const QString shown = window.GetFieldText(kOrderId);

    window.SetFieldText(kHandled, u"X"_s);
    // FieldExit returns the position to go to next. Getting the field's own position back means
    // that the value is refused and the cursor stays.
    EXPECT_EQ(window.FieldExit(kHandled, 1), window.Model().PositionOf(kHandled));
    window.SetFieldText(kHandled, u"U"_s);
    EXPECT_EQ(window.FieldExit(kHandled, 1), window.Model().PositionOf(kHandled) + 1);

    window.SetFieldText(kLineParties, u"J"_s);
    // With the parties given per line, the cursor jumps nine positions on from the buyer. With "N"
    // it goes to the next field, as checked below.
    EXPECT_EQ(window.FieldExit(kBuyer, 1), window.Model().PositionOf(kBuyer) + 9);
    window.SetFieldText(kLineParties, u"N"_s);
    EXPECT_EQ(window.FieldExit(kBuyer, 1), window.Model().PositionOf(kBuyer) + 1);

    // The carrier is a relation marked as one (field 33 "J"); the employee
    // is optional and moves two positions on.
    Add(u"RELATIE"_s, {{1, u"    30"_s}, {2, u"TRANSPORT"_s}, {3, u"Transport Vos"_s}, {33, u"J"_s}});
    // Relation 10 exists but is the buyer, without the mark in field 33. Being a known relation is
    // therefore not enough.
    window.SetFieldText(kCarrier, u"10"_s);
    EXPECT_EQ(window.FieldExit(kCarrier, 1), window.Model().PositionOf(kCarrier)) << "no carrier";
    window.SetFieldText(kCarrier, u"30"_s);
    EXPECT_EQ(window.FieldExit(kCarrier, 1), window.Model().PositionOf(kCarrier) + 1);
    // The description shows field 2 of the relation, "TRANSPORT", and not the longer name in field
    // 3.
    EXPECT_EQ(window.GetFieldDescription(kCarrier).trimmed(), u"TRANSPORT"_s);
    window.SetFieldText(kEmployee, QString());
    EXPECT_EQ(window.FieldExit(kEmployee, 1), window.Model().PositionOf(kEmployee) + 2);

    // The second order was answered: "Nee" keeps the first.
    SetOrderField(1, kResponseMade, u"J"_s);
    const QString other = Fields(u"FEORD"_s, 2).value(1);
    // Queued before the choice, because the question is asked inside it.
    m_interaction->Get().AddAnswers({kChoiceSecond});
    Choose(window, 1);
    bool asked = false;
    // Goes through all questions shown so far and looks for the one with both the right wording
    // and the right reason, so other questions do not disturb the check.
    for (const TShownItem &item : m_interaction->Get().ShownOf(TShownItem::What::Question))
        asked = asked || (item.question.question == u"Wilt u verder gaan ?"_s &&
                          item.question.lines.contains(u"Van deze Order is al een Response-bericht Gemaakt"_s));
    EXPECT_TRUE(asked);
    // After "Nee" the identification of the first order is still on screen.
    EXPECT_EQ(window.GetFieldText(kOrderId), shown);
    // "Ja" loads it, with its lines shown only.
    m_interaction->Get().AddAnswers({kChoiceFirst});
    Choose(window, 1);
    EXPECT_EQ(window.GetFieldText(kOrderId).trimmed(), other);
    ASSERT_NE(Lines(window), nullptr);
    // An answered order can be looked at, but its lines can no longer be changed.
    EXPECT_TRUE(Lines(window)->IsReadOnly());

    // Saving an answered order clears the window.
    window.Save();
    EXPECT_TRUE(window.GetFieldText(kOrderId).trimmed().isEmpty());
}

// A click on another field checks the current one first: a carrier that is
// none keeps the cursor from fields further on, but the order's
// identification can be clicked whatever the current field holds.
TEST_F(ReceivedOrderHeaderWindowTest, AClickOnTheOrderIsAlwaysTakenAndOthersWaitForARefusedField)
{
    TFEOrdkMut &window = OpenWindow();
    Choose(window, 0);
    window.FieldClick(kCarrier);
    ASSERT_EQ(window.CurrentField(), kCarrier);
    window.SetFieldText(kCarrier, u"10"_s); // a buyer, no carrier
    // Field 40 is just another field. What matters is that leaving the carrier comes first and
    // fails, so the click has no effect.
    window.FieldClick(40);
    EXPECT_EQ(window.CurrentField(), kCarrier) << "refused: the cursor stays";
    // Typed again, so that the field certainly holds a refused value at the moment the order is
    // clicked.
    window.SetFieldText(kCarrier, u"10"_s);
    window.FieldClick(kOrderId);
    EXPECT_EQ(window.CurrentField(), kOrderId);
}

TEST_F(ReceivedOrderHeaderWindowTest, ProcessingRunsThePassBooksTheStockOnceAndClears)
{
    int passes = 0;
    // Takes the place of the hook that the main window would install. It runs the real FlorEcom
    // pass and counts, so the test can tell a second pass from a second booking.
    FeOrderProcessingHook() = [&passes] {
        ++passes;
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        return processor.Run(kEdiPassFlorecom, counter, true);
    };
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(1);
        lines->First();
        lines->SetFieldAndPost(5, u"G"_s);
        lines->Next();
        lines->SetFieldAndPost(5, u"A"_s);
    }
    SetOrderField(0, kHandled, u"J"_s);
    TFEOrdkMut &window = OpenWindow();
    // The second round processes the same order again. The pass itself runs twice, and the booking
    // must not.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Choose(window, 0);
        window.ProcessButtonClick();
        Settle();
        EXPECT_EQ(passes, run);
        EXPECT_TRUE(window.GetFieldText(kOrderId).trimmed().isEmpty()) << "the window is cleared";
        EXPECT_EQ(Lines(window), nullptr);
        EXPECT_EQ(Fields(u"PROD"_s, 27).value(0), u"500"_s) << "line 1 once, the rejected line never";
        // The mark on the order that its stock was booked is still there after the second round.
        EXPECT_EQ(Fields(u"FEORD"_s, kStockBooked).value(0), u"J"_s);
    }
}

// A header window that still shows the order as it was before another
// workstation processed it: saving a change of the remark writes the remark
// and leaves the stamps of the processing (30 response made, 31 converted,
// 38 exported) as they are, so the next processing neither answers nor
// converts the order again.
TEST_F(ReceivedOrderHeaderWindowTest, AStaleHeaderSaveKeepsTheStampsOfTheProcessing)
{
    const TEdiPassSteps steps = PassSteps();
    const QString supplier = SupplierEdiId;
    // The installers below change the pass steps for the whole process. The guard holds copies of
    // the old values and puts them back on every way out, a failed ASSERT included.
    const auto restore = qScopeGuard([steps, supplier] {
        PassSteps() = steps;
        SupplierEdiId = supplier;
    });
    InstallFeOrderResponseSteps();
    InstallFlorecomOrderConversion();
    SupplierEdiId = u"WQK"_s;
    {
        // The buyer's FlorEcom address, where the order response goes.
        auto relations = Open(u"RELATIE"_s);
        relations->SetIndexNr(0);
        relations->First();
        // The first relation in record order is the buyer, who was added first in SetUp.
        relations->SetFieldAndPost(23, u"orders@jansen.nl"_s);
    }
    {
        auto lines = Open(u"FEORDR"_s);
        lines->SetIndexNr(1);
        lines->First();
        lines->SetFieldAndPost(5, u"G"_s);
    }
    SetOrderField(0, kHandled, u"J"_s);
    // Counts the send folder and its processed subfolder together, so a file that moves from one
    // to the other is neither lost nor taken for a new response.
    const auto responses = [this] {
        QStringList files;
        for (const QString &folder : QStringList{m_send, m_send + u"Verwerkt/"_s})
            files << QDir(folder).entryList(QDir::Files);
        return files.size();
    };
    // Runs the pass directly, without the window and its hook, because it plays the part of
    // another workstation.
    const auto process = [] {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        return processor.Run(kEdiPassFlorecom, counter, true);
    };
    TFEOrdkMut &window = OpenWindow();
    Choose(window, 0);
    // The window has the order from before the processing. Without this "N" on screen the save
    // below would not be a stale one.
    ASSERT_EQ(window.GetFieldText(kResponseMade).trimmed(), u"N"_s);

    // The other workstation: the processing answers and converts the order,
    // the export marks it exported.
    process();
    ASSERT_EQ(Fields(u"FEORD"_s, kResponseMade).value(0), u"J"_s) << LoggedMessages().join(u'\n').toStdString();
    ASSERT_EQ(Fields(u"FEORD"_s, kConverted).value(0), u"J"_s) << LoggedMessages().join(u'\n').toStdString();
    // No export runs in this test, so its stamp is written by hand.
    SetOrderField(0, kExportFlag, u"J"_s);
    const int salesOrders = int(Fields(u"ORDER"_s, 2).size());
    const int sent = responses();
    // The counts are kept to compare with after the second pass. One sales order and at least one
    // response show that the first pass did its work, otherwise equal counts would prove nothing.
    ASSERT_EQ(salesOrders, 1);
    ASSERT_GE(sent, 1);

    // This workstation changes the remark and saves ("Bewaar").
    window.EnterField(kRemark);
    ASSERT_NE(window.ActiveEditor(), nullptr);
    // Real key presses in the editor, so the change reaches the window the way a user's typing
    // does and the save sees the remark as changed.
    QTest::keyClicks(window.ActiveEditor(), u"HAL 3"_s);
    m_interaction->Get().AddAnswers({kChoiceFirst});
    window.Save();
    Settle();
    // Opened anew after the save, so what is compared is the stored record and not what the window
    // still holds.
    auto orders = Open(u"FEORD"_s);
    orders->SetIndexNr(0);
    orders->First();
    // Compared over the full field width, so that leftovers of an older remark would be noticed.
    EXPECT_EQ(orders->GetFieldPadded(kRemark), u"HAL 3"_s.leftJustified(orders->FieldWidth(kRemark)));
    // The window still had "N" here when it saved. Writing back its whole record would undo this
    // stamp, and the next pass would answer the order a second time.
    EXPECT_EQ(orders->GetFieldPadded(kResponseMade), u"J"_s);
    EXPECT_EQ(orders->GetFieldPadded(kConverted), u"J"_s);
    EXPECT_EQ(orders->GetFieldPadded(kExportFlag), u"J"_s);
    EXPECT_TRUE(window.GetFieldText(kOrderId).trimmed().isEmpty()) << "an answered order is cleared after its save";

    // The next processing finds nothing to answer or convert.
    process();
    EXPECT_EQ(int(Fields(u"ORDER"_s, 2).size()), salesOrders);
    // Neither a second sales order nor another response file, although the order was saved from an
    // old copy in between.
    EXPECT_EQ(responses(), sent);
}

TEST_F(ReceivedOrderHeaderWindowTest, PrintingAnAnsweredOrderKeepsItAndPrintsItsLines)
{
    // Field 6 names the values and field 7 holds the layout. The first name, Oms, is field 8 of
    // the line and fills @1. The second, Aantal, is field 9 and fills @2. The part under REGELS is
    // printed for each order line.
    Add(u"FORMLR"_s, {{1, u"FLECORD"_s}, {2, u"ALG"_s},
                      {6, u"Oms=FEORDR,8\r\nAantal=FEORDR,9\r\n"_s},
                      {7, u"//KOP\r\nONTVANGEN ORDER\r\n//REGELS\r\nRegel @1\r\nAantal @2\r\n"_s}});
    SetOrderField(0, kResponseMade, u"J"_s);
    TFEOrdkMut &window = OpenWindow();
    // The order is marked as answered, so choosing it asks a question first, and "Ja" has to be
    // ready by then.
    m_interaction->Get().AddAnswers({kChoiceFirst});
    Choose(window, 0);
    ASSERT_FALSE(window.GetFieldText(kOrderId).trimmed().isEmpty());
    window.PrintButtonClick();
    Settle();
    EXPECT_FALSE(window.GetFieldText(kOrderId).trimmed().isEmpty()) << "printing does not clear";
    TOrderBonDruk *job = nullptr;
    // The print has no pointer of its own in the header window's interface as used here, so it is
    // found among the child windows by the type of its worker.
    for (TAlgChldVen *child : m_main.findChildren<TAlgChldVen *>())
        job = job != nullptr ? job : dynamic_cast<TOrderBonDruk *>(child->Werker);
    ASSERT_NE(job, nullptr);
    // A second click brings that print forward instead of a second one.
    window.PrintButtonClick();
    Settle();
    int prints = 0;
    for (TAlgChldVen *child : m_main.findChildren<TAlgChldVen *>())
        prints += dynamic_cast<TOrderBonDruk *>(child->Werker) != nullptr ? 1 : 0;
    EXPECT_EQ(prints, 1);
    const QString pdf = m_dir.Root() + u"/order.pdf"_s;
    // The file has to be set before the print is started, as that is where the output goes.
    job->SetPdfFile(pdf);
    job->DoeAfdruk(TOrderBonDruk::kAllToPdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(u"ONTVANGEN ORDER"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Regel Roos rood Aantal 10"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Regel Roos wit Aantal 4"_s)) << text.toStdString();
}

// Collects the labels of all tab bars inside the window, so a test does not need to know how many
// bars the layout uses.
QStringList TabTexts(TFEOrdkMut &window)
{
    QStringList texts;
    for (QTabBar *bar : window.Venster->findChildren<QTabBar *>())
        for (int i = 0; i < bar->count(); ++i)
            texts << bar->tabText(i);
    return texts;
}

TEST_F(ReceivedOrderHeaderWindowTest, TheHandHeldLayoutKeepsTheStatusAndOrderInfoOnTabs)
{
    // Set before the window is opened, because the layout is made up at that point. TearDown
    // switches it off again.
    GetGlobalsQZT().HandHeldMode = true;
    TFEOrdkMut &window = OpenWindow();
    EXPECT_EQ(TabTexts(window), (QStringList{u"Afzender"_s, u"Status"_s, u"Orderinfo"_s}));
    EXPECT_EQ(window.Model().MainAreaEnd(), 7);
    EXPECT_EQ(window.Model().FieldAt(2), kReactionTime);
    // The main area ends at position 7. A field beyond that is on one of the tabs, which is where
    // the status belongs on a small screen.
    EXPECT_GT(window.Model().PositionOf(kHandled), window.Model().MainAreaEnd());
    // Status and its all-lines flag share a row.
    ASSERT_NE(window.ValueLabel(kHandled), nullptr);
    EXPECT_EQ(window.ValueLabel(kHandled)->y(), window.ValueLabel(kAllAccepted)->y());
    // Equal height and a larger x together mean next to each other, with the flag to the right of
    // the status.
    EXPECT_GT(window.ValueLabel(kAllAccepted)->x(), window.ValueLabel(kHandled)->x());
}

TEST_F(ReceivedOrderHeaderWindowTest, WithOption62TheProcessingIsHiddenAndTheExportTabShown)
{
    const auto tabTexts = [](TFEOrdkMut &window) { return TabTexts(window); };
    {
        TFEOrdkMut &window = OpenWindow();
        // Without the option there is no export tab. The sender tab is checked as well, since an
        // empty list of tabs would satisfy the first check too.
        EXPECT_FALSE(tabTexts(window).contains(u"Export"_s));
        EXPECT_TRUE(tabTexts(window).contains(u"Afzender"_s));
        // The first window is removed completely before the option is changed, so the second one
        // is built with the option in force.
        delete m_window;
        Settle();
    }
    SetField(u"PAKKET"_s, 62, u"J"_s);
    TFEOrdkMut &window = OpenWindow();
    EXPECT_TRUE(window.ProcessButton()->isHidden());
    // The option hides the processing but leaves printing available.
    EXPECT_FALSE(window.PrintButton()->isHidden());
    EXPECT_TRUE(tabTexts(window).contains(u"Export"_s));
}

// Two orders of one buyer are reviewed at two workstations at once; one
// order is reviewed at one only.
TEST_F(ReceivedOrderHeaderWindowTest, TwoOrdersOfOneBuyerLockApart)
{
    TFEOrdkMut &window = OpenWindow();
    // Choosing the order is what makes this window hold it, and that is the lock the second
    // workstation runs into below.
    Choose(window, 0);
    ASSERT_NE(Lines(window), nullptr);
    QStringList keys;
    {
        auto orders = Open(u"FEORD"_s);
        orders->SetIndexNr(0);
        // The keys are built from the stored records with FeOrderKeyOf, so the test does not
        // repeat how such a key is put together.
        for (orders->First(); !orders->Eof(); orders->Next())
            keys << FeOrderKeyOf(*orders, orders->GetFieldPadded(1), orders->GetFieldPadded(2),
                                 orders->GetFieldPadded(17));
    }
    ASSERT_EQ(keys.size(), 2);
    // The last 13 characters are the same for both orders. A lock on that part alone would make
    // the second order unavailable as well.
    ASSERT_EQ(keys[0].right(13), keys[1].right(13)) << "one buyer";
    // A new lock identity plays the second workstation. With the window's own identity the test
    // could not show a conflict between two users.
    const int other = NewLockWindowId();
    // The first order is held by the window and is refused here, while the second, which nobody
    // has open, is granted on the next line.
    EXPECT_FALSE(LockTableItem(other, FeOrderLockItem(keys[0]), kLockAcquire, false));
    EXPECT_TRUE(LockTableItem(other, FeOrderLockItem(keys[1]), kLockAcquire, false));
    // Gives back what the second identity obtained, so that no lock of it remains after the test.
    LockTableItem(other, QString(), kLockReleaseAll, false);
}

} // namespace
