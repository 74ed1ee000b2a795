// The take-over of the auction transactions grows linearly with the export:
// the read sets are searched through their key indexes, never walked. The
// same conversion (ImportTransactions: tpty.txt and trns.txt read, the day
// statements written) runs on an export of N parties and on one of M
// parties, three transactions each, each into a new data directory. Both
// sizes are timed in turn, R pairs (5 by default, at least 5 outside the
// smoke run); the run prints each pair's times and ratio large/small and
// holds the median of the ratios below 1.2 × N / M (12 for the default
// 100,000 against 10,000).
//
//   takeover_bench [--parties N] [--small M] [--repeats R] [--dir DIR] [--smoke]
//
// Each data directory lies in <run>/<groot|klein>/Bedrijf/Data/, so the
// take-over's folders (Conversie, Edi, Import, ...) land in the run's own
// folder (in DIR with --dir, else in the system temporary folder) and go
// with it at the end.

#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "takeover/order_assist_module.h"
#include "takeover/transactions_takeover.h"
#include "platform/dbase/table.h"
#include "testing/build_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options {
    int parties = 100000;
    int small = 10000;
    int repeats = 0; // 5, or 1 in the smoke run
    QString dir;
    bool smoke = false; // CTest's run: the ratio is printed, not enforced
};

Options ParseOptions(const QStringList &arguments)
{
    Options options;
    options.smoke = arguments.contains(QStringLiteral("--smoke"));
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString &name = arguments[i];
        if (!name.startsWith(QLatin1String("--")) || name == QLatin1String("--smoke")) {
            continue;
        }
        ++i;
        if (name == QLatin1String("--parties")) {
            options.parties = std::max(10, arguments[i].toInt());
        } else if (name == QLatin1String("--small")) {
            options.small = std::max(10, arguments[i].toInt());
        } else if (name == QLatin1String("--repeats")) {
            options.repeats = arguments[i].toInt();
        } else if (name == QLatin1String("--dir")) {
            options.dir = arguments[i];
        }
    }
    // One pair is no median: a timed run takes at least five.
    if (options.repeats <= 0) {
        options.repeats = options.smoke ? 1 : 5;
    }
    options.repeats = std::max(options.smoke ? 1 : 5, options.repeats);
    return options;
}

QString Items(int count, std::initializer_list<std::pair<int, QString>> items)
{
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        parts << QString();
    }
    for (const auto &[position, value] : items) {
        parts[position - 1] = value;
    }
    return parts.join(QLatin1Char(','));
}

