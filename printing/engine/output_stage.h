#pragma once

// TDrkrOutput: the single drawing surface of the layout engine.
//
// The layout printer and its markers describe a document in inches from the
// top-left corner of the printable page: texts with an anchor (0 left edge at
// x, 1 right edge at x, 2 centred on x; y is the top of the text), fonts,
// lines, rectangles, pictures, page breaks and paper-bin changes. The stage
// sends each command to the targets the output kind chose at set-up:
//   - the device (TOutputDevice): a PDF file or, once the printer layer
//     installs its factory, a printer; it also measures texts, so fitted
//     widths follow the fonts the page is really drawn in;
//   - the print-script file (TAfdrukScriptFile) for the screen, and for a
//     printed document when a copy is asked for (mail, archive).
// Output kinds: 0 and 1 the screen (script only), 88 a DBF file, any other
// value the device. A hide level above 0 keeps texts, lines, boxes, pictures
// and bin changes from every target (font changes still pass).
//
// A screen document stops after 999 pages: the page field of the script file
// cannot tell page 1000 from page 1, so the script is closed with a message
// and the document goes on for the other targets.
//
// Window thread only. The stage owns its device and its script file; the
// script file is deleted with the stage.

#include "core/lists.h"
#include "printing/engine/column_file.h"
#include "printing/engine/file_printer.h"
#include "printing/engine/font_text.h"
#include "printing/engine/script_file.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFontMetricsF;
class QObject;
class QIODevice;
class QPagedPaintDevice;
class QPainter;

// What a document is drawn on. Positions and sizes are device dots.
class TOutputDevice {
public:
    virtual ~TOutputDevice();

    virtual double HorizontalResolution() const = 0;
    virtual double VerticalResolution() const = 0;
    // The printable page.
    virtual double PageWidthDots() const = 0;
    virtual double PageHeightDots() const = 0;

    virtual bool BeginDocument() = 0;
    virtual void NewPage() = 0;
    virtual void EndDocument() = 0;

    virtual void SetFont(const QFont &font) = 0;
    // The advance width of the text in the current font.
    virtual double TextWidth(const QString &text) const = 0;
    // The text with its top-left corner at (x, y).
    virtual void DrawText(double x, double y, const QString &text) = 0;
    virtual void DrawLine(double x1, double y1, double x2, double y2, double pen, bool dotted) = 0;
    virtual void DrawRect(double x1, double y1, double x2, double y2, double pen) = 0;
    virtual void DrawImage(const QRectF &target, const QImage &image) = 0;

    // A paper source of the device's settings; -1 when it has none.
    virtual int DefaultPaperSource() const { return -1; }
    // Switches the paper source; the stage returns to its base font after.
    virtual void ChangePaperSource(int source) { (void)source; }
    // A solid background behind the texts drawn from now on; an invalid
    // colour clears it.
    virtual void SetTextBackground(const QColor &colour) { (void)colour; }
    // A driver escape (19 pass-through, 888 query, 1919 raw data): the
    // driver's answer, 0 when it does not know the escape.
    virtual int Escape(int code, const QByteArray &data)
    {
        (void)code;
        (void)data;
        return 0;
    }
};

// Pages on a QPagedPaintDevice: a PDF file (QPdfWriter), or nothing but
// measurements when no file is given. The page size is A4 without margins
// unless told otherwise.
class TPdfOutputDevice : public TOutputDevice {
public:
    // An empty file name measures only.
    explicit TPdfOutputDevice(const QString &fileName, int resolution = 600, const QString &title = QString());
    ~TPdfOutputDevice() override;
    // A landscape page (before the document starts).
    void SetLandscape(bool landscape);

    double HorizontalResolution() const override;
    double VerticalResolution() const override;
    double PageWidthDots() const override;
    double PageHeightDots() const override;
    bool BeginDocument() override;
    void NewPage() override;
    void EndDocument() override;
    void SetFont(const QFont &font) override;
    double TextWidth(const QString &text) const override;
    void DrawText(double x, double y, const QString &text) override;
    void DrawLine(double x1, double y1, double x2, double y2, double pen, bool dotted) override;
    void DrawRect(double x1, double y1, double x2, double y2, double pen) override;
    void DrawImage(const QRectF &target, const QImage &image) override;
    void SetTextBackground(const QColor &colour) override { m_background = colour; }

private:
    std::unique_ptr<QIODevice> m_sink;
    std::unique_ptr<QPagedPaintDevice> m_writer;
    std::unique_ptr<QPainter> m_painter;
    QFont m_font;
    // The metrics of m_font on the writer, made once per font: a layout
    // measures nearly every text it draws.
    std::unique_ptr<QFontMetricsF> m_metrics;
    QColor m_background;
    double m_ascent = 0;
    bool m_draws = false;
};

// A device that draws nothing and measures every character as one cell of a
// fixed pitch: for documents whose metric must not depend on fonts.
class TFixedMetricDevice : public TOutputDevice {
public:
    TFixedMetricDevice(double resolution, double pageWidthInches, double pageHeightInches, double charsPerInch);

