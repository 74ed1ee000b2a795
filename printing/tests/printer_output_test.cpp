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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utility>

using namespace Qt::StringLiterals;

using namespace printing_test;

namespace {

// Checks the way from stored printer settings to finished output: first the rules that turn
// settings and texts into other texts, then the file printers by the bytes they leave, then whole
// documents. A document goes through Setup, BeginDocument, drawing calls with NewPage between
// pages, and EndDocument, and is read back only after that. The last argument of Setup picks the
// target: 88 the DBF file, 2 a printer or a PDF file named beforehand, 0 and 1 the screen. The
// printer choice and the device factory are shared between outputs, so tests that set them have to
// replace or clear them.
QString RunTool(const QString &tool, const QStringList &arguments, bool *ran = nullptr)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (ran != nullptr) {
        *ran = !path.isEmpty();
    }
    // A missing tool and a tool that prints nothing both give an empty text; the ran flag tells
    // them apart.
    if (path.isEmpty()) {
        return QString();
    }
    QProcess process;
    process.start(path, arguments);
    // Waits at most twenty seconds, so a tool that hangs cannot hold up the tests for good.
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty and then fails the comparison with the expected
    // bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// A marker's number on the page reads with the decimal comma; codes,
// dates, whole numbers, a group's number ("1.") and texts that hold a
// point stay as they are.
TEST(PageNumberText, OnlyANumberWithADecimalPointTakesTheComma)
{
    // The point needs a digit on both sides, so ".5" and "  1." stay. A leading minus is accepted,
    // a plus is not. Spaces around the number are kept, so its width does not change.
    const std::pair<const char *, const char *> cases[] = {
        {"   2730.00", "   2730,00"}, {"-0.45", "-0,45"},   {"0.350   ", "0,350   "}, {"12", "12"},
        {"17-12-26", "17-12-26"},     {"1.2.3", "1.2.3"},   {"v1.2", "v1.2"},         {"2730.00 EUR", "2730.00 EUR"},
        {".", "."},                   {"-", "-"},           {"", ""},                 {"     ", "     "},
        {"  1.", "  1."},             {".5", ".5"},         {"+1.5", "+1.5"},
    };
    for (const auto &[stored, shown] : cases) {
        EXPECT_EQ(PageNumberText(QString::fromUtf8(stored)), QString::fromUtf8(shown)) << stored;
    }
}

TEST(CupsOptions, StoredDeviceSettingsBecomeJobOptions)
{
    struct Case {
        const char *name;
        std::int16_t orientation, paper, copies, source, duplex, colour;
        // With -1 the printer definition names no bin, and the bin of the settings can count.
        int bin;
        QStringList binNames;
        std::vector<printing::TCupsOption> expected;
    };
    using O = printing::TCupsOption;
    // A zero in the settings asks for nothing, and a single copy adds no option either. Bin 257
    // picks the second of the two slot names; 260 finds nothing in a list of one, so no option is
    // sent.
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
        // The lists are compared as a whole, so the order of the options counts as well as their
        // content.
        EXPECT_EQ(printing::CupsOptionsForSetup(setup, c.bin, c.binNames), c.expected) << c.name;
    }
}

TEST(CupsOptions, StoredSetupTextRoundTripsThroughThePrinterDefinition)
{
    TPrinterSetup setup;
    setup.deviceName = u"Laser 2"_s;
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
    EXPECT_EQ(printing::PrinterNameWithoutPort(u"Laser 2 on LPT1:"_s), u"Laser 2"_s);
    EXPECT_EQ(printing::PrinterNameWithoutPort(u"Laser 2 ON ne00:"_s), u"Laser 2"_s);
    // Here "On" opens the name and is no port separator, so nothing is cut off. As a separator it
    // is recognised in capitals and small letters alike.
    EXPECT_EQ(printing::PrinterNameWithoutPort(u"On Desk"_s), u"On Desk"_s);
    // Two decimals, right-aligned in the given width: "5" becomes "5.00" with two spaces in front
    // to fill six characters. A blank margin stays empty and does not become zero.
    EXPECT_EQ(printing::MarginText(u"5"_s, 6), u"  5.00"_s);
    EXPECT_EQ(printing::MarginText(u"  "_s, 6), QString());
    // Text that is not a number gives an empty code, while a number keeps its leading spaces.
    EXPECT_EQ(printing::NumericCodeText(u"x3"_s), QString());
    EXPECT_EQ(printing::NumericCodeText(u"  3"_s), u"  3"_s);
    EXPECT_EQ(printing::NumericCodeText(u"-1"_s), u"-1"_s);
    // The argument is the length of the device settings field, 100 characters in the older table.
    EXPECT_TRUE(printing::IsOldPrinterStructure(100));
    EXPECT_FALSE(printing::IsOldPrinterStructure(250));
    EXPECT_EQ(printing::PrinterDefinitionFieldsShown(false), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 11, 13}));
    EXPECT_EQ(printing::PrinterDefinitionFieldsShown(true), (QList<int>{1, 2, 3, 4, 6, 9, 11, 12, 13}));
    // The bin number takes the first four characters and the name follows directly, so BinOfEntry
    // can read the number back from the front.
    EXPECT_EQ(printing::BinListEntry(15, u"Lade 1"_s), u"  15Lade 1"_s);
    EXPECT_EQ(printing::BinOfEntry(u" 260Tray"_s), 260);
}

