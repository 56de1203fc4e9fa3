// The ad service facade against a scripted SDK: start-up, handlers, back-off, showing, rewards,
// the random interstitial and the toast.

#include "AdServiceFixture.h"

#include "engine/platform/Random.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace vorn::test {
namespace {

using Calls = std::vector<std::string>;

// Pins the exact start-up sequence: five rewarded handlers, four interstitial handlers, then
// Initialize, then the initialisation handler. With the ad handlers in place before the SDK
// starts, an early event finds someone listening. The fake finishes initialising only when told
// to, so nothing has been loaded at this point.
TEST_F(AdServiceTest, InitActsOnceRegisteringTheHandlersInOrderThenStartingTheSdk) {
    MoraAds::Init();
    vorn::RewardAd* reward = MoraAds::RewardAd();
    vorn::InterstitialAd* interstitial = MoraAds::InterstitialAd();
    ASSERT_NE(reward, nullptr);
    ASSERT_NE(interstitial, nullptr);
    EXPECT_EQ(reward->UnitId(), kRewardId);
    EXPECT_EQ(interstitial->UnitId(), kInterstitialId);
    const Calls startUp = {
        "rewarded.AddAdClosedHandler",         "rewarded.AddAdShowFailedHandler",
        "rewarded.AddAdLoadedHandler",         "rewarded.AddAdLoadFailedHandler",
        "rewarded.AddAdRewardGrantedHandler",  "interstitial.AddAdClosedHandler",
        "interstitial.AddAdShowFailedHandler", "interstitial.AddAdLoadedHandler",
        "interstitial.AddAdLoadFailedHandler", std::string("Initialize ") + kAppId,
        "AddInitializationFinishedHandler",
    };
    EXPECT_EQ(sdk->Calls(), startUp);

    // With the log emptied, two more Init calls must leave it empty, and the unchanged pointers
    // show that the ad units were not rebuilt.
    sdk->ClearCalls();
    MoraAds::Init();
    MoraAds::Init();
    EXPECT_EQ(MoraAds::RewardAd(), reward);
    EXPECT_EQ(MoraAds::InterstitialAd(), interstitial);
    EXPECT_EQ(sdk->Calls(), Calls{});
    EXPECT_EQ(sdk->Initializes(), 1);
}

TEST_F(AdServiceTest, InitialisationFinishedLoadsBothWhateverTheFlag) {
    for (const bool success : {false, true}) {
        // Each pass needs a fresh SDK and a fresh service, since Init acts once per service. The
        // SDK is replaced first because MakeSetup hands over whatever sdk points to at that
        // moment.
        sdk = std::make_shared<FakeAdSdk>();
        MoraAds::ResetForTesting(MakeSetup());
        MoraAds::Init();
        sdk->ClearCalls();
        log.Clear();
        // The event comes from another thread and the queue is not drained afterwards, so both
        // loads must be issued directly inside the handler. The join makes it sound to read the
        // results here.
        std::thread sdkThread([&] { sdk->FireInitFinished(success); });
        sdkThread.join();
        EXPECT_EQ(sdk->Calls(), (Calls{std::string("rewarded.LoadAd ") + kRewardId,
                                       std::string("interstitial.LoadAd ") + kInterstitialId}))
            << success;
        const std::string flag = success ? "true" : "false";
        EXPECT_EQ(log.Count(flag, LogLevel::Debug), 1) << "one debug line carries the flag " << flag;
    }
}

TEST_F(AdServiceTest, ClosedAndShowFailedLoadTheNextAdvertisementAtOnce) {
    Start();
    for (const AdKind kind : {AdKind::Rewarded, AdKind::Interstitial}) {
        FakeAdSdk::Format& format = sdk->Of(kind);
        // Start has already caused one load per format, so the check counts from a baseline. The
        // two events must add one load each, without a delay and without a trip through the queue.
        const int before = format.Loads();
        format.FireClosed();
        format.FireShowFailed();
        EXPECT_EQ(format.Loads(), before + 2);
        EXPECT_EQ(queue.PendingCount() + queue.DelayedCount(), 0u) << "immediate loads post nothing";
    }
}

/// Fires one failed load and checks that the reload comes exactly `seconds` later, on the queue.
void ExpectReloadAfter(MainThreadQueue& queue, FakeAdSdk::Format& format, double seconds,
                       const std::string& what) {
    // The caller gives the wait it expects. For 2 seconds the clock moves to 1.99, where draining
    // the queue must do nothing, then by the last 0.01, which makes the reload due.
    const int loads = format.Loads();
    format.FireLoadFailed();
    queue.AdvanceClock(seconds - 0.01);
    queue.RunPending();
    EXPECT_EQ(format.Loads(), loads) << what << ": too early";
    queue.AdvanceClock(0.01);
    // A due reload still waits for RunPending, so moving the clock alone must not call the SDK.
    // This tells a reload on the queue apart from one made directly by a timer.
    EXPECT_EQ(format.Loads(), loads) << what << ": the reload runs only on the context";
    queue.RunPending();
    EXPECT_EQ(format.Loads(), loads + 1) << what;
}

TEST_F(AdServiceTest, FailedLoadsBackOffUpTo64SecondsAndASuccessStartsAgainAt2) {
    Start();
    for (const AdKind kind : {AdKind::Rewarded, AdKind::Interstitial}) {
        FakeAdSdk::Format& format = sdk->Of(kind);
        auto retryCount = [&] {
            return kind == AdKind::Rewarded ? MoraAds::RewardAd()->RetryCount()
                                            : MoraAds::InterstitialAd()->RetryCount();
        };
        // The wait is 2 to the power of the failure count, capped at 64: failure 3 waits 8
        // seconds, failure 6 waits 64, and failures 7 and 8 still wait 64. The cap limits the wait
        // and not the counter, which goes on to 8.
        const double waits[] = {2, 4, 8, 16, 32, 64, 64, 64};
        int n = 0;
        for (const double wait : waits) {
            ExpectReloadAfter(queue, format, wait, "failure " + std::to_string(++n));
            // The count is read after the reload was issued, so asking for an advertisement does
            // not reset it. The interstitial pass also starts from 1 after eight rewarded
            // failures, which shows that the formats count separately.
            EXPECT_EQ(retryCount(), n);
        }
        // A loaded event sets the count back to 0, so the next two failures wait 2 and 4 seconds
        // again and not 64.
        format.FireLoaded();
        EXPECT_EQ(retryCount(), 0);
        ExpectReloadAfter(queue, format, 2, "first failure after a success");
        ExpectReloadAfter(queue, format, 4, "second failure after a success");
        format.FireLoaded();
    }
}

TEST_F(AdServiceTest, ShowWithoutAReadyAdvertisementDropsTheActionForGood) {
    Start();
    int runs = 0;
    // Nothing is ready, so Show writes its log line but never reaches ShowAd. The action must be
    // discarded at this point and not kept for a later reward.
    MoraAds::RewardAd()->Show([&] { ++runs; });
    MoraAds::InterstitialAd()->Show();
    EXPECT_EQ(Lines(log, "Reward SHOW"), 1);
    EXPECT_EQ(Lines(log, "Interstitial SHOW"), 1);
    EXPECT_EQ(sdk->rewarded.Shows() + sdk->interstitial.Shows(), 0);

    // A reward that comes later, even for an advertisement shown afterwards, never runs it.
    sdk->rewarded.FireRewardGranted();
    queue.RunPending();
    // Readiness alone must not revive the dropped action: with no new Show, this second reward has
    // nothing to run.
    sdk->rewarded.SetReady(true);
    sdk->rewarded.FireRewardGranted();
    queue.RunPending();
    EXPECT_EQ(runs, 0);
}

TEST_F(AdServiceTest, ShowingAskTheSdkWithAnEmptySceneId) {
    Start();
    sdk->rewarded.SetReady(true);
    sdk->interstitial.SetReady(true);
    MoraAds::RewardAd()->Show([] {});
    MoraAds::InterstitialAd()->Show();
    // Start cleared the loads from the log, so just the two shows remain. The fake writes the
    // scene between quotes, which makes an empty id visible as scene=''.
    EXPECT_EQ(sdk->Calls(), (Calls{std::string("rewarded.ShowAd ") + kRewardId + " scene=''",
                                   std::string("interstitial.ShowAd ") + kInterstitialId + " scene=''"}));
}

TEST_F(AdServiceTest, TheRewardRunsOnTheMainThreadAtMostOnceAndOnlyTheLatestAction) {
    Start();
    sdk->rewarded.SetReady(true);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> runs;
    std::vector<std::thread::id> threads;
    // Each action notes its name and its thread. The plain vectors need no lock as long as the
    // actions run on the main thread, which is the very thing being checked.
    auto action = [&](const char* name) {
        return [&, name] {
            runs.push_back(name);
            threads.push_back(std::this_thread::get_id());
        };
    };
    MoraAds::RewardAd()->Show(action("first"));
    MoraAds::RewardAd()->Show(action("second")); // replaces the first before any reward

    // The SDK reports the reward twice, from two threads of its own.
    std::thread a([&] { sdk->rewarded.FireRewardGranted(); });
    std::thread b([&] { sdk->rewarded.FireRewardGranted(); });
    a.join();
    b.join();
    // Both SDK threads have been joined, so both rewards have been reported by now, yet no action
    // may run before the queue is drained.
    EXPECT_TRUE(runs.empty()) << "nothing runs off the main thread";
    queue.RunPending();
    // Two rewards were reported but one action was waiting, so the first to be handled takes it
    // and the other finds none. The replaced first action is lost.
    EXPECT_EQ(runs, (std::vector<std::string>{"second"}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>{mainThread}));
    sdk->rewarded.FireRewardGranted();
    queue.RunPending();
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(AdServiceTest, AnActionThatShowsAgainKeepsItsNewAction) {
    Start();
    sdk->rewarded.SetReady(true);
    int restarts = 0;
    // The action has to name itself in order to show again, so it is a std::function captured by
    // reference; a lambda declared with auto could not refer to itself here.
    std::function<void()> restart = [&] {
        ++restarts;
        if (restarts == 1) MoraAds::RewardAd()->Show(restart);
    };
    // The first reward runs the action, which stores itself again; the second runs it without
    // another Show; the third finds nothing, giving 2. If the service cleared its stored action
    // after running it and not before, the inner Show would be wiped out and the total would be 1.
    MoraAds::RewardAd()->Show(restart);
    sdk->rewarded.FireRewardGranted();
    queue.RunPending();
    sdk->rewarded.FireRewardGranted();
    queue.RunPending();
    sdk->rewarded.FireRewardGranted();
    queue.RunPending();
    EXPECT_EQ(restarts, 2);
}

TEST_F(AdServiceTest, AFailedShowKeepsTheActionWithoutRunningIt) {
    Start();
    sdk->rewarded.SetReady(true);
    int runs = 0;
    // The baseline is taken after Start, so the load that follows initialisation is not mistaken
    // for the one caused by the failed show.
    const int loads = sdk->rewarded.Loads();
    MoraAds::RewardAd()->Show([&] { ++runs; });
    sdk->rewarded.FireShowFailed();
    queue.RunPending();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(sdk->rewarded.Loads(), loads + 1) << "a failed show loads again";
}

TEST_F(AdServiceTest, ShowRandomShowsWhenTheDrawIsAtMostPointThree) {
    Start();
    sdk->interstitial.SetReady(true);
    const struct {
        double draw;
        bool shows;
    } cases[] = {{0.0, true},  {0.1, true},       {0.3, true}, {0.30000000000000004, false},
                 {0.5, false}, {0.9999999, false}};
    for (const auto& c : cases) {
        // The fixture's randomDraw reads this member at the time of the call, so assigning it
        // decides the next ShowRandom without a new setup.
        draw = c.draw;
        log.Clear();
        const int before = sdk->interstitial.Shows();
        MoraAds::InterstitialAd()->ShowRandom();
        EXPECT_EQ(sdk->interstitial.Shows() - before, c.shows ? 1 : 0) << c.draw;
        // The ShowRandom line is logged whatever the draw, while the SHOW line appears just when
        // the draw leads to a show.
        EXPECT_EQ(Lines(log, "Interstitial ShowRandom"), 1) << c.draw;
        EXPECT_EQ(Lines(log, "Interstitial SHOW"), c.shows ? 1 : 0) << c.draw;
    }
}

TEST_F(AdServiceTest, ShowRandomWithASeededGeneratorShowsForExactlyTheLowDraws) {
    RandomSource generator(20240917);
    // The copy is made before any draw, so both generators give the same sequence. They stay in
    // step only while ShowRandom draws exactly once per call.
    RandomSource replay = generator;
    AdServiceSetup setup = MakeSetup();
    setup.randomDraw = [&generator] { return generator.NextDouble(); };
    MoraAds::ResetForTesting(setup);
    Start();
    // Setting this once is enough for all 2000 openings, because the fake does not clear readiness
    // when an advertisement is shown.
    sdk->interstitial.SetReady(true);
    constexpr int kOpenings = 2000;
    int expected = 0;
    for (int i = 0; i < kOpenings; ++i) {
        expected += replay.NextDouble() <= 0.3;
        MoraAds::InterstitialAd()->ShowRandom();
    }
    EXPECT_EQ(sdk->interstitial.Shows(), expected);
    // The expected 600 shows may vary by 80 either way. This checks the generator's spread, while
    // the line above checks the service exactly.
    EXPECT_NEAR(expected, kOpenings * 0.3, kOpenings * 0.04) << "about three openings in ten";
}

TEST_F(AdServiceTest, AnEnvironmentSeedMakesTheMenuDrawsRepeatable) {
    // Which of 200 openings show an interstitial, for a service started with `seed` in the environment.
    const auto openings = [this](const char* seed) {
        // The variable has to stay set while the service is reset and started, so it lives until
        // the lambda returns.
        ScopedEnv env("VORN_AD_RANDOM_SEED", seed);
        AdServiceSetup setup = MakeSetup();
        // An empty function makes the service use its own generator, the one that the seed
        // variable controls.
        setup.randomDraw = {};
        MoraAds::ResetForTesting(setup);
        Start();
        sdk->interstitial.SetReady(true);
        std::vector<bool> shown;
        for (int i = 0; i < 200; ++i) {
            const int before = sdk->interstitial.Shows();
            MoraAds::InterstitialAd()->ShowRandom();
            shown.push_back(sdk->interstitial.Shows() > before);
        }
        return shown;
    };
    RandomSource replay(7);
    std::vector<bool> expected;
    // This mirrors one draw per opening against the same 0.3 limit, so an extra draw anywhere in
    // the service would shift the pattern and fail the comparison.
    for (int i = 0; i < 200; ++i)
        expected.push_back(replay.NextDouble() <= 0.3);
    EXPECT_EQ(openings("7"), expected);
    EXPECT_EQ(openings("7"), expected) << "a second run draws the same";
    EXPECT_NE(openings("8"), expected);

    log.Clear();
    const std::vector<bool> unseeded = openings("seven");
    EXPECT_EQ(log.Count("VORN_AD_RANDOM_SEED", LogLevel::Error), 1);
    // A seed that is not a number costs one error but does not stop the draws. Around 60 shows in
    // 200 are expected, so more than 20 is a loose bound for an unpredictable seed.
    EXPECT_GT(std::count(unseeded.begin(), unseeded.end(), true), 20) << "the clock-seeded draws still run";
}

TEST_F(AdServiceTest, TheToastAppearsOnlyOnAndroid) {
    const struct {
        const char* platform;
        bool toast;
    } cases[] = {{"linux", false}, {"windows", false}, {"mac", false}, {"android", true}, {"ios", false}};
    Start();
    for (const auto& c : cases) {
        // The platform changes after Start, so the service must look it up when it shows and not
        // remember it from Init. Both overrides end with each pass.
        ScopedEnv pretend("VORN_PLATFORM", c.platform);
        ToastCapture toasts;
        log.Clear();
        MoraAds::RewardAd()->Show([] {});
        MoraAds::InterstitialAd()->Show();
        const auto shown = toasts.Toasts();
        // Neither format is ready, so each of the two Show calls fails and raises its own toast on
        // Android.
        ASSERT_EQ(shown.size(), c.toast ? 2u : 0u) << c.platform;
        for (const ToastMessage& t : shown) {
            EXPECT_EQ(t.text, "Loading Ad Failed.");
            EXPECT_FALSE(t.isLong);
            EXPECT_EQ(t.seconds, PhoneToast::kShortSeconds);
        }
        if (!c.toast) {
            EXPECT_EQ(log.Count("Loading Ad Failed."), 0) << "silently skipped on " << c.platform;
        }
    }
}

TEST_F(AdServiceTest, ABadConfigurationLogsOneErrorAndTheGameGoesOnWithoutAdvertisements) {
    // SetUp has already written a valid file and reset the service, but the file is read at Init,
    // so overwriting it here still takes effect.
    WriteFile(configFile, R"({ "appId": "short" })");
    MoraAds::Init();
    // The lambda is called on the spot so that the collected messages can be held in a constant.
    const auto errors = [&] {
        std::vector<std::string> out;
        for (const LogRecord& r : log.Records())
            if (r.level == LogLevel::Error) out.push_back(r.message);
        return out;
    }();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"appId\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(configFile.string()), std::string::npos) << errors[0];
    EXPECT_EQ(sdk->Initializes(), 0) << "no SDK is started with identifiers that are not valid";

    // Both ad units exist even after the configuration was refused, so the calls below work on
    // real objects and simply lead to no show.
    ASSERT_NE(MoraAds::RewardAd(), nullptr);
    ASSERT_NE(MoraAds::InterstitialAd(), nullptr);
    int runs = 0;
    MoraAds::RewardAd()->Show([&] { ++runs; });
    // The fixture's draw is 0.5, above the 0.3 limit, so this call ends at the draw and adds no
    // show attempt.
    MoraAds::InterstitialAd()->ShowRandom();
    queue.RunPending();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Lines(log, "Reward SHOW"), 1);
}

} // namespace
} // namespace vorn::test
