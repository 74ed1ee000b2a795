// The production index: raw I/O of the file, the cache of its pages, and
// the allocation of pages.

#include "platform/dbase/mdx_file_internal.h"

namespace plonix::dbase {

// ---------------------------------------------------------------------------
// I/O and the page cache

void MdxFile::ReadAt(std::int64_t offset, void *buffer, std::size_t length) const
{
    // pread may return fewer bytes than asked for, so done counts what has come in and the next
    // call goes on behind it: with 600 of 1024 bytes read, it asks for 424 at offset + 600.
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, static_cast<char *>(buffer) + done, length - done, offset + std::int64_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError(QStringLiteral("cannot read"));
        }
        // The end of the file before the block is full. Without this exit done would stand still
        // and the loop would not end.
        if (n == 0)
            Damaged(QStringLiteral("the file ends inside the block at byte %1").arg(offset));
        done += std::size_t(n);
    }
}

void MdxFile::WriteAt(std::int64_t offset, const void *buffer, std::size_t length)
{
    // Goes on after a short write as ReadAt does. Writing past the present end lengthens the file.
    // The cache is not told: whoever writes over a cached block has to drop it first, as Rebuild
    // does.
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
        // With parts of 100, 200 and 50 bytes and 250 written, the first is passed, left falls to
        // 150, and the second goes on with its last 50 bytes. The >= also passes over parts of
        // length 0.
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
    // The file may be longer than its header says, not shorter. The product is taken in 64 bits,
    // where 32 could wrap and let a far too large count through.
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
    // A node spans m_blockFactor pages and all of them must fit: with 100 pages and a factor of 2,
    // page 98 passes and 99 fails. The 64-bit sum keeps a huge number from wrapping into range.
    if (page < std::uint32_t(kHeaderPages) || std::uint64_t(page) + std::uint64_t(m_blockFactor) > m_pageCount)
        Damaged(QStringLiteral("page %1 lies outside the file of %2 pages").arg(page).arg(m_pageCount));
}

// Brings a block into the cache without looking at it as a node. It evicts nothing, so node
// pointers taken earlier outlive the call, and the cache may stand above its limit until
// EvictIfNeeded runs.
MdxFile::Page &MdxFile::GetPage(std::uint32_t number) const
{
    std::uint8_t *state = nullptr;
    if (CachedBytes(number, state)) {
        ++m_stats.cacheHits;
        // No relinking here: the hit touches no other page (which would cost
        // two cache misses a page in a large cache); eviction gives a page
        // used again a second chance.
        *state |= kPageUsed;
        return *CachedPage(number);
    }
    CheckPageNumber(number);
    auto page = std::make_unique<Page>();
    page->number = number;
    page->data.resize(std::size_t(m_blockBytes));
    if (ReadMappedPage(number, page->data.data(), page->data.size()))
        ++m_stats.mappedPageReads;
    else
        ReadAt(std::int64_t(number) * kPageSize, page->data.data(), page->data.size());
    ++m_stats.pageReads;
    return AddPage(std::move(page));
}

