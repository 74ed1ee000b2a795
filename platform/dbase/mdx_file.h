#pragma once

// The production index (.MDX) of a dBASE table: its tags and their B-trees,
// byte-compatible with dBASE IV production indexes as the Borland engine
// wrote them (mdx_format.md).
//
// Notes for the table layer (changes against the first agreed interface):
//  - Errors are thrown as MdxError (platform/dbase/mdx_error.h) with a code;
//    kDamaged means "rebuild the index from the table".
//  - Open takes OpenOptions: `exclusive` promises that no other handle (in
//    this or another process) writes the file, which skips the inter-process
//    locking and change checks; `allowUnfinished` opens a file whose last
//    update never finished, so that Rebuild can repair it in place.
//  - Remove returns whether the entry was there.
//  - Cursor::SeekExact leaves the cursor on the nearest entry when the key is
//    not there, like SeekGE, and returns false.
//  - Unique tags hold one entry per key value: the lowest record number given
//    for it (as a rebuild in record order makes it). Insert of a key that is
//    there with a higher record number replaces that record number.
//  - Insert of an entry (key, record number) that is there already changes
//    nothing.
//
// Threads: one MdxFile and its cursors belong to one thread at a time.
// Processes: every change runs inside BeginUpdate/EndUpdate (Insert, Remove
// and UpdateRecord open one themselves when the caller did not). Without a
// journal the first write of an existing page marks the file "in update" on
// disk, EndUpdate writes the pages, then clears the mark and bumps the change
// counter; a process killed in between leaves the mark and Open reports
// kDamaged. With the journal (EnableJournal) a dead writer's update is
// finished by the next one (mdx_format.md). A reader that sees one
// journaled update of another handle keeps its cached pages but for those the
// update wrote (the journal record names them); otherwise it drops them. An
// update holds an exclusive open-file-description lock on the .MDX, a
// reader's cursor step a shared one, so a reader never sees half an update,
// also between two handles of one process.

#include "platform/dbase/guarded_mapping.h"
#include "platform/dbase/key_expression.h"
#include "platform/dbase/page_pool.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

struct iovec;

namespace plonix::dbase {

struct TagDefinition {
    QString name;          // up to 10 characters, stored upper case
    QString expression;
    QString forExpression; // empty: none (stored, not evaluated)
    bool unique = false;
    bool descending = false;
};

class MdxFile {
    struct PathStep {
        std::uint32_t page;
        int index;
    };
    using TreePath = std::vector<PathStep>;

public:
    class Cursor;

    struct CreateOptions {
        int blockFactor = 2;          // pages of 512 bytes a block: 1024-byte blocks
        bool replaceExisting = false;
    };
    struct OpenOptions {
        bool readOnly = false;
        bool exclusive = false;
        bool allowUnfinished = false;
    };
    // Counters for benchmarks and tests.
    struct Stats {
        std::uint64_t pageReads = 0;
        std::uint64_t pageWrites = 0;
        std::uint64_t cacheHits = 0;
        // Another handle's update seen with the cache kept but for the
        // pages that update wrote.
        std::uint64_t reloadsKeepingPages = 0;
        // Of pageReads, those copied out of the mapping of the file.
        std::uint64_t mappedPageReads = 0;
        // Of cacheHits, the nodes a seek reached by its parent's hint.
        std::uint64_t hintedSteps = 0;
        // Inner nodes a seek searched by the summary of their keys in their
        // hints, without reading the node.
        std::uint64_t summarySearches = 0;
    };

    // Creates a new production index with these tags and empty trees, written
    // to a temporary name and renamed into place, so a process killed during
    // Create leaves no file that looks valid. Fails with kExists when the file
    // exists and replaceExisting is false.
    static std::unique_ptr<MdxFile> Create(const QString &path, const QString &tableFileName,
                                           const std::vector<TagDefinition> &tags,
                                           const std::vector<KeyField> &fields);
    static std::unique_ptr<MdxFile> Create(const QString &path, const QString &tableFileName,
                                           const std::vector<TagDefinition> &tags,
                                           const std::vector<KeyField> &fields,
                                           const CreateOptions &options);
    static std::unique_ptr<MdxFile> Open(const QString &path, const std::vector<KeyField> &fields,
                                         bool readOnly);
    static std::unique_ptr<MdxFile> Open(const QString &path, const std::vector<KeyField> &fields,
                                         const OpenOptions &options);

