/*
 * Carries the output of a layout to its targets: a page device, a database print in character
 * cells, a screen script and a column file, with an archive record beside them. Setup chooses and
 * measures the device and notes which targets are wanted, BeginDocument opens those, the drawing
 * calls pass positions in inches to the active ones, and EndDocument closes them. Each target
 * converts inches itself: the device to dots through the resolutions, the cell-based ones through
 * Cpi and Lpi. The Active flags steer every call, and their saved copies let a target that was
 * switched off come back. Setup has to run before BeginDocument, as fonts, pitch and page size
 * come from it.
 */
#include "printing/engine/output_stage.h"

#include "core/general/decimal_comma.h"
#include "core/general/text_functions.h"
#include "core/message_windows.h"
#include "printing/engine/ansi_text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPixmap>
#include <QSaveFile>

#include <cmath>

namespace {

TDrkrOutput::TDeviceFactory &DeviceFactory()
{
    // One factory serves all stages of the program. It is empty until SetDeviceFactory is called,
    // so Setup tests it before use.
    static TDrkrOutput::TDeviceFactory factory;
    return factory;
}

// The document name of the stage whose Setup runs the factory now.
QString &SetupDocumentName()
{
    // Holds a name only while Setup runs the factory; at other times it is empty.
    static QString name;
    return name;
}

double Round(double value)
{
    // Device positions are whole dots, so texts and lines computed from the same inch value land
    // on the same dot.
    return double(RoundToInteger(value));
}

}  // namespace

TOutputDevice::~TOutputDevice() = default;

// ---- PDF ------------------------------------------------------------------------

TPdfOutputDevice::TPdfOutputDevice(const QString &fileName, int resolution, const QString &title)
{
    std::unique_ptr<QPdfWriter> writer;
    // Without a file name the writer fills a memory buffer, which is enough for measuring text and
    // pages; only a named file makes the device draw.
    if (fileName.isEmpty()) {
        m_sink = std::make_unique<QBuffer>();
        m_sink->open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(m_sink.get());
    } else {
        writer = std::make_unique<QPdfWriter>(fileName);
        m_draws = true;
    }
    // The resolution must be set before the metrics are made, because they take the writer as
    // their paint device and give widths in its dots. With zero margins the page size in dots
    // covers the whole A4 sheet.
    writer->setResolution(resolution);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer->setTitle(title);
    writer->setCreator(QStringLiteral("PlonixKweker"));
    m_writer = std::move(writer);
    m_font = printing::ToQFont(printing::TFontParts{});
    m_metrics = std::make_unique<QFontMetricsF>(m_font, m_writer.get());
}

void TPdfOutputDevice::SetLandscape(bool landscape)
{
    m_writer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

TPdfOutputDevice::~TPdfOutputDevice()
{
    // A painter has to end while its writer still exists; this covers a document that was begun
    // but not ended.
    if (m_painter && m_painter->isActive()) {
        m_painter->end();
    }
}

double TPdfOutputDevice::HorizontalResolution() const { return m_writer->logicalDpiX(); }
double TPdfOutputDevice::VerticalResolution() const { return m_writer->logicalDpiY(); }
double TPdfOutputDevice::PageWidthDots() const { return m_writer->width(); }
double TPdfOutputDevice::PageHeightDots() const { return m_writer->height(); }

bool TPdfOutputDevice::BeginDocument()
{
    // A device that only measures starts successfully without a painter. The drawing methods test
    // the painter, so their calls then leave no trace.
    if (!m_draws) {
        return true;
    }
    m_painter = std::make_unique<QPainter>();
    // Beginning fails when, for instance, the file cannot be opened for writing. Dropping the
    // painter turns the later drawing calls into no-ops.
    if (!m_painter->begin(m_writer.get())) {
        m_painter.reset();
        return false;
    }
    // A font set before the document began is known only to m_font, so the new painter has to be
    // given it.
    m_painter->setFont(m_font);
    return true;
}

void TPdfOutputDevice::NewPage()
{
    if (m_painter) {
        m_writer->newPage();
    }
}

void TPdfOutputDevice::EndDocument()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
}

void TPdfOutputDevice::SetFont(const QFont &font)
{
    m_font = font;
    // Metrics belong to one font, so they and the ascent are renewed with each change; otherwise
    // TextWidth and DrawText would still work with the previous font.
    m_metrics = std::make_unique<QFontMetricsF>(m_font, m_writer.get());
    m_ascent = m_metrics->ascent();
    if (m_painter) {
        m_painter->setFont(m_font);
    }
}

