// The Hub's HUD end to end, headless: the level from its file with the real HUD template, the ad
// service on the local ad network set up from content/ads.json (its clock stepped with the game's
// frames), and every button pressed by a scripted mouse through the UI's pointer events.
//
// VORN_HUD_SHOTS=<directory> plays the same run in a window (it needs a display) and writes a PNG
// at each step, for looking at the layout; VORN_HUD_SHOTS_SIZE=2400x1080 picks the window size and
// VORN_HUD_SHOTS_TOUCH=1 turns the touch controls on once the character is armed.

#include "apps/vorn/Modules.h"
#include "engine/input/InputDevice.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdConfig.h"
#include "game/ads/AdPlaceholder.h"
#include "game/ads/MoraAds.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/input/Touchfield.h"
#include "game/weapons/Weapon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

int FramesFor(double seconds) {
    return static_cast<int>(std::ceil(seconds / kFrame));
}

/// The Hub tour up to and including its first "tap E" (the first firearm drawn): the character
/// runs to the shooting range and takes the firearms on the way.
std::string TourUntilArmed() {
    std::ifstream in("content/tours/Hub.txt");
    std::string line, out;
    while (std::getline(in, line)) {
        out += line + "\n";
        if (line.find(" tap E") != std::string::npos) return out;
    }
    return {};
}

class HubFlow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const auto config = LoadAdConfig(DefaultAdConfigFile(), &error);
        ASSERT_TRUE(config.has_value()) << error;
        settings = config->localNetwork;
        network = std::make_shared<LocalAdNetwork>(settings, LocalAdNetwork::Clock::Manual);
        AdServiceSetup setup;
        setup.sdk = network;
        setup.randomDraw = [this] {
            const double d = draws.empty() ? 0.99 : draws.front();
            if (!draws.empty()) draws.pop_front();
            return d;
        };
        MoraAds::ResetForTesting(setup);
        RenderModuleSettings render;
        if (const char* dir = std::getenv("VORN_HUD_SHOTS"); dir && *dir) {
            shots = dir;
            render.mode = RenderMode::Window;
            if (const char* size = std::getenv("VORN_HUD_SHOTS_SIZE"))
                std::sscanf(size, "%dx%d", &render.window.width, &render.window.height);
            render.window.vsync = false;
        }
        AddGameModules(engine, render);
        if (!shots.empty()) {
            ASSERT_NE(engine.GetModule<RenderModule>()->window(), nullptr) << "no window";
        }
        engine.input().SetDevice(&mouse);
        ASSERT_FALSE(engine.levels().LoadLevel("Hub").has_value());
        // As in the window, the player closes the advertisement; nothing closes it by time.
        Frames(2);
        ASSERT_NE(engine.GetModule<AdPlaceholder>(), nullptr);
        network->SetCloseAtEnd(false);
    }
    void TearDown() override {
        engine.input().SetDevice(nullptr);
        MoraAds::ResetForTesting();
        Cursor::SetLockState(CursorLockMode::None); // the camera locked it
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            if (Window* window = engine.GetModule<RenderModule>()->window()) window->PumpEvents();
            engine.Tick(kFrame);
            network->Advance(kFrame);
        }
    }

    /// A left click in the middle of the graphic `path` names, as the mouse makes it, and one more frame.
    void Click(const std::string& path) {
        GameObject* object = engine.world().Find(path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(object->activeInHierarchy()) << path;
        const auto* graphic = object->GetComponent<Graphic>();
        ASSERT_NE(graphic, nullptr) << path;
        mouse.SetMousePosition(graphic->screenRect().center());
        Frames(1);
        mouse.Press(KeyCode::Mouse0);
        Frames(1);
        mouse.Release(KeyCode::Mouse0);
        Frames(2); // the release, then a frame that shows its outcome
    }

    /// With VORN_HUD_SHOTS: the next frame is written to <directory>/<name>.png.
    void Shot(const std::string& name) {
        if (!shots.empty())
            engine.GetModule<RenderModule>()->RequestScreenshot((shots / (name + ".png")).string());
    }

    GameManagerAndUI& Manager() { return *engine.world().FindObjectOfType<GameManagerAndUI>(); }
    ThirdPersonController& Player() { return *engine.world().FindObjectOfType<ThirdPersonController>(); }
    /// Whether the plate (Image) at `path` is drawn.
    bool Plate(const std::string& path) {
        GameObject* object = engine.world().Find(path);
        const Image* image = object ? object->GetComponent<Image>() : nullptr;
        return image && image->enabled() && object->activeInHierarchy();
    }
    AdPlaceholder& Placeholder() { return *engine.GetModule<AdPlaceholder>(); }
    bool MenuOpen() { return Manager().MenuPanel->activeSelf(); }
    bool Showing(AdKind kind) {
        const LocalAdShowing s = network->Showing();
        return s.active && s.kind == kind;
    }

    std::filesystem::path shots; ///< where the run's pictures go; empty = headless, none
    LocalAdNetworkSettings settings;
    std::shared_ptr<LocalAdNetwork> network; // before the engine: its placeholder outlives no network
    std::deque<double> draws;                // what the menu's openings draw, in order
    Engine engine{EngineSettings{true, true}};
    ScriptedInputDevice mouse;
};

