// The layout engine on a long document: a form of 1,000 pages (a header, 64
// detail lines of four values each, a continuation footer per page) is
// composed into the print-script file (the screen), drawn into a PDF file,
// and drawn into a PDF file keeping its script copy beside it (as delivery
// notes and invoices print: the copy is what the archive and the mail take).
// The floor is the same text lines written straight to a PDF with
// QPdfWriter and QPainter, without layout, markers or script. Each run is
// timed in turn with a floor run; prints pages per second of each and the
// median of the pairs' ratios to the floor, and the cost of a one-page job
// against a one-page floor (what a job costs before its pages).
//
// The bar: the layout into a PDF file, with and without its script copy,
// costs at most 1.5 times the floor per page (the median of R pairs, 5 by
// default, at least 5 outside the smoke run). A figure that misses it is
// marked FAIL and the program exits with 2; with --smoke (the test run: few
// pages, a busy machine) it only reports.
//
//   print_layout_bench [--pages N] [--repeats R] [--dictionary FOLDER] [--smoke]
//
// The dictionary folder defaults to the repository's, seen from the build
// tree (<build>/bench/../../dictionary).

#include "core/globals.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "printing/engine/font_text.h"
#include "printing/engine/layout_printer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDetailsPerPage = 67;
constexpr double kPdfBar = 1.5;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString DetailValue(int record, int column)
{
    return QStringLiteral("%1").arg(record * 7 + column * 13, 8);
}

bool AddLayout()
{
    TDbfTb table;
    table.SetDatabaseName(DataDirectory);
    table.SetTableName(QStringLiteral("FORMLR.DBF"));
    if (!table.TryOpen()) {
        return false;
    }
    table.Append();
    table.SetFieldText(1, QStringLiteral("BENCH"));
    table.SetFieldText(2, QStringLiteral("ALG"));
    table.SetFieldText(6, QStringLiteral("Nr=PROGWAARDE,0\r\nA=PROGWAARDE,1\r\nB=PROGWAARDE,2 S:=N\r\n"
                                         "C=PROGWAARDE,3 L:=10 D:=2\r\nPag=PAGINA\r\nTot=TOTAAL,4 D:=2\r\n"));
    table.SetFieldText(7, QStringLiteral("//KOP\r\nOverzicht omzet                      Pagina @5\r\n\r\n"
                                         "//REGELS\r\nRegel @1   @2      \u00BB3      @4\r\n"
                                         "//SLOT1\r\nTransport @6\r\n//SLOT\r\nTotaal @6\r\n"));
    table.Post();
    return true;
}

// Composes the document, with the script copy beside a PDF when
// `keepScript`; seconds.
double RunLayout(int pages, int kind, const QString &pdf, bool keepScript = false)
{
    QElapsedTimer timer;
    timer.start();
    TFrmlDrkr printer;
    if (!pdf.isEmpty()) {
        printer.Output().SetDevice(std::make_unique<TPdfOutputDevice>(pdf));
    }
    bool busy = false;
    if (!printer.OpenLayout(QStringLiteral("BENCH"), QStringLiteral("ALG"), busy, nullptr, kind)) {
        std::fprintf(stderr, "the layout did not open\n");
        return 0;
    }
    if (keepScript) {
        printer.KeepScriptCopy();
    }
    printer.BeginDocument();
    const int details = std::max(1, (printer.LastDetailLine() - 1) * pages);
    for (int i = 0; i < details; ++i) {
        printer.ProgramValues().Put(0, QString::number(i + 1));
        for (int c = 1; c <= 3; ++c) {
            printer.ProgramValues().Put(c, DetailValue(i, c));
        }
        printer.PrintDetail(2);
    }
    printer.FinishDocument(5, kind > 1, false);
    printer.EndDocument();
    return timer.elapsed() / 1000.0;
}

