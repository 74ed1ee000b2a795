// The delivery-note print job on a clock order of FloraHolland: printer runs
// into a PDF file read back with pdftotext, one number per letter, the
// stamps after "Zijn alle brieven goed afgedrukt?" and none after "Nee", a
// copy run that keeps its numbers, the template refusal, the print lock that
// another workstation holds, the stock question and the send list.

#include "core/globals_qzt.h"
#include "core/interaction.h"
#include "core/tables/locks_counters.h"
#include "logistics/delivery_note_print_job.h"
#include "logistics/exit_check.h"
#include "logistics/ui/delivery_note_print_job_window.h"
#include "masters/letter_type_numbers.h"
#include "orders/order_lines_actions.h"
#include "orders/order_neighbours.h"
#include "orders/tests/order_test_support.h"
#include "printing/engine/output_stage.h"
#include "testing/required_tool.h"
#include "windows/ui/busy_workers.h"
#include "windows/ui/child_window.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

// Builds the text of a layout memo. Each line ends in CR LF, the last one too.
QString Lines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    return text;
}

// Fixture with one auction location, a letter type, a small print layout and a product. The tests
// add clock orders, run a job into m_pdf, and then compare the letter text with the columns stored
// in KARBEL, ORDREG, ORDER and BRFTYPE.
class DeliveryNotePrintJobTest : public OrdersTest {
protected:
    void SetUp() override
    {
        OrdersTest::SetUp();
        auto companies = Open(u"BEDRF"_s);
        companies->Edit();
        companies->SetFieldText(23, u"4711"_s); // supplier number at FH
        companies->Post();
        Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s } });
        Add(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"N"_s } });
        // Field 6 is the next letter number and field 21 the stock of numbers left. Every expected
        // number below counts on from 000100, and the stock down from 50. Field 12 names the
        // layout TST that is added next.
        Add(u"BRFTYPE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 5, u"6"_s }, { 6, u"000100"_s }, { 12, u"TST"_s },
              { 17, u"AAACCC"_s }, { 21, u"   50"_s }, { 20, u"20991231"_s }, { 19, u"31-12-99"_s } });
        // Field 6 of the layout names the values and field 7 places them: @1 is the first name in
        // the list, @2 the second. "Brief @1" therefore prints as "Brief 000100", the text that
        // the tests look for.
        Add(u"FORMLR"_s,
            { { 1, u"AVBRF"_s }, { 2, u"TST"_s },
              { 6, Lines({ "Brief=PROGWAARDE,38", "Fust=PROGWAARDE,19" }) },
              { 7, Lines({ "//KOP", "Brief @1", "//REGELS", "Fust @2", "//SLOT", "Einde" }) } });
        // The product that the order lines name in their field 6.
        Add(u"PROD"_s, { { 1, u"    101"_s }, { 2, u"  1234"_s }, { 4, u"P"_s } });
        m_pdf = m_dir.Root() + u"/brieven.pdf"_s;
    }

    // A clock order of FH with one line per cart.
    void AddClockOrder(int number, int carts, const QString &templateMark = u"N"_s)
    {
        // Field 13 is the auction code padded to six characters plus the location, the same key as
        // the LOCATIE and BRFTYPE records have. Field 68 marks a template when it is "J".
        AddOrder(number,
                 { { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 19, u"15-12-26"_s }, { 35, u"001"_s },
                   { 68, templateMark } });
        // Cart n stands on line n, so the KARBEL and ORDREG columns of such an order have the same
        // length and can be compared entry by entry.
        for (int cart = 1; cart <= carts; ++cart) {
            AddLine(number, cart,
                    { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 12, u"10"_s }, { 34, u"12 "_s },
                      { 35, u"N"_s }, { 36, u"A1"_s }, { 39, u"1"_s } });
            Add(u"KARBEL"_s,
                { { 1, OrderKey(u"001"_s, QString::number(number)) }, { 2, N(number, 6) }, { 3, N(cart, 3) },
                  { 4, N(cart, 3) }, { 5, N(cart, 6) }, { 7, u"10"_s }, { 8, u"5"_s }, { 11, u"001"_s } });
        }
    }

    // Makes a job without a parent whose printer output goes to m_pdf. A test passes only the
    // services it wants to replace, and a cart filter when not all carts of the order take part.
    std::unique_ptr<TAvbrfDruk> Job(int mode, QStringList orders, TAvbrfDrukServices services = {},
                                    const QStringList &cartFilter = {})
    {
        TStrList answers;
        auto job = std::make_unique<TAvbrfDruk>(nullptr, QString(), cartFilter, orders, mode, answers,
                                                u"Aanvoerbrieven"_s, std::move(services));
        job->SetPdfFile(m_pdf);
        return job;
    }

    static QString Key(int order) { return OrderKey(u"001"_s, QString::number(order)); }

    // Reads the PDF back as one line: simplified() turns line breaks and runs of spaces into
    // single spaces, so layout spacing does not matter to the checks. If pdftotext gives no
    // output, the text is empty and a check for a letter fails.
    QString PdfText()
    {
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    }

    // Opens the table anew on each call, so it reads what is stored and not what a job still has
    // in a buffer.
    QString NextNumber() { return Open(u"BRFTYPE"_s)->GetFieldPadded(6); }

    // Field n of every record of a table, trimmed, in record order.
    QStringList Column(const QString &name, int n)
    {
        QStringList values;
        auto table = Open(name);
        // Index 0 gives record order, the order in which the test added the rows. Expected lists
        // can therefore be read as first cart, second cart and so on.
        table->SetIndexNr(0);
        for (table->First(); !table->Eof(); table->Next()) {
            values << table->GetFieldText(n).trimmed();
        }
        return values;
    }

    // The questions put since the last Clear, in the order shown. An empty list is how the tests
    // prove that a run did not stop for the user.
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
    // One cart gives 1.5 and rounds up to 2, but three give 4.5 and round down to 4, since a half
    // goes to the even neighbour. Likewise 5 carts give 7.5 and so 8, and 7 give 10.5 and so 10.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 6 }, { 5, 8 }, { 7, 10 } };
    for (const auto &[carts, needed] : cases) {
        EXPECT_EQ(DeliveryNoteNumbersNeeded(carts), needed) << carts;
    }
    // The auction code is padded to six characters in the lock name. The lock tests below use the
    // same padded text, as another spelling would be another lock.
    EXPECT_EQ(DeliveryNotePrintLockItem(u"FH"_s), u"AVBRF:FH    "_s);
}

