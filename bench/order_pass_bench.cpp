// The message pass reads each received file once and books it at a cost near
// that of reading it at all: the unattended pass of the main program (the
// timer's pass, no windows) over N FlorEcom orders (ORDERS, --lines order
// lines each, every file its own order) and over N day statements (PRICAT,
// --batches batches of two buyers each), each against a floor loop over the
// same files: read the file whole, split it into its segments at the
// terminator, move it into another folder.
//
//   order_pass_bench [--orders N] [--statements N] [--lines L] [--batches B] [--repeats R] [--smoke] [--dir DIR]
//
// Each figure is the median of R ratios (5 by default, at least 5 outside the
// smoke run), each the pass's time over the floor loop's of one pair timed in
// turn, so a busy moment of the machine falls on both halves of a pair. The
// ORDERS pass must stay within 10 times its floor, the day statements within
// 20.
//
// Each figure is printed with its bar, and "FAIL" when it misses the bar; a
// figure that misses makes the run exit with 1. With --smoke (the CTest run,
// small sizes) the times are printed but never fail the run: only a pass that
// leaves a file behind or books the wrong number of orders, lines or batches
// does.
//
// Each pass runs on a data directory of its own, copied from one made from
// the default dictionary. The check of the day statements against the
// orders, which the main program starts after a pass that read statements,
// is not installed here: it has a bench of its own.
//
// The process's peak memory is printed at the end (VmHWM).

#include "bench/pass_bench_support.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "core/tests/template_data_directory.h"
#include "edi/cycle/cycle_support.h"
#include "edi/cycle/pass_installation.h"
#include "edi/message_processor.h"
#include "masters/company_services.h"
#include "products/product_installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

using pass_bench::FileCount;
using pass_bench::Median;
using pass_bench::WriteFile;

constexpr double kOrderBar = 10.0;
constexpr double kStatementBar = 20.0;
constexpr int kLeastRepeats = 5;
const char kCompanyEan[] = "8712345000008";
const char kBuyerEan[] = "8711111000001";

struct Options {
    int orders = 1000;
    int statements = 1000;
    int lines = 20;
    int batches = 5;
    int repeats = kLeastRepeats;
    bool smoke = false;
    QString dir;
};

Options ParseOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        if (name == QLatin1String("--smoke")) {
            options.smoke = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            break;
        const QString value = arguments[++i];
        if (name == QLatin1String("--orders"))
            options.orders = std::clamp(value.toInt(), 1, 99999);
        else if (name == QLatin1String("--statements"))
            options.statements = std::clamp(value.toInt(), 1, 99999);
        else if (name == QLatin1String("--lines"))
            options.lines = std::clamp(value.toInt(), 1, 999);
        else if (name == QLatin1String("--batches"))
            options.batches = std::clamp(value.toInt(), 1, 99);
        else if (name == QLatin1String("--repeats"))
            options.repeats = value.toInt();
        else if (name == QLatin1String("--dir"))
            options.dir = value;
    }
    // One pair is no median: a timed run takes at least five.
    options.repeats = std::max(options.smoke ? 1 : kLeastRepeats, options.repeats);
    return options;
}

// Order `number` of the buyer to the company, `lines` lines of the grower's
// rose A100, each with its packaging, two characteristics and its parties.
QByteArray Order(int number, int lines)
{
    const QByteArray reference = "ORD" + QByteArray::number(number);
    QByteArray text = QByteArray("UNB+UNOA:2+") + kBuyerEan + ":14+" + kCompanyEan + ":14+260310:1130+I" +
                      QByteArray::number(number) + "'UNH+1+ORDERS:D:96A:UN:DF0220'BGM+220+" + reference +
                      ":1+9'DTM+137:202603101015:203'";
    // UNH, BGM, DTM, and UNS and UNT at the end.
    int segments = 5;
    for (int line = 1; line <= lines; ++line) {
        text += "LIN+" + QByteArray::number(line) +
                "++123:VBN'PIA+1+A100:SA:57'IMD+F++:::Roos rood'QTY+21:" + QByteArray::number(10 + line) +
                ":003'PRI+INV:0.45::14'CUX+2:EUR:9'PAC+1+2:1+565:67:VBN'MEA+AAE++1:50'"
                "CCI+++S20:161:VBN'CAV+7:161:VBN'CCI+++S05:161:VBN'CAV+A:161:VBN'"
                "NAD+BY+" + kBuyerEan + ":160:9'RFF+ON:PO-" + QByteArray::number(number) +
                "'CTA+IC+:Piet Jansen'COM+0297123456:TE'NAD+SE+" + kCompanyEan + ":160:9'DTM+2:20260312:102'";
        segments += 18;
    }
    return text + "UNS+S'UNT+" + QByteArray::number(segments) + "+1'UNZ+1+I" + QByteArray::number(number) + "'";
}

