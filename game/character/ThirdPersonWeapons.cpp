// ThirdPersonController weapon handling and melee: switching, pick-up, trigger, hand IK and
// look-at, recoil, punches.

#include <string>

#include "engine/animation/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/camera/CamPivotController.h"
#include "game/character/ThirdPersonController.h"
#include "game/input/VornInput.h"
#include "game/utilities/Blending.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {

namespace {

// Handles carried weapons, the hands that hold them, and punches. WeaponID is an index into
// Weapons, with -1 for unarmed; SwitchWeapons moves it and keeps WeaponInUse in step, while
// PickUpWeapons unlocks entries and adds ammunition. WeaponIKControl places the holder and copies
// the grip points into the hand targets each controlled frame, and OnAnimatorIK applies them with
// the shared WeightIK. Recoil moves the grip point itself, so it reaches the hand through the same
// path. Punches work only unarmed and share one hit routine.
constexpr int kLevelWeaponLayer = 14;

} // namespace

// Returns null for an ID outside the holder's list, and callers must allow for that:
// WeaponIKControl then leaves the right-hand target where it was, and WeaponRecoil does nothing.
Transform* ThirdPersonController::WeaponPositionOf(const Weapon& weapon) {
    const WeaponAimRotationCenter& positions = *WeaponPositions;
    const int id = weapon.WeaponPositionID;
    if (id >= 0 && id < static_cast<int>(positions.WeaponPositionTransform.size()))
        return &*positions.WeaponPositionTransform[static_cast<size_t>(id)];
    // Reported once per firearm, not every frame it is held.
    if (reportedPosition_ != &weapon) {
        reportedPosition_ = &weapon;
        Log::Error("Weapon '" + weapon.gameObject().name + "': WeaponPositionID " + std::to_string(id) +
                   " is not an entry of the weapon holder's WeaponPositionTransform");
    }
    return nullptr;
}

// Steps WeaponID one place, skips locked weapons by calling itself, and passes through unarmed at
// either end. A switch during a reload is refused, though aiming has already been dropped by then.
void ThirdPersonController::SwitchWeapons(SwitchDirection Direction) {
    IsAiming = false;
    if (IsReloading) return;
    if (PivotWeapons) {
        Transform& holder = PivotWeapons->transform();
        // Tips the holder by 30 degrees as a draw movement; WeaponIKControl then turns it back
        // toward the camera over the next frames.
        holder.SetLocalEulerAngles(Vector3(holder.localEulerAngles().x + 30, 0, 0));
    }
    // Below the 0.7 that InputStep asks for before firing, so the weapon has to come up first.
    WeightIK = 0.4f;
    const int count = static_cast<int>(Weapons.size());
    if (Direction == SwitchDirection::Forward) {
        WeaponID += 1;
        for (int i = 0; i < count; ++i) {
            Weapon& w = *Weapons[static_cast<size_t>(i)];
            if (i == WeaponID) {
                if (w.Unlocked) {
                    w.gameObject().SetActive(true);
                    WeaponInUse = &w;
                } else {
                    // The nested call moves WeaponID on, and this loop then meets the new index
                    // and selects it again, so clearing WeaponInUse afterwards loses nothing. From
                    // 0 with weapon 1 locked and 2 unlocked, the nested call picks 2 and the outer
                    // loop picks it once more at i = 2. If no unlocked weapon follows, no later
                    // index matches and the result is unarmed.
                    SwitchWeapons(SwitchDirection::Forward);
                    WeaponInUse = nullptr;
                }
            } else {
                w.gameObject().SetActive(false);
            }
        }
    } else if (Direction == SwitchDirection::Backward) {
        WeaponID -= 1;
        for (int i = count - 1; i >= 0; --i) {
            Weapon& w = *Weapons[static_cast<size_t>(i)];
            if (i == WeaponID) {
                if (w.Unlocked) {
                    w.gameObject().SetActive(true);
                    WeaponInUse = &w;
                } else {
                    // Same idea downwards: the loop runs from high to low so that it still meets
                    // the lower index chosen by the nested call.
                    WeaponInUse = nullptr;
                    SwitchWeapons(SwitchDirection::Backward);
                }
            } else {
                w.gameObject().SetActive(false);
            }
        }
    }
    if (IsArmed) {
        IsAttacking = false;
        currenttimetodisable_isattacking = 0;
    }
    // Both ends lead to unarmed. With three weapons, forward from 2 gives 3 and then -1; backward
    // from -1 gives -2, then 3, then -1, so it stays unarmed instead of wrapping to the last
    // weapon.
    if (WeaponID == -2) WeaponID = count;
    if (WeaponID == count) {
        WeaponID = -1;
        WeaponInUse = nullptr;
        IsArmed = false;
    }
    if (WeaponID == -1) {
        WeaponInUse = nullptr;
        InverseKinematics = false;
    } else {
        // IsArmed is not raised here: WeaponStateStep derives it from WeaponID later in the same
        // Update.
        InverseKinematics = true;
    }
    Shot = false;
}

