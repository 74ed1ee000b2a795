// The printer layer and the file targets of the output stage: CUPS options
// of stored device settings, the printer-definition rules, the text and DBF
// file printers, PDF documents read back with poppler's tools, and the
// printer choice that a screen document never makes.

#include "core/general/text_functions.h"
#include "printing/engine/file_printer.h"
#include "printing/engine/output_stage.h"
#include "printing/engine/printer_definitions.h"
#include "printing/ui/printer_device.h"
#include "printing_test_support.h"
#include "testing/required_tool.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace printing_test;

namespace {

QString RunTool(const QString &tool, const QStringList &arguments, bool *ran = nullptr)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (ran != nullptr) {
        *ran = !path.isEmpty();
    }
    if (path.isEmpty()) {
        return QString();
    }
    QProcess process;
    process.start(path, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(CupsOptions, StoredDeviceSettingsBecomeJobOptions)
{
    struct Case {
        const char *name;
        std::int16_t orientation, paper, copies, source, duplex, colour;
        int bin;
        QStringList binNames;
        std::vector<printing::TCupsOption> expected;
    };
    using O = printing::TCupsOption;
    const std::vector<Case> cases = {
        {"empty settings ask nothing", 0, 0, 0, 0, 0, 0, -1, {}, {}},
        {"portrait A4, one copy", 1, 9, 1, 0, 0, 0, -1, {},
         {O{"orientation-requested", "3"}, O{"media", "A4"}}},
        {"landscape letter, three copies, long edge", 2, 1, 3, 0, 2, 0, -1, {},
         {O{"orientation-requested", "4"}, O{"media", "Letter"}, O{"copies", "3"}, O{"sides", "two-sided-long-edge"}}},
        {"settings' own bin: lower tray", 0, 0, 0, 2, 0, 1, -1, {},
         {O{"print-color-mode", "monochrome"}, O{"InputSlot", "Lower"}}},
        {"definition bin wins over the settings' bin", 0, 0, 0, 2, 0, 0, 4, {}, {O{"InputSlot", "Manual"}}},
        {"driver bin from the queue's slots", 0, 0, 0, 0, 0, 0, 257, {"Tray1", "Tray2"}, {O{"InputSlot", "Tray2"}}},
        {"unknown driver bin is left to the queue", 0, 0, 0, 0, 0, 0, 260, {"Tray1"}, {}},
    };
    for (const Case &c : cases) {
        TPrinterSetup setup;
        setup.dmOrientation = c.orientation;
        setup.dmPaperSize = c.paper;
        setup.dmCopies = c.copies;
        setup.dmDefaultSource = c.source;
        setup.dmDuplex = c.duplex;
        setup.dmColor = c.colour;
        EXPECT_EQ(printing::CupsOptionsForSetup(setup, c.bin, c.binNames), c.expected) << c.name;
    }
}

TEST(CupsOptions, StoredSetupTextRoundTripsThroughThePrinterDefinition)
{
    TPrinterSetup setup;
    setup.deviceName = S("Laser 2");
    setup.dmOrientation = kOrientationLandscape;
    setup.dmPaperSize = 9;
    setup.dmCopies = 2;
    setup.dmDefaultSource = 7;
    const QString text = PrinterSetupToText(setup);
    TPrinterSetup read;
    TextToPrinterSetup(text, read);
    EXPECT_EQ(read, setup);
    EXPECT_EQ(PrinterSetupToText(read), text);
    // Fifteen numbers between the device and the form name.
    EXPECT_EQ(text.count(QLatin1Char(',')), 16);
}

TEST(PrinterDefinitionRules, FieldTextsAsTheWindowKeepsThem)
{
    EXPECT_EQ(printing::PrinterNameWithoutPort(S("Laser 2 on LPT1:")), S("Laser 2"));
    EXPECT_EQ(printing::PrinterNameWithoutPort(S("Laser 2 ON ne00:")), S("Laser 2"));
    EXPECT_EQ(printing::PrinterNameWithoutPort(S("On Desk")), S("On Desk"));
    EXPECT_EQ(printing::MarginText(S("5"), 6), S("  5.00"));
    EXPECT_EQ(printing::MarginText(S("  "), 6), QString());
    EXPECT_EQ(printing::NumericCodeText(S("x3")), QString());
    EXPECT_EQ(printing::NumericCodeText(S("  3")), S("  3"));
    EXPECT_EQ(printing::NumericCodeText(S("-1")), S("-1"));
    EXPECT_TRUE(printing::IsOldPrinterStructure(100));
    EXPECT_FALSE(printing::IsOldPrinterStructure(250));
    EXPECT_EQ(printing::PrinterDefinitionFieldsShown(false), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 13}));
    EXPECT_EQ(printing::PrinterDefinitionFieldsShown(true), (QList<int>{1, 2, 3, 4, 6, 9, 11, 12, 13}));
    EXPECT_EQ(printing::BinListEntry(15, S("Lade 1")), S("  15Lade 1"));
    EXPECT_EQ(printing::BinOfEntry(S(" 260Tray")), 260);
}