bool MdxFile::ReadMappedPage(std::uint32_t number, std::uint8_t *buffer, std::size_t length) const
{
    if (!m_pageMapAllowed)
        return false;
    const std::size_t begin = std::size_t(number) * kPageSize;
    const std::size_t end = begin + length;
    const std::size_t region = begin >> kPageRegionShift;
    if (region >= m_regionReads.size())
        m_regionReads.resize(region + 1, 0);
    // Stops one above the limit, so the first kPageReadsBeforeMapping reads go by pread and the
    // counter cannot overflow. The region's own count below grows during those reads too.
    if (m_pageFileReads <= kPageReadsBeforeMapping)
        ++m_pageFileReads;
    if (m_regionReads[region] < kRegionReadsBeforeMapping || m_pageFileReads <= kPageReadsBeforeMapping) {
        if (m_regionReads[region] < kRegionReadsBeforeMapping)
            ++m_regionReads[region];
        return false;
    }
    if (!m_pageMap.IsMapped() || end > m_pageMapBytes) {
        // Only what lies inside the file as it is now is read through the
        // mapping (past its end the last page of a mapping reads zeros, not
        // an error); room to grow, so that a growing index is seldom mapped
        // again.
        struct stat st;
        if (::fstat(m_fd, &st) != 0 || std::size_t(st.st_size) < end)
            return false;
        const std::size_t size = std::size_t(st.st_size);
        if (!m_pageMap.IsMapped() || size > m_pageMap.Length()) {
            // Room of a quarter of the size, held between 1 and 64 MiB: a file of 40 MiB is mapped
            // with 10 MiB more. While the file stays within that length, only m_pageMapBytes moves
            // up.
            const std::size_t growth = std::clamp<std::size_t>(size / 4, 1u << 20, 64u << 20);
            m_pageMap.Unmap();
            m_pageMapBytes = 0;
            if (!m_pageMap.Map(m_fd, size + growth)) {
                m_pageMapAllowed = false;
                return false;
            }
        }
        m_pageMapBytes = size;
    }
    // The fences keep the copy between the header reads of the step it
    // belongs to, as a pread is.
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(buffer, m_pageMap.Data() + begin, length);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (m_pageMap.Faulted()) {
        // Past the end of the file: another handle shortened it (a rebuild
        // in place) or another program cut it. What was copied are zeros;
        // the file is mapped anew at a later read.
        m_pageMap.Unmap();
        m_pageMapBytes = 0;
        m_pageFileReads = 0;
        Damaged(QStringLiteral("the file ends inside the block at byte %1").arg(begin));
    }
    return true;
}

MdxFile::Page &MdxFile::AddPage(std::unique_ptr<Page> page) const
{
    const std::size_t group = page->number >> kPageGroupShift;
    if (group >= m_pageGroups.size())
        m_pageGroups.resize(group + 1);
    if (!m_pageGroups[group])
        m_pageGroups[group] = std::make_unique<PageGroup>();
    PageGroup &g = *m_pageGroups[group];
    const std::size_t at = page->number & (PageGroup::kSize - 1);
    if (g.pages[at]) {
        // Links in the hints may hold the old page's address: the new epoch voids them before its
        // memory goes. The counts are lowered here because they are raised again below.
        ++m_hintEpoch;
        Unlink(*g.pages[at]);
        --m_cachedPages;
        --g.count;
    }
    // The entry holds the raw address of the bytes. Moving the unique_ptr does not change it, but
    // resizing data of a cached page would leave it dangling, and the hint links with it.
    g.entries[at] = {page->data.data(), nullptr};
    g.state[at] = 0;
    TakeUsedByHint(page->number);
    g.pages[at] = std::move(page);
    ++g.count;
    ++m_cachedPages;
    UseAsNewest(*g.pages[at]);
    return *g.pages[at];
}

void MdxFile::UseAsNewest(Page &page) const
{
    page.older = m_newest;
    page.newer = nullptr;
    if (m_newest)
        m_newest->newer = &page;
    m_newest = &page;
    if (!m_oldest)
        m_oldest = &page;
}

// On a side without a neighbour the end of the list moves instead, so taking out the only page
// leaves both ends null. A page that is in no list must not come here: it would empty the list.
void MdxFile::Unlink(Page &page) const
{
    (page.newer ? page.newer->older : m_newest) = page.older;
    (page.older ? page.older->newer : m_oldest) = page.newer;
    page.newer = page.older = nullptr;
}

// Drops the page without writing it, so a changed one has to go through WritePage first. Pointers
// to its bytes end here, and with the last page of a group those to its state as well.
void MdxFile::ForgetPage(std::uint32_t number) const
{
    const std::size_t group = number >> kPageGroupShift;
    if (group >= m_pageGroups.size() || !m_pageGroups[group])
        return;
    PageGroup &g = *m_pageGroups[group];
    const std::size_t at = number & (PageGroup::kSize - 1);
    if (!g.pages[at])
        return;
    ++m_hintEpoch;
    TakeUsedByHint(number);
    Unlink(*g.pages[at]);
    g.pages[at].reset();
    g.entries[at] = {};
    g.state[at] = 0;
    --m_cachedPages;
    if (--g.count == 0)
        m_pageGroups[group].reset();
}