TEST(FilePrinter, LaysTextOutInColumnsAndLines)
{
    QTemporaryDir dir;
    TFilePrinter printer;
    printer.SetFileName(dir.filePath(u"uit.txt"_s));
    ASSERT_TRUE(printer.Open());
    printer.PutText(0, 0, u"ABCDEFGHIJKLMNOPQRST"_s);
    // A text further left cuts the line at its own end.
    printer.PutText(5, 0, u"xy"_s);
    // Writing "xy" at column 5 keeps the five letters before it and drops the rest of the twenty,
    // also those beyond the new text.
    EXPECT_EQ(printer.CurrentLine(), u"ABCDExy"_s);
    // Line 3 of the page: the lines between are written empty.
    printer.PutText(3, 3, u"na"_s);
    // Two columns left of the margin cost the first two characters, so "cd" remains. At -9 the
    // single "z" falls away completely and leaves the line as it was.
    printer.PutText(-2, 4, u"abcd"_s);
    printer.PutText(-9, 4, u"z"_s);
    printer.NewPage();
    printer.PutText(1, 0, u"p2"_s);
    // Closing writes out the last line, so the file is read only after this.
    printer.Close();
    EXPECT_EQ(ReadAll(dir.filePath(u"uit.txt"_s)),
              QByteArray("ABCDExy\r\n\r\n\r\n   na\r\ncd\r\n\f p2\r\n"));
}

TEST(ArchiveCommands, RecordTextsFontsAndLinesInTheReplayForm)
{
    TArchiefOpdrList list;
    list.AddText(QLatin1Char('N'), u"Tekst"_s, 1.5, 2.25);
    // A text of spaces is not recorded: five calls leave four commands.
    list.AddText(QLatin1Char('A'), u"  "_s, 1, 1);
    list.AddFont(-1, u"Arial,10,Vet"_s);
    list.AddFont(2, QString());
    list.AddLine(0, 1, 2, 1, 0.01, 0);
    ASSERT_EQ(list.Count(), 4);
    // Each position is written in seven characters with three decimals, so 1.5 becomes "  1.500".
    // The text follows straight after.
    EXPECT_EQ(list.Get(0), u"NTEKST  1.500  2.250Tekst"_s);
    EXPECT_EQ(list.Get(1), u"FONTGGArial,10,Vet"_s);
    // Without a font text the command carries the number instead, right-aligned in seven
    // characters.
    EXPECT_EQ(list.Get(2), u"FONTST      2"_s);
    EXPECT_EQ(list.Get(3), u"LYN     0.000  1.000  2.000  1.000  0.010  0.000"_s);
}