TEST(FilePrinter, LaysTextOutInColumnsAndLines)
{
    QTemporaryDir dir;
    TFilePrinter printer;
    printer.SetFileName(dir.filePath(S("uit.txt")));
    ASSERT_TRUE(printer.Open());
    printer.PutText(0, 0, S("ABCDEFGHIJKLMNOPQRST"));
    // A text further left cuts the line at its own end.
    printer.PutText(5, 0, S("xy"));
    EXPECT_EQ(printer.CurrentLine(), S("ABCDExy"));
    // Line 3 of the page: the lines between are written empty.
    printer.PutText(3, 3, S("na"));
    printer.PutText(-2, 4, S("abcd"));
    printer.PutText(-9, 4, S("z"));
    printer.NewPage();
    printer.PutText(1, 0, S("p2"));
    printer.Close();
    EXPECT_EQ(ReadAll(dir.filePath(S("uit.txt"))),
              QByteArray("ABCDExy\r\n\r\n\r\n   na\r\ncd\r\n\f p2\r\n"));
}

TEST(ArchiveCommands, RecordTextsFontsAndLinesInTheReplayForm)
{
    TArchiefOpdrList list;
    list.AddText(QLatin1Char('N'), S("Tekst"), 1.5, 2.25);
    list.AddText(QLatin1Char('A'), S("  "), 1, 1);
    list.AddFont(-1, S("Arial,10,Vet"));
    list.AddFont(2, QString());
    list.AddLine(0, 1, 2, 1, 0.01, 0);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(0), S("NTEKST  1.500  2.250Tekst"));
    EXPECT_EQ(list.Get(1), S("FONTGGArial,10,Vet"));
    EXPECT_EQ(list.Get(2), S("FONTST      2"));
    EXPECT_EQ(list.Get(3), S("LYN     0.000  1.000  2.000  1.000  0.010  0.000"));
}

class PrinterOutputTest : public PrintingTest {
protected:
    void TearDown() override
    {
        printing::SetPrinterChoice({});
        PrintingTest::TearDown();
    }
};

TEST_F(PrinterOutputTest, DbfOutputWritesOneRecordPerPage)
{
    TDrkrOutput output;
    output.Setup(nullptr, TStrList(), false, 88);
    EXPECT_TRUE(output.DbfWanted);
    EXPECT_FALSE(output.PrinterWanted);
    output.DbPrinter().SetFileName(m_dir.Root() + S("/UITVOER"));
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(S("Kop"), 0, 0, 0);
    output.TextOut(S("Regel 2"), 0, 1.0, 1.0 / 6);
    output.DrawLine(0, 2.0 / 6, 0.5, 2.0 / 6, 0.01, 0, 0);
    output.DrawLine(1.0, 2.0 / 6, 1.0, 2.0 / 6, 0.01, 0, 0);
    output.NewPage();
    output.TextOut(S("XYZ"), 1, 1.0, 0);
    output.EndDocument();

    TDbfTb table;
    table.SetDatabaseName(m_dir.Root());
    table.SetTableName(S("UITVOER.DBF"));
    ASSERT_TRUE(table.TryOpen());
    table.SetIndexNr(0);
    table.First();
    EXPECT_EQ(table.GetFieldText(1).trimmed(), S("Kop"));
    EXPECT_EQ(table.GetFieldText(2).trimmed(), S("Regel 2"));
    EXPECT_EQ(TrimRightSpaces(table.GetFieldText(2)), S("            Regel 2"));
    EXPECT_EQ(table.GetFieldText(3).trimmed(), S("------"));
    table.Next();
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(TrimRightSpaces(table.GetFieldText(1)), S("         XYZ"));
    table.Next();
    EXPECT_TRUE(table.Eof());
}

TEST_F(PrinterOutputTest, DbfFileInUseIsReportedAndNotReplaced)
{
    TDrkrOutput first;
    first.Setup(nullptr, TStrList(), false, 88);
    first.DbPrinter().SetFileName(m_dir.Root() + S("/BEZET"));
    ASSERT_TRUE(first.BeginDocument());
    first.TextOut(S("eerste"), 0, 0, 0);

    TDrkrOutput second;
    second.Setup(nullptr, TStrList(), false, 88);
    second.DbPrinter().SetFileName(m_dir.Root() + S("/BEZET"));
    EXPECT_FALSE(second.BeginDocument());
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow)
                    .contains(S(" Bestand BEZET.DBF is op dit moment in Gebruik  !")))
        << ShownTexts(TShownItem::What::MessageWindow).join(S("|")).toStdString();
    second.EndDocument();
    first.EndDocument();
}

