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

class ImportedOrdersPrintTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        m_receive = m_dir.Root() + S("/Edi/In/");
        QDir().mkpath(m_receive);
        auto companies = Open(S("BEDRF"));
        companies->SetIndexNr(0);
        companies->First();
        companies->Edit();
        companies->SetFieldText(22, m_receive);
        companies->SetFieldText(23, S("4711")); // supplier number at FH
        companies->Post();
        companies.reset();
        Add(S("RELATIE"), { { 1, N(5, 6) }, { 2, S("BLOEMEN") }, { 3, S("Bloemen BV") }, { 20, N(123, 6) } });
        Add(S("VEILING"), { { 1, S("FH    ") }, { 2, S("FloraHolland") } });
        Add(S("LOCATIE"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("Naaldwijk") }, { 4, S("klok@fh.nl") },
                              { 5, S("FLOWAV;WQK") } });
        Add(S("LOCBDRBR"), { { 1, S("FH    ") }, { 2, S("N") }, { 3, S("001") }, { 4, S("N") } });
        Add(S("BRFTYPE"),
            { { 1, S("FH    ") }, { 2, S("N") }, { 5, S("6") }, { 6, S("000100") }, { 12, S("TST") },
              { 17, S("AAACCC") }, { 21, S("   50") }, { 20, S("20991231") }, { 19, S("31-12-99") } });
        Add(S("FORMLR"),
            { { 1, S("AVBRF") }, { 2, S("TST") },
              { 6, Lines({ "Brief=PROGWAARDE,38", "Fust=PROGWAARDE,19" }) },
              { 7, Lines({ "//KOP", "Brief @1", "//REGELS", "Fust @2", "//SLOT", "Einde" }) } });
        Add(S("PROD"), { { 1, N(12, 7) }, { 2, S("  1234") }, { 3, S("Roos") }, { 4, S("P") } });
        Add(S("FUST"), { { 1, N(575, 4) } });
        for (const char *code : { "K01", "K02", "P01", "P02", "P03" }) {
            Add(S("SRTKM"), { { 1, S(code) } });
        }
        if (Open(S("INSTEL"))->IsEmpty()) {
            Add(S("INSTEL"), {});
        }
        if (Open(S("PAKKET"))->IsEmpty()) {
            Add(S("PAKKET"), {});
        }
        m_pdf = m_dir.Root() + S("/brieven.pdf");
        TDrkrOutput::SetDeviceFactory([this](QObject *, const TStrList &, bool, int) {
            return std::make_unique<TPdfOutputDevice>(m_pdf, 600, S("Aanvoerbrieven"));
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

    // Order 101 of buyer 5 at FH Naaldwijk with one line of one cart.
    void WriteOrderFiles()
    {
        const std::map<int, QString> order = { { 1, S("001") }, { 2, S("000101") }, { 3, S("000123") },
            { 4, S("KLK") }, { 5, S("FH") }, { 6, S("N") }, { 7, S("001") }, { 8, S("20261216") },
            { 9, S("06:00") }, { 10, S("20261216") }, { 11, S("07:00") } };
        WriteImport(S("VERKOOPORDERS.TXT"), { FixedLine(kSalesOrderImportWidths, order) });
        WriteImport(S("ORDERREGELS.TXT"),
            { FixedLine(kOrderLineImportWidths,
                { { 1, S("001") }, { 2, S("101") }, { 3, S("001") }, { 4, S("P") }, { 5, S("12") },
                    { 8, S("575") }, { 9, S("10") }, { 10, S("50") }, { 11, S("5") }, { 12, S("4") },
                    { 13, S("1") }, { 14, S("1") }, { 16, S("N") }, { 36, S("J") } }) });
    }

    // One receive pass with the tables a pass opens.
    bool RunPass()
    {
        TDbList tables;
        std::vector<TTableSpec> specs;
        for (const QString &name : PassTableNames()) {
            specs.emplace_back(name);
        }
        EXPECT_TRUE(OpenDbfTbls(nullptr, specs, false, tables)) << m_tableMessages.join(S("|")).toStdString();
        TEdiPassContext context;
        context.tables = &tables;
        context.worker = &m_pass;
        return TranslateReceivedMessages(context);
    }

    QString PdfText()
    {
        QProcess process;
        process.start(S("pdftotext"), { S("-layout"), m_pdf, S("-") });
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
    TReceiveImports m_savedImports;
    TInvisibleBzg m_pass { S("de achtergrondsverwerking"), 1 };
};

TEST_F(ImportedOrdersPrintTest, AnImportedOrderHasItsDeliveryNotesPrintedQueuedAndExported)
{
    WriteOrderFiles();
    RunPass();
    ASSERT_EQ(OrderRow(101, { 14 }), S("KLK")) << m_pass.LogLines().join(S("\n")).toStdString();
    EXPECT_TRUE(PassLogged(S("Afdrukken aanvoerbrieven van 1 ingelezen order(s)")))
        << m_pass.LogLines().join(S("\n")).toStdString();
    const QString text = PdfText();
    EXPECT_TRUE(text.contains(S("Brief 000100"))) << text.toStdString();
    // Printed unattended: no question, the letter stamped on the line.
    EXPECT_TRUE(m_interaction->Get().ShownOf(TShownItem::What::Question).empty());
    EXPECT_EQ(LineRow(101, 1, { 29, 45 }), S("000100|A")) << m_pass.LogLines().join(S("\n")).toStdString();
    // Mode 11 queues the printed letter for the auction.
    EXPECT_FALSE(QDir(m_send).entryList(QDir::Files).isEmpty()) << Logged().join(S("\n")).toStdString();
    EXPECT_EQ(LineRow(101, 1, { 57 }), S("K"));
    QFile exported(m_exchange + S("/AANVOERBRIEVEN.TXT"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_TRUE(exported.readAll().startsWith("001   101"));
}

TEST_F(ImportedOrdersPrintTest, WithTheOrderImportSwitchedOffNothingIsPrinted)
{
    {
        auto settings = Open(S("INSTEL"));
        settings->SetIndexNr(0);
        settings->First();
        settings->SetFieldAndPost(87, S("N"));
    }
    WriteOrderFiles();
    RunPass();
    ASSERT_EQ(OrderRow(101, { 14 }), S("KLK"));
    EXPECT_FALSE(QFile::exists(m_pdf));
    EXPECT_EQ(LineRow(101, 1, { 45 }), S(""));
    EXPECT_TRUE(PassLogged(S("worden niet afgedrukt"))) << m_pass.LogLines().join(S("\n")).toStdString();
}

// With package switch 58 the pass prints without sending (mode 18); an
// order of the queue list is then queued for sending (mode 3) and exported.
TEST_F(ImportedOrdersPrintTest, WithSwitch58ThePrintSendsNothingAndTheQueueListIsQueued)
{
    {
        auto pakket = Open(S("PAKKET"));
        pakket->SetIndexNr(0);
        pakket->First();
        pakket->SetFieldAndPost(58, S("J"));
    }
    WriteOrderFiles();
    RunPass();
    EXPECT_TRUE(PdfText().contains(S("Brief 000100")));
    EXPECT_EQ(LineRow(101, 1, { 29, 45, 57 }), S("000100|A|"));
    EXPECT_TRUE(QDir(m_send).entryList(QDir::Files).isEmpty());
    QFile exported(m_exchange + S("/AANVOERBRIEVEN.TXT"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const int printedRecords = int(exported.readAll().count("\r\n"));
    exported.close();

    TEdiPassContext context;
    context.worker = &m_pass;
    QStringList printList;
    QStringList queueList { S("001   101") };
    PrintImportedOrders(context, printList, queueList);
    EXPECT_TRUE(queueList.isEmpty());
    EXPECT_TRUE(PassLogged(S("Klaarzetten voor verzending van 1 ingelezen order(s)")));
    EXPECT_FALSE(QDir(m_send).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(LineRow(101, 1, { 57 }), S("K"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(int(exported.readAll().count("\r\n")), 2 * printedRecords);
}

TEST(ImportedOrderKeys, ASortKeyInFrontIsSkipped)
{
    EXPECT_EQ(ImportedOrderKeys({ S("001   101"), S("000002001   102"), S(" ") }),
        QStringList({ S("001   101"), S("001   102") }));
}

} // namespace