// Day statement `number` (delivery note 100000 + number) with `batches`
// batches, two known buyers in each.
QByteArray Statement(int number, int batches)
{
    const QByteArray note = QByteArray::number(100000 + number);
    QByteArray text = "UNB+UNOA:2+02+" + QByteArray(kCompanyEan) + ":14+260310:1130+C" + note +
                      "'UNH+M" + note + "+PRICAT:24:1:VBN:DAGSTA'BGM+9+X+9'DTM+137:202603101125:203'";
    int parent = 0;
    for (int batch = 0; batch < batches; ++batch) {
        text += "PGI+1+" + QByteArray(1, char('A' + batch)) + ":::" + note +
                "'NAD+AV+02::160'NAD+MF+4711::164'DTM+35:202603100830:203'"
                "LOC+16+3'CTA+MC+12'PAT+1+A:150'PIA+5+12345:161'PRI+AAD:0.35'"
                "PAC+10+:2+575::172'MEA+AAE+X+1:50'PAC+2+:3+003::146'MEA+AAE+X+4:5'"
                "RFF+ACL:123456'RFF+IRN:I1'IMD+B+S20+040'IMD+B+S98+A1'IMD+B+K02+KK'"
                "FTX+AAO++X1+Veilinginfo:regel twee'";
        for (const char *buyer : {"301", "302"}) {
            ++parent;
            text += "LIN+" + QByteArray::number(parent) + "+ACT++1:" + QByteArray::number(parent) +
                    "+7'DTM+7:084500:402'PRI+INV:0.40'QTY+66:10'NAD+BY+" + buyer + "::160++Koper " + buyer + "'";
        }
    }
    return text + "UNT+40+M" + note + "'UNZ+1+C" + note + "'";
}

int RecordCount(const QString &name)
{
    int count = 0;
    auto table = plonix::testing::OpenDataTable(name);
    for (table->First(); !table->Eof(); table->Next()) {
        if (!table->GetFieldText(1).trimmed().isEmpty())
            ++count;
    }
    return count;
}

struct Run {
    double ms = -1;
    // The processor time of the process meanwhile (user and system), which a
    // busy machine changes less than the time on the clock.
    double cpuMs = -1;
    QString failure;
};

double ProcessorMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Workload {
    const char *name;
    double bar;
    int files;
    std::function<QByteArray(int)> file;
    // Table and records the pass must have booked.
    std::vector<std::pair<QString, int>> booked;
};

