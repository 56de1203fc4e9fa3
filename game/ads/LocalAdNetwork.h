#pragma once
// An ad network that runs in-process: the SDK for desktop builds and tests.
//
// - It loads, fails, shows and rewards as configured: a fill rate, a load latency, an initialisation
//   result, and failures injected for the next loads or shows of a format.
// - Its events arrive on one thread of its own, as a real SDK's do. With Clock::Steady that thread
//   follows the wall clock. With Clock::Manual time stands still until Advance(), which delivers every
//   event now due on that thread and returns when it is done, so tests are deterministic and still
//   see events from another thread.
// - One advertisement at a time is on screen. Showing() is its state for the window's full-screen
//   placeholder (kind, countdown, close button). A rewarded one may be closed at any time but grants
//   its reward only when the countdown reaches 0 (or WatchToEnd()); closing early grants nothing.
//   An interstitial's close button appears after interstitialCloseAfterSeconds.
// - Without a window nobody presses the close button, so by default a showing closes by itself when
//   its countdown ends; the window's placeholder (AdPlaceholder.h) turns that off.
// - Every member may be called from any thread, except that Advance() must not be called from inside
//   one of the network's own event handlers.

#include "game/ads/AdMediationSdk.h"

#include <cstdint>
#include <memory>
#include <thread>

namespace vorn {

enum class AdKind { Rewarded, Interstitial };

struct LocalAdNetworkSettings {
    double fillRate = 1.0;            ///< chance 0..1 that a load fills; 0 = every load fails
    double loadLatencySeconds = 1.0;  ///< from LoadAd to its loaded or load-failed event; 0 = at once
    double initLatencySeconds = 0.2;  ///< from Initialize to initialisation-finished; 0 = at once
    bool initSucceeds = true;         ///< the flag initialisation-finished carries; false fails every load
    double rewardedSeconds = 15.0;    ///< countdown of a rewarded advertisement; the reward comes at 0
    double interstitialSeconds = 5.0; ///< countdown of an interstitial
    double interstitialCloseAfterSeconds = 2.0; ///< an interstitial's close button appears after this
    uint64_t seed = 0;                          ///< seeds the fill draws: the same seed gives the same fills
};

/// The advertisement on screen, as the placeholder draws it.
struct LocalAdShowing {
    bool active = false;                ///< false = nothing on screen (the rest is then meaningless)
    AdKind kind = AdKind::Interstitial; ///< which format
    double secondsLeft = 0;             ///< of the countdown; 0 = watched to the end
    bool closeable = false;             ///< the close button is shown, Close() will work
    bool rewardGranted = false;         ///< rewarded: its reward event has been sent
};

class LocalAdNetwork : public AdMediationSdk {
public:
    enum class Clock {
        Steady, ///< the wall clock (the game)
        Manual, ///< stands still until Advance (tests)
    };

    /// Starts the network's thread. Settings out of range are clamped (fill rate to 0..1, times to >= 0).
    explicit LocalAdNetwork(LocalAdNetworkSettings settings = {}, Clock clock = Clock::Steady);
    /// Stops the thread; events not yet delivered are dropped.
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // AdMediationSdk. A second Initialize is ignored. Loads before initialisation has finished, or
    // after it failed, fail.
    void Initialize(const std::string& appId) override;
    void AddInitializationFinishedHandler(AdInitHandler handler) override;
    RewardedAdApi& Rewarded() override;
    InterstitialAdApi& Interstitial() override;

    /// The advertisement on screen now. Allocates nothing (the window asks every frame).
    LocalAdShowing Showing() const;
    /// The close button: ends the showing when it is closeable and sends closed (a rewarded one whose
    /// countdown has run out sends its reward first if not yet sent). False when nothing is showing or
    /// the close button is not there yet.
    bool Close();
    /// Watches the showing advertisement to its end and closes it: a rewarded one sends its reward
    /// (once), then closed. False when nothing is showing.
    bool WatchToEnd();

    /// Whether a showing closes by itself when its countdown ends (true until changed).
    void SetCloseAtEnd(bool closeAtEnd);
    /// Changes the fill rate of later loads (0..1).
    void SetFillRate(double fillRate);
    /// The next `count` loads of `kind` fail, whatever the fill rate.
    void FailNextLoads(AdKind kind, int count);
    /// The next `count` shows of `kind` fail (the loaded advertisement is used up).
    void FailNextShows(AdKind kind, int count);

    /// Clock::Manual only: moves the clock forward by `seconds` (0 = not at all) and returns once the
    /// network's thread has delivered every event now due, including those the handlers cause.
    void Advance(double seconds = 0);

    /// Where the build has no threads (the web), delivers the events due now on the calling thread;
    /// elsewhere the network's own thread does and this does nothing. Called once per frame.
    void Pump();

    /// The thread the events arrive on.
    std::thread::id EventThread() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorn
