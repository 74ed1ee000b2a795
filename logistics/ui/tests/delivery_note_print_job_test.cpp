// The delivery-note print job on a clock order of FloraHolland: printer runs
// into a PDF file read back with pdftotext, one number per letter, the
// stamps after "Zijn alle brieven goed afgedrukt?" and none after "Nee", a
// copy run that keeps its numbers, the template refusal, the print lock that
// another workstation holds, the stock question and the send list.

#include "logistics/delivery_note_print_job.h"
#include "logistics/exit_check.h"

#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "logistics/ui/delivery_note_print_job_window.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"
#include "core/tables/locks_counters.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/tests/order_test_support.h"
#include "printing/engine/output_stage.h"
#include "testing/required_tool.h"

#include <QFile>
#include <QPointer>
#include <QProcess>

using namespace orders_test;

namespace {

QString Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    return text;
}

class DeliveryNotePrintJobTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto companies = Open(S("BEDRF"));
        companies->Edit();
        companies->SetFieldText(23, S("4711")); // supplier number at FH
        companies->Post();
        Add(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") } });
        Add(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("001") }, { 4, S("N") } });
        Add(S("BRFTYPE"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 5, S("6") }, { 6, S("000100") }, { 12, S("TST") },
              { 17, S("AAACCC") }, { 21, S("   50") }, { 20, S("20991231") }, { 19, S("31-12-99") } });
        Add(S("FORMLR"),
            { { 1, S("AVBRF") }, { 2, S("TST") },
              { 6, Lines({ "Brief=PROGWAARDE,38", "Fust=PROGWAARDE,19" }) },
              { 7, Lines({ "//KOP", "Brief @1", "//REGELS", "Fust @2", "//SLOT", "Einde" }) } });
        Add(S("PROD"), { { 1, S("    101") }, { 2, S("  1234") }, { 4, S("P") } });
        m_pdf = m_dir.Root() + S("/brieven.pdf");
    }

    // A clock order of FH with one line per cart.
    void AddClockOrder(int number, int carts, const QString &templateMark = S("N"))
    {
        AddOrder(number,
                 { { 13, S("FH    N") }, { 14, S("KLK") }, { 19, S("15-12-26") }, { 35, S("001") },
                   { 68, templateMark } });
        for (int cart = 1; cart <= carts; ++cart) {
            AddLine(number, cart,
                    { { 6, S("101") }, { 10, S("0575") }, { 11, S("  10") }, { 12, S("10") }, { 34, S("12 ") },
                      { 35, S("N") }, { 36, S("A1") }, { 39, S("1") } });
            Add(S("KARBEL"),
                { { 1, OrderKey(S("001"), QString::number(number)) }, { 2, N(number, 6) }, { 3, N(cart, 3) },
                  { 4, N(cart, 3) }, { 5, N(cart, 6) }, { 7, S("10") }, { 8, S("5") }, { 11, S("001") } });
        }
    }

    std::unique_ptr<TAvbrfDruk> Job(int mode, QStringList orders, TAvbrfDrukServices services = {},
                                    const QStringList &cartFilter = {})
    {
        TStrList answers;
        auto job = std::make_unique<TAvbrfDruk>(nullptr, QString(), cartFilter, orders, mode, answers,
                                                S("Aanvoerbrieven"), std::move(services));
        job->SetPdfFile(m_pdf);
        return job;
    }

    static QString Key(int order) { return OrderKey(S("001"), QString::number(order)); }

    QString PdfText()
    {
        QProcess process;
        process.start(S("pdftotext"), { S("-layout"), m_pdf, S("-") });
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    }

    QString NextNumber() { return Open(S("BRFTYPE"))->GetFieldPadded(6); }

    // Field n of every record of a table, trimmed, in record order.
    QStringList Column(const QString &name, int n)
    {
        QStringList values;
        auto table = Open(name);
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            values << table->GetFieldText(n).trimmed();
        }
        return values;
    }

    QStringList Questions()
    {
        QStringList texts;
        for (const TShownItem &item : m_interaction->Get().ShownOf(TShownItem::What::Question)) {
            texts << item.question.question;
        }
        return texts;
    }

    QString m_pdf;
};

TEST(DeliveryNoteNumbersNeeded, CartsTimesOneAndAHalfHalvesToEven)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 6 }, { 5, 8 }, { 7, 10 } };
    for (const auto &[carts, needed] : cases) {
        EXPECT_EQ(DeliveryNoteNumbersNeeded(carts), needed) << carts;
    }
    EXPECT_EQ(DeliveryNotePrintLockItem(S("FH")), S("AVBRF:FH    "));
}

