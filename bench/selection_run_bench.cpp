// Kalvor32's selection run scans its table once and positions the joined
// tables by key: a run over N growers joined to their product and the
// product's group, with one criterion on the group's name, result table
// included (prepared, created, filled), is timed beside a bare loop over
// the same tables through the same table layer doing the same key seeks and
// the same test by hand. The run prints both medians and the ratio
// run/loop against its bar (below 3): "FAIL" and exit code 1 when the ratio
// misses it. With --smoke (the ctest run) a miss is printed only.
//
//   selection_run_bench [--records N] [--repeats R] [--dir DIR] [--smoke]
//
// The tables are written once in the run's folder with the dBASE engine
// directly; the dictionary is the default one with the three tables added.

#include "apps/kalvor32/kalvor_tables.h"
#include "apps/kalvor32/selection_definition.h"
#include "apps/kalvor32/selection_run.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/scripted_interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/dictionary_builder.h"
#include "core/tables/table_list.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "bench/table_bench_support.h"

using namespace plonix::dbase;

namespace {

// Pits a selection run against a hand-written loop over generated tables whose contents follow
// from plain arithmetic, so the number of matches is known beforehand. The order in main matters:
// the dictionary is built and opened first, since the selection table takes its fields and indexes
// from it, then the tables are written, then both sides work on the same files. One untimed pass
// of each must agree on the count before the timed passes alternate. The last step compares the
// two medians.
constexpr int kProducts = 1000;
// Divides kProducts, so the groups are spread evenly over the products. Grower k gets product 7k
// mod 1000 and through it group 21k mod 50.
constexpr int kGroups = 50;
constexpr double kBar = 3.0;

// Fields and widths here have to stay equal to the definitions in WriteTables, and their order
// too, because the loop reads the fields by position. KWPROD and PDGROEP name the table they refer
// to, PRODUKT and GROEP; the selection written by WriteDefinition lists fields and a criterion but
// states no join.
const char *const kDictionary = "KWEKER  |A   |----DB    |  1|Kwekers||||\n"
                                "KWEKER  |F001|KWNR      |  7|Kwekernummer|CNN|||Nummer\n"
                                "KWEKER  |F002|KWNAAM    | 20|Naam|Ca|||Naam\n"
                                "KWEKER  |F003|KWPROD    |  5|Product|CA|PRODUKT||Product\n"
                                "KWEKER  |F004|KWPLAATS  | 12|Plaats|CA|||Plaats\n"
                                "KWEKER  |I001|KWEKER1   | 15|KWNR|A|1||\n"
                                "PRODUKT |A   |----DB    |  1|Produkten||||\n"
                                "PRODUKT |F001|PDCODE    |  5|Productcode|CA|||Code\n"
                                "PRODUKT |F002|PDOMS     | 20|Omschrijving|Ca|||Omschrijving\n"
                                "PRODUKT |F003|PDGROEP   |  3|Groep|CA|GROEP||Groep\n"
                                "PRODUKT |I001|PRODUKT1  | 15|PDCODE|A|1||\n"
                                "GROEP   |A   |----DB    |  1|Groepen||||\n"
                                "GROEP   |F001|GRCODE    |  3|Groepcode|CA|||Code\n"
                                "GROEP   |F002|GRNAAM    | 20|Groepnaam|Ca|||Naam\n"
                                "GROEP   |I001|GROEP1    | 15|GRCODE|A|1||\n";

// Wraps k and pads it with zeros to fill the key field exactly: 7 and 1007 both give "P0007", the
// five characters of PDCODE and KWPROD.
QString Product(int k) { return QStringLiteral("P%1").arg(k % kProducts, 4, 10, QLatin1Char('0')); }
// The same for the three characters of GRCODE and PDGROEP: 7 and 57 both give "G07".
QString Group(int k) { return QStringLiteral("G%1").arg(k % kGroups, 2, 10, QLatin1Char('0')); }

// Writes the three tables with references that all resolve. With 100000 growers the second row has
// k = 7919: number 7920, product 55433 mod 1000 = "P0433", whose group is 1299 mod 50 = "G49".
// Grower k = 10 gets "P0070" and "G10", which the criterion accepts. Groups 1 and 10 to 19 match,
// 11 of the 50, so 22000 of 100000 growers are found.
void WriteTables(const QString &root, int growers)
{
    // A prime, so i * step mod growers gives each k once, in scattered order, as long as growers
    // is not a multiple of 7919. It is 64 bits wide because the product passes the int range from
    // about 271 thousand rows.
    const std::uint64_t step = 7919;
    {
        TableDefinition definition;
        definition.fields = { { QStringLiteral("KWNR"), 'C', 7, 0 }, { QStringLiteral("KWNAAM"), 'C', 20, 0 },
            { QStringLiteral("KWPROD"), 'C', 5, 0 }, { QStringLiteral("KWPLAATS"), 'C', 12, 0 } };
        DbfTable::Create(root + QStringLiteral("/KWEKER.DBF"), definition, true);
        auto table = DbfTable::Open(root + QStringLiteral("/KWEKER.DBF"), OpenMode::Exclusive);
        for (int i = 0; i < growers; ++i) {
            const int k = int((std::uint64_t(i) * step) % std::uint64_t(growers));
            table->Append();
            // Right-justified, so that the character key sorts as a number: "     12" comes before
            // "    100".
            table->SetString(0, QString::number(k + 1).rightJustified(7));
            table->SetString(1, QStringLiteral("Kweker %1").arg(k));
            table->SetString(2, Product(k * 7));
            table->SetString(3, QStringLiteral("Plaats %1").arg(k % 97));
            table->Post();
        }
        // Name and key repeat the I001 line of the dictionary text; change the two together. The
        // index is built once, after the rows are in.
        table->RecreateIndexes({ { QStringLiteral("KWEKER1"), QStringLiteral("KWNR"), QString(), false, false } });
    }
    {
        TableDefinition definition;
        definition.fields = { { QStringLiteral("PDCODE"), 'C', 5, 0 }, { QStringLiteral("PDOMS"), 'C', 20, 0 },
            { QStringLiteral("PDGROEP"), 'C', 3, 0 } };
        DbfTable::Create(root + QStringLiteral("/PRODUKT.DBF"), definition, true);
        auto table = DbfTable::Open(root + QStringLiteral("/PRODUKT.DBF"), OpenMode::Exclusive);
        for (int k = 0; k < kProducts; ++k) {
            table->Append();
            table->SetString(0, Product(k));
            table->SetString(1, QStringLiteral("Product %1").arg(k));
            table->SetString(2, Group(k * 3));
            table->Post();
        }
        table->RecreateIndexes({ { QStringLiteral("PRODUKT1"), QStringLiteral("PDCODE"), QString(), false, false } });
    }
    {
        TableDefinition definition;
        definition.fields = { { QStringLiteral("GRCODE"), 'C', 3, 0 }, { QStringLiteral("GRNAAM"), 'C', 20, 0 } };
        DbfTable::Create(root + QStringLiteral("/GROEP.DBF"), definition, true);
        auto table = DbfTable::Open(root + QStringLiteral("/GROEP.DBF"), OpenMode::Exclusive);
        for (int k = 0; k < kGroups; ++k) {
            table->Append();
            table->SetString(0, Group(k));
            table->SetString(1, QStringLiteral("GROEP %1").arg(k));
            table->Post();
        }
        table->RecreateIndexes({ { QStringLiteral("GROEP1"), QStringLiteral("GRCODE"), QString(), false, false } });
    }
}

// Adds one line of the selection in a single Append and Post. A lineKey or line of 0 means the
// line has none, and that field is not set. The extra fields are written last, so a text given
// there for a field set above replaces it.
void AddLine(TDbfTb &t, QChar kind, int lineKey, int line, const std::vector<std::pair<int, QString>> &fields)
{
    t.Append();
    t.SetFieldText(kSelKind, QString(kind));
    t.SetFieldText(kSelCode, SelectionCode(t, QStringLiteral("1")));
    if (lineKey > 0)
        t.SetFieldText(kSelLineKey, SelectionLineText(t, kSelLineKey, lineKey));
    if (line > 0)
        t.SetFieldText(kSelLineNumber, SelectionLineText(t, kSelLineNumber, line));
    for (const auto &[field, text] : fields)
        t.SetFieldText(field, text);
    t.Post();
}

// Selection 1: name, place, product description and group name; the
// groups whose name begins with "GROEP 1".
void WriteDefinition(TDbfTb &t)
{
    const QString code = QStringLiteral("1");
    AddLine(t, u'D', 0, 0, { { kSelTable, QStringLiteral("KWEKER") }, { kSelOutputType, QStringLiteral("L") },
        { kSelCombinedKey, SelectionCombinedKey(t, u'D', code) } });
    const std::array<std::pair<const char *, int>, 4> lines { { { "KWEKER", 2 }, { "KWEKER", 4 }, { "PRODUKT", 2 },
        { "GROEP", 2 } } };
    for (int i = 0; i < 4; ++i) {
        const QString table = QString::fromLatin1(lines[std::size_t(i)].first);
        // For the first field this gives the text "DBVELD,KWEKER,2" and the field number
        // right-justified to seven characters. The combined key is made with V, the output type of
        // the line, and not with its kind M.
        AddLine(t, u'M', i + 1, i + 1, { { kSelTable, table }, { kSelOutputType, QStringLiteral("V") },
            { kSelFieldNumber, QString::number(lines[std::size_t(i)].second).rightJustified(7) },
            { kSelText, QStringLiteral("DBVELD,%1,%2").arg(table).arg(lines[std::size_t(i)].second) },
            { kSelCombinedKey, SelectionCombinedKey(t, u'V', code) } });
    }
    // The 4 is the number of the GROEP line above, which ties the criterion to the group name; it
    // has to follow when the output lines are reordered or extended. The 1 is the criterion's own
    // line key.
    AddLine(t, u'K', 1, 4, { { kSelConnector, QStringLiteral("ALS") }, { kSelOperator, QStringLiteral("=") },
        { kSelText, QStringLiteral("GROEP 1*") }, { kSelCombinedKey, SelectionCombinedKey(t, u'K', code) } });
}

// The bare loop: the scan, the two key seeks, the four fields read and the
// test, through the same table layer. Answers the matches.
int BareLoop(TDbList &tables)
{
    TDbfTb &growers = *tables.GetTable(TableIdOf(QStringLiteral("KWEKER")));
    TDbfTb &products = *tables.GetTable(TableIdOf(QStringLiteral("PRODUKT")));
    TDbfTb &groups = *tables.GetTable(TableIdOf(QStringLiteral("GROEP")));
    int matches = 0;
    std::vector<QString> key(1);
    for (growers.First(); !growers.Eof(); growers.Next()) {
        // Field 3 is KWPROD here and PDGROEP two lines below. The one-element key is reused for
        // both seeks, so the product's group code must be read after the product was found.
        key[0] = growers.GetFieldPadded(3);
        const bool product = products.FindKeyFields(key, products.KeyMap());
        key[0] = product ? products.GetFieldPadded(3) : QString();
        // Without a product there is no group to seek, and groupName stays empty, so the row
        // cannot match.
        const bool group = product && groups.FindKeyFields(key, groups.KeyMap());
        // The texts are read for every grower, also for those the test rejects, so their cost is
        // part of the loop's time. The isEmpty tests below use them but drop no row, as
        // WriteTables fills all these fields.
        const QString name = growers.GetFieldText(2);
        const QString place = growers.GetFieldText(4);
        const QString description = product ? products.GetFieldText(2) : QString();
        const QString groupName = group ? groups.GetFieldPadded(2).toUpper() : QString();
        if (groupName.startsWith(QLatin1String("GROEP 1")) && !name.isEmpty() && !place.isEmpty()
            && !description.isEmpty())
            ++matches;
    }
    return matches;
}

struct TOptions {
    int records = 100000;
    int repeats = 7;
    QString dir;
    bool smoke = false;
};

// Unknown arguments are skipped. A number that cannot be read becomes 0 and is then raised to the
// minimum, so "--records abc" runs with 100 records and not with the default. An option at the
// very end gets an empty value, since value() tolerates an index past the list.
TOptions ParseOptions(const QStringList &arguments)
{
    TOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        const QString value = arguments.value(i + 1);
        if (name == QLatin1String("--smoke")) {
            options.smoke = true;
        } else if (name == QLatin1String("--records")) {
            options.records = std::max(100, value.toInt());
            ++i;
        } else if (name == QLatin1String("--repeats")) {
            options.repeats = std::max(1, value.toInt());
            ++i;
        } else if (name == QLatin1String("--dir")) {
            options.dir = value;
            ++i;
        }
    }
    return options;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TOptions options = ParseOptions(app.arguments());
    // Declared before the table lists, so it is destroyed, and its folder removed, after them. A
    // folder given with --dir is kept.
    QTemporaryDir temporary;
    const QString root = options.dir.isEmpty() ? temporary.path() : options.dir;
    QDir().mkpath(root);
    TInteractionScope<TScriptedInteraction> interaction;

