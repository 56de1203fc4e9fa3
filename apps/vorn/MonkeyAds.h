#pragma once
// The ad service on the game's clock, for soak runs: the local network and the ad service's
// delayed work follow the frames fed to the engine instead of the wall clock, so that the same
// seed plays the same game, menu and rewarded restarts included.
//
// - Install before the level loads (the game manager starts the ad service when it is created):
//   it sets up the service's next start on a LocalAdNetwork with a manual clock and a manual
//   main-thread queue as its context, forgetting any earlier start in the process.
// - Each frame (BeginFrame) the network's clock and the queue's move on by the frame's unscaled
//   time; what the network delivers then is run with the engine's main-thread posts of that frame.
// - The destructor stops the service (its statics let go of the network and the queue).

#include <memory>

#include "engine/scene/Engine.h"

namespace vorn {

class LocalAdNetwork;
class MainThreadQueue;

class GameClockAds : public EngineModule {
public:
    /// Reads the network's settings from the ad configuration (content/ads.json); `seed` seeds the
    /// interstitial's show draws.
    explicit GameClockAds(uint64_t seed);
    ~GameClockAds() override;
    GameClockAds(const GameClockAds&) = delete;
    GameClockAds& operator=(const GameClockAds&) = delete;

    void BeginFrame(Engine& engine) override;

private:
    std::shared_ptr<LocalAdNetwork> network_;
    std::shared_ptr<MainThreadQueue> queue_;
};

} // namespace vorn
