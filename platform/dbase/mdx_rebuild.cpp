// The production index: building all tags from the table, and the
// whole-tree check.

#include "platform/dbase/mdx_file_internal.h"

namespace plonix::dbase {

// ---------------------------------------------------------------------------
// Bulk build

void MdxFile::Rebuild(const std::function<bool(quint32 &recno, const char *&record)> &nextRecord,
                      int recordLength)
{
    // All records are read and all keys built in memory before a block is overwritten, so an error
    // from nextRecord or from a key expression comes while the old trees still stand. Then each
    // tag is sorted and its tree written from the leaves up.
    RequireWritable();
    RequireValidExpressions();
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
            // The keys of a tag lie back to back, that of the i-th record read at i * keyLength,
            // its number in recnos[i]. The address is taken after the resize, which may move the
            // array.
            k.resize(at + std::size_t(m_tags[t]->keyLength));
            m_tags[t]->expr.EvaluateInto(record, recordLength, reinterpret_cast<char *>(k.data() + at));
        }
    }

    // The file is marked before the first write. The blocks are written past the cache from here
    // on, so cached copies would be stale, and changed ones written later would damage the new
    // trees.
    EnsureMarkedInUpdate();
    DropCache();

    // New trees start after the last tag header; blocks before it that are no
    // tag header become free blocks.
    std::uint32_t start = kHeaderPages;
    // Were kHeaderPages 4 and the factor 2, tag headers at 4 and 8 would give a start of 10 and
    // one gap at 6.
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
        // newBlock flushes before it raises m_pageCount, so the count is here the number of the
        // block that comes first in the emptied buffer. Raised earlier, it would send the next
        // batch one block too far.
        outFirst = m_pageCount;
    };
    auto newBlock = [&](std::uint32_t &page) -> std::uint8_t * {
        if (out.size() >= (8u << 20))
            flush();
        page = m_pageCount;
        m_pageCount += std::uint32_t(m_blockFactor);
        out.resize(out.size() + std::size_t(m_blockBytes), 0);
        // Good only until the next newBlock, whose resize may move the buffer or whose flush
        // empties it. Each block is therefore filled completely before another is asked for.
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
        // Equal keys are sorted by record number, so the first of each run, the lowest record, is
        // the one kept. DoInsert keeps to the same rule.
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
        // Rounded up, and at least one, so that an empty table still gets a root. With maxKeys 10,
        // 25 entries make 3 leaves of 9, 8 and 8.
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
            // A count of 0 occurs only in the single leaf of an empty tree. Its lastKey is a
            // filler and not read, as no level is built above one block.
            level.push_back({page, count > 0 ? order[at + count - 1] : 0});
            at += count;
        }
        tag.firstLeaf = level.front().page;
        tag.lastLeaf = level.back().page;
        while (level.size() > 1) {
            // A node of maxKeys keys has one child more. With maxKeys 10, 25 leaves need 3 nodes
            // of 9, 8 and 8 children, holding 8, 7 and 7 keys.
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
                    // The separator is the last key of the child to its left. The last child has
                    // none in this node: its last key goes up with the node and parts it from its
                    // neighbour one level higher.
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
        // Given back before the next tag is sorted, so the memory in use shrinks from tag to tag.
        keys[t].clear();
        keys[t].shrink_to_fit();
    }
    flush();
    // The free blocks left between the tag headers.
    std::vector<std::uint8_t> block(std::size_t(m_blockBytes), 0);
    // Taken from the back so that the chain rises: for gaps 6 and 14, block 14 is written with
    // next 0, then 6 with next 14, and m_firstFree ends at 6.
    for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
        std::fill(block.begin(), block.end(), std::uint8_t(0));
        Put32(block.data() + kNodeSpare, m_firstFree);
        WriteAt(std::int64_t(*it) * kPageSize, block.data(), block.size());
        m_firstFree = *it;
    }
    // Cuts off what is left of a longer old file. A mapping that another handle has of that part
    // faults on its next read there, which ReadMappedPage reports as damage.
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
    // Walks the tree depth first, which meets the entries in key order; prevKey and prevRec carry
    // the last one from leaf to leaf, so order is tested across pages too. seen is shared by all
    // tags and so also finds a block used by two trees.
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
        // GetPage does not check a node, so the count is bounded here before KeyAt and PtrAt go by
        // it.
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
                // Both bounds are inclusive: around a separator M the left leaf may end with M and
                // the right one begin with M.
                if ((lo && Compare(tag, key, lo, tag.keyLength) < 0) || (hi && Compare(tag, key, hi, tag.keyLength) > 0))
                    return fail(QStringLiteral("a key in page %1 lies outside its parent's bounds").arg(page));
                if (hasPrev) {
                    // The same key may come again with a higher record number; the same pair twice
                    // gives 0 and fails.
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
            // The bounds point into the node copies of the calls above. Those stay alive until
            // this call returns, whatever the cache evicts meanwhile.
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

// Damage that the readers throw as an MdxError becomes a false result with its text in reason.
// reason may be null, and is cleared when all is well.
bool MdxFile::Verify(QString *reason) const
{
    try {
        ReadSection section(this);
        std::vector<bool> seen(m_pageCount + std::uint32_t(m_blockFactor), false);
        for (std::uint32_t p = 0; p < std::uint32_t(kHeaderPages); ++p)
            seen[p] = true;
        // The headers are entered before any tree is walked, so a tree that runs into a tag header
        // is reported as reaching a page twice.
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
            // Runs after the trees, so a free block that a tree still uses is already in seen. A
            // looping chain is found at its first repeated block.
            if (seen[free] || ++steps > m_pageCount) {
                if (reason)
                    *reason = QStringLiteral("free block %1 is also in use, or the free chain loops").arg(free);
                return false;
            }
            seen[free] = true;
            // The next number is read out before the eviction, which may drop the page.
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
        // Only the counts of the leaves are added, no entries are read: leaves of 9, 8 and 8 give
        // 25. Setting the index to n puts the path at the leaf's end, from where Normalize goes on
        // to the next leaf that has entries.
        count += std::uint64_t(n);
        path.back().index = n;
        if (!Normalize(tag, path))
            return count;
        path.back().index = 0;
    }
}

}  // namespace plonix::dbase
