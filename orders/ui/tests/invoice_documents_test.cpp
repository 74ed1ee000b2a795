// The invoice, the archived-invoice reprint and the order confirmation run
// offscreen to PDF and read back with pdftotext: amounts and VAT classes,
// consecutive invoice numbers, a run that cannot start takes no number, a
// screen run numbers nothing, the archived pages print again, and the
// confirmation's totals and mail refusals.

#include "core/tables/temp_tables.h"
#include "orders/invoices.h"
#include "orders/order.h"
#include "orders/tests/order_test_support.h"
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

using namespace Qt::StringLiterals;

using namespace printing_test;

namespace {

using orders_test::N;

// The invoice layout: one line per section, the values it shows by marker.
QString InvoiceDefinitions()
{
    // A marker is the position of its definition in this list: @1 is D, @3 is P (PROGWAARDE 4) and
    // @12 is FRgl (PROGWAARDE 22). Inserting a definition in the middle shifts the markers behind
    // it in InvoiceLines.
    return Text({ "D=PROGWAARDE,1", "F=PROGWAARDE,2", "P=PROGWAARDE,4", "Net=PROGWAARDE,5",
        "Btw=PROGWAARDE,6", "Tot=PROGWAARDE,7", "TBtw=PROGWAARDE,8", "Oms=ORDREG,9",
        "Hef=PROGWAARDE,12", "Kort=PROGWAARDE,21", "Druk=PROGWAARDE,15", "FRgl=PROGWAARDE,22" });
}
QString InvoiceLines()
{
    // The text of each section is a label the tests search for in the PDF, so a label that appears
    // shows that its section was printed. The blocks carry no name here, so keep their order when
    // changing one.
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
        // The base fixture comes first, as the records below need its tables.
        PrintingTest::SetUp();
        CurrentCompanyNumber = u"001"_s;
        // With the start-up date equal to today the invoice runs ask no date;
        // TheDateIsAskedPerOrderAndStoredPercentagesAreKept moves it back a day to get the
        // question.
        StartUpDate = ProgramToday();
        // Field 11 is the invoice counter, the next number to give out: the first numbered invoice
        // in a test becomes 00000057. There is no e-mail address in field 8, which the mail tests
        // rely on.
        AddRecord(
            u"BEDRF"_s, { { 1, u"001"_s }, { 2, u"Kwekerij De Tuin"_s }, { 11, u"        57"_s } });
        // Field 1 is the levy percentage: 0.5 % of the 98.00 left of order 1's levied line gives
        // the 0.49 the tests expect.
        SetSettings({ { 1, u"     0.5"_s }, { 2, u"L"_s }, { 3, u"0"_s }, { 4, u"H"_s },
            { 5, u"H"_s }, { 6, u"01"_s }, { 47, u"H"_s } });
        AddRecord(u"BTWCODE"_s, { { 1, u"H"_s }, { 3, u" 21.00"_s } });
        AddRecord(u"BTWCODE"_s, { { 1, u"L"_s }, { 3, u"  9.00"_s } });
        AddRecord(u"BTWCODE"_s, { { 1, u"N"_s }, { 3, u"  0.00"_s } });
        AddRecord(u"BTWGRP"_s, { { 1, u"01"_s }, { 3, u"H"_s }, { 4, u"L"_s }, { 5, u"N"_s } });
        AddRecord(u"RELATIE"_s,
            { { 1, N(1, 6) }, { 2, u"KOPER"_s }, { 3, u"Bloemenhandel"_s },
                { 12, u"koper@test"_s } });
        // This buyer has neither an e-mail address nor a fax number, so the mail and fax runs have
        // someone to skip.
        AddRecord(u"RELATIE"_s, { { 1, N(2, 6) }, { 2, u"ZONDER"_s }, { 3, u"Zonder adres"_s } });
        AddRecord(u"PROD"_s, { { 1, N(10, 7) }, { 3, u"Roos"_s }, { 54, u"8000"_s } });
        AddRecord(u"PROD"_s, { { 1, N(11, 7) }, { 3, u"Tulp"_s }, { 54, u"8010"_s } });
        // One-way packaging at 0.50, referred to by field 10 of order 1's second line; ten of them
        // add 5.00 to the low-rate amount.
        AddRecord(u"FUST"_s, { { 1, N(5, 4) }, { 3, u"E"_s }, { 4, u"   0.50"_s } });
        // Order 1: 2 % discount, a levied line of 100.00 (high rate) and a
        // line of 50.00 (low rate) with ten one-way packages of 0.50.
        AddOrder(1, 1, u"       2"_s);
        // Field 12 counts packages, field 11 the pieces in one, and field 15 is the price per
        // package here: 4 x 25.000 = 100.00. The J in field 18 makes the line count for the levy.
        AddLine(1, 1,
            { { 6, N(10, 7) }, { 9, u"Rozen"_s }, { 11, u"  10"_s }, { 12, u"   4"_s },
                { 15, u"  25.000"_s }, { 16, u"    100.00"_s }, { 17, u"H"_s }, { 18, u"J"_s },
                { 26, u"P"_s } });
        AddLine(1, 2,
            { { 6, N(11, 7) }, { 9, u"Tulpen"_s }, { 10, N(5, 4) }, { 11, u"  20"_s },
                { 12, u"  10"_s }, { 15, u"   5.000"_s }, { 16, u"     50.00"_s }, { 17, u"L"_s },
                { 18, u"N"_s }, { 26, u"P"_s } });
        // Type T in field 26 marks a text line: it prints through the "Tekst" block of the invoice
        // and the "Overig" block of the confirmation, and adds nothing to the totals.
        AddLine(1, 3, { { 9, u"Met zorg gekweekt"_s }, { 26, u"T"_s } });
        // Order 2: one line of 10.00 at the high rate.
        AddOrder(2, 1, QString());
        // N in field 18 and no packaging: this order prints neither a levy nor a packaging amount,
        // which keeps its invoice at 10.00 + 2.10.
        AddLine(2, 1,
            { { 6, N(10, 7) }, { 9, u"Lelies"_s }, { 12, u"   1"_s }, { 15, u"  10.000"_s },
                { 16, u"     10.00"_s }, { 17, u"H"_s }, { 18, u"N"_s }, { 26, u"P"_s } });
        AddForm(u"FACTUUR"_s, u"ALG"_s, InvoiceDefinitions(), InvoiceLines());
        // PDF runs of the invoice need this layout; ARunWhoseLayoutCannotOpenTakesNoNumber blanks
        // it to make a run fail before it starts.
        AddForm(u"FACTUUR"_s, u"PDF"_s, InvoiceDefinitions(), InvoiceLines());
    }
    void TearDown() override
    {
        // Many tests delete the window themselves; the QPointer is null by then and deleting null
        // does nothing. A window still open goes before the base fixture is taken down.
        delete m_window.data();
        PrintingTest::TearDown();
    }

