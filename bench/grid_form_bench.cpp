// A grid window opens on a large Firebird table as fast as on a small one:
// the rows come from the open cursor as they come into view. The same grid
// window (offscreen) is opened on a table of M rows and on one of N rows,
// shown, paged down twice and closed; the run prints the median times and
// the ratio large/small, which should stay below 2.
//
//   grid_form_bench [--records N] [--small M] [--repeats R] [--dir DIR]
//
// Both tables live in one embedded database in the run's folder, filled by
// one EXECUTE BLOCK each (the row count is its parameter).

#include "bench/window_bench_support.h"
#include "dataforms/grid_dataset.h"
#include "dataforms/ui/grid_form.h"
#include "dataforms/ui/grid_view.h"
#include "platform/firebird/database.h"
#include "platform/firebird/statement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace fb = plonix::firebird;

namespace {

void Fill(fb::Transaction &transaction, const QString &table, int rows)
{
    fb::Execute(transaction, QStringLiteral("CREATE TABLE %1 (NR INTEGER NOT NULL PRIMARY KEY, NAAM VARCHAR(30), "
                                            "SOORT VARCHAR(20), PRIJS DOUBLE PRECISION)")
                                 .arg(table));
    transaction.CommitRetaining();
    fb::Execute(transaction,
                QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN WHILE (I < N) DO BEGIN "
                               "I = I + 1; INSERT INTO %1 VALUES (:I, 'Plant ' || :I, "
                               "IIF(MOD(:I, 3) = 0, 'Potplant', 'Snijbloem'), :I * 0.05); END END")
                    .arg(table),
                {rows});
    transaction.CommitRetaining();
}

class TBenchGridForm : public TQGridForm {
public:
    TBenchGridForm(fb::Transaction &transaction, const QString &table)
    {
        query = new TFirebirdQueryDataSet(
            transaction, QStringLiteral("SELECT NR, NAAM, SOORT, PRIJS FROM %1 ORDER BY NR").arg(table), {}, this);
        query->KeyField = QStringLiteral("NR");
        query->Open();
        dsMain->SetDataSet(query);
    }
    TFirebirdQueryDataSet *query = nullptr;
};

// One opening: made, shown, two pages down, closed. Milliseconds.
double OpenOnce(fb::Transaction &transaction, const QString &table)
{
    QElapsedTimer timer;
    timer.start();
    {
        TBenchGridForm form(transaction, table);
        form.show();
        QApplication::processEvents();
        form.grdMainView->setFocus();
        for (int page = 0; page < 2; ++page) {
            window_bench::Key(form.grdMainView, Qt::Key_PageDown);
            QApplication::processEvents();
        }
        form.hide();
    }
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    window_bench::Options options = window_bench::ParseOptions(application.arguments(), 50);
    if (options.records == 500000)
        options.records = 200000;
    if (options.small == 500)
        options.small = 200;

    QTemporaryDir scratch;
    const QString folder = options.dir.isEmpty() ? scratch.path() : options.dir;
    QDir().mkpath(folder);
    fb::ConnectionSettings settings;
    settings.database = QDir(folder).filePath(QStringLiteral("grid_form_bench.fdb"));
    QFile::remove(settings.database);
    std::unique_ptr<fb::Database> database = fb::Database::Create(settings);
    fb::Transaction transaction(*database);

    QElapsedTimer fill;
    fill.start();
    Fill(transaction, QStringLiteral("KLEIN"), options.small);
    Fill(transaction, QStringLiteral("GROOT"), options.records);
    std::printf("filled %d and %d rows in %.0f ms\n", options.small, options.records,
                static_cast<double>(fill.elapsed()));

    // One opening of each first: the engine's caches are then warm for both.
    OpenOnce(transaction, QStringLiteral("KLEIN"));
    OpenOnce(transaction, QStringLiteral("GROOT"));
    std::vector<double> small, large;
    for (int run = 0; run < options.repeats; ++run) {
        small.push_back(OpenOnce(transaction, QStringLiteral("KLEIN")));
        large.push_back(OpenOnce(transaction, QStringLiteral("GROOT")));
    }
    const double smallMs = Median(small);
    const double largeMs = Median(large);
    std::printf("grid window, %d rows: %.2f ms (median of %d)\n", options.small, smallMs, options.repeats);
    std::printf("grid window, %d rows: %.2f ms (median of %d)\n", options.records, largeMs, options.repeats);
    std::printf("ratio large/small: %.2f (goal below 2)\n", largeMs / smallMs);
    transaction.Rollback();
    return 0;
}
