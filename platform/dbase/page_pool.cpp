#include "platform/dbase/page_pool.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace plonix::dbase::page_pool {

namespace {

constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
// The first chunk of a size hands out this much only, in ordinary pages: a
// huge page is cleared whole at its first use, which costs a program that
// opens a few small tables (the main program's start) milliseconds for every
// page size it meets. A cache that outgrows it goes on in huge pages.
constexpr std::size_t kFirstChunkBytes = std::size_t(64) << 10;
constexpr std::size_t kClasses = kMaxBytes / kStepBytes;
// Chunks given back are kept up to this much, their memory marked free for
// the kernel (MADV_FREE): the next table's cache takes them again without the
// fault and the clearing of fresh memory, a fifth of the first reads of a
// handle, unless the system needed the memory meanwhile (then it is fresh
// again, as it would have been).
constexpr std::size_t kSpareChunks = 32;

struct Chunk {
    char *base = nullptr;
    std::size_t blockBytes = 0;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t bump = 0;  // blocks below it were handed out at least once
    void *freeList = nullptr;
};

struct SizeClass {
    std::vector<Chunk *> withRoom;  // chunks that can hand out a block
    std::size_t emptyChunks = 0;
    std::size_t chunks = 0;  // mapped for this size
};

class Pool {
public:
    void *Allocate(std::size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SizeClass &cls = m_classes[bytes / kStepBytes - 1];
        if (cls.withRoom.empty())
            cls.withRoom.push_back(NewChunk(bytes));
        Chunk *chunk = cls.withRoom.back();
        if (chunk->used == 0)
            --cls.emptyChunks;
        void *block;
        if (chunk->freeList) {
            block = chunk->freeList;
            chunk->freeList = *static_cast<void **>(block);
        } else {
            block = chunk->base + chunk->bump * chunk->blockBytes;
            ++chunk->bump;
        }
        ++chunk->used;
        ++m_buffers;
        if (chunk->used == chunk->capacity)
            cls.withRoom.pop_back();
        return block;
    }

    void Free(void *buffer, std::size_t bytes) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto base = reinterpret_cast<std::uintptr_t>(buffer) & ~std::uintptr_t(kChunkBytes - 1);
        const auto it = m_chunks.find(base);
        if (it == m_chunks.end())
            return;  // never ours; cannot happen through the allocator
        Chunk *chunk = it->second;
        SizeClass &cls = m_classes[bytes / kStepBytes - 1];
        if (chunk->used == chunk->capacity)
            cls.withRoom.push_back(chunk);
        *static_cast<void **>(buffer) = chunk->freeList;
        chunk->freeList = buffer;
        --chunk->used;
        --m_buffers;
        if (chunk->used > 0)
            return;
        if (cls.emptyChunks == 0) {
            ++cls.emptyChunks;  // kept for the next table of this page size
            return;
        }
        cls.withRoom.erase(std::find(cls.withRoom.begin(), cls.withRoom.end(), chunk));
        --cls.chunks;
        // A whole 2 MB chunk in huge pages is kept for the next table; the
        // small first chunk of a size is not worth it.
        if (m_spare.size() < kSpareChunks && chunk->capacity * chunk->blockBytes == kChunkBytes
            && ::madvise(chunk->base, kChunkBytes, MADV_FREE) == 0)
            m_spare.push_back(chunk->base);
        else
            ::munmap(chunk->base, kChunkBytes);
        m_chunks.erase(it);
        delete chunk;
    }

    Usage CurrentUsage()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Usage{m_chunks.size(), m_buffers, m_spare.size()};
    }

private:
    Chunk *NewChunk(std::size_t blockBytes)
    {
        SizeClass &cls = m_classes[blockBytes / kStepBytes - 1];
        if (cls.chunks > 0 && !m_spare.empty()) {
            // Its old bytes (or zeros, where the kernel took the memory) are
            // never read: every buffer is written before it is handed out
            // or read, as fresh memory is, and its free list starts empty.
            auto chunk = new Chunk;
            chunk->base = m_spare.back();
            m_spare.pop_back();
            chunk->blockBytes = blockBytes;
            chunk->capacity = kChunkBytes / blockBytes;
            m_chunks.emplace(reinterpret_cast<std::uintptr_t>(chunk->base), chunk);
            ++cls.emptyChunks;
            ++cls.chunks;
            return chunk;
        }
        // Twice the size, so that an aligned 2 MB lies inside; the rest goes back.
        void *raw = ::mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const auto aligned = (start + kChunkBytes - 1) & ~std::uintptr_t(kChunkBytes - 1);
        if (aligned > start)
            ::munmap(raw, aligned - start);
        const std::size_t tail = start + 2 * kChunkBytes - (aligned + kChunkBytes);
        if (tail > 0)
            ::munmap(reinterpret_cast<void *>(aligned + kChunkBytes), tail);
        const bool first = cls.chunks == 0;
        // Advice only: without transparent huge pages the chunk is ordinary memory.
        if (!first)
            ::madvise(reinterpret_cast<void *>(aligned), kChunkBytes, MADV_HUGEPAGE);
        auto chunk = new Chunk;
        chunk->base = reinterpret_cast<char *>(aligned);
        chunk->blockBytes = blockBytes;
        chunk->capacity = first ? std::max<std::size_t>(1, kFirstChunkBytes / blockBytes) : kChunkBytes / blockBytes;
        m_chunks.emplace(aligned, chunk);
        ++cls.emptyChunks;
        ++cls.chunks;
        return chunk;
    }

    std::mutex m_mutex;
    SizeClass m_classes[kClasses];
    std::unordered_map<std::uintptr_t, Chunk *> m_chunks;
    std::vector<char *> m_spare;  // chunks given back, kept (kSpareChunks)
    std::size_t m_buffers = 0;
};

Pool &ThePool()
{
    // Never destroyed: index handles of static objects may free pages late.
    static Pool *pool = new Pool;
    return *pool;
}

bool PoolSized(std::size_t bytes)
{
    return bytes >= kMinBytes && bytes <= kMaxBytes && bytes % kStepBytes == 0;
}

}  // namespace

void *Allocate(std::size_t bytes)
{
    if (!PoolSized(bytes))
        return ::operator new(bytes);
    return ThePool().Allocate(bytes);
}

void Free(void *buffer, std::size_t bytes) noexcept
{
    if (!buffer)
        return;
    if (!PoolSized(bytes)) {
        ::operator delete(buffer);
        return;
    }
    ThePool().Free(buffer, bytes);
}

Usage CurrentUsage()
{
    return ThePool().CurrentUsage();
}

}  // namespace plonix::dbase::page_pool
