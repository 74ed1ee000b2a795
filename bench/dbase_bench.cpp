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
//   first seeks on fresh handles vs SQLite on fresh connections
//   first seeks on one fresh handle, and a second pass over the same keys,
//                                vs SQLite on one fresh connection
//   keyed changes on a shared handle, each post its own journaled step,
//                                vs SQLite in autocommit with synchronous=OFF
//   seek cost at a small table and at N, against log2 of the sizes, and the
//                                warm seek at N vs SQLite's, the table in its cache
//
// SQLite runs with the engine's index cache size (256 MB); the phases of
// fresh handles also run it with its default cache (2 MB), which is what a
// program that opens a connection gets, and which on a machine where fresh
// memory is dear (virtual machines) makes its first reads faster than the
// large cache does: their bars are against that one. Our writes are not
// fsynced; SQLite's are wherever its default synchronous=FULL holds, so only
// the phase with synchronous=OFF compares writes like with like.
//
// The figures with a bar are timed in pairs, ours and the peer's in turns
// (seven pairs, each with keys of its own where a pass is repeated), so that
// the load of a shared machine falls on both alike; a bar holds the median of
// the pairs' ratios, which one slow turn does not move. Each prints it, and
// "FAIL" when the figure misses it. Run as a benchmark, a missed bar gives
// exit status 2; with --smoke (the small CTest run, whose figures mean
// nothing) the bars are printed only.
//
//   dbase_bench [--records N] [--seeks S] [--changes C] [--small M] [--first F] [--dir DIR] [--smoke] [--growth]
//
// --growth makes the two tables (ours with its tags, SQLite's) and runs the
// last phase only, the seek cost at the small table and at N: a short run
// while that figure is worked on.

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
#include <numeric>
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
    int freshRounds = 200;
    int freshSeeks = 20;  // per fresh handle
    int firstSeeks = 10000;  // on one fresh handle
    bool smoke = false;
    bool growthOnly = false;  // --growth: the appends and the seek cost at two sizes only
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

// The engine's index cache holds 256 MB; SQLite gets as much.
constexpr const char *kSqliteCacheSize = "PRAGMA cache_size = -262144";

sqlite3 *SqliteOpen(const QString &path)
{
    sqlite3 *db = nullptr;
    QFile::remove(path);
    sqlite3_open(path.toLocal8Bit().constData(), &db);
    Exec(db, kSqliteCacheSize);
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

// Every statement its own transaction: each UPDATE commits, as each of
// our shared posts does.
double SqliteAutocommitChanges(sqlite3 *db, const Data &data, const std::vector<int> &which)
{
    QElapsedTimer t;
    t.start();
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
    return Seconds(t);
}

// A connection to an existing database, with our index cache's size or
// SQLite's default cache.
sqlite3 *SqliteConnect(const QString &path, bool largeCache)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (largeCache)
        Exec(db, kSqliteCacheSize);
    return db;
}

