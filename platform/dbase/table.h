#pragma once

// DbfTable: one open dBASE table (.DBF with its .DBT memo file and .MDX
// production index), with a cursor in the manner of a dataset: navigation in
// record order or in the order of an index tag, exact and nearest key seeks,
// field access by position (0-based here; the table layer adds one) and by
// name, edit / append / post / cancel, the dBASE deleted flag, pack, and
// record locks between handles, processes and workstations.
//
// Files: reads dBASE III, IV, 5 and 7 tables with and without memo; creates
// dBASE level 5 tables (version byte 0x03, or 0x8B with a dBASE IV-style .DBT),
// the level that has blob ("B") columns with 10-character field names and the
// 32-byte header of dBASE IV.
//
// Sharing: a shared handle sees what other handles (also in other processes)
// wrote: each of their posts increments a change counter in the header, and
// this handle drops its record cache and re-reads the record count when the
// counter moved; the check runs at every positioning call (First, Last, GoTo,
// seeks, Refresh, Edit) and at most every 100 ms while stepping. An exclusive
// handle is the only one, so it skips these checks and batches its header and
// index writes (Flush or closing writes them).
//
// Crash safety: a shared post with an index is one journaled step of the
// index (record, header, memo blocks rewritten in place and index pages), so
// a workstation killed at any point leaves a post that never happened or one
// that the next writer finishes, and the others post on; what makes a file
// grow is written before the step, so a full disk refuses the post and
// changes nothing. An exclusive handle writes records at once, the count every
// 1,024 posts and its index at Flush or Close; killed in between, the next
// open counts the whole records past the count again and rebuilds the index
// from the records (Recovery() says what it did). Its edit of a memo that
// fits the memo's blocks (with the blocks of zeros it gave up after them) is
// a journaled step of its own, memo and record, which the next open finishes.
// Outside a journaled step a memo is never rewritten in place: it goes to new
// blocks before the record points to it, so record and memo change together.
// The blocks of a replaced or removed memo are blanked once the record no
// longer points to them.
// dbase_format.md and mdx_format.md give the details.
//
// Not thread-safe: one thread uses a handle. Handles cannot be copied.

#include "platform/dbase/dbase_error.h"
#include "platform/dbase/dbf_format.h"
#include "platform/dbase/dbf_io.h"
#include "platform/dbase/guarded_mapping.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace plonix::dbase {

class MemoFile;

// A column to create. Types created: 'C' (length 1..254), 'N' and 'F'
// (length 1..20; length 0 gives the default floating width), 'D', 'L',
// 'M' and 'B' (memo and blob; the length given is ignored).
struct FieldDefinition {
    QString name;  // 1..10 characters A-Z, 0-9, _ starting with a letter; stored upper case
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

// An index tag of the production index.
struct IndexDefinition {
    QString name;           // up to 10 characters, stored upper case
    QString expression;     // field names joined by "+", UPPER( ), as the key expression allows
    QString forExpression;  // stored, not evaluated
    bool unique = false;
    bool descending = false;
};

struct TableDefinition {
    std::vector<FieldDefinition> fields;
    std::vector<IndexDefinition> indexes;
    uint8_t languageDriver = format::kLanguageDriverWEuropeAnsi;
};

// A column of an open table.
struct FieldInfo {
    QString name;  // upper case as stored
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int offset = 0;  // inside the record; byte 0 is the deletion flag
};

// How a dataset of the database engine would present the column, for the
// table layer's renderings: numeric columns without decimals are small
// integers up to 4 digits and integers up to 9, floating point otherwise.
enum class FieldKind { String, SmallInt, Integer, Float, Date, Boolean, Memo, Blob, Other };

enum class OpenMode {
    Shared,     // read and write, others may open it too
    Exclusive,  // read and write, refused while anyone else has it open
    ReadOnly,   // shared, never writes
};

enum class CursorState { Browse, Edit, Insert };

// What an open put right that a writer killed before it finished had left.
struct OpenRecovery {
    // Whole records past the header's count, counted again.
    uint32_t recordsCounted = 0;
    // An exclusive writer's index update that never ended (the header's
    // transaction byte was set): the index was rebuilt from the records.
    bool indexRebuilt = false;
};

class DbfTable {
public:
    // Opens a table. `path` is the .DBF file (its name is matched without
    // regard to case when the exact spelling does not exist). Errors:
    // FileNotFound (table or memo file missing), TableInUse (exclusive open
    // refused, or the table is held exclusively elsewhere), TableDamaged,
    // MemoDamaged, IndexMissing (the header marks a production index whose
    // .MDX is gone), IndexDamaged, NotSupported. With `withoutIndex` the
    // production index is not opened (to repair or recreate it).
    static std::unique_ptr<DbfTable> Open(const QString &path, OpenMode mode = OpenMode::Shared,
                                          bool withoutIndex = false);
    // Opens a damaged table to save what it holds: read-only, without its
    // production index, and a header that counts more records than the file
    // holds (a file cut short) gives the whole records there are instead of
    // TableDamaged; HeaderRecordCount() keeps what the header said. Nothing
    // is ever written through the handle.
    static std::unique_ptr<DbfTable> OpenToSalvage(const QString &path);

