// The placeholder advertisement and the toast in a running world: widgets, countdown, close button,
// input blocking, closing by time without a window, and surviving a level load.

#include "AdServiceFixture.h"

#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"
#include "game/ads/AdPlaceholder.h"

#include <thread>

namespace vorn::test {
namespace {

/// Counts presses that reach the game's own widgets.
class GameButton : public Behaviour {
public:
    // Goes up on the press itself, so a test sees a leaked press even if the release goes
    // elsewhere.
    int presses = 0;
    void OnPointerDown(const PointerEventData&) override { ++presses; }
};

// Two clocks drive these tests. Advance moves the advertisement network's time, and Frame ticks
// the engine, which brings the widgets up to date and runs queued rewards. A test therefore
// advances the network first, then runs a frame, and only then looks at the overlay.
struct PlaceholderTest : ::testing::Test {
    explicit PlaceholderTest(bool window = true) : engine(EngineSettings{!window, false}) {}

    void SetUp() override {
        WriteFile(configFile, ValidAdsJson());
        LocalAdNetworkSettings s;
        s.initLatencySeconds = 0.5;
        s.loadLatencySeconds = 1;
        s.rewardedSeconds = 15;
        s.interstitialSeconds = 5;
        s.interstitialCloseAfterSeconds = 2;
        net = std::make_shared<LocalAdNetwork>(s, LocalAdNetwork::Clock::Manual);
        AdServiceSetup setup;
        setup.sdk = net;
        setup.configFile = configFile;
        // A fixed draw keeps ShowRandom from depending on chance.
        setup.randomDraw = [] { return 0.0; };
        MoraAds::ResetForTesting(setup);
        MoraAds::Init(); // rewards go to the main queue, which the engine drains
        // These steps match the latencies set above: 0.5 s completes the start-up and 1 s the
        // loading.
        net->Advance(0.5);
        net->Advance(1); // both loaded
        Frame();         // the placeholder joins the engine
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use
        // Placeholder() without checking it again.
        ASSERT_NE(Placeholder(), nullptr);
        ASSERT_TRUE(MoraAds::RewardAd()->IsReady());
        ASSERT_TRUE(MoraAds::InterstitialAd()->IsReady());
    }
    // Runs before the fixture's members are destroyed, so the service is reset while the network
    // and the engine still exist.
    void TearDown() override { MoraAds::ResetForTesting(); }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.Tick(1.0f / 60.0f);
    }
    AdPlaceholder* Placeholder() const { return engine.GetModule<AdPlaceholder>(); }
    // Null while no advertisement is on screen, which is how the tests recognise a closed one. It
    // relies on the placeholder module having joined the engine.
    GameObject* Overlay() const { return Placeholder()->Overlay(); }
    /// The widget `path` ("Card/Countdown") under the overlay; fails the test when missing.
    GameObject& Part(const std::string& path) {
        // Walks down one name at a time. For "Card/Countdown" the first pass takes "Card" and
        // moves start to 5, the second takes "Countdown" and moves it to 15, past the length of
        // 14, which ends the loop. A name that is not found makes t null and ends it early.
        Transform* t = &Overlay()->transform();
        size_t start = 0;
        while (t && start <= path.size()) {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string name = path.substr(start, end - start);
            Transform* found = nullptr;
            for (Transform* child : t->children())
                if (child->gameObject().name == name) found = child;
            t = found;
            start = end + 1;
        }
        // Throws because GoogleTest's ASSERT macros work only in functions returning void, and
        // this one returns a reference.
        if (!t) throw std::runtime_error("no overlay part " + path);
        return t->gameObject();
    }
    std::string Countdown() { return Part("Card/Countdown").GetComponent<Text>()->text; }
    // Press and release at the same point. Tests that need them apart send the two events
    // themselves.
    void Click(Vector2 at) {
        ui.SendPointerDown(-1, at);
        ui.SendPointerUp(-1, at);
    }
    Vector2 CloseButtonCentre() { return Part("Close").GetComponent<RectTransform>()->screenRect().center(); }

