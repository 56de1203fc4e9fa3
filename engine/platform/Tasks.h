#pragma once
// Work handed to the main thread, now or after a delay.
//
// - Post() and PostDelayed() may be called from any thread (the ad SDK's threads do); the tasks run
//   on the thread that calls RunPending(), which the engine does once per frame on the main thread.
// - Delays are real wall-clock seconds, independent of the game's time scale. One worker thread per
//   queue waits on a timed queue (started by the first PostDelayed) and moves each task to the main
//   queue when it is due; the caller never blocks.
// - A queue built with DelayClock::Manual has no worker: tests move its clock with AdvanceClock().
// - The destructor stops the worker; tasks that have not run by then are dropped without running.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

class MainThreadQueue {
public:
    using Task = std::function<void()>;

    /// Source of time for delayed tasks.
    enum class DelayClock {
        Steady, ///< the monotonic wall clock (the engine's queue)
        Manual, ///< stands still until AdvanceClock (tests)
    };

    explicit MainThreadQueue(DelayClock clock = DelayClock::Steady);
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    /// The process-wide queue that the engine's frame loop drains.
    static MainThreadQueue& Main();

    /// Queues `task` for the next RunPending(). Any thread. An empty function is ignored.
    void Post(Task task);
    /// Queues `task` for the first RunPending() after `seconds` (wall clock) have passed. Any thread;
    /// returns at once. seconds <= 0 or NaN posts immediately. Tasks with the same due time keep
    /// their posting order.
    void PostDelayed(Task task, double seconds);

    /// Runs, in posting order, every task posted before this call; tasks they post wait for the next
    /// call. A task that throws is logged and the rest still run. A nested call from inside a task
    /// does nothing. Returns the number of tasks run.
    size_t RunPending();

    /// Test hook for DelayClock::Manual: moves the clock forward by `seconds` and, before returning,
    /// posts every delayed task now due in due order. Logs an error on a steady queue.
    void AdvanceClock(double seconds);

    /// Tasks waiting for RunPending().
    size_t PendingCount() const;
    /// Delayed tasks still waiting for their time.
    size_t DelayedCount() const;

private:
    struct Delayed {
        double due = 0; ///< seconds on the queue's clock
        uint64_t sequence = 0;
        Task task;
    };

    double NowLocked() const;
    void ReleaseDueLocked(double now);
    void WorkerLoop();

    const DelayClock clock_;
    const std::chrono::steady_clock::time_point epoch_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> ready_;      ///< posted, waiting for RunPending
    std::vector<Task> running_;    ///< being run by RunPending (touched only by that thread)
    std::vector<Delayed> delayed_; ///< min-heap on (due, sequence)
    uint64_t nextSequence_ = 0;
    double manualNow_ = 0; ///< seconds, DelayClock::Manual only
    bool isRunning_ = false;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace vorn