TEST_F(HubFlow, TheMenuShowsAnInterstitialSometimesAndTheRewardedRestartReloadsTheHub) {
    // Armed at the shooting range: the HUD shows the firearm, its ammunition and the health.
    const std::string tour = TourUntilArmed();
    ASSERT_FALSE(tour.empty()) << "the Hub tour draws a firearm with E";
    ASSERT_EQ(mouse.LoadScriptText(tour, "Hub tour"), "");
    bool prompted = false; // the pick-up prompt was shown on its plate at the range's table
    while (!mouse.finished()) {
        Frames(1);
        if (!prompted && Manager().InteractText->text == "Press [F] to pick up weapon") {
            prompted = true;
            EXPECT_TRUE(Plate("HUD/All UI/Display/Interact Plate")) << "the plate follows in the same frame";
            Shot("0-prompt");
        }
    }
    EXPECT_TRUE(prompted);
    Frames(60);
    const Weapon* weapon = Player().WeaponInUse.get();
    ASSERT_NE(weapon, nullptr) << "the tour took a firearm and drew it";
    const GameManagerAndUI& hud = Manager();
    EXPECT_EQ(hud.BulletsCount->text,
              std::to_string(weapon->BulletsAmounts) + "/" + std::to_string(weapon->TotalBullets));
    EXPECT_EQ(hud.BulletsCount->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(hud.WeaponName->text, weapon->WeaponName);
    EXPECT_NEAR(hud.HealthBar->fillAmount, Player().Health / 100.0f, 0.01f);
    EXPECT_TRUE(hud.Crosshair->gameObject().activeInHierarchy());
    EXPECT_TRUE(Plate("HUD/All UI/Display/Weapon Info")) << "the weapon texts have their plate";
    if (!shots.empty() && std::getenv("VORN_HUD_SHOTS_TOUCH")) {
        Manager().IsMobile = true;
        Manager().MobileUIPanel->SetActive(true);
        Manager().MobileTouchfield->gameObject().SetActive(true); // Find skips inactive objects
        Frames(1);
    }
    Shot("1-hud-armed");
    Frames(FramesFor(settings.initLatencySeconds + settings.loadLatencySeconds)); // both ads loaded
    ASSERT_TRUE(MoraAds::RewardAd()->IsReady());
    ASSERT_TRUE(MoraAds::InterstitialAd()->IsReady());

    LogCapture log;
    // The first opening draws above 0.3: the menu alone.
    draws = {0.5, 0.3};
    EXPECT_FALSE(MenuOpen());
    Click("HUD/All UI/Display/Menu Button");
    EXPECT_TRUE(MenuOpen());
    EXPECT_FALSE(network->Showing().active);
    Shot("2-menu");
    Click("HUD/Menu/Back Button");
    EXPECT_FALSE(MenuOpen());

    // The second draws exactly 0.3: an interstitial over the open menu, whose backdrop takes the
    // presses meant for the menu below.
    Click("HUD/All UI/Display/Menu Button");
    EXPECT_TRUE(MenuOpen());
    ASSERT_TRUE(Showing(AdKind::Interstitial));
    ASSERT_NE(Placeholder().Overlay(), nullptr);
    Shot("3-interstitial");
    Click("HUD/Menu/Restart Button");
    EXPECT_EQ(log.Count("Reward SHOW"), 0) << "the press went to the advertisement, not the menu";
    EXPECT_TRUE(Showing(AdKind::Interstitial));
    Frames(FramesFor(settings.interstitialCloseAfterSeconds));
    Shot("4-interstitial-closeable");
    Click("Advertisement/Close");
    EXPECT_FALSE(network->Showing().active);
    EXPECT_EQ(Placeholder().Overlay(), nullptr);
    EXPECT_TRUE(MenuOpen()) << "the menu stays open under the advertisement";

    // The rewarded restart: nothing happens until the countdown has run out.
    Ref<GameManagerAndUI> before(&Manager());
    Click("HUD/Menu/Restart Button");
    EXPECT_EQ(log.Count("Reward SHOW"), 1);
    ASSERT_TRUE(Showing(AdKind::Rewarded));
    Shot("5-rewarded");
    Frames(FramesFor(settings.rewardedSeconds) - 30);
    EXPECT_TRUE(before) << "no reload before the reward";
    EXPECT_TRUE(Player().IsArmed);
    Frames(40);

    // The reward reloaded the Hub by its build index, once: a fresh manager, the character back at
    // the start unarmed, the menu hidden, and the advertisement still up to be closed.
    EXPECT_FALSE(before) << "the level was reloaded";
    EXPECT_EQ(log.Count("level 'Hub' loaded"), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, engine.levels().BuildIndexOf("Hub"));
    EXPECT_FALSE(Player().IsArmed);
    EXPECT_LT(Magnitude(Player().transform().position()), 0.5f);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(Manager().BulletsCount->text, "");
    EXPECT_FALSE(Plate("HUD/All UI/Display/Weapon Info")) << "no empty plate";
    const LocalAdShowing earned = network->Showing();
    EXPECT_TRUE(earned.active && earned.rewardGranted && earned.closeable);
    Shot("6-reward-earned");
    Click("Advertisement/Close");
    EXPECT_FALSE(network->Showing().active);
    Frames(120);
    Shot("7-restarted");
    Frames(1);
    EXPECT_EQ(log.Count("level 'Hub' loaded"), 1) << "the reward ran once";
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
}

} // namespace
} // namespace vorn::test
