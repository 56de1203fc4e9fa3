// ThirdPersonController frame and physics cycles, the dead state and the weapon-state step.

#include "engine/animation/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/Weapon.h"

namespace vorn {

void ThirdPersonController::Update() {
    if (IsDead) {
        ApplyDeadState();
        return;
    }
    if (transform().position().y < fallLimitY_ && Health > 0) {
        Health = 0;
        Log::Info("Fell out of the level");
    }
    // With control suspended (a ragdoll, a scripted pause) the input step does not run: death
    // cannot wait for it, or a ragdoll fallen into a dead zone or out of the level never dies.
    if (DisableAllMove && Health <= 0) Die();
    if (!DisableAllMove) {
        InputStep();
        Rotate();
        FootstepsTimer();
        WeaponStateStep();
        DriveControl();
        PickUpWeapons();
        WeaponIKControl();
        FootPlacementIKController();
    }
    if (DisableAllMove) {
        SetLayer1Weight(0);
        WeightIK = 0;
    }
}

void ThirdPersonController::FixedUpdate() {
    if (IsDead) return;
    Movement();
    StepCorrect();
}

void ThirdPersonController::ApplyDeadState() {
    Health = 0;
    CanMove = IsArmed = IsRolling = IsDriving = Shot = WallInFront = InverseKinematics = false;
    IsRunning = IsCrouched = IsJumping = IsGrounded = false;
    SetLayer1Weight(0);
    // Only the heading stays: the body stands upright where it faces.
    const Quaternion q = transform().rotation();
    transform().SetRotation(Normalize(Quaternion(q.w, 0, q.y, 0)));
    SetBodySolid(true);
    rb->SetVelocity(transform().up() * rb->velocity().y);
}

void ThirdPersonController::WeaponStateStep() {
    if (IsArmed && WeaponInUse && WeaponInUse->BulletsAmounts == 0) {
        Shot = false;
        CanShoot = false;
    }
    IsArmed = WeaponID != -1;
    WeaponID = Clamp(WeaponID, -1, static_cast<int>(Weapons.size()));
}

} // namespace vorn
