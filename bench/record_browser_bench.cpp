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

#include "bench/window_bench_support.h"

using namespace plonix::dbase;

using namespace window_bench;

namespace {

const char *const kDictionary = "TBBIG   |A   |----DB    |  1|Grote tabel||||\n"
                                "TBBIG   |F001|CODE      |  8|Code|CA|||Code\n"
                                "TBBIG   |F002|NAAM      | 30|Naam|Ca|||Naam\n"
                                "TBBIG   |F003|AANTAL    |  6|Aantal|CN|||Aantal\n"
                                "TBBIG   |I001|TBBIG1    | 20|CODE|A|1||\n"
                                "TBSMALL |A   |----DB    |  1|Kleine tabel||||\n"
                                "TBSMALL |F001|CODE      |  8|Code|CA|||Code\n"
                                "TBSMALL |F002|NAAM      | 30|Naam|Ca|||Naam\n"
                                "TBSMALL |F003|AANTAL    |  6|Aantal|CN|||Aantal\n"
                                "TBSMALL |I001|TBSMALL1  | 20|CODE|A|1||\n";

// The table with n records, codes in a shuffled order so the index is not
// the record order.
void WriteTable(const QString &path, const QString &name, int n)
{
    TableDefinition definition;
    definition.fields = { { QStringLiteral("CODE"), 'C', 8, 0 }, { QStringLiteral("NAAM"), 'C', 30, 0 },
        { QStringLiteral("AANTAL"), 'C', 6, 0 } };
    DbfTable::Create(path, definition, true);
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    const std::uint64_t step = 7919; // a prime: n steps visit every number below n once
    for (int i = 0; i < n; ++i) {
        const std::uint64_t k = (std::uint64_t(i) * step) % std::uint64_t(n);
        table->Append();
        table->SetString(0, QStringLiteral("C%1").arg(k, 7, 10, QLatin1Char('0')));
        table->SetString(1, QStringLiteral("Kweker %1").arg(k, 7, 10, QLatin1Char('0')));
        table->SetString(2, QStringLiteral("%1").arg(k % 1000, 6));
        table->Post();
    }
    table->RecreateIndexes({ { name + QStringLiteral("1"), QStringLiteral("CODE"), QString(), false, false } });
}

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
    if (!OpenBenchDictionary(root, kDictionary)) {
        return 1;
    }
    const int bigId = TableNames->Add(QStringLiteral("TBBIG"));
    const int smallId = TableNames->Add(QStringLiteral("TBSMALL"));

    QElapsedTimer build;
    build.start();
    WriteTable(root + QStringLiteral("/TBBIG.DBF"), QStringLiteral("TBBIG"), options.records);
    WriteTable(root + QStringLiteral("/TBSMALL.DBF"), QStringLiteral("TBSMALL"), options.small);
    std::printf(
        "tables written: %d and %d records in %.0f ms\n", options.records, options.small, double(build.elapsed()));

    QMdiArea main;
    main.resize(1000, 760);
    main.show();
    // One opening of each first, so fonts and caches are warm for both.
    if (OpenOnce(main, smallId) < 0 || OpenOnce(main, bigId) < 0) {
        std::fprintf(stderr, "the browser did not open or showed the wrong lines\n");
        return 1;
    }
    std::vector<double> small;
    std::vector<double> big;
    for (int r = 0; r < options.repeats; ++r) {
        small.push_back(OpenOnce(main, smallId));
        big.push_back(OpenOnce(main, bigId));
    }
    if (*std::min_element(small.begin(), small.end()) < 0 || *std::min_element(big.begin(), big.end()) < 0) {
        std::fprintf(stderr, "a browser did not open or showed the wrong lines\n");
        return 1;
    }
    const double smallMs = Median(small);
    const double bigMs = Median(big);
    std::printf("record browser, open + two pages down + Esc (median of %d)\n", options.repeats);
    std::printf("  %8d records: %8.2f ms\n", options.small, smallMs);
    std::printf("  %8d records: %8.2f ms\n", options.records, bigMs);
    const int verdict = RatioVerdict(bigMs, smallMs, 2.0, options.smoke);
    TheDictionaryTable.reset();
    return verdict;
}
