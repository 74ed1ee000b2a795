// The invoice, the archived-invoice reprint and the order confirmation run
// offscreen to PDF and read back with pdftotext: amounts and VAT classes,
// consecutive invoice numbers, a run that cannot start takes no number, a
// screen run numbers nothing, the archived pages print again, and the
// confirmation's totals and mail refusals.

#include "core/tables/temp_tables.h"
#include "orders/invoices.h"
#include "orders/order.h"
#include "orders/ui/invoice_documents.h"
#include "orders/ui/order_confirmation.h"
#include "core/fax/fax_sender.h"
#include "core/mail/simple_mapi.h"
#include "printing/tests/printing_test_support.h"
#include "printing/ui/preview_panel.h"
#include "windows/ui/child_window.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

using namespace printing_test;

namespace {

QString N(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

// The invoice layout: one line per section, the values it shows by marker.
QString InvoiceDefinitions()
{
    return Text({ "D=PROGWAARDE,1", "F=PROGWAARDE,2", "P=PROGWAARDE,4", "Net=PROGWAARDE,5",
        "Btw=PROGWAARDE,6", "Tot=PROGWAARDE,7", "TBtw=PROGWAARDE,8", "Oms=ORDREG,9",
        "Hef=PROGWAARDE,12", "Kort=PROGWAARDE,21", "Druk=PROGWAARDE,15", "FRgl=PROGWAARDE,22" });
}
QString InvoiceLines()
{
    return Text({ "//KOP", "FACTUUR", "//REGELS", "Regel @8", "//SLOT", "Einde", "//BLOKBEGIN",
        "Notitie", "//BLOKBEGIN", "Subtotaal", "//BLOKBEGIN", "Blok8", "//BLOKBEGIN",
        "BTW @3            netto @4            btw @5", "//BLOKBEGIN", "Fust", "//BLOKBEGIN",
        "Totaal @6            btw @7", "//BLOKBEGIN", "Heffing @9", "//BLOKBEGIN", "Korting @10",
        "//BLOKBEGIN", "Factuur @2              van @1                             druk @11",
        "//BLOKBEGIN", "Tekst @8", "//BLOKBEGIN",
        "Extra @12                                      @5", "//BLOKBEGIN", "Kortingtotaal @10" });
}

class OrderDocumentTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        CurrentCompanyNumber = S("001");
        StartUpDate = ProgramToday();
        AddRecord(
            S("BEDRF"), { { 1, S("001") }, { 2, S("Kwekerij De Tuin") }, { 11, S("        57") } });
        SetSettings({ { 1, S("     0.5") }, { 2, S("L") }, { 3, S("0") }, { 4, S("H") },
            { 5, S("H") }, { 6, S("01") }, { 47, S("H") } });
        AddRecord(S("BTWCODE"), { { 1, S("H") }, { 3, S(" 21.00") } });
        AddRecord(S("BTWCODE"), { { 1, S("L") }, { 3, S("  9.00") } });
        AddRecord(S("BTWCODE"), { { 1, S("N") }, { 3, S("  0.00") } });
        AddRecord(S("BTWGRP"), { { 1, S("01") }, { 3, S("H") }, { 4, S("L") }, { 5, S("N") } });
        AddRecord(S("RELATIE"),
            { { 1, N(1, 6) }, { 2, S("KOPER") }, { 3, S("Bloemenhandel") },
                { 12, S("koper@test") } });
        AddRecord(S("RELATIE"), { { 1, N(2, 6) }, { 2, S("ZONDER") }, { 3, S("Zonder adres") } });
        AddRecord(S("PROD"), { { 1, N(10, 7) }, { 3, S("Roos") }, { 54, S("8000") } });
        AddRecord(S("PROD"), { { 1, N(11, 7) }, { 3, S("Tulp") }, { 54, S("8010") } });
        AddRecord(S("FUST"), { { 1, N(5, 4) }, { 3, S("E") }, { 4, S("   0.50") } });
        // Order 1: 2 % discount, a levied line of 100.00 (high rate) and a
        // line of 50.00 (low rate) with ten one-way packages of 0.50.
        AddOrder(1, 1, S("       2"));
        AddLine(1, 1,
            { { 6, N(10, 7) }, { 9, S("Rozen") }, { 11, S("  10") }, { 12, S("   4") },
                { 15, S("  25.000") }, { 16, S("    100.00") }, { 17, S("H") }, { 18, S("J") },
                { 26, S("P") } });
        AddLine(1, 2,
            { { 6, N(11, 7) }, { 9, S("Tulpen") }, { 10, N(5, 4) }, { 11, S("  20") },
                { 12, S("  10") }, { 15, S("   5.000") }, { 16, S("     50.00") }, { 17, S("L") },
                { 18, S("N") }, { 26, S("P") } });
        AddLine(1, 3, { { 9, S("Met zorg gekweekt") }, { 26, S("T") } });
        // Order 2: one line of 10.00 at the high rate.
        AddOrder(2, 1, QString());
        AddLine(2, 1,
            { { 6, N(10, 7) }, { 9, S("Lelies") }, { 12, S("   1") }, { 15, S("  10.000") },
                { 16, S("     10.00") }, { 17, S("H") }, { 18, S("N") }, { 26, S("P") } });
        AddForm(S("FACTUUR"), S("ALG"), InvoiceDefinitions(), InvoiceLines());
        AddForm(S("FACTUUR"), S("PDF"), InvoiceDefinitions(), InvoiceLines());
    }
    void TearDown() override
    {
        delete m_window.data();
        PrintingTest::TearDown();
    }

