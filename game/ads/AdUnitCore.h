#pragma once
// Internal to the ad service: what one ad unit shares with its SDK handlers and with the tasks it
// posts, and the retry back-off both formats use.
//
// The handlers and the posted tasks hold the core weakly: once its ad object is gone (a test restarted
// the service) late events and due reloads do nothing instead of calling into freed memory.

#include "game/ads/AdMediationSdk.h"
#include "game/ads/SynchronizationContextExt.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vorn::ads_detail {

/// Wait before the reload that follows failure number `retryCount` (1 = the first): 2^min(n, 6)
/// seconds, in milliseconds. 1..5 give 2, 4, 8, 16, 32 s; 6 and more give 64 s.
int32_t RetryDelayMills(int32_t retryCount);

/// Adds one to `count` (stopping at the largest int32, which 64 s retries never reach) and returns the
/// new value. Lock-free; any thread.
int32_t IncrementRetryCount(std::atomic<int32_t>& count);

struct AdUnitCore : std::enable_shared_from_this<AdUnitCore> {
    AdUnitCore(std::string id, SynchronizationContext& ctx, AdFormatApi& sdkFormat)
        : unitId(std::move(id)), context(ctx), api(sdkFormat) {}

    const std::string unitId;        ///< the ad unit id
    SynchronizationContext& context; ///< where rewards and delayed reloads run
    AdFormatApi& api;                ///< the SDK's singleton for this format
    /// Consecutive failed loads. Written from SDK threads (loaded, load failed), hence atomic.
    std::atomic<int32_t> retryCount{0};
    /// Posted for every delayed reload; made once with the core and reused (never rebuilt, so SDK
    /// threads never race on it).
    std::function<void()> loadAdAction;
    /// Rewarded units only: what the current showing's reward runs. Main thread only.
    std::function<void()> rewardCallback;

    void LoadAd() { api.LoadAd(unitId); }
    /// Retry with back-off: count the failure and reload after the delay, on the context.
    void RetryWithBackOff();
    /// Posts to the context a task that runs rewardCallback, if set, and clears it. Any thread.
    void InvokeRewardCallback();
};

/// Makes a core with its reload action.
std::shared_ptr<AdUnitCore> MakeAdUnitCore(std::string unitId, SynchronizationContext& context,
                                           AdFormatApi& api);

/// Adds the handlers both formats register, in their order: closed -> load, show failed -> load,
/// loaded -> retry count 0, load failed -> retry with back-off.
void AddCommonHandlers(const std::shared_ptr<AdUnitCore>& core);

} // namespace vorn::ads_detail