    ~MdxFile();
    MdxFile(const MdxFile &) = delete;
    MdxFile &operator=(const MdxFile &) = delete;

    const QString &Path() const { return m_path; }
    int BlockSize() const { return m_blockBytes; }
    int TagCount() const { return int(m_tags.size()); }
    int FindTag(const QString &name) const;           // -1 when absent (capitals ignored)
    const TagDefinition &Tag(int tag) const;
    // The parsed key expression; not valid (IsValid() false) when the
    // expression of a file written elsewhere does not parse against `fields`:
    // such a tag can be read and searched with raw keys, not maintained.
    const KeyExpression &Expression(int tag) const;
    char KeyType(int tag) const;
    int KeyLength(int tag) const;

    // Key maintenance (the caller holds the table's write lock). The key must
    // be KeyLength bytes.
    void Insert(int tag, const QByteArray &key, quint32 recno);
    bool Remove(int tag, const QByteArray &key, quint32 recno);
    // Keeps every tag in line with a record change: oldRecord null for an
    // append, newRecord null for a record that leaves the index.
    void UpdateRecord(quint32 recno, const char *oldRecord, const char *newRecord, int length);

    // Builds all tags from scratch: sorts the keys and writes full leaves
    // bottom-up. nextRecord gives the records in record-number order and
    // returns false after the last. Also repairs a damaged tree.
    void Rebuild(const std::function<bool(quint32 &recno, const char *&record)> &nextRecord,
                 int recordLength);

    std::unique_ptr<Cursor> OpenCursor(int tag) const;

    // Drops cached pages when another handle changed the file since; true
    // when it did. Throws kDamaged when the other writer died mid-update.
    bool Refresh();
    void BeginUpdate();
    void EndUpdate();
    // Drops an update's unwritten changes (after an exception inside it) and
    // ends it; what was already written stays marked "in update".
    void AbandonUpdate();

    // ---- the journal of shared writers ----
    // A write of another file of the table that belongs to an index update:
    // file 1 is the .DBF, file 2 the .DBT.
    using TableWriter = std::function<void(int file, std::int64_t offset, const char *data, std::size_t length)>;
    // Journals every update (shared table handles). Pages the update adds at
    // the end of the file are written first (no header points to them yet);
    // then the pages it changes, its header and the table writes added with
    // AddTableWrite go in one write to the journal beside the index
    // (JournalPathFor), the header is marked "journaled", and the writes are
    // made. A writer killed after the mark leaves an update that the next
    // writer to take the index lock finishes from the journal (the table's
    // part through `writer`); one killed before it leaves the index as it
    // was. What can fail for want of room (the file growing) happens before
    // the mark, so a full disk refuses the update and changes nothing. On an
    // exclusive index it gives the writer for CommitTableWritesAlone only.
    void EnableJournal(TableWriter writer);
    // A table write of the current update: made after the mark and before
    // the index pages (or at once, without a journal, when the update changes
    // no index page). A write the caller makes before the update (a record
    // appended past the count, which nobody reads until the header counts
    // it) is not one: it is on file before the journal is, and a replay has
    // nothing to make again of it. `recordData` false: the bytes hold no
    // record's data (the table header's counts), and the journal record
    // keeps them once the step is on file; the others it forgets.
    void AddTableWrite(int file, std::int64_t offset, const char *data, std::size_t length, bool recordData = true);
    // The same with bytes the caller hands over.
    void AddTableWrite(int file, std::int64_t offset, std::vector<std::uint8_t> bytes);
    // The current update goes through the journal even when it changes no
    // index page: its table writes (a batch of posts) land together or not
    // at all. Ends with the update.
    void JournalThisUpdate();
    // An exclusive handle's index journals none of its own pages (a writer
    // killed in its update leaves a rebuild), but table writes that must
    // land together (a memo rewritten over its old blocks and its record)
    // go through the journal here, in a step of their own made at once,
    // while the index update stays open: the next open finishes a step its
    // writer died in. The writes are those added with AddTableWrite; the
    // writer is the one EnableJournal gave. Possible when this is true
    // (exclusive, writable, a writer given, the header this engine's).
    bool CanJournalTableWritesAlone() const;
    void CommitTableWritesAlone();
    // True once after a BeginUpdate that finished a dead writer's update:
    // the table's header may have changed under the caller.
    bool TakeRecovered();
    // Called by a reader that finds a dead writer's journaled update: it takes
    // the locks a writer takes (the table's write lock first) and runs
    // BeginUpdate/EndUpdate, which finishes it.
    void SetRecoveryHook(std::function<void()> hook);
    static QString JournalPathFor(const QString &indexPath);
    // Before an index is opened: finishes a journaled update a dead writer
    // left (the caller holds the table's write lock). True when it did.
    // Throws kDamaged when the mark is there but the journal does not fit it.
    static bool RecoverBeforeOpen(const QString &path, const TableWriter &writer);
    // For the crash tests: called at each step of a journaled commit (1 the
    // journal is written, 2 the header is marked, 3 the table writes are
    // made, 4 the index pages are written), in this process only.
    static void SetCommitStepHookForTesting(std::function<void(int step)> hook);
    // For the tests of changes met between two reads: called when a handle
    // is about to read the header another handle changed, in this process.
    static void SetReloadHookForTesting(std::function<void()> hook);