class PrinterOutputTest : public PrintingTest {
protected:
    void TearDown() override
    {
        // The choice set by a test may refer to its local variables, as the counter below does. It
        // has to be cleared before a later test could call it.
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
    // The name is given without an extension; the finished table is UITVOER.DBF.
    output.DbPrinter().SetFileName(m_dir.Root() + u"/UITVOER"_s);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(u"Kop"_s, 0, 0, 0);
    // Positions are in inches, at twelve columns and six lines to the inch. One inch across gives
    // twelve spaces, and 1/6 inch down is the second line, which goes into field 2.
    output.TextOut(u"Regel 2"_s, 0, 1.0, 1.0 / 6);
    // Half an inch makes six dashes, on the third line.
    output.DrawLine(0, 2.0 / 6, 0.5, 2.0 / 6, 0.01, 0, 0);
    // Starts and ends at the same point and must add no dash to the line.
    output.DrawLine(1.0, 2.0 / 6, 1.0, 2.0 / 6, 0.01, 0, 0);
    output.NewPage();
    // Anchor 1 puts the end of the text at the position: "XYZ" ends at column 12, so nine spaces
    // come before it.
    output.TextOut(u"XYZ"_s, 1, 1.0, 0);
    output.EndDocument();

    TDbfTb table;
    table.SetDatabaseName(m_dir.Root());
    table.SetTableName(u"UITVOER.DBF"_s);
    ASSERT_TRUE(table.TryOpen());
    table.SetIndexNr(0);
    table.First();
    EXPECT_EQ(table.GetFieldText(1).trimmed(), u"Kop"_s);
    EXPECT_EQ(table.GetFieldText(2).trimmed(), u"Regel 2"_s);
    EXPECT_EQ(TrimRightSpaces(table.GetFieldText(2)), u"            Regel 2"_s);
    EXPECT_EQ(table.GetFieldText(3).trimmed(), u"------"_s);
    table.Next();
    // NewPage began a second record, so the table may not end after the first.
    ASSERT_FALSE(table.Eof());
    EXPECT_EQ(TrimRightSpaces(table.GetFieldText(1)), u"         XYZ"_s);
    table.Next();
    EXPECT_TRUE(table.Eof());
}

TEST_F(PrinterOutputTest, DbfFileInUseIsReportedAndNotReplaced)
{
    TDrkrOutput first;
    first.Setup(nullptr, TStrList(), false, 88);
    first.DbPrinter().SetFileName(m_dir.Root() + u"/BEZET"_s);
    ASSERT_TRUE(first.BeginDocument());
    // The first document stays open, and its file in use, while the second one tries to begin.
    first.TextOut(u"eerste"_s, 0, 0, 0);

    TDrkrOutput second;
    second.Setup(nullptr, TStrList(), false, 88);
    second.DbPrinter().SetFileName(m_dir.Root() + u"/BEZET"_s);
    EXPECT_FALSE(second.BeginDocument());
    // The message names the file with its extension but without the directory.
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow)
                    .contains(u" Bestand BEZET.DBF is op dit moment in Gebruik  !"_s))
        << ShownTexts(TShownItem::What::MessageWindow).join(u"|"_s).toStdString();
    // EndDocument is called here on an output whose BeginDocument failed, while the first document
    // is still open.
    second.EndDocument();
    first.EndDocument();
}

TEST_F(PrinterOutputTest, PdfDocumentHasTheTextsWhereTheLayoutPutsThem)
{
    const QString pdf = m_dir.Root() + u"/stuk.pdf"_s;
    TDrkrOutput output;
    // The PDF file is named before Setup, so target 2 goes to that file and not to a printer.
    output.SetPdfFile(pdf, u"Proef"_s);
    output.Setup(nullptr, TStrList(), false, 2);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(u"Linksboven"_s, 0, 0.5, 0.5);
    output.TextOut(u"Rechts"_s, 1, 7.5, 0.5);
    output.DrawBox(0.5, 5.0, 4.0, 6.0, 0.02, 0);
    output.NewPage();
    output.TextOut(u"Pagina twee"_s, 0, 1.0, 1.0);
    output.EndDocument();

    bool ran = false;
    const QString text = RunTool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}, &ran);
    // Placed before the checks on the text, which would otherwise fail on the empty result of a
    // tool that is not installed.
    PLONIX_REQUIRE_TOOL(ran, "pdftotext (poppler-utils)");
    // pdftotext puts a form feed after each page, so splitting there gives one entry per page.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    const QString firstLine = pages.at(0).split(QLatin1Char('\n')).value(0);
    EXPECT_TRUE(firstLine.contains(u"Linksboven"_s)) << firstLine.toStdString();
    // Cropped at 72 dpi: the left text in the left half, the right-anchored
    // one ends before 7.5 inch and lies in the right half.
    auto region = [&pdf](int x, int y, int w, int h) {
        return RunTool(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-r"_s, u"72"_s, u"-x"_s, QString::number(x),
                                        u"-y"_s, QString::number(y), u"-W"_s, QString::number(w), u"-H"_s,
                                        QString::number(h), pdf, u"-"_s});
    };
    EXPECT_TRUE(region(0, 0, 288, 72).contains(u"Linksboven"_s));
    EXPECT_FALSE(region(0, 0, 288, 72).contains(u"Rechts"_s));
    EXPECT_TRUE(region(360, 0, 180, 72).contains(u"Rechts"_s));
    EXPECT_TRUE(pages.at(1).contains(u"Pagina twee"_s));

    // The box lies where it was drawn: page 1 rendered at 20 dpi.
    RunTool(u"pdftoppm"_s, {u"-r"_s, u"20"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-png"_s, pdf,
                            m_dir.Root() + u"/pagina"_s});
    // pdftoppm adds the page number to the name it is given, one digit in a document of two pages.
    QImage page(m_dir.Root() + u"/pagina-1.png"_s);
    // A null image has no pixels to read, so the test stops here when the page was not rendered.
    ASSERT_FALSE(page.isNull());
    // At 20 dpi row 100 is 5.0 inches down, where an edge of the box runs, and row 110 lies half
    // an inch below it. Gray goes from 0 for black to 255 for white; the limits leave room for
    // smoothed edges.
    EXPECT_LT(qGray(page.pixel(40, 100)), 128);   // left edge at x 2.0 inch, y 5.0 inch
    EXPECT_GT(qGray(page.pixel(40, 110)), 200);   // inside the box
}

