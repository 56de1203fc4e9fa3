// Level flow: the scene controller's keys and death reset, the level and message triggers, the
// frame-rate text and the cutout image.

#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/CutoutMask.h"
#include "game/flow/FPSCounter.h"
#include "game/flow/SceneController.h"
#include "game/flow/SimpleLevelTransition.h"
#include "game/flow/UIMenssengerTrigger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;
// Game time per tick unless a test passes its own, so 60 frames make one second and the frame
// counts below turn into delays that way.
constexpr float kFrame = 1.0f / 60.0f;

/// The character's flags only; its own steps are off so the test decides IsDead.
class IdleCharacter : public ThirdPersonController {
public:
    // Every callback is overridden with an empty body, so nothing in the base class's own frame
    // steps runs and IsDead keeps the value a test gives it.
    void Awake() override {}
    void OnEnable() override {}
    void Start() override {}
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
};

/// An engine with physics and scripted keys, running level "Arena" from a content root of its own;
/// the objects a test makes join Arena, so a reload is seen as them being gone and "Fresh" back.
struct FlowScene {
    FlowScene() : engine(EngineSettings{true, false}) {
        // The process id keeps test processes running at the same time apart, and the counter does
        // so for the several scenes one process builds, one per case in the loops below. Each
        // scene can then delete its own root without touching another's.
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("vorn-flow-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root / "levels");
        // Each stream is a temporary that is flushed and closed at the end of its statement, so
        // the three files are complete on disk before LoadLevel reads them.
        std::ofstream(root / "levels/build.json") << R"({"levels": ["Arena", "Hub"]})";
        std::ofstream(root / "levels/Arena.json") << R"({"objects": [{"name": "Fresh"}]})";
        std::ofstream(root / "levels/Hub.json") << R"({"objects": [{"name": "HubMarker"}]})";
        engine.AddModule<PhysicsModule>(engine);
        engine.levels().SetContentRoot(root);
        EXPECT_FALSE(engine.levels().LoadLevel("Arena").has_value());
        engine.input().SetDevice(&device);
        // Made after Arena is loaded, so that it belongs to the level and disappears with it.
        // Reloaded() depends on this: it takes a missing Player together with a present Fresh as
        // proof of a reload.
        GameObject& p = world().CreateGameObject("Player");
        p.tag = "Player";
        player = &p.AddComponent<IdleCharacter>();
    }
    ~FlowScene() {
        // The device is declared after the engine and so is destroyed before it; detaching it here
        // keeps the engine from holding a pointer to a dead device.
        engine.input().SetDevice(nullptr);
        // The overload taking an error code reports a failed removal instead of throwing, which
        // would end the process if it happened in a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    World& world() { return engine.world(); }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            engine.Tick(dt);
    }
    // Takes two ticks: one sees the key down, the next sees it released.
    void Tap(KeyCode key) {
        device.Press(key);
        Frames(1);
        device.Release(key);
        Frames(1);
    }
    /// The code-made objects are gone and the level's own object is back.
    bool Reloaded() { return world().Find("Player") == nullptr && world().Find("Fresh") != nullptr; }

    /// A body that enters triggers: a kinematic box tagged `tag`, far from everything.
    GameObject& Mover(const std::string& tag) {
        GameObject& m = world().CreateGameObject("Mover");
        m.tag = tag;
        // Starts 20 units from the origin, where the tests later send it, so that entering a
        // trigger is a real crossing and not an overlap from the first frame.
        m.transform().SetPosition(Vector3(0, 0, -20));
        m.AddComponent<BoxCollider>();
        m.AddComponent<Rigidbody>().SetIsKinematic(true);
        return m;
    }

    fs::path root;
    Engine engine;
    ScriptedInputDevice device;
    // Points into the level's objects, so it must not be used once a level has been reloaded or
    // replaced.
    IdleCharacter* player = nullptr;
};

TEST(SceneController, KeysQuitAndResetOnlyWhenSwitchedOn) {
    struct Case {
        KeyCode key;
        bool exitOnEsc, resetOnP, quits, reloads;
    };
    // Each key is tried with its own switch on and off. In the rows where the key's switch is off,
    // the other switch is on, which shows that one does not stand in for the other.
    const Case cases[] = {
        {KeyCode::Escape, true, true, true, false},
        {KeyCode::Escape, false, true, false, false},
        {KeyCode::P, true, true, false, true},
        {KeyCode::P, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << static_cast<int>(c.key) << " esc " << c.exitOnEsc << " p " << c.resetOnP);
        FlowScene s;
        auto& controller = s.world().CreateGameObject("Scene Controller").AddComponent<SceneController>();
        controller.ExitGameWhenPressEsc = c.exitOnEsc;
        controller.ResetLevelWhenPressP = c.resetOnP;
        s.Frames(2);
        s.Tap(c.key);
        EXPECT_EQ(s.engine.quitRequested(), c.quits);
        EXPECT_EQ(s.Reloaded(), c.reloads);
        // A reload leads back to the same level, so the name alone cannot reveal it; Reloaded()
        // looks at the objects instead.
        EXPECT_EQ(s.engine.levels().activeLevelName(), "Arena");
    }
}

TEST(SceneController, DeathSchedulesOneResetAfterTheDelay) {
    FlowScene s;
    auto& controller = s.world().CreateGameObject("Scene Controller").AddComponent<SceneController>();
    EXPECT_FALSE(controller.ResetLevelWhenPlayerDie);
    EXPECT_FLOAT_EQ(controller.SecondsToReset, 4.0f);
    s.Frames(2);
    s.player->IsDead = true;
    s.Frames(30); // switched off: a death alone does nothing
    EXPECT_FALSE(controller.IsInvoking("ResetLevel"));

    controller.ResetLevelWhenPlayerDie = true;
    // Set before the frame that first notices the death, since the default of 4 s would outlast
    // the frames run below.
    controller.SecondsToReset = 1.0f;
    s.Frames(1);
    EXPECT_TRUE(controller.IsInvoking("ResetLevel"));
    s.Frames(54); // 0.9 s after the death was seen
    EXPECT_FALSE(s.Reloaded());
    // 62 frames after the death was seen, about 1.03 s, just past the delay. IsDead stays true all
    // the while, so a delay restarted on every frame would never run out here.
    s.Frames(8);
    EXPECT_TRUE(s.Reloaded());
}

TEST(SceneController, PWhileTheResetIsPendingReloadsAtOnce) {
    FlowScene s;
    auto& controller = s.world().CreateGameObject("Scene Controller").AddComponent<SceneController>();
    controller.ResetLevelWhenPlayerDie = true;
    controller.ResetLevelWhenPressP = true;
    s.Frames(2);
    s.player->IsDead = true;
    s.Frames(1);
    ASSERT_TRUE(controller.IsInvoking("ResetLevel"));
    // SecondsToReset is still 4 s, so a reload within this single frame can only come from the key
    // and not from the pending reset.
    s.device.Press(KeyCode::P);
    s.Frames(1);
    EXPECT_TRUE(s.Reloaded());
}

TEST(SimpleLevelTransition, OnlyThePlayerLoadsTheLevel) {
    for (const char* tag : {"Untagged", "Player"}) {
        SCOPED_TRACE(tag);
        FlowScene s;
        GameObject& gate = s.world().CreateGameObject("Gate");
        gate.AddComponent<BoxCollider>().SetIsTrigger(true);
        auto& transition = gate.AddComponent<SimpleLevelTransition>();
        EXPECT_EQ(transition.DesiredLevelName, "Hub");
        GameObject& mover = s.Mover(tag);
        s.Frames(3);
        mover.GetComponent<Rigidbody>()->MovePosition(Vector3(0, 0, 0));
        // For the player the level changes during these frames and takes the gate and the mover
        // with it, so the checks below ask only the engine and the world.
        s.Frames(5);
        const bool isPlayer = std::string(tag) == "Player";
        EXPECT_EQ(s.engine.levels().activeLevelName(), isPlayer ? "Hub" : "Arena");
        EXPECT_EQ(s.world().Find("HubMarker") != nullptr, isPlayer);
    }
}

TEST(UIMenssengerTrigger, ShowsTheTextWhileThePlayerIsInside) {
    for (const char* tag : {"Untagged", "Player"}) {
        SCOPED_TRACE(tag);
        FlowScene s;
        GameObject& panel = s.world().CreateGameObject("MenssagesPanel");
        Text& text = s.world().CreateGameObject("Label", &panel.transform()).AddComponent<Text>();
        // A text that is neither empty nor the message, so that an untouched label can be told
        // from one that was set or cleared.
        text.SetText("stale");

        GameObject& zone = s.world().CreateGameObject("Zone");
        zone.AddComponent<BoxCollider>().SetIsTrigger(true);
        auto& body = zone.AddComponent<Rigidbody>();
        auto& trigger = zone.AddComponent<UIMenssengerTrigger>();
        trigger.TextToShow = "Welcome";
        GameObject& mover = s.Mover(tag);
        s.Frames(2);
        // The test sets neither this nor TextTarget; both must hold once the zone has run its
        // first frames.
        EXPECT_TRUE(body.isKinematic);
        EXPECT_EQ(trigger.TextTarget.get(), &text);

        mover.GetComponent<Rigidbody>()->MovePosition(Vector3(0, 0, 0));
        s.Frames(5);
        const bool isPlayer = std::string(tag) == "Player";
        EXPECT_TRUE(panel.activeSelf());
        EXPECT_EQ(text.text, isPlayer ? "Welcome" : "stale");

        // Leaving hides the panel and empties the text for the player only; the untagged body
        // leaves both as they were.
        mover.GetComponent<Rigidbody>()->MovePosition(Vector3(0, 0, -20));
        s.Frames(5);
        EXPECT_EQ(panel.activeSelf(), !isPlayer);
        EXPECT_EQ(text.text, isPlayer ? "" : "stale");
    }
}

TEST(FPSCounter, TextAndColourFollowTheFrameRate) {
    struct Case {
        float dt;
        const char* text;
        Color colour;
    };
    // Green is the rate over 60 and red is what remains: 30 gives 0.5 and 0.5, 2 gives about 0.033
    // green and 0.967 red. At 128 the share is held at 1, so the text is pure green.
    const Case cases[] = {
        // A hair under 1/30 s: the float nearest 1/30 is just over it, and the rate is truncated.
        {0.0333333f, "30FPS", Color{0.5f, 0.5f, 0, 1}},
        {1.0f / 128.0f, "128FPS", Color{0, 1, 0, 1}},
        {0.5f, "2FPS", Color{1.0f - 2.0f / 60.0f, 2.0f / 60.0f, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FlowScene s;
        GameObject& hud = s.world().CreateGameObject("FPS");
        Text& text = hud.AddComponent<Text>();
        auto& counter = hud.AddComponent<FPSCounter>();
        counter.FPSText = &text;
        counter.RefreshRate = 0.25f;
        s.Frames(2, c.dt);
        EXPECT_EQ(text.text, c.text);
        EXPECT_NEAR(text.color.r, c.colour.r, 1e-4f);
        EXPECT_NEAR(text.color.g, c.colour.g, 1e-4f);
        EXPECT_EQ(text.color.b, 0.0f);
        EXPECT_EQ(text.color.a, 1.0f);
    }
}

TEST(FPSCounter, RefreshesOnItsPeriodAndSurvivesAMissingText) {
    FlowScene s;
    GameObject& hud = s.world().CreateGameObject("FPS");
    Text& text = hud.AddComponent<Text>();
    auto& counter = hud.AddComponent<FPSCounter>();
    counter.FPSText = &text;
    counter.RefreshRate = 1.0f;
    s.Frames(1, 0.125f); // the first refresh comes at once
    EXPECT_EQ(text.text, "8FPS");
    s.Frames(12, 0.0625f); // 0.875 s
    EXPECT_EQ(text.text, "8FPS");
    // The period counts the first frame too: 0.125 s plus 15 frames of 0.0625 s is 1.0625 s, past
    // the 1 s period, and 1 / 0.0625 gives 16. These steps are exact in binary, so no rounding
    // shifts the refresh.
    s.Frames(3, 0.0625f);
    EXPECT_EQ(text.text, "16FPS");

    s.Frames(1, 0.0f);
    // A frame of zero length has no finite rate, and the least int is expected for it. It is
    // written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(counter.FrameRate(), -2147483647 - 1);
    counter.FPSText = nullptr;
    counter.UpdateFrameRateOnScreen(); // no text: nothing happens
}

TEST(CutoutMask, RendersWithACopyThatTestsNotEqual) {
    FlowScene s;
    auto& cutout = s.world().CreateGameObject("Cutout").AddComponent<CutoutMask>();
    cutout.material.stencil = 1;
    cutout.material.colorMask = 7;
    // Asking through the base class shows that a caller knowing only Graphic gets the changed
    // material as well.
    const Graphic& asGraphic = cutout;
    const UiMaterial drawn = asGraphic.materialForRendering();
    EXPECT_EQ(drawn.stencilComp, UiStencilCompare::NotEqual);
    EXPECT_EQ(drawn.stencil, 1);
    EXPECT_EQ(drawn.colorMask, 7);
    EXPECT_EQ(cutout.material.stencilComp, UiStencilCompare::Always); // the widget's own stays
}

} // namespace
} // namespace vorn::test
