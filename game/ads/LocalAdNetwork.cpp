/*
 * Simulates an ad network inside the process: loads, showings, rewards and initialisation become
 * timed events in a min-heap, delivered to the registered handlers. Public calls change the state
 * and schedule under one mutex. Delivery pops an event, applies it and copies its handlers under
 * that mutex, then runs them unlocked so that they may call back in. The worker thread does this
 * where there is one; otherwise Pump or Advance does it on the caller's thread. Time is the steady
 * clock or a manual one that moves in Advance.
 */
#include "game/ads/LocalAdNetwork.h"

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// The thread re-checks at least this often, so a huge delay never overflows a clock conversion.
constexpr double kMaxWaitSeconds = 3600.0;

#ifdef __EMSCRIPTEN__
// The web build has no threads: the game's frame loop delivers the events through Pump (the
// placeholder module calls it every frame), and Advance delivers them before it returns.
constexpr bool kOwnThread = false;
#else
constexpr bool kOwnThread = true;
#endif
constexpr size_t kAllInitHandlers = static_cast<size_t>(-1);

enum class EventType { InitFinished, Loaded, LoadFailed, Closed, ShowFailed, RewardGranted, CountdownEnd };

struct Event {
    double due = 0;        ///< seconds on the network's clock
    uint64_t sequence = 0; ///< keeps the scheduling order among equal due times
    EventType type = EventType::Loaded;
    AdKind kind = AdKind::Interstitial;
    std::string unitId;
    AdInfo info;
    AdInfo error;
    bool success = false;                  ///< InitFinished
    size_t initHandler = kAllInitHandlers; ///< InitFinished: one late handler, or all
    uint64_t showId = 0;                   ///< CountdownEnd: the showing it belongs to
};

// The standard heap functions keep the greatest element in front, so later counts as smaller here
// and the earliest event comes out first. Of two events due at 4.0 with sequences 7 and 8, 7 is
// delivered first.
struct LaterFirst {
    bool operator()(const Event& a, const Event& b) const {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
};

struct FormatHandlers {
    std::vector<AdEventHandler> loaded, loadFailed, closed, rewardGranted;
    std::vector<AdShowFailedHandler> showFailed;
};

/// An event with copies of the handlers it goes to, run without the network's lock.
struct Delivery {
    Event event;
    std::vector<AdInitHandler> init;
    std::vector<AdEventHandler> unit;
    std::vector<AdShowFailedHandler> showFailed;

    // Each call has its own guard: one throwing handler neither keeps the others from running nor
    // escapes from the worker thread, which would end the process.
    template <typename F> static void Guarded(F&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            Log::Error(std::string("LocalAdNetwork: an event handler threw: ") + e.what());
        } catch (...) {
            Log::Error("LocalAdNetwork: an event handler threw a non-standard exception");
        }
    }

    // At most one of the three lists is filled for an event. A failed load passes its error in the
    // place where the other unit events pass their info.
    void Run() const {
        for (const auto& h : init)
            Guarded([&] { h(event.success); });
        for (const auto& h : unit)
            Guarded([&] { h(event.unitId, event.type == EventType::LoadFailed ? event.error : event.info); });
        for (const auto& h : showFailed)
            Guarded([&] { h(event.unitId, event.info, event.error); });
    }
};

AdInfo ErrorInfo(const char* code, const char* message) {
    return AdInfo{{"code", code}, {"message", message}};
}

double NonNegative(double seconds) {
    return seconds > 0 ? seconds : 0.0;
} // NaN -> 0

double Fraction(double value) {
    return value > 0 ? std::min(value, 1.0) : 0.0;
} // NaN -> 0

int KindIndex(AdKind kind) {
    return kind == AdKind::Rewarded ? 0 : 1;
}

} // namespace

