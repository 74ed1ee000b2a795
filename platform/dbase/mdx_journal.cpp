// The production index: the journal of shared writers, and the replay of a
// dead writer's update.

#include "platform/dbase/mdx_file_internal.h"

namespace plonix::dbase {

// ---------------------------------------------------------------------------
// The journal
//
// One record at the start of the journal file, rewritten by every journaled
// update (little-endian):
//   0  "PXJ1"
//   4  uint32 length of the record
//   8  uint64 check sum of bytes 16 .. length
//   16 uint32 the index's change counter before the update
//   20 uint32 number of writes
//   24 the writes, in the order they are made: uint8 file (0 index, 1 table, 2 memo),
//      uint8 1 for a table write the record keeps (kEntryKept), 2 bytes 0,
//      uint32 length, uint64 offset, the bytes, padded to 8.
// The index header with the new counter and the clean state is the last write.

namespace {

constexpr char kJournalMagic[4] = {'P', 'X', 'J', '1'};
std::function<void(int)> g_commitStepHook;

void CommitStep(int step)
{
    if (g_commitStepHook)
        g_commitStepHook(step);
}
constexpr std::size_t kJournalHead = 24;
constexpr std::size_t kJournalEntryHead = 16;

// Byte 1 of a write's head: 1 for a table write that holds no record's data
// (AddTableWrite's `recordData` false), which the record keeps once its step
// is on file.
constexpr std::size_t kEntryKept = 1;

// A write of the record (at `entry`) that holds a table's or a memo's data:
// one the record forgets once its step is on file.
bool HoldsTableData(const std::uint8_t *entry)
{
    return entry[0] != 0 && entry[kEntryKept] == 0;
}

std::uint64_t JournalSum(const std::uint8_t *data, std::size_t length)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < length; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    h ^= h >> 32;
    return h * 0xD6E8FEB86659FD93ull;
}

// JournalSum of the bytes as they are and, in the same pass, of the bytes
// with the ranges in `blank` (offsets from `data`, in order) read as zeros:
// the sum a record has once its table bytes are forgotten.
void JournalSums(const std::uint8_t *data, std::size_t length,
                 const std::vector<std::pair<std::size_t, std::size_t>> &blank, std::uint64_t &asIs,
                 std::uint64_t &blanked)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    std::uint64_t g = h;
    std::size_t r = 0;
    auto blankAt = [&](std::size_t i) {
        while (r < blank.size() && blank[r].second <= i)
            ++r;
        return r < blank.size() && blank[r].first <= i;
    };
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
        // The record's ranges start on a word; a word a range covers only in
        // part (its padding is zeros anyway) is taken byte by byte.
        std::uint64_t v = w;
        const bool blankWord = blankAt(i);
        if (blankWord && blank[r].second >= i + 8) {
            v = 0;
        } else if (blankWord || (r < blank.size() && blank[r].first < i + 8)) {
            std::uint8_t bytes[8];
            std::memcpy(bytes, &w, 8);
            for (std::size_t b = 0; b < 8; ++b) {
                if (blankAt(i + b))
                    bytes[b] = 0;
            }
            std::memcpy(&v, bytes, 8);
        }
        g = (g ^ v) * 0x100000001B3ull;
        g ^= g >> 29;
    }
    for (; i < length; ++i) {
        h = (h ^ data[i]) * 0x100000001B3ull;
        g = (g ^ (blankAt(i) ? 0 : data[i])) * 0x100000001B3ull;
    }
    h ^= h >> 32;
    g ^= g >> 32;
    asIs = h * 0xD6E8FEB86659FD93ull;
    blanked = g * 0xD6E8FEB86659FD93ull;
}

// The record at the start of a journal: read whole, its length and check sum
// sound. The writes inside are not checked here.
bool ReadJournalRecord(int jfd, std::size_t maxBytes, std::vector<std::uint8_t> &record)
{
    constexpr std::size_t kFirstRead = 16 * 1024;
    record.resize(kFirstRead);
    const ssize_t n = ::pread(jfd, record.data(), kFirstRead, 0);
    if (n < ssize_t(kJournalHead) || std::memcmp(record.data(), kJournalMagic, 4) != 0)
        return false;
    const std::uint32_t total = Get32(record.data() + 4);
    if (total < kJournalHead || total > maxBytes)
        return false;
    if (total > std::size_t(n)) {
        record.resize(total);
        if (::pread(jfd, record.data(), total, 0) != ssize_t(total))
            return false;
    }
    record.resize(total);
    std::uint64_t sum;
    std::memcpy(&sum, record.data() + 8, 8);
    return sum == JournalSum(record.data() + 16, total - 16);
}