// Gives the bytes of a node after checking them once for this tag; a page that is missing or not
// yet checked goes to LoadCheckedNode. The pointer holds until the page leaves the cache, so no
// eviction may come before its last use.
const std::uint8_t *MdxFile::NodeFor(const TagInfo &tag, std::uint32_t number, bool wholeBlock) const
{
    std::uint8_t *state = nullptr;
    if (const std::uint8_t *known = CachedBytes(number, state, wholeBlock)) {
        // A page found: its group entry says all, the Page record is not read.
        ++m_stats.cacheHits;
        *state |= kPageUsed;
        // The mark is the tag's index plus 1, so 0 means unchecked. A page last checked for
        // another tag is checked again, since key length and maxKeys may differ.
        if ((*state & kPageCheckedFor) == std::uint8_t(tag.index + 1))
            return known;
    }
    return LoadCheckedNode(tag, number, state);
}

__attribute__((noinline)) const std::uint8_t *MdxFile::LoadCheckedNode(const TagInfo &tag, std::uint32_t number,
                                                                       std::uint8_t *state) const
{
    const std::uint8_t checked = std::uint8_t(tag.index + 1);
    if (!state) {
        GetPage(number);
        state = &PageState(number);
    }
    const std::uint8_t *node = CachedPage(number)->data.data();
    // Checked once per page load: afterwards the binary searches may trust it.
    const std::uint32_t count = Get32(node + kNodeCount);
    // Must come first: the loops below index by the count, and a false one would carry them out of
    // the block.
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
        // In a leaf equal keys must have rising record numbers: (A,5),(A,9) passes, (A,5),(A,5)
        // does not. An inner node may repeat a key, since the entries of one key can fill several
        // leaves.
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
    *state = std::uint8_t((*state & kPageUsed) | checked);
    return node;
}

MdxFile::HintHead *MdxFile::HintsOf(const TagInfo &tag, std::uint32_t number) const
{
    PageGroup::Entry &entry = CachedEntry(number);
    // Made once for a cached page and kept inside its Page, so both go together. The owner stays
    // the first tag that asked; DescendLowerBound goes without hints when another tag meets them.
    if (!entry.hints) {
        Page &page = *CachedPage(number);
        page.hints.resize(NodeHints::Words(tag.maxKeys));
        HintHead *head = reinterpret_cast<HintHead *>(page.hints.data());
        head->owner = HintsHead(tag);
        head->epoch = 0;
        head->bytes = page.data.data();
        entry.hints = head;
    }
    return entry.hints;
}

void MdxFile::SummarizeNode(const TagInfo &tag, const std::uint8_t *node, HintHead *hints) const
{
    const NodeHints h(hints, tag.maxKeys);
    const int n = int(Get32(node + kNodeCount));
    hints->count = std::uint32_t(n);
    // The keys lie in order (NodeFor checked them): what the first and the
    // last share, all share.
    int shared = 0;
    if (n > 0) {
        const std::uint8_t *first = tag.KeyAt(node, 0);
        const std::uint8_t *last = tag.KeyAt(node, n - 1);
        const int most = std::min(tag.keyLength, kHintPrefixBytes);
        while (shared < most && first[shared] == last[shared])
            ++shared;
        std::memcpy(hints->prefix, first, std::size_t(shared));
    }
    hints->prefixLength = std::uint32_t(shared);
    const int tail = std::min(8, tag.keyLength - shared);
    const std::uint64_t flip = tag.def.descending ? ~std::uint64_t(0) : 0;
    for (int i = 0; i < n; ++i) {
        std::uint64_t word = 0;
        std::memcpy(&word, tag.KeyAt(node, i) + shared, std::size_t(tail));
        // With the first byte highest, integers compare as memcmp does, and the flip makes a
        // descending tag's chunks rise. That suits only keys that compare as bytes, so
        // DescendLowerBound searches them for type C alone.
        h.chunks[i] = __builtin_bswap64(word) ^ flip;
    }
    for (int i = 0; i <= n; ++i)
        h.pages[i] = tag.PtrAt(node, i);
    for (int i = 0; i <= tag.maxKeys; ++i)
        h.links[i] = 0;
    hints->epoch = m_hintEpoch;
}