    // Whole-tree check of every tag: node counts, pointers in range, no page
    // reached twice (loops), all leaves at one depth, keys in order inside
    // and across pages, separators bounding their children, the free chain.
    bool Verify(QString *reason) const;
    // Entries of a tag (walks the leaves).
    std::uint64_t EntryCount(int tag) const;

    void SetCacheCapacity(std::size_t bytes);
    Stats GetStats() const { return m_stats; }
    // Called with the record number of every entry a cursor settles on, as
    // soon as the leaf gives it: the table asks there for the memory in
    // which it looks the record up next, so that it arrives while the rest
    // of the step runs. It may only prefetch: it changes nothing.
    using RecordHint = void (*)(void *context, std::uint32_t recno);
    void SetRecordHint(RecordHint hint, void *context) const
    {
        m_recordHint = hint;
        m_recordHintContext = context;
    }

    // Positioning inside one tag, in the tag's order (descending tags from
    // the highest key). Entries with equal keys follow in record-number
    // order. A cursor survives changes of the index: when the file changed
    // since it was placed, it places itself again by its (key, record number).
    class Cursor {
    public:
        ~Cursor();
        Cursor(const Cursor &) = delete;
        Cursor &operator=(const Cursor &) = delete;

        bool First();
        bool Last();
        bool Next();
        bool Prior();
        // The first entry whose key is at or after `key` in the tag's order;
        // for character keys `key` may be a leading part. False at the end.
        bool SeekGE(const QByteArray &key);
        // As SeekGE; true only when the entry found starts with `key`.
        bool SeekExact(const QByteArray &key);
        // The entry (key, recno) itself or, when it is gone, the one after it.
        bool SeekEntry(const QByteArray &key, quint32 recno);

        bool IsValid() const { return m_state == State::kOnEntry; }
        bool AtEnd() const { return m_state == State::kAtEnd; }
        bool AtBegin() const { return m_state == State::kAtBegin; }
        const QByteArray &Key() const { return m_key; }
        quint32 RecNo() const { return m_recno; }
        // On an entry of the index as it is now: no change of the index was
        // met since the cursor settled there, and the file shows none (a
        // seek of that entry would settle on it again).
        bool IsCurrent() const;

