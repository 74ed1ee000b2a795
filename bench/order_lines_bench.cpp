// The lines of one order open as fast on a large order-line table as on a
// small one: the lines window reads them by the company-and-order index and
// never walks the table. The same opening (the model built, its lines
// loaded and recomputed) runs on an ORDREG of N lines and on one of M lines,
// both of orders of 50 lines; the run prints the median times and the ratio
// large/small, which should stay below 2.
//
//   order_lines_bench [--records N] [--small M] [--repeats R] [--dir DIR]
//
// The data directories are made from the default dictionary; the lines are
// written with the dBASE engine directly (exclusive appends, the indexes
// built in one pass afterwards). A data directory's installation makes its
// folders (Edi, Import, Export, ...) two levels up, so each lies in
// <run>/<groot|klein>/Data/: the installation folders land in <run>, a new
// folder of its own (in DIR with --dir, else in the system temporary
// folder), and go with it at the end.

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "orders/order.h"
#include "orders/order_lines_model.h"
#include "platform/dbase/table.h"
#include "testing/build_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace plonix::dbase;

namespace {

constexpr int kLinesPerOrder = 50;

struct Options {
    int records = 500000;
    int small = 500;
    int repeats = 7;
    QString dir;
};

Options ParseOptions(const QStringList &arguments, int minimum)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments[i];
        const int value = arguments[i + 1].toInt();
        if (name == QLatin1String("--records")) {
            options.records = std::max(minimum, value);
        } else if (name == QLatin1String("--small")) {
            options.small = std::max(minimum, value);
        } else if (name == QLatin1String("--repeats")) {
            options.repeats = std::max(1, value);
        } else if (name == QLatin1String("--dir")) {
            options.dir = arguments[i + 1];
        }
    }
    return options;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString Right(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char(' ')); }

// Fills ORDREG of the data directory with n lines of company 001, orders 1,
// 2, ... of kLinesPerOrder lines each, written in a shuffled order so that
// the index order is not the record order.
bool WriteLines(const QString &directory, int n)
{
    const QString path = directory + QStringLiteral("ORDREG.DBF");
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    std::vector<IndexDefinition> indexes;
    for (int i = 0; i < table->IndexCount(); ++i) {
        indexes.push_back(table->Index(i));
    }
    table->DeleteAllIndexes();
    const auto column = [&](const char *name) { return table->FieldIndex(QString::fromLatin1(name)); };
    const int key = column("ORBDOR"), order = column("ORID"), lineNumber = column("ORVNR"),
              position = column("ORREGNR"), description = column("ORPROMS"), kind = column("ORS"),
              packages = column("ORTFU"), units = column("ORSTF"), total = column("ORTOTST"),
              delivery = column("ORLEVEREN"), product = column("ORPRD");
    if (key < 0 || position < 0 || description < 0) {
        std::fprintf(stderr, "ORDREG lacks its key fields\n");
        return false;
    }
    const std::uint64_t step = 7919; // a prime: n steps visit every number below n once
    for (int i = 0; i < n; ++i) {
        const int k = int((std::uint64_t(i) * step) % std::uint64_t(n));
        const int orderNumber = k / kLinesPerOrder + 1;
        const int line = k % kLinesPerOrder + 1;
        table->Append();
        table->SetString(key, OrderKey(QStringLiteral("001"), QString::number(orderNumber)));
        table->SetString(order, Right(orderNumber, 6));
        table->SetString(lineNumber, Right(line, 3));
        table->SetString(position, Right(line, 3));
        table->SetString(description, QStringLiteral("Roos %1").arg(line));
        table->SetString(kind, QStringLiteral("P"));
        table->SetString(packages, Right(5, 7));
        table->SetString(units, Right(10, 4));
        table->SetString(total, Right(50, 8));
        table->SetString(delivery, QStringLiteral("L"));
        table->SetString(product, Right(1000 + line, 8));
        table->Post();
    }
    table->RecreateIndexes(indexes);
    return true;
}

struct Directory {
    QString path;
    std::unique_ptr<TDbList> tables;
    int middleOrder = 1;
};

bool OpenTables(Directory &directory)
{
    DataDirectory = directory.path;
    directory.tables = std::make_unique<TDbList>();
    return OpenDbfTbls(nullptr,
                       { TTableSpec(TableIdORDER), TTableSpec(TableIdORDREG), TTableSpec(TableIdORDSORT),
                         TTableSpec(TableIdKARBEL), TTableSpec(TableIdRIT), TTableSpec(TableIdPROD),
                         TTableSpec(TableIdFUST), TTableSpec(TableIdBRFTYPE) },
                       false, *directory.tables);
}