TEST_F(DeliveryNotePrintJobTest, PrinterRunTakesOneNumberPerLetterAndStampsAfterYes)
{
    AddClockOrder(7, 3);
    // The first choice is "yes" to the closing question. The stamps checked below are only written
    // after that answer.
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    auto job = Job(avbrf_mode::kPrintNow, { Key(7) });
    ASSERT_TRUE(job->Start());

    EXPECT_EQ(Questions(), QStringList({ u"Zijn alle brieven goed afgedrukt?"_s }));
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Brief 000100"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Brief 000101"_s));
    EXPECT_TRUE(text.contains(u"Brief 000102"_s));
    // Three carts use 000100 up to 000102. The next free number, 000103, must be in the counter
    // but not on paper.
    EXPECT_FALSE(text.contains(u"Brief 000103"_s));
    EXPECT_EQ(NextNumber(), u"000103"_s);
    // The cart keeps its number in field 9 and its print status in field 12; the order line has
    // them in fields 29 and 45, and the order its status in field 40.
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s, u"000101"_s, u"000102"_s }));
    EXPECT_EQ(Column(u"KARBEL"_s, 12), QStringList({ u"A"_s, u"A"_s, u"A"_s }));
    EXPECT_EQ(Column(u"ORDREG"_s, 29), QStringList({ u"000100"_s, u"000101"_s, u"000102"_s }));
    EXPECT_EQ(Column(u"ORDREG"_s, 45), QStringList({ u"A"_s, u"A"_s, u"A"_s }));
    EXPECT_EQ(Column(u"ORDREG"_s, 83), QStringList({ u"1"_s, u"1"_s, u"1"_s }));
    EXPECT_EQ(Column(u"ORDER"_s, 40), QStringList({ u"A"_s }));

    // Printed carts are not printed again, and a run that printed nothing
    // does not answer as if it had.
    m_interaction->Get().Clear();
    // No answer is queued for this run, since with all carts already printed it must end before
    // the closing question.
    auto again = Job(avbrf_mode::kPrintNow, { Key(7) });
    QFile::remove(m_pdf);
    EXPECT_FALSE(again->Start());
    EXPECT_EQ(NextNumber(), u"000103"_s);
    EXPECT_TRUE(Questions().isEmpty());
}

