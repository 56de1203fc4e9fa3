// Weapon: set-up, the fire timer and inaccuracy recovery, reloading, registration.

#include "game/weapons/Weapon.h"

#include "engine/audio/AudioComponents.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/camera/CamPivotController.h"
#include "game/character/ThirdPersonController.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {

// Runs before the first frame step so the references found here are ready for Shot and
// ProceduralAnimation. The mask is always taken from the character when one exists, whatever the
// content has set.
void Weapon::Start() {
    World& world = gameObject().world();
    // Scene parts the content may also set by hand: a found one wins, a missing one keeps the setting.
    if (CamPivotController* rig = world.FindObjectOfType<CamPivotController>()) {
        MyPivotCamera = rig;
        // A rig without a camera leaves MyCamera as the content set it.
        if (Camera* camera = rig->mCamera.get()) MyCamera = &camera->transform();
    }
    if (auto* positions = world.FindObjectOfType<WeaponAimRotationCenter>()) WeaponAimPositions = positions;
    if (auto* player = world.FindObjectOfType<ThirdPersonController>())
        CrosshairHitMask = player->CrosshairHitMask;
    // Must be captured while the slide is still at rest: Shot offsets the slide from this pose and
    // ProceduralAnimation moves it back to it, so a later capture would shift both.
    if (Transform* slider = GunSlider.get()) SliderStartLocalPosition = slider->localPosition();
    // Starts the fire timer full, so a loaded weapon is ready on its first WeaponControl instead
    // of after a whole Fire_Rate.
    CurrentFireRateToShoot = Fire_Rate;
    audio_ = GetComponent<AudioSource>();
}

void Weapon::Update() {
    WeaponControl();
    if (GenerateProceduralAnimation) ProceduralAnimation();
}

void Weapon::WeaponControl() {
    const float dt = Time::deltaTime();
    // The timer counts only while the weapon is unready. A shot sets it to 0 and clears CanShoot,
    // so with Fire_Rate 0.3 and frames of 0.02 s the weapon is ready again after about 15 frames.
    if (!CanShoot) {
        CurrentFireRateToShoot += dt;
        if (CurrentFireRateToShoot >= Fire_Rate) {
            CurrentFireRateToShoot = 0;
            CanShoot = true;
            IsShooted = false;
        }
    }
    // An empty magazine keeps the weapon unready; the timer only starts again after a reload.
    if (BulletsAmounts <= 0) {
        // Comes after the timer step so it overrides a CanShoot set just above in the same frame.
        // Since the timer is held at 0, a reload is followed by a full Fire_Rate wait.
        CanShoot = false;
        CurrentFireRateToShoot = 0;
    }
    // Removes a share of the remaining inaccuracy each frame: Precision 0.5 at 0.02 s takes off 1
    // %, so the recovery slows as it nears 0. The clamp keeps a long frame from carrying the value
    // past 0 into negative inaccuracy.
    ShotErrorProbability = Lerp(ShotErrorProbability, 0.0f, Clamp01(Precision * dt));
}

void Weapon::PullTrigger() {
    // CanShoot also covers the magazine, because WeaponControl clears it when no bullets are left.
    // A shot that goes through clears it too, so a second pull has to wait for the timer.
    if (!CanShoot) return;
    Shot();
    IsShooted = true;
}

void Weapon::Reload() {
    if (BulletsAmounts < BulletsPerMagazine) {
        // With 3 bullets left, a magazine of 10 and 150 in reserve, this ends at 10 and 140. A
        // reserve of exactly 10 still pays for a whole magazine and drops to 0; a reserve of 4
        // gives a magazine of 4.
        if (TotalBullets - BulletsPerMagazine >= 0) {
            BulletsAmounts = BulletsPerMagazine;
            TotalBullets -= BulletsPerMagazine;
        } else {
            BulletsAmounts = TotalBullets;
            TotalBullets = 0;
        }
    }
    PlayOneShot(ReloadAudio);
}

