#include "core/tables/locks_counters.h"

#include "core/tables/counter_scope.h"

#include "core/general/text_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/tables/dbf_table.h"
#include "core/tables/dictionary.h"
#include "core/tables/table_list.h"
#include "core/tables/table_messages.h"
#include "core/tables/table_registry.h"
#include "platform/dbase/table.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using plonix::dbase::DbaseError;
using plonix::dbase::DbfTable;
using plonix::dbase::ErrorCode;

namespace {

constexpr int kHolderWidth = 9;
constexpr int kStationWidth = 3;
constexpr int kItemWidth = 30;
constexpr int kMaxWindowId = 999999;
const QString kCounterMessageName = QStringLiteral("met Volgnummers");

std::atomic<long long> g_retryDeadlineMs{30000};

// The exclusive opens retry at once in spirit: another workstation holds
// the table only for the few milliseconds of its own operation. A short,
// slightly random pause keeps two waiting workstations from spinning the
// processor and from meeting in lock step.
void PauseBeforeNextExclusiveTry() {
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + QRandomGenerator::global()->bounded(4000)));
}

QString LocksTableName() {
    QString name = TableNameOf(TableIdLOCKS);
    if (IsBlank(name) || name == QLatin1String("??????")) {
        name = QStringLiteral("LOCKS");
    }
    return TrimRightSpaces(name);
}

QString LocksDirectory() { return DirectoryOfKey(QStringLiteral("L")); }

// Opens the table exclusively, retrying until the deadline. With
// writeTest, an open counts only when its first record can be put in edit
// state (and cancelled again).
std::unique_ptr<TDbfTb> OpenExclusiveWithRetry(QObject *owner, const QString &directory, const QString &fileName,
                                               bool writeTest) {
    const auto deadline = std::chrono::steady_clock::now() + LocksCountersInternal::RetryDeadline();
    while (true) {
        auto table = std::make_unique<TDbfTb>(owner);
        table->SetDatabaseName(directory);
        table->SetTableName(fileName);
        table->SetExclusive(true);
        try {
            table->Open();
            if (writeTest && !table->IsEmpty()) {
                table->First();
                table->Edit();
                table->Cancel();
            }
            return table;
        } catch (const DbaseError &error) {
            if (error.Code() == ErrorCode::FileNotFound || error.Code() == ErrorCode::TableDamaged) {
                return nullptr;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return nullptr;
        }
        PauseBeforeNextExclusiveTry();
    }
}

bool EnsureTable(const QString &path, const plonix::dbase::TableDefinition &definition) {
    if (DbfTable::Exists(path)) {
        return true;
    }
    try {
        DbfTable::Create(path, definition);
    } catch (const DbaseError &error) {
        // Another workstation may have made it at the same moment.
        return error.Code() == ErrorCode::AlreadyExists || DbfTable::Exists(path);
    }
    return true;
}

bool EnsureLockTable(const QString &path) {
    plonix::dbase::TableDefinition definition;
    definition.fields = {{QStringLiteral("STATWINH"), 'C', kHolderWidth, 0},
                         {QStringLiteral("LOCKITEM"), 'C', kItemWidth, 0}};
    return EnsureTable(path, definition);
}

// The processes behind the holders: LOCKPROC beside LOCKS, one record per
// holder (holder text, process id, host name, start mark). LOCKS itself keeps
// its two columns, which every workstation reads; this table is only read
// and written while LOCKS is held exclusively, so the two stay in step.
const QString kProcessTableName = QStringLiteral("LOCKPROC");
constexpr int kPidWidth = 10;
constexpr int kHostWidth = 40;
constexpr int kMarkWidth = 30;

struct THolderProcess {
    qint64 pid = 0;
    QString host;
    QString mark;
};

// A station is its host name and its installation: workstations cloned from
// one installation keep one host name, and took each other's live items for
// gone when the recorded process id did not run here. HOSTNAAM holds
// "<host>@<first 8 digits of the machine id>" (the host cut to 31
// characters); an older version's record holds the host alone, and an older
// version never takes the new form for its own host.
constexpr int kMachineDigits = 8;

QString MachineOfThisStation() { return plonix::os::MachineId().left(kMachineDigits); }

QString ThisHost() {
    const QString machine = MachineOfThisStation();
    const QString host = QSysInfo::machineHostName();
    if (machine.isEmpty()) {
        return host.left(kHostWidth);
    }
    return host.left(kHostWidth - kMachineDigits - 1) + QLatin1Char('@') + machine;
}

// The host part of a recorded HOSTNAAM, for the log.
QString RecordedHostName(const QString &recorded) {
    const qsizetype at = recorded.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? recorded : recorded.left(at);
}

// Whether a recorded process ran on this station, and in this boot of it.
struct TRecordedWhere {
    bool thisHost = false;     // the host name is ours
    bool thisMachine = false;  // the record names our machine id
    bool thisBoot = false;     // its start mark carries our boot id
};

TRecordedWhere WhereRecorded(const THolderProcess &process) {
    TRecordedWhere where;
    const QString host = QSysInfo::machineHostName();
    const qsizetype at = process.host.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        where.thisHost = process.host.compare(host.left(kHostWidth), Qt::CaseInsensitive) == 0;
    } else {
        where.thisHost = process.host.left(at).compare(host.left(kHostWidth - kMachineDigits - 1),
                                                        Qt::CaseInsensitive) == 0;
        const QString machine = MachineOfThisStation();
        where.thisMachine = !machine.isEmpty() && process.host.mid(at + 1).compare(machine, Qt::CaseInsensitive) == 0;
    }
    const QString boot = plonix::os::BootId().left(8);
    const QString recordedBoot = process.mark.section(QLatin1Char(':'), 0, 0);
    where.thisBoot = !boot.isEmpty() && recordedBoot.compare(boot, Qt::CaseInsensitive) == 0;
    return where;
}

