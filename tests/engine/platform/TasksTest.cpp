#include "engine/platform/Tasks.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using Clock = MainThreadQueue::DelayClock;

/// Ids of this process's threads, from /proc.
std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

/// Threads now running that were not in `before`.
int ThreadsBesides(const std::set<std::string>& before) {
    int n = 0;
    for (const std::string& id : ThreadIds())
        n += before.count(id) == 0 ? 1 : 0;
    return n;
}

/// Like ThreadsBesides, once threads that have been joined are gone from /proc: the kernel lets go of
/// a thread a moment after the join returns (longer on a loaded machine), so it waits up to 5 s.
int ThreadsBesidesOnceJoinedLeave(const std::set<std::string>& before) {
    int n = ThreadsBesides(before);
    for (int waited = 0; n > 0 && waited < 5000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = ThreadsBesides(before);
    }
    return n;
}

TEST(MainThreadQueue, RunsWhatWasPostedBeforeTheCallInOrder) {
    MainThreadQueue q;
    std::vector<std::string> order;
    q.Post([&] {
        order.push_back("a");
        q.Post([&] { order.push_back("posted by a"); }); // waits for the next call
        EXPECT_EQ(q.RunPending(), 0u);                   // nested call does nothing
    });
    q.Post([&] { order.push_back("b"); });
    q.Post(nullptr); // ignored

    EXPECT_EQ(q.RunPending(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(q.PendingCount(), 1u);
    EXPECT_EQ(q.RunPending(), 1u);
    EXPECT_EQ(order.back(), "posted by a");
    EXPECT_EQ(q.RunPending(), 0u);
}

TEST(MainThreadQueue, ATaskThatThrowsIsLoggedAndTheRestStillRun) {
    LogCapture log;
    MainThreadQueue q;
    int ran = 0;
    q.Post([] { throw std::runtime_error("reward failed"); });
    q.Post([] { throw 42; });
    q.Post([&] { ++ran; });
    EXPECT_EQ(q.RunPending(), 3u);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.Contains("reward failed", LogLevel::Error));
    EXPECT_EQ(log.Count("threw", LogLevel::Error), 2);
}

TEST(MainThreadQueue, ConcurrentPostsRunExactlyOnceOnTheDrainingThread) {
    constexpr int kThreads = 8, kPerThread = 5000, kTotal = kThreads * kPerThread;
    MainThreadQueue q(Clock::Manual);
    std::vector<int> runs(kTotal, 0); // touched only by the draining thread
    int wrongThread = 0;
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> started{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            ++started;
            while (started < kThreads) {
            }
            for (int i = 0; i < kPerThread; ++i) {
                const int id = t * kPerThread + i;
                auto task = [&, id] {
                    ++runs[id];
                    wrongThread += std::this_thread::get_id() != main;
                };
                // Mix immediate and delayed posts; the delayed ones are released below.
                if (i % 4 == 0) {
                    q.PostDelayed(task, 1.0 + (i % 7));
                } else {
                    q.Post(task);
                }
            }
        });
    }
    // Drain while the posters are still going, as the frame loop would.
    size_t ran = 0;
    while (started < kThreads) {
    }
    for (int frame = 0; frame < 200; ++frame)
        ran += q.RunPending();
    for (std::thread& p : posters)
        p.join();
    q.AdvanceClock(10.0);
    ran += q.RunPending();

    EXPECT_EQ(ran, static_cast<size_t>(kTotal));
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), kTotal);
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(q.PendingCount() + q.DelayedCount(), 0u);
}

TEST(MainThreadQueue, DelayedTasksArriveWhenDueInDueOrder) {
    MainThreadQueue q(Clock::Manual);
    std::vector<std::string> order;
    auto record = [&](std::string name) { return [&order, name] { order.push_back(name); }; };
    q.PostDelayed(record("4s"), 4.0);
    for (const char* name : {"2s a", "2s b", "2s c", "2s d", "2s e", "2s f"}) {
        q.PostDelayed(record(name), 2.0); // same due time: posting order
        q.PostDelayed(record("64s"), 64.0);
    }
    q.PostDelayed(record("now"), 0.0); // no delay: straight to the queue
    q.PostDelayed(record("negative"), -1.0);
    q.PostDelayed(record("nan"), std::nan(""));

    struct Step {
        double advance;
        std::vector<std::string> expected; ///< what the next RunPending runs
    };
    const Step steps[] = {
        {0.0, {"now", "negative", "nan"}},
        {1.75, {}},
        {0.25, {"2s a", "2s b", "2s c", "2s d", "2s e", "2s f"}},
        {1.0, {}},
        {59.0, {"4s"}}, // a late advance releases what fell due on the way
        {1.0, {}},
        {1.0, std::vector<std::string>(6, "64s")},
    };
    for (const Step& step : steps) {
        order.clear();
        q.AdvanceClock(step.advance);
        q.RunPending();
        EXPECT_EQ(order, step.expected) << "after advancing " << step.advance;
    }
    EXPECT_EQ(q.DelayedCount(), 0u);
}

TEST(MainThreadQueue, DelayedTasksAreNotRunBeforeRunPending) {
    MainThreadQueue q(Clock::Manual);
    int ran = 0;
    q.PostDelayed([&] { ++ran; }, 1.0);
    q.AdvanceClock(5.0);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(q.PendingCount(), 1u);
    q.RunPending();
    EXPECT_EQ(ran, 1);
}

TEST(MainThreadQueue, SteadyClockDelaysUseOneWorkerAndDeliver) {
    const std::set<std::string> threadsBefore = ThreadIds();
    std::atomic<int> delivered{0};
    std::weak_ptr<int> farOff;
    {
        MainThreadQueue q;
        auto keepAlive = std::make_shared<int>(0);
        for (int i = 0; i < 50; ++i)
            q.PostDelayed([&] { ++delivered; }, 0.001 * (i % 5 + 1));
        q.PostDelayed([keepAlive] {}, 1e9);   // effectively never
        q.PostDelayed([keepAlive] {}, 1e300); // must not overflow the clock
        EXPECT_LE(ThreadsBesides(threadsBefore), 1);

        for (int spin = 0; delivered < 50 && spin < 10000; ++spin) {
            q.RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(delivered, 50);
        EXPECT_EQ(q.DelayedCount(), 2u);
        EXPECT_EQ(keepAlive.use_count(), 3);
        farOff = keepAlive;
        keepAlive.reset();
        // Leaving the scope stops the worker without waiting for the far-off tasks, which are
        // dropped unrun.
    }
    EXPECT_EQ(ThreadsBesidesOnceJoinedLeave(threadsBefore), 0);
    EXPECT_TRUE(farOff.expired());
    EXPECT_EQ(delivered, 50);
}

TEST(MainThreadQueue, AdvancingASteadyClockIsRefused) {
    LogCapture log;
    MainThreadQueue q;
    int ran = 0;
    q.PostDelayed([&] { ++ran; }, 1000.0);
    q.AdvanceClock(2000.0);
    q.RunPending();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(log.Contains("AdvanceClock", LogLevel::Error));
}

TEST(MainThreadQueue, MainIsOneProcessWideQueue) {
    EXPECT_EQ(&MainThreadQueue::Main(), &MainThreadQueue::Main());
    int ran = 0;
    std::thread([&] { MainThreadQueue::Main().Post([&] { ++ran; }); }).join();
    MainThreadQueue::Main().RunPending();
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace vorn