    double HorizontalResolution() const override { return m_resolution; }
    double VerticalResolution() const override { return m_resolution; }
    double PageWidthDots() const override { return m_width * m_resolution; }
    double PageHeightDots() const override { return m_height * m_resolution; }
    bool BeginDocument() override { return true; }
    void NewPage() override { }
    void EndDocument() override { }
    void SetFont(const QFont &) override { }
    double TextWidth(const QString &text) const override;
    void DrawText(double, double, const QString &) override { }
    void DrawLine(double, double, double, double, double, bool) override { }
    void DrawRect(double, double, double, double, double) override { }
    void DrawImage(const QRectF &, const QImage &) override { }

private:
    double m_resolution;
    double m_width;
    double m_height;
    double m_cpi;
};

// Kalvor32's raw printing: the texts go to the printer as they stand, one
// CR LF before a text that lies lower than the one before and CR LF and a
// form feed per new page; lines, boxes and pictures are left out. The
// whole job goes when the document ends: into the file when one is named,
// else to the printer as one raw job under the document name. Measures as
// a fixed pitch of the layout's characters per inch.
class TRawTextDevice : public TFixedMetricDevice {
public:
    // Sends a raw job; false with the reason when the printer cannot take it.
    using TSender = std::function<bool(const QString &printer, const QString &document, const QByteArray &data,
                                       QString *error)>;
    static void SetSender(TSender sender);

    TRawTextDevice(double resolution, double pageWidthInches, double pageHeightInches, double charsPerInch,
                   const QString &printerName, const QString &documentName, const QString &fileName);

    bool BeginDocument() override;
    void NewPage() override;
    void EndDocument() override;
    void DrawText(double x, double y, const QString &text) override;

    const QByteArray &Data() const { return m_data; }
    // The printer's name up to " on ", as the queue knows it.
    const QString &PrinterName() const { return m_printer; }

private:
    QString m_printer;
    QString m_document;
    QString m_fileName;
    QByteArray m_data;
    double m_lastY = -1;
    bool m_started = false;
};

// The image a picture of the picture list holds (a QImage or a QPixmap in a
// QVariant); a null image for none.
QImage PictureImage(const QVariant &picture);

// A number with a decimal point ("  2730.00", "-0.45") as printed for a
// Dutch reader ("  2730,00", "-0,45"); every other text unchanged.
QString PageNumberText(const QString &text);

class TDrkrOutput {
public:
    // Makes the device for a printer definition (item 0 the printer code,
    // item i field i of DRKGEG) and output kind; the owner window is the
    // job's (none in a batch run). The printer layer installs its own;
    // without one every kind draws on a measuring A4 page.
    using TDeviceFactory = std::function<std::unique_ptr<TOutputDevice>(QObject *owner, const TStrList &definition,
                                                                        bool found, int outputKind)>;
    static void SetDeviceFactory(TDeviceFactory factory);

    // The font of a stage without a printer definition: Courier New at 10
    // points is exactly 12 characters per inch, the grid of most layouts.
    static QString DefaultFontText();
    static constexpr int kMaxScriptPages = 999;

    TDrkrOutput();
    virtual ~TDrkrOutput();
    TDrkrOutput(const TDrkrOutput &) = delete;
    TDrkrOutput &operator=(const TDrkrOutput &) = delete;

    // A device for the next Setup instead of the factory's (a PDF file).
    void SetDevice(std::unique_ptr<TOutputDevice> device) { m_explicitDevice = std::move(device); }
    // A printer document of the next set-ups goes into this PDF file (A4,
    // landscape when the definition's device settings say so) instead of a
    // printer; empty for the printer again.
    void SetPdfFile(const QString &fileName, const QString &title = QString())
    {
        m_pdfFile = fileName;
        m_pdfTitle = title;
    }
    const QString &PdfFile() const { return m_pdfFile; }
    // The name of the document the stage prints ("Aanvoerbrieven order
    // 1001"): a printer's job title, and the file name the printer choice
    // proposes when the user prints to a file.
    void SetDocumentName(const QString &name) { m_documentName = name; }
    const QString &DocumentName() const { return m_documentName; }
    // While a Setup asks the device factory for its device: the document
    // name of that stage (empty otherwise). Window thread only.
    static QString DocumentNameOfSetup();
    TOutputDevice *Device() const { return m_device.get(); }

    // Chooses device, fonts, page and targets; the definition-found flag.
    // For a printer on the port "FILE:" (the definition's printer name ends
    // in " on FILE:") the characters per inch become the base font's: the
    // resolution divided by the width of "W", when that is below the
    // layout's pitch and at least 1 (output kinds 1 and 2; Kalvor32's
    // 1, 2, 7 and 9).
    virtual bool Setup(QObject *owner, const TStrList &definition, bool found, int outputKind);
    bool BeginDocument();
    void NewPage();
    virtual void EndDocument();

