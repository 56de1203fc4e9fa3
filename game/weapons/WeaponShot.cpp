// Weapon: firing (aim ray from the camera, bullets, muzzle flash, casing, shot sound).

#include "engine/audio/AudioComponents.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/camera/CamPivotController.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"

namespace vorn {

namespace {

// Each axis is drawn on its own, so the offsets fill a cube, not a sphere. The named locals fix
// the order of the draws; as constructor arguments their order would be unspecified in C++.
Vector3 RandomOffset(float halfRange) {
    const float x = Random::Range(-halfRange, halfRange);
    const float y = Random::Range(-halfRange, halfRange);
    const float z = Random::Range(-halfRange, halfRange);
    return Vector3(x, y, z);
}

} // namespace

// Guards the references that Shot and SpawnBullet dereference without a check of their own. A new
// required part has to be added here as well.
bool Weapon::HasFiringParts() {
    const char* missing = !MyCamera         ? "camera (MyCamera)"
                          : !MyPivotCamera  ? "orbit camera rig (MyPivotCamera)"
                          : !Shoot_Position ? "muzzle (Shoot_Position)"
                          : !BulletPrefab   ? "bullet template (BulletPrefab)"
                                            : nullptr;
    if (!missing) return true;
    // Reported once: the character may pull the trigger every frame.
    if (!reportedFire_) Log::Error("Weapon '" + gameObject().name + "' cannot fire: it has no " + missing);
    reportedFire_ = true;
    return false;
}

void Weapon::Shot() {
    if (!HasFiringParts()) return;
    const Transform& cam = *MyCamera;
    const CamPivotController& rig = *MyPivotCamera;
    Transform& muzzle = *Shoot_Position;
    const Vector3 forward = cam.forward();
    const Quaternion cameraRotation = cam.rotation();
    // The aim ray starts half the rig's distance in front of the camera, so colliders nearer than
    // that are not picked as targets: with a Distance of 4 it starts 2 m ahead.
    const Vector3 origin = cam.position() + forward * (0.5f * rig.Distance);
    RaycastHit hit;

    if (FireMode == WeaponFireMode::Shotgun) {
        const float spread = LossOfAccuracyPerShot;
        // Holds the colliders until all pellets exist, because the 15 pairs among six pellets can
        // only be formed then. A pellet without a collider leaves null and is skipped.
        Collider* pellets[kShotgunPellets] = {};
        for (int pellet = 0; pellet < kShotgunPellets; ++pellet) {
            const Vector3 direction = forward + RandomOffset(spread);
            // Added once per pellet, so a shot with a spread of 1 raises the inaccuracy by 30. The
            // pellets' own scatter uses the fixed spread and does not grow with it.
            ShotErrorProbability += 5 * spread;
            if (Physics::Raycast(origin, direction, hit, kAimRayLength, CrosshairHitMask)) {
                // Turns the real muzzle to get the rotation from muzzle to hit point; the muzzle
                // is set back to the camera's rotation after all bullets are spawned.
                muzzle.LookAt(hit.point);
                pellets[pellet] = SpawnBullet(muzzle.position(), muzzle.rotation(), hit.point, hit.normal);
            } else {
                // A missed pellet flies along the camera's rotation with every component jittered.
                Quaternion q = cameraRotation;
                q.x += Random::Range(-spread, spread);
                q.y += Random::Range(-spread, spread);
                q.z += Random::Range(-spread, spread);
                q.w += Random::Range(-spread, spread);
                pellets[pellet] = SpawnBullet(muzzle.position(), Normalize(q), Vector3Zero(), Vector3Zero());
            }
        }
        // The pellets leave from one point: they must not knock each other off course.
        for (int a = 0; a < kShotgunPellets; ++a)
            for (int b = a + 1; b < kShotgunPellets; ++b)
                if (pellets[a] && pellets[b]) Physics::IgnoreCollision(*pellets[a], *pellets[b]);
    } else {
        // Uses the inaccuracy from before this shot, which is raised only further down. From 0 the
        // first shot goes straight along the camera; with a loss of 1 per shot an immediate second
        // one strays up to 0.5 on each axis, less whatever has recovered.
        const Vector3 direction = forward + RandomOffset(ShotErrorProbability * 0.5f);
        const bool aimed = Physics::Raycast(origin, direction, hit, kAimRayLength, CrosshairHitMask);
        if (aimed)
            muzzle.LookAt(hit.point);
        else
            muzzle.SetRotation(cameraRotation);
        ShotErrorProbability += LossOfAccuracyPerShot;
        SpawnBullet(muzzle.position(), muzzle.rotation(), aimed ? hit.point : Vector3Zero(),
                    aimed ? hit.normal : Vector3Zero());
        // Bolt-action and shotgun fire eject nothing here; their casings depend on a separate call
        // to EmitBulletCasing.
        if (FireMode == WeaponFireMode::Auto || FireMode == WeaponFireMode::SemiAuto) EmitBulletCasing();
    }

    IsShooted = true;
    // Undoes the turn towards the hit point, before the flash copies the muzzle's rotation.
    muzzle.SetRotation(cameraRotation);
    World& world = gameObject().world();
    if (const GameObject* flash = MuzzleFlashParticlePrefab.get()) {
        GameObject& copy = world.Instantiate(*flash, muzzle.position(), muzzle.rotation(), &transform());
        world.Destroy(copy, kMuzzleFlashLifetime);
    }
    // Restarts the wait: WeaponControl counts this up to Fire_Rate before it sets CanShoot again.
    CurrentFireRateToShoot = 0;
    CanShoot = false;
    BulletsAmounts -= 1;
    if (GenerateProceduralAnimation) {
        // The slide jumps back in one step along its parent's z axis, measured from rest so that
        // quick shots do not add up. ProceduralAnimation returns it at 0.35 m/s, so an offset of
        // 0.035 m closes in about 0.1 s.
        if (Transform* slider = GunSlider.get())
            slider->SetLocalPosition(SliderStartLocalPosition - Vector3(0, 0, SliderMovementOffset));
        Invoke("WeaponRecoil", kRecoilDelay);
    }
    if (!ShootAudio.empty()) {
        // A new pitch within 10 % of normal for each shot keeps rapid fire from sounding like one
        // repeated clip. Without a source this is skipped and PlayOneShot reports it.
        if (AudioSource* source = audio_.get()) source->SetPitch(Random::Range(0.9f, 1.1f));
        PlayOneShot(ShootAudio);
    }
}

Collider* Weapon::SpawnBullet(const Vector3& position, const Quaternion& rotation, const Vector3& aimPoint,
                              const Vector3& aimNormal) {
    World& world = gameObject().world();
    GameObject& copy = world.Instantiate(*BulletPrefab, position, rotation);
    if (Bullet* bullet = copy.GetComponent<Bullet>()) {
        bullet->FinalPoint = aimPoint;
        bullet->DestroyBulletRotation = aimNormal;
    } else if (!reportedBullet_) {
        reportedBullet_ = true;
        Log::Error("Weapon '" + gameObject().name + "': BulletPrefab '" + BulletPrefab->name +
                   "' has no Bullet component on its root");
    }
    // Limits the bullet's life even when the template has no Bullet component, so stray copies do
    // not pile up.
    world.Destroy(copy, kBulletLifetime);
    return copy.GetComponent<Collider>();
}

void Weapon::EmitBulletCasing() {
    const GameObject* casing = BulletCasingPrefab.get();
    if (!casing) return;
    // Casings leave from the slide; a firearm without one ejects from its own origin.
    const Transform* slider = GunSlider.get();
    const Vector3 from = slider ? slider->position() : transform().position();
    World& world = gameObject().world();
    // Takes the weapon's rotation rather than the slide's, since BulletCasing throws along the
    // casing's own axes and these must match the firearm's.
    GameObject& copy = world.Instantiate(*casing, from, transform().rotation());
    copy.hideInHierarchy = true;
    world.Destroy(copy, kCasingLifetime);
}

} // namespace vorn
