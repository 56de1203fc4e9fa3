/*
 * Implements the queue that carries work to one consuming thread. Immediate tasks go straight into
 * ready_, while delayed ones sit in a heap until their due time and are then moved to ready_ by
 * the worker, by AdvanceClock on a manual clock, or by RunPending in the web build. RunPending
 * takes the whole ready_ batch and runs it with the mutex released. The mutex guards the shared
 * lists and flags, and methods ending in Locked expect the caller to hold it already.
 */
#include "engine/platform/Tasks.h"

#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace vorn {
namespace {

// The worker re-checks at least this often, so an absurd delay never overflows a clock conversion.
constexpr double kMaxWaitSeconds = 3600.0;

#ifdef __EMSCRIPTEN__
// The web build runs on the browser's main thread without threads: RunPending, called every frame,
// releases the delayed tasks that are due instead of a worker waking for them.
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

struct LaterFirst {
    template <typename D> bool operator()(const D& a, const D& b) const {
        // The standard heap functions keep the greatest element in front, so the comparison is
        // inverted to put the earliest due time there. At equal due times, sequence 1 comes out
        // before sequence 2.
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
};

} // namespace

MainThreadQueue::MainThreadQueue(DelayClock clock)
    : clock_(clock), epoch_(std::chrono::steady_clock::now()) {}

MainThreadQueue::~MainThreadQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing stop_ and starting to
        // wait.
        stop_ = true;
    }
    wake_.notify_all();
    // The worker uses the members, so it must finish before they are destroyed. It is not joinable
    // if no delayed task ever started it.
    if (worker_.joinable()) worker_.join();
}

MainThreadQueue& MainThreadQueue::Main() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(Task task) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
}

void MainThreadQueue::PostDelayed(Task task, double seconds) {
    if (!task) return;
    // Written as a negated comparison so that NaN also lands here. Post locks the non-recursive
    // mutex itself, so this must come before the lock below.
    if (!(seconds > 0)) {
        Post(std::move(task));
        return;
    }
    bool newEarliest = false;
    {
        std::lock_guard lock(mutex_);
        const double due = NowLocked() + seconds;
        // The worker needs waking only when its deadline moves closer: if it sleeps until 10, a
        // task due at 12 can wait but one due at 7 cannot.
        newEarliest = delayed_.empty() || due < delayed_.front().due;
        delayed_.push_back(Delayed{due, nextSequence_++, std::move(task)});
        std::push_heap(delayed_.begin(), delayed_.end(), LaterFirst{});
        if (kThreads && clock_ == DelayClock::Steady && !worker_.joinable())
            worker_ = std::thread([this] { WorkerLoop(); });
    }
    if (newEarliest) wake_.notify_one();
}

size_t MainThreadQueue::RunPending() {
    {
        std::lock_guard lock(mutex_);
        // A nested call must not swap the lists, because the outer call is still iterating over
        // running_.
        if (isRunning_) return 0;
        isRunning_ = true;
        if (!kThreads && clock_ == DelayClock::Steady) ReleaseDueLocked(NowLocked()); // no worker does it
        running_.swap(ready_); // both keep their capacity: no allocation once warmed up
    }
    // Runs without the mutex, so a task may call Post or PostDelayed; what it posts lands in
    // ready_, not in the list being iterated.
    for (Task& task : running_) {
        try {
            task();
        } catch (const std::exception& e) {
            Log::Error(std::string("MainThreadQueue: a posted task threw: ") + e.what());
        } catch (...) {
            Log::Error("MainThreadQueue: a posted task threw a non-standard exception");
        }
    }
    const size_t count = running_.size();
    running_.clear(); // captured state is released here, on the main thread
    std::lock_guard lock(mutex_);
    isRunning_ = false;
    return count;
}

void MainThreadQueue::AdvanceClock(double seconds) {
    if (clock_ != DelayClock::Manual) {
        Log::Error("MainThreadQueue::AdvanceClock called on a queue with the steady clock; ignored");
        return;
    }
    std::lock_guard lock(mutex_);
    if (seconds > 0) manualNow_ += seconds;
    ReleaseDueLocked(manualNow_);
}

size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return ready_.size();
}

size_t MainThreadQueue::DelayedCount() const {
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

double MainThreadQueue::NowLocked() const {
    if (clock_ == DelayClock::Manual) return manualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_).count();
}

void MainThreadQueue::ReleaseDueLocked(double now) {
    // Due times are released earliest first, so tasks due at 2 and 1 enter ready_ as 1, then 2.
    while (!delayed_.empty() && delayed_.front().due <= now) {
        std::pop_heap(delayed_.begin(), delayed_.end(), LaterFirst{});
        ready_.push_back(std::move(delayed_.back().task));
        delayed_.pop_back();
    }
}

void MainThreadQueue::WorkerLoop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const double now = NowLocked();
        ReleaseDueLocked(now);
        if (delayed_.empty()) {
            wake_.wait(lock);
        } else {
            // With a 10000 s delay the worker waits about 3600, 3600 and 2800 s, measuring the
            // clock again after each wake.
            const double wait = std::min(delayed_.front().due - now, kMaxWaitSeconds);
            wake_.wait_for(lock, std::chrono::duration<double>(wait));
        }
    }
}

} // namespace vorn