TEST_F(PrinterOutputTest, PdfDocumentHasTheTextsWhereTheLayoutPutsThem)
{
    const QString pdf = m_dir.Root() + S("/stuk.pdf");
    TDrkrOutput output;
    output.SetPdfFile(pdf, S("Proef"));
    output.Setup(nullptr, TStrList(), false, 2);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(S("Linksboven"), 0, 0.5, 0.5);
    output.TextOut(S("Rechts"), 1, 7.5, 0.5);
    output.DrawBox(0.5, 5.0, 4.0, 6.0, 0.02, 0);
    output.NewPage();
    output.TextOut(S("Pagina twee"), 0, 1.0, 1.0);
    output.EndDocument();

    bool ran = false;
    const QString text = RunTool(S("pdftotext"), {S("-layout"), pdf, S("-")}, &ran);
    PLONIX_REQUIRE_TOOL(ran, "pdftotext (poppler-utils)");
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    const QString firstLine = pages.at(0).split(QLatin1Char('\n')).value(0);
    EXPECT_TRUE(firstLine.contains(S("Linksboven"))) << firstLine.toStdString();
    // Cropped at 72 dpi: the left text in the left half, the right-anchored
    // one ends before 7.5 inch and lies in the right half.
    auto region = [&pdf](int x, int y, int w, int h) {
        return RunTool(S("pdftotext"), {S("-f"), S("1"), S("-l"), S("1"), S("-r"), S("72"), S("-x"), QString::number(x),
                                        S("-y"), QString::number(y), S("-W"), QString::number(w), S("-H"),
                                        QString::number(h), pdf, S("-")});
    };
    EXPECT_TRUE(region(0, 0, 288, 72).contains(S("Linksboven")));
    EXPECT_FALSE(region(0, 0, 288, 72).contains(S("Rechts")));
    EXPECT_TRUE(region(360, 0, 180, 72).contains(S("Rechts")));
    EXPECT_TRUE(pages.at(1).contains(S("Pagina twee")));

    // The box lies where it was drawn: page 1 rendered at 20 dpi.
    RunTool(S("pdftoppm"), {S("-r"), S("20"), S("-f"), S("1"), S("-l"), S("1"), S("-png"), pdf,
                            m_dir.Root() + S("/pagina")});
    QImage page(m_dir.Root() + S("/pagina-1.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(qGray(page.pixel(40, 100)), 128);   // left edge at x 2.0 inch, y 5.0 inch
    EXPECT_GT(qGray(page.pixel(40, 110)), 200);   // inside the box
}

TEST_F(PrinterOutputTest, QPrinterSetToPdfPrintsTheDocument)
{
    const QString pdf = m_dir.Root() + S("/qprinter.pdf");
    TStrList definition;
    definition.Put(0, S("3"));
    definition.Put(3, S("Geen Printer"));
    definition.Put(5, S("Arial,12,Normaal"));
    TDrkrOutput output;
    output.SetDevice(std::make_unique<printing::TPrinterOutputDevice>(
        printing::PrinterForDefinition(definition, true, pdf), S("Proef")));
    output.Setup(nullptr, definition, true, 2);
    EXPECT_GT(output.HorizontalResolution, 299);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(S("Via QPrinter"), 0, 1.0, 1.0);
    output.EndDocument();
    bool ran = false;
    const QString text = RunTool(S("pdftotext"), {pdf, S("-")}, &ran);
    PLONIX_REQUIRE_TOOL(ran, "pdftotext (poppler-utils)");
    EXPECT_TRUE(text.contains(S("Via QPrinter"))) << text.toStdString();
}

TEST_F(PrinterOutputTest, ScreenNeverAsksForAPrinterAndAPrinterWithoutDefinitionIsReported)
{
    int asked = 0;
    printing::SetPrinterChoice([&asked](QWidget *, QPrinter &) {
        ++asked;
        return true;
    });
    printing::InstallPrinterDeviceFactory();
    for (int kind : {0, 1}) {
        TDrkrOutput screen;
        TStrList none;
        none.Put(0, QString());
        screen.Setup(nullptr, none, false, kind);
        EXPECT_TRUE(screen.ScriptWanted);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow).isEmpty());

    // A batch run (no window) is told, not asked, and prints on the default.
    TStrList missing;
    missing.Put(0, S("7"));
    TDrkrOutput printer;
    printer.Setup(nullptr, missing, false, 2);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow).contains(printing::MissingDefinitionText(S("7"))));
    EXPECT_TRUE(printer.PrinterWanted);
}

TEST(PrinterDevice, CollectsRawCodesForTheQueue)
{
    auto qprinter = std::make_unique<QPrinter>();
    qprinter->setOutputFormat(QPrinter::PdfFormat);
    printing::TPrinterOutputDevice device(std::move(qprinter), S("Raw"));
    EXPECT_EQ(device.Escape(888, QByteArray("\x7f\x07", 2)), 1919);
    QByteArray data("\x03\x00" "ABCzz", 7);
    device.Escape(1919, data);
    device.Escape(19, QByteArray("\x01\x00" "\x1b", 3));
    EXPECT_EQ(device.RawData(), QByteArray("ABC\x1b"));
}
