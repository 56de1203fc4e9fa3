// SDL events to raw input state.

#include "engine/render/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace vorn {

namespace {
// Left Alt held: a locked cursor is shown and moves the pointer (set by ApplyCursor).
bool gCursorFreed = false;
} // namespace

namespace {

// One row of the table for keys whose SDL codes are mapped one by one; letters, digits and
// function keys are mapped by arithmetic in KeyForScancode instead.
struct ScanKey {
    SDL_Scancode scancode;
    KeyCode key;
};

// Searched front to back, and only after the range checks in KeyForScancode have failed, so a row
// whose scancode lies inside one of those ranges would never be reached.
constexpr ScanKey kScanKeys[] = {
    {SDL_SCANCODE_SPACE, KeyCode::Space},
    {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
    {SDL_SCANCODE_TAB, KeyCode::Tab},
    {SDL_SCANCODE_RETURN, KeyCode::Return},
    {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
    {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},
    {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
    {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
    {SDL_SCANCODE_LCTRL, KeyCode::LeftControl},
    {SDL_SCANCODE_RCTRL, KeyCode::RightControl},
    {SDL_SCANCODE_LALT, KeyCode::LeftAlt},
    {SDL_SCANCODE_RALT, KeyCode::RightAlt},
    {SDL_SCANCODE_UP, KeyCode::UpArrow},
    {SDL_SCANCODE_DOWN, KeyCode::DownArrow},
    {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
    {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
    {SDL_SCANCODE_INSERT, KeyCode::Insert},
    {SDL_SCANCODE_DELETE, KeyCode::Delete},
    {SDL_SCANCODE_HOME, KeyCode::Home},
    {SDL_SCANCODE_END, KeyCode::End},
    {SDL_SCANCODE_PAGEUP, KeyCode::PageUp},
    {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
    {SDL_SCANCODE_MINUS, KeyCode::Minus},
    {SDL_SCANCODE_EQUALS, KeyCode::Equals},
    {SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, KeyCode::RightBracket},
    {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash},
    {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote},
    {SDL_SCANCODE_GRAVE, KeyCode::BackQuote},
    {SDL_SCANCODE_COMMA, KeyCode::Comma},
    {SDL_SCANCODE_PERIOD, KeyCode::Period},
    {SDL_SCANCODE_SLASH, KeyCode::Slash},
    {SDL_SCANCODE_KP_PLUS, KeyCode::KeypadPlus},
    {SDL_SCANCODE_KP_MINUS, KeyCode::KeypadMinus},
    {SDL_SCANCODE_KP_MULTIPLY, KeyCode::KeypadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, KeyCode::KeypadDivide},
    {SDL_SCANCODE_KP_PERIOD, KeyCode::KeypadPeriod},
    {SDL_SCANCODE_KP_ENTER, KeyCode::KeypadEnter},
};

// Steps n places along KeyCode from `first`. This holds only while each run used with it (A to Z,
// Alpha1 to Alpha9, F1 to F12, Keypad1 to Keypad9) stays consecutive and in SDL's order: n = 2
// from A has to land on C.
KeyCode Offset(KeyCode first, int n) {
    return static_cast<KeyCode>(static_cast<int>(first) + n);
}

// Sint16 reaches one step further down than up: 32767 gives 1.0, but -32768 gives about -1.00003,
// which the max brings back to -1.
float StickValue(Sint16 v) {
    return std::max(static_cast<float>(v) / 32767.0f, -1.0f);
}

} // namespace

std::optional<KeyCode> SdlInputDevice::KeyForScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Offset(KeyCode::A, sc - SDL_SCANCODE_A);
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Offset(KeyCode::Alpha1, sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return KeyCode::Alpha0;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Offset(KeyCode::F1, sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return Offset(KeyCode::Keypad1, sc - SDL_SCANCODE_KP_1);
    // The keypad codes also run 1 to 9 and then 0, so subtracting from KP_1 cannot cover the zero.
    if (sc == SDL_SCANCODE_KP_0) return KeyCode::Keypad0;
    for (const ScanKey& k : kScanKeys)
        if (k.scancode == sc) return k.key;
    return std::nullopt;
}

// Not a plain offset: SDL numbers the middle button before the right one, while here right is
// Mouse1 and middle is Mouse2.
std::optional<KeyCode> SdlInputDevice::KeyForMouseButton(int b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT:
        return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE:
        return KeyCode::Mouse2;
    case SDL_BUTTON_X1:
        return KeyCode::Mouse3;
    case SDL_BUTTON_X2:
        return KeyCode::Mouse4;
    default:
        return std::nullopt;
    }
}

// Also run over every button index when the last controller is unplugged, so a button mapped here
// is released there without further work.
std::optional<KeyCode> SdlInputDevice::KeyForControllerButton(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return KeyCode::GamepadSouth;
    case SDL_CONTROLLER_BUTTON_B:
        return KeyCode::GamepadEast;
    case SDL_CONTROLLER_BUTTON_X:
        return KeyCode::GamepadWest;
    case SDL_CONTROLLER_BUTTON_Y:
        return KeyCode::GamepadNorth;
    case SDL_CONTROLLER_BUTTON_BACK:
        return KeyCode::GamepadBack;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return KeyCode::GamepadGuide;
    case SDL_CONTROLLER_BUTTON_START:
        return KeyCode::GamepadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return KeyCode::GamepadLeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return KeyCode::GamepadRightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return KeyCode::GamepadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return KeyCode::GamepadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return KeyCode::GamepadDPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return KeyCode::GamepadDPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return KeyCode::GamepadDPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return KeyCode::GamepadDPadRight;
    default:
        return std::nullopt;
    }
}

SdlInputDevice::SdlInputDevice() = default;

SdlInputDevice::~SdlInputDevice() {
    // The device owns the handles it opened on SDL_CONTROLLERDEVICEADDED; those still connected at
    // the end are closed here.
    for (SDL_GameController* c : controllers_)
        SDL_GameControllerClose(c);
}

void SdlInputDevice::SetViewport(glm::ivec2 windowSize, glm::ivec2 screenSize) {
    // Sizes are raised to at least 1 because ToScreen and the mouse motion code divide by
    // windowSize_; a 0 x 0 window counts as 1 x 1.
    windowSize_ = glm::vec2(glm::max(windowSize, glm::ivec2(1)));
    screenSize_ = glm::vec2(glm::max(screenSize, glm::ivec2(1)));
}

// Flips y and scales to Screen pixels. With a 1280 x 720 window on a 1920 x 1080 Screen the scale
// is 1.5: window row 719, the lowest, gives y = 0, and row 0 gives 719 * 1.5 = 1078.5.
glm::vec2 SdlInputDevice::ToScreen(float x, float y) const {
    const glm::vec2 s = screenSize_ / windowSize_;
    return {x * s.x, (windowSize_.y - 1.0f - y) * s.y};
}

// Records an edge only when the key goes from up to down, so a second press from another source,
// such as the same button on another controller, adds nothing. The edge stays in pressed_ until
// Poll hands it over, even if the key is released before that.
void SdlInputDevice::Press(KeyCode key) {
    const auto i = RawInputState::Index(key);
    if (held_.test(i)) return;
    held_.set(i);
    pressed_.set(i);
}

// The mirror of Press: a key that is not held gives no release edge. This lets the focus-loss and
// unplug code call it freely.
void SdlInputDevice::Release(KeyCode key) {
    const auto i = RawInputState::Index(key);
    if (!held_.test(i)) return;
    held_.reset(i);
    released_.set(i);
}

// Finds the compact id of an SDL finger, or -1. With `create` an unknown finger takes the lowest
// free slot; without it, or when all kMaxTouches slots are taken, the finger is ignored.
int SdlInputDevice::FingerSlot(std::int64_t sdlFinger, bool create) {
    for (int i = 0; i < kMaxTouches; ++i)
        if (fingerUsed_[i] && fingers_[i] == sdlFinger) return i;
    if (!create) return -1;
    // A slot must be free in both places: fingerUsed_ is cleared as soon as a finger lifts, but
    // the tracker may still count that id as down, and reusing it then would mix two touches.
    for (int i = 0; i < kMaxTouches; ++i)
        if (!fingerUsed_[i] && !touches_.IsDown(i)) {
            fingerUsed_[i] = true;
            fingers_[i] = sdlFinger;
            return i;
        }
    return -1;
}

void SdlInputDevice::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_KEYDOWN:
        // A repeat would pass Press unnoticed while the key is held, but after a focus loss has
        // released the key it would count as a new press.
        if (e.key.repeat) break;
        if (auto k = KeyForScancode(e.key.keysym.scancode)) Press(*k);
        break;
    case SDL_KEYUP:
        if (auto k = KeyForScancode(e.key.keysym.scancode)) Release(*k);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // The position is taken from the click itself, so it is right even if no motion event came
        // before it.
        mousePosition_ = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (auto k = KeyForMouseButton(e.button.button)) {
            if (e.type == SDL_MOUSEBUTTONDOWN)
                Press(*k);
            else
                Release(*k);
        }
        break;
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // The same scale as ToScreen without its offset, since xrel and yrel are differences; y is
        // negated because SDL's grows downwards.
        const glm::vec2 s = screenSize_ / windowSize_;
        const bool lockWanted = Cursor::lockState() == CursorLockMode::Locked;
        // Three cases follow: without a lock both delta and position change, with an active lock
        // only the delta does, and with a freed lock only the position does.
        const bool relative = lockWanted && !gCursorFreed;
        // A lock freed by Left Alt moves the pointer, not the view.
        if (!lockWanted || relative)
            mouseDelta_ +=
                glm::vec2(static_cast<float>(e.motion.xrel) * s.x, -static_cast<float>(e.motion.yrel) * s.y);
        // In relative mode SDL keeps reporting the last absolute position; it stays put.
        if (!relative)
            mousePosition_ = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        // SDL reports a flipped wheel with opposite signs; multiplying by -1 turns them back, so
        // scrolling has one sign convention on every setup.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        wheel_ += glm::vec2(e.wheel.preciseX, e.wheel.preciseY) * flip;
        break;
    }
    case SDL_FINGERDOWN: {
        const int id = FingerSlot(e.tfinger.fingerId, true);
        // SDL gives finger positions as fractions of the window, so they scale by the Screen size
        // alone. On a 1080 high Screen, y = 0.25 from the top becomes 0.75 * 1080 = 810 from the
        // bottom.
        const glm::vec2 p(e.tfinger.x * screenSize_.x, (1.0f - e.tfinger.y) * screenSize_.y);
        // If the tracker refuses the touch, the slot just reserved is given back; otherwise it
        // would stay taken by a finger nobody follows.
        if (id >= 0 && !touches_.Down(id, p)) fingerUsed_[id] = false;
        break;
    }
    case SDL_FINGERMOTION: {
        // No slot is created here: a finger that got none on its way down stays ignored until it
        // lifts.
        const int id = FingerSlot(e.tfinger.fingerId, false);
        if (id >= 0) touches_.Move(id, {e.tfinger.x * screenSize_.x, (1.0f - e.tfinger.y) * screenSize_.y});
        break;
    }
    case SDL_FINGERUP: {
        const int id = FingerSlot(e.tfinger.fingerId, false);
        if (id < 0) break;
        // The lift carries its own position, so it is applied before Up ends the touch.
        touches_.Move(id, {e.tfinger.x * screenSize_.x, (1.0f - e.tfinger.y) * screenSize_.y});
        touches_.Up(id);
        fingerUsed_[id] = false;
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
        // `which` is a device index in this event but an instance id in the removal event, which
        // is why removal compares ids through the joystick.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        for (auto it = controllers_.begin(); it != controllers_.end(); ++it)
            if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                SDL_GameControllerClose(*it);
                controllers_.erase(it);
                // erase has made `it` invalid, so the loop has to end here.
                break;
            }
        // All controllers write to one shared set of axes and buttons, so it is reset only once
        // none is left. Without the reset a stick held while unplugging would keep its last value,
        // as no further event would bring it to rest.
        if (controllers_.empty()) {
            axes_.fill(0.0f);
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
                if (auto k = KeyForControllerButton(b)) Release(*k);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (auto k = KeyForControllerButton(e.cbutton.button)) {
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                Press(*k);
            else
                Release(*k);
        }
        break;
    case SDL_CONTROLLERAXISMOTION: {
        const float v = StickValue(e.caxis.value);
        switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            axes_[static_cast<int>(GamepadAxis::LeftX)] = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            axes_[static_cast<int>(GamepadAxis::LeftY)] = -v;
            break; // SDL: +y down
        case SDL_CONTROLLER_AXIS_RIGHTX:
            axes_[static_cast<int>(GamepadAxis::RightX)] = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            axes_[static_cast<int>(GamepadAxis::RightY)] = -v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            // Triggers rest at 0 and have no negative side, so their range is 0 to 1.
            axes_[static_cast<int>(GamepadAxis::LeftTrigger)] = std::max(v, 0.0f);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            axes_[static_cast<int>(GamepadAxis::RightTrigger)] = std::max(v, 0.0f);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        // Going through Release rather than clearing held_ gives each key its release edge, mouse
        // and gamepad buttons included.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys released while another window has focus never reach us.
            for (std::size_t i = 0; i < kKeyCodeCount; ++i)
                if (held_.test(i)) Release(static_cast<KeyCode>(i));
        }
        break;
    default:
        break;
    }
}

// Hands over what has gathered since the last call. Held keys, axes and the mouse position are
// current values and overwrite the state; edges and deltas are added to what it already holds. A
// key tapped between two calls shows up as pressed and released, though not as held.
void SdlInputDevice::Poll(RawInputState& state) {
    state.keysHeld = held_;
    state.keysPressed |= pressed_;
    state.keysReleased |= released_;
    // A locked cursor points at the screen centre (the crosshair), so a click meant as a shot never
    // lands on a widget under wherever the cursor was when the lock began.
    const bool locked = Cursor::lockState() == CursorLockMode::Locked && !gCursorFreed;
    state.mousePosition = locked ? screenSize_ * 0.5f : mousePosition_;
    state.mouseDelta += mouseDelta_;
    state.wheelDelta += wheel_;
    state.gamepadAxes = axes_;
    touches_.Write(state);
    if (quit_) state.quitRequested = true;
    // Cleared only after the copy above, so each edge and each bit of motion is reported once.
    // held_, axes_ and mousePosition_ stay, since they describe a lasting state.
    pressed_.reset();
    released_.reset();
    mouseDelta_ = glm::vec2(0.0f);
    wheel_ = glm::vec2(0.0f);
    quit_ = false;
}

void SdlInputDevice::ApplyCursor() {
    // Holding Left Alt frees a locked cursor, so a desktop player can reach on-screen buttons
    // (the menu) in a scheme that keeps the cursor locked for mouse look.
    const bool freed = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_LALT] != 0;
    // HandleEvent and Poll read this value until the next call, so all three agree on whether the
    // lock is active.
    gCursorFreed = freed;
    const bool locked = Cursor::lockState() == CursorLockMode::Locked && !freed;
    // SDL is asked for its current mode first, so that the mode is switched only on a change and
    // not on every frame.
    if (static_cast<bool>(SDL_GetRelativeMouseMode()) != locked)
        SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    // With no focused window there is nothing to grab; the wish is applied on a later call, once
    // one has focus.
    if (SDL_Window* w = SDL_GetKeyboardFocus()) {
        const bool confine = Cursor::lockState() == CursorLockMode::Confined;
        if (static_cast<bool>(SDL_GetWindowGrab(w)) != confine)
            SDL_SetWindowGrab(w, confine ? SDL_TRUE : SDL_FALSE);
    }
    // An active lock hides the cursor whatever Cursor::visible() says, and holding Left Alt shows
    // it even when the game wants it hidden.
    const int shown = ((Cursor::visible() || freed) && !locked) ? SDL_ENABLE : SDL_DISABLE;
    if (SDL_ShowCursor(SDL_QUERY) != shown) SDL_ShowCursor(shown);
}

} // namespace vorn
