// The printed purchase order offscreen: to PDF (read back with pdftotext),
// to the printer and by mail, with the send status on the order's own
// record; an unknown supplier prints blanks and stops a fax or a mail; an
// order that is not stored prints nothing; the header window's print kind.

#include "logistics/purchase_orders.h"
#include "logistics/ui/purchase_order_print.h"
#include "logistics/ui/purchase_order_window.h"
#include "orders/ui/tests/document_test_support.h"
#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"

#include <QMdiArea>

using namespace Qt::StringLiterals;

using namespace document_test;

namespace {

namespace h = purchase_order_fields;

// Stands in for the mail system: it keeps a copy of each message handed to it and answers with one
// fixed result, so a test can play a refused mail as well as a taken one.
class RecordingTransport : public TMailTransport {
public:
    // The list is held by reference, so it has to outlive the transport, and two transports can
    // share one list.
    RecordingTransport(std::vector<TMapiMessage> &sent, int result) : m_sent(sent), m_result(result) { }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        // Recorded before the result is given, so a refused message lands in the list too. A test
        // that counts messages after a refusal has to clear the list first.
        m_sent.push_back(message);
        return m_result;
    }

private:
    std::vector<TMapiMessage> &m_sent;
    int m_result;
};

// Each test starts with two stored orders, 41 for supplier 7 and 42 for supplier 9. Number 8 is
// left out between them, so a lookup that slid on to the next record would show up as supplier 9.
class PurchaseOrderPrintTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        auto company = OpenTable(u"BEDRF"_s);
        company->First();
        // Field 8 of the company record is the sender's address: the mail test expects it as the
        // originator and later blanks it to see the mail stopped.
        company->SetFieldAndPost(8, u"kwekerij@tuin.nl"_s);
        company.reset();
        // Field 10 is the number the fax test finds in its file name, field 12 the address the
        // mail goes to. Supplier 9 below has no field 10.
        AddRecord(u"RELATIE"_s, { { 1, N(7, 6) }, { 2, u"ZAAD"_s }, { 3, u"Zaadhandel Noord"_s },
                                  { 10, u"0174-555000"_s }, { 12, u"lev@zaad.nl"_s } });
        AddRecord(u"RELATIE"_s, { { 1, N(9, 6) }, { 2, u"POT"_s }, { 3, u"Pottenbakker"_s }, { 12, u"pot@klei.nl"_s } });
        AddRecord(u"LEVWYZ"_s, { { 1, u"AF"_s }, { 2, u"Afhalen"_s } });
        // The order names its employee by field 4, the padded 12 that AddPurchaseOrder puts in
        // field 13, and not by the code JAN.
        AddRecord(u"MEDE"_s, { { 1, u"JAN"_s }, { 2, u"Jan Inkoop"_s }, { 4, u"    12"_s } });
        AddPurchaseOrder(41, 7, u"Graag voor 8 uur"_s);
        // No remark on this order, so its print has to leave out the block that holds only the
        // remark.
        AddPurchaseOrder(42, 9, QString());
        // Lines stored out of their sequence: the print follows field 12.
        AddPurchaseLine(41, 1, u"Potgrond"_s, 2);
        AddPurchaseLine(41, 2, u"Stekmiddel"_s, 1);
        AddPurchaseLine(42, 1, u"Potten"_s, 1);
        // Each definition is a name, a table and a field, and @n in the form's lines stands for
        // the n-th of them. So @1 is field 3 of RELATIE, the supplier's name, and @7 is field 2 of
        // LEVWYZ, the delivery method's text. Moving a definition renumbers all those after it.
        const QString definitions = Text({ "Lev=RELATIE,3", "Nr=BESTEL,2", "Oms=BSTRGL,4", "Dat=PROGWAARDE,1",
                                           "Eur=PROGWAARDE,2", "Opm=BESTEL,8", "Lw=LEVWYZ,2", "Mw=MEDE,2" });
        // The text under //REGELS comes once for each order line. The two blocks at the end are
        // separate so that the one with @6 can drop out alone when the remark is empty.
        const QString lines = Text({ "//KOP", "Bestelling @2", "Aan @1", "Datum @4", "Levering @7",
                                     "Door @8", "//REGELS",
                                     "Regel @3                                     prijs @5", "//SLOT", "Einde bestelling", "//BLOKBEGIN", "Slotblok",
                                     "//BLOKBEGIN", "Opmerking @6" });
        // Both layouts get the same text, so the expected strings hold whichever of the two a
        // print kind picks.
        for (const char *layout : { "ALG", "PDF" }) {
            AddForm(u"BESTEL"_s, QString::fromUtf8(layout), definitions, lines);
        }
    }

    // Leaves the print marks unset, so Status() starts at two blanks for each order made here.
    void AddPurchaseOrder(int number, int supplier, const QString &remark)
    {
        AddRecord(u"BESTEL"_s, { { 1, u"001"_s }, { 2, N(number, 6) }, { 3, u"14-12-2026"_s }, { 4, N(supplier, 6) },
                                 { 8, remark }, { 10, u"AF"_s }, { 13, u"    12"_s }, { 16, u"N"_s } });
    }
    // A line hangs on its order by the combined key of company and order number; its own number
    // and the sequence are each padded to four places.
    void AddPurchaseLine(int order, int line, const QString &text, int sequence)
    {
        AddRecord(u"BSTRGL"_s, { { 1, PurchaseOrderKey(u"001"_s, QString::number(order)) }, { 2, N(line, 4) },
                                 { 4, text }, { 12, N(sequence, 4) } });
    }
    // The order's fields as the header window hands them over.
    QStringList OrderAnswers(int number, std::map<int, QString> changed = {})
    {
        auto orders = OpenTable(u"BESTEL"_s);
        orders->SetIndexNr(1);
        const QString key[2] = { u"001"_s, N(number, 6) };
        // The empty entry at the front makes the index equal to the field number, so field 4 is
        // answers[4].
        QStringList answers { QString() };
        // The key is company and number, fields 1 and 2, with the number padded to six places as
        // it is stored.
        const bool found = orders->FindKeyFields(key, TKeyFields { 2, 1, 2 });
        // An order that is not found gives blanks for all its fields instead of a shorter list, so
        // the indexes stay valid for the changes below.
        for (int field = 1; field <= h::kLast; ++field) {
            answers << (found ? orders->GetFieldPadded(field) : QString());
        }
        // Changes go over the stored values without being written, as if typed in the window and
        // not yet saved. The field number has to lie between 1 and h::kLast, because the list is
        // indexed directly.
        for (const auto &[field, text] : changed) {
            answers[field] = text;
        }
        return answers;
    }
    void SetOrderStatus(int number, const QString &status)
    {
        auto orders = OpenTable(u"BESTEL"_s);
        orders->SetIndexNr(1);
        const QString key[2] = { u"001"_s, N(number, 6) };
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        orders->SetFieldAndPost(h::kPrintMarks, status);
    }
    // The status is two letters: A in the first place for paper, F in the second for a fax or a
    // mail. So "A " is printed, " F" is sent and "AF" is both.
    QString Status(int number)
    {
        auto orders = OpenTable(u"BESTEL"_s);
        orders->SetIndexNr(1);
        const QString key[2] = { u"001"_s, N(number, 6) };
        // The padded text keeps the blanks that tell "A " from " F", and "?" sets a missing order
        // apart from an unmarked one.
        return orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }) ? orders->GetFieldPadded(h::kPrintMarks) : u"?"_s;
    }
    TBestDruk *OpenPrint(const QStringList &answers) { return Open<TBestDruk>(answers); }
};

