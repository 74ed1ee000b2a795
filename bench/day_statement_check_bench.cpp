// The check of the day statements against the orders takes time in
// proportion to the batches it checks: every open batch of a DAGPTY of N
// batches, each with its order, order line and cart, against one of M; the
// run prints the median times and the ratio large/small, which should stay
// within 12 for N = 10 M (each batch is found by its keys; nothing walks
// the whole table per batch). Each of the R large runs (at least 5) lies
// between two small ones; the ratio is the median of the R ratios of a large
// run to the mean of the two small ones beside it, so that a moment of load
// moves one pair's ratio rather than one side of the figure. One run of each
// comes first, not counted.
//
//   day_statement_check_bench [--batches N] [--small M] [--earlier E] [--new K] [--repeats R] [--passes P]
//                             [--smoke]
//
// A second figure is the check the processing pass runs after it read day
// statements: K new batches (10) beside E earlier ones still open (1,000,
// rejected: their order lines name other packaging) against K new ones on a
// fresh directory (where nothing else is open; the new batches of the passes
// before it are approved there). Both sides check new batches, whose sales
// check records are made then, so the difference is what the earlier open
// batches cost. The new batches are posted through the table layer of the
// bench's own process, as the pass writes them. The check remembers what it
// compared and follows what this program posted since, so the earlier
// batches, of which nothing changed, cost next to nothing: the bar is 1.5
// times the fresh run, the median of the pairs' ratios (each pair timed in
// turn).
//
// The ratio is printed with its bar, and "FAIL" when it misses the bar; a
// miss makes the run exit with 1. --smoke runs it small and fails only when
// not every batch was approved, as CTest does: timings taken while other
// programs build are noisy, so there the ratio is printed, never judged. The data directories are made from
// the default dictionary in a folder of the run's own; the records are
// written with the dBASE engine directly (the indexes built afterwards).
// Between two runs the batches are opened again (mark "O"), untimed.

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "offers/day_statement_check_run.h"
#include "platform/dbase/table.h"
#include "testing/build_paths.h"
#include "bench/table_bench_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace plonix::dbase;
using table_bench::Median;
using table_bench::Right;
using table_bench::TBulk;

namespace {

struct Options {
    int batches = 20000;
    int small = 2000;
    int repeats = 5;  // the pairs of the first figure: at least 5 (see PairRepeats)
    int earlier = 1000;
    int fresh = 10;
    int passes = 0;  // the pairs of the second figure: at least 9 (see PassRepeats)
    bool smoke = false;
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
        const int value = arguments[++i].toInt();
        if (name == QLatin1String("--batches"))
            options.batches = std::clamp(value, 1, 99999);
        else if (name == QLatin1String("--small"))
            options.small = std::clamp(value, 1, 99999);
        else if (name == QLatin1String("--earlier"))
            options.earlier = std::clamp(value, 1, 99999);
        else if (name == QLatin1String("--new"))
            options.fresh = std::clamp(value, 1, 9999);
        else if (name == QLatin1String("--repeats"))
            options.repeats = std::max(1, value);
        else if (name == QLatin1String("--passes"))
            options.passes = std::clamp(value, 1, 9999);
    }
    return options;
}

// What WriteBatches writes: the batches (DAGPTY) and their orders, order
// lines and carts; `first` numbers them on from earlier ones.
struct TBatchesToWrite {
    int first = 0;
    int count = 0;
    bool lots = true;
    bool orders = true;
    bool rejected = false;  // the order line's packaging is not the batch's (rejected, still paid)
    // The batches posted one by one through the table layer of this program,
    // as the pass that reads a day statement writes them, instead of in bulk
    // with the indexes built afterwards.
    bool asThePass = false;
};