    // The settings are the first INSTEL record.
    void SetSettings(const std::map<int, QString> &fields)
    {
        // An existing first record is changed in place, so fields not named in the map keep their
        // value; in an empty table a new record is made.
        auto settings = OpenTable(u"INSTEL"_s);
        settings->First();
        if (settings->Eof()) {
            // The table is let go before AddRecord adds to it.
            settings.reset();
            AddRecord(u"INSTEL"_s, fields);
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
        // An empty discount stands for an order without one. The invoice fields stay blank, which
        // is how the tests recognise an order that was not invoiced.
        AddRecord(u"ORDER"_s,
            { { 1, u"001"_s }, { 2, N(number, 6) }, { 4, N(buyer, 6) }, { 33, discount },
                { 39, u"N"_s } });
    }
    void AddLine(int order, int line, std::map<int, QString> fields)
    {
        // The map is taken by value so that the key fields can be filled in here; whatever a
        // caller puts in fields 1 to 4 is overwritten. The line number goes into both field 3 and
        // field 4.
        fields[1] = OrderKey(u"001"_s, QString::number(order));
        fields[2] = N(order, 6);
        fields[3] = N(line, 3);
        fields[4] = N(line, 3);
        AddRecord(u"ORDREG"_s, fields);
    }
    // The listing order matters: a collective invoice of { 2, 1 } prints order 2 first. The
    // returned table is handed over to the job by Open.
    std::unique_ptr<TDbfTb> Selection(std::initializer_list<int> orders)
    {
        bool ok = false;
        auto selection = std::make_unique<TRcSlTb>(nullptr, ok, TableIdORDER);
        EXPECT_TRUE(ok);
        for (int order : orders) {
            const QString key[2] = { u"001"_s, N(order, 6) };
            EXPECT_TRUE(selection->ToggleSelection(key));
        }
        // Catches an order whose toggle did not leave it selected, such as one listed twice.
        EXPECT_EQ(selection->SelectionCount(), int(orders.size()));
        return selection;
    }
    void SetOrderField(int order, int field, const QString &text)
    {
        auto orders = OpenTable(u"ORDER"_s);
        orders->SetIndexNr(1);
        const QString key[2] = { u"001"_s, N(order, 6) };
        // TKeyFields starts with the number of key fields, followed by the fields themselves: here
        // two, company (1) and order number (2). A failed ASSERT leaves this helper but not the
        // calling test, which goes on and is reported as failed.
        ASSERT_TRUE(orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }));
        orders->SetFieldAndPost(field, text);
    }
    // Builds a list of 101 answers, indexes 0 to 100, blank except for the given ones: { 42, "S" }
    // fills answers[42]. An index above 100 would fall outside the list.
    static QStringList Answers(std::initializer_list<std::pair<int, const char *>> items)
    {
        QStringList answers;
        for (int i = 0; i <= 100; ++i) {
            answers << QString();
        }
        for (const auto &[n, text] : items) {
            answers[n] = QString::fromUtf8(text);
        }
        return answers;
    }
    template <class Job>
    Job *Open(std::unique_ptr<TDbfTb> selection, const QStringList &answers = {})
    {
        // m_window follows one window at a time, so a test that opens a second job deletes the
        // first window beforehand. The tests also stop using the returned job once its window is
        // deleted.
        m_window = new TAlgChldVen(nullptr);
        auto *job = new Job(m_window, nullptr, -1, QString(), answers, 0, std::move(selection),
            [this](const QString &text) { m_doneText = text; });
        // The window must know its worker before Start runs.
        m_window->Werker = job;
        job->Start();
        return job;
    }
    QString OrderField(int order, int field)
    {
        auto orders = OpenTable(u"ORDER"_s);
        orders->SetIndexNr(1);
        const QString key[2] = { u"001"_s, N(order, 6) };
        // The text comes back with its padding, so the tests also check how a value is aligned in
        // the field. A missing order gives "?", which cannot be mistaken for a blank field.
        return orders->FindKeyFields(key, TKeyFields { 2, 1, 2 }) ? orders->GetFieldPadded(field)
                                                                  : u"?"_s;
    }
    QString Counter()
    {
        auto company = OpenTable(u"BEDRF"_s);
        company->First();
        return company->GetFieldText(11).trimmed();
    }
    // The PDF's text with its runs of spaces made single.
    static QString PdfText(const QString &file)
    {
        QProcess process;
        // "-layout" keeps texts that stand side by side on one line, and "-" sends the result to
        // standard output, where it is read below.
        process.start(u"pdftotext"_s, { u"-layout"_s, file, u"-"_s });
        // Waits ten seconds at most. If the tool is missing or fails there is no output, and the
        // checks that look for a text fail.
        process.waitForFinished(10000);
        QStringList lines;
        for (const QString &line :
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty()) {
                // Blank lines are dropped and the spacing is made single, so the expected texts do
                // not depend on the column positions of the layout.
                lines << line.simplified();
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Becomes null by itself when the window is deleted, so TearDown can tell whether there is
    // still something to delete.
    QPointer<TAlgChldVen> m_window;
    // The text the job last reported through its callback; for an invoice run this is the last
    // number printed.
    QString m_doneText;
};

TEST_F(OrderDocumentTest, PdfInvoicesTakeConsecutiveNumbersAndPrintTheirVatClasses)
{
    const QString pdf = m_dir.Root() + u"/facturen.pdf"_s;
    auto *job = Open<TFactDruk>(Selection({ 1, 2 }));
    job->SetPdfFile(pdf);
    // Choice 3 of the invoice menu is the PDF run; choice 1, used further on, shows the pages on
    // screen.
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    const QString today = ProgramToday().toString(u"dd-MM-yy"_s);
    EXPECT_TRUE(text.contains(u"Factuur 00000057 van "_s + LongDateText(today) + u" druk 1"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Factuur 00000058"_s)) << text.toStdString();
    // Order 1: 98.00 + levy 0.49 high, 49.00 + one-way packaging 5.00 low.
    for (const char *expected :
        { "Regel Rozen", "Regel Tulpen", "Tekst Met zorg gekweekt", "Fust", "Korting 3,00",
            "Heffing 0,49", "BTW 21,00 netto 98,49 btw 20,68", "BTW 9,00 netto 54,00 btw 4,86",
            "BTW 0,00 netto 0,00 btw 0,00", "Totaal 178,03 btw 25,54",
            "BTW 21,00 netto 10,00 btw 2,10", "Totaal 12,10 btw 2,10" }) {
        // High rate: 98.49 x 21 % = 20.6829, rounded to 20.68. Low rate: 54.00 x 9 % = 4.86.
        // Together 98.49 + 20.68 + 54.00 + 4.86 = 178.03, of which 25.54 is VAT. The discount of 2
        // % is 2.00 + 1.00 = 3.00 and leaves the packaging out. The zero class prints as well,
        // with zeros.
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    // Order 2 has no levied line, so the levy block must be left out there instead of printing
    // 0,00.
    EXPECT_EQ(text.count(u"Heffing"_s), 1);
    EXPECT_EQ(m_doneText, u"00000058"_s);
    // Two numbers were taken, 57 and 58, so 59 is the next free one.
    EXPECT_EQ(Counter(), u"59"_s);
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceNumber), u"00000057"_s);
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceAmount), u"    178.03"_s);
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDiscountAmount), u"    3.00"_s);
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDate), today);
    // The invoice date is stored a second time as year, month and day.
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDateYmd), ProgramToday().toString(u"yyyyMMdd"_s));
    // The rate in force is written on the order, so that a later print can use it again; the date
    // test below shows that such a stored rate wins over the VAT table.
    EXPECT_EQ(OrderField(1, order_fields::kVatHigh), u"   21"_s);
    EXPECT_EQ(OrderField(2, order_fields::kInvoiceNumber), u"00000058"_s);

    // Each invoice is archived with its own pages, and prints again from there.
    auto archive = OpenTable(u"ARCFAK"_s);
    archive->SetIndexNr(1);
    const QString year = ProgramToday().toString(u"yyyy"_s);
    const QString key[3] = { u"001"_s, year, u"00000057"_s };
    // The archive is found by company, year and invoice number, so the year is part of what
    // identifies an invoice.
    ASSERT_TRUE(archive->FindKeyFields(key, TKeyFields { 3, 1, 2, 3 }));
    const QString pages = archive->GetFieldText(invoice_archive_fields::kScript);
    EXPECT_TRUE(pages.contains(u"00000057"_s));
    EXPECT_FALSE(pages.contains(u"00000058"_s));
    archive.reset();

    // The archive's own layouts hold just an empty heading and no definitions, so any invoice text
    // in the reprint must come from the archived pages.
    AddForm(u"ARCFAK"_s, u"ALG"_s, QString(), Text({ "//KOP" }));
    AddForm(u"ARCFAK"_s, u"PDF"_s, QString(), Text({ "//KOP" }));
    QStringList answers;
    for (int i = 0; i <= 55; ++i) {
        answers << QString();
    }
    // The archive job looks up its invoice through these answers: company, buyer, invoice number
    // and year. The list has to reach index 55.
    answers[1] = u"001"_s;
    answers[25] = N(1, 6);
    answers[54] = u"00000057"_s;
    answers[55] = year;
    const QString reprint = m_dir.Root() + u"/archief.pdf"_s;
    // Open cannot be used here: this job's constructor takes no selection and no callback.
    m_window = new TAlgChldVen(nullptr);
    auto *archived = new TArchiefFactuurDruk(m_window, nullptr, -1, QString(), answers, 0);
    m_window->Werker = archived;
    archived->Start();
    archived->SetPdfFile(reprint);
    archived->DoeAfdruk(1);
    EXPECT_EQ(archived->State(), TAlgDruk::PreviewShown);
    EXPECT_GE(archived->Preview()->PageCount(), 1);
    // The same job goes from the preview to a PDF run, so the preview is cancelled first.
    archived->Cancel();
    archived->DoeAfdruk(3);
    delete m_window.data();
    const QString again = PdfText(reprint);
    EXPECT_TRUE(again.contains(u"Factuur 00000057"_s)) << again.toStdString();
    EXPECT_TRUE(again.contains(u"Totaal 178,03 btw 25,54"_s));
    EXPECT_FALSE(again.contains(u"00000058"_s));
}