bool WriteAllAt(int fd, std::int64_t offset, const void *data, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, static_cast<const char *>(data) + done, length - done, offset + std::int64_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Once its step is on file a journal record is needed only by readers, for
// the index pages it names and the header it ends with. The bytes it holds
// of the table and its memos (HoldsTableData: the record as it was posted, a
// rewritten memo) are zeros from then on, so that a value the record no
// longer holds (a password saved again protected) does not live on beside
// the table. Sets the check sum again and writes the front of the record up
// to the last of those bytes in one write; a reader that reads the record
// meanwhile finds its sum wrong and drops its cache, as for any record it
// cannot use.
// `forgottenSum`, when given, is the record's check sum with those bytes
// zero, taken when the record was made.
bool ForgetTableBytes(int jfd, std::vector<std::uint8_t> &record, const std::uint64_t *forgottenSum = nullptr)
{
    const std::size_t total = record.size();
    const std::uint32_t count = Get32(record.data() + 20);
    std::size_t at = kJournalHead;
    std::size_t changedEnd = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kJournalEntryHead > total)
            break;
        const std::size_t length = Get32(record.data() + at + 4);
        if (at + kJournalEntryHead + length > total)
            break;
        std::uint8_t *bytes = record.data() + at + kJournalEntryHead;
        if (HoldsTableData(record.data() + at)
            && std::any_of(bytes, bytes + length, [](std::uint8_t b) { return b != 0; })) {
            std::memset(bytes, 0, length);
            changedEnd = at + kJournalEntryHead + length;
        }
        at += kJournalEntryHead + (length + 7) / 8 * 8;
    }
    if (changedEnd == 0)
        return true;
    const std::uint64_t sum = forgottenSum ? *forgottenSum : JournalSum(record.data() + 16, total - 16);
    std::memcpy(record.data() + 8, &sum, 8);
    return WriteAllAt(jfd, 8, record.data() + 8, changedEnd - 8);
}

// What lies past the record in the journal file is the end of an older,
// longer record: cut off.
bool CutJournalAfter(int jfd, std::size_t length)
{
    struct stat info {};
    if (::fstat(jfd, &info) != 0)
        return false;
    return info.st_size <= off_t(length) || ::ftruncate(jfd, off_t(length)) == 0;
}

}  // namespace

void MdxFile::ForgetOldRecordImages()
{
    // Once per handle, at its first update: a journal written before its
    // records were forgotten, or left by a writer killed between its step and
    // the forgetting, may still hold record images. The caller holds the
    // index lock (or the index alone) and the index is clean (a dead writer's
    // step was finished when the update began or the table opened), so no
    // record in the journal is needed for a replay.
    m_journalChecked = true;
    if (m_journalFd < 0) {
        const QByteArray native = QFile::encodeName(JournalPathFor(m_path));
        m_journalFd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (m_journalFd < 0)
            return;  // no journal yet, or one this handle may not write
    }
    struct stat info {};
    if (::fstat(m_journalFd, &info) != 0 || info.st_size == 0)
        return;
    std::vector<std::uint8_t> record;
    const bool ok = ReadJournalRecord(m_journalFd, 64u << 20, record)
                        ? ForgetTableBytes(m_journalFd, record) && CutJournalAfter(m_journalFd, record.size())
                        : ::ftruncate(m_journalFd, 0) == 0;  // no record anyone can use
    if (!ok)
        qWarning("cannot clear the old records in the journal of %s: %s", qPrintable(m_path), std::strerror(errno));
}

