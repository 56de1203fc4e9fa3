// ThirdPersonController: registration, the entry points called by name, small shared helpers.

#include "game/character/ThirdPersonController.h"

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/camera/CamPivotController.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/VornFootPlacement.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {

// Called by name from the reload animation. IsReloading is the gate: the first event that finds a
// weapon in hand clears it, so a repeated event, or one arriving with no reload running, does not
// call the weapon again.
void ThirdPersonController::reload() {
    if (!IsReloading || !WeaponInUse) return;
    WeaponInUse->Reload();
    IsReloading = false;
}

// A firearm without a casing prefab is skipped, so the same event can sit on the animations of
// weapons that eject nothing.
void ThirdPersonController::bulletcasing() {
    if (WeaponInUse && WeaponInUse->BulletCasingPrefab) WeaponInUse->EmitBulletCasing();
}

// Clears CanMove only. Both move() and rollout() set it again, while EnableMove() does not.
void ThirdPersonController::nomove() {
    CanMove = false;
}

// Lifts both locks, so an event calling this also ends a suspension begun by DisableLocomotion(),
// even before its timer has run out.
void ThirdPersonController::move() {
    DisableAllMove = false;
    CanMove = true;
}

// Changes only the wanted state; WeightIK is the value that then moves to 0, or to 1 after ik().
void ThirdPersonController::noik() {
    InverseKinematics = false;
}

void ThirdPersonController::ik() {
    InverseKinematics = true;
}

void ThirdPersonController::roll() {
    IsRolling = true;
    InverseKinematics = false;
}

// Counterpart of roll(). It also sets CanMove, which roll() never clears, so a nomove() issued
// during the roll is undone here. DisableAllMove is left as it is.
void ThirdPersonController::rollout() {
    IsRolling = false;
    CanMove = true;
    InverseKinematics = true;
}

void ThirdPersonController::_disablejump() {
    IsJumping = false;
}

// Ends the roll state alone: after roll(), InverseKinematics stays false until ik() or rollout()
// sets it.
void ThirdPersonController::_disableroll() {
    IsRolling = false;
}

// Timer target of DisableLocomotionForTime(). The input values zeroed there are not restored, and
// CanMove keeps its value.
void ThirdPersonController::EnableMove() {
    DisableAllMove = false;
}

// The input values and the speed factor are zeroed along with setting the lock, so no stale input
// from before the suspension remains in them. The lock holds until EnableMove() or move() clears
// it.
void ThirdPersonController::DisableLocomotion() {
    HorizontalX = 0;
    VerticalY = 0;
    VelocityMultiplier = 0;
    DisableAllMove = true;
}

// Suspends at once and schedules the release by name, so EnableMove must stay in the VORN_METHOD
// list below. With time = 1.5, control is locked now and the release is due 1.5 s later.
void ThirdPersonController::DisableLocomotionForTime(float time) {
    DisableLocomotion();
    Invoke("EnableMove", time);
}

void ThirdPersonController::_NextWeapon() {
    SwitchWeapons(SwitchDirection::Forward);
}

void ThirdPersonController::_PreviousWeapon() {
    SwitchWeapons(SwitchDirection::Backward);
}

// Needs anim to be set, as it is used without a test. IsArmedWeight is not updated here.
void ThirdPersonController::SetLayer1Weight(float weight) {
    anim->SetLayerWeight(1, weight);
}

// The new object takes the character's position before it becomes a child. The returned pointer
// carries no ownership; the object was created by the world.
Transform* ThirdPersonController::CreateAuxiliary(const char* name) {
    GameObject& aux = gameObject().world().CreateGameObject(name);
    aux.hideInHierarchy = true;
    aux.transform().SetPosition(transform().position());
    aux.transform().SetParent(&transform(), true);
    return &aux.transform();
}

float ThirdPersonController::ScrollWheel() const {
    return Input::GetAxis("Mouse ScrollWheel");
}

// Unit, header and read-only marks stand before the field they describe: "m/s" belongs to Speed,
// and IsDead is read-only while Health before it is not. Animation events and timers find methods
// by the names listed here, so renaming one also means changing the strings that call it, such as
// "EnableMove".
VORN_COMPONENT(ThirdPersonController,
               // Movement Settings
               VORN_HEADER("Movement Settings"), VORN_UNIT("m/s"), VORN_FIELD(Speed), VORN_UNIT("1/s"),
               VORN_FIELD(RotationSpeed), VORN_FIELD(JumpForce), VORN_FIELD(AirInfluenceControll),
               VORN_FIELD(CurvedMovement), VORN_FIELD(BodyInclination), VORN_FIELD(RootMotion),
               VORN_FIELD(RootMotionSpeed), VORN_FIELD(RootMotionRotation), VORN_READONLY(), VORN_UNIT("m"),
               VORN_FIELD(RootMotionDeltaPosition),
               // Death Events
               VORN_HEADER("Death Events"), VORN_FIELD(RagdollWhenDie), VORN_FIELD(SlowmotionWhenDie),
               // Ground Check Settings
               VORN_HEADER("Ground Check Settings"), VORN_FIELD(WhatIsGround), VORN_UNIT("m"),
               VORN_FIELD(GroundCheckRadious), VORN_UNIT("m"), VORN_FIELD(GroundCheckHeighOfsset),
               VORN_UNIT("m"), VORN_FIELD(GroundCheckSize),
               // Step Settings
               VORN_HEADER("Step Settings"), VORN_FIELD(EnableStepCorrection), VORN_FIELD(StepCorrectionMask),
               VORN_UNIT("m"), VORN_FIELD(FootstepHeight), VORN_UNIT("m"), VORN_FIELD(ForwardStepOffset),
               VORN_UNIT("m"), VORN_FIELD(StepHeight),
               // Footstep Settings
               VORN_HEADER("Footstep Settings"), VORN_UNIT("s"), VORN_FIELD(MaxFootstepTime),
               VORN_FIELD(FootstepAudioClips),
               // Punch Attacks Settings
               VORN_HEADER("Punch Attacks Settings"), VORN_FIELD(EnabledPunchAttacks),
               VORN_FIELD(PunchCollisionParticle),
               // Weapons Settings
               VORN_HEADER("Weapons Settings"), VORN_FIELD(CrosshairHitMask), VORN_FIELD(PivotWeapons),
               VORN_FIELD(WeaponPositions), VORN_FIELD(Weapons), VORN_FIELD(HumanoidSpine),
               // States
               VORN_HEADER("States"), VORN_FIELD(Health), VORN_READONLY(), VORN_FIELD(IsDead),
               VORN_READONLY(), VORN_FIELD(DisableAllMove), VORN_READONLY(), VORN_FIELD(CanMove),
               VORN_READONLY(), VORN_FIELD(IsMoving), VORN_READONLY(), VORN_FIELD(IsRunning), VORN_READONLY(),
               VORN_FIELD(IsCrouched), VORN_READONLY(), VORN_FIELD(IsJumping), VORN_READONLY(),
               VORN_FIELD(IsGrounded), VORN_READONLY(), VORN_FIELD(ToEnterVehicle), VORN_READONLY(),
               VORN_FIELD(IsSliding),
               // entry points for animation events and timers
               VORN_METHOD(reload), VORN_METHOD(bulletcasing), VORN_METHOD(nomove), VORN_METHOD(move),
               VORN_METHOD(uppunch), VORN_METHOD(Rpunch), VORN_METHOD(Lpunch), VORN_METHOD(noik),
               VORN_METHOD(ik), VORN_METHOD(roll), VORN_METHOD(rollout), VORN_METHOD(_disablejump),
               VORN_METHOD(_disableroll), VORN_METHOD(EnableMove), VORN_METHOD(DisableLocomotion),
               VORN_METHOD(DisableLocomotionForTime), VORN_METHOD(_NextWeapon), VORN_METHOD(_PreviousWeapon),
               VORN_METHOD(WeaponRecoil));

} // namespace vorn
