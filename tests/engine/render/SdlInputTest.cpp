// SDL input backend: synthetic SDL events in, raw device state out (no SDL initialisation needed).

#include "engine/render/SdlInput.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace vorn {
namespace {

// A nonzero `repeat` marks the extra key-down events SDL sends while a key stays pressed.
SDL_Event Key(Uint32 type, SDL_Scancode sc, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.repeat = repeat;
    return e;
}
// Positions are in window coordinates, with y counted down from the top. `which` names the mouse;
// SDL_TOUCH_MOUSEID there marks an event SDL made up from a touch.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
SDL_Event Motion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.which = which;
    return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, with y growing downwards.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Couples the device with one state that lives across polls, the way a frame loop would. Poll
// returns a reference to that single state, so s1, s2 and the like in the tests are all the same
// object: each must be checked before the next Poll overwrites it.
struct Device {
    SdlInputDevice device;
    RawInputState state;
    // Window and render size are equal, so positions and deltas keep their scale unless a test
    // sets another viewport.
    Device() { device.SetViewport({800, 600}, {800, 600}); }
    void Feed(const SDL_Event& e) { device.HandleEvent(e); }
    const RawInputState& Poll() {
        // Clearing comes first, because the state still holds last frame's presses, deltas and
        // wheel. Held keys have to survive it, as they last until a release arrives.
        state.ClearFrameEvents();
        device.Poll(state);
        return state;
    }
};

TEST(SdlInput, KeysTranslateByPosition) {
    struct Case {
        SDL_Scancode scancode;
        std::optional<KeyCode> key;
    };
    // The picks sit at the ends of runs. SDL orders the digits 1 to 9 and then 0, on the keypad
    // too, so zero needs its own handling and a plain offset from the first digit would get it
    // wrong. Print Screen stands for keys the engine has no code for.
    const Case cases[] = {
        {SDL_SCANCODE_A, KeyCode::A},
        {SDL_SCANCODE_Z, KeyCode::Z},
        {SDL_SCANCODE_1, KeyCode::Alpha1},
        {SDL_SCANCODE_9, KeyCode::Alpha9},
        {SDL_SCANCODE_0, KeyCode::Alpha0},
        {SDL_SCANCODE_F1, KeyCode::F1},
        {SDL_SCANCODE_F2, KeyCode::F2},
        {SDL_SCANCODE_F12, KeyCode::F12},
        {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_TAB, KeyCode::Tab},
        {SDL_SCANCODE_SPACE, KeyCode::Space},
        {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
        {SDL_SCANCODE_RCTRL, KeyCode::RightControl},
        {SDL_SCANCODE_UP, KeyCode::UpArrow},
        {SDL_SCANCODE_KP_0, KeyCode::Keypad0},
        {SDL_SCANCODE_KP_7, KeyCode::Keypad7},
        {SDL_SCANCODE_KP_ENTER, KeyCode::KeypadEnter},
        {SDL_SCANCODE_GRAVE, KeyCode::BackQuote},
        {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote},
        {SDL_SCANCODE_PRINTSCREEN, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlInputDevice::KeyForScancode(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);

    EXPECT_EQ(SdlInputDevice::KeyForMouseButton(SDL_BUTTON_LEFT), KeyCode::Mouse0);
    // SDL numbers the middle button 2 and the right one 3, while here the right button is Mouse1
    // and the middle one Mouse2, so subtracting one from SDL's number is not enough.
    EXPECT_EQ(SdlInputDevice::KeyForMouseButton(SDL_BUTTON_RIGHT), KeyCode::Mouse1);
    EXPECT_EQ(SdlInputDevice::KeyForMouseButton(SDL_BUTTON_MIDDLE), KeyCode::Mouse2);
    EXPECT_EQ(SdlInputDevice::KeyForMouseButton(SDL_BUTTON_X2), KeyCode::Mouse4);
    EXPECT_EQ(SdlInputDevice::KeyForControllerButton(SDL_CONTROLLER_BUTTON_A), KeyCode::GamepadSouth);
    EXPECT_EQ(SdlInputDevice::KeyForControllerButton(SDL_CONTROLLER_BUTTON_Y), KeyCode::GamepadNorth);
    EXPECT_EQ(SdlInputDevice::KeyForControllerButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
              KeyCode::GamepadDPadLeft);
}

// Pressed and released flags last for one poll, while held lasts from press to release. W goes
// down once at the start and gets no key-up in the whole test, so it is still held when the focus
// is lost.
TEST(SdlInput, PressesAndReleasesAreEdgesOfOneFrameRepeatsAreNot) {
    Device d;
    d.Feed(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
    d.Feed(Key(SDL_KEYDOWN, SDL_SCANCODE_W, 1)); // auto-repeat
    const RawInputState& s1 = d.Poll();
    EXPECT_TRUE(s1.Held(KeyCode::W));
    EXPECT_TRUE(s1.keysPressed.test(RawInputState::Index(KeyCode::W)));

    d.Feed(Key(SDL_KEYDOWN, SDL_SCANCODE_W, 1));
    const RawInputState& s2 = d.Poll();
    EXPECT_TRUE(s2.Held(KeyCode::W));
    EXPECT_FALSE(s2.keysPressed.any()) << "a repeat is no new press";

    // A tap shorter than a frame: pressed and released in one poll, not held.
    d.Feed(Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    d.Feed(Key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    const RawInputState& s3 = d.Poll();
    EXPECT_FALSE(s3.Held(KeyCode::Space));
    EXPECT_TRUE(s3.keysPressed.test(RawInputState::Index(KeyCode::Space)));
    EXPECT_TRUE(s3.keysReleased.test(RawInputState::Index(KeyCode::Space)));

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    d.Feed(focus);
    const RawInputState& s4 = d.Poll();
    EXPECT_FALSE(s4.Held(KeyCode::W)) << "leaving the window lets go of held keys";
    // The lost focus must produce a release as well, so code waiting for the key to come up is not
    // left hanging.
    EXPECT_TRUE(s4.keysReleased.test(RawInputState::Index(KeyCode::W)));
}

TEST(SdlInput, MouseIsInScreenPixelsFromTheBottomLeft) {
    Device d;
    d.device.SetViewport({800, 600}, {400, 300}); // rendering at half the window size
    d.Feed(Motion(100, 0, 10, -20));
    // The raw deltas add up to (16, -16). Halved for the render size and flipped so that up is
    // positive, they give (8, 8).
    d.Feed(Motion(200, 599, 6, 4));
    d.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 200, 599));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    d.Feed(wheel);
    wheel.wheel.preciseY = 2.0f;
    // A flipped wheel reports the opposite sign, so the 2 counts as -2 and the sum with the first
    // event is -1.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    d.Feed(wheel);
    const RawInputState& s = d.Poll();
    EXPECT_EQ(s.mousePosition, glm::vec2(100, 0)) << "the bottom row of the window is y = 0";
    EXPECT_EQ(s.mouseDelta, glm::vec2(8, 8)) << "deltas add up, scaled, +y up";
    EXPECT_TRUE(s.Held(KeyCode::Mouse1));
    EXPECT_EQ(s.wheelDelta, glm::vec2(0, -1));

    const RawInputState& next = d.Poll();
    EXPECT_EQ(next.mouseDelta, glm::vec2(0)) << "per-frame motion is not carried over";
    EXPECT_TRUE(next.Held(KeyCode::Mouse1));

    // While the cursor is locked it points at the screen centre and motion still arrives.
    Cursor::SetLockState(CursorLockMode::Locked);
    // The position (700, 50) must be ignored while locked; only the motion counts, 30 halved to
    // 15.
    d.Feed(Motion(700, 50, 30, 0));
    const RawInputState& locked = d.Poll();
    // The lock is global state, so it is put back before any check. It has to stay on until Poll
    // has run, as the position is read from that poll.
    Cursor::SetLockState(CursorLockMode::None);
    EXPECT_EQ(locked.mousePosition, glm::vec2(200, 150)) << "the centre of the 400 x 300 render";
    EXPECT_EQ(locked.mouseDelta, glm::vec2(15, 0));

    // Mouse events made up from touches are not the mouse.
    d.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID));
    d.Feed(Motion(10, 10, 50, 50, SDL_TOUCH_MOUSEID));
    const RawInputState& touchMouse = d.Poll();
    EXPECT_FALSE(touchMouse.Held(KeyCode::Mouse0));
    EXPECT_EQ(touchMouse.mouseDelta, glm::vec2(0));
}

TEST(SdlInput, FingersGetSmallStableIdsAndScreenPositions) {
    Device d;
    // The large SDL id becomes 0 and the next finger becomes 1. The position is 0.25 * 800 = 200
    // and (1 - 0.75) * 600 = 150.
    d.Feed(Finger(SDL_FINGERDOWN, 912345678901LL, 0.25f, 0.75f));
    d.Feed(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    const RawInputState& s = d.Poll();
    ASSERT_EQ(s.touchCount, 2);
    EXPECT_EQ(s.touches[0].fingerId, 0);
    EXPECT_EQ(s.touches[0].position, glm::vec2(200, 150));
    EXPECT_EQ(s.touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(s.touches[1].fingerId, 1);

    d.Feed(Finger(SDL_FINGERUP, 912345678901LL, 0.25f, 0.75f));
    d.Feed(Finger(SDL_FINGERMOTION, 77, 0.5f, 0.25f));
    const RawInputState& s2 = d.Poll();
    // A lifted finger stays in the list for one more poll, so that its Ended phase can be seen.
    ASSERT_EQ(s2.touchCount, 2);
    EXPECT_EQ(s2.touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(s2.touches[1].fingerId, 1);
    EXPECT_EQ(s2.touches[1].phase, TouchPhase::Moved);
    // y went from 0.5 to 0.25 of the window, which is upwards, so the delta is +0.25 * 600 = 150.
    EXPECT_EQ(s2.touches[1].deltaPosition, glm::vec2(0, 150));

    // Id 0 is free again once its lift was reported; finger 1 keeps its id.
    d.Feed(Finger(SDL_FINGERDOWN, 5, 0.0f, 1.0f));
    const RawInputState& s3 = d.Poll();
    ASSERT_EQ(s3.touchCount, 2);
    // The place in the list is not the finger id: finger 1 has moved to the front and the new
    // finger with id 0 follows it. Code that tracks a finger has to compare fingerId.
    EXPECT_EQ(s3.touches[0].fingerId, 1);
    EXPECT_EQ(s3.touches[1].fingerId, 0);
    EXPECT_EQ(s3.touches[1].position, glm::vec2(0, 0));
}

TEST(SdlInput, GamepadButtonsAndSticksUpIsPositive) {
    Device d;
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    d.Feed(b);
    SDL_Event a{};
    a.type = SDL_CONTROLLERAXISMOTION;
    a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL reports up as negative, so the sign is flipped. The negative side reaches one step
    // further than the positive one, and the result must still be 1 and not slightly more.
    a.caxis.value = -32768; // pushed away from the player
    d.Feed(a);
    a.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
    a.caxis.value = 16384;
    d.Feed(a);
    a.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    a.caxis.value = 32767;
    d.Feed(a);
    const RawInputState& s = d.Poll();
    EXPECT_TRUE(s.Held(KeyCode::GamepadSouth));
    EXPECT_FLOAT_EQ(s.Axis(GamepadAxis::LeftY), 1.0f);
    // 16384 / 32767 is 0.500015, hence the tolerance.
    EXPECT_NEAR(s.Axis(GamepadAxis::RightX), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(s.Axis(GamepadAxis::RightTrigger), 1.0f);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    d.Feed(quit);
    EXPECT_TRUE(d.Poll().quitRequested);
    // The quit request is an event of one frame: the clearing before the second poll removes it.
    EXPECT_FALSE(d.Poll().quitRequested);
}

TEST(SdlInput, FeedsTheInputSystemsVirtualButtons) {
    InputSystem input;
    VirtualInputEntry fire;
    fire.name = "Fire1";
    fire.positive = KeyCode::Mouse0;
    fire.altPositive = KeyCode::LeftControl;
    input.SetEntries({fire});
    SdlInputDevice device;
    input.SetDevice(&device);
    // Events are fed before BeginFrame, which is where the input system reads the device and turns
    // raw keys into named buttons.
    device.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5));
    input.BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    device.HandleEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5));
    input.BeginFrame(1.0f / 60.0f);
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    // `device` is declared after `input` and so is destroyed first. Detaching it keeps the input
    // system from holding a pointer to a dead object.
    input.SetDevice(nullptr);
}

} // namespace
} // namespace vorn
