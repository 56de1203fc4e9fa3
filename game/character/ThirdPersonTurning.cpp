// ThirdPersonController turning step: the desired direction, turning the body and its lean.

#include "engine/animation/Animator.h"
#include "game/character/ThirdPersonController.h"
#include "game/utilities/Blending.h"

namespace vorn {

// The camera heading keeps only y and w, so it is not unit length while the camera pitches (and
// zero when it is upside down): rotations handed to transforms are normalised (zero -> none).
void ThirdPersonController::Rotate() {
    if (IsDriving || IsAttacking) return;
    const float dt = Time::deltaTime();
    Transform& self = transform();
    Transform& direction = *DirectionTransform;

    DesiredDirection = Vector3(HorizontalX, 0, VerticalY);
    const Vector3 e = self.eulerAngles();
    float yaw = e.y;

    if (IsMoving) {
        if (std::abs(HorizontalX) > 0.01f || std::abs(VerticalY) > 0.01f) {
            direction.SetRotation(Normalize(LookRotation(DesiredDirection) * DesiredCameraRotation));
            direction.SetRotation(
                Normalize(FromToRotation(direction.up(), self.up()) * direction.rotation()));
        }
        direction.SetPosition(self.position());
        yaw = BlendAngle(yaw, direction.eulerAngles().y, RotationSpeed * dt);
    }

    const float a = AngleAboutAxis(self.forward(), direction.forward(), self.up());

    if (IsMoving && BodyInclination && CanMove && !WallInFront) {
        if (IsGrounded) {
            BodyRotation = BlendAngle(BodyRotation, a / 180.0f, 2.5f * dt);
            if (std::abs(a) < 10.0f) {
                BodyRotation = BlendAngle(BodyRotation, 0, 2 * dt);
                self.SetRotation(Lerp(self.rotation(), direction.rotation(), 3 * dt));
            }
        } else {
            BodyRotation = Blend(BodyRotation, 0, 8 * dt);
        }
    } else {
        BodyRotation = Blend(BodyRotation, 0, 8 * dt);
    }
    anim->SetFloat("bodyrotation", BodyRotation);

    if (IsArmed && WeaponInUse) {
        if (!IsRolling) self.SetRotation(Slerp(self.rotation(), Normalize(DesiredCameraRotation), 15 * dt));
    } else if (!(RootMotionRotation && RootMotion)) {
        self.SetEulerAngles(Vector3(e.x, yaw, e.z));
    }

    SetLayer1Weight(IsArmedWeight);
    anim->SetBool("armed", IsArmed);

    if (IsRolling) {
        IsArmedWeight = Blend(IsArmedWeight, 0, 5 * dt);
        InverseKinematics = false;
        CanMove = false;
        if (!NearlyZero(DesiredDirection))
            self.SetRotation(Slerp(
                self.rotation(), Normalize(LookRotation(DesiredDirection) * DesiredCameraRotation), 8 * dt));
    }
}

} // namespace vorn