    private:
        friend class MdxFile;
        enum class State { kAtBegin, kOnEntry, kAtEnd };
        Cursor(const MdxFile *file, int tag);
        // `leaf`: the bytes of the path's leaf where known.
        bool Settle(bool found, const std::uint8_t *leaf = nullptr);
        // Runs a step under the reader's checks (RunRead); defined and used in mdx_cursor.cpp.
        template <typename Op>
        bool Guarded(const Op &op);
        bool FirstInner();
        bool LastInner();
        bool NextInner();
        bool PriorInner();
        bool SeekGEInner(const QByteArray &key);
        bool SeekEntryInner(const QByteArray &key, quint32 recno);

        const MdxFile *m_file;
        int m_tag;
        State m_state = State::kAtBegin;
        TreePath m_path;
        TreePath m_savedPath;  // m_path before the step (Guarded)
        QByteArray m_key;
        std::vector<char> m_savedKey;  // m_key's bytes before the step (Guarded)
        quint32 m_recno = 0;
        std::uint64_t m_generation = 0;
    };

private:
    struct TagInfo;
    struct Page;
    class ReadSection;
    class UpdateScope;

    MdxFile();
    void Load(const std::vector<KeyField> &fields, bool allowUnfinished);
    void LoadTags(const std::vector<KeyField> &fields);
    [[noreturn]] void Damaged(const QString &reason) const;
    [[noreturn]] void IoError(const QString &what) const;

