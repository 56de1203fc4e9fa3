// The local ad network: its thread, initialisation, latency, fill, injected failures, and what a
// showing does with its countdown, close button and reward.

#include "game/ads/LocalAdNetwork.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorn::test {
namespace {

using Events = std::vector<std::string>;

/// Every event of both formats as "<event> <unit>", with the thread it came on.
struct Recorder {
    explicit Recorder(LocalAdNetwork& net) {
        net.AddInitializationFinishedHandler([this](bool ok) { Note(ok ? "init ok" : "init failed"); });
        // The cast gives both list elements the same pointer type, which a braced list in a
        // range-based for loop needs. The reward handler is added separately because only the
        // rewarded format has one.
        for (AdFormatApi* format : {static_cast<AdFormatApi*>(&net.Rewarded()), &net.Interstitial()}) {
            format->AddAdLoadedHandler([this](const std::string& u, const AdInfo&) { Note("loaded " + u); });
            format->AddAdLoadFailedHandler([this](const std::string& u, const AdInfo& error) {
                Note("load failed " + u + " " + error.at("code"));
            });
            format->AddAdClosedHandler([this](const std::string& u, const AdInfo&) { Note("closed " + u); });
            format->AddAdShowFailedHandler([this](const std::string& u, const AdInfo&, const AdInfo& error) {
                Note("show failed " + u + " " + error.at("code"));
            });
        }
        net.Rewarded().AddAdRewardGrantedHandler(
            [this](const std::string& u, const AdInfo&) { Note("reward " + u); });
    }
    void Note(std::string event) {
        // Events arrive on the network's thread while the test reads on its own, so the text and
        // the thread id are stored under the lock.
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }
    Events Take() {
        std::lock_guard lock(mutex);
        Events out;
        // Swapping empties the list, so each check sees only the events since the previous one.
        // The thread ids are left alone and build up over the whole test.
        out.swap(events);
        return out;
    }
    std::mutex mutex;
    Events events;
    std::vector<std::thread::id> threads;
};

LocalAdNetworkSettings Quick() {
    LocalAdNetworkSettings s;
    // Halves and whole seconds are exact in binary, so steps such as 0.25 + 0.25 land precisely on
    // a due time.
    s.initLatencySeconds = 0.5;
    s.loadLatencySeconds = 1.0;
    s.rewardedSeconds = 15;
    s.interstitialSeconds = 5;
    s.interstitialCloseAfterSeconds = 2;
    return s;
}

struct NetworkTest : ::testing::Test {
    explicit NetworkTest(LocalAdNetworkSettings s = Quick()) : net(s, LocalAdNetwork::Clock::Manual) {}
    /// Initialised and holding one loaded advertisement of each kind; the event list starts empty.
    void StartLoaded() {
        // The loads are requested only after initialisation has finished at 0.5, since earlier
        // ones would be refused. They fall due together 1 second later and arrive in the order of
        // the requests.
        net.Initialize("APP");
        net.Advance(0.5);
        net.Rewarded().LoadAd("R");
        net.Interstitial().LoadAd("I");
        net.Advance(1.0);
        ASSERT_EQ(rec.Take(), (Events{"init ok", "loaded R", "loaded I"}));
    }
    LogCapture log;
    LocalAdNetwork net;
    // Declared after net because its constructor registers handlers there.
    Recorder rec{net};
};

TEST_F(NetworkTest, EventsArriveOnTheNetworksOwnThreadAfterTheirLatency) {
    // Requested at 0, this load is due at 1.0, while initialisation ends at 0.5. It still fails
    // with NOT_INITIALIZED, so the outcome depends on the state at the request and not at
    // delivery.
    net.Rewarded().LoadAd("R"); // before initialisation: refused, after the load latency
    net.Initialize("APP");
    net.Advance(0.25);
    EXPECT_EQ(rec.Take(), Events{});
    net.Advance(0.25);
    EXPECT_EQ(rec.Take(), (Events{"init ok"}));
    net.Advance(0.5);
    EXPECT_EQ(rec.Take(), (Events{"load failed R NOT_INITIALIZED"}));

    net.Interstitial().LoadAd("I");
    // The load was requested at 1.0 and is due at 2.0. At 1.75 it must be neither announced nor
    // ready, and the last 0.25 brings both.
    net.Advance(0.75);
    EXPECT_FALSE(net.Interstitial().IsAdReady("I"));
    EXPECT_EQ(rec.Take(), Events{});
    net.Advance(0.25);
    EXPECT_EQ(rec.Take(), (Events{"loaded I"}));
    EXPECT_TRUE(net.Interstitial().IsAdReady("I"));
    EXPECT_FALSE(net.Rewarded().IsAdReady("I")) << "formats keep their own advertisements";

    for (const std::thread::id id : rec.threads) {
        EXPECT_EQ(id, net.EventThread());
        EXPECT_NE(id, std::this_thread::get_id());
    }
    // A handler added after initialisation still hears its result, once.
    bool heard = false;
    net.AddInitializationFinishedHandler([&](bool ok) { heard = ok; });
    // No time passes here; the call delivers what is already due. The plain flag is read straight
    // afterwards, so Advance has to return only once the handlers have run.
    net.Advance();
    EXPECT_TRUE(heard);
    EXPECT_EQ(rec.Take(), Events{});
}

TEST_F(NetworkTest, InjectedFailuresHitOnlyTheirFormatAndCount) {
    StartLoaded();
    // The next two rewarded loads use up the injected failures and the third succeeds, while the
    // interstitial loads in between are not counted. All six fall due together and keep their
    // request order.
    net.FailNextLoads(AdKind::Rewarded, 2);
    for (int i = 0; i < 3; ++i) {
        net.Rewarded().LoadAd("R");
        net.Interstitial().LoadAd("I");
    }
    net.Advance(1.0);
    EXPECT_EQ(rec.Take(), (Events{"load failed R INJECTED", "loaded I", "load failed R INJECTED", "loaded I",
                                  "loaded R", "loaded I"}));

    net.FailNextShows(AdKind::Interstitial, 1);
    net.Interstitial().ShowAd("I", "");
    net.Advance();
    EXPECT_EQ(rec.Take(), (Events{"show failed I INJECTED"}));
    EXPECT_FALSE(net.Interstitial().IsAdReady("I")) << "a failed show uses the advertisement up";
    EXPECT_FALSE(net.Showing().active);
}

TEST_F(NetworkTest, ARewardedAdvertisementRewardsOnlyWhenWatchedToTheEnd) {
    StartLoaded();
    net.SetCloseAtEnd(false); // as with a window: the player closes it
    net.Rewarded().ShowAd("R", "");
    EXPECT_FALSE(net.Rewarded().IsAdReady("R"));
    net.Advance(14.9);
    LocalAdShowing showing = net.Showing();
    EXPECT_TRUE(showing.active);
    EXPECT_EQ(showing.kind, AdKind::Rewarded);
    // 15 seconds less 14.9 leaves 0.1, compared with a tolerance because neither decimal is exact
    // in binary.
    EXPECT_NEAR(showing.secondsLeft, 0.1, 1e-9);
    EXPECT_TRUE(showing.closeable);
    EXPECT_TRUE(net.Close()); // early: no reward
    // The clock goes on to 15.9, past the point where the countdown would have ended, to show that
    // an early close cancels the reward for good.
    net.Advance(1);
    EXPECT_EQ(rec.Take(), (Events{"closed R"}));

    net.Rewarded().LoadAd("R");
    net.Advance(1);
    net.Rewarded().ShowAd("R", "");
    net.Advance(15);
    // Exactly 15 seconds counts as watched to the end: the reward is granted at once, while
    // closing is left to the player.
    EXPECT_TRUE(net.Showing().rewardGranted);
    EXPECT_TRUE(net.Showing().active) << "stays until closed";
    EXPECT_TRUE(net.Close());
    net.Advance();
    EXPECT_EQ(rec.Take(), (Events{"loaded R", "reward R", "closed R"}));

    // Watched to the end without waiting: the reward once, then closed.
    net.Rewarded().LoadAd("R");
    net.Advance(1);
    net.Rewarded().ShowAd("R", "");
    EXPECT_TRUE(net.WatchToEnd());
    // The wait runs past the normal 15 seconds, so a countdown left running would show up as a
    // second reward. The close comes from WatchToEnd itself, as closing at the end is still
    // switched off.
    net.Advance(20);
    EXPECT_EQ(rec.Take(), (Events{"loaded R", "reward R", "closed R"}));
    EXPECT_FALSE(net.Close());
}

TEST_F(NetworkTest, WithoutAWindowAShowingClosesItselfAtTheEndOfItsCountdown) {
    StartLoaded();
    net.Rewarded().ShowAd("R", "");
    net.Advance(15);
    // The reward and the close fall at the same moment, and the reward has to come first.
    EXPECT_EQ(rec.Take(), (Events{"reward R", "closed R"}));
    EXPECT_FALSE(net.Showing().active);

    net.Interstitial().ShowAd("I", "");
    net.Advance(1.5);
    EXPECT_FALSE(net.Showing().closeable);
    EXPECT_FALSE(net.Close()) << "no close button yet";
    // This brings the showing to exactly 2 seconds, where the close button appears. The refused
    // Close at 1.5 had no effect, so the countdown still ends at 5 with a single closed event.
    net.Advance(0.5);
    EXPECT_TRUE(net.Showing().closeable);
    net.Advance(3);
    EXPECT_EQ(rec.Take(), (Events{"closed I"}));
}

TEST_F(NetworkTest, OneAdvertisementAtATime) {
    StartLoaded();
    net.Rewarded().ShowAd("R", "");
    net.Interstitial().ShowAd("I", "");
    // The rewarded advertisement has already been used up by the first show, yet the answer is
    // ALREADY_SHOWING, so a running showing is checked before whether anything is loaded.
    net.Rewarded().ShowAd("R", "");
    net.Advance();
    EXPECT_EQ(rec.Take(), (Events{"show failed I ALREADY_SHOWING", "show failed R ALREADY_SHOWING"}));
    EXPECT_TRUE(net.Interstitial().IsAdReady("I")) << "refused while another shows, so still loaded";
}

struct FailingInitTest : NetworkTest {
    // Static because the result is passed to the base constructor, before any part of this object
    // exists.
    static LocalAdNetworkSettings Failing() {
        LocalAdNetworkSettings s = Quick();
        s.initSucceeds = false;
        return s;
    }
    FailingInitTest() : NetworkTest(Failing()) {}
};

TEST_F(FailingInitTest, AFailedInitialisationFailsEveryLoad) {
    net.Initialize("APP");
    net.Advance(0.5);
    net.Rewarded().LoadAd("R");
    net.Advance(1);
    // INIT_FAILED tells a load after a failed start apart from one made too early, which gives
    // NOT_INITIALIZED.
    EXPECT_EQ(rec.Take(), (Events{"init failed", "load failed R INIT_FAILED"}));
}

TEST(LocalAdNetworkFill, TheFillRateDecidesLoadsAndTheSeedRepeatsThem) {
    auto fills = [](uint64_t seed, double rate) {
        LocalAdNetworkSettings s;
        // With both latencies at 0, Advance without an argument is enough to deliver everything.
        s.initLatencySeconds = 0;
        s.loadLatencySeconds = 0;
        s.fillRate = rate;
        s.seed = seed;
        LocalAdNetwork net(s, LocalAdNetwork::Clock::Manual);
        Recorder rec(net);
        net.Initialize("APP");
        net.Advance();
        for (int i = 0; i < 400; ++i)
            net.Interstitial().LoadAd("I");
        net.Advance();
        Events events = rec.Take();
        // Dropping the first event leaves one entry per load, so the sizes and the sequences can
        // be compared directly.
        events.erase(events.begin()); // "init ok"
        return events;
    };
    const Events half = fills(11, 0.5);
    ASSERT_EQ(half.size(), 400u);
    const auto filled = std::count(half.begin(), half.end(), "loaded I");
    EXPECT_NEAR(filled, 200, 40);
    // The whole order of fills and failures must match, not just the total, and another seed must
    // give a different order.
    EXPECT_EQ(fills(11, 0.5), half);
    EXPECT_NE(fills(12, 0.5), half);
    // The two extremes are exact: at rate 0 no load may fill and at rate 1 none may fail, whatever
    // the generator draws.
    const Events none = fills(11, 0);
    EXPECT_EQ(std::count(none.begin(), none.end(), "load failed I NO_FILL"), 400);
    const Events all = fills(11, 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "loaded I"), 400);
}

TEST(LocalAdNetworkClock, TheSteadyClockDeliversByItself) {
    std::mutex mutex;
    std::condition_variable done;
    bool loaded = false;
    LocalAdNetworkSettings s;
    s.initLatencySeconds = 0.01;
    s.loadLatencySeconds = 0.01;
    LocalAdNetwork net(s); // after what its handlers touch, so it stops first
    net.Rewarded().AddAdLoadedHandler([&](const std::string&, const AdInfo&) {
        std::lock_guard lock(mutex);
        loaded = true;
        done.notify_all();
    });
    // The load is requested from inside a handler, on the network's own thread, so the network
    // must accept calls made while it is delivering events.
    net.AddInitializationFinishedHandler([&](bool) { net.Rewarded().LoadAd("R"); });
    net.Initialize("APP");
    std::unique_lock lock(mutex);
    // The flag is checked under the mutex before waiting, so an event that came earlier is not
    // missed. The two latencies add up to about 0.02 seconds; the 10 seconds only limit how long a
    // failing run hangs.
    EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return loaded; }));
}

} // namespace
} // namespace vorn::test
