/*
 * Prints through Qt and CUPS. A stored printer definition becomes a configured QPrinter, which a
 * device object wraps to measure text and draw pages. Device settings reach CUPS as name and value
 * pairs held in a property of the print engine, so they have to be in place before a job starts.
 * Raw printer codes do not pass through the painter: the device collects them and sends them as a
 * separate CUPS job when the painter is finished. The factory at the end joins these parts,
 * registering the callbacks through which the output code gets its devices, its raw sender and its
 * file question.
 */
#include "printing/ui/printer_device.h"

#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "core/ui/standard_dialogs.h"
#include "printing/engine/font_text.h"
#include "printing/engine/output_file_question.h"
#include "printing/engine/printer_definitions.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <cups/cups.h>

#include <algorithm>

namespace printing {

namespace {

// The print-engine property through which Qt's CUPS engine takes job
// options (name, value, name, value, ...).
constexpr auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Driver bins of the device settings are numbered from here on.
constexpr int kFirstDriverBin = 256;

// One row of the table that InputSlotForBin searches from the top for bin numbers below 256. A
// number without a row, such as 12, gives no slot.
struct StandardBin {
    int bin;
    const char *slot;
};

// The standard device bins and the input slot names CUPS drivers use for
// them.
constexpr StandardBin kStandardBins[] = {
    {1, "Upper"},     {2, "Lower"},   {3, "Middle"},  {4, "Manual"},        {5, "Envelope"},
    {6, "EnvManual"}, {7, "Auto"},    {8, "Tractor"}, {9, "SmallFormat"},   {10, "LargeFormat"},
    {11, "LargeCapacity"},            {14, "Cassette"}, {15, "FormSource"},
};

// Pairs a paper code of the stored settings with a CUPS media name. Several codes may share a
// name, as 9 and 10 both do with A4, so the table cannot be read backwards.
struct PaperName {
    int code;
    const char *media;
};

constexpr PaperName kPaperNames[] = {
    {1, "Letter"}, {3, "Tabloid"}, {4, "Ledger"}, {5, "Legal"}, {7, "Executive"}, {8, "A3"}, {9, "A4"},
    {10, "A4"},    {11, "A5"},     {12, "B4"},    {13, "B5"},   {20, "Env10"},    {27, "DL"}, {28, "C5"},
    {70, "A6"},
};

// Holds the one replaceable callback that lets the user choose a printer. It is a function static,
// built at first use with the standard dialog, and SetPrinterChoice overwrites it through the
// returned reference.
TPrinterChoice &Choice()
{
    static TPrinterChoice choice = [](QWidget *owner, QPrinter &printer) {
        QPrintDialog dialog(&printer, owner);
        ProposePrintFile(dialog, printer);
        return dialog.exec() == QDialog::Accepted;
    };
    return choice;
}

// A window to ask in: the owner when it is a widget and the program has a
// screen. Batch runs (no display, offscreen) never ask.
QWidget *AskingWindow(QObject *owner)
{
    // The cast gives null both for a null owner and for an owner that is not a widget, so either
    // one means nobody is asked.
    auto *widget = qobject_cast<QWidget *>(owner);
    if (widget == nullptr) {
        return nullptr;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return nullptr;
    }
    return widget->window();
}

}  // namespace

// An empty result means the number has no slot name, and callers then leave the slot option out.
// Negative numbers and 0 match no row and end there too.
QString InputSlotForBin(int bin, const QStringList &binNames)
{
    if (bin >= kFirstDriverBin) {
        // Driver bins index the name list from 256 on: bin 257 with the names {"Tray A", "Tray B"}
        // gives index 1, "Tray B". An index past the end gives an empty string.
        const int index = bin - kFirstDriverBin;
        return index < binNames.size() ? binNames.at(index) : QString();
    }
    for (const StandardBin &standard : kStandardBins) {
        if (standard.bin == bin) {
            return QString::fromLatin1(standard.slot);
        }
    }
    return QString();
}

// Translates stored settings to job options and leaves out whatever has no recognised value, so
// that the queue's own default applies there.
std::vector<TCupsOption> CupsOptionsForSetup(const TPrinterSetup &setup, int bin, const QStringList &binNames)
{
    std::vector<TCupsOption> options;
    if (setup.dmOrientation == kOrientationPortrait) {
        options.push_back({QStringLiteral("orientation-requested"), QStringLiteral("3")});
    } else if (setup.dmOrientation == kOrientationLandscape) {
        options.push_back({QStringLiteral("orientation-requested"), QStringLiteral("4")});
    }
    // Stops at the first row with the code. A paper size that is not in the table adds no media
    // option.
    for (const PaperName &paper : kPaperNames) {
        if (paper.code == setup.dmPaperSize) {
            options.push_back({QStringLiteral("media"), QString::fromLatin1(paper.media)});
            break;
        }
    }
    // Zero or one copy needs no option, since one is what a job prints anyway.
    if (setup.dmCopies > 1) {
        options.push_back({QStringLiteral("copies"), QString::number(setup.dmCopies)});
    }
    switch (setup.dmDuplex) {
    case 1:
        options.push_back({QStringLiteral("sides"), QStringLiteral("one-sided")});
        break;
    case 2:
        options.push_back({QStringLiteral("sides"), QStringLiteral("two-sided-long-edge")});
        break;
    case 3:
        options.push_back({QStringLiteral("sides"), QStringLiteral("two-sided-short-edge")});
        break;
    default:
        break;
    }
    if (setup.dmColor == 1) {
        options.push_back({QStringLiteral("print-color-mode"), QStringLiteral("monochrome")});
    } else if (setup.dmColor == 2) {
        options.push_back({QStringLiteral("print-color-mode"), QStringLiteral("color")});
    }
    // A negative bin means none was given and falls back to the source in the settings. Bin 0
    // counts as given, but the test for a source above 0 then leaves the slot out. With
    // dmDefaultSource 2, bin -1 yields "Lower" and bin 0 yields nothing.
    const int source = bin >= 0 ? bin : setup.dmDefaultSource;
    const QString slot = source > 0 ? InputSlotForBin(source, binNames) : QString();
    if (!slot.isEmpty()) {
        options.push_back({QStringLiteral("InputSlot"), slot});
    }
    return options;
}

QStringList InstalledPrinterNames()
{
    return QPrinterInfo::availablePrinterNames();
}

// The name is trimmed and must then match exactly, case included. A blank name is never installed.
bool PrinterInstalled(const QString &printerName)
{
    return !printerName.trimmed().isEmpty() && InstalledPrinterNames().contains(printerName.trimmed());
}

// Asks CUPS for the media sources of the queue and numbers them from 256, the range
// InputSlotForBin reads as driver bins. Each failed step on the way leaves the list empty instead
// of reporting an error.
QStringList PrinterBinList(const QString &printerName)
{
    QStringList bins;
    if (!PrinterInstalled(printerName)) {
        return bins;
    }
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const QByteArray name = printerName.trimmed().toUtf8();
    cups_dest_t *dest = cupsGetDest(name.constData(), nullptr, count, dests);
    if (dest != nullptr) {
        cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        if (info != nullptr) {
            ipp_attribute_t *sources = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-source");
            // A queue that reports no media sources gives a null attribute, which counts as zero
            // entries.
            const int n = sources != nullptr ? ippGetCount(sources) : 0;
            for (int i = 0; i < n; ++i) {
                const char *value = ippGetString(sources, i, nullptr);
                if (value != nullptr) {
                    // The number follows the position in the CUPS list, so the third source (i =
                    // 2) becomes bin 258. A null value is skipped without renumbering those after
                    // it.
                    bins << BinListEntry(kFirstDriverBin + i, QString::fromUtf8(value).left(24));
                }
            }
            cupsFreeDestInfo(info);
        }
    }
    // dest points into the dests array, so the array can be released only after the last use of
    // dest.
    cupsFreeDests(count, dests);
    return bins;
}

// Sends the bytes as a job of their own in four steps: create the job, start the document, write,
// finish. It returns true only when the last step is accepted. The error pointer may be null.
bool SendRawPrinterJob(const QString &printerName, const QString &documentName, const QByteArray &data,
                       QString *error)
{
    // Both byte arrays are kept in variables because the CUPS calls below use pointers into them.
    const QByteArray name = printerName.trimmed().toUtf8();
    const QByteArray title = (documentName.isEmpty() ? QStringLiteral("PlonixKweker") : documentName).toUtf8();
    auto fail = [error, &printerName](const char *reason) {
        if (error != nullptr) {
            *error = QStringLiteral("Printer ") + printerName + QStringLiteral(": ") + QString::fromUtf8(reason);
        }
        return false;
    };
    // Job numbers start at 1, so zero or less means that no job was created and there is nothing
    // to cancel.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), 0, nullptr);
    if (job <= 0) {
        return fail(cupsLastErrorString());
    }
    // The raw format asks CUPS to pass the bytes on without converting them. The final 1 marks
    // this as the last document of the job.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // The job already exists at this point, and without the cancel it would stay behind in the
        // queue without a document.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return fail(cupsLastErrorString());
    }
    // Empty data skips the write, but the document is still finished so that the started request
    // is closed.
    if (!data.isEmpty() &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), std::size_t(data.size())) != HTTP_STATUS_CONTINUE) {
        // The open document request has to be ended before the cancel can be sent over the same
        // connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
        return fail(cupsLastErrorString());
    }
    // The IPP success codes run up to this value, so a job accepted with ignored or substituted
    // attributes still counts as sent.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return fail(cupsLastErrorString());
    }
    return true;
}

