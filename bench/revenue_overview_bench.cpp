// The revenue overview grows with its data, not faster: the same overview
// (layouts "ORL", "OPR" and "2JR", every sale of the period, to the screen,
// that is into the print-script file) runs on a data directory of N
// invoice-order lines and as many archived sales and day-statement buyers,
// and on one of 10 x N, both over 2,000 products and 500 relations. The run
// prints the times per layout and the ratio large/small, which should stay
// below 12: the gatherers sum into the work file by key, the number lists
// and the group keys are keyed lookups, so ten times the sales cost about
// ten times the time.
//
//   revenue_overview_bench [--lines N] [--products P] [--relations R] [--dir DIR]
//
// The data directories are made from the default dictionary; the sales are
// written with the dBASE engine directly (exclusive appends, the indexes
// built in one pass afterwards). Each lies in <run>/<klein|groot>/Data/, so
// the folders an installation makes land in <run>, which goes at the end.
// Runs offscreen (QT_QPA_PLATFORM=offscreen).

#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_logger.h"
#include "core/scripted_interaction.h"
#include "core/table_maker.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"
#include "printing/engine/output_stage.h"
#include "reports/analysis/ui/revenue_overview_job.h"
#include "testing/build_paths.h"
#include "windows/ui/child_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace plonix::dbase;
using namespace Qt::StringLiterals;

namespace {

// Sizes of one run. lines is the size of the small directory only, as main multiplies it by ten
// for the large one; products and relations are the same for both. An empty dir means the system's
// temporary folder.
struct Options {
    int lines = 10000;
    int products = 2000;
    int relations = 500;
    QString dir;
};

// Arguments are read strictly in pairs of name and value: an unknown name is skipped with its
// value, and a last name without a value is ignored. Text that is no number converts to 0 and ends
// at the lower bound, so "--lines abc" gives 100 lines.
Options ParseOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments[i];
        const int value = arguments[i + 1].toInt();
        if (name == QLatin1String("--lines")) {
            options.lines = std::max(100, value);
        } else if (name == QLatin1String("--products")) {
            options.products = std::max(10, value);
        } else if (name == QLatin1String("--relations")) {
            options.relations = std::max(10, value);
        } else if (name == QLatin1String("--dir")) {
            options.dir = arguments[i + 1];
        }
    }
    return options;
}

// Pads with blanks on the left, so Right(42, 6) gives four blanks and "42"; a number longer than
// the width is kept whole. Keys that link two tables are text, so both sides need the same width.
QString Right(qint64 value, int width) { return QString::number(value).rightJustified(width, u' '); }

// Writes n records into a table of the directory, field numbers from 1,
// with the indexes rebuilt once at the end.
bool Fill(const QString &directory, const char *table, int n, const std::function<void(int, DbfTable &)> &record)
{
    // The name is appended as it is, so the directory must end in a slash.
    auto dbf = DbfTable::Open(directory + QString::fromLatin1(table) + u".DBF"_s, OpenMode::Exclusive);
    if (!dbf) {
        std::fprintf(stderr, "%s does not open\n", table);
        return false;
    }
    // The definitions are collected first because DeleteAllIndexes takes away what they are read
    // from; RecreateIndexes needs them after the appends.
    std::vector<IndexDefinition> indexes;
    for (int i = 0; i < dbf->IndexCount(); ++i) {
        indexes.push_back(dbf->Index(i));
    }
    dbf->DeleteAllIndexes();
    for (int i = 0; i < n; ++i) {
        dbf->Append();
        // The callback gets the record number from 0 and only fills fields; Append and Post around
        // it belong to this loop.
        record(i, *dbf);
        dbf->Post();
    }
    dbf->RecreateIndexes(indexes);
    return true;
}

// A date of 2024 (or, for odd sales of the archive, of 2023) spread over the
// year, as "yyyymmdd".
QString Day(int i, int year) { return QDate(year, 1, 1).addDays(i % 365).toString(u"yyyyMMdd"_s); }

