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

namespace {

constexpr int kMaxDepth = 48;                    // far above any real tree (47 tags of 2^32 keys)
constexpr std::size_t kDefaultCacheBytes = 256u << 20;
constexpr auto kLockTimeout = std::chrono::seconds(20);
// A reader reads another writer's journal record to keep the pages the update
// did not write; a larger record (a long batch) drops the cache instead.
constexpr std::size_t kMaxKeptJournalBytes = 4u << 20;

std::function<void()> g_reloadHook;
constexpr std::uint32_t kHeadReadsBeforeMapping = 128;
// Pages a reader has read once stay on trial, in at most this many buffers
// that are used again and again; only a page used again in a later step, or
// read from the file a third time, is kept in the cache. Fresh memory costs a
// page fault for every 4 KB, and on virtual machines a fault costs ten preads
// and more: a handle that looks up keys all over a large index (a job's first
// thousands of seeks, a window on a fresh handle) reads its leaves once and
// would pay that for each of them.
constexpr std::size_t kProbationPages = 256;
constexpr std::uint8_t kLoadsBeforeKept = 2;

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
QDate Today()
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

void PutDate(std::uint8_t *p, const QDate &d)
{
    p[0] = std::uint8_t(d.year() - 1900);
    p[1] = std::uint8_t(d.month());
    p[2] = std::uint8_t(d.day());
}

QByteArray ToWindows1252(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

QString FromWindows1252(const char *bytes, qsizetype length)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(QByteArrayView(bytes, length));
}

// Reads a NUL-terminated text of at most `max` bytes.
QString ReadText(const std::uint8_t *p, int max)
{
    int n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return FromWindows1252(reinterpret_cast<const char *>(p), n).trimmed();
}

bool ValidTagName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxTagNameLength)
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

