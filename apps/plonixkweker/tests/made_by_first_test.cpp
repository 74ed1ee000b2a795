// A result made by whichever of two threads begins it first: made once, the
// other side takes what was made, and a side that finds it begun does not
// wait for it to be finished.

#include "apps/plonixkweker/made_by_first.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(MadeByFirstTest, TheFirstCallMakesItAndALaterOneNeitherMakesNorChangesIt)
{
    TMadeByFirst<std::string> result;
    int made = 0;
    EXPECT_TRUE(result.MakeUnlessBegun([&made] {
        ++made;
        return std::string("splash");
    }));
    EXPECT_FALSE(result.MakeUnlessBegun([&made] {
        ++made;
        return std::string("other");
    }));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(result.Result().get(), "splash");
}

// The helper has begun and is still making it: the window thread's call
// answers at once without making it, and its wait ends with the helper's
// result.
TEST(MadeByFirstTest, ASideThatFindsItBegunTakesWhatTheOtherMakes)
{
    TMadeByFirst<std::string> result;
    std::latch begun(1);
    std::latch mayFinish(1);
    std::thread helper([&] {
        result.MakeUnlessBegun([&] {
            begun.count_down();
            mayFinish.wait();
            return std::string("helper");
        });
    });
    begun.wait();
    EXPECT_FALSE(result.MakeUnlessBegun([] { return std::string("window"); }));
    EXPECT_EQ(result.Result().wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "not finished before the helper finishes";
    mayFinish.count_down();
    EXPECT_EQ(result.Result().get(), "helper");
    helper.join();
}

// Both begin at the same moment, many times over: each time exactly one of
// them makes it, and both read that one's result.
TEST(MadeByFirstTest, TwoThreadsBeginningTogetherMakeItOnce)
{
    for (int round = 0; round < 200; ++round) {
        TMadeByFirst<int> result;
        std::atomic<int> made{0};
        std::latch start(2);
        int seenByHelper = -1;
        std::thread helper([&] {
            start.arrive_and_wait();
            result.MakeUnlessBegun([&made] {
                ++made;
                return 1;
            });
            seenByHelper = result.Result().get();
        });
        start.arrive_and_wait();
        result.MakeUnlessBegun([&made] {
            ++made;
            return 2;
        });
        const int seenByWindow = result.Result().get();
        helper.join();
        ASSERT_EQ(made.load(), 1) << "round " << round;
        ASSERT_EQ(seenByWindow, seenByHelper) << "round " << round;
    }
}

}  // namespace