    // Creates a table (and its .DBT and .MDX when it has memo columns or
    // indexes). Refused with AlreadyExists unless `replace`; with `replace` an
    // existing table and its companions are replaced (the caller makes sure
    // nobody has it open). A new file never appears half-written.
    static void Create(const QString &path, const TableDefinition &definition, bool replace = false);
    static bool Exists(const QString &path);
    // Deletes the .DBF, .DBT and .MDX files of a table that nobody has open.
    static void Remove(const QString &path);
    // Writes 0 into the production-index flag (header byte 28), for a table
    // whose .MDX is lost.
    static void ClearProductionIndexFlag(const QString &path);
    // The .DBT and .MDX beside a .DBF path, in the case of its extension.
    static QString MemoPathFor(const QString &path);
    static QString IndexPathFor(const QString &path);
    // Called by an exclusive handle's flush after the record count went to
    // the file and before the index update ends (tests kill the process
    // there).
    static void SetFlushStepHookForTesting(std::function<void()> hook);
    // Called before each write of the .DBF (file 1) or the .DBT (file 2)
    // that an index update makes for a post, journaled or not, and by a
    // replay of the journal (tests kill the process between two of them).
    static void SetTableWriteHookForTesting(std::function<void(int file, int64_t offset)> hook);

    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // ---- the file ----
    const QString &Path() const { return m_path; }
    OpenMode Mode() const { return m_mode; }
    bool IsExclusive() const { return m_mode == OpenMode::Exclusive; }
    uint8_t Version() const { return m_version; }
    int Level() const;  // 3 (dBASE III), 4 (dBASE IV / 5 with memo), 7
    uint8_t LanguageDriver() const { return m_languageDriver; }
    QString LanguageDriverName() const;  // "DBWINWE0", "DBWINUS0", ... or empty
    bool HasProductionIndex() const { return m_productionIndex; }
    QDate LastUpdate() const;
    // Writes the header and index changes an exclusive handle batches.
    void Flush();
    // Flushes before the handle goes, with the error when that fails (the
    // destructor flushes too, but can only log a failure).
    void Close();
    // Re-reads what other handles changed, now.
    void Refresh();
    // What this handle's open repaired after a killed writer (for the log).
    const OpenRecovery &Recovery() const { return m_recovery; }
    // Capacity of the record cache (default 8 MiB); 0 reads every record from the file.
    // The cache serves where records are not read through a mapping (network
    // file systems, or after DisableMappedReads).
    void SetCacheSize(int64_t bytes);
    void DisableMappedReads();

    // ---- fields (0-based numbers) ----
    int FieldCount() const { return int(m_fields.size()); }
    const FieldInfo &Field(int field) const
    {
        CheckField(field);
        return m_fields[size_t(field)];
    }
    int FieldIndex(const QString &name) const;  // -1 when absent; capitals ignored
    FieldKind Kind(int field) const
    {
        CheckField(field);
        return m_kinds[size_t(field)];
    }
    int RecordLength() const { return m_recordLength; }