struct MdxFile::Page {
    std::uint32_t number = 0;
    std::vector<std::uint8_t, PagePoolAllocator<std::uint8_t>> data;
    bool dirty = false;
    int validatedFor = -1;  // tag whose node checks this page passed
    // On trial (m_probation) until it is used again in a later step; kept
    // (m_lru) from then on.
    bool probation = false;
    std::uint64_t step = 0;  // the read step that last used it
    std::list<std::uint32_t>::iterator lru;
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

// ---------------------------------------------------------------------------

MdxFile::MdxFile() = default;

MdxFile::~MdxFile()
{
    if (m_fd >= 0) {
        if (m_updateDepth > 0) {
            try {
                m_updateDepth = 1;
                EndUpdate();
            } catch (...) {
            }
        }
        ::close(m_fd);
    }
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    if (m_journalReadFd >= 0)
        ::close(m_journalReadFd);
}

void MdxFile::Damaged(const QString &reason) const
{
    throw MdxError(MdxError::Code::kDamaged, m_path, reason);
}

void MdxFile::IoError(const QString &what) const
{
    throw MdxError(MdxError::Code::kIo, m_path,
                   QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

std::unique_ptr<MdxFile> MdxFile::Create(const QString &path, const QString &tableFileName,
                                         const std::vector<TagDefinition> &tags,
                                         const std::vector<KeyField> &fields)
{
    return Create(path, tableFileName, tags, fields, CreateOptions());
}

std::unique_ptr<MdxFile> MdxFile::Create(const QString &path, const QString &tableFileName,
                                         const std::vector<TagDefinition> &tags,
                                         const std::vector<KeyField> &fields,
                                         const CreateOptions &options)
{
    auto invalid = [&](const QString &why) {
        throw MdxError(MdxError::Code::kInvalidArgument, path, why);
    };
    const int factor = options.blockFactor;
    if (factor < kMinBlockFactor || factor > kMaxBlockFactor)
        invalid(QStringLiteral("block size of %1 pages is not supported").arg(factor));
    if (tags.empty() || int(tags.size()) > kMaxTags)
        invalid(QStringLiteral("a production index holds 1 to %1 tags, not %2").arg(kMaxTags).arg(tags.size()));
    const int blockBytes = factor * kPageSize;

    struct Prepared {
        QByteArray name, expression, forExpression;
        KeyExpression expr;
        int itemLength, maxKeys;
    };
    std::vector<Prepared> prepared;
    for (const TagDefinition &t : tags) {
        Prepared p;
        const QString name = t.name.trimmed().toUpper();
        if (!ValidTagName(name))
            invalid(QStringLiteral("tag name \"%1\" is not 1 to 10 letters, digits or _").arg(t.name));
        for (const Prepared &q : prepared) {
            if (q.name == name.toLatin1())
                invalid(QStringLiteral("tag %1 appears twice").arg(name));
        }
        p.name = name.toLatin1();
        p.expr = KeyExpression::Parse(t.expression, fields);
        if (p.expr.KeyType() == 'C' && p.expr.KeyLength() > kMaxCharKeyLength)
            throw MdxError(MdxError::Code::kBadExpression, path,
                           QStringLiteral("key of tag %1 is %2 bytes, more than %3")
                               .arg(name)
                               .arg(p.expr.KeyLength())
                               .arg(kMaxCharKeyLength));
        p.expression = ToWindows1252(p.expr.Text());
        p.forExpression = ToWindows1252(t.forExpression.trimmed());
        if (p.expression.size() >= kThExpressionLength || p.forExpression.size() >= kThForExpressionLength)
            invalid(QStringLiteral("expression of tag %1 is too long").arg(name));
        if (!p.forExpression.isEmpty() && kThForExpression + p.forExpression.size() + 1 > blockBytes)
            invalid(QStringLiteral("a FOR expression needs blocks of 1024 bytes or more"));
        p.itemLength = (p.expr.KeyLength() + 4 + 3) / 4 * 4;
        p.maxKeys = (blockBytes - 12) / p.itemLength;
        if (p.maxKeys < 3)
            invalid(QStringLiteral("key of tag %1 does not fit the block size").arg(name));
        prepared.push_back(std::move(p));
    }

    const QByteArray nativePath = QFile::encodeName(path);
    if (!options.replaceExisting && QFileInfo::exists(path))
        throw MdxError(MdxError::Code::kExists, path, QStringLiteral("the index file exists already"));

    const std::uint32_t pages = std::uint32_t(kHeaderPages + 2 * factor * int(prepared.size()));
    std::vector<std::uint8_t> image(std::size_t(pages) * kPageSize, 0);
    std::uint8_t *h = image.data();
    const QDate today = QDate::currentDate();
    h[kHdrVersion] = kVersion;
    PutDate(h + kHdrCreated, today);
    QByteArray table = ToWindows1252(QFileInfo(tableFileName).completeBaseName().toUpper());
    table.truncate(kHdrDataFileLength - 1);
    std::memcpy(h + kHdrDataFile, table.constData(), size_t(table.size()));
    Put16(h + kHdrBlockFactor, std::uint16_t(factor));
    Put16(h + kHdrBlockBytes, std::uint16_t(blockBytes));
    h[kHdrProduction] = 1;
    h[kHdrTagSlots] = kTagSlotsValue;
    Put16(h + kHdrTagEntryLength, kTagEntryLengthValue);
    Put16(h + kHdrTagsInUse, std::uint16_t(prepared.size()));
    h[kHdrNextTag] = std::uint8_t(prepared.size() + 1);
    h[kHdrMarker31] = kMarker1B;
    Put32(h + kHdrPageCount, pages);
    Put32(h + kHdrFirstFree, 0);
    Put32(h + kHdrBlocksAvailable, 0);
    PutDate(h + kHdrUpdated, today);
    std::memcpy(h + kHdrOwnSignature, kOwnSignature, 4);
    Put32(h + kHdrOwnCounter, 1);
    h[kHdrOwnState] = kStateClean;
    h[kHdrByte529] = 1;

    // Tag names also form a binary search tree in the tag table (dBASE's
    // name lookup); numbers there are 1-based.
    std::vector<int> left(prepared.size(), 0), right(prepared.size(), 0), parent(prepared.size(), 0);
    for (std::size_t i = 1; i < prepared.size(); ++i) {
        std::size_t at = 0;
        for (;;) {
            const bool less = prepared[i].name < prepared[at].name;
            int &child = less ? left[at] : right[at];
            if (child == 0) {
                child = int(i) + 1;
                parent[i] = int(at) + 1;
                break;
            }
            at = std::size_t(child - 1);
        }
    }

    std::uint32_t page = kHeaderPages;
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const Prepared &p = prepared[i];
        const std::uint32_t headerPage = page;
        const std::uint32_t rootPage = page + std::uint32_t(factor);
        page += std::uint32_t(2 * factor);
        std::uint8_t *e = h + kTagTableOffset + int(i) * kTagEntryLengthValue;
        Put32(e + kTagHeaderPage, headerPage);
        std::memcpy(e + kTagName, p.name.constData(), size_t(p.name.size()));
        e[kTagKeyFormat] = kTagKeyFormatValue;
        e[kTagLeft] = std::uint8_t(left[i]);
        e[kTagRight] = std::uint8_t(right[i]);
        e[kTagParent] = std::uint8_t(parent[i]);
        e[kTagMarker19] = kTagMarker19Value;
        e[kTagKeyType] = std::uint8_t(p.expr.KeyType());

        std::uint8_t *t = image.data() + std::size_t(headerPage) * kPageSize;
        Put32(t + kThRootPage, rootPage);
        Put32(t + kThTagPages, std::uint32_t(factor));
        std::uint8_t flags = kFlagBase;
        if (tags[i].descending)
            flags |= kFlagDescending;
        if (tags[i].unique)
            flags |= kFlagUnique;
        t[kThFlags] = flags;
        t[kThKeyType] = std::uint8_t(p.expr.KeyType());
        t[kThMarker11] = kMarker1B;
        Put16(t + kThKeyLength, std::uint16_t(p.expr.KeyLength()));
        Put16(t + kThMaxKeys, std::uint16_t(p.maxKeys));
        Put16(t + kThSecondaryType, p.expr.KeyType() == 'D' ? 1 : 0);
        Put16(t + kThItemLength, std::uint16_t(p.itemLength));
        t[kThSerial] = 1;
        t[kThUnique] = tags[i].unique ? 1 : 0;
        std::memcpy(t + kThExpression, p.expression.constData(), size_t(p.expression.size()));
        t[kThHasFor] = p.forExpression.isEmpty() ? 0 : 1;
        t[kThHasKeys] = 0;
        Put32(t + kThFirstLeaf, rootPage);
        Put32(t + kThLastLeaf, rootPage);
        PutDate(t + kThDate, today);
        if (blockBytes > kThSingleField)
            t[kThSingleField] = p.expr.IsSingleField() ? 1 : 0;
        if (!p.forExpression.isEmpty())
            std::memcpy(t + kThForExpression, p.forExpression.constData(), size_t(p.forExpression.size()));
    }

    // Written under a temporary name and renamed: a crash leaves no half file
    // under the real name.
    const QByteArray tmpPath =
        nativePath + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const int fd = ::open(tmpPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        throw MdxError(MdxError::Code::kIo, path,
                       QStringLiteral("cannot create: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    std::size_t done = 0;
    bool ok = true;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += std::size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    int renamed = -1;
    if (ok) {
        renamed = options.replaceExisting
                      ? ::rename(tmpPath.constData(), nativePath.constData())
                      : ::renameat2(AT_FDCWD, tmpPath.constData(), AT_FDCWD, nativePath.constData(),
                                    RENAME_NOREPLACE);
    }
    if (renamed != 0) {
        const int e = ok ? errno : savedErrno;
        ::unlink(tmpPath.constData());
        if (e == EEXIST)
            throw MdxError(MdxError::Code::kExists, path, QStringLiteral("the index file exists already"));
        throw MdxError(MdxError::Code::kIo, path,
                       QStringLiteral("cannot write: %1").arg(QString::fromLocal8Bit(std::strerror(e))));
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Open(path, fields, OpenOptions{});
}

std::unique_ptr<MdxFile> MdxFile::Open(const QString &path, const std::vector<KeyField> &fields,
                                       bool readOnly)
{
    OpenOptions options;
    options.readOnly = readOnly;
    return Open(path, fields, options);
}

std::unique_ptr<MdxFile> MdxFile::Open(const QString &path, const std::vector<KeyField> &fields,
                                       const OpenOptions &options)
{
    std::unique_ptr<MdxFile> file(new MdxFile());
    file->m_path = path;
    file->m_readOnly = options.readOnly;
    file->m_exclusive = options.exclusive;
    file->m_cacheCapacityPages = kDefaultCacheBytes / kPageSize / 2;
    const QByteArray native = QFile::encodeName(path);
    file->m_fd = ::open(native.constData(), (options.readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (file->m_fd < 0)
        file->IoError(QStringLiteral("cannot open"));
    file->Lock(F_RDLCK);
    try {
        file->Load(fields, options.allowUnfinished);
    } catch (...) {
        file->Unlock();
        throw;
    }
    file->Unlock();
    if (!options.exclusive)
        file->AllowHeadMapping();
    return file;
}

void MdxFile::AllowHeadMapping()
{
    struct statfs fs {};
    if (::fstatfs(m_fd, &fs) != 0)
        return;
    // NFS, SMB/CIFS and FUSE: a mapping may not see another client's writes,
    // so the header is read with pread there.
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    if (type == 0x6969 || type == 0x517B || type == 0xFF534D42ul || type == 0xFE534D42ul || type == 0x65735546)
        return;
    m_headMapAllowed = true;
}

void MdxFile::MapHeadWhenWorthIt() const
{
    // A mapping costs a page fault at its first read and an unmap at the
    // close, each as much as a hundred preads of the header on virtual
    // machines: a handle that only seeks a few times (a window opened for
    // one look) reads the header; one that goes on maps it.
    if (!m_headMapAllowed || m_headMap.IsMapped() || ++m_headReads < kHeadReadsBeforeMapping)
        return;
    // Writable for a writer: the header's state and counter then change
    // with a store instead of a system call (readers see it at once).
    m_headMap.Map(m_fd, kHeadMapBytes, !m_readOnly);
}

void MdxFile::Load(const std::vector<KeyField> &fields, bool allowUnfinished)
{
    std::vector<std::uint8_t> header(kHeaderPages * kPageSize);
    const ssize_t n = ::pread(m_fd, header.data(), header.size(), 0);
    if (n < 0)
        IoError(QStringLiteral("cannot read the header"));
    if (std::size_t(n) < header.size())
        Damaged(QStringLiteral("the file is shorter than its header (%1 bytes)").arg(n));
    const std::uint8_t *h = header.data();
    const int factor = Get16(h + kHdrBlockFactor);
    const int bytes = Get16(h + kHdrBlockBytes);
    if (factor < kMinBlockFactor || factor > kMaxBlockFactor || bytes != factor * kPageSize)
        Damaged(QStringLiteral("block size %1 (%2 pages) is not valid").arg(bytes).arg(factor));
    if (Get16(h + kHdrTagEntryLength) != kTagEntryLengthValue)
        Damaged(QStringLiteral("tag entries of %1 bytes are not valid").arg(Get16(h + kHdrTagEntryLength)));
    const int tagCount = Get16(h + kHdrTagsInUse);
    if (tagCount > kMaxTags)
        Damaged(QStringLiteral("%1 tags in use is more than %2").arg(tagCount).arg(kMaxTags));
    const std::uint32_t pageCount = CheckedPageCount(h);
    const bool own = std::memcmp(h + kHdrOwnSignature, kOwnSignature, 4) == 0;
    if (own && h[kHdrOwnState] != kStateClean && !allowUnfinished)
        Damaged(QStringLiteral("the last update of the index did not finish"));

    m_header = std::move(header);
    m_blockFactor = factor;
    m_blockBytes = bytes;
    m_pageCount = pageCount;
    m_firstFree = Get32(m_header.data() + kHdrFirstFree);
    m_counter = own ? Get32(m_header.data() + kHdrOwnCounter) : 0;
    if (m_firstFree != 0)
        CheckPageNumber(m_firstFree);
    m_tags.clear();
    LoadTags(fields);
}

void MdxFile::LoadTags(const std::vector<KeyField> &fields)
{
    const int tagCount = Get16(m_header.data() + kHdrTagsInUse);
    std::vector<std::unique_ptr<TagInfo>> tags;
    for (int i = 0; i < tagCount; ++i) {
        const std::uint8_t *e = m_header.data() + kTagTableOffset + i * kTagEntryLengthValue;
        auto tag = std::make_unique<TagInfo>();
        tag->index = i;
        tag->headerPage = Get32(e + kTagHeaderPage);
        CheckPageNumber(tag->headerPage);
        tag->def.name = ReadText(e + kTagName, kTagNameLength).toUpper();
        tag->headerBlock.resize(std::size_t(m_blockBytes));
        ReadAt(std::int64_t(tag->headerPage) * kPageSize, tag->headerBlock.data(), tag->headerBlock.size());
        const std::uint8_t *t = tag->headerBlock.data();
        tag->root = Get32(t + kThRootPage);
        tag->tagPages = Get32(t + kThTagPages);
        tag->keyType = char(t[kThKeyType]);
        tag->keyLength = Get16(t + kThKeyLength);
        tag->maxKeys = Get16(t + kThMaxKeys);
        tag->itemLength = Get16(t + kThItemLength);
        tag->firstLeaf = Get32(t + kThFirstLeaf);
        tag->lastLeaf = Get32(t + kThLastLeaf);
        tag->def.descending = (t[kThFlags] & kFlagDescending) != 0;
        tag->def.unique = (t[kThFlags] & kFlagUnique) != 0 || t[kThUnique] != 0;
        tag->def.expression = ReadText(t + kThExpression, kThExpressionLength);
        if (t[kThHasFor] != 0 && m_blockBytes > kThForExpression)
            tag->def.forExpression =
                ReadText(t + kThForExpression, std::min(kThForExpressionLength, m_blockBytes - kThForExpression));
        const QString what = QStringLiteral("tag %1: ").arg(tag->def.name);
        if (tag->keyType != 'C' && tag->keyType != 'N' && tag->keyType != 'D')
            Damaged(what + QStringLiteral("key type %1 is not valid").arg(int(std::uint8_t(tag->keyType))));
        // The tag table names the key type too; keys compared as the wrong
        // type would send the searches astray.
        if (e[kTagKeyType] != t[kThKeyType])
            Damaged(what + QStringLiteral("key type %1 of the tag header differs from %2 of the tag table")
                               .arg(int(t[kThKeyType]))
                               .arg(int(e[kTagKeyType])));
        if (tag->keyLength < 1 || (tag->keyType == 'N' && tag->keyLength != kNumericKeyLength)
            || (tag->keyType == 'D' && tag->keyLength != kDateKeyLength))
            Damaged(what + QStringLiteral("key length %1 is not valid").arg(tag->keyLength));
        // In 64 bits: both counts are 16-bit fields of the file, and their
        // product overflows an int for a damaged header.
        if (std::int64_t(tag->itemLength) < std::int64_t(tag->keyLength) + 4 || tag->maxKeys < 3
            || std::int64_t(kNodeEntries) + 4 + std::int64_t(tag->maxKeys) * std::int64_t(tag->itemLength)
                   > std::int64_t(m_blockBytes))
            Damaged(what + QStringLiteral("%1 keys of %2 bytes do not fit a block")
                               .arg(tag->maxKeys)
                               .arg(tag->itemLength));
        CheckTagPages(tag->def.name, t);
        try {
            KeyExpression expr = KeyExpression::Parse(tag->def.expression, fields);
            if (expr.KeyType() == tag->keyType && expr.KeyLength() == tag->keyLength)
                tag->expr = std::move(expr);
        } catch (const MdxError &) {
            // Kept unparsed: the tag can be read, not maintained.
        }
        tags.push_back(std::move(tag));
    }
    m_tags = std::move(tags);
}

// ---------------------------------------------------------------------------
// I/O and the page cache

void MdxFile::ReadAt(std::int64_t offset, void *buffer, std::size_t length) const
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, static_cast<char *>(buffer) + done, length - done, offset + std::int64_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError(QStringLiteral("cannot read"));
        }
        if (n == 0)
            Damaged(QStringLiteral("the file ends inside the block at byte %1").arg(offset));
        done += std::size_t(n);
    }
}

void MdxFile::WriteAt(std::int64_t offset, const void *buffer, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pwrite(m_fd, static_cast<const char *>(buffer) + done, length - done, offset + std::int64_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError(QStringLiteral("cannot write"));
        }
        done += std::size_t(n);
    }
}

void MdxFile::WriteGathered(std::int64_t offset, std::vector<iovec> parts)
{
    std::size_t first = 0;
    while (first < parts.size()) {
        const int count = int(std::min<std::size_t>(parts.size() - first, IOV_MAX));
        const ssize_t n = ::pwritev(m_fd, parts.data() + first, count, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError(QStringLiteral("cannot write"));
        }
        offset += n;
        // Past what went out: whole parts, then the rest of a part.
        std::size_t left = std::size_t(n);
        while (first < parts.size() && left >= parts[first].iov_len) {
            left -= parts[first].iov_len;
            ++first;
        }
        if (first < parts.size() && left > 0) {
            parts[first].iov_base = static_cast<char *>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
}

std::uint32_t MdxFile::CheckedPageCount(const std::uint8_t *header) const
{
    const std::uint32_t pageCount = Get32(header + kHdrPageCount);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        IoError(QStringLiteral("cannot read the file size"));
    if (pageCount < std::uint32_t(kHeaderPages) || std::int64_t(pageCount) * kPageSize > std::int64_t(st.st_size))
        Damaged(QStringLiteral("page count %1 does not fit the file of %2 bytes").arg(pageCount).arg(st.st_size));
    return pageCount;
}

void MdxFile::CheckTagPages(const QString &name, const std::uint8_t *headerBlock) const
{
    const QString what = QStringLiteral("tag %1: ").arg(name);
    const std::uint32_t tagPages = Get32(headerBlock + kThTagPages);
    if (std::int64_t(tagPages) > std::int64_t(m_pageCount))
        Damaged(what + QStringLiteral("it claims %1 pages of a file of %2").arg(tagPages).arg(m_pageCount));
    CheckPageNumber(Get32(headerBlock + kThRootPage));
    // Not read to find keys, but written back after every change: a lie
    // here would go on into the file.
    for (const int field : {kThFirstLeaf, kThLastLeaf}) {
        const std::uint32_t leaf = Get32(headerBlock + field);
        if (leaf != 0)
            CheckPageNumber(leaf);
    }
}

void MdxFile::CheckPageNumber(std::uint32_t page) const
{
    if (page < std::uint32_t(kHeaderPages) || std::uint64_t(page) + std::uint64_t(m_blockFactor) > m_pageCount)
        Damaged(QStringLiteral("page %1 lies outside the file of %2 pages").arg(page).arg(m_pageCount));
}

MdxFile::Page &MdxFile::GetPage(std::uint32_t number) const
{
    RecentPage &slot = RecentSlot(number);
    Page *known = slot.number == number ? slot.page : nullptr;
    if (!known) {
        auto it = m_cache.find(number);
        if (it != m_cache.end()) {
            known = it->second.get();
            slot = {number, known};
        }
    }
    if (known) {
        ++m_stats.cacheHits;
        Page &p = *known;
        if (p.probation && (p.step != m_step || m_updateDepth > 0)) {
            Keep(p);
        } else {
            std::list<std::uint32_t> &list = p.probation ? m_probation : m_lru;
            if (p.lru != list.begin())
                list.splice(list.begin(), list, p.lru);
        }
        p.step = m_step;
        return p;
    }
    CheckPageNumber(number);
    auto page = std::make_unique<Page>();
    page->number = number;
    if (!m_spareBuffers.empty()) {
        page->data = std::move(m_spareBuffers.back());
        m_spareBuffers.pop_back();
    }
    page->data.resize(std::size_t(m_blockBytes));
    ReadAt(std::int64_t(number) * kPageSize, page->data.data(), page->data.size());
    ++m_stats.pageReads;
    // A writer keeps what it reads (it changes those pages), and so does a
    // reader for a page it read from the file twice before.
    const bool keep = m_updateDepth > 0 || (number < m_loads.size() && m_loads[number] >= kLoadsBeforeKept);
    page->probation = !keep;
    page->step = m_step;
    std::list<std::uint32_t> &list = keep ? m_lru : m_probation;
    list.push_front(number);
    page->lru = list.begin();
    Page &ref = *page;
    m_cache.emplace(number, std::move(page));
    slot = {number, &ref};
    return ref;
}

void MdxFile::Keep(Page &page) const
{
    if (!page.probation)
        return;
    m_probation.erase(page.lru);
    page.probation = false;
    m_lru.push_front(page.number);
    page.lru = m_lru.begin();
}

void MdxFile::Forget(std::unordered_map<std::uint32_t, std::unique_ptr<Page>>::iterator it) const
{
    Page &page = *it->second;
    (page.probation ? m_probation : m_lru).erase(page.lru);
    ForgetRecent(page.number);
    m_cache.erase(it);
}

const std::uint8_t *MdxFile::NodeFor(const TagInfo &tag, std::uint32_t number) const
{
    Page &page = GetPage(number);
    const std::uint8_t *node = page.data.data();
    if (page.validatedFor == tag.index)
        return node;
    // Checked once per page load: afterwards the binary searches may trust it.
    const std::uint32_t count = Get32(node + kNodeCount);
    if (count > std::uint32_t(tag.maxKeys))
        Damaged(QStringLiteral("tag %1: page %2 claims %3 entries, more than %4")
                    .arg(tag.def.name)
                    .arg(number)
                    .arg(count)
                    .arg(tag.maxKeys));
    const int n = int(count);
    const bool leaf = IsLeaf(tag, node);
    for (int i = 1; i < n; ++i) {
        const int c = Compare(tag, tag.KeyAt(node, i - 1), tag.KeyAt(node, i), tag.keyLength);
        if (c > 0 || (leaf && c == 0 && tag.PtrAt(node, i - 1) >= tag.PtrAt(node, i)))
            Damaged(QStringLiteral("tag %1: keys out of order in page %2").arg(tag.def.name).arg(number));
    }
    if (leaf) {
        for (int i = 0; i < n; ++i) {
            if (tag.PtrAt(node, i) == 0)
                Damaged(QStringLiteral("tag %1: record number 0 in page %2").arg(tag.def.name).arg(number));
        }
    } else {
        for (int i = 0; i <= n; ++i) {
            const std::uint32_t child = tag.PtrAt(node, i);
            if (child == number)
                Damaged(QStringLiteral("tag %1: page %2 points to itself").arg(tag.def.name).arg(number));
            CheckPageNumber(child);
        }
    }
    page.validatedFor = tag.index;
    return node;
}

std::uint8_t *MdxFile::WritableNode(const TagInfo &tag, std::uint32_t number)
{
    NodeFor(tag, number);
    Page &page = GetPage(number);
    MarkDirty(page);
    return page.data.data();
}

void MdxFile::MarkDirty(Page &page)
{
    Keep(page);
    if (!page.dirty) {
        page.dirty = true;
        ++m_dirtyCount;
        m_dirtyPages.push_back(page.number);
    }
}

void MdxFile::WritePage(Page &page) const
{
    const_cast<MdxFile *>(this)->WriteAt(std::int64_t(page.number) * kPageSize, page.data.data(), page.data.size());
    ++m_stats.pageWrites;
    page.dirty = false;
    --m_dirtyCount;
}

void MdxFile::EvictIfNeeded() const
{
    // Called between steps: what the next step uses again was used in an
    // earlier one.
    ++m_step;
    if (m_journal && m_dirtyCount > 0) {
        // A journaled update writes its pages only after the journal: they
        // stay in memory until the commit, the cache shrinks afterwards.
        return;
    }
    while (m_probation.size() > kProbationPages) {
        const std::uint32_t victim = m_probation.back();
        auto it = m_cache.find(victim);
        if (m_loads.size() < m_pageCount)
            m_loads.resize(m_pageCount, 0);
        if (victim < m_loads.size() && m_loads[victim] < 255)
            ++m_loads[victim];
        // Its buffer serves the next page read.
        if (m_spareBuffers.size() < kProbationPages)
            m_spareBuffers.push_back(std::move(it->second->data));
        m_probation.pop_back();
        ForgetRecent(victim);
        m_cache.erase(it);
    }
    while (m_cache.size() > m_cacheCapacityPages && !(m_lru.empty() && m_probation.empty())) {
        std::list<std::uint32_t> &list = m_lru.empty() ? m_probation : m_lru;
        const std::uint32_t victim = list.back();
        auto it = m_cache.find(victim);
        if (it->second->dirty) {
            // Only inside an update: the file is marked before a page reaches it.
            const_cast<MdxFile *>(this)->EnsureMarkedInUpdate();
            WritePage(*it->second);
        }
        list.pop_back();
        ForgetRecent(victim);
        m_cache.erase(it);
    }
}

void MdxFile::DropCache() const
{
    for (RecentPage &slot : m_recent)
        slot.page = nullptr;
    m_cache.clear();
    m_lru.clear();
    m_probation.clear();
    m_dirtyCount = 0;
    m_dirtyPages.clear();
}

void MdxFile::SetCacheCapacity(std::size_t bytes)
{
    m_cacheCapacityPages = std::max<std::size_t>(64, bytes / std::size_t(m_blockBytes));
    if (m_updateDepth == 0)
        EvictIfNeeded();
}

std::uint32_t MdxFile::AllocatePage(TagInfo &tag)
{
    std::uint32_t number;
    Page *page;
    if (m_firstFree != 0) {
        number = m_firstFree;
        page = &GetPage(number);
        const std::uint32_t next = Get32(page->data.data() + kNodeSpare);
        if (next == number)
            Damaged(QStringLiteral("the free-block chain loops at page %1").arg(number));
        if (next != 0)
            CheckPageNumber(next);
        m_firstFree = next;
        std::fill(page->data.begin(), page->data.end(), std::uint8_t(0));
    } else {
        number = m_pageCount;
        m_pageCount += std::uint32_t(m_blockFactor);
        auto fresh = std::make_unique<Page>();
        fresh->number = number;
        fresh->data.assign(std::size_t(m_blockBytes), 0);
        m_lru.push_front(number);
        fresh->lru = m_lru.begin();
        page = fresh.get();
        m_cache[number] = std::move(fresh);
        RecentSlot(number) = {number, page};
    }
    page->validatedFor = tag.index;
    MarkDirty(*page);
    tag.tagPages += std::uint32_t(m_blockFactor);
    m_headerChanged = true;
    return number;
}

void MdxFile::FreePage(TagInfo &tag, std::uint32_t number)
{
    Page &page = GetPage(number);
    std::fill(page.data.begin(), page.data.end(), std::uint8_t(0));
    Put32(page.data.data() + kNodeSpare, m_firstFree);
    page.validatedFor = -1;
    MarkDirty(page);
    m_firstFree = number;
    if (tag.tagPages >= std::uint32_t(m_blockFactor))
        tag.tagPages -= std::uint32_t(m_blockFactor);
    m_headerChanged = true;
}

// ---------------------------------------------------------------------------
// Locks, change detection and updates

bool MdxFile::TryLock(short type) const
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockOffset;
    fl.l_len = kLockLength;
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno == EAGAIN || errno == EACCES || errno == EINTR)
        return false;
    IoError(QStringLiteral("cannot lock"));
}

void MdxFile::Lock(short type) const
{
    if (TryLock(type))
        return;
    // Waits without blocking in the kernel, so that two handles of one thread
    // end in a clear error instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + kLockTimeout;
    auto pause = std::chrono::microseconds(50);
    while (!TryLock(type)) {
        if (std::chrono::steady_clock::now() > deadline)
            throw MdxError(MdxError::Code::kIo, m_path, QStringLiteral("the index stays locked by another writer"));
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

void MdxFile::Unlock() const
{
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockOffset;
    fl.l_len = kLockLength;
    ::fcntl(m_fd, F_OFD_SETLK, &fl);
}

void MdxFile::ReadHead(std::uint8_t *head) const
{
    MapHeadWhenWorthIt();
    if (!m_headMap.IsMapped()) {
        ReadAt(0, head, kHeadCompareBytes);
        return;
    }
    // On a local file system the mapping shows every write() at once. The
    // fence keeps this read after the page reads of the step it validates.
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(head, m_headMap.Data(), kHeadCompareBytes);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (m_headMap.Faulted()) {
        // Our writers never cut the header pages off: another program did.
        m_headMap.Unmap();
        m_headMapAllowed = false;
        Damaged(QStringLiteral("the index file was cut short by another program"));
    }
}

bool MdxFile::CheckFresh() const
{
    std::uint8_t head[kHeadCompareBytes];
    ReadHead(head);
    if (std::memcmp(head, m_header.data(), sizeof head) == 0)
        return false;
    // The caller holds a lock that no writer holds at the same time: a mark
    // left in place means its writer is gone.
    const bool own = std::memcmp(head + kHdrOwnSignature, kOwnSignature, 4) == 0;
    if (own && head[kHdrOwnState] == kStateJournaled) {
        auto *self = const_cast<MdxFile *>(this);
        if (m_updateDepth > 0 && !m_readOnly) {
            // A writer: finish it from the journal, then read the result.
            if (!ReplayJournal(m_fd, m_path, m_tableWriter))
                Damaged(QStringLiteral("the last update of the index did not finish and its journal does not fit"));
            m_recovered = true;
        } else if (m_recoveryHook && !m_inRecoveryHook) {
            // A reader: let go, have the update finished the way a writer
            // would (table lock first), and look again.
            Unlock();
            m_inRecoveryHook = true;
            try {
                self->m_recoveryHook();
            } catch (...) {
                m_inRecoveryHook = false;
                Lock(F_RDLCK);
                throw;
            }
            m_inRecoveryHook = false;
            Lock(F_RDLCK);
            ReadHead(head);
            if (std::memcmp(head, m_header.data(), sizeof head) == 0)
                return true;
            if (head[kHdrOwnState] != kStateClean)
                Damaged(QStringLiteral("the last update of the index did not finish"));
        } else {
            Damaged(QStringLiteral("the last update of the index did not finish"));
        }
    } else if (own && head[kHdrOwnState] != kStateClean) {
        Damaged(QStringLiteral("the last update of the index did not finish"));
    }
    ReloadAfterChange();
    return true;
}

void MdxFile::ReloadAfterChange() const
{
    if (g_reloadHook)
        g_reloadHook();
    std::vector<std::uint8_t> header(kHeaderPages * kPageSize);
    ReadAt(0, header.data(), header.size());
    // A header in mid-update (a writer marked it since the caller looked, or
    // died after marking) is not taken over: the caller waits for the writer,
    // or has its update finished, under the lock. Taken over, it would equal
    // what a dead writer leaves on disk, and no later step of this handle
    // would see that update unfinished: its next post would go on top of it.
    if (std::memcmp(header.data() + kHdrOwnSignature, kOwnSignature, 4) == 0 && header[kHdrOwnState] != kStateClean)
        Damaged(QStringLiteral("the index is in the middle of an update"));
    if (Get16(header.data() + kHdrTagsInUse) != m_tags.size()
        || Get16(header.data() + kHdrBlockFactor) != m_blockFactor)
        Damaged(QStringLiteral("the tags of the index changed under an open handle"));
    // What another writer left is checked as at the open, before this
    // handle takes any of it over (a refused change leaves the handle as
    // it was, and the next call looks again).
    const std::uint32_t pageCount = CheckedPageCount(header.data());
    const std::uint32_t firstFree = Get32(header.data() + kHdrFirstFree);
    std::vector<std::vector<std::uint8_t>> blocks;
    const std::uint32_t pageCountBefore = m_pageCount;
    m_pageCount = pageCount;
    try {
        if (firstFree != 0)
            CheckPageNumber(firstFree);
        for (const auto &tag : m_tags) {
            CheckPageNumber(tag->headerPage);
            std::vector<std::uint8_t> block(tag->headerBlock.size());
            ReadAt(std::int64_t(tag->headerPage) * kPageSize, block.data(), block.size());
            CheckTagPages(tag->def.name, block.data());
            blocks.push_back(std::move(block));
        }
    } catch (...) {
        m_pageCount = pageCountBefore;
        throw;
    }
    // The pages the other writer's update did not write stay: its journal
    // record names every page it wrote. Without a record that fits this very
    // update the whole cache goes, as it always may.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> written;
    if (m_cache.empty() || m_dirtyCount > 0 || pageCount < pageCountBefore
        || !PagesWrittenSince(m_counter, header.data(), written)) {
        DropCache();
    } else {
        for (const auto &[first, end] : written) {
            // Blocks that start up to a block before the write overlap it.
            const std::uint32_t from = first >= std::uint32_t(m_blockFactor) ? first - std::uint32_t(m_blockFactor) + 1 : 0;
            for (std::uint32_t number = from; number < end; ++number) {
                auto it = m_cache.find(number);
                if (it == m_cache.end())
                    continue;
                Forget(it);
            }
        }
        ++m_stats.reloadsKeepingPages;
    }
    m_header = std::move(header);
    m_firstFree = firstFree;
    m_counter = Get32(m_header.data() + kHdrOwnCounter);
    for (std::size_t i = 0; i < m_tags.size(); ++i) {
        TagInfo &tag = *m_tags[i];
        tag.headerBlock = std::move(blocks[i]);
        const std::uint8_t *t = tag.headerBlock.data();
        tag.root = Get32(t + kThRootPage);
        tag.tagPages = Get32(t + kThTagPages);
        tag.firstLeaf = Get32(t + kThFirstLeaf);
        tag.lastLeaf = Get32(t + kThLastLeaf);
    }
    ++m_generation;
}

bool MdxFile::HeadChanged() const
{
    std::uint8_t head[kHeadCompareBytes];
    ReadHead(head);
    return std::memcmp(head, m_header.data(), sizeof head) != 0;
}

void MdxFile::RunRead(const std::function<void()> &op, const std::function<void()> &restore) const
{
    if (m_exclusive || m_updateDepth > 0 || m_readDepth > 0) {
        op();
        if (m_updateDepth == 0 && m_readDepth == 0)
            ++m_step;
        return;
    }
    // Optimistic: the pages in the cache are those of the change counter seen
    // before the step. A step that read pages from the file checks the header
    // again afterwards and starts over when a writer changed it meanwhile.
    for (int attempt = 0;; ++attempt) {
        std::uint8_t head[kHeadCompareBytes];
        ReadHead(head);
        if (std::memcmp(head, m_header.data(), sizeof head) != 0) {
            const bool inUpdate =
                std::memcmp(head + kHdrOwnSignature, kOwnSignature, 4) == 0 && head[kHdrOwnState] != kStateClean;
            bool reloaded = false;
            if (!inUpdate && attempt < 8) {
                try {
                    ReloadAfterChange();
                    reloaded = true;
                } catch (const MdxError &) {
                }
            }
            if (!reloaded) {
                // A writer is at work (or died): wait for it under the lock.
                restore();
                ReadSection locked(this);
                op();
                return;
            }
        }
        const std::uint64_t reads = m_stats.pageReads;
        ++m_readDepth;
        try {
            op();
        } catch (const MdxError &) {
            --m_readDepth;
            if (!HeadChanged())
                throw;
            restore();
            continue;
        }
        --m_readDepth;
        if (m_stats.pageReads == reads || !HeadChanged()) {
            EvictIfNeeded();
            return;
        }
        restore();
    }
}

bool MdxFile::Refresh()
{
    if (m_exclusive || m_updateDepth > 0)
        return false;
    Lock(F_RDLCK);
    bool changed = false;
    try {
        changed = CheckFresh();
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    EvictIfNeeded();
    return changed;
}

void MdxFile::RequireWritable() const
{
    if (m_readOnly)
        throw MdxError(MdxError::Code::kReadOnly, m_path, QStringLiteral("the index is open read-only"));
}

void MdxFile::BeginUpdate()
{
    RequireWritable();
    if (m_updateDepth++ > 0)
        return;
    if (m_exclusive)
        return;
    try {
        Lock(F_WRLCK);
    } catch (...) {
        m_updateDepth = 0;
        throw;
    }
    try {
        CheckFresh();
    } catch (...) {
        m_updateDepth = 0;
        Unlock();
        throw;
    }
}

void MdxFile::WriteOwnState(std::uint8_t state)
{
    std::uint8_t *h = m_header.data();
    std::memcpy(h + kHdrOwnSignature, kOwnSignature, 4);
    h[kHdrOwnState] = state;
    WriteHead(kHdrOwnSignature, h + kHdrOwnSignature, kHdrOwnLength);
}

void MdxFile::WriteHead(int offset, const std::uint8_t *bytes, std::size_t length)
{
    if (!m_headMap.IsMapped() || m_readOnly || offset + length > std::size_t(kHeadCompareBytes)) {
        WriteAt(offset, bytes, length);
        return;
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    std::memcpy(m_headMap.WritableData() + offset, bytes, length);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_headMap.Faulted()) {
        m_headMap.Unmap();
        m_headMapAllowed = false;
        Damaged(QStringLiteral("the index file was cut short by another program"));
    }
}

void MdxFile::EnsureMarkedInUpdate()
{
    if (m_markedInUpdate)
        return;
    WriteOwnState(kStateInUpdate);
    m_markedInUpdate = true;
}

void MdxFile::WriteTagHeader(TagInfo &tag, std::vector<PendingWrite> *journal)
{
    if (tag.structureChanged) {
        tag.structureChanged = false;
        TreePath path;
        DescendEdge(tag, false, path);
        tag.firstLeaf = path.back().page;
        DescendEdge(tag, true, path);
        tag.lastLeaf = path.back().page;
    }
    std::uint8_t *t = tag.headerBlock.data();
    const std::vector<std::uint8_t> before(t, t + kPageSize);
    Put32(t + kThRootPage, tag.root);
    Put32(t + kThTagPages, tag.tagPages);
    Put32(t + kThFirstLeaf, tag.firstLeaf);
    Put32(t + kThLastLeaf, tag.lastLeaf);
    const std::uint8_t *root = NodeFor(tag, tag.root);
    t[kThHasKeys] = Get32(root) > 0 ? 1 : 0;
    tag.dirty = false;
    if (std::memcmp(before.data(), t, kPageSize) == 0)
        return;  // only the pages changed: the tag header stays as it is
    t[kThSerial] = std::uint8_t(t[kThSerial] + 1);
    // dBASE reads the tag header from its first page only; write what it uses.
    const std::size_t length = std::min<std::size_t>(tag.headerBlock.size(), kPageSize);
    if (journal)
        journal->push_back({std::int64_t(tag.headerPage) * kPageSize, std::vector<std::uint8_t>(t, t + length), 0});
    else
        WriteAt(std::int64_t(tag.headerPage) * kPageSize, t, length);
}

void MdxFile::Commit()
{
    bool tagsDirty = false;
    for (auto &tag : m_tags)
        tagsDirty = tagsDirty || tag->dirty;
    const bool journalAnyway = m_journalThisUpdate && m_journal && !m_exclusive && !m_tableWrites.empty();
    m_journalThisUpdate = false;
    // An exclusive handle writes past the journal, and no other handle reads
    // it meanwhile: what a shared writer left in it (record images of a step
    // it died before forgetting) goes at the handle's first change as well.
    RefuseAfterUnfinishedTableStep();
    if (m_exclusive && !m_readOnly && !m_journalChecked)
        ForgetOldRecordImages();
    if (m_dirtyCount == 0 && !m_headerChanged && !tagsDirty && !m_markedInUpdate && !journalAnyway) {
        if (m_journal && !m_journalChecked)
            ForgetOldRecordImages();
        // No index page changed: the table's writes need no journal.
        std::vector<PendingWrite> writes = std::move(m_tableWrites);
        m_tableWrites.clear();
        for (const PendingWrite &w : writes) {
            if (!w.replayOnly)
                m_tableWriter(w.file, w.offset, reinterpret_cast<const char *>(w.bytes.data()), w.bytes.size());
        }
        return;
    }
    if (m_journal && !m_exclusive && !m_markedInUpdate) {
        CommitJournaled();
        return;
    }
    if (!m_exclusive)
        InvalidateJournalRecord();
    // Dirty pages in file order, neighbours in one write.
    std::sort(m_dirtyPages.begin(), m_dirtyPages.end());
    m_dirtyPages.erase(std::unique(m_dirtyPages.begin(), m_dirtyPages.end()), m_dirtyPages.end());
    std::vector<Page *> dirty;
    dirty.reserve(m_dirtyPages.size());
    for (std::uint32_t number : m_dirtyPages) {
        auto it = m_cache.find(number);
        if (it != m_cache.end() && it->second->dirty)
            dirty.push_back(it->second.get());
    }
    m_dirtyPages.clear();
    // Pages past the end the header on disk knows first, before the mark: a
    // file that cannot grow (a full disk) leaves the index as it was.
    const std::uint32_t knownPages = Get32(m_header.data() + kHdrPageCount);
    std::stable_partition(dirty.begin(), dirty.end(), [&](const Page *p) { return p->number >= knownPages; });
    const std::size_t fresh = std::size_t(std::count_if(dirty.begin(), dirty.end(), [&](const Page *p) {
        return p->number >= knownPages;
    }));
    std::vector<std::uint8_t> run;
    std::size_t i = 0;
    while (i < dirty.size()) {
        if (i == fresh) {
            EnsureMarkedInUpdate();
            for (auto &tag : m_tags) {
                if (tag->dirty)
                    WriteTagHeader(*tag, nullptr);
            }
        }
        std::size_t j = i + 1;
        while (j < dirty.size() && j != fresh && dirty[j]->number == dirty[j - 1]->number + std::uint32_t(m_blockFactor)
               && j - i < 256)
            ++j;
        if (j == i + 1) {
            WritePage(*dirty[i]);
        } else {
            // One gathering write, without copying the pages together.
            std::vector<iovec> parts(j - i);
            for (std::size_t k = i; k < j; ++k)
                parts[k - i] = {dirty[k]->data.data(), dirty[k]->data.size()};
            WriteGathered(std::int64_t(dirty[i]->number) * kPageSize, parts);
            for (std::size_t k = i; k < j; ++k) {
                dirty[k]->dirty = false;
                --m_dirtyCount;
                ++m_stats.pageWrites;
            }
        }
        i = j;
    }
    if (fresh == dirty.size()) {
        EnsureMarkedInUpdate();
        for (auto &tag : m_tags) {
            if (tag->dirty)
                WriteTagHeader(*tag, nullptr);
        }
    }
    std::uint8_t *h = m_header.data();
    Put32(h + kHdrPageCount, m_pageCount);
    Put32(h + kHdrFirstFree, m_firstFree);
    PutDate(h + kHdrUpdated, Today());
    std::memcpy(h + kHdrOwnSignature, kOwnSignature, 4);
    Put32(h + kHdrOwnCounter, ++m_counter);
    h[kHdrOwnState] = kStateClean;
    WriteHead(0, h, kHeadCompareBytes);
    m_markedInUpdate = false;
    m_headerChanged = false;
}

void MdxFile::EndUpdate()
{
    if (m_updateDepth <= 0)
        return;
    if (--m_updateDepth > 0) {
        EvictIfNeeded();  // a long outer update keeps to the cache size too
        return;
    }
    try {
        Commit();
    } catch (...) {
        // What reached the file is the truth (a journaled update that got
        // as far as its mark is finished by the next writer).
        m_tableWrites.clear();
        m_journalThisUpdate = false;
        RevertToDisk();
        if (!m_exclusive)
            Unlock();
        throw;
    }
    if (!m_exclusive)
        Unlock();
    EvictIfNeeded();
}

void MdxFile::AbandonUpdate()
{
    if (m_updateDepth <= 0)
        return;
    m_updateDepth = 0;
    m_tableWrites.clear();
    m_journalThisUpdate = false;
    RevertToDisk();
    if (!m_exclusive)
        Unlock();
}

void MdxFile::RevertToDisk()
{
    m_markedInUpdate = false;
    m_headerChanged = false;
    DropCache();
    try {
        // What is on disk is the truth again (marked when pages were written).
        std::vector<std::uint8_t> header(kHeaderPages * kPageSize);
        ReadAt(0, header.data(), header.size());
        m_header = std::move(header);
        m_pageCount = Get32(m_header.data() + kHdrPageCount);
        m_firstFree = Get32(m_header.data() + kHdrFirstFree);
        if (std::memcmp(m_header.data() + kHdrOwnSignature, kOwnSignature, 4) == 0) {
            m_counter = Get32(m_header.data() + kHdrOwnCounter);
            // Held as it is, the mark this update left would equal the file
            // and the next step would take it for a finished state; held as
            // clean, the next step sees it and has the update finished (a
            // journaled one from its journal) or reports it.
            m_header[kHdrOwnState] = kStateClean;
        }
        for (auto &tag : m_tags) {
            ReadAt(std::int64_t(tag->headerPage) * kPageSize, tag->headerBlock.data(), tag->headerBlock.size());
            tag->root = Get32(tag->headerBlock.data() + kThRootPage);
            tag->tagPages = Get32(tag->headerBlock.data() + kThTagPages);
            tag->firstLeaf = Get32(tag->headerBlock.data() + kThFirstLeaf);
            tag->lastLeaf = Get32(tag->headerBlock.data() + kThLastLeaf);
            tag->dirty = false;
            tag->structureChanged = false;
        }
    } catch (...) {
    }
    ++m_generation;
}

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
//      3 bytes 0, uint32 length, uint64 offset, the bytes, padded to 8.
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
// of the table and its memos (the record as it was posted, a rewritten memo)
// are zeros from then on, so that a value the record no longer holds (a
// password saved again protected) does not live on beside the table. Sets
// the check sum again and writes the front of the record up to the last of
// those bytes in one write; a reader that reads the record meanwhile finds
// its sum wrong and drops its cache, as for any record it cannot use.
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
        if (record[at] != 0 && std::any_of(bytes, bytes + length, [](std::uint8_t b) { return b != 0; })) {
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

void MdxFile::AddTableWrite(int file, std::int64_t offset, const char *data, std::size_t length, bool replayOnly)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(data);
    m_tableWrites.push_back({offset, std::vector<std::uint8_t>(p, p + length), file, replayOnly});
}

void MdxFile::AddTableWrite(int file, std::int64_t offset, std::vector<std::uint8_t> bytes, bool replayOnly)
{
    m_tableWrites.push_back({offset, std::move(bytes), file, replayOnly});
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
        Put32(record.data() + at + 4, std::uint32_t(w.bytes.size()));
        const std::uint64_t offset = std::uint64_t(w.offset);
        std::memcpy(record.data() + at + 8, &offset, 8);
        std::memcpy(record.data() + at + kJournalEntryHead, w.bytes.data(), w.bytes.size());
        if (w.file != 0 && !w.bytes.empty())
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
        auto it = m_cache.find(number);
        if (it != m_cache.end() && it->second->dirty)
            dirty.push_back(it->second.get());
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
            if (!w.replayOnly)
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
                if (!w.replayOnly)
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

// ---------------------------------------------------------------------------
// Tags

int MdxFile::FindTag(const QString &name) const
{
    const QString wanted = name.trimmed();
    for (const auto &tag : m_tags) {
        if (tag->def.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return tag->index;
    }
    return -1;
}

const TagDefinition &MdxFile::Tag(int tag) const
{
    if (tag < 0 || tag >= TagCount())
        throw MdxError(MdxError::Code::kInvalidArgument, m_path, QStringLiteral("no tag %1").arg(tag));
    return m_tags[std::size_t(tag)]->def;
}

const KeyExpression &MdxFile::Expression(int tag) const
{
    Tag(tag);
    return m_tags[std::size_t(tag)]->expr;
}

char MdxFile::KeyType(int tag) const
{
    Tag(tag);
    return m_tags[std::size_t(tag)]->keyType;
}

int MdxFile::KeyLength(int tag) const
{
    Tag(tag);
    return m_tags[std::size_t(tag)]->keyLength;
}

void MdxFile::TouchTag(TagInfo &tag, bool structure)
{
    tag.dirty = true;
    if (structure)
        tag.structureChanged = true;
    ++m_generation;
}

// ---------------------------------------------------------------------------
// The B-tree

int MdxFile::Compare(const TagInfo &tag, const std::uint8_t *a, const std::uint8_t *b, int length) const
{
    const int c = length < tag.keyLength ? std::memcmp(a, b, std::size_t(length))
                                         : CompareKeys(tag.keyType, a, b, tag.keyLength);
    return tag.def.descending ? -c : c;
}

int MdxFile::CompareEntry(const TagInfo &tag, const std::uint8_t *key, std::uint32_t recno,
                          const std::uint8_t *key2, std::uint32_t recno2) const
{
    const int c = Compare(tag, key, key2, tag.keyLength);
    if (c != 0)
        return c;
    return recno < recno2 ? -1 : (recno > recno2 ? 1 : 0);
}

bool MdxFile::IsLeaf(const TagInfo &tag, const std::uint8_t *node) const
{
    const std::uint32_t n = std::min<std::uint32_t>(Get32(node), std::uint32_t(tag.maxKeys));
    return Get32(tag.Slot(node, int(n))) == 0;
}

void MdxFile::CheckRootAgainstHeader(const TagInfo &tag, const std::uint8_t *root) const
{
    // A header that says the tag holds keys over a root that is an empty
    // leaf: every read of the tag would find nothing, as if the table were
    // empty. Inside an update the header is written at its end.
    if (!tag.dirty && tag.headerBlock[kThHasKeys] != 0 && Get32(root + kNodeCount) == 0 && IsLeaf(tag, root))
        Damaged(QStringLiteral("tag %1: the header says it holds keys, its root page %2 holds none")
                    .arg(tag.def.name)
                    .arg(tag.root));
}

void MdxFile::DescendLowerBound(const TagInfo &tag, const std::uint8_t *key, int length, TreePath &path) const
{
    path.clear();
    std::uint32_t page = tag.root;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, page);
        if (depth == 0)
            CheckRootAgainstHeader(tag, node);
        const int n = int(Get32(node));
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Compare(tag, tag.KeyAt(node, mid), key, length) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        path.push_back({page, lo});
        if (IsLeaf(tag, node))
            return;
        page = tag.PtrAt(node, lo);
    }
}

void MdxFile::DescendFrom(const TagInfo &tag, TreePath &path, bool last) const
{
    for (;;) {
        if (int(path.size()) > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, path.back().page);
        if (IsLeaf(tag, node))
            return;
        const std::uint32_t child = tag.PtrAt(node, path.back().index);
        const std::uint8_t *childNode = NodeFor(tag, child);
        const int n = int(Get32(childNode));
        path.push_back({child, last ? n : 0});
    }
}

void MdxFile::DescendEdge(const TagInfo &tag, bool last, TreePath &path) const
{
    path.clear();
    const std::uint8_t *root = NodeFor(tag, tag.root);
    CheckRootAgainstHeader(tag, root);
    path.push_back({tag.root, last ? int(Get32(root)) : 0});
    DescendFrom(tag, path, last);
}

bool MdxFile::Normalize(const TagInfo &tag, TreePath &path) const
{
    for (int guard = 0;; ++guard) {
        const std::uint8_t *leaf = NodeFor(tag, path.back().page);
        if (path.back().index < int(Get32(leaf)))
            return true;
        int level = int(path.size()) - 2;
        while (level >= 0) {
            const std::uint8_t *node = NodeFor(tag, path[std::size_t(level)].page);
            if (path[std::size_t(level)].index < int(Get32(node)))
                break;
            --level;
        }
        if (level < 0)
            return false;
        ++path[std::size_t(level)].index;
        path.resize(std::size_t(level) + 1);
        DescendFrom(tag, path, false);
        if (guard > 1 << 30)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
    }
}

bool MdxFile::StepForward(const TagInfo &tag, TreePath &path) const
{
    ++path.back().index;
    return Normalize(tag, path);
}

bool MdxFile::StepBack(const TagInfo &tag, TreePath &path) const
{
    for (;;) {
        if (path.back().index > 0) {
            const std::uint8_t *leaf = NodeFor(tag, path.back().page);
            path.back().index = std::min(path.back().index, int(Get32(leaf))) - 1;
            if (path.back().index >= 0)
                return true;
        }
        int level = int(path.size()) - 2;
        while (level >= 0 && path[std::size_t(level)].index == 0)
            --level;
        if (level < 0) {
            path.back().index = 0;
            return false;
        }
        --path[std::size_t(level)].index;
        path.resize(std::size_t(level) + 1);
        DescendFrom(tag, path, true);
    }
}

bool MdxFile::FindEntry(const TagInfo &tag, const std::uint8_t *key, std::uint32_t recno, TreePath &path) const
{
    auto leafLowerBound = [&](const std::uint8_t *leaf, int from) {
        int lo = from, hi = int(Get32(leaf));
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (CompareEntry(tag, tag.KeyAt(leaf, mid), tag.PtrAt(leaf, mid), key, recno) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    auto foundAt = [&](const std::uint8_t *leaf, int j) {
        return j < int(Get32(leaf)) && tag.PtrAt(leaf, j) == recno
               && Compare(tag, tag.KeyAt(leaf, j), key, tag.keyLength) == 0;
    };

    // First try: down to the last place the key can be, which is where new
    // entries of an existing key usually go (record numbers grow).
    path.clear();
    std::uint32_t page = tag.root;
    bool leftmost = true;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, page);
        const int n = int(Get32(node));
        if (IsLeaf(tag, node)) {
            const int j = leafLowerBound(node, 0);
            if (j > 0 || leftmost) {
                path.push_back({page, j});
                return foundAt(node, j);
            }
            break;
        }
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Compare(tag, tag.KeyAt(node, mid), key, tag.keyLength) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        leftmost = leftmost && lo == 0;
        path.push_back({page, lo});
        page = tag.PtrAt(node, lo);
    }

    // Otherwise the key's entries run over several pages. A leaf holds the
    // entries of one key in record order, so at every level the child is
    // found by halving among those the key can be in, by each child's last
    // entry, instead of walking the key's pages from its first entry.
    path.clear();
    page = tag.root;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, page);
        const int n = int(Get32(node));
        if (IsLeaf(tag, node)) {
            const int j = leafLowerBound(node, 0);
            path.push_back({page, j});
            if (j < n)
                return foundAt(node, j);
            // Past this page's last entry: the entry would be the next page's first.
            TreePath next = path;
            if (!Normalize(tag, next))
                return false;
            const std::uint8_t *leaf = NodeFor(tag, next.back().page);
            if (!foundAt(leaf, next.back().index))
                return false;
            path = std::move(next);
            return true;
        }
        // The first index from `from` on where `below` no longer holds.
        auto partition = [](int from, int to, auto below) {
            while (from < to) {
                const int mid = (from + to) / 2;
                if (below(mid))
                    from = mid + 1;
                else
                    to = mid;
            }
            return from;
        };
        const int first =
            partition(0, n, [&](int i) { return Compare(tag, tag.KeyAt(node, i), key, tag.keyLength) < 0; });
        const int past =
            partition(first, n, [&](int i) { return Compare(tag, tag.KeyAt(node, i), key, tag.keyLength) <= 0; });
        // Children first..past can hold the key; the first of them whose last
        // entry is not below the one sought holds it, or else child past.
        const int lo = partition(first, past, [&](int i) {
            return LastEntryBelow(tag, tag.PtrAt(node, i), key, recno, depth);
        });
        path.push_back({page, lo});
        page = tag.PtrAt(node, lo);
    }
}

bool MdxFile::LastEntryBelow(const TagInfo &tag, std::uint32_t page, const std::uint8_t *key, std::uint32_t recno,
                             int depth) const
{
    for (;; ++depth) {
        if (depth > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, page);
        const int n = int(Get32(node));
        if (IsLeaf(tag, node)) {
            // An empty page holds nothing sought: passed over.
            return n == 0 || CompareEntry(tag, tag.KeyAt(node, n - 1), tag.PtrAt(node, n - 1), key, recno) < 0;
        }
        page = tag.PtrAt(node, n);
    }
}

void MdxFile::FixSeparators(TagInfo &tag, const TreePath &path, int level, const std::uint8_t *lastKey)
{
    std::uint8_t buffer[512];
    std::vector<std::uint8_t> big;
    std::uint8_t *key = buffer;
    if (tag.keyLength > int(sizeof buffer)) {
        big.resize(std::size_t(tag.keyLength));
        key = big.data();
    }
    std::memcpy(key, lastKey, std::size_t(tag.keyLength));
    for (int l = level; l > 0; --l) {
        const PathStep &parent = path[std::size_t(l - 1)];
        const std::uint8_t *node = NodeFor(tag, parent.page);
        if (parent.index < int(Get32(node))) {
            if (std::memcmp(tag.KeyAt(node, parent.index), key, std::size_t(tag.keyLength)) != 0) {
                std::uint8_t *w = WritableNode(tag, parent.page);
                std::memcpy(tag.Slot(w, parent.index) + 4, key, std::size_t(tag.keyLength));
            }
            return;
        }
    }
}

void MdxFile::InsertAt(TagInfo &tag, TreePath &path, const std::uint8_t *key, std::uint32_t recno)
{
    const int level = int(path.size()) - 1;
    const std::uint32_t page = path.back().page;
    const int j = path.back().index;
    std::uint8_t *node = WritableNode(tag, page);
    const int n = int(Get32(node));
    const int item = tag.itemLength;

    if (n < tag.maxKeys) {
        std::memmove(tag.Slot(node, j + 1), tag.Slot(node, j), std::size_t((n - j) * item));
        std::uint8_t *slot = tag.Slot(node, j);
        std::memset(slot, 0, std::size_t(item));
        Put32(slot, recno);
        std::memcpy(slot + 4, key, std::size_t(tag.keyLength));
        Put32(node, std::uint32_t(n + 1));
        Put32(tag.Slot(node, n + 1), 0);
        TouchTag(tag, false);
        if (j == n)
            FixSeparators(tag, path, level, key);
        return;
    }

    // Split. Appends at the right edge of the tree leave the left page full.
    bool rightEdge = j == n;
    for (int l = 0; l < level && rightEdge; ++l) {
        const std::uint8_t *p = NodeFor(tag, path[std::size_t(l)].page);
        rightEdge = path[std::size_t(l)].index == int(Get32(p));
    }
    std::vector<std::uint8_t> &all = m_scratch;
    all.assign(std::size_t((n + 1) * item), 0);
    node = WritableNode(tag, page);
    std::memcpy(all.data(), tag.Slot(node, 0), std::size_t(j * item));
    Put32(all.data() + j * item, recno);
    std::memcpy(all.data() + j * item + 4, key, std::size_t(tag.keyLength));
    std::memcpy(all.data() + (j + 1) * item, tag.Slot(node, j), std::size_t((n - j) * item));
    const int leftCount = rightEdge ? n : (n + 1) / 2;
    const int rightCount = n + 1 - leftCount;

    const std::uint32_t rightPage = AllocatePage(tag);
    node = WritableNode(tag, page);
    std::uint8_t *right = WritableNode(tag, rightPage);
    std::memset(node + kNodeEntries, 0, std::size_t(m_blockBytes - kNodeEntries));
    std::memcpy(tag.Slot(node, 0), all.data(), std::size_t(leftCount * item));
    Put32(node, std::uint32_t(leftCount));
    std::memset(right, 0, std::size_t(m_blockBytes));
    std::memcpy(tag.Slot(right, 0), all.data() + leftCount * item, std::size_t(rightCount * item));
    Put32(right, std::uint32_t(rightCount));

    std::vector<std::uint8_t> leftLast(all.begin() + (leftCount - 1) * item + 4,
                                       all.begin() + (leftCount - 1) * item + 4 + tag.keyLength);
    TouchTag(tag, true);
    InsertIntoParent(tag, path, level, leftLast.data(), rightPage);
}

void MdxFile::InsertIntoParent(TagInfo &tag, TreePath &path, int level, const std::uint8_t *leftLast,
                               std::uint32_t rightPage)
{
    const int item = tag.itemLength;
    const std::size_t keyArea = std::size_t(item - 4);
    if (level == 0) {
        const std::uint32_t leftPage = path[0].page;
        const std::uint32_t root = AllocatePage(tag);
        std::uint8_t *node = WritableNode(tag, root);
        Put32(node, 1);
        Put32(tag.Slot(node, 0), leftPage);
        std::memcpy(tag.Slot(node, 0) + 4, leftLast, std::size_t(tag.keyLength));
        Put32(tag.Slot(node, 1), rightPage);
        tag.root = root;
        TouchTag(tag, true);
        return;
    }
    const std::uint32_t parentPage = path[std::size_t(level - 1)].page;
    const int ci = path[std::size_t(level - 1)].index;
    std::uint8_t *node = WritableNode(tag, parentPage);
    const int n = int(Get32(node));

    if (n < tag.maxKeys) {
        std::vector<std::uint8_t> oldKey(keyArea, 0);
        if (ci < n) {
            std::memcpy(oldKey.data(), tag.Slot(node, ci) + 4, keyArea);
            std::memmove(tag.Slot(node, ci + 2), tag.Slot(node, ci + 1), std::size_t((n - ci - 1) * item + 4));
        }
        std::uint8_t *next = tag.Slot(node, ci + 1);
        Put32(next, rightPage);
        if (ci < n)  // the last child pointer has no key area (it may end the block)
            std::memcpy(next + 4, oldKey.data(), keyArea);
        std::memset(tag.Slot(node, ci) + 4, 0, keyArea);
        std::memcpy(tag.Slot(node, ci) + 4, leftLast, std::size_t(tag.keyLength));
        Put32(node, std::uint32_t(n + 1));
        TouchTag(tag, true);
        return;
    }

    // Split the interior node: children c0..c(n+1), keys k0..kn after the insert.
    std::vector<std::uint32_t> children;
    std::vector<std::uint8_t> keys;
    children.reserve(std::size_t(n + 2));
    keys.reserve(std::size_t(n + 1) * keyArea);
    for (int i = 0; i <= n; ++i) {
        children.push_back(tag.PtrAt(node, i));
        if (i == ci)
            children.push_back(rightPage);
    }
    for (int i = 0; i < n; ++i) {
        if (i == ci) {
            std::vector<std::uint8_t> k(keyArea, 0);
            std::memcpy(k.data(), leftLast, std::size_t(tag.keyLength));
            keys.insert(keys.end(), k.begin(), k.end());
        }
        keys.insert(keys.end(), tag.Slot(node, i) + 4, tag.Slot(node, i) + 4 + keyArea);
    }
    if (ci == n) {
        std::vector<std::uint8_t> k(keyArea, 0);
        std::memcpy(k.data(), leftLast, std::size_t(tag.keyLength));
        keys.insert(keys.end(), k.begin(), k.end());
    }
    const int total = n + 1;  // keys
    const int leftKeys = ci == n ? n - 1 : total / 2;
    const int rightKeys = total - leftKeys - 1;

    const std::uint32_t newPage = AllocatePage(tag);
    node = WritableNode(tag, parentPage);
    std::uint8_t *right = WritableNode(tag, newPage);
    auto fill = [&](std::uint8_t *target, int firstKey, int keyCount) {
        std::memset(target, 0, std::size_t(m_blockBytes));
        Put32(target, std::uint32_t(keyCount));
        for (int i = 0; i <= keyCount; ++i) {
            std::uint8_t *slot = tag.Slot(target, i);
            Put32(slot, children[std::size_t(firstKey + i)]);
            if (i < keyCount)
                std::memcpy(slot + 4, keys.data() + std::size_t(firstKey + i) * keyArea, keyArea);
        }
    };
    fill(node, 0, leftKeys);
    fill(right, leftKeys + 1, rightKeys);
    std::vector<std::uint8_t> up(keys.begin() + std::ptrdiff_t(std::size_t(leftKeys) * keyArea),
                                 keys.begin() + std::ptrdiff_t(std::size_t(leftKeys) * keyArea + std::size_t(tag.keyLength)));
    TouchTag(tag, true);
    InsertIntoParent(tag, path, level - 1, up.data(), newPage);
}

void MdxFile::RemoveAt(TagInfo &tag, TreePath &path)
{
    const int level = int(path.size()) - 1;
    const std::uint32_t page = path.back().page;
    const int j = path.back().index;
    std::uint8_t *node = WritableNode(tag, page);
    const int n = int(Get32(node));
    const int item = tag.itemLength;
    std::memmove(tag.Slot(node, j), tag.Slot(node, j + 1), std::size_t((n - j - 1) * item));
    std::memset(tag.Slot(node, n - 1), 0, std::size_t(item));
    Put32(node, std::uint32_t(n - 1));
    TouchTag(tag, false);
    if (n - 1 == 0 && level > 0) {
        FreePage(tag, page);
        TouchTag(tag, true);
        RemoveChild(tag, path, level - 1);
        return;
    }
    if (j == n - 1 && n - 1 > 0)
        FixSeparators(tag, path, level, tag.KeyAt(node, n - 2));
}

void MdxFile::RemoveChild(TagInfo &tag, TreePath &path, int parentLevel)
{
    const std::uint32_t page = path[std::size_t(parentLevel)].page;
    const int ci = path[std::size_t(parentLevel)].index;
    std::uint8_t *node = WritableNode(tag, page);
    const int n = int(Get32(node));
    const int item = tag.itemLength;
    TouchTag(tag, true);
    if (n == 0) {
        if (parentLevel == 0) {
            std::memset(node, 0, std::size_t(m_blockBytes));  // the tree is empty: an empty leaf
            return;
        }
        FreePage(tag, page);
        RemoveChild(tag, path, parentLevel - 1);
        return;
    }
    if (ci < n) {
        std::memmove(tag.Slot(node, ci), tag.Slot(node, ci + 1), std::size_t((n - ci - 1) * item + 4));
        std::memset(tag.Slot(node, n - 1) + 4, 0, std::size_t(item));
        Put32(node, std::uint32_t(n - 1));
    } else {
        std::vector<std::uint8_t> newLast(tag.KeyAt(node, n - 1), tag.KeyAt(node, n - 1) + tag.keyLength);
        std::memset(tag.Slot(node, n - 1) + 4, 0, std::size_t(item));
        Put32(node, std::uint32_t(n - 1));
        FixSeparators(tag, path, parentLevel, newLast.data());
    }
    if (parentLevel == 0)
        CollapseRoot(tag);
}

void MdxFile::CollapseRoot(TagInfo &tag)
{
    for (int guard = 0; guard < kMaxDepth; ++guard) {
        const std::uint8_t *node = NodeFor(tag, tag.root);
        if (IsLeaf(tag, node) || Get32(node) != 0)
            return;
        const std::uint32_t child = tag.PtrAt(node, 0);
        FreePage(tag, tag.root);
        tag.root = child;
        TouchTag(tag, true);
    }
}

void MdxFile::DoInsert(int tagIndex, const std::uint8_t *key, std::uint32_t recno)
{
    TagInfo &tag = *m_tags[std::size_t(tagIndex)];
    TreePath path;
    if (tag.def.unique) {
        DescendLowerBound(tag, key, tag.keyLength, path);
        TreePath at = path;
        if (Normalize(tag, at)) {
            const std::uint8_t *leaf = NodeFor(tag, at.back().page);
            if (Compare(tag, tag.KeyAt(leaf, at.back().index), key, tag.keyLength) == 0) {
                if (tag.PtrAt(leaf, at.back().index) > recno) {
                    std::uint8_t *w = WritableNode(tag, at.back().page);
                    Put32(tag.Slot(w, at.back().index), recno);
                    TouchTag(tag, false);
                }
                return;
            }
            path = std::move(at);
        }
        InsertAt(tag, path, key, recno);
        return;
    }
    if (FindEntry(tag, key, recno, path))
        return;
    InsertAt(tag, path, key, recno);
}

bool MdxFile::DoRemove(int tagIndex, const std::uint8_t *key, std::uint32_t recno)
{
    TagInfo &tag = *m_tags[std::size_t(tagIndex)];
    TreePath path;
    if (!FindEntry(tag, key, recno, path))
        return false;
    RemoveAt(tag, path);
    return true;
}

void MdxFile::Insert(int tag, const QByteArray &key, quint32 recno)
{
    if (key.size() != KeyLength(tag) || recno == 0)
        throw MdxError(MdxError::Code::kInvalidArgument, m_path,
                       QStringLiteral("key of %1 bytes for record %2 does not fit tag %3")
                           .arg(key.size())
                           .arg(recno)
                           .arg(Tag(tag).name));
    UpdateScope scope(this);
    DoInsert(tag, reinterpret_cast<const std::uint8_t *>(key.constData()), recno);
    scope.Done();
}

bool MdxFile::Remove(int tag, const QByteArray &key, quint32 recno)
{
    if (key.size() != KeyLength(tag))
        throw MdxError(MdxError::Code::kInvalidArgument, m_path,
                       QStringLiteral("key of %1 bytes does not fit tag %2").arg(key.size()).arg(Tag(tag).name));
    UpdateScope scope(this);
    const bool removed = DoRemove(tag, reinterpret_cast<const std::uint8_t *>(key.constData()), recno);
    scope.Done();
    return removed;
}

void MdxFile::UpdateRecord(quint32 recno, const char *oldRecord, const char *newRecord, int length)
{
    if (recno == 0)
        throw MdxError(MdxError::Code::kInvalidArgument, m_path, QStringLiteral("record number 0"));
    for (const auto &tag : m_tags) {
        if (!tag->expr.IsValid())
            throw MdxError(MdxError::Code::kBadExpression, m_path,
                           QStringLiteral("tag %1: key expression \"%2\" does not fit the table")
                               .arg(tag->def.name, tag->def.expression));
    }
    UpdateScope scope(this);
    QByteArray oldKey, newKey;
    for (const auto &tag : m_tags) {
        const int len = tag->keyLength;
        oldKey.resize(len);
        newKey.resize(len);
        if (oldRecord)
            tag->expr.EvaluateInto(oldRecord, length, oldKey.data());
        if (newRecord)
            tag->expr.EvaluateInto(newRecord, length, newKey.data());
        if (oldRecord && newRecord && oldKey == newKey)
            continue;
        if (oldRecord)
            DoRemove(tag->index, reinterpret_cast<const std::uint8_t *>(oldKey.constData()), recno);
        if (newRecord)
            DoInsert(tag->index, reinterpret_cast<const std::uint8_t *>(newKey.constData()), recno);
    }
    scope.Done();
}

// ---------------------------------------------------------------------------
// Bulk build

void MdxFile::Rebuild(const std::function<bool(quint32 &recno, const char *&record)> &nextRecord,
                      int recordLength)
{
    RequireWritable();
    for (const auto &tag : m_tags) {
        if (!tag->expr.IsValid())
            throw MdxError(MdxError::Code::kBadExpression, m_path,
                           QStringLiteral("tag %1: key expression \"%2\" does not fit the table")
                               .arg(tag->def.name, tag->def.expression));
    }
    UpdateScope scope(this);

    const std::size_t tagCount = m_tags.size();
    std::vector<std::vector<std::uint8_t>> keys(tagCount);
    std::vector<std::uint32_t> recnos;
    quint32 recno = 0;
    const char *record = nullptr;
    while (nextRecord(recno, record)) {
        if (recno == 0 || !record)
            throw MdxError(MdxError::Code::kInvalidArgument, m_path, QStringLiteral("record number 0"));
        recnos.push_back(recno);
        for (std::size_t t = 0; t < tagCount; ++t) {
            std::vector<std::uint8_t> &k = keys[t];
            const std::size_t at = k.size();
            k.resize(at + std::size_t(m_tags[t]->keyLength));
            m_tags[t]->expr.EvaluateInto(record, recordLength, reinterpret_cast<char *>(k.data() + at));
        }
    }

    EnsureMarkedInUpdate();
    DropCache();

    // New trees start after the last tag header; blocks before it that are no
    // tag header become free blocks.
    std::uint32_t start = kHeaderPages;
    for (const auto &tag : m_tags)
        start = std::max(start, tag->headerPage + std::uint32_t(m_blockFactor));
    std::vector<std::uint32_t> gaps;
    for (std::uint32_t p = kHeaderPages; p + std::uint32_t(m_blockFactor) <= start; p += std::uint32_t(m_blockFactor)) {
        bool header = false;
        for (const auto &tag : m_tags)
            header = header || tag->headerPage == p;
        if (!header)
            gaps.push_back(p);
    }
    m_firstFree = 0;
    m_pageCount = start;

    std::vector<std::uint8_t> out;
    std::uint32_t outFirst = m_pageCount;
    auto flush = [&]() {
        if (!out.empty())
            WriteAt(std::int64_t(outFirst) * kPageSize, out.data(), out.size());
        out.clear();
        outFirst = m_pageCount;
    };
    auto newBlock = [&](std::uint32_t &page) -> std::uint8_t * {
        if (out.size() >= (8u << 20))
            flush();
        page = m_pageCount;
        m_pageCount += std::uint32_t(m_blockFactor);
        out.resize(out.size() + std::size_t(m_blockBytes), 0);
        return out.data() + out.size() - std::size_t(m_blockBytes);
    };

    for (std::size_t t = 0; t < tagCount; ++t) {
        TagInfo &tag = *m_tags[t];
        const int len = tag.keyLength;
        const std::uint8_t *k = keys[t].data();
        std::vector<std::uint32_t> order(recnos.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint32_t(i);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = Compare(tag, k + std::size_t(a) * std::size_t(len), k + std::size_t(b) * std::size_t(len), len);
            if (c != 0)
                return c < 0;
            return recnos[a] < recnos[b];
        });
        if (tag.def.unique) {
            std::vector<std::uint32_t> kept;
            kept.reserve(order.size());
            for (std::uint32_t i : order) {
                if (!kept.empty()
                    && Compare(tag, k + std::size_t(kept.back()) * len, k + std::size_t(i) * len, len) == 0)
                    continue;
                kept.push_back(i);
            }
            order = std::move(kept);
        }

        const std::uint32_t pagesBefore = m_pageCount;
        struct Child {
            std::uint32_t page;
            std::size_t lastKey;  // index into the key array
        };
        std::vector<Child> level;
        const std::size_t total = order.size();
        const std::size_t leaves = std::max<std::size_t>(1, (total + std::size_t(tag.maxKeys) - 1) / std::size_t(tag.maxKeys));
        std::size_t at = 0;
        for (std::size_t leafNo = 0; leafNo < leaves; ++leafNo) {
            // Even leaves, as full as the count allows.
            const std::size_t count = total / leaves + (leafNo < total % leaves ? 1 : 0);
            std::uint32_t page;
            std::uint8_t *block = newBlock(page);
            Put32(block, std::uint32_t(count));
            for (std::size_t i = 0; i < count; ++i) {
                std::uint8_t *slot = block + kNodeEntries + i * std::size_t(tag.itemLength);
                const std::uint32_t idx = order[at + i];
                Put32(slot, recnos[idx]);
                std::memcpy(slot + 4, k + std::size_t(idx) * len, std::size_t(len));
            }
            level.push_back({page, count > 0 ? order[at + count - 1] : 0});
            at += count;
        }
        tag.firstLeaf = level.front().page;
        tag.lastLeaf = level.back().page;
        while (level.size() > 1) {
            const std::size_t fan = std::size_t(tag.maxKeys) + 1;
            const std::size_t nodes = (level.size() + fan - 1) / fan;
            std::vector<Child> up;
            std::size_t c = 0;
            for (std::size_t nodeNo = 0; nodeNo < nodes; ++nodeNo) {
                const std::size_t count = level.size() / nodes + (nodeNo < level.size() % nodes ? 1 : 0);
                std::uint32_t page;
                std::uint8_t *block = newBlock(page);
                Put32(block, std::uint32_t(count - 1));
                for (std::size_t i = 0; i < count; ++i) {
                    std::uint8_t *slot = block + kNodeEntries + i * std::size_t(tag.itemLength);
                    Put32(slot, level[c + i].page);
                    if (i + 1 < count)
                        std::memcpy(slot + 4, k + std::size_t(level[c + i].lastKey) * len, std::size_t(len));
                }
                up.push_back({page, level[c + count - 1].lastKey});
                c += count;
            }
            level = std::move(up);
        }
        tag.root = level.front().page;
        tag.tagPages = m_pageCount - pagesBefore;
        tag.dirty = true;
        tag.structureChanged = false;
        keys[t].clear();
        keys[t].shrink_to_fit();
    }
    flush();
    // The free blocks left between the tag headers.
    std::vector<std::uint8_t> block(std::size_t(m_blockBytes), 0);
    for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
        std::fill(block.begin(), block.end(), std::uint8_t(0));
        Put32(block.data() + kNodeSpare, m_firstFree);
        WriteAt(std::int64_t(*it) * kPageSize, block.data(), block.size());
        m_firstFree = *it;
    }
    if (::ftruncate(m_fd, off_t(m_pageCount) * kPageSize) != 0)
        IoError(QStringLiteral("cannot shorten"));
    m_headerChanged = true;
    ++m_generation;
    scope.Done();
}

// ---------------------------------------------------------------------------
// Checks

bool MdxFile::VerifyTag(const TagInfo &tag, std::vector<bool> &seen, QString *reason) const
{
    const QString name = tag.def.name;
    int leafDepth = -1;
    bool hasPrev = false;
    std::vector<std::uint8_t> prevKey(std::size_t(tag.keyLength));
    std::uint32_t prevRec = 0;
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = QStringLiteral("tag %1: %2").arg(name, why);
        return false;
    };
    auto inRange = [&](std::uint32_t p) {
        return p >= std::uint32_t(kHeaderPages) && std::uint64_t(p) + std::uint64_t(m_blockFactor) <= m_pageCount;
    };

    std::function<bool(std::uint32_t, int, const std::uint8_t *, const std::uint8_t *)> walk =
        [&](std::uint32_t page, int depth, const std::uint8_t *lo, const std::uint8_t *hi) -> bool {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("the pages nest deeper than %1 levels (a loop)").arg(kMaxDepth));
        if (!inRange(page))
            return fail(QStringLiteral("page %1 lies outside the file of %2 pages").arg(page).arg(m_pageCount));
        if (seen[page])
            return fail(QStringLiteral("page %1 is reached twice (a loop or a shared page)").arg(page));
        seen[page] = true;
        const Page &cached = GetPage(page);
        const std::vector<std::uint8_t> node(cached.data.begin(), cached.data.end());  // a copy: the cache may evict
        EvictIfNeeded();
        const std::uint32_t count = Get32(node.data());
        if (count > std::uint32_t(tag.maxKeys))
            return fail(QStringLiteral("page %1 claims %2 entries, more than %3").arg(page).arg(count).arg(tag.maxKeys));
        const int n = int(count);
        const std::uint8_t *d = node.data();
        if (IsLeaf(tag, d)) {
            if (leafDepth < 0)
                leafDepth = depth;
            else if (leafDepth != depth)
                return fail(QStringLiteral("leaf page %1 lies at depth %2, others at %3").arg(page).arg(depth).arg(leafDepth));
            for (int i = 0; i < n; ++i) {
                const std::uint8_t *key = tag.KeyAt(d, i);
                const std::uint32_t rec = tag.PtrAt(d, i);
                if (rec == 0)
                    return fail(QStringLiteral("record number 0 in page %1").arg(page));
                if ((lo && Compare(tag, key, lo, tag.keyLength) < 0) || (hi && Compare(tag, key, hi, tag.keyLength) > 0))
                    return fail(QStringLiteral("a key in page %1 lies outside its parent's bounds").arg(page));
                if (hasPrev) {
                    const int c = CompareEntry(tag, prevKey.data(), prevRec, key, rec);
                    if (c >= 0)
                        return fail(QStringLiteral("keys out of order at page %1").arg(page));
                    if (tag.def.unique && Compare(tag, prevKey.data(), key, tag.keyLength) == 0)
                        return fail(QStringLiteral("key given twice in a unique tag at page %1").arg(page));
                }
                std::memcpy(prevKey.data(), key, prevKey.size());
                prevRec = rec;
                hasPrev = true;
            }
            return true;
        }
        for (int i = 0; i <= n; ++i) {
            const std::uint8_t *childLo = i > 0 ? tag.KeyAt(d, i - 1) : lo;
            const std::uint8_t *childHi = i < n ? tag.KeyAt(d, i) : hi;
            if (i < n) {
                const std::uint8_t *sep = tag.KeyAt(d, i);
                if ((childLo && Compare(tag, childLo, sep, tag.keyLength) > 0)
                    || (hi && Compare(tag, sep, hi, tag.keyLength) > 0))
                    return fail(QStringLiteral("separator keys out of order in page %1").arg(page));
            }
            const std::uint32_t child = tag.PtrAt(d, i);
            if (child == page)
                return fail(QStringLiteral("page %1 points to itself").arg(page));
            if (!walk(child, depth + 1, childLo, childHi))
                return false;
        }
        return true;
    };
    return walk(tag.root, 0, nullptr, nullptr);
}

bool MdxFile::Verify(QString *reason) const
{
    try {
        ReadSection section(this);
        std::vector<bool> seen(m_pageCount + std::uint32_t(m_blockFactor), false);
        for (std::uint32_t p = 0; p < std::uint32_t(kHeaderPages); ++p)
            seen[p] = true;
        for (const auto &tag : m_tags) {
            if (seen[tag->headerPage]) {
                if (reason)
                    *reason = QStringLiteral("tag %1: its header page %2 is used twice").arg(tag->def.name).arg(tag->headerPage);
                return false;
            }
            seen[tag->headerPage] = true;
        }
        for (const auto &tag : m_tags) {
            if (!VerifyTag(*tag, seen, reason))
                return false;
        }
        std::uint32_t free = m_firstFree;
        std::uint64_t steps = 0;
        while (free != 0) {
            if (free < std::uint32_t(kHeaderPages) || std::uint64_t(free) + std::uint64_t(m_blockFactor) > m_pageCount) {
                if (reason)
                    *reason = QStringLiteral("free block %1 lies outside the file").arg(free);
                return false;
            }
            if (seen[free] || ++steps > m_pageCount) {
                if (reason)
                    *reason = QStringLiteral("free block %1 is also in use, or the free chain loops").arg(free);
                return false;
            }
            seen[free] = true;
            free = Get32(GetPage(free).data.data() + kNodeSpare);
            EvictIfNeeded();
        }
    } catch (const MdxError &e) {
        if (reason)
            *reason = e.reason();
        return false;
    }
    if (reason)
        reason->clear();
    return true;
}

std::uint64_t MdxFile::EntryCount(int tagIndex) const
{
    Tag(tagIndex);
    ReadSection section(this);
    const TagInfo &tag = *m_tags[std::size_t(tagIndex)];
    TreePath path;
    DescendEdge(tag, false, path);
    std::uint64_t count = 0;
    for (;;) {
        const int n = int(Get32(NodeFor(tag, path.back().page)));
        count += std::uint64_t(n);
        path.back().index = n;
        if (!Normalize(tag, path))
            return count;
        path.back().index = 0;
    }
}

// ---------------------------------------------------------------------------
// Cursor

std::unique_ptr<MdxFile::Cursor> MdxFile::OpenCursor(int tag) const
{
    Tag(tag);
    return std::unique_ptr<Cursor>(new Cursor(this, tag));
}

MdxFile::Cursor::Cursor(const MdxFile *file, int tag) : m_file(file), m_tag(tag) {}

MdxFile::Cursor::~Cursor() = default;

template <typename Op>
bool MdxFile::Cursor::Guarded(const Op &op)
{
    // The place before the step, for a step that starts over. The path is
    // kept in a buffer of the cursor's own and each function holds two
    // pointers, so that a step allocates nothing for them.
    struct Saved {
        State state;
        QByteArray key;
        quint32 recno;
        std::uint64_t generation;
    };
    const Saved saved{m_state, m_key, m_recno, m_generation};
    m_savedPath = m_path;
    bool result = false;
    m_file->RunRead([&result, &op] { result = op(); },
                    [this, &saved] {
                        m_state = saved.state;
                        m_key = saved.key;
                        m_recno = saved.recno;
                        m_path = m_savedPath;
                        m_generation = saved.generation;
                    });
    return result;
}

bool MdxFile::Cursor::Settle(bool found)
{
    m_generation = m_file->m_generation;
    if (!found) {
        m_state = State::kAtEnd;
        return false;
    }
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    const std::uint8_t *leaf = m_file->NodeFor(tag, m_path.back().page);
    const int i = m_path.back().index;
    m_key = QByteArray(reinterpret_cast<const char *>(tag.KeyAt(leaf, i)), tag.keyLength);
    m_recno = tag.PtrAt(leaf, i);
    m_state = State::kOnEntry;
    return true;
}

bool MdxFile::Cursor::IsCurrent() const
{
    if (m_state != State::kOnEntry || m_generation != m_file->m_generation)
        return false;
    // Inside an update (or on an exclusive handle) nobody else changes the file.
    return m_file->m_exclusive || m_file->m_updateDepth > 0 || !m_file->HeadChanged();
}

bool MdxFile::Cursor::FirstInner()
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    m_file->DescendEdge(tag, false, m_path);
    return Settle(m_file->Normalize(tag, m_path));
}

