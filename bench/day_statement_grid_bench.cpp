// The day-statement correction grid opens in time proportional to what it
// shows: the same selection (a month, every batch of the company with its
// buyers) runs over a DAGPTY of N batches and one of M batches, each batch
// with three buyers in DAGBUY; the run prints the median times and the
// ratio large/small, which should stay within 12 for N = 10 M (the walk is
// linear; the ordering by letter adds its log factor).
//
//   day_statement_grid_bench [--batches N] [--small M] [--repeats R] [--smoke]
//
// --smoke runs it small and checks only that every batch and sale came, as
// CTest does; timings taken while other programs build are noisy, so the
// ratio is printed, never judged there. The data directories are made from
// the default dictionary in a folder of the run's own; the records are
// written with the dBASE engine directly (the indexes built afterwards).

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "offers/day_statement_grid.h"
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

constexpr int kBuyersPerBatch = 3;

struct Options {
    int batches = 10000;
    int small = 1000;
    int repeats = 5;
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
            options.batches = std::clamp(value, 1, kDayStatementGridLimit);
        else if (name == QLatin1String("--small"))
            options.small = std::max(1, value);
        else if (name == QLatin1String("--repeats"))
            options.repeats = std::max(1, value);
    }
    return options;
}

// n batches of company 001 over March 2026, letters in a shuffled order,
// each with three buyers.
void WriteBatches(const QString &directory, int n)
{
    TBulk lots(directory + QStringLiteral("DAGPTY.DBF"));
    TBulk sales(directory + QStringLiteral("DAGBUY.DBF"));
    const int number = lots.Column("DPNR"), letter = lots.Column("DPPTY"), sequence = lots.Column("DPPTYR"),
              auction = lots.Column("DPVCCD"), date = lots.Column("DPILDT"), location = lots.Column("DPVLOC"),
              company = lots.Column("DPBDR");
    const int batch = sales.Column("DBDPNR"), relation = sales.Column("DBRLNR"), price = sales.Column("DBPRSPS"),
              packages = sales.Column("DBAANTEH"), perPackage = sales.Column("DBAANTPEH"),
              buyerCompany = sales.Column("DBBDR"), reference = sales.Column("DBEDIREF"),
              referenceSequence = sales.Column("DBEDIREFVN");
    const std::uint64_t step = 7919;
    for (int i = 0; i < n; ++i) {
        const int k = int((std::uint64_t(i) * step) % std::uint64_t(n));
        const QString ymd = QDate(2026, 3, 1).addDays(k % 28).toString(QStringLiteral("yyyyMMdd"));
        const QString lot = ymd + Right(k + 1, 6);
        lots.table->Append();
        lots.table->SetString(number, lot);
        lots.table->SetString(letter, QString::number(100000 + k));
        lots.table->SetString(sequence, Right(1, 2));
        lots.table->SetString(auction, QStringLiteral("FH    "));
        lots.table->SetString(date, ymd);
        lots.table->SetString(location, QStringLiteral("N"));
        lots.table->SetString(company, QStringLiteral("001"));
        lots.table->Post();
        for (int b = 1; b <= kBuyersPerBatch; ++b) {
            sales.table->Append();
            sales.table->SetString(batch, lot);
            sales.table->SetString(relation, Right(10 + b, 6));
            sales.table->SetString(price, QStringLiteral("0.40"));
            sales.table->SetString(packages, Right(b, 8));
            sales.table->SetString(perPackage, Right(50, 8));
            sales.table->SetString(buyerCompany, QStringLiteral("001"));
            sales.table->SetString(reference, ymd + QStringLiteral("M1"));
            sales.table->SetString(referenceSequence, Right(k * kBuyersPerBatch + b, 6));
            sales.table->Post();
        }
    }
}

struct Directory {
    QString path;
    int batches = 0;
    std::unique_ptr<TDbList> tables;
};