TEST_F(PurchaseOrderPrintTest, PdfShowsTheOrderItsLinesInSequenceAndTheRemarksOnlyWhenPresent)
{
    const QString pdf = m_dir.Root() + u"/bestelling.pdf"_s;
    auto *job = OpenPrint(OrderAnswers(41));
    ASSERT_EQ(job->Menu()->LineCount(), 5);
    // Menu lines count from 0 and the kinds of DoeAfdruk from 1: Line(2) is the fax, kind 3, and
    // Line(4) the PDF, kind 5.
    EXPECT_EQ(job->Menu()->Line(2)->text(), u"Faxen Bestelling"_s);
    EXPECT_EQ(job->Menu()->Line(4)->text(), u"PDF Bestelling"_s);
    job->SetPdfFile(pdf);
    job->DoeAfdruk(5);
    delete m_window.data();
    const QString text = PdfText(pdf);
    for (const char *expected : { "Bestelling 41", "Aan Zaadhandel Noord", "Datum 14 december 2026",
                                  "Levering Afhalen", "Door Jan Inkoop", "Slotblok", "Opmerking Graag voor 8 uur",
                                  "Einde bestelling" }) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    // The form has a wide gap before "prijs", but the text read back is compared with a single
    // blank there.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Regel Stekmiddel prijs €"))) << text.toStdString();
    // A missing Potgrond would fail here as well, because indexOf then gives -1.
    EXPECT_LT(text.indexOf(u"Stekmiddel"_s), text.indexOf(u"Potgrond"_s));
    // Potten is a line of order 42 and must not slip into order 41.
    EXPECT_FALSE(text.contains(u"Potten"_s));
    EXPECT_EQ(Status(41), u"  "_s) << "a PDF is no send";

    const QString second = m_dir.Root() + u"/zonder.pdf"_s;
    job = OpenPrint(OrderAnswers(42));
    job->SetPdfFile(second);
    job->DoeAfdruk(5);
    delete m_window.data();
    const QString other = PdfText(second);
    EXPECT_TRUE(other.contains(u"Regel Potten"_s)) << other.toStdString();
    EXPECT_FALSE(other.contains(u"Opmerking"_s)) << other.toStdString();
}

