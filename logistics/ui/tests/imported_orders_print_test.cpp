// The receive pass and the sales orders that arrive as files: the import
// files go in, the delivery notes of the stored order come out of the
// delivery-note job at once (a PDF read back with pdftotext) and are queued
// for the auction, the export file gets the order's lines, and the pass's
// log says what was printed. With the automatic order import switched off
// in the system settings nothing is printed, and the log says so.

#include "edi/cycle/receive_step.h"
#include "edi/message_processor.h"
#include "logistics/delivery_note_print_job.h"
#include "logistics/imported_orders_print.h"
#include "masters/company_services.h"
#include "orders/order_import.h"
#include "orders/order_installation.h"
#include "orders/order_line_import.h"
#include "orders/order_lines_actions.h"
#include "orders/tests/import_test_support.h"
#include "printing/engine/output_stage.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

using namespace orders_test;

namespace {

QString ImportedOrdersPrintLines(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines) {
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    }
    return text;
}

class ImportedOrdersPrintTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_receive = m_dir.Root() + u"/Edi/In/"_s;
        QDir().mkpath(m_receive);
        auto companies = Open(u"BEDRF"_s);
        companies->SetIndexNr(0);
        companies->First();
        companies->Edit();
        companies->SetFieldText(22, m_receive);
        companies->SetFieldText(23, u"4711"_s); // supplier number at FH
        companies->Post();
        companies.reset();
        Add(u"RELATIE"_s, { { 1, N(5, 6) }, { 2, u"BLOEMEN"_s }, { 3, u"Bloemen BV"_s }, { 20, N(123, 6) } });
        Add(u"VEILING"_s, { { 1, u"FH    "_s }, { 2, u"FloraHolland"_s } });
        Add(u"LOCATIE"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"Naaldwijk"_s }, { 4, u"klok@fh.nl"_s },
                              { 5, u"FLOWAV;WQK"_s } });
        Add(u"LOCBDRBR"_s, { { 1, u"FH    "_s }, { 2, u"N"_s }, { 3, u"001"_s }, { 4, u"N"_s } });
        Add(u"BRFTYPE"_s,
            { { 1, u"FH    "_s }, { 2, u"N"_s }, { 5, u"6"_s }, { 6, u"000100"_s }, { 12, u"TST"_s },
              { 17, u"AAACCC"_s }, { 21, u"   50"_s }, { 20, u"20991231"_s }, { 19, u"31-12-99"_s } });
        Add(u"FORMLR"_s,
            { { 1, u"AVBRF"_s }, { 2, u"TST"_s },
              { 6, ImportedOrdersPrintLines({ "Brief=PROGWAARDE,38", "Fust=PROGWAARDE,19" }) },
              { 7, ImportedOrdersPrintLines({ "//KOP", "Brief @1", "//REGELS", "Fust @2", "//SLOT", "Einde" }) } });
        Add(u"PROD"_s, { { 1, N(12, 7) }, { 2, u"  1234"_s }, { 3, u"Roos"_s }, { 4, u"P"_s } });
        Add(u"FUST"_s, { { 1, N(575, 4) } });
        for (const char *code : { "K01", "K02", "P01", "P02", "P03" }) {
            Add(u"SRTKM"_s, { { 1, QString::fromUtf8(code) } });
        }
        if (Open(u"INSTEL"_s)->IsEmpty()) {
            Add(u"INSTEL"_s, {});
        }
        if (Open(u"PAKKET"_s)->IsEmpty()) {
            Add(u"PAKKET"_s, {});
        }
        m_pdf = m_dir.Root() + u"/brieven.pdf"_s;
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, u"Aanvoerbrieven"_s);
        });
        m_savedImports = ReceiveImports();
        ReceiveImports() = TReceiveImports {};
        InstallCompanyServices();
        InstallOrderServices();
        InstallDeliveryNoteJobs();
    }
    void TearDown() override
    {
        TDrkrOutput::SetDeviceFactory({});
        order_lines::DeliveryNoteJobHook() = {};
        ReceiveImports() = m_savedImports;
        ImportTest::TearDown();
    }

    // Order 101 of buyer 5 at FH Naaldwijk with one line of one cart; with
    // `withoutLines`, order 102 of the same buyer without lines as well.
    void WriteOrderFiles(bool withoutLines = false)
    {
        std::map<int, QString> order
            = { { 1, u"001"_s }, { 2, u"000101"_s }, { 3, u"000123"_s }, { 4, u"KLK"_s }, { 5, u"FH"_s }, { 6, u"N"_s },
                  { 7, u"001"_s }, { 8, u"20261216"_s }, { 9, u"06:00"_s }, { 10, u"20261216"_s }, { 11, u"07:00"_s } };
        QStringList orders { FixedLine(kSalesOrderImportWidths, order) };
        if (withoutLines) {
            order[2] = u"000102"_s;
            orders << FixedLine(kSalesOrderImportWidths, order);
        }
        WriteImport(u"VERKOOPORDERS.TXT"_s, orders);
        WriteImport(u"ORDERREGELS.TXT"_s,
            { FixedLine(kOrderLineImportWidths,
                { { 1, u"001"_s }, { 2, u"101"_s }, { 3, u"001"_s }, { 4, u"P"_s }, { 5, u"12"_s },
                    { 8, u"575"_s }, { 9, u"10"_s }, { 10, u"50"_s }, { 11, u"5"_s }, { 12, u"4"_s },
                    { 13, u"1"_s }, { 14, u"1"_s }, { 16, u"N"_s }, { 36, u"J"_s } }) });
    }

    // One receive pass with the tables a pass opens.
    bool RunPass()
    {
        TDbList tables;
        std::vector<TTableSpec> specs;
        for (const QString &name : PassTableNames()) {
            specs.emplace_back(name);
        }
        EXPECT_TRUE(OpenDbfTbls(nullptr, specs, false, tables)) << m_tableMessages.join(u"|"_s).toStdString();
        TEdiPassContext context;
        context.tables = &tables;
        context.worker = &m_pass;
        const bool result = TranslateReceivedMessages(context);
        m_passFailed = context.errorFlag;
        return result;
    }

    QString PdfText()
    {
        QProcess process;
        process.start(u"pdftotext"_s, { u"-layout"_s, m_pdf, u"-"_s });
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).simplified();
    }

    bool PassLogged(const QString &text) const
    {
        for (const QString &line : m_pass.LogLines()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    QString m_receive;
    QString m_pdf;
    bool m_passFailed = false;
    TReceiveImports m_savedImports;
    TInvisibleBzg m_pass { u"de achtergrondsverwerking"_s, 1 };
};

TEST_F(ImportedOrdersPrintTest, AnImportedOrderHasItsDeliveryNotesPrintedQueuedAndExported)
{
    WriteOrderFiles();
    RunPass();
    ASSERT_EQ(OrderRow(101, { 14 }), u"KLK"_s) << m_pass.LogLines().join(u"\n"_s).toStdString();
    EXPECT_TRUE(PassLogged(u"Afdrukken aanvoerbrieven van 1 ingelezen order(s)"_s))
        << m_pass.LogLines().join(u"\n"_s).toStdString();
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(u"Brief 000100"_s)) << text.toStdString();
    // Printed unattended: no question, the letter stamped on the line.
    EXPECT_TRUE(m_interaction->Get().ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(LineRow(101, 1, { 29, 45 }), u"000100|A"_s) << m_pass.LogLines().join(u"\n"_s).toStdString();
    // Mode 11 queues the printed letter for the auction.
    EXPECT_FALSE(QDir(m_send).entryList(QDir::Files).isEmpty()) << Logged().join(u"\n"_s).toStdString();
    EXPECT_EQ(LineRow(101, 1, { 57 }), u"K"_s);
    QFile exported(m_exchange + u"/AANVOERBRIEVEN.TXT"_s);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_TRUE(exported.readAll().startsWith("001   101"));
}

// The import files are in "Verwerkt" once the orders are stored: an order
// whose letters then do not print is named in the pass's log, and the pass
// counts as not (wholly) done instead of ending as if all went well. What
// the imports said is in the log before the print.
TEST_F(ImportedOrdersPrintTest, AnImportedOrderThatDoesNotPrintFailsThePassAndIsNamed)
{
    {
        auto types = Open(u"BRFTYPE"_s);
        types->SetIndexNr(0);
        types->First();
        types->SetFieldAndPost(12, QString()); // the letter type names no layout
    }
    WriteOrderFiles();
    RunPass();
    ASSERT_EQ(OrderRow(101, { 14 }), u"KLK"_s);
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(LineRow(101, 1, { 45 }), u""_s);
    const QString log = m_pass.LogLines().join(u"\n"_s);
    EXPECT_TRUE(PassLogged(u"De aanvoerbrieven van de ingelezen orders konden niet worden afgedrukt: order 101"_s))
        << log.toStdString();
    EXPECT_TRUE(m_passFailed) << log.toStdString();
    EXPECT_LT(log.indexOf(u"Eind Importeren Orderregels"_s), log.indexOf(u"konden niet worden afgedrukt"_s));

    // The same pass with the layout named prints, and does not fail on the
    // print's account.
    {
        auto types = Open(u"BRFTYPE"_s);
        types->SetIndexNr(0);
        types->First();
        types->SetFieldAndPost(12, u"TST"_s);
    }
    const qsizetype before = m_pass.LogLines().size();
    WriteOrderFiles();
    RunPass();
    EXPECT_TRUE(PdfText().contains(u"Brief 000100"_s));
    const QString second = m_pass.LogLines().mid(before).join(u"\n"_s);
    EXPECT_TRUE(second.contains(u"Afdrukken aanvoerbrieven van 1 ingelezen order(s)"_s)) << second.toStdString();
    EXPECT_FALSE(second.contains(u"konden niet worden"_s)) << second.toStdString();
}

// An imported order that gets no letter while another one prints is named
// with the reason, and the pass counts as not wholly done.
TEST_F(ImportedOrdersPrintTest, AnImportedOrderWithoutLettersBesideOneThatPrintsIsNamed)
{
    WriteOrderFiles(true);
    RunPass();
    ASSERT_EQ(OrderRow(102, { 14 }), u"KLK"_s);
    EXPECT_TRUE(PdfText().contains(u"Brief 000100"_s));
    EXPECT_EQ(LineRow(101, 1, { 29, 45 }), u"000100|A"_s);
    const QString log = m_pass.LogLines().join(u"\n"_s);
    EXPECT_TRUE(PassLogged(u"Afdrukken aanvoerbrieven van 2 ingelezen order(s)"_s)) << log.toStdString();
    // Named with the reason of the job's check that refused it.
    EXPECT_TRUE(PassLogged(u"Geen aanvoerbrief afgedrukt. Order 102: "_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"Order 101:"_s)) << log.toStdString();
    EXPECT_TRUE(m_passFailed);
}

TEST_F(ImportedOrdersPrintTest, WithTheOrderImportSwitchedOffNothingIsPrinted)
{
    {
        auto settings = Open(u"INSTEL"_s);
        settings->SetIndexNr(0);
        settings->First();
        settings->SetFieldAndPost(87, u"N"_s);
    }
    WriteOrderFiles();
    RunPass();
    ASSERT_EQ(OrderRow(101, { 14 }), u"KLK"_s);
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(LineRow(101, 1, { 45 }), u""_s);
    EXPECT_TRUE(PassLogged(u"worden niet afgedrukt"_s)) << m_pass.LogLines().join(u"\n"_s).toStdString();
}

// With package switch 58 the pass prints without sending (mode 18); an
// order of the queue list is then queued for sending (mode 3) and exported.
TEST_F(ImportedOrdersPrintTest, WithSwitch58ThePrintSendsNothingAndTheQueueListIsQueued)
{
    {
        auto pakket = Open(u"PAKKET"_s);
        pakket->SetIndexNr(0);
        pakket->First();
        pakket->SetFieldAndPost(58, u"J"_s);
    }
    WriteOrderFiles();
    RunPass();
    EXPECT_TRUE(PdfText().contains(u"Brief 000100"_s));
    EXPECT_EQ(LineRow(101, 1, { 29, 45, 57 }), u"000100|A|"_s);
    EXPECT_TRUE(QDir(m_send).entryList(QDir::Files).isEmpty());
    QFile exported(m_exchange + u"/AANVOERBRIEVEN.TXT"_s);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const int printedRecords = int(exported.readAll().count("\r\n"));
    exported.close();

    TEdiPassContext context;
    context.worker = &m_pass;
    QStringList printList;
    QStringList queueList { u"001   101"_s };
    PrintImportedOrders(context, printList, queueList);
    EXPECT_TRUE(queueList.isEmpty());
    EXPECT_TRUE(PassLogged(u"Klaarzetten voor verzending van 1 ingelezen order(s)"_s));
    EXPECT_FALSE(QDir(m_send).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(LineRow(101, 1, { 57 }), u"K"_s);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(int(exported.readAll().count("\r\n")), 2 * printedRecords);
}

TEST(ImportedOrderKeys, ASortKeyInFrontIsSkipped)
{
    EXPECT_EQ(ImportedOrderKeys({ u"001   101"_s, u"000002001   102"_s, u" "_s }),
        QStringList({ u"001   101"_s, u"001   102"_s }));
}

} // namespace
