// The production index: the tags, the walk of their B-trees, and the
// insertion and removal of entries.

#include "platform/dbase/mdx_file_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plonix::dbase {

// ---------------------------------------------------------------------------
// Tags

int MdxFile::FindTag(const QString &name) const
{
    // Blanks around the name asked for and the case of letters do not matter; -1 when no tag
    // matches.
    const QString wanted = name.trimmed();
    for (const auto &tag : m_tags) {
        if (tag->def.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return tag->index;
    }
    return -1;
}

// Also serves as the range check of the other accessors, which call it only for its exception
// before they index m_tags.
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

// Every change moves m_generation, even one inside a single leaf. structure is given where pages
// are added, freed or linked anew; the flag is set here but not taken back by a later call without
// it.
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
    // A part of a key is compared as bytes, a whole key by its type. The sign is turned for
    // descending tags, so below 0 means "earlier in the tree" everywhere, and the searches need no
    // case of their own.
    const int c = length < tag.keyLength ? std::memcmp(a, b, std::size_t(length))
                                         : CompareKeys(tag.keyType, a, b, tag.keyLength);
    return tag.def.descending ? -c : c;
}

int MdxFile::CompareEntry(const TagInfo &tag, const std::uint8_t *key, std::uint32_t recno,
                          const std::uint8_t *key2, std::uint32_t recno2) const
{
    // Only the key's order is turned in a descending tag, record numbers rise in both kinds:
    // (B,1), (B,7), (A,3) is a right order there.
    const int c = Compare(tag, key, key2, tag.keyLength);
    if (c != 0)
        return c;
    return recno < recno2 ? -1 : (recno > recno2 ? 1 : 0);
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

namespace {

// `count` (1 to 8) bytes as a big-endian integer, the first byte highest,
// the bytes past them zero; reads no byte past them.
inline std::uint64_t BigEndian(const std::uint8_t *bytes, int count)
{
    // For "AB" and a count of 2 the loop builds 0x4241, and the swap makes it 0x4142000000000000.
    // Comparing two such words is the same as comparing their bytes from the first on.
    std::uint64_t word = 0;
    if (count == 8) {
        std::memcpy(&word, bytes, 8);
    } else {
        for (int i = 0; i < count; ++i)
            word |= std::uint64_t(bytes[i]) << (8 * i);
    }
    return __builtin_bswap64(word);
}

}  // namespace

// Gives the slot NodeLowerBound would give, mostly from the summary alone. The summary must be of
// the current epoch and the keys must compare as bytes.
int MdxFile::HintedLowerBound(const TagInfo &tag, const HintHead *hints, const std::uint8_t *key, int length) const
{
    const int n = int(hints->count);
    const int shared = int(hints->prefixLength);
    const bool descending = tag.def.descending;
    // Against the prefix all keys share: all of them before or after the key,
    // or equal to it over its length.
    const int common = std::min(shared, length);
    // One differing word settles the whole node: with prefix SM and key TA, all keys of an
    // ascending tag lie before the key and the answer is n; in a descending tag they lie after it
    // and it is 0.
    for (int at = 0; at < common; at += 8) {
        const int count = std::min(8, common - at);
        const std::uint64_t mine = BigEndian(hints->prefix + at, count);
        const std::uint64_t sought = BigEndian(key + at, count);
        if (mine != sought)
            return (mine > sought) != descending ? 0 : n;
    }
    // The key ends within the shared part and equals every key over its length, so the first slot
    // is the answer.
    if (length <= shared || n == 0)
        return 0;
    // The key's next bytes (at most 8, those of its length) against the keys'.
    const int tail = std::min(8, length - shared);
    // Clears the bytes the key does not have: a tail of 2 leaves 0xFFFF000000000000. Without it a
    // search by part of a key would be swayed by the rest of the stored keys. tail is at least 1
    // here, which keeps the shift below 64.
    const std::uint64_t mask = ~std::uint64_t(0) << (8 * (8 - tail));
    const std::uint64_t flip = descending ? ~std::uint64_t(0) : 0;
    const std::uint64_t sought = (BigEndian(key + shared, tail) ^ flip) & mask;
    const std::uint64_t *chunks = reinterpret_cast<const std::uint64_t *>(hints + 1);
    // The first of them not below it, halving without a branch.
    const std::uint64_t *base = chunks;
    // For chunks 10, 20, 30, 40 and 35 sought: base goes to 30, since 30 is below 35, then stays,
    // since 40 is not. One candidate is left, and as it is below 35 the line after the loop adds
    // 1, giving slot 3.
    for (int left = n; left > 1;) {
        const int half = left / 2;
        base = (base[half] & mask) < sought ? base + half : base;
        left -= half;
    }
    int lo = int(base - chunks) + ((*base & mask) < sought ? 1 : 0);
    // The chunks decide alone when the key has no byte beyond them, or when none equals it.
    if (length <= shared + 8 || lo == n || (chunks[lo] & mask) != sought)
        return lo;
    // Keys equal to it in those bytes: the rest of them decides.
    int hi = lo + 1;
    while (hi < n && (chunks[hi] & mask) == sought)
        ++hi;
    return NodeLowerBound(tag, hints->bytes, lo, hi, key, length);
}

// Searches the slots from lo up to, not including, hi, and returns hi when all keys are before the
// one sought. In an inner node the result is also the child to take: a separator is the last key
// of its child, so an equal key leads left, and n leads to the last child.
int MdxFile::NodeLowerBound(const TagInfo &tag, const std::uint8_t *node, int lo, int hi, const std::uint8_t *key,
                            int length) const
{
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Compare(tag, tag.KeyAt(node, mid), key, length) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Goes from the root to the first place where the key can stand, noting page and slot of each
// level in path, and returns the leaf. The slot in the leaf may equal its count, when the sought
// entry begins the next leaf; callers settle that with Normalize.
const std::uint8_t *MdxFile::DescendLowerBound(const TagInfo &tag, const std::uint8_t *key, int length,
                                               TreePath &path) const
{
    path.clear();
    std::uint32_t page = tag.root;
    // Outside updates, with every cached page as the file has it, from node
    // to node by the hints of the parents; not for a fresh handle's first
    // seeks (a window's first looks), which would pay for hints they never
    // use.
    const bool hinted = m_updateDepth == 0 && m_dirtyCount == 0
                        && (m_seeksBeforeHints > kSeeksBeforeHints || ++m_seeksBeforeHints > kSeeksBeforeHints);
    // Only for keys of type C do the chunks order as the keys do. Other types search the node's
    // bytes but still follow the links.
    const bool summarized = hinted && tag.keyType == 'C';
    // A page reached by a link is marked as used for the eviction, which
    // looks at the marks once the cache is (nearly) full; before that they
    // would cost a write a step for nothing.
    const bool markUse = m_cachedPages + m_cacheCapacityPages / 8 >= m_cacheCapacityPages;
    const std::uint64_t owner = HintsHead(tag);
    const std::size_t summaryBytes = std::min<std::size_t>(NodeHints::Bytes(tag.maxKeys), 1024);
    const std::uint8_t *node = NodeFor(tag, page);
    CheckRootAgainstHeader(tag, node);
    HintHead *hints = hinted ? CachedEntry(page).hints : nullptr;  // of `node`, where known
    ChildLink *from = nullptr;  // the parent's link that led to `node`
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        ChildLink *link;
        std::uint32_t child;
        // An equal epoch means that no page was changed or dropped since the summary was made, so
        // its page numbers and the addresses in its links still hold. The owner keeps one tag from
        // reading another's summary.
        if (summarized && hints && hints->epoch == m_hintEpoch && hints->owner == owner) {
            // An inner node whose summary was made from its bytes as they are.
            const NodeHints h(hints, tag.maxKeys);
            const int lo = HintedLowerBound(tag, hints, key, length);
            ++m_stats.summarySearches;
            path.push_back({page, lo});
            link = &h.links[lo];
            child = h.pages[lo];
        } else {
            if (!node)
                node = NodeFor(tag, page);
            const int lo = NodeLowerBound(tag, node, 0, int(Get32(node)), key, length);
            path.push_back({page, lo});
            // A page that was an inner node and is now a leaf may still carry old hints. Their
            // epoch is out of date, so the descent comes to this branch, reads the bytes and ends
            // here.
            if (IsLeaf(tag, node))
                return node;
            child = tag.PtrAt(node, lo);
            if (hinted && !hints) {
                hints = HintsOf(tag, page);
                // The parent's link led to the plain bytes so far. Pointed at the new hints, it
                // takes the next descent to the summary at once.
                if (from)
                    *from = LinkTo(hints);
            }
            if (!hinted || hints->owner != owner) {
                // No hints, or made for another tag's nodes (a damaged file shares pages).
                page = child;
                node = nullptr;
                hints = nullptr;
                from = nullptr;
                continue;
            }
            // Making the summary anew also clears its links, so none from an earlier epoch can be
            // followed below.
            if (hints->epoch != m_hintEpoch)
                SummarizeNode(tag, node, hints);
            link = &NodeHints(hints, tag.maxKeys).links[lo];
        }
        // 0 is a link not yet taken; then NodeFor loads and checks the child, and the link is
        // filled in. Later descents skip both the look-up and the check.
        if (const ChildLink next = *link) {
            // Checked when the link was taken, unchanged since.
            ++m_stats.cacheHits;
            ++m_stats.hintedSteps;
            if (markUse)
                MarkUsedByHint(child);
            // The lowest bit tells the two kinds of target apart: set for the hints of an inner
            // node, clear for the bytes of a page. This rests on both addresses being even.
            if (next & 1) {
                hints = reinterpret_cast<HintHead *>(next & ~ChildLink(1));
                node = hints->bytes;
                if (summarized) {
                    // An inner node: its summary, not its bytes, is read next.
                    for (std::size_t offset = 0; offset < summaryBytes; offset += 64)
                        __builtin_prefetch(reinterpret_cast<const char *>(hints) + offset);
                } else {
                    PrefetchBlock(node);
                }
            } else {
                // A leaf, or a node without hints yet.
                node = reinterpret_cast<const std::uint8_t *>(next);
                hints = nullptr;
                PrefetchBlock(node);
            }
        } else {
            // link points into the parent's hints and has to survive this call. It does, because
            // NodeFor may read a page in but evicts none.
            node = NodeFor(tag, child);
            hints = CachedEntry(child).hints;
            *link = hints ? LinkTo(hints) : LinkTo(node);
        }
        from = link;
        page = child;
    }
}

// Completes a path whose last step already names a child to take; on a leaf it does nothing. With
// last it keeps to the right edge and stops behind the leaf's last entry, else at slot 0.
void MdxFile::DescendFrom(const TagInfo &tag, TreePath &path, bool last) const
{
    for (;;) {
        if (int(path.size()) > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, path.back().page, false);
        if (IsLeaf(tag, node))
            return;
        const std::uint32_t child = tag.PtrAt(node, path.back().index);
        const std::uint8_t *childNode = NodeFor(tag, child, false);
        const int n = int(Get32(childNode));
        path.push_back({child, last ? n : 0});
    }
}

// The end reached need not be an entry: with last the path stands one past it, for StepBack to
// come back from, and without it the leaf may be empty, which Normalize passes over.
void MdxFile::DescendEdge(const TagInfo &tag, bool last, TreePath &path) const
{
    path.clear();
    const std::uint8_t *root = NodeFor(tag, tag.root);
    CheckRootAgainstHeader(tag, root);
    path.push_back({tag.root, last ? int(Get32(root)) : 0});
    DescendFrom(tag, path, last);
}

// Turns a path that stands at or past the end of its leaf into the next entry, and leaves one that
// stands on an entry alone. False means there is none further on. known may bring in the leaf's
// bytes and takes out those of the leaf reached, or null on false.
bool MdxFile::Normalize(const TagInfo &tag, TreePath &path, const std::uint8_t **known) const
{
    for (int guard = 0;; ++guard) {
        const std::uint8_t *leaf = known && *known ? *known : NodeFor(tag, path.back().page, false);
        if (path.back().index < int(Get32(leaf))) {
            if (known)
                *known = leaf;
            return true;
        }
        if (known)
            *known = nullptr;
        // Climbs to the lowest level that has a child further right. From root slot 0 and a leaf
        // of 8 entries at index 8, the root goes to slot 1, the path is cut there, and DescendFrom
        // adds the next leaf at 0. Empty leaves send the loop round again.
        int level = int(path.size()) - 2;
        while (level >= 0) {
            const std::uint8_t *node = NodeFor(tag, path[std::size_t(level)].page, false);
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

// The mirror of StepForward. At the start of a leaf it climbs to a level with a child further left
// and goes down that child's right edge to one past the last entry; the next round of the loop
// takes the 1 off. Empty leaves are passed over in the same way.
bool MdxFile::StepBack(const TagInfo &tag, TreePath &path) const
{
    for (;;) {
        if (path.back().index > 0) {
            const std::uint8_t *leaf = NodeFor(tag, path.back().page);
            // An index beyond the count is first brought back to it: 8 in a leaf of 8 becomes 7.
            // An empty leaf gives -1 and the search goes on to the left.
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

// Looks for one key and record number. On true the path stands on the entry; on false it stands
// where the entry belongs, so that DoInsert can hand it to InsertAt without a second descent.
bool MdxFile::FindEntry(const TagInfo &tag, const std::uint8_t *key, std::uint32_t recno, TreePath &path) const
{
    // A stored key against the one sought, as Compare over the whole key;
    // keys that compare as bytes (characters, short numbers and dates) by
    // memcmp here, without the calls.
    const bool bytewise = !(tag.keyType == 'N' && tag.keyLength >= kNumericKeyLength)
                          && !(tag.keyType == 'D' && tag.keyLength >= kDateKeyLength);
    const bool descending = tag.def.descending;
    const std::size_t keyLength = std::size_t(tag.keyLength);
    auto compareKey = [&](const std::uint8_t *stored) {
        if (!bytewise)
            return Compare(tag, stored, key, tag.keyLength);
        const int c = std::memcmp(stored, key, keyLength);
        return descending ? -c : c;
    };
    auto leafLowerBound = [&](const std::uint8_t *leaf, int from) {
        int lo = from, hi = int(Get32(leaf));
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const int c = compareKey(tag.KeyAt(leaf, mid));
            if (c < 0 || (c == 0 && tag.PtrAt(leaf, mid) < recno))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    auto foundAt = [&](const std::uint8_t *leaf, int j) {
        return j < int(Get32(leaf)) && tag.PtrAt(leaf, j) == recno && compareKey(tag.KeyAt(leaf, j)) == 0;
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
            // An entry before slot j is lower than the one sought, so no earlier page can hold it.
            // At j = 0 that is open, unless there is no page to the left. With key M in leaves of
            // records 1-10, 11-20 and 21-30, record 25 is settled here, record 15 is not.
            if (j > 0 || leftmost) {
                path.push_back({page, j});
                return foundAt(node, j);
            }
            break;
        }
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            // Passes separators equal to the key, where NodeLowerBound would stop at the first of
            // them; this leads to the last leaf that can hold the key.
            if (compareKey(tag.KeyAt(node, mid)) <= 0)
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
            // Nothing follows: the path stays at the end of this leaf, which is where the new
            // entry goes. It moves to the next leaf only when the entry is really found there.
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
        // For separators A, M, M, M, T and key M, first is 1 and past is 4: children 1 to 4 can
        // hold M. Entries rise from child to child, so those that end below the one sought come
        // first and halving finds the border between them.
        const int first =
            partition(0, n, [&](int i) { return compareKey(tag.KeyAt(node, i)) < 0; });
        const int past = partition(first, n, [&](int i) { return compareKey(tag.KeyAt(node, i)) <= 0; });
        // Children first..past can hold the key; the first of them whose last
        // entry is not below the one sought holds it, or else child past.
        const int lo = partition(first, past, [&](int i) {
            return LastEntryBelow(tag, tag.PtrAt(node, i), key, recno, depth);
        });
        path.push_back({page, lo});
        page = tag.PtrAt(node, lo);
    }
}

// Follows the last child of each node down to a leaf and compares only its last entry. depth goes
// on from the caller's level, so the limit holds for the whole way from the root.
bool MdxFile::LastEntryBelow(const TagInfo &tag, std::uint32_t page, const std::uint8_t *key, std::uint32_t recno,
                             int depth) const
{
    for (;; ++depth) {
        if (depth > kMaxDepth)
            Damaged(QStringLiteral("tag %1: the index pages loop").arg(tag.def.name));
        const std::uint8_t *node = NodeFor(tag, page, false);
        const int n = int(Get32(node));
        if (IsLeaf(tag, node)) {
            // An empty page holds nothing sought: passed over.
            return n == 0 || CompareEntry(tag, tag.KeyAt(node, n - 1), tag.PtrAt(node, n - 1), key, recno) < 0;
        }
        page = tag.PtrAt(node, n);
    }
}

// Call it when the last key under path[level] has changed. Where the path runs through a node's
// last child there is no separator, but that node's own last key has changed too, so it goes up.
// The first level with a separator takes the key and ends it; on the right edge of the tree
// nothing is written.
void MdxFile::FixSeparators(TagInfo &tag, const TreePath &path, int level, const std::uint8_t *lastKey)
{
    std::uint8_t buffer[512];
    std::vector<std::uint8_t> big;
    std::uint8_t *key = buffer;
    if (tag.keyLength > int(sizeof buffer)) {
        big.resize(std::size_t(tag.keyLength));
        key = big.data();
    }
    // lastKey may point into a cached node, as RemoveAt's does, so it is copied before other pages
    // are touched.
    std::memcpy(key, lastKey, std::size_t(tag.keyLength));
    for (int l = level; l > 0; --l) {
        const PathStep &parent = path[std::size_t(l - 1)];
        const std::uint8_t *node = NodeFor(tag, parent.page, false);
        if (parent.index < int(Get32(node))) {
            // An equal separator is left alone, so the parent does not become dirty for nothing.
            if (std::memcmp(tag.KeyAt(node, parent.index), key, std::size_t(tag.keyLength)) != 0) {
                std::uint8_t *w = WritableNode(tag, parent.page);
                std::memcpy(tag.Slot(w, parent.index) + 4, key, std::size_t(tag.keyLength));
            }
            return;
        }
    }
}

// Puts the entry at the slot the path names, which must keep the leaf in order. A full leaf is
// split and the new page handed to InsertIntoParent. The path is not brought up to date after a
// split and must not be used again.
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
        // Keeps the number field behind the last entry at 0. In an inner node that field holds the
        // last child's page.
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
    // With 10 entries in a full leaf, an insert in the middle gives 5 and 6, an append at the
    // right edge 10 and 1. Rising keys thus fill the pages instead of leaving each one half empty.
    const int leftCount = rightEdge ? n : (n + 1) / 2;
    const int rightCount = n + 1 - leftCount;

    // The left half keeps its page number, so the parent's pointer to it stays right and only the
    // new page has to be added. all already holds the entries in order, so both nodes can be
    // cleared and refilled.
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

// path[level] is the node that was split, leftLast its new last key. Each level ends here when the
// parent has room, else the parent is split in turn and the call goes one level up.
void MdxFile::InsertIntoParent(TagInfo &tag, TreePath &path, int level, const std::uint8_t *leftLast,
                               std::uint32_t rightPage)
{
    const int item = tag.itemLength;
    const std::size_t keyArea = std::size_t(item - 4);
    // The root itself was split: a new root with one key over the two halves makes the tree one
    // level higher.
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
        // The old separator was the last key of the undivided child and now belongs to the new
        // page. Children A B C with keys a b, B split into B and R, become A B R C with keys a r
        // b, where r is leftLast.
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
    // The last child was split and has no separator to go before, so the loop above has not added
    // leftLast; it becomes the last key.
    if (ci == n) {
        std::vector<std::uint8_t> k(keyArea, 0);
        std::memcpy(k.data(), leftLast, std::size_t(tag.keyLength));
        keys.insert(keys.end(), k.begin(), k.end());
    }
    const int total = n + 1;  // keys
    // One key goes up and stays in neither half. With 10 keys before the insert there are 11: 5
    // left, 5 right and the sixth up. Behind the last child it is 9 and 1, which leaves the left
    // node nearly full.
    const int leftKeys = ci == n ? n - 1 : total / 2;
    const int rightKeys = total - leftKeys - 1;

    const std::uint32_t newPage = AllocatePage(tag);
    node = WritableNode(tag, parentPage);
    std::uint8_t *right = WritableNode(tag, newPage);
    // Writes keyCount + 1 children but only keyCount keys: the last slot holds just a page number,
    // and its key area may lie beyond the block.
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
    // The key between the halves is the last key under the left node, which makes it the right
    // separator for the parent.
    std::vector<std::uint8_t> up(keys.begin() + std::ptrdiff_t(std::size_t(leftKeys) * keyArea),
                                 keys.begin() + std::ptrdiff_t(std::size_t(leftKeys) * keyArea + std::size_t(tag.keyLength)));
    TouchTag(tag, true);
    InsertIntoParent(tag, path, level - 1, up.data(), newPage);
}

// The path must stand on an entry, as after a true FindEntry. Nodes are not merged or evened out:
// a page is given back only when it has become empty.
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
    // An empty leaf below the root is freed and taken out of its parent; an empty root leaf stays
    // as the empty tree. FreePage clears the bytes, so RemoveChild goes by the path alone.
    if (n - 1 == 0 && level > 0) {
        FreePage(tag, page);
        TouchTag(tag, true);
        RemoveChild(tag, path, level - 1);
        return;
    }
    // The last entry went, so the one before it is now the leaf's last key and the separator above
    // has to follow.
    if (j == n - 1 && n - 1 > 0)
        FixSeparators(tag, path, level, tag.KeyAt(node, n - 2));
}

// Takes the child that the path names at parentLevel out of its node. The child's page is already
// freed; this call looks after the pointer and the keys beside it.
void MdxFile::RemoveChild(TagInfo &tag, TreePath &path, int parentLevel)
{
    const std::uint32_t page = path[std::size_t(parentLevel)].page;
    const int ci = path[std::size_t(parentLevel)].index;
    std::uint8_t *node = WritableNode(tag, page);
    const int n = int(Get32(node));
    const int item = tag.itemLength;
    TouchTag(tag, true);
    // The child was the only one, so this node is empty as well and goes the same way, level by
    // level. The root keeps its page and turns into an empty leaf.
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
        // The child goes together with its own separator: A B C with keys a b becomes A C with key
        // a when B is taken out. The extra 4 bytes move the last child's number, which has no key
        // behind it.
        std::memmove(tag.Slot(node, ci), tag.Slot(node, ci + 1), std::size_t((n - ci - 1) * item + 4));
        // item bytes from the key area on cover that area and the number field of the next slot,
        // where the last child stood before the move. The new last child's number lies in front
        // and is kept.
        std::memset(tag.Slot(node, n - 1) + 4, 0, std::size_t(item));
        Put32(node, std::uint32_t(n - 1));
    } else {
        // The child before becomes the last one, and its separator is now the last key of the
        // whole node. It leaves this node and goes up to the ancestors; the copy is needed because
        // the next line clears it.
        std::vector<std::uint8_t> newLast(tag.KeyAt(node, n - 1), tag.KeyAt(node, n - 1) + tag.keyLength);
        std::memset(tag.Slot(node, n - 1) + 4, 0, std::size_t(item));
        Put32(node, std::uint32_t(n - 1));
        FixSeparators(tag, path, parentLevel, newLast.data());
    }
    if (parentLevel == 0)
        CollapseRoot(tag);
}

// A root without keys has a single child, which takes its place and makes the tree one level
// lower; the loop goes on in case that child is no different. The child's number is read before
// FreePage clears the old root.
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
    TreePath &path = m_updatePath;
    path.clear();
    // One allocation for the path of a tree of any usual height, once.
    path.reserve(8);
    // A unique tag has one entry for a key, that of the lowest record: if M stands for record 12,
    // adding record 5 rewrites it in place and adding 30 changes nothing.
    if (tag.def.unique) {
        DescendLowerBound(tag, key, tag.keyLength, path);
        TreePath &at = m_updateOtherPath;
        // Normalize works on a copy, because an equal key may be the first of the next leaf. If
        // there is no next entry, path still stands at the end of the last leaf, ready for the
        // append.
        at.assign(path.begin(), path.end());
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
            path.swap(at);
        }
        InsertAt(tag, path, key, recno);
        return;
    }
    // The pair is there already, so inserting it again changes nothing. Otherwise FindEntry has
    // left the path at its place.
    if (FindEntry(tag, key, recno, path))
        return;
    InsertAt(tag, path, key, recno);
}

bool MdxFile::DoRemove(int tagIndex, const std::uint8_t *key, std::uint32_t recno)
{
    TagInfo &tag = *m_tags[std::size_t(tagIndex)];
    TreePath &path = m_updatePath;
    path.clear();
    path.reserve(8);
    // Not an error: in a unique tag the entry of this key may belong to another record, and then
    // nothing is removed.
    if (!FindEntry(tag, key, recno, path))
        return false;
    RemoveAt(tag, path);
    return true;
}

void MdxFile::Insert(int tag, const QByteArray &key, quint32 recno)
{
    // A key shorter than the tag's is refused, not padded. KeyLength also throws for a tag number
    // out of range. Done is reached only when the insert went through.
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

// Without oldRecord the record is new, without newRecord it goes, with both it has changed. All
// tags are handled in one UpdateScope, so a record's changes to its tags are completed together.
void MdxFile::UpdateRecord(quint32 recno, const char *oldRecord, const char *newRecord, int length)
{
    if (recno == 0)
        throw MdxError(MdxError::Code::kInvalidArgument, m_path, QStringLiteral("record number 0"));
    RequireValidExpressions();
    UpdateScope scope(this);
    // The keys are built in buffers of the longest tag's length, kept on
    // the handle from post to post.
    int longest = 0;
    for (const auto &tag : m_tags)
        longest = std::max(longest, tag->keyLength);
    std::vector<char> &keys = m_updateKeys;
    // Grows but never shrinks. The old key is in the first half and the new one starts at longest,
    // so neither can run into the other whatever the tag's length.
    if (keys.size() < std::size_t(longest) * 2)
        keys.resize(std::size_t(longest) * 2);
    char *const oldKey = keys.data();
    char *const newKey = keys.data() + longest;
    for (const auto &tag : m_tags) {
        const int len = tag->keyLength;
        if (oldRecord)
            tag->expr.EvaluateInto(oldRecord, length, oldKey);
        if (newRecord)
            tag->expr.EvaluateInto(newRecord, length, newKey);
        // A tag whose key is the same before and after is left alone, so changing a field that no
        // key uses touches no page.
        if (oldRecord && newRecord && std::memcmp(oldKey, newKey, std::size_t(len)) == 0)
            continue;
        // The result is not looked at: an old entry that is missing does not stop the new one from
        // going in.
        if (oldRecord)
            DoRemove(tag->index, reinterpret_cast<const std::uint8_t *>(oldKey), recno);
        if (newRecord)
            DoInsert(tag->index, reinterpret_cast<const std::uint8_t *>(newKey), recno);
    }
    scope.Done();
}

}  // namespace plonix::dbase
