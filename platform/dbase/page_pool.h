#pragma once

// Memory for the index page cache. A large index fills its cache with tens of
// thousands of pages of one size; taken from the general heap, every fresh
// 4 KB of them costs a page fault of its own, and on virtual machines that
// shadow the page tables a fault costs tens of microseconds, more than the
// read that fills the page. The pool carves the buffers out of 2 MB chunks
// that ask the kernel for huge pages (one fault a chunk where transparent huge
// pages are allowed, ordinary pages where not; the first chunk of a size hands
// out its first 64 KB only, in ordinary pages, as a huge page is cleared whole
// at its first use and a few small tables need no more), keeps freed buffers
// for the next page of their size, and gives a chunk back once none of its
// buffers is in use any more (one empty chunk per size stays for the next
// table; up to 64 MB of the others are kept as well, their memory marked free
// for the kernel, so that the next table's cache need not be cleared anew).
//
// Thread safe: index handles of several threads share the pool.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace plonix::dbase {

namespace page_pool {

// Buffers from kMinBytes to kMaxBytes in steps of kStepBytes come from the
// pool; other sizes from operator new.
inline constexpr std::size_t kStepBytes = 512;
inline constexpr std::size_t kMinBytes = 512;
inline constexpr std::size_t kMaxBytes = 64 * 1024;

void *Allocate(std::size_t bytes);
void Free(void *buffer, std::size_t bytes) noexcept;

// What the pool holds now, for tests: chunks of the sizes, buffers handed
// out, and chunks given back that are kept for the next table.
struct Usage {
    std::size_t chunks = 0;
    std::size_t buffers = 0;
    std::size_t spareChunks = 0;
};
Usage CurrentUsage();

}  // namespace page_pool

// An allocator for the byte vectors of cached pages.
template <typename T>
struct PagePoolAllocator {
    using value_type = T;
    PagePoolAllocator() noexcept = default;
    template <typename U>
    PagePoolAllocator(const PagePoolAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(page_pool::Allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { page_pool::Free(p, n * sizeof(T)); }
    // A page's bytes are read into it whole right after it is sized: sizing
    // leaves them as they are (no clearing that the read overwrites);
    // values given (assign, a fill) are written as usual.
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const PagePoolAllocator<U> &) const noexcept
    {
        return true;
    }
};

}  // namespace plonix::dbase
