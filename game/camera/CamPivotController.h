#pragma once
// CamPivotController: the third-person orbit camera rig.
//
// - Sits on a pivot object that chases a point on the character's spine in the physics step. The
//   pivot's rotation carries yaw and pitch (turned by the input facade's rotation axes each frame);
//   the rendering camera is a descendant whose world position is set after all frame updates.
// - Owns the game-wide slow motion: nothing else writes Time's time scale or fixed step.
// - Other components add to `rotX` for a pitch jolt (recoil, punches) or call `Shake`.
// - One per scene; the character and the weapons find it as the first of its kind.

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <vector>

namespace vorn {

class Camera;
class Collider;
class ThirdPersonController;
class Touchfield;

class CamPivotController : public Behaviour {
public:
    // --- Camera Target ---
    Ref<ThirdPersonController> PlayerTarget; ///< the character followed; found when empty
    Ref<Transform> SpineTarget;              ///< the character's spine bone, looked up at start
    Ref<Camera> mCamera;                     ///< the rendering camera (first on the pivot or below)
    float StartCameraFOV = 0;                ///< degrees; the resting field of view, read at start

    // --- Settings ---
    bool IsMobile = false;                 ///< the game manager's touch-scheme flag, copied at start
    Ref<Touchfield> touchfield;            ///< touch scheme: drag area of the object "Touch"
    Ref<Touchfield> touch_shootbutton;     ///< touch scheme: drag area of the object "ShotButton"
    float MovementSpeed = 25;              ///< follow rate of the pivot, per second of physics time
    bool CameraShakeWhenShooting = true;   ///< enables Shake
    float CameraShakeSensibility = 0.5f;   ///< multiplier of a shake's strength
    LayerMask CameraCollisionLayer;        ///< what blocks the camera on foot
    LayerMask CameraCollisionDrivingLayer; ///< what blocks the camera while driving
    float RotationSpeed = 5;               ///< multiplier of the rotation input
    float Distance = 3;                    ///< metres; unarmed distance, also used after death
    float IsArmedDistance = 1;             ///< metres; distance when armed
    float ActualDistance = 5;              ///< metres; current smoothed distance on foot

    // --- Limit FPS ---
    int FPS_Limit = 60; ///< target frame rate, applied once at start

    // --- Camera Position Adjustment ---
    float TargetHeight = 0;      ///< metres above the spine bone along the character's up axis
    float StartTargetHeight = 0; ///< TargetHeight as it was at start
    float X_adjust = 0.6f;       ///< metres to the pivot's right, on foot
    float Y_adjust = 0.45f;      ///< metres along the pivot's up axis, on foot
    bool Aiming = false;         ///< the character's IsAiming as stored by the previous placement

    // --- Camera Position Driving Adjustment ---
    float DistanceCarDriving = 7;           ///< metres behind a car
    float DistanceMotocycleDriving = 5;     ///< metres behind a motorcycle
    float TargetHeightDriving = 1.3f;       ///< kept with the driving group; not read
    float X_adjustDriving = 0;              ///< metres to the right while driving
    float Y_adjustDriving = 0;              ///< metres up (follow point and camera) while driving
    float Z_adjustDriving = 1;              ///< metres along the vehicle's forward (follow point)
    bool VehicleCameraAutoRotation = false; ///< swinging behind the vehicle is active
    float CurrentTimeToAutoRotation = 0;    ///< seconds without camera input while driving

    // --- Camera Rotation Limit ---
    float MinRotation = -80; ///< degrees; lowest pitch target
    float MaxRotation = 80;  ///< degrees; highest pitch target
    float rotX = 0;          ///< degrees; current pitch (positive looks down)
    float rotY = 0;          ///< degrees; current yaw
    float xmouse = 0;        ///< this frame's pitch input
    float ymouse = 0;        ///< this frame's yaw input
    float rotxtarget = 0;    ///< degrees; pitch target that rotX follows

    // --- Slowmotion Settings ---
    bool EnableSlowmotion = true; ///< enables the time-scale recovery and the L key
    float SlowDownFactor = 0.05f; ///< last requested slow-motion time scale (recorded only)
    float SlowDownLenght = 1;     ///< seconds (real) for the time scale to rise by 1

    /// Slows time to `timescale` (physics step shortened with it); ends after duration * 0.4
    /// seconds of scaled time, recovering by 1 / duration per real second meanwhile.
    void DoSlowMotion(float timescale, float duration);
    /// Ends all slow motion at once: time scale 1, physics step 0.02 s.
    void DisableSlowmotion();
    /// Pitch jolt: adds CameraShakeSensibility * Strenght to rotX when CameraShakeWhenShooting.
    /// Positive pitches the view down; it decays as rotX follows rotxtarget.
    void Shake(float Strenght);

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    void FindCamera();
    void UpdateRotation(float dt);
    void UpdateVehicleAutoRotation(float dt);
    void UpdateSlowMotion();
    void PlaceCamera(float dt);
    /// Pulls the camera in front of whatever lies between it and the followed body.
    void AvoidWalls(Transform& cameraTransform, const ThirdPersonController& player);
    /// A point known to be in the open: inside the body the camera follows.
    Vector3 OpenPoint(const ThirdPersonController& player) const;
    /// `position` moved clear of a floor or ceiling by the near plane's reach, and of walls beside
    /// and ahead of the camera by the wall gap.
    Vector3 KeepClear(Vector3 position, const Transform& cameraTransform, LayerMask mask) const;
    /// `position` moved along `axis` until nothing lies within `gap` on either side (the middle of
    /// a narrower gap).
    Vector3 KeepClearAlong(Vector3 position, Vector3 axis, float gap, LayerMask mask) const;
    /// `position` moved to the wall gap from the edges and corners of boxes, spheres and capsules
    /// near it, which rays along the camera's axes pass on either side.
    Vector3 KeepOffEdges(Vector3 position, LayerMask mask) const;

    mutable std::vector<Collider*> nearby_; ///< scratch for KeepOffEdges, kept between frames
};

} // namespace vorn