// One opening; the milliseconds, or -1 when the wrong lines came.
double OpenOnce(Directory &directory)
{
    QElapsedTimer clock;
    clock.start();
    order_lines::TOrderLinesSetup setup;
    for (int f = 0; f <= order_fields::kFieldCount; ++f) {
        setup.header.Add(QString());
    }
    setup.header.Put(order_fields::kCompany, QStringLiteral("001"));
    setup.header.Put(order_fields::kOrderNumber, Right(directory.middleOrder, 6));
    setup.header.Put(order_fields::kSalesMethod, QStringLiteral("KLK"));
    setup.header.Put(order_fields::kAuctionCentre, QStringLiteral("FH    A"));
    setup.header.Put(order_fields::kCartType, QStringLiteral("002"));
    order_lines::TMemoryOrderLineRows rows;
    order_lines::TOrderLinesModel model(nullptr, *directory.tables, rows, setup);
    if (!model.LoadOrderLines()) {
        return -1;
    }
    model.RecomputeOrderLines();
    const bool right = rows.Count() == kLinesPerOrder && rows.Read(1).Trimmed(9) == QStringLiteral("Roos 1")
                       && model.Totals().units == 50.0 * kLinesPerOrder;
    return right ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments(), kLinesPerOrder);
    if (!options.dir.isEmpty() && !QDir().mkpath(options.dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(options.dir));
        return 1;
    }
    QTemporaryDir run(options.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/order_lines_bench-XXXXXX")
                                            : options.dir + QStringLiteral("/order_lines_bench-XXXXXX"));
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the run's folder: %s\n", qPrintable(run.errorString()));
        return 1;
    }
    const QString root = run.path();
    TInteractionScope<TScriptedInteraction> interaction;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    UnitGlobsInitialization();
    RegisterApplicationTables();

    Directory big{ root + QStringLiteral("/groot/Data/"), nullptr, 0 };
    Directory small{ root + QStringLiteral("/klein/Data/"), nullptr, 0 };
    QElapsedTimer build;
    build.start();
    for (Directory *d : { &big, &small }) {
        QString failure;
        QDir().mkpath(d->path);
        if (!CreateDataDirectory(d->path, plonix::testing::SourcePath(QStringLiteral("dictionary")), &failure)) {
            std::fprintf(stderr, "data directory: %s\n", qPrintable(failure));
            return 1;
        }
    }
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, big.path, TableIdDBFS, ok);
    if (!ok || !WriteLines(big.path, options.records) || !WriteLines(small.path, options.small)) {
        return 1;
    }
    big.middleOrder = options.records / kLinesPerOrder / 2 + 1;
    small.middleOrder = options.small / kLinesPerOrder / 2 + 1;
    std::printf("order lines written: %d and %d in %.0f ms\n", options.records, options.small,
                double(build.elapsed()));
    if (!OpenTables(big) || !OpenTables(small)) {
        std::fprintf(stderr, "the tables did not open\n");
        return 1;
    }
    // One opening of each first, so caches are warm for both.
    if (OpenOnce(small) < 0 || OpenOnce(big) < 0) {
        std::fprintf(stderr, "the lines of the order did not load\n");
        return 1;
    }
    std::vector<double> smallTimes;
    std::vector<double> bigTimes;
    for (int r = 0; r < options.repeats; ++r) {
        smallTimes.push_back(OpenOnce(small));
        bigTimes.push_back(OpenOnce(big));
        if (smallTimes.back() < 0 || bigTimes.back() < 0) {
            std::fprintf(stderr, "the lines of the order did not load\n");
            return 1;
        }
    }
    const double smallMs = Median(smallTimes);
    const double bigMs = Median(bigTimes);
    std::printf("order lines of one order of %d lines, load + recompute (median of %d)\n", kLinesPerOrder,
                options.repeats);
    std::printf("  %8d lines: %8.2f ms\n", options.small, smallMs);
    std::printf("  %8d lines: %8.2f ms\n", options.records, bigMs);
    std::printf("  ratio large/small: %.2f (goal: below 2)\n", smallMs > 0 ? bigMs / smallMs : 0.0);
    big.tables.reset();
    small.tables.reset();
    TheDictionaryTable.reset();
    TheMessageLogger.reset();
    return 0;
}
