// Key, mouse-button and virtual-button edges over frames.

#include "InputTestWorld.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

// Jump is spread over three entries that act together as one button. The last has only a negative
// key, which must not press it.
constexpr const char* kJumpSettings = R"({ "entries": [
    { "name": "Jump", "positive": "Space", "altPositive": "GamepadSouth" },
    { "name": "Jump", "positive": "J" },
    { "name": "Jump", "negative": "K" } ] })";

/// Held/down/up of one key, frame by frame.
struct Edge {
    bool held, down, up;
    // Lets a test compare all three flags at once, so an unexpected extra edge fails as well as a
    // missing one.
    bool operator==(const Edge&) const = default;
};

// Used by GoogleTest to print both edges when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Edge& e) {
    return out << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}

Edge KeyEdge(const InputSystem& input, KeyCode key) {
    return {input.GetKey(key), input.GetKeyDown(key), input.GetKeyUp(key)};
}

Edge ButtonEdge(const InputSystem& input, std::string_view name) {
    return {input.GetButton(name), input.GetButtonDown(name), input.GetButtonUp(name)};
}

TEST(InputEdges, HeldKeyIsDownInItsFirstFrameAndUpInTheFrameAfterRelease) {
    // Takes one key each from keyboard, mouse and gamepad, with a fresh world per key so that no
    // state carries over.
    for (KeyCode key : {KeyCode::W, KeyCode::Mouse1, KeyCode::GamepadStart}) {
        InputTestWorld w;
        w.Frame();
        EXPECT_EQ(KeyEdge(w.input, key), (Edge{false, false, false}));
        w.device.Press(key);
        w.Frame();
        EXPECT_EQ(KeyEdge(w.input, key), (Edge{true, true, false})) << KeyName(key);
        for (int i = 0; i < 3; ++i) {
            w.Frame();
            EXPECT_EQ(KeyEdge(w.input, key), (Edge{true, false, false})) << KeyName(key);
        }
        w.device.Release(key);
        w.Frame();
        EXPECT_EQ(KeyEdge(w.input, key), (Edge{false, false, true})) << KeyName(key);
        w.Frame();
        EXPECT_EQ(KeyEdge(w.input, key), (Edge{false, false, false})) << KeyName(key);
    }
}

TEST(InputEdges, TapShorterThanAFrameIsDownAndUpInThatFrame) {
    InputTestWorld w;
    w.device.Press(KeyCode::Space);
    w.device.Release(KeyCode::Space);
    w.Frame();
    // The key is already up when the frame looks at it, so held is false. Comparing held states
    // between frames would miss the tap; the press and release events themselves have to be
    // remembered until the frame.
    EXPECT_EQ(KeyEdge(w.input, KeyCode::Space), (Edge{false, true, true}));
    w.Frame();
    EXPECT_EQ(KeyEdge(w.input, KeyCode::Space), (Edge{false, false, false}));
}

TEST(InputEdges, ReleaseAndPressWithinAFrameShowsBothEdgesAndStaysHeld) {
    InputTestWorld w;
    w.device.Press(KeyCode::E);
    w.Frame();
    w.device.Release(KeyCode::E);
    w.device.Press(KeyCode::E);
    w.Frame();
    // Held is true before and after, so only the recorded events can show that the key was
    // released and pressed in between.
    EXPECT_EQ(KeyEdge(w.input, KeyCode::E), (Edge{true, true, true}));
}

TEST(InputEdges, PressingAHeldKeyAgainAddsNoEdge) {
    InputTestWorld w;
    w.device.Press(KeyCode::E);
    w.Frame();
    w.device.Press(KeyCode::E); // a key repeat, say
    w.Frame();
    EXPECT_EQ(KeyEdge(w.input, KeyCode::E), (Edge{true, false, false}));
}

TEST(InputEdges, MouseButtonsByIndex) {
    InputTestWorld w;
    w.device.Press(KeyCode::Mouse0);
    w.device.Press(KeyCode::Mouse4);
    w.Frame();
    EXPECT_TRUE(w.input.GetMouseButton(0));
    EXPECT_TRUE(w.input.GetMouseButtonDown(0));
    EXPECT_FALSE(w.input.GetMouseButton(1));
    EXPECT_TRUE(w.input.GetMouseButton(4));
    // Indices without a pressed or existing button, such as 5 here and -1 below, answer false.
    EXPECT_FALSE(w.input.GetMouseButton(5));
    EXPECT_FALSE(w.input.GetMouseButton(-1));
    EXPECT_FALSE(w.input.GetMouseButtonDown(-1));
    w.device.Release(KeyCode::Mouse0);
    w.Frame();
    EXPECT_TRUE(w.input.GetMouseButtonUp(0));
    // Mouse4 is still held, so the release of Mouse0 must not give it an edge.
    EXPECT_FALSE(w.input.GetMouseButtonUp(4));
}

