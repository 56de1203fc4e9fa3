#include "game/input/VornInput.h"

#include "engine/scene/Engine.h"
#include "game/input/VornInputSystem.h"

namespace vorn::VORN_INPUT_SYSTEM {

Ref<VornInputSystem> VornInput::InputButtons;

void VornInput::GetVornInputInstance() {
    if (InputButtons) return;
    Engine* engine = Engine::Current();
    InputButtons = engine ? engine->world().FindObjectOfType<VornInputSystem>() : nullptr;
}

float VornInput::GetAxis(Axis axis) {
    GetVornInputInstance();
    const VornInputSystem& s = *InputButtons;
    switch (axis) {
    case Axis::MoveHorizontal:
        return s.MoveHorizontal;
    case Axis::MoveVertical:
        return s.MoveVertical;
    case Axis::RotateHorizontal:
        return s.RotateHorizontal;
    case Axis::RotateVertical:
        return s.RotateVertical;
    }
    return 0.0f;
}

bool VornInput::GetButtonDown(Buttons Button) {
    GetVornInputInstance();
    const VornInputSystem& s = *InputButtons;
    switch (Button) {
    case Buttons::ShotButton:
        return s.PressedShootingDown;
    case Buttons::AmingButton:
        return s.PressedAimingDown;
    case Buttons::JumpButton:
        return s.PressedJumpDown;
    case Buttons::RunButton:
        return s.PressedRunDown;
    case Buttons::RollButton:
        return s.PressedRollDown;
    case Buttons::CrouchButton:
        return s.PressedCrouchDown;
    case Buttons::ReloadButton:
        return s.PressedReloadDown;
    case Buttons::PickupButton:
        return s.PressedPickupWeaponDown;
    case Buttons::EnterVehicleButton:
        return s.PressedEnterVehicleDown;
    case Buttons::PreviousWeaponButton:
        return s.PressedPreviousWeaponDown;
    case Buttons::NextWeaponButton:
        return s.PressedNextWeaponDown;
    }
    return false;
}

bool VornInput::GetButton(Buttons Button) {
    GetVornInputInstance();
    const VornInputSystem& s = *InputButtons;
    switch (Button) {
    case Buttons::ShotButton:
        return s.PressedShooting;
    case Buttons::AmingButton:
        return s.PressedAiming;
    case Buttons::JumpButton:
        return s.PressedJump;
    case Buttons::RunButton:
        return s.PressedRun;
    case Buttons::RollButton:
        return s.PressedRoll;
    case Buttons::CrouchButton:
        return s.PressedCrouch;
    case Buttons::ReloadButton:
        return s.PressedReload;
    case Buttons::PickupButton:
        return s.PressedPickupWeapon;
    case Buttons::EnterVehicleButton:
        return s.PressedEnterVehicle;
    case Buttons::PreviousWeaponButton:
        return s.PressedPreviousWeapon;
    case Buttons::NextWeaponButton:
        return s.PressedNextWeapon;
    }
    return false;
}

bool VornInput::GetButtonUp(Buttons Button) {
    GetVornInputInstance();
    const VornInputSystem& s = *InputButtons;
    switch (Button) {
    case Buttons::ShotButton:
        return s.PressedShootingUp;
    case Buttons::AmingButton:
        return s.PressedAimingUp;
    case Buttons::JumpButton:
        return s.PressedJumpUp;
    case Buttons::RunButton:
        return s.PressedRunUp;
    case Buttons::RollButton:
        return s.PressedRollUp;
    case Buttons::CrouchButton:
        return s.PressedCrouchUp;
    case Buttons::ReloadButton:
        return s.PressedReloadUp;
    case Buttons::PickupButton:
        return s.PressedPickupWeaponUp;
    case Buttons::EnterVehicleButton:
        return s.PressedEnterVehicleUp;
    case Buttons::PreviousWeaponButton:
        return s.PressedPreviousWeaponUp;
    case Buttons::NextWeaponButton:
        return s.PressedNextWeaponUp;
    }
    return false;
}

} // namespace vorn::VORN_INPUT_SYSTEM
