// The message pass grows with the number of files it reads, and no more: the
// unattended pass of the main program (the timer's pass, no windows) reads N
// received acknowledgements (APERAK) from the receive folder, each its own
// file, through the day-statement reader (which passes them on into
// "Checking") and the acknowledgement reader (which books them and moves
// them into "Verwerkt").
//
//   1. the pass over --large files against the pass over --small files: the
//      ratio of the times must stay within 12 for sizes 10,000 and 1,000
//      (linear would be 10);
//   2. --new files with --old files already in "Verwerkt" against the same
//      files with an empty "Verwerkt": the difference per new file must stay
//      within 1 ms.
//
//   message_pass_bench [--small N] [--large N] [--new N] [--old N] [--repeats R] [--smoke] [--dir DIR]
//
// Each pass runs R times (3 by default), the four in turn, and the figures
// are taken from the medians, so that one pass slowed down by other work on
// the machine does not decide them.
//
// Each figure is printed with its bar, and "FAIL" when it misses the bar; a
// figure that misses makes the run exit with 1. With --smoke (the CTest run,
// small sizes) the times are printed but never fail the run: only a pass that
// leaves a file behind or books the wrong number of messages does.
//
// Each pass runs on a data directory of its own, copied from one made from
// the default dictionary; the files are the acknowledgements the reader
// tests use, one delivery note each.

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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using pass_bench::FileCount;
using pass_bench::Median;
using pass_bench::WriteFile;

struct Options {
    int small = 1000;
    int large = 10000;
    int newFiles = 100;
    int oldFiles = 50000;
    int repeats = 3;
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
        if (name == QLatin1String("--small"))
            options.small = std::max(1, value.toInt());
        else if (name == QLatin1String("--large"))
            options.large = std::max(1, value.toInt());
        else if (name == QLatin1String("--new"))
            options.newFiles = std::max(1, value.toInt());
        else if (name == QLatin1String("--old"))
            options.oldFiles = std::max(0, value.toInt());
        else if (name == QLatin1String("--repeats"))
            options.repeats = std::max(1, value.toInt());
        else if (name == QLatin1String("--dir"))
            options.dir = value;
    }
    return options;
}

// A positive acknowledgement of delivery note `note`, letter A, from FH.
QByteArray Acknowledgement(int note)
{
    const QByteArray number = QByteArray::number(note).rightJustified(6, '0');
    return "UNB+UNOA:2+02+8712345000008:14+260310:1130+R" + number +
           "'UNH+1+APERAK:10:1:VBN:EABRSP'BGM+313+AB" + number + "+9'DTM+137:202603101125:203'RFF+ACL:" + number +
           "'ERC+000'RFF+ACL:" + number + ":A'UNT+7+1'UNZ+1+R" + number + "'";
}

struct PassRun {
    double ms = -1;
    QString failure;
};

// One unattended pass over `files` acknowledgements with `old` files already
// in "Verwerkt", on a data directory of its own below `root`.
PassRun RunPass(const QString &templateData, const QString &root, int files, int old)
{
    PassRun run;
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    const QString receive = root + QStringLiteral("/Edi/In/");
    const QString processed = receive + QStringLiteral("Verwerkt/");
    QDir().mkpath(data);
    QDir().mkpath(processed);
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
    plonix::testing::AddDataRecord(QStringLiteral("INSTEL"), {});
    plonix::testing::AddDataRecord(QStringLiteral("PAKKET"), {});
    plonix::testing::AddDataRecord(QStringLiteral("BEDRF"),
                                   {{1, QStringLiteral("001")},
                                    {2, QStringLiteral("Kwekerij De Test")},
                                    {17, root + QStringLiteral("/Edi/Uit/")},
                                    {22, receive},
                                    {105, QString(105, QLatin1Char('N'))}});
    for (int i = 0; i < old; ++i) {
        if (!WriteFile(processed + QStringLiteral("oud%1.edi").arg(i, 6, 10, QLatin1Char('0')), "x")) {
            run.failure = QStringLiteral("oude bestanden niet geschreven");
            return run;
        }
    }
    for (int i = 0; i < files; ++i) {
        if (!WriteFile(receive + QStringLiteral("aperak%1.edi").arg(i, 6, 10, QLatin1Char('0')),
                       Acknowledgement(100000 + i))) {
            run.failure = QStringLiteral("berichten niet geschreven");
            return run;
        }
    }

    QElapsedTimer clock;
    clock.start();
    {
        TEdiVerwerker processor(nullptr);
        int counter = 0;
        processor.Run(kEdiPassTimer, counter, false);
    }
    run.ms = double(clock.nsecsElapsed()) / 1e6;

    const int left = FileCount(receive) + FileCount(receive + QStringLiteral("Checking"));
    const int done = FileCount(processed);
    int booked = 0;
    {
        auto table = plonix::testing::OpenDataTable(QStringLiteral("APERAKR"));
        for (table->First(); !table->Eof(); table->Next())
            ++booked;
    }
    if (left != 0 || done != files + old || booked != files)
        run.failure = QStringLiteral("%1 bestanden blijven liggen, %2 van %3 in Verwerkt, %4 van %5 geboekt")
                          .arg(left)
                          .arg(done)
                          .arg(files + old)
                          .arg(booked)
                          .arg(files);
    TheDictionaryTable.reset();
    SetProgramLogFilePath(QString());
    DataDirectory.clear();
    return run;
}

