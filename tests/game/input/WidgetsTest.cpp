// The on-screen widgets: button edges cleared at the end of the frame, the stick's mapping and knob,
// the drag area following a finger or the mouse, and the HUD animation in unscaled time.

#include <cmath>
#include <functional>

#include "InputFixture.h"
#include "game/input/MobileHUDAnimation.h"

namespace vorn::test {
namespace {

// Checks the widgets of the touch controls directly and through the input component that reads
// them. Pointers arrive in two ways: sent straight to the UI module, which changes the widget at
// once, or through the scripted device, where they take effect at the next tick. The refresh reads
// a button's edges before the end of the frame clears them, so a widget's flags are checked before
// a tick and the VornInput answer after it. The first test secures what the others rely on: a
// press at a widget's centre lands on that widget.
TEST(TouchControls, EveryNamedWidgetTakesPressesAtItsCentre) {
    InputWorld w;
    const char* const names[] = {
        "Joystick",       "ShotButton",           "AimingButton",     "JumpButton",   "RunButton",
        "RightRunButton", "RollButton",           "CrouchButton",     "ReloadButton", "WeaponButton",
        "VehicleButton",  "PreviousWeaponButton", "NextWeaponButton", "RightButton",  "LeftButton",
        "ForwardButton",  "BackButton",           "BrakeButton"};
    for (const char* name : names)
        EXPECT_EQ(w.ui.Raycast(w.Centre(name)), &w.Get<Image>(name)) << name;
    // A point clear of the buttons falls through to the drag area. Other tests start their drags
    // at this same point.
    EXPECT_EQ(w.ui.Raycast({700.0f, 600.0f}), &w.Get<Image>("Touch"));
}

TEST(ButtonVirtual, EdgesLastUntilTheEndOfTheirFrame) {
    InputWorld w;
    ButtonVirtual& jump = w.Get<ButtonVirtual>("JumpButton");
    const Vector2 at = w.Centre("JumpButton");

    w.ui.SendPointerDown(5, at);
    EXPECT_TRUE(jump.IsPressed && jump.IsPressedVisual && jump.IsPressedDown);
    w.Frames();
    // The query answers from what the refresh stored, so it stays true after the widget's own flag
    // is cleared.
    EXPECT_TRUE(VornInput::GetButtonDown(Buttons::JumpButton)); // the refresh of that frame saw it
    EXPECT_FALSE(jump.IsPressedDown);                           // cleared at its end
    w.Frames(5);
    EXPECT_TRUE(jump.IsPressed);
    EXPECT_FALSE(VornInput::GetButtonDown(Buttons::JumpButton));
    EXPECT_TRUE(VornInput::GetButton(Buttons::JumpButton));

    w.ui.SendPointerUp(5, at);
    EXPECT_TRUE(jump.IsPressedUp);
    EXPECT_FALSE(jump.IsPressed || jump.IsPressedVisual);
    w.Frames();
    EXPECT_TRUE(VornInput::GetButtonUp(Buttons::JumpButton));
    EXPECT_FALSE(jump.IsPressedUp);
    w.Frames();
    EXPECT_FALSE(VornInput::GetButtonUp(Buttons::JumpButton));

    // A tap whose press and release both land before the refresh: the release clears the press edge.
    w.ui.SendPointerDown(5, at);
    w.ui.SendPointerUp(5, at);
    w.Frames();
    // A tap this short reaches callers as a release without a press, so code that waits for
    // GetButtonDown misses it.
    EXPECT_FALSE(VornInput::GetButtonDown(Buttons::JumpButton));
    EXPECT_TRUE(VornInput::GetButtonUp(Buttons::JumpButton));
    EXPECT_FALSE(jump.IsPressedDown || jump.IsPressedUp || jump.IsPressed);
}

TEST(JoystickVirtual, MapsThePointerOverItsBackgroundAndCentresOnRelease) {
    InputWorld w;
    w.Get<MobileHUDAnimation>("Touch Controls").set_enabled(false); // keep the stick's scale at 1
    auto& background = w.Get<RectTransform>("Joystick");
    // Set before the rectangle is read below, since the pointer positions come from it. A side of
    // 200 keeps the numbers simple: the centre maps to 2 * (-100 / 200) + 1 = 0.
    background.sizeDelta = {200.0f, 200.0f};
    JoystickVirtual& stick = w.Get<JoystickVirtual>("Joystick");
    RectTransform& knob = w.Get<RectTransform>("Knob");
    const Rect r = background.screenRect();
    w.device.SetGamepadAxis(GamepadAxis::LeftX, 0.5f);

    // Local (-100, 100), the centre: no deflection, so the keyboard axis shows through.
    w.ui.SendPointerDown(0, r.center());
    EXPECT_TRUE(stick.IsPressed);
    EXPECT_EQ(stick.InputVector(), Vector3(0.0f));
    w.Frames();
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.5f);