    // The settings are the first INSTEL record.
    void SetSettings(const std::map<int, QString> &fields)
    {
        auto settings = OpenTable(S("INSTEL"));
        settings->First();
        if (settings->Eof()) {
            settings.reset();
            AddRecord(S("INSTEL"), fields);
            return;
        }
        settings->EditWithRetry(3000);
        for (const auto &[field, text] : fields) {
            settings->SetFieldText(field, text);
        }
        settings->Post();
    }
    void AddOrder(int number, int buyer, const QString &discount)
    {
        AddRecord(S("ORDER"),
            { { 1, S("001") }, { 2, N(number, 6) }, { 4, N(buyer, 6) }, { 33, discount },
                { 39, S("N") } });
    }
    void AddLine(int order, int line, std::map<int, QString> fields)
    {
        fields[1] = OrderKey(S("001"), QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(line, 3);
        AddRecord(S("ORDREG"), fields);
    }
    std::unique_ptr<TDbfTb> Selection(std::initializer_list<int> orders)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        for (int order : orders) {
            const QString key[2] = { S("001"), N(order, 6) };
            EXPECT_TRUE(selection->ToggleSelection(key));
        }
        EXPECT_EQ(selection->SelectionCount(), int(orders.size()));
        return selection;
    }
    void SetOrderField(int order, int field, const QString &text)
    {
        auto orders = OpenTable(S("ORDER"));
        orders->SetIndexNr(1);
        const QString key[2] = { S("001"), N(order, 6) };
        ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        orders->SetFieldAndPost(field, text);
    }
    static QStringList Answers(std::initializer_list<std::pair<int, const char *>> items)
    {
        QStringList answers;
        for (int i = 0; i <= 100; ++i) {
            answers << QString();
        }
        for (const auto &[n, text] : items) {
            answers[n] = S(text);
        }
        return answers;
    }
    template <class Job>
    Job *Open(std::unique_ptr<TDbfTb> selection, const QStringList &answers = {})
    {
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 0, std::move(selection),
            [this](const QString &text) { m_doneText = text; });
        m_window->Werker = job;
        job->Start();
        return job;
    }
    QString OrderField(int order, int field)
    {
        auto orders = OpenTable(S("ORDER"));
        orders->SetIndexNr(1);
        const QString key[2] = { S("001"), N(order, 6) };
        return orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }) ? orders->GetFieldPadded(field)
                                                                  : S("?");
    }
    QString Counter()
    {
        auto company = OpenTable(S("BEDRF"));
        company->First();
        return company->GetFieldText(11).trimmed();
    }
    // The PDF's text with its runs of spaces made single.
    static QString PdfText(const QString &file)
    {
        QProcess process;
        process.start(S("pdftotext"), { S("-layout"), file, S("-") });
        process.waitForFinished(10000);
        QStringList lines;
        for (const QString &line :
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                lines << line.simplified();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    QPointer<TAlgChldVen> m_window;
    QString m_doneText;
};

TEST_F(OrderDocumentTest, PdfInvoicesTakeConsecutiveNumbersAndPrintTheirVatClasses)
{
    const QString pdf = m_dir.Root() + S("/facturen.pdf");
    auto *job = Open<TFactDruk>(Selection({ 1, 2 }));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    const QString today = ProgramToday().toString(S("dd-MM-yy"));
    EXPECT_TRUE(text.contains(S("Factuur 00000057 van ") + LongDateText(today) + S(" druk 1")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(S("Factuur 00000058"))) << text.toStdString();
    // Order 1: 98.00 + levy 0.49 high, 49.00 + one-way packaging 5.00 low.
    for (const char *expected :
        { "Regel Rozen", "Regel Tulpen", "Tekst Met zorg gekweekt", "Fust", "Korting 3.00",
            "Heffing 0.49", "BTW 21.00 netto 98.49 btw 20.68", "BTW 9.00 netto 54.00 btw 4.86",
            "BTW 0.00 netto 0.00 btw 0.00", "Totaal 178.03 btw 25.54",
            "BTW 21.00 netto 10.00 btw 2.10", "Totaal 12.10 btw 2.10" }) {
        EXPECT_TRUE(text.contains(S(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_EQ(text.count(S("Heffing")), 1);
    EXPECT_EQ(m_doneText, S("00000058"));
    EXPECT_EQ(Counter(), S("59"));
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceNumber), S("00000057"));
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceAmount), S("    178.03"));
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDiscountAmount), S("    3.00"));
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDate), today);
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDateYmd), ProgramToday().toString(S("yyyyMMdd")));
    EXPECT_EQ(OrderField(1, order_fields::kVatHigh), S("   21"));
    EXPECT_EQ(OrderField(2, order_fields::kInvoiceNumber), S("00000058"));

    // Each invoice is archived with its own pages, and prints again from there.
    auto archive = OpenTable(S("ARCFAK"));
    archive->SetIndexNr(1);
    const QString year = ProgramToday().toString(S("yyyy"));
    const QString key[3] = { S("001"), year, S("00000057") };
    ASSERT_TRUE(archive->FindKeyFields(key, TKeyFields { 3, 1, 2, 3 }));
    const QString pages = archive->GetFieldText(invoice_archive_fields::kScript);
    EXPECT_TRUE(pages.contains(S("00000057")));
    EXPECT_FALSE(pages.contains(S("00000058")));
    archive.reset();

    AddForm(S("ARCFAK"), S("ALG"), QString(), Text({ "//KOP" }));
    AddForm(S("ARCFAK"), S("PDF"), QString(), Text({ "//KOP" }));
    QStringList answers;
    for (int i = 0; i <= 55; ++i) {
        answers << QString();
    }
    answers[1] = S("001");
    answers[25] = N(1, 6);
    answers[54] = S("00000057");
    answers[55] = year;
    const QString reprint = m_dir.Root() + S("/archief.pdf");
    m_window = new TAlgChldVen(nullptr);
    auto *archived = new TArchiefFactuurDruk(m_window, nullptr, -1, QString(), answers, 0);
    m_window->Werker = archived;
    archived->Start();
    archived->SetPdfFile(reprint);
    archived->DoeAfdruk(1);
    EXPECT_EQ(archived->State(), TAlgDruk::PreviewShown);
    EXPECT_GE(archived->Preview()->PageCount(), 1);
    archived->Cancel();
    archived->DoeAfdruk(3);
    delete m_window.data();
    const QString again = PdfText(reprint);
    EXPECT_TRUE(again.contains(S("Factuur 00000057"))) << again.toStdString();
    EXPECT_TRUE(again.contains(S("Totaal 178.03 btw 25.54")));
    EXPECT_FALSE(again.contains(S("00000058")));
}