// ---- the device ---------------------------------------------------------------------

TPrinterOutputDevice::TPrinterOutputDevice(std::unique_ptr<QPrinter> printer, const QString &documentName)
    : m_printer(std::move(printer)), m_documentName(documentName)
{
    m_printer->setDocName(documentName.isEmpty() ? QStringLiteral("PlonixKweker") : documentName);
    m_printer->setCreator(QStringLiteral("PlonixKweker"));
    // A default font gives the device metrics from the start, so TextWidth works before SetFont is
    // called and before a document begins.
    m_font = ToQFont(TFontParts{});
    m_metrics = std::make_unique<QFontMetricsF>(m_font, m_printer.get());
}

// Ends a painter that is still active while the printer it draws on exists.
TPrinterOutputDevice::~TPrinterOutputDevice()
{
    if (m_painter && m_painter->isActive()) {
        m_painter->end();
    }
}

double TPrinterOutputDevice::HorizontalResolution() const { return m_printer->logicalDpiX(); }
double TPrinterOutputDevice::VerticalResolution() const { return m_printer->logicalDpiY(); }
// With full page switched off, as PrinterForDefinition does, width and height cover the printable
// area and not the whole sheet.
double TPrinterOutputDevice::PageWidthDots() const { return m_printer->width(); }
double TPrinterOutputDevice::PageHeightDots() const { return m_printer->height(); }