void MdxFile::InvalidateJournalRecord()
{
    // Readers take the journal record for the list of pages the update from
    // its counter wrote; an update that writes past the journal must not
    // leave an older record that could be taken for its own.
    const QByteArray native = QFile::encodeName(JournalPathFor(m_path));
    const int fd = m_journalFd >= 0 ? m_journalFd : ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::uint8_t none[4] = {0, 0, 0, 0};
    const bool ok = WriteAllAt(fd, 0, none, sizeof none);
    if (fd != m_journalFd)
        ::close(fd);
    if (!ok)
        IoError(QStringLiteral("cannot write the journal of the index"));
}

bool MdxFile::PagesWrittenSince(std::uint32_t counter, const std::uint8_t *header,
                                std::vector<std::pair<std::uint32_t, std::uint32_t>> &written) const
{
    // One update from `counter` to the header's, finished (state clean).
    if (std::memcmp(header + kHdrOwnSignature, kOwnSignature, 4) != 0 || header[kHdrOwnState] != kStateClean
        || Get32(header + kHdrOwnCounter) != counter + 1)
        return false;
    int fd = m_journalFd;
    if (fd < 0) {
        if (m_journalReadFd < 0) {
            const QByteArray native = QFile::encodeName(JournalPathFor(m_path));
            m_journalReadFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
            if (m_journalReadFd < 0)
                return false;
        }
        fd = m_journalReadFd;
    }
    // No lock is held here: the next writer may be rewriting the record. A
    // torn read fails the check sum, a newer record the counter it starts from.
    std::vector<std::uint8_t> record;
    if (!ReadJournalRecord(fd, kMaxKeptJournalBytes, record) || Get32(record.data() + 16) != counter)
        return false;
    const std::uint32_t count = Get32(record.data() + 20);
    const std::size_t total = record.size();
    std::size_t at = kJournalHead;
    written.clear();
    bool headLast = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kJournalEntryHead > total)
            return false;
        const std::uint64_t length = Get32(record.data() + at + 4);
        std::uint64_t offset;
        std::memcpy(&offset, record.data() + at + 8, 8);
        if (at + kJournalEntryHead + length > total || record[at] > 2)
            return false;
        headLast = false;
        if (record[at] == 0 && offset == 0) {
            // The update's last write is the header: the one just read.
            if (length != std::uint64_t(kHeadCompareBytes)
                || std::memcmp(record.data() + at + kJournalEntryHead, header, kHeadCompareBytes) != 0)
                return false;
            headLast = true;
        } else if (record[at] == 0 && length > 0) {
            // Page numbers are 32 bits; an offset past them (which would also
            // wrap the sum below) is no write of ours.
            if (offset > std::uint64_t(UINT32_MAX) * kPageSize)
                return false;
            const std::uint64_t first = offset / kPageSize;
            const std::uint64_t end = (offset + length + kPageSize - 1) / kPageSize;
            if (end > UINT32_MAX)
                return false;
            written.emplace_back(std::uint32_t(first), std::uint32_t(end));
        }
        at += kJournalEntryHead + (length + 7) / 8 * 8;
    }
    if (!headLast)
        return false;
    // Still that header: no writer finished or began since it was read.
    std::uint8_t head[kHeadCompareBytes];
    ReadHead(head);
    return std::memcmp(head, header, kHeadCompareBytes) == 0;
}

void MdxFile::SetReloadHookForTesting(std::function<void()> hook)
{
    g_reloadHook = std::move(hook);
}

void MdxFile::SetCommitStepHookForTesting(std::function<void(int step)> hook)
{
    g_commitStepHook = std::move(hook);
}

QString MdxFile::JournalPathFor(const QString &indexPath)
{
    const QFileInfo info(indexPath);
    const QString suffix = info.suffix();
    const bool lower = !suffix.isEmpty() && suffix.at(0).isLower();
    const QString base = suffix.isEmpty() ? indexPath : indexPath.left(indexPath.size() - suffix.size() - 1);
    return base + (lower ? QStringLiteral(".mdj") : QStringLiteral(".MDJ"));
}

void MdxFile::EnableJournal(TableWriter writer)
{
    m_tableWriter = std::move(writer);
    m_journal = !m_exclusive && !m_readOnly;
}

