// The inspector in a real window (Xvfb with Mesa's software renderer when no DISPLAY is set): what it
// keeps from the game, and its controls driven by the mouse.

#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/editing/HotReload.h"
#include "engine/inspector/Inspector.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {

class Dial : public Behaviour {
public:
    bool On = false;
    float Level = 2; ///< 0..10
};
VORN_COMPONENT(Dial, VORN_HEADER("Dial Settings"), VORN_FIELD(On), VORN_UNIT("V"), VORN_RANGE(0, 10),
               VORN_FIELD(Level));

class InspectorWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = vorn::testing::XvfbServer::Start(&whyNot_).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "no X server: " << whyNot_;
        engine_ = std::make_unique<Engine>(EngineSettings{false, false});
        RenderModuleSettings s;
        s.mode = RenderMode::Window;
        s.window.width = 640;
        s.window.height = 360;
        s.window.resizable = false;
        s.window.vsync = false;
        module_ = &engine_->AddModule<RenderModule>(*engine_, s);
        ASSERT_EQ(module_->mode(), RenderMode::Window);
        reload_ = std::make_unique<HotReload>(*engine_);
        inspector_ = std::make_unique<Inspector>(*engine_, reload_.get());
        module_->overlayHook = [this] { inspector_->Draw(); };
        module_->window()->SetEventCallback([this](const SDL_Event& e) { inspector_->ProcessEvent(e); });
    }
    void TearDown() override {
        if (module_) module_->overlayHook = nullptr;
        inspector_.reset();
        reload_.reset();
        engine_.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            module_->window()->PumpEvents();
            inspector_->ApplyPending();
            engine_->Tick(1.0f / 60.0f);
        }
    }
    static SDL_Event Key(SDL_Scancode code, bool down = true) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        return e;
    }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    /// Moves the pointer to window point (x, y) and lets the inspector see it (a new panel shows from
    /// its second frame, and hovering is known the frame after).
    void PointAt(int x, int y) {
        // The X pointer moves too, so no motion of its own arrives after ours.
        SDL_WarpMouseInWindow(nullptr, x, y);
        Frames(1);
        SDL_Event e = Mouse(SDL_MOUSEMOTION, x, y);
        SDL_PushEvent(&e);
        Frames(3);
    }
    void Click(int x, int y) {
        PointAt(x, y);
        SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, x, y), up = Mouse(SDL_MOUSEBUTTONUP, x, y);
        SDL_PushEvent(&down);
        Frames(1);
        SDL_PushEvent(&up);
        Frames(2);
    }
    static vorn::testing::XvfbServer* server_;
    static std::string whyNot_;
    std::unique_ptr<Engine> engine_;
    RenderModule* module_ = nullptr;
    std::unique_ptr<HotReload> reload_;
    std::unique_ptr<Inspector> inspector_;
};
vorn::testing::XvfbServer* InspectorWindow::server_ = nullptr;
std::string InspectorWindow::whyNot_;

TEST_F(InspectorWindow, ItsKeysToggleItAndNeverReachTheGame) {
    EXPECT_FALSE(inspector_->open);
    for (SDL_Scancode code : {SDL_SCANCODE_F1, SDL_SCANCODE_F3, SDL_SCANCODE_F5})
        EXPECT_TRUE(inspector_->CapturesEvent(Key(code)));
    EXPECT_FALSE(inspector_->CapturesEvent(Key(SDL_SCANCODE_W))) << "closed, it keeps nothing";
    EXPECT_FALSE(inspector_->CapturesEvent(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100)));
    inspector_->ProcessEvent(Key(SDL_SCANCODE_F1));
    EXPECT_TRUE(inspector_->open);
    inspector_->ProcessEvent(Key(SDL_SCANCODE_F3));
    EXPECT_TRUE(inspector_->physicsDebug);
    inspector_->ProcessEvent(Key(SDL_SCANCODE_F1));
    EXPECT_FALSE(inspector_->open);
}

TEST_F(InspectorWindow, TheMouseOverAPanelIsKeptFromTheGame) {
    inspector_->open = true;
    PointAt(100, 200); // over the tree panel
    EXPECT_TRUE(inspector_->CapturesEvent(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200)));
    EXPECT_TRUE(inspector_->TakeCaptureStarted()) << "the game's held keys must be released once";
    EXPECT_FALSE(inspector_->TakeCaptureStarted());
    EXPECT_FALSE(inspector_->CapturesEvent(Key(SDL_SCANCODE_W))) << "no text field has the keyboard";
    PointAt(500, 200); // over the game
    EXPECT_FALSE(inspector_->CapturesEvent(Mouse(SDL_MOUSEBUTTONDOWN, 500, 200)));
}

TEST_F(InspectorWindow, ThePauseBoxAndTheStepButtonWork) {
    inspector_->open = true;
    // The first row of the panel: "Pause" then "Step" (only enabled while paused).
    const int rowY = 47, pauseX = 27, stepX = 100;
    Click(stepX, rowY);
    EXPECT_EQ(inspector_->stepFrames, 0) << "Step is for a paused game";
    Click(pauseX, rowY);
    EXPECT_TRUE(inspector_->paused);
    Click(stepX, rowY);
    EXPECT_EQ(inspector_->stepFrames, 1);
    Click(pauseX, rowY);
    EXPECT_FALSE(inspector_->paused);
}

TEST_F(InspectorWindow, ADesignerTicksAFieldAndSavesTheObjectToItsLevel) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vorn-inspector-" + std::to_string(::getpid()));
    fs::create_directories(root / "levels");
    std::ofstream(root / "levels" / "build.json") << R"({"levels": ["Test"]})";
    const std::string level =
        "{\n  \"objects\": [\n    {\"name\": \"Knob\", \"components\": [{\"type\": \"Dial\"}]}\n  ]\n}\n";
    std::ofstream(root / "levels" / "Test.json") << level;
    engine_->levels().SetContentRoot(root);
    ASSERT_FALSE(engine_->levels().LoadLevel("Test"));
    reload_->Acknowledge();
    inspector_->open = true;
    GameObject* knob = engine_->world().Find("Knob");
    inspector_->Select(knob);
    Frames(3);
    // The object panel (right), below the pose rows: the "On" box under the "Dial Settings" header, the
    // Level slider below it; the save button at the top.
    Click(359, 253);
    EXPECT_TRUE(knob->GetComponent<Dial>()->On);
    Click(500, 276);
    EXPECT_GT(knob->GetComponent<Dial>()->Level, 6.0f);
    EXPECT_LE(knob->GetComponent<Dial>()->Level, 10.0f);
    Click(415, 87);
    std::stringstream saved;
    saved << std::ifstream(root / "levels" / "Test.json").rdbuf();
    EXPECT_NE(saved.str().find(R"({"type": "Dial", "On": true, "Level": )"), std::string::npos)
        << saved.str();
    // The inspector's own save is not an edit for the reload watcher to act on.
    EXPECT_EQ(reload_->Check(), 0);
    fs::remove_all(root);
}

} // namespace
} // namespace vorn
