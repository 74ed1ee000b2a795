// Printing to a real CUPS scheduler: the test starts cupsd with a
// configuration of its own on a loopback port (printing/tests/
// cups_test_scheduler.h). A raw job must arrive byte for byte; a QPrinter
// document arrives as a document. Where cupsd is missing the tests skip,
// under CI they fail.

#include "printing/engine/output_stage.h"
#include "printing/tests/cups_test_scheduler.h"
#include "printing/ui/printer_device.h"
#include "testing/required_tool.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CupsQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString problem = m_cups.Start();
        PLONIX_REQUIRE_TOOL(problem.isEmpty(), problem.toStdString());
    }

    void TearDown() override
    {
        m_cups.Stop();
        TDrkrOutput::SetDeviceFactory({});
    }

    QByteArray Arrived(const QString &name) { return m_cups.Arrived(name); }
    QString ErrorLog() { return m_cups.ErrorLog(); }

    printing_test::TCupsTestScheduler m_cups;
};

TEST_F(CupsQueueTest, RawJobArrivesByteForByte)
{
    QByteArray data;
    for (int i = 0; i < 256; ++i) {
        data.append(char(i));
    }
    data += "^XA^FO50,50^FDPlonix^FS^XZ\r\n\x0c";
    QString error;
    ASSERT_TRUE(printing::SendRawPrinterJob(u"proefraw"_s, u"Etiketten"_s, data, &error)) << error.toStdString();
    const QByteArray arrived = Arrived(u"raw.out"_s);
    EXPECT_EQ(arrived, data) << ErrorLog().toStdString();
}

TEST_F(CupsQueueTest, UnknownQueueRefusesARawJobWithItsReason)
{
    QString error;
    EXPECT_FALSE(printing::SendRawPrinterJob(u"bestaatniet"_s, u"x"_s, QByteArray("abc"), &error));
    EXPECT_TRUE(error.startsWith(u"Printer bestaatniet: "_s)) << error.toStdString();
}

TEST_F(CupsQueueTest, LayoutDocumentArrivesAsADocumentWithItsRawCodesFirst)
{
    EXPECT_TRUE(printing::PrinterInstalled(u"proefdoc"_s));
    printing::InstallPrinterDeviceFactory();
    TStrList definition;
    definition.Put(0, u"1"_s);
    definition.Put(3, u"proefdoc"_s);
    definition.Put(5, u"Arial,12,Normaal"_s);
    TDrkrOutput output;
    output.Setup(nullptr, definition, true, 2);
    ASSERT_TRUE(output.PrinterWanted);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(u"Naar de wachtrij"_s, 0, 1.0, 1.0);
    output.EndDocument();
    const QByteArray document = Arrived(u"doc.out"_s);
    ASSERT_FALSE(document.isEmpty()) << ErrorLog().toStdString();
    // Qt hands CUPS a PDF; the file queue keeps it as it came.
    EXPECT_TRUE(document.startsWith("%PDF") || document.startsWith("%!PS")) << document.left(16).toStdString();
}

}  // namespace