class THolderProcesses {
public:
    THolderProcesses(const QString &directory) {
        if (directory.isEmpty()) {
            return;
        }
        const QString fileName = kProcessTableName + QStringLiteral(".DBF");
        plonix::dbase::TableDefinition definition;
        definition.fields = {{QStringLiteral("STATWINH"), 'C', kHolderWidth, 0},
                             {QStringLiteral("PROCID"), 'C', kPidWidth, 0},
                             {QStringLiteral("HOSTNAAM"), 'C', kHostWidth, 0},
                             {QStringLiteral("PROCSTRT"), 'C', kMarkWidth, 0}};
        if (EnsureTable(plonix::os::ResolvePath(directory, fileName), definition)) {
            m_table = OpenExclusiveWithRetry(nullptr, directory, fileName, false);
        }
    }

    // The recorded process of a holder; false when none was recorded (a
    // holder of an older version, or the table could not be had).
    bool Find(const QString &holder, THolderProcess &process) {
        if (!Seek(holder)) {
            return false;
        }
        process.pid = m_table->GetFieldText(2).trimmed().toLongLong();
        process.host = m_table->GetFieldText(3).trimmed();
        process.mark = m_table->GetFieldText(4).trimmed();
        return process.pid > 0;
    }

    // Whether the holder's process is known to have ended: recorded on this
    // host in this boot (the boot id is new at every boot of every machine)
    // and no longer running, or recorded on this station (host and machine
    // id) in an earlier boot. A holder on another host or of another boot
    // that names no machine id, or one without a record, is never taken for
    // gone.
    bool HolderIsGone(const QString &holder, THolderProcess &process) {
        if (!Find(holder, process)) {
            return false;
        }
        const TRecordedWhere where = WhereRecorded(process);
        if (!where.thisHost) {
            return false;
        }
        if (where.thisBoot) {
            return !plonix::os::ProcessStillRuns(process.pid, process.mark);
        }
        return where.thisMachine && !process.mark.isEmpty();
    }

    void RecordThisProcess(const QString &holder) {
        if (!m_table) {
            return;
        }
        const qint64 pid = plonix::os::CurrentProcessId();
        // Read once per process (a forked child reads its own).
        static qint64 markPid = 0;
        static QString mark;
        if (markPid != pid) {
            markPid = pid;
            mark = plonix::os::ProcessStartMark(pid).left(kMarkWidth);
        }
        const bool known = Seek(holder);
        if (known && m_table->GetFieldText(2).trimmed() == QString::number(pid) &&
            m_table->GetFieldText(4).trimmed() == mark) {
            return;
        }
        if (known || SeekBlank()) {
            m_table->Edit();
        } else {
            m_table->Append();
        }
        m_table->Engine().SetString(0, holder);
        m_table->Engine().SetString(1, QString::number(pid));
        m_table->Engine().SetString(2, ThisHost());
        m_table->Engine().SetString(3, mark);
        m_table->Post();
    }

