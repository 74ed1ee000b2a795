// The record search window opens on a large table as fast as on a small
// one: it reads only the rows in view. The same window (offscreen) is opened
// on a table of M records and on one of N records, with a typed search and a
// page down each time; the run prints the median times and the ratio
// large/small against its bar (below 2): "FAIL" and exit code 1 when the
// ratio misses it. With --smoke (the ctest run) a miss is printed only.
//
//   search_window_bench [--records N (2,000,000)] [--small M (500)] [--repeats R] [--dir DIR] [--smoke]
//
// The large table is written once in the run's folder with the dBASE engine
// directly (exclusive appends, then the index built in one pass).
//
// Beside each opening the same table reads run on a bare engine handle (its
// own, opened shared as the window's is): that part of the window's time is
// the engine's, and what is left, the window's own, is printed with its
// ratio, so a miss of the bar says which of the two grew.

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
#include "windows/search_rows.h"
#include "windows/ui/child_window.h"
#include "windows/ui/edit_controls.h"
#include "windows/ui/search_worker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace plonix::dbase;

using namespace window_bench;

namespace {

const char *const kDictionary =
    "ZKBIG   |A   |----DB    |  1|Grote tabel||||\n"
    "ZKBIG   |F001|CODE      |  8|Code|CA|||Code\n"
    "ZKBIG   |F002|NAAM      | 30|Naam|Ca|||Naam\n"
    "ZKBIG   |F003|PLAATS    | 20|Plaats|Ca|||Plaats\n"
    "ZKBIG   |I001|ZKBIG1    | 20|CODE|A|1,2,3||\n"
    "ZKBIG   |I002|ZKBIG2    |   |UPPER(NAAM)|A|2,1,3|3|\n"
    "ZKSMALL |A   |----DB    |  1|Kleine tabel||||\n"
    "ZKSMALL |F001|CODE      |  8|Code|CA|||Code\n"
    "ZKSMALL |F002|NAAM      | 30|Naam|Ca|||Naam\n"
    "ZKSMALL |F003|PLAATS    | 20|Plaats|Ca|||Plaats\n"
    "ZKSMALL |I001|ZKSMALL1  | 20|CODE|A|1,2,3||\n"
    "ZKSMALL |I002|ZKSMALL2  |   |UPPER(NAAM)|A|2,1,3|3|\n";

// Writes the table with n records: codes in a shuffled order, so the index
// is not the record order.
void WriteTable(const QString &path, const QString &name, int n)
{
    // A folder given with --dir keeps its tables for the next run.
    if (DbfTable::Exists(path)) {
        try {
            if (DbfTable::Open(path, OpenMode::ReadOnly)->RecordCount() == std::uint32_t(n)) {
                return;
            }
        } catch (const DbaseError &) {
            // Written again below.
        }
    }
    TableDefinition definition;
    definition.fields = {{QStringLiteral("CODE"), 'C', 8, 0},
                         {QStringLiteral("NAAM"), 'C', 30, 0},
                         {QStringLiteral("PLAATS"), 'C', 20, 0}};
    DbfTable::Create(path, definition, true);
    {
        auto table = DbfTable::Open(path, OpenMode::Exclusive);
        const char *places[] = {"Aalsmeer", "Naaldwijk", "Rijnsburg", "Venlo", "Bleiswijk"};
        const std::uint64_t step = 7919;  // a prime: n steps visit every number below n once
        for (int i = 0; i < n; ++i) {
            const std::uint64_t k = (std::uint64_t(i) * step) % std::uint64_t(n);
            table->Append();
            table->SetString(0, QStringLiteral("C%1").arg(k, 7, 10, QLatin1Char('0')));
            table->SetString(1, QStringLiteral("Kweker %1").arg((k * 31) % std::uint64_t(n), 7, 10, QLatin1Char('0')));
            table->SetString(2, QString::fromLatin1(places[k % 5]));
            table->Post();
        }
        table->RecreateIndexes({{name + QStringLiteral("1"), QStringLiteral("CODE"), QString(), false, false},
                                {name + QStringLiteral("2"), QStringLiteral("UPPER(NAAM)"), QString(), false, false}});
    }
}

const QString kTyped = QStringLiteral("C00012");

struct Phases {
    double open = 0;    // the window built, positioned and shown
    double search = 0;  // six typed characters and a page down
    double close = 0;   // Esc and the window freed
    int rows = 0;       // the window's row count
};

// What one opening asks of the table, on a fresh handle of the engine: the
// rows read from the first record of the first index and back, again after
// the seek of each typed prefix, and after a page down; then closed. Answers
// the milliseconds.
double EngineOnce(const QString &path, const QString &tag, int rows)
{
    QElapsedTimer clock;
    clock.start();
    {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        table->SelectIndex(tag);
        table->First();
        const auto fill = [&] {
            int read = 0;
            for (; read < rows && !table->Eof(); ++read) {
                for (int f = 0; f < table->FieldCount(); ++f) {
                    (void)table->GetString(f);
                }
                table->Next();
            }
            for (int i = 0; i < read; ++i) {
                table->Prior();
            }
        };
        fill();
        for (int length = 1; length <= kTyped.size(); ++length) {
            table->SeekNearest(kTyped.left(length));
            fill();
        }
        for (int i = 1; i < rows; ++i) {
            table->Next();
        }
        fill();
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// One opening: the window built and positioned, a typed search, a page
// down, Esc. Answers the milliseconds, or -1 when the window did not open.
double OpenOnce(QMdiArea &main, int tableId, Phases *phases = nullptr)
{
    const std::array<QString, 1> noKey;
    const std::vector<quint16> switches;
    QElapsedTimer clock;
    clock.start();
    QPointer<TAlgChldVen> window = OpenWorkerWindow<TRcdZkr>(
        &main, &main, tableId, 20, 1, QString(), 2, std::span<const QString>(noKey), 1,
        std::span<const quint16>(switches), TChoiceCallback());
    if (!window) {
        return -1;
    }
    const qint64 opened = clock.nsecsElapsed();
    auto *search = static_cast<TRcdZkr *>(window->Werker);
    for (QChar c : kTyped) {
        Key(search->SearchBox(), c.isLetter() ? int(Qt::Key_C) : int(c.unicode()), QString(c));
    }
    Key(search->SearchBox(), Qt::Key_PageDown);
    const bool filled = search->Rows()->FilledRows() > 0;
    const qint64 searched = clock.nsecsElapsed();
    Key(search->SearchBox(), Qt::Key_Escape);
    Flush();
    const qint64 closed = clock.nsecsElapsed();
    if (phases != nullptr) {
        *phases = {double(opened) / 1e6, double(searched - opened) / 1e6, double(closed - searched) / 1e6,
                   search->RowCount()};
    }
    return filled ? double(closed) / 1e6 : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Options options = ParseOptions(app.arguments(), 10);
    // The bar holds at two million records: the fresh handle of each opening
    // reads its index pages and records from a file that large.
    if (!app.arguments().contains(QStringLiteral("--records"))) {
        options.records = 2000000;
    }
    QTemporaryDir temporary;
    const QString root = options.dir.isEmpty() ? temporary.path() : options.dir;
    QDir().mkpath(root);

    TInteractionScope<TScriptedInteraction> interaction;
    if (!OpenBenchDictionary(root, kDictionary)) {
        return 1;
    }
    const int bigId = TableNames->Add(QStringLiteral("ZKBIG"));
    const int smallId = TableNames->Add(QStringLiteral("ZKSMALL"));

    QElapsedTimer build;
    build.start();
    WriteTable(root + QStringLiteral("/ZKBIG.DBF"), QStringLiteral("ZKBIG"), options.records);
    WriteTable(root + QStringLiteral("/ZKSMALL.DBF"), QStringLiteral("ZKSMALL"), options.small);
    std::printf("tables written: %d and %d records in %.0f ms\n", options.records, options.small,
                double(build.elapsed()));

    QMdiArea main;
    main.resize(1000, 760);
    main.show();
    // One opening of each first, so fonts and caches are warm for both.
    Phases first;
    if (OpenOnce(main, smallId, &first) < 0 || OpenOnce(main, bigId) < 0) {
        std::fprintf(stderr, "the search window did not open or showed no rows\n");
        return 1;
    }
    const QString bigPath = root + QStringLiteral("/ZKBIG.DBF");
    const QString smallPath = root + QStringLiteral("/ZKSMALL.DBF");
    std::vector<double> small;
    std::vector<double> big;
    std::vector<double> phase[2][3];
    std::vector<double> engine[2];
    for (int r = 0; r < options.repeats; ++r) {
        engine[0].push_back(EngineOnce(smallPath, QStringLiteral("ZKSMALL1"), first.rows));
        engine[1].push_back(EngineOnce(bigPath, QStringLiteral("ZKBIG1"), first.rows));
        Phases p;
        small.push_back(OpenOnce(main, smallId, &p));
        phase[0][0].push_back(p.open);
        phase[0][1].push_back(p.search);
        phase[0][2].push_back(p.close);
        big.push_back(OpenOnce(main, bigId, &p));
        phase[1][0].push_back(p.open);
        phase[1][1].push_back(p.search);
        phase[1][2].push_back(p.close);
        if (small.back() < 0 || big.back() < 0) {
            std::fprintf(stderr, "a search window did not open or showed no rows\n");
            return 1;
        }
    }
    const double smallMs = Median(small);
    const double bigMs = Median(big);
    std::printf("search window, open + type + page down + Esc (median of %d)\n", options.repeats);
    std::printf("  %8d records: %8.2f ms (open %.2f, search %.2f, close %.2f)\n", options.small, smallMs,
                Median(phase[0][0]), Median(phase[0][1]), Median(phase[0][2]));
    std::printf("  %8d records: %8.2f ms (open %.2f, search %.2f, close %.2f)\n", options.records, bigMs,
                Median(phase[1][0]), Median(phase[1][1]), Median(phase[1][2]));
    const double smallEngine = Median(engine[0]);
    const double bigEngine = Median(engine[1]);
    std::printf("  the same reads on a bare table handle: %.2f and %.2f ms\n", smallEngine, bigEngine);
    std::printf("  the window's own part: %.2f and %.2f ms (ratio %.2f)\n", smallMs - smallEngine, bigMs - bigEngine,
                smallMs > smallEngine ? (bigMs - bigEngine) / (smallMs - smallEngine) : 0.0);
    const int verdict = RatioVerdict(bigMs, smallMs, 2.0, options.smoke);
    TheDictionaryTable.reset();
    return verdict;
}
