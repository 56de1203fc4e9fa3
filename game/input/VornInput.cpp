/*
 * Answers input queries by turning an enumeration value into an index into a table of member
 * pointers, then reading that member from the VornInputSystem held in InputButtons. Each query
 * renews that shared reference first, then checks the range, then dereferences. No values are
 * stored here, so a caller sees whatever the system last wrote in its Update.
 */
#include "game/input/VornInput.h"

#include <cstdint>
#include <iterator>

#include "engine/scene/Engine.h"
#include "game/input/VornInputSystem.h"

namespace vorn::VORN_INPUT_SYSTEM {

namespace {

using Flag = bool VornInputSystem::*;
using S = VornInputSystem;

/// Held, pressed and released flags of each member of Buttons, in its order.
struct ButtonFlags {
    Flag held, down, up;
};
// The row position is the Buttons value, so a new button must take the same place in both:
// NextWeaponButton = 10 reads the eleventh row. Columns run held, down, up, unlike the down, held,
// up order of the rows in VornInputSystem.cpp.
constexpr ButtonFlags kButtonFlags[] = {
    {&S::PressedShooting, &S::PressedShootingDown, &S::PressedShootingUp},
    {&S::PressedAiming, &S::PressedAimingDown, &S::PressedAimingUp},
    {&S::PressedJump, &S::PressedJumpDown, &S::PressedJumpUp},
    {&S::PressedRun, &S::PressedRunDown, &S::PressedRunUp},
    {&S::PressedRoll, &S::PressedRollDown, &S::PressedRollUp},
    {&S::PressedCrouch, &S::PressedCrouchDown, &S::PressedCrouchUp},
    {&S::PressedReload, &S::PressedReloadDown, &S::PressedReloadUp},
    {&S::PressedPickupWeapon, &S::PressedPickupWeaponDown, &S::PressedPickupWeaponUp},
    {&S::PressedEnterVehicle, &S::PressedEnterVehicleDown, &S::PressedEnterVehicleUp},
    {&S::PressedPreviousWeapon, &S::PressedPreviousWeaponDown, &S::PressedPreviousWeaponUp},
    {&S::PressedNextWeapon, &S::PressedNextWeaponDown, &S::PressedNextWeaponUp},
};
constexpr float VornInputSystem::*kAxes[] = {&S::MoveHorizontal, &S::MoveVertical, &S::RotateHorizontal,
                                             &S::RotateVertical};

// The signed cast lets the lower bound reject negative values; 11 is the first value past the end
// and gives null.
const ButtonFlags* FlagsOf(Buttons button) {
    const auto i = static_cast<std::int32_t>(button);
    return i >= 0 && i < static_cast<std::int32_t>(std::size(kButtonFlags)) ? &kButtonFlags[i] : nullptr;
}

} // namespace

Ref<VornInputSystem> VornInput::InputButtons;

void VornInput::GetVornInputInstance() {
    if (InputButtons) return;
    Engine* engine = Engine::Current();
    // When nothing is found the reference stays empty, so the next query searches again.
    InputButtons = engine ? engine->world().FindObjectOfType<VornInputSystem>() : nullptr;
}

// An out-of-range member reads no field, so it answers false/0 even without an instance.

float VornInput::GetAxis(Axis axis) {
    GetVornInputInstance();
    const auto i = static_cast<std::int32_t>(axis);
    if (i < 0 || i >= static_cast<std::int32_t>(std::size(kAxes))) return 0.0f;
    return (*InputButtons).*kAxes[i];
}

bool VornInput::GetButtonDown(Buttons Button) {
    GetVornInputInstance();
    const ButtonFlags* f = FlagsOf(Button);
    // The null test must come first: it short-circuits before InputButtons is dereferenced.
    return f && (*InputButtons).*(f->down);
}

bool VornInput::GetButton(Buttons Button) {
    GetVornInputInstance();
    const ButtonFlags* f = FlagsOf(Button);
    return f && (*InputButtons).*(f->held);
}

bool VornInput::GetButtonUp(Buttons Button) {
    GetVornInputInstance();
    const ButtonFlags* f = FlagsOf(Button);
    return f && (*InputButtons).*(f->up);
}

} // namespace vorn::VORN_INPUT_SYSTEM
