// The dBASE engine against its peers, side by side in one run: a table of
// N records of 200 bytes with two tags (UPPER(NAAM+PLAATS) over two character
// fields, CODE over one). Each phase prints our time, the peer's time and
// the ratio peer/ours (above 1: we are faster).
//
//   appends (table only)         vs shapelib (a .DBF library without indexes)
//   appends with both tags       vs SQLite (same columns, two indexes, one transaction)
//   exact and nearest seeks      vs SQLite
//   scans in record/index order  vs shapelib, and vs a plain sequential read of the file
//   keyed changes (a key part)   vs SQLite
//   seek cost at a small table and at N, against log2 of the sizes
//
//   dbase_bench [--records N] [--seeks S] [--changes C] [--small M] [--dir DIR]

#include "platform/dbase/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <shapefil.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

using namespace plonix::dbase;

namespace {

struct Options {
    int records = 1000000;
    int seeks = 100000;
    int changes = 100000;
    int small = 10000;
    QString dir;
};

// Field layout: 1 + 40 + 30 + 10 + 99 + 12 + 8 = 200 bytes.
struct Row {
    QByteArray naam, plaats, code, omschr, datum;
    double bedrag;
};

const char *kPlaatsen[] = {"Aalsmeer", "Naaldwijk", "Rijnsburg", "Venlo", "Bleiswijk", "Honselersdijk",
                           "Eelde", "Roelofarendsveen"};

class Data {
public:
    Data(int n, uint32_t seed) : m_n(n)
    {
        std::mt19937 rng(seed);
        m_perm.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            m_perm[size_t(i)] = i;
        std::shuffle(m_perm.begin(), m_perm.end(), rng);
    }
    // Unique, in random order.
    QByteArray Naam(int i) const { return "Kweker " + QByteArray::number(m_perm[size_t(i)] * 7 + 1).rightJustified(9, '0'); }
    QByteArray Plaats(int i) const { return kPlaatsen[m_perm[size_t(i)] % 8]; }
    QByteArray Code(int i) const { return QByteArray::number((m_perm[size_t(i)] * 13 + 5) % 99999989).rightJustified(10, '0'); }
    Row Get(int i) const
    {
        return Row{Naam(i), Plaats(i), Code(i), "Omschrijving van de partij nummer " + QByteArray::number(i),
                   "20240101", (i % 1000) * 1.25};
    }
    int Size() const { return m_n; }

private:
    int m_n;
    std::vector<int> m_perm;
};

double Seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void Report(const char *phase, double ours, const char *peer, double theirs)
{
    std::printf("%-34s ours %9.3f s   %-9s %9.3f s   ratio %6.2f\n", phase, ours, peer, theirs,
                ours > 0 ? theirs / ours : 0.0);
}

TableDefinition Definition(bool withIndexes)
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 40, 0},   {QStringLiteral("PLAATS"), 'C', 30, 0},
                  {QStringLiteral("CODE"), 'C', 10, 0},   {QStringLiteral("OMSCHR"), 'C', 99, 0},
                  {QStringLiteral("BEDRAG"), 'N', 12, 2}, {QStringLiteral("DATUM"), 'C', 8, 0}};
    if (withIndexes)
        def.indexes = {{QStringLiteral("NAAMPL"), QStringLiteral("UPPER(NAAM+PLAATS)"), QString(), false, false},
                       {QStringLiteral("CODE"), QStringLiteral("CODE"), QString(), false, false}};
    return def;
}

void SetRaw(DbfTable &table, int field, const QByteArray &value)
{
    table.SetRawField(field, value);
}

double OurAppend(const QString &path, const Data &data, bool withIndexes)
{
    DbfTable::Create(path, Definition(withIndexes), true);
    QElapsedTimer t;
    t.start();
    auto table = DbfTable::Open(path, OpenMode::Exclusive);
    for (int i = 0; i < data.Size(); ++i) {
        const Row row = data.Get(i);
        table->Append();
        SetRaw(*table, 0, row.naam);
        SetRaw(*table, 1, row.plaats);
        SetRaw(*table, 2, row.code);
        SetRaw(*table, 3, row.omschr);
        table->SetDouble(4, row.bedrag);
        SetRaw(*table, 5, row.datum);
        table->Post();
    }
    table->Flush();
    table.reset();
    return Seconds(t);
}