// n batches of company 001 on 10 March 2026 at Naaldwijk, each the only
// batch of its delivery note, with the order line and the cart that
// delivered it: they all match.
void WriteBatches(const QString &directory, const TBatchesToWrite &what)
{
    const int n = what.count;
    std::unique_ptr<TBulk> lotTable, orderTable, lineTable, cartTable;
    std::unique_ptr<TDbfTb> passLots;
    if (what.lots && what.asThePass) {
        passLots = std::make_unique<TDbfTb>();
        passLots->SetDatabaseName(directory);
        passLots->SetTableName(QStringLiteral("DAGPTY.DBF"));
        passLots->Open();
    } else if (what.lots) {
        lotTable = std::make_unique<TBulk>(directory + QStringLiteral("DAGPTY.DBF"));
    }
    if (what.orders) {
        orderTable = std::make_unique<TBulk>(directory + QStringLiteral("ORDER.DBF"));
        lineTable = std::make_unique<TBulk>(directory + QStringLiteral("ORDREG.DBF"));
        cartTable = std::make_unique<TBulk>(directory + QStringLiteral("KARBEL.DBF"));
    }
    const std::uint64_t step = 7919;
    for (int i = 0; i < n; ++i) {
        const int k = what.first + int((std::uint64_t(i) * step) % std::uint64_t(n));
        const QString letter = QString::number(100000 + k);
        const QString number = Right(k + 1, 6);
        if (what.lots) {
            DbfTable &engine = passLots ? passLots->Engine() : *lotTable->table;
            struct {
                DbfTable &table;
                void Set(int field, const QString &text) { table.SetString(field - 1, text); }
            } lots{engine};
            engine.Append();
            lots.Set(1, QStringLiteral("20260310") + Right(k + 1, 6));
            lots.Set(2, letter);
            lots.Set(3, Right(1, 2));
            lots.Set(6, QStringLiteral("FH    "));
            lots.Set(10, Right(12345, 8));
            lots.Set(11, Right(500, 10));
            lots.Set(12, QStringLiteral("20260310"));
            lots.Set(13, Right(10, 8));
            lots.Set(15, QStringLiteral("      200.00"));
            lots.Set(17, QStringLiteral("   575"));
            lots.Set(19, QStringLiteral("J"));
            lots.Set(20, QStringLiteral("N"));
            lots.Set(26, QStringLiteral("O"));
            lots.Set(43, QStringLiteral("001"));
            lots.Set(47, Right(1, 8));
            if (passLots)
                passLots->Post();
            else
                engine.Post();
        }
        if (!what.orders)
            continue;
        TBulk &orders = *orderTable;
        TBulk &lines = *lineTable;
        TBulk &carts = *cartTable;
        orders.table->Append();
        orders.Set(1, QStringLiteral("001"));
        orders.Set(2, number);
        orders.Set(13, QStringLiteral("FH    N"));
        orders.Set(14, QStringLiteral("KLK"));
        orders.Set(22, QStringLiteral("20260310"));
        orders.Set(39, QStringLiteral("N"));
        orders.table->Post();
        lines.table->Append();
        lines.Set(1, QStringLiteral("001") + number);
        lines.Set(2, number);
        lines.Set(3, Right(1, 3));
        lines.Set(4, Right(1, 3));
        lines.Set(5, QStringLiteral("202603100800"));
        lines.Set(6, Right(12, 8));
        lines.Set(10, what.rejected ? QStringLiteral("576") : QStringLiteral("575"));
        lines.Set(11, Right(50, 4));
        lines.Set(12, Right(10, 7));
        lines.Set(13, Right(500, 6));
        lines.Set(15, QStringLiteral("  0.400"));
        lines.Set(26, QStringLiteral("P"));
        lines.Set(29, letter);
        lines.Set(56, Right(1, 2));
        lines.Set(67, QStringLiteral("TA"));
        lines.table->Post();
        carts.table->Append();
        carts.Set(1, QStringLiteral("001") + number);
        carts.Set(2, number);
        carts.Set(3, Right(1, 3));
        carts.Set(5, Right(1, 4));
        carts.Set(7, Right(10, 4));
        carts.Set(9, letter);
        carts.Set(10, Right(1, 2));
        carts.Set(11, QStringLiteral("001"));
        carts.table->Post();
    }
}

void WriteBatches(const QString &directory, int n) { WriteBatches(directory, TBatchesToWrite{0, n}); }

// Puts every batch back to open, so the next run checks them all again.
void Reopen(const QString &directory)
{
    auto lots = DbfTable::Open(directory + QStringLiteral("DAGPTY.DBF"), OpenMode::Exclusive);
    for (lots->First(); !lots->Eof(); lots->Next()) {
        lots->Edit();
        lots->SetString(25, QStringLiteral("O"));
        lots->Post();
    }
}

// The large runs of the first figure, each between two small ones.
int PairRepeats(const Options &options)
{
    return options.smoke ? 1 : std::max(options.repeats, 5);
}

// The runs of the check after a pass are short: more of them, so that their
// median holds while other programs run.
int PassRepeats(const Options &options)
{
    return options.smoke ? 1 : std::max({options.repeats, options.passes, 9});
}

