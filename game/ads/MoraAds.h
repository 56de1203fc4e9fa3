#pragma once
// The ad service: a static facade that starts the ad mediation SDK once per process and keeps one
// rewarded and one interstitial advertisement loaded, for the game manager to show.
//
// Use (main thread):
//   MoraAds::Init();                                  // at creation of the game manager; only the
//                                                     // first call in the process acts
//   MoraAds::InterstitialAd()->ShowRandom();          // when the menu opens: shows about 3 in 10
//   MoraAds::RewardAd()->Show([] { /* reload */ });   // the action runs once, on the main thread,
//                                                     // when the reward is granted; never when no
//                                                     // advertisement is ready (a phone shows the
//                                                     // toast "Loading Ad Failed." instead)
//
// - After Init, RewardAd() and InterstitialAd() are never nullptr; before it they are. The statics
//   live for the process and survive level loads; every later Init does nothing.
// - Init reads the three identifiers from content/ads.json, which the environment variables
//   VORN_AD_APP_ID, VORN_AD_REWARDED_ID and VORN_AD_INTERSTITIAL_ID override (AdConfig.h). A bad
//   configuration logs one error naming the key and where it came from; the service then runs
//   without a network (nothing is ever ready) and the game goes on.
// - VORN_AD_RANDOM_SEED=<whole number> makes ShowRandom's draws repeatable from run to run (one
//   generator with that seed instead of a clock-seeded one per draw); see AdConfig.h.
// - Without Setup, Init starts a LocalAdNetwork configured from the same file and delivers rewards
//   and delayed reloads to MainThreadQueue::Main(), which the engine drains every frame. When an
//   engine is running, its placeholder advertisement and phone toasts appear in the running world
//   (AdPlaceholder.h).
// - Nothing is thrown to the caller.
//
// Files: RewardAd.h · InterstitialAd.h · SynchronizationContextExt.h (delayed work on a thread's
// context) · AdMediationSdk.h (the SDK seam) · LocalAdNetwork.h (the desktop and test network) ·
// AdPlaceholder.h (its on-screen advertisement) · AdConfig.h · PhoneToast.h.

#include "game/ads/AdMediationSdk.h"
#include "game/ads/InterstitialAd.h"
#include "game/ads/LocalAdNetwork.h"
#include "game/ads/PhoneToast.h"
#include "game/ads/RewardAd.h"
#include "game/ads/SynchronizationContextExt.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorn {

/// What Init runs against; every empty member takes the process default.
struct AdServiceSetup {
    std::shared_ptr<AdMediationSdk> sdk;       ///< empty = a LocalAdNetwork set up from the configuration
    SynchronizationContext* context = nullptr; ///< empty = the main thread's, MainThreadQueue::Main()
    std::filesystem::path configFile;          ///< empty = DefaultAdConfigFile() (content/ads.json)
    InterstitialAd::RandomDraw randomDraw;     ///< ShowRandom's draw; empty = VORN_AD_RANDOM_SEED's
                                               ///< generator, else a clock-seeded one per draw
};

class MoraAds {
public:
    MoraAds() = delete;

    /// Starts the service: the two advertisements, then the SDK with the application id; both load
    /// when the SDK reports that its initialisation finished (successfully or not). Only the first
    /// call in the process acts.
    static void Init();
    /// True once Init has run.
    static bool IsInit();

    /// The one rewarded advertisement; nullptr until Init has run.
    static vorn::RewardAd* RewardAd();
    /// The one interstitial advertisement; nullptr until Init has run.
    static vorn::InterstitialAd* InterstitialAd();

    /// A toast on Android (short, or long when `isLong`); nothing on any other platform, iOS included. Any
    /// thread.
    static void Toast(const std::string& message, bool isLong);

    /// The network when the service runs on the local one (tests, tools); else nullptr.
    static LocalAdNetwork* LocalNetwork();

    /// Chooses what the first Init runs against (a port's own SDK). Ignored, with a warning, once Init
    /// has run.
    static void Setup(AdServiceSetup setup);
    /// Tests: forgets the start (the advertisements and the service's hold on the SDK go; handlers
    /// already given to an SDK become no-ops) and installs `setup` for the next Init.
    static void ResetForTesting(AdServiceSetup setup = {});
};

} // namespace vorn