    // Places a text on every active target. A marker's value (CurrentMarker
    // 0 or more) that is a number with a decimal point is shown with the
    // decimal comma on the page targets (printer, script, archive) and
    // kept as it is in the file targets.
    virtual void TextOut(const QString &text, int anchor, double x, double y);
    // A field that starts at x and is as many cells wide as the text: cut
    // to the maximum width (inches, when above 0.001), then placed by anchor.
    void TextOutFitted(const QString &text, int anchor, double x, double y, double maximumWidth);
    void TextOutPlain(const QString &text, int anchor, double x, double y);
    // Index -1 applies the description; 0 to 4 takes one of the five fonts.
    void SelectFont(int index, const QString &description = QString());
    void DrawLine(double x1, double y1, double x2, double y2, double penWidth, double dotted, double offset);
    void DrawBox(double x1, double y1, double x2, double y2, double penWidth, double inset);
    virtual void DrawPicture(const QVariant &picture, double x, double y);
    virtual void StretchPicture(const QVariant &picture, double x, double y, double width, double height);
    void DrawPictureKeepRatio(const QVariant &picture, double x, double y, double width, double height);
    // 1 the device's own default source, 2 the definition's bin.
    void SelectBin(int n);
    // A solid background behind the printer's texts (an invalid colour for
    // none); only while printing to the device.
    void SetTextBackground(const QColor &colour);

    // ---- Kalvor32's output kinds and file outputs ----
    // Set before Setup: 0, 1, 5 and 6 leave the printer off, only 1 writes
    // the script file, 5 writes a DBF file and 6 a delimited file (the
    // column file, named by the caller); every other kind prints.
    bool KalvorKinds = false;
    // The marker whose value is being printed (-1 literal text): the file
    // outputs give each its own column.
    int CurrentMarker = -1;
    // Set before Setup: the printer target sends raw text under this
    // document name (into the file when one is named); empty for drawing.
    void SetRawText(const QString &documentName, const QString &fileName)
    {
        m_rawDocument = documentName;
        m_rawFile = fileName;
    }
    // The right edge, in inches, of the text placed last: where flowing
    // text goes on.
    double RunningX = 0;
    bool FileWanted = false;
    bool FileActive = false;
    TColumnFile &ColumnFile() { return m_columnFile; }
    // The collection pass: every text defines a column instead of being
    // drawn anywhere, until the pass ends.
    void BeginColumnPass(const QStringList &listing, const std::vector<int> &widths, const std::vector<int> &codes);
    void EndColumnPass();
    void RestoreTargets();

    // ---- state the layout printer reads and writes ----
    double Cpi = 12.0;
    double Lpi = 6.0;
    double PageWidth = 8.0;
    double PageHeight = 12.0;
    double HorizontalResolution = 0;
    double VerticalResolution = 0;
    int HideLevel = 0;
    bool PrinterWanted = false;
    bool DbfWanted = false;
    bool ScriptWanted = false;
    bool PrinterActive = false;
    bool DbfActive = false;
    bool ScriptActive = false;
    int Copies = 1;

    TAfdrukScriptFile &ScriptFile() { return m_script; }
    // The DBF target of output kind 88: one record per page. The caller
    // names the file (without ".DBF") and may give the field list before
    // BeginDocument.
    TDbPrinter &DbPrinter() { return m_dbPrinter; }
    // Archive commands of the document; recorded only while its switch is on.
    TArchiefOpdrList &ArchiveCommands() { return m_archive; }
    const printing::TFontParts &Font(int index) const { return m_fonts[std::size_t(index)]; }
    const printing::TFontParts &CanvasFont() const { return m_canvasFont; }
    int DefinitionBin() const { return m_definitionBin; }

    // The printer name "name on FILE:" of a printer that writes a file.
    static bool IsFilePort(const QString &printerName);

private:
    bool PitchFollowsTheFont(int outputKind) const;
    // Hands the canvas font to the device unless the device has it already;
    // force after the device itself may have changed fonts (a paper source).
    void ApplyCanvasFont(bool force = false);

    TAfdrukScriptFile m_script;
    TDbPrinter m_dbPrinter;
    TColumnFile m_columnFile;
    TColumnFile::Kind m_columnKind = TColumnFile::Kind::Delimited;
    QObject *m_owner = nullptr;
    bool m_savedFileActive = false;
    QString m_rawDocument;
    QString m_rawFile;
    TArchiefOpdrList m_archive;
    std::unique_ptr<TOutputDevice> m_explicitDevice;
    QString m_pdfFile;
    QString m_pdfTitle;
    QString m_documentName;
    std::unique_ptr<TOutputDevice> m_device;
    std::array<printing::TFontParts, 5> m_fonts;
    printing::TFontParts m_canvasFont;
    // The font the device was last given; none after a new device.
    std::optional<printing::TFontParts> m_deviceFont;
    int m_firstPaperSource = -1;
    int m_definitionBin = -1;
    bool m_savedPrinterActive = false;
    bool m_savedDbfActive = false;
    bool m_savedScriptActive = false;
};
