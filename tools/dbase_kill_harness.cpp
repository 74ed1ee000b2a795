// Kill harness of the dBASE engine: several workstations post to one shared
// table (two tags, a memo column) while one of them is killed (SIGKILL) at a
// random moment, round after round. It answers what a grower would ask after
// a crashed workstation: did a posted record get lost, does a record show an
// older version than the one posted, did the index open sound, and could the
// other workstations go on posting?
//
// With --exclusive each workstation opens the tables exclusively for every
// step, as the counter table is used: it takes a number from a counter table
// (a record per counter, on its index), then appends or edits a record with
// its memo, closing each table after its step. Besides the questions above:
// was a number handed out twice, and is the counter behind a number that was
// handed out? A refused open (other than "in use", which is retried) is a
// refusal like a refused post.
//
//   dbase_kill_harness [--rounds 30] [--writers 4] [--seed 1] [--dir DIR]
//                      [--min-ms 40] [--max-ms 400] [--after-ms 150] [--exclusive]
//                      [--start 0]
//
// --start fills the table with that many records before the first round
// (one exclusive handle), so that the rounds run where a long-lived table
// stands, e.g. across 65,536 records.
//
// Each round: all writers run; after a random time one of them is killed;
// the others post on for --after-ms (each of their posts must succeed: a
// refused post is a "survivor refused"); then the survivors are stopped and
// the table is checked against every post the writers logged. Writers log a
// post only after Post() returned, so a killed writer's last post may be in
// the table or not, and nothing else may be missing or older.
//
// With --inject memo-record the kill is not random: one writer of each round
// kills itself at the first edit whose post writes the memo and then the
// record, between those two writes, and its edits change no key (the memo
// then fits its old blocks as often as not). A post is whole or not at all
// there too: the record with its own version of the memo.
//
// Internally the same program is the writer:
//   dbase_kill_harness writer <table> <id> <life> <seed> <exclusive|shared> [inject]

#include "platform/dbase/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plonix::dbase;

namespace {

constexpr int kNaam = 0, kWriter = 1, kVolgnr = 2, kNotitie = 3, kVersie = 4;

TableDefinition Definition()
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 12, 0},
                  {QStringLiteral("WERKPLEK"), 'C', 2, 0},
                  {QStringLiteral("VOLGNR"), 'C', 8, 0},
                  {QStringLiteral("NOTITIE"), 'M', 10, 0},
                  {QStringLiteral("VERSIE"), 'C', 8, 0}};
    def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("UPPER(NAAM)"), QString(), false, false},
                   {QStringLiteral("VOLGNR"), QStringLiteral("VOLGNR+NAAM"), QString(), false, false}};
    return def;
}

QString MemoFor(const QString &naam, int generation)
{
    return QStringLiteral("%1 versie %2; ").arg(naam).arg(generation).repeated(1 + (generation * 7 + naam.size()) % 30);
}

// The counter table beside the table of the posts: one record per counter,
// its name the key of its one tag, and the next number to hand out.
const QString kCounterName = QStringLiteral("NUMMER");

TableDefinition CounterDefinition()
{
    TableDefinition def;
    def.fields = {{QStringLiteral("NAAM"), 'C', 12, 0}, {QStringLiteral("VOLGEND"), 'N', 10, 0}};
    def.indexes = {{QStringLiteral("NAAM"), QStringLiteral("NAAM"), QString(), false, false}};
    return def;
}

QString CounterPathFor(const QString &path)
{
    return QFileInfo(path).absolutePath() + QStringLiteral("/TELLER.DBF");
}

