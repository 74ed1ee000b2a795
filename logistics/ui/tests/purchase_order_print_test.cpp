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

using namespace document_test;

namespace {

namespace h = purchase_order_fields;

class RecordingTransport : public TMailTransport {
public:
    RecordingTransport(std::vector<TMapiMessage> &sent, int result) : m_sent(sent), m_result(result) { }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        m_sent.push_back(message);
        return m_result;
    }

private:
    std::vector<TMapiMessage> &m_sent;
    int m_result;
};

class PurchaseOrderPrintTest : public OrderDocumentsTest {
protected:
    void SetUp() override
    {
        OrderDocumentsTest::SetUp();
        auto company = OpenTable(S("BEDRF"));
        company->First();
        company->SetFieldAndPost(8, S("kwekerij@tuin.nl"));
        company.reset();
        AddRecord(S("RELATIE"), { { 1, N(7, 6) }, { 2, S("ZAAD") }, { 3, S("Zaadhandel Noord") },
                                  { 10, S("0174-555000") }, { 12, S("lev@zaad.nl") } });
        AddRecord(S("RELATIE"), { { 1, N(9, 6) }, { 2, S("POT") }, { 3, S("Pottenbakker") }, { 12, S("pot@klei.nl") } });
        AddRecord(S("LEVWYZ"), { { 1, S("AF") }, { 2, S("Afhalen") } });
        AddRecord(S("MEDE"), { { 1, S("JAN") }, { 2, S("Jan Inkoop") }, { 4, S("    12") } });
        AddPurchaseOrder(41, 7, S("Graag voor 8 uur"));
        AddPurchaseOrder(42, 9, QString());
        // Lines stored out of their sequence: the print follows field 12.
        AddPurchaseLine(41, 1, S("Potgrond"), 2);
        AddPurchaseLine(41, 2, S("Stekmiddel"), 1);
        AddPurchaseLine(42, 1, S("Potten"), 1);
        const QString definitions = Text({ "Lev=RELATIE,3", "Nr=BESTEL,2", "Oms=BSTRGL,4", "Dat=PROGWAARDE,1",
                                           "Eur=PROGWAARDE,2", "Opm=BESTEL,8", "Lw=LEVWYZ,2", "Mw=MEDE,2" });
        const QString lines = Text({ "//KOP", "Bestelling @2", "Aan @1", "Datum @4", "Levering @7",
                                     "Door @8", "//REGELS",
                                     "Regel @3                                     prijs @5", "//SLOT", "Einde bestelling", "//BLOKBEGIN", "Slotblok",
                                     "//BLOKBEGIN", "Opmerking @6" });
        for (const char *layout : { "ALG", "PDF" }) {
            AddForm(S("BESTEL"), S(layout), definitions, lines);
        }
    }

    void AddPurchaseOrder(int number, int supplier, const QString &remark)
    {
        AddRecord(S("BESTEL"), { { 1, S("001") }, { 2, N(number, 6) }, { 3, S("14-12-2026") }, { 4, N(supplier, 6) },
                                 { 8, remark }, { 10, S("AF") }, { 13, S("    12") }, { 16, S("N") } });
    }
    void AddPurchaseLine(int order, int line, const QString &text, int sequence)
    {
        AddRecord(S("BSTRGL"), { { 1, PurchaseOrderKey(S("001"), QString::number(order)) }, { 2, N(line, 4) },
                                 { 4, text }, { 12, N(sequence, 4) } });
    }
    // The order's fields as the header window hands them over.
    QStringList OrderAnswers(int number, std::map<int, QString> changed = {})
    {
        auto orders = OpenTable(S("BESTEL"));
        orders->SetIndexNr(1);
        const QString key[2] = { S("001"), N(number, 6) };
        QStringList answers { QString() };
        const bool found = orders->FindKeyFields(key, TKeyFields { 2, 1, 2 });
        for (int field = 1; field <= h::kLast; ++field) {
            answers << (found ? orders->GetFieldPadded(field) : QString());
        }
        for (const auto &[field, text] : changed) {
            answers[field] = text;
        }
        return answers;
    }
    void SetOrderStatus(int number, const QString &status)
    {
        auto orders = OpenTable(S("BESTEL"));
        orders->SetIndexNr(1);
        const QString key[2] = { S("001"), N(number, 6) };
        ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        orders->SetFieldAndPost(h::kPrintMarks, status);
    }
    QString Status(int number)
    {
        auto orders = OpenTable(S("BESTEL"));
        orders->SetIndexNr(1);
        const QString key[2] = { S("001"), N(number, 6) };
        return orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }) ? orders->GetFieldPadded(h::kPrintMarks) : S("?");
    }
    TBestDruk *OpenPrint(const QStringList &answers) { return Open<TBestDruk>(answers); }
};