std::uint8_t *MdxFile::WritableNode(const TagInfo &tag, std::uint32_t number)
{
    // The new epoch voids the summaries of all nodes before the caller changes a byte. The page
    // keeps its checked mark, so the caller has to leave behind a node that LoadCheckedNode would
    // still accept.
    ++m_hintEpoch;
    NodeFor(tag, number, false);
    // NodeFor leaves the page in the cache (it reads a missing one in and
    // evicts none): no second look-up.
    Page &page = *CachedPage(number);
    MarkDirty(page);
    return page.data.data();
}

void MdxFile::MarkDirty(Page &page)
{
    // WritePage takes nothing out of m_dirtyPages, so a page written and changed again stands
    // there twice. The flag on the page tells whether it is dirty now.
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
    // Cleared only after the write: if that throws, the page stays dirty and counted.
    page.dirty = false;
    --m_dirtyCount;
}

void MdxFile::EvictIfNeeded() const
{
    if (m_journal && m_dirtyCount > 0) {
        // A journaled update writes its pages only after the journal: they
        // stay in memory until the commit, the cache shrinks afterwards.
        return;
    }
    // A second chance uses up the mark, so the loop ends. With room for 64, 66 pages cached and
    // only the oldest marked, that one moves to the newest end and the two after it go.
    while (m_cachedPages > m_cacheCapacityPages && m_oldest) {
        Page &victim = *m_oldest;
        std::uint8_t &state = PageState(victim.number);
        if (TakeUsedByHint(victim.number) || (state & kPageUsed)) {
            state &= std::uint8_t(~kPageUsed);
            Unlink(victim);
            UseAsNewest(victim);
            continue;
        }
        if (victim.dirty) {
            // Only inside an update: the file is marked before a page reaches it.
            const_cast<MdxFile *>(this)->EnsureMarkedInUpdate();
            WritePage(victim);
        }
        ForgetPage(victim.number);
    }
}

void MdxFile::DropCache() const
{
    m_newest = m_oldest = nullptr;
    ++m_hintEpoch;
    m_pageGroups.clear();
    m_usedByHint.clear();
    m_cachedPages = 0;
    m_dirtyCount = 0;
    m_dirtyPages.clear();
}

void MdxFile::SetCacheCapacity(std::size_t bytes)
{
    // Never below 64 pages: 1 MiB gives 1024 blocks of 1024 bytes, 10000 bytes still give 64.
    // Inside an update the limit changes but nothing is evicted here.
    m_cacheCapacityPages = std::max<std::size_t>(64, bytes / std::size_t(m_blockBytes));
    if (m_updateDepth == 0)
        EvictIfNeeded();
}

std::uint32_t MdxFile::AllocatePage(TagInfo &tag)
{
    std::uint32_t number;
    Page *page;
    ++m_hintEpoch;
    // Freed blocks are used first; each holds the number of the next one at kNodeSpare. Otherwise
    // the page count grows by one block, which reaches the file when the page is written. Either
    // way the caller gets zeros.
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
        page = &AddPage(std::move(fresh));
    }
    PageState(number) = std::uint8_t((PageState(number) & kPageUsed) | (tag.index + 1));
    MarkDirty(*page);
    tag.tagPages += std::uint32_t(m_blockFactor);
    m_headerChanged = true;
    return number;
}

void MdxFile::FreePage(TagInfo &tag, std::uint32_t number)
{
    ++m_hintEpoch;
    Page &page = GetPage(number);
    std::fill(page.data.begin(), page.data.end(), std::uint8_t(0));
    // The block becomes the head of the chain: freeing 8 before 12, 20 gives 8, 12, 20, and
    // AllocatePage hands out 8 first. Its old content is gone, so callers read what they need
    // beforehand.
    Put32(page.data.data() + kNodeSpare, m_firstFree);
    PageState(number) &= kPageUsed;
    MarkDirty(page);
    m_firstFree = number;
    if (tag.tagPages >= std::uint32_t(m_blockFactor))
        tag.tagPages -= std::uint32_t(m_blockFactor);
    m_headerChanged = true;
}

}  // namespace plonix::dbase