// A fresh connection per round, as a fresh handle of ours: its first seeks
// read the pages they need. No transaction around them, so that each seek
// looks for other writers as our shared handle does. With `largeCache` the
// connection gets our index cache's size, else SQLite's default.
double SqliteFreshSeeks(const QString &path, const Data &data, const std::vector<std::vector<int>> &rounds,
                        long *found, bool largeCache)
{
    QElapsedTimer t;
    t.start();
    for (const std::vector<int> &which : rounds) {
        sqlite3 *db = SqliteConnect(path, largeCache);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid, omschr FROM t WHERE upper(naam) = ? LIMIT 1", -1, &st, nullptr);
        for (int i : which) {
            const QByteArray key = data.Naam(i).toUpper();
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                ++*found;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return Seconds(t);
}

// One fresh connection, its first seeks for `which` and then a second pass
// over the same keys; the two times in seconds.
std::pair<double, double> SqliteFirstAndSecondPass(const QString &path, const Data &data, const std::vector<int> &which,
                                                   long *found, bool largeCache)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = SqliteConnect(path, largeCache);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, omschr FROM t WHERE upper(naam) = ? LIMIT 1", -1, &st, nullptr);
    double first = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i : which) {
            const QByteArray key = data.Naam(i).toUpper();
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                ++*found;
            sqlite3_reset(st);
        }
        if (pass == 0)
            first = Seconds(t);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return {first, Seconds(t) - first};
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

std::vector<int> Pick(int n, int count, uint32_t seed);

// A fresh shared handle per round (a window that opens the table), then its
// first exact seeks.
double OurFreshSeeks(const QString &path, const Data &data, const std::vector<std::vector<int>> &rounds, long *found)
{
    QElapsedTimer t;
    t.start();
    for (const std::vector<int> &which : rounds) {
        auto table = DbfTable::Open(path, OpenMode::Shared);
        table->SelectIndex(QStringLiteral("NAAMPL"));
        for (int i : which) {
            if (table->SeekKeyExact(data.Naam(i).toUpper()))
                ++*found;
        }
    }
    return Seconds(t);
}

// One fresh shared handle (opened inside the time), its first seeks for
// `which`, then a second pass over the same keys.
std::pair<double, double> OurFirstAndSecondPass(const QString &path, const Data &data, const std::vector<int> &which,
                                                long *found)
{
    QElapsedTimer t;
    t.start();
    auto table = DbfTable::Open(path, OpenMode::Shared);
    table->SelectIndex(QStringLiteral("NAAMPL"));
    double first = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i : which) {
            if (table->SeekKeyExact(data.Naam(i).toUpper()))
                ++*found;
        }
        if (pass == 0)
            first = Seconds(t);
    }
    table.reset();
    return {first, Seconds(t) - first};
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

// The keys of `which`, made before the timed loops of the warm seeks: at N
// records making one reads a shuffled table of N numbers (4 MB at a million,
// a cache miss of its own) and allocates, a cost that grows with N and is
// the benchmark's, not the seek's. Ours and SQLite's seeks get them alike.
std::vector<QByteArray> SeekKeys(const Data &data, const std::vector<int> &which)
{
    std::vector<QByteArray> keys;
    keys.reserve(which.size());
    for (int i : which)
        keys.push_back(data.Naam(i).toUpper());
    return keys;
}

// Microseconds per exact seek, caches warm: a handle keeps the index pages
// and the records it read from their first read on, so one pass warms it
// and the second is timed (a grower's table is read a few times, not four).
// Each pass seeks the same keys in an order of its own (shuffled with a
// fixed seed), as a grower's lookups come: nothing may profit from the
// second pass repeating the first one's sequence.
double SeekCost(const QString &path, const Data &data, int seeks, uint32_t seed)
{
    auto table = DbfTable::Open(path, OpenMode::Shared);
    table->SelectIndex(QStringLiteral("NAAMPL"));
    std::vector<QByteArray> keys = SeekKeys(data, Pick(data.Size(), seeks, seed));
    std::mt19937 order(seed * 31 + 1);
    long found = 0;
    QElapsedTimer t;
    for (int pass = 0; pass < 2; ++pass) {
        std::shuffle(keys.begin(), keys.end(), order);
        t.start();
        for (const QByteArray &key : keys) {
            if (table->SeekKeyExact(key))
                ++found;
        }
    }
    const double seconds = Seconds(t);
    if (found != 2L * seeks)
        std::printf("  !! warm seeks found %ld of %d\n", found, 2 * seeks);
    return seconds * 1e6 / seeks;
}

// The same for SQLite on one connection with our index cache's size: the
// same keys in the same shuffled orders, one pass, the second timed, both
// in one read transaction (a statement of its own would pay SQLite's look
// for other writers, some system calls, at every seek; our handle's look
// costs none).
double SqliteSeekCost(const QString &path, const Data &data, int seeks, uint32_t seed)
{
    sqlite3 *db = SqliteConnect(path, true);
    Exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, omschr FROM t WHERE upper(naam) = ? LIMIT 1", -1, &st, nullptr);
    std::vector<QByteArray> keys = SeekKeys(data, Pick(data.Size(), seeks, seed));
    std::mt19937 order(seed * 31 + 1);
    long found = 0;
    QElapsedTimer t;
    for (int pass = 0; pass < 2; ++pass) {
        std::shuffle(keys.begin(), keys.end(), order);
        t.start();
        for (const QByteArray &key : keys) {
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                ++found;
            sqlite3_reset(st);
        }
    }
    const double seconds = Seconds(t);
    sqlite3_finalize(st);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    if (found != 2L * seeks)
        std::printf("  !! warm SQLite seeks found %ld of %d\n", found, 2 * seeks);
    return seconds * 1e6 / seeks;
}

