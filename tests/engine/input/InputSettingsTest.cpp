// Reading input.json: the error for each kind of broken file, and the shipped bindings.

#include "InputTestWorld.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace vorn::test {
namespace {

// Holds Fire1 but not Jump, which the broken files define, so the two sets of bindings can be told
// apart after a failed load.
constexpr const char* kGoodSettings = R"({ "entries": [ { "name": "Fire1", "positive": "Mouse0" } ] })";

/// A file whose entry 0 is fine and whose entry 1 is `entry`.
std::string WithSecondEntry(const std::string& entry) {
    return R"({ "entries": [ { "name": "Jump", "positive": "Space" }, )" + entry + " ] }";
}

struct BrokenCase {
    std::string text;
    std::vector<std::string> expected; ///< substrings of the error
};

// Entry 0 in most of the broken files is valid. A loader that applied entries while reading would
// leave Jump behind, so all entries must be checked before any takes effect.
TEST(InputSettings, BrokenFileGivesOneErrorNamingWhereAndKeepsThePreviousBindings) {
    // The cases go from the whole file to top-level fields to single entries. Errors count entries
    // from 0 and add the entry's name once that is known to be good: entries[1] "Run". The number
    // 1e999 is beyond the range of a double, so it fails while parsing and not as a bad gravity.
    // An empty key text counts as no key, the same as leaving the field out.
    const BrokenCase cases[] = {
        {"{", {"test.json: not valid JSON", "line 1"}},
        {"", {"test.json: not valid JSON"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "gravity": 1e999 })"),
         {"test.json: not valid JSON", "number overflow"}},
        {"[]", {"test.json: must be an object"}},
        {"{}", {"test.json: field \"entries\": missing"}},
        {R"({"entries": {}})", {"field \"entries\": must be a list"}},
        {R"({"entries": [], "bindings": []})", {"unknown top-level field \"bindings\""}},
        {R"({"notes": 3, "entries": []})", {"field \"notes\": must be a string"}},
        {WithSecondEntry("5"), {"test.json: entries[1]: must be an object"}},
        {WithSecondEntry(R"({ "positive": "F" })"), {"entries[1]: field \"name\": missing"}},
        {WithSecondEntry(R"({ "name": "", "positive": "F" })"),
         {"entries[1]: field \"name\": must be a non-empty"}},
        {WithSecondEntry(R"({ "name": 3, "positive": "F" })"), {"entries[1]: field \"name\""}},
        {WithSecondEntry(R"({ "name": "Fire", "type": "button", "positive": "F" })"),
         {"entries[1] \"Fire\": field \"type\": must be"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "Spce" })"),
         {"test.json: entries[1] \"Run\": field \"positive\": unknown key name \"Spce\""}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "altNegative": 5 })"),
         {"entries[1] \"Run\": field \"altNegative\": must be a key name"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "gravity": -1 })"),
         {"entries[1] \"Run\": field \"gravity\": must be a number >= 0"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "sensitivity": "fast" })"),
         {"entries[1] \"Run\": field \"sensitivity\": must be a number"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "snap": "yes" })"),
         {"entries[1] \"Run\": field \"snap\": must be true or false"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "invert": 1 })"), {"field \"invert\""}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "sensitivty": 3 })"),
         {"entries[1] \"Run\": field \"sensitivty\": unknown field"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "description": 5 })"),
         {"field \"description\""}},
        {WithSecondEntry(R"({ "name": "Run" })"), {"entries[1] \"Run\": field \"positive\": no key bound"}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "" })"), {"field \"positive\": no key bound"}},
        {WithSecondEntry(R"({ "name": "Look", "type": "mouseMovement", "axis": "X", "positive": "R" })"),
         {"entries[1] \"Look\": field \"positive\": not used by type \"mouseMovement\""}},
        {WithSecondEntry(R"({ "name": "Run", "positive": "R", "axis": "X" })"),
         {"field \"axis\": not used by type \"keyOrMouseButton\""}},
        {WithSecondEntry(R"({ "name": "Look", "type": "mouseMovement" })"),
         {"entries[1] \"Look\": field \"axis\": missing"}},
        {WithSecondEntry(R"({ "name": "Look", "type": "mouseMovement", "axis": "Z" })"),
         {"entries[1] \"Look\": field \"axis\": must be"}},
        {WithSecondEntry(R"({ "name": "Look", "type": "mouseMovement", "axis": "X", "deadZone": 0.1 })"),
         {"field \"deadZone\": not used by type \"mouseMovement\""}},
        {WithSecondEntry(R"({ "name": "Steer", "type": "gamepadAxis", "axis": "LeftZ" })"),
         {"entries[1] \"Steer\": field \"axis\": must be one of"}},
        {WithSecondEntry(R"({ "name": "Steer", "type": "gamepadAxis" })"), {"field \"axis\": missing"}},
        {WithSecondEntry(R"({ "name": "Steer", "type": "gamepadAxis", "axis": "LeftX", "deadZone": 1.5 })"),
         {"entries[1] \"Steer\": field \"deadZone\""}},
        {WithSecondEntry(R"({ "name": "Steer", "type": "gamepadAxis", "axis": "LeftX", "gravity": 3 })"),
         {"field \"gravity\": not used by type \"gamepadAxis\""}},
    };
    // A fresh system for each case, so one refused file cannot influence the next.
    for (const BrokenCase& c : cases) {
        InputTestWorld w(kGoodSettings);
        ASSERT_EQ(w.loadError, "");
        LogCapture log;
        const std::string error = w.input.LoadSettingsText(c.text, "test.json");
        for (const std::string& part : c.expected) {
            EXPECT_NE(error.find(part), std::string::npos) << "error: " << error << "\nexpected: " << part;
        }
        // Exactly one record is wanted even for a file that could be faulted twice. It must be an
        // ASSERT, because the next line reads the first record.
        ASSERT_EQ(log.Records().size(), 1u) << c.text;
        // The returned text and the logged text are the same, so a caller need not log it again.
        EXPECT_EQ(log.Records()[0].message, error);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);

        // Nothing of the broken file was applied.
        EXPECT_FALSE(w.input.HasVirtual("Jump")) << c.text;
        // Goes beyond asking for the name: the previous binding must still react to its key.
        w.device.Press(KeyCode::Mouse0);
        w.Frame();
        EXPECT_TRUE(w.input.GetButtonDown("Fire1")) << c.text;
    }
}

