// ThirdPersonController physics step: slope slide, speed fractions, velocity, step correction,
// and the root-motion pass.

#include "engine/animation/Animator.h"
#include "engine/physics/Physics.h"
#include "game/character/ThirdPersonController.h"
#include "game/flow/GameManagerAndUI.h"
#include "game/utilities/Blending.h"

namespace vorn {

// Moves the rigidbody once per physics step. Movement first lets SlopeSlide measure the ground,
// then blends VelocityMultiplier toward a target set by stance, running and slope, and turns it
// into velocity along the desired direction; StepCorrect follows, to hold the body down on drops
// and lift it over small steps. With root motion on, OnAnimatorMove supplies the unarmed ground
// velocity instead. Velocity writes here add back the current vertical speed, so gravity and the
// slide survive them.
void ThirdPersonController::Movement() {
    const float dt = Time::deltaTime();
    Transform& self = transform();

    SlopeSlide();

    if (RootMotion) anim->applyRootMotion = IsGrounded && !IsJumping && !IsRolling;

    if (VerticalY > 0.01f || VerticalY < -0.01f || HorizontalX > 0.01f || HorizontalX < -0.01f)
        IsMoving = true;
    // Stick values between 0 and 0.01 change nothing, so IsMoving keeps its last state: easing off
    // to 0.005 still counts as moving until the stick reads exactly 0.
    if (VerticalY == 0 && HorizontalX == 0) IsMoving = false;

    if (IsArmed && WeaponInUse && !IsDriving && !IsRolling) {
        IsArmedWeight = Blend(IsArmedWeight, 1, 5 * dt);
        const float f = (Game->IsMobile ? 8.0f : 4.0f) * dt;
        // The factor 3 scales the speed fraction to the animator's range: with the stick full
        // forward on flat ground, walking (0.5) heads for 1.5 and running (1) for 3.
        anim->SetFloat("vertical", Blend(anim->GetFloat("vertical"), VelocityMultiplier * 3 * VerticalY, f));
        anim->SetFloat("horizontal",
                       Blend(anim->GetFloat("horizontal"), VelocityMultiplier * 3 * HorizontalX, f));
        if (CanMove && IsGrounded)
            rb->SetVelocity(DirectionTransform->forward() * VelocityMultiplier * Speed +
                            self.up() * rb->velocity().y);
        // Steeper ground lowers the target and quickens the blend. At 30 degrees a run heads for 1
        // - 30/90 = 0.67 at a rate of 2.75 * dt, and a walk for 0.5 - 30/400 = 0.425.
        if (IsRunning && !WallInFront && IsGrounded && IsMoving)
            VelocityMultiplier = Blend(VelocityMultiplier, 1 - GroundAngle / 90, (GroundAngle / 40 + 2) * dt);
        if (!IsRunning && !WallInFront && IsGrounded && IsMoving)
            VelocityMultiplier = Blend(VelocityMultiplier, 0.5f - GroundAngle / 400, 5 * dt);
        if (!IsMoving) VelocityMultiplier = Blend(VelocityMultiplier, 0, 5 * dt);
    } else if (!IsArmed && !IsDriving) {
        IsArmedWeight = Blend(IsArmedWeight, 0, 5 * dt);
        anim->SetFloat("velocity", VelocityMultiplier);
        // Skipped with RootMotion, where OnAnimatorMove sets the velocity, and while attacking, so
        // the lunge from PunchHit is not overwritten.
        if (IsGrounded && CanMove && !IsAttacking && !RootMotion) {
            // Curved movement follows the body's facing, so the path bends while Rotate is still
            // turning it; otherwise the velocity takes the desired direction at once.
            const Vector3 along = CurvedMovement ? self.forward() : DirectionTransform->forward();
            rb->SetVelocity(along * VelocityMultiplier * Speed + self.up() * rb->velocity().y);
        }
        if (!IsMoving || IsAttacking) {
            VelocityMultiplier = Blend(VelocityMultiplier, 0, 5 * dt);
            IsRunning = false;
        } else if (!WallInFront) {
            // An unarmed run peaks higher than an armed one: 1.5 on flat ground, 1.0 at 20 degrees
            // and 0.5 at 40.
            if (IsRunning)
                VelocityMultiplier =
                    Blend(VelocityMultiplier, 1.5f - GroundAngle / 40, (GroundAngle / 40 + 2) * dt);
            else
                VelocityMultiplier = Blend(VelocityMultiplier, 0.5f - GroundAngle / 400, 5 * dt);
        }
    }

    SetLayer1Weight(IsArmedWeight);
    anim->SetBool("armed", IsArmed);

    if (IsRolling && !WallInFront) {
        // A roll moves the position directly at 4 units per second, or 0.08 in a 0.02 s step.
        // Zeroing the multiplier makes walking build up from rest afterwards.
        self.SetPosition(self.position() + self.forward() * 4.0f * Time::fixedDeltaTime());
        VelocityMultiplier = 0;
    }

    if (IsGrounded) {
        // Gives back the control that Rotate takes away during a roll and DriveControl while
        // seated. In the air CanMove keeps its last value.
        CanMove = true;
        LastVelMult = VelocityMultiplier;
        LastX = HorizontalX;
        LastY = VerticalY;
    } else {
        // Airborne bodies sink an extra unit per second on top of the rigidbody's own motion, and
        // the stick only adds to the velocity instead of replacing it.
        self.SetPosition(self.position() - self.up() * dt);
        if (IsMoving)
            rb->SetVelocity(rb->velocity() +
                            DirectionTransform->forward() * (AirInfluenceControll / 10) * dt);
    }
}

void ThirdPersonController::SlopeSlide() {
    const Transform& self = transform();
    RaycastHit hit;
    // If the ray finds nothing within 0.7 below the position, GroundAngle and IsSliding keep their
    // last values.
    if (!Physics::Raycast(self.position() + self.up() * 0.3f, -self.up(), hit, 1.0f, WhatIsGround)) return;
    const Vector3 up(0, 1, 0);
    // A zero normal has no angle to the vertical, so it is treated as flat ground before
    // UnsignedAngle is called.
    if (std::sqrt(Dot(up, up) * Dot(hit.normal, hit.normal)) < 1e-15f) {
        GroundAngle = 0;
        IsSliding = false;
        return;
    }
    GroundAngle = UnsignedAngle(up, hit.normal);
    if (GroundAngle > 45) {
        // The first step on a slope above 45 degrees only resets the speed. Later steps add
        // gravity: at -10 with 0.02 s steps that is -0.2 each, or -2 after ten.
        if (!IsSliding) {
            SlidingVelocity = 0;
            IsSliding = true;
            return;
        }
        SlidingVelocity += Physics::gravity().y * Time::deltaTime();
        const Vector3 v = rb->velocity();
        rb->SetVelocity(Vector3(v.x, SlidingVelocity, v.z));
    } else {
        IsSliding = false;
    }
}

void ThirdPersonController::StepCorrect() {
    const float dt = Time::deltaTime();
    Transform& self = transform();
    if (IsGrounded && IsMoving && EnableStepCorrection) {
        const Vector3 ahead = DirectionTransform->forward();
        RaycastHit stick;
        // Looks 0.3 ahead, down to 0.5 below the feet. Ground more than 0.05 lower gets a downward
        // push, so the body follows descending steps and slopes instead of leaving them.
        if (Physics::Raycast(self.position() + self.up() * 1.5f + ahead * 0.3f, -self.up(), stick, 2.0f,
                             WhatIsGround) &&
            static_cast<double>(stick.point.y) + 0.05 < static_cast<double>(self.position().y))
            rb->AddForce(Vector3(0, -10, 0), ForceMode::Impulse);

        // Clears the previous hit. If the probe then misses while AdjustHeight is on, the zero
        // point makes the lift below wait rather than chase an old step.
        Step_Hit = RaycastHit{};
        const bool probe =
            Physics::Raycast(self.position() + self.up() * FootstepHeight + ahead * ForwardStepOffset,
                             -self.up(), Step_Hit, FootstepHeight - StepHeight, WhatIsGround);
        if (probe && !AdjustHeight && Step_Hit.point.y > self.position().y + 0.03f) AdjustHeight = true;
    }
    if (AdjustHeight) {
        if (NearlyZero(Step_Hit.point)) return;
        // The lift scales with speed: at a multiplier of 0.5 and a 0.02 s step it closes 3% of the
        // remaining gap, and at 0 it does nothing.
        if (IsGrounded)
            self.SetPosition(Lerp(self.position(), Step_Hit.point + self.up() * ForwardStepOffset,
                                  VelocityMultiplier * 3 * dt));
        if (NearlyZero(self.position() - Step_Hit.point)) AdjustHeight = false;
    }
}

void ThirdPersonController::OnAnimatorMove() {
    if (!RootMotion || !IsGrounded || IsJumping || IsArmed || IsDriving) return;
    anim->updateMode = AnimatorUpdateMode::AnimatePhysics;
    // With a 0.02 s fixed step the two factors multiply the clip's movement by 200: a delta of
    // 0.02 gives a speed of 4 before RootMotionSpeed.
    RootMotionDeltaPosition = anim->deltaPosition() * Time::fixedDeltaTime();
    rb->SetVelocity(RootMotionDeltaPosition * 10000.0f * RootMotionSpeed +
                    transform().up() * rb->velocity().y);
    // Rotate leaves the yaw alone when both root-motion switches are on, so the clip turns the
    // body here. The y part of the quaternion is scaled, so 0.01 turns it by 1.6.
    if (RootMotionRotation) transform().Rotate(Vector3(0, anim->deltaRotation().y * 160.0f, 0), Space::Self);
}

} // namespace vorn
