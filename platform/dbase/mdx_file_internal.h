#pragma once

// What the sources of the .MDX index share inside the engine: the byte
// helpers of the page format, the tuning constants, and the in-memory forms
// of a page, a tag and the reader's and writer's scopes. Included by the
// mdx_*.cpp files only.

#include "platform/dbase/mdx_file.h"

#include "platform/dbase/mdx_error.h"
#include "platform/dbase/mdx_format.h"
#include "platform/dbase/mdx_key.h"
#include "platform/dbase/page_pool.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the .MDX reader assumes a little-endian host");

namespace plonix::dbase {

using namespace mdx;

namespace mdx_internal {

constexpr int kMaxDepth = 48;                    // far above any real tree (47 tags of 2^32 keys)
constexpr std::size_t kDefaultCacheBytes = 256u << 20;
constexpr auto kLockTimeout = std::chrono::seconds(20);
// A reader reads another writer's journal record to keep the pages the update
// did not write; a larger record (a long batch) drops the cache instead.
constexpr std::size_t kMaxKeptJournalBytes = 4u << 20;

inline std::function<void()> g_reloadHook;
constexpr std::uint32_t kHeadReadsBeforeMapping = 128;
// Pages are read through a mapping of the file (local file systems only)
// where a handle reads many of them: once it has read this many pages from
// the file (more than a window's first seeks on a fresh handle), and in a region of 64 KB (what a fault maps at once) from the
// next read after kRegionReadsBeforeMapping preads there. A fault costs two
// to three preads but brings in the whole region; a region read once or
// twice (a few seeks all over a large index, a window's first looks) is not
// worth one, nor the unmap at the close.
constexpr std::uint32_t kPageReadsBeforeMapping = 256;
constexpr int kPageRegionShift = 16;
constexpr std::uint8_t kRegionReadsBeforeMapping = 3;

inline std::uint32_t Get32(const std::uint8_t *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint16_t Get16(const std::uint8_t *p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Put32(std::uint8_t *p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline void Put16(std::uint8_t *p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// The date of the last update goes into the header at every commit; the
// clock's date costs a look at the time zone file each time, so it is taken
// at most once a second.
inline QDate Today()
{
    static std::atomic<std::int64_t> s_takenAt{INT64_MIN};
    static std::atomic<qint64> s_julianDay{0};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t takenAt = s_takenAt.load(std::memory_order_acquire);
    if (takenAt != INT64_MIN && now - takenAt < 1000)
        return QDate::fromJulianDay(s_julianDay.load(std::memory_order_relaxed));
    const QDate today = QDate::currentDate();
    s_julianDay.store(today.toJulianDay(), std::memory_order_relaxed);
    s_takenAt.store(now, std::memory_order_release);
    return today;
}

inline void PutDate(std::uint8_t *p, const QDate &d)
{
    p[0] = std::uint8_t(d.year() - 1900);
    p[1] = std::uint8_t(d.month());
    p[2] = std::uint8_t(d.day());
}

inline QByteArray ToWindows1252(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

inline QString FromWindows1252(const char *bytes, qsizetype length)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(QByteArrayView(bytes, length));
}

// Reads a NUL-terminated text of at most `max` bytes.
inline QString ReadText(const std::uint8_t *p, int max)
{
    int n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return FromWindows1252(reinterpret_cast<const char *>(p), n).trimmed();
}

inline bool ValidTagName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxTagNameLength)
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    }
    return true;
}

}  // namespace mdx_internal

using namespace mdx_internal;

// ---------------------------------------------------------------------------

struct MdxFile::Page {
    std::uint32_t number = 0;
    std::vector<std::uint8_t, PagePoolAllocator<std::uint8_t>> data;
    bool dirty = false;
    HintArray hints;  // an inner node's, once a seek went through it
    // The cache's order of entry (m_newest .. m_oldest). Whether the page
    // was used again, and which tag's checks it passed, lie in its group
    // entry (MdxFile::PageState) and, used by a hint, in m_usedByHint.
    Page *newer = nullptr;
    Page *older = nullptr;
};

struct MdxFile::TagInfo {
    int index = 0;
    TagDefinition def;
    KeyExpression expr;
    std::uint32_t headerPage = 0;
    std::uint32_t root = 0;
    std::uint32_t firstLeaf = 0;
    std::uint32_t lastLeaf = 0;
    std::uint32_t tagPages = 0;
    char keyType = 'C';
    int keyLength = 0;
    int itemLength = 0;
    int maxKeys = 0;
    std::vector<std::uint8_t> headerBlock;
    bool dirty = false;
    bool structureChanged = false;

    std::uint8_t *Slot(std::uint8_t *node, int i) const { return node + kNodeEntries + i * itemLength; }
    const std::uint8_t *Slot(const std::uint8_t *node, int i) const
    {
        return node + kNodeEntries + i * itemLength;
    }
    const std::uint8_t *KeyAt(const std::uint8_t *node, int i) const { return Slot(node, i) + 4; }
    std::uint32_t PtrAt(const std::uint8_t *node, int i) const { return Get32(Slot(node, i)); }
};

inline bool MdxFile::IsLeaf(const TagInfo &tag, const std::uint8_t *node) const
{
    const std::uint32_t n = std::min<std::uint32_t>(Get32(node), std::uint32_t(tag.maxKeys));
    return Get32(tag.Slot(node, int(n))) == 0;
}

inline std::uint64_t MdxFile::HintsHead(const TagInfo &tag)
{
    // Which tag made the hints, and how many children its nodes have.
    return (std::uint64_t(tag.index + 1) << 48) | std::uint64_t(tag.maxKeys + 1);
}

// Holds the shared lock of a reader while it reads pages, and checks on
// entry whether another handle changed the file.
class MdxFile::ReadSection {
public:
    explicit ReadSection(const MdxFile *file) : m_file(file)
    {
        if (m_file->m_exclusive || m_file->m_updateDepth > 0 || m_file->m_readDepth > 0) {
            ++m_file->m_readDepth;
            return;
        }
        m_file->Lock(F_RDLCK);
        m_locked = true;
        ++m_file->m_readDepth;
        try {
            m_file->CheckFresh();
        } catch (...) {
            --m_file->m_readDepth;
            m_file->Unlock();
            throw;
        }
    }
    ~ReadSection()
    {
        --m_file->m_readDepth;
        if (m_locked)
            m_file->Unlock();
        m_file->EvictIfNeeded();
    }
    ReadSection(const ReadSection &) = delete;
    ReadSection &operator=(const ReadSection &) = delete;

private:
    const MdxFile *m_file;
    bool m_locked = false;
};

// Wraps one change in an update of its own when the caller opened none; a
// change that throws half-way leaves its in-memory pages dropped.
class MdxFile::UpdateScope {
public:
    explicit UpdateScope(MdxFile *file) : m_file(file) { m_file->BeginUpdate(); }
    ~UpdateScope()
    {
        if (!m_done)
            m_file->AbandonUpdate();
    }
    void Done()
    {
        m_done = true;
        m_file->EndUpdate();
    }

private:
    MdxFile *m_file;
    bool m_done = false;
};


}  // namespace plonix::dbase
