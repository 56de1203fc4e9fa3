#pragma once
// VornInputSystem: rebuilds the input table each frame from the keyboard-and-mouse virtual inputs
// (content/input.json) and the on-screen widgets (ButtonVirtual, JoystickVirtual, Touchfield).
//
// - At creation it finds the game manager and the widgets by their object names ("Touch",
//   "ShotButton", "JumpButton", ...); see TouchControls in content/templates. Every widget must
//   exist in both schemes, because the keyboard-and-mouse scheme reads the widgets too.
// - Each frame: the pressed-in-this-frame flags, the held flags, the released-in-this-frame flags
//   (key first, widget only when the key says no), then the axes with the button overrides, the
//   brake widget as a held jump, camera rotation, the crouch-axis rule, and in the touch scheme the
//   visibility of the context buttons.
// - Game.IsMobile picks the scheme for three things only: shooting/aiming source, camera rotation
//   source, and widget visibility. Every other row is fed by its key or its widget in both schemes.
// - The refresh runs in Update; widget pointer events arrive earlier in the same frame, and their
//   one-frame edges are cleared at the frame's end, so the refresh always sees them.
// - Consumers read the table through VORN_INPUT_SYSTEM::VornInput (VornInput.h), never directly.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/input/ButtonVirtual.h"
#include "game/input/JoystickVirtual.h"
#include "game/input/Touchfield.h"
#include "game/input/VornInput.h"

namespace vorn {

class GameManagerAndUI;

class VornInputSystem : public Behaviour {
public:
    Ref<GameManagerAndUI> Game; ///< the game manager (IsMobile, PlayerCharacter); found at creation

    float MoveHorizontal = 0.0f;   ///< strafe axis, -1..1
    float MoveVertical = 0.0f;     ///< forward/back axis, -1..1
    float RotateHorizontal = 0.0f; ///< camera yaw input of this frame (unbounded)
    float RotateVertical = 0.0f;   ///< camera pitch input of this frame (unbounded)

    // --- Mobile Inputs ---
    Ref<JoystickVirtual> MovementJoystick;      ///< the on-screen stick
    Ref<vorn::Touchfield> Touchfield;           ///< the large camera drag area ("Touch")
    Ref<vorn::Touchfield> ShotButtonTouchfield; ///< the drag area on the shoot button
    Ref<ButtonVirtual> ShotButton;              ///< "ShotButton"
    Ref<ButtonVirtual> AimingButton;            ///< "AimingButton"
    Ref<ButtonVirtual> ReloadButton;            ///< "ReloadButton"
    Ref<ButtonVirtual> RunButton;               ///< "RunButton"
    Ref<ButtonVirtual> RunButtonRight;          ///< "RightRunButton"
    Ref<ButtonVirtual> JumpButton;              ///< "JumpButton"
    Ref<ButtonVirtual> CrouchButton;            ///< "CrouchButton"
    Ref<ButtonVirtual> RollButton;              ///< "RollButton"
    Ref<ButtonVirtual> PickWeaponButton;        ///< "WeaponButton"
    Ref<ButtonVirtual> EnterVehicleButton;      ///< "VehicleButton"
    Ref<ButtonVirtual> NextWeaponButton;        ///< "NextWeaponButton"
    Ref<ButtonVirtual> PreviousWeaponButton;    ///< "PreviousWeaponButton"
    Ref<ButtonVirtual> RightButton;             ///< "RightButton": strafe right override
    Ref<ButtonVirtual> LeftButton;              ///< "LeftButton": strafe left override
    Ref<ButtonVirtual> ForwardButton;           ///< "ForwardButton": forward override
    Ref<ButtonVirtual> BackButton;              ///< "BackButton": back override
    Ref<ButtonVirtual> BrakeButton;             ///< "BrakeButton": holds jump (the vehicle brakes)

    // --- held ---
    bool PressedShooting = false;
    bool PressedAiming = false;
    bool PressedReload = false;
    bool PressedRun = false;
    bool PressedJump = false;
    bool PressedCrouch = false;
    bool PressedRoll = false;
    bool PressedPickupWeapon = false;
    bool PressedEnterVehicle = false;
    bool PressedNextWeapon = false;
    bool PressedPreviousWeapon = false;

    // --- pressed in this frame ---
    bool PressedShootingDown = false;
    bool PressedAimingDown = false;
    bool PressedReloadDown = false;
    bool PressedRunDown = false;
    bool PressedJumpDown = false;
    bool PressedCrouchDown = false;
    bool PressedRollDown = false;
    bool PressedPickupWeaponDown = false;
    bool PressedEnterVehicleDown = false;
    bool PressedNextWeaponDown = false;
    bool PressedPreviousWeaponDown = false;

    // --- released in this frame ---
    bool PressedShootingUp = false;
    bool PressedAimingUp = false;
    bool PressedReloadUp = false;
    bool PressedRunUp = false;
    bool PressedJumpUp = false;
    bool PressedCrouchUp = false;
    bool PressedRollUp = false;
    bool PressedPickupWeaponUp = false;
    bool PressedEnterVehicleUp = false;
    bool PressedNextWeaponUp = false;
    bool PressedPreviousWeaponUp = false;

    /// Finds the game manager and the widgets by name (stops at the first missing one).
    void Awake() override;
    /// The per-frame refresh of the table.
    void Update() override;

private:
    enum class Edge { Down, Held, Up };
    bool IsMobile() const;
    bool EngineEdge(const char* name, Edge edge) const;
    static bool WidgetEdge(const Ref<ButtonVirtual>& button, Edge edge);
    /// One row: the engine button when `name` is set, else/then the widget(s) when set.
    bool Row(const char* name, const Ref<ButtonVirtual>* widget, const Ref<ButtonVirtual>* orElse,
             Edge edge) const;
    void RefreshEdges(Edge edge);
    void RefreshAxes();
    void RefreshVisibility();
};

} // namespace vorn
