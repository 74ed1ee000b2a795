// The production index of a DbfTable: opening the .MDX, navigation and seeks
// in tag order, key maintenance on post, and the rebuilds.
//
// The index is kept crash safe together with the table: before the first
// index change of a post (or of an exclusive batch) the table header's
// incomplete-transaction byte is set, and it is cleared only after the index
// update has ended; a table found with the byte set (under the write lock, so
// a living writer is never taken for a dead one) reports its index damaged.

#include "platform/dbase/table.h"

#include "platform/dbase/lock.h"
#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_file.h"
#include "platform/dbase/memo_file.h"
#include "platform/dbase/table_index_state.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace plonix::dbase {

namespace f = format;

// Here, where IndexState is complete.
DbfTable::DbfTable() : m_lastCheck(std::chrono::steady_clock::now())
{
}

DbfTable::~DbfTable()
{
    if (m_index && m_index->batch) {
        const std::shared_ptr<DbfBatch::Link> link = m_index->batch->link;
        IndexState::AbandonBatch(*this, false);
        link->table = nullptr;
    }
    try {
        if (m_state != CursorState::Browse)
            Cancel();
        Flush();
    } catch (const std::exception &error) {
        // The next open counts uncounted records again and reports an index
        // left in update; Close() gives the caller this error itself.
        qWarning("closing %s: %s", qPrintable(m_path), error.what());
    } catch (...) {
    }
    CloseIndex();
    UnmapHeader();
    UnmapRecords();
}

namespace {

ErrorCode CodeOf(MdxError::Code code)
{
    switch (code) {
    case MdxError::Code::kDamaged: return ErrorCode::IndexDamaged;
    case MdxError::Code::kBadExpression:
    case MdxError::Code::kUnknownField:
    case MdxError::Code::kInvalidArgument: return ErrorCode::InvalidArgument;
    case MdxError::Code::kExists: return ErrorCode::AlreadyExists;
    case MdxError::Code::kReadOnly: return ErrorCode::AccessDenied;
    case MdxError::Code::kIo: return ErrorCode::IoError;
    }
    return ErrorCode::IoError;
}

// Runs an index call and turns its MdxError into the engine's DbaseError.
template <typename F>
auto Translate(F &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const MdxError &error) {
        throw DbaseError(CodeOf(error.code()), error.file(), error.reason());
    }
}

uint32_t Read32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void Write32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

std::function<void(int, int64_t)> g_tableWriteHook;

std::vector<KeyField> KeyFieldsOf(const std::vector<FieldInfo> &fields)
{
    std::vector<KeyField> keys;
    keys.reserve(fields.size());
    for (const FieldInfo &field : fields)
        keys.push_back(KeyField{field.name, field.type, field.offset, field.length, field.decimals});
    return keys;
}

}  // namespace

void DbfTable::OpenIndex()
{
    const QString path = ResolveCaseInsensitive(IndexPathFor(m_path));
    if (!QFileInfo::exists(path))
        throw DbaseError(ErrorCode::IndexMissing, path, QStringLiteral("Index does not exist"));
    const MdxFile::TableWriter tableWriter = [this](int file, std::int64_t offset, const char *data, std::size_t length) {
        if (g_tableWriteHook)
            g_tableWriteHook(file, offset);
        if (file == 2) {
            if (!m_memo)
                Fail(ErrorCode::MemoDamaged, QStringLiteral("a memo write of the last post has no memo file"));
            m_memo->WriteRaw(offset, data, int64_t(length));
        } else {
            WriteHeaderBytes(offset, data, int64_t(length));
        }
    };
    if (m_mode != OpenMode::ReadOnly) {
        // A post a killed workstation left half-way is finished first (under
        // the table's write lock, as every writer takes it).
        WriteLockGuard guard(m_mode == OpenMode::Shared ? m_file.Descriptor() : -1, f::kLockWrite, m_file.Identity());
        if (Translate([&] { return MdxFile::RecoverBeforeOpen(path, tableWriter); })) {
            ReloadHeaderFields();
            if (int64_t(m_headerLength) + int64_t(m_count) * m_recordLength > m_file.Size())
                Fail(ErrorCode::TableDamaged, QStringLiteral("the header counts more records than the file holds"));
        }
    }
    if (m_mode == OpenMode::ReadOnly && FinishDeadPostAsReader(path))
        ReloadHeaderFields();
    // After the journal: an exclusive writer's step that rewrote a memo in
    // place is finished from it before the index is rebuilt from the records.
    if (m_header[f::kOffTransaction] != 0 && m_mode != OpenMode::ReadOnly) {
        // Look again under the write lock: a living writer clears it before it lets go.
        WriteLockGuard guard(m_mode == OpenMode::Shared ? m_file.Descriptor() : -1, f::kLockWrite, m_file.Identity());
        unsigned char header[f::kHeaderSize];
        ReadHeaderImage(header);
        std::memcpy(m_header + 1, header + 1, f::kOffChangeCounter + 4 - 1);
        if (header[f::kOffTransaction] != 0)
            RebuildUnfinishedIndex(path);
    }
    MdxFile::OpenOptions options;
    options.readOnly = m_mode == OpenMode::ReadOnly;
    options.exclusive = m_mode == OpenMode::Exclusive;
    auto state = std::make_unique<IndexState>();
    try {
        state->mdx = Translate([&] { return MdxFile::Open(path, KeyFieldsOf(m_fields), options); });
    } catch (const DbaseError &error) {
        // A shared writer that died after the look above (its update marked
        // in the journal between that look and this open) leaves what the
        // look would have finished: finished now the same way, and opened
        // again. Nothing to finish: the index is damaged indeed.
        if (error.Code() != ErrorCode::IndexDamaged || m_mode == OpenMode::Exclusive)
            throw;
        bool finished = false;
        if (m_mode == OpenMode::ReadOnly) {
            finished = FinishDeadPostAsReader(path);
        } else {
            WriteLockGuard guard(m_file.Descriptor(), f::kLockWrite, m_file.Identity());
            finished = Translate([&] { return MdxFile::RecoverBeforeOpen(path, tableWriter); });
        }
        if (!finished)
            throw;
        ReloadHeaderFields();
        if (int64_t(m_headerLength) + int64_t(m_count) * m_recordLength > m_file.Size())
            Fail(ErrorCode::TableDamaged, QStringLiteral("the header counts more records than the file holds"));
        state->mdx = Translate([&] { return MdxFile::Open(path, KeyFieldsOf(m_fields), options); });
    }
    if (m_mode == OpenMode::Exclusive)
        state->mdx->EnableJournal(tableWriter);  // for a memo rewritten in place with its record
    if (m_mode == OpenMode::Shared) {
        state->mdx->EnableJournal(tableWriter);
        // A reader that meets a dead writer's post has it finished as a
        // writer would: table lock first, then the index lock.
        state->mdx->SetRecoveryHook([this] {
            // Met inside a post of ours the write lock is ours already: a
            // lock of our own would give it up when done, in the middle of
            // the post, and another workstation would append at the same
            // record number. The post then reads the count the finished post
            // left (TakeRecovered there).
            if (m_inSharedPost) {
                m_index->mdx->BeginUpdate();
                m_index->mdx->EndUpdate();
                return;
            }
            WriteLockGuard guard(m_file.Descriptor(), f::kLockWrite, m_file.Identity());
            m_index->mdx->BeginUpdate();
            m_index->mdx->EndUpdate();
            m_index->mdx->TakeRecovered();
        });
    }
    if (m_mode == OpenMode::ReadOnly) {
        // A reader that may not write through its own handle meets a dead
        // writer's post: finished as at the open, the index is read again.
        state->mdx->SetRecoveryHook([this, path] { FinishDeadPostAsReader(path); });
    }
    m_index = std::move(state);
    m_tag = -1;
}