    UnitGlobsInitialization();
    KalvorGlobalsInitialization();
    RegisterKalvorTables();
    DataDirectory = root + QLatin1Char('/');
    {
        // The block closes the file, and so flushes it, before BuildDictionaryTable reads it.
        QFile file(root + QStringLiteral("/bench_tables.txt"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(kDictionary);
    }
    BuildDictionaryTable(DictionaryTextFiles(QStringLiteral(PLONIX_SOURCE_DIR "/dictionary")),
        { root + QStringLiteral("/bench_tables.txt") }, root + QStringLiteral("/DBFS.DBF"));
    bool ok = false;
    TheDictionaryTable = OpenDictionaryTable(nullptr, DataDirectory, TableIdDBFS, ok);
    if (!ok) {
        std::fprintf(stderr, "the dictionary did not open\n");
        return 1;
    }
    // Covers creating, opening and filling the selection table as well as writing the three
    // tables.
    QElapsedTimer build;
    build.start();
    WriteTables(root, options.records);
    {
        TableDefinition definition;
        FieldDefsFromDictionary(QStringLiteral("SELDEF"), definition.fields);
        IndexDefsFromDictionary(QStringLiteral("SELDEF"), definition.indexes);
        DbfTable::Create(root + QStringLiteral("/SELDEF.DBF"), definition, true);
    }
    TDbList own;
    if (!OpenDbfTbls(nullptr, { TTableSpec(TableIdSELDEF) }, true, own))
        return 1;
    TDbfTb &seldef = *own.GetTable(TableIdSELDEF);
    WriteDefinition(seldef);
    std::printf("tables written: %d growers in %.0f ms\n", options.records, double(build.elapsed()));

    TDbList loopTables;
    if (!OpenDbfTbls(nullptr, { TTableSpec(QStringLiteral("KWEKER")), TTableSpec(QStringLiteral("PRODUKT")),
                                   TTableSpec(QStringLiteral("GROEP")) },
            true, loopTables))
        return 1;
    for (int i = 0; i < loopTables.Count(); ++i) {
        if (TDbfTb *table = loopTables.GetTable(i))
            table->SetIndexNr(1);
    }
    // Answers the milliseconds, or -1 when the run could not be prepared or filled, in which case
    // results is left as it was. Each call makes a new TSelectionRun, so nothing is carried over
    // in the object; its destruction falls outside the measured time.
    auto runOnce = [&seldef](int &results) {
        QElapsedTimer clock;
        clock.start();
        TSelectionRun run;
        if (!run.PrepareSelection(seldef, QStringLiteral("1"), QStringLiteral("KWEKER")) || !run.FillResultTable())
            return -1.0;
        results = run.ResultCount();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    // This first pass of each is not timed and brings the files into the cache. Different counts
    // end the program with 1, also with --smoke, because times of unequal work cannot be compared.
    int loopMatches = BareLoop(loopTables);
    int runMatches = 0;
    if (runOnce(runMatches) < 0 || runMatches != loopMatches) {
        std::fprintf(stderr, "the run found %d records, the loop %d\n", runMatches, loopMatches);
        return 1;
    }
    std::vector<double> loop;
    std::vector<double> runs;
    // Loop and run take turns, so that a change in the machine's load touches both series.
    for (int r = 0; r < options.repeats; ++r) {
        QElapsedTimer clock;
        clock.start();
        loopMatches = BareLoop(loopTables);
        loop.push_back(double(clock.nsecsElapsed()) / 1e6);
        runs.push_back(runOnce(runMatches));
    }
    const double loopMs = table_bench::Median(loop);
    const double runMs = table_bench::Median(runs);
    // The ratio of the two medians, not the median of the ratios. The bar itself is already a
    // miss: exactly 3.0 prints FAIL.
    const double ratio = runMs / loopMs;
    std::printf("selection run over %d growers, two joined tables, one criterion (%d found; median of %d)\n",
        options.records, runMatches, options.repeats);
    std::printf("  bare loop with the same seeks: %8.2f ms\n", loopMs);
    std::printf("  selection run, result table:   %8.2f ms\n", runMs);
    std::printf("  ratio %.2f (bar %.1f) %s\n", ratio, kBar, ratio < kBar ? "ok" : "FAIL");
    own.CloseAll();
    loopTables.CloseAll();
    // A global, so it would otherwise outlive the temporary folder that holds its file.
    TheDictionaryTable.reset();
    // Reads as (ratio < kBar || smoke) ? 0 : 1, so a ratio of 3.2 with --smoke prints FAIL and
    // still exits with 0.
    return ratio < kBar || options.smoke ? 0 : 1;
}
