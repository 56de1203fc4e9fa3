// ThirdPersonController frame and physics cycles, the dead state and the weapon-state step.

#include "engine/animation/Animator.h"
#include "engine/physics/Physics.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/Weapon.h"

namespace vorn {

void ThirdPersonController::Update() {
    if (IsDead) {
        ApplyDeadState();
        return;
    }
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
