/*
 * Keeps one ad unit loaded: a closed or failed showing starts the next load, and a failed load is
 * retried after a growing delay until a success resets the count. SDK handlers may run on other
 * threads, so delayed reloads and reward actions go through the context instead of running inside
 * the handler.
 */
#include "game/ads/AdUnitCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::ads_detail {

int32_t RetryDelayMills(int32_t retryCount) {
    // The cap also keeps the product in range: 2^21 * 1000 still fits an int32, 2^22 * 1000 does
    // not.
    const int32_t exponent = std::min(retryCount, int32_t{6});
    return static_cast<int32_t>(std::pow(2.0, exponent)) * 1000;
}

int32_t IncrementRetryCount(std::atomic<int32_t>& count) {
    int32_t current = count.load();
    int32_t next = 0;
    do {
        // Wrapping round would give a negative count, whose power of two truncates to a delay of
        // 0.
        next = current == std::numeric_limits<int32_t>::max() ? current : current + 1;
    } while (!count.compare_exchange_weak(current, next));
    return next;
}

void AdUnitCore::RetryWithBackOff() {
    const int32_t count = IncrementRetryCount(retryCount);
    SynchronizationContextExt::DelayExecute(context, RetryDelayMills(count), loadAdAction);
}

void AdUnitCore::InvokeRewardCallback() {
    context.Post([weak = weak_from_this()] {
        auto alive = weak.lock();
        if (!alive || !alive->rewardCallback) return;
        // Taken out before it runs: a second reward finds nothing, and an action that calls Show()
        // again keeps its new action.
        auto action = std::move(alive->rewardCallback);
        alive->rewardCallback = nullptr;
        action();
    });
}

std::shared_ptr<AdUnitCore> MakeAdUnitCore(std::string unitId, SynchronizationContext& context,
                                           AdFormatApi& api) {
    auto core = std::make_shared<AdUnitCore>(std::move(unitId), context, api);
    // A strong pointer here would make the core own itself, and it would not be freed.
    core->loadAdAction = [weak = std::weak_ptr<AdUnitCore>(core)] {
        if (auto alive = weak.lock()) alive->LoadAd();
    };
    return core;
}

void AddCommonHandlers(const std::shared_ptr<AdUnitCore>& core) {
    const std::weak_ptr<AdUnitCore> weak = core;
    core->api.AddAdClosedHandler([weak](const std::string&, const AdInfo&) {
        if (auto alive = weak.lock()) alive->LoadAd(); // preload the next one
    });
    core->api.AddAdShowFailedHandler([weak](const std::string&, const AdInfo&, const AdInfo&) {
        if (auto alive = weak.lock()) alive->LoadAd();
    });
    core->api.AddAdLoadedHandler([weak](const std::string&, const AdInfo&) {
        if (auto alive = weak.lock()) alive->retryCount.store(0);
    });
    core->api.AddAdLoadFailedHandler([weak](const std::string&, const AdInfo&) {
        if (auto alive = weak.lock()) alive->RetryWithBackOff();
    });
}

} // namespace vorn::ads_detail