void DbfTable::SetTableWriteHookForTesting(std::function<void(int file, int64_t offset)> hook)
{
    g_tableWriteHook = std::move(hook);
}

// Only an exclusive handle sets the transaction byte, and while it lives no
// other handle can be open: found set, it is the mark of an exclusive writer
// that was killed in its batch (or whose close could not write the index).
// Its records are written, so the index is rebuilt from them, here, rather
// than refusing every open until someone rebuilds it by hand. The caller
// holds the table's write lock. An exclusive handle has the table alone; a
// shared one may not (a reader, or a handle without the index, opened after
// the writer died), so it rebuilds under the index lock as any update is
// made, and a reader sees the index before the rebuild or after it, never a
// part of it, and reads the new one at its next step.
void DbfTable::RebuildUnfinishedIndex(const QString &indexPath)
{
    try {
        MdxFile::OpenOptions options;
        options.exclusive = m_mode == OpenMode::Exclusive;
        options.allowUnfinished = true;
        auto state = std::make_unique<IndexState>();
        state->mdx = Translate([&] { return MdxFile::Open(indexPath, KeyFieldsOf(m_fields), options); });
        m_index = std::move(state);
        IndexRebuild();
        m_index.reset();
        // Shared handles never batch: the mark is cleared here, after the
        // index is whole again.
        m_header[f::kOffTransaction] = 0;
        m_file.WriteAt(f::kOffTransaction, m_header + f::kOffTransaction, 1);
    } catch (...) {
        m_index.reset();
        throw;
    }
    m_recovery.indexRebuilt = true;
}

