// Moving the focus in the sales check window's linked-sent list costs the
// same whatever the size of CONTROLE: each move loads the received records
// linked to the focused sent record (the list the window shows beside it),
// found on the link index. The same moves run over a CONTROLE of N records
// and one of M records (half sent letters, half received batches, each
// received batch linked to a sent letter, over four weeks); the run prints
// the median time of a move and the ratio large/small, which should stay
// within 2 for N = 100 M.
//
//   sales_check_focus_bench [--records N] [--small M] [--moves K] [--repeats R] [--smoke]
//
// --smoke runs it small and checks only that every move found its linked
// records, as CTest does; timings taken while other programs build are
// noisy, so the ratio is printed, never judged there. The data directories
// are made from the default dictionary in a folder of the run's own; the
// records are written with the dBASE engine directly (the indexes built
// afterwards).

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "offers/sales_check_window_rules.h"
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

// Received batches per sent letter.
constexpr int kLinksPerLetter = 1;

struct Options {
    int records = 100000;
    int small = 1000;
    int moves = 200;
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
        if (name == QLatin1String("--records"))
            options.records = std::max(4, value);
        else if (name == QLatin1String("--small"))
            options.small = std::max(4, value);
        else if (name == QLatin1String("--moves"))
            options.moves = std::max(1, value);
        else if (name == QLatin1String("--repeats"))
            options.repeats = std::max(1, value);
    }
    return options;
}

// n records: sent letters 1 .. n/2 and as many received batches, batch k
// linked to letter k, spread over February 2026 in a shuffled order.
void WriteRecords(const QString &directory, int n)
{
    TBulk control(directory + QStringLiteral("CONTROLE.DBF"));
    const int id = control.Column("CTRID"), link = control.Column("CTRGID"), kind = control.Column("CTRVO"),
              centre = control.Column("CTRVCTR"), date = control.Column("CTRDATUM"), ymd = control.Column("CTRIDT"),
              letter = control.Column("CTRBRFNR"), sequence = control.Column("CTRBRFVNR"),
              packages = control.Column("CTRATF"), perPackage = control.Column("CTRIPF"),
              pieces = control.Column("CTRAS"), price = control.Column("CTRPPS"),
              turnover = control.Column("CTROMZET"), differs = control.Column("CTRVERSCH");
    const int letters = n / (1 + kLinksPerLetter);
    const std::uint64_t step = 7919;
    int next = letters + 1;
    for (int i = 0; i < letters; ++i) {
        const int k = int((std::uint64_t(i) * step) % std::uint64_t(letters));
        const QDate day = QDate(2026, 2, 1).addDays(k % 28);
        auto put = [&](int number, const QString &linkText, const char *what) {
            control.table->Append();
            control.table->SetString(id, Right(number, 8));
            control.table->SetString(link, linkText);
            control.table->SetString(kind, QString::fromLatin1(what));
            control.table->SetString(centre, QStringLiteral("FH    N"));
            control.table->SetString(date, day.toString(QStringLiteral("dd-MM-yy")));
            control.table->SetString(ymd, day.toString(QStringLiteral("yyyyMMdd")));
            control.table->SetString(letter, QString::number(100000 + k));
            control.table->SetString(sequence, Right(1, 2));
            control.table->SetString(packages, Right(10, 8));
            control.table->SetString(perPackage, Right(50, 8));
            control.table->SetString(pieces, Right(500, 10));
            control.table->SetString(price, QStringLiteral("     0.400"));
            control.table->SetString(turnover, QStringLiteral("      200.00"));
            control.table->SetString(differs, QStringLiteral("N"));
            control.table->Post();
        };
        put(k + 1, Right(0, 8), "V");
        for (int r = 0; r < kLinksPerLetter; ++r)
            put(next++, Right(k + 1, 8), "O");
    }
}

struct Directory {
    QString path;
    int records = 0;
    std::unique_ptr<TDbList> tables;
};

bool OpenTables(Directory &directory)
{
    DataDirectory = directory.path;
    directory.tables = std::make_unique<TDbList>();
    return OpenDbfTbls(nullptr, {TTableSpec(TableIdCONTROLE)}, false, *directory.tables);
}

// K focus moves over sent letters spread through the table; the median
// milliseconds of one move, or -1 when a move missed its linked records.
double Moves(Directory &directory, int moves)
{
    TDbfTb &control = *directory.tables->GetTable(TableIdCONTROLE);
    const int letters = directory.records / (1 + kLinksPerLetter);
    TSalesCheckFilter filter;
    filter.from = QDate(2026, 2, 2);
    filter.to = QDate(2026, 2, 8);
    std::vector<double> times;
    for (int m = 0; m < moves; ++m) {
        const int sent = 1 + int((std::uint64_t(m) * 104729u) % std::uint64_t(letters));
        QElapsedTimer clock;
        clock.start();
        const std::vector<TSalesCheckRow> rows = LoadSalesCheckList(control, filter, true, false, sent);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Letters of the 1st of February stand before the period's start:
        // nothing to show beside them.
        const int expected = (sent - 1) % 28 == 0 ? 0 : kLinksPerLetter;
        if (int(rows.size()) != expected)
            return -1;
        for (const TSalesCheckRow &row : rows) {
            if (row[sales_check_columns::kLink].toInt() != sent)
                return -1;
        }
        times.push_back(ms);
    }
    return Median(times);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options = ParseOptions(app.arguments());
    if (options.smoke) {
        options.records = std::min(options.records, 2000);
        options.small = std::min(options.small, 100);
        options.moves = std::min(options.moves, 20);
        options.repeats = 1;
    }
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/sales_check_focus_bench-XXXXXX"));
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the run's folder: %s\n", qPrintable(run.errorString()));
        return 1;
    }
    TInteractionScope<TScriptedInteraction> interaction;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    UnitGlobsInitialization();
    RegisterApplicationTables();

    Directory big{run.path() + QStringLiteral("/groot/Data/"), options.records, nullptr};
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
        WriteRecords(d->path, d->records);
    }
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, big.path, TableIdDBFS, ok);
    if (!ok || !OpenTables(big) || !OpenTables(small)) {
        std::fprintf(stderr, "the tables did not open\n");
        return 1;
    }
    std::printf("CONTROLE records written: %d and %d in %.0f ms\n", options.records, options.small,
                double(build.elapsed()));
    std::vector<double> smallTimes;
    std::vector<double> bigTimes;
    for (int r = 0; r < options.repeats; ++r) {
        smallTimes.push_back(Moves(small, options.moves));
        bigTimes.push_back(Moves(big, options.moves));
        if (smallTimes.back() < 0 || bigTimes.back() < 0) {
            std::fprintf(stderr, "a focus move did not find the records linked to its letter\n");
            return 1;
        }
    }
    const double smallMs = Median(smallTimes);
    const double bigMs = Median(bigTimes);
    const double ratio = smallMs > 0 ? bigMs / smallMs : 0.0;
    std::printf("linked received records of the focused sent letter, one move (median of %d x %d moves)\n",
                options.repeats, options.moves);
    std::printf("  %8d records: %8.3f ms\n", options.small, smallMs);
    std::printf("  %8d records: %8.3f ms\n", options.records, bigMs);
    std::printf("  ratio large/small: %.2f for %.0f times the records (goal: within 2)\n", ratio,
                double(options.records) / double(options.small));
    big.tables.reset();
    small.tables.reset();
    TheDictionaryTable.reset();
    TheMessageLogger.reset();
    return 0;
}