// One run over a data directory; the milliseconds, or -1 when not every
// batch was approved.
double CheckOnce(const QString &directory, int batches)
{
    Reopen(directory);
    DataDirectory = directory;
    QElapsedTimer clock;
    clock.start();
    TDgAfsVbrVglkr worker(QStringLiteral("Controleren Dagafschriften"), 1);
    const TDayStatementCheckResult result = CheckDayStatementsAgainstOrders(worker, 1, QString(), QString());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (result.approved != batches) {
        std::fprintf(stderr, "%d of %d batches approved\n", result.approved, batches);
        return -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options = ParseOptions(app.arguments());
    if (options.smoke) {
        options.batches = std::min(options.batches, 200);
        options.small = std::min(options.small, 20);
        options.earlier = std::min(options.earlier, 100);
        options.repeats = 1;
    }
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/day_statement_check_bench-XXXXXX"));
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the run's folder: %s\n", qPrintable(run.errorString()));
        return 1;
    }
    TInteractionScope<table_bench::TBenchInteraction> interaction;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    CurrentCompanyNumber = QStringLiteral("001");

    const QString big = run.path() + QStringLiteral("/groot/Data/");
    const QString small = run.path() + QStringLiteral("/klein/Data/");
    QElapsedTimer build;
    build.start();
    const QString beside = run.path() + QStringLiteral("/naast/Data/");
    const QString alone = run.path() + QStringLiteral("/alleen/Data/");
    for (const auto &[path, n] : {std::pair{big, options.batches}, std::pair{small, options.small},
                                  std::pair{beside, -1}, std::pair{alone, -2}}) {
        QString failure;
        QDir().mkpath(path);
        if (!CreateDataDirectory(path, plonix::testing::SourcePath(QStringLiteral("dictionary")), &failure)) {
            std::fprintf(stderr, "data directory: %s\n", qPrintable(failure));
            return 1;
        }
        if (n >= 0) {
            WriteBatches(path, n);
        } else if (n == -2) {
            // The orders of the new batches of every pass.
            WriteBatches(path, TBatchesToWrite{0, options.fresh * PassRepeats(options), false, true});
        } else {
            // The earlier batches, rejected, and the orders of the new ones
            // (entered and sent before the auction reports them).
            WriteBatches(path, TBatchesToWrite{0, options.earlier, true, true, true});
            WriteBatches(path, TBatchesToWrite{options.earlier, options.fresh * PassRepeats(options), false, true});
        }
        // The company, so the work list finds its batches.
        auto companies = DbfTable::Open(path + QStringLiteral("BEDRF.DBF"), OpenMode::Exclusive);
        companies->Append();
        companies->SetString(0, QStringLiteral("001"));
        companies->Post();
        auto centres = DbfTable::Open(path + QStringLiteral("LOCATIE.DBF"), OpenMode::Exclusive);
        centres->Append();
        centres->SetString(0, QStringLiteral("FH    "));
        centres->SetString(1, QStringLiteral("N"));
        centres->Post();
        auto products = DbfTable::Open(path + QStringLiteral("PROD.DBF"), OpenMode::Exclusive);
        products->Append();
        products->SetString(0, Right(12, 7));
        products->SetString(1, Right(12345, 6));
        products->Post();
    }
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, big, TableIdDBFS, ok);
    if (!ok) {
        std::fprintf(stderr, "the dictionary did not open\n");
        return 1;
    }
    std::printf("batches written: %d and %d in %.0f ms\n", options.batches, options.small, double(build.elapsed()));
    std::vector<double> smallTimes;
    std::vector<double> bigTimes;
    std::vector<double> pairRatios;  // of each large run to the small ones beside it
    try {
        // One run of each first, not counted: the first check in a process
        // grows its heap and fills the engine's caches page by page, and took
        // half as long again as the later ones (10.9 s against 6.4-7.8 s for
        // 20,000 batches), which a median of three then rested on.
        if (CheckOnce(small, options.small) < 0 || CheckOnce(big, options.batches) < 0)
            return 1;
        // Each large run between two small ones: a small run takes a tenth of
        // the time, so a moment of the machine's own (another guest on the
        // host) moves its median most; twice the samples of it hold it.
        for (int r = 0; r < PairRepeats(options); ++r) {
            smallTimes.push_back(CheckOnce(small, options.small));
            bigTimes.push_back(CheckOnce(big, options.batches));
            smallTimes.push_back(CheckOnce(small, options.small));
            if (smallTimes.back() < 0 || smallTimes[smallTimes.size() - 2] < 0 || bigTimes.back() < 0)
                return 1;
            const double beside = (smallTimes.back() + smallTimes[smallTimes.size() - 2]) / 2;
            pairRatios.push_back(beside > 0 ? bigTimes.back() / beside : 0.0);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the check failed: %s\n", error.what());
        return 1;
    }
    const double smallMs = Median(smallTimes);
    const double bigMs = Median(bigTimes);
    const double ratio = Median(pairRatios);
    std::printf("check of every open batch (median of %d, of the small %d)\n", int(bigTimes.size()),
                int(smallTimes.size()));
    std::printf("  %8d batches: %10.2f ms\n", options.small, smallMs);
    std::printf("  %8d batches: %10.2f ms\n", options.batches, bigMs);
    // The bar allows 1.2 times linear growth: 12 for ten times the batches.
    const double growth = double(options.batches) / double(options.small);
    const double bar = 1.2 * growth;
    const bool held = ratio <= bar;
    std::printf("  the pairs' ratios:");
    for (const double pair : pairRatios)
        std::printf(" %.2f", pair);
    std::printf("\n");
    std::printf("  ratio large/small: %.2f, median of the pairs', for %.1f times the batches (bar: at most %.2f)%s\n",
                ratio, growth, bar,
                held ? "" : (options.smoke ? "  FAIL (smoke run: not counted)" : "  FAIL"));

    // The check after a pass: new batches beside earlier open ones.
    std::vector<double> aloneTimes;
    std::vector<double> besideTimes;
    try {
        DataDirectory = beside;
        {
            // The pass before: it compared the earlier batches (and rejected them).
            TDgAfsVbrVglkr worker(QStringLiteral("Controleren Dagafschriften"), 1);
            const TDayStatementCheckResult first = CheckDayStatementsAgainstOrders(
                worker, 1, QString(), QString(), &DayStatementCheckMemoryOf(beside));
            if (first.approved != 0 || first.batches != options.earlier) {
                std::fprintf(stderr, "earlier batches: %d of %d approved\n", first.approved, first.batches);
                return 1;
            }
        }
        for (int r = 0; r < PassRepeats(options); ++r) {
            // A fresh directory: nothing open but the new batches (those of
            // the passes before are approved), and nothing remembered.
            WriteBatches(alone, TBatchesToWrite{r * options.fresh, options.fresh, true, false, false, true});
            DataDirectory = alone;
            TDayStatementCheckMemory nothingYet;
            QElapsedTimer clock;
            clock.start();
            {
                TDgAfsVbrVglkr worker(QStringLiteral("Controleren Dagafschriften"), 1);
                const TDayStatementCheckResult result =
                    CheckDayStatementsAgainstOrders(worker, 1, QString(), QString(), &nothingYet);
                aloneTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
                if (result.approved != options.fresh) {
                    std::fprintf(stderr, "fresh directory: %d of %d approved\n", result.approved, options.fresh);
                    return 1;
                }
            }
            // The same number of new batches beside the earlier ones.
            WriteBatches(beside,
                         TBatchesToWrite{options.earlier + r * options.fresh, options.fresh, true, false, false, true});
            DataDirectory = beside;
            clock.restart();
            TDgAfsVbrVglkr worker(QStringLiteral("Controleren Dagafschriften"), 1);
            const TDayStatementCheckResult result = CheckDayStatementsAgainstOrders(
                worker, 1, QString(), QString(), &DayStatementCheckMemoryOf(beside));
            besideTimes.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (result.approved != options.fresh || result.compared != options.fresh ||
                result.batches != options.earlier + options.fresh) {
                std::fprintf(stderr, "beside the earlier batches: %d approved, %d compared of %d\n", result.approved,
                             result.compared, result.batches);
                return 1;
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the check failed: %s\n", error.what());
        return 1;
    }
    const double aloneMs = Median(aloneTimes);
    const double besideMs = Median(besideTimes);
    std::vector<double> passRatios;
    for (std::size_t r = 0; r < aloneTimes.size() && r < besideTimes.size(); ++r)
        passRatios.push_back(aloneTimes[r] > 0 ? besideTimes[r] / aloneTimes[r] : 0.0);
    const double passRatio = Median(passRatios);
    constexpr double kPassBar = 1.5;
    const bool passHeld = passRatio <= kPassBar;
    std::printf("check after a pass (median of %d)\n", PassRepeats(options));
    std::printf("  %5d new batches on a fresh directory:          %10.2f ms\n", options.fresh, aloneMs);
    std::printf("  %5d new batches beside %6d earlier open ones: %10.2f ms\n", options.fresh, options.earlier,
                besideMs);
    std::printf("  ratio beside/fresh: %.2f, median of the pairs' (bar: at most %.2f)%s\n", passRatio, kPassBar,
                passHeld ? "" : (options.smoke ? "  FAIL (smoke run: not counted)" : "  FAIL"));
    TheDictionaryTable.reset();
    TheMessageLogger.reset();
    return (held && passHeld) || options.smoke ? 0 : 1;
}