    // Raw I/O and the page cache.
    void ReadAt(std::int64_t offset, void *buffer, std::size_t length) const;
    void WriteAt(std::int64_t offset, const void *buffer, std::size_t length);
    void WriteGathered(std::int64_t offset, std::vector<struct iovec> parts);
    Page &GetPage(std::uint32_t page) const;
    // The node's bytes, checked for the tag. `wholeBlock`: the caller goes on
    // to search the node, so its block is asked for at once; false where it
    // reads the count and an entry or two (a step along a path, a separator
    // fixed, a node about to be written, which is copied from front to back).
    const std::uint8_t *NodeFor(const TagInfo &tag, std::uint32_t page, bool wholeBlock = true) const;
    // NodeFor's way for a page not cached or not yet checked for the tag
    // (`state` its state byte when cached, else null).
    const std::uint8_t *LoadCheckedNode(const TagInfo &tag, std::uint32_t page, std::uint8_t *state) const;
    // The hints of a cached inner node: where its children were found, so
    // that a seek goes from node to node without a look-up in the page cache
    // (whose entries for a large index lie outside the processor's caches,
    // a miss at every level before the node's own), and a summary of its
    // keys for character tags, so that the search in the node reads the
    // hints alone and not the node's bytes: a prefix all its keys share and,
    // key by key, the 8 bytes that follow it as a big-endian integer (in the
    // tag's order). A few cache lines instead of a 1 KB block; the key
    // itself only where those 8 bytes tie with the sought key's. Hints hold
    // while m_hintEpoch stays, as the summary was made at that epoch: every
    // page that leaves the cache or changes in memory moves it on, and the
    // summary is made again from the node's bytes at its next use. They lie
    // in the page pool's memory (huge pages: no miss of the address cache):
    // the head, then the keys' integers, the children's links and their page
    // numbers (NodeHints below), 336 bytes for 1 KB blocks of 70-byte keys.
    static constexpr int kHintPrefixBytes = 32;
    struct HintHead {
        std::uint64_t owner;  // HintsHead of the tag they were made for
        std::uint64_t epoch;  // the m_hintEpoch the summary and the links were made at, 0 none
        const std::uint8_t *bytes;  // the node's own (they never move while it is cached)
        std::uint32_t count;  // the node's keys
        std::uint32_t prefixLength;  // bytes of `prefix`, shared by all its keys
        std::uint8_t prefix[kHintPrefixBytes];
    };
    static_assert(sizeof(HintHead) == 64);
    // A child's link: 0 not followed since the epoch; the child's hints with
    // the lowest bit set once it has them; else the child's bytes.
    using ChildLink = std::uintptr_t;
    static ChildLink LinkTo(const HintHead *hints) { return reinterpret_cast<std::uintptr_t>(hints) | 1; }
    static ChildLink LinkTo(const std::uint8_t *bytes) { return reinterpret_cast<std::uintptr_t>(bytes); }
    // The parts of a node's hints, for a tag of `maxKeys` keys a node.
    struct NodeHints {
        HintHead *head;
        std::uint64_t *chunks;  // maxKeys
        ChildLink *links;       // maxKeys + 1
        std::uint32_t *pages;   // maxKeys + 1
        static std::size_t Bytes(int maxKeys)
        {
            return sizeof(HintHead) + std::size_t(maxKeys) * 8 + (std::size_t(maxKeys) + 1) * (sizeof(ChildLink) + 4);
        }
        // In whole steps of the pool (512 bytes).
        static std::size_t Words(int maxKeys) { return (Bytes(maxKeys) + 511) / 512 * 512 / 8; }
        NodeHints(HintHead *h, int maxKeys)
            : head(h),
              chunks(reinterpret_cast<std::uint64_t *>(h + 1)),
              links(reinterpret_cast<ChildLink *>(chunks + maxKeys)),
              pages(reinterpret_cast<std::uint32_t *>(links + maxKeys + 1))
        {
        }
    };
    static_assert(sizeof(ChildLink) == 8);
    using HintArray = std::vector<std::uint64_t, PagePoolAllocator<std::uint64_t>>;
    mutable std::uint64_t m_hintEpoch = 1;
    mutable RecordHint m_recordHint = nullptr;
    mutable void *m_recordHintContext = nullptr;
    static constexpr std::uint32_t kSeeksBeforeHints = 256;
    mutable std::uint32_t m_seeksBeforeHints = 0;  // counts up to past kSeeksBeforeHints
    // A page reached by a hint is used again as by NodeFor (kPageUsed), but
    // marked in a bitmap: a bit a page instead of its state byte, so that
    // the marks of a large index stay in the processor's caches.
    mutable std::vector<std::uint64_t> m_usedByHint;
    void MarkUsedByHint(std::uint32_t page) const
    {
        const std::size_t word = page >> 6;
        if (word >= m_usedByHint.size())
            m_usedByHint.resize(std::max<std::size_t>(word + 1, (m_pageCount >> 6) + 1), 0);
        m_usedByHint[word] |= std::uint64_t(1) << (page & 63);
    }
    // Whether the page was used by a hint since the last look; clears the mark.
    bool TakeUsedByHint(std::uint32_t page) const
    {
        const std::size_t word = page >> 6;
        if (word >= m_usedByHint.size())
            return false;
        const std::uint64_t bit = std::uint64_t(1) << (page & 63);
        const bool used = (m_usedByHint[word] & bit) != 0;
        m_usedByHint[word] &= ~bit;
        return used;
    }
    // The hints of a cached page, made at the first ask (epoch 0: to be
    // filled by SummarizeNode).
    HintHead *HintsOf(const TagInfo &tag, std::uint32_t page) const;
    static std::uint64_t HintsHead(const TagInfo &tag);
    // Fills the hints of an inner node from its bytes (checked for the tag)
    // at the current epoch, its children's links cleared.
    void SummarizeNode(const TagInfo &tag, const std::uint8_t *node, HintHead *hints) const;
    // The lower bound of the key's first `length` bytes among the node's
    // keys, by its summary (character tags); the node's bytes are read on
    // ties only.
    int HintedLowerBound(const TagInfo &tag, const HintHead *hints, const std::uint8_t *key, int length) const;
    std::uint8_t *WritableNode(const TagInfo &tag, std::uint32_t page);
    void MarkDirty(Page &page);
    void EvictIfNeeded() const;
    void WritePage(Page &page) const;
    void DropCache() const;
    std::uint32_t AllocatePage(TagInfo &tag);
    void FreePage(TagInfo &tag, std::uint32_t page);
    void CheckPageNumber(std::uint32_t page) const;
    // The page count of a header image, checked against the file's size.
    std::uint32_t CheckedPageCount(const std::uint8_t *header) const;
    // The page numbers and the page count a tag header block holds, against
    // the file (the root is needed; the leaf pages are checked when set).
    void CheckTagPages(const QString &name, const std::uint8_t *headerBlock) const;