TEST_F(OrderDocumentTest, CopiesUseTheCopyLayoutAndTheArchiveKeepsTheLastCopy)
{
    auto company = OpenTable(u"BEDRF"_s);
    company->First();
    // Field 56 of the company sets the number of prints per invoice: three gives one in the PDF
    // layout and two in the KPI layout.
    company->SetFieldAndPost(56, u"3"_s);
    company.reset();
    QString copyLines = InvoiceLines();
    // Changes the heading alone. The match includes the line end, and if it found nothing the
    // KOPIE count below would fail.
    copyLines.replace(u"FACTUUR\r\n"_s, u"KOPIE\r\n"_s);
    AddForm(u"FACTUUR"_s, u"KPI"_s, InvoiceDefinitions(), copyLines);
    const QString pdf = m_dir.Root() + u"/kopie.pdf"_s;
    auto *job = Open<TFactDruk>(Selection({ 2 }));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    // The count is case-sensitive, so the "Factuur 00000057" lines are not counted with the
    // heading.
    EXPECT_EQ(text.count(u"FACTUUR"_s), 1) << text.toStdString();
    EXPECT_EQ(text.count(u"KOPIE"_s), 2);
    EXPECT_TRUE(text.contains(u"druk 3"_s));
    EXPECT_EQ(text.count(u"Factuur 00000057"_s), 3);
    // Three prints of one invoice use one number.
    EXPECT_EQ(Counter(), u"58"_s);
    auto archive = OpenTable(u"ARCFAK"_s);
    archive->First();
    ASSERT_FALSE(archive->Eof());
    const QString pages = archive->GetFieldText(invoice_archive_fields::kScript);
    // One copy's pages: the heading of the copies, not of the first print.
    EXPECT_EQ(pages.count(u"KOPIE"_s), 1) << pages.toStdString();
    EXPECT_FALSE(pages.contains(u"FACTUUR"_s));
}