// Opens the painter on the printer. On failure m_painter goes back to null, the sign for "not
// printing" that makes the drawing methods and NewPage do nothing.
bool TPrinterOutputDevice::StartPainter()
{
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        m_painter.reset();
        return false;
    }
    // A new painter starts with a font of its own, so the current one is set again. This also
    // carries the font over a change of paper source.
    m_painter->setFont(m_font);
    m_metrics = std::make_unique<QFontMetricsF>(m_font, m_printer.get());
    return true;
}

// Closes the current job: raw codes first, then the drawn pages. Without a painter it does
// nothing, so a second call is harmless.
void TPrinterOutputDevice::FinishPainter()
{
    if (!m_painter) {
        return;
    }
    if (!m_raw.isEmpty()) {
        // Raw codes go ahead of the drawn pages, as they would have reached
        // the printer first.
        QString error;
        if (!SendRawPrinterJob(m_printer->printerName(), m_documentName, m_raw, &error)) {
            ShowMessageWindow(QStringLiteral("Printer ") + m_printer->printerName() +
                                  QStringLiteral(" kan Niet worden Geopend voor Directe Aansturing?"),
                              10);
        }
        // Cleared whether or not the sending worked, so the same codes do not go out again with a
        // following job.
        m_raw.clear();
        // With raw codes but nothing drawn, the print job holds only an empty page. Aborting it
        // keeps that blank sheet from following the raw output.
        if (!m_drew) {
            m_printer->abort();
        }
    }
    if (m_painter->isActive()) {
        m_painter->end();
    }
    m_painter.reset();
}