// One unattended pass over the workload's files on a data directory of its
// own below `root`.
Run RunPass(const QString &templateData, const QString &root, const Workload &work)
{
    Run run;
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    const QString receive = root + QStringLiteral("/Edi/In/");
    QDir().mkpath(data);
    QDir().mkpath(receive);
    QDir().mkpath(root + QStringLiteral("/Edi/Uit/Verwerkt"));
    const QString copyFailure = plonix::testing::CopyDataFiles(templateData, data);
    if (!copyFailure.isEmpty()) {
        run.failure = QStringLiteral("tabel %1 niet gekopieerd").arg(copyFailure);
        return run;
    }
    DataDirectory = data;
    CurrentCompanyNumber = QStringLiteral("001");
    qputenv("PLONIX_LOCK_DIR", QFile::encodeName(root + QStringLiteral("/locks")));
    SetProgramLogFilePath(root + QStringLiteral("/pass.log"));
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    if (!ok) {
        run.failure = QStringLiteral("het woordenboek opent niet");
        return run;
    }
    using plonix::testing::AddDataRecord;
    AddDataRecord(QStringLiteral("INSTEL"), {});
    AddDataRecord(QStringLiteral("PAKKET"), {});
    AddDataRecord(QStringLiteral("BEDRF"), {{1, QStringLiteral("001")},
                                            {2, QStringLiteral("Kwekerij De Test")},
                                            {17, root + QStringLiteral("/Edi/Uit/")},
                                            {22, receive},
                                            {30, QString::fromLatin1(kCompanyEan)},
                                            {105, QString(105, QLatin1Char('N'))}});
    AddDataRecord(QStringLiteral("RELATIE"), {{1, QStringLiteral("    10")},
                                              {3, QStringLiteral("Bloemenhandel Jansen")},
                                              {20, QStringLiteral("   301")},
                                              {22, QString::fromLatin1(kBuyerEan)},
                                              {38, QStringLiteral("V")}});
    AddDataRecord(QStringLiteral("RELATIE"), {{1, QStringLiteral("    11")},
                                              {3, QStringLiteral("Koper 302")},
                                              {20, QStringLiteral("   302")}});
    AddDataRecord(QStringLiteral("PROD"), {{1, QStringLiteral("    100")}, {2, QStringLiteral("   123")},
                                           {3, QStringLiteral("Roos Avalanche")}, {8, QStringLiteral("050")},
                                           {9, QStringLiteral("B")}, {16, QStringLiteral("S20")},
                                           {17, QStringLiteral("S05")}, {32, QStringLiteral("REG1")},
                                           {126, QStringLiteral("A100")}});
    AddDataRecord(QStringLiteral("PRODBEL"), {{1, QStringLiteral("    100")}, {2, QStringLiteral("565")},
                                              {3, QStringLiteral("007")}, {4, QStringLiteral("  A")},
                                              {6, QStringLiteral("   50")}, {8, QStringLiteral("   4")},
                                              {10, QStringLiteral("   3")}});
    AddDataRecord(QStringLiteral("VBNSCD"), {{1, QStringLiteral(" 12345")}, {2, QStringLiteral("S20")},
                                             {4, QStringLiteral(" 1")}});
    for (int i = 0; i < work.files; ++i) {
        if (!WriteFile(receive + QStringLiteral("m%1.edi").arg(i, 6, 10, QLatin1Char('0')), work.file(i))) {
            run.failure = QStringLiteral("berichten niet geschreven");
            return run;
        }
    }

    QElapsedTimer clock;
    const double cpuBefore = ProcessorMs();
    clock.start();
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.cpuMs = ProcessorMs() - cpuBefore;

    const int left = FileCount(receive) + FileCount(receive + QStringLiteral("Checking"));
    const int done = FileCount(receive + QStringLiteral("Verwerkt"));
    QStringList wrong;
    if (left != 0 || done != work.files)
        wrong << QStringLiteral("%1 bestanden blijven liggen, %2 van %3 in Verwerkt").arg(left).arg(done).arg(work.files);
    for (const auto &[table, expected] : work.booked) {
        const int count = RecordCount(table);
        if (count != expected)
            wrong << QStringLiteral("%1: %2 van %3 records").arg(table).arg(count).arg(expected);
    }
    run.failure = wrong.join(QStringLiteral("; "));
    TheDictionaryTable.reset();
    SetProgramLogFilePath(QString());
    DataDirectory.clear();
    return run;
}

// The floor: each file read whole, split into its segments at every
// terminator that is not released, and moved into another folder.
Run RunFloor(const QString &root, const Workload &work)
{
    Run run;
    const QString from = root + QStringLiteral("/a/");
    const QString to = root + QStringLiteral("/b/");
    QDir().mkpath(from);
    QDir().mkpath(to);
    QStringList names;
    for (int i = 0; i < work.files; ++i) {
        names << QStringLiteral("m%1.edi").arg(i, 6, 10, QLatin1Char('0'));
        if (!WriteFile(from + names.last(), work.file(i))) {
            run.failure = QStringLiteral("bestanden niet geschreven");
            return run;
        }
    }
    qint64 segments = 0;
    QElapsedTimer clock;
    const double cpuBefore = ProcessorMs();
    clock.start();
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        QFile file(from + name);
        if (!file.open(QIODevice::ReadOnly))
            break;
        const QByteArray bytes = file.readAll();
        file.close();
        std::vector<QByteArray> parts;
        qsizetype begin = 0;
        bool released = false;
        for (qsizetype k = 0; k < bytes.size(); ++k) {
            const char c = bytes[k];
            if (!released && c == '?') {
                released = true;
                continue;
            }
            if (!released && c == '\'') {
                parts.push_back(bytes.mid(begin, k - begin));
                begin = k + 1;
            }
            released = false;
        }
        segments += qint64(parts.size());
        if (!QFile::rename(from + name, to + name))
            break;
    }
    run.ms = double(clock.nsecsElapsed()) / 1e6;
    run.cpuMs = ProcessorMs() - cpuBefore;
    if (FileCount(to) != work.files || segments == 0)
        run.failure = QStringLiteral("%1 van %2 bestanden verplaatst").arg(FileCount(to)).arg(work.files);
    return run;
}

long PeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    // A short name: the company record keeps its folders in 80 characters,
    // and the deepest one a pass writes there is <root>/p/Edi/Uit/.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    const QString root = options.dir.isEmpty() ? temporary.path() : options.dir;
    if (!pass_bench::PrepareRunFolder(root, root + QStringLiteral("/p/Edi/Uit/")))
        return 1;
    TInteractionScope<TScriptedInteraction> interaction;
    QString templateData;
    if (!pass_bench::InstallPass(root, QStringLiteral("t"), &templateData))
        return 1;
    InstallFlorecomProductLookups();

    const int lines = options.lines;
    const int batches = options.batches;
    const Workload workloads[] = {
        {"FlorEcom-orders", kOrderBar, options.orders, [lines](int i) { return Order(i + 1, lines); },
         {{QStringLiteral("FEORD"), options.orders}, {QStringLiteral("FEORDR"), options.orders * lines}}},
        {"dagafschriften", kStatementBar, options.statements, [batches](int i) { return Statement(i + 1, batches); },
         {{QStringLiteral("DAGPTY"), options.statements * batches},
          {QStringLiteral("DAGBUY"), options.statements * batches * 2}}},
    };
    bool held = true;
    for (const Workload &work : workloads) {
        std::vector<double> pass;
        std::vector<double> floor;
        std::vector<double> ratios;
        bool correct = true;
        for (int repeat = 0; repeat < options.repeats && correct; ++repeat) {
            const QString folder = root + QStringLiteral("/p");
            const Run passRun = RunPass(templateData, folder, work);
            QDir(folder).removeRecursively();
            const QString floorFolder = root + QStringLiteral("/f");
            const Run floorRun = RunFloor(floorFolder, work);
            QDir(floorFolder).removeRecursively();
            std::printf("%s, %d files: pass %10.1f ms%s, floor %8.1f ms%s (processor: pass %.1f ms, floor %.1f ms)\n",
                        work.name, work.files, passRun.ms, passRun.failure.isEmpty() ? "" : "  WRONG", floorRun.ms,
                        floorRun.failure.isEmpty() ? "" : "  WRONG", passRun.cpuMs, floorRun.cpuMs);
            for (const QString &text : {passRun.failure, floorRun.failure}) {
                if (!text.isEmpty()) {
                    std::printf("  %s\n", qPrintable(text));
                    correct = false;
                }
            }
            pass.push_back(passRun.ms);
            floor.push_back(floorRun.ms);
            ratios.push_back(passRun.ms / std::max(floorRun.ms, 0.001));
            std::fflush(stdout);
        }
        if (!correct) {
            held = false;
            continue;
        }
        const double passMs = Median(pass);
        const double floorMs = Median(floor);
        const double ratio = Median(ratios);
        const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
        const bool within = ratio <= work.bar;
        std::printf("%-16s pass %10.1f ms, floor loop %8.1f ms (medians): %7.2fx, median of %d pairs %.2f-%.2f  "
                    "(bar: at most %.0fx)%s\n",
                    work.name, passMs, floorMs, ratio, int(ratios.size()), *least, *most, work.bar,
                    within ? "" : (options.smoke ? "  FAIL (smoke run: not counted)" : "  FAIL"));
        held = held && (within || options.smoke);
        std::fflush(stdout);
    }
    SetEdiClock({});
    TheMessageLogger.reset();
    std::printf("peak memory: %ld KiB\n", PeakKiB());
    return held ? 0 : 1;
}