TEST_F(PrinterOutputTest, QPrinterSetToPdfPrintsTheDocument)
{
    const QString pdf = m_dir.Root() + u"/qprinter.pdf"_s;
    TStrList definition;
    // Slot 0 holds the printer's code, 3 the queue name and 5 a font, and the name given here
    // belongs to no real queue.
    definition.Put(0, u"3"_s);
    definition.Put(3, u"Geen Printer"_s);
    definition.Put(5, u"Arial,12,Normaal"_s);
    TDrkrOutput output;
    // The output takes over the device, and gets it before Setup so that Setup works with this
    // one.
    output.SetDevice(std::make_unique<printing::TPrinterOutputDevice>(
        printing::PrinterForDefinition(definition, true, pdf), u"Proef"_s));
    output.Setup(nullptr, definition, true, 2);
    // Asks for at least 300 dots per inch, read after Setup.
    EXPECT_GT(output.HorizontalResolution, 299);
    ASSERT_TRUE(output.BeginDocument());
    output.TextOut(u"Via QPrinter"_s, 0, 1.0, 1.0);
    output.EndDocument();
    bool ran = false;
    const QString text = RunTool(u"pdftotext"_s, {pdf, u"-"_s}, &ran);
    PLONIX_REQUIRE_TOOL(ran, "pdftotext (poppler-utils)");
    EXPECT_TRUE(text.contains(u"Via QPrinter"_s)) << text.toStdString();
}

TEST_F(PrinterOutputTest, ScreenNeverAsksForAPrinterAndAPrinterWithoutDefinitionIsReported)
{
    int asked = 0;
    // Counts the times a choice is asked for and always accepts, so an unwanted question shows up
    // in the count and does not block the test.
    printing::SetPrinterChoice([&asked](QWidget *, QPrinter &) {
        ++asked;
        return true;
    });
    printing::InstallPrinterDeviceFactory();
    // Both screen kinds get a definition with an empty code, which must lead neither to a question
    // nor to a message.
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
    missing.Put(0, u"7"_s);
    TDrkrOutput printer;
    // The first argument is the window, and null stands for a batch run. Code 7 has no definition
    // behind it, so a message naming the code has to appear.
    printer.Setup(nullptr, missing, false, 2);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ShownTexts(TShownItem::What::MessageWindow).contains(printing::MissingDefinitionText(u"7"_s)));
    EXPECT_TRUE(printer.PrinterWanted);
}