// A run that prints nothing says why for each order; a run that prints a
// letter says nothing of that kind.
TEST_F(DeliveryNotePrintJobTest, RunWithoutLettersSaysWhyPerOrder)
{
    // Gives the last message with its detail lines behind it, or an empty list when none was
    // shown, so a missing message fails the comparison instead of reading past the end.
    const auto lastMessage = [this] {
        const auto shown = m_interaction->Get().ShownOf(TShownItem::What::GlyphWindow);
        return shown.empty() ? QStringList() : QStringList{ shown.back().text } + shown.back().details;
    };
    AddClockOrder(7, 1);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());
    EXPECT_FALSE(m_interaction->Get().MessageTexts().contains(u"Er zijn geen aanvoerbrieven afgedrukt."_s));

    m_interaction->Get().Clear();
    // The first run left its PDF behind. Without the removal the check that no file exists would
    // say nothing about the second run.
    QFile::remove(m_pdf);
    EXPECT_FALSE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(lastMessage(), QStringList({ u"Er zijn geen aanvoerbrieven afgedrukt."_s,
                                           u"Order 7: alle karren zijn al afgedrukt."_s }));

    // At a production location a line without cultivation location takes
    // no part (a line typed for a product without registration code).
    Add(u"BEDRFLOC"_s, { { 1, u"001"_s }, { 2, CurrentLocationCode }, { 10, u"J"_s } });
    // A new order is needed: the cart of order 7 is already printed and would give the other
    // reason.
    AddClockOrder(9, 1);
    m_interaction->Get().Clear();
    EXPECT_FALSE(Job(avbrf_mode::kPrintNow, { Key(9) })->Start());
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(lastMessage(), QStringList({ u"Er zijn geen aanvoerbrieven afgedrukt."_s,
                                           u"Order 9: geen van de karren is nog af te drukken bij teeltlocatie "_s
                                               + CurrentLocationCode.trimmed() + u" van deze werkplek."_s }));
}

TEST_F(DeliveryNotePrintJobTest, NoAtTheClosingQuestionStampsNothingButTheNumbersStayUsed)
{
    AddClockOrder(7, 2);
    // The second choice is "no": the letters did not come out well.
    m_interaction->Get().AddAnswers({ kChoiceSecond });
    auto job = Job(avbrf_mode::kPrintNow, { Key(7) });
    EXPECT_FALSE(job->Start()) << "nothing was stamped";
    EXPECT_EQ(Questions(), QStringList({ u"Zijn alle brieven goed afgedrukt?"_s }));
    EXPECT_TRUE(PdfText().contains(u"Brief 000101"_s));
    // The letters were on paper, so 000100 and 000101 are spent although no cart carries them. A
    // later run starts at 000102 and cannot put a used number on a second letter.
    EXPECT_EQ(NextNumber(), u"000102"_s);
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u""_s, u""_s }));
    EXPECT_EQ(Column(u"KARBEL"_s, 12), QStringList({ u""_s, u""_s }));
    EXPECT_EQ(Column(u"ORDREG"_s, 45), QStringList({ u""_s, u""_s }));
    EXPECT_EQ(Column(u"ORDER"_s, 40), QStringList({ u""_s }));
}

TEST_F(DeliveryNotePrintJobTest, CopyRunReprintsWithTheOwnNumbersTakesNoneAndDoesNotAsk)
{
    AddClockOrder(7, 2);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());
    ASSERT_EQ(NextNumber(), u"000102"_s);

    // Also removes the question of the first run, which would otherwise still be in the list that
    // must be empty.
    m_interaction->Get().Clear();
    QFile::remove(m_pdf);
    // In menu mode Start only prepares the job and offers the outputs; nothing is printed until
    // DoeAfdruk is called with a choice.
    auto copy = Job(avbrf_mode::kMenu, { Key(7) });
    ASSERT_TRUE(copy->Start());
    ASSERT_TRUE(copy->ShowsOutputMenu());
    copy->DoeAfdruk(kAvbrfCopy);
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Brief 000100"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Brief 000101"_s));
    // The copy took its numbers from the carts, so the counter still stands where the first run
    // left it.
    EXPECT_EQ(NextNumber(), u"000102"_s);
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s, u"000101"_s }));
}

