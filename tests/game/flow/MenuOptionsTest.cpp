// The menu's settings in the Hub: the control scheme (command line, stored choice, content) and the
// render scale, through the menu's own buttons.

#include "game/flow/MenuOptions.h"
#include "apps/vorn/Modules.h"
#include "engine/input/InputDevice.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/camera/CamPivotController.h"
#include "game/flow/ControlScheme.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/flow/HudButton.h"
#include "game/input/Touchfield.h"
#include "game/screen/PixelQualityScale.h"
#include "tests/engine/platform/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn::test {
namespace {

// Loads the real Hub into an engine with the game's modules, presses the menu's buttons and reads
// back labels, scene objects, Screen and PlayerSettings. Each test has its own engine and scratch
// config directory, but the launch choice, Screen, cursor and settings are static and outlive the
// engine, so they are reset around each test. LoadHub must come before the lookup helpers, which
// search the loaded world. A second LoadHub in a test plays a restart, because that static state
// carries over while the level's objects are made anew.
struct MenuOptionsTest : ::testing::Test {
    MenuOptionsTest() {
        // The members are constructed before this body runs, so VORN_CONFIG_DIR already names the
        // scratch directory here.
        PlayerSettings::Reopen(); // the scratch config directory
        ControlScheme::SetLaunchChoice(std::nullopt);
        Screen::ResetHeadless();
        AddGameModules(engine);
    }
    ~MenuOptionsTest() override {
        ControlScheme::SetLaunchChoice(std::nullopt);
        Screen::ResetHeadless();
        Cursor::SetLockState(CursorLockMode::None);
        Cursor::SetVisible(true);
        PlayerSettings::Reopen();
    }
    void LoadHub() {
        const auto error = engine.levels().LoadLevel("Hub");
        // A fatal assertion needs a function returning void, and it leaves LoadHub only, not the
        // calling test.
        ASSERT_FALSE(error) << error->ToString();
        engine.Tick(1.0f / 60.0f);
        Manager().OnBack(); // the Hub may open with an advertisement; the menu starts closed
        Manager().MenuPanel->SetActive(true); // the player opened the menu
    }
    // Looks the manager up on each call, because a reload replaces the level's objects. Do not
    // keep the reference across LoadHub.
    GameManagerAndUI& Manager() { return *engine.world().FindObjectOfType<GameManagerAndUI>(); }
    MenuOptions& Options() { return *engine.world().FindObjectOfType<MenuOptions>(); }
    // "Scheme Button" becomes HUD/Menu/Scheme Button/Label. Find skips inactive objects, so the
    // menu must be open.
    Text& Label(const char* button) {
        return Require(
            Require(engine.world().Find(std::string("HUD/Menu/") + button + "/Label")).GetComponent<Text>());
    }
    void Click(const char* button) {
        Require(Require(engine.world().Find(std::string("HUD/Menu/") + button)).GetComponent<HudButton>())
            .Click();
    }

    // Declaration order matters: the directory comes before the variable that takes its path, and
    // both variables are set before the engine is built. Destruction runs in reverse, so the
    // engine goes first.
    ScratchDir dir;
    ScopedEnv config{"VORN_CONFIG_DIR", dir.path().c_str()};
    ScopedEnv platform{"VORN_PLATFORM", "linux"};
    Engine engine{EngineSettings{true, true}};
};

TEST_F(MenuOptionsTest, TheCommandLineBeatsTheStoredChoiceWhichBeatsTheContent) {
    // An empty optional means that source made no choice. A stored 1 is touch and 0 is keyboard
    // and mouse; the field touch is the expected answer.
    struct Case {
        std::optional<bool> launch;
        std::optional<int> stored;
        bool content, touch;
    };
    // Where sources compete, the lower ones contradict the winner, so the result shows which one
    // decided: in {true, 0, false} only the launch choice asks for touch.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {std::nullopt, std::nullopt, true, true},
        {std::nullopt, 1, false, true},
        {std::nullopt, 0, true, false},
        {true, 0, false, true},
        {false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "launch " << (c.launch ? int(*c.launch) : -1) << " stored "
                                          << c.stored.value_or(-1) << " content " << c.content);
        ControlScheme::SetLaunchChoice(c.launch);
        // Deleting the key keeps the rows independent of their order. A row without a stored
        // choice needs a missing key, since 0 would itself be a choice.
        PlayerSettings::DeleteKey(ControlScheme::kStoredKey);
        if (c.stored) PlayerSettings::SetInt(ControlScheme::kStoredKey, *c.stored);
        EXPECT_EQ(ControlScheme::StartsWithTouch(c.content), c.touch);
    }
}