TEST_F(OrderDocumentTest, CopiesUseTheCopyLayoutAndTheArchiveKeepsTheLastCopy)
{
    auto company = OpenTable(S("BEDRF"));
    company->First();
    company->SetFieldAndPost(56, S("3"));
    company.reset();
    QString copyLines = InvoiceLines();
    copyLines.replace(S("FACTUUR\r\n"), S("KOPIE\r\n"));
    AddForm(S("FACTUUR"), S("KPI"), InvoiceDefinitions(), copyLines);
    const QString pdf = m_dir.Root() + S("/kopie.pdf");
    auto *job = Open<TFactDruk>(Selection({ 2 }));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    EXPECT_EQ(text.count(S("FACTUUR")), 1) << text.toStdString();
    EXPECT_EQ(text.count(S("KOPIE")), 2);
    EXPECT_TRUE(text.contains(S("druk 3")));
    EXPECT_EQ(text.count(S("Factuur 00000057")), 3);
    EXPECT_EQ(Counter(), S("58"));
    auto archive = OpenTable(S("ARCFAK"));
    archive->First();
    ASSERT_FALSE(archive->Eof());
    const QString pages = archive->GetFieldText(invoice_archive_fields::kScript);
    // One copy's pages: the heading of the copies, not of the first print.
    EXPECT_EQ(pages.count(S("KOPIE")), 1) << pages.toStdString();
    EXPECT_FALSE(pages.contains(S("FACTUUR")));
}