void MdxFile::AddTableWrite(int file, std::int64_t offset, const char *data, std::size_t length, bool recordData)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(data);
    m_tableWrites.push_back({offset, std::vector<std::uint8_t>(p, p + length), file, recordData});
}

void MdxFile::AddTableWrite(int file, std::int64_t offset, std::vector<std::uint8_t> bytes)
{
    m_tableWrites.push_back({offset, std::move(bytes), file});
}

void MdxFile::JournalThisUpdate()
{
    if (m_updateDepth > 0)
        m_journalThisUpdate = true;
}

bool MdxFile::TakeRecovered()
{
    const bool recovered = m_recovered;
    m_recovered = false;
    return recovered;
}

void MdxFile::SetRecoveryHook(std::function<void()> hook)
{
    m_recoveryHook = std::move(hook);
}

// The journal record of a step: `writes` in the order they are made, from
// the index's change counter `counter`, written in one write at the start of
// the journal (m_journalBuffer holds it afterwards). Gives the record's check
// sum once its table bytes are forgotten, and whether an older end is left
// past it in the file (to be cut once the step is on file).
void MdxFile::WriteJournalRecord(const std::vector<PendingWrite> &writes, std::uint32_t counter,
                                 std::uint64_t &forgottenSum, bool &endLeft)
{
    std::size_t total = kJournalHead;
    for (const PendingWrite &w : writes)
        total += kJournalEntryHead + (w.bytes.size() + 7) / 8 * 8;
    if (m_journalFd < 0) {
        const QByteArray native = QFile::encodeName(JournalPathFor(m_path));
        m_journalFd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_journalFd < 0)
            IoError(QStringLiteral("cannot open the journal of the index"));
    }
    // What lies in the file past the record (the end of an older, longer
    // one: the last step's, or one a writer killed before its mark left) must
    // not stay. An end no longer than the record (or than kZerosOverEnd) is
    // overwritten with zeros by the record's own write: a few pages more of
    // it cost far less than cutting the file (a change of the file system's
    // own records). A longer end is cut off once the step is on file. Every
    // writer of the journal holds the index lock (or has the index alone).
    constexpr std::size_t kZerosOverEnd = 16 * 1024;
    struct stat info {};
    const bool sizeKnown = ::fstat(m_journalFd, &info) == 0 && info.st_size >= 0;
    const std::size_t fileBytes = sizeKnown ? std::size_t(info.st_size) : 0;
    const bool zerosOverEnd = sizeKnown && fileBytes > total && fileBytes - total <= std::max(total, kZerosOverEnd);
    // The buffer of the last step is used again: a fresh one of this size
    // would come from memory the heap gave back, a page fault for every 4 KB.
    std::vector<std::uint8_t> &record = m_journalBuffer;
    record.assign(zerosOverEnd ? fileBytes : total, 0);
    std::memcpy(record.data(), kJournalMagic, 4);
    Put32(record.data() + 4, std::uint32_t(total));
    Put32(record.data() + 16, counter);
    Put32(record.data() + 20, std::uint32_t(writes.size()));
    std::size_t at = kJournalHead;
    // The table's bytes, which the record forgets once the step is on file
    // (offsets from byte 16, where the check sum starts).
    std::vector<std::pair<std::size_t, std::size_t>> tableBytes;
    for (const PendingWrite &w : writes) {
        record[at] = std::uint8_t(w.file);
        record[at + kEntryKept] = w.file != 0 && !w.recordData ? 1 : 0;
        Put32(record.data() + at + 4, std::uint32_t(w.bytes.size()));
        const std::uint64_t offset = std::uint64_t(w.offset);
        std::memcpy(record.data() + at + 8, &offset, 8);
        std::memcpy(record.data() + at + kJournalEntryHead, w.bytes.data(), w.bytes.size());
        if (HoldsTableData(record.data() + at) && !w.bytes.empty())
            tableBytes.emplace_back(at + kJournalEntryHead - 16, at + kJournalEntryHead - 16 + w.bytes.size());
        at += kJournalEntryHead + (w.bytes.size() + 7) / 8 * 8;
    }
    // Both check sums in one pass: the record's now, and the one it has once
    // its table bytes are zeros.
    std::uint64_t sum = 0;
    forgottenSum = 0;
    JournalSums(record.data() + 16, total - 16, tableBytes, sum, forgottenSum);
    std::memcpy(record.data() + 8, &sum, 8);

    if (!WriteAllAt(m_journalFd, 0, record.data(), record.size()))
        IoError(QStringLiteral("cannot write the journal of the index"));
    record.resize(total);
    endLeft = !sizeKnown || (fileBytes > total && !zerosOverEnd);
}