// Opens a table exclusively, trying again while another workstation has it;
// empty when asked to stop meanwhile.
std::unique_ptr<DbfTable> OpenAlone(const QString &path, const std::atomic<bool> &stop)
{
    for (;;) {
        try {
            return DbfTable::Open(path, OpenMode::Exclusive);
        } catch (const DbaseError &error) {
            if (error.Code() != ErrorCode::TableInUse)
                throw;
        }
        if (stop.load())
            return nullptr;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// A program holds a table a moment after its change, before the close (its
// own work on what it read): a kill lands there as often as in a program
// that books counters for a day statement.
void HoldAMoment()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Takes the next number of the counter (the first is 1); 0 when asked to stop.
long TakeNumber(const QString &path, const std::atomic<bool> &stop)
{
    auto table = OpenAlone(path, stop);
    if (!table)
        return 0;
    table->SelectIndex(QStringLiteral("NAAM"));
    long number = 1;
    if (table->SeekExact(kCounterName)) {
        number = long(table->GetDouble(1));
        table->Edit();
    } else {
        table->Append();
        table->SetString(0, kCounterName);
    }
    table->SetDouble(1, double(number + 1));
    table->Post();
    HoldAMoment();
    table->Close();
    return number;
}

// ---------------------------------------------------------------- writer

std::atomic<bool> g_stop{false};

void OnTerm(int) { g_stop.store(true); }

int RunWriter(const QString &path, int id, int life, unsigned seed, bool exclusive, bool inject)
{
    std::signal(SIGTERM, OnTerm);
    // Armed for the post of an edit: the memo's write, then the record's.
    bool armed = false;
    bool memoWritten = false;
    if (inject) {
        DbfTable::SetTableWriteHookForTesting([&](int file, int64_t) {
            if (!armed)
                return;
            if (file == 2)
                memoWritten = true;
            else if (file == 1 && memoWritten)
                std::raise(SIGKILL);
        });
    }
    std::unique_ptr<DbfTable> table;
    try {
        if (!exclusive)
            table = DbfTable::Open(path, OpenMode::Shared);
        std::printf("open sound\n");
    } catch (const DbaseError &error) {
        std::printf("open %s %s\n", ErrorCodeName(error.Code()), qPrintable(error.Reason()));
        std::fflush(stdout);
        return 1;
    }
    std::fflush(stdout);
    std::mt19937 rng(seed);
    std::vector<std::pair<uint32_t, QString>> mine;  // records this process appended
    std::map<uint32_t, int> generation;
    int sequence = 0;
    try {
        while (!g_stop.load()) {
            if (exclusive) {
                // The counter first, then the post, each table on its own
                // and closed after its step.
                const long number = TakeNumber(CounterPathFor(path), g_stop);
                if (number == 0)
                    break;
                std::printf("N %ld\n", number);
                std::fflush(stdout);
                table = OpenAlone(path, g_stop);
                if (!table)
                    break;
            }
            const bool edit = !mine.empty() && rng() % 3 == 0;
            if (edit) {
                const auto &[recno, naam] = mine[rng() % mine.size()];
                if (!table->GoTo(recno))
                    throw DbaseError(ErrorCode::InvalidState, path, QStringLiteral("record %1 is gone").arg(recno));
                const int gen = ++generation[recno];
                // Half of the edits move the record in a tag; an injected
                // writer's never do.
                const bool keyToo = !inject && rng() % 2 == 0;
                table->Edit();
                if (keyToo)
                    table->SetString(kVolgnr, QString::number(gen));
                table->SetString(kVersie, QString::number(gen));
                table->SetMemoText(kNotitie, MemoFor(naam, gen));
                armed = inject;
                memoWritten = false;
                table->Post();
                armed = false;
                if (exclusive) {
                    HoldAMoment();
                    table->Close();
                }
                std::printf("E %u %s %d\n", recno, qPrintable(naam), gen);
            } else {
                const QString naam = QStringLiteral("W%1%2-%3")
                                         .arg(id)
                                         .arg(life % 1000, 3, 10, QLatin1Char('0'))
                                         .arg(++sequence, 6, 10, QLatin1Char('0'));
                table->Append();
                table->SetString(kNaam, naam);
                table->SetString(kWriter, QString::number(id));
                table->SetString(kVolgnr, QStringLiteral("1"));
                table->SetString(kVersie, QStringLiteral("1"));
                table->SetMemoText(kNotitie, MemoFor(naam, 1));
                table->Post();
                const uint32_t recno = table->RecNo();
                mine.emplace_back(recno, naam);
                generation[recno] = 1;
                if (exclusive) {
                    HoldAMoment();
                    table->Close();
                }
                std::printf("A %u %s 1\n", recno, qPrintable(naam));
            }
            if (exclusive)
                table.reset();
            std::fflush(stdout);
        }
    } catch (const DbaseError &error) {
        std::printf("refused %s %s\n", ErrorCodeName(error.Code()), qPrintable(error.Reason()));
        std::fflush(stdout);
        return 1;
    }
    std::printf("stopped\n");
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------- harness

struct Writer {
    int id = 0;
    pid_t pid = -1;
    int out = -1;
    std::string pending;
    bool killed = false;
    bool opened = false;
    bool inject = false;
    bool reaped = false;  // its end was taken while waiting for it
    int status = 0;
};

struct Expected {
    QString naam;
    int generation = 0;
    int writer = 0;
};

struct Totals {
    long logged = 0, lost = 0, stale = 0, refused = 0, indexDamaged = 0, openSound = 0, openDamaged = 0;
    long numbers = 0, twice = 0, behind = 0, notReached = 0;
    int roundsSound = 0;
};

class Harness {
public:
    Harness(QString self, QString path, int writers, unsigned seed, bool exclusive, bool inject)
        : m_self(std::move(self)), m_path(std::move(path)), m_writerCount(writers), m_rng(seed), m_exclusive(exclusive),
          m_inject(inject)
    {
    }

    void Start(Writer &w)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            std::exit(2);
        const QByteArray self = QFile::encodeName(m_self);
        const QByteArray table = QFile::encodeName(m_path);
        const std::string id = std::to_string(w.id);
        const std::string seed = std::to_string(m_rng());
        const std::string life = std::to_string(++m_lives);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            ::execl(self.constData(), self.constData(), "writer", table.constData(), id.c_str(), life.c_str(), seed.c_str(),
                    m_exclusive ? "exclusive" : "shared", w.inject ? "inject" : "", static_cast<char *>(nullptr));
            _exit(127);
        }
        ::close(pipeFds[1]);
        ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
        w.pid = pid;
        w.out = pipeFds[0];
        w.pending.clear();
        w.killed = false;
        w.opened = false;
        w.reaped = false;
    }

    // Reads what the writers printed; whole lines only.
    void Drain(int timeoutMs)
    {
        std::vector<pollfd> fds;
        for (Writer &w : m_writers) {
            if (w.out >= 0)
                fds.push_back({w.out, POLLIN, 0});
        }
        if (fds.empty())
            return;
        ::poll(fds.data(), fds.size(), timeoutMs);
        for (Writer &w : m_writers) {
            if (w.out < 0)
                continue;
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(w.out, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                w.pending.append(buffer, size_t(n));
            }
            std::size_t at;
            while ((at = w.pending.find('\n')) != std::string::npos) {
                Line(w, w.pending.substr(0, at));
                w.pending.erase(0, at + 1);
            }
        }
    }

    void Line(Writer &w, const std::string &line)
    {
        long number = 0;
        if (std::sscanf(line.c_str(), "N %ld", &number) == 1) {
            Handed(number, QStringLiteral("writer %1").arg(w.id));
            return;
        }
        char kind = 0;
        unsigned recno = 0;
        char naam[64] = {};
        int gen = 0;
        if (std::sscanf(line.c_str(), "%c %u %63s %d", &kind, &recno, naam, &gen) == 4 && (kind == 'A' || kind == 'E')) {
            Expected &e = m_expected[recno];
            e.naam = QString::fromLatin1(naam);
            e.generation = gen;
            e.writer = w.id;
            ++m_round.logged;
            return;
        }
        if (line.rfind("open ", 0) == 0)
            w.opened = true;
        if (line == "open sound") {
            ++m_round.openSound;
        } else if (line.rfind("open ", 0) == 0) {
            ++m_round.openDamaged;
            std::printf("    writer %d: %s\n", w.id, line.c_str());
        } else if (line.rfind("refused", 0) == 0) {
            if (!w.killed) {
                ++m_round.refused;
                std::printf("    writer %d: %s\n", w.id, line.c_str());
            }
        }
    }

    void Sleep(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            Drain(int(std::max<long>(1, std::min<long>(20, left.count()))));
        }
    }

    void Reap(Writer &w)
    {
        if (!w.reaped)
            ::waitpid(w.pid, &w.status, 0);
        for (int i = 0; i < 5; ++i)
            Drain(0);
        if (!w.pending.empty() && !w.killed)
            Line(w, w.pending);
        ::close(w.out);
        w.out = -1;
        w.pid = -1;
        w.pending.clear();
    }

    // The writer of the round that kills itself at the injected point.
    Writer &Injected()
    {
        return *std::find_if(m_writers.begin(), m_writers.end(), [](const Writer &w) { return w.inject; });
    }

    // A number handed out: never one that was handed out before.
    void Handed(long number, const QString &by)
    {
        ++m_round.numbers;
        if (!m_numbers.insert(number).second) {
            ++m_round.twice;
            std::printf("    number %ld handed out twice (%s)\n", number, qPrintable(by));
        }
    }

    // The counter as the next workstation finds it: it opens at once, stands
    // past every number handed out, and hands out the next one.
    void CheckCounter()
    {
        const QString path = CounterPathFor(m_path);
        std::atomic<bool> never{false};
        try {
            long next = 0;
            {
                auto table = DbfTable::Open(path, OpenMode::Shared);
                ++m_round.openSound;
                QString reason;
                if (!table->VerifyIndex(&reason)) {
                    ++m_round.indexDamaged;
                    std::printf("    counter index not sound: %s\n", qPrintable(reason));
                }
                table->SelectIndex(QStringLiteral("NAAM"));
                if (table->SeekExact(kCounterName))
                    next = long(table->GetDouble(1));
            }
            if (!m_numbers.empty() && next <= *m_numbers.rbegin()) {
                ++m_round.behind;
                std::printf("    counter at %ld, number %ld was handed out\n", next, *m_numbers.rbegin());
            }
            Handed(TakeNumber(path, never), QStringLiteral("the check"));
        } catch (const DbaseError &error) {
            ++m_round.openDamaged;
            std::printf("    counter: %s %s\n", ErrorCodeName(error.Code()), qPrintable(error.Reason()));
        }
    }

    // Opens the table as the next workstation would and checks it against the log.
    void Check(bool &sound)
    {
        std::unique_ptr<DbfTable> table;
        try {
            table = DbfTable::Open(m_path, OpenMode::Shared);
            ++m_round.openSound;
        } catch (const DbaseError &error) {
            ++m_round.openDamaged;
            std::printf("    check open: %s %s\n", ErrorCodeName(error.Code()), qPrintable(error.Reason()));
            if (error.Code() != ErrorCode::IndexDamaged)
                std::exit(3);
            auto repair = DbfTable::Open(m_path, OpenMode::Exclusive, true);
            repair->Reindex();
            repair.reset();
            table = DbfTable::Open(m_path, OpenMode::Shared);
            ++m_round.indexDamaged;
        }
        QString reason;
        sound = table->VerifyIndex(&reason);
        if (!sound) {
            ++m_round.indexDamaged;
            std::printf("    index not sound: %s\n", qPrintable(reason));
        }
        for (auto &[recno, e] : m_expected) {
            const bool killedWriter = m_killedId == e.writer;
            if (!table->GoTo(recno) || table->GetString(kNaam) != e.naam) {
                ++m_round.lost;
                std::printf("    lost: record %u (%s)\n", recno, qPrintable(e.naam));
                continue;
            }
            const int gen = table->GetString(kVersie).toInt();
            const bool memoRight = table->GetMemoText(kNotitie) == MemoFor(e.naam, gen);
            // The killed writer's last post may have gone through unlogged.
            if (gen < e.generation || gen > e.generation + (killedWriter ? 1 : 0) || !memoRight) {
                ++m_round.stale;
                std::printf("    stale: record %u (%s) version %d, logged %d%s\n", recno, qPrintable(e.naam), gen,
                            e.generation, memoRight ? "" : ", memo of another version");
            }
            e.generation = std::max(e.generation, gen);
        }
        // Every record under its own key in every tag (with the entry counts
        // of VerifyIndex: no entry of an older version either).
        for (int tag = 0; sound && tag < table->IndexCount(); ++tag) {
            table->SelectIndex(tag);
            for (uint32_t recno = 1; recno <= table->RecordCount(); ++recno) {
                table->GoTo(recno);
                const QByteArray key = table->CurrentKey();
                if (!table->SeekKeyExact(key) || table->RecNo() != recno) {
                    sound = false;
                    ++m_round.indexDamaged;
                    std::printf("    tag %s does not find record %u under its key\n",
                                qPrintable(table->Index(tag).name), recno);
                    break;
                }
            }
        }
    }

    Totals Run(int rounds, int minMs, int maxMs, int afterMs, long start)
    {
        DbfTable::Create(m_path, Definition(), true);
        if (start > 0) {
            auto table = DbfTable::Open(m_path, OpenMode::Exclusive);
            for (long i = 1; i <= start; ++i) {
                const QString naam = QStringLiteral("V%1").arg(i, 9, 10, QLatin1Char('0'));
                table->Append();
                table->SetString(kNaam, naam);
                table->SetString(kWriter, QStringLiteral("0"));
                table->SetString(kVolgnr, QStringLiteral("1"));
                table->SetMemoText(kNotitie, MemoFor(naam, 1));
                table->Post();
            }
            table->Close();
        }
        if (m_exclusive)
            DbfTable::Create(CounterPathFor(m_path), CounterDefinition(), true);
        m_writers.resize(size_t(m_writerCount));
        for (int i = 0; i < m_writerCount; ++i)
            m_writers[size_t(i)].id = i + 1;
        Totals totals;
        std::printf("%-6s %-8s %-9s %7s %5s %6s %8s %13s %s\n", "round", "killed", "after ms", "logged", "lost",
                    "stale", "refused", "opens sound", "index");
        for (int round = 1; round <= rounds; ++round) {
            m_round = Totals();
            const std::size_t injected = m_inject ? m_rng() % m_writers.size() : m_writers.size();
            for (std::size_t i = 0; i < m_writers.size(); ++i) {
                m_writers[i].inject = i == injected;
                Start(m_writers[i]);
            }
            // The clock starts when every workstation has the table open.
            const auto openBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < openBy
                   && !std::all_of(m_writers.begin(), m_writers.end(), [](const Writer &w) { return w.opened; }))
                Drain(10);
            int runMs = minMs + int(m_rng() % unsigned(std::max(1, maxMs - minMs)));
            if (m_inject) {
                // The victim kills itself at the point; it has 20 s to get there.
                Writer &victim = Injected();
                const auto began = std::chrono::steady_clock::now();
                const auto until = began + std::chrono::seconds(20);
                while (!victim.reaped && std::chrono::steady_clock::now() < until) {
                    Drain(5);
                    victim.reaped = ::waitpid(victim.pid, &victim.status, WNOHANG) == victim.pid;
                }
                const auto took = std::chrono::steady_clock::now() - began;
                runMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
                if (!victim.reaped || !WIFSIGNALED(victim.status) || WTERMSIG(victim.status) != SIGKILL) {
                    ++m_round.notReached;
                    std::printf("    writer %d did not reach the point between the memo and the record\n", victim.id);
                }
            } else {
                Sleep(runMs);
            }
            Writer &victim = m_inject ? Injected() : m_writers[m_rng() % m_writers.size()];
            victim.killed = true;
            m_killedId = victim.id;
            if (!victim.reaped)
                ::kill(victim.pid, SIGKILL);
            Reap(victim);
            Sleep(afterMs);
            for (Writer &w : m_writers) {
                if (w.pid > 0)
                    ::kill(w.pid, SIGTERM);
            }
            for (Writer &w : m_writers) {
                if (w.pid > 0)
                    Reap(w);
            }
            bool sound = false;
            Check(sound);
            if (m_exclusive)
                CheckCounter();
            const long opens = m_round.openSound + m_round.openDamaged;
            std::printf("%-6d W%-7d %-9d %7ld %5ld %6ld %8ld %6ld of %-3ld %s\n", round, victim.id, runMs,
                        m_round.logged, m_round.lost, m_round.stale, m_round.refused, m_round.openSound, opens,
                        sound && m_round.indexDamaged == 0 ? "sound" : "DAMAGED");
            std::fflush(stdout);
            totals.logged += m_round.logged;
            totals.lost += m_round.lost;
            totals.stale += m_round.stale;
            totals.refused += m_round.refused;
            totals.openSound += m_round.openSound;
            totals.openDamaged += m_round.openDamaged;
            totals.indexDamaged += m_round.indexDamaged;
            totals.numbers += m_round.numbers;
            totals.twice += m_round.twice;
            totals.behind += m_round.behind;
            totals.notReached += m_round.notReached;
            if (sound && m_round.indexDamaged == 0)
                ++totals.roundsSound;
        }
        return totals;
    }