TEST_F(OrderDocumentTest, ACollectiveInvoicePutsTheOrdersOnOneNumberWithADiscountPerPercentage)
{
    SetOrderField(2, order_fields::kInvoiceDiscountPercentage, S("       3"));
    const QString pdf = m_dir.Root() + S("/verzamel.pdf");
    auto *job = Open<TVerzFact>(Selection({ 2, 1 }), Answers({ { 42, "S" } }));
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    // In the order of selection: order 2's line first.
    EXPECT_LT(text.indexOf(S("Regel Lelies")), text.indexOf(S("Regel Rozen")))
        << text.toStdString();
    EXPECT_EQ(text.count(S("Factuur 00000057")), 2);
    for (const char *expected : { "Korting 0.30", "Korting 3.00", "Kortingtotaal 3.30",
             "Heffing 0.49", "BTW 21.00 netto 108.19 btw 22.72", "BTW 9.00 netto 54.00 btw 4.86",
             "Totaal 189.77 btw 27.58" }) {
        EXPECT_TRUE(text.contains(S(expected))) << expected << "\n" << text.toStdString();
    }
    EXPECT_EQ(text.count(S("Einde")), 1);
    EXPECT_EQ(Counter(), S("58"));
    for (int order : { 1, 2 }) {
        EXPECT_EQ(OrderField(order, order_fields::kInvoiceNumber), S("00000057"));
        EXPECT_EQ(OrderField(order, order_fields::kInvoiceDiscountAmount), S("    3.30"));
        EXPECT_EQ(OrderField(order, order_fields::kPaymentStatus), S("N"));
    }
    // The total is kept on the order printed last.
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceAmount), S("    189.77"));

    // Printed again by number without order 2: order 2 is taken off it.
    SetOrderField(1, order_fields::kPaymentStatus, S("B"));
    auto *again = Open<TVerzFact>(Selection({ 1 }), Answers({ { 85, "57" } }));
    again->SetPdfFile(m_dir.Root() + S("/opnieuw.pdf"));
    again->DoeAfdruk(3);
    delete m_window.data();
    EXPECT_EQ(m_doneText, S("00000057"));
    EXPECT_EQ(Counter(), S("58"));
    EXPECT_EQ(OrderField(2, order_fields::kInvoiceNumber), S("       0"));
    EXPECT_TRUE(OrderField(2, order_fields::kInvoiceDate).trimmed().isEmpty());
    EXPECT_EQ(OrderField(2, order_fields::kPaymentStatus), S("N"));
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceNumber), S("00000057"));
    EXPECT_EQ(OrderField(1, order_fields::kPaymentStatus), S("B"));
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDiscountAmount), S("    3.00"));
}

TEST_F(OrderDocumentTest, TheDateIsAskedPerOrderAndStoredPercentagesAreKept)
{
    // Started yesterday: each order of the first pass asks; the first
    // button takes the start-up date.
    StartUpDate = ProgramToday().addDays(-1);
    Shown().AddAnswers({ kChoiceFirst, kChoiceFirst });
    SetOrderField(2, order_fields::kVatHigh, S("   19"));
    SetOrderField(2, order_fields::kVatLow, S("    6"));
    SetOrderField(2, order_fields::kVatZero, S("    0"));
    AddOrder(3, 1, QString());
    const QString pdf = m_dir.Root() + S("/datum.pdf");
    auto *job = Open<TFactDruk>(Selection({ 2, 3 }));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const auto asked = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].question.caption, S("Factuurdatum..."));
    const QString yesterday = StartUpDate.toString(S("dd-MM-yy"));
    EXPECT_EQ(OrderField(2, order_fields::kInvoiceDate), yesterday);
    EXPECT_EQ(OrderField(3, order_fields::kInvoiceDate), yesterday);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(S("BTW 19.00 netto 10.00 btw 1.90"))) << text.toStdString();
    EXPECT_EQ(OrderField(2, order_fields::kVatHigh), S("   19"));
    // An order without lines is numbered and invoiced at 0.00.
    EXPECT_EQ(OrderField(3, order_fields::kInvoiceNumber), S("00000058"));
    EXPECT_EQ(OrderField(3, order_fields::kInvoiceAmount), S("      0.00"));
    EXPECT_EQ(OrderField(3, order_fields::kVatHigh), S("   21"));
}

