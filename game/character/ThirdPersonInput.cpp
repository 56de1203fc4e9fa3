// ThirdPersonController input step: what the player's buttons and sticks do this frame.

#include "engine/animation/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/camera/CamPivotController.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ThirdPersonController.h"
#include "game/input/VornInput.h"
#include "game/utilities/Blending.h"
#include "game/weapons/Weapon.h"

namespace vorn {

using VORN_INPUT_SYSTEM::Axis;
using VORN_INPUT_SYSTEM::Buttons;
using VORN_INPUT_SYSTEM::VornInput;

// Turns buttons and sticks into the flags and animator triggers that the rest of the frame acts
// on, and starts death. InputStep runs first in Update's control block: Rotate and Movement use
// its stick values, camera heading and movement flags, and WeaponStateStep and DriveControl then
// correct the weapon and driving state. Its sections depend on their order, for example the ground
// check comes before jump and roll. Die is also called straight from Update while control is
// suspended, and once it sets IsDead, later frames run only ApplyDeadState.
void ThirdPersonController::Die() {
    anim->SetTrigger("die");
    if (SlowmotionWhenDie) MyPivotCamera->DoSlowMotion(0.1f, 4);
    if (AdvancedRagdollController* ragdoll = advancedRagdollController.get()) {
        // A body already lying in its ragdoll (a zone, key G) stays down too: its rest timer, set
        // before the death, would get it up.
        if (RagdollWhenDie || ragdoll->State == RagdollState::Ragdolled) {
            ragdoll->State = RagdollState::Ragdolled;
            // The long rest time and the cancelled invoke work together: the first replaces the
            // wait before getting up, the second removes a call already scheduled.
            ragdoll->TimeToGetUp = 900;
            ragdoll->CancelInvoke("SetWaitStablePositionInvoked");
        }
    }
    IsDead = true;
}

void ThirdPersonController::InputStep() {
    const float dt = Time::deltaTime();
    Transform& self = transform();

    // 1. death (the rest of the step still runs this frame)
    if (Health <= 0 && !IsDead) Die();

    // 2-3. sticks and the camera's heading
    HorizontalX = Clamp(VornInput::GetAxis(Axis::MoveHorizontal), -1.0f, 1.0f);
    VerticalY = Clamp(VornInput::GetAxis(Axis::MoveVertical), -1.0f, 1.0f);
    const Quaternion cam = MyCamera->transform().rotation();
    // Dropping x and z leaves the turn about the vertical axis. The result is not unit length
    // under pitch: heading 0 with a 60 degree pitch gives w = 0.866 and y = 0, so users must
    // normalise it.
    DesiredCameraRotation = Quaternion(cam.w, 0, cam.y, 0);

    // 4. crouch
    if (IsGrounded && !IsRunning && !IsDriving) {
        if (VornInput::GetButtonDown(Buttons::CrouchButton)) IsCrouched = !IsCrouched;
        // The held test overrides whatever the toggle above produced, and release clears the flag,
        // so crouching lasts as long as the button is held. Running cancels it in section 10.
        if (VornInput::GetButton(Buttons::CrouchButton)) IsCrouched = true;
        if (VornInput::GetButtonUp(Buttons::CrouchButton)) IsCrouched = false;
    }
    anim->SetBool("crouched", IsCrouched);

    // 5. ground check: any ground collider in a box around the feet, turned with the body
    if (!IsDriving) {
        const Vector3 centre = self.position() + self.up() * GroundCheckHeighOfsset;
        const Vector3 half(GroundCheckRadious, GroundCheckSize, GroundCheckRadious);
        // Only whether something was found matters, so the four-entry buffer is enough even when
        // more colliders overlap.
        const int found = Physics::OverlapBoxNonAlloc(centre, half, groundBuffer_, 4, self.rotation(),
                                                      WhatIsGround, QueryTriggerInteraction::UseGlobal);
        // Just after take-off the box can still touch the ground; without the IsJumping test the
        // character would count as grounded again at once.
        IsGrounded = found > 0 && !IsJumping;
    }

    // 6.
    anim->SetBool("isgrounded", IsGrounded);
    anim->SetBool("jumping", IsJumping);

    // 7. wall test along the desired direction
    RaycastHit wall;
    // Probes 0.6 ahead from one unit up, along the desired direction rather than the body's
    // facing, which may lag behind. Rotate runs later, so this is the direction from the previous
    // frame. WallInFront also stops Movement from building speed up again.
    if (Physics::Raycast(self.position() + self.up(), DirectionTransform->forward(), wall, 0.6f,
                         WhatIsGround)) {
        WallInFront = true;
        VelocityMultiplier = Blend(VelocityMultiplier, 0, 5 * dt);
    } else {
        WallInFront = false;
    }

    // 8. jump
    if (VornInput::GetButtonDown(Buttons::JumpButton) && IsGrounded && !IsJumping && !IsRolling &&
        !IsDriving) {
        rb->AddForce(self.up() * 200.0f * JumpForce, ForceMode::Impulse);
        // Cleared at once so that a roll pressed in the same frame is refused by section 9. The
        // animator was already updated above and sees the jump on the next frame.
        IsGrounded = false;
        IsCrouched = false;
        IsJumping = true;
        Invoke("_disablejump", 0.5f);
    }

    // 9. roll request (IsRolling itself comes from the clip's "roll" event)
    if (VornInput::GetButtonDown(Buttons::RollButton) && IsGrounded && !IsRolling) {
        anim->SetTrigger("roll");
        Invoke("_disableroll", 1.0f);
    }

    // 10. run
    const bool runHeld = VornInput::GetButton(Buttons::RunButton);
    if (runHeld) {
        IsRunning = true;
        IsCrouched = false;
    } else {
        IsRunning = false;
    }
    anim->SetBool("running", runHeld);

    // 11. punch
    if (EnabledPunchAttacks && VornInput::GetButtonDown(Buttons::ShotButton) && !IsRolling && !IsDriving &&
        !IsArmed && !WeaponInUse)
        PunchAttack();

    // 12. attack timer
    if (IsAttacking) {
        currenttimetodisable_isattacking += dt;
        // PunchAttack and PunchHit both reset this timer, so the attack ends 0.7 s after the
        // latest of them, not after the first punch.
        if (currenttimetodisable_isattacking >= 0.7f) {
            currenttimetodisable_isattacking = 0;
            IsAttacking = false;
        }
    }

    // 13. armed rules
    if (IsArmed && WeaponInUse) {
        Weapon& w = *WeaponInUse;
        if (VornInput::GetButtonDown(Buttons::AmingButton)) IsAiming = !IsAiming;
        CanShoot = w.CanShoot;
        // SwitchWeapons drops WeightIK to 0.4, so a newly drawn weapon cannot fire until
        // WeaponIKControl has blended the weight back above 0.7.
        const bool ready = !IsRolling && !IsDriving && WeightIK > 0.7f;
        const bool shotHeld = VornInput::GetButton(Buttons::ShotButton);
        if (w.FireMode == WeaponFireMode::SemiAuto) {
            if (shotHeld && ready && CanShoot) PullWeaponTrigger();
            // A fresh press can fire without CanShoot, provided the magazine is not empty, a shot
            // was already marked and CurrentFireRateToShoot has passed 0.12.
            if (VornInput::GetButtonDown(Buttons::ShotButton) && ready && w.BulletsAmounts > 0 &&
                w.IsShooted && w.CurrentFireRateToShoot > 0.12f)
                w.Shot();
        } else if (shotHeld && ready && CanShoot) {
            PullWeaponTrigger();
        }
        // Comes after the toggle above, so an aim press made while rolling, driving or reloading
        // is undone in the same frame.
        if (IsRolling || IsDead || IsDriving || IsReloading || w.AimMode == WeaponAimMode::None)
            IsAiming = false;
        if (VornInput::GetButtonDown(Buttons::ReloadButton) && w.BulletsAmounts < w.BulletsPerMagazine &&
            w.TotalBullets > 0 && !IsReloading) {
            anim->SetTrigger("reload");
            IsReloading = true;
        }
        // Holding the trigger on an empty magazine reloads without the reload button. The
        // IsReloading flag set just above keeps both cases from triggering the clip twice in one
        // frame.
        if (shotHeld && w.BulletsAmounts == 0 && w.TotalBullets > 0 && !IsReloading) {
            anim->SetTrigger("reload");
            IsReloading = true;
        }
    }

    // 14.
    if (IsDriving) return;

    // 15. weapon switching
    const float wheel = ScrollWheel();
    // The wheel stops at the last weapon: with three weapons it goes no further than ID 2. The
    // buttons below have no such limit and step past the end to unarmed.
    if (wheel >= 0.05f && WeaponID < static_cast<int>(Weapons.size()) - 1) {
        SwitchWeapons(SwitchDirection::Forward);
        InverseKinematics = true;
    }
    if (wheel <= -0.05f && WeaponID >= 0) SwitchWeapons(SwitchDirection::Backward);
    if (VornInput::GetButtonDown(Buttons::NextWeaponButton)) SwitchWeapons(SwitchDirection::Forward);
    if (VornInput::GetButtonDown(Buttons::PreviousWeaponButton)) SwitchWeapons(SwitchDirection::Backward);
}

} // namespace vorn
