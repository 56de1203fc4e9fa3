#pragma once
// One interstitial advertisement unit, kept loaded at all times.
//
// - The constructor adds four SDK handlers, in this order: closed -> load the next one; show failed ->
//   load; loaded -> retry count 0; load failed -> reload after 2, 4, 8, 16, 32, 64, 64, ... seconds
//   (a success starts again at 2).
// - Show(), ShowRandom() and IsReady() are for the main thread; the handlers may run on any thread and
//   touch only the atomic retry count and the SDK.

#include "game/ads/AdMediationSdk.h"
#include "game/ads/SynchronizationContextExt.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vorn {

namespace ads_detail {
struct AdUnitCore;
}

class InterstitialAd {
public:
    /// One draw in [0, 1) for ShowRandom().
    using RandomDraw = std::function<double()>;

    /// Registers the handlers with `sdk`'s interstitial singleton (never removed). `sdk` must outlive
    /// this object; delayed reloads are delivered to `context`. `draw` replaces ShowRandom's
    /// clock-seeded generator (tests); empty = the generator.
    InterstitialAd(std::string unitId, SynchronizationContext& context, AdMediationSdk& sdk,
                   RandomDraw draw = {});
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    /// Starts a load, as LoadAd() (the service loads by itself once the SDK has started).
    void Init();
    /// True when the SDK has an interstitial for this unit ready to show.
    bool IsReady() const;
    /// Logs "Interstitial SHOW". When not ready: the toast "Loading Ad Failed."; otherwise shows it.
    void Show();
    /// Logs "Interstitial ShowRandom", draws one double in [0, 1) from a new clock-seeded generator
    /// and calls Show() when the draw is <= 0.3 (about three calls in ten).
    void ShowRandom();

    /// The ad unit id.
    const std::string& UnitId() const;
    /// Consecutive failed loads; 0 after a successful one.
    int32_t RetryCount() const;

    /// ShowRandom() shows when its draw is at most this.
    static constexpr double kShowChance = 0.3;

private:
    friend class MoraAds; // starts the loads when the SDK has initialised

    void LoadAd();

    std::shared_ptr<ads_detail::AdUnitCore> core_; ///< unitId, retryCount, context
    InterstitialAdApi& sdk_;
    RandomDraw draw_;
};

} // namespace vorn
