#pragma once

// What the two paging benchmarks share (the record browser and the table
// browse, each opened on a large and a small table, paged down twice and
// closed): their two tables, written with the dBASE engine directly, and
// the timed runs with their report lines.

#include "bench/window_bench_support.h"
#include "core/tables/table_list.h"
#include "platform/dbase/table.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace paging_bench {

inline const char *const kDictionary = "TBBIG   |A   |----DB    |  1|Grote tabel||||\n"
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
inline void WriteTable(const QString &path, const QString &name, int n)
{
    using namespace plonix::dbase;
    TableDefinition definition;
    definition.fields = {{QStringLiteral("CODE"), 'C', 8, 0},
                         {QStringLiteral("NAAM"), 'C', 30, 0},
                         {QStringLiteral("AANTAL"), 'C', 6, 0}};
    DbfTable::Create(path, definition, true);
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    const std::uint64_t step = 7919;  // a prime: n steps visit every number below n once
    for (int i = 0; i < n; ++i) {
        const std::uint64_t k = (std::uint64_t(i) * step) % std::uint64_t(n);
        table->Append();
        table->SetString(0, QStringLiteral("C%1").arg(k, 7, 10, QLatin1Char('0')));
        table->SetString(1, QStringLiteral("Kweker %1").arg(k, 7, 10, QLatin1Char('0')));
        table->SetString(2, QStringLiteral("%1").arg(k % 1000, 6));
        table->Post();
    }
    table->RecreateIndexes({{name + QStringLiteral("1"), QStringLiteral("CODE"), QString(), false, false}});
}

struct TPagingTables {
    int bigId = 0, smallId = 0;
    QString bigPath, smallPath;
};

// The data directory `root` with its dictionary and the two tables of the
// options' sizes; false (the reason on stderr) when the dictionary failed.
inline bool WritePagingTables(const QString &root, const window_bench::Options &options, TPagingTables &tables)
{
    if (!window_bench::OpenBenchDictionary(root, kDictionary)) {
        return false;
    }
    tables.bigId = TableNames->Add(QStringLiteral("TBBIG"));
    tables.smallId = TableNames->Add(QStringLiteral("TBSMALL"));
    tables.bigPath = root + QStringLiteral("/TBBIG.DBF");
    tables.smallPath = root + QStringLiteral("/TBSMALL.DBF");
    QElapsedTimer build;
    build.start();
    WriteTable(tables.bigPath, QStringLiteral("TBBIG"), options.records);
    WriteTable(tables.smallPath, QStringLiteral("TBSMALL"), options.small);
    std::printf("tables written: %d and %d records in %.0f ms\n", options.records, options.small,
                double(build.elapsed()));
    return true;
}

// The timed runs: per repeat `besideEach` (when given), then one opening of
// the small and one of the large table by `openOnce`, which answers the
// milliseconds or -1 for a window that did not open or showed the wrong
// rows. Prints the title and the two medians into `smallMs` and `bigMs`;
// false (with `failure` on stderr) when an opening failed.
inline bool TimePagings(const window_bench::Options &options, const TPagingTables &tables,
                        const std::function<double(int tableId)> &openOnce, const std::function<void()> &besideEach,
                        const char *title, const char *failure, double &smallMs, double &bigMs)
{
    std::vector<double> small;
    std::vector<double> big;
    for (int r = 0; r < options.repeats; ++r) {
        if (besideEach) {
            besideEach();
        }
        small.push_back(openOnce(tables.smallId));
        big.push_back(openOnce(tables.bigId));
    }
    if (*std::min_element(small.begin(), small.end()) < 0 || *std::min_element(big.begin(), big.end()) < 0) {
        std::fprintf(stderr, "%s\n", failure);
        return false;
    }
    smallMs = window_bench::Median(small);
    bigMs = window_bench::Median(big);
    std::printf("%s, open + two pages down + Esc (median of %d)\n", title, options.repeats);
    std::printf("  %8d records: %8.2f ms\n", options.small, smallMs);
    std::printf("  %8d records: %8.2f ms\n", options.records, bigMs);
    return true;
}

}  // namespace paging_bench