    // Fixes the platform so results do not depend on the host; the toast test overrides it within
    // its own scope.
    ScopedEnv platform{"VORN_PLATFORM", "linux"};
    ScopedEnv appEnv{"VORN_AD_APP_ID", nullptr};
    ScopedEnv rewardEnv{"VORN_AD_REWARDED_ID", nullptr};
    ScopedEnv interstitialEnv{"VORN_AD_INTERSTITIAL_ID", nullptr};
    ScratchDir dir;
    std::filesystem::path configFile = dir / "ads.json";
    LogCapture log;
    std::shared_ptr<LocalAdNetwork> net;
    Engine engine;
    // Must stay below the engine, because members are initialized in order and this one is created
    // inside it.
    UiModule& ui = engine.AddModule<UiModule>(engine);
};

TEST_F(PlaceholderTest, ARewardedAdvertisementCoversTheScreenAndRewardsWhenWatchedAndClosed) {
    // The game's own button, under the advertisement.
    GameObject& hud = engine.world().CreateGameObject("Hud");
    hud.AddComponent<Canvas>();
    GameObject& buttonObject = engine.world().CreateGameObject("Button", &hud.transform());
    auto& rect = buttonObject.AddComponent<RectTransform>();
    // As large as the screen, so the point (300, 300) lies on the button. The same click is
    // repeated after closing and then counts, which proves that the advertisement was what stopped
    // the first.
    rect.sizeDelta = {1280, 720};
    buttonObject.AddComponent<Image>();
    auto& button = buttonObject.AddComponent<GameButton>();

    int rewards = 0;
    MoraAds::RewardAd()->Show([&] { ++rewards; });
    Frame();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(Overlay()->hideInHierarchy);
    EXPECT_EQ(Overlay()->GetComponent<Canvas>()->sortOrder, AdPlaceholder::kSortOrder);
    EXPECT_EQ(Part("Backdrop").GetComponent<Image>()->screenRect(), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(Part("Card/Title").GetComponent<Text>()->text, "Rewarded advertisement");
    EXPECT_EQ(Countdown(), "Reward in 15 s");
    EXPECT_TRUE(Part("Close").activeSelf());

    Click({300, 300});
    EXPECT_EQ(button.presses, 0) << "the advertisement swallows presses meant for the game";

    // 4.5 s of the 15 remain and the text says 5, so the countdown rounds up. The next 4.5 s reach
    // the end exactly.
    net->Advance(10.5);
    Frame();
    EXPECT_EQ(Countdown(), "Reward in 5 s");
    net->Advance(4.5);
    Frame();
    EXPECT_EQ(rewards, 1) << "the reward comes at the end of the countdown";
    EXPECT_EQ(Countdown(), "Reward earned");
    ASSERT_NE(Overlay(), nullptr) << "with a window it stays until the player closes it";

    Click(CloseButtonCentre());
    net->Advance();
    Frame();
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(rewards, 1);
    Click({300, 300});
    EXPECT_EQ(button.presses, 1);
    // One second is the load latency set in SetUp, just enough for the replacement to arrive.
    net->Advance(1);
    EXPECT_TRUE(MoraAds::RewardAd()->IsReady()) << "closing loaded the next one";
}

TEST_F(PlaceholderTest, ClosingARewardedAdvertisementEarlyEarnsNothing) {
    int rewards = 0;
    MoraAds::RewardAd()->Show([&] { ++rewards; });
    Frame();
    net->Advance(3);
    Frame();
    // A press that slides off the button before release is no click.
    ui.SendPointerDown(-1, CloseButtonCentre());
    // The release at (5, 5) is outside the button, so the overlay must still be there after the
    // next frame.
    ui.SendPointerUp(-1, {5, 5});
    net->Advance();
    Frame();
    ASSERT_NE(Overlay(), nullptr);
    Click(CloseButtonCentre());
    // Closed after 3 s of 15; a further 20 s go well past the end, so a countdown still running
    // after the close would show up as a reward.
    net->Advance(20);
    Frame(3);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(rewards, 0);
}

TEST_F(PlaceholderTest, ALevelLoadWhileShowingBuildsTheAdvertisementAgain) {
    MoraAds::InterstitialAd()->Show();
    Frame();
    ASSERT_NE(Overlay(), nullptr);
    // LoadLevelText returns an error or nothing, so nullopt means the level was loaded.
    ASSERT_EQ(engine.levels().LoadLevelText(R"({"objects": []})", "empty.json", "Empty"), std::nullopt);
    Frame();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Part("Card/Title").GetComponent<Text>()->text, "Advertisement");
}

// Runs the same set-up with an engine that has no window, so nobody can press the close button.
struct HeadlessPlaceholderTest : PlaceholderTest {
    HeadlessPlaceholderTest() : PlaceholderTest(/*window*/ false) {}
};

// No click is sent: the 2 s and 3 s steps add up to the interstitial's 5 s, and the overlay goes
// by itself. The rewarded one likewise pays and disappears after its 15 s, where the windowed test
// has to close it.
TEST_F(HeadlessPlaceholderTest, WithoutAWindowTheAdvertisementEndsByTime) {
    MoraAds::InterstitialAd()->ShowRandom();
    Frame();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(Countdown(), "Ends in 5 s");
    EXPECT_FALSE(Part("Close").activeSelf()) << "no close button in the first 2 s";
    net->Advance(2);
    Frame();
    EXPECT_TRUE(Part("Close").activeSelf());
    net->Advance(3);
    Frame();
    EXPECT_EQ(Overlay(), nullptr);

    int rewards = 0;
    MoraAds::RewardAd()->Show([&] { ++rewards; });
    net->Advance(15);
    // Rewards wait in the main queue, so the count changes only when a frame drains it.
    Frame();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(HeadlessPlaceholderTest, APhoneToastShowsForItsDuration) {
    ScopedEnv phone("VORN_PLATFORM", "android");
    MoraAds::InterstitialAd()->Show();
    MoraAds::InterstitialAd()->Show(); // the one loaded is used up
    Frame();
    GameObject* toast = Placeholder()->ToastObject();
    ASSERT_NE(toast, nullptr);
    // The first advertisement is still up, so the toast must sort above it to be seen.
    EXPECT_GT(toast->GetComponent<Canvas>()->sortOrder, AdPlaceholder::kSortOrder);
    std::vector<Text*> texts;
    toast->GetComponentsInChildren(texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "Loading Ad Failed.");
    Frame(115); // just short of 2 s after it appeared
    EXPECT_NE(Placeholder()->ToastObject(), nullptr);
    // 115 and 6 frames make 121, or about 2.02 s, so the two checks lie on either side of the 2 s
    // mark.
    Frame(6);
    EXPECT_EQ(Placeholder()->ToastObject(), nullptr);

    std::thread other([] { MoraAds::Toast("From elsewhere", true); });
    // Joining first ensures that the call has finished, so the next frame must show the toast.
    other.join();
    Frame();
    ASSERT_NE(Placeholder()->ToastObject(), nullptr);
}

} // namespace
} // namespace vorn::test
