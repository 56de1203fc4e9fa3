// The game manager and HUD: texts, colours, crosshair, panels, hiding, menu and the rewarded restart.

#include "game/camera/CamHudFixture.h"

#include "engine/input/ScriptedInput.h"
#include "engine/platform/Tasks.h"
#include "engine/ui/Ui.h"
#include "game/ads/MoraAds.h"
#include "game/flow/HudButton.h"
#include "game/input/Touchfield.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace vorn::test {
namespace {

// The health bar case works out its expected value from this step, so it has to agree with the
// time that one call of Frames(1) advances.
constexpr float kFrame = 1.0f / 60.0f;
const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};

namespace fs = std::filesystem;

/// A content root of its own: two levels in the build order, the second holding one marker object.
struct ScratchContent {
    // The files are written before any level is loaded. Only Arena gets a level file; Lobby is
    // there to push Arena to build index 1, so that a reload by index cannot pass by falling back
    // to 0.
    ScratchContent() {
        static std::atomic<int> counter{0};
        // The process id separates test programs running at the same time, and the counter
        // separates fixtures within one process, so none deletes another's files.
        root = fs::temp_directory_path() /
               ("vorn-hud-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root / "levels");
        Write("levels/build.json", R"({"levels": ["Lobby", "Arena"]})");
        Write("levels/Arena.json", R"({"objects": [{"name": "Fresh"}]})");
        Write("ads.json", R"({"appId": "0123456789ABCDEF0123456789ABCDEF",
                              "rewardedUnitId": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA01",
                              "interstitialUnitId": "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB02"})");
    }
    ~ScratchContent() {
        std::error_code ec;
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        fs::remove_all(root, ec);
    }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // It does not create directories, so `levels` must exist first.
    void Write(const std::string& file, const std::string& text) const { std::ofstream(root / file) << text; }
    fs::path root;
};

/// Holds the content root; a base listed before the scene, so it exists when the scene loads a level.
struct ContentHolder {
    ScratchContent content;
    fs::path projectContent; ///< the project's own content root
};

// Bases are built in the order listed, then the members, then the constructor body runs. The
// callback handed to the scene may therefore use `content` and `projectContent`, but not `queue`,
// `network` or `device`, which do not exist yet at that point.
struct HudTest : ContentHolder, CamHudScene {
    HudTest()
        : CamHudScene([this](Engine& e) {
              // The project's root is saved before it is replaced, because the template test at
              // the end switches back to it.
              projectContent = e.levels().contentRoot();
              e.levels().SetContentRoot(content.root);
              ASSERT_FALSE(e.levels().LoadLevel("Arena").has_value());
          }) {
        LocalAdNetworkSettings settings;
        // With no latency and a manual clock, the single Advance in Hud is enough to start the
        // network and load the ads, with no real waiting.
        settings.loadLatencySeconds = 0;
        settings.initLatencySeconds = 0;
        network = std::make_shared<LocalAdNetwork>(settings, LocalAdNetwork::Clock::Manual);
        network->SetCloseAtEnd(false);
        AdServiceSetup setup;
        setup.sdk = network;
        setup.context = &queue;
        setup.configFile = content.root / "ads.json";
        // The lambda reads `draw` at each call, so a test can change the outcome of the next draw
        // after the service has been set up.
        setup.randomDraw = [this] { return draw; };
        MoraAds::ResetForTesting(setup);
        engine.input().SetDevice(&device);
    }
    ~HudTest() override {
        // Members are destroyed before the bases, so the scene's engine outlives `device`, and its
        // pointer has to be cleared here. The ad service is reset for the same reason: its setup
        // refers to `queue` and to this fixture.
        engine.input().SetDevice(nullptr);
        MoraAds::ResetForTesting();
    }

    GameObject& Widget(const char* name, Transform* parent) { return world().CreateGameObject(name, parent); }