TEST_F(OrderDocumentTest, ACollectiveInvoicePutsTheOrdersOnOneNumberWithADiscountPerPercentage)
{
    SetOrderField(2, order_fields::kInvoiceDiscountPercentage, u"       3"_s);
    const QString pdf = m_dir.Root() + u"/verzamel.pdf"_s;
    // Answer 42 with "S" asks for the order of selection, and the selection starts with order 2 so
    // that this differs from the order of the numbers.
    auto *job = Open<TVerzFact>(Selection({ 2, 1 }), Answers({ { 42, "S" } }));
    ASSERT_EQ(job->Menu()->LineCount(), 3);
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const QString text = PdfText(pdf);
    // In the order of selection: order 2's line first.
    EXPECT_LT(text.indexOf(u"Regel Lelies"_s), text.indexOf(u"Regel Rozen"_s))
        << text.toStdString();
    EXPECT_EQ(text.count(u"Factuur 00000057"_s), 2);
    for (const char *expected : { "Korting 0,30", "Korting 3,00", "Kortingtotaal 3,30",
             "Heffing 0,49", "BTW 21,00 netto 108,19 btw 22,72", "BTW 9,00 netto 54,00 btw 4,86",
             "Totaal 189,77 btw 27,58" }) {
        // High rate: 10.00 less 3 % is 9.70, and with order 1's 98.49 that makes 108.19, with
        // 22.72 VAT. Low rate is order 1's 54.00 with 4.86. The total is 108.19 + 22.72 + 54.00 +
        // 4.86 = 189.77. The discounts print per percentage, 0.30 and 3.00, and then as the sum
        // 3.30.
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    // The closing section comes once for the whole invoice, not once per order.
    EXPECT_EQ(text.count(u"Einde"_s), 1);
    EXPECT_EQ(Counter(), u"58"_s);
    for (int order : { 1, 2 }) {
        EXPECT_EQ(OrderField(order, order_fields::kInvoiceNumber), u"00000057"_s);
        // Both orders carry the discount of the whole invoice, 0.30 + 3.00, and not their own
        // share.
        EXPECT_EQ(OrderField(order, order_fields::kInvoiceDiscountAmount), u"    3.30"_s);
        EXPECT_EQ(OrderField(order, order_fields::kPaymentStatus), u"N"_s);
    }
    // The total is kept on the order printed last.
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceAmount), u"    189.77"_s);

    // Printed again by number without order 2: order 2 is taken off it.
    SetOrderField(1, order_fields::kPaymentStatus, u"B"_s);
    // Answer 85 names the existing invoice to print again; the run keeps that number and leaves
    // the counter at 58.
    auto *again = Open<TVerzFact>(Selection({ 1 }), Answers({ { 85, "57" } }));
    again->SetPdfFile(m_dir.Root() + u"/opnieuw.pdf"_s);
    again->DoeAfdruk(3);
    delete m_window.data();
    EXPECT_EQ(m_doneText, u"00000057"_s);
    EXPECT_EQ(Counter(), u"58"_s);
    // An order taken off an invoice gets a zero in the number field, whereas an order not yet
    // invoiced has it blank; the date is emptied.
    EXPECT_EQ(OrderField(2, order_fields::kInvoiceNumber), u"       0"_s);
    EXPECT_TRUE(OrderField(2, order_fields::kInvoiceDate).trimmed().isEmpty());
    EXPECT_EQ(OrderField(2, order_fields::kPaymentStatus), u"N"_s);
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceNumber), u"00000057"_s);
    EXPECT_EQ(OrderField(1, order_fields::kPaymentStatus), u"B"_s);
    // The discount is worked out anew for the orders that remain: 3.30 less order 2's 0.30.
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceDiscountAmount), u"    3.00"_s);
}

