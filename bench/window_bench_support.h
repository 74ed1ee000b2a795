#pragma once

// What the window benchmarks share: their options, key presses and event
// flushing for an offscreen window, the median of the runs, the verdict on
// the ratio against its bar, and a data directory with a dictionary of the
// benchmark's own tables.

#include "core/globals.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace window_bench {

struct Options {
    int records = 500000;
    int small = 500;
    int repeats = 7;
    QString dir;
    // The ctest run: tables too small and a machine too busy for the bar to
    // mean anything, so a figure over it does not fail the run.
    bool smoke = false;
};

// --records N --small M --repeats R --dir DIR --smoke; table sizes at least
// `minimumRecords`.
inline Options ParseOptions(const QStringList &arguments, int minimumRecords)
{
    Options options;
    for (int i = 1; i < arguments.size(); i += 2) {
        const QString &name = arguments[i];
        if (name == QLatin1String("--smoke")) {
            options.smoke = true;
            --i;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            break;
        }
        const QString &value = arguments[i + 1];
        if (name == QLatin1String("--records")) {
            options.records = std::max(minimumRecords, value.toInt());
        } else if (name == QLatin1String("--small")) {
            options.small = std::max(minimumRecords, value.toInt());
        } else if (name == QLatin1String("--repeats")) {
            options.repeats = std::max(1, value.toInt());
        } else if (name == QLatin1String("--dir")) {
            options.dir = value;
        }
    }
    return options;
}

inline void Key(QWidget *widget, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Lets posted events and deferred deletes run, so a closed window is gone.
inline void Flush()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The ratio large/small against its bar: prints the line with "FAIL" when the
// ratio is not below the bar, and answers the exit code: 1 for a figure over
// the bar in a real run, 0 otherwise (a smoke run only says so).
inline int RatioVerdict(double largeMs, double smallMs, double bar, bool smoke)
{
    const double ratio = smallMs > 0 ? largeMs / smallMs : 0.0;
    const bool held = smallMs > 0 && ratio < bar;
    std::printf("  ratio large/small: %.2f (bar: below %g)%s\n", ratio, bar, held ? "" : " FAIL");
    if (smoke) {
        std::printf("  smoke run: the ratio is not held to the bar\n");
        return 0;
    }
    return held ? 0 : 1;
}

// The ratio large/small of pairs timed in turn against its bar: each pair's
// ratio, and the median of them held to the bar, so that a busy moment of the
// machine falls on both halves of one pair and one odd pair decides nothing.
// Prints the line (with "FAIL" when the median is not below the bar) and
// answers the exit code as RatioVerdict does.
inline int PairRatioVerdict(const std::vector<double> &largeMs, const std::vector<double> &smallMs, double bar,
                            bool smoke)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < largeMs.size() && i < smallMs.size(); ++i)
        ratios.push_back(smallMs[i] > 0 ? largeMs[i] / smallMs[i] : 0.0);
    if (ratios.empty()) {
        std::printf("  no pairs timed FAIL\n");
        return smoke ? 0 : 1;
    }
    const double ratio = Median(ratios);
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    const bool held = ratio > 0 && ratio < bar;
    std::printf("  ratio large/small: %.2f, median of %d pairs %.2f-%.2f (bar: below %g)%s\n", ratio,
                int(ratios.size()), *least, *most, bar, held ? "" : " FAIL");
    if (smoke) {
        std::printf("  smoke run: the ratio is not held to the bar\n");
        return 0;
    }
    return held ? 0 : 1;
}

// Makes `root` the data directory with a DBFS built from the dictionary text
// and opens it; false (with the reason on stderr) when that failed.
inline bool OpenBenchDictionary(const QString &root, const char *dictionary)
{
    UnitGlobsInitialization();
    RegisterApplicationTables();
    DataDirectory = root + QLatin1Char('/');
    const QString dictionaryText = root + QStringLiteral("/bench_tables.txt");
    {
        QFile file(dictionaryText);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(dictionaryText));
            return false;
        }
        file.write(dictionary);
    }
    BuildDictionaryTable({dictionaryText}, root + QStringLiteral("/DBFS.DBF"));
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    if (!ok) {
        std::fprintf(stderr, "the dictionary did not open\n");
    }
    return ok;
}

}  // namespace window_bench