    void Forget(const QString &holder) {
        if (Seek(holder)) {
            m_table->Edit();
            for (int field = 0; field < 4; ++field) {
                m_table->Engine().SetString(field, QString());
            }
            m_table->Post();
        }
    }

private:
    bool Seek(const QString &holder) {
        if (!m_table) {
            return false;
        }
        for (m_table->First(); !m_table->Eof(); m_table->Next()) {
            if (PadRight(m_table->GetFieldText(1), kHolderWidth, QLatin1Char(' ')) == holder) {
                return true;
            }
        }
        return false;
    }
    bool SeekBlank() {
        for (m_table->First(); !m_table->Eof(); m_table->Next()) {
            if (IsBlank(m_table->GetFieldText(1))) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<TDbfTb> m_table;
};

QString TakeOverLine(const QString &item, const QString &holder, const THolderProcess &process) {
    return QStringLiteral("Blokkering \"%1\" van werkstation %2 (venster %3, proces %4 op %5) overgenomen: dat "
                          "programma draait niet meer")
        .arg(item.trimmed(), holder.left(kStationWidth).trimmed(), holder.mid(kStationWidth).trimmed(),
             QString::number(process.pid), RecordedHostName(process.host));
}

enum class BlockedMessage { ItemBlocked, FileInUse };

bool LockItem(int windowId, const QString &item, int mode, bool showMessages, BlockedMessage style,
              bool alwaysReportAccess, TLockOutcome *outcome = nullptr) {
    const QString directory = LocksDirectory();
    const QString fileName = LocksTableName() + QStringLiteral(".DBF");
    const QString path = directory.isEmpty() ? QString() : plonix::os::ResolvePath(directory, fileName);
    std::unique_ptr<TDbfTb> table;
    if (!path.isEmpty() && EnsureLockTable(path)) {
        table = OpenExclusiveWithRetry(nullptr, directory, fileName, true);
    }
    if (!table) {
        if (showMessages || alwaysReportAccess) {
            table_messages::ShowFileNotAccessible(directory + LocksTableName());
        }
        return false;
    }

    const QString holder = LockHolderText(windowId);
    const int itemWidth = table->FieldSize(2);
    const QString itemText = PadRight(item, std::uint16_t(itemWidth), QLatin1Char(' '));
    const QString prefix = item.left(itemWidth);
    auto holderOf = [&] { return PadRight(table->GetFieldText(1), std::uint16_t(table->FieldSize(1)), QLatin1Char(' ')); };
    auto itemOf = [&] { return table->GetFieldPadded(2); };
    auto blank = [&] {
        table->Edit();
        table->Engine().SetString(0, QString());
        table->Engine().SetString(1, QString());
        table->Post();
    };

    THolderProcesses processes(directory);
    auto holderHasItems = [&](const QString &someHolder) {
        for (table->First(); !table->Eof(); table->Next()) {
            if (holderOf() == someHolder && !IsBlank(table->GetFieldText(2))) {
                return true;
            }
        }
        return false;
    };

    bool result = true;
    if (mode == kLockAcquire) {
        bool blocked = false;
        // Items of holders whose program was killed or crashed: nobody would
        // ever release them, so they are taken over.
        std::vector<std::uint32_t> stale;
        QStringList staleLines;
        QStringList staleHolders;
        for (table->First(); !table->Eof(); table->Next()) {
            const QString other = holderOf();
            if (!itemOf().startsWith(prefix) || other == holder) {
                continue;
            }
            THolderProcess process;
            if (processes.HolderIsGone(other, process)) {
                stale.push_back(table->RecNo());
                staleLines.append(TakeOverLine(itemOf(), other, process));
                if (!staleHolders.contains(other)) {
                    staleHolders.append(other);
                }
                continue;
            }
            blocked = true;
            if (outcome != nullptr) {
                outcome->blockedBy = other;
            }
            break;
        }
        if (!blocked && !stale.empty()) {
            for (table->First(); !table->Eof(); table->Next()) {
                if (std::find(stale.begin(), stale.end(), table->RecNo()) != stale.end()) {
                    blank();
                }
            }
            for (const QString &gone : staleHolders) {
                if (!holderHasItems(gone)) {
                    processes.Forget(gone);
                }
            }
            for (const QString &line : staleLines) {
                WriteMessageToLogFile(line);
                if (outcome != nullptr) {
                    outcome->takenOver.append(line);
                }
            }
        }
        if (!blocked) {
            // The process first: a program killed between the two writes
            // then leaves a record without items, never an item that no one
            // could tell is stale.
            processes.RecordThisProcess(holder);
            bool done = false;
            for (table->First(); !table->Eof() && !done; table->Next()) {
                if (IsBlank(table->GetFieldText(1))) {
                    table->Edit();
                    table->Engine().SetString(0, holder);
                    table->Engine().SetString(1, itemText);
                    table->Post();
                    done = true;
                } else if (holderOf() == holder && itemOf() == itemText) {
                    done = true;
                }
                if (done) {
                    break;
                }
            }
            if (!done) {
                table->Append();
                table->Engine().SetString(0, holder);
                table->Engine().SetString(1, itemText);
                table->Post();
            }
        }
        result = !blocked;
    } else {
        for (table->First(); !table->Eof(); table->Next()) {
            if (holderOf() != holder) {
                continue;
            }
            const QString stored = itemOf();
            const bool match = mode == kLockRelease         ? stored == itemText
                               : mode == kLockReleasePrefix ? stored.startsWith(prefix)
                                                            : true;
            if (match) {
                blank();
            }
        }
        if (!holderHasItems(holder)) {
            processes.Forget(holder);
        }
    }
    table.reset();
    if (!result && showMessages) {
        if (style == BlockedMessage::ItemBlocked) {
            ShowItemBlocked(item);
        } else {
            table_messages::ShowFileInUse(item);
        }
    }
    return result;
}

// The counter table's directory and file, from the dictionary like any table.
bool CounterTableLocation(TTableLocation &location) {
    const QString name = TrimRightSpaces(TableNameOf(TableIdVOLGNR));
    const QString tableName = IsBlank(name) || name == QLatin1String("??????") ? QStringLiteral("VOLGNR") : name;
    QString key;
    DictionaryTableRecord(tableName, key);
    return ResolveTableLocation(DirectoryOfKey(key), tableName, location) && location.exists;
}

std::atomic<int> g_localWindowIds{0};

}  // namespace

void LocksCountersInternal::SetRetryDeadline(std::chrono::milliseconds deadline) {
    g_retryDeadlineMs = deadline.count();
}

std::chrono::milliseconds LocksCountersInternal::RetryDeadline() {
    return std::chrono::milliseconds(g_retryDeadlineMs.load());
}

QString LockHolderText(int windowId) {
    return FormatFixed(WorkstationNumber, kStationWidth, 0).right(kStationWidth) +
           FormatFixed(windowId, kHolderWidth - kStationWidth, 0).right(kHolderWidth - kStationWidth);
}

namespace {
// The window ids this program handed out, so that closing it releases its
// own items and leaves those of the other program of the workstation.
std::set<int> &IssuedWindowIds() {
    static std::set<int> ids;
    return ids;
}
}  // namespace

int NewLockWindowId() {
    // From a counter of the workstation, so that the programs of one
    // workstation (interactive and "EDI=" run) never hand out one id twice.
    const QString counter = QStringLiteral("VENSTERID") + QString::number(WorkstationNumber);
    const QString number = NextSequenceNumber(nullptr, counter, QStringLiteral("     1"), 2);
    int id = int(RoundToInteger(TextToFloat(number)));
    if (id < 1 || id > kMaxWindowId) {
        // No counter table: the process id keeps processes apart.
        const int local = ++g_localWindowIds;
        id = 1 + int((qint64(getpid()) * 100 + local) % kMaxWindowId);
    }
    IssuedWindowIds().insert(id);
    return id;
}

bool ReleaseLocksOfThisProgram() {
    bool ok = true;
    for (int id : IssuedWindowIds()) {
        ok = LockItem(id, QString(), kLockReleaseAll, false, BlockedMessage::ItemBlocked, false) && ok;
    }
    return ok;
}

bool LockTableItem(int windowId, const QString &item, int mode, bool showMessages) {
    return LockItem(windowId, item, mode, showMessages, BlockedMessage::ItemBlocked, false);
}

bool LockTableItem(int windowId, const QString &item, int mode, bool showMessages, TLockOutcome &outcome) {
    outcome = TLockOutcome();
    return LockItem(windowId, item, mode, showMessages, BlockedMessage::ItemBlocked, false, &outcome);
}

bool LockWorkstationItem(int windowId, const QString &item, int mode, bool showBlocked) {
    return LockItem(windowId, item, mode, showBlocked, BlockedMessage::FileInUse, true);
}

QString DescribeLockHolder(const QString &holderText) {
    if (IsBlank(holderText)) {
        return QStringLiteral("een ander programma");
    }
    return QStringLiteral("werkstation %1 (venster %2)")
        .arg(holderText.left(kStationWidth).trimmed(), holderText.mid(kStationWidth).trimmed());
}

void ShowItemBlocked(const QString &item) {
    const QString quoted = QLatin1Char('"') + item + QLatin1Char('"');
    table_messages::ShowGlyphMessage(
        3, QStringLiteral("Druk op een toets om verder te gaan..."),
        {QStringLiteral(" ") + quoted + QStringLiteral("  IS OP DIT MOMENT GEBLOKKEERD VOOR BEWERKING !"), QString(),
         QStringLiteral("Dit kan komen doordat een ander werkstation ") + quoted +
             QStringLiteral(" in gebruik heeft, of dat het programma mogelijk verkeerd is afgesloten. "),
         QString(),
         QStringLiteral("Controleer of andere werkplekken ") + quoted +
             QStringLiteral(" gebruiken. Is dit niet het geval, sluit het programma "),
         QStringLiteral("dan op alle andere werkplekken af. Sluit alle vensters en kies voor Programma - Systeem "
                        "Functies -"),
         QStringLiteral("\"Herindexeren Bestanden en Opruimen Blokkering\" om de bestanden te herindexeren en de "
                        "blokkeringen op te ruimen."),
         QString()},
        60);
}

QString LockTablePath() {
    const QString directory = LocksDirectory();
    return plonix::os::ResolvePath(directory, LocksTableName() + QStringLiteral(".DBF"));
}

bool DeleteLockTable() {
    const QString path = LockTablePath();
    if (!QFileInfo::exists(path)) {
        return true;
    }
    QFile::remove(path);
    // The holders' processes go with their items.
    QFile::remove(plonix::os::ResolvePath(LocksDirectory(), kProcessTableName + QStringLiteral(".DBF")));
    if (QFileInfo::exists(path)) {
        table_messages::ShowMessageWindow(QStringLiteral("Kan het Bestand  ") + path +
                                          QStringLiteral("  Niet Verwijderen"));
        return false;
    }
    return true;
}

namespace {

std::unique_ptr<TDbfTb> OpenCounterTable(QObject *owner) {
    TTableLocation location;
    if (!CounterTableLocation(location)) {
        table_messages::ShowFileNotFound(location.description);
        return nullptr;
    }
    std::unique_ptr<TDbfTb> table =
        OpenExclusiveWithRetry(owner, location.databaseName, location.tableFile, false);
    if (!table) {
        table_messages::ShowFileNotAccessible(kCounterMessageName);
        return nullptr;
    }
    if (table->IndexCount() > 0) {
        table->SetIndexNr(1);
    }
    return table;
}

// The counter scopes of this thread: how deep they are nested, the owner of
// the outermost and its open of the counter table (none until a number is
// asked for, or after a failure).
struct TCounterScopes {
    int depth = 0;
    QObject *owner = nullptr;
    std::unique_ptr<TDbfTb> table;
    // The record of each counter the open found or made (no one else can
    // move it while the open lasts).
    QHash<QString, std::uint32_t> records;
    // The counters whose numbers were taken held (TakeHeldSequenceNumber)
    // and not written yet, in the order of their first number: the number
    // each stores next.
    std::vector<std::pair<QString, std::int64_t>> held;
    // Held numbers went with a failure before they were written.
    bool heldLost = false;
};

TCounterScopes &Scopes() {
    thread_local TCounterScopes scopes;
    return scopes;
}

// The counter table for one operation: the scope's open (made now when it
// has none), else one of its own in `own`. Null when it cannot be had (the
// message was shown).
TDbfTb *CounterTableForOperation(QObject *owner, std::unique_ptr<TDbfTb> &own) {
    TCounterScopes &scopes = Scopes();
    if (scopes.depth == 0) {
        own = OpenCounterTable(owner);
        return own.get();
    }
    if (!scopes.table) {
        scopes.table = OpenCounterTable(scopes.owner != nullptr ? scopes.owner : owner);
    }
    return scopes.table.get();
}

// The scope's open is gone (a failure, or the table let go): the numbers
// held under it go with it.
void ForgetScopedTable(TCounterScopes &scopes) {
    scopes.table.reset();
    scopes.records.clear();
    scopes.heldLost = scopes.heldLost || !scopes.held.empty();
    scopes.held.clear();
}

// After a write under a scope: the header and the index go to the file now,
// so that the table is whole on disk as after a close. A write that failed
// drops the scope's open (the next number opens the table afresh).
void FinishScopedWrite(TDbfTb &table) {
    TCounterScopes &scopes = Scopes();
    if (scopes.table.get() != &table) {
        return;
    }
    try {
        table.Engine().Flush();
    } catch (...) {
        ForgetScopedTable(scopes);
        throw;
    }
}

// Writes the counters' held numbers when `table` is the scope's open.
void WriteHeldCounters(TDbfTb &table);

void DropScopedTableAfterFailure(TDbfTb &table) {
    TCounterScopes &scopes = Scopes();
    if (scopes.table.get() == &table) {
        ForgetScopedTable(scopes);
    }
}

// Puts the table on the counter's record; false when it has none. Under a
// scope a counter met before is gone to by its record number (checked by its
// name), else looked up on the index.
bool FindCounter(TDbfTb &table, const QString &paddedName) {
    TCounterScopes &scopes = Scopes();
    const bool scoped = scopes.table.get() == &table;
    if (scoped) {
        const auto known = scopes.records.constFind(paddedName);
        if (known != scopes.records.constEnd() && table.Engine().GoTo(known.value()) &&
            table.GetFieldPadded(1) == paddedName) {
            return true;
        }
    }
    const QString key[1] = {paddedName};
    const bool found = table.FindKeyFields(key, TKeyFields{1, 1});
    if (scoped && found) {
        scopes.records.insert(paddedName, table.RecNo());
    }
    return found;
}

}  // namespace

TCounterScope::TCounterScope(QObject *owner) {
    TCounterScopes &scopes = Scopes();
    if (scopes.depth++ == 0) {
        scopes.owner = owner;
    }
}

TCounterScope::~TCounterScope() {
    TCounterScopes &scopes = Scopes();
    if (--scopes.depth == 0) {
        scopes.owner = nullptr;
        Release();
    }
}

bool TCounterScope::TableHeld() { return Scopes().table != nullptr; }

bool TCounterScope::WriteHeldNumbers() {
    TCounterScopes &scopes = Scopes();
    if (scopes.table) {
        try {
            WriteHeldCounters(*scopes.table);
        } catch (...) {
            // What the write met tells the caller of the loss.
            scopes.heldLost = false;
            throw;
        }
    }
    return !std::exchange(scopes.heldLost, false);
}

void TCounterScope::Release() {
    TCounterScopes &scopes = Scopes();
    if (!scopes.table) {
        scopes.records.clear();
        return;
    }
    try {
        WriteHeldCounters(*scopes.table);
    } catch (const std::exception &error) {
        // The held numbers are lost (WriteHeldNumbers says so); the table is
        // closed already.
        WriteMessageToLogFile(QStringLiteral("Volgnummers: sluiten mislukt: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    std::unique_ptr<TDbfTb> table = std::move(scopes.table);
    scopes.records.clear();
    try {
        table->Close();
    } catch (const DbaseError &error) {
        // Every number's record and the table's header were flushed when
        // the number was handed out (or its held numbers written); what is
        // left is logged.
        WriteMessageToLogFile(QStringLiteral("Volgnummers: sluiten mislukt: %1").arg(QString::fromUtf8(error.what())));
    }
}

std::unique_ptr<TDbfTb> HoldCounterTable(QObject *owner) {
    // The caller holds the table on its own: this program's scope lets go.
    TCounterScope::Release();
    return OpenCounterTable(owner);
}

namespace {

// The number a counter hands out after `stored`, by the rules of both
// modes: at least 1, back to 1 when it no longer fits the width, at least
// the template's value.
std::int64_t NextNumberAfter(std::int64_t stored, const QString &counterName, int width, std::int64_t minimum) {
    std::int64_t t = std::max<std::int64_t>(stored, 1);
    if (FormatFixed(double(t), width, 0).size() > width) {
        qWarning().noquote() << QStringLiteral("Volgnummer %1 past niet meer in %2 posities en begint weer bij 1")
                                    .arg(counterName.trimmed())
                                    .arg(width);
        t = 1;
    }
    return std::max(t, minimum);
}

// The stored next number of the current counter record (1 for a counter
// without one), by those rules.
std::int64_t NextNumber(TDbfTb &table, bool found, const QString &counterName, int width, std::int64_t minimum) {
    return NextNumberAfter(found ? RoundToInteger(table.GetFieldNumber(2)) : 1, counterName, width, minimum);
}

void StoreCounter(TDbfTb &table, bool found, const QString &paddedName, std::int64_t next) {
    const QString text = FormatFixedBlankZero(double(next), table.FieldWidth(2), 0);
    if (found) {
        table.SetFieldAndPost(2, text);
    } else {
        TStrList list;
        list.Add(QString());
        list.Add(paddedName);
        list.Add(text);
        table.SaveListByKey(list, 2, TKeyFields{1, 1});
    }
}

void WriteHeldCounters(TDbfTb &table) {
    TCounterScopes &scopes = Scopes();
    if (scopes.table.get() != &table || scopes.held.empty()) {
        return;
    }
    try {
        for (const auto &[padded, next] : scopes.held) {
            StoreCounter(table, FindCounter(table, padded), padded, next);
        }
        FinishScopedWrite(table);
        scopes.held.clear();
    } catch (...) {
        DropScopedTableAfterFailure(table);
        throw;
    }
}

}  // namespace

QString NextSequenceNumber(QObject *owner, const QString &counterName, const QString &templateText, int mode) {
    if (mode != 1 && mode != 2) {
        return QString();
    }
    const std::int64_t minimum = RoundToInteger(TextToFloat(templateText));
    const int width = int(templateText.size());
    std::unique_ptr<TDbfTb> own;
    TDbfTb *table = CounterTableForOperation(owner, own);
    if (table == nullptr) {
        return QString();
    }
    try {
        // Every other operation sees the counters as the held numbers
        // leave them, on file.
        WriteHeldCounters(*table);
        const QString padded = PadRight(counterName, std::uint16_t(table->FieldSize(1)), QLatin1Char(' '));
        const bool found = FindCounter(*table, padded);
        const std::int64_t t = NextNumber(*table, found, padded, width, minimum);
        if (mode == 2) {
            StoreCounter(*table, found, padded, t + 1);
            FinishScopedWrite(*table);
        }
        return FormatFixed(double(t), width, 0);
    } catch (...) {
        DropScopedTableAfterFailure(*table);
        throw;
    }
}

bool SetSequenceNumber(QObject *owner, const QString &counterName, const QString &numberText) {
    const std::int64_t n = RoundToInteger(TextToFloat(numberText));
    std::unique_ptr<TDbfTb> own;
    TDbfTb *table = CounterTableForOperation(owner, own);
    if (table == nullptr) {
        return false;
    }
    try {
        WriteHeldCounters(*table);
        const QString padded = PadRight(counterName, std::uint16_t(table->FieldSize(1)), QLatin1Char(' '));
        const bool found = FindCounter(*table, padded);
        StoreCounter(*table, found, padded, n);
        FinishScopedWrite(*table);
        return true;
    } catch (...) {
        DropScopedTableAfterFailure(*table);
        throw;
    }
}

QString TakeHeldSequenceNumber(QObject *owner, const QString &counterName, const QString &templateText) {
    TCounterScopes &scopes = Scopes();
    if (scopes.depth == 0) {
        return NextSequenceNumber(owner, counterName, templateText, 2);
    }
    const std::int64_t minimum = RoundToInteger(TextToFloat(templateText));
    const int width = int(templateText.size());
    std::unique_ptr<TDbfTb> own;
    TDbfTb *table = CounterTableForOperation(owner, own);
    if (table == nullptr) {
        return QString();
    }
    try {
        const QString padded = PadRight(counterName, std::uint16_t(table->FieldSize(1)), QLatin1Char(' '));
        auto held = std::find_if(scopes.held.begin(), scopes.held.end(),
                                 [&](const auto &counter) { return counter.first == padded; });
        std::int64_t t = 0;
        if (held != scopes.held.end()) {
            t = NextNumberAfter(held->second, padded, width, minimum);
            held->second = t + 1;
        } else {
            t = NextNumber(*table, FindCounter(*table, padded), padded, width, minimum);
            scopes.held.emplace_back(padded, t + 1);
        }
        return FormatFixed(double(t), width, 0);
    } catch (...) {
        DropScopedTableAfterFailure(*table);
        throw;
    }
}
