#include "game/input/VornInputSystem.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"

namespace vorn {

namespace {

using ButtonField = Ref<ButtonVirtual> VornInputSystem::*;
using FlagField = bool VornInputSystem::*;

/// One row of the three edge tables.
struct EdgeRow {
    const char* engineButton; ///< named virtual button
    bool schemeSplit;         ///< key only on desktop, widget only on touch
    ButtonField widget;       ///< on-screen button
    ButtonField orElse;       ///< second on-screen button, or null
    FlagField down, held, up; ///< the row's three flags
};

using S = VornInputSystem;
constexpr EdgeRow kRows[] = {
    {"Fire1", true, &S::ShotButton, nullptr, &S::PressedShootingDown, &S::PressedShooting,
     &S::PressedShootingUp},
    {"Fire2", true, &S::AimingButton, nullptr, &S::PressedAimingDown, &S::PressedAiming, &S::PressedAimingUp},
    {"Jump", false, &S::JumpButton, nullptr, &S::PressedJumpDown, &S::PressedJump, &S::PressedJumpUp},
    {"Run", false, &S::RunButton, &S::RunButtonRight, &S::PressedRunDown, &S::PressedRun, &S::PressedRunUp},
    {"Roll", false, &S::RollButton, nullptr, &S::PressedRollDown, &S::PressedRoll, &S::PressedRollUp},
    {"Crouch", false, &S::CrouchButton, nullptr, &S::PressedCrouchDown, &S::PressedCrouch,
     &S::PressedCrouchUp},
    {"Reload", false, &S::ReloadButton, nullptr, &S::PressedReloadDown, &S::PressedReload,
     &S::PressedReloadUp},
    {"Interact", false, &S::PickWeaponButton, nullptr, &S::PressedPickupWeaponDown, &S::PressedPickupWeapon,
     &S::PressedPickupWeaponUp},
    {"Interact", false, &S::EnterVehicleButton, nullptr, &S::PressedEnterVehicleDown, &S::PressedEnterVehicle,
     &S::PressedEnterVehicleUp},
    {"Next", false, &S::NextWeaponButton, nullptr, &S::PressedNextWeaponDown, &S::PressedNextWeapon,
     &S::PressedNextWeaponUp},
    {"Previous", false, &S::PreviousWeaponButton, nullptr, &S::PressedPreviousWeaponDown,
     &S::PressedPreviousWeapon, &S::PressedPreviousWeaponUp},
};

/// The widgets found by object name at creation, in lookup order.
struct NamedButton {
    const char* objectName;
    ButtonField field;
};
constexpr NamedButton kButtons[] = {
    {"ShotButton", &S::ShotButton},
    {"AimingButton", &S::AimingButton},
    {"JumpButton", &S::JumpButton},
    {"RunButton", &S::RunButton},
    {"RightRunButton", &S::RunButtonRight},
    {"RollButton", &S::RollButton},
    {"CrouchButton", &S::CrouchButton},
    {"ReloadButton", &S::ReloadButton},
    {"WeaponButton", &S::PickWeaponButton},
    {"VehicleButton", &S::EnterVehicleButton},
    {"PreviousWeaponButton", &S::PreviousWeaponButton},
    {"NextWeaponButton", &S::NextWeaponButton},
    {"RightButton", &S::RightButton},
    {"LeftButton", &S::LeftButton},
    {"ForwardButton", &S::ForwardButton},
    {"BackButton", &S::BackButton},
    {"BrakeButton", &S::BrakeButton},
};

constexpr float kTouchRotationDivisor = 5.0f;
constexpr float kCrouchAxisThreshold = 0.9f;

/// The object named `name`: an active one first, else an inactive one. The widgets must be found
/// even when another component hid them during its own creation (the game manager hides "Touch" in
/// the keyboard-and-mouse scheme), whichever of the two wakes first.
GameObject* FindByName(World& world, std::string_view name) {
    if (GameObject* active = world.Find(name)) return active;
    GameObject* inactive = nullptr;
    world.ForEachObject([&](GameObject& go) {
        if (!inactive && go.name == name) inactive = &go;
    });
    return inactive;
}

/// FindByName, or a missing-reference error naming the object.
GameObject& RequireNamed(World& world, const char* name) {
    GameObject* go = FindByName(world, name);
    if (!go) throw MissingReferenceError(std::string("no scene object named '") + name + "'");
    return *go;
}
} // namespace

void VornInputSystem::Awake() {
    World& world = gameObject().world();
    Game = world.FindObjectOfType<GameManagerAndUI>();
    // A missing object ends the lookups here (the error names the step); a missing component on
    // a present object leaves that field empty.
    Touchfield = RequireNamed(world, "Touch").GetComponent<vorn::Touchfield>();
    ShotButtonTouchfield = RequireNamed(world, "ShotButton").GetComponent<vorn::Touchfield>();
    MovementJoystick = world.FindObjectOfType<JoystickVirtual>();
    if (!MovementJoystick) MovementJoystick = world.FindObjectOfType<JoystickVirtual>(true);
    for (const NamedButton& b : kButtons)
        this->*b.field = RequireNamed(world, b.objectName).GetComponent<ButtonVirtual>();
}

bool VornInputSystem::IsMobile() const {
    return Game->IsMobile;
}

bool VornInputSystem::EngineEdge(const char* name, Edge edge) const {
    switch (edge) {
    case Edge::Down:
        return Input::GetButtonDown(name);
    case Edge::Held:
        return Input::GetButton(name);
    case Edge::Up:
        return Input::GetButtonUp(name);
    }
    return false;
}

bool VornInputSystem::WidgetEdge(const Ref<ButtonVirtual>& button, Edge edge) {
    switch (edge) {
    case Edge::Down:
        return button->IsPressedDown;
    case Edge::Held:
        return button->IsPressed;
    case Edge::Up:
        return button->IsPressedUp;
    }
    return false;
}

bool VornInputSystem::Row(const char* name, const Ref<ButtonVirtual>* widget,
                          const Ref<ButtonVirtual>* orElse, Edge edge) const {
    if (name && EngineEdge(name, edge)) return true;
    if (!widget) return false;
    if (WidgetEdge(*widget, edge)) return true;
    return orElse && WidgetEdge(*orElse, edge);
}

void VornInputSystem::RefreshEdges(Edge edge) {
    for (const EdgeRow& row : kRows) {
        const char* name = row.engineButton;
        const Ref<ButtonVirtual>* widget = &(this->*row.widget);
        if (row.schemeSplit) {
            if (IsMobile())
                name = nullptr;
            else
                widget = nullptr;
        }
        const Ref<ButtonVirtual>* orElse = row.orElse ? &(this->*row.orElse) : nullptr;
        const FlagField flag = edge == Edge::Down ? row.down : edge == Edge::Held ? row.held : row.up;
        this->*flag = Row(name, widget, orElse, edge);
    }
}

void VornInputSystem::RefreshAxes() {
    // The stick falls back to the same keyboard axis when at rest, so that axis counts twice here.
    const float h = Input::GetAxis("Horizontal") + MovementJoystick->Horizontal();
    const float v = Input::GetAxis("Vertical") + MovementJoystick->Vertical();
    MoveHorizontal = std::clamp(h, -1.0f, 1.0f);
    MoveVertical = std::clamp(v, -1.0f, 1.0f);

    if (ForwardButton->IsPressed) MoveVertical = 1.0f;
    if (BackButton->IsPressed) MoveVertical = -1.0f;
    if (RightButton->IsPressed) MoveHorizontal = 1.0f;
    if (LeftButton->IsPressed) MoveHorizontal = -1.0f;

    // The vehicle brakes on the held jump flag; the jump edges stay as they are.
    if (BrakeButton->IsPressed) PressedJump = true;

    if (IsMobile()) {
        const Vector2 drag = Touchfield->TouchDistance / kTouchRotationDivisor +
                             ShotButtonTouchfield->TouchDistance / kTouchRotationDivisor;
        RotateHorizontal = drag.x;
        RotateVertical = drag.y;
    } else {
        RotateHorizontal = Input::GetAxis("Mouse X");
        RotateVertical = Input::GetAxis("Mouse Y");
    }

    // A gamepad-style "Crouch" axis below -0.9 holds crouch and above 0.9 releases it; a held crouch
    // key or widget does not survive this (the character toggles crouching on the down edge).
    const float a = Input::GetAxis("Crouch");
    PressedCrouch = a < -kCrouchAxisThreshold && !PressedCrouch;
    const float b = Input::GetAxis("Crouch");
    PressedCrouchUp = b > kCrouchAxisThreshold && !PressedCrouch;
}

void VornInputSystem::RefreshVisibility() {
    const ThirdPersonController& p = *Game->PlayerCharacter;
    PickWeaponButton->gameObject().SetActive(p.ToPickupWeapon);
    ReloadButton->gameObject().SetActive(p.IsArmed);
    AimingButton->gameObject().SetActive(p.IsArmed);
    // With punches the shoot button also punches, so it stays as it is.
    if (!p.EnabledPunchAttacks) ShotButton->gameObject().SetActive(p.IsArmed);
    // While driving the same button leaves the vehicle.
    if (!p.IsDriving) EnterVehicleButton->gameObject().SetActive(p.ToEnterVehicle);
}

void VornInputSystem::Update() {
    RefreshEdges(Edge::Down);
    RefreshEdges(Edge::Held);
    RefreshEdges(Edge::Up);
    RefreshAxes();
    if (IsMobile()) RefreshVisibility();
}

VORN_COMPONENT(VornInputSystem, VORN_FIELD(Game), VORN_FIELD(MoveHorizontal), VORN_FIELD(MoveVertical),
               VORN_FIELD(RotateHorizontal), VORN_FIELD(RotateVertical), VORN_HEADER("Mobile Inputs"),
               VORN_FIELD(MovementJoystick), VORN_FIELD(Touchfield), VORN_FIELD(ShotButtonTouchfield),
               VORN_FIELD(ShotButton), VORN_FIELD(AimingButton), VORN_FIELD(ReloadButton),
               VORN_FIELD(RunButton), VORN_FIELD(RunButtonRight), VORN_FIELD(JumpButton),
               VORN_FIELD(CrouchButton), VORN_FIELD(RollButton), VORN_FIELD(PickWeaponButton),
               VORN_FIELD(EnterVehicleButton), VORN_FIELD(NextWeaponButton), VORN_FIELD(PreviousWeaponButton),
               VORN_FIELD(RightButton), VORN_FIELD(LeftButton), VORN_FIELD(ForwardButton),
               VORN_FIELD(BackButton), VORN_FIELD(BrakeButton), VORN_FIELD(PressedShooting),
               VORN_FIELD(PressedAiming), VORN_FIELD(PressedReload), VORN_FIELD(PressedRun),
               VORN_FIELD(PressedJump), VORN_FIELD(PressedCrouch), VORN_FIELD(PressedRoll),
               VORN_FIELD(PressedPickupWeapon), VORN_FIELD(PressedEnterVehicle),
               VORN_FIELD(PressedNextWeapon), VORN_FIELD(PressedPreviousWeapon),
               VORN_FIELD(PressedShootingDown), VORN_FIELD(PressedAimingDown), VORN_FIELD(PressedReloadDown),
               VORN_FIELD(PressedRunDown), VORN_FIELD(PressedJumpDown), VORN_FIELD(PressedCrouchDown),
               VORN_FIELD(PressedRollDown), VORN_FIELD(PressedPickupWeaponDown),
               VORN_FIELD(PressedEnterVehicleDown), VORN_FIELD(PressedNextWeaponDown),
               VORN_FIELD(PressedPreviousWeaponDown), VORN_FIELD(PressedShootingUp),
               VORN_FIELD(PressedAimingUp), VORN_FIELD(PressedReloadUp), VORN_FIELD(PressedRunUp),
               VORN_FIELD(PressedJumpUp), VORN_FIELD(PressedCrouchUp), VORN_FIELD(PressedRollUp),
               VORN_FIELD(PressedPickupWeaponUp), VORN_FIELD(PressedEnterVehicleUp),
               VORN_FIELD(PressedNextWeaponUp), VORN_FIELD(PressedPreviousWeaponUp));

} // namespace vorn