TEST(InputEdges, NamedButtonIsOneSwitchOverAllItsKeys) {
    InputTestWorld w(kJumpSettings);
    ASSERT_EQ(w.loadError, "");

    // Table: action before the frame, expected edge of "Jump" in that frame.
    struct Step {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*act)(ScriptedInputDevice&);
        Edge expected;
    };
    // The rows share one world and build on the keys held so far, so their order matters. Held
    // Jump keys go 1, 2, 1, 2, 1, 0 from the second row on: down comes only with the step from 0
    // to 1, and up only with the step to 0. K stays held to the end without disturbing the tap of
    // J.
    const Step steps[] = {
        {[](ScriptedInputDevice&) {}, {false, false, false}},
        {[](ScriptedInputDevice& d) { d.Press(KeyCode::Space); }, {true, true, false}},
        {[](ScriptedInputDevice& d) { d.Press(KeyCode::GamepadSouth); }, {true, false, false}}, // second key
        {[](ScriptedInputDevice& d) { d.Release(KeyCode::Space); }, {true, false, false}}, // one still held
        {[](ScriptedInputDevice& d) { d.Press(KeyCode::J); }, {true, false, false}},       // other entry
        {[](ScriptedInputDevice& d) { d.Release(KeyCode::GamepadSouth); }, {true, false, false}},
        {[](ScriptedInputDevice& d) { d.Release(KeyCode::J); }, {false, false, true}}, // the last one up
        {[](ScriptedInputDevice&) {}, {false, false, false}},
        {[](ScriptedInputDevice& d) { d.Press(KeyCode::K); },
         {false, false, false}}, // negative keys are no button
        {[](ScriptedInputDevice& d) {
             d.Press(KeyCode::J);
             d.Release(KeyCode::J);
         },
         {false, true, true}}, // a tap inside one frame
        {[](ScriptedInputDevice&) {}, {false, false, false}},
    };
    int frame = 0;
    for (const Step& step : steps) {
        step.act(w.device);
        w.Frame();
        EXPECT_EQ(ButtonEdge(w.input, "Jump"), step.expected) << "frame " << frame;
        ++frame;
    }
}

TEST(InputEdges, ChangingDeviceReleasesWhatTheOldOneHeld) {
    InputTestWorld w(kJumpSettings);
    w.device.Press(KeyCode::Space);
    w.Frame();
    ASSERT_TRUE(w.input.GetButton("Jump"));

    // Removing the device counts as letting go of its keys. Without that, Space would stay held
    // for good, since no release could arrive any more.
    w.input.SetDevice(nullptr);
    w.Frame();
    EXPECT_EQ(KeyEdge(w.input, KeyCode::Space), (Edge{false, false, true}));
    // The named button has to see the same release as the key, for one frame only.
    EXPECT_EQ(ButtonEdge(w.input, "Jump"), (Edge{false, false, true}));
    w.Frame();
    EXPECT_EQ(ButtonEdge(w.input, "Jump"), (Edge{false, false, false}));
}

TEST(InputEdges, AnyKeyAndQuitFollowTheDevice) {
    InputTestWorld w;
    w.Frame();
    EXPECT_FALSE(w.input.anyKey());
    w.device.Press(KeyCode::GamepadDPadUp);
    w.device.RequestQuit();
    w.Frame();
    EXPECT_TRUE(w.input.anyKey());
    EXPECT_TRUE(w.input.anyKeyDown());
    EXPECT_TRUE(w.input.quitRequested());
    // Nothing is released before this second frame, so the key is still held but no longer newly
    // pressed.
    w.Frame();
    EXPECT_TRUE(w.input.anyKey());
    EXPECT_FALSE(w.input.anyKeyDown());
    EXPECT_FALSE(w.input.quitRequested()) << "a quit request lasts one frame";
}

TEST(InputEdges, UnknownNameLogsOncePerNameAndAnswersZero) {
    InputTestWorld w(kJumpSettings);
    LogCapture log;
    // Each pass asks for "Jmup" four times and "Sprint" once, so 20 and 5 failed lookups must
    // leave one record each.
    for (int i = 0; i < 5; ++i) {
        w.device.Press(KeyCode::Space);
        w.Frame();
        EXPECT_FALSE(w.input.GetButton("Jmup"));
        EXPECT_FALSE(w.input.GetButtonDown("Jmup"));
        EXPECT_FALSE(w.input.GetButtonUp("Jmup"));
        EXPECT_EQ(w.input.GetAxis("Jmup"), 0.0f);
        EXPECT_EQ(w.input.GetAxisRaw("Sprint"), 0.0f);
        EXPECT_TRUE(w.input.GetButton("Jump"));
    }
    EXPECT_EQ(log.Count("Jmup", LogLevel::Error), 1);
    EXPECT_EQ(log.Count("\"Sprint\"", LogLevel::Error), 1);
    // The total shows that the valid name Jump, read in the same loop, logged nothing.
    EXPECT_EQ(log.Records().size(), 2u);
    EXPECT_TRUE(log.Contains("test.json")) << "the message names the settings file";
    EXPECT_FALSE(w.input.HasVirtual("Jmup"));
    EXPECT_TRUE(w.input.HasVirtual("Jump"));
}

TEST(InputEdges, NamesAreCaseSensitive) {
    InputTestWorld w(kJumpSettings);
    LogCapture log;
    w.device.Press(KeyCode::Space);
    w.Frame();
    EXPECT_FALSE(w.input.GetButton("jump"));
    // The error for "jump" shows that the name was treated as unknown and not matched to Jump.
    EXPECT_EQ(log.Count("\"jump\""), 1);
}

} // namespace
} // namespace vorn::test
