#pragma once
// The seam to the ad mediation SDK: exactly the operations and events the ad service relies on.
//
// - Everything is keyed by the ad unit id string. The service ignores every event argument; the
//   info and error maps are passed for logging and for SDKs that want to say more.
// - Events may arrive on any thread (a real SDK uses its own), concurrently with calls into the SDK.
//   Operations may be called from any thread, also from inside a handler, so an implementation
//   never holds its own lock while it runs a handler.
// - Handlers are added once and never removed; they run in the order they were added.
// - A handler added after initialisation has finished is still called once with the result, so
//   adding it right after Initialize() never misses the event.
// - The SDK outlives every ad object whose handlers it holds (MoraAds keeps both for the process).

#include <functional>
#include <map>
#include <string>

namespace vorn {

/// Key/value details of an event (the SDK's info map or error map).
using AdInfo = std::map<std::string, std::string>;
/// Initialisation finished; `success` false means the SDK could not start its networks.
using AdInitHandler = std::function<void(bool success)>;
/// An event about one unit: (unit id, info or error map).
using AdEventHandler = std::function<void(const std::string& unitId, const AdInfo& info)>;
/// A failed show: (unit id, info map, error map).
using AdShowFailedHandler =
    std::function<void(const std::string& unitId, const AdInfo& info, const AdInfo& error)>;

/// One advertisement format of the SDK (its interstitial singleton; the rewarded one extends it).
class AdFormatApi {
public:
    virtual ~AdFormatApi() = default;

    /// Starts loading an advertisement for `unitId`, without extra parameters. Answered later by a
    /// loaded or a load-failed event.
    virtual void LoadAd(const std::string& unitId) = 0;
    /// True when an advertisement for `unitId` is loaded and can be shown now.
    virtual bool IsAdReady(const std::string& unitId) = 0;
    /// Shows the loaded advertisement for `unitId`; `sceneId` names the placement ("" = none).
    /// Answered later by a closed or a show-failed event.
    virtual void ShowAd(const std::string& unitId, const std::string& sceneId) = 0;

    /// An advertisement finished loading: (unit id, info).
    virtual void AddAdLoadedHandler(AdEventHandler handler) = 0;
    /// A load failed: (unit id, error).
    virtual void AddAdLoadFailedHandler(AdEventHandler handler) = 0;
    /// A shown advertisement was closed by the player: (unit id, info).
    virtual void AddAdClosedHandler(AdEventHandler handler) = 0;
    /// A show could not be done: (unit id, info, error).
    virtual void AddAdShowFailedHandler(AdShowFailedHandler handler) = 0;
};

/// The interstitial format has nothing beyond the common operations.
using InterstitialAdApi = AdFormatApi;

/// The rewarded format: the common operations plus the reward.
class RewardedAdApi : public AdFormatApi {
public:
    /// The player earned the reward of the advertisement being shown: (unit id, info).
    virtual void AddAdRewardGrantedHandler(AdEventHandler handler) = 0;
};

/// The SDK as a whole.
class AdMediationSdk {
public:
    virtual ~AdMediationSdk() = default;

    /// Starts the SDK for the application `appId`. Answered by initialisation-finished.
    virtual void Initialize(const std::string& appId) = 0;
    /// Called once when initialisation has finished (see the rule on late handlers above).
    virtual void AddInitializationFinishedHandler(AdInitHandler handler) = 0;

    /// The rewarded singleton.
    virtual RewardedAdApi& Rewarded() = 0;
    /// The interstitial singleton.
    virtual InterstitialAdApi& Interstitial() = 0;
};

} // namespace vorn
