// A table browse opens on a large table as fast as on a small one: it reads
// only the rows in view. The same browse window (offscreen) is opened on a
// table of M records and on one of N records, pages down twice and closes;
// the run prints the median times and the ratio large/small against its bar
// (below 2): "FAIL" and exit code 1 when the ratio misses it. With --smoke
// (the ctest run) a miss is printed only.
//
//   table_browse_bench [--records N] [--small M] [--repeats R] [--dir DIR] [--smoke]
//
// The tables are written once in the run's folder with the dBASE engine
// directly (exclusive appends, then the index built in one pass).
//
// Beside each opening the same table reads run on bare engine handles (two,
// opened shared, as the browse opens its table and the reader of its rows):
// that part of the browse's time is the engine's, and what is left, the
// browse's own, is printed with its ratio, so a miss of the bar says which
// of the two grew.

#include "bench/paging_bench_support.h"
#include "bench/window_bench_support.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/table_browse.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace plonix::dbase;

using namespace window_bench;

namespace {

// What one opening asks of the table, on fresh handles of the engine: the
// browse's own handle opened on the first index, a second one that reads
// `rows` records from the first on, both closed. Answers the milliseconds.
double EngineOnce(const QString &path, const QString &tag, int rows)
{
    QElapsedTimer clock;
    clock.start();
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        table->SelectIndex(tag);
        table->First();
        auto reader = DbfTable::Open(path, OpenMode::Shared);
        reader->SelectIndex(tag);
        reader->First();
        for (int read = 0; read < rows && !reader->Eof(); ++read) {
            for (int f = 0; f < reader->FieldCount(); ++f) {
                (void)reader->GetString(f);
            }
            reader->Next();
        }
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// One opening: the browse built and filled, two pages down, Esc. Answers the
// milliseconds, or -1 when the window did not open or showed the wrong rows;
// `rowsRead` (when given) gets the rows the browse read from its table.
double OpenOnce(QMdiArea &main, int tableId, int *rowsRead = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TTableBrowse>(
        &main, &main, 0, 0, tableId, 0, QStringLiteral("Browse"), 3, QStringList(), TBrowseChosen(),
        std::vector<int>{1, 2, 3}, 20);
    if (!window) {
        return -1;
    }
    auto *browse = static_cast<TAlgTbl *>(window->Werker);
    Key(browse->ActiveEditor(), Qt::Key_PageDown);
    Key(browse->ActiveEditor(), Qt::Key_PageDown);
    // Two pages of 20 rows with one row of overlap: record 39 (from 0) on top.
    const bool right = browse->GetCell(0, 1).trimmed() == QStringLiteral("C0000038");
    if (rowsRead != nullptr) {
        *rowsRead = browse->ListRowCount();
    }
    Key(browse->ActiveEditor(), Qt::Key_Escape);
    Flush();
    return right ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments(), 50);
    QTemporaryDir temporary;
    const QString root = options.dir.isEmpty() ? temporary.path() : options.dir;
    QDir().mkpath(root);

    TInteractionScope<TScriptedInteraction> interaction;
    paging_bench::TPagingTables tables;
    if (!paging_bench::WritePagingTables(root, options, tables)) {
        return 1;
    }
    QMdiArea main;
    main.resize(1000, 760);
    main.show();
    // One opening of each first, so fonts and caches are warm for both.
    int rowsRead = 0;
    if (OpenOnce(main, tables.smallId, &rowsRead) < 0 || OpenOnce(main, tables.bigId) < 0) {
        std::fprintf(stderr, "the browse did not open or showed the wrong rows\n");
        return 1;
    }
    std::vector<double> engine[2];
    double smallMs = 0;
    double bigMs = 0;
    if (!paging_bench::TimePagings(
            options, tables, [&main](int tableId) { return OpenOnce(main, tableId); },
            [&] {
                engine[0].push_back(EngineOnce(tables.smallPath, QStringLiteral("TBSMALL1"), rowsRead));
                engine[1].push_back(EngineOnce(tables.bigPath, QStringLiteral("TBBIG1"), rowsRead));
            },
            "table browse", "a browse did not open or showed the wrong rows", smallMs, bigMs)) {
        return 1;
    }
    const double smallEngine = Median(engine[0]);
    const double bigEngine = Median(engine[1]);
    std::printf("  the same reads on bare table handles: %.2f and %.2f ms\n", smallEngine, bigEngine);
    std::printf("  the browse's own part: %.2f and %.2f ms (ratio %.2f)\n", smallMs - smallEngine, bigMs - bigEngine,
                smallMs > smallEngine ? (bigMs - bigEngine) / (smallMs - smallEngine) : 0.0);
    const int verdict = RatioVerdict(bigMs, smallMs, 2.0, options.smoke);
    TheDictionaryTable.reset();
    return verdict;
}
