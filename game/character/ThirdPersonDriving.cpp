// ThirdPersonController around the character: riding vehicles, tagged zones, footsteps and the
// foot-placement switches.

#include "engine/animation/Animator.h"
#include "engine/audio/AudioComponents.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/scene/GameObject.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ThirdPersonController.h"
#include "game/character/VornFootPlacement.h"
#include "game/input/VornInput.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Weapon.h"

namespace vorn {

// Keeps the character consistent with its vehicle and surroundings. The trigger callbacks pick the
// vehicle that may be entered, and DriveControl, run from Update, turns the vehicle button into
// entering or leaving and pins the seated body to the driver's seat. Zone contacts only set Health
// or the ragdoll state, and the frame step reacts to them later. FootstepsTimer and
// FootPlacementIKController read the flags left by the input and physics steps, so they must run
// after InputStep in the frame.
void ThirdPersonController::DriveControl() {
    anim->SetBool("driving", IsDriving);
    if (IsDriving && VehicleInArea) {
        Vehicle& vehicle = *VehicleInArea;
        CanMove = false;
        IsCrouched = false;
        IsJumping = false;
        VelocityMultiplier = 0;
        // The body takes the vehicle's velocity, so its rigidbody does not pull against the seat
        // position copied below.
        rb->SetVelocity(vehicle.rb->velocity());
        WeaponID = -1;
        IsArmedWeight = 0;
        IsArmed = false;
        if (WeaponInUse) {
            WeaponInUse->gameObject().SetActive(false);
            WeaponInUse = nullptr;
        }
        // InputStep wrote crouched, isgrounded and running earlier in this Update; these later
        // writes are the ones that stand while seated.
        anim->SetBool("crouched", false);
        SetLayer1Weight(IsArmedWeight);
        anim->SetBool("armed", IsArmed);
        anim->SetBool("isgrounded", true);
        anim->SetBool("running", false);
        anim->SetFloat("bodyrotation", 0);
        const Transform& seat = vehicle.DriverSeat();
        transform().SetPositionAndRotation(seat.position(), seat.rotation());
        SetBodySolid(false);
        vehicle.IsOn = true;
    } else {
        // This branch also completes an exit: the button below clears IsDriving, and on the next
        // frame the body turns solid again and the engine flag goes off.
        SetBodySolid(true);
        if (VehicleInArea) VehicleInArea->IsOn = false;
    }

    if (VORN_INPUT_SYSTEM::VornInput::GetButtonDown(VORN_INPUT_SYSTEM::Buttons::EnterVehicleButton)) {
        if (IsDriving && VehicleInArea) {
            IsDriving = false;
            // The seat handed its tilt to the body, so only the yaw is kept. This must come before
            // the offset below, which uses right() and would otherwise point up or down on a
            // slope.
            transform().SetEulerAngles(Vector3(0, transform().eulerAngles().y, 0));
            const float side = VehicleInArea->TypeOfVehicle == VehicleType::Car ? 1.2f : 0.5f;
            // Puts the character on its own left side of the vehicle. Facing +z beside a vehicle
            // at x = 10, it lands at x = 8.8 for a car and 9.5 for other types.
            transform().SetPosition(VehicleInArea->transform().position() - transform().right() * side);
        } else if (!IsDriving && VehicleInArea) {
            IsDriving = true;
            ToEnterVehicle = false;
            IsReloading = false;
        }
    }
    // If the vehicle is gone, driving ends here. OnAnimatorIK relies on this, since it
    // dereferences VehicleInArea whenever IsDriving is set.
    if (!VehicleInArea) IsDriving = false;
}

void ThirdPersonController::SetBodySolid(bool solid) {
    // Only on a change: re-setting the trigger flag rebuilds the shape (and its contacts) each frame.
    Collider* collider = GetComponent<Collider>();
    // Solid is the opposite of trigger, so equal values mean a mismatch: isTrigger true with solid
    // true calls SetIsTrigger(false).
    if (collider && collider->isTrigger == solid) collider->SetIsTrigger(!solid);
    if (rb->useGravity != solid) rb->SetUseGravity(solid);
}

// Vehicle areas are ignored while driving, so passing a parked vehicle cannot replace the one
// being driven. Zones are still checked in that state.
void ThirdPersonController::OnTriggerEnter(Collider& other) {
    if (other.CompareTag("VehicleArea") && !IsDriving) {
        VehicleInArea = other.GetComponentInParent<Vehicle>();
        ToEnterVehicle = true;
    }
    ZoneContact(other.gameObject());
}

void ThirdPersonController::OnTriggerExit(Collider& other) {
    // Leaving an area withdraws that vehicle's offer only: stepping off a motorcycle into the car
    // parked beside it leaves the motorcycle's area after entering the car's.
    if (other.CompareTag("VehicleArea") && !IsDriving &&
        other.GetComponentInParent<Vehicle>() == VehicleInArea.get()) {
        VehicleInArea = nullptr;
        ToEnterVehicle = false;
    }
}

void ThirdPersonController::OnCollisionEnter(const Collision& collision) {
    if (GameObject* other = collision.gameObject()) ZoneContact(*other);
}

// Shared by trigger and collision contacts, so a zone works with either kind of collider. Setting
// Health to 0 does not kill by itself: Die runs from a later Update or InputStep.
void ThirdPersonController::ZoneContact(const GameObject& other) {
    if (other.CompareTag("DeadZone")) {
        Health = 0;
        Log::Info("Killed by Dead Zone");
    }
    if (other.CompareTag("RagdollZone") && advancedRagdollController) {
        advancedRagdollController->State = RagdollState::Ragdolled;
        Log::Info("Ragdolled");
    }
}

void ThirdPersonController::FootstepsTimer() {
    if (!IsGrounded || !CanMove || IsRolling || IsDriving || FootstepAudioClips.empty()) return;
    if (std::abs(HorizontalX) <= 0.02f && std::abs(VerticalY) <= 0.02f) {
        currentFootstepTime = 0;
        return;
    }
    // Steps slow down with speed: if MaxFootstepTime were 0.4 s, a multiplier of 0.5 would give
    // one step per 0.8 s. Values above 1, reached in an unarmed run, count as 1.
    currentFootstepTime += Time::deltaTime() * Clamp01(VelocityMultiplier);
    if (currentFootstepTime < MaxFootstepTime) return;
    const Transform& self = transform();
    RaycastHit hit;
    // The ray reaches 0.5 below the character's position. On a miss or an unlisted surface the
    // timer is not reset, so the test repeats next frame and the step sounds as soon as a listed
    // surface is found.
    if (!Physics::Raycast(self.position() + self.up() * 0.5f, -self.up(), hit, 1.0f, WhatIsGround) ||
        !hit.collider)
        return;
    const GameObject& ground = hit.collider->gameObject();
    for (const FootstepAudios& entry : FootstepAudioClips) {
        if (!ground.CompareTag(entry.SurfaceTag)) continue;
        // An entry without clips still counts as the step: the timer restarts silently.
        if (!entry.AudioClips.empty()) {
            const int pick = Random::Range(0, static_cast<int>(entry.AudioClips.size()));
            AudioS->PlayOneShot(entry.AudioClips[static_cast<size_t>(pick)]);
        }
        currentFootstepTime = 0;
    }
}

void ThirdPersonController::FootPlacementIKController() {
    VornFootPlacement* feet = FootPlacerIK.get();
    if (!feet) return;
    if (!IsGrounded || IsJumping || IsDriving || IsDead || IsRolling) {
        // A roll leaves SmoothIKTransition as it was, while the other states in this branch switch
        // it off.
        if (!IsRolling) feet->SmoothIKTransition = false;
        feet->BlockBodyPositioning = true;
        feet->EnableDynamicBodyPlacing = false;
    } else {
        feet->SmoothIKTransition = true;
        feet->EnableDynamicBodyPlacing = !IsCrouched;
    }
}

} // namespace vorn
