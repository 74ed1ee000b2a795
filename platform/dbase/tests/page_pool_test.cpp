#include "platform/dbase/page_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace plonix::dbase {
namespace {

using PageBytes = std::vector<std::uint8_t, PagePoolAllocator<std::uint8_t>>;

// Buffers of the pool's sizes never overlap, hold what was written into them,
// and a chunk whose buffers are all given back is returned once another
// empty chunk of the same size is kept already.
TEST(PagePoolTest, BuffersAreDistinctKeptAndChunksGoBack)
{
    const page_pool::Usage before = page_pool::CurrentUsage();
    {
        std::vector<PageBytes> pages;
        for (int i = 0; i < 5000; ++i) {  // more than two 2 MB chunks of 1 KB buffers
            pages.emplace_back(1024, std::uint8_t(i));
        }
        std::set<const std::uint8_t *> starts;
        for (const PageBytes &page : pages)
            starts.insert(page.data());
        EXPECT_EQ(starts.size(), pages.size());
        for (int i = 0; i < 5000; ++i) {
            ASSERT_EQ(pages[size_t(i)].front(), std::uint8_t(i));
            ASSERT_EQ(pages[size_t(i)].back(), std::uint8_t(i));
        }
        EXPECT_EQ(page_pool::CurrentUsage().buffers, before.buffers + 5000);
        EXPECT_GE(page_pool::CurrentUsage().chunks, before.chunks + 2);
    }
    const page_pool::Usage after = page_pool::CurrentUsage();
    EXPECT_EQ(after.buffers, before.buffers);
    EXPECT_LE(after.chunks, before.chunks + 1);
}

// Chunks given back beyond the one kept per size stay for the next table
// (their memory marked free for the kernel), which takes them again and
// finds in its buffers what it writes there.
TEST(PagePoolTest, ChunksGivenBackAreTakenAgainByTheNextTable)
{
    {
        std::vector<PageBytes> pages;
        for (int i = 0; i < 5000; ++i)
            pages.emplace_back(1024, std::uint8_t(i));
    }
    const page_pool::Usage freed = page_pool::CurrentUsage();
    EXPECT_GE(freed.spareChunks, 1u);
    std::vector<PageBytes> pages;
    for (int i = 0; i < 5000; ++i)
        pages.emplace_back(1024, std::uint8_t(i * 3));
    EXPECT_LT(page_pool::CurrentUsage().spareChunks, freed.spareChunks);
    std::set<const std::uint8_t *> starts;
    for (int i = 0; i < 5000; ++i) {
        starts.insert(pages[size_t(i)].data());
        ASSERT_EQ(pages[size_t(i)].front(), std::uint8_t(i * 3));
        ASSERT_EQ(pages[size_t(i)].back(), std::uint8_t(i * 3));
    }
    EXPECT_EQ(starts.size(), pages.size());
}

// Sizes outside the pool's steps (and empty vectors) work as with the heap.
TEST(PagePoolTest, OtherSizesComeFromTheHeap)
{
    const page_pool::Usage before = page_pool::CurrentUsage();
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(100), std::size_t(513),
                             std::size_t(64 * 1024 + 512)}) {
        PageBytes bytes(size, 0x5A);
        EXPECT_EQ(bytes.size(), size);
        if (size > 0) {
            EXPECT_EQ(bytes[size - 1], 0x5A);
        }
    }
    EXPECT_EQ(page_pool::CurrentUsage().buffers, before.buffers);
}

// Index handles of several threads share the pool.
TEST(PagePoolTest, ThreadsShareThePool)
{
    const page_pool::Usage before = page_pool::CurrentUsage();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<PageBytes> pages;
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 200; ++i)
                    pages.emplace_back(std::size_t(512 * (1 + (i + t) % 4)), std::uint8_t(t));
                for (const PageBytes &page : pages)
                    ASSERT_EQ(page.front(), std::uint8_t(t));
                pages.erase(pages.begin(), pages.begin() + 150);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(page_pool::CurrentUsage().buffers, before.buffers);
}

}  // namespace
}  // namespace plonix::dbase