void ThirdPersonController::PickUpWeapons() {
    const Transform& cam = MyCamera->transform();
    RaycastHit hit;
    // The ray runs from the camera to one unit beyond its Distance setting, so a distance of 3
    // reaches 4. WeaponLayer also holds solid layers such as Walls, so the first thing hit must
    // itself be a weapon: one behind a wall cannot be picked up.
    if (!Physics::Raycast(cam.position(), cam.forward(), hit, MyPivotCamera->Distance + 1, WeaponLayer) ||
        !hit.collider || hit.collider->gameObject().layer() != kLevelWeaponLayer) {
        ToPickupWeapon = false;
        return;
    }
    ToPickupWeapon = true;
    if (!VORN_INPUT_SYSTEM::VornInput::GetButtonDown(VORN_INPUT_SYSTEM::Buttons::PickupButton)) return;
    Weapon* found = hit.collider->GetComponentInParent<Weapon>();
    if (!found) {
        Log::Error("Pick-up '" + hit.collider->gameObject().name + "' on layer 14 has no Weapon component");
        return;
    }
    if (Weapons.empty()) {
        Log::Warning("The Third Person Controller does not yet have any weapons registered to the ID:" +
                     std::to_string(found->WeaponSwitchID) +
                     " don't you forget to link any existing weapons within the hand of the third person "
                     "controller with this ID?");
        return;
    }
    const int id = found->WeaponSwitchID;
    // The ID comes from the object in the level and is used as an index, so it is checked before
    // the access. A pick-up that fails here stays in the level.
    if (id < 0 || id >= static_cast<int>(Weapons.size())) {
        Log::Error("Pick-up '" + found->gameObject().name + "': WeaponSwitchID " + std::to_string(id) +
                   " is not an index of the character's Weapons");
        return;
    }
    Weapon& carried = *Weapons[static_cast<size_t>(id)];
    if (!carried.Unlocked) carried.Unlocked = true;
    // The character keeps its own copy of the weapon; the object found only unlocks it and gives
    // its magazine to the reserve. With 30 in reserve, a pick-up holding 12 makes 42, so finding
    // the same weapon again still yields ammunition.
    carried.TotalBullets += found->BulletsAmounts;
    gameObject().world().Destroy(found->gameObject());
}

void ThirdPersonController::PullWeaponTrigger() {
    if (!WeaponInUse) return;
    Weapon& w = *WeaponInUse;
    if (w.CanShoot) {
        w.Shot();
        w.IsShooted = true;
    }
    // IsShooted was set just above when the shot went off, so a bolt-action weapon starts its bolt
    // clip in the same call that fired.
    if (w.FireMode == WeaponFireMode::BoltAction && w.IsShooted) anim->SetTrigger("pullbolt");
}

void ThirdPersonController::WeaponIKControl() {
    const float dt = Time::deltaTime();
    if (IsArmed && !IsRolling) {
        Transform& holder = PivotWeapons->transform();
        // The holder follows the spine, takes the body's yaw and then eases toward the camera's
        // rotation, by a quarter of the way per frame at 60 frames per second. The grip points are
        // copied after this, so they include the new pose.
        holder.SetPosition(HumanoidSpine->position());
        const Vector3 e = holder.eulerAngles();
        holder.SetRotation(Euler(e.x, transform().eulerAngles().y, e.z));
        holder.SetRotation(Lerp(holder.rotation(), MyCamera->transform().rotation(), 15 * dt));
    }
    if (WeaponInUse) {
        if (Transform* p = WeaponPositionOf(*WeaponInUse))
            IKPositionRightHand->SetPositionAndRotation(p->position(), p->rotation());
        if (Transform* left = WeaponInUse->IK_Position_LeftHand.get())
            IKPositionLeftHand->SetPositionAndRotation(left->position(), left->rotation());
    }
    // Hands come onto the weapon faster than they let go: with a 0.02 s frame the blend factor is
    // 0.1 going up and 0.06 going down.
    WeightIK = InverseKinematics ? Blend(WeightIK, 1, 5 * dt) : Blend(WeightIK, 0, 3 * dt);
}