TEST_F(OrderDocumentTest, TheDateIsAskedPerOrderAndStoredPercentagesAreKept)
{
    // Started yesterday: each order of the first pass asks; the first
    // button takes the start-up date.
    StartUpDate = ProgramToday().addDays(-1);
    Shown().AddAnswers({ kChoiceFirst, kChoiceFirst });
    // Order 2 already carries rates that differ from the VAT table, so its invoice shows which of
    // the two is used. Order 3 has none and must get the current 21.
    SetOrderField(2, order_fields::kVatHigh, u"   19"_s);
    SetOrderField(2, order_fields::kVatLow, u"    6"_s);
    SetOrderField(2, order_fields::kVatZero, u"    0"_s);
    AddOrder(3, 1, QString());
    const QString pdf = m_dir.Root() + u"/datum.pdf"_s;
    auto *job = Open<TFactDruk>(Selection({ 2, 3 }));
    job->SetPdfFile(pdf);
    job->DoeAfdruk(3);
    delete m_window.data();
    const auto asked = Shown().ShownOf(TShownItem::What::Question);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].question.caption, u"Factuurdatum..."_s);
    const QString yesterday = StartUpDate.toString(u"dd-MM-yy"_s);
    EXPECT_EQ(OrderField(2, order_fields::kInvoiceDate), yesterday);
    EXPECT_EQ(OrderField(3, order_fields::kInvoiceDate), yesterday);
    const QString text = PdfText(pdf);
    // The stored 19 % is used: 10.00 x 19 % = 1.90, where the table's 21 % would give 2.10.
    EXPECT_TRUE(text.contains(u"BTW 19,00 netto 10,00 btw 1,90"_s)) << text.toStdString();
    EXPECT_EQ(OrderField(2, order_fields::kVatHigh), u"   19"_s);
    // An order without lines is numbered and invoiced at 0.00.
    EXPECT_EQ(OrderField(3, order_fields::kInvoiceNumber), u"00000058"_s);
    EXPECT_EQ(OrderField(3, order_fields::kInvoiceAmount), u"      0.00"_s);
    EXPECT_EQ(OrderField(3, order_fields::kVatHigh), u"   21"_s);
}