private:
    QString m_self;
    QString m_path;
    int m_writerCount;
    std::mt19937 m_rng;
    bool m_exclusive;
    bool m_inject;
    std::vector<Writer> m_writers;
    std::map<uint32_t, Expected> m_expected;
    std::set<long> m_numbers;
    Totals m_round;
    int m_killedId = 0;
    int m_lives = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "writer") == 0) {
        QCoreApplication app(argc, argv);
        const bool exclusive = argc >= 7 && std::strcmp(argv[6], "exclusive") == 0;
        const bool inject = argc >= 8 && std::strcmp(argv[7], "inject") == 0;
        return RunWriter(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         unsigned(std::strtoul(argv[5], nullptr, 10)), exclusive, inject);
    }
    QCoreApplication app(argc, argv);
    int rounds = 30, writers = 4, minMs = 40, maxMs = 400, afterMs = 150;
    long start = 0;
    unsigned seed = 1;
    bool exclusive = false;
    bool inject = false;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); i += 2) {
        const QString name = args.at(i);
        if (name == QLatin1String("--exclusive")) {
            exclusive = true;
            --i;
            continue;
        }
        if (i + 1 >= args.size())
            break;
        const QString value = args.at(i + 1);
        if (name == QLatin1String("--rounds"))
            rounds = value.toInt();
        else if (name == QLatin1String("--writers"))
            writers = std::max(2, value.toInt());
        else if (name == QLatin1String("--seed"))
            seed = value.toUInt();
        else if (name == QLatin1String("--dir"))
            dir = value;
        else if (name == QLatin1String("--min-ms"))
            minMs = value.toInt();
        else if (name == QLatin1String("--max-ms"))
            maxMs = value.toInt();
        else if (name == QLatin1String("--after-ms"))
            afterMs = value.toInt();
        else if (name == QLatin1String("--start"))
            start = value.toLong();
        else if (name == QLatin1String("--inject")) {
            if (value != QLatin1String("memo-record")) {
                std::fprintf(stderr, "--inject knows only memo-record\n");
                return 2;
            }
            inject = true;
        }
    }
    QTemporaryDir temp((dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/dbase_kill_XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("kill harness: %d rounds, %d %s writers, one killed a round%s, seed %u\n\n", rounds, writers,
                exclusive ? "exclusive" : "shared", inject ? " between its memo and its record" : "", seed);
    Harness harness(QCoreApplication::applicationFilePath(), temp.filePath(QStringLiteral("KILL.DBF")), writers, seed,
                    exclusive, inject);
    Totals t;
    try {
        t = harness.Run(rounds, minMs, maxMs, afterMs, start);
    } catch (const DbaseError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("\nposts logged %ld, posts lost %ld, stale records %ld, survivors refused %ld\n", t.logged, t.lost,
                t.stale, t.refused);
    std::printf("opens: %ld found the index sound, %ld found it damaged; index sound after %d of %d rounds\n",
                t.openSound, t.openDamaged, t.roundsSound, rounds);
    if (exclusive)
        std::printf("numbers handed out %ld, twice %ld, counter behind a handed-out number %ld\n", t.numbers, t.twice,
                    t.behind);
    if (inject)
        std::printf("rounds whose writer never reached the point of its kill %ld\n", t.notReached);
    const bool ok = t.lost == 0 && t.stale == 0 && t.refused == 0 && t.openDamaged == 0 && t.roundsSound == rounds
                    && t.twice == 0 && t.behind == 0 && (!exclusive || t.numbers > 0) && t.notReached == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    if (!ok && !dir.isEmpty()) {
        // Asked for a folder: the damaged files stay there to be looked at.
        temp.setAutoRemove(false);
        std::printf("files kept in %s\n", qPrintable(temp.path()));
    }
    return ok ? 0 : 1;
}