TEST_F(DeliveryNotePrintJobTest, TemplateIsRefusedAndTheOtherOrderPrints)
{
    // Order 7 is a template and order 8 a normal order. The refusal must skip the first without
    // ending the run.
    AddClockOrder(7, 1, u"J"_s);
    AddClockOrder(8, 1);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7), Key(8) })->Start());
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(u"Van sjablonen kan geen aanvoerbrief worden afgedrukt."_s));
    EXPECT_EQ(NextNumber(), u"000101"_s);
    // The refused order uses no number, so the cart of order 8 gets 000100.
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u""_s, u"000100"_s }));
}

TEST_F(DeliveryNotePrintJobTest, PreviewTakesNoLockNoNumberAndStampsNothing)
{
    AddClockOrder(7, 2);
    int lockCalls = 0;
    TAvbrfDrukServices services;
    // Counts the call and grants the lock, so a preview that did ask for one would go on and show
    // up in the count.
    services.lock = [&](const QString &, int) { return ++lockCalls, true; };
    auto job = Job(avbrf_mode::kPreviewNow, { Key(7) }, services);
    ASSERT_TRUE(job->Start());
    EXPECT_EQ(lockCalls, 0);
    EXPECT_EQ(NextNumber(), u"000100"_s);
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 12), QStringList({ u""_s, u""_s }));
    // The output script exists, which shows that the preview really ran and did not just end early
    // without stamps.
    EXPECT_TRUE(QFile::exists(job->ScriptFileName()));
}

TEST_F(DeliveryNotePrintJobTest, PrintLockHeldElsewhereIsRetriedForSixtySeconds)
{
    AddClockOrder(7, 1);
    // A second lock window id plays the other workstation within the same process.
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockWorkstationItem(other, u"AVBRF:FH    "_s, kLockAcquire, false));
    qint64 now = 0;
    int waits = 0;
    TAvbrfDrukServices services;
    // Time moves only when the job waits, so the limit of sixty seconds is reached at once in real
    // time. Sixty waits within it come down to one second each.
    services.clockMs = [&] { return now; };
    services.wait = [&](double seconds) {
        now += qint64(seconds * 1000);
        ++waits;
    };
    EXPECT_FALSE(Job(avbrf_mode::kPrintNow, { Key(7) }, services)->Start());
    EXPECT_EQ(waits, 60);
    EXPECT_EQ(NextNumber(), u"000100"_s);
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u""_s }));

    // Released while the job waits: it prints and lets the lock go.
    now = 0;
    waits = 0;
    services.wait = [&](double) {
        if (++waits == 3) {
            LockWorkstationItem(other, u"AVBRF:FH    "_s, kLockRelease, false);
        }
    };
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) }, services)->Start());
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s }));
    // The other id can take the lock again, which proves that the job let go of it. It is then
    // released so that nothing stays locked.
    EXPECT_TRUE(LockWorkstationItem(other, u"AVBRF:FH    "_s, kLockAcquire, false));
    LockWorkstationItem(other, u"AVBRF:FH    "_s, kLockRelease, false);
}

// Two workstations print delivery notes of one auction: the letter type's
// next number and count are read and written back without a record lock,
// and what keeps them from issuing one number twice is the auction's print
// lock, under which every take happens. The second waits for the lock while
// the first takes its number on a handle of its own, and then takes the
// next one.
TEST_F(DeliveryNotePrintJobTest, ANumberTakenElsewhereDuringTheLockWaitIsNotIssuedAgain)
{
    AddClockOrder(7, 1);
    const int other = NewLockWindowId();
    ASSERT_TRUE(LockWorkstationItem(other, u"AVBRF:FH    "_s, kLockAcquire, false));
    // A handle of its own, as another workstation would have. The job must therefore read the
    // counter again after the wait and cannot rely on an earlier value.
    auto otherTypes = Open(u"BRFTYPE"_s);
    QString otherNumber;
    int waits = 0;
    TAvbrfDrukServices services;
    services.wait = [&](double) {
        // The number is taken while the other side still holds the lock, and only then is the lock
        // released. The other way round the job could read the counter before it is written.
        if (++waits == 2) {
            EXPECT_TRUE(TakeNextDeliveryNoteNumber(nullptr, otherTypes.get(), u"FH    "_s, u"N"_s, otherNumber));
            LockWorkstationItem(other, u"AVBRF:FH    "_s, kLockRelease, false);
        }
    };
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) }, services)->Start());
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(otherNumber, u"000100"_s);
    // The other side got 000100, so the job must issue 000101 and leave 000102 as the next.
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000101"_s }));
    EXPECT_EQ(NextNumber(), u"000102"_s);
    // Two numbers were taken from a stock of 50, one by each side.
    EXPECT_EQ(Open(u"BRFTYPE"_s)->GetFieldPadded(21), u"   48"_s);
}