void MdxFile::CommitJournaled()
{
    std::vector<PendingWrite> writes = std::move(m_tableWrites);
    m_tableWrites.clear();
    for (auto &tag : m_tags) {
        if (tag->dirty)
            WriteTagHeader(*tag, &writes);
    }
    std::sort(m_dirtyPages.begin(), m_dirtyPages.end());
    m_dirtyPages.erase(std::unique(m_dirtyPages.begin(), m_dirtyPages.end()), m_dirtyPages.end());
    std::vector<Page *> dirty;
    for (std::uint32_t number : m_dirtyPages) {
        Page *page = CachedPage(number);
        if (page && page->dirty)
            dirty.push_back(page);
    }
    // Pages past the end the header knows are nobody's yet: they go to the
    // file now, before the journal, and a full disk stops the update here.
    const std::uint32_t knownPages = Get32(m_header.data() + kHdrPageCount);
    std::vector<std::uint8_t> run;
    std::size_t i = 0;
    auto runEnd = [&](std::size_t from) {
        std::size_t j = from + 1;
        while (j < dirty.size() && dirty[j]->number == dirty[j - 1]->number + std::uint32_t(m_blockFactor)
               && (dirty[j]->number >= knownPages) == (dirty[from]->number >= knownPages) && j - from < 256)
            ++j;
        return j;
    };
    while (i < dirty.size()) {
        const std::size_t j = runEnd(i);
        const bool known = dirty[i]->number < knownPages;
        if (known)
            writes.push_back({std::int64_t(dirty[i]->number) * kPageSize, {}, 0});
        std::vector<std::uint8_t> &bytes = known ? writes.back().bytes : run;
        bytes.clear();
        for (std::size_t k = i; k < j; ++k)
            bytes.insert(bytes.end(), dirty[k]->data.begin(), dirty[k]->data.end());
        if (!known)
            WriteAt(std::int64_t(dirty[i]->number) * kPageSize, run.data(), run.size());
        i = j;
    }
    std::vector<std::uint8_t> head(m_header.begin(), m_header.begin() + kHeadCompareBytes);
    Put32(head.data() + kHdrPageCount, m_pageCount);
    Put32(head.data() + kHdrFirstFree, m_firstFree);
    PutDate(head.data() + kHdrUpdated, Today());
    std::memcpy(head.data() + kHdrOwnSignature, kOwnSignature, 4);
    Put32(head.data() + kHdrOwnCounter, m_counter + 1);
    head[kHdrOwnState] = kStateClean;
    writes.push_back({0, head, 0});

    // The journal record, in one write.
    std::uint64_t forgottenSum = 0;
    bool endLeft = false;
    WriteJournalRecord(writes, m_counter, forgottenSum, endLeft);
    std::vector<std::uint8_t> &record = m_journalBuffer;
    const std::size_t total = record.size();

    CommitStep(1);
    // From here on the update is finished by the next writer if we die.
    WriteOwnState(kStateJournaled);
    m_markedInUpdate = true;
    CommitStep(2);
    bool tableDone = false;
    for (const PendingWrite &w : writes) {
        if (w.file == 0 && !tableDone) {
            tableDone = true;
            CommitStep(3);
        }
        if (w.offset == 0 && w.file == 0)
            CommitStep(4);
        if (w.file != 0) {
            m_tableWriter(w.file, w.offset, reinterpret_cast<const char *>(w.bytes.data()), w.bytes.size());
        } else if (w.offset == 0 && w.bytes.size() == std::size_t(kHeadCompareBytes)) {
            WriteHead(0, w.bytes.data(), w.bytes.size());
        } else {
            WriteAt(w.offset, w.bytes.data(), w.bytes.size());
        }
    }
    for (Page *page : dirty) {
        page->dirty = false;
        --m_dirtyCount;
        ++m_stats.pageWrites;
    }
    m_dirtyPages.clear();
    std::memcpy(m_header.data(), head.data(), head.size());
    ++m_counter;
    m_markedInUpdate = false;
    m_headerChanged = false;
    // The step is on file. Its record images are forgotten now; a failure
    // here leaves them for the next step and does not undo this one.
    if (!ForgetTableBytes(m_journalFd, record, &forgottenSum) || (endLeft && !CutJournalAfter(m_journalFd, total)))
        qWarning("cannot clear the record in the journal of %s: %s", qPrintable(m_path), std::strerror(errno));
    m_journalChecked = true;
    constexpr std::size_t kKeptJournalBuffer = 1u << 20;
    if (record.capacity() > kKeptJournalBuffer)
        std::vector<std::uint8_t>().swap(record);
}