// A read-only handle writes nothing through its own descriptors. A post that
// a killed workstation left journaled would keep it from reading the index
// until some writer came by; when the files may be written, it is finished
// here through descriptors of its own, under the table's write lock and the
// index lock as any writer finishes it. Without the right to write (a
// read-only share) it stays for a writer, and the index reports it.
bool DbfTable::FinishDeadPostAsReader(const QString &indexPath)
{
    const int table = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (table < 0)
        return false;
    int memo = -1;
    if (m_memo) {
        memo = ::open(QFile::encodeName(m_memo->Path()).constData(), O_RDWR | O_CLOEXEC);
        if (memo < 0) {
            ::close(table);
            return false;
        }
    }
    const MdxFile::TableWriter writer = [&](int file, std::int64_t offset, const char *data, std::size_t length) {
        const int fd = file == 2 ? memo : table;
        if (fd < 0)
            Fail(ErrorCode::MemoDamaged, QStringLiteral("a memo write of the last post has no memo file"));
        while (length > 0) {
            const ssize_t n = ::pwrite(fd, data, length, off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Fail(ErrorCode::IoError, QStringLiteral("cannot finish the last post of another workstation"));
            data += n;
            offset += n;
            length -= std::size_t(n);
        }
    };
    bool done = false;
    try {
        WriteLockGuard guard(table, f::kLockWrite);
        done = Translate([&] { return MdxFile::RecoverBeforeOpen(indexPath, writer); });
    } catch (...) {
        ::close(table);
        if (memo >= 0)
            ::close(memo);
        throw;
    }
    ::close(table);
    if (memo >= 0)
        ::close(memo);
    return done;
}

void DbfTable::CloseIndex()
{
    if (!m_index)
        return;
    try {
        IndexEndWrite();
    } catch (...) {
    }
    m_index.reset();
    m_tag = -1;
}

// A shared handle's posts are journaled by the index (PostShared); the
// transaction byte marks the batches of an exclusive handle and rebuilds,
// which are not.
void DbfTable::IndexBeginWrite()
{
    if (!m_index || m_index->inUpdate)
        return;
    const bool journaled = m_mode == OpenMode::Shared;
    if (!journaled) {
        m_header[f::kOffTransaction] = 1;
        m_file.WriteAt(f::kOffTransaction, m_header + f::kOffTransaction, 1);
    }
    Translate([&] { m_index->mdx->BeginUpdate(); });
    m_index->inUpdate = true;
}

void DbfTable::IndexEndWrite()
{
    if (!m_index || !m_index->inUpdate)
        return;
    m_index->inUpdate = false;
    Translate([&] { m_index->mdx->EndUpdate(); });
    if (m_mode != OpenMode::Shared) {
        m_header[f::kOffTransaction] = 0;
        m_file.WriteAt(f::kOffTransaction, m_header + f::kOffTransaction, 1);
    }
}

void DbfTable::IndexAbandonWrite()
{
    if (!m_index || !m_index->inUpdate)
        return;
    m_index->inUpdate = false;
    try {
        m_index->mdx->AbandonUpdate();
    } catch (...) {
    }
}

void DbfTable::IndexRecordChanged(uint32_t recno, const char *oldRecord, const char *newRecord)
{
    if (!m_index)
        return;
    Translate([&] { m_index->mdx->UpdateRecord(recno, oldRecord, newRecord, m_recordLength); });
}

void DbfTable::IndexRefresh()
{
    if (m_index)
        Translate([&] { return m_index->mdx->Refresh(); });
}

void DbfTable::IndexRebuild()
{
    if (!m_index)
        return;
    IndexBeginWrite();
    uint32_t next = 1;
    std::vector<char> copy(static_cast<size_t>(m_recordLength), char(0));
    Translate([&] {
        m_index->mdx->Rebuild(
            [&](quint32 &recno, const char *&record) {
                if (next > m_count)
                    return false;
                recno = next;
                // A copy, checked: keys are never made of a page the file lost.
                std::memcpy(copy.data(), FetchRecord(next), copy.size());
                CheckRecordRead(next, copy.data());
                record = copy.data();
                ++next;
                return true;
            },
            m_recordLength);
    });
    IndexEndWrite();
    if (m_index->cursor && m_tag >= 0) {
        m_index->cursor = Translate([&] { return m_index->mdx->OpenCursor(m_tag); });
        m_index->cursorPending = false;
    }
}

// A post of a shared handle with an index: the index changes are made in
// memory first; then one journal write holds the index pages, the edited
// record (an appended one is written before it, past the count), the header
// and the memos rewritten in place, so that a workstation killed at any point
// leaves a post that is either not there at all or finished by the next writer
// (MdxFile's journal).
void DbfTable::PostShared(bool insert)
{
    if (m_index->batch) {
        IndexState::PostInBatch(*this, insert);
        return;
    }
    WriteLockGuard guard(m_file.Descriptor(), f::kLockWrite, m_file.Identity());
    struct InPost {
        bool &flag;
        explicit InPost(bool &f) : flag(f) { flag = true; }
        ~InPost() { flag = false; }
    } inPost(m_inSharedPost);
    unsigned char header[f::kHeaderSize];
    ReadSharedHeader(header);
    const uint32_t count = Read32(header + f::kOffRecordCount);
    const uint32_t counter = Read32(header + f::kOffChangeCounter);
    if (count != m_count || counter != m_changeCounter) {
        std::memcpy(m_header + 1, header + 1, f::kOffChangeCounter + 4 - 1);
        m_count = count;
        m_changeCounter = counter;
        InvalidateCache();
        IndexRefresh();
    }
    IndexBeginWrite();
    const uint32_t savedCount = m_count;
    const uint32_t savedCounter = m_changeCounter;
    MemoExtents freedMemos;
    try {
        if (Translate([&] { return m_index->mdx->TakeRecovered(); }))
            ReloadHeaderFields();  // a dead writer's post was finished just now
        std::vector<std::pair<int64_t, QByteArray>> memosInPlace;
        WritePendingMemos(&memosInPlace, freedMemos);
        uint32_t recno = m_editRecno;
        if (insert) {
            if (m_count == UINT32_MAX)
                Fail(ErrorCode::InvalidState, QStringLiteral("the table is full"));
            recno = m_count + 1;
        }
        const int64_t offset = int64_t(m_headerLength) + int64_t(recno - 1) * m_recordLength;
        std::vector<char> bytes(m_edit.begin(), m_edit.end());
        if (insert) {
            // Past the count nobody reads it yet; written now, the growth of
            // the file (a full disk) refuses the post before its commit.
            bytes.push_back(f::kEndOfFile);
            m_file.WriteAt(offset, bytes.data(), int64_t(bytes.size()));
            FileReaches(offset + int64_t(bytes.size()));
        }
        IndexRecordChanged(recno, insert ? nullptr : m_before.data(), m_edit.data());
        if (insert)
            m_count = recno;
        ++m_changeCounter;
        FillHeaderImage();
        Translate([&] {
            auto &mdx = *m_index->mdx;
            for (const auto &[memoOffset, memoBytes] : memosInPlace)
                mdx.AddTableWrite(2, memoOffset, memoBytes.constData(), size_t(memoBytes.size()));
            // An appended record is on file already (above).
            if (!insert)
                mdx.AddTableWrite(1, offset, bytes.data(), bytes.size());
            mdx.AddTableWrite(1, 1, reinterpret_cast<const char *>(m_header + 1), f::kOffChangeCounter + 4 - 1, false);
            // A memo rewritten over its old blocks and the record go together
            // or not at all, also when no key changed (no index page to write).
            if (!memosInPlace.empty())
                mdx.JournalThisUpdate();
        });
        IndexEndWrite();
        UpdateCachedRecord(recno, m_edit.data());
        m_editRecno = recno;
    } catch (...) {
        m_count = savedCount;
        m_changeCounter = savedCounter;
        Write32(m_header + f::kOffRecordCount, m_count);
        Write32(m_header + f::kOffChangeCounter, m_changeCounter);
        IndexAbandonWrite();
        throw;
    }
    BlankFreedMemos(freedMemos);
}

bool DbfTable::CanJournalMemosAlone() const
{
    return m_index && m_index->mdx->CanJournalTableWritesAlone();
}

// The record and the memos rewritten over their old blocks of an exclusive
// handle's edit, in one journaled step of their own: a writer killed at any
// point leaves the old record with its old memo, or a step the next open
// finishes. The handle's index update stays open.
void DbfTable::WriteRecordWithMemosAlone(uint32_t recno, const std::vector<std::pair<int64_t, QByteArray>> &memos)
{
    const int64_t offset = int64_t(m_headerLength) + int64_t(recno - 1) * m_recordLength;
    Translate([&] {
        auto &mdx = *m_index->mdx;
        for (const auto &[memoOffset, memoBytes] : memos)
            mdx.AddTableWrite(2, memoOffset, memoBytes.constData(), size_t(memoBytes.size()));
        mdx.AddTableWrite(1, offset, m_edit.data(), size_t(m_recordLength));
        mdx.CommitTableWritesAlone();
    });
    UpdateCachedRecord(recno, m_edit.data());
}

// ---------------------------------------------------------------- batches of posts (DbfBatch)

namespace {

enum class BatchRequest { Begin, Commit, Abandon };

// A request of a DbfBatch for its handle, for the length of the Flush that
// carries it (this thread only).
struct PendingBatchRequest {
    const DbfTable *table;
    BatchRequest request;
    std::shared_ptr<DbfBatch::Link> link;
};

thread_local PendingBatchRequest *t_batchRequest = nullptr;

void SendBatchRequest(DbfTable &table, BatchRequest request, const std::shared_ptr<DbfBatch::Link> &link)
{
    PendingBatchRequest pending{&table, request, link};
    PendingBatchRequest *outer = t_batchRequest;
    t_batchRequest = &pending;
    try {
        table.Flush();
    } catch (...) {
        t_batchRequest = outer;
        throw;
    }
    t_batchRequest = outer;
}

}  // namespace

bool DbfTable::IndexState::TakeBatchRequest(DbfTable &table)
{
    PendingBatchRequest *pending = t_batchRequest;
    if (!pending || pending->table != &table)
        return false;
    t_batchRequest = nullptr;  // taken: what runs from here flushes as always
    switch (pending->request) {
    case BatchRequest::Begin:
        if (table.m_mode == OpenMode::Shared && table.m_index)
            BeginBatch(table, pending->link);
        break;
    case BatchRequest::Commit:
        if (table.m_index && table.m_index->batch && table.m_index->batch->link == pending->link)
            CommitBatch(table);
        break;
    case BatchRequest::Abandon:
        if (table.m_index && table.m_index->batch && table.m_index->batch->link == pending->link)
            AbandonBatch(table, false);
        break;
    }
    return true;
}

void DbfTable::IndexState::BeginBatch(DbfTable &table, const std::shared_ptr<DbfBatch::Link> &link)
{
    IndexState &state = *table.m_index;
    if (state.batch)
        table.Fail(ErrorCode::InvalidState, QStringLiteral("the handle has a batch open already"));
    if (table.m_state != CursorState::Browse)
        table.Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before a batch"));
    state.batch = std::make_unique<Batch>();
    state.batch->link = link;
    link->open = true;
}

namespace {

// The write lock and the index update of a batch, from its first post on.
void StartBatchWrite(int fd, const FileIdentity *identity, const std::function<void()> &start)
{
    LockByteHeld(fd, f::kLockWrite, identity);
    try {
        start();
    } catch (...) {
        UnlockByteHeld(fd, f::kLockWrite);
        throw;
    }
}

}  // namespace

void DbfTable::IndexState::PostInBatch(DbfTable &t, bool insert)
{
    Batch &b = *t.m_index->batch;
    if (b.link->failed)
        t.Fail(ErrorCode::InvalidState, QStringLiteral("the batch was abandoned after an error; nothing of it is posted"));
    if (!b.begun) {
        StartBatchWrite(t.m_file.Descriptor(), t.m_file.Identity(), [&] {
            unsigned char header[f::kHeaderSize];
            t.ReadSharedHeader(header);
            const uint32_t count = Read32(header + f::kOffRecordCount);
            const uint32_t counter = Read32(header + f::kOffChangeCounter);
            if (count != t.m_count || counter != t.m_changeCounter) {
                std::memcpy(t.m_header + 1, header + 1, f::kOffChangeCounter + 4 - 1);
                t.m_count = count;
                t.m_changeCounter = counter;
                t.InvalidateCache();
                t.IndexRefresh();
            }
            t.IndexBeginWrite();
            try {
                if (Translate([&] { return t.m_index->mdx->TakeRecovered(); }))
                    t.ReloadHeaderFields();  // a dead writer's post was finished just now
            } catch (...) {
                t.IndexAbandonWrite();
                throw;
            }
        });
        b.countBefore = t.m_count;
        b.counterBefore = t.m_changeCounter;
        b.dateWrittenBefore = t.m_dateWritten;
        std::memcpy(b.headerBefore, t.m_header, sizeof b.headerBefore);
        b.begun = true;
        b.serial = ++t.m_index->batchSerials;
        b.spare = std::move(t.m_index->committed);
        t.m_index->committed.clear();
        t.m_inSharedPost = true;  // the recovery hook: the write lock is ours
    }
    try {
        MemoExtents freed;
        // New blocks only: a rewrite in place would show the old record
        // another memo, and this handle's reads the old memo.
        t.WritePendingMemos(nullptr, freed);
        uint32_t recno = t.m_editRecno;
        if (insert) {
            if (t.m_count == UINT32_MAX)
                t.Fail(ErrorCode::InvalidState, QStringLiteral("the table is full"));
            recno = t.m_count + 1;
        }
        // Past the count the others know nobody reads: written by the commit
        // before its journal, all in one write (a full disk refuses the batch
        // there); the journal need not hold them.
        const bool unseen = recno > b.countBefore;
        t.IndexRecordChanged(recno, insert ? nullptr : t.m_before.data(), t.m_edit.data());
        // The handle reads the batch's records from memory, those the
        // others see as they are until the commit, the new ones without a
        // read from the file.
        auto known = b.records.find(recno);
        if (known != b.records.end()) {
            known->second = t.m_edit;
        } else if (!b.spare.empty()) {
            auto entry = b.spare.extract(b.spare.begin());
            entry.key() = recno;
            entry.mapped() = t.m_edit;
            b.records.insert(std::move(entry));
        } else {
            b.records.emplace(recno, t.m_edit);
        }
        if (!unseen) {
            const int64_t offset = int64_t(t.m_headerLength) + int64_t(recno - 1) * t.m_recordLength;
            const auto *record = reinterpret_cast<const std::uint8_t *>(t.m_edit.data());
            Translate([&] {
                t.m_index->mdx->AddTableWrite(1, offset, std::vector<std::uint8_t>(record, record + t.m_edit.size()));
            });
            if (t.m_editLockTaken) {
                // Held to the batch's end (see UnlockRecord).
                b.locks.insert(recno);
                t.m_editLockTaken = false;
            }
        }
        if (insert)
            t.m_count = recno;
        ++t.m_changeCounter;
        b.freed.insert(b.freed.end(), freed.begin(), freed.end());
        t.UpdateCachedRecord(recno, t.m_edit.data());
        t.m_editRecno = recno;
    } catch (...) {
        // The index pages of this post may be half changed: the whole batch goes.
        AbandonBatch(t, true);
        throw;
    }
}

void DbfTable::IndexState::CommitBatch(DbfTable &t)
{
    IndexState &state = *t.m_index;
    Batch &b = *state.batch;
    if (b.link->failed) {
        AbandonBatch(t, false);
        t.Fail(ErrorCode::InvalidState, QStringLiteral("the batch was abandoned after an error; nothing of it is posted"));
    }
    if (t.m_state != CursorState::Browse)
        t.Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before the batch's commit"));
    if (!b.begun) {
        b.link->open = false;
        state.batch.reset();
        return;
    }
    try {
        if (t.m_count > b.countBefore) {
            // The records past the count of the others, as the batch left
            // them, with the end mark after the last.
            const size_t length = size_t(t.m_recordLength);
            std::vector<char> &tail = state.tailBuffer;  // used again, as the journal's buffer is
            tail.clear();
            tail.reserve(size_t(t.m_count - b.countBefore) * length + 1);
            for (uint32_t recno = b.countBefore + 1; recno <= t.m_count; ++recno) {
                const auto it = b.records.find(recno);
                if (it == b.records.end() || it->second.size() != length)
                    t.Fail(ErrorCode::InvalidState, QStringLiteral("record %1 of the batch is missing").arg(recno));
                tail.insert(tail.end(), it->second.begin(), it->second.end());
            }
            tail.push_back(f::kEndOfFile);
            const int64_t at = int64_t(t.m_headerLength) + int64_t(b.countBefore) * t.m_recordLength;
            t.m_file.WriteAt(at, tail.data(), int64_t(tail.size()));
            t.FileReaches(at + int64_t(tail.size()));
            if (tail.capacity() > (std::size_t(1) << 20))
                std::vector<char>().swap(tail);
        }
        t.FillHeaderImage();
        Translate([&] {
            auto &mdx = *state.mdx;
            mdx.AddTableWrite(1, 1, reinterpret_cast<const char *>(t.m_header + 1), f::kOffChangeCounter + 4 - 1,
                              false);
            mdx.JournalThisUpdate();
        });
        t.IndexEndWrite();
    } catch (...) {
        AbandonBatch(t, false);
        throw;
    }
    const MemoExtents freed = std::move(b.freed);
    const std::set<uint32_t> locks = std::move(b.locks);
    constexpr std::size_t kMaxCommittedRecords = 1024;
    if (b.records.size() <= kMaxCommittedRecords) {
        state.committed = std::move(b.records);
        state.committedCounter = t.m_changeCounter;
    } else {
        state.committed.clear();
    }
    b.link->open = false;
    state.batch.reset();
    t.m_inSharedPost = false;
    t.BlankFreedMemos(freed);
    try {
        UnlockByteHeld(t.m_file.Descriptor(), f::kLockWrite);
    } catch (...) {
        // Closing the descriptor drops the lock all the same.
    }
    for (uint32_t recno : locks) {
        try {
            t.UnlockRecord(recno);
        } catch (...) {
        }
    }
}

void DbfTable::IndexState::AbandonBatch(DbfTable &t, bool keepScope) noexcept
{
    IndexState &state = *t.m_index;
    Batch *b = state.batch.get();
    if (!b)
        return;
    if (t.m_state != CursorState::Browse) {
        try {
            t.Cancel();
        } catch (...) {
        }
    }
    if (b->begun) {
        t.IndexAbandonWrite();
        t.m_count = b->countBefore;
        t.m_changeCounter = b->counterBefore;
        t.m_dateWritten = b->dateWrittenBefore;
        std::memcpy(t.m_header, b->headerBefore, sizeof b->headerBefore);
        t.InvalidateCache();
        t.m_inSharedPost = false;
        try {
            UnlockByteHeld(t.m_file.Descriptor(), f::kLockWrite);
        } catch (...) {
        }
        b->begun = false;
    }
    b->records.clear();
    b->read.clear();
    b->freed.clear();  // the records still point to them
    const std::set<uint32_t> locks = std::move(b->locks);
    b->locks.clear();
    if (keepScope) {
        b->link->failed = true;
    } else {
        b->link->open = false;
        state.batch.reset();
    }
    for (uint32_t recno : locks) {
        try {
            t.UnlockRecord(recno);
        } catch (...) {
        }
    }
    // The cursor stands on a record as it is on file, or on none.
    try {
        if (t.m_recno > t.m_count)
            t.SetNoRecord();
        else if (t.m_recno != 0)
            t.LoadCurrent(t.m_recno);
    } catch (...) {
        t.SetNoRecord();
    }
}

DbfBatch::DbfBatch(DbfTable &table) : m_link(std::make_shared<Link>())
{
    m_link->table = &table;
    SendBatchRequest(table, BatchRequest::Begin, m_link);
}

DbfBatch::~DbfBatch()
{
    Abandon();
}

bool DbfBatch::IsOpen() const
{
    return m_link->table && m_link->open && !m_link->failed;
}

void DbfBatch::Commit()
{
    if (!m_link->open)
        return;  // a handle that does not batch, or committed already
    if (!m_link->table)
        throw DbaseError(ErrorCode::InvalidState, QString(), QStringLiteral("the table was closed in its batch"));
    SendBatchRequest(*m_link->table, BatchRequest::Commit, m_link);
}

void DbfBatch::Abandon() noexcept
{
    if (!m_link->open || !m_link->table)
        return;
    try {
        SendBatchRequest(*m_link->table, BatchRequest::Abandon, m_link);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- navigation in tag order

namespace {

bool Accept(bool valid, const MdxFile::Cursor &cursor, uint32_t &recno)
{
    if (!valid || !cursor.IsValid())
        return false;
    recno = cursor.RecNo();
    return true;
}

}  // namespace

bool DbfTable::IndexMove(const std::function<bool()> &move, uint32_t &recno)
{
    auto &cursor = *m_index->cursor;
    if (!Accept(Translate(move), cursor, recno))
        return false;
    if (recno == 0 || recno > m_count) {
        // Another writer may have appended since the count was read.
        CheckForChanges(true);
        if (recno == 0 || recno > m_count)
            Fail(ErrorCode::IndexDamaged, QStringLiteral("the index points past the last record"));
    }
    return true;
}

bool DbfTable::IndexFirst(uint32_t &recno)
{
    m_index->cursorPending = false;
    return IndexMove([this] { return m_index->cursor->First(); }, recno);
}

bool DbfTable::IndexLast(uint32_t &recno)
{
    m_index->cursorPending = false;
    return IndexMove([this] { return m_index->cursor->Last(); }, recno);
}

bool DbfTable::IndexNext(uint32_t &recno)
{
    IndexPositionPending();
    return IndexMove([this] { return m_index->cursor->Next(); }, recno);
}

bool DbfTable::IndexPrior(uint32_t &recno)
{
    IndexPositionPending();
    return IndexMove([this] { return m_index->cursor->Prior(); }, recno);
}

bool DbfTable::IndexSeek(const QByteArray &key, uint32_t &recno)
{
    m_index->cursorPending = false;
    return IndexMove([this, &key] { return m_index->cursor->SeekGE(key); }, recno);
}

QByteArray DbfTable::IndexKeyOf(const char *record) const
{
    return Translate([&] { return m_index->mdx->Expression(m_tag).Evaluate(record, m_recordLength); });
}

QByteArray DbfTable::IndexKeyView(const char *record) const
{
    return Translate([&] {
        const KeyExpression &expression = m_index->mdx->Expression(m_tag);
        m_keyScratch.resize(size_t(std::max(expression.KeyLength(), 0)));
        expression.EvaluateInto(record, m_recordLength, m_keyScratch.data());
        return QByteArray::fromRawData(m_keyScratch.data(), qsizetype(m_keyScratch.size()));
    });
}

void DbfTable::IndexPositionOn(uint32_t recno)
{
    if (!m_index || m_tag < 0 || !m_index->cursor)
        return;
    m_index->cursorPending = false;
    const QByteArray key = IndexKeyView(m_current.data());
    Translate([&] { return m_index->cursor->SeekEntry(key, recno); });
}

// A post or a change of index leaves the cursor to be placed on the record
// when it is first moved from there: most are followed by a seek, or by
// another post, which never need it there.
void DbfTable::IndexPositionLater()
{
    if (m_index && m_tag >= 0 && m_index->cursor)
        m_index->cursorPending = true;
}

void DbfTable::IndexPositionPending()
{
    if (!m_index || !m_index->cursorPending)
        return;
    m_index->cursorPending = false;
    if (m_recno != 0 && m_recno <= m_count)
        IndexPositionOn(m_recno);
}

// ---------------------------------------------------------------- public index calls

int DbfTable::IndexCount() const
{
    return m_index ? m_index->mdx->TagCount() : 0;
}

IndexDefinition DbfTable::Index(int tag) const
{
    if (!m_index || tag < 0 || tag >= m_index->mdx->TagCount())
        Fail(ErrorCode::IndexNotFound, QStringLiteral("no index number %1").arg(tag));
    const TagDefinition &t = m_index->mdx->Tag(tag);
    return IndexDefinition{t.name, t.expression, t.forExpression, t.unique, t.descending};
}

const QString &DbfTable::IndexName(int tag) const
{
    if (!m_index || tag < 0 || tag >= m_index->mdx->TagCount())
        Fail(ErrorCode::IndexNotFound, QStringLiteral("no index number %1").arg(tag));
    return m_index->mdx->Tag(tag).name;
}

const QString &DbfTable::IndexExpression(int tag) const
{
    if (!m_index || tag < 0 || tag >= m_index->mdx->TagCount())
        Fail(ErrorCode::IndexNotFound, QStringLiteral("no index number %1").arg(tag));
    return m_index->mdx->Tag(tag).expression;
}

std::vector<IndexDefinition> DbfTable::IndexDefinitions() const
{
    std::vector<IndexDefinition> definitions;
    for (int tag = 0; tag < IndexCount(); ++tag)
        definitions.push_back(Index(tag));
    return definitions;
}

int DbfTable::FindIndex(const QString &name) const
{
    return m_index ? m_index->mdx->FindTag(name.trimmed()) : -1;
}

uint64_t DbfTable::LockedBatchSerial() const
{
    if (!m_index || !m_index->batch || !m_index->batch->begun || m_index->batch->link->failed)
        return 0;
    return m_index->batch->serial;
}

void DbfTable::SelectIndex(int tag)
{
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit first"));
    if (tag < 0) {
        m_tag = -1;
        if (m_index) {
            m_index->cursor.reset();
            m_index->cursorPending = false;
        }
        return;
    }
    if (!m_index || tag >= m_index->mdx->TagCount())
        Fail(ErrorCode::IndexNotFound, QStringLiteral("no index number %1").arg(tag));
    if (tag == m_tag && m_index->cursor && m_recno != 0 && m_recno <= m_count) {
        // Selected already and still to be placed on the current record.
        if (m_index->cursorPending)
            return;
        // Selected already, its cursor on the current record's entry in the
        // index as it is: a new cursor would be placed on that same entry.
        const MdxFile::Cursor &cursor = *m_index->cursor;
        if (cursor.RecNo() == m_recno && Translate([&] { return cursor.IsCurrent(); })
            && cursor.Key() == IndexKeyView(m_current.data()))
            return;
    }
    m_index->cursor = Translate([&] { return m_index->mdx->OpenCursor(tag); });
    m_index->cursorPending = false;
    m_tag = tag;
    if (m_recno != 0 && m_recno <= m_count)
        IndexPositionLater();
}

void DbfTable::SelectIndex(const QString &name)
{
    const int tag = FindIndex(name);
    if (tag < 0)
        Fail(ErrorCode::IndexNotFound, QStringLiteral("no index \"%1\"").arg(name));
    SelectIndex(tag);
}

QByteArray DbfTable::CurrentKey() const
{
    if (!m_index || m_tag < 0)
        Fail(ErrorCode::InvalidState, QStringLiteral("no index selected"));
    return IndexKeyOf(RecordBuffer());
}

QByteArray DbfTable::KeyFromText(const QString &text) const
{
    if (!m_index || m_tag < 0)
        Fail(ErrorCode::InvalidState, QStringLiteral("no index selected"));
    return Translate([&] { return m_index->mdx->Expression(m_tag).KeyFromText(text); });
}

bool DbfTable::SeekKeyNearest(const QByteArray &key)
{
    if (!m_index || m_tag < 0)
        Fail(ErrorCode::InvalidState, QStringLiteral("no index selected"));
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit before moving"));
    CheckForChanges(true);
    uint32_t recno = 0;
    bool found = IndexSeek(key, recno);
    if (found)
        LoadCurrent(recno);
    while (found && !RecordVisible()) {
        found = IndexNext(recno);
        if (found)
            LoadCurrent(recno);
    }
    m_bof = false;
    m_eof = !found;
    if (!found)
        SetNoRecord();
    return found;
}

bool DbfTable::SeekKeyExact(const QByteArray &key)
{
    if (!SeekKeyNearest(key))
        return false;
    return m_index->cursor->Key().startsWith(key);
}

bool DbfTable::SeekExact(const QString &text)
{
    return SeekKeyExact(KeyFromText(text));
}

bool DbfTable::SeekNearest(const QString &text)
{
    return SeekKeyNearest(KeyFromText(text));
}

// ---------------------------------------------------------------- index maintenance

void DbfTable::WriteIndexFile(const std::vector<IndexDefinition> &definitions)
{
    if (m_mode != OpenMode::Exclusive)
        Fail(ErrorCode::TableInUse, QStringLiteral("the table must be open exclusively"));
    if (m_state != CursorState::Browse)
        Fail(ErrorCode::InvalidState, QStringLiteral("post or cancel the edit first"));
    // Every definition is checked before the old index is given up.
    const std::vector<KeyField> keyFields = KeyFieldsOf(m_fields);
    for (const IndexDefinition &d : definitions) {
        const QString name = d.name.trimmed();
        if (name.isEmpty() || name.size() > 10)
            Fail(ErrorCode::InvalidArgument, QStringLiteral("invalid index name \"%1\"").arg(d.name));
        Translate([&] { return KeyExpression::Parse(d.expression, keyFields); });
    }
    Flush();
    const uint32_t recno = m_recno;
    CloseIndex();

    // Without the mark the table opens without its index while the new one is built.
    m_productionIndex = false;
    m_header[f::kOffProductionIndex] = 0;
    m_file.WriteAt(f::kOffProductionIndex, m_header + f::kOffProductionIndex, 1);
    const QString old = ResolveCaseInsensitive(IndexPathFor(m_path));
    if (QFileInfo::exists(old) && !QFile::remove(old))
        Fail(ErrorCode::AccessDenied, QStringLiteral("cannot delete the old index file"));
    if (definitions.empty()) {
        if (recno)
            GoTo(recno);
        return;
    }
    std::vector<TagDefinition> tags;
    for (const IndexDefinition &d : definitions)
        tags.push_back(TagDefinition{d.name.trimmed().toUpper(), d.expression, d.forExpression, d.unique, d.descending});
    const QString path = IndexPathFor(m_path);
    MdxFile::CreateOptions create;
    create.replaceExisting = true;
    Translate([&] { MdxFile::Create(path, QFileInfo(m_path).fileName(), tags, KeyFieldsOf(m_fields), create); });
    MdxFile::OpenOptions options;
    options.exclusive = true;
    auto state = std::make_unique<IndexState>();
    state->mdx = Translate([&] { return MdxFile::Open(path, KeyFieldsOf(m_fields), options); });
    m_index = std::move(state);
    IndexRebuild();
    m_productionIndex = true;
    m_header[f::kOffProductionIndex] = 1;
    m_file.WriteAt(f::kOffProductionIndex, m_header + f::kOffProductionIndex, 1);
    if (recno && recno <= m_count)
        GoTo(recno);
}

void DbfTable::AddIndex(const IndexDefinition &definition)
{
    std::vector<IndexDefinition> definitions = IndexDefinitions();
    if (FindIndex(definition.name) >= 0)
        Fail(ErrorCode::InvalidArgument, QStringLiteral("index \"%1\" exists").arg(definition.name));
    definitions.push_back(definition);
    WriteIndexFile(definitions);
}

void DbfTable::DeleteIndex(const QString &name)
{
    const int tag = FindIndex(name);
    if (tag < 0)
        Fail(ErrorCode::IndexNotFound, QStringLiteral("no index \"%1\"").arg(name));
    std::vector<IndexDefinition> definitions = IndexDefinitions();
    definitions.erase(definitions.begin() + tag);
    WriteIndexFile(definitions);
}

void DbfTable::DeleteAllIndexes()
{
    WriteIndexFile({});
}

void DbfTable::RecreateIndexes(const std::vector<IndexDefinition> &definitions)
{
    WriteIndexFile(definitions);
}

void DbfTable::Reindex()
{
    if (m_mode != OpenMode::Exclusive)
        Fail(ErrorCode::TableInUse, QStringLiteral("the table must be open exclusively"));
    if (!m_index) {
        if (!m_productionIndex)
            return;
        // Opened without its index (it was damaged): repair the trees in place.
        const QString path = ResolveCaseInsensitive(IndexPathFor(m_path));
        if (!QFileInfo::exists(path))
            throw DbaseError(ErrorCode::IndexMissing, path, QStringLiteral("Index does not exist"));
        MdxFile::OpenOptions options;
        options.exclusive = true;
        options.allowUnfinished = true;
        auto state = std::make_unique<IndexState>();
        state->mdx = Translate([&] { return MdxFile::Open(path, KeyFieldsOf(m_fields), options); });
        m_index = std::move(state);
    }
    Flush();
    IndexRebuild();
}

bool DbfTable::VerifyIndex(QString *reason) const
{
    if (!m_index)
        return true;
    try {
        if (!m_index->mdx->Verify(reason))
            return false;
        for (int tag = 0; tag < m_index->mdx->TagCount(); ++tag) {
            if (m_index->mdx->Tag(tag).unique)
                continue;
            const uint64_t entries = m_index->mdx->EntryCount(tag);
            if (entries != m_count) {
                if (reason)
                    *reason = QStringLiteral("tag %1 holds %2 keys for %3 records")
                                  .arg(m_index->mdx->Tag(tag).name)
                                  .arg(entries)
                                  .arg(m_count);
                return false;
            }
        }
    } catch (const MdxError &error) {
        if (reason)
            *reason = error.reason();
        return false;
    }
    return true;
}

}  // namespace plonix::dbase