bool MdxFile::Cursor::First()
{
    return Guarded([&] { return FirstInner(); });
}

bool MdxFile::Cursor::LastInner()
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    m_file->DescendEdge(tag, true, m_path);
    if (!m_file->StepBack(tag, m_path)) {
        m_generation = m_file->m_generation;
        m_state = State::kAtBegin;
        return false;
    }
    return Settle(true);
}

bool MdxFile::Cursor::Last()
{
    return Guarded([&] { return LastInner(); });
}

bool MdxFile::Cursor::NextInner()
{
    if (m_state == State::kAtBegin)
        return FirstInner();
    if (m_state == State::kAtEnd)
        return false;
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    if (m_generation != m_file->m_generation) {
        const bool found =
            m_file->FindEntry(tag, reinterpret_cast<const std::uint8_t *>(m_key.constData()), m_recno, m_path);
        if (!found)
            return Settle(m_file->Normalize(tag, m_path));
    }
    return Settle(m_file->StepForward(tag, m_path));
}

bool MdxFile::Cursor::Next()
{
    return Guarded([&] { return NextInner(); });
}

bool MdxFile::Cursor::PriorInner()
{
    if (m_state == State::kAtEnd)
        return LastInner();
    if (m_state == State::kAtBegin)
        return false;
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    if (m_generation != m_file->m_generation)
        m_file->FindEntry(tag, reinterpret_cast<const std::uint8_t *>(m_key.constData()), m_recno, m_path);
    if (!m_file->StepBack(tag, m_path)) {
        m_generation = m_file->m_generation;
        m_state = State::kAtBegin;
        return false;
    }
    return Settle(true);
}

