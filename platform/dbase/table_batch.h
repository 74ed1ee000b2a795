#pragma once

// DbfBatch: the posts of one shared table handle, from the scope's start to
// its Commit, as one journaled step of the table and its index.
//
// While the batch is open the handle keeps the table's write lock and its
// index update (taken at the first post inside the batch). Every post adds
// its record, its memo blocks and its index pages to that update; Commit
// writes one journal record for them all. Other handles, of this process
// or another, see the table as it was before the batch until the commit, and
// all of it afterwards; their posts wait for the commit. A writer killed in
// the batch leaves nothing of it (before the journal's mark) or all of it
// (the next writer finishes it). The handle itself reads what the batch
// wrote: its records, their memos and their keys in every tag; after the
// commit it reads those records from memory until the table changes (a post
// of its own, or one of another handle that it meets).
//
// A post that fails inside the batch abandons the whole batch: the handle is
// as it was before the batch, and later posts and Commit throw InvalidState
// until the scope ends. Destroyed without Commit, or with Abandon, the batch
// is dropped the same way. Record locks taken for the batch's changes (the
// lock of Edit, and UnlockRecord of a record the batch changed) are held to
// its end, so that no other workstation edits a record from its state before
// the batch. Memos go to new blocks; the blocks they leave are blanked after
// the commit.
//
// A handle that is exclusive, read-only or without index does not batch: the
// scope is then not open and its posts go as they always do. One batch per
// handle at a time; the table must not be closed while it is open (the
// handle's end abandons it). Another handle of the same thread that waits for
// the table's write lock (a post, an open) fails with InvalidState instead of
// waiting for ever. Keep a batch short: others wait for it.

#include <memory>

namespace plonix::dbase {

class DbfTable;

class DbfBatch {
public:
    explicit DbfBatch(DbfTable &table);
    ~DbfBatch();
    DbfBatch(const DbfBatch &) = delete;
    DbfBatch &operator=(const DbfBatch &) = delete;

    // True while the batch takes the handle's posts.
    bool IsOpen() const;
    // Commits the posts made since the start. Throws what the commit met
    // (the batch is then abandoned, and a journal written whole is finished
    // by the next writer), or InvalidState when a post had abandoned it.
    void Commit();
    // Drops the batch's posts; never throws.
    void Abandon() noexcept;

    // What the handle and the scope share (the handle may go first).
    struct Link {
        DbfTable *table = nullptr;
        bool open = false;
        bool failed = false;
    };

private:
    std::shared_ptr<Link> m_link;
};

}  // namespace plonix::dbase
