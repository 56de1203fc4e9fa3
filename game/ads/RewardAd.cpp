/*
 * Offers one rewarded advertisement whose state sits in a core that the SDK's handlers reach too.
 * Show stores the action there and starts the showing; the reward event later has the core invoke
 * it.
 */
#include "game/ads/RewardAd.h"

#include "engine/platform/Log.h"
#include "game/ads/AdUnitCore.h"
#include "game/ads/MoraAds.h"

#include <utility>

namespace vorn {

RewardAd::RewardAd(std::string unitId, SynchronizationContext& context, AdMediationSdk& sdk)
    : core_(ads_detail::MakeAdUnitCore(std::move(unitId), context, sdk.Rewarded())), sdk_(sdk.Rewarded()) {
    ads_detail::AddCommonHandlers(core_);
    // The handlers hold only the core: this object may be destroyed while an SDK thread runs one.
    sdk_.AddAdRewardGrantedHandler(
        [weak = std::weak_ptr<ads_detail::AdUnitCore>(core_)](const std::string&, const AdInfo&) {
            // The locked pointer keeps the core alive through the call; after its destruction the
            // event does nothing.
            if (auto alive = weak.lock()) alive->InvokeRewardCallback();
        });
}

RewardAd::~RewardAd() = default;

void RewardAd::Init() {
    LoadAd();
}

bool RewardAd::IsReady() const {
    return sdk_.IsAdReady(core_->unitId);
}

void RewardAd::Show(std::function<void()> action) {
    Log::Debug("Reward SHOW");
    if (!IsReady()) {
        MoraAds::Toast("Loading Ad Failed.", false);
        return;
    }
    // Stored before ShowAd because the reward event can arrive on another thread before that call
    // returns.
    core_->rewardCallback = std::move(action);
    sdk_.ShowAd(core_->unitId, "");
}

const std::string& RewardAd::UnitId() const {
    return core_->unitId;
}

int32_t RewardAd::RetryCount() const {
    return core_->retryCount.load();
}

void RewardAd::LoadAd() {
    core_->LoadAd();
}

void RewardAd::InvokeRewardCallback() {
    core_->InvokeRewardCallback();
}

} // namespace vorn