TEST_F(DeliveryNotePrintJobTest, ShortStockAsksAndAbortingPrintsNothing)
{
    AddClockOrder(7, 3);
    auto types = Open(u"BRFTYPE"_s);
    types->Edit();
    types->SetFieldText(21, u"    3"_s); // three carts need four numbers
    types->Post();
    // Lets go of the record before the job starts, as the job works on the same letter type.
    types.reset();
    m_interaction->Get().AddAnswers({ kChoiceFirst }); // "Afdrukken afbreken"
    auto job = Job(avbrf_mode::kPrintNow, { Key(7) });
    // Needed are 4 numbers (3 carts times 1.5 is 4.5, rounded to even) and 3 are left, so the
    // question comes. Its first choice is to abort, unlike the closing question, where the first
    // choice means yes.
    EXPECT_FALSE(job->Start());
    EXPECT_EQ(Questions(), QStringList({ u"Wilt u TOCH doorgaan?"_s }));
    EXPECT_TRUE(job->Cancelled());
    EXPECT_EQ(NextNumber(), u"000100"_s);
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u""_s, u""_s, u""_s }));
}

TEST_F(DeliveryNotePrintJobTest, ExitCheckPrintOfOneCartStampsItAndTheLineOnlyWhenAllItsCartsAreScanned)
{
    AddOrder(7, { { 13, u"FH    N"_s }, { 14, u"KLK"_s }, { 19, u"15-12-26"_s }, { 35, u"001"_s } });
    // One line with two carts of 10 each, unlike AddClockOrder, so that the line can be half
    // finished after the first print.
    AddLine(7, 1,
            { { 6, u"101"_s }, { 10, u"0575"_s }, { 11, u"  10"_s }, { 12, u"20"_s }, { 34, u"12 "_s },
              { 35, u"N"_s }, { 36, u"A1"_s }, { 39, u"2"_s } });
    // Field 16 marks a cart as scanned. Only cart 1 has it at the start.
    for (int cart = 1; cart <= 2; ++cart) {
        Add(u"KARBEL"_s,
            { { 1, Key(7) }, { 2, N(7, 6) }, { 3, N(1, 3) }, { 4, N(cart, 3) }, { 5, N(cart, 6) }, { 7, u"10"_s },
              { 8, u"5"_s }, { 11, u"001"_s }, { 16, cart == 1 ? u"1"_s : u""_s } });
    }
    TAvbrfVerzendInfoList sent;
    TAvbrfDrukServices services;
    services.send = [&](const TAvbrfVerzendInfoList &list, int) { sent = list; };

    // The cart filter limits the run to cart 1. No answer is queued, because this mode stamps
    // without a closing question.
    ASSERT_TRUE(Job(avbrf_mode::kExitCheckPrint, { Key(7) }, services, { u"1"_s })->Start());
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s, u""_s }));
    // The line waits for its other cart, and nothing is sent while the line is incomplete.
    EXPECT_EQ(Column(u"ORDREG"_s, 45), QStringList({ u""_s })); // cart 2 is not scanned yet
    EXPECT_TRUE(sent.empty());

    auto carts = Open(u"KARBEL"_s);
    carts->SetIndexNr(0);
    // In record order the last row is cart 2, which now counts as scanned as well.
    carts->Last();
    carts->SetFieldAndPost(16, u"1"_s);
    carts.reset();
    ASSERT_TRUE(Job(avbrf_mode::kExitCheckPrint, { Key(7) }, services, { u"2"_s })->Start());
    EXPECT_TRUE(Questions().isEmpty());
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s, u"000101"_s }));
    // Field 14 holds the main letter. The letter of cart 2 has number 000101 but follows up
    // 000100, so both carts name the first one.
    EXPECT_EQ(Column(u"KARBEL"_s, 14), QStringList({ u"000100"_s, u"000100"_s }));
    // The line takes the letter of its first cart, and the letters go out.
    EXPECT_EQ(Column(u"ORDREG"_s, 45), QStringList({ u"A"_s }));
    EXPECT_EQ(Column(u"ORDREG"_s, 29), QStringList({ u"000100"_s }));
    // Two letters, one entry: the follow-up goes out under the main letter.
    EXPECT_EQ(sent.size(), 1u);
}