bool Report(const char *what, double figure, double bar, const char *unit, bool smoke)
{
    const bool held = figure <= bar;
    std::printf("%-58s %9.2f%s  (bar: at most %.2f%s)%s\n", what, figure, unit, bar, unit,
                held ? "" : (smoke ? "  FAIL (smoke run: not counted)" : "  FAIL"));
    return held || smoke;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    // A short name: the company record keeps its folders in 80 characters,
    // and the deepest one a pass writes there is <root>/groot/Edi/Uit/.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    const QString root = options.dir.isEmpty() ? temporary.path() : options.dir;
    if (!pass_bench::PrepareRunFolder(root, root + QStringLiteral("/groot/Edi/Uit/")))
        return 1;
    TInteractionScope<TScriptedInteraction> interaction;
    QString templateData;
    if (!pass_bench::InstallPass(root, QStringLiteral("sjabloon"), &templateData))
        return 1;

    struct Scenario {
        const char *name;
        int files;
        int old;
        std::vector<double> ms;
    };
    Scenario scenarios[] = {
        {"klein", options.small, 0, {}},
        {"groot", options.large, 0, {}},
        {"leeg", options.newFiles, 0, {}},
        {"vol", options.newFiles, options.oldFiles, {}},
    };
    bool correct = true;
    for (int repeat = 0; repeat < options.repeats && correct; ++repeat) {
        for (Scenario &scenario : scenarios) {
            const QString folder = root + QLatin1Char('/') + QLatin1String(scenario.name);
            const PassRun run = RunPass(templateData, folder, scenario.files, scenario.old);
            QDir(folder).removeRecursively();
            std::printf("pass over %6d files, %6d in Verwerkt: %10.1f ms%s\n", scenario.files, scenario.old, run.ms,
                        run.failure.isEmpty() ? "" : "  WRONG");
            if (!run.failure.isEmpty()) {
                std::printf("  %s\n", qPrintable(run.failure));
                correct = false;
                break;
            }
            scenario.ms.push_back(run.ms);
            std::fflush(stdout);
        }
    }
    SetEdiClock({});
    TheMessageLogger.reset();
    if (!correct)
        return 1;

    const double ratio = Median(scenarios[1].ms) / Median(scenarios[0].ms);
    const double perFile = (Median(scenarios[3].ms) - Median(scenarios[2].ms)) / options.newFiles;
    // The bar of the first figure is for a tenfold size; another pair of
    // sizes is held to the same allowance over linear.
    const double growth = double(options.large) / double(options.small);
    bool held = Report(qPrintable(QStringLiteral("pass over %1 files against %2").arg(options.large).arg(options.small)),
                       ratio, 1.2 * growth, "x", options.smoke);
    held = Report(qPrintable(QStringLiteral("per new file beside %1 old ones in Verwerkt").arg(options.oldFiles)),
                  perFile, 1.0, " ms", options.smoke) &&
           held;
    return held ? 0 : 1;
}