TEST_F(OrderDocumentTest, ACancelledCollectiveInvoiceStoresNothingOnItsOrders)
{
    auto *job = Open<TVerzFact>(Selection({ 1, 2 }));
    job->SetPdfFile(m_dir.Root() + S("/afgebroken.pdf"));
    // Esc while the run goes: seen at the first check between orders.
    QTimer::singleShot(0, job, [job] { job->SetAbortRequested(true); });
    job->DoeAfdruk(3);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    for (int order : { 1, 2 }) {
        EXPECT_TRUE(OrderField(order, order_fields::kInvoiceNumber).trimmed().isEmpty()) << order;
        EXPECT_TRUE(OrderField(order, order_fields::kInvoiceAmount).trimmed().isEmpty()) << order;
        EXPECT_TRUE(OrderField(order, order_fields::kInvoiceDate).trimmed().isEmpty()) << order;
    }
    auto archive = OpenTable(S("ARCFAK"));
    archive->First();
    EXPECT_TRUE(archive->Eof());
}

TEST_F(OrderDocumentTest, ARunWhoseLayoutCannotOpenTakesNoNumber)
{
    // No "PDF" layout of form "FACTUUR" for this run.
    auto forms = OpenTable(S("FORMLR"));
    for (forms->First(); !forms->Eof(); forms->Next()) {
        if (forms->GetFieldText(2).trimmed() == QLatin1String("PDF")) {
            forms->BlankRecord();
        }
    }
    forms.reset();
    auto *job = Open<TFactDruk>(Selection({ 1 }));
    job->SetPdfFile(m_dir.Root() + S("/niet.pdf"));
    job->DoeAfdruk(3);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    EXPECT_EQ(Counter(), S("57"));
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceNumber).trimmed().isEmpty());
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceAmount).trimmed().isEmpty());
}

TEST_F(OrderDocumentTest, AScreenRunNumbersNothingAndStoresOnlyTheAmount)
{
    auto *job = Open<TFactDruk>(Selection({ 1 }));
    job->DoeAfdruk(1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(2), S(".........."));
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(1), S(".............."));
    EXPECT_EQ(Counter(), S("57"));
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceNumber).trimmed().isEmpty());
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceDate).trimmed().isEmpty());
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceAmount), S("    178.03"));
    auto archive = OpenTable(S("ARCFAK"));
    archive->First();
    EXPECT_TRUE(archive->Eof());
}

TEST_F(OrderDocumentTest, TheConfirmationTotalsPackagesAndPiecesOfTheProductLines)
{
    const QString definitions
        = Text({ "Oms=ORDREG,9", "Tfu=PROGWAARDE,3", "St=PROGWAARDE,4", "Tav=PROGWAARDE,9" });
    const QString lines
        = Text({ "//KOP", "Orderbevestiging", "//REGELS", "Product @1", "//SLOT", "Einde order",
            "//BLOKBEGIN", "Overig @1", "//BLOKBEGIN", "Totaal @2        fust @3        stuks" });
    AddForm(S("ORDBEV"), S("PDF"), definitions, lines);
    const QString pdf = m_dir.Root() + S("/bevestiging.pdf");
    auto *job = Open<TOrdBevDruk>(Selection({ 1 }));
    ASSERT_EQ(job->Menu()->LineCount(), 5);
    EXPECT_EQ(job->Menu()->Line(3)->text(), S("E-mailen Orderbevestiging"));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(5);
    delete m_window.data();
    const QString text = PdfText(pdf);
    for (const char *expected : { "Product Rozen", "Product Tulpen", "Overig Met zorg gekweekt",
             "Totaal 14 fust 240 stuks", "Einde order" }) {
        EXPECT_TRUE(text.contains(S(expected))) << expected << "\n" << text.toStdString();
    }
}