bool OpenTables(Directory &directory)
{
    DataDirectory = directory.path;
    directory.tables = std::make_unique<TDbList>();
    return OpenDbfTbls(nullptr, {TTableSpec(TableIdDAGPTY), TTableSpec(TableIdDAGBUY), TTableSpec(TableIdRELATIE)},
                       false, *directory.tables);
}

// One opening of the grid; the milliseconds, or -1 when the wrong rows came.
double OpenOnce(Directory &directory)
{
    QElapsedTimer clock;
    clock.start();
    TDayStatementGrid grid;
    const TDayStatementGridSelection selection{QStringLiteral("001"), QStringLiteral("20260301"),
                                               QStringLiteral("20260331"), QString(), QString()};
    if (!LoadDayStatementGrid(*directory.tables->GetTable(TableIdDAGPTY), *directory.tables->GetTable(TableIdDAGBUY),
                              directory.tables->GetTable(TableIdRELATIE), selection, grid))
        return -1;
    const bool right = grid.batchCount == directory.batches && !grid.broken &&
                       int(grid.rows.size()) == directory.batches * (1 + kBuyersPerBatch);
    return right ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options = ParseOptions(app.arguments());
    if (options.smoke) {
        options.batches = std::min(options.batches, 500);
        options.small = std::min(options.small, 50);
        options.repeats = 1;
    }
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/day_statement_grid_bench-XXXXXX"));
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the run's folder: %s\n", qPrintable(run.errorString()));
        return 1;
    }
    TInteractionScope<TScriptedInteraction> interaction;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    UnitGlobsInitialization();
    RegisterApplicationTables();

    Directory big{run.path() + QStringLiteral("/groot/Data/"), options.batches, nullptr};
    Directory small{run.path() + QStringLiteral("/klein/Data/"), options.small, nullptr};
    QElapsedTimer build;
    build.start();
    for (Directory *d : {&big, &small}) {
        QString failure;
        QDir().mkpath(d->path);
        if (!CreateDataDirectory(d->path, plonix::testing::SourcePath(QStringLiteral("dictionary")), &failure)) {
            std::fprintf(stderr, "data directory: %s\n", qPrintable(failure));
            return 1;
        }
        WriteBatches(d->path, d->batches);
    }
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, big.path, TableIdDBFS, ok);
    if (!ok || !OpenTables(big) || !OpenTables(small)) {
        std::fprintf(stderr, "the tables did not open\n");
        return 1;
    }
    std::printf("batches written: %d and %d (%d buyers each) in %.0f ms\n", options.batches, options.small,
                kBuyersPerBatch, double(build.elapsed()));
    if (OpenOnce(small) < 0 || OpenOnce(big) < 0) {
        std::fprintf(stderr, "the grid did not show every batch and sale\n");
        return 1;
    }
    std::vector<double> smallTimes;
    std::vector<double> bigTimes;
    for (int r = 0; r < options.repeats; ++r) {
        smallTimes.push_back(OpenOnce(small));
        bigTimes.push_back(OpenOnce(big));
        if (smallTimes.back() < 0 || bigTimes.back() < 0) {
            std::fprintf(stderr, "the grid did not show every batch and sale\n");
            return 1;
        }
    }
    const double smallMs = Median(smallTimes);
    const double bigMs = Median(bigTimes);
    const double ratio = smallMs > 0 ? bigMs / smallMs : 0.0;
    std::printf("correction grid over a month, load (median of %d)\n", options.repeats);
    std::printf("  %8d batches: %8.2f ms\n", options.small, smallMs);
    std::printf("  %8d batches: %8.2f ms\n", options.batches, bigMs);
    std::printf("  ratio large/small: %.2f for %.1f times the batches (goal: within 12 for 10)\n", ratio,
                double(options.batches) / double(options.small));
    big.tables.reset();
    small.tables.reset();
    TheDictionaryTable.reset();
    TheMessageLogger.reset();
    return 0;
}