    // Locks and change detection.
    bool TryLock(short type) const;
    void Lock(short type) const;
    void Unlock() const;
    void AllowHeadMapping();
    void MapHeadWhenWorthIt() const;
    void ReadHead(std::uint8_t *head) const;
    bool CheckFresh() const;
    bool HeadChanged() const;
    // The page ranges [first, end) that the one update from `counter` to the
    // header image `header` wrote, from its journal record; false when the
    // record is not that update's (then the cache cannot be kept).
    bool PagesWrittenSince(std::uint32_t counter, const std::uint8_t *header,
                           std::vector<std::pair<std::uint32_t, std::uint32_t>> &written) const;
    void InvalidateJournalRecord();
    // Clears record images an older step left in the journal (once per handle).
    void ForgetOldRecordImages();
    void RunRead(const std::function<void()> &op, const std::function<void()> &restore) const;
    void ReloadAfterChange() const;
    void WriteOwnState(std::uint8_t state);
    void WriteHead(int offset, const std::uint8_t *bytes, std::size_t length);
    void EnsureMarkedInUpdate();
    void Commit();
    void RequireWritable() const;
    // Every tag's key expression fits the table's fields (or it throws).
    void RequireValidExpressions() const;

    // The B-tree.
    int Compare(const TagInfo &tag, const std::uint8_t *a, const std::uint8_t *b, int length) const;
    // The first of the node's entries lo..hi-1 whose key is not below `key`
    // (hi when none), by halving.
    int NodeLowerBound(const TagInfo &tag, const std::uint8_t *node, int lo, int hi, const std::uint8_t *key,
                       int length) const;
    int CompareEntry(const TagInfo &tag, const std::uint8_t *key, std::uint32_t recno,
                     const std::uint8_t *key2, std::uint32_t recno2) const;
    bool IsLeaf(const TagInfo &tag, const std::uint8_t *node) const;
    void CheckRootAgainstHeader(const TagInfo &tag, const std::uint8_t *root) const;
    // The path to the first entry at or after the key; returns the bytes of the leaf it ends in.
    const std::uint8_t *DescendLowerBound(const TagInfo &tag, const std::uint8_t *key, int length,
                                          TreePath &path) const;
    void DescendEdge(const TagInfo &tag, bool last, TreePath &path) const;
    void DescendFrom(const TagInfo &tag, TreePath &path, bool last) const;
    bool FindEntry(const TagInfo &tag, const std::uint8_t *key, std::uint32_t recno, TreePath &path) const;
    // Whether the last entry under this page lies before (key, recno).
    bool LastEntryBelow(const TagInfo &tag, std::uint32_t page, const std::uint8_t *key, std::uint32_t recno,
                        int depth) const;
    bool StepForward(const TagInfo &tag, TreePath &path) const;
    bool StepBack(const TagInfo &tag, TreePath &path) const;
    // Moves a path past the end of its leaf onto the next entry; false at the
    // end of the tag. `leaf`, where given, holds the bytes of the path's leaf
    // (or null) and afterwards those of the leaf it is on.
    bool Normalize(const TagInfo &tag, TreePath &path, const std::uint8_t **leaf = nullptr) const;
    void InsertAt(TagInfo &tag, TreePath &path, const std::uint8_t *key, std::uint32_t recno);
    void InsertIntoParent(TagInfo &tag, TreePath &path, int level, const std::uint8_t *leftLast,
                          std::uint32_t rightPage);
    void RemoveAt(TagInfo &tag, TreePath &path);
    void RemoveChild(TagInfo &tag, TreePath &path, int parentLevel);
    void FixSeparators(TagInfo &tag, const TreePath &path, int level, const std::uint8_t *lastKey);
    void CollapseRoot(TagInfo &tag);
    void DoInsert(int tag, const std::uint8_t *key, std::uint32_t recno);
    bool DoRemove(int tag, const std::uint8_t *key, std::uint32_t recno);
    void TouchTag(TagInfo &tag, bool structure);
    struct PendingWrite {
        std::int64_t offset;
        std::vector<std::uint8_t> bytes;
        int file;          // 0 the index, else the table's file (TableWriter)
        bool recordData = true;  // a table write the journal record forgets after the step
    };
    void WriteTagHeader(TagInfo &tag, std::vector<PendingWrite> *journal);
    void WriteJournalRecord(const std::vector<PendingWrite> &writes, std::uint32_t counter,
                            std::uint64_t &forgottenSum, bool &endLeft);
    void CommitJournaled();
    // Throws kDamaged once a step of CommitTableWritesAlone failed after its
    // mark and could not be made again.
    void RefuseAfterUnfinishedTableStep() const;
    void RevertToDisk();
    static bool ReplayJournal(int fd, const QString &path, const TableWriter &writer);
    bool VerifyTag(const TagInfo &tag, std::vector<bool> &seen, QString *reason) const;