TEST_F(OrderDocumentTest, ACancelledCollectiveInvoiceStoresNothingOnItsOrders)
{
    auto *job = Open<TVerzFact>(Selection({ 1, 2 }));
    job->SetPdfFile(m_dir.Root() + u"/afgebroken.pdf"_s);
    // Esc while the run goes: seen at the first check between orders.
    QTimer::singleShot(0, job, [job] { job->SetAbortRequested(true); });
    job->DoeAfdruk(3);
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    // The orders' fields must still be blank, although the run had begun on them: a collective
    // invoice may not be left half stored.
    for (int order : { 1, 2 }) {
        EXPECT_TRUE(OrderField(order, order_fields::kInvoiceNumber).trimmed().isEmpty()) << order;
        EXPECT_TRUE(OrderField(order, order_fields::kInvoiceAmount).trimmed().isEmpty()) << order;
        EXPECT_TRUE(OrderField(order, order_fields::kInvoiceDate).trimmed().isEmpty()) << order;
    }
    auto archive = OpenTable(u"ARCFAK"_s);
    archive->First();
    EXPECT_TRUE(archive->Eof());
}

TEST_F(OrderDocumentTest, ARunWhoseLayoutCannotOpenTakesNoNumber)
{
    // No "PDF" layout of form "FACTUUR" for this run.
    auto forms = OpenTable(u"FORMLR"_s);
    for (forms->First(); !forms->Eof(); forms->Next()) {
        // The walk goes on to the end of the table, blanking each record whose layout code is PDF,
        // so that none is left to be found.
        if (forms->GetFieldText(2).trimmed() == QLatin1String("PDF")) {
            forms->BlankRecord();
        }
    }
    forms.reset();
    auto *job = Open<TFactDruk>(Selection({ 1 }));
    job->SetPdfFile(m_dir.Root() + u"/niet.pdf"_s);
    job->DoeAfdruk(3);
    // The job falls back to its menu, and the counter and the order are as before: the number is
    // taken after the layout has opened, which leaves no gap in the numbering.
    EXPECT_EQ(job->State(), TAlgDruk::MenuShown);
    EXPECT_EQ(Counter(), u"57"_s);
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceNumber).trimmed().isEmpty());
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceAmount).trimmed().isEmpty());
}

