#include <gtest/gtest.h>

#include "apps/vorn/Monkey.h"

namespace vorn {
namespace {

// Seed 7 opens the menu four times (an interstitial attempt each time) and restarts within its
// first 6000 frames: the runs cross the ad network's latencies and countdowns.
TEST(Monkey, OneSeedPlaysTheSameGameTwiceAdvertisementsIncluded) {
    MonkeyOptions options;
    options.seed = 7;
    options.frames = 6000;
    options.memoryTolerance = 100; // memory is the long soak's business
    MonkeyReport first, second;
    ASSERT_EQ(RunMonkey(options, first), 0) << first.failure;
    ASSERT_EQ(RunMonkey(options, second), 0) << second.failure;
    EXPECT_GT(first.menuOpenings, 0);
    EXPECT_GT(first.restarts, 0);
    EXPECT_EQ(first.menuOpenings, second.menuOpenings);
    EXPECT_EQ(first.restarts, second.restarts);
    EXPECT_EQ(first.transformHash, second.transformHash);
}

} // namespace
} // namespace vorn
