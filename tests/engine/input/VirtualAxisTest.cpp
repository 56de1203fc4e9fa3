// Virtual axis values: key smoothing, snap, raw values, mouse, wheel, gamepad dead zones, and the
// combination of several entries under one name.

#include "InputTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn::test {
namespace {

// Absorbs the rounding that builds up when steps such as 0.3 are added repeatedly. Raw key values
// are exactly -1, 0 or 1 and are compared without it.
constexpr float kTol = 1e-5f;

// Builds settings with a single key entry. Sensitivity and gravity differ on purpose in the sums:
// a step of 0.3 or 0.2 shows which of the two rates was applied.
std::string KeyAxisSettings(bool snap, bool invert = false) {
    return std::string(R"({ "entries": [ { "name": "Horizontal", "positive": "D", "negative": "A",
        "altPositive": "RightArrow", "altNegative": "LeftArrow", "gravity": 2, "sensitivity": 3, "snap": )") +
           (snap ? "true" : "false") + R"(, "invert": )" + (invert ? "true" : "false") + " } ] }";
}

enum class Hold { None, Positive, Negative, Both };

// Sets both main keys on every call, releasing the ones not wanted, so a step does not inherit
// keys from the one before it.
void HoldKeys(ScriptedInputDevice& d, Hold hold) {
    (hold == Hold::Positive || hold == Hold::Both) ? d.Press(KeyCode::D) : d.Release(KeyCode::D);
    (hold == Hold::Negative || hold == Hold::Both) ? d.Press(KeyCode::A) : d.Release(KeyCode::A);
}

struct AxisStep {
    Hold hold;
    float value; ///< GetAxis after the frame
    float raw;   ///< GetAxisRaw after the frame
};

/// Runs the steps at dt = 0.1 s (sensitivity 3 = 0.3 per frame toward the keys, gravity 2 = 0.2 back).
void RunSteps(InputTestWorld& w, const std::vector<AxisStep>& steps) {
    // The axis value carries over between steps, so each expected value continues from the row
    // above it; inserting or removing a row shifts all later ones.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        HoldKeys(w.device, steps[i].hold);
        w.Frame(0.1f);
        EXPECT_NEAR(w.input.GetAxis("Horizontal"), steps[i].value, kTol) << "frame " << i;
        EXPECT_EQ(w.input.GetAxisRaw("Horizontal"), steps[i].raw) << "frame " << i;
    }
}

TEST(VirtualAxis, KeysRiseAtSensitivityAndFallAtGravity) {
    InputTestWorld w(KeyAxisSettings(false));
    ASSERT_EQ(w.loadError, "");
    // The fourth rise would reach 0.9 + 0.3 = 1.2 and is cut to 1. From there each frame without a
    // net direction takes off 0.2, which reaches 0 after five frames.
    RunSteps(w, {
                    {Hold::Positive, 0.3f, 1},
                    {Hold::Positive, 0.6f, 1},
                    {Hold::Positive, 0.9f, 1},
                    {Hold::Positive, 1.0f, 1}, // clamped at the target
                    {Hold::Positive, 1.0f, 1},
                    {Hold::None, 0.8f, 0},
                    {Hold::None, 0.6f, 0},
                    {Hold::Both, 0.4f, 0}, // both directions cancel: falls back at gravity
                    {Hold::None, 0.2f, 0},
                    {Hold::None, 0.0f, 0},
                    {Hold::None, 0.0f, 0}, // does not overshoot
                });
}

TEST(VirtualAxis, WithoutSnapReversingTravelsThroughZeroAtSensitivity) {
    InputTestWorld w(KeyAxisSettings(false));
    // Reversing at 0.6 goes through 0.3 and 0 to -0.3. The steps are 0.3 rather than 0.2, so an
    // opposing key moves the value at sensitivity, not at gravity.
    RunSteps(w, {
                    {Hold::Positive, 0.3f, 1},
                    {Hold::Positive, 0.6f, 1},
                    {Hold::Negative, 0.3f, -1},
                    {Hold::Negative, 0.0f, -1},
                    {Hold::Negative, -0.3f, -1},
                });
}

TEST(VirtualAxis, SnapJumpsToZeroBeforeMovingTheOtherWay) {
    InputTestWorld w(KeyAxisSettings(true));
    // On a reversal the value drops from 0.6 to 0 and takes its 0.3 step within the same frame,
    // giving -0.3. The last row does the same from -0.4, where travelling without snap would give
    // -0.1.
    RunSteps(w, {
                    {Hold::Positive, 0.3f, 1},
                    {Hold::Positive, 0.6f, 1},
                    {Hold::Negative, -0.3f, -1},
                    {Hold::Negative, -0.6f, -1},
                    {Hold::None, -0.4f, 0}, // releasing is not a reversal: gravity, no snap
                    {Hold::Positive, 0.3f, 1},
                });
}