// The print server's own print of one queued cart: the letter of that cart
// reaches the printer (a PDF here) with the cart's number on it, the other
// cart of the order stays unprinted, and no question stops the server.
TEST_F(DeliveryNotePrintJobTest, ExitCheckCartPrintGoesToThePrinterWithTheCartNumber)
{
    PLONIX_REQUIRE_TOOL(!plonix::testing::FindTool(u"pdftotext"_s).isEmpty(), "pdftotext (poppler-utils)");
    // Replaces the layout by one that also prints the cart number, so that the text shows which
    // cart the letter is for.
    auto layouts = Open(u"FORMLR"_s);
    layouts->First();
    layouts->Edit();
    layouts->SetFieldText(6, Lines({ "Brief=PROGWAARDE,38", "Kar=PROGWAARDE,17" }));
    layouts->SetFieldText(7, Lines({ "//KOP", "Brief @1", "Kar @2", "//SLOT", "Einde" }));
    layouts->Post();
    layouts.reset();
    AddClockOrder(7, 2);
    // Both carts are marked as scanned. That cart 1 stays unprinted is then due to the request and
    // not to a missing scan.
    auto carts = Open(u"KARBEL"_s);
    for (carts->First(); !carts->Eof(); carts->Next()) {
        carts->SetFieldAndPost(16, u"1"_s);
    }
    carts.reset();
    // This job is made inside PrintExitCheckCart, so SetPdfFile cannot be called on it. The
    // factory swaps the output device for every job instead, which is why it must be put back.
    TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Aanvoerbrieven"_s);
    });

    TExitCheckPrintRequest request;
    request.company = u"001"_s;
    request.orderNumber = u"7"_s;
    request.cartNumber = N(2, 6);
    request.answers.Put(60, u"N"_s);
    request.answers.Put(61, u"N"_s);
    request.answers.Put(99, u"N"_s);
    const bool printed = PrintExitCheckCart(nullptr, request, u"Uitgangscontrole"_s);
    // Put back before the first ASSERT, because a failed ASSERT leaves the test at once and would
    // let the factory reach later tests.
    TDrkrOutput::SetDeviceFactory({});

    ASSERT_TRUE(printed);
    EXPECT_TRUE(Questions().isEmpty());
    const QString text = PdfText();
    // One letter, that of cart 2, and nothing of cart 1.
    EXPECT_EQ(text, u"Brief 000100 Kar 2 Einde"_s);
    // The number follows the print and not the cart: cart 2 is printed first and gets 000100.
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u""_s, u"000100"_s }));
}

TEST_F(DeliveryNotePrintJobTest, QueueModeSendsThePrintedUnsentLettersOfTheOrder)
{
    AddClockOrder(7, 2);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    // Prints the letters first without a send service of the test, so that what is captured below
    // comes from the queue run alone.
    ASSERT_TRUE(Job(avbrf_mode::kPrintNow, { Key(7) })->Start());

    TAvbrfVerzendInfoList sent;
    int sentMode = 0;
    TAvbrfDrukServices services;
    services.send = [&](const TAvbrfVerzendInfoList &list, int mode) {
        sent = list;
        sentMode = mode;
    };
    // This mode prints nothing. It collects the printed letters that have not been sent yet and
    // hands them to the send service together with the mode.
    ASSERT_TRUE(Job(avbrf_mode::kQueueOrder, { Key(7) }, services)->Start());
    EXPECT_EQ(sentMode, avbrf_mode::kQueueOrder);
    // The second clock letter follows up the first: the order goes as its
    // main letter.
    EXPECT_EQ(Column(u"KARBEL"_s, 14), QStringList({ u"000100"_s, u"000100"_s }));
    // Two carts and two letters give one entry, since both carry the same main letter in field 14.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].letterNumber, u"000100"_s);
    EXPECT_EQ(sent[0].OrderKey(), Key(7));
    EXPECT_EQ(sent[0].auctionKey, u"FH    N"_s);

    // A delete list: one message per number.
    TStrList answers;
    answers.Add(QString());
    answers.Add(u"000100,000101"_s);
    answers.Add(Key(7));
    answers.Add(u" 1"_s);
    // No orders are passed, because everything to delete is in the answers.
    TAvbrfDruk deletes(nullptr, QString(), {}, {}, avbrf_mode::kDeleteList, answers, QString(), services);
    ASSERT_TRUE(deletes.Start());
    EXPECT_EQ(sentMode, avbrf_mode::kDeleteList);
    // Unlike queueing, deleting is not folded into the main letter: two numbers give two entries,
    // which share the order and the sequence.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].letterNumber, u"000101"_s);
    EXPECT_EQ(sent[1].letterSequence, u" 1"_s);
    EXPECT_EQ(sent[1].orderNumber, u"     7"_s);
}