struct LocalAdNetwork::Impl {
    /// One format's face of the network; the interstitial one never gets reward handlers.
    class Format : public RewardedAdApi {
    public:
        Format(Impl& impl, AdKind kind) : impl_(impl), kind_(kind) {}
        void LoadAd(const std::string& unitId) override { impl_.Load(kind_, unitId); }
        bool IsAdReady(const std::string& unitId) override { return impl_.IsReady(kind_, unitId); }
        void ShowAd(const std::string& unitId, const std::string& sceneId) override {
            impl_.Show(kind_, unitId, sceneId);
        }
        void AddAdLoadedHandler(AdEventHandler h) override {
            impl_.Add(&FormatHandlers::loaded, kind_, std::move(h));
        }
        void AddAdLoadFailedHandler(AdEventHandler h) override {
            impl_.Add(&FormatHandlers::loadFailed, kind_, std::move(h));
        }
        void AddAdClosedHandler(AdEventHandler h) override {
            impl_.Add(&FormatHandlers::closed, kind_, std::move(h));
        }
        void AddAdShowFailedHandler(AdShowFailedHandler h) override {
            impl_.Add(&FormatHandlers::showFailed, kind_, std::move(h));
        }
        void AddAdRewardGrantedHandler(AdEventHandler h) override {
            impl_.Add(&FormatHandlers::rewardGranted, kind_, std::move(h));
        }

    private:
        Impl& impl_;
        AdKind kind_;
    };

    struct ShowState {
        bool active = false;
        AdKind kind = AdKind::Interstitial;
        std::string unitId;
        double startedAt = 0; ///< network clock, seconds
        uint64_t id = 0;
        bool rewardGranted = false;
    };

    Impl(LocalAdNetworkSettings s, Clock c)
        : settings(s), clock(c), epoch(std::chrono::steady_clock::now()), random(s.seed),
          fillRate(Fraction(s.fillRate)) {
        settings.loadLatencySeconds = NonNegative(s.loadLatencySeconds);
        settings.initLatencySeconds = NonNegative(s.initLatencySeconds);
        settings.rewardedSeconds = NonNegative(s.rewardedSeconds);
        settings.interstitialSeconds = NonNegative(s.interstitialSeconds);
        settings.interstitialCloseAfterSeconds = NonNegative(s.interstitialCloseAfterSeconds);
        // The last step, as the loop starts reading the state at once; the settings are already
        // corrected by then.
        if (kOwnThread) worker = std::thread([this] { WorkerLoop(); });
    }