    /// The display built as a level would hold it; `configure` sets the manager's flags before it wakes.
    GameManagerAndUI& Hud(const std::function<void(GameManagerAndUI&)>& configure = {}) {
        GameObject& canvas = world().CreateGameObject("HUD");
        canvas.AddComponent<Canvas>();
        GameObject& all = Widget("All UI", &canvas.transform());
        crosshair = &Widget("Crosshair", &all.transform()).AddComponent<Image>();
        scope = &Widget("Scope", &all.transform()).AddComponent<Image>();
        weaponName = &Widget("WeaponName", &all.transform()).AddComponent<Text>();
        bullets = &Widget("BulletsCount", &all.transform()).AddComponent<Text>();
        health = &Widget("HealthBar", &all.transform()).AddComponent<Image>();
        prompt = &Widget("InteractText", &all.transform()).AddComponent<Text>();
        mobile = &Widget("Mobile UI", &all.transform());
        onFoot = &Widget("Mobile Buttons", &mobile->transform());
        driving = &Widget("Mobile Driving Buttons", &mobile->transform());
        touch = &Widget("Touch", &mobile->transform());
        touch->AddComponent<Touchfield>();
        // The menu hangs beside All UI, not below it, so switching off the display does not take
        // the menu with it.
        menu = &Widget("Menu", &canvas.transform());

        // The manager stands outside the HUD tree and keeps updating while All UI is off. Cleaning
        // up between cases therefore means destroying two objects, this one and HUD.
        GameObject& go = world().CreateGameObject("GameManager");
        go.SetActive(false); // wakes once wired, as a loaded level does
        auto& m = go.AddComponent<GameManagerAndUI>();
        m.MenuPanel = menu;
        m.All_UI = &all;
        m.MobileUIPanel = mobile;
        m.MobileButtonsPanel = onFoot;
        m.MobileButtonsDrivingPanel = driving;
        m.InteractText = prompt;
        m.Crosshair = crosshair;
        m.Scope = scope;
        m.WeaponName = weaponName;
        m.BulletsCount = bullets;
        m.HealthBar = health;
        // Runs after the default wiring, so it can override any reference as well as set flags,
        // and before activation, so the manager wakes with the final values.
        if (configure) configure(m);
        go.SetActive(true);
        manager = &m;
        network->Advance(); // the SDK starts and both advertisements load
        Frames(1);
        return m;
    }

    // The second frame, with the key up again, ends the press, so two taps in a row count as two
    // presses. Whatever a test checks after a tap has been through both frames.
    void Tap(KeyCode key) {
        device.Press(key);
        Frames(1);
        device.Release(key);
        Frames(1);
    }

    MainThreadQueue queue{MainThreadQueue::DelayClock::Manual};
    std::shared_ptr<LocalAdNetwork> network;
    // At 0.9 opening the menu shows no interstitial, so tests that do not care about ads are not
    // disturbed by one. The menu test uses 0.3 to get one.
    double draw = 0.9;
    ScriptedInputDevice device;

    // Null until Hud is called, and set to the newest display by each further call.
    GameManagerAndUI* manager = nullptr;
    Image *crosshair = nullptr, *scope = nullptr, *health = nullptr;
    Text *weaponName = nullptr, *bullets = nullptr, *prompt = nullptr;
    GameObject *mobile = nullptr, *onFoot = nullptr, *driving = nullptr, *touch = nullptr, *menu = nullptr;
};

TEST_F(HudTest, AmmunitionTextsAndColours) {
    struct Case {
        int magazine, reserve;
        const char* text;
        Color color;
    };
    // The red text needs both counts used up: an empty magazine with 30 in reserve, or 5 rounds
    // with no reserve, still shows the numbers in white. A magazine below zero counts as empty.
    const Case cases[] = {
        {12, 48, "12/48", kWhite}, {0, 30, "0/30", kWhite},  {5, 0, "5/0", kWhite},
        {0, 0, "No ammo", kRed},   {-2, 0, "No ammo", kRed},
    };
    Hud([](GameManagerAndUI& m) { m.DisplayWeaponInformation = true; });
    StandInWeapon& weapon = GiveWeapon("Carbine");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        weapon.BulletsAmounts = c.magazine;
        weapon.TotalBullets = c.reserve;
        Frames(1);
        EXPECT_EQ(bullets->text, c.text);
        EXPECT_EQ(bullets->color, c.color);
        EXPECT_EQ(weaponName->text, "Carbine");
    }
    player->WeaponInUse = nullptr;
    player->IsArmed = false;
    Frames(1);
    EXPECT_EQ(bullets->text, "");
    EXPECT_EQ(weaponName->text, "");
}