// Fills the tables one after another; the && chain stops at the first that does not open. The
// tables fit together because their keys come from the same formulas on the record number, so a
// formula changed in one table must change in those that refer to it. The size comes from lines,
// not from o.lines, which holds the small size in both rounds.
bool WriteData(const QString &d, const Options &o, int lines)
{
    // Field numbers below count from 1, while SetString counts from 0.
    auto put = [](DbfTable &t, int field, const QString &text) { t.SetString(field - 1, text); };
    const QString company = u"001"_s;
    // Gives a number from 1000 up to 1000 + products - 1, exactly the range PROD gets below. With
    // 2,000 products, i = 300 gives 2100 % 2000 = 100, so product 1100. The factor 7 reaches every
    // product as long as the number of products is no multiple of 7.
    auto product = [&](int i) { return 1000 + (i * 7) % o.products; };
    // The same for relations, from 100 up: with 500 of them, i = 40 gives 520 % 500 = 20, so
    // relation 120, which is record 20 of RELATIE.
    auto relation = [&](int i) { return 100 + (i * 13) % o.relations; };
    bool ok = Fill(d, "BEDRF", 1, [&](int, DbfTable &t) { put(t, 1, company); })
              && Fill(d, "PROD", o.products, [&](int i, DbfTable &t) {
                     put(t, 1, Right(1000 + i, 7));
                     put(t, 2, Right(5000 + i, 6));
                     put(t, 3, u"Product %1"_s.arg(i));
                     put(t, 31, u"P%1"_s.arg(i, 5, 10, QLatin1Char('0')));
                 })
              && Fill(d, "RELATIE", o.relations, [&](int i, DbfTable &t) {
                     put(t, 1, Right(100 + i, 6));
                     put(t, 2, u"R%1"_s.arg(i, 5, 10, QLatin1Char('0')));
                     put(t, 3, u"Relatie %1"_s.arg(i));
                 })
              && Fill(d, "ARCHIEF", lines, [&](int i, DbfTable &t) {
                     // Even sales fall in 2024 and odd ones in 2023, so half of the archive lies
                     // before the period that Selection asks for.
                     const QString day = Day(i, i % 2 == 0 ? 2024 : 2023);
                     put(t, 1, company);
                     put(t, 2, Right(i + 1, 8));
                     put(t, 3, Right(relation(i), 6));
                     put(t, 4, day);
                     put(t, 5, Right(product(i), 7));
                     put(t, 9, Right(10 + i % 90, 10));
                     // Nine positions and ".00" make a text of twelve characters; the amounts run
                     // from 5 to 54 and then repeat.
                     put(t, 11, Right(5 + i % 50, 9) + u".00"_s);
                     put(t, 19, u"FH    N"_s);
                     put(t, 20, i % 3 == 0 ? u"KLK"_s : u"FAC"_s);
                     put(t, 27, day);
                 })
              && Fill(d, "DAGPTY", lines, [&](int i, DbfTable &t) {
                     const QString day = Day(i, 2024);
                     // DAGBUY builds the same text from the same i, so each party here has exactly
                     // one buyer record there: i = 42 gives "P0000000042" in both.
                     put(t, 1, u"P%1"_s.arg(i, 10, 10, QLatin1Char('0')));
                     // The remainder keeps the number at six digits, 999998 at most; from i =
                     // 99999 on the numbers start again at 900000.
                     put(t, 2, Right(900000 + i % 99999, 6));
                     put(t, 3, u" 1"_s);
                     // Turns the day text around into day-month-year: "20240315" becomes
                     // "15-03-2024".
                     put(t, 4, day.mid(6, 2) + u'-' + day.mid(4, 2) + u'-' + day.left(4));
                     put(t, 6, u"FH"_s);
                     put(t, 9, u"K"_s);
                     put(t, 12, day);
                     put(t, 19, u"J"_s);
                     put(t, 20, u"N"_s);
                     put(t, 25, Right(product(i + 3), 7));
                     put(t, 43, company);
                     put(t, 50, u"BMB"_s);
                 })
              && Fill(d, "DAGBUY", lines, [&](int i, DbfTable &t) {
                     put(t, 1, u"P%1"_s.arg(i, 10, 10, QLatin1Char('0')));
                     put(t, 3, Right(relation(i + 5), 6));
                     put(t, 5, Right(20 + i % 30, 9) + u".00"_s);
                     put(t, 8, Right(2, 8));
                     put(t, 9, Right(25, 8));
                     put(t, 10, Right(1, 6));
                     put(t, 12, company);
                     put(t, 14, u"E%1"_s.arg(i));
                 })
              && Fill(d, "ORDER", lines / 10, [&](int i, DbfTable &t) {
                     // One order for every ten order lines, numbered from 1 to match the number
                     // worked out for ORDREG below.
                     const QString day = Day(i, 2024);
                     put(t, 1, company);
                     put(t, 2, Right(i + 1, 6));
                     put(t, 4, Right(relation(i + 7), 6));
                     put(t, 13, u"FH    N"_s);
                     put(t, 14, u"FAC"_s);
                     put(t, 21, day);
                     put(t, 22, day);
                 })
              && Fill(d, "ORDREG", lines, [&](int i, DbfTable &t) {
                     const int order = i / 10 + 1;
                     // Joins the company and the order number as ORDER holds them in its fields 1
                     // and 2, with the same width of six.
                     put(t, 1, company + Right(order, 6));
                     put(t, 2, Right(order, 6));
                     put(t, 3, Right(i % 10 + 1, 3));
                     put(t, 6, Right(product(i + 11), 8));
                     // Rebuilds the text of field 31 in PROD from the product number: for i = 0,
                     // product(11) is 1077, which gives "P00077", the text of PROD record 77.
                     put(t, 7, u"P%1"_s.arg(product(i + 11) - 1000, 5, 10, QLatin1Char('0')));
                     put(t, 13, Right(40 + i % 60, 8));
                     put(t, 16, Right(10 + i % 40, 7) + u".00"_s);
                     put(t, 41, u"L"_s);
                 });
    if (!ok) {
        return false;
    }
    // Every FORMLR record gets these same two texts, so the records written here differ in their
    // code alone.
    const QString definitions = u"Code=PROGWAARDE,9\r\nNaam=PROGWAARDE,10\r\nAantal=PROGWAARDE,23\r\n"
                                u"Bedrag=PROGWAARDE,24\r\nTotaal=PROGWAARDE,7\r\n"_s;
    const QString layout = u"//KOP\r\nOmzet\r\n//REGELS\r\nGroep @1         @2                   \r\n//KOP2\r\n"
                           u"//SLOT\r\nTotaal @5          \r\n//BLOKBEGIN\r\nRegel @1         @2         "
                           u"          @3         @4          \r\n//BLOKBEGIN\r\nGroepstotaal\r\n//BLOKBEGIN\r\n"
                           u"//BLOKBEGIN\r\n//BLOKBEGIN\r\n//BLOKBEGIN\r\n"_s;
    // These codes must cover the layouts main measures, since RunOnce asks for a layout by its
    // code.
    const QStringList codes = {u"ORL"_s, u"OPR"_s, u"2JR"_s};
    return Fill(d, "FORMLR", int(codes.size()),
                [&](int i, DbfTable &t) {
                    put(t, 1, u"OVZSAMENST"_s);
                    put(t, 2, codes[i]);
                })
           && [&] {
                  // The memo fields through the table layer.
                  TDbfTb forms;
                  // Runs only after Fill has succeeded, because the loop changes existing records
                  // and appends none. The field numbers go straight to SetFieldText, without the
                  // shift that put makes.
                  forms.SetDatabaseName(d);
                  forms.SetTableName(u"FORMLR.DBF"_s);
                  forms.Open();
                  for (forms.First(); !forms.Eof(); forms.Next()) {
                      forms.Edit();
                      forms.SetFieldText(6, definitions);
                      forms.SetFieldText(7, layout);
                      forms.Post();
                  }
                  return true;
              }();
}