    ~Impl() {
        {
            // Setting stop under the mutex means the worker cannot miss it between testing it and
            // starting to wait. Events still queued are dropped. A thread cannot join itself, so
            // the network must not be destroyed from a handler running on the worker.
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }

    // --- state, all under `mutex` ---------------------------------------------------------------

    double NowLocked() const {
        if (clock == Clock::Manual) return manualNow;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
    }

    // Turns a delay into a point on the network's clock: at 10.0 s a delay of 0.5 is due at 10.5.
    // A delay of 0 still goes through the queue, so no handler runs inside the scheduling call
    // with the mutex held. The wake-up lets the worker shorten a wait set for a later event.
    void ScheduleLocked(Event event, double delaySeconds) {
        event.due = NowLocked() + delaySeconds;
        event.sequence = nextSequence++;
        queue.push_back(std::move(event));
        std::push_heap(queue.begin(), queue.end(), LaterFirst{});
        wake.notify_all();
    }

    void ScheduleUnitLocked(EventType type, AdKind kind, const std::string& unitId, AdInfo error,
                            double delay) {
        Event e;
        e.type = type;
        e.kind = kind;
        e.unitId = unitId;
        e.info = AdInfo{{"network", "local"}};
        e.error = std::move(error);
        ScheduleLocked(std::move(e), delay);
    }

    double LengthLocked(AdKind kind) const {
        return kind == AdKind::Rewarded ? settings.rewardedSeconds : settings.interstitialSeconds;
    }

    // Computed on demand, with nothing ticking in between. For an interstitial of 5 s that may be
    // closed after 2 s, 3 s in gives 2 s left and closeable; a rewarded one may be closed from the
    // start.
    LocalAdShowing SnapshotLocked() const {
        LocalAdShowing out;
        if (!showing.active) return out;
        const double elapsed = NowLocked() - showing.startedAt;
        out.active = true;
        out.kind = showing.kind;
        out.secondsLeft = std::max(0.0, LengthLocked(showing.kind) - elapsed);
        out.closeable = showing.kind == AdKind::Rewarded || elapsed >= settings.interstitialCloseAfterSeconds;
        out.rewardGranted = showing.rewardGranted;
        return out;
    }

    /// Ends the showing: the reward first when `grantReward` and not yet sent, then closed.
    void EndShowingLocked(bool grantReward) {
        // Callers check that a showing is active. The rewardGranted flag is shared with
        // CountdownEnd, so whichever comes first grants and the other does not. The reward is
        // scheduled before the closing, and its lower sequence keeps it first even at the same due
        // time. The CountdownEnd event stays queued and is recognised as stale later.
        if (showing.kind == AdKind::Rewarded && grantReward && !showing.rewardGranted) {
            showing.rewardGranted = true;
            ScheduleUnitLocked(EventType::RewardGranted, showing.kind, showing.unitId, {}, 0);
        }
        showing.active = false;
        ScheduleUnitLocked(EventType::Closed, showing.kind, showing.unitId, {}, 0);
    }

    // --- operations ------------------------------------------------------------------------------

    template <typename H> void Add(std::vector<H> FormatHandlers::*list, AdKind kind, H handler) {
        // Calling an empty std::function throws, so none is stored.
        if (!handler) return;
        std::lock_guard lock(mutex);
        (handlers[KindIndex(kind)].*list).push_back(std::move(handler));
    }

    void Initialize(const std::string& appId) {
        std::lock_guard lock(mutex);
        if (initStarted) {
            Log::Debug("LocalAdNetwork: Initialize called again; ignored");
            return;
        }
        initStarted = true;
        Log::Debug("LocalAdNetwork: initialising for application " + appId);
        Event e;
        e.type = EventType::InitFinished;
        e.success = settings.initSucceeds;
        ScheduleLocked(std::move(e), settings.initLatencySeconds);
    }

    void AddInitHandler(AdInitHandler handler) {
        if (!handler) return;
        std::lock_guard lock(mutex);
        // Handlers are appended and not removed, so the index stored below stays valid.
        // initFinished is set in the same locked step that copies the list, so a handler hears the
        // result with all the others or by its own event, not both.
        initHandlers.push_back(std::move(handler));
        if (initFinished) { // late: this handler alone still hears the result
            Event e;
            e.type = EventType::InitFinished;
            e.success = initSucceeded;
            e.initHandler = initHandlers.size() - 1;
            ScheduleLocked(std::move(e), 0);
        }
    }

    // The outcome is fixed at the call and reported after the latency: a load requested before
    // initialisation has finished fails even if that finishes meanwhile. The order of the tests
    // matters, as an injected failure is used up, or a random number drawn, just by a load that
    // gets that far.
    void Load(AdKind kind, const std::string& unitId) {
        std::lock_guard lock(mutex);
        int& injected = failLoads[KindIndex(kind)];
        AdInfo error;
        if (!initFinished) {
            error = ErrorInfo("NOT_INITIALIZED", "the SDK has not finished initialising");
        } else if (!initSucceeded) {
            error = ErrorInfo("INIT_FAILED", "the SDK failed to initialise");
        } else if (injected > 0) {
            --injected;
            error = ErrorInfo("INJECTED", "load failure injected for tests");
        } else if (!(random.NextDouble() < fillRate)) {
            // Draws lie in [0, 1), so a fill rate of 1 never gets here and a rate of 0 does each
            // time.
            error = ErrorInfo("NO_FILL", "no advertisement available");
        }
        const EventType type = error.empty() ? EventType::Loaded : EventType::LoadFailed;
        ScheduleUnitLocked(type, kind, unitId, std::move(error), settings.loadLatencySeconds);
    }

    bool IsReady(AdKind kind, const std::string& unitId) {
        std::lock_guard lock(mutex);
        const auto it = loaded.find({kind, unitId});
        return it != loaded.end() && it->second;
    }

    // Failures are queued as events like other outcomes, so the caller hears of them from its
    // handler and not from this call. The iterator is written through only past the ready test,
    // where it is known to point at an entry.
    void Show(AdKind kind, const std::string& unitId, const std::string& sceneId) {
        std::lock_guard lock(mutex);
        const auto it = loaded.find({kind, unitId});
        const bool ready = it != loaded.end() && it->second;
        int& injected = failShows[KindIndex(kind)];
        AdInfo error;
        if (showing.active) {
            error = ErrorInfo("ALREADY_SHOWING", "another advertisement is on screen");
        } else if (!ready) {
            error = ErrorInfo("NOT_READY", "no advertisement loaded for this unit");
        } else if (injected > 0) {
            --injected;
            // An injected failure uses the advertisement up, so the unit has to load again; the
            // other two failures leave the loaded flag as it was.
            it->second = false;
            error = ErrorInfo("INJECTED", "show failure injected for tests");
        }
        if (!error.empty()) {
            Event e;
            e.type = EventType::ShowFailed;
            e.kind = kind;
            e.unitId = unitId;
            e.info = AdInfo{{"network", "local"}, {"sceneId", sceneId}};
            e.error = std::move(error);
            ScheduleLocked(std::move(e), 0);
            return;
        }
        it->second = false;
        // Ids start at 1, so the default showId of 0 matches no showing.
        showing = ShowState{true, kind, unitId, NowLocked(), ++lastShowId, false};
        Event e;
        e.type = EventType::CountdownEnd;
        e.kind = kind;
        e.unitId = unitId;
        e.info = AdInfo{{"network", "local"}};
        e.showId = showing.id;
        ScheduleLocked(std::move(e), LengthLocked(kind));
    }

    // --- the network's thread --------------------------------------------------------------------

    /// Applies `event` to the state and collects the handlers it goes to. Under `mutex`.
    Delivery PrepareLocked(Event event) {
        // State changes at delivery and not at scheduling: a unit becomes ready here, just before
        // its loaded handlers run, so they may show it at once. The handler lists are copied
        // because more can be added while the copies run unlocked.
        Delivery d;
        FormatHandlers& h = handlers[KindIndex(event.kind)];
        switch (event.type) {
        case EventType::InitFinished:
            if (event.initHandler == kAllInitHandlers) {
                initFinished = true;
                initSucceeded = event.success;
                d.init = initHandlers;
            } else {
                d.init.push_back(initHandlers[event.initHandler]);
            }
            break;
        case EventType::Loaded:
            // A flag, not a count: two loads for one unit still give one showing.
            loaded[{event.kind, event.unitId}] = true;
            d.unit = h.loaded;
            break;
        case EventType::LoadFailed:
            d.unit = h.loadFailed;
            break;
        case EventType::Closed:
            d.unit = h.closed;
            break;
        case EventType::ShowFailed:
            d.showFailed = h.showFailed;
            break;
        case EventType::RewardGranted:
            d.unit = h.rewardGranted;
            break;
        // The id tells showings apart: if number 3 was closed early and 4 is on screen, the event
        // of 3 must not end or reward 4.
        case EventType::CountdownEnd:
            // Nothing when this showing was closed early. A rewarded one watched to the end earns its
            // reward; the closed event, when it closes by itself, is scheduled after it.
            if (!showing.active || showing.id != event.showId) break;
            if (showing.kind == AdKind::Rewarded && !showing.rewardGranted) {
                showing.rewardGranted = true;
                d.unit = h.rewardGranted;
            }
            // Otherwise the showing stays active at 0 s left until Close() or WatchToEnd().
            if (closeAtEnd) {
                showing.active = false;
                ScheduleUnitLocked(EventType::Closed, showing.kind, showing.unitId, {}, 0);
            }
            break;
        }
        d.event = std::move(event);
        return d;
    }

    /// Without a thread of its own: delivers, on the calling thread, every event due now, including
    /// those the handlers cause. On the manual clock only as part of an Advance (`manualTurn`).
    void DeliverDueHere(bool manualTurn) {
        std::unique_lock lock(mutex);
        if (clock == Clock::Manual && !manualTurn) return;
        // Clock and queue are read afresh after each delivery, so an event that a handler
        // schedules without delay is still delivered in this call.
        while (!stop && !queue.empty() && queue.front().due <= NowLocked()) {
            std::pop_heap(queue.begin(), queue.end(), LaterFirst{});
            Event event = std::move(queue.back());
            queue.pop_back();
            const Delivery delivery = PrepareLocked(std::move(event));
            lock.unlock(); // handlers call back into the network
            delivery.Run();
            lock.lock();
        }
    }

    void WorkerLoop() {
        std::unique_lock lock(mutex);
        while (!stop) {
            const bool manualTurn = clock == Clock::Manual && advanceDone < advanceRequested;
            const bool mayDeliver = clock == Clock::Steady || manualTurn;
            const double now = NowLocked();
            if (mayDeliver && !queue.empty() && queue.front().due <= now) {
                std::pop_heap(queue.begin(), queue.end(), LaterFirst{});
                Event event = std::move(queue.back());
                queue.pop_back();
                const Delivery delivery = PrepareLocked(std::move(event));
                lock.unlock(); // handlers call back into the network
                delivery.Run();
                lock.lock();
                continue;
            }
            if (manualTurn) {
                // Reached when nothing due is left, including what handlers added. One pass can
                // answer several waiting Advance calls, because each moved the clock and raised
                // advanceRequested under the mutex.
                advanceDone = advanceRequested;
                idle.notify_all();
            } else if (clock == Clock::Manual || queue.empty()) {
                wake.wait(lock);
            } else {
                // Waits until the next event is due: 0.5 s away waits 0.5 s, 10000 s away wakes
                // after 3600 s and looks again. An earlier wake-up costs one more pass of the
                // loop.
                wake.wait_for(
                    lock, std::chrono::duration<double>(std::min(queue.front().due - now, kMaxWaitSeconds)));
            }
        }
        // Releases callers still blocked in Advance when the network stops.
        advanceDone = advanceRequested;
        idle.notify_all();
    }

    LocalAdNetworkSettings settings;
    const Clock clock;
    const std::chrono::steady_clock::time_point epoch;
    Format rewarded{*this, AdKind::Rewarded};
    Format interstitial{*this, AdKind::Interstitial};

    mutable std::mutex mutex;
    std::condition_variable wake; ///< the thread: new event or stop
    std::condition_variable idle; ///< Advance: the thread has delivered what was due
    RandomSource random;
    double fillRate = 1.0;
    bool closeAtEnd = true;
    int failLoads[2] = {0, 0};
    int failShows[2] = {0, 0};
    std::vector<AdInitHandler> initHandlers;
    FormatHandlers handlers[2];
    std::map<std::pair<AdKind, std::string>, bool> loaded; ///< an advertisement is ready for the unit
    ShowState showing;
    uint64_t lastShowId = 0;
    bool initStarted = false, initFinished = false, initSucceeded = false;
    std::vector<Event> queue; ///< min-heap on (due, sequence)
    uint64_t nextSequence = 0;
    double manualNow = 0;
    uint64_t advanceRequested = 0, advanceDone = 0;
    bool stop = false;
    std::thread worker; ///< last: started once everything above exists
};

LocalAdNetwork::LocalAdNetwork(LocalAdNetworkSettings settings, Clock clock)
    : impl_(std::make_unique<Impl>(settings, clock)) {}

LocalAdNetwork::~LocalAdNetwork() = default;

void LocalAdNetwork::Initialize(const std::string& appId) {
    impl_->Initialize(appId);
}

void LocalAdNetwork::AddInitializationFinishedHandler(AdInitHandler handler) {
    impl_->AddInitHandler(std::move(handler));
}

RewardedAdApi& LocalAdNetwork::Rewarded() {
    return impl_->rewarded;
}

InterstitialAdApi& LocalAdNetwork::Interstitial() {
    return impl_->interstitial;
}

LocalAdShowing LocalAdNetwork::Showing() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->SnapshotLocked();
}

