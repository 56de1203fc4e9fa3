#include "game/ads/MoraAds.h"

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/scene/Engine.h"
#include "game/ads/AdConfig.h"
#include "game/ads/AdPlaceholder.h"

#include <optional>
#include <utility>

namespace vorn {
namespace {

/// What the service runs on when its configuration is bad: nothing is ever ready, nothing loads,
/// no event ever comes. Show then behaves as with no advertisement ready.
class NoAdNetwork : public AdMediationSdk {
    class Format : public RewardedAdApi {
    public:
        void LoadAd(const std::string&) override {}
        bool IsAdReady(const std::string&) override { return false; }
        void ShowAd(const std::string&, const std::string&) override {}
        void AddAdLoadedHandler(AdEventHandler) override {}
        void AddAdLoadFailedHandler(AdEventHandler) override {}
        void AddAdClosedHandler(AdEventHandler) override {}
        void AddAdShowFailedHandler(AdShowFailedHandler) override {}
        void AddAdRewardGrantedHandler(AdEventHandler) override {}
    };

public:
    void Initialize(const std::string&) override {}
    void AddInitializationFinishedHandler(AdInitHandler) override {}
    RewardedAdApi& Rewarded() override { return rewarded_; }
    InterstitialAdApi& Interstitial() override { return interstitial_; }

private:
    Format rewarded_, interstitial_;
};

struct State {
    // Touching the main queue first makes it outlive this state at exit: nothing the SDK's thread
    // still delivers while the state is torn down can reach a destroyed queue.
    State() { (void)MainThreadQueue::Main(); }
    ~State() { Clear(); }

    /// Drops the advertisements before the SDK, so an SDK that stops its thread on destruction never
    /// runs a handler into a half-destroyed service.
    void Clear() {
        rewardAd.reset();
        interstitialAd.reset();
        sdk.reset();
        isInit = false;
        context = nullptr;
        APP_ID.clear();
        REWARD_ID.clear();
        INTERSTITIAL_ID.clear();
    }

    bool isInit = false;
    SynchronizationContext* context = nullptr; ///< captured by Init
    std::string APP_ID, REWARD_ID, INTERSTITIAL_ID;
    AdServiceSetup setup;
    std::shared_ptr<AdMediationSdk> sdk;
    // Shared so the initialisation handler can hold them weakly from the SDK's thread.
    std::shared_ptr<vorn::RewardAd> rewardAd;
    std::shared_ptr<vorn::InterstitialAd> interstitialAd;
};

State& S() {
    static State state;
    return state;
}

/// The running engine shows the local network's advertisements and the phone toasts. Added from a
/// main-thread post, never from inside a stage that is walking the engine's modules.
void AttachPlaceholder(const std::shared_ptr<LocalAdNetwork>& network) {
    Engine* engine = Engine::Current();
    if (!engine || !network) return;
    MainThreadQueue::Main().Post([engine, weak = std::weak_ptr<LocalAdNetwork>(network)] {
        if (Engine::Current() != engine || engine->GetModule<AdPlaceholder>() || weak.expired()) return;
        engine->AddModule<AdPlaceholder>(*engine, weak);
    });
}

/// ShowRandom's draw: the setup's, else one seeded generator when the environment names a seed (a
/// repeatable run), else empty (a clock-seeded generator per draw).
InterstitialAd::RandomDraw RandomDraw(const AdServiceSetup& setup) {
    if (setup.randomDraw) return setup.randomDraw;
    std::string error;
    const std::optional<uint64_t> seed = ShowRandomSeedFromEnvironment(&error);
    if (!error.empty()) Log::Error(error + "; the draws stay seeded from the clock");
    if (!seed) return {};
    // Drawn on the main thread only (ShowRandom), so the generator needs no lock.
    return [generator = std::make_shared<RandomSource>(*seed)] { return generator->NextDouble(); };
}

} // namespace

void MoraAds::Init() {
    State& s = S();
    if (s.isInit) return;
    s.context = s.setup.context ? s.setup.context : &MainThreadQueue::Main();
    s.isInit = true;

    std::string error;
    const std::filesystem::path file =
        s.setup.configFile.empty() ? DefaultAdConfigFile() : s.setup.configFile;
    const std::optional<AdConfig> config = LoadAdConfig(file, &error);
    if (config) {
        s.APP_ID = config->ids.appId;
        s.REWARD_ID = config->ids.rewardedUnitId;
        s.INTERSTITIAL_ID = config->ids.interstitialUnitId;
        s.sdk = s.setup.sdk ? s.setup.sdk : std::make_shared<LocalAdNetwork>(config->localNetwork);
    } else {
        Log::Error("Ad service has no network: " + error);
        s.sdk = std::make_shared<NoAdNetwork>();
    }

    s.rewardAd = std::make_shared<vorn::RewardAd>(s.REWARD_ID, *s.context, *s.sdk);
    s.interstitialAd =
        std::make_shared<vorn::InterstitialAd>(s.INTERSTITIAL_ID, *s.context, *s.sdk, RandomDraw(s.setup));
    s.sdk->Initialize(s.APP_ID);
    // One handler per start, that is one per process. It runs on the SDK's thread and holds the
    // advertisements weakly, so it never reads the statics that the main thread writes.
    s.sdk->AddInitializationFinishedHandler([reward = std::weak_ptr<vorn::RewardAd>(s.rewardAd),
                                             interstitial = std::weak_ptr<vorn::InterstitialAd>(
                                                 s.interstitialAd)](bool success) {
        const auto rewardAd = reward.lock();
        const auto interstitialAd = interstitial.lock();
        if (!rewardAd || !interstitialAd) return; // a service restarted by a test
        Log::Debug(std::string("Ad SDK initialisation finished, success: ") + (success ? "true" : "false"));
        rewardAd->LoadAd();
        interstitialAd->LoadAd();
    });
    AttachPlaceholder(std::dynamic_pointer_cast<LocalAdNetwork>(s.sdk));
}

bool MoraAds::IsInit() {
    return S().isInit;
}

vorn::RewardAd* MoraAds::RewardAd() {
    return S().rewardAd.get();
}

vorn::InterstitialAd* MoraAds::InterstitialAd() {
    return S().interstitialAd.get();
}

LocalAdNetwork* MoraAds::LocalNetwork() {
    return dynamic_cast<LocalAdNetwork*>(S().sdk.get());
}

void MoraAds::Setup(AdServiceSetup setup) {
    State& s = S();
    if (s.isInit) {
        Log::Warning("MoraAds::Setup called after Init; ignored");
        return;
    }
    s.setup = std::move(setup);
}

void MoraAds::ResetForTesting(AdServiceSetup setup) {
    State& s = S();
    s.Clear();
    s.setup = std::move(setup);
}

} // namespace vorn