TEST_F(PurchaseOrderPrintTest, PrintingMarksOnlyTheOrderItselfAndAnUnknownSupplierPrintsBlanks)
{
    // The window's supplier was changed to a number that does not exist:
    // blanks on paper, never the nearest supplier (number 9).
    auto *job = OpenPrint(OrderAnswers(41, { { h::kSupplier, N(8, 6) } }));
    // Kind 2 is the printer, whose pages end up in m_printed instead of on paper.
    job->DoeAfdruk(2);
    ASSERT_EQ(m_printed.documents.size(), 1u);
    const QString paper = m_printed.documents[0].join(u"\n"_s);
    // Here contains() compares whole lines, so "Aan" has to stand alone with no name behind it. On
    // the joined text below it looks for a part of the text.
    EXPECT_TRUE(m_printed.documents[0].contains(u"Aan"_s)) << paper.toStdString();
    EXPECT_TRUE(m_printed.documents[0].contains(u"Bestelling 41"_s)) << paper.toStdString();
    EXPECT_FALSE(paper.contains(u"Pottenbakker"_s));
    EXPECT_FALSE(paper.contains(u"Zaadhandel"_s));
    // The mark goes on the stored order 41 although the supplier handed over differs from the
    // stored one.
    EXPECT_EQ(Status(41), u"A "_s);
    EXPECT_EQ(Status(42), u"  "_s);
}

TEST_F(PurchaseOrderPrintTest, FaxAndMailStopWithAMessageForASupplierThatDoesNotExist)
{
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<RecordingTransport>(sent, kMapiSuccess));
    for (int kind : { 3, 4 }) {
        // Empties the shown messages, so the mail round cannot pass on what the fax round left
        // behind.
        Shown().Clear();
        auto *job = OpenPrint(OrderAnswers(41, { { h::kSupplier, N(8, 6) } }));
        job->DoeAfdruk(kind);
        const QStringList shown = ShownTexts(TShownItem::What::GlyphWindow);
        EXPECT_TRUE(shown.contains(u"Leverancier 8 is niet aangetroffen. "_s +
                                   (kind == 3 ? u"Faxen afgebroken"_s : u"Mailen afgebroken"_s)))
            << shown.join(u"|"_s).toStdString();
        EXPECT_FALSE(job->Sent());
        EXPECT_EQ(job->State(), TAlgDruk::MenuShown) << "the menu comes back";
        delete m_window.data();
    }
    // The transport would have taken any mail, so an empty list shows that the job stopped before
    // it got that far.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Status(41), u"  "_s);
    SetMailTransport(std::move(previous));
}

TEST_F(PurchaseOrderPrintTest, MailGoesToTheSupplierAndMarksTheSecondLetterOnlyWhenTaken)
{
    // Starting from a printed order shows that sending adds the second letter and keeps the first.
    SetOrderStatus(41, u"A "_s);
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<RecordingTransport>(sent, kMapiFailure));
    auto *job = OpenPrint(OrderAnswers(41));
    job->DoeAfdruk(4);
    EXPECT_FALSE(job->Sent());
    EXPECT_EQ(Status(41), u"A "_s) << "a mail the mail system refused is no send";
    delete m_window.data();

    // The returned transport is dropped on purpose: "previous" already holds the one to put back
    // at the end.
    SetMailTransport(std::make_unique<RecordingTransport>(sent, kMapiSuccess));
    sent.clear();
    job = OpenPrint(OrderAnswers(41));
    job->DoeAfdruk(4);
    EXPECT_TRUE(job->Sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, u"Inkoopopdracht van Kwekerij De Tuin"_s);
    ASSERT_EQ(sent[0].recipients.size(), 1u);
    // The recipient's address gets the "SMTP:" prefix; the originator's goes out as it stands in
    // the company record.
    EXPECT_EQ(sent[0].recipients[0].address, u"SMTP:lev@zaad.nl"_s);
    EXPECT_EQ(sent[0].originator.address, u"kwekerij@tuin.nl"_s);
    ASSERT_EQ(sent[0].attachments.size(), 1u);
    EXPECT_EQ(Status(41), u"AF"_s);
    EXPECT_EQ(Status(42), u"  "_s);
    SetMailTransport(std::move(previous));

    // Without a company address nothing goes out.
    auto company = OpenTable(u"BEDRF"_s);
    company->First();
    company->SetFieldAndPost(8, QString());
    company.reset();
    Shown().Clear();
    job = OpenPrint(OrderAnswers(42));
    job->DoeAfdruk(4);
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"Geen geldig e-mail adres ingevuld bij bedrijf 001"_s));
    // Stopped before sending, so order 42 stays unmarked.
    EXPECT_EQ(Status(42), u"  "_s);
}