TEST_F(DeliveryNotePrintJobTest, PrinterRunTakesOneNumberPerLetterAndStampsAfterYes)
{
    AddClockOrder(7, 3);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    auto job = Job(avbrf_mode::kPrintNow, { Key(7) });
    ASSERT_TRUE(job->Start());

    EXPECT_EQ(Questions(), QStringList({ S("Zijn alle brieven goed afgedrukt?") }));
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(S("Brief 000100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Brief 000101")));
    EXPECT_TRUE(text.contains(S("Brief 000102")));
    EXPECT_FALSE(text.contains(S("Brief 000103")));
    EXPECT_EQ(NextNumber(), S("000103"));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100"), S("000101"), S("000102") }));
    EXPECT_EQ(Column(S("KARBEL"), 12), QStringList({ S("A"), S("A"), S("A") }));
    EXPECT_EQ(Column(S("ORDREG"), 29), QStringList({ S("000100"), S("000101"), S("000102") }));
    EXPECT_EQ(Column(S("ORDREG"), 45), QStringList({ S("A"), S("A"), S("A") }));
    EXPECT_EQ(Column(S("ORDREG"), 83), QStringList({ S("1"), S("1"), S("1") }));
    EXPECT_EQ(Column(S("ORDER"), 40), QStringList({ S("A") }));

    // Printed carts are not printed again.
    m_interaction->Get().Clear();
    auto again = Job(avbrf_mode::kPrintNow, { Key(7) });
    QFile::remove(m_pdf);
    ASSERT_TRUE(again->Start());
    EXPECT_EQ(NextNumber(), S("000103"));
    EXPECT_TRUE(Questions().isEmpty());
}

// A run that prints nothing says why for each order; a run that prints a
// letter says nothing of that kind.
TEST_F(DeliveryNotePrintJobTest, RunWithoutLettersSaysWhyPerOrder)
{
    const auto lastMessage = [this] {
        const auto shown = m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow);
        return shown.empty() ? QStringList() : QStringList{ shown.back().text } + shown.back().details;
    };
    AddClockOrder(7, 1);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());
    EXPECT_FALSE(m_interaction->Get().MessageTexts().contains(S("Er zijn geen aanvoerbrieven afgedrukt.")));

    m_interaction->Get().Clear();
    QFile::remove(m_pdf);
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(lastMessage(), QStringList({ S("Er zijn geen aanvoerbrieven afgedrukt."),
                                           S("Order 7: alle karren zijn al afgedrukt.") }));

    // At a production location a line without cultivation location takes
    // no part (a line typed for a product without registration code).
    Add(S("BEDRFLOC"), { { 1, S("001") }, { 2, CurrentLocationCode }, { 10, S("J") } });
    AddClockOrder(9, 1);
    m_interaction->Get().Clear();
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(9) })->Start());
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(lastMessage(), QStringList({ S("Er zijn geen aanvoerbrieven afgedrukt."),
                                           S("Order 9: geen van de karren is nog af te drukken bij teeltlocatie ")
                                               + CurrentLocationCode.trimmed() + S(" van deze werkplek.") }));
}

TEST_F(DeliveryNotePrintJobTest, NoAtTheClosingQuestionStampsNothingButTheNumbersStayUsed)
{
    AddClockOrder(7, 2);
    m_interaction->Get().AddAnswers({ kChoiceSecond });
    auto job = Job(avbrf_mode::kPrintNow, { Key(7) });
    ASSERT_TRUE(job->Start());
    EXPECT_EQ(Questions(), QStringList({ S("Zijn alle brieven goed afgedrukt?") }));
    EXPECT_TRUE(PdfText().contains(S("Brief 000101")));
    EXPECT_EQ(NextNumber(), S("000102"));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S(""), S("") }));
    EXPECT_EQ(Column(S("KARBEL"), 12), QStringList({ S(""), S("") }));
    EXPECT_EQ(Column(S("ORDREG"), 45), QStringList({ S(""), S("") }));
    EXPECT_EQ(Column(S("ORDER"), 40), QStringList({ S("") }));
}

TEST_F(DeliveryNotePrintJobTest, CopyRunReprintsWithTheOwnNumbersTakesNoneAndDoesNotAsk)
{
    AddClockOrder(7, 2);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());
    ASSERT_EQ(NextNumber(), S("000102"));

    m_interaction->Get().Clear();
    QFile::remove(m_pdf);
    auto copy = Job(avbrf_mode::kMenu, { Key(7) });
    ASSERT_TRUE(copy->Start());
    ASSERT_TRUE(copy->ShowsOutputMenu());
    copy->DoeAfdruk(kAvbrfCopy);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(S("Brief 000100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Brief 000101")));
    EXPECT_EQ(NextNumber(), S("000102"));
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100"), S("000101") }));
}