// Pairs timed in turns (ours, then the peer's, then ours...), so that the
// load of a shared machine falls on both alike: the ratio ours / peer of
// each pair, and their median, which one slow turn does not move.
struct Turns {
    std::vector<double> ours;
    std::vector<double> peer;
    void Add(double o, double p)
    {
        ours.push_back(o);
        peer.push_back(p);
    }
    double OursTotal() const { return std::accumulate(ours.begin(), ours.end(), 0.0); }
    double PeerTotal() const { return std::accumulate(peer.begin(), peer.end(), 0.0); }
    double MedianRatio() const
    {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size(); ++i)
            ratios.push_back(peer[i] > 0 ? ours[i] / peer[i] : 0.0);
        if (ratios.empty())
            return 0.0;
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    }
};

// At least this many pairs a bar.
constexpr int kTurns = 7;
// Seeks of a fresh handle, its cache empty, against SQLite's connection,
// whose cache its own writes filled: at a million records, on a machine
// loaded 15-23 on 16 processors, the medians of the nearest seeks lie at
// 0.5-0.55, those of the exact seeks at 0.65-1.2 (the handle pays for the
// fresh memory of its cache, a fifth of its time, and reads each record
// from the file once); at most as long as SQLite's, which some runs miss.
constexpr double kExactSeeksBar = 1.0;
// The warm seek (the second pass over its keys) at N records against the
// small table: 1.8-2.4 at 10,000 and 1,000,000 records (log2 ratio 1.5; six
// levels of the tree against four), the keys made before the timed loops.
// The inner nodes are searched in the summaries of their hints, but the
// index there lies far outside the processor's caches (the part a pass
// touches is some 15 MB): the summary of the node above the leaves, the
// leaf and the kept record (its table entry, then its bytes) each cost a
// miss to memory, where the small table finds them in the caches; the more
// so the quieter the machine, whose caches then serve the small table
// better. The kept records' bytes in line with their entries (one table of
// slots, at least half of them empty) made the seek at N slower, 0.85-1.08 us against
// 0.74-1.04 in alternating runs: the records then lie spread over three
// times the memory (6.8 MB against 2 MB and the entries' 400 KB for 10,000
// records), which costs the rest of the seek more than the one dependent
// load saves. The bar is what a seek should cost at a hundred times the
// records, twice the small table's, which some runs still miss (it was 3.7,
// then 2.4-2.5). Those figures came from passes that sought their keys in
// the same order twice, so that the records kept and the pages cached lay
// in memory in the order the timed pass came by; with an order of its own
// each pass (as now) the figure is 2.5-3.4 (0.29-0.5 us against 0.94-1.3
// us on a machine loaded 6-9): the summary of the node above the leaf and
// the leaf still cost a miss to memory each, one after the other. The
// kept record's entry and bytes are asked for as soon as the leaf gives
// the record number, which takes some 5-10% off the seek at either size.
constexpr double kSeekGrowthBar = 2.0;

// `which` cut into kTurns parts of (nearly) equal size.
std::vector<std::vector<int>> Parts(const std::vector<int> &which)
{
    std::vector<std::vector<int>> parts(kTurns);
    for (std::size_t i = 0; i < which.size(); ++i)
        parts[i * kTurns / which.size()].push_back(which[i]);
    return parts;
}

// A figure with its bar: the median of the pairs' ratios ours / peer at most `bar`.
struct Bar {
    const char *what;
    double ratio;
    int pairs;
    double bar;
};

bool PrintBar(const Bar &b)
{
    const bool held = b.ratio <= b.bar;
    std::printf("bar: %-58s ours/peer %5.2f (median of %d pairs), at most %.2f  %s\n", b.what, b.ratio, b.pairs, b.bar,
                held ? "ok" : "FAIL");
    return held;
}