    // ---- position ----
    // Records in the file, deleted ones included (the header's count).
    uint32_t RecordCount() const { return m_count; }
    // The record count the header gave at open (more than RecordCount() for
    // a table opened to salvage from a file cut short).
    uint32_t HeaderRecordCount() const { return m_headerCount; }
    // True when no record is visible (every one deleted, or none at all).
    bool IsEmpty();
    uint32_t RecNo() const { return m_recno; }  // 0 when there is no current record
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    void First();
    void Last();
    bool Next();
    bool Prior();
    // Positions on a record by number (also a deleted one); false, and no
    // move, when there is no such record.
    bool GoTo(uint32_t recno);
    // Deleted records are skipped by First/Last/Next/Prior and seeks unless shown.
    void SetShowDeleted(bool show) { m_showDeleted = show; }
    bool ShowDeleted() const { return m_showDeleted; }
    // While a batch of this handle (table_batch.h) holds the table's write
    // lock, from its first post to its end, a number of this handle's for
    // that batch; otherwise 0. As long as it stays the same no other writer
    // changes the table, and ChangeCounter tells the handle's own posts.
    uint64_t LockedBatchSerial() const;
    // The table's change counter as this handle knows it: every post of the
    // handle moves it, and so does a change of another that it meets.
    uint32_t ChangeCounter() const { return m_changeCounter; }

    // ---- indexes ----
    int IndexCount() const;
    IndexDefinition Index(int tag) const;
    // The name and the key expression of a tag, without a copy of its definition.
    const QString &IndexName(int tag) const;
    const QString &IndexExpression(int tag) const;
    int FindIndex(const QString &name) const;  // -1 when absent; capitals ignored
    // -1 selects record-number order. IndexNotFound for a bad number or name.
    // The cursor stays on its record.
    void SelectIndex(int tag);
    void SelectIndex(const QString &name);
    int SelectedIndex() const { return m_tag; }
    // The key of the current record in the selected index.
    QByteArray CurrentKey() const;
    // Key bytes for a search text (its leading part may be given).
    QByteArray KeyFromText(const QString &text) const;
    // Both seeks stand on the first visible record whose key is equal to or
    // greater than the search key (at the end when there is none).
    // SeekExact answers whether that key begins with the search key,
    // SeekNearest whether there is such a record. InvalidState without index.
    bool SeekExact(const QString &text);
    bool SeekNearest(const QString &text);
    bool SeekKeyExact(const QByteArray &key);
    bool SeekKeyNearest(const QByteArray &key);
    // Index maintenance; exclusive handle only.
    void AddIndex(const IndexDefinition &definition);
    void DeleteIndex(const QString &name);
    void DeleteAllIndexes();
    // Rebuilds every tag from the records.
    void Reindex();
    // Replaces the production index by one with these tags, built from the
    // records (also when the old .MDX is damaged or missing).
    void RecreateIndexes(const std::vector<IndexDefinition> &definitions);
    // Checks the whole index; false with a reason when it is damaged.
    bool VerifyIndex(QString *reason) const;

    // ---- reading the current record (or the edit buffer) ----
    const char *RecordBuffer() const;
    bool IsDeleted() const;
    QByteArray RawField(int field) const;
    // Character: the text without trailing blanks; numeric: the trimmed
    // digits; date: "yyyyMMdd" or empty; logical: "T", "F" or empty; memo: its text.
    QString GetString(int field) const;
    double GetDouble(int field, bool *isNull = nullptr) const;
    bool IsNull(int field) const;  // blank numeric, date or logical; no memo
    QDate GetDate(int field) const;
    bool GetBool(int field) const;
    QByteArray GetMemo(int field) const;  // memo or blob bytes
    QString GetMemoText(int field) const;
    QString GetString(const QString &name) const { return GetString(RequireField(name)); }
    double GetDouble(const QString &name, bool *isNull = nullptr) const { return GetDouble(RequireField(name), isNull); }
    QByteArray GetMemo(const QString &name) const { return GetMemo(RequireField(name)); }

