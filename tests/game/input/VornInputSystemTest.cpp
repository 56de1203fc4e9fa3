// The input table: the three edge tables in both schemes, axes and overrides, rotation sources,
// the crouch-axis rule, widget visibility, the facade's lookup and out-of-range members.

#include <cmath>
#include <string>

#include "InputFixture.h"
#include "engine/platform/Log.h"
#include "game/input/MobileHUDAnimation.h"

namespace vorn::test {
namespace {

// Feeds keys, axes and fingers to a scripted device, ticks frames and compares what the static
// VornInput queries then answer; further tests look at widget visibility and at a scene that lacks
// a widget. A device change reaches the queries through the refresh that a tick runs, so the order
// is input, Frames, query. The helpers below turn one edge of the whole table into a string of
// names, so one comparison also catches buttons that should have stayed unset.
constexpr Buttons kAllButtons[] = {
    Buttons::ShotButton,         Buttons::AmingButton,
    Buttons::JumpButton,         Buttons::RunButton,
    Buttons::RollButton,         Buttons::CrouchButton,
    Buttons::ReloadButton,       Buttons::PickupButton,
    Buttons::EnterVehicleButton, Buttons::PreviousWeaponButton,
    Buttons::NextWeaponButton,
};
// Indexed by the numeric value of a Buttons member, so the order must follow the enumeration. No
// name may be part of another, since the edge-table test finds duplicates by substring.
const char* const kButtonNames[] = {"Shot",   "Aim",    "Jump",    "Run",      "Roll", "Crouch",
                                    "Reload", "Pickup", "Vehicle", "Previous", "Next"};

/// The members whose flag of one edge is set, e.g. "Pickup Vehicle".
std::string Set(bool (*query)(Buttons)) {
    // Names come out in kAllButtons order with single spaces between them, and an empty string
    // means no flag is set. Expected strings must use the same order.
    std::string s;
    for (Buttons b : kAllButtons)
        if (query(b)) s += std::string(s.empty() ? "" : " ") + kButtonNames[static_cast<int>(b)];
    return s;
}
std::string Downs() {
    return Set(&VornInput::GetButtonDown);
}
std::string Helds() {
    return Set(&VornInput::GetButton);
}
std::string Ups() {
    return Set(&VornInput::GetButtonUp);
}

// One row per way of feeding a button: its key and its widget. "Fire1"/"Fire2" (mouse buttons) and
// the shoot/aim widgets count only in their own scheme; "Interact" (F) feeds two rows.
struct Source {
    Buttons button;
    KeyCode key;
    const char* widget;
    bool schemeSplit;
};
// Left Shift has two rows so that both run widgets get pressed. Rows that share a key must keep
// the order of kAllButtons, because the expected string is built in row order: F gives "Pickup
// Vehicle".
const Source kSources[] = {
    {Buttons::ShotButton, KeyCode::Mouse0, "ShotButton", true},
    {Buttons::AmingButton, KeyCode::Mouse1, "AimingButton", true},
    {Buttons::JumpButton, KeyCode::Space, "JumpButton", false},
    {Buttons::RunButton, KeyCode::LeftShift, "RunButton", false},
    {Buttons::RunButton, KeyCode::LeftShift, "RightRunButton", false},
    {Buttons::RollButton, KeyCode::V, "RollButton", false},
    {Buttons::CrouchButton, KeyCode::C, "CrouchButton", false},
    {Buttons::ReloadButton, KeyCode::R, "ReloadButton", false},
    {Buttons::PickupButton, KeyCode::F, "WeaponButton", false},
    {Buttons::EnterVehicleButton, KeyCode::F, "VehicleButton", false},
    {Buttons::PreviousWeaponButton, KeyCode::Q, "PreviousWeaponButton", false},
    {Buttons::NextWeaponButton, KeyCode::E, "NextWeaponButton", false},
};

// Each source goes through four frames: pressed, held, released and one after. The down edge must
// last for the first alone and the up edge for the third alone.
TEST(VornInputSystem, EdgeTablesInBothSchemes) {
    for (bool mobile : {false, true}) {
        InputWorld w(mobile);
        w.ShowAllButtons();
        // The tick applies the character's flags, so the context widgets are active before a
        // finger goes for them.
        w.Frames();
        for (bool byKey : {true, false}) {
            for (const Source& src : kSources) {
                // What this press should set: every row fed by the same key or widget, in its scheme.
                std::string expected, expectedHeld;
                for (const Source& other : kSources) {
                    const bool same = byKey ? other.key == src.key : std::string(other.widget) == src.widget;
                    // A split row counts when exactly one of the two flags is true: key on desktop
                    // or widget in touch. Mouse0 on desktop (false, true) expects "Shot"; in touch
                    // (true, true) it expects nothing.
                    const bool counts = !other.schemeSplit || mobile != byKey;
                    if (!same || !counts) continue;
                    const std::string name = kButtonNames[static_cast<int>(other.button)];
                    // Without this the two Left Shift rows would expect "Run Run", while the table
                    // holds one run flag.
                    if (expected.find(name) != std::string::npos) continue;
                    expected += (expected.empty() ? "" : " ") + name;
                    // A held crouch key or widget never survives the crouch-axis rule.
                    if (other.button != Buttons::CrouchButton)
                        expectedHeld += (expectedHeld.empty() ? "" : " ") + name;
                }
                const std::string at =
                    std::string(mobile ? "touch" : "desktop") + (byKey ? " key " : " widget ") + src.widget;
                if (byKey)
                    w.device.Press(src.key);
                else
                    w.FingerDown(0, src.widget);
                w.Frames();
                EXPECT_EQ(Downs(), expected) << at;
                EXPECT_EQ(Helds(), expectedHeld) << at;
                EXPECT_EQ(Ups(), "") << at;
                w.Frames();
                EXPECT_EQ(Downs(), "") << at << " (held)";
                EXPECT_EQ(Helds(), expectedHeld) << at << " (held)";
                if (byKey)
                    w.device.Release(src.key);
                else
                    w.FingerUp(0);
                w.Frames();
                EXPECT_EQ(Downs(), "") << at << " (release)";
                EXPECT_EQ(Helds(), "") << at << " (release)";
                // Compared with the held names, not the pressed ones: the crouch-axis rule also
                // clears the released edge of crouch, so that button reports no release here.
                EXPECT_EQ(Ups(), expectedHeld) << at << " (release)";
                w.Frames();
                EXPECT_EQ(Ups(), "") << at << " (after)";
            }
        }
    }
}

// An untouched stick answers with the keyboard axis, which the sum then counts twice: 0.5 + 0.5 =
// 1. A deflected stick adds its own value instead: 0.5 + 0.4 = 0.9, while 1 + 0.4 = 1.4 is clamped
// to 1.
TEST(VornInputSystem, MoveAxesCountTheKeyboardAxisTwiceUntilTheStickMoves) {
    struct Case {
        float keyboard;
        float stickX; ///< NAN = stick untouched
        float expected;
    };
    const Case cases[] = {
        {0.5f, NAN, 1.0f},  {-0.3f, NAN, -0.6f}, {0.0f, NAN, 0.0f},
        {0.5f, 0.4f, 0.9f}, {1.0f, 0.4f, 1.0f},  {0.0f, -0.4f, -0.4f},
    };
    InputWorld w;
    w.Get<MobileHUDAnimation>("Touch Controls").set_enabled(false); // keep the stick's scale at 1
    // Finger positions are worked out from this rectangle. For a stick value of 0.4 the finger
    // goes (0.4 - 1) * 0.5 = -0.3 widths from the right edge, and 2 * -0.3 + 1 gives 0.4 back. At
    // centre height the vertical part stays 0.
    const Rect stick = w.Get<RectTransform>("Joystick").screenRect();
    for (const Case& c : cases) {
        w.device.SetGamepadAxis(GamepadAxis::LeftX, c.keyboard);
        // The stick's x is 2 * (local x / width) + 1 with local x from -width (left) to 0 (right).
        if (!std::isnan(c.stickX))
            w.device.TouchDown(0, {stick.xMax() + (c.stickX - 1.0f) * 0.5f * stick.width, stick.center().y});
        w.Frames();
        // Checks the premise first: if the gamepad value were altered on its way to the axis, the
        // expected sums would not apply.
        ASSERT_FLOAT_EQ(Input::GetAxis("Horizontal"), c.keyboard);
        EXPECT_NEAR(VornInput::GetAxis(Axis::MoveHorizontal), c.expected, 1e-5f)
            << "keyboard " << c.keyboard << " stick " << c.stickX;
        EXPECT_EQ(VornInput::GetAxis(Axis::MoveVertical), 0.0f);
        if (!std::isnan(c.stickX)) w.FingerUp(0);
        // Lets the release reach the stick, so that the next case starts with it centred.
        w.Frames();
    }
}

TEST(VornInputSystem, DirectionButtonsOverrideTheAxesAndBrakeHoldsJump) {
    InputWorld w(true);
    // The axis stays pushed up during the button checks. The -1 for back therefore shows that the
    // button replaces the axis value; added to it, the result would be above -1.
    w.device.SetGamepadAxis(GamepadAxis::LeftY, 0.6f);
    w.FingerDown(0, "ForwardButton");
    w.Frames();
    EXPECT_EQ(VornInput::GetAxis(Axis::MoveVertical), 1.0f);
    w.FingerDown(1, "BackButton");
    w.FingerDown(2, "RightButton");
    w.FingerDown(3, "LeftButton");
    w.Frames();
    EXPECT_EQ(VornInput::GetAxis(Axis::MoveVertical), -1.0f);   // back wins over forward
    EXPECT_EQ(VornInput::GetAxis(Axis::MoveHorizontal), -1.0f); // left wins over right
    for (int f : {0, 1, 2, 3})
        w.FingerUp(f);
    w.Frames();
    EXPECT_NEAR(VornInput::GetAxis(Axis::MoveVertical), 1.0f, 1e-6f); // 0.6 counted twice, clamped

    // The brake widget sets the held flag of jump and neither of its edges, so code waiting for
    // GetButtonDown or GetButtonUp does not react to it.
    w.FingerDown(0, "BrakeButton");
    for (int frame = 0; frame < 3; ++frame) {
        w.Frames();
        EXPECT_TRUE(VornInput::GetButton(Buttons::JumpButton)) << frame;
        EXPECT_FALSE(VornInput::GetButtonDown(Buttons::JumpButton)) << frame;
    }
    w.FingerUp(0);
    w.Frames();
    EXPECT_FALSE(VornInput::GetButton(Buttons::JumpButton));
    EXPECT_FALSE(VornInput::GetButtonUp(Buttons::JumpButton));
}

TEST(VornInputSystem, RotationFromTheMouseOrFromBothDragAreasDividedByFive) {
    for (bool mobile : {false, true}) {
        InputWorld w(mobile);
        w.ShowAllButtons();
        w.Frames();
        const Vector2 touch{700.0f, 600.0f}; // inside "Touch", clear of every button
        const Vector2 shot = w.Centre("ShotButton");
        // The drag must start on the drag area itself; a press caught by a button would leave it
        // unpressed and the sums below short.
        ASSERT_EQ(w.ui.Raycast(touch), &w.Get<Image>("Touch"));
        w.device.TouchDown(0, touch);
        w.device.TouchDown(1, shot);
        // The presses get a frame of their own, so that the next frame measures just the movement.
        w.Frames();
        w.device.TouchMove(0, touch + Vector2(10.0f, -20.0f));
        w.device.TouchMove(1, shot + Vector2(5.0f, 0.0f));
        // The mouse moves together with the fingers in both schemes, which shows that each scheme
        // ignores the other's source.
        w.device.MoveMouse(20.0f, -10.0f);
        w.Frames();
        // Both drags are summed before the division: (10 + 5) / 5 = 3 across and (-20 + 0) / 5 =
        // -4 up and down.
        if (mobile) {
            EXPECT_FLOAT_EQ(VornInput::GetAxis(Axis::RotateHorizontal), 3.0f);
            EXPECT_FLOAT_EQ(VornInput::GetAxis(Axis::RotateVertical), -4.0f);
        } else {
            EXPECT_FLOAT_EQ(VornInput::GetAxis(Axis::RotateHorizontal), Input::GetAxis("Mouse X"));
            EXPECT_FLOAT_EQ(VornInput::GetAxis(Axis::RotateVertical), Input::GetAxis("Mouse Y"));
            // Without this the two comparisons above would also pass if mouse and rotation were
            // both 0.
            EXPECT_NE(Input::GetAxis("Mouse X"), 0.0f);
        }
        w.Frames(); // no movement: the drag areas report nothing
        EXPECT_EQ(VornInput::GetAxis(Axis::RotateHorizontal), 0.0f);
    }
}

TEST(VornInputSystem, CrouchAxisRuleOverridesHeldAndReleasedCrouch) {
    InputWorld w(true);
    // The crouch widget acts through its pressed edge alone.
    w.FingerDown(0, "CrouchButton");
    // With the axis at rest, the rule clears the held and released flags at each refresh, so the
    // down edge of frame 0 is what remains of a long press.
    for (int frame = 0; frame < 4; ++frame) {
        w.Frames();
        EXPECT_EQ(VornInput::GetButtonDown(Buttons::CrouchButton), frame == 0) << frame;
        EXPECT_FALSE(VornInput::GetButton(Buttons::CrouchButton)) << frame;
        EXPECT_FALSE(VornInput::GetButtonUp(Buttons::CrouchButton)) << frame;
    }
    w.FingerUp(0);
    w.Frames();
    EXPECT_FALSE(VornInput::GetButtonUp(Buttons::CrouchButton));

    // The axis pushed down holds crouch, unless the key or widget is held as well.
    w.device.SetGamepadAxis(GamepadAxis::RightY, -1.0f);
    w.Frames(2);
    EXPECT_TRUE(VornInput::GetButton(Buttons::CrouchButton));
    EXPECT_FALSE(VornInput::GetButtonUp(Buttons::CrouchButton));
    // Key and axis together do not add up: the held flag drops although both ask for crouch. The
    // widget gives the same result below.
    w.device.Press(KeyCode::C);
    w.Frames();
    EXPECT_FALSE(VornInput::GetButton(Buttons::CrouchButton));
    w.device.Release(KeyCode::C);
    w.FingerDown(0, "CrouchButton");
    w.Frames();
    EXPECT_FALSE(VornInput::GetButton(Buttons::CrouchButton));
    w.FingerUp(0);

    // The axis pushed up releases crouch on every frame it stays there.
    w.device.SetGamepadAxis(GamepadAxis::RightY, 1.0f);
    // Here GetButtonUp follows the axis like a held flag instead of lasting one frame, so a caller
    // that acts on release acts again on each of these frames.
    for (int frame = 0; frame < 3; ++frame) {
        w.Frames();
        EXPECT_TRUE(VornInput::GetButtonUp(Buttons::CrouchButton)) << frame;
        EXPECT_FALSE(VornInput::GetButton(Buttons::CrouchButton)) << frame;
    }
}

TEST(VornInputSystem, TouchSchemeShowsButtonsToMatchTheCharacter) {
    struct Case {
        bool armed, punches, pickup, driving, vehicle;
        bool start;                                 ///< activity of every button before the frame
        bool pick, reload, aim, shot, enterVehicle; ///< activity after it
    };
    // Opposite start values tell "left as it was" from "set". The last two rows are both armed
    // with punches, yet the shoot button ends as it began, shown and then hidden, so with punches
    // enabled the component leaves it alone. The vehicle button does the same while driving,
    // whatever ToEnterVehicle says.
    const Case cases[] = {
        // unarmed with punches: reload and aim hidden, the shoot button keeps its visibility
        {false, true, false, false, false, true, false, false, false, true, false},
        {false, true, false, false, false, false, false, false, false, false, false},
        // unarmed without punches: the shoot button follows IsArmed
        {false, false, false, false, false, true, false, false, false, false, false},
        // armed, a firearm and a vehicle offered
        {true, false, true, false, true, false, true, true, true, true, true},
        // while driving the vehicle button keeps its visibility
        {true, true, false, true, false, true, false, true, true, true, true},
        {true, true, false, true, true, false, false, true, true, false, false},
    };
    const char* const names[] = {"WeaponButton", "ReloadButton", "AimingButton", "ShotButton",
                                 "VehicleButton"};
    for (bool mobile : {true, false}) {
        InputWorld w(mobile);
        GameObject* buttons[5];
        for (int i = 0; i < 5; ++i)
            buttons[i] = &w.Get(names[i]);
        // Taken by reference because the failure message computes the case number as &c - cases; a
        // copy would lie outside the array.
        for (const Case& c : cases) {
            ThirdPersonController& p = w.player();
            p.IsArmed = c.armed;
            p.EnabledPunchAttacks = c.punches;
            p.ToPickupWeapon = c.pickup;
            p.IsDriving = c.driving;
            p.ToEnterVehicle = c.vehicle;
            for (GameObject* button : buttons)
                button->SetActive(c.start);
            w.Frames();
            const bool expected[] = {c.pick, c.reload, c.aim, c.shot, c.enterVehicle};
            // The desktop scheme must not touch visibility, so there the start value is the
            // expected one.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(buttons[i]->activeSelf(), mobile ? expected[i] : c.start)
                    << names[i] << (mobile ? " touch" : " desktop") << " case " << (&c - cases);
        }
    }
}

TEST(VornInput, FollowsALevelReloadAndAnswersOutOfRangeMembersWithFalseAndZero) {
    InputWorld w;
    w.device.SetGamepadAxis(GamepadAxis::LeftX, 0.25f);
    w.Frames();
    EXPECT_FLOAT_EQ(VornInput::GetAxis(Axis::MoveHorizontal), 0.5f);
    VornInputSystem* first = &w.input();
    EXPECT_EQ(VornInput::InputButtons.get(), first);

    // The load replaces the component that InputButtons refers to. The next query has to find the
    // new one instead of answering from the old.
    w.Load(false);
    VornInputSystem* second = &w.input();
    ASSERT_NE(second, first);
    w.device.Press(KeyCode::Space);
    w.Frames();
    EXPECT_TRUE(VornInput::GetButtonDown(Buttons::JumpButton));
    EXPECT_EQ(VornInput::InputButtons.get(), second);

    // The held values of every query path are live, so out-of-range members must not read them.
    w.Frames();
    ASSERT_TRUE(VornInput::GetButton(Buttons::JumpButton));
    ASSERT_NE(VornInput::GetAxis(Axis::MoveHorizontal), 0.0f);
    // 11 is the first value past the end of kButtonNames; the others lie below the range and far
    // above it.
    for (int value : {11, -1, 1000}) {
        const auto b = static_cast<Buttons>(value);
        EXPECT_FALSE(VornInput::GetButton(b)) << value;
        EXPECT_FALSE(VornInput::GetButtonDown(b)) << value;
        EXPECT_FALSE(VornInput::GetButtonUp(b)) << value;
    }
    EXPECT_EQ(VornInput::GetAxis(static_cast<Axis>(4)), 0.0f);
    EXPECT_EQ(VornInput::GetAxis(static_cast<Axis>(-1)), 0.0f);

    // Without an input component in the scene a query is a missing reference.
    w.world().Clear();
    EXPECT_THROW(VornInput::GetButton(Buttons::JumpButton), MissingReferenceError);
    EXPECT_THROW(VornInput::GetAxis(Axis::MoveVertical), MissingReferenceError);
    // The range check comes before the component lookup: an invalid member still answers false
    // where a valid one throws.
    EXPECT_FALSE(VornInput::GetButtonUp(static_cast<Buttons>(11)));
}

// The scene has a RollButton but no JumpButton. The empty RollButton reference at the end
// therefore shows that the lookups stopped at the missing widget, not that this one could not be
// found.
TEST(VornInputSystem, AMissingWidgetEndsTheLookupsWithOneNamedError) {
    ScriptedInputDevice device;
    Engine engine{EngineSettings{true, true}};
    engine.input().SetDevice(&device);
    LogCapture log;
    const auto error = engine.levels().LoadLevelText(R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}]},
        {"name": "Touch", "parent": "Canvas", "components": [{"type": "Touchfield"}]},
        {"name": "ShotButton", "parent": "Canvas", "components": [{"type": "ButtonVirtual"}, {"type": "Touchfield"}]},
        {"name": "AimingButton", "parent": "Canvas", "components": [{"type": "ButtonVirtual"}]},
        {"name": "RollButton", "parent": "Canvas", "components": [{"type": "ButtonVirtual"}]},
        {"name": "Game", "components": [{"type": "QuietGameManager"}]},
        {"name": "Input", "components": [{"type": "VornInputSystem"}]}]})",
                                                     "missing.json", "Missing");
    // A failed lookup does not fail the load; it shows up in the log and in the references left
    // empty.
    ASSERT_FALSE(error) << error->ToString();
    const VornInputSystem& input = *engine.world().Find("Input")->GetComponent<VornInputSystem>();
    EXPECT_TRUE(input.AimingButton);
    EXPECT_FALSE(input.JumpButton);
    EXPECT_FALSE(input.RollButton); // after the missing one: not looked up
    EXPECT_EQ(log.Count("no scene object named 'JumpButton'", LogLevel::Error), 1);
}

} // namespace
} // namespace vorn::test