// Resets what belongs to one document, the drawn mark and the collected raw codes, before the
// painter starts.
bool TPrinterOutputDevice::BeginDocument()
{
    m_drew = false;
    m_raw.clear();
    return StartPainter();
}

void TPrinterOutputDevice::NewPage()
{
    if (m_painter) {
        m_printer->newPage();
    }
}

void TPrinterOutputDevice::EndDocument()
{
    FinishPainter();
}

// May be called outside a document: the font is kept and StartPainter hands it to the painter
// later. The metrics and the ascent are renewed together because TextWidth and DrawText rely on
// them matching the font.
void TPrinterOutputDevice::SetFont(const QFont &font)
{
    m_font = font;
    m_metrics = std::make_unique<QFontMetricsF>(m_font, m_printer.get());
    m_ascent = m_metrics->ascent();
    if (m_painter) {
        m_painter->setFont(m_font);
    }
}

double TPrinterOutputDevice::TextWidth(const QString &text) const
{
    return m_metrics->horizontalAdvance(text);
}

void TPrinterOutputDevice::DrawText(double x, double y, const QString &text)
{
    if (m_painter) {
        // The background is filled before the text is drawn, as it would otherwise cover it.
        if (m_background.isValid()) {
            m_painter->fillRect(QRectF(x, y, TextWidth(text), m_metrics->height()), m_background);
        }
        // y is the top of the text while the painter wants the baseline, so the ascent is added: y
        // 100 with an ascent of 40 draws on 140.
        m_painter->drawText(QPointF(x, y + m_ascent), text);
        m_drew = true;
    }
}

