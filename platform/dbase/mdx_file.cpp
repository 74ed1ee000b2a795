// The production index: creating and opening the file, its tags, the locks and
// change checks of a shared handle, and the updates of a writer.

#include "platform/dbase/mdx_file_internal.h"

namespace plonix::dbase {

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
    // An exclusive handle compares no header between its steps.
    m_headMapAllowed = !m_exclusive;
    m_pageMapAllowed = true;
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
    if (m_cachedPages == 0 || m_dirtyCount > 0 || pageCount < pageCountBefore
        || !PagesWrittenSince(m_counter, header.data(), written)) {
        DropCache();
    } else {
        for (const auto &[first, end] : written) {
            // Blocks that start up to a block before the write overlap it.
            const std::uint32_t from = first >= std::uint32_t(m_blockFactor) ? first - std::uint32_t(m_blockFactor) + 1 : 0;
            for (std::uint32_t number = from; number < end; ++number)
                ForgetPage(number);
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
            EvictIfNeeded();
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

void MdxFile::RequireValidExpressions() const
{
    for (const auto &tag : m_tags) {
        if (!tag->expr.IsValid())
            throw MdxError(MdxError::Code::kBadExpression, m_path,
                           QStringLiteral("tag %1: key expression \"%2\" does not fit the table")
                               .arg(tag->def.name, tag->def.expression));
    }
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
        for (const PendingWrite &w : writes)
            m_tableWriter(w.file, w.offset, reinterpret_cast<const char *>(w.bytes.data()), w.bytes.size());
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
        Page *page = CachedPage(number);
        if (page && page->dirty)
            dirty.push_back(page);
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

}  // namespace plonix::dbase