// Builds the answers of the selection as a list addressed by position. The list is first filled
// with 51 empty texts, because assigning to s[i] needs an entry that exists; positions not set
// below stay empty.
QStringList Selection(const QString &layout)
{
    QStringList s;
    for (int i = 0; i <= 50; ++i) {
        s << QString();
    }
    s[1] = Right(1, 6);
    s[2] = u"Bench"_s;
    // The period is the whole of 2024, the year in which Day puts the orders and the day-statement
    // sales.
    s[3] = u"01-01-2024"_s;
    s[4] = u"31-12-2024"_s;
    s[23] = u"999"_s;
    s[24] = layout;
    s[25] = u"AAN"_s;
    s[26] = u"A"_s;
    s[27] = u"I"_s;
    s[29] = u"N"_s;
    s[30] = u"J"_s;
    return s;
}

// One overview to the screen; the milliseconds, or -1 when it failed.
double RunOnce(const QString &layout)
{
    // The clock covers building the window, starting the job and the printing, but not the
    // deletion of the window.
    QElapsedTimer clock;
    clock.start();
    // QPointer turns null if the window is destroyed along the way, and deleting null at the end
    // does nothing.
    QPointer<TAlgChldVen> window = new TAlgChldVen(nullptr);
    auto *job = new TDrukOpbrSelVenNw(window, nullptr, -1, QString(), Selection(layout));
    window->Werker = job;
    if (!job->Start()) {
        return -1;
    }
    job->DoeAfdruk(1);
    // Both the state and the time are taken before the window is deleted; the job is not touched
    // after that. Any state other than PreviewShown counts as a failure.
    const bool shown = job->State() == TAlgDruk::PreviewShown;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    delete window.data();
    return shown ? ms : -1;
}

} // namespace