    // ---- writing ----
    CursorState State() const { return m_state; }
    // Puts the current record in edit state, taking its record lock;
    // RecordLocked at once when another handle holds it.
    void Edit();
    // A blank new record; it gets its number when posted.
    void Append();
    void Post();
    void Cancel();
    // Field writes need edit or insert state. Character text is cut or
    // padded to the field; numbers that do not fit give InvalidValue.
    void SetString(int field, const QString &text);
    void SetDouble(int field, double value);
    void SetNull(int field);
    void SetDate(int field, const QDate &date);
    void SetBool(int field, bool value);
    void SetMemo(int field, const QByteArray &data);  // empty data: no memo
    void SetMemoText(int field, const QString &text);
    void SetRawField(int field, const QByteArray &bytes);
    void SetString(const QString &name, const QString &text) { SetString(RequireField(name), text); }
    void SetDouble(const QString &name, double value) { SetDouble(RequireField(name), value); }
    // The dBASE deleted flag of the current record (posted at once); the
    // cursor moves on only at the next navigation.
    void Delete();
    void Recall();
    // Exclusive only: removes the records flagged deleted (memo blocks stay,
    // unused) and rebuilds the index; record numbers change.
    void Pack();
    // Exclusive only: removes every record and memo.
    void EmptyTable();

    // ---- record locks (besides the one Edit takes) ----
    bool TryLockRecord(uint32_t recno);
    void UnlockRecord(uint32_t recno);
    // True when another handle holds the lock of that record.
    bool IsRecordLockedElsewhere(uint32_t recno) const;

private:
    struct IndexState;
    struct CacheSlot {
        int64_t block = -1;
        uint32_t records = 0;
        std::vector<char> data;
    };

    DbfTable();
    static std::unique_ptr<DbfTable> OpenTable(const QString &path, OpenMode mode, bool withoutIndex, bool salvage);
    int RequireField(const QString &name) const;
    // Every field access checks its number: inline, the failure apart.
    void CheckField(int field) const
    {
        if (field < 0 || field >= int(m_fields.size()))
            FailNoField(field);
    }
    [[noreturn]] void FailNoField(int field) const;
    [[noreturn]] void Fail(ErrorCode code, const QString &reason) const;

    // header and structure
    void ParseHeader(const QByteArray &bytes, int64_t fileSize);
    void ReadHeaderImage(unsigned char *out) const;
    void WriteHeader();
    void RecoverUncountedRecords();
    void CheckForChanges(bool force);
    void InvalidateCache();
    void MakeCacheSlots();
    void OpenMemo();
    void MapHeader();
    // The header as it is in the file now, through the header mapping when
    // there is one (made after kHeaderReadsBeforeMapping reads).
    void ReadSharedHeader(unsigned char *out);
    void UnmapHeader();
    void MapRecords(int64_t needed);
    // The handle wrote the file up to `end`: the mapping serves records up
    // to there without asking the file's size again.
    void FileReaches(int64_t end);
    void UnmapRecords();
    // Whether [begin, end), record `recno`, is read through the record
    // mapping (see m_mapRegions); counts the read. `sameUse`: the record is
    // read again for the edit of what was just read (counted once).
    bool MappedRangeWarm(int64_t begin, int64_t end, uint32_t recno, bool sameUse);
    // Throws TableDamaged when a read through a mapping met a part of the
    // file that another program cut off (the mapping is given up).
    void CheckMappedRead();
    void CheckRecordRead(uint32_t recno, const char *record);

    // records
    const char *FetchRecord(uint32_t recno, bool sameUse = false);
    void LoadCurrent(uint32_t recno);
    void ReadRecordFresh(uint32_t recno, char *out);
    void WriteRecordAt(uint32_t recno, const char *record, bool append);
    void UpdateCachedRecord(uint32_t recno, const char *record);
    bool RecordVisible() const;
    void RequireEditing() const;
    char *EditField(int field);
    void ReleaseEditLock();
    void RewriteFile(bool keepRecords);

    // movement in the current order (record order or the selected tag)
    bool RawFirst();
    bool RawLast();
    bool RawNext();
    bool RawPrior();
    void SetNoRecord();

    // index (table_index.cpp)
    void OpenIndex();
    // Rebuilds the index an exclusive writer left unfinished; the caller holds
    // the write lock and found the transaction byte set.
    void RebuildUnfinishedIndex(const QString &indexPath);
    void CloseIndex();
    void IndexBeginWrite();
    void IndexEndWrite();
    void IndexAbandonWrite();
    void PostShared(bool insert);
    bool FinishDeadPostAsReader(const QString &indexPath);
    // Offset and length of memo blocks in the .DBT.
    using MemoExtents = std::vector<std::pair<int64_t, int64_t>>;
    // Writes the memos of the edit buffer and puts their block numbers in
    // it. With `inPlace` (a journaled post), rewrites into a memo's own
    // blocks are handed back to be written in the post's step; without it
    // every memo goes to new blocks. The old blocks the record will no
    // longer point to are added to `freed`, for BlankFreedMemos once the
    // record is written.
    void WritePendingMemos(std::vector<std::pair<int64_t, QByteArray>> *inPlace, MemoExtents &freed);
    void BlankFreedMemos(const MemoExtents &freed);
    // An exclusive handle: whether its index can journal a memo rewritten in
    // place with its record, and that step (table_index.cpp).
    bool CanJournalMemosAlone() const;
    void WriteRecordWithMemosAlone(uint32_t recno, const std::vector<std::pair<int64_t, QByteArray>> &memos);
    // The memo of a record that another handle changed since this one read it.
    QByteArray MemoOfRecordNow(int field) const;
    void ReloadHeaderFields();
    void FillHeaderImage();
    // Header bytes through the writable header mapping of a shared handle
    // when there is one, else with pwrite.
    void WriteHeaderBytes(int64_t offset, const void *data, int64_t length);
    void IndexRecordChanged(uint32_t recno, const char *oldRecord, const char *newRecord);
    void IndexRebuild();
    void IndexPositionOn(uint32_t recno);
    // The cursor goes onto the current record when it is next moved from it
    // (Next, Prior); a seek or a move to an end places it anyway.
    void IndexPositionLater();
    void IndexPositionPending();
    // One step of the tag cursor, checked against the record count.
    bool IndexMove(const std::function<bool()> &move, uint32_t &recno);
    bool IndexFirst(uint32_t &recno);
    bool IndexLast(uint32_t &recno);
    bool IndexNext(uint32_t &recno);
    bool IndexPrior(uint32_t &recno);
    bool IndexSeek(const QByteArray &key, uint32_t &recno);
    QByteArray IndexKeyOf(const char *record) const;
    // The same in a buffer of the handle (valid to its next call), without
    // allocating: for a look-up of the key.
    QByteArray IndexKeyView(const char *record) const;
    void IndexRefresh();
    void WriteIndexFile(const std::vector<IndexDefinition> &definitions);
    std::vector<IndexDefinition> IndexDefinitions() const;

    QString m_path;
    OpenMode m_mode = OpenMode::Shared;
    FileHandle m_file;
    std::unique_ptr<MemoFile> m_memo;

