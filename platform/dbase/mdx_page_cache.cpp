// The production index: raw I/O of the file, the cache of its pages, and
// the allocation of pages.

#include "platform/dbase/mdx_file_internal.h"

namespace plonix::dbase {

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

}  // namespace plonix::dbase