TEST_F(MenuOptionsTest, TheSchemeButtonSwitchesTheRunningHubAndTheChoiceOutlivesARestart) {
    LoadHub();
    ASSERT_FALSE(Manager().IsMobile) << "the Hub's content starts with keyboard and mouse";
    EXPECT_EQ(Label("Scheme Button").text, "Controls: Keyboard and mouse");
    EXPECT_FALSE(engine.world().Find("Touch")) << "the drag area is hidden (Find skips inactive objects)";

    Click("Scheme Button");
    engine.Tick(1.0f / 60.0f);
    GameManagerAndUI& manager = Manager();
    EXPECT_TRUE(manager.IsMobile);
    EXPECT_TRUE(manager.MobileUIPanel->activeInHierarchy());
    EXPECT_TRUE(manager.MobileTouchfield->gameObject().activeInHierarchy());
    const CamPivotController& camera = *engine.world().FindObjectOfType<CamPivotController>();
    EXPECT_TRUE(camera.IsMobile);
    EXPECT_TRUE(camera.touchfield) << "the camera turns with the drag area";
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    EXPECT_EQ(Label("Scheme Button").text, "Controls: Touch");
    // The default of -1 tells a missing key from a stored 0 or 1.
    EXPECT_EQ(PlayerSettings::GetInt(ControlScheme::kStoredKey, -1), 1);

    // There is no launch choice and the content asks for keyboard and mouse, so a touch start has
    // to come from the stored 1.
    LoadHub(); // a restart
    EXPECT_TRUE(Manager().IsMobile);
    EXPECT_TRUE(Manager().MobileTouchfield->gameObject().activeInHierarchy());

    Click("Scheme Button");
    // Ten frames are about 0.17 s, which passes that 0.1 s mark.
    for (int i = 0; i < 10; ++i) // the manager switches panels from 0.1 s after the start
        engine.Tick(1.0f / 60.0f);
    EXPECT_FALSE(Manager().IsMobile);
    EXPECT_FALSE(Manager().MobileUIPanel->activeInHierarchy()) << "the manager hides the panel again";
    EXPECT_EQ(PlayerSettings::GetInt(ControlScheme::kStoredKey, -1), 0);
}

TEST_F(MenuOptionsTest, TheLaunchChoiceHoldsUntilThePlayerPicksInTheMenu) {
    ControlScheme::SetLaunchChoice(true);
    LoadHub();
    EXPECT_TRUE(Manager().IsMobile);
    EXPECT_FALSE(PlayerSettings::HasKey(ControlScheme::kStoredKey)) << "the command line is not stored";
    Click("Scheme Button");
    EXPECT_FALSE(Manager().IsMobile);
    EXPECT_FALSE(ControlScheme::LaunchChoice());
    LoadHub();
    EXPECT_FALSE(Manager().IsMobile) << "the menu's choice replaced the command line's";
}

TEST_F(MenuOptionsTest, TheScaleButtonCyclesTheRenderScaleOfTheWindowAndRemembersIt) {
    LoadHub();
    EXPECT_EQ(Screen::width(), 1280) << "scale 1 leaves the window alone";
    EXPECT_FALSE(Screen::hasResolutionOverride());
    EXPECT_EQ(Label("Scale Button").text, "Render scale: 1x");
    // Each size divides the native 1280x720, not the current one: 1280 / 1.5 is 853.3, kept as
    // 853, and the next step is 1280 / 2 = 640. The scale is stored as a whole percentage, so 1.5
    // becomes 150.
    const struct {
        int width, height, percent;
        const char* label;
    } steps[] = {{853, 480, 150, "Render scale: 1.5x"},
                 {640, 360, 200, "Render scale: 2x"},
                 {1280, 720, 100, "Render scale: 1x"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        Click("Scale Button");
        EXPECT_EQ(Screen::width(), step.width);
        EXPECT_EQ(Screen::height(), step.height);
        EXPECT_FALSE(Screen::fullScreen()) << "a desktop window keeps its mode";
        EXPECT_EQ(Label("Scale Button").text, step.label);
        EXPECT_EQ(PlayerSettings::GetInt(MenuOptions::kRenderScaleKey), step.percent);
        EXPECT_FLOAT_EQ(engine.world().FindObjectOfType<PixelQualityScale>()->ResolutionQuality,
                        step.percent / 100.0f);
    }
    // Moves off the default 1x, so the reload has something to apply. Screen already stands at
    // 853, so the check also shows that the scale is not applied twice, which would give about
    // 569.
    Click("Scale Button");
    LoadHub(); // the stored 1.5 applies at the next start
    EXPECT_EQ(Screen::width(), 853);
}

TEST_F(MenuOptionsTest, OnAPhoneTheRenderScaleDividesTheStoredNativeSizeFullScreen) {
    ScopedEnv phone("VORN_PLATFORM", "android");
    Screen::ResetHeadless(2400, 1080);
    PlayerSettings::SetInt(MenuOptions::kRenderScaleKey, 200);
    // The capture must start before the load, which writes the line counted below.
    LogCapture log;
    LoadHub();
    EXPECT_EQ(Screen::width(), 1200);
    EXPECT_EQ(Screen::height(), 540);
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_EQ(log.Count("Resolution: Width: 1200Height: 540"), 1);
    // The native width is stored, not the scaled 1200; dividing 1200 again at a later start would
    // give 600.
    EXPECT_EQ(PlayerSettings::GetInt("screenresolutionWid"), 2400);
}

} // namespace
} // namespace vorn::test