// The commit writes an order line only in edit state. A line another
// workstation keeps locked beyond the edit's retries keeps its stamps, the
// run says so and answers false, and the letters of that order are neither
// sent nor exported; the other order of the run is stamped, sent and
// exported as usual.
TEST_F(DeliveryNotePrintJobTest, AnOrderLineLockedElsewhereIsNotWrittenAndItsOrderIsNeitherSentNorExported)
{
    // The path ends in a slash because the name of the export file is put directly behind it.
    const QString exchange = m_dir.Root() + u"/uitwissel/"_s;
    ASSERT_TRUE(QDir().mkpath(exchange));
    {
        auto companies = Open(u"BEDRF"_s);
        companies->Edit();
        companies->SetFieldText(67, exchange);
        companies->Post();
    }
    AddClockOrder(7, 1);
    AddClockOrder(8, 1);
    auto other = Open(u"ORDREG"_s);
    // The line is found by the order key and its line number, three characters wide.
    const QString key[2] = { Key(7), N(1, 3) };
    ASSERT_TRUE(other->FindKeyFields(key, TKeyFields { 2, 1, 3 }));
    other->Edit(); // another workstation's edit holds the record

    TAvbrfVerzendInfoList sent;
    TAvbrfDrukServices services;
    services.send = [&](const TAvbrfVerzendInfoList &list, int) { sent = list; };
    // The import mode asks no closing question either, so no answer is queued.
    auto job = Job(avbrf_mode::kImportPrint, { Key(7), Key(8) }, services);
    // Starts as true, so that a Start that throws does not pass the check for false below.
    bool started = true;
    EXPECT_NO_THROW(started = job->Start());
    EXPECT_FALSE(started);
    // Ends the other edit before the columns are read. The lock has lasted for the whole run, its
    // retries included.
    other->Cancel();
    other.reset();

    // Order 7 was printed first and took 000100, so the letter of order 8 has 000101. Only the
    // write of the line of order 7 failed, not its print.
    EXPECT_TRUE(PdfText().contains(u"Brief 000101"_s));
    EXPECT_EQ(Column(u"ORDREG"_s, 29), QStringList({ u""_s, u"000101"_s }));
    EXPECT_EQ(Column(u"ORDREG"_s, 45), QStringList({ u""_s, u"A"_s }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].OrderKey(), Key(8));
    QFile exported(exchange + u"AANVOERBRIEVEN.TXT"_s);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = exported.readAll().split('\n');
    // One record closed by a line feed splits into two parts, the record and an empty rest. A
    // second exported order would make it three.
    ASSERT_EQ(records.size(), 2) << "one record and the end of the file";
    EXPECT_TRUE(records[0].startsWith(Key(8).toLatin1()));
    EXPECT_TRUE(Logged().join(u"\n"_s).contains(
        u"Orderregel 1 van order 7 is niet bijgewerkt met aanvoerbrief 000100: de regel is in gebruik op een "
        "andere werkplek."_s))
        << Logged().join(u"\n"_s).toStdString();
}

} // namespace

namespace {

TEST_F(DeliveryNotePrintJobTest, InstalledJobsPrintForTheOrderLinesWindowAndRefuseWhatTheyLack)
{
    AddClockOrder(7, 1);
    // Fills the hooks through which the order-lines window starts these jobs without knowing the
    // job class.
    InstallDeliveryNoteJobs();
    order_lines::TLinesJob job;
    job.kind = order_lines::TLinesJobKind::Print;
    job.company = u"001"_s;
    job.orderNumber = u"7"_s;
    // Fills positions 0 to 99 with empty texts, 100 entries, so that each answer the job looks up
    // by number within that range exists and is blank.
    for (int i = 0; i <= 99; ++i) {
        job.keys.Add(QString());
    }
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    EXPECT_TRUE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s }));

    // Kinds that the hook cannot run return false, so the caller does not take the letters as
    // printed. A preview also tells the user why.
    job.kind = order_lines::TLinesJobKind::PickList;
    EXPECT_FALSE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    job.kind = order_lines::TLinesJobKind::Preview;
    EXPECT_FALSE(order_lines::DeliveryNoteJobHook()(nullptr, job));
    EXPECT_TRUE(m_interaction->Get().MessageTexts().contains(
        u"Het afdrukvoorbeeld van aanvoerbrieven is in deze versie nog niet beschikbaar."_s));
    EXPECT_TRUE(static_cast<bool>(OrderNeighbourServices().startLetterDeleteJob));
    // The hook is global. Emptying it keeps later tests from starting real jobs through it.
    order_lines::DeliveryNoteJobHook() = {};
}

} // namespace