TEST_F(HudTest, InteractionPromptPrefersTheVehicle) {
    struct Case {
        bool pickup, vehicle;
        const char* text;
    };
    // The vehicle wins when both are in reach. The last case follows one with a prompt, so it
    // shows that the old text is cleared and not merely never written.
    const Case cases[] = {
        {true, false, "Press [F] to pick up weapon"},
        {false, true, "Press [F] to drive the vehicle"},
        {true, true, "Press [F] to drive the vehicle"},
        {false, false, ""},
    };
    Hud([](GameManagerAndUI& m) { m.ShowInteractText = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        player->ToPickupWeapon = c.pickup;
        player->ToEnterVehicle = c.vehicle;
        Frames(1);
        EXPECT_EQ(prompt->text, c.text);
    }
}

TEST_F(HudTest, PromptTextIsLeftAloneWhenNotShown) {
    Hud();
    prompt->text = "designer text";
    // This would bring up the vehicle prompt if ShowInteractText were set, so the kept text shows
    // that the flag guards the writing itself.
    player->ToEnterVehicle = true;
    Frames(2);
    EXPECT_EQ(prompt->text, "designer text");
}

TEST_F(HudTest, CrosshairGrowsWithInaccuracyAndSettles) {
    Hud([](GameManagerAndUI& m) { m.ScaleCrosshairWithPrecision = true; });
    EXPECT_EQ(manager->CrosshairStartSize, Vector3(1, 1, 1));
    StandInWeapon& weapon = GiveWeapon();
    weapon.ShotErrorProbability = 0.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(crosshair->transform().localScale().x, 1) << "the growth shows from the next frame";
    // One frame adds 0.5 * 3 * 0.15 = 0.225 to the start size of 1, giving 1.225. The image is
    // still at 1 because it is scaled before the increment is added.
    EXPECT_NEAR(manager->CurrentSize, 1 + 0.5f * 3 * 0.15f, 1e-6);
    // Ten seconds, enough to reach balance. A step of 0.45 x p that settles at 5.4 x p means that
    // a twelfth of the excess is lost in each frame, that is 5 per second at 60 fps. Another frame
    // rate would settle elsewhere.
    Frames(600);
    // At 60 fps the size settles 5.4 x p above the start size after the increment.
    EXPECT_NEAR(manager->CurrentSize, 1 + 5.4f * 0.5f, 1e-3);
    // The image shows the size before the frame's increment: 3.7 - 0.225 = 3.475 for an error of
    // 0.5.
    EXPECT_NEAR(crosshair->transform().localScale().x, 1 + 5.4f * 0.5f - 0.225f, 1e-3);
    EXPECT_EQ(crosshair->transform().localScale(), Vector3(1, 1, 1) * crosshair->transform().localScale().x);

    player->IsArmed = false;
    Frames(600);
    EXPECT_NEAR(crosshair->transform().localScale().x, 1, 1e-4);
}

TEST_F(HudTest, ScopeOverlayNeedsArmedAimingScopeModeAndATexture) {
    struct Case {
        const char* name;
        bool aiming;
        WeaponAimMode mode;
        const char* texture;
        bool shown;
    };
    // The first case meets every condition, and each of the others breaks just one. As they follow
    // a shown scope, they also prove that the overlay is switched off again.
    const Case cases[] = {
        {"scope", true, WeaponAimMode::Scope, "scope_rifle", true},
        {"no texture", true, WeaponAimMode::Scope, "", false},
        {"not aiming", false, WeaponAimMode::Scope, "scope_rifle", false},
        {"camera approach", true, WeaponAimMode::CameraApproach, "scope_rifle", false},
    };
    // The scope is handled by the same routine as the crosshair's size, so without this flag the
    // overlay would not change at all.
    Hud([](GameManagerAndUI& m) { m.ScaleCrosshairWithPrecision = true; });
    StandInWeapon& weapon = GiveWeapon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->IsAiming = c.aiming;
        weapon.AimMode = c.mode;
        weapon.ScopeTexture = c.texture;
        Frames(1);
        EXPECT_EQ(scope->gameObject().activeSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(scope->sprite, c.texture);
        }
    }
}