TEST_F(OrderDocumentTest, MailingTheConfirmationNeedsTheCompanyAndTheBuyerAddress)
{
    AddForm(S("ORDBEV"), S("ALG"), QString(), Text({ "//REGELS", "Regel" }));
    auto *job = Open<TOrdBevDruk>(Selection({ 1 }));
    job->DoeAfdruk(4);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow)
                    .contains(S("E-mail adres bij bedrijf 001 onbekend. Vul eerst een e-mail adres "
                                "in bij dit bedrijf.")));
    EXPECT_TRUE(job->SentOrders().isEmpty());
    delete m_window.data();

    // With the company's address, a buyer without one is skipped and named.
    auto company = OpenTable(S("BEDRF"));
    company->First();
    company->SetFieldAndPost(8, S("kwekerij@test"));
    company.reset();
    AddOrder(3, 2, QString());
    AddLine(3, 1, { { 9, S("Iets") }, { 26, S("P") } });
    Shown().Clear();
    auto *second = Open<TOrdBevDruk>(Selection({ 3 }));
    second->DoeAfdruk(4);
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow)
            .contains(
                S("E-mail adres bij relatie      2 onbekend. Order 3 zal niet gemaild worden.")))
        << ShownTexts(TShownItem::What::MessageWindow).join(S("|")).toStdString();
    EXPECT_TRUE(second->SentOrders().isEmpty());
}

// The mail system's place: every message handed over is kept.
class RecordingTransport : public TMailTransport {
public:
    explicit RecordingTransport(std::vector<TMapiMessage> &sent)
        : m_sent(sent)
    {
    }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        m_sent.push_back(message);
        return kMapiSuccess;
    }

private:
    std::vector<TMapiMessage> &m_sent;
};

TEST_F(OrderDocumentTest, ConfirmationsAreMailedPerOrderAndABuyerWithoutAddressIsSkipped)
{
    std::vector<TMapiMessage> sent;
    auto previous = SetMailTransport(std::make_unique<RecordingTransport>(sent));
    auto company = OpenTable(S("BEDRF"));
    company->First();
    company->SetFieldAndPost(8, S("kwekerij@test"));
    company.reset();
    AddForm(S("ORDBEV"), S("ALG"), Text({ "Oms=ORDREG,9" }),
        Text({ "//REGELS", "Product @1", "//SLOT", "Einde" }));
    AddOrder(3, 2, QString());
    AddLine(3, 1, { { 9, S("Iets") }, { 26, S("P") } });
    auto *job = Open<TOrdBevDruk>(Selection({ 1, 3, 2 }));
    job->DoeAfdruk(4);
    EXPECT_EQ(job->SentOrders(), (QStringList { S("1"), S("2") }));
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow)
            .contains(
                S("E-mail adres bij relatie      2 onbekend. Order 3 zal niet gemaild worden.")));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].subject, S("Orderbevestiging"));
    ASSERT_EQ(sent[0].recipients.size(), 1u);
    EXPECT_EQ(sent[0].recipients[0].address, S("SMTP:koper@test"));
    SetMailTransport(std::move(previous));
}

TEST_F(OrderDocumentTest, ConfirmationsAreFaxedOneFaxPerOrderThroughTheFaxCommand)
{
    const QString outbox = m_dir.Root() + S("/faxen");
    QDir().mkpath(outbox);
    const auto previous = SetFaxSettingsProvider([outbox] {
        return TFaxSettings { S("cp {bestand} ") + outbox + S("/fax-{nummer}.pdf"), 10 };
    });
    auto relations = OpenTable(S("RELATIE"));
    relations->SetIndexNr(1);
    const QString buyer[1] = { N(1, 6) };
    ASSERT_TRUE(relations->FindKeyFields(buyer, TKeyFields { 1, 1 }));
    relations->SetFieldAndPost(10, S("0174-123456"));
    relations.reset();
    AddForm(S("ORDBEV"), S("FAX"), Text({ "Oms=ORDREG,9" }),
        Text({ "//REGELS", "Product @1", "//SLOT", "Einde" }));
    AddOrder(3, 2, QString());
    auto *job = Open<TOrdBevDruk>(Selection({ 1, 3 }));
    job->DoeAfdruk(3);
    EXPECT_EQ(job->SentOrders(), QStringList { S("1") });
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow)
            .contains(S("Faxnummer bij relatie      2 onbekend. Order 3 zal niet gefaxt worden.")));
    const QString fax = outbox + S("/fax-0174-123456.pdf");
    ASSERT_TRUE(QFile::exists(fax));
    EXPECT_TRUE(PdfText(fax).contains(S("Product Rozen")));
    SetFaxSettingsProvider(previous);

    // Without a fax command the run says so and sends nothing.
    delete m_window.data();
    SetFaxSettingsProvider([] { return TFaxSettings {}; });
    Shown().Clear();
    auto *unset = Open<TOrdBevDruk>(Selection({ 1 }));
    unset->DoeAfdruk(3);
    EXPECT_TRUE(unset->SentOrders().isEmpty());
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow).contains(TDrukAlgemeen::FaxNotSetUpText()));
    SetFaxSettingsProvider(previous);
}

} // namespace
