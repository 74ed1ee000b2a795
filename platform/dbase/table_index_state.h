#pragma once

// The index state of an open DbfTable and its open batch of posts, for the
// engine's own files (table.cpp, table_index.cpp, table_batch.cpp).

#include "platform/dbase/mdx_file.h"
#include "platform/dbase/table.h"
#include "platform/dbase/table_batch.h"

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace plonix::dbase {

struct DbfTable::IndexState {
    std::unique_ptr<MdxFile> mdx;
    std::unique_ptr<MdxFile::Cursor> cursor;
    // The cursor is still to be placed on the current record
    // (IndexPositionLater).
    bool cursorPending = false;
    bool inUpdate = false;

    struct Batch {
        std::shared_ptr<DbfBatch::Link> link;
        // The write lock is held and the index update open (from the first post).
        bool begun = false;
        // This handle's number for the batch, given when it begins.
        uint64_t serial = 0;
        // The table as the others see it until the commit.
        uint32_t countBefore = 0;
        uint32_t counterBefore = 0;
        unsigned char headerBefore[format::kHeaderSize] = {};
        bool dateWrittenBefore = false;
        // The records the batch wrote, as it left them. All of them reach the
        // file with the commit: those past countBefore (nobody reads them yet)
        // in one write before its journal, the others through the journal.
        std::map<uint32_t, std::vector<char>> records;
        // The last commit's records (`committed`, which the batch's first
        // post makes stale), whose entries take this batch's records: of the
        // table's record length, they need no allocation.
        std::map<uint32_t, std::vector<char>> spare;
        // Records of the file read during the batch (by pread), up to a
        // limit: while the batch holds the write lock no other writer changes
        // them, so a record looked at again (the first one in index order at
        // every look for a free record) is not read again.
        std::unordered_map<uint32_t, std::vector<char>> read;
        // Memo blocks that records of the batch no longer point to.
        MemoExtents freed;
        // Record locks held to the batch's end.
        std::set<uint32_t> locks;
    };
    std::unique_ptr<Batch> batch;
    // The serial the last batch of this handle that began was given.
    uint64_t batchSerials = 0;

    // The records the last committed batch wrote, as it left them, for as
    // long as the table is as that commit left it (the handle's change
    // counter is the one of the commit, and no change of another handle was
    // met since): the newest records, which the next look often finds (the
    // last entry in index order), are read without a read of the file.
    std::map<uint32_t, std::vector<char>> committed;
    uint32_t committedCounter = 0;
    // The records a commit writes past the others' count, in one buffer
    // that the next commit uses again.
    std::vector<char> tailBuffer;
    const char *CommittedRecord(uint32_t recno, uint32_t counter) const
    {
        if (committed.empty() || counter != committedCounter)
            return nullptr;
        const auto it = committed.find(recno);
        return it == committed.end() ? nullptr : it->second.data();
    }

    // The batch's own bytes of a record, or null.
    const char *BatchRecord(uint32_t recno) const
    {
        if (!batch || batch->records.empty())
            return nullptr;
        const auto it = batch->records.find(recno);
        return it == batch->records.end() ? nullptr : it->second.data();
    }
    // A record of the file as the begun batch read it before, or null.
    const char *BatchReadRecord(uint32_t recno) const
    {
        if (!batch || !batch->begun || batch->read.empty())
            return nullptr;
        const auto it = batch->read.find(recno);
        return it == batch->read.end() ? nullptr : it->second.data();
    }
    // Keeps a record just read from the file for the rest of a begun batch.
    void KeepBatchRead(uint32_t recno, const char *record, int length)
    {
        constexpr std::size_t kMaxKeptReads = 1024;
        if (batch && batch->begun && batch->read.size() < kMaxKeptReads)
            batch->read.emplace(recno, std::vector<char>(record, record + length));
    }
    bool InBegunBatch() const { return batch && batch->begun; }

    // table_batch.cpp
    // A request of DbfBatch for this handle (made through Flush); true when
    // there was one.
    static bool TakeBatchRequest(DbfTable &table);
    static void BeginBatch(DbfTable &table, const std::shared_ptr<DbfBatch::Link> &link);
    static void PostInBatch(DbfTable &table, bool insert);
    static void CommitBatch(DbfTable &table);
    // Drops the batch's posts; the handle is as before the batch. With
    // `keepScope` the batch stays (failed) until its scope ends.
    static void AbandonBatch(DbfTable &table, bool keepScope) noexcept;
};

}  // namespace plonix::dbase
