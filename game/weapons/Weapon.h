#pragma once
// Weapon: one firearm. Carried firearms sit under the character and are listed in its Weapons
// array; a Weapon lying in the level on layer 14 is a pick-up for the carried firearm with the
// same WeaponSwitchID.
//
// - Reads no input: the character decides when to fire (Shot), reload (Reload) and eject a casing
//   (EmitBulletCasing); the camera and the HUD read the aiming and ammunition fields.
// - Keeps the magazine and reserve, the fire timer (CanShoot / IsShooted) and the inaccuracy.

#include <cstdint>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class CamPivotController;
class WeaponAimRotationCenter;

enum class WeaponFireMode : std::int32_t { Auto = 0, SemiAuto = 1, BoltAction = 2, Shotgun = 3 };
VORN_ENUM(WeaponFireMode, "Auto", "SemiAuto", "BoltAction", "Shotgun")

enum class WeaponAimMode : std::int32_t { None = 0, CameraApproach = 1, Scope = 2 };
VORN_ENUM(WeaponAimMode, "None", "CameraApproach", "Scope")

class Weapon : public Behaviour {
public:
    LayerMask CrosshairHitMask;                      ///< aim-ray layers; copied from the character at start
    Ref<WeaponAimRotationCenter> WeaponAimPositions; ///< holder of the weapon positions
    Ref<CamPivotController> MyPivotCamera;           ///< the orbit camera rig
    Ref<Transform> MyCamera;                         ///< the rig camera's transform

    // --- Weapon Setting ---
    std::string WeaponName;           ///< shown by the HUD
    int WeaponSwitchID = 0;           ///< index in the character's Weapons (pick-ups: the one they stand for)
    int WeaponPositionID = 0;         ///< index into WeaponAimRotationCenter's lists
    bool Unlocked = false;            ///< the character owns this firearm
    int BulletsPerMagazine = 10;      ///< magazine capacity
    int TotalBullets = 150;           ///< bullets in reserve
    int BulletsAmounts = 10;          ///< bullets in the magazine
    float Fire_Rate = 0.3f;           ///< s; shortest time between two shots
    float CurrentFireRateToShoot = 0; ///< s; fire timer, 0 from the moment the weapon is ready
    float Precision = 0.5f;           ///< per second; inaccuracy recovery rate
    float LossOfAccuracyPerShot = 1.0f;        ///< inaccuracy added per shot (shotgun: pellet spread)
    float ShotErrorProbability = 0;            ///< current inaccuracy (HUD widens the crosshair by it)
    Ref<GameObject> BulletPrefab;              ///< bullet template
    Ref<GameObject> MuzzleFlashParticlePrefab; ///< muzzle flash template
    Ref<Transform> Shoot_Position;             ///< the muzzle
    WeaponFireMode FireMode = WeaponFireMode::Auto;
    WeaponAimMode AimMode = WeaponAimMode::None;
    Vector3 CameraAimingPosition{0, 0.1f,
                                 -0.2f}; ///< m; camera spot while aiming (weapon right/up, pivot forward)
    std::string ScopeTexture;            ///< scope overlay sprite for Scope
    float CameraFOV = 30;                ///< degrees; field of view while aiming
    bool CanShoot = false;               ///< ready to fire
    bool IsShooted = false;              ///< a shot was fired since the weapon last became ready

    // --- Procedural Animation ---
    bool GenerateProceduralAnimation = true;   ///< slide movement, recoil kick, return to rest
    float RecoilForce = 0.1f;                  ///< m; backward kick of the weapon position per shot
    float RecoilForceRotation = 20;            ///< degrees; rotational kick per shot
    Ref<Transform> GunSlider;                  ///< slide or bolt; casings leave from here
    float SliderMovementOffset = 0;            ///< m; how far the slide jumps back on a shot
    Vector3 SliderStartLocalPosition{0, 0, 0}; ///< slide rest local position, captured at start

    // --- Bullet Casing Emitter ---
    Ref<GameObject> BulletCasingPrefab; ///< ejected casing template; empty = none

    // --- IK Settings ---
    Ref<Transform> IK_Position_LeftHand; ///< left-hand grip on this firearm; empty = none

    // --- Weapon Sounds ---
    std::string ShootAudio;  ///< clip name; empty = silent
    std::string ReloadAudio; ///< clip name; empty = silent

    /// Fires if ready (CanShoot): Shot, then IsShooted.
    void PullTrigger();
    /// Fires one shot now; the caller has checked readiness and the magazine.
    void Shot();
    /// Refills the magazine from the reserve.
    void Reload();
    /// Ejects one casing when BulletCasingPrefab is set.
    void EmitBulletCasing();
};

} // namespace vorn