double ShapeAppend(const QString &path, const Data &data)
{
    QElapsedTimer t;
    t.start();
    DBFHandle h = DBFCreate(path.toLocal8Bit().constData());
    DBFAddField(h, "NAAM", FTString, 40, 0);
    DBFAddField(h, "PLAATS", FTString, 30, 0);
    DBFAddField(h, "CODE", FTString, 10, 0);
    DBFAddField(h, "OMSCHR", FTString, 99, 0);
    DBFAddField(h, "BEDRAG", FTDouble, 12, 2);
    DBFAddField(h, "DATUM", FTString, 8, 0);
    for (int i = 0; i < data.Size(); ++i) {
        const Row row = data.Get(i);
        DBFWriteStringAttribute(h, i, 0, row.naam.constData());
        DBFWriteStringAttribute(h, i, 1, row.plaats.constData());
        DBFWriteStringAttribute(h, i, 2, row.code.constData());
        DBFWriteStringAttribute(h, i, 3, row.omschr.constData());
        DBFWriteDoubleAttribute(h, i, 4, row.bedrag);
        DBFWriteStringAttribute(h, i, 5, row.datum.constData());
    }
    DBFClose(h);
    return Seconds(t);
}

// ---- SQLite ----

void Exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error);
        std::exit(1);
    }
}

sqlite3 *SqliteOpen(const QString &path)
{
    sqlite3 *db = nullptr;
    QFile::remove(path);
    sqlite3_open(path.toLocal8Bit().constData(), &db);
    return db;
}