TEST_F(PurchaseOrderPrintTest, PdfShowsTheOrderItsLinesInSequenceAndTheRemarksOnlyWhenPresent)
{
    const QString pdf = m_dir.Root() + S("/bestelling.pdf");
    auto *job = OpenPrint(OrderAnswers(41));
    ASSERT_EQ(job->Menu()->LineCount(), 5);
    EXPECT_EQ(job->Menu()->Line(2)->text(), S("Faxen Bestelling"));
    EXPECT_EQ(job->Menu()->Line(4)->text(), S("PDF Bestelling"));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(5);
    delete m_window.data();
    const QString text = PdfText(pdf);
    for (const char *expected : { "Bestelling 41", "Aan Zaadhandel Noord", "Datum 14 december 2026",
                                  "Levering Afhalen", "Door Jan Inkoop", "Slotblok", "Opmerking Graag voor 8 uur",
                                  "Einde bestelling" }) {
        EXPECT_TRUE(text.contains(S(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QString::fromUtf8("Regel Stekmiddel prijs €"))) << text.toStdString();
    EXPECT_LT(text.indexOf(S("Stekmiddel")), text.indexOf(S("Potgrond")));
    EXPECT_FALSE(text.contains(S("Potten")));
    EXPECT_EQ(Status(41), S("  ")) << "a PDF is no send";

    const QString second = m_dir.Root() + S("/zonder.pdf");
    job = OpenPrint(OrderAnswers(42));
    job->SetPdfFile(second);
    job->DoeAfdruk(5);
    delete m_window.data();
    const QString other = PdfText(second);
    EXPECT_TRUE(other.contains(S("Regel Potten"))) << other.toStdString();
    EXPECT_FALSE(other.contains(S("Opmerking"))) << other.toStdString();
}

TEST_F(PurchaseOrderPrintTest, PrintingMarksOnlyTheOrderItselfAndAnUnknownSupplierPrintsBlanks)
{
    // The window's supplier was changed to a number that does not exist:
    // blanks on paper, never the nearest supplier (number 9).
    auto *job = OpenPrint(OrderAnswers(41, { { h::kSupplier, N(8, 6) } }));
    job->DoeAfdruk(2);
    ASSERT_EQ(m_printed.documents.size(), 1u);
    const QString paper = m_printed.documents[0].join(S("\n"));
    EXPECT_TRUE(m_printed.documents[0].contains(S("Aan"))) << paper.toStdString();
    EXPECT_TRUE(m_printed.documents[0].contains(S("Bestelling 41"))) << paper.toStdString();
    EXPECT_FALSE(paper.contains(S("Pottenbakker")));
    EXPECT_FALSE(paper.contains(S("Zaadhandel")));
    EXPECT_EQ(Status(41), S("A "));
    EXPECT_EQ(Status(42), S("  "));
}

TEST_F(PurchaseOrderPrintTest, FaxAndMailStopWithAMessageForASupplierThatDoesNotExist)
{
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<RecordingTransport>(sent, kMapiSuccess));
    for (int kind : { 3, 4 }) {
        Shown().Clear();
        auto *job = OpenPrint(OrderAnswers(41, { { h::kSupplier, N(8, 6) } }));
        job->DoeAfdruk(kind);
        const QStringList shown = ShownTexts(TShownItem::What::GlyphWindow);
        EXPECT_TRUE(shown.contains(S("Leverancier 8 is niet aangetroffen. ") +
                                   (kind == 3 ? S("Faxen afgebroken") : S("Mailen afgebroken"))))
            << shown.join(S("|")).toStdString();
        EXPECT_FALSE(job->Sent());
        EXPECT_EQ(job->State(), TAlgDruk::MenuShown) << "the menu comes back";
        delete m_window.data();
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Status(41), S("  "));
    SetMailTransport(std::move(previous));
}

TEST_F(PurchaseOrderPrintTest, MailGoesToTheSupplierAndMarksTheSecondLetterOnlyWhenTaken)
{
    SetOrderStatus(41, S("A "));
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<RecordingTransport>(sent, kMapiFailure));
    auto *job = OpenPrint(OrderAnswers(41));
    job->DoeAfdruk(4);
    EXPECT_FALSE(job->Sent());
    EXPECT_EQ(Status(41), S("A ")) << "a mail the mail system refused is no send";
    delete m_window.data();

    SetMailTransport(std::make_unique<RecordingTransport>(sent, kMapiSuccess));
    sent.clear();
    job = OpenPrint(OrderAnswers(41));
    job->DoeAfdruk(4);
    EXPECT_TRUE(job->Sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, S("Inkoopopdracht van Kwekerij De Tuin"));
    ASSERT_EQ(sent[0].recipients.size(), 1u);
    EXPECT_EQ(sent[0].recipients[0].address, S("SMTP:lev@zaad.nl"));
    EXPECT_EQ(sent[0].originator.address, S("kwekerij@tuin.nl"));
    ASSERT_EQ(sent[0].attachments.size(), 1u);
    EXPECT_EQ(Status(41), S("AF"));
    EXPECT_EQ(Status(42), S("  "));
    SetMailTransport(std::move(previous));

    // Without a company address nothing goes out.
    auto company = OpenTable(S("BEDRF"));
    company->First();
    company->SetFieldAndPost(8, QString());
    company.reset();
    Shown().Clear();
    job = OpenPrint(OrderAnswers(42));
    job->DoeAfdruk(4);
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(S("Geen geldig e-mail adres ingevuld bij bedrijf 001")));
    EXPECT_EQ(Status(42), S("  "));
}