TEST_F(DeliveryNotePrintJobTest, TemplateIsRefusedAndTheOtherOrderPrints)
{
    AddClockOrder(7, 1, S("J"));
    AddClockOrder(8, 1);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7), Key(8) })->Start());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(S("Van sjablonen kan geen aanvoerbrief worden afgedrukt.")));
    EXPECT_EQ(NextNumber(), S("000101"));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S(""), S("000100") }));
}

TEST_F(DeliveryNotePrintJobTest, PreviewTakesNoLockNoNumberAndStampsNothing)
{
    AddClockOrder(7, 2);
    int lockCalls = 0;
    TAvbrfDrukServices services;
    services.lock = [&](const QString &, int) { return ++lockCalls, true; };
    auto job = Job(avbrf_mode::kPreviewNow, { Key(7) }, services);
    ASSERT_TRUE(job->Start());
    EXPECT_EQ(lockCalls, 0);
    EXPECT_EQ(NextNumber(), S("000100"));
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 12), QStringList({ S(""), S("") }));
    EXPECT_TRUE(QFile::exists(job->ScriptFileName()));
}

TEST_F(DeliveryNotePrintJobTest, PrintLockHeldElsewhereIsRetriedForSixtySeconds)
{
    AddClockOrder(7, 1);
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockWorkstationItem(other, S("AVBRF:FH    "), kLockAcquire, false));
    qint64 now = 0;
    int waits = 0;
    TAvbrfDrukServices services;
    services.clockMs = [&] { return now; };
    services.wait = [&](double seconds) {
        now += qint64(seconds * 1000);
        ++waits;
    };
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) }, services)->Start());
    EXPECT_EQ(waits, 60);
    EXPECT_EQ(NextNumber(), S("000100"));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("") }));

    // Released while the job waits: it prints and lets the lock go.
    now = 0;
    waits = 0;
    services.wait = [&](double) {
        if (++waits == 3) {
            LockWorkstationItem(other, S("AVBRF:FH    "), kLockRelease, false);
        }
    };
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) }, services)->Start());
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100") }));
    EXPECT_TRUE(LockWorkstationItem(other, S("AVBRF:FH    "), kLockAcquire, false));
    LockWorkstationItem(other, S("AVBRF:FH    "), kLockRelease, false);
}

TEST_F(DeliveryNotePrintJobTest, ShortStockAsksAndAbortingPrintsNothing)
{
    AddClockOrder(7, 3);
    auto types = Open(S("BRFTYPE"));
    types->Edit();
    types->SetFieldText(21, S("    3")); // three carts need four numbers
    types->Post();
    types.reset();
    m_interaction->Get().AddAnswers({ kChoiceFirst }); // "Afdrukken afbreken"
    auto job = Job(avbrf_mode::kPrintNow, { Key(7) });
    ASSERT_TRUE(job->Start());
    EXPECT_EQ(Questions(), QStringList({ S("Wilt u TOCH doorgaan?") }));
    EXPECT_TRUE(job->Cancelled());
    EXPECT_EQ(NextNumber(), S("000100"));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S(""), S(""), S("") }));
}

