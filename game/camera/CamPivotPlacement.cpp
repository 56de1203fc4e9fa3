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

namespace {
constexpr float kWallGap = 0.05f; ///< m the camera keeps in front of a surface its line crosses
} // namespace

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

    AvoidWalls(cam, player);
}

Vector3 CamPivotController::OpenPoint(const ThirdPersonController& player) const {
    // Inside the body the camera follows, so never behind the ground or inside a wall: a car's
    // or motorcycle's centre of mass, the character's spine.
    if (player.IsDriving)
        if (const Vehicle* vehicle = Peek(player.VehicleInArea))
            return vehicle->rb ? vehicle->rb->worldCenterOfMass() : vehicle->transform().position();
    if (const Transform* spine = Peek(player.HumanoidSpine)) return spine->position();
    return transform().position();
}

void CamPivotController::AvoidWalls(Transform& cam, const ThirdPersonController& player) {
    const Transform& pivot = transform();
    const bool driving = player.IsDriving;
    Vector3 start = pivot.position();
    LayerMask mask = CameraCollisionDrivingLayer;
    if (!driving) {
        start += pivot.right() * (X_adjust * 0.5f) + pivot.up() * (Y_adjust * 0.5f);
        mask = CameraCollisionLayer;
    }
    RaycastHit hit;
    // A cast sees only the surfaces it crosses. The pivot lags behind its target and, on a
    // vehicle lying on its roof, chases a point under it: a start behind the ground or inside a
    // wall would let the camera through. So the start is first brought into the open.
    if (Physics::Linecast(OpenPoint(player), start, hit, mask)) start = hit.point + hit.normal * kWallGap;
    // The line reaches the gap beyond the camera, so a camera just short of a wall is pulled in too.
    // The smoothed distance is left alone, so the camera springs back once the line is clear.
    Vector3 position = cam.position();
    const Vector3 line = position - start;
    const float length = Magnitude(line);
    const Vector3 beyond = length > kWallGap ? position + line * (kWallGap / length) : position;
    if (Physics::Linecast(start, beyond, hit, mask)) position = hit.point + hit.normal * kWallGap;
    cam.SetPosition(KeepOffEdges(KeepClear(position, cam, mask), mask));
}

Vector3 CamPivotController::KeepClear(Vector3 position, const Transform& cam, LayerMask mask) const {
    // The near plane reaches around the camera's point: closer than this to a floor or a ceiling,
    // or than the wall gap to a wall beside it (a line running along a wall never crosses it),
    // the picture shows the void behind the surface.
    constexpr float kHeadroom = 0.12f;
    position = KeepClearAlong(position, Vector3Up(), kHeadroom, mask);
    Vector3 side = cam.right(), ahead = cam.forward();
    side.y = 0;
    ahead.y = 0;
    if (SqrMagnitude(side) < 1e-6f || SqrMagnitude(ahead) < 1e-6f) {
        side = Vector3(1, 0, 0);
        ahead = Vector3(0, 0, 1);
    }
    position = KeepClearAlong(position, Normalized(side), kWallGap, mask);
    return KeepClearAlong(position, Normalized(ahead), kWallGap, mask);
}

Vector3 CamPivotController::KeepClearAlong(Vector3 position, Vector3 axis, float gap, LayerMask mask) const {
    RaycastHit hit;
    const float ahead = Physics::Raycast(position, axis, hit, gap, mask) ? hit.distance : gap;
    const float behind = Physics::Raycast(position, -axis, hit, gap, mask) ? hit.distance : gap;
    if (ahead < gap && behind < gap) return position + axis * ((ahead - behind) * 0.5f); // a narrow gap
    if (behind < gap) return position + axis * (gap - behind);
    if (ahead < gap) return position - axis * (gap - ahead);
    return position;
}

Vector3 CamPivotController::KeepOffEdges(Vector3 position, LayerMask mask) const {
    // Diagonal to a wall's end the rays along the camera's axes miss it on both sides while the
    // near plane cuts into its edge. The nearest point of each solid close by says how far off it
    // is; a second pass settles a push off one edge toward another. Meshes (whose nearest point is
    // only their bounds') are left to the rays.
    for (int pass = 0; pass < 2; ++pass) {
        Physics::OverlapSphere(position, kWallGap, nearby_, mask, QueryTriggerInteraction::Ignore);
        bool moved = false;
        for (const Collider* solid : nearby_) {
            if (!dynamic_cast<const BoxCollider*>(solid) && !dynamic_cast<const SphereCollider*>(solid) &&
                !dynamic_cast<const CapsuleCollider*>(solid))
                continue;
            const Vector3 nearest = solid->ClosestPoint(position);
            const Vector3 away = position - nearest;
            const float distance = Magnitude(away);
            // Inside the solid (distance 0) is the line casts' business: they cross its surface.
            if (distance >= kWallGap || distance < 1e-6f) continue;
            position = nearest + away * (kWallGap / distance);
            moved = true;
        }
        if (!moved) break;
    }
    return position;
}

} // namespace vorn