bool LocalAdNetwork::Close() {
    std::lock_guard lock(impl_->mutex);
    const LocalAdShowing now = impl_->SnapshotLocked();
    if (!now.active || !now.closeable) return false;
    // A rewarded showing of 30 s closed at 12 s has 18 s left and earns nothing. At 0 s left the
    // reward is granted here if the CountdownEnd event has not been delivered yet.
    impl_->EndShowingLocked(/*grantReward*/ now.secondsLeft <= 0);
    return true;
}

bool LocalAdNetwork::WatchToEnd() {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->showing.active) return false;
    impl_->EndShowingLocked(/*grantReward*/ true);
    return true;
}

void LocalAdNetwork::SetCloseAtEnd(bool closeAtEnd) {
    std::lock_guard lock(impl_->mutex);
    // Read when a countdown end is delivered, so a change also covers a showing whose countdown is
    // still running.
    impl_->closeAtEnd = closeAtEnd;
}

void LocalAdNetwork::SetFillRate(double fillRate) {
    std::lock_guard lock(impl_->mutex);
    impl_->fillRate = Fraction(fillRate);
}

void LocalAdNetwork::FailNextLoads(AdKind kind, int count) {
    std::lock_guard lock(impl_->mutex);
    // Replaces what was left of an earlier request instead of adding to it; 0 or less cancels it.
    impl_->failLoads[KindIndex(kind)] = std::max(count, 0);
}