TEST_F(PurchaseOrderPrintTest, FaxGoesThroughTheFaxCommandAndAnOrderNotStoredPrintsNothing)
{
    const QString outbox = m_dir.Root() + u"/faxen"_s;
    QDir().mkpath(outbox);
    // The fax command is a plain copy. With {bestand} replaced by the printed file and {nummer} by
    // the supplier's number, the fax appears as fax-0174-555000.pdf in the outbox, where the test
    // can read it.
    const auto previous = SetFaxSettingsProvider(
        [outbox] { return TFaxSettings { u"cp {bestand} "_s + outbox + u"/fax-{nummer}.pdf"_s, 10 }; });
    auto *job = OpenPrint(OrderAnswers(41));
    job->DoeAfdruk(3);
    EXPECT_TRUE(job->Sent());
    const QString fax = outbox + u"/fax-0174-555000.pdf"_s;
    ASSERT_TRUE(QFile::exists(fax));
    EXPECT_TRUE(PdfText(fax).contains(u"Regel Potgrond"_s)) << PdfText(fax).toStdString();
    // Only the second letter, since this order was never put on paper.
    EXPECT_EQ(Status(41), u" F"_s);
    SetFaxSettingsProvider(previous);

    Shown().Clear();
    m_printed.documents.clear();
    // Order 43 does not exist, so OrderAnswers gives blanks and the changes fill in its key.
    // Supplier 7 does exist, so it is the missing order and not the supplier that stops the print.
    job = OpenPrint(OrderAnswers(43, { { 1, u"001"_s }, { 2, N(43, 6) }, { 4, N(7, 6) } }));
    job->DoeAfdruk(2);
    EXPECT_TRUE(m_printed.documents.empty());
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(u"Inkoopopdracht 43 is niet aangetroffen. Er wordt niets afgedrukt."_s));
}

TEST_F(PurchaseOrderPrintTest, ThePrintKindOfTheHeaderWindowPrintsStoredOrdersOnly)
{
    QMdiArea main;
    main.resize(1200, 900);
    main.show();
    TAlgChldVen *window = OpenWorkerWindow<TBstkMut>(&main, &main, 0, 0, TableIdBESTEL, 0,
                                                     u"Afdrukken Inkoopopdracht"_s, QStringList(), quint16(4),
                                                     TOnChosen());
    auto *worker = window != nullptr ? dynamic_cast<TBstkMut *>(window->Werker) : nullptr;
    ASSERT_NE(worker, nullptr);
    // The window was opened with 4 where its own tests pass 3. Save then prints instead of
    // writing, which the button's text shows, and the lines are out of reach.
    EXPECT_EQ(worker->SaveButton()->text(), u"Afdrukken"_s);
    EXPECT_TRUE(worker->LinesButton() == nullptr || worker->LinesButton()->isHidden());

    // A number that is not stored starts no order and prints nothing.
    worker->SetFieldText(h::kNumber, u"77"_s);
    worker->Save();
    // Opened for editing, the window would start a new order for an unknown number; here it must
    // neither open a print nor write a record.
    EXPECT_EQ(worker->PrintWindow(), nullptr);
    EXPECT_EQ(Field(u"BESTEL"_s, 1, { u"001"_s, N(77, 6) }, 2), u"?"_s);

    worker->SetFieldText(h::kNumber, u"41"_s);
    worker->Save();
    ASSERT_NE(worker->PrintWindow(), nullptr);
    auto *job = dynamic_cast<TBestDruk *>(worker->PrintWindow()->Werker);
    ASSERT_NE(job, nullptr);
    // The header window passes its fields by number, in the shape that OrderAnswers imitates.
    EXPECT_EQ(job->Answers().value(h::kSupplier), N(7, 6));
    // Values arrive padded to the field's width: 16 characters of remark and 24 blanks.
    EXPECT_EQ(job->Answers().value(8), u"Graag voor 8 uur"_s.leftJustified(40));
    job->DoeAfdruk(2);
    EXPECT_EQ(Status(41), u"A "_s);
    // processEvents() alone does not carry out deleteLater() here, so deferred deletes are sent by
    // hand, a few rounds because one deletion can post more events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The print writes its mark straight to the stored record, so the window has to read it again
    // when it becomes active.
    worker->FormActivate();
    EXPECT_EQ(worker->GetFieldText(h::kPrintMarks), u"A "_s) << "the window shows what the print wrote";
    // The area is a local object, so its windows are closed and their deferred deletes carried out
    // before it goes.
    main.closeAllSubWindows();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