void ThirdPersonController::OnAnimatorIK(int layerIndex) {
    if (layerIndex != 0 || DisableAllMove || IsDead) return;
    Animator& a = *anim;
    if (WeaponInUse && !IsRolling && !IsDriving) {
        a.SetIKRotationWeight(AvatarIKGoal::RightHand, WeightIK);
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, WeightIK);
        a.SetIKPosition(AvatarIKGoal::RightHand, IKPositionRightHand->position());
        a.SetIKRotation(AvatarIKGoal::RightHand, IKPositionRightHand->rotation());
        // The left-hand grip is optional. A weapon without one leaves that hand to the animation.
        if (WeaponInUse->IK_Position_LeftHand) {
            a.SetIKRotationWeight(AvatarIKGoal::LeftHand, WeightIK);
            a.SetIKPositionWeight(AvatarIKGoal::LeftHand, WeightIK);
            a.SetIKPosition(AvatarIKGoal::LeftHand, IKPositionLeftHand->position());
            a.SetIKRotation(AvatarIKGoal::LeftHand, IKPositionLeftHand->rotation());
        }
        a.SetLookAtWeight(WeightIK, 0.5f * WeightIK, WeightIK);
        a.SetLookAtPosition(HumanoidSpine->position() + MyCamera->transform().forward() * 200.0f);
    }
    if (IsDriving) {
        Vehicle& v = *VehicleInArea;
        // Goals and targets are paired by position, so both arrays must keep the same order. A
        // vehicle has to supply all four targets, since they are dereferenced below without a
        // test.
        const AvatarIKGoal goals[] = {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand,
                                      AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot};
        const Ref<Transform>* targets[] = {&v.RightHandPositionIK, &v.LeftHandPositionIK,
                                           &v.RightFootPositionIK, &v.LeftFootPositionIK};
        for (AvatarIKGoal goal : goals) {
            a.SetIKRotationWeight(goal, 1);
            a.SetIKPositionWeight(goal, 1);
        }
        a.SetLookAtWeight(0.9f, 0, 0.8f);
        a.SetLookAtPosition(HumanoidSpine->position() + MyCamera->transform().forward() * 50.0f);
        for (int i = 0; i < 4; ++i) {
            const Transform& t = **targets[i];
            a.SetIKPosition(goals[i], t.position());
            a.SetIKRotation(goals[i], t.rotation());
        }
    }
}

void ThirdPersonController::WeaponRecoil() {
    if (!WeaponInUse) return;
    Weapon& w = *WeaponInUse;
    Transform* p = WeaponPositionOf(w);
    if (!p) return;
    // Moves the grip point rather than the hand: the next WeaponIKControl copies it into the
    // right-hand target, which carries the kick into the arm.
    p->SetPosition(p->position() - p->forward() * w.RecoilForce);
    p->Rotate(Vector3(0, -w.RecoilForceRotation, 0), Space::Self);
    CamPivotController& rig = *MyPivotCamera;
    // The kick scales with the weapon: sensibility 0.5 and RecoilForce 0.1 change rotX by -1.
    if (rig.CameraShakeWhenShooting) rig.rotX += rig.CameraShakeSensibility * -20.0f * w.RecoilForce;
}

// Starts the clip and the attack state but tests no hit; PunchHit does that. While IsAttacking is
// set, Rotate stops turning the body and unarmed Movement bleeds off its speed.
void ThirdPersonController::PunchAttack() {
    if (WeaponInUse || !IsGrounded || IsArmed) return;
    currenttimetodisable_isattacking = 0;
    IsAttacking = true;
    anim->SetTrigger("punch");
    IsCrouched = false;
}

// The three punch entry points differ only in log text, lunge speed, the bone that strikes and
// camera shake. This one and Lpunch both strike with the left lower arm.
void ThirdPersonController::uppunch() {
    PunchHit("Attacked with a punch up", 4, static_cast<int>(HumanBodyBones::LeftLowerArm), 4);
}

void ThirdPersonController::Rpunch() {
    PunchHit("Attacked with a right punch", 3, static_cast<int>(HumanBodyBones::RightLowerArm), 3);
}

void ThirdPersonController::Lpunch() {
    PunchHit("Attacked with a left punch", 2, static_cast<int>(HumanBodyBones::LeftLowerArm), 2);
}

void ThirdPersonController::PunchHit(const char* logLine, float lungeSpeed, int bone, float shake) {
    IsAttacking = true;
    currenttimetodisable_isattacking = 0;
    Log::Info(logLine);
    const Vector3 forward = transform().forward();
    // Replaces the whole velocity, vertical part included, with a lunge along the facing
    // direction.
    rb->SetVelocity(forward * lungeSpeed);
    Transform& b = Require(anim->GetBoneTransform(static_cast<HumanBodyBones>(bone)));
    RaycastHit hit;
    // The ray starts 0.5 behind the arm bone and reaches 0.45 past it, so a surface the arm has
    // already entered is still found. On a miss the lunge stands, but there is no effect or shake.
    if (!Physics::Raycast(b.position() - forward * 0.5f, forward, hit, 0.95f, WhatIsGround)) return;
    if (GameObject* effect = PunchCollisionParticle.get()) {
        World& world = gameObject().world();
        // The effect is handed to Destroy with a delay of 1 second, so repeated hits do not pile
        // up objects in the level.
        world.Destroy(world.Instantiate(*effect, hit.point, b.rotation()), 1.0f);
    }
    CamPivotController& rig = *MyPivotCamera;
    // The shake is positive here, so a punch turns the camera's rotX the opposite way from weapon
    // recoil when the settings are positive.
    if (rig.CameraShakeWhenShooting) rig.rotX += rig.CameraShakeSensibility * shake;
}

} // namespace vorn
