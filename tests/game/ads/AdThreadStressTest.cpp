// SDK events hammered from several threads at once while the main thread shows and drains its
// queue. Built into ads_tests, and where the compiler has it into ads_tsan_tests under
// ThreadSanitizer, which fails on any data race the hammering provokes.

#include "FakeAdSdk.h"

#include "engine/platform/Log.h"
#include "engine/platform/Tasks.h"
#include "game/ads/InterstitialAd.h"
#include "game/ads/LocalAdNetwork.h"
#include "game/ads/RewardAd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vorn::test {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 300; ///< per thread

constexpr const char* kRewardUnit = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA01";
constexpr const char* kInterstitialUnit = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB02";

/// Starts `count` threads that run `body(threadIndex)` together, and joins them.
class Crowd {
public:
    template <typename F> Crowd(int count, F body) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, body, i] {
                while (!go_.load())
                    std::this_thread::yield();
                body(i);
                done_.fetch_add(1);
            });
        go_.store(true);
    }
    ~Crowd() { Join(); }
    bool Running() const { return done_.load() < static_cast<int>(threads_.size()); }
    void Join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    std::atomic<bool> go_{false};
    std::atomic<int> done_{0};
    std::vector<std::thread> threads_;
};

TEST(AdThreads, FailuresFromManyThreadsAreAllCountedAndEachReloadsOnceOnTheContext) {
    LogCapture log;
    FakeAdSdk sdk;
    sdk.KeepCallLog(false);
    MainThreadQueue queue(MainThreadQueue::DelayClock::Manual);
    RewardAd reward(kRewardUnit, queue, sdk);
    InterstitialAd interstitial(kInterstitialUnit, queue, sdk);

    Crowd crowd(kThreads, [&](int index) {
        for (int round = 0; round < kRounds; ++round) {
            sdk.rewarded.FireLoadFailed();
            sdk.interstitial.FireLoadFailed();
            if ((round + index) % 2) {
                sdk.rewarded.FireClosed();
                sdk.interstitial.FireShowFailed();
            }
        }
    });
    while (crowd.Running()) { // the main thread delivers what is due meanwhile
        queue.AdvanceClock(64);
        queue.RunPending();
        (void)reward.RetryCount();
        (void)interstitial.IsReady();
    }
    crowd.Join();
    queue.AdvanceClock(64);
    queue.RunPending();

    constexpr int kFailures = kThreads * kRounds;
    constexpr int kImmediate = kThreads * kRounds / 2; // closed or show failed, every other round
    EXPECT_EQ(reward.RetryCount(), kFailures) << "no failure lost to a race";
    EXPECT_EQ(interstitial.RetryCount(), kFailures);
    EXPECT_EQ(sdk.rewarded.Loads(), kFailures + kImmediate);
    EXPECT_EQ(sdk.interstitial.Loads(), kFailures + kImmediate);
    EXPECT_EQ(queue.DelayedCount() + queue.PendingCount(), 0u);

    sdk.rewarded.FireLoaded();
    EXPECT_EQ(reward.RetryCount(), 0);
}

TEST(AdThreads, RewardsFromManyThreadsRunEachActionAtMostOnceOnTheMainThread) {
    LogCapture log;
    FakeAdSdk sdk;
    sdk.KeepCallLog(false);
    sdk.rewarded.SetReady(true);
    MainThreadQueue queue(MainThreadQueue::DelayClock::Manual);
    RewardAd reward(kRewardUnit, queue, sdk);

    constexpr int kShows = 400;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> runs(kShows, 0); // main thread only
    int offMain = 0;
    std::atomic<bool> stop{false};
    {
        Crowd crowd(kThreads, [&](int) {
            while (!stop.load()) {
                sdk.rewarded.FireRewardGranted();
                sdk.rewarded.FireLoaded();
                std::this_thread::yield();
            }
        });
        for (int i = 0; i < kShows; ++i) {
            reward.Show([&, i] {
                offMain += std::this_thread::get_id() != mainThread;
                ++runs[i];
            });
            queue.RunPending();
        }
        stop.store(true);
    }
    sdk.rewarded.FireRewardGranted(); // the last action gets its reward if it has not had one
    queue.RunPending();
    queue.RunPending();

    EXPECT_EQ(offMain, 0);
    for (int i = 0; i < kShows; ++i)
        ASSERT_LE(runs[i], 1) << "action " << i;
    EXPECT_EQ(runs.back(), 1);
}

TEST(AdThreads, TheLocalNetworkChurnsFromManyThreads) {
    LogCapture log;
    MainThreadQueue queue; // steady: the delayed reloads wait on the queue's own thread
    LocalAdNetworkSettings settings;
    settings.initLatencySeconds = 0;
    settings.loadLatencySeconds = 0;
    settings.fillRate = 0.5;
    settings.rewardedSeconds = 0; // rewards and closes at once
    settings.interstitialSeconds = 0;
    settings.interstitialCloseAfterSeconds = 0;
    LocalAdNetwork network(settings);
    {
        RewardAd reward(kRewardUnit, queue, network);
        InterstitialAd interstitial(kInterstitialUnit, queue, network, [] { return 0.0; });
        network.Initialize("0123456789ABCDEF0123456789ABCDEF");

        const std::thread::id mainThread = std::this_thread::get_id();
        int rewards = 0, offMain = 0;
        Crowd crowd(kThreads, [&](int index) {
            for (int round = 0; round < kRounds; ++round) {
                network.Rewarded().LoadAd(kRewardUnit);
                network.Interstitial().LoadAd(kInterstitialUnit);
                if (index == 0) network.FailNextShows(AdKind::Interstitial, 1);
                (void)network.Showing();
                if (round % 3 == 0) network.Close();
                if (round % 5 == 0) network.WatchToEnd();
            }
        });
        while (crowd.Running()) {
            reward.Show([&] {
                ++rewards;
                offMain += std::this_thread::get_id() != mainThread;
            });
            interstitial.ShowRandom();
            queue.RunPending();
        }
        crowd.Join();
        queue.RunPending();
        EXPECT_EQ(offMain, 0);
        EXPECT_GE(reward.RetryCount(), 0);
    }
    // The units go first; the network then stops its thread with their handlers turned to no-ops.
}

} // namespace
} // namespace vorn::test
