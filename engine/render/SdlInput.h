#pragma once
// The SDL input backend: turns SDL events into the input system's raw device state.
//
// - Feed every SDL event to HandleEvent (the window's event callback does), and hand the device to
//   InputSystem::SetDevice; each Poll reports what happened since the previous one.
// - Positions are converted from window coordinates (top-left origin) to Screen pixels (bottom-left
//   origin, scaled to the render resolution), so UI and camera rays see one coordinate space.
// - Keys are read by position (scancodes): WASD stays where it is on any keyboard layout. Key repeats
//   are not presses. Losing the window focus releases everything held.
// - Mouse motion is reported also while the cursor is locked (relative mode). Mouse events that SDL
//   synthesises from touches are ignored: a finger is a touch, never the mouse.
// - Touches: each finger gets the smallest free id from 0 while it is down (SDL's own ids can be
//   huge); pointer -1 stays the mouse's. Gamepads: every controller feeds the same buttons and axes.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/InputDevice.h"
#include "engine/input/KeyCode.h"
#include "engine/input/TouchTracker.h"

union SDL_Event;
struct _SDL_GameController;

namespace vorn {

class SdlInputDevice : public InputDevice {
public:
    SdlInputDevice();
    ~SdlInputDevice() override;
    SdlInputDevice(const SdlInputDevice&) = delete;
    SdlInputDevice& operator=(const SdlInputDevice&) = delete;

    /// Window size in SDL window coordinates and the Screen size they map to (both at least 1).
    void SetViewport(glm::ivec2 windowSize, glm::ivec2 screenSize);
    void HandleEvent(const SDL_Event& event);
    void Poll(RawInputState& state) override;

    /// The key at an SDL scancode; nullopt for keys the engine does not name.
    static std::optional<KeyCode> KeyForScancode(int scancode);
    /// The key of an SDL mouse button (1 = left, 2 = middle, 3 = right, 4/5 = side).
    static std::optional<KeyCode> KeyForMouseButton(int sdlButton);
    /// The key of an SDL game controller button.
    static std::optional<KeyCode> KeyForControllerButton(int sdlButton);

    /// Applies the game's cursor wishes (lock, confine, visibility); call once per frame.
    static void ApplyCursor();

private:
    void Press(KeyCode key);
    void Release(KeyCode key);
    glm::vec2 ToScreen(float windowX, float windowY) const;
    int FingerSlot(std::int64_t sdlFinger, bool create);

    glm::vec2 windowSize_{1280.0f, 720.0f};
    glm::vec2 screenSize_{1280.0f, 720.0f};
    KeySet held_, pressed_, released_;
    glm::vec2 mousePosition_{0.0f};
    glm::vec2 mouseDelta_{0.0f};
    glm::vec2 wheel_{0.0f};
    std::array<float, kGamepadAxisCount> axes_{};
    TouchTracker touches_;
    std::array<std::int64_t, kMaxTouches> fingers_{}; ///< SDL finger id per compact id
    std::array<bool, kMaxTouches> fingerUsed_{};
    bool quit_ = false;
    std::vector<_SDL_GameController*> controllers_;
};

} // namespace vorn