TEST_F(OrderDocumentTest, AScreenRunNumbersNothingAndStoresOnlyTheAmount)
{
    auto *job = Open<TFactDruk>(Selection({ 1 }));
    job->DoeAfdruk(1);
    EXPECT_EQ(job->State(), TAlgDruk::PreviewShown);
    // Values 2 and 1 are the invoice number and the date. Dots take their place on screen, as
    // neither has been given out yet.
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(2), u".........."_s);
    EXPECT_EQ(job->FormPrinter()->ProgramValues().Get(1), u".............."_s);
    EXPECT_EQ(Counter(), u"57"_s);
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceNumber).trimmed().isEmpty());
    EXPECT_TRUE(OrderField(1, order_fields::kInvoiceDate).trimmed().isEmpty());
    // The amount is the one thing stored here; number and date stay blank, so the order still
    // counts as not invoiced.
    EXPECT_EQ(OrderField(1, order_fields::kInvoiceAmount), u"    178.03"_s);
    auto archive = OpenTable(u"ARCFAK"_s);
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
    AddForm(u"ORDBEV"_s, u"PDF"_s, definitions, lines);
    const QString pdf = m_dir.Root() + u"/bevestiging.pdf"_s;
    auto *job = Open<TOrdBevDruk>(Selection({ 1 }));
    ASSERT_EQ(job->Menu()->LineCount(), 5);
    // Line counts from 0 and DoeAfdruk from 1: the mail entry is Line(3) but choice 4. On this
    // menu choice 3 is the fax and choice 5 the PDF.
    EXPECT_EQ(job->Menu()->Line(3)->text(), u"E-mailen Orderbevestiging"_s);
    job->SetPdfFile(pdf);
    job->DoeAfdruk(5);
    delete m_window.data();
    const QString text = PdfText(pdf);
    for (const char *expected : { "Product Rozen", "Product Tulpen", "Overig Met zorg gekweekt",
             "Totaal 14 fust 240 stuks", "Einde order" }) {
        // Packages: 4 + 10 = 14. Pieces: 4 x 10 + 10 x 20 = 240. The text line prints under
        // "Overig" and counts for neither.
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
}

TEST_F(OrderDocumentTest, MailingTheConfirmationNeedsTheCompanyAndTheBuyerAddress)
{
    AddForm(u"ORDBEV"_s, u"ALG"_s, QString(), Text({ "//REGELS", "Regel" }));
    auto *job = Open<TOrdBevDruk>(Selection({ 1 }));
    // The buyer of order 1 does have an address, so the refusal comes from the company's missing
    // one.
    job->DoeAfdruk(4);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow)
                    .contains(u"E-mail adres bij bedrijf 001 onbekend. Vul eerst een e-mail adres "
                                "in bij dit bedrijf."_s));
    EXPECT_TRUE(job->SentOrders().isEmpty());
    delete m_window.data();

    // With the company's address, a buyer without one is skipped and named.
    auto company = OpenTable(u"BEDRF"_s);
    company->First();
    company->SetFieldAndPost(8, u"kwekerij@test"_s);
    company.reset();
    AddOrder(3, 2, QString());
    AddLine(3, 1, { { 9, u"Iets"_s }, { 26, u"P"_s } });
    // Removes the messages of the first run, so that the check below sees those of the second.
    Shown().Clear();
    auto *second = Open<TOrdBevDruk>(Selection({ 3 }));
    second->DoeAfdruk(4);
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow)
            .contains(
                u"E-mail adres bij relatie      2 onbekend. Order 3 zal niet gemaild worden."_s))
        << ShownTexts(TShownItem::What::MessageWindow).join(u"|"_s).toStdString();
    EXPECT_TRUE(second->SentOrders().isEmpty());
}

