// Kalvor32's record browser opens and pages a large table as fast as a small
// one: it reads only the 19 lines in view and counts the header's records
// without reading the table. The same browser (offscreen) is opened on a
// table of M records and on one of N records, pages down twice and closes;
// the run prints the median times and the ratio large/small against its bar
// (below 2): "FAIL" and exit code 1 when the ratio misses it. With --smoke
// (the ctest run) a miss is printed only.
//
//   record_browser_bench [--records N] [--small M] [--repeats R] [--dir DIR] [--smoke]
//
// The tables are written once in the run's folder with the dBASE engine
// directly (exclusive appends, then the index built in one pass).

#include "apps/kalvor32/ui/record_browser.h"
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

#include "bench/paging_bench_support.h"
#include "bench/window_bench_support.h"

using namespace plonix::dbase;

using namespace window_bench;

namespace {

// One opening: the browser built and filled, two pages down, Esc. Answers
// the milliseconds, or -1 when the window did not open or showed the wrong
// lines.
double OpenOnce(QMdiArea &main, int tableId)
{
    QElapsedTimer clock;
    clock.start();
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TDbvrTbl>(&main, &main, tableId, QStringLiteral("Browser"));
    if (!window) {
        return -1;
    }
    auto *browser = static_cast<TDbvrTbl *>(window->Werker);
    Key(browser->Editor(), Qt::Key_PageDown);
    Key(browser->Editor(), Qt::Key_PageDown);
    // Two pages of 19 lines, the last line of each becoming the first.
    const bool right = browser->Lines().StoredText(0, 1) == QStringLiteral("C0000036");
    Key(browser->Editor(), Qt::Key_Escape);
    Key(browser->SearchField(), Qt::Key_Escape);
    Flush();
    return right ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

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
    if (OpenOnce(main, tables.smallId) < 0 || OpenOnce(main, tables.bigId) < 0) {
        std::fprintf(stderr, "the browser did not open or showed the wrong lines\n");
        return 1;
    }
    double smallMs = 0;
    double bigMs = 0;
    if (!paging_bench::TimePagings(
            options, tables, [&main](int tableId) { return OpenOnce(main, tableId); }, {}, "record browser",
            "a browser did not open or showed the wrong lines", smallMs, bigMs)) {
        return 1;
    }
    const int verdict = RatioVerdict(bigMs, smallMs, 2.0, options.smoke);
    TheDictionaryTable.reset();
    return verdict;
}