bool MdxFile::Cursor::Prior()
{
    return Guarded([&] { return PriorInner(); });
}

bool MdxFile::Cursor::SeekGEInner(const QByteArray &key)
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    int length = int(std::min<qsizetype>(key.size(), tag.keyLength));
    if (tag.keyType != 'C' && key.size() != tag.keyLength)
        throw MdxError(MdxError::Code::kInvalidArgument, m_file->m_path,
                       QStringLiteral("tag %1 seeks whole keys of %2 bytes").arg(tag.def.name).arg(tag.keyLength));
    if (length == 0) {
        m_file->DescendEdge(tag, false, m_path);
        return Settle(m_file->Normalize(tag, m_path));
    }
    m_file->DescendLowerBound(tag, reinterpret_cast<const std::uint8_t *>(key.constData()), length, m_path);
    return Settle(m_file->Normalize(tag, m_path));
}

bool MdxFile::Cursor::SeekGE(const QByteArray &key)
{
    return Guarded([&] { return SeekGEInner(key); });
}

bool MdxFile::Cursor::SeekExact(const QByteArray &key)
{
    if (!SeekGE(key))
        return false;
    const int length = int(std::min<qsizetype>(key.size(), m_key.size()));
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    return m_file->Compare(tag, reinterpret_cast<const std::uint8_t *>(m_key.constData()),
                           reinterpret_cast<const std::uint8_t *>(key.constData()), length)
           == 0;
}

bool MdxFile::Cursor::SeekEntryInner(const QByteArray &key, quint32 recno)
{
    const TagInfo &tag = *m_file->m_tags[std::size_t(m_tag)];
    if (key.size() != tag.keyLength)
        throw MdxError(MdxError::Code::kInvalidArgument, m_file->m_path,
                       QStringLiteral("tag %1 has keys of %2 bytes").arg(tag.def.name).arg(tag.keyLength));
    m_file->FindEntry(tag, reinterpret_cast<const std::uint8_t *>(key.constData()), recno, m_path);
    return Settle(m_file->Normalize(tag, m_path));
}

bool MdxFile::Cursor::SeekEntry(const QByteArray &key, quint32 recno)
{
    return Guarded([&] { return SeekEntryInner(key, recno); });
}

}  // namespace plonix::dbase