double TPdfOutputDevice::TextWidth(const QString &text) const
{
    return m_metrics->horizontalAdvance(text);
}

void TPdfOutputDevice::DrawText(double x, double y, const QString &text)
{
    if (m_painter) {
        // The background covers just the box of this text, from y down over the font height, and
        // is filled first so that the text stays visible on it.
        if (m_background.isValid()) {
            m_painter->fillRect(QRectF(x, y, TextWidth(text), m_metrics->height()), m_background);
        }
        // Callers give the top of the text, while Qt draws from the baseline. With y 100 and an
        // ascent of 40 the baseline is at 140.
        m_painter->drawText(QPointF(x, y + m_ascent), text);
    }
}

void TPdfOutputDevice::DrawLine(double x1, double y1, double x2, double y2, double pen, bool dotted)
{
    if (m_painter) {
        // A pen is at least one dot wide, also when a thin line was rounded to 0. The flat cap
        // makes the line stop exactly at its end points.
        QPen linePen(Qt::black, std::max(pen, 1.0), dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap);
        m_painter->setPen(linePen);
        m_painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
}

void TPdfOutputDevice::DrawRect(double x1, double y1, double x2, double y2, double pen)
{
    if (m_painter) {
        m_painter->setPen(QPen(Qt::black, std::max(pen, 1.0)));
        // Without a brush the inside of the box stays as it is, so earlier output there is not
        // covered.
        m_painter->setBrush(Qt::NoBrush);
        m_painter->drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    }
}

void TPdfOutputDevice::DrawImage(const QRectF &target, const QImage &image)
{
    if (m_painter && !image.isNull()) {
        m_painter->drawImage(target, image);
    }
}

// ---- fixed metric ---------------------------------------------------------------

TFixedMetricDevice::TFixedMetricDevice(double resolution, double pageWidthInches, double pageHeightInches,
                                       double charsPerInch)
    : m_resolution(resolution), m_width(pageWidthInches), m_height(pageHeightInches), m_cpi(charsPerInch)
{
}

double TFixedMetricDevice::TextWidth(const QString &text) const
{
    // Every character has the same width: 10 characters at 600 dots per inch and 10 characters per
    // inch take 600 dots. Without a pitch the width is 0, which avoids dividing by it.
    return m_cpi > 0 ? double(text.size()) * m_resolution / m_cpi : 0;
}

QImage PictureImage(const QVariant &picture)
{
    // Anything that does not convert to an image gives a null image; the picture methods of the
    // stage test for that and draw nothing.
    if (!picture.isValid()) {
        return {};
    }
    if (picture.canConvert<QImage>()) {
        return picture.value<QImage>();
    }
    return {};
}

// ---- raw text -----------------------------------------------------------------------

namespace {

TRawTextDevice::TSender &RawSender()
{
    // Shared by all raw text devices. EndDocument treats an empty sender as a failed print.
    static TRawTextDevice::TSender sender;
    return sender;
}

}  // namespace

void TRawTextDevice::SetSender(TSender sender)
{
    RawSender() = std::move(sender);
}

// The printer name is cut at " on ", so "Laser on LPT1:" becomes "Laser". Without that part
// indexOf gives -1, and left(-1) returns the whole name.
TRawTextDevice::TRawTextDevice(double resolution, double pageWidthInches, double pageHeightInches,
                               double charsPerInch, const QString &printerName, const QString &documentName,
                               const QString &fileName)
    : TFixedMetricDevice(resolution, pageWidthInches, pageHeightInches, charsPerInch),
      m_printer(printerName.left(printerName.indexOf(QLatin1String(" on ")))), m_document(documentName),
      m_fileName(fileName)
{
}

bool TRawTextDevice::BeginDocument()
{
    m_data.clear();
    // -1 means that the page has no text yet, so its first text gets no line break in front.
    m_lastY = -1;
    m_started = true;
    return true;
}

void TRawTextDevice::NewPage()
{
    // Ends the current line and then sends a form feed. Resetting the last position keeps the
    // first text of the new page from adding another line break.
    m_data.append("\r\n\f");
    m_lastY = -1;
}

void TRawTextDevice::DrawText(double, double y, const QString &text)
{
    // The horizontal position is ignored: texts at the same height are joined in the order they
    // arrive. A larger y gives one line break whatever the distance, so texts at 100, 100 and 150
    // make two lines.
    if (m_lastY >= 0 && y > m_lastY) {
        m_data.append("\r\n");
    }
    m_data.append(printing::ToAnsi(text));
    m_lastY = y;
}

void TRawTextDevice::EndDocument()
{
    // Nothing is sent for a document that was never begun or has already ended, so a second call
    // does not print it again.
    if (!m_started) {
        return;
    }
    m_started = false;
    QString error;
    bool sent = false;
    // A file name takes precedence over the sender. QSaveFile replaces the target only on commit,
    // so a failed write leaves an existing file as it was.
    if (!m_fileName.isEmpty()) {
        QSaveFile file(m_fileName);
        sent = file.open(QIODevice::WriteOnly) && file.write(m_data) == m_data.size() && file.commit();
        if (!sent) {
            ShowMessageWindow(QStringLiteral("Bestand ") + m_fileName + QStringLiteral("  Niet Geopend !"), 10);
        }
        return;
    }
    // Without a sender, sent stays false and the message below appears.
    if (RawSender()) {
        sent = RawSender()(m_printer, m_document, m_data, &error);
    }
    if (!sent) {
        ShowMessageWindow(QStringLiteral("Printer ") + m_printer +
                              QStringLiteral(" kan Niet worden Geopend voor Directe Aansturing?"),
                          10);
    }
}

// ---- stage ------------------------------------------------------------------------

QString TDrkrOutput::DocumentNameOfSetup()
{
    return SetupDocumentName();
}

void TDrkrOutput::SetDeviceFactory(TDeviceFactory factory)
{
    DeviceFactory() = std::move(factory);
}

QString TDrkrOutput::DefaultFontText()
{
    return QStringLiteral("Courier New,10,Normaal");
}

TDrkrOutput::TDrkrOutput()
{
    m_script.NewTempName();
    printing::TextToFont(DefaultFontText(), m_canvasFont);
    // Gives every font slot a usable value until Setup reads the fonts of a definition.
    m_fonts.fill(m_canvasFont);
}

TDrkrOutput::~TDrkrOutput()
{
    // A stage destroyed in the middle of a document still ends it on the device, which for raw
    // text is the moment the collected bytes go out.
    if (m_device && PrinterActive) {
        m_device->EndDocument();
    }
}

bool TDrkrOutput::IsFilePort(const QString &printerName)
{
    // The printer list names a printer as "name on port".
    const int on = int(printerName.indexOf(QStringLiteral(" on "), 1, Qt::CaseInsensitive));
    // The search starts at position 1, so there must be a name before " on ". For "Tekst on FILE:"
    // it is found at 5, and the port starts 4 further, at 9. Case and surrounding spaces of the
    // port do not matter.
    return on >= 1 && printerName.mid(on + 4).trimmed().toUpper() == QLatin1String("FILE:");
}

bool TDrkrOutput::PitchFollowsTheFont(int outputKind) const
{
    // Output kinds are numbered differently with KalvorKinds set, so a kind means nothing without
    // that flag.
    if (KalvorKinds) {
        return outputKind == 1 || outputKind == 2 || outputKind == 7 || outputKind == 9;
    }
    return outputKind == 1 || outputKind == 2;
}

// The device is chosen in a fixed order: one handed in beforehand, a PDF file, the factory, and
// last a PDF device that only measures. A raw text document then replaces whichever was chosen.
// The result tells only whether the definition was found; the device is ready in either case.
bool TDrkrOutput::Setup(QObject *owner, const TStrList &definition, bool found, int outputKind)
{
    m_firstPaperSource = -1;
    m_definitionBin = -1;
    // Kind 5 shows the difference between the numberings: it is a column file with KalvorKinds set
    // and a printer without it, where 88 is the database print.
    const bool printerKind = KalvorKinds ? outputKind > 1 && outputKind != 5 && outputKind != 6
                                         : outputKind > 1 && outputKind != 88;
    if (m_explicitDevice) {
        // The move empties m_explicitDevice, so such a device serves one Setup and the next one
        // chooses again.
        m_device = std::move(m_explicitDevice);
    } else if (printerKind && !m_pdfFile.isEmpty()) {
        auto pdf = std::make_unique<TPdfOutputDevice>(m_pdfFile, 600, m_pdfTitle);
        // Item 7 of the stored device settings is the orientation (2
        // landscape), as the PDF printer of the definition would have used.
        const QStringList settings = definition.Get(14).split(QLatin1Char(','));
        pdf->SetLandscape(found && settings.size() > 6 && settings.at(6).trimmed() == QLatin1String("2"));
        m_device = std::move(pdf);
    } else if (DeviceFactory()) {
        // Kalvor32's screen and file kinds are measured like the screen.
        SetupDocumentName() = m_documentName;
        // The destructor clears the name however the factory call ends, also when it throws.
        struct NameBack {
            ~NameBack() { SetupDocumentName().clear(); }
        } nameBack;
        m_device = DeviceFactory()(owner, definition, found, KalvorKinds && !printerKind ? 1 : outputKind);
    } else {
        m_device.reset();
    }
    if (!m_device) {
        // From here on there is always a device, so the measuring below needs no tests for null.
        m_device = std::make_unique<TPdfOutputDevice>(QString());
    }
    // Raw text takes over the page size of the device it replaces, so that device has to be made
    // first. Its dots are turned into inches, 4800 dots at 600 per inch being 8 inches, with 600
    // dots and 12 inches as fallbacks for a device that reports no resolution.
    if (printerKind && !m_rawDocument.isEmpty()) {
        const double resolution = m_device->HorizontalResolution() > 0 ? m_device->HorizontalResolution() : 600;
        const double width = m_device->PageWidthDots() / resolution;
        const double height = m_device->VerticalResolution() > 0
                                  ? m_device->PageHeightDots() / m_device->VerticalResolution()
                                  : 12.0;
        m_device = std::make_unique<TRawTextDevice>(resolution, width, height, Cpi, definition.Get(3), m_rawDocument,
                                                    m_rawFile);
    }
    // The new device has not been given a font yet. If the font of the previous one were still
    // remembered here, ApplyCanvasFont could take it as already set and skip it.
    m_deviceFont.reset();
    // Kept so that SelectBin(1) can return to the source the device started with.
    m_firstPaperSource = m_device->DefaultPaperSource();
    HorizontalResolution = m_device->HorizontalResolution();
    VerticalResolution = m_device->VerticalResolution();

    printing::TFontParts base;
    printing::TextToFont(DefaultFontText(), base);
    if (found) {
        // A blank entry leaves the bin at -1, and SelectBin(2) then does nothing.
        if (!IsBlank(definition.Get(4))) {
            m_definitionBin = int(TextToFloat(definition.Get(4)));
        }
        printing::TextToFont(definition.Get(5), base);
        // Entry 5 is the base font and entries 6 to 9 are slots 1 to 4. All slots get the base
        // font first, so each of those entries is read over it.
        m_fonts.fill(base);
        for (int i = 1; i <= 4; ++i) {
            printing::TextToFont(definition.Get(5 + i), m_fonts[std::size_t(i)]);
        }
    } else {
        m_fonts.fill(base);
    }
    m_canvasFont = base;
    // Has to come before the pitch is measured below, as TextWidth answers for the font the device
    // has at that moment.
    ApplyCanvasFont();
    if (found && PitchFollowsTheFont(outputKind) && IsFilePort(definition.Get(3))) {
        // A printer that writes a text file puts one character per cell of
        // its font: a font wider than the layout's pitch would run the
        // columns into each other, so the pitch follows the font.
        const double w = m_device->TextWidth(QStringLiteral("W"));
        // With 600 dots per inch and a W of 60 dots the font has a pitch of 10: a layout pitch of
        // 12 drops to 10, while one of 8 stays. The limits keep out a division by almost nothing
        // and pitches below one character per inch.
        if (w > 0.5) {
            const double pitch = HorizontalResolution / w;
            if (pitch < Cpi && pitch >= 1.0) {
                Cpi = pitch;
            }
        }
    }

    // A device without a resolution gets a page of 8 by 12 inches, which also avoids dividing by
    // 0.
    PageWidth = HorizontalResolution > 0 ? m_device->PageWidthDots() / HorizontalResolution : 8.0;
    PageHeight = VerticalResolution > 0 ? m_device->PageHeightDots() / VerticalResolution : 12.0;

    PrinterWanted = outputKind > 1 && outputKind != 88;
    ScriptWanted = outputKind < 2;
    DbfWanted = outputKind == 88;
    FileWanted = false;
    m_owner = owner;
    // Replaces the flags set above, as the same kind can select another target here: kind 0 writes
    // the script in the other numbering and selects no target in this one.
    if (KalvorKinds) {
        PrinterWanted = outputKind != 0 && outputKind != 1 && outputKind != 5 && outputKind != 6;
        ScriptWanted = outputKind == 1;
        DbfWanted = false;
        FileWanted = outputKind == 5 || outputKind == 6;
        m_columnKind = outputKind == 5 ? TColumnFile::Kind::Dbf : TColumnFile::Kind::Delimited;
    }
    if (DbfWanted) {
        m_dbPrinter.SetOwner(owner);
    }
    Copies = 1;
    HideLevel = 0;
    m_archive.Recording = false;
    return found;
}

void TDrkrOutput::ApplyCanvasFont(bool force)
{
    // Sends a font only when it differs from the last one sent, unless forced. Every change of
    // m_canvasFont that should reach the device has to be followed by this call.
    if (!m_device || (!force && m_deviceFont == m_canvasFont)) {
        return;
    }
    m_device->SetFont(printing::ToQFont(m_canvasFont));
    m_deviceFont = m_canvasFont;
}

bool TDrkrOutput::BeginDocument()
{
    bool printerStarted = false;
    PrinterActive = false;
    DbfActive = false;
    ScriptActive = false;
    FileActive = false;
    bool fileOpened = false;
    if (FileWanted) {
        fileOpened = m_columnFile.Open(m_columnKind, m_owner);
        FileActive = fileOpened;
    }
    if (PrinterWanted && m_device) {
        printerStarted = m_device->BeginDocument();
        PrinterActive = true;
        // A document starts in font 0, whatever font was selected after Setup.
        m_canvasFont = m_fonts[0];
        ApplyCanvasFont();
    }
    bool dbfOpened = false;
    if (DbfWanted) {
        dbfOpened = m_dbPrinter.Open();
        DbfActive = true;
    }
    bool scriptOpened = false;
    if (ScriptWanted) {
        scriptOpened = m_script.Open(QStringLiteral("W"));
        m_script.SetPageCounter(1);
        // A script page starts with its size and then its font; NewPage writes the same pair for
        // the later pages.
        m_script.WritePageHeader(PageWidth, PageHeight);
        m_script.WriteFont(printing::FontToText(m_canvasFont));
        ScriptActive = true;
    }
    // RestoreTargets goes back to these copies after targets have been switched off for part of
    // the document.
    m_savedPrinterActive = PrinterActive;
    m_savedDbfActive = DbfActive;
    m_savedScriptActive = ScriptActive;
    m_savedFileActive = FileActive;
    HideLevel = 0;
    m_archive.Clear();
    // The result reports one target, looked for in the order script, column file, database and
    // printer.
    if (ScriptWanted) {
        return scriptOpened;
    }
    if (FileWanted) {
        return fileOpened;
    }
    if (DbfWanted) {
        return dbfOpened;
    }
    return printerStarted;
}

void TDrkrOutput::NewPage()
{
    if (PrinterActive && m_device) {
        m_device->NewPage();
    }
    if (DbfActive) {
        m_dbPrinter.NewPage();
    }
    if (FileActive) {
        m_columnFile.NewPage();
    }
    if (ScriptActive) {
        // The page that reaches the maximum is the last one in the script. The saved flag is
        // cleared too, because EndDocument restores the flags and would otherwise close the script
        // a second time. The other targets have already moved to their new page and continue.
        if (m_script.PageCounter() >= kMaxScriptPages) {
            ShowMessageWindow(QStringLiteral("Maximaal Aantal Pagina's voor Schermafdruk bereikt (") +
                                  QString::number(kMaxScriptPages) + QStringLiteral(")"),
                              0);
            m_script.Close(false);
            ScriptActive = false;
            m_savedScriptActive = false;
            return;
        }
        m_script.SetPageCounter(m_script.PageCounter() + 1);
        m_script.WritePageHeader(PageWidth, PageHeight);
        m_script.WriteFont(printing::FontToText(m_canvasFont));
    }
}

void TDrkrOutput::EndDocument()
{
    // Comes first so that a target that is switched off at this moment is still closed.
    RestoreTargets();
    if (PrinterActive && m_device) {
        m_device->EndDocument();
    }
    if (DbfActive) {
        m_dbPrinter.Close();
    }
    if (FileActive) {
        m_columnFile.Close();
    }
    if (ScriptActive) {
        m_script.Close(false);
    }
    // With the flag cleared, the destructor does not end the document on the device again.
    PrinterActive = false;
    DbfActive = false;
    ScriptActive = false;
    FileActive = false;
}

void TDrkrOutput::RestoreTargets()
{
    PrinterActive = m_savedPrinterActive;
    DbfActive = m_savedDbfActive;
    ScriptActive = m_savedScriptActive;
    FileActive = m_savedFileActive;
}

void TDrkrOutput::BeginColumnPass(const QStringList &listing, const std::vector<int> &widths,
                                  const std::vector<int> &codes)
{
    // Until EndColumnPass, TextOut hands its values to the column file and sends nothing to the
    // other targets.
    m_columnFile.BeginCollecting(listing, widths, codes);
}

void TDrkrOutput::EndColumnPass()
{
    m_columnFile.EndCollecting();
}

QString PageNumberText(const QString &text)
{
    // Only a value that is one number with a decimal point: codes, dates
    // ("17-12-26"), texts and whole numbers stay as they are, and so does a
    // signed "+1.5", which no stored number holds.
    const QString shown = ShownDecimalText(text);
    if (shown == text || shown.trimmed().startsWith(QLatin1Char('+'))) {
        return text;
    }
    // Digits on both sides: "12." numbers a group, it holds no decimals.
    const qsizetype at = shown.indexOf(kShownDecimalSeparator);
    // Positions outside the text count as no digit, so a separator at the start or the end leaves
    // the text unchanged: ".5" stays ".5".
    const auto digit = [&shown](qsizetype i) { return i >= 0 && i < shown.size() && shown.at(i).isDigit(); };
    return digit(at - 1) && digit(at + 1) ? shown : text;
}

void TDrkrOutput::TextOut(const QString &value, int anchor, double x, double y)
{
    // Hidden text reaches no target and does not move RunningX either.
    if (HideLevel > 0) {
        return;
    }
    if (m_columnFile.Collecting()) {
        m_columnFile.Collect(CurrentMarker, value);
        return;
    }
    if (FileActive) {
        // The row is the height in lines: 2 inches at 6 lines per inch is row 12.
        m_columnFile.PutText(CurrentMarker, int(RoundToInteger(y * Lpi)), value);
    }
    // The files keep the number as the program holds it; on the page (the
    // printer, the screen's script, the archived copy) a marker's number
    // reads as a Dutch reader writes it.
    const QString text = CurrentMarker >= 0 ? PageNumberText(value) : value;
    // Measuring shapes the text as drawing does: a text is measured once,
    // and only when its anchor or Kalvor32's running position needs it.
    std::optional<double> measured;
    // Uses m_device without a test, so callers check it first.
    auto width = [&]() {
        if (!measured) {
            measured = m_device->TextWidth(text);
        }
        return *measured;
    };
    if (PrinterActive && m_device && !text.isEmpty()) {
        double column = Round(HorizontalResolution * x);
        // Anchor 1 makes x the right edge and anchor 2 the middle. At 600 dots per inch x 2 is dot
        // 1200, so a text of 300 dots starts at 900 or at 1050.
        if (anchor == 1) {
            column -= Round(width());
        } else if (anchor == 2) {
            column -= Round(0.5 * width());
        }
        m_device->DrawText(column, Round(VerticalResolution * y), text);
    }
    if (DbfActive) {
        int column = int(RoundToInteger(x * Cpi));
        // Here the width is the number of characters: at 10 per inch x 2 is column 20, and a
        // right-aligned text of 5 characters starts in column 15.
        if (anchor == 1) {
            column -= int(text.size());
        } else if (anchor == 2) {
            column -= int(RoundToInteger(0.5 * double(text.size())));
        }
        m_dbPrinter.PutText(column, int(RoundToInteger(y * Lpi)), value);
    }
    if (ScriptActive) {
        m_script.WriteText(text, anchor, x, y);
    }
    if (KalvorKinds) {
        // Only Kalvor32's flowing references read it: the main program
        // measures nothing more than it draws.
        const double inches = m_device && HorizontalResolution > 0 ? width() / HorizontalResolution
                              : Cpi > 0                            ? double(text.size()) / Cpi
                                                                   : 0;
        // The right edge of the text just put out: x itself for right-aligned text, half the width
        // further for centred text and the full width further for left-aligned text.
        RunningX = anchor == 1 ? x : anchor == 2 ? x + inches / 2 : x + inches;
    }
    if (m_archive.Recording) {
        // Right-aligned text is archived by its left edge, counted in characters: 5 characters at
        // 10 per inch that end at x 3 are stored at 2.5.
        if (anchor == 1) {
            m_archive.AddText(QLatin1Char('N'), text, Cpi > 0 ? x - double(text.size()) / Cpi : x, y);
        } else {
            m_archive.AddText(QLatin1Char('A'), text, x, y);
        }
    }
}

void TDrkrOutput::TextOutFitted(const QString &text, int anchor, double x, double y, double maximumWidth)
{
    // The length is taken before the text is cut, because x is the left edge of a field of that
    // many characters. With 10 characters at 10 per inch the right anchor lies at x + 1, also when
    // fewer characters remain.
    const int length = int(text.size());
    QString fitted = text;
    // A width of 0 or the -1 of a marker without a maximum means no limit. Otherwise characters
    // are dropped from the end until the rest fits, possibly down to an empty text.
    if (maximumWidth > 0.001 && m_device) {
        const double limit = Round(maximumWidth * HorizontalResolution);
        while (!fitted.isEmpty() && m_device->TextWidth(fitted) > limit) {
            fitted.chop(1);
        }
    }
    if (anchor == 0) {
        TextOut(fitted, 0, x, y);
    } else if (anchor == 2) {
        // Padding spaces are removed first, as they would count in the width and shift the visible
        // text off centre.
        TextOut(fitted.trimmed(), 2, x + length * 0.5 / Cpi, y);
    } else {
        TextOut(fitted, anchor, x + length / Cpi, y);
    }
}

void TDrkrOutput::TextOutPlain(const QString &text, int anchor, double x, double y)
{
    TextOutFitted(text, anchor, x, y, 0);
}

void TDrkrOutput::SelectFont(int index, const QString &description)
{
    // A negative index reads the font from the description, and an index beyond the slots changes
    // nothing. Hiding is not tested here, so text after a hidden part has the font selected during
    // it.
    if (index < 0) {
        printing::TextToFont(description, m_canvasFont);
    } else if (index < int(m_fonts.size())) {
        m_canvasFont = m_fonts[std::size_t(index)];
    } else {
        return;
    }
    ApplyCanvasFont();
    if (ScriptActive) {
        m_script.WriteFont(index < 0 ? description : printing::FontToText(m_canvasFont));
    }
    if (m_archive.Recording) {
        m_archive.AddFont(index, description);
    }
}

void TDrkrOutput::DrawLine(double x1, double y1, double x2, double y2, double penWidth, double dotted, double offset)
{
    if (HideLevel > 0) {
        return;
    }
    if (PrinterActive && m_device) {
        const bool isDotted = RoundToInteger(dotted) == 1;
        const double hres = HorizontalResolution;
        const double vres = VerticalResolution;
        // Lines are drawn straight along their longer direction, and the other coordinate comes
        // from the first point: from (1, 1) to (1.01, 5) becomes a vertical line at x 1.
        if (std::fabs(y2 - y1) >= std::fabs(x2 - x1)) {
            const double column = Round(x1 * hres);
            const double pen = Round(penWidth * hres);
            m_device->DrawLine(column, Round(y1 * vres), column, Round(y2 * vres), pen, isDotted);
            const double o = Round(offset * hres);
            // The second line runs parallel, to the right of a vertical line or below a horizontal
            // one, and only when the offset rounds to at least one dot.
            if (o > 0) {
                m_device->DrawLine(column + o, Round(y1 * vres), column + o, Round(y2 * vres), pen, isDotted);
            }
        } else {
            const double row = Round(y1 * vres);
            const double pen = Round(penWidth * vres);
            m_device->DrawLine(Round(x1 * hres), row, Round(x2 * hres), row, pen, isDotted);
            const double o = Round(offset * vres);
            if (o > 0) {
                m_device->DrawLine(Round(x1 * hres), row + o, Round(x2 * hres), row + o, pen, isDotted);
            }
        }
    }
    if (DbfActive) {
        const int c1 = int(RoundToInteger(x1 * Cpi));
        const int c2 = int(RoundToInteger(x2 * Cpi));
        // Only a line that runs at least one cell to the right is written, so vertical lines leave
        // nothing here. From 1 to 3 inches at 10 characters per inch gives 20 characters from
        // column 10.
        if (c2 - c1 > 0) {
            // An offset that exceeds the pen width in whole dots makes it a double line, written
            // with '='.
            const bool isDouble = RoundToInteger(penWidth * VerticalResolution) < RoundToInteger(offset * VerticalResolution);
            m_dbPrinter.PutText(c1, int(RoundToInteger(y1 * Lpi)),
                                QString(c2 - c1, isDouble ? QLatin1Char('=') : QLatin1Char('-')));
        }
    }
    if (ScriptActive) {
        m_script.WriteLineRecord(x1, y1, x2, y2, penWidth, offset);
    }
    if (m_archive.Recording) {
        m_archive.AddLine(x1, y1, x2, y2, penWidth, offset);
    }
}

void TDrkrOutput::DrawBox(double x1, double y1, double x2, double y2, double penWidth, double inset)
{
    if (HideLevel > 0) {
        return;
    }
    if (PrinterActive && m_device) {
        const double hres = HorizontalResolution;
        const double vres = VerticalResolution;
        // Pen and inset both use the vertical resolution, so each has the same number of dots on
        // all four sides.
        const double pen = Round(vres * penWidth);
        const double l = Round(hres * x1);
        const double t = Round(vres * y1);
        const double r = Round(hres * x2);
        const double b = Round(vres * y2);
        m_device->DrawRect(l, t, r, b, pen);
        const double o = Round(vres * inset);
        // The second box lies inside the first, moved inwards by the inset on every side.
        if (o > 0) {
            m_device->DrawRect(l + o, t + o, r - o, b - o, pen);
        }
    }
    if (ScriptActive) {
        m_script.WriteBox(x1, y1, x2, y2, penWidth, inset);
    }
}

void TDrkrOutput::DrawPicture(const QVariant &picture, double x, double y)
{
    if (HideLevel > 0) {
        return;
    }
    const QImage image = PictureImage(picture);
    if (image.isNull()) {
        return;
    }
    if (PrinterActive && m_device) {
        // One picture pixel per device dot.
        m_device->DrawImage(QRectF(Round(HorizontalResolution * x), Round(VerticalResolution * y), image.width(),
                                   image.height()),
                            image);
    }
    // The script gets a thin frame in place of the picture. Its size follows from one pixel per
    // dot, so 600 pixels at 600 dots per inch make 1 inch; the test keeps the divisions away from
    // 0.
    if (ScriptActive && HorizontalResolution > 0.005 && VerticalResolution > 0.005) {
        m_script.WriteBox(x, y, x + image.width() / HorizontalResolution, y + image.height() / VerticalResolution,
                          0.01, 0);
    }
}

void TDrkrOutput::StretchPicture(const QVariant &picture, double x, double y, double width, double height)
{
    if (HideLevel > 0) {
        return;
    }
    const QImage image = PictureImage(picture);
    if (image.isNull()) {
        return;
    }
    if (PrinterActive && m_device) {
        // Position and size are rounded separately, and the image is stretched to fill exactly
        // that rectangle.
        m_device->DrawImage(QRectF(Round(HorizontalResolution * x), Round(VerticalResolution * y),
                                   Round(HorizontalResolution * width), Round(VerticalResolution * height)),
                            image);
    }
    if (ScriptActive) {
        m_script.WriteBox(x, y, x + width, y + height, 0.01, 0);
    }
}

void TDrkrOutput::DrawPictureKeepRatio(const QVariant &picture, double x, double y, double width, double height)
{
    StretchPicture(picture, x, y, width, height);
}

void TDrkrOutput::SetTextBackground(const QColor &colour)
{
    if (PrinterActive && m_device) {
        m_device->SetTextBackground(colour);
    }
}

void TDrkrOutput::SelectBin(int n)
{
    if (!PrinterActive || HideLevel > 0 || (n != 1 && n != 2) || !m_device) {
        return;
    }
    // Bin 1 is the source the device started with and bin 2 the one from the definition. A source
    // of -1 is not known and leaves the paper as it is.
    const int source = n == 1 ? m_firstPaperSource : m_definitionBin;
    if (source < 0) {
        return;
    }
    m_device->ChangePaperSource(source);
    m_canvasFont = m_fonts[0];
    // Forced, because the remembered device font may already equal font 0 and nothing would then
    // be sent after the change of source.
    ApplyCanvasFont(true);
}