double SqliteAppend(sqlite3 *db, const Data &data)
{
    QElapsedTimer t;
    t.start();
    Exec(db, "CREATE TABLE t(naam TEXT, plaats TEXT, code TEXT, omschr TEXT, bedrag REAL, datum TEXT)");
    Exec(db, "CREATE INDEX naampl ON t(upper(naam), upper(plaats))");
    Exec(db, "CREATE INDEX code ON t(code)");
    Exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < data.Size(); ++i) {
        const Row row = data.Get(i);
        sqlite3_bind_text(st, 1, row.naam.constData(), int(row.naam.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, row.plaats.constData(), int(row.plaats.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, row.code.constData(), int(row.code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, row.omschr.constData(), int(row.omschr.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, row.bedrag);
        sqlite3_bind_text(st, 6, row.datum.constData(), int(row.datum.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    return Seconds(t);
}

double SqliteSeeks(sqlite3 *db, const Data &data, const std::vector<int> &which, bool nearest, long *found)
{
    QElapsedTimer t;
    t.start();
    Exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       nearest ? "SELECT rowid, omschr FROM t WHERE upper(naam) >= ? ORDER BY upper(naam), upper(plaats) LIMIT 1"
                               : "SELECT rowid, omschr FROM t WHERE upper(naam) = ? LIMIT 1",
                       -1, &st, nullptr);
    for (int i : which) {
        QByteArray key = data.Naam(i).toUpper();
        if (nearest)
            key += '0';
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            ++*found;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    return Seconds(t);
}

double SqliteChanges(sqlite3 *db, const Data &data, const std::vector<int> &which)
{
    QElapsedTimer t;
    t.start();
    Exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t SET bedrag = ?, plaats = ? WHERE code = ?", -1, &st, nullptr);
    for (int i : which) {
        const QByteArray code = data.Code(i);
        sqlite3_bind_double(st, 1, 99.5);
        sqlite3_bind_text(st, 2, "Westland", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    return Seconds(t);
}

// ---- ours ----

double OurSeeks(DbfTable &table, const Data &data, const std::vector<int> &which, bool nearest, long *found)
{
    table.SelectIndex(QStringLiteral("NAAMPL"));
    QElapsedTimer t;
    t.start();
    for (int i : which) {
        QByteArray key = data.Naam(i).toUpper();
        if (nearest) {
            key += '0';
            if (table.SeekKeyNearest(key))
                ++*found;
        } else if (table.SeekKeyExact(key)) {
            ++*found;
        }
    }
    return Seconds(t);
}

double OurScan(DbfTable &table, int tag, long *sum)
{
    table.SelectIndex(tag);
    QElapsedTimer t;
    t.start();
    char field[41];
    for (table.First(); !table.Eof(); table.Next()) {
        std::memcpy(field, table.RecordBuffer() + 1, 40);
        *sum += field[39];
    }
    return Seconds(t);
}

double ShapeScan(const QString &path, long *sum)
{
    QElapsedTimer t;
    t.start();
    DBFHandle h = DBFOpen(path.toLocal8Bit().constData(), "rb");
    const int n = DBFGetRecordCount(h);
    for (int i = 0; i < n; ++i)
        *sum += DBFReadStringAttribute(h, i, 0)[0];
    DBFClose(h);
    return Seconds(t);
}

double PlainRead(const QString &path, int headerLength, int recordLength, long *sum)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    std::vector<char> buffer(size_t(recordLength) * 4096);
    ::lseek(fd, headerLength, SEEK_SET);
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        for (ssize_t pos = 0; pos + recordLength <= n; pos += recordLength)
            *sum += buffer[size_t(pos) + 40];
    }
    ::close(fd);
    return Seconds(t);
}

double OurChanges(DbfTable &table, const Data &data, const std::vector<int> &which)
{
    table.SelectIndex(QStringLiteral("CODE"));
    QElapsedTimer t;
    t.start();
    for (int i : which) {
        if (!table.SeekKeyExact(data.Code(i)))
            continue;
        table.Edit();
        table.SetDouble(4, 99.5);
        table.SetRawField(1, QByteArray("Westland"));
        table.Post();
    }
    table.Flush();
    return Seconds(t);
}

std::vector<int> Pick(int n, int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(0, n - 1);
    std::vector<int> picks(static_cast<size_t>(count));
    for (int &p : picks)
        p = dist(rng);
    return picks;
}

// Microseconds per exact seek, caches warm.
double SeekCost(const QString &path, const Data &data, int seeks)
{
    auto table = DbfTable::Open(path, OpenMode::Shared);
    long found = 0;
    const std::vector<int> which = Pick(data.Size(), seeks, 11);
    OurSeeks(*table, data, which, false, &found);
    const double seconds = OurSeeks(*table, data, which, false, &found);
    return seconds * 1e6 / seeks;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString name = args.at(i);
        const QString value = args.at(i + 1);
        if (name == QLatin1String("--records"))
            options.records = value.toInt();
        else if (name == QLatin1String("--seeks"))
            options.seeks = value.toInt();
        else if (name == QLatin1String("--changes"))
            options.changes = value.toInt();
        else if (name == QLatin1String("--small"))
            options.small = value.toInt();
        else if (name == QLatin1String("--dir"))
            options.dir = value;
    }
    options.records = std::max(options.records, 100);
    options.seeks = std::min(options.seeks, options.records);
    options.changes = std::min(options.changes, options.records);
    options.small = std::min(options.small, options.records);

    QTemporaryDir temp(options.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/dbase_bench_XXXXXX")
                                             : options.dir + QStringLiteral("/dbase_bench_XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString dir = temp.path();
    std::printf("dBASE engine benchmark: %d records of 200 bytes, %d seeks, %d keyed changes\n", options.records,
                options.seeks, options.changes);
    std::printf("ratio = peer time / our time (above 1: ours is faster)\n\n");

    try {
        const Data data(options.records, 1);
        const QString plain = dir + QStringLiteral("/PLAIN.DBF");
        const QString indexed = dir + QStringLiteral("/BENCH.DBF");
        const QString shape = dir + QStringLiteral("/shape.dbf");
        sqlite3 *db = SqliteOpen(dir + QStringLiteral("/bench.sqlite"));

        Report("append, table only", OurAppend(plain, data, false), "shapelib", ShapeAppend(shape, data));
        const double ourAppend = OurAppend(indexed, data, true);
        Report("append with two tags", ourAppend, "SQLite", SqliteAppend(db, data));

        auto table = DbfTable::Open(indexed, OpenMode::Shared);
        const std::vector<int> seeks = Pick(options.records, options.seeks, 3);
        long ourFound = 0;
        long theirFound = 0;
        Report("exact seeks", OurSeeks(*table, data, seeks, false, &ourFound), "SQLite",
               SqliteSeeks(db, data, seeks, false, &theirFound));
        if (ourFound != theirFound || ourFound != long(seeks.size()))
            std::printf("  !! exact seeks found %ld (SQLite %ld) of %zu\n", ourFound, theirFound, seeks.size());
        ourFound = theirFound = 0;
        Report("nearest seeks", OurSeeks(*table, data, seeks, true, &ourFound), "SQLite",
               SqliteSeeks(db, data, seeks, true, &theirFound));

        long sum = 0;
        const double shapeScan = ShapeScan(shape, &sum);
        const double plainRead = PlainRead(plain, format::kHeaderSize + 6 * format::kDescriptorSize + 1, 200, &sum);
        const double recordScan = OurScan(*table, -1, &sum);
        const double indexScan = OurScan(*table, 0, &sum);
        Report("scan in record order", recordScan, "shapelib", shapeScan);
        Report("scan in record order", recordScan, "plain read", plainRead);
        Report("scan in index order", indexScan, "shapelib", shapeScan);
        std::printf("  record-order scan is %.2fx the plain read of the file\n", plainRead > 0 ? recordScan / plainRead : 0.0);

        const std::vector<int> changes = Pick(options.records, options.changes, 5);
        table.reset();
        auto exclusive = DbfTable::Open(indexed, OpenMode::Exclusive);
        // The same reads through an exclusive handle (no change checks between handles).
        ourFound = theirFound = 0;
        const std::vector<int> seeks2 = Pick(options.records, options.seeks, 4);
        Report("exact seeks (exclusive handle)", OurSeeks(*exclusive, data, seeks2, false, &ourFound), "SQLite",
               SqliteSeeks(db, data, seeks2, false, &theirFound));
        Report("scan in index order (exclusive)", OurScan(*exclusive, 0, &sum), "shapelib", shapeScan);
        Report("keyed changes (exclusive)", OurChanges(*exclusive, data, changes), "SQLite",
               SqliteChanges(db, data, changes));
        QString reason;
        if (!exclusive->VerifyIndex(&reason))
            std::printf("  !! index not sound after the changes: %s\n", qPrintable(reason));
        exclusive.reset();
        auto shared = DbfTable::Open(indexed, OpenMode::Shared);
        const std::vector<int> changes2 = Pick(options.records, std::max(1, options.changes / 10), 9);
        Report("keyed changes (shared, 1/10)", OurChanges(*shared, data, changes2), "SQLite",
               SqliteChanges(db, data, changes2));
        shared.reset();
        sqlite3_close(db);

        if (options.small < options.records) {
            const int seekCount = std::min(options.seeks, options.small);
            const Data smallData(options.small, 7);
            const QString smallPath = dir + QStringLiteral("/SMALL.DBF");
            OurAppend(smallPath, smallData, true);
            const double smallCost = SeekCost(smallPath, smallData, seekCount);
            const double largeCost = SeekCost(indexed, data, seekCount);
            std::printf("\nexact seek: %.2f us at %d records, %.2f us at %d records: cost ratio %.2f, log2 ratio %.2f\n",
                        smallCost, options.small, largeCost, options.records, largeCost / smallCost,
                        std::log2(double(options.records)) / std::log2(double(options.small)));
        }
    } catch (const DbaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
