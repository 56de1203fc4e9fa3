// CamPivotController: the pivot's follow in the physics step and the camera placement after all
// frame updates (on foot, aiming, dead, driving), field of view and wall avoidance.

#include "game/camera/CamPivotController.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/camera/CameraAccess.h"
#include "game/character/ThirdPersonController.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Weapon.h"

namespace vorn {

using camera_access::Deref;
using camera_access::Peek;

void CamPivotController::FixedUpdate() {
    ThirdPersonController& player = *PlayerTarget;
    if (player.IsDead) return;
    const float h = Time::fixedDeltaTime();

    Vector3 target;
    if (player.IsDriving) {
        const Transform& vehicle = Deref(player.VehicleInArea).transform();
        target = vehicle.position() + player.transform().up() * Y_adjustDriving +
                 vehicle.forward() * Z_adjustDriving;
    } else {
        target = Deref(player.HumanoidSpine).position() + player.transform().up() * TargetHeight;
    }
    Transform& pivot = transform();
    const Vector3 position = pivot.position();
    pivot.SetPosition(position + (target - position) * Clamp01(MovementSpeed * h));
}

void CamPivotController::LateUpdate() {
    PlaceCamera(Time::deltaTime());
}

void CamPivotController::PlaceCamera(float dt) {
    ThirdPersonController& player = *PlayerTarget;
    Camera& camera = *mCamera;
    Transform& cam = camera.transform();
    Transform& pivot = transform();

    // Aiming still holds the previous placement's value here.
    if (!player.IsDriving && !Aiming)
        cam.SetPosition(pivot.position() - pivot.forward() * ActualDistance + pivot.right() * X_adjust +
                        pivot.up() * Y_adjust);

    Aiming = player.IsAiming;

    float fovTarget = StartCameraFOV;
    float fovRate = 10.0f;
    const Weapon* weapon = Peek(player.WeaponInUse);
    if (Aiming && weapon && weapon->AimMode != WeaponAimMode::None) {
        const Transform& w = weapon->transform();
        const Vector3& offset = weapon->CameraAimingPosition;
        cam.SetPosition(w.position() + w.right() * offset.x + w.up() * offset.y + pivot.forward() * offset.z);
        fovTarget = weapon->CameraFOV;
        fovRate = 15.0f;
    }
    camera.fieldOfView += (fovTarget - camera.fieldOfView) * Clamp01(fovRate * dt);

    if (player.IsDead) {
        const Vector3 spine = Deref(player.HumanoidSpine).position();
        pivot.SetPosition(spine);
        cam.SetPosition(spine - pivot.forward() * Distance + pivot.right());
        cam.LookAt(spine);
    }

    const float d = player.IsArmed ? IsArmedDistance : Distance;
    ActualDistance += (d - ActualDistance) * Clamp01(5.0f * dt);

    if (player.IsDriving) {
        const bool motorcycle = Deref(player.VehicleInArea).TypeOfVehicle == VehicleType::Motorcycle;
        const float D = motorcycle ? DistanceMotocycleDriving : DistanceCarDriving;
        cam.SetPosition(pivot.position() - pivot.forward() * D + pivot.right() * X_adjustDriving +
                        pivot.up() * Y_adjustDriving);
    }

    AvoidWalls(cam, player.IsDriving);
}

void CamPivotController::AvoidWalls(Transform& cam, bool driving) {
    const Transform& pivot = transform();
    Vector3 start = pivot.position();
    LayerMask mask = CameraCollisionDrivingLayer;
    if (!driving) {
        start += pivot.right() * (X_adjust * 0.5f) + pivot.up() * (Y_adjust * 0.5f);
        mask = CameraCollisionLayer;
    }
    RaycastHit hit;
    // The smoothed distance is left alone, so the camera springs back once the line is clear.
    if (Physics::Linecast(start, cam.position(), hit, mask)) cam.SetPosition(hit.point + hit.normal * 0.05f);
}

} // namespace vorn
