#pragma once
// One rewarded advertisement unit, kept loaded at all times.
//
// - The constructor adds five SDK handlers, in this order: closed -> load the next one; show failed ->
//   load; loaded -> retry count 0; load failed -> reload after 2, 4, 8, 16, 32, 64, 64, ... seconds
//   (a success starts again at 2); reward granted -> run the stored action on the context.
// - Show() and IsReady() are for the main thread. The SDK's handlers may run on any thread; they touch
//   only the atomic retry count and the SDK. The reward action always runs on the context, at most
//   once per Show(), however often the SDK reports the reward.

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

class RewardAd {
public:
    /// Registers the handlers with `sdk`'s rewarded singleton (never removed). `sdk` must outlive
    /// this object; rewards and delayed reloads are delivered to `context`.
    RewardAd(std::string unitId, SynchronizationContext& context, AdMediationSdk& sdk);
    ~RewardAd();
    RewardAd(const RewardAd&) = delete;
    RewardAd& operator=(const RewardAd&) = delete;

    /// Starts a load, as LoadAd() (the service loads by itself once the SDK has started).
    void Init();
    /// True when the SDK has a rewarded advertisement for this unit ready to show.
    bool IsReady() const;
    /// Logs "Reward SHOW". When not ready: the toast "Loading Ad Failed." and `action` is dropped for
    /// good. Otherwise `action` replaces any earlier one and the advertisement is shown; `action` runs
    /// on the context when its reward is granted.
    void Show(std::function<void()> action);

    /// The ad unit id.
    const std::string& UnitId() const;
    /// Consecutive failed loads; 0 after a successful one.
    int32_t RetryCount() const;

private:
    friend class MoraAds; // starts the loads when the SDK has initialised

    void LoadAd();
    void InvokeRewardCallback();

    std::shared_ptr<ads_detail::AdUnitCore> core_; ///< unitId, retryCount, rewardCallback, context
    RewardedAdApi& sdk_;
};

} // namespace vorn