    QString m_path;
    int m_fd = -1;
    bool m_readOnly = false;
    bool m_exclusive = false;
    int m_blockFactor = 2;
    int m_blockBytes = 1024;
    mutable std::vector<std::uint8_t> m_header;     // pages 0..3
    mutable std::vector<std::unique_ptr<TagInfo>> m_tags;
    mutable std::uint32_t m_pageCount = 0;
    mutable std::uint32_t m_firstFree = 0;
    mutable std::uint32_t m_counter = 0;

    // What posting a record reuses from post to post (cleared, never freed):
    // the keys of its old and new record, and the paths to an entry.
    std::vector<char> m_updateKeys;
    TreePath m_updatePath;
    TreePath m_updateOtherPath;

    // The page cache: the cached pages found by their number in groups of
    // 64 numbers (a table of groups, made as pages of a group are read, so
    // a fresh handle's few pages cost a few small groups), and in their
    // order of entry, least recent evicted first unless used again since.
    // A look-up reads the group table, which stays in the processor's
    // caches, and the group's entry, which holds where the bytes lie (and
    // the page's hints): a page found touches no Page record, and its bytes
    // are asked for at once. A page read once is kept
    // from its first read on (a handle that looks up the same keys again
    // reads none of their pages again), up to the capacity.
    static constexpr int kPageGroupShift = 6;
    static constexpr std::uint8_t kPageUsed = 0x80;      // used again since it entered or last got a second chance
    static constexpr std::uint8_t kPageCheckedFor = 0x7F;  // 1 + the tag whose node checks the page passed, 0 none
    struct PageGroup {
        static constexpr std::size_t kSize = std::size_t(1) << kPageGroupShift;
        struct Entry {
            const std::uint8_t *bytes = nullptr;  // null: not cached (the bytes never move while cached)
            HintHead *hints = nullptr;            // the page's hints, once made (HintsOf)
        };
        Entry entries[kSize];
        std::uint8_t state[kSize] = {};
        std::unique_ptr<Page> pages[kSize];
        int count = 0;
    };
    mutable std::vector<std::unique_ptr<PageGroup>> m_pageGroups;
    mutable std::size_t m_cachedPages = 0;
    mutable Page *m_newest = nullptr;
    mutable Page *m_oldest = nullptr;
    // The group entry of a cached page: its bytes, else null.
    const std::uint8_t *CachedBytes(std::uint32_t number, std::uint8_t *&state, bool prefetch = true) const
    {
        const std::size_t group = number >> kPageGroupShift;
        if (group >= m_pageGroups.size())
            return nullptr;
        PageGroup *g = m_pageGroups[group].get();
        if (!g)
            return nullptr;
        const std::size_t at = number & (PageGroup::kSize - 1);
        const std::uint8_t *bytes = g->entries[at].bytes;
        if (bytes) {
            if (prefetch)
                PrefetchBlock(bytes);
            state = &g->state[at];
        }
        return bytes;
    }
    // What follows a node's look-up reads a few keys spread over its block,
    // each a cache miss of its own in a large cache: asked for at once, they
    // arrive together.
    void PrefetchBlock(const std::uint8_t *bytes) const
    {
        // Blocks are whole pages of 512 bytes: eight lines a page, unrolled.
        for (std::size_t offset = 0; offset < std::size_t(m_blockBytes); offset += 512) {
            for (std::size_t line = 0; line < 512; line += 64)
                __builtin_prefetch(bytes + offset + line);
        }
    }
    // The group entry of a cached page.
    PageGroup::Entry &CachedEntry(std::uint32_t number) const
    {
        return m_pageGroups[number >> kPageGroupShift]->entries[number & (PageGroup::kSize - 1)];
    }
    Page *CachedPage(std::uint32_t number) const
    {
        const std::size_t group = number >> kPageGroupShift;
        if (group >= m_pageGroups.size() || !m_pageGroups[group])
            return nullptr;
        return m_pageGroups[group]->pages[number & (PageGroup::kSize - 1)].get();
    }
    // The state byte of a cached page.
    std::uint8_t &PageState(std::uint32_t number) const
    {
        return m_pageGroups[number >> kPageGroupShift]->state[number & (PageGroup::kSize - 1)];
    }
    Page &AddPage(std::unique_ptr<Page> page) const;
    void ForgetPage(std::uint32_t number) const;
    void UseAsNewest(Page &page) const;
    void Unlink(Page &page) const;
    std::size_t m_cacheCapacityPages = 65536;
    mutable std::size_t m_dirtyCount = 0;
    mutable std::vector<std::uint32_t> m_dirtyPages;
    mutable Stats m_stats;
    mutable std::uint64_t m_generation = 1;