// The same texts straight onto a PDF; seconds.
double RunFloor(int pages, const QString &pdf)
{
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(pdf);
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.setFont(printing::ToQFont(printing::TFontParts{}));
    const double ascent = QFontMetricsF(painter.font(), &writer).ascent();
    const double cell = 600.0 / 12;
    const double row = 600.0 / 6;
    int record = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        painter.drawText(QPointF(0, ascent), QStringLiteral("Overzicht omzet"));
        painter.drawText(QPointF(37 * cell, ascent), QString::number(page + 1));
        for (int line = 0; line < kDetailsPerPage; ++line, ++record) {
            const double y = (line + 2) * row + ascent;
            painter.drawText(QPointF(0, y), QStringLiteral("Regel"));
            painter.drawText(QPointF(6 * cell, y), QString::number(record + 1));
            painter.drawText(QPointF(11 * cell, y), DetailValue(record, 1));
            painter.drawText(QPointF(24 * cell, y), DetailValue(record, 2));
            painter.drawText(QPointF(36 * cell, y), DetailValue(record, 3));
        }
        painter.drawText(QPointF(0, 68 * row + ascent), QStringLiteral("Transport"));
    }
    painter.end();
    return timer.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    int pages = 1000;
    int repeats = 0; // 5, or 1 in the smoke run
    QString dictionary = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../dictionary"));
    bool smoke = false;
    QStringList arguments = app.arguments();
    if (arguments.removeAll(QStringLiteral("--smoke")) > 0) {
        smoke = true;
    }
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--pages")) {
            pages = std::max(1, arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--repeats")) {
            repeats = arguments[i + 1].toInt();
        } else if (arguments[i] == QLatin1String("--dictionary")) {
            dictionary = arguments[i + 1];
        }
    }
    if (repeats <= 0) {
        repeats = smoke ? 1 : 5;
    }
    // One pair is no median: a timed run takes at least five.
    repeats = std::max(repeats, smoke ? 1 : 5);
    QTemporaryDir root;
    const QString data = root.path() + QStringLiteral("/Bedrijf/Data/");
    UnitGlobsInitialization();
    QString error;
    if (!CreateDataDirectory(data, dictionary, &error)) {
        std::fprintf(stderr, "no data directory: %s\n", qPrintable(error));
        return 1;
    }
    TheDictionaryTable.reset();
    EditClassRegistry().Clear();
    RegisterApplicationTables();
    DataDirectory = data;
    bool opened = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, opened);
    if (!opened) {
        std::fprintf(stderr, "the dictionary did not open\n");
        return 1;
    }
    if (!AddLayout()) {
        std::fprintf(stderr, "FORMLR did not open\n");
        return 1;
    }
    // The first job of a process also loads the font database; it is
    // timed on its own, before the repeats.
    QElapsedTimer firstJob;
    firstJob.start();
    RunLayout(1, 2, root.filePath(QStringLiteral("first.pdf")));
    const double first = firstJob.elapsed() / 1000.0;
    std::vector<double> script;
    std::vector<double> pdf;
    std::vector<double> pdfScript;
    std::vector<double> floor;
    std::vector<double> onePage;
    std::vector<double> onePageFloor;
    std::vector<double> scriptRatios;
    std::vector<double> pdfRatios;
    std::vector<double> pdfScriptRatios;
    const QString floorFile = root.filePath(QStringLiteral("floor.pdf"));
    // Every run beside a floor run of its own, so that a busy moment of the
    // machine falls on both halves of a pair.
    auto pairWithFloor = [&](double seconds, std::vector<double> &runs, std::vector<double> &ratios) {
        const double f = RunFloor(pages, floorFile);
        runs.push_back(seconds);
        floor.push_back(f);
        ratios.push_back(seconds / std::max(f, 1e-6));
    };
    for (int r = 0; r < repeats; ++r) {
        pairWithFloor(RunLayout(pages, 1, QString()), script, scriptRatios);
        pairWithFloor(RunLayout(pages, 2, root.filePath(QStringLiteral("layout.pdf"))), pdf, pdfRatios);
        pairWithFloor(RunLayout(pages, 2, root.filePath(QStringLiteral("script.pdf")), true), pdfScript,
                      pdfScriptRatios);
        onePage.push_back(RunLayout(1, 2, root.filePath(QStringLiteral("one.pdf"))));
        onePageFloor.push_back(RunFloor(1, root.filePath(QStringLiteral("onefloor.pdf"))));
    }
    const double s = std::max(Median(script), 1e-6);
    const double p = std::max(Median(pdf), 1e-6);
    const double ps = std::max(Median(pdfScript), 1e-6);
    const double f = std::max(Median(floor), 1e-6);
    const double o = Median(onePage);
    const double of = Median(onePageFloor);
    const double pdfRatio = Median(pdfRatios);
    const double pdfScriptRatio = Median(pdfScriptRatios);
    const bool pdfHolds = pdfRatio <= kPdfBar;
    const bool pdfScriptHolds = pdfScriptRatio <= kPdfBar;
    auto range = [](const std::vector<double> &ratios) {
        const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
        return QStringLiteral("%1-%2").arg(*least, 0, 'f', 2).arg(*most, 0, 'f', 2);
    };
    std::printf("print_layout_bench: %d pages, %d pairs in turn with the floor; medians\n", pages, repeats);
    std::printf("  layout -> print-script file : %8.3f s  %6.2f ms/page  ratio to floor %5.2f (pairs %s)\n", s,
                1000 * s / pages, Median(scriptRatios), qPrintable(range(scriptRatios)));
    std::printf("  layout -> PDF               : %8.3f s  %6.2f ms/page  ratio to floor %5.2f (pairs %s)  (bar: %.1f)%s\n",
                p, 1000 * p / pages, pdfRatio, qPrintable(range(pdfRatios)), kPdfBar, pdfHolds ? "" : "  FAIL");
    std::printf("  layout -> PDF + script copy : %8.3f s  %6.2f ms/page  ratio to floor %5.2f (pairs %s)  (bar: %.1f)%s\n",
                ps, 1000 * ps / pages, pdfScriptRatio, qPrintable(range(pdfScriptRatios)), kPdfBar,
                pdfScriptHolds ? "" : "  FAIL");
    std::printf("  floor: QPdfWriter directly  : %8.3f s  %6.2f ms/page\n", f, 1000 * f / pages);
    std::printf("  one-page job to PDF         : %8.3f s  (floor %.3f s; the process's first job %.3f s)\n", o, of,
                first);
    TheDictionaryTable.reset();
    return (pdfHolds && pdfScriptHolds) || smoke ? 0 : 2;
}
