#include "game/weapons/Weapon.h"

#include "game/camera/CamPivotController.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {

void Weapon::PullTrigger() {
    if (!CanShoot) return;
    Shot();
    IsShooted = true;
}

// The firing, reloading and casing behaviour lands with the firearm itself; the character only
// needs these entry points to exist.
void Weapon::Shot() {}
void Weapon::Reload() {}
void Weapon::EmitBulletCasing() {}

VORN_COMPONENT(Weapon, VORN_FIELD(CrosshairHitMask), VORN_FIELD(WeaponAimPositions),
               VORN_FIELD(MyPivotCamera), VORN_FIELD(MyCamera), VORN_FIELD(WeaponName),
               VORN_FIELD(WeaponSwitchID), VORN_FIELD(WeaponPositionID), VORN_FIELD(Unlocked),
               VORN_FIELD(BulletsPerMagazine), VORN_FIELD(TotalBullets), VORN_FIELD(BulletsAmounts),
               VORN_FIELD(Fire_Rate), VORN_FIELD(CurrentFireRateToShoot), VORN_FIELD(Precision),
               VORN_FIELD(LossOfAccuracyPerShot), VORN_FIELD(ShotErrorProbability), VORN_FIELD(BulletPrefab),
               VORN_FIELD(MuzzleFlashParticlePrefab), VORN_FIELD(Shoot_Position), VORN_FIELD(FireMode),
               VORN_FIELD(AimMode), VORN_FIELD(CameraAimingPosition), VORN_FIELD(ScopeTexture),
               VORN_FIELD(CameraFOV), VORN_FIELD(CanShoot), VORN_FIELD(IsShooted),
               VORN_FIELD(GenerateProceduralAnimation), VORN_FIELD(RecoilForce),
               VORN_FIELD(RecoilForceRotation), VORN_FIELD(GunSlider), VORN_FIELD(SliderMovementOffset),
               VORN_FIELD(SliderStartLocalPosition), VORN_FIELD(BulletCasingPrefab),
               VORN_FIELD(IK_Position_LeftHand), VORN_FIELD(ShootAudio), VORN_FIELD(ReloadAudio));

} // namespace vorn
