// The sales statistics pivot grows with its rows and no faster: the pivot
// model over N statistics rows (500 products, 200 buyers, every day of a
// year of 53 weeks) against one over M rows, in the statistics window's
// first layout (months and weeks against products):
//
//   build    the rows handed to the model and the grid aggregated
//   regroup  a field moved between areas (the buyer into the row area, the
//            week out of the column area) and the grid aggregated again
//   view     the pivot view opened over an aggregated model and painted,
//            over N rows against one over V rows
//
// Both sizes are timed in turn, R pairs (9 by default, at least 5 outside the
// smoke run); the run prints the median times and the median of the pairs'
// ratios large/small, which is held to the bar: below 12 for the model
// (N = 10 M) and below 2 for the view (the view
// shows the groups, not the rows, and measures only what it shows).
//
//   pivot_bench [--rows N] [--small M] [--view-small V] [--repeats R] [--smoke]
//
// --smoke runs it small and only checks that the sums come out whole, as
// CTest does; timings taken while other programs build are noisy, so the
// ratios are printed, never judged there.

#include "reports/statistics/pivot_model.h"
#include "reports/statistics/sales_statistics.h"
#include "reports/statistics/ui/pivot_grid_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <cstdio>
#include <memory>
#include <random>

#include "bench/window_bench_support.h"

using namespace Qt::StringLiterals;

namespace {

struct Options {
    int rows = 100000;
    int small = 10000;
    int viewSmall = 1000;
    int repeats = 9;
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
        const int value = std::max(1, arguments[++i].toInt());
        if (name == QLatin1String("--rows"))
            options.rows = value;
        else if (name == QLatin1String("--small"))
            options.small = value;
        else if (name == QLatin1String("--view-small"))
            options.viewSmall = value;
        else if (name == QLatin1String("--repeats"))
            options.repeats = value;
    }
    return options;
}

// n sales spread evenly at random over the products, buyers and the days of
// 2026 (53 ISO weeks), always the same for one n.
std::vector<TStatRow> Sales(int n)
{
    std::mt19937 random(20260101u + unsigned(n));
    std::uniform_int_distribution<int> product(1, 500);
    std::uniform_int_distribution<int> buyer(1, 200);
    std::uniform_int_distribution<int> day(0, 364);
    std::uniform_int_distribution<int> pieces(1, 1000);
    std::vector<TStatRow> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TStatRow &row = rows[std::size_t(i)];
        row.StatId = i + 1;
        row.Datum = QDate(2026, 1, 1).addDays(day(random));
        row.ProdNr = product(random);
        row.ProdOms = u"Product %1"_s.arg(row.ProdNr, 3, 10, QChar(u'0'));
        row.ProdZoekCd = u"P%1"_s.arg(row.ProdNr);
        row.RelatieNr = buyer(random);
        row.RelatieNaam = u"Koper %1"_s.arg(row.RelatieNr, 3, 10, QChar(u'0'));
        row.RelatieZoekCd = u"K%1"_s.arg(row.RelatieNr);
        row.VeilCentr = u"FH    N"_s;
        row.Fust = u"577"_s;
        row.VerkWz = u"KLK"_s;
        row.Aantal = pieces(random);
        row.Omzet = double(row.Aantal) * 0.25;
    }
    return rows;
}

struct Figures {
    std::vector<double> builds;
    std::vector<double> regroups;
    double total = 0; // the grand total of Aantal after the regroup
};

// One build and one regroup of a model over the rows. The rows are turned
// into the model's columns beforehand: the timing is the model's own.
void TimeModelOnce(const std::vector<TStatRow> &rows, Figures &figures, bool record)
{
    TPivotData data = StatPivotData(rows);
    TPivotModel model(StatPivotFields());
    SetInitialStatisticsAreas(model);
    QElapsedTimer timer;
    timer.start();
    model.SetData(std::move(data));
    model.rowCount();
    const double build = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    model.MoveField(u"RelatieNaam"_s, TPivotArea::Row, 0);
    model.MoveField(u"Week"_s, TPivotArea::Filter);
    model.rowCount();
    const double regroup = double(timer.nsecsElapsed()) / 1e6;
    if (record) {
        figures.builds.push_back(build);
        figures.regroups.push_back(regroup);
    }
    figures.total = model.Sum({}, {});
}