TEST_F(DeliveryNotePrintJobTest, ExitCheckPrintOfOneCartStampsItAndTheLineOnlyWhenAllItsCartsAreScanned)
{
    AddOrder(7, { { 13, S("FH    N") }, { 14, S("KLK") }, { 19, S("15-12-26") }, { 35, S("001") } });
    AddLine(7, 1,
            { { 6, S("101") }, { 10, S("0575") }, { 11, S("  10") }, { 12, S("20") }, { 34, S("12 ") },
              { 35, S("N") }, { 36, S("A1") }, { 39, S("2") } });
    for (int cart = 1; cart <= 2; ++cart) {
        Add(S("KARBEL"),
            { { 1, Key(7) }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, N(cart, 3) }, { 5, N(cart, 6) }, { 7, S("10") },
              { 8, S("5") }, { 11, S("001") }, { 16, cart == 1 ? S("1") : S("") } });
    }
    TAvbrfVerzendInfoList sent;
    TAvbrfDrukServices services;
    services.send = [&](const TAvbrfVerzendInfoList &list, int) { sent = list; };

    ASSERT_TRUE(Job(avbrf_mode::kExitCheckPrint, { Key(7) }, services, { S("1") })->Start());
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100"), S("") }));
    EXPECT_EQ(Column(S("ORDREG"), 45), QStringList({ S("") })); // cart 2 is not scanned yet
    EXPECT_TRUE(sent.empty());

    auto carts = Open(S("KARBEL"));
    carts->SetIndexNr(0);
    carts->Last();
    carts->SetFieldAndPost(16, S("1"));
    carts.reset();
    ASSERT_TRUE(Job(avbrf_mode::kExitCheckPrint, { Key(7) }, services, { S("2") })->Start());
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100"), S("000101") }));
    EXPECT_EQ(Column(S("KARBEL"), 14), QStringList({ S("000100"), S("000100") }));
    // The line takes the letter of its first cart, and the letters go out.
    EXPECT_EQ(Column(S("ORDREG"), 45), QStringList({ S("A") }));
    EXPECT_EQ(Column(S("ORDREG"), 29), QStringList({ S("000100") }));
    EXPECT_EQ(sent.size(), 1u);
}

// The print server's own print of one queued cart: the letter of that cart
// reaches the printer (a PDF here) with the cart's number on it, the other
// cart of the order stays unprinted, and no question stops the server.
TEST_F(DeliveryNotePrintJobTest, ExitCheckCartPrintGoesToThePrinterWithTheCartNumber)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(S("pdftotext")).isEmpty(), "pdftotext (poppler-utils)");
    auto layouts = Open(S("FORMLR"));
    layouts->First();
    layouts->Edit();
    layouts->SetFieldText(6, Lines({ "Brief=PROGWAARDE,38", "Kar=PROGWAARDE,17" }));
    layouts->SetFieldText(7, Lines({ "//KOP", "Brief @1", "Kar @2", "//SLOT", "Einde" }));
    layouts->Post();
    layouts.reset();
    AddClockOrder(7, 2);
    auto carts = Open(S("KARBEL"));
    for (carts->First(); !carts->Eof(); carts->Next()) {
        carts->SetFieldAndPost(16, S("1"));
    }
    carts.reset();
    TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TPdfOutputDevice>(m_pdf, 600, S("Aanvoerbrieven"));
    });

    TExitCheckPrintRequest request;
    request.company = S("001");
    request.orderNumber = S("7");
    request.cartNumber = N(2, 6);
    request.answers.Put(60, S("N"));
    request.answers.Put(61, S("N"));
    request.answers.Put(99, S("N"));
    const bool printed = PrintExitCheckCart(nullptr, request, S("Uitgangscontrole"));
    TDrkrOutput::SetDeviceFactory({});

    ASSERT_TRUE(printed);
    EXPECT_TRUE(Questions().isEmpty());
    const QString text = PdfText();
    // One letter, that of cart 2, and nothing of cart 1.
    EXPECT_EQ(text, S("Brief 000100 Kar 2 Einde"));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S(""), S("000100") }));
}

TEST_F(DeliveryNotePrintJobTest, QueueModeSendsThePrintedUnsentLettersOfTheOrder)
{
    AddClockOrder(7, 2);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());

    TAvbrfVerzendInfoList sent;
    int sentMode = 0;
    TAvbrfDrukServices services;
    services.send = [&](const TAvbrfVerzendInfoList &list, int mode) {
        sent = list;
        sentMode = mode;
    };
    ASSERT_TRUE(Job(avbrf_mode::kQueueOrder, { Key(7) }, services)->Start());
    EXPECT_EQ(sentMode, avbrf_mode::kQueueOrder);
    // The second clock letter follows up the first: the order goes as its
    // main letter.
    EXPECT_EQ(Column(S("KARBEL"), 14), QStringList({ S("000100"), S("000100") }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].letterNumber, S("000100"));
    EXPECT_EQ(sent[0].OrderKey(), Key(7));
    EXPECT_EQ(sent[0].auctionKey, S("FH    N"));

    // A delete list: one message per number.
    TStrList answers;
    answers.Add(QString());
    answers.Add(S("000100,000101"));
    answers.Add(Key(7));
    answers.Add(S(" 1"));
    TAvbrfDruk deletes(nullptr, QString(), {}, {}, avbrf_mode::kDeleteList, answers, QString(), services);
    ASSERT_TRUE(deletes.Start());
    EXPECT_EQ(sentMode, avbrf_mode::kDeleteList);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].letterNumber, S("000101"));
    EXPECT_EQ(sent[1].letterSequence, S(" 1"));
    EXPECT_EQ(sent[1].orderNumber, S("     7"));
}

} // namespace