void Weapon::PlayOneShot(const std::string& clip) {
    if (clip.empty()) return;
    AudioSource* source = audio_.get();
    if (!source) {
        // The flag limits the error to one per weapon, as an automatic weapon would otherwise log
        // it on every shot.
        if (!reportedAudio_)
            Log::Error("Weapon '" + gameObject().name + "' has sound clips but no AudioSource on its object");
        reportedAudio_ = true;
        return;
    }
    source->PlayOneShot(clip);
}

void WeaponCreatorSettingsVisualizer::Awake() {
    gameObject().world().Destroy(*this);
}

// Range, unit and read-only marks stand before the field they describe, so a field must be moved
// together with its marks. WeaponRecoil is registered because Shot starts it by name through
// Invoke; renaming it means changing both places.
VORN_COMPONENT(Weapon, VORN_FIELD(CrosshairHitMask), VORN_FIELD(WeaponAimPositions),
               VORN_FIELD(MyPivotCamera), VORN_FIELD(MyCamera),
               // Weapon Setting
               VORN_HEADER("Weapon Setting"), VORN_FIELD(WeaponName), VORN_FIELD(WeaponSwitchID),
               VORN_FIELD(WeaponPositionID), VORN_FIELD(Unlocked), VORN_RANGE(1, 200),
               VORN_FIELD(BulletsPerMagazine), VORN_FIELD(TotalBullets), VORN_FIELD(BulletsAmounts),
               VORN_UNIT("s"), VORN_FIELD(Fire_Rate), VORN_READONLY(), VORN_UNIT("s"),
               VORN_FIELD(CurrentFireRateToShoot), VORN_UNIT("1/s"), VORN_RANGE(0.1, 50),
               VORN_FIELD(Precision), VORN_RANGE(0.01, 1), VORN_FIELD(LossOfAccuracyPerShot), VORN_READONLY(),
               VORN_FIELD(ShotErrorProbability), VORN_FIELD(BulletPrefab),
               VORN_FIELD(MuzzleFlashParticlePrefab), VORN_FIELD(Shoot_Position), VORN_FIELD(FireMode),
               VORN_FIELD(AimMode), VORN_UNIT("m"), VORN_FIELD(CameraAimingPosition),
               VORN_FIELD(ScopeTexture), VORN_UNIT("deg"), VORN_FIELD(CameraFOV), VORN_READONLY(),
               VORN_FIELD(CanShoot), VORN_READONLY(), VORN_FIELD(IsShooted),
               // Procedural Animation
               VORN_HEADER("Procedural Animation"), VORN_FIELD(GenerateProceduralAnimation), VORN_UNIT("m"),
               VORN_RANGE(0, 0.3), VORN_FIELD(RecoilForce), VORN_UNIT("deg"), VORN_RANGE(0, 100),
               VORN_FIELD(RecoilForceRotation), VORN_FIELD(GunSlider), VORN_UNIT("m"), VORN_RANGE(0, 0.1),
               VORN_FIELD(SliderMovementOffset), VORN_FIELD(SliderStartLocalPosition),
               // Bullet Casing Emitter
               VORN_HEADER("Bullet Casing Emitter"), VORN_FIELD(BulletCasingPrefab),
               // IK Settings
               VORN_HEADER("IK Settings"), VORN_FIELD(IK_Position_LeftHand),
               // Weapon Sounds
               VORN_HEADER("Weapon Sounds"), VORN_FIELD(ShootAudio), VORN_FIELD(ReloadAudio),
               // Gizmo View
               VORN_HEADER("Gizmo View"), VORN_FIELD(GizmosVisualizationSettings),
               // timers
               VORN_METHOD(WeaponRecoil));

VORN_COMPONENT(WeaponCreatorSettingsVisualizer, VORN_FIELD(ShotPosition), VORN_FIELD(IKLeftHandPosition),
               VORN_FIELD(IKLeftHandRotation), VORN_FIELD(GizmosVisualizationSettings));

} // namespace vorn