namespace {

// The job's window: the output menu, the preview of a screen run, the
// printer run that closes the window.
TEST_F(DeliveryNotePrintJobTest, WindowOffersThreeOutputsPreviewsAndClosesAfterPrinting)
{
    AddClockOrder(7, 2);
    // A guarded pointer, because a printer run closes the window and may delete it. It then
    // becomes null instead of pointing at freed memory.
    QPointer<TAlgChldVen> window = new TAlgChldVen(nullptr);
    TStrList answers;
    auto *job = new TAvbrfDrukWindow(window, nullptr, -1, u"Aanvoerbrieven"_s, answers, avbrf_mode::kMenu, QString(),
                                     {}, { Key(7) });
    // The window must know its worker before Start, as the two work together from then on, up to
    // the close after printing.
    window->Werker = job;
    ASSERT_TRUE(job->Start());
    ASSERT_NE(job->Menu(), nullptr);
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    EXPECT_EQ(job->Menu()->Line(0)->text(), u"Overzicht op Scherm"_s);
    EXPECT_EQ(job->Menu()->Line(1)->text(), u"Afdrukken Aanvoerbrieven"_s);
    EXPECT_EQ(job->Menu()->Line(2)->text(), u"Kopie Afdrukken Aanvoerbrieven"_s);

    // A screen run shows the preview and takes no number, so the counter is unchanged. Cancel then
    // goes back to the menu and does not close the window, which is what allows the printer run
    // below.
    job->DoeAfdruk(kAvbrfScreen);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(NextNumber(), u"000100"_s);
    job->Cancel(); // Esc: back to the menu
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);

    // The PDF file is set on the inner job, not on the window around it, and before the printer
    // run that writes to it.
    job->Job().SetPdfFile(m_pdf);
    m_interaction->Get().AddAnswers({ kChoiceFirst });
    job->DoeAfdruk(kAvbrfPrinter);
    EXPECT_TRUE(PdfText().contains(u"Brief 000101"_s));
    EXPECT_EQ(Column(u"KARBEL"_s, 9), QStringList({ u"000100"_s, u"000101"_s }));
    // The close after printing is posted, not done at once. Deferred deletes are sent separately,
    // because processEvents alone does not carry them out outside a running event loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    // If the window has already deleted itself, this deletes a null pointer, which does nothing.
    delete window.data();
}

TEST_F(DeliveryNotePrintJobTest, PrinterTextOfTheCallerReachesTheLayoutPrinter)
{
    // An empty text must stay empty and not be filled with some default; a given code must arrive
    // unchanged.
    for (const QString &printerText : { QString(), u"LASER2"_s }) {
        TStrList answers;
        TAvbrfDruk job(nullptr, printerText, {}, { Key(7) }, avbrf_mode::kMenu, answers, u"Aanvoerbrieven"_s);
        // Prepare is enough to have the printer set up. Order 7 is not even stored in this test,
        // and nothing is printed.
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
        // Set before the window and its job are made, so that both see the mode from their first
        // step.
        GetGlobalsQZT().HandHeldMode = handHeld;
        QPointer<TAlgChldVen> window = new TAlgChldVen(nullptr);
        TStrList answers;
        auto *job = new TAvbrfDrukWindow(window, nullptr, -1, u"Aanvoerbrieven"_s, answers, avbrf_mode::kMenu,
                                         QString(), {}, { Key(7) });
        window->Werker = job;
        ASSERT_TRUE(job->Start());
        // Moved well away from the edge, so that an x of 0 can only come from the job itself and
        // not from where the window happened to open.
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
        // Ends the preview before the window is deleted, so the second round starts with a fresh
        // window and job.
        job->Cancel();
        delete window.data();
    }
    // The mode is global, so it is put back for the tests that follow.
    GetGlobalsQZT().HandHeldMode = false;
}

} // namespace