void LocalAdNetwork::FailNextShows(AdKind kind, int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->failShows[KindIndex(kind)] = std::max(count, 0);
}

// Zero, negative and NaN leave the manual clock alone but still deliver what is due, so Advance(0)
// after Close() brings the closed event.
void LocalAdNetwork::Advance(double seconds) {
    Impl& impl = *impl_;
    if (impl.clock != Clock::Manual) {
        Log::Error("LocalAdNetwork::Advance called on a network with the steady clock; ignored");
        return;
    }
    if (!kOwnThread) {
        {
            std::lock_guard lock(impl.mutex);
            if (seconds > 0) impl.manualNow += seconds;
        }
        impl.DeliverDueHere(/*manualTurn*/ true);
        return;
    }
    // The worker would wait for itself: it sets advanceDone after the running handler has
    // returned.
    if (std::this_thread::get_id() == impl.worker.get_id()) {
        Log::Error("LocalAdNetwork::Advance called from one of its own event handlers; ignored");
        return;
    }
    std::unique_lock lock(impl.mutex);
    // The clock jumps by the whole amount before anything is delivered. From 0, Advance(10)
    // delivers an event due at 1 with the clock at 10, so a 2 s delay started by its handler is
    // due at 12 and waits for a later call.
    if (seconds > 0) impl.manualNow += seconds;
    const uint64_t ticket = ++impl.advanceRequested;
    impl.wake.notify_all();
    // At least, not equal: a later caller may have raised advanceDone past this ticket.
    impl.idle.wait(lock, [&] { return impl.advanceDone >= ticket || impl.stop; });
}

void LocalAdNetwork::Pump() {
    if (!kOwnThread) impl_->DeliverDueHere(/*manualTurn*/ false);
}

std::thread::id LocalAdNetwork::EventThread() const {
    // Without a thread of its own this is the id that stands for no thread.
    return impl_->worker.get_id();
}

} // namespace vorn