TEST(VirtualAxis, InvertNegatesValueAndRaw) {
    InputTestWorld w(KeyAxisSettings(false, true));
    // Smoothing matches an entry that is not inverted, with the sign flipped in the result: 0.3,
    // then 0.3 - 0.2 = 0.1, then 0.1 - 0.3 = -0.2 are read as -0.3, -0.1 and 0.2.
    RunSteps(w, {
                    {Hold::Positive, -0.3f, -1},
                    {Hold::None, -0.1f, 0},
                    {Hold::Negative, 0.2f, 1},
                });
}

TEST(VirtualAxis, AltKeysDriveTheSameEntry) {
    InputTestWorld w(KeyAxisSettings(false));
    w.device.Press(KeyCode::LeftArrow);
    w.Frame(0.1f);
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), -0.3f, kTol);
    w.device.Press(KeyCode::D); // alt negative with main positive: they cancel
    w.Frame(0.1f);
    EXPECT_EQ(w.input.GetAxisRaw("Horizontal"), 0.0f);
}

// The smoothing is per second of unscaled time, not per frame.
TEST(VirtualAxis, SmoothingDependsOnTimeNotFrameRate) {
    // All four rates divide by 5 without remainder, so hz / 5 frames last 0.2 s each time: 6, 12,
    // 24 or 48 frames. The wider tolerance allows for the rounding of up to 48 additions.
    for (int hz : {30, 60, 120, 240}) {
        InputTestWorld w(KeyAxisSettings(false));
        const float dt = 1.0f / static_cast<float>(hz);
        w.device.Press(KeyCode::D);
        w.Frames(hz / 5, dt); // 0.2 s at sensitivity 3
        EXPECT_NEAR(w.input.GetAxis("Horizontal"), 0.6f, 1e-4f) << hz << " Hz";
        w.Frames(hz / 5, dt); // 0.4 s: clamped at 1
        // Exact comparison works here because the clamp puts the value on 1 itself, however the
        // sum before it was rounded.
        EXPECT_EQ(w.input.GetAxis("Horizontal"), 1.0f) << hz << " Hz";
        w.device.Release(KeyCode::D);
        w.Frames(hz / 5, dt); // 0.2 s at gravity 2
        EXPECT_NEAR(w.input.GetAxis("Horizontal"), 0.6f, 1e-4f) << hz << " Hz";
    }
}

TEST(VirtualAxis, BadFrameTimesMoveNothing) {
    InputTestWorld w(KeyAxisSettings(false));
    w.device.Press(KeyCode::D);
    // A NaN step would otherwise stay in the smoothed value for good, and an infinite one would
    // jump straight to the end of the range. The raw value depends on the keys alone, so it stays
    // 1 throughout.
    for (float dt :
         {-0.1f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        w.Frame(dt);
        EXPECT_EQ(w.input.GetAxis("Horizontal"), 0.0f) << dt;
        EXPECT_EQ(w.input.GetAxisRaw("Horizontal"), 1.0f) << dt;
    }
}

TEST(VirtualAxis, ZeroSensitivityMakesAKeyEntryAButtonOnly) {
    InputTestWorld w(
        R"({ "entries": [ { "name": "Crouch", "positive": "C", "negative": "X", "sensitivity": 0 } ] })");
    ASSERT_EQ(w.loadError, "");
    w.device.Press(KeyCode::C);
    // Thirty frames give the value time to move if it were going to. Raw is 0 as well, unlike for
    // other held keys, so only the button query reports the press.
    w.Frames(30);
    EXPECT_TRUE(w.input.GetButton("Crouch"));
    EXPECT_EQ(w.input.GetAxis("Crouch"), 0.0f);
    EXPECT_EQ(w.input.GetAxisRaw("Crouch"), 0.0f);
}

TEST(VirtualAxis, MouseAxesAreThisFramesMotionTimesSensitivity) {
    InputTestWorld w(R"({ "entries": [
        { "name": "Mouse X", "type": "mouseMovement", "axis": "X", "sensitivity": 0.1 },
        { "name": "Mouse Y", "type": "mouseMovement", "axis": "Y", "sensitivity": 0.1, "invert": true },
        { "name": "Wheel", "type": "mouseMovement", "axis": "ScrollWheel", "sensitivity": 0.1 } ] })");
    ASSERT_EQ(w.loadError, "");
    // The x motions add to 12 + 3 = 15, scaled to 1.5; the y motion of -4 becomes -0.4 and is
    // inverted to 0.4. Mouse entries are not smoothed, so raw equals the value, while mouseDelta
    // stays unscaled and uninverted.
    w.device.MoveMouse(12.0f, -4.0f);
    w.device.MoveMouse(3.0f, 0.0f); // motion within a frame adds up
    w.device.Scroll(2.0f);
    w.Frame();
    EXPECT_NEAR(w.input.GetAxis("Mouse X"), 1.5f, kTol);
    EXPECT_NEAR(w.input.GetAxis("Mouse Y"), 0.4f, kTol);
    EXPECT_NEAR(w.input.GetAxisRaw("Mouse X"), 1.5f, kTol);
    EXPECT_NEAR(w.input.GetAxis("Wheel"), 0.2f, kTol);
    EXPECT_EQ(w.input.mouseDelta(), glm::vec2(15.0f, -4.0f));
    EXPECT_EQ(w.input.mouseScrollDelta(), glm::vec2(0.0f, 2.0f));
    w.Frame();
    EXPECT_EQ(w.input.GetAxis("Mouse X"), 0.0f) << "motion lasts one frame";
    EXPECT_EQ(w.input.GetAxis("Wheel"), 0.0f);
}