    int m_updateDepth = 0;
    bool m_markedInUpdate = false;
    bool m_headerChanged = false;
    mutable int m_readDepth = 0;
    TableWriter m_tableWriter;
    bool m_journal = false;
    int m_journalFd = -1;
    bool m_journalChecked = false;  // ForgetOldRecordImages ran, or a step of ours rewrote the journal
    mutable int m_journalReadFd = -1;  // a reader's view of another writer's journal
    std::vector<PendingWrite> m_tableWrites;
    std::vector<std::uint8_t> m_journalBuffer;  // the journal record of the last step (CommitJournaled)
    bool m_journalThisUpdate = false;
    bool m_tableStepLeftOpen = false;  // CommitTableWritesAlone failed after its mark, for good
    mutable bool m_recovered = false;
    std::function<void()> m_recoveryHook;
    mutable bool m_inRecoveryHook = false;

    std::vector<std::uint8_t> m_scratch;

    // Bytes 0..63 (the dBASE header with this engine's change counter and
    // state) are what a reader compares before and after every step. On a
    // local file system a shared handle that has read them a hundred times
    // or so reads them from a mapping of the first page instead of a pread
    // per step.
    static constexpr int kHeadCompareBytes = 64;
    static constexpr std::size_t kHeadMapBytes = 4096;
    mutable GuardedMapping m_headMap;
    mutable bool m_headMapAllowed = false;
    mutable std::uint32_t m_headReads = 0;
    // The index's pages, mapped once the handle has read enough of them
    // (kPageReadsBeforeMapping): the page cache copies a page from here
    // instead of a pread. Local file systems only, as the header's mapping.
    mutable GuardedMapping m_pageMap;
    mutable bool m_pageMapAllowed = false;
    mutable std::uint32_t m_pageFileReads = 0;
    mutable std::vector<std::uint8_t> m_regionReads;  // per 64 KB of the file: preads there
    mutable std::size_t m_pageMapBytes = 0;  // of m_pageMap, what lay inside the file when last looked
    // Copies a block out of m_pageMap; false when the mapping does not serve it.
    bool ReadMappedPage(std::uint32_t number, std::uint8_t *buffer, std::size_t length) const;
};

}  // namespace plonix::dbase