// Opens the view over an aggregated model and paints it once.
double TimeViewOnce(TPivotModel &model)
{
    QElapsedTimer timer;
    timer.start();
    {
        TPivotGridView view(&model);
        view.resize(1200, 800);
        view.show();
        view.Grid()->viewport()->repaint();
        window_bench::Flush();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    window_bench::Flush();
    return ms;
}

std::unique_ptr<TPivotModel> AggregatedModel(const std::vector<TStatRow> &rows)
{
    auto model = std::make_unique<TPivotModel>(StatPivotFields());
    SetInitialStatisticsAreas(*model);
    model->SetData(StatPivotData(rows));
    model->rowCount();
    return model;
}

std::int64_t Pieces(const std::vector<TStatRow> &rows)
{
    std::int64_t sum = 0;
    for (const TStatRow &row : rows)
        sum += row.Aantal;
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    Options options = ParseOptions(QCoreApplication::arguments());
    if (options.smoke) {
        options.rows = std::min(options.rows, 20000);
        options.small = std::min(options.small, 2000);
        options.viewSmall = std::min(options.viewSmall, 200);
        options.repeats = 1;
    } else {
        options.repeats = std::max(options.repeats, 5);
    }
    const std::vector<TStatRow> large = Sales(options.rows);
    const std::vector<TStatRow> small = Sales(options.small);
    const std::vector<TStatRow> viewSmall = Sales(options.viewSmall);

    std::printf("pivot model, %d rows against %d (median of %d)\n", options.rows, options.small, options.repeats);
    // Both sizes in turn, after one run of each that is not counted, so a
    // busy moment of the machine falls on both.
    Figures largeRuns;
    Figures smallRuns;
    for (int r = -1; r < options.repeats; ++r) {
        TimeModelOnce(large, largeRuns, r >= 0);
        TimeModelOnce(small, smallRuns, r >= 0);
    }
    struct {
        double build;
        double regroup;
        double total;
    } largeFigures { window_bench::Median(largeRuns.builds), window_bench::Median(largeRuns.regroups),
        largeRuns.total },
        smallFigures { window_bench::Median(smallRuns.builds), window_bench::Median(smallRuns.regroups),
            smallRuns.total };
    int failed = 0;
    if (std::llround(largeFigures.total) != Pieces(large) || std::llround(smallFigures.total) != Pieces(small)) {
        std::printf("  the grand total is not the sum of the rows' pieces FAIL\n");
        failed = 1;
    }
    std::printf("build:   %9.2f ms against %9.2f ms\n", largeFigures.build, smallFigures.build);
    failed |= window_bench::PairRatioVerdict(largeRuns.builds, smallRuns.builds, 12, options.smoke);
    std::printf("regroup: %9.2f ms against %9.2f ms\n", largeFigures.regroup, smallFigures.regroup);
    failed |= window_bench::PairRatioVerdict(largeRuns.regroups, smallRuns.regroups, 12, options.smoke);

    const auto largeModel = AggregatedModel(large);
    const auto smallModel = AggregatedModel(viewSmall);
    std::vector<double> largeViews;
    std::vector<double> smallViews;
    for (int r = -1; r < options.repeats; ++r) {
        const double largeMs = TimeViewOnce(*largeModel);
        const double smallMs = TimeViewOnce(*smallModel);
        if (r >= 0) {
            largeViews.push_back(largeMs);
            smallViews.push_back(smallMs);
        }
    }
    const double largeView = window_bench::Median(largeViews);
    const double smallView = window_bench::Median(smallViews);
    std::printf("view over %d rows against %d: %9.2f ms against %9.2f ms\n", options.rows, options.viewSmall, largeView,
        smallView);
    failed |= window_bench::PairRatioVerdict(largeViews, smallViews, 2, options.smoke);
    return failed;
}