    // Local (0, 200), the upper-right corner: (1, 0, 1) normalised; the knob travels 0.45 of the size.
    w.ui.SendPointerMove(0, {r.xMax(), r.yMax()});
    // The corner (1, 1) has length 1.414, so each part becomes 1 / 1.414 = 0.70711. The knob then
    // moves 0.70711 * 200 * 0.45 = 63.64.
    EXPECT_NEAR(stick.InputVector().x, 0.70711f, 1e-4f);
    EXPECT_EQ(stick.InputVector().y, 0.0f);
    EXPECT_NEAR(stick.InputVector().z, 0.70711f, 1e-4f);
    EXPECT_NEAR(knob.anchoredPosition.x, 63.64f, 0.01f);
    EXPECT_NEAR(knob.anchoredPosition.y, 63.64f, 0.01f);
    // Once deflected, the stick answers with its own value; the 0.5 of the keyboard axis is
    // neither used nor added.
    EXPECT_NEAR(stick.Horizontal(), 0.70711f, 1e-4f);

    // Far outside to the left: length 1 in the drag's direction.
    w.ui.SendPointerMove(0, {r.xMin() - 1000.0f, r.center().y});
    // The raw value is 2 * (-1200 / 200) + 1 = -11, which normalising cuts to -1.
    EXPECT_NEAR(stick.InputVector().x, -1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(stick.InputVector().z), 0.0f, 1e-5f);

    w.ui.SendPointerUp(0, {r.xMin() - 1000.0f, r.center().y});
    EXPECT_FALSE(stick.IsPressed);
    EXPECT_EQ(stick.InputVector(), Vector3(0.0f));
    EXPECT_EQ(knob.anchoredPosition, Vector2(0.0f));
    w.Frames();
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.5f);
    EXPECT_FLOAT_EQ(stick.Vertical(), Input::GetAxis("Vertical"));
}

TEST(Touchfield, FollowsTheMouseWhenPressedWithIt) {
    InputWorld w;
    Touchfield& touch = w.Get<Touchfield>("Touch");
    const Vector2 start{700.0f, 600.0f};
    w.device.SetMousePosition(start);
    w.device.Press(KeyCode::Mouse0);
    w.Frames();
    ASSERT_TRUE(touch.Pressed);
    // A press by the mouse carries the pointer id -1, which tells it from fingers, numbered from 0
    // here.
    EXPECT_EQ(touch.PointerId, -1);
    EXPECT_EQ(touch.TouchDistance, Vector2(0.0f)); // the first frame measures from the press
    w.device.SetMousePosition(start + Vector2(7.0f, -3.0f));
    w.Frames();
    EXPECT_EQ(touch.TouchDistance, Vector2(7.0f, -3.0f));
    // The distance covers one frame, not the whole drag, so a resting pointer brings it back to 0.
    w.Frames();
    EXPECT_EQ(touch.TouchDistance, Vector2(0.0f));
    // Move and release land in the same frame. The release wins, and the last step of (13, 3) is
    // not reported.
    w.device.SetMousePosition(start + Vector2(20.0f, 0.0f));
    w.device.Release(KeyCode::Mouse0);
    w.Frames();
    EXPECT_FALSE(touch.Pressed);
    EXPECT_EQ(touch.TouchDistance, Vector2(0.0f));
}