// Sets up the globals once, then builds, fills and measures the small and the large directory in
// turn, and compares the summed times. Any step that fails ends the run with exit code 1.
int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform while it is constructed. A value
    // that is already set is kept; an empty one counts as not set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const Options options = ParseOptions(app.arguments());
    const QString base = options.dir.isEmpty() ? QDir::tempPath() : options.dir;
    // The folder is removed when this object goes, so also on the early returns below.
    // QTemporaryDir does not make missing parent folders, so a directory given with --dir has to
    // exist.
    QTemporaryDir run(base + u"/revenue_overview_bench-XXXXXX"_s);
    if (!run.isValid()) {
        std::fprintf(stderr, "cannot make the run's folder\n");
        return 1;
    }
    TInteractionScope<TScriptedInteraction> interaction;
    TheMessageLogger = std::make_unique<TMeldingLogger>(QString());
    UnitGlobsInitialization();
    RegisterApplicationTables();
    // The same number WriteData puts in the company fields; the two must change together.
    CurrentCompanyNumber = u"001"_s;
    // Every output of the run gets this fixed device, whatever arguments the factory is called
    // with; an empty factory is put back at the end.
    TDrkrOutput::SetDeviceFactory([](QObject *, const TStrList &, bool, int) {
        return std::make_unique<TFixedMetricDevice>(600, 8.0, 11.0, 12.0);
    });

    const QStringList layouts = {u"ORL"_s, u"OPR"_s, u"2JR"_s};
    const int sizes[2] = {options.lines, options.lines * 10};
    double totals[2] = {0, 0};
    // One directory at a time: the dictionary table and DataDirectory are globals, so each round
    // sets them, measures, and lets the dictionary table go before the next.
    for (int s = 0; s < 2; ++s) {
        const QString data = run.path() + (s == 0 ? u"/klein/Data/"_s : u"/groot/Data/"_s);
        QDir().mkpath(data);
        QString failure;
        // Has to come before WriteData, since Fill opens tables and does not create them.
        if (!CreateDataDirectory(data, plonix::testing::SourcePath(u"dictionary"_s), &failure)) {
            std::fprintf(stderr, "data directory: %s\n", qPrintable(failure));
            return 1;
        }
        bool ok = false;
        TheDictionaryTable = OpenDictionaryTable(nullptr, data, TableIdDBFS, ok);
        // RunOnce passes no path to the job, so the directory has to be set here before the first
        // overview.
        DataDirectory = data;
        QElapsedTimer build;
        build.start();
        if (!ok || !WriteData(data, options, sizes[s])) {
            return 1;
        }
        std::printf("%d order lines, archived sales and day-statement buyers written in %.0f ms\n", sizes[s],
                    double(build.elapsed()));
        for (const QString &layout : layouts) {
            // Each layout runs once per size. A negative result ends the run before it is added,
            // so -1 never gets into the totals.
            const double ms = RunOnce(layout);
            if (ms < 0) {
                std::fprintf(stderr, "the overview %s did not come out\n", qPrintable(layout));
                return 1;
            }
            totals[s] += ms;
            std::printf("  %s: %9.1f ms\n", qPrintable(layout), ms);
        }
        TheDictionaryTable.reset();
    }
    // A small total of zero gives ratio 0 instead of a division by zero. For example, 300 ms
    // against 2,700 ms gives 9.00.
    const double ratio = totals[0] > 0 ? totals[1] / totals[0] : 0.0;
    std::printf("revenue overview, layouts ORL + OPR + 2JR: %d sales per source %.0f ms, %d sales %.0f ms\n", sizes[0],
                totals[0], sizes[1], totals[1]);
    std::printf("  ratio large/small: %.2f (goal: below 12)\n", ratio);
    TDrkrOutput::SetDeviceFactory({});
    TheMessageLogger.reset();
    DataDirectory.clear();
    // The ratio is only printed: the exit code is 0 even when it lies above the goal.
    return 0;
}