bool MdxFile::CanJournalTableWritesAlone() const
{
    return m_exclusive && !m_readOnly && m_tableWriter && m_header.size() >= std::size_t(kHeadCompareBytes)
           && std::memcmp(m_header.data() + kHdrOwnSignature, kOwnSignature, 4) == 0;
}

void MdxFile::RefuseAfterUnfinishedTableStep() const
{
    // The files hold a step the handle's index does not know of: the update
    // must not end (the table's transaction byte stays), so that the next
    // open finishes the step and rebuilds the index from the records.
    if (m_tableStepLeftOpen)
        Damaged(QStringLiteral("a step of this handle did not finish; the next open of the table finishes it"));
}

void MdxFile::CommitTableWritesAlone()
{
    std::vector<PendingWrite> writes = std::move(m_tableWrites);
    m_tableWrites.clear();
    if (!CanJournalTableWritesAlone())
        throw MdxError(MdxError::Code::kInvalidArgument, m_path,
                       QStringLiteral("table writes journaled alone need an exclusive index written by this engine"));
    RefuseAfterUnfinishedTableStep();
    if (writes.empty())
        return;
    // The index header as it is on file, the index's own pages apart (they
    // stay with the open update): the step moves only its counter, so that
    // the journal's record is this step's and no other's. A replay writes the
    // header back in the state it has now (clean, or marked in update while
    // the update has written pages of its own).
    std::vector<std::uint8_t> head(kHeadCompareBytes);
    ReadAt(0, head.data(), head.size());
    if (std::memcmp(head.data() + kHdrOwnSignature, kOwnSignature, 4) != 0
        || Get32(head.data() + kHdrOwnCounter) != m_counter || head[kHdrOwnState] == kStateJournaled)
        Damaged(QStringLiteral("the index header changed under an exclusive handle"));
    // The mark: the header's own part as it is, "journaled".
    std::uint8_t own[kHdrOwnLength];
    std::memcpy(own, head.data() + kHdrOwnSignature, kHdrOwnLength);
    own[kHdrOwnState - kHdrOwnSignature] = kStateJournaled;
    Put32(head.data() + kHdrOwnCounter, m_counter + 1);
    writes.push_back({0, head, 0});
    std::uint64_t forgottenSum = 0;
    bool endLeft = false;
    WriteJournalRecord(writes, m_counter, forgottenSum, endLeft);
    m_journalChecked = true;  // what was in the journal before is gone
    std::vector<std::uint8_t> &record = m_journalBuffer;
    const std::size_t total = record.size();
    CommitStep(1);
    // From here on the next open finishes the step if we die.
    WriteHead(kHdrOwnSignature, own, kHdrOwnLength);
    CommitStep(2);
    try {
        for (const PendingWrite &w : writes) {
            if (w.file != 0) {
                m_tableWriter(w.file, w.offset, reinterpret_cast<const char *>(w.bytes.data()), w.bytes.size());
                continue;
            }
            CommitStep(3);
            CommitStep(4);
            WriteHead(0, w.bytes.data(), w.bytes.size());
        }
    } catch (...) {
        // A write refused after the mark: the step is made again from the
        // journal at once, as the next open would make it (that also forgets
        // its table bytes). Failing that too, it stays for the next open.
        bool finished = false;
        try {
            finished = ReplayJournal(m_fd, m_path, m_tableWriter);
        } catch (...) {
        }
        if (!finished) {
            m_tableStepLeftOpen = true;
            throw;
        }
        ++m_counter;
        Put32(m_header.data() + kHdrOwnCounter, m_counter);
        return;
    }
    ++m_counter;
    Put32(m_header.data() + kHdrOwnCounter, m_counter);
    if (!ForgetTableBytes(m_journalFd, record, &forgottenSum) || (endLeft && !CutJournalAfter(m_journalFd, total)))
        qWarning("cannot clear the record in the journal of %s: %s", qPrintable(m_path), std::strerror(errno));
    constexpr std::size_t kKeptJournalBuffer = 1u << 20;
    if (record.capacity() > kKeptJournalBuffer)
        std::vector<std::uint8_t>().swap(record);
}