Bar MakeBar(const char *what, const Turns &turns, double bar)
{
    return {what, turns.MedianRatio(), int(turns.ours.size()), bar};
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString name = args.at(i);
        if (name == QLatin1String("--smoke")) {
            options.smoke = true;
            continue;
        }
        if (name == QLatin1String("--growth")) {
            options.growthOnly = true;
            continue;
        }
        if (i + 1 >= args.size())
            break;
        const QString value = args.at(++i);
        if (name == QLatin1String("--records"))
            options.records = value.toInt();
        else if (name == QLatin1String("--seeks"))
            options.seeks = value.toInt();
        else if (name == QLatin1String("--changes"))
            options.changes = value.toInt();
        else if (name == QLatin1String("--small"))
            options.small = value.toInt();
        else if (name == QLatin1String("--first"))
            options.firstSeeks = value.toInt();
        else if (name == QLatin1String("--dir"))
            options.dir = value;
    }
    options.records = std::max(options.records, 100);
    options.seeks = std::min(options.seeks, options.records);
    options.changes = std::min(options.changes, options.records);
    options.small = std::min(options.small, options.records);
    options.firstSeeks = std::max(1, std::min(options.firstSeeks, options.records));

    QTemporaryDir temp(options.dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/dbase_bench_XXXXXX")
                                             : options.dir + QStringLiteral("/dbase_bench_XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString dir = temp.path();
    std::printf("dBASE engine benchmark: %d records of 200 bytes, %d seeks, %d keyed changes\n", options.records,
                options.seeks, options.changes);
    std::printf("ratio = peer time / our time (above 1: ours is faster)\n");
    std::printf("our writes are not fsynced; SQLite's are (synchronous=FULL) except where synchronous=OFF is named;\n"
                "SQLite's page cache is 256 MB, as our index cache\n\n");
    std::vector<Bar> bars;

    try {
        const Data data(options.records, 1);
        const QString plain = dir + QStringLiteral("/PLAIN.DBF");
        const QString indexed = dir + QStringLiteral("/BENCH.DBF");
        const QString shape = dir + QStringLiteral("/shape.dbf");
        const QString sqlitePath = dir + QStringLiteral("/bench.sqlite");
        sqlite3 *db = SqliteOpen(sqlitePath);

        if (!options.growthOnly)
            Report("append, table only", OurAppend(plain, data, false), "shapelib", ShapeAppend(shape, data));
        const double ourAppend = OurAppend(indexed, data, true);
        Report("append with two tags", ourAppend, "SQLite", SqliteAppend(db, data));

        if (options.growthOnly) {
            sqlite3_close(db);
        } else {
            auto table = DbfTable::Open(indexed, OpenMode::Shared);
            const std::vector<int> seeks = Pick(options.records, options.seeks, 3);
            long ourFound = 0;
            long theirFound = 0;
            // The first seeks of a fresh handle against SQLite's connection, whose
            // cache holds the table from its writes: in turns of a part each.
            Turns exact;
            for (const std::vector<int> &part : Parts(seeks))
                exact.Add(OurSeeks(*table, data, part, false, &ourFound), SqliteSeeks(db, data, part, false, &theirFound));
            Report("exact seeks", exact.OursTotal(), "SQLite", exact.PeerTotal());
            if (ourFound != theirFound || ourFound != long(seeks.size()))
                std::printf("  !! exact seeks found %ld (SQLite %ld) of %zu\n", ourFound, theirFound, seeks.size());
            bars.push_back(MakeBar("exact seeks, fresh shared handle vs SQLite, 256 MB cache", exact, kExactSeeksBar));
            ourFound = theirFound = 0;
            Turns nearest;
            for (const std::vector<int> &part : Parts(seeks))
                nearest.Add(OurSeeks(*table, data, part, true, &ourFound), SqliteSeeks(db, data, part, true, &theirFound));
            Report("nearest seeks", nearest.OursTotal(), "SQLite", nearest.PeerTotal());
            bars.push_back(MakeBar("nearest seeks vs SQLite, 256 MB cache", nearest, kExactSeeksBar));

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
            Turns exclusiveSeeks;
            for (const std::vector<int> &part : Parts(seeks2))
                exclusiveSeeks.Add(OurSeeks(*exclusive, data, part, false, &ourFound),
                                   SqliteSeeks(db, data, part, false, &theirFound));
            Report("exact seeks (exclusive handle)", exclusiveSeeks.OursTotal(), "SQLite", exclusiveSeeks.PeerTotal());
            bars.push_back(MakeBar("exact seeks, fresh exclusive handle vs SQLite, 256 MB cache", exclusiveSeeks,
                                   kExactSeeksBar));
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
            // Each post its own journaled step against each UPDATE its own
            // transaction, both without fsync. Taken in turns of 100 changes.
            const std::vector<int> changes3 = Pick(options.records, std::max(1, options.changes / 10), 10);
            Exec(db, "PRAGMA synchronous = OFF");
            Turns autocommit;
            for (const std::vector<int> &part : Parts(changes3)) {
                double ours = 0;
                double theirs = 0;
                for (std::size_t at = 0; at < part.size(); at += 100) {
                    const std::vector<int> turn(part.begin() + std::ptrdiff_t(at),
                                                part.begin() + std::ptrdiff_t(std::min(part.size(), at + 100)));
                    ours += OurChanges(*shared, data, turn);
                    theirs += SqliteAutocommitChanges(db, data, turn);
                }
                autocommit.Add(ours, theirs);
            }
            Exec(db, "PRAGMA synchronous = FULL");
            Report("keyed changes (shared, autocommit)", autocommit.OursTotal(), "SQLite", autocommit.PeerTotal());
            std::printf("  (SQLite: each UPDATE its own transaction, synchronous=OFF)\n");
            bars.push_back(MakeBar("keyed changes, shared handle vs SQLite autocommit, sync off", autocommit, 0.8));
            shared.reset();
            sqlite3_close(db);

            // Fresh handles: rounds of a new handle (connection) and its first
            // seeks, in turns; kTurns pairs of as many rounds each.
            ourFound = theirFound = 0;
            long largeFound = 0;
            Turns fresh;
            Turns freshLarge;
            const int roundsPerTurn = std::max(1, options.freshRounds / kTurns);
            for (int turn = 0; turn < kTurns; ++turn) {
                double ours = 0;
                double theirs = 0;
                double large = 0;
                for (int r = 0; r < roundsPerTurn; ++r) {
                    const std::vector<std::vector<int>> round{
                        Pick(options.records, options.freshSeeks, uint32_t(100 + turn * roundsPerTurn + r))};
                    ours += OurFreshSeeks(indexed, data, round, &ourFound);
                    theirs += SqliteFreshSeeks(sqlitePath, data, round, &theirFound, false);
                    large += SqliteFreshSeeks(sqlitePath, data, round, &largeFound, true);
                }
                fresh.Add(ours, theirs);
                freshLarge.Add(ours, large);
            }
            Report("first seeks on fresh handles", fresh.OursTotal(), "SQLite", fresh.PeerTotal());
            Report("  (SQLite with a 256 MB cache)", freshLarge.OursTotal(), "SQLite", freshLarge.PeerTotal());
            const double freshCount = double(kTurns) * roundsPerTurn * options.freshSeeks;
            std::printf("  %d handles, %d seeks each: %.2f us a seek (open included), SQLite %.2f us (256 MB: %.2f us)\n",
                        kTurns * roundsPerTurn, options.freshSeeks, fresh.OursTotal() * 1e6 / freshCount,
                        fresh.PeerTotal() * 1e6 / freshCount, freshLarge.PeerTotal() * 1e6 / freshCount);
            if (ourFound != theirFound || ourFound != long(freshCount) || largeFound != ourFound)
                std::printf("  !! fresh seeks found %ld (SQLite %ld) of %.0f\n", ourFound, theirFound, freshCount);
            bars.push_back(MakeBar("first seeks on fresh handles vs SQLite fresh connections", fresh, 1.0));

            // One fresh handle and many first seeks: what a job that opens a
            // large table and looks up thousands of keys meets. A pair per turn,
            // each with keys of its own.
            Turns firstPass, firstLarge, secondPass, secondLarge;
            ourFound = theirFound = largeFound = 0;
            for (int turn = 0; turn < kTurns; ++turn) {
                const std::vector<int> first = Pick(options.records, options.firstSeeks, uint32_t(77 + turn));
                const auto ours = OurFirstAndSecondPass(indexed, data, first, &ourFound);
                const auto theirs = SqliteFirstAndSecondPass(sqlitePath, data, first, &theirFound, false);
                const auto large = SqliteFirstAndSecondPass(sqlitePath, data, first, &largeFound, true);
                firstPass.Add(ours.first, theirs.first);
                firstLarge.Add(ours.first, large.first);
                secondPass.Add(ours.second, theirs.second);
                secondLarge.Add(ours.second, large.second);
            }
            Report("first seeks on one fresh handle", firstPass.OursTotal(), "SQLite", firstPass.PeerTotal());
            Report("  (SQLite with a 256 MB cache)", firstLarge.OursTotal(), "SQLite", firstLarge.PeerTotal());
            Report("second pass, same keys", secondPass.OursTotal(), "SQLite", secondPass.PeerTotal());
            Report("  (SQLite with a 256 MB cache)", secondLarge.OursTotal(), "SQLite", secondLarge.PeerTotal());
            const double passSeeks = double(kTurns) * options.firstSeeks;
            std::printf("  %d handles, %d seeks each: first %.2f us a seek (open included), SQLite %.2f us (256 MB: %.2f us); "
                        "second %.2f us, SQLite %.2f us (256 MB: %.2f us)\n",
                        kTurns, options.firstSeeks, firstPass.OursTotal() * 1e6 / passSeeks,
                        firstPass.PeerTotal() * 1e6 / passSeeks, firstLarge.PeerTotal() * 1e6 / passSeeks,
                        secondPass.OursTotal() * 1e6 / passSeeks, secondPass.PeerTotal() * 1e6 / passSeeks,
                        secondLarge.PeerTotal() * 1e6 / passSeeks);
            if (ourFound != theirFound || ourFound != 2L * kTurns * options.firstSeeks || largeFound != ourFound)
                std::printf("  !! first seeks found %ld (SQLite %ld) of %d\n", ourFound, theirFound,
                            2 * kTurns * options.firstSeeks);
            bars.push_back(MakeBar("first seeks on one fresh handle vs SQLite, default cache", firstPass, 1.0));
            bars.push_back(MakeBar("first seeks on one fresh handle vs SQLite, 256 MB cache", firstLarge, 1.0));
            bars.push_back(MakeBar("second pass on that handle vs SQLite, default cache", secondPass, 1.0));
            bars.push_back(MakeBar("second pass on that handle vs SQLite, 256 MB cache", secondLarge, 1.0));
        }

        if (options.small < options.records) {
            const int seekCount = std::min(options.seeks, options.small);
            const Data smallData(options.small, 7);
            const QString smallPath = dir + QStringLiteral("/SMALL.DBF");
            OurAppend(smallPath, smallData, true);
            // In turns: the small table, the large one, SQLite; keys of
            // their own in each turn.
            Turns growth;
            Turns warm;
            for (int turn = 0; turn < kTurns; ++turn) {
                const double smallCost = SeekCost(smallPath, smallData, seekCount, uint32_t(11 + turn));
                const double largeCost = SeekCost(indexed, data, seekCount, uint32_t(11 + turn));
                const double sqliteCost = SqliteSeekCost(sqlitePath, data, seekCount, uint32_t(11 + turn));
                growth.Add(largeCost, smallCost);
                warm.Add(largeCost, sqliteCost);
            }
            const double smallCost = growth.PeerTotal() / kTurns;
            const double largeCost = growth.OursTotal() / kTurns;
            std::printf("\nexact seek: %.2f us at %d records, %.2f us at %d records: cost ratio %.2f (median of pairs "
                        "%.2f), log2 ratio %.2f\n",
                        smallCost, options.small, largeCost, options.records, largeCost / smallCost,
                        growth.MedianRatio(),
                        std::log2(double(options.records)) / std::log2(double(options.small)));
            std::printf("warm exact seek at %d records: ours %.2f us, SQLite %.2f us (256 MB cache, one transaction)\n",
                        options.records, largeCost, warm.PeerTotal() / kTurns);
            bars.push_back(MakeBar("warm exact seeks vs SQLite warm, 256 MB cache", warm, 1.0));
            bars.push_back(MakeBar("warm exact seek at N records vs at the small table", growth, kSeekGrowthBar));
        }
    } catch (const DbaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("\n");
    bool held = true;
    for (const Bar &bar : bars)
        held = PrintBar(bar) && held;
    if (options.smoke) {
        std::printf("(smoke run: the figures of a small table say nothing about the bars)\n");
        return 0;
    }
    return held ? 0 : 2;
}