TEST_F(HudTest, CrosshairVisibilityRules) {
    struct Case {
        const char* name;
        bool hiddenWhenDriving, hiddenWhenDie, aiming, isDriving, visible;
    };
    // The expected values fit two steps in this order: the die flag alone hides the crosshair,
    // then the driving flag, unless the player is aiming, sets it to visible exactly when not
    // driving. With both flags on foot the second step shows it again; while aiming that step is
    // skipped and it stays hidden.
    const Case cases[] = {
        {"hidden while driving", true, false, false, true, false},
        {"shown on foot", true, false, false, false, true},
        {"aiming while driving leaves it", true, false, true, true, true},
        {"die flag hides it even alive", false, true, false, false, false},
        {"both flags, on foot", true, true, false, false, true},
        {"both flags, aiming", true, true, true, false, false},
        {"no flags leaves it", false, false, false, true, true},
    };
    Hud([](GameManagerAndUI& m) { m.ScaleCrosshairWithPrecision = true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->HiddenWhenDriving = c.hiddenWhenDriving;
        manager->HiddenAllUiWhenDie = c.hiddenWhenDie;
        player->IsAiming = c.aiming;
        player->IsDriving = c.isDriving;
        // Switched on before each case, so that the cases expecting it to be left alone do not
        // inherit the result of the one before.
        crosshair->gameObject().SetActive(true);
        Frames(1);
        EXPECT_EQ(crosshair->gameObject().activeSelf(), c.visible);
    }
}

TEST_F(HudTest, WithoutTheCrosshairRoutineNothingIsShownOrHidden) {
    Hud([](GameManagerAndUI& m) {
        m.HiddenAllUiWhenDie = true;
        m.HiddenWhenDriving = true;
    });
    // Set apart from the expected outcome of the routine: the scope starts hidden and the
    // crosshair shown, while everything below asks for the opposite. Any change would mean that
    // the routine ran without its flag.
    scope->gameObject().SetActive(false);
    StandInWeapon& weapon = GiveWeapon();
    weapon.AimMode = WeaponAimMode::Scope;
    weapon.ScopeTexture = "scope_rifle";
    weapon.ShotErrorProbability = 1;
    player->IsAiming = true;
    player->IsDriving = true;
    Frames(5);
    EXPECT_FALSE(scope->gameObject().activeSelf());
    EXPECT_TRUE(crosshair->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(crosshair->transform().localScale().x, 1);
}

TEST_F(HudTest, HealthBarFollowsHealthByATenPerSecondFraction) {
    Hud([](GameManagerAndUI& m) { m.DisplayHeatlhBar = true; });
    ASSERT_FLOAT_EQ(health->fillAmount, 1);
    player->Health = 40;
    Frames(1);
    // Health 40 is a fraction of 0.4, and a frame closes 10/60 of the gap: 1 - 0.6 / 6 = 0.9.
    // After 300 more frames the remainder is far below the tolerance.
    EXPECT_NEAR(health->fillAmount, 1 + (0.4f - 1) * 10 * kFrame, 1e-5);
    Frames(300);
    EXPECT_NEAR(health->fillAmount, 0.4f, 1e-4);
}

TEST_F(HudTest, F2TogglesTheDisplayAndDeathKeepsItHidden) {
    Hud([](GameManagerAndUI& m) {
        m.HiddenUIWhenPressF2 = true;
        m.HiddenAllUiWhenDie = true;
    });
    GameObject& all = *manager->All_UI;
    Tap(KeyCode::F2);
    EXPECT_FALSE(all.activeSelf());
    Tap(KeyCode::F2);
    EXPECT_TRUE(all.activeSelf());

    player->IsDead = true;
    Frames(1);
    EXPECT_FALSE(all.activeSelf());
    // The press may turn the display on, but the death rule applies in every frame, so by the end
    // of the tap's two frames it is off again.
    Tap(KeyCode::F2);
    EXPECT_FALSE(all.activeSelf()) << "forced hidden again after the frame of the press";
}

TEST_F(HudTest, F2DoesNothingWithoutItsFlag) {
    Hud();
    Tap(KeyCode::F2);
    EXPECT_TRUE(manager->All_UI->activeSelf());
}

TEST_F(HudTest, TouchPanelsFollowTheSchemeOnceTheTimerFired) {
    struct Case {
        bool mobile, isDriving;
        bool mobileRoot, onFootShown, drivingShown;
    };
    // Without the touch scheme only the root panel is switched off. The two button panels keep
    // their own flags, so activeSelf still reads true for both although nothing is seen. With the
    // scheme on, exactly one of them is active, chosen by driving.
    const Case cases[] = {
        {false, false, false, true, true},
        {true, false, true, true, false},
        {true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mobile " << c.mobile << " driving " << c.isDriving);
        // The display is built anew for each case because IsMobile has to be set before the
        // manager wakes.
        Hud([&](GameManagerAndUI& m) { m.IsMobile = c.mobile; });
        EXPECT_EQ(touch->activeSelf(), c.mobile) << "the drag area exists only in the touch scheme";
        EXPECT_FALSE(manager->ControlMobilePanels);
        player->IsDriving = c.isDriving;
        // With the frame already run in Hud this makes two, about 0.03 s, still short of the
        // timer. The six frames that follow bring it to eight, about 0.13 s, which is past it.
        Frames(1);
        EXPECT_TRUE(mobile->activeSelf()) << "untouched before the 0.1 s timer";
        Frames(6);
        EXPECT_TRUE(manager->ControlMobilePanels);
        EXPECT_EQ(mobile->activeSelf(), c.mobileRoot);
        EXPECT_EQ(onFoot->activeSelf(), c.onFootShown);
        EXPECT_EQ(driving->activeSelf(), c.drivingShown);
        // Both objects have to go, or the next case would run with two managers and two displays,
        // and the search by name could find the old one.
        world().DestroyImmediate(manager->gameObject());
        world().DestroyImmediate(*world().Find("HUD"));
        player->IsDriving = false;
    }
}

TEST_F(HudTest, MenuIsHiddenAtCreationAndOpensWithOrWithoutAnInterstitial) {
    struct Case {
        double draw;
        bool interstitial;
    };
    Hud();
    EXPECT_FALSE(menu->activeSelf());
    // The menu must open in both cases: the draw decides only whether an ad appears with it, and
    // the cases place the threshold between 0.3 and 0.9.
    for (const Case c : {Case{0.3, true}, Case{0.9, false}}) {
        SCOPED_TRACE(c.draw);
        draw = c.draw;
        manager->OnMenu();
        EXPECT_TRUE(menu->activeSelf());
        const LocalAdShowing showing = network->Showing();
        EXPECT_EQ(showing.active && showing.kind == AdKind::Interstitial, c.interstitial);
        // The ad is played out before the next case, which expects none to be showing.
        if (showing.active) {
            network->WatchToEnd();
            network->Advance();
        }
        manager->OnBack();
        EXPECT_FALSE(menu->activeSelf());
    }
}

TEST_F(HudTest, RewardedAdReloadsTheActiveLevelByBuildIndex) {
    Hud();
    GameObject* marker = world().Find("Fresh");
    ASSERT_NE(marker, nullptr);
    // The rename tells a reload from a level left alone: the file creates a new object called
    // Fresh, and the one named Old can only vanish if the level was really replaced.
    marker->name = "Old";
    ASSERT_EQ(engine.levels().activeBuildIndex(), 1);

    manager->OnAdReset();
    ASSERT_TRUE(network->Showing().active);
    EXPECT_EQ(network->Showing().kind, AdKind::Rewarded);
    Frames(3);
    EXPECT_NE(world().Find("Old"), nullptr) << "nothing before the reward";

    // The reward takes three steps: the ad ends, the network moves on and reports it, and the
    // queue delivers it. Leaving out the last would leave the restart waiting, as the queue runs
    // only when told to.
    network->WatchToEnd();
    network->Advance();
    queue.RunPending(); // the reward arrives on the main thread's queue
    Frames(1);
    EXPECT_EQ(engine.levels().activeBuildIndex(), 1);
    EXPECT_EQ(world().Find("Old"), nullptr);
    EXPECT_NE(world().Find("Fresh"), nullptr);
    EXPECT_EQ(world().Find("GameManager"), nullptr) << "the level restarted from its file";
}

TEST_F(HudTest, RewardedRestartWithoutAReadyAdDoesNothing) {
    // Set before Hud, since the ads are loaded inside it. The count is far above one so that
    // repeated attempts fail too.
    network->FailNextLoads(AdKind::Rewarded, 100);
    Hud();
    manager->OnAdReset();
    EXPECT_FALSE(network->Showing().active);
    // Time is moved far ahead and the queue emptied, so a restart that was merely postponed would
    // show up in the checks below.
    network->Advance(1000);
    queue.RunPending();
    Frames(2);
    EXPECT_NE(world().Find("GameManager"), nullptr);
    EXPECT_NE(world().Find("Fresh"), nullptr);
}

TEST_F(HudTest, HudAndCameraRigTemplatesLoadWired) {
    engine.levels().SetContentRoot(projectContent);
    // The layer names are read before the templates are loaded, and the camera checks at the end
    // look up Walls and Vehicle by name.
    std::ifstream physics(projectContent / "physics.json");
    const std::string layers((std::istreambuf_iterator<char>(physics)), std::istreambuf_iterator<char>());
    ASSERT_EQ(Layers::LoadFromJsonText(layers, "physics.json"), "");
    const auto error = engine.levels().LoadLevelText(
        R"({"objects": [{"name": "HUD", "template": "HUD"}, {"name": "Camera Rig", "template": "CameraRig"}]})",
        "templates test", "Templates");
    ASSERT_FALSE(error.has_value()) << error->ToString();

    auto* m = world().FindObjectOfType<GameManagerAndUI>();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->MenuPanel->activeSelf()) << "hidden at creation";
    EXPECT_EQ(m->MobileUIPanel->name, "Touch Controls");
    EXPECT_EQ(m->MobileButtonsPanel->name, "Buttons");
    EXPECT_EQ(m->MobileButtonsDrivingPanel->name, "Driving Buttons");
    EXPECT_NE(m->All_UI.get(), &m->gameObject()) << "hiding the display must not stop the manager";
    for (const Ref<Text>* text : {&m->InteractText, &m->WeaponName, &m->BulletsCount})
        EXPECT_TRUE(*text);
    for (const Ref<Image>* image : {&m->Crosshair, &m->Scope, &m->HealthBar})
        EXPECT_TRUE(*image);
    EXPECT_EQ(m->HealthBar->fillMethod, ImageFillMethod::Horizontal);
    EXPECT_NE(world().Find("Touch"), nullptr);

    // The menu's buttons reach the manager's operations by name.
    std::vector<HudButton*> buttons;
    // Inactive objects are included because the buttons sit in the menu, which is hidden at this
    // point.
    m->GetComponentsInChildren(buttons, /*includeInactive*/ true);
    ASSERT_EQ(buttons.size(), 5u);
    // Started by hand, because no frame is run in this test before the click.
    for (HudButton* b : buttons)
        b->Start();
    // Opened first, so that the closed menu after the click is the button's doing and not its
    // state from creation.
    m->MenuPanel->SetActive(true);
    world().Find("Back Button")->GetComponent<HudButton>()->Click();
    EXPECT_FALSE(m->MenuPanel->activeSelf());

    auto* cam = world().FindObjectOfType<CamPivotController>();
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(cam->mCamera);
    EXPECT_EQ(cam->mCamera->gameObject().tag, "MainCamera");
    EXPECT_TRUE(cam->CameraCollisionLayer.Contains(LayerMask::NameToLayer("Walls")));
    EXPECT_FALSE(cam->CameraCollisionDrivingLayer.Contains(LayerMask::NameToLayer("Vehicle")));
}

} // namespace
} // namespace vorn::test