TEST(Touchfield, FollowsItsOwnFingerWhenAnEarlierOneLifts) {
    InputWorld w(true);
    Touchfield& touch = w.Get<Touchfield>("Touch");
    // This puts the drag area's finger second in the touch list. When the first one lifts, the
    // list shrinks, so the widget must find its finger by id and not by position.
    w.FingerDown(0, "Joystick"); // the first in the touch list
    w.Frames();
    const Vector2 start = w.Centre("Touch");
    w.device.TouchDown(1, start);
    w.Frames();
    ASSERT_TRUE(touch.Pressed);
    ASSERT_EQ(touch.PointerId, 1);
    // Positions are offsets from the start, distances from the frame before: after (5, 0), moving
    // to (8, 2) gives (3, 2). The steps build on each other and must run in this order.
    const struct {
        const char* step;
        std::function<void()> act;
        Vector2 distance;
    } steps[] = {
        {"drag", [&] { w.device.TouchMove(1, start + Vector2(5.0f, 0.0f)); }, {5.0f, 0.0f}},
        {"the earlier finger lifts", [&] { w.FingerUp(0); }, {0.0f, 0.0f}},
        {"drag on", [&] { w.device.TouchMove(1, start + Vector2(8.0f, 2.0f)); }, {3.0f, 2.0f}},
        {"the mouse moves meanwhile",
         [&] {
             w.device.SetMousePosition({10.0f, 10.0f});
         },
         {0.0f, 0.0f}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        w.Frames();
        EXPECT_EQ(touch.TouchDistance, s.distance);
    }
}

TEST(TouchControls, HidingWidgetsWhileHeldReleasesThem) {
    InputWorld w(true);
    w.ShowAllButtons();
    w.Get<MobileHUDAnimation>("Touch Controls").set_enabled(false);
    w.Frames();
    const Vector2 shot = w.Centre("ShotButton");
    const Rect stick = w.Get<RectTransform>("Joystick").screenRect();
    w.device.TouchDown(0, shot);
    w.device.TouchDown(1, {stick.xMax() - 1.0f, stick.center().y}); // nearly full right
    w.Frames();
    w.device.TouchMove(0, shot + Vector2(10.0f, 0.0f));
    w.Frames();
    ASSERT_TRUE(VornInput::GetButton(Buttons::ShotButton));
    // The drag of 10 pixels divided by 5.
    ASSERT_FLOAT_EQ(VornInput::GetAxis(Axis::RotateHorizontal), 2.0f);
    ASSERT_NEAR(VornInput::GetAxis(Axis::MoveHorizontal), 1.0f, 0.01f);

    // Entering a vehicle swaps the on-foot panel away mid-press; the stick goes with the whole root.
    GameObject& onFoot = w.Get("Buttons");
    GameObject& root = w.Get("Touch Controls");
    // Both fingers are still down at this point, so no pointer-up arrives. The widgets have to
    // drop their pressed state because they are switched off.
    onFoot.SetActive(false);
    root.SetActive(false);
    w.Frames();
    EXPECT_FALSE(VornInput::GetButton(Buttons::ShotButton));
    EXPECT_EQ(VornInput::GetAxis(Axis::RotateHorizontal), 0.0f);
    EXPECT_EQ(VornInput::GetAxis(Axis::MoveHorizontal), 0.0f);
    // The fingers lift while the widgets are hidden, so these releases must not turn up as an edge
    // once the controls are shown again.
    w.FingerUp(0);
    w.FingerUp(1);
    w.Frames();
    root.SetActive(true);
    onFoot.SetActive(true);
    w.Frames(3);
    EXPECT_FALSE(VornInput::GetButton(Buttons::ShotButton) || VornInput::GetButtonDown(Buttons::ShotButton) ||
                 VornInput::GetButtonUp(Buttons::ShotButton));
    EXPECT_EQ(VornInput::GetAxis(Axis::RotateHorizontal), 0.0f);
}

TEST(MobileHUDAnimation, EasesInUnscaledTime) {
    InputWorld w;
    auto& hud = w.Get<MobileHUDAnimation>("Touch Controls");
    Image& jump = w.Get<Image>("JumpButton");
    Image& roll = w.Get<Image>("RollButton");
    Image& stick = w.Get<Image>("Joystick");
    w.Frames(); // start-up finds the buttons of the subtree and their images
    ASSERT_EQ(hud.ImageButtons.size(), hud.MobileButtons.size());
    // The 17 names of the first test's list without the stick.
    ASSERT_GE(hud.MobileButtons.size(), 17u);

    // Jump starts with the look of a pressed button and roll with that of a released one, so both
    // have somewhere to move in a single frame.
    jump.color = Color{1, 1, 1, 1};
    jump.transform().SetLocalScale(Vector3(1.15f));
    roll.color = Color{1, 1, 1, 0.5f};
    stick.color = Color{1, 1, 1, 0.5f};
    w.ui.SendPointerDown(1, w.Centre("RollButton"));
    w.ui.SendPointerDown(2, stick.screenRect().center());
    // If the easing used scaled time, t would be 0.01 and the alpha of jump 0.995 instead of 0.95.
    w.engine.time().timeScale = 0.1f;
    w.Frames(1, 1.0f / 30.0f); // t = 3 * (1/30) = 0.1 whatever the time scale

    // Each value moves a tenth of the way to its target: 1 + (0.5 - 1) * 0.1 = 0.95 for the alpha,
    // 1.15 + (1 - 1.15) * 0.1 = 1.135 for the scale. A second frame would start from these
    // results, so one tick is run.
    EXPECT_NEAR(jump.color.a, 0.95f, 1e-5f);                     // released: toward 0.5
    EXPECT_NEAR(jump.transform().localScale().x, 1.135f, 1e-5f); // toward 1
    EXPECT_NEAR(roll.color.a, 0.55f, 1e-5f);                     // pressed: toward 1
    EXPECT_NEAR(roll.transform().localScale().y, 1.015f, 1e-5f); // toward 1.15
    EXPECT_NEAR(stick.color.a, 0.55f, 1e-5f);
    EXPECT_NEAR(stick.transform().localScale().z, 1.015f, 1e-5f);
}

} // namespace
} // namespace vorn::test
