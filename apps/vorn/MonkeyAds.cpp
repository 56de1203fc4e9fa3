#include "apps/vorn/MonkeyAds.h"

#include "engine/platform/Random.h"
#include "engine/platform/Tasks.h"
#include "game/ads/AdConfig.h"
#include "game/ads/MoraAds.h"

namespace vorn {

GameClockAds::GameClockAds(uint64_t seed)
    : queue_(std::make_shared<MainThreadQueue>(MainThreadQueue::DelayClock::Manual)) {
    AdServiceSetup setup;
    // A configuration that does not load is left to the service, which reports it when it starts.
    if (std::optional<AdConfig> config = LoadAdConfig(DefaultAdConfigFile())) {
        network_ = std::make_shared<LocalAdNetwork>(config->localNetwork, LocalAdNetwork::Clock::Manual);
        setup.sdk = network_;
    }
    setup.context = queue_.get();
    // Drawn on the main thread only (ShowRandom).
    setup.randomDraw = [draws = std::make_shared<RandomSource>(seed)] { return draws->NextDouble(); };
    MoraAds::ResetForTesting(std::move(setup));
}

GameClockAds::~GameClockAds() {
    // The service goes first: nothing of it may reach the network or the queue once they are gone.
    MoraAds::ResetForTesting();
}

void GameClockAds::BeginFrame(Engine& engine) {
    const double dt = engine.time().unscaledDeltaTime;
    if (network_) network_->Advance(dt); // its handlers post to the queue
    queue_->AdvanceClock(dt);
    // The service's work runs where the main thread's posts do, within this frame's tick (most
    // frames have none: nothing is posted then).
    if (queue_->PendingCount() == 0) return;
    MainThreadQueue::Main().Post([weak = std::weak_ptr<MainThreadQueue>(queue_)] {
        if (const auto queue = weak.lock()) queue->RunPending();
    });
}

} // namespace vorn