void TPrinterOutputDevice::DrawLine(double x1, double y1, double x2, double y2, double pen, bool dotted)
{
    if (m_painter) {
        // The pen is at least one dot wide, so a width of 0 becomes 1. The flat cap keeps the line
        // from running past its end points.
        m_painter->setPen(QPen(Qt::black, std::max(pen, 1.0), dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
        m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
        m_drew = true;
    }
}

void TPrinterOutputDevice::DrawRect(double x1, double y1, double x2, double y2, double pen)
{
    if (m_painter) {
        m_painter->setPen(QPen(Qt::black, std::max(pen, 1.0)));
        // Without a brush only the outline is drawn, and whatever was printed inside the rectangle
        // stays visible.
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
        m_drew = true;
    }
}

void TPrinterOutputDevice::DrawImage(const QRectF &target, const QImage &image)
{
    if (m_painter && !image.isNull()) {
        m_painter->drawImage(target, image);
        m_drew = true;
    }
}

// Works only for a real print queue, not for PDF output. A bin without a slot name leaves the
// options as they are, including an earlier slot.
void TPrinterOutputDevice::SetInputSlot(int bin)
{
    const QString slot = InputSlotForBin(bin, m_binNames);
    if (slot.isEmpty() || m_printer->outputFormat() != QPrinter::NativeFormat || !m_printer->printEngine()) {
        return;
    }
    QStringList options = m_printer->printEngine()->property(kCupsOptionsProperty).toStringList();
    // Names and values alternate, hence steps of two. The old pair is removed so that one slot
    // remains: {"media", "A4", "InputSlot", "Upper"} with bin 2 becomes {"media", "A4",
    // "InputSlot", "Lower"}.
    for (int i = 0; i + 1 < options.size(); i += 2) {
        if (options.at(i) == QLatin1String("InputSlot")) {
            options.remove(i, 2);
            break;
        }
    }
    options << QStringLiteral("InputSlot") << slot;
    m_printer->printEngine()->setProperty(kCupsOptionsProperty, options);
}

void TPrinterOutputDevice::ChangePaperSource(int source)
{
    // Another bin is another job on this system: the pages so far go out,
    // the next ones follow as a job of their own from the new bin.
    const bool wasPrinting = m_painter != nullptr;
    // This sets m_painter to null, which is why the printing state is read beforehand. The slot
    // changes between the two jobs, so the finished pages keep their old bin.
    FinishPainter();
    SetInputSlot(source);
    if (wasPrinting) {
        // The mark counts per job: drawing done in the previous job must not keep an empty new one
        // from being aborted.
        m_drew = false;
        StartPainter();
    }
}

// Code 888 is answered with 1919, one of the two codes that accept data here. Accepted data is
// only collected; it goes out when FinishPainter runs. Other codes, and data shorter than two
// bytes, return 0.
int TPrinterOutputDevice::Escape(int code, const QByteArray &data)
{
    if (code == 888) {
        return 1919;
    }
    if ((code == 1919 || code == 19) && data.size() >= 2) {
        // The first two bytes are the length, low byte first: 0x2C 0x01 gives 44 + 256 = 300. The
        // unsigned casts keep bytes above 127 from turning negative. If fewer bytes follow than
        // the length says, mid takes those present.
        const int length = (unsigned char)data.at(0) | ((unsigned char)data.at(1) << 8);
        m_raw += data.mid(2, length);
        return 1;
    }
    return 0;
}

// ---- the file a printer choice proposes ---------------------------------------------

QString ProposedPrintFileName(const QString &documentName)
{
    // No folder of the company is meant for printed documents: they go
    // where the user keeps her documents, never into the data directory
    // the program runs in.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be empty or name a folder that does not exist, and then the home
    // folder is used.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    QString base = documentName.trimmed();
    for (QChar &c : base) {
        // Control characters and characters that file systems reserve become underscores, so
        // "Order 12/3" gives "Order 12_3.pdf" and not a subfolder.
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    if (base.isEmpty()) {
        base = QStringLiteral("Overzicht");
    }
    return QDir(folder).filePath(base + QStringLiteral(".pdf"));
}

// Fills in the file name field of the print dialog from the document name, so the name must be set
// on the printer first. An output file already chosen is left alone, and a dialog without a field
// of that object name is not changed.
void ProposePrintFile(QPrintDialog &dialog, const QPrinter &printer)
{
    if (!printer.outputFileName().isEmpty()) {
        return;
    }
    // The dialog's own proposal is "print.pdf" in the current folder.
    if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"))) {
        file->setText(ProposedPrintFileName(printer.docName()));
    }
}

// ---- the printer of a definition ------------------------------------------------------

std::unique_ptr<QPrinter> PrinterForDefinition(const TStrList &definition, bool found, const QString &pdfFile)
{
    // Builds the printer in layers: queue or PDF file, then the queue's settings overlaid with the
    // stored ones, then the CUPS options. Without a definition it is a plain printer on the
    // default queue.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString name = found ? PrinterNameWithoutPort(definition.Get(kPrinterNameField)) : QString();
    if (pdfFile.isEmpty()) {
        // A queue that is not installed is not set, so the printer stays on the system default.
        if (PrinterInstalled(name)) {
            printer->setPrinterName(name);
        }
    } else {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfFile);
    }
    printer->setFullPage(false);
    TPrinterSetup setup;
    const QString setupText = found ? definition.Get(kPrinterSetupField) : QString();
    if (!IsBlank(setupText)) {
        TPrinterSetup stored;
        TextToPrinterSetup(setupText, stored);
        // The queue's own settings stay where the stored ones say nothing.
        setup = PrinterSetupFromPrinter(*printer);
        CopyPrinterSetup(stored, setup);
        // Orientation and paper source are assigned outright after the copy, so the stored values
        // hold for these two whatever the copy did.
        setup.dmOrientation = stored.dmOrientation;
        setup.dmDefaultSource = stored.dmDefaultSource;
        ApplyPrinterSetup(setup, *printer);
        if (pdfFile.isEmpty() && printer->printEngine()) {
            const QString binText = definition.Get(kPrinterBinField);
            // A blank bin field becomes -1, which lets CupsOptionsForSetup use the source from the
            // stored settings. A filled field takes precedence over that source.
            const int bin = IsBlank(binText) ? -1 : int(TextToFloat(binText));
            QStringList options;
            // The options come from the stored settings and not from the merged ones, so the job
            // names only what the definition itself lays down.
            for (const TCupsOption &option : CupsOptionsForSetup(stored, bin)) {
                options << option.name << option.value;
            }
            printer->printEngine()->setProperty(kCupsOptionsProperty, options);
        }
    }
    return printer;
}

// An empty callback switches the question off, because the factory tests it before calling.
void SetPrinterChoice(TPrinterChoice choice)
{
    Choice() = std::move(choice);
}

namespace {
bool g_blankPrinterAsks = false;
}  // namespace

void SetBlankPrinterAsks(bool asks)
{
    g_blankPrinterAsks = asks;
}

// A missing definition always asks. A definition with a blank queue name asks only when
// SetBlankPrinterAsks has turned that on.
bool AsksPrinterChoice(const TStrList &definition, bool found)
{
    return !found || (g_blankPrinterAsks && IsBlank(definition.Get(kPrinterNameField)));
}

QString MissingDefinitionText(const QString &printerCode)
{
    if (IsBlank(printerCode)) {
        return QStringLiteral("Geen printer ingesteld voor deze afdruk: er wordt afgedrukt op de standaardprinter.");
    }
    return QStringLiteral("Printercode ") + printerCode.trimmed() +
           QStringLiteral(" is niet gedefinieerd: er wordt afgedrukt op de standaardprinter.");
}

void InstallPrinterDeviceFactory()
{
    // Raw label text for a printer on the port "FILE:" goes to a file the
    // user names in the output-file dialog.
    SetOutputFileQuestion([](QObject *owner, const QString &extension) -> std::optional<QString> {
        // Without the global windows object there is no dialog to show, and the empty result tells
        // the caller that no file was named.
        if (GlobVens == nullptr) {
            return std::nullopt;
        }
        return GlobVens->ChooseOutputPath(QString(), QString(), extension, qobject_cast<QWidget *>(owner));
    });
    TRawTextDevice::SetSender([](const QString &printer, const QString &document, const QByteArray &data,
                                 QString *error) { return SendRawPrinterJob(printer, document, data, error); });
    TDrkrOutput::SetDeviceFactory([](QObject *owner, const TStrList &definition, bool found,
                                     int outputKind) -> std::unique_ptr<TOutputDevice> {
        // Kinds above 1 other than 88 go to a printer. The remaining kinds only need a device to
        // measure text on.
        const bool printerKind = outputKind > 1 && outputKind != 88;
        if (!printerKind) {
            // Measured on the definition's printer; no printer is opened and
            // nobody is asked.
            if (!found) {
                // Without a definition there is no printer to measure on, so the caller gets no
                // device.
                return nullptr;
            }
            return std::make_unique<TPrinterOutputDevice>(PrinterForDefinition(definition, true), QString());
        }
        auto printer = PrinterForDefinition(definition, found);
        // Named before the user is asked: the choice proposes its file name.
        const QString documentName = TDrkrOutput::DocumentNameOfSetup();
        printer->setDocName(documentName.isEmpty() ? QStringLiteral("PlonixKweker") : documentName);
        if (!found) {
            ShowMessageWindow(MissingDefinitionText(definition.Get(0)), 4);
        }
        if (AsksPrinterChoice(definition, found)) {
            // In a batch run AskingWindow gives null, and the output goes on with the printer as
            // it was set up.
            if (QWidget *window = AskingWindow(owner); window != nullptr && Choice()) {
                Choice()(window, *printer);
            }
        }
        // The device takes over the printer here, so all changes to it, the user's choice
        // included, have to come before.
        auto device = std::make_unique<TPrinterOutputDevice>(std::move(printer), documentName);
        if (found) {
            TPrinterSetup stored;
            TextToPrinterSetup(definition.Get(kPrinterSetupField), stored);
            // Blank settings give -1, no default source. Otherwise the device gets the source from
            // the stored settings.
            device->SetDefaultPaperSource(IsBlank(definition.Get(kPrinterSetupField)) ? -1 : stored.dmDefaultSource);
        }
        return device;
    });
}

}  // namespace printing