TEST(InputSettings, UnreadableFileNamesThePath) {
    // One path does not exist and the other is a directory. On some platforms a directory can be
    // opened as a file and fails only when read, so both kinds of failure are covered.
    for (const std::string& path : {std::string("/nonexistent/input.json"), testing::TempDir()}) {
        InputSystem input;
        LogCapture log;
        const std::string error = input.LoadSettings(path);
        // With start position 0, rfind can match only at the beginning, so this checks that the
        // error starts with the path.
        EXPECT_EQ(error.rfind(path + ": cannot read", 0), 0u) << error;
        EXPECT_EQ(log.Count(path, LogLevel::Error), 1);
    }
}

TEST(InputSettings, ErrorsInAFileOnDiskNameTheFile) {
    const std::string path = testing::TempDir() + "/broken_input.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << WithSecondEntry(R"({ "name": "Run", "positive": "Shift" })");
    InputSystem input;
    LogCapture log;
    const std::string error = input.LoadSettings(path);
    // Compares the whole message, unlike the table test above, which looks only for parts.
    EXPECT_EQ(error, path + ": entries[1] \"Run\": field \"positive\": unknown key name \"Shift\"");
}

TEST(InputSettings, DefaultsDependOnTheEntryType) {
    InputSystem input;
    // The first entry leaves out its type and so becomes a key entry. The axis names are in lower
    // case on purpose: they are matched without regard to case, although button names are not.
    ASSERT_EQ(input.LoadSettingsText(R"({ "entries": [
        { "name": "K", "positive": "K" },
        { "name": "M", "type": "mouseMovement", "axis": "scrollwheel" },
        { "name": "G", "type": "gamepadAxis", "axis": "righttrigger" } ] })",
                                     "defaults.json"),
              "");
    const auto& e = input.entries();
    // Must hold before the entries are indexed.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].type, VirtualInputType::KeyOrMouseButton);
    EXPECT_EQ(e[0].positive, KeyCode::K);
    // A key that is not given is stored as nullopt, which code walking the bindings has to skip.
    EXPECT_EQ(e[0].negative, std::nullopt);
    EXPECT_EQ(e[0].sensitivity, 3.0f);
    EXPECT_EQ(e[0].gravity, 3.0f);
    EXPECT_FALSE(e[0].snap);
    EXPECT_EQ(e[1].mouseAxis, MouseAxis::ScrollWheel);
    // The default depends on the type: 3 for the key entry above, but 1 for mouse movement, which
    // leaves the device's value unscaled.
    EXPECT_EQ(e[1].sensitivity, 1.0f);
    EXPECT_EQ(e[2].gamepadAxis, GamepadAxis::RightTrigger);
    EXPECT_EQ(e[2].deadZone, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The shipped content/input.json

class ShippedInputSettings : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with bindings
    // that did not load.
    void SetUp() override { ASSERT_EQ(w.input.LoadSettings(ContentInputPath()), ""); }
    InputTestWorld w;
};

TEST_F(ShippedInputSettings, DefinesEveryNameTheGameplayReads) {
    // The list is kept by hand: a new name read by gameplay is covered only once it is added here.
    for (const char* name :
         {"Fire1", "Fire2", "Jump", "Run", "Crouch", "Roll", "Reload", "Interact", "Next", "Previous",
          "Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"}) {
        EXPECT_TRUE(w.input.HasVirtual(name)) << name;
    }
}

