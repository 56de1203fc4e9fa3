/*
 * Shows interstitials for one unit on request, or by chance, while the shared core's handlers keep
 * the next one loading. Showing depends on the SDK's readiness at that moment; a request that
 * comes too early ends in a toast and starts no load of its own.
 */
#include "game/ads/InterstitialAd.h"

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "game/ads/AdUnitCore.h"
#include "game/ads/MoraAds.h"

#include <chrono>
#include <utility>

namespace vorn {
namespace {

double ClockSeededDraw() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // A new generator is made for each draw, so the clock's nanoseconds alone decide the result.
    RandomSource generator(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    return generator.NextDouble();
}

} // namespace

InterstitialAd::InterstitialAd(std::string unitId, SynchronizationContext& context, AdMediationSdk& sdk,
                               RandomDraw draw)
    : core_(ads_detail::MakeAdUnitCore(std::move(unitId), context, sdk.Interstitial())),
      sdk_(sdk.Interstitial()), draw_(std::move(draw)) {
    // Added before this object can start a load, so the first result already finds its handlers.
    ads_detail::AddCommonHandlers(core_);
}

InterstitialAd::~InterstitialAd() = default;

void InterstitialAd::Init() {
    LoadAd();
}

bool InterstitialAd::IsReady() const {
    return sdk_.IsAdReady(core_->unitId);
}

void InterstitialAd::Show() {
    Log::Debug("Interstitial SHOW");
    if (!IsReady()) {
        MoraAds::Toast("Loading Ad Failed.", false);
        return;
    }
    sdk_.ShowAd(core_->unitId, "");
}

void InterstitialAd::ShowRandom() {
    Log::Debug("Interstitial ShowRandom");
    const double draw = draw_ ? draw_() : ClockSeededDraw();
    // A draw of 0.3 shows, 0.31 does not.
    if (draw <= kShowChance) Show();
}

const std::string& InterstitialAd::UnitId() const {
    return core_->unitId;
}

int32_t InterstitialAd::RetryCount() const {
    return core_->retryCount.load();
}

void InterstitialAd::LoadAd() {
    core_->LoadAd();
}

} // namespace vorn