namespace {

TEST_F(DeliveryNotePrintJobTest, InstalledJobsPrintForTheOrderLinesWindowAndRefuseWhatTheyLack)
{
    AddClockOrder(7, 1);
    InstallDeliveryNoteJobs();
    order_lines::TLinesJob job;
    job.kind = order_lines::TLinesJobKind::Print;
    job.company = S("001");
    job.orderNumber = S("7");
    for (int i = 0; i <= 99; ++i) {
        job.keys.Add(QString());
    }
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100") }));

    job.kind = order_lines::TLinesJobKind::PickList;
    EXPECT_FALSE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    job.kind = order_lines::TLinesJobKind::Preview;
    EXPECT_FALSE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(
        S("Het afdrukvoorbeeld van aanvoerbrieven is in deze versie nog niet beschikbaar.")));
    EXPECT_TRUE(static_cast<bool>(OrderNeighbourServices().startLetterDeleteJob));
    order_lines::DeliveryNoteJobHook() = {};
}

} // namespace

namespace {

// The job's window: the output menu, the preview of a screen run, the
// printer run that closes the window.
TEST_F(DeliveryNotePrintJobTest, WindowOffersThreeOutputsPreviewsAndClosesAfterPrinting)
{
    AddClockOrder(7, 2);
    QPointer<TAlgChldVen> window = new TAlgChldVen(nullptr);
    TStrList answers;
    auto *job = new TAvbrfDrukWindow(window, nullptr, -1, S("Aanvoerbrieven"), answers, avbrf_mode::kMenu, QString(),
                                     {}, { Key(7) });
    window->Werker = job;
    ASSERT_TRUE(job->Start());
    ASSERT_NE(job->Menu(), nullptr);
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    EXPECT_EQ(job->Menu()->Line(0)->text(), S("Overzicht op Scherm"));
    EXPECT_EQ(job->Menu()->Line(1)->text(), S("Afdrukken Aanvoerbrieven"));
    EXPECT_EQ(job->Menu()->Line(2)->text(), S("Kopie Afdrukken Aanvoerbrieven"));

    job->DoeAfdruk(kAvbrfScreen);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(NextNumber(), S("000100"));
    job->Cancel(); // Esc: back to the menu
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);

    job->Job().SetPdfFile(m_pdf);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    job->DoeAfdruk(kAvbrfPrinter);
    EXPECT_TRUE(PdfText().contains(S("Brief 000101")));
    EXPECT_EQ(Column(S("KARBEL"), 9), QStringList({ S("000100"), S("000101") }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    delete window.data();
}

TEST_F(DeliveryNotePrintJobTest, PrinterTextOfTheCallerReachesTheLayoutPrinter)
{
    for (const QString &printerText : { QString(), S("LASER2") }) {
        TStrList answers;
        TAvbrfDruk job(nullptr, printerText, {}, { Key(7) }, avbrf_mode::kMenu, answers, S("Aanvoerbrieven"));
        ASSERT_TRUE(job.Prepare());
        ASSERT_NE(job.Printer(), nullptr);
        EXPECT_EQ(job.Printer()->ExplicitPrinterCode(), printerText);
    }
}

TEST_F(DeliveryNotePrintJobTest, HandHeldLayoutMovesTheRunningJobToTheLeftEdge)
{
    AddClockOrder(7, 1);
    for (const bool handHeld : { false, true }) {
        SCOPED_TRACE(handHeld ? "hand-held" : "desktop");
        GetGlobalsQZT().HandHeldMode = handHeld;
        QPointer<TAlgChldVen> window = new TAlgChldVen(nullptr);
        TStrList answers;
        auto *job = new TAvbrfDrukWindow(window, nullptr, -1, S("Aanvoerbrieven"), answers, avbrf_mode::kMenu,
                                         QString(), {}, { Key(7) });
        window->Werker = job;
        ASSERT_TRUE(job->Start());
        window->move(200, 40);
        job->DoeAfdruk(kAvbrfScreen);
        ASSERT_TRUE(window);
        // On a desktop the busy state centres the job; a hand-held keeps it
        // at the left edge.
        if (handHeld) {
            EXPECT_EQ(window->x(), 0);
        } else {
            EXPECT_GT(window->x(), 0);
        }
        job->Cancel();
        delete window.data();
    }
    GetGlobalsQZT().HandHeldMode = false;
}

} // namespace