    // header image
    unsigned char m_header[format::kHeaderSize] = {};
    uint8_t m_version = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    uint32_t m_count = 0;
    uint32_t m_headerCount = 0;
    bool m_salvage = false;
    uint32_t m_changeCounter = 0;
    uint8_t m_languageDriver = 0;
    bool m_productionIndex = false;
    bool m_dateWritten = false;
    uint32_t m_unwrittenPosts = 0;  // exclusive: posts since the header was written
    // The first page of the .DBF mapped, so that the change check of a
    // shared handle costs no system call (local file systems only, and once
    // the handle has checked often enough; until then, and on a network
    // file system, the header is read).
    GuardedMapping m_headerMap;
    bool m_headerMapAllowed = false;
    uint32_t m_headerReads = 0;
    // Records are read through a read-only mapping of the file on local file
    // systems (no system call per record) where they are read more than once
    // (m_mapRegions), with pread where not; the block cache below serves
    // network file systems. Our own handles never shrink a file under a
    // mapping (pack and empty need an exclusive handle and replace the file
    // by a rename); a file cut short by another program reads as zeros and
    // is reported (GuardedMapping).
    bool m_mapAllowed = false;
    GuardedMapping m_map;
    int64_t m_mapLength = 0;    // bytes known to lie inside the file
    // Per 64 KiB of the mapping: how often it was read with pread, or 255
    // once it is read through the mapping: from its second read when the
    // handle steps through the records there, from its twelfth when records
    // are looked up one by one, so that a handle pays a page fault only where
    // it comes back. A new mapping (the file grew) keeps the counts.
    std::vector<uint8_t> m_mapRegions;
    // Per 4 KiB, for records looked up one by one in regions not yet read
    // through the mapping: which record was read there last (the low byte
    // of its number) and how often in a row (up to 4, from which on the
    // mapping serves it).
    std::vector<uint16_t> m_mapPages;
    uint32_t m_lastFetched = 0;  // the record read last, for telling steps from lookups
    std::vector<char> m_fetched;  // a record read with pread instead
    // Records read with pread (looked up one by one), kept as they were read
    // while the table's header shows no change since: a handle that looks
    // up the same records again reads none of them from the file again
    // (from its second look on, not from its fourth through the mapping),
    // and finds them in a few megabytes instead of all over the mapping.
    // Up to the record cache's size (the next record past it starts them
    // over); any write of the handle and any change seen drops them.
    struct KeptRecords {
        struct Entry {
            uint32_t recno = 0;
            uint32_t slot = 0;
            uint32_t generation = 0;  // another than `generation`: a free entry
        };
        std::vector<Entry> index;  // open addressing by record number, a power of two, at most half full
        std::vector<char> bytes;   // the records, slot by slot
        uint32_t used = 0;
        uint32_t generation = 1;
        uint32_t counter = 0;  // the change counter they belong to
    };
    KeptRecords m_kept;
    // The entry of the kept records where a look for `recno` starts.
    static size_t KeptHome(uint32_t recno, size_t mask) { return size_t(uint32_t(recno * 0x9E3779B1u)) & mask; }
    // The index's record hint: looks the record up among those kept, as
    // KeptRecord will a moment later, and asks for its bytes from memory,
    // so that the entry and the bytes arrive while the seek's step ends.
    static void PrefetchKept(void *table, uint32_t recno);
    const char *KeptRecord(uint32_t recno);
    void KeepRecord(uint32_t recno, const char *record);
    void DropKeptRecords();

    std::vector<FieldInfo> m_fields;
    std::vector<FieldKind> m_kinds;  // Kind() of each field, from the header
    QHash<QString, int> m_fieldByName;

    // record cache: blocks of m_blockRecords records, direct-mapped
    uint32_t m_blockRecords = 1;
    int64_t m_cacheBytes = 0;
    std::vector<CacheSlot> m_slots;
    int64_t m_lastBlock = -1;
    std::chrono::steady_clock::time_point m_lastCheck;
    uint32_t m_stepsSinceCheck = 0;

    // cursor
    uint32_t m_recno = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_showDeleted = false;
    std::vector<char> m_current;

    // editing
    CursorState m_state = CursorState::Browse;
    std::vector<char> m_edit;
    std::vector<char> m_before;
    uint32_t m_editRecno = 0;
    bool m_editLockTaken = false;
    std::map<int, QByteArray> m_pendingMemos;
    std::set<uint32_t> m_lockedRecords;

    // index
    std::unique_ptr<IndexState> m_index;
    int m_tag = -1;
    mutable std::vector<char> m_keyScratch;  // IndexKeyView
    // True while a post of this handle holds the table's write lock.
    bool m_inSharedPost = false;

    OpenRecovery m_recovery;
};

// The language driver byte of a driver name ("DBWINWE0" gives 0x58,
// "DBWINUS0" 0x57); 0 for an unknown name.
uint8_t LanguageDriverByte(const QString &name);
// The driver name of a header byte; empty for an unknown byte.
QString LanguageDriverName(uint8_t driver);

// The engine's file-handle check: at least `required` descriptors may be
// open (the RLIMIT_NOFILE soft limit, raised towards the hard limit when
// lower). Gives the limit in force afterwards through `limit`.
bool CheckFileHandleLimit(int required, int *limit = nullptr);

}  // namespace plonix::dbase
