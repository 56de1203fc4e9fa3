#pragma once
// Weapon: one firearm. Carried firearms sit under the character's weapon holder and are listed in
// its Weapons array; a Weapon lying in the level on layer 14 is a pick-up for the carried firearm
// with the same WeaponSwitchID.
//
// - Reads no input: the character decides when to fire (Shot), reload (Reload) and eject a casing
//   (EmitBulletCasing); the camera and the HUD read the aiming and ammunition fields.
// - Keeps the magazine and reserve, the fire timer (CanShoot / IsShooted) and the inaccuracy.
// - Each frame: WeaponControl, then ProceduralAnimation (when GenerateProceduralAnimation).
// - Spawned bullets, flashes and casings are template copies destroyed after a delay set at spawn;
//   the weapon keeps no reference to them.
//
// Source files by concern: Weapon.cpp (set-up, fire timer, reload, registration), WeaponShot.cpp
// (aim ray, bullets, flash, casing, sound), WeaponAnimation.cpp (slide, recoil, return to rest).

#include <cstdint>
#include <string>

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class AudioSource;
class Collider;
class CamPivotController;
class WeaponAimRotationCenter;

enum class WeaponFireMode : std::int32_t { Auto = 0, SemiAuto = 1, BoltAction = 2, Shotgun = 3 };
VORN_ENUM(WeaponFireMode, "Auto", "SemiAuto", "BoltAction", "Shotgun")

enum class WeaponAimMode : std::int32_t { None = 0, CameraApproach = 1, Scope = 2 };
VORN_ENUM(WeaponAimMode, "None", "CameraApproach", "Scope")

/// Editor drawing settings of a firearm; nothing reads them at run time.
struct GizmosSettings {
    std::string ResourcesPath;
    Color GizmosColor{0, 0, 0, 0.5f};
    Color WireGizmosColor{0.9f, 0.4f, 0.2f, 0.5f};
    std::string StepVisualizerMesh;
    std::string StepVisualizerWireMesh;
    std::string HandVisualizerMesh;
    std::string HandVisualizerWireMesh;
};
VORN_RECORD(GizmosSettings, VORN_FIELD(ResourcesPath), VORN_FIELD(GizmosColor), VORN_FIELD(WireGizmosColor),
            VORN_FIELD(StepVisualizerMesh), VORN_FIELD(StepVisualizerWireMesh),
            VORN_FIELD(HandVisualizerMesh), VORN_FIELD(HandVisualizerWireMesh))

class Weapon : public Behaviour {
public:
    static constexpr int kShotgunPellets = 6;        ///< bullets per shotgun shot
    static constexpr float kAimRayLength = 500;      ///< m
    static constexpr float kBulletLifetime = 10;     ///< s
    static constexpr float kMuzzleFlashLifetime = 2; ///< s
    static constexpr float kCasingLifetime = 5;      ///< s
    static constexpr float kRecoilDelay = 0.06f;     ///< s from the shot to WeaponRecoil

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
    Ref<GameObject> BulletPrefab;              ///< bullet template (root carries a Bullet)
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

    // --- Gizmo View ---
    GizmosSettings GizmosVisualizationSettings; ///< editor drawing only

    /// Fires if ready (CanShoot): Shot, then IsShooted.
    void PullTrigger();
    /// Fires one shot now; the caller has checked readiness and the magazine.
    void Shot();
    /// Refills the magazine from the reserve: a whole magazine is paid and what was left in it is
    /// dropped; a short reserve replaces the magazine's content. Plays ReloadAudio in any case.
    void Reload();
    /// Ejects one casing when BulletCasingPrefab is set.
    void EmitBulletCasing();

    /// Frame step: the fire timer, the empty magazine, the inaccuracy recovery.
    void WeaponControl();
    /// Frame step: the weapon position springs back to rest, the slide returns.
    void ProceduralAnimation();
    /// Timer 0.06 s after a shot: kicks the weapon position and the camera.
    void WeaponRecoil();

    void Start() override;
    void Update() override;

private:
    /// The weapon position this firearm animates, or null (reported once) when absent.
    Transform* WeaponPosition();
    /// The parts a shot needs are there; reports the first missing one once.
    bool HasFiringParts();
    /// A bullet copy with its aim point; returns its collider (null when it has none).
    Collider* SpawnBullet(const Vector3& position, const Quaternion& rotation, const Vector3& aimPoint,
                          const Vector3& aimNormal);
    void PlayOneShot(const std::string& clip);

    Ref<AudioSource> audio_;
    bool reportedPosition_ = false;
    bool reportedBullet_ = false;
    bool reportedFire_ = false;
    bool reportedAudio_ = false;
};

/// Editor-only aid for setting up a firearm; it removes itself when created.
class WeaponCreatorSettingsVisualizer : public Behaviour {
public:
    Ref<Transform> ShotPosition;
    Vector3 IKLeftHandPosition{0, 0, 0};
    Vector3 IKLeftHandRotation{0, 0, 0};
    GizmosSettings GizmosVisualizationSettings;

    void Awake() override;
};

} // namespace vorn