TEST_F(ShippedInputSettings, EveryKeyFeedsOneActionAndDirectKeysStayFree) {
    // Maps each bound key to the first action that uses it.
    std::map<KeyCode, std::string> owner;
    for (const VirtualInputEntry& e : w.input.entries()) {
        for (const auto& key : {e.positive, e.negative, e.altPositive, e.altNegative}) {
            // Slots without a key are skipped, since dereferencing an empty optional is undefined.
            if (!key) continue;
            // emplace does not overwrite, so it->second stays the first owner. Meeting the key
            // again is fine under the same name, because several entries may form one action, and
            // fails under another name.
            const auto [it, added] = owner.emplace(*key, e.name);
            EXPECT_TRUE(added || it->second == e.name)
                << KeyName(*key) << " is bound to both " << it->second << " and " << e.name;
        }
    }
    // Keys that gameplay reads directly for its own purposes.
    for (KeyCode key : {KeyCode::Escape, KeyCode::P, KeyCode::Tab, KeyCode::F2, KeyCode::L, KeyCode::G}) {
        // The message is built only on failure, when the key is present, so owner[key] adds no
        // empty entry to the map.
        EXPECT_FALSE(owner.contains(key)) << KeyName(key) << " is bound to " << owner[key];
    }
}

TEST_F(ShippedInputSettings, InteractIsOnF) {
    w.device.Press(KeyCode::F);
    w.Frame();
    EXPECT_TRUE(w.input.GetButtonDown("Interact"));
}

TEST_F(ShippedInputSettings, CrouchKeyIsAButtonAndTheCrouchAxisComesOnlyFromTheGamepad) {
    w.device.Press(KeyCode::C);
    // Checks each of 60 frames, because an axis fed by the key could rise slowly and still look
    // like zero in the first one.
    for (int i = 0; i < 60; ++i) {
        w.Frame();
        ASSERT_TRUE(w.input.GetButton("Crouch"));
        ASSERT_EQ(w.input.GetAxis("Crouch"), 0.0f) << "frame " << i;
    }
    // Released before the stick is used, so that the button check below sees the effect of the
    // stick alone.
    w.device.Release(KeyCode::C);
    w.device.SetGamepadAxis(GamepadAxis::RightY, -1.0f);
    w.Frame();
    // Pushing the stick fully to -1 must come through nearly whole, while it must not press the
    // button of the same name.
    EXPECT_LT(w.input.GetAxis("Crouch"), -0.9f);
    EXPECT_FALSE(w.input.GetButton("Crouch"));
    w.device.SetGamepadAxis(GamepadAxis::RightY, 0.1f);
    w.Frame();
    EXPECT_EQ(w.input.GetAxis("Crouch"), 0.0f) << "inside the dead zone";
}

TEST_F(ShippedInputSettings, MouseAndWheelScales) {
    // With the shipped scale of 0.1, a movement of 10 gives 1 and -20 gives -2, so the sign of Y
    // is kept and not flipped.
    w.device.MoveMouse(10.0f, -20.0f);
    w.device.Scroll(1.0f);
    w.Frame();
    EXPECT_NEAR(w.input.GetAxis("Mouse X"), 1.0f, 1e-5f);
    EXPECT_NEAR(w.input.GetAxis("Mouse Y"), -2.0f, 1e-5f);
    // One notch must pass the weapon-switch threshold of 0.05.
    EXPECT_NEAR(w.input.GetAxis("Mouse ScrollWheel"), 0.1f, 1e-5f);
}

TEST_F(ShippedInputSettings, MovementFromKeysArrowsAndStick) {
    w.device.Press(KeyCode::W);
    w.device.Press(KeyCode::LeftArrow);
    // Gives the key axes time to settle, since the checks ask for exactly 1 and -1. One direction
    // uses a letter key and the other an arrow key.
    w.Frames(30);
    EXPECT_EQ(w.input.GetAxis("Vertical"), 1.0f);
    EXPECT_EQ(w.input.GetAxis("Horizontal"), -1.0f);
    // Both keys are let go before the stick is read, and the frames that follow let their share
    // fall back to zero, so the results come from the stick alone.
    w.device.Release(KeyCode::W);
    w.device.Release(KeyCode::LeftArrow);
    w.device.SetGamepadAxis(GamepadAxis::LeftX, 0.1f); // resting stick noise
    w.device.SetGamepadAxis(GamepadAxis::LeftY, -0.8f);
    w.Frames(30);
    // A stick value of 0.1 lies inside the dead zone and has to give exactly zero, or a character
    // would creep with the stick at rest.
    EXPECT_EQ(w.input.GetAxis("Horizontal"), 0.0f);
    // Outside the dead zone the value passes through unchanged: -0.8 stays -0.8 and is not
    // stretched over the remaining range.
    EXPECT_NEAR(w.input.GetAxis("Vertical"), -0.8f, 1e-5f);
}

} // namespace
} // namespace vorn::test
