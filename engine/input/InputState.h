#pragma once
// The raw state of the input devices for one frame, as a device leaves it after its poll.
//
// - Screen positions are pixels with the origin at the BOTTOM-LEFT of the window and +Y up,
//   the convention the UI uses too. Deltas use the same axes (+Y = the mouse moved up).
// - "Per-frame" fields describe what happened since the previous poll; the input system zeroes
//   them before each poll. The others describe the devices right now and persist.
// - Plain data with fixed capacity: copying or filling it never allocates.

#include "engine/input/KeyCode.h"

#include <array>
#include <bitset>

#include <glm/vec2.hpp>

namespace vorn {

/// What a finger did during the frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the touch screen.
struct Touch {
    int fingerId = -1;             ///< >= 0 and stable while the finger is down; -1 = no touch
    glm::vec2 position{0.0f};      ///< pixels, bottom-left origin
    glm::vec2 deltaPosition{0.0f}; ///< pixels moved since the previous frame; 0 in the Began frame
    TouchPhase phase = TouchPhase::Canceled;
};

/// Most fingers tracked at once; further fingers are refused (TouchTracker::Down returns false).
inline constexpr int kMaxTouches = 10;

using KeySet = std::bitset<kKeyCodeCount>;

struct RawInputState {
    KeySet keysHeld;     ///< keys, mouse and gamepad buttons down at the time of the poll
    KeySet keysPressed;  ///< per-frame: went down at least once (key repeats excluded)
    KeySet keysReleased; ///< per-frame: went up at least once

    glm::vec2 mousePosition{0.0f}; ///< pixels, bottom-left origin
    glm::vec2 mouseDelta{0.0f};    ///< per-frame: pixels of motion, also while the cursor is locked
    glm::vec2 wheelDelta{0.0f};    ///< per-frame: notches; +y = rolled away from the user, +x = right

    std::array<float, kGamepadAxisCount> gamepadAxes{}; ///< see GamepadAxis for ranges

    std::array<Touch, kMaxTouches> touches{}; ///< the first touchCount entries are valid
    int touchCount = 0;

    bool quitRequested = false; ///< per-frame: the window was asked to close

    bool Held(KeyCode key) const { return Index(key) < kKeyCodeCount && keysHeld.test(Index(key)); }
    float Axis(GamepadAxis axis) const {
        return static_cast<std::size_t>(axis) < kGamepadAxisCount
                   ? gamepadAxes[static_cast<std::size_t>(axis)]
                   : 0.0f;
    }

    /// Zeroes the per-frame fields; called by the input system before each poll.
    void ClearFrameEvents() {
        keysPressed.reset();
        keysReleased.reset();
        mouseDelta = glm::vec2(0.0f);
        wheelDelta = glm::vec2(0.0f);
        quitRequested = false;
    }

    static constexpr std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
};

} // namespace vorn