// The export of n day-statement parties (delivery notes of one line each,
// spread over the days of a year) with three transactions each, in
// Windows-1252 with CR LF line ends and a title line, as the exporter writes
// it.
bool WriteExport(const QString &folder, int n)
{
    QDir().mkpath(folder);
    QFile parties(folder + QStringLiteral("tpty.txt"));
    QFile transactions(folder + QStringLiteral("trns.txt"));
    if (!parties.open(QIODevice::WriteOnly) || !transactions.open(QIODevice::WriteOnly)) {
        return false;
    }
    parties.write("titels\r\n");
    transactions.write("titels\r\n");
    for (int p = 1; p <= n; ++p) {
        const int week = p % 52 + 1;
        const int day = p % 5 + 1;
        const QString date = QStringLiteral("2024%1%2").arg(week, 2, 10, QLatin1Char('0')).arg(day);
        const QString line = Items(58,
            { { 19, QStringLiteral("1") }, { 20, QStringLiteral("10") }, { 22, QStringLiteral("1015") },
                { 25, QString::number(p) }, { 45, QStringLiteral("1234") }, { 51, QStringLiteral("1") },
                { 52, QString::number(100000 + p) }, { 53, date }, { 55, QString::number(p) }, { 56, date },
                { 57, QStringLiteral("4321") }, { 58, QStringLiteral("2") } });
        parties.write(line.toLatin1() + "\r\n");
        for (int t = 1; t <= 3; ++t) {
            const QString trns = Items(8,
                { { 1, QString::number(t) }, { 2, QStringLiteral("12.50") }, { 3, QString::number(500 + t) },
                    { 4, QStringLiteral("5") }, { 7, QString::number(t - 1) }, { 8, QString::number(p) } });
            transactions.write(trns.toLatin1() + "\r\n");
        }
    }
    // The other three files of the transactions, with their titles only.
    for (const char *name : { "tpts.txt", "tptk.txt", "tptt.txt" }) {
        QFile file(folder + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.write("titels\r\n");
    }
    return true;
}

// One conversion on a new data directory; the milliseconds, -1 on failure.
double ConvertOnce(const QString &root, int n)
{
    const QString data = root + QStringLiteral("/Bedrijf/Data/");
    QString failure;
    QDir().mkpath(data);
    if (!CreateDataDirectory(data, plonix::testing::SourcePath(QStringLiteral("dictionary")), &failure)) {
        std::fprintf(stderr, "data directory: %s\n", qPrintable(failure));
        return -1;
    }
    if (!WriteExport(root + QStringLiteral("/Conversie/"), n)) {
        std::fprintf(stderr, "the export files could not be written\n");
        return -1;
    }
    DataDirectory = data;
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, data, TableIdDBFS, ok);
    if (!ok) {
        std::fprintf(stderr, "the dictionary did not open\n");
        return -1;
    }
    SetProgramLogFilePath(root + QStringLiteral("/takeover.log"));
    QElapsedTimer clock;
    clock.start();
    int errors = 0;
    try {
        TdmOrderAssist module;
        errors = ImportTransactions(module);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the conversion failed: %s\n", error.what());
        return -1;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    TheDictionaryTable.reset();
    if (errors != 0) {
        std::fprintf(stderr, "%d records were not stored\n", errors);
        return -1;
    }
    return ms;
}

// The scripted service keeps every item it was shown, progress steps too:
// five a party, so the large run would also time a list of half a million
// items growing in memory (some 120 MB at 100,000 parties), which the
// program's own progress bar never holds. The bench's service answers as the
// scripted one does but keeps no progress steps.
class TBenchInteraction : public TScriptedInteraction {
protected:
    void OnProgressStep(qint64, qint64, const QString &) override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    if (!options.dir.isEmpty() && !QDir().mkpath(options.dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(options.dir));
        return 1;
    }
    QTemporaryDir run(options.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/takeover_bench-XXXXXX")
                                            : options.dir + QStringLiteral("/takeover_bench-XXXXXX"));
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the run's folder: %s\n", qPrintable(run.errorString()));
        return 1;
    }
    TInteractionScope<TBenchInteraction> interaction;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    CurrentCompanyNumber = QStringLiteral("001");

    const double goal = 1.2 * double(options.parties) / double(options.small);
    std::printf("transactions take-over, three transactions a party, %d against %d parties\n", options.parties,
                options.small);
    std::vector<double> ratios;
    for (int pair = 0; pair < options.repeats; ++pair) {
        // Each pair on data directories of its own, gone before the next.
        const QString folder = run.path() + QStringLiteral("/%1").arg(pair);
        const double smallMs = ConvertOnce(folder + QStringLiteral("/klein"), options.small);
        const double bigMs = smallMs < 0 ? -1 : ConvertOnce(folder + QStringLiteral("/groot"), options.parties);
        SetProgramLogFilePath(QString());
        QDir(folder).removeRecursively();
        if (smallMs < 0 || bigMs < 0) {
            TheMessageLogger.reset();
            return 1;
        }
        ratios.push_back(bigMs / std::max(smallMs, 0.001));
        std::printf("  pair %d: %10.0f ms against %10.0f ms: %.2f\n", pair + 1, bigMs, smallMs, ratios.back());
        std::fflush(stdout);
    }
    TheMessageLogger.reset();
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double ratio = sorted[sorted.size() / 2];
    const bool held = ratio < goal;
    std::printf("  ratio large/small: %.2f, median of %d pairs %.2f-%.2f (goal: below %.1f)%s\n", ratio,
                int(sorted.size()), sorted.front(), sorted.back(), goal,
                held ? "" : (options.smoke ? "  FAIL (smoke run: not counted)" : "  FAIL"));
    return options.smoke || held ? 0 : 2;
}