bool MdxFile::ReplayJournal(int fd, const QString &path, const TableWriter &writer)
{
    std::uint8_t head[kHeadCompareBytes];
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return false;
    if (std::memcmp(head + kHdrOwnSignature, kOwnSignature, 4) != 0 || head[kHdrOwnState] != kStateJournaled)
        return false;
    const QByteArray native = QFile::encodeName(JournalPathFor(path));
    const int jfd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (jfd < 0)
        return false;
    std::vector<std::uint8_t> record;
    const bool ok = ReadJournalRecord(jfd, 64u << 20, record);
    ::close(jfd);
    if (!ok || Get32(record.data() + 16) != Get32(head + kHdrOwnCounter))
        return false;
    const std::size_t total = record.size();
    // Checked whole before the first write: a record that does not parse changes nothing.
    const std::uint32_t count = Get32(record.data() + 20);
    std::size_t at = kJournalHead;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kJournalEntryHead > total)
            return false;
        const std::uint64_t length = Get32(record.data() + at + 4);
        if (at + kJournalEntryHead + length > total || record[at] > 2 || (record[at] != 0 && !writer))
            return false;
        at += kJournalEntryHead + (length + 7) / 8 * 8;
    }
    at = kJournalHead;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = Get32(record.data() + at + 4);
        std::uint64_t offset;
        std::memcpy(&offset, record.data() + at + 8, 8);
        const std::uint8_t *bytes = record.data() + at + kJournalEntryHead;
        if (record[at] != 0) {
            writer(record[at], std::int64_t(offset), reinterpret_cast<const char *>(bytes), length);
        } else if (!WriteAllAt(fd, std::int64_t(offset), bytes, length)) {
            throw MdxError(MdxError::Code::kIo, path,
                           QStringLiteral("cannot finish the last update: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        at += kJournalEntryHead + (std::size_t(length) + 7) / 8 * 8;
    }
    // Finished: the dead writer's record images go as a living writer's do.
    const int wfd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (wfd >= 0) {
        if (!ForgetTableBytes(wfd, record) || !CutJournalAfter(wfd, record.size()))
            qWarning("cannot clear the record in the journal of %s: %s", qPrintable(path), std::strerror(errno));
        ::close(wfd);
    }
    return true;
}

bool MdxFile::RecoverBeforeOpen(const QString &path, const TableWriter &writer)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::uint8_t head[kHeadCompareBytes];
    const bool marked = ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head)
                        && std::memcmp(head + kHdrOwnSignature, kOwnSignature, 4) == 0
                        && head[kHdrOwnState] == kStateJournaled;
    if (!marked) {
        ::close(fd);
        return false;
    }
    // Under the index lock, so that a living writer is never taken for a dead one.
    std::unique_ptr<MdxFile> lockHolder(new MdxFile());
    lockHolder->m_path = path;
    lockHolder->m_fd = fd;
    lockHolder->Lock(F_WRLCK);
    bool done = false;
    try {
        done = ReplayJournal(fd, path, writer);
        if (!done && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) && head[kHdrOwnState] == kStateJournaled)
            lockHolder->Damaged(QStringLiteral("the last update of the index did not finish and its journal does not fit"));
    } catch (...) {
        lockHolder->Unlock();
        throw;
    }
    lockHolder->Unlock();
    return done;
}

}  // namespace plonix::dbase