TEST_F(PurchaseOrderPrintTest, FaxGoesThroughTheFaxCommandAndAnOrderNotStoredPrintsNothing)
{
    const QString outbox = m_dir.Root() + S("/faxen");
    QDir().mkpath(outbox);
    const auto previous = SetFaxSettingsProvider(
        [outbox] { return TFaxSettings { S("cp {bestand} ") + outbox + S("/fax-{nummer}.pdf"), 10 }; });
    auto *job = OpenPrint(OrderAnswers(41));
    job->DoeAfdruk(3);
    EXPECT_TRUE(job->Sent());
    const QString fax = outbox + S("/fax-0174-555000.pdf");
    ASSERT_TRUE(QFile::exists(fax));
    EXPECT_TRUE(PdfText(fax).contains(S("Regel Potgrond"))) << PdfText(fax).toStdString();
    EXPECT_EQ(Status(41), S(" F"));
    SetFaxSettingsProvider(previous);

    Shown().Clear();
    m_printed.documents.clear();
    job = OpenPrint(OrderAnswers(43, { { 1, S("001") }, { 2, N(43, 6) }, { 4, N(7, 6) } }));
    job->DoeAfdruk(2);
    EXPECT_TRUE(m_printed.documents.empty());
    EXPECT_TRUE(ShownTexts(TShownItem::What::GlyphWindow)
                    .contains(S("Inkoopopdracht 43 is niet aangetroffen. Er wordt niets afgedrukt.")));
}

TEST_F(PurchaseOrderPrintTest, ThePrintKindOfTheHeaderWindowPrintsStoredOrdersOnly)
{
    QMdiArea main;
    main.resize(1200, 900);
    main.show();
    TAlgChldVen *window = OpenWorkerWindow<TBstkMut>(&main, &main, 0, 0, TableIdBESTEL, 0,
                                                     S("Afdrukken Inkoopopdracht"), QStringList(), quint16(4),
                                                     TOnChosen());
    auto *worker = window != nullptr ? dynamic_cast<TBstkMut *>(window->Werker) : nullptr;
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->SaveButton()->text(), S("Afdrukken"));
    EXPECT_TRUE(worker->LinesButton() == nullptr || worker->LinesButton()->isHidden());

    // A number that is not stored starts no order and prints nothing.
    worker->SetFieldText(h::kNumber, S("77"));
    worker->Save();
    EXPECT_EQ(worker->PrintWindow(), nullptr);
    EXPECT_EQ(Field(S("BESTEL"), 1, { S("001"), N(77, 6) }, 2), S("?"));

    worker->SetFieldText(h::kNumber, S("41"));
    worker->Save();
    ASSERT_NE(worker->PrintWindow(), nullptr);
    auto *job = dynamic_cast<TBestDruk *>(worker->PrintWindow()->Werker);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Answers().value(h::kSupplier), N(7, 6));
    EXPECT_EQ(job->Answers().value(8), S("Graag voor 8 uur").leftJustified(40));
    job->DoeAfdruk(2);
    EXPECT_EQ(Status(41), S("A "));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    worker->FormActivate();
    EXPECT_EQ(worker->GetFieldText(h::kPrintMarks), S("A ")) << "the window shows what the print wrote";
    main.closeAllSubWindows();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