// A printer document carries its document name and order to the printer:
// the queue's job title, and the file the printer choice proposes when the
// user prints to a file: named after the document, in her documents
// folder, never "print.pdf" in the data directory the program runs in.
TEST_F(PrinterOutputTest, APrinterDocumentIsNamedAfterItsDocumentAndOrderOutsideTheDataDirectory)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(data.path()));
    struct Back {
        // Puts the working directory back when the test ends, also when an ASSERT leaves it early.
        // It is declared after the temporary directory and so destroyed first, which means that
        // directory is no longer the current one when it is removed.
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{before};

    // The dash is no possible result, so a factory that was never called differs from one that saw
    // an empty name.
    QString named = u"-"_s;
    TDrkrOutput::SetDeviceFactory([&named](QObject *, const TStrList &, bool, int) -> std::unique_ptr<TOutputDevice> {
        // The name can be read here because Setup is still running; once it has returned,
        // DocumentNameOfSetup is empty again, as checked below.
        named = TDrkrOutput::DocumentNameOfSetup();
        return nullptr;
    });
    TStrList missing;
    missing.Put(0, u"7"_s);
    TDrkrOutput stage;
    stage.SetDocumentName(u"Aanvoerbrieven order 1001"_s);
    stage.Setup(nullptr, missing, false, 2);
    EXPECT_EQ(named, u"Aanvoerbrieven order 1001"_s);
    EXPECT_EQ(TDrkrOutput::DocumentNameOfSetup(), QString());

    // Puts the real factory in place of the one above, which refers to the local variable of this
    // test.
    printing::InstallPrinterDeviceFactory();
    TDrkrOutput printer;
    printer.SetDocumentName(u"Aanvoerbrieven order 1001"_s);
    printer.Setup(nullptr, missing, false, 2);
    auto *device = dynamic_cast<printing::TPrinterOutputDevice *>(printer.Device());
    // Stops here when Setup made no device or one of another type, before the printer inside it is
    // used.
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Printer().docName(), u"Aanvoerbrieven order 1001"_s);

    struct TCase {
        QString document;
        QString file;
    };
    // A slash would split the name into folder and file, so "12/2026" becomes "12_2026". A
    // document without a name still gets a usable file name.
    for (const TCase &c : {TCase{u"Aanvoerbrieven order 1001"_s, u"Aanvoerbrieven order 1001.pdf"_s},
                           TCase{u"Facturen 12/2026"_s, u"Facturen 12_2026.pdf"_s},
                           TCase{QString(), u"Overzicht.pdf"_s}}) {
        SCOPED_TRACE(c.document.toStdString());
        const QString proposed = printing::ProposedPrintFileName(c.document);
        EXPECT_EQ(QFileInfo(proposed).fileName(), c.file);
        EXPECT_TRUE(QFileInfo(proposed).isAbsolute());
        EXPECT_NE(QFileInfo(proposed).absolutePath(), QFileInfo(data.path()).absoluteFilePath());
    }

    // The dialog shows that proposal in its file field.
    QPrinter chosen;
    chosen.setDocName(u"Aanvoerbrieven order 1001"_s);
    QPrintDialog dialog(&chosen);
    printing::ProposePrintFile(dialog, chosen);
    // The field belongs to Qt's own dialog and is found by its object name.
    auto *file = dialog.findChild<QLineEdit *>(u"filename"_s);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text(), printing::ProposedPrintFileName(u"Aanvoerbrieven order 1001"_s));
    EXPECT_TRUE(file->text().contains(u"1001"_s));
    EXPECT_FALSE(file->text().startsWith(data.path()));
    EXPECT_FALSE(file->text().endsWith(u"print.pdf"_s));
}

TEST(PrinterDevice, CollectsRawCodesForTheQueue)
{
    auto qprinter = std::make_unique<QPrinter>();
    qprinter->setOutputFormat(QPrinter::PdfFormat);
    printing::TPrinterOutputDevice device(std::move(qprinter), u"Raw"_s);
    // The two bytes are read low byte first: 0x7f + 7 * 256 = 1919, the code used for sending data
    // just below.
    EXPECT_EQ(device.Escape(888, QByteArray("\x7f\x07", 2)), 1919);
    // The literal is split because a hex escape takes in the letters A to F that follow it. The
    // length is given because the data holds a zero byte, where a plain C string would end.
    QByteArray data("\x03\x00" "ABCzz", 7);
    // The first two bytes give the length, here 3, so "ABC" is kept and "zz" is left out.
    device.Escape(1919, data);
    // Code 19 takes data in the same form, and its one byte is added behind what was already
    // collected.
    device.Escape(19, QByteArray("\x01\x00" "\x1b", 3));
    EXPECT_EQ(device.RawData(), QByteArray("ABC\x1b"));
}
