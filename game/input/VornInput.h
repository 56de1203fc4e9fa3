#pragma once
// VornInput: the static facade every gameplay component reads the player's input through.
//
// - Four axes and eleven buttons, each button with three flags: held now, pressed in this frame,
//   released in this frame. The values come from the scene's VornInputSystem (VornInputSystem.h).
// - Every query first makes sure `InputButtons` refers to a live VornInputSystem: when the one held
//   is gone (a level reload destroyed it) the first active one in the scene is taken, so the facade
//   follows level loads without a reset.
// - A member outside its enumeration answers false from the button queries and 0 from GetAxis,
//   with or without an instance.
// - Without a VornInputSystem in the scene a query of a valid member raises a MissingReferenceError
//   (a content error: every playable scene holds one), which ends the caller's current hook.

#include <cstdint>

#include "engine/core/Ref.h"

namespace vorn {

class VornInputSystem;

namespace VORN_INPUT_SYSTEM {

/// The four axes of the input table.
enum class Axis : std::int32_t {
    MoveHorizontal = 0,   ///< strafe, -1..1
    MoveVertical = 1,     ///< forward/back, -1..1
    RotateHorizontal = 2, ///< camera yaw input of this frame (unbounded)
    RotateVertical = 3,   ///< camera pitch input of this frame (unbounded)
};

/// The eleven buttons of the input table (the aiming name is spelt as content expects it).
enum class Buttons : std::int32_t {
    ShotButton = 0,
    AmingButton = 1,
    JumpButton = 2,
    RunButton = 3,
    RollButton = 4,
    CrouchButton = 5,
    ReloadButton = 6,
    PickupButton = 7,
    EnterVehicleButton = 8,
    PreviousWeaponButton = 9,
    NextWeaponButton = 10,
};

class VornInput {
public:
    VornInput() = delete;

    /// The instance in use; replaced only when it has been destroyed. Empty until the first query.
    static Ref<VornInputSystem> InputButtons;

    /// The axis value of this frame; 0 for a member outside Axis.
    static float GetAxis(Axis axis);
    /// Pressed in this frame; false for a member outside Buttons.
    static bool GetButtonDown(Buttons Button);
    /// Held now; false for a member outside Buttons.
    static bool GetButton(Buttons Button);
    /// Released in this frame; false for a member outside Buttons.
    static bool GetButtonUp(Buttons Button);

private:
    /// Makes InputButtons refer to a live instance (the first in the scene when the old one is gone).
    static void GetVornInputInstance();
};

} // namespace VORN_INPUT_SYSTEM
} // namespace vorn
