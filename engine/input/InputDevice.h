#pragma once
// The seam between the input system and the platform: a device fills the raw state once per frame.
// The window backend implements one over its event queue; ScriptedInputDevice replays scripts.
// The cursor facade carries the game's wishes about the mouse cursor back to the window backend.

#include "engine/input/InputState.h"

namespace vorn {

class InputDevice {
public:
    virtual ~InputDevice() = default;

    /// Called once per frame by InputSystem::BeginFrame. `state` holds last frame's values with the
    /// per-frame fields already zeroed; the device writes the held keys, positions, axes and touches as
    /// they are now and adds what happened since its previous poll (presses, releases, deltas, quit).
    virtual void Poll(RawInputState& state) = 0;

    /// Called by InputSystem::BeginFrame just before Poll with the unscaled seconds of the frame that
    /// starts. Devices that play or record on a clock use it; the default ignores it.
    virtual void BeginFrame(float unscaledDt) { (void)unscaledDt; }
};

/// How the window treats the mouse cursor.
enum class CursorLockMode {
    None,     ///< free
    Locked,   ///< held in place; the mouse reports relative motion only
    Confined, ///< kept inside the window
};

/// What gameplay asks of the cursor; the window backend reads it every frame. Main thread only.
class Cursor {
public:
    Cursor() = delete;

    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    /// Whether the cursor is drawn; true at start.
    static bool visible();
    static void SetVisible(bool visible);
};

} // namespace vorn