TEST(VirtualAxis, GamepadDeadZoneAndSensitivity) {
    InputTestWorld w(R"({ "entries": [
        { "name": "Steer", "type": "gamepadAxis", "axis": "LeftX", "deadZone": 0.2, "sensitivity": 2 } ] })");
    ASSERT_EQ(w.loadError, "");
    struct Case {
        float stick, expected;
    };
    // The dead zone only cuts off: 0.19 gives 0, but 0.2 itself passes and gives 0.2 * 2 = 0.4,
    // with no rescaling from the zone's edge. Nothing clamps the result, so full deflection reads
    // 2. One frame per case is enough because sticks are not smoothed.
    const Case cases[] = {{0.0f, 0.0f}, {0.19f, 0.0f},  {-0.19f, 0.0f}, {0.2f, 0.4f},
                          {0.5f, 1.0f}, {-0.5f, -1.0f}, {1.0f, 2.0f}};
    for (const Case& c : cases) {
        w.device.SetGamepadAxis(GamepadAxis::LeftX, c.stick);
        w.Frame();
        EXPECT_NEAR(w.input.GetAxis("Steer"), c.expected, kTol) << "stick " << c.stick;
        EXPECT_NEAR(w.input.GetAxisRaw("Steer"), c.expected, kTol) << "stick " << c.stick;
    }
}

TEST(VirtualAxis, LargestMagnitudeAmongEntriesWins) {
    InputTestWorld w(R"({ "entries": [
        { "name": "Horizontal", "positive": "D", "negative": "A", "sensitivity": 3 },
        { "name": "Horizontal", "type": "gamepadAxis", "axis": "LeftX" },
        { "name": "Horizontal", "type": "gamepadAxis", "axis": "RightX" } ] })");
    ASSERT_EQ(w.loadError, "");
    w.device.Press(KeyCode::D);
    w.device.SetGamepadAxis(GamepadAxis::LeftX, -0.5f);
    w.Frame(0.1f); // keys at 0.3, stick at -0.5
    // Entries compete by magnitude and the winner keeps its sign. For raw, the key entry counts as
    // a full 1 and beats the stick, so the two queries can answer from different entries in the
    // same frame.
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), -0.5f, kTol);
    EXPECT_EQ(w.input.GetAxisRaw("Horizontal"), 1.0f) << "raw picks its own largest entry";
    w.Frame(0.1f); // keys at 0.6
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), 0.6f, kTol);
    w.device.Release(KeyCode::D);
    w.device.SetGamepadAxis(GamepadAxis::LeftX, 0.25f);
    w.device.SetGamepadAxis(GamepadAxis::RightX, -0.25f);
    // The key entry sets no gravity, so the default has to bring its 0.6 down within the second
    // these frames last.
    w.Frames(10, 0.1f); // keys back at 0: the two sticks tie, the first entry wins
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), 0.25f, kTol);
}

TEST(VirtualAxis, ReloadingSettingsRestartsValuesAndKeepsWorking) {
    InputTestWorld w(KeyAxisSettings(false));
    w.device.Press(KeyCode::D);
    w.Frames(2, 0.1f);
    ASSERT_NEAR(w.input.GetAxis("Horizontal"), 0.6f, kTol);
    ASSERT_EQ(w.input.LoadSettingsText(KeyAxisSettings(true), "other.json"), "");
    // The value is back at 0 right after loading, before any frame has run.
    EXPECT_EQ(w.input.GetAxis("Horizontal"), 0.0f);
    w.Frame(0.1f);
    EXPECT_NEAR(w.input.GetAxis("Horizontal"), 0.3f, kTol);
    // The key state outlives the reload although the axis values do not: D was never released, so
    // the value climbs from 0 again while the button reports held without a new press.
    EXPECT_FALSE(w.input.GetButtonDown("Horizontal")) << "a key held across the reload is no new press";
    EXPECT_TRUE(w.input.GetButton("Horizontal"));
}

} // namespace
} // namespace vorn::test
