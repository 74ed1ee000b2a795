#pragma once

// The printer layer of the output stage: printers are CUPS queues.
//
// TPrinterOutputDevice draws a document on a QPrinter (a CUPS queue, or a
// PDF file when the printer is set to PDF output); the stored device
// settings of a printer definition become CUPS job options (orientation,
// copies, paper, sides, input slot). Raw printer codes of a layout (CODE,
// BEST2PRINTER, the driver escapes) cannot travel inside a drawn document
// on this system: the device collects them and sends them to the same queue
// as a raw job of their own when the document ends, before the drawn pages;
// a document that drew nothing besides raw codes sends no empty page.
//
// InstallPrinterDeviceFactory makes the output stage use this layer. The
// screen (kinds 0 and 1) and the DBF file never open a printer: they are
// measured on the definition's printer page when that printer is known, on
// an A4 page otherwise. A printer document without printer definition is
// reported; only a job with a window is offered the printer choice, a batch
// run prints on the default queue.
//
// Window thread only.

#include "core/lists.h"
#include "core/ui/window_helpers.h"
#include "printing/engine/output_stage.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFontMetricsF;

class QPainter;
class QPrintDialog;
class QPrinter;
class QWidget;

namespace printing {

struct TCupsOption {
    QString name;
    QString value;
    friend bool operator==(const TCupsOption &, const TCupsOption &) = default;
};

// The CUPS job options of stored device settings and a paper bin (-1: the
// settings' own default source). binNames are the queue's input slots, in
// the order of its bin list (driver bins are numbered from 256 on).
std::vector<TCupsOption> CupsOptionsForSetup(const TPrinterSetup &setup, int bin, const QStringList &binNames = {});
// The CUPS input slot for a device bin number: the standard bins by their
// usual slot names, driver bins (256 on) by the queue's list; empty when
// unknown.
QString InputSlotForBin(int bin, const QStringList &binNames);

// The bin list of a queue (its input slots): "   n" + name entries; empty
// when the queue is unknown or offers no choice.
QStringList PrinterBinList(const QString &printerName);
// The installed queues' names, and whether one of them is the name.
QStringList InstalledPrinterNames();
bool PrinterInstalled(const QString &printerName);

// Sends data unchanged to a CUPS queue as one raw job with the document
// name. False with the reason in error when the queue cannot take it.
bool SendRawPrinterJob(const QString &printerName, const QString &documentName, const QByteArray &data,
                       QString *error = nullptr);

class TPrinterOutputDevice : public TOutputDevice {
public:
    // The printer is ready (queue or PDF file set, settings applied).
    TPrinterOutputDevice(std::unique_ptr<QPrinter> printer, const QString &documentName);
    ~TPrinterOutputDevice() override;

    QPrinter &Printer() { return *m_printer; }
    // The input slots of the queue, for driver bins.
    void SetBinNames(const QStringList &names) { m_binNames = names; }
    // The paper source of the stored device settings (-1: none).
    void SetDefaultPaperSource(int source) { m_defaultSource = source; }
    // Raw codes already sent (tests).
    const QByteArray &RawData() const { return m_raw; }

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
    int DefaultPaperSource() const override { return m_defaultSource; }
    void ChangePaperSource(int source) override;
    int Escape(int code, const QByteArray &data) override;
    void SetTextBackground(const QColor &colour) override { m_background = colour; }

private:
    bool StartPainter();
    void FinishPainter();
    void SetInputSlot(int bin);

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QString m_documentName;
    QStringList m_binNames;
    QColor m_background;
    QFont m_font;
    // The metrics of m_font on the printer, made once per font and again
    // when the document starts (the printer's settings are final then).
    std::unique_ptr<QFontMetricsF> m_metrics;
    double m_ascent = 0;
    int m_defaultSource = -1;
    bool m_drew = false;
    QByteArray m_raw;
};

// The printer of a definition (item 3 the printer name, 14 the device
// settings): that queue when installed, else the default queue; the
// settings applied. For a PDF file give the file name.
std::unique_ptr<QPrinter> PrinterForDefinition(const TStrList &definition, bool found,
                                               const QString &pdfFile = QString());

// What the factory asks of the user: the printer choice for a printer
// document without definition (true: print on the printer as chosen). Tests
// replace it; the default shows QPrintDialog over the owner window.
using TPrinterChoice = std::function<bool(QWidget *owner, QPrinter &printer)>;
void SetPrinterChoice(TPrinterChoice choice);

// Kalvor32: a printer definition whose printer name is blank asks the
// printer choice as well (the main program prints it on the default queue).
void SetBlankPrinterAsks(bool asks);
// Whether a printer document of the definition asks the printer choice:
// without definition always, with a blank printer name when switched on.
bool AsksPrinterChoice(const TStrList &definition, bool found);

// The text shown for a printer document without printer definition.
QString MissingDefinitionText(const QString &printerCode);

void InstallPrinterDeviceFactory();

// The PDF file the printer choice proposes for a document: its name (the
// stage's document name, "Aanvoerbrieven order 1001") in the user's
// documents folder (the home folder without one).
QString ProposedPrintFileName(const QString &documentName);
// Puts that proposal for the printer's document name into the dialog's file
// field, in the place of Qt's "print.pdf" in the current folder.
void ProposePrintFile(QPrintDialog &dialog, const QPrinter &printer);

}  // namespace printing