// The mail system's place: every message handed over is kept.
class RecordingTransport : public TMailTransport {
public:
    // Holds a reference to the caller's list, which must outlive the transport.
    explicit RecordingTransport(std::vector<TMapiMessage> &sent)
        : m_sent(sent)
    {
    }
    int SendMail(const TMapiMessage &message, std::uint32_t) override
    {
        m_sent.push_back(message);
        // Reporting success makes the job count the order as sent.
        return kMapiSuccess;
    }

private:
    std::vector<TMapiMessage> &m_sent;
};

TEST_F(OrderDocumentTest, ConfirmationsAreMailedPerOrderAndABuyerWithoutAddressIsSkipped)
{
    std::vector<TMapiMessage> sent;
    // The transport is shared by the whole program, so the previous one is kept and put back at
    // the end, before `sent` goes out of scope.
    auto previous = SetMailTransport(std::make_unique<RecordingTransport>(sent));
    auto company = OpenTable(u"BEDRF"_s);
    company->First();
    company->SetFieldAndPost(8, u"kwekerij@test"_s);
    company.reset();
    AddForm(u"ORDBEV"_s, u"ALG"_s, Text({ "Oms=ORDREG,9" }),
        Text({ "//REGELS", "Product @1", "//SLOT", "Einde" }));
    AddOrder(3, 2, QString());
    AddLine(3, 1, { { 9, u"Iets"_s }, { 26, u"P"_s } });
    auto *job = Open<TOrdBevDruk>(Selection({ 1, 3, 2 }));
    job->DoeAfdruk(4);
    // Order 3 stands between the two others: skipping it does not stop the run, and the sent
    // orders keep the order of selection.
    EXPECT_EQ(job->SentOrders(), (QStringList { u"1"_s, u"2"_s }));
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow)
            .contains(
                u"E-mail adres bij relatie      2 onbekend. Order 3 zal niet gemaild worden."_s));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].subject, u"Orderbevestiging"_s);
    ASSERT_EQ(sent[0].recipients.size(), 1u);
    // The address carries the "SMTP:" type prefix that MAPI uses.
    EXPECT_EQ(sent[0].recipients[0].address, u"SMTP:koper@test"_s);
    SetMailTransport(std::move(previous));
}

TEST_F(OrderDocumentTest, ConfirmationsAreFaxedOneFaxPerOrderThroughTheFaxCommand)
{
    const QString outbox = m_dir.Root() + u"/faxen"_s;
    QDir().mkpath(outbox);
    const auto previous = SetFaxSettingsProvider([outbox] {
        // The command copies the fax file instead of sending it. {bestand} becomes the file and
        // {nummer} the fax number, so the name of the copy shows which number was dialled.
        return TFaxSettings { u"cp {bestand} "_s + outbox + u"/fax-{nummer}.pdf"_s, 10 };
    });
    auto relations = OpenTable(u"RELATIE"_s);
    relations->SetIndexNr(1);
    const QString buyer[1] = { N(1, 6) };
    ASSERT_TRUE(relations->FindKeyFields(buyer, TKeyFields { 1, 1 }));
    relations->SetFieldAndPost(10, u"0174-123456"_s);
    relations.reset();
    AddForm(u"ORDBEV"_s, u"FAX"_s, Text({ "Oms=ORDREG,9" }),
        Text({ "//REGELS", "Product @1", "//SLOT", "Einde" }));
    // Buyer 2 has no number in field 10, so order 3 is skipped with a message.
    AddOrder(3, 2, QString());
    auto *job = Open<TOrdBevDruk>(Selection({ 1, 3 }));
    job->DoeAfdruk(3);
    EXPECT_EQ(job->SentOrders(), QStringList { u"1"_s });
    EXPECT_TRUE(
        ShownTexts(TShownItem::What::MessageWindow)
            .contains(u"Faxnummer bij relatie      2 onbekend. Order 3 zal niet gefaxt worden."_s));
    const QString fax = outbox + u"/fax-0174-123456.pdf"_s;
    // The copy can exist only if the command really ran with both places filled in.
    ASSERT_TRUE(QFile::exists(fax));
    EXPECT_TRUE(PdfText(fax).contains(u"Product Rozen"_s));
    // Passed as a copy, because the same provider is put back once more at the end of the test.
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
