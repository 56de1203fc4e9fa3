// Weapon: fire modes, the fire timer, inaccuracy, the aim ray, reloading, procedural animation.

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

// Counts direct children only. A flash hangs on the weapon's transform, so this also shows that it
// was parented there, which a count over the whole world would not.
int ChildrenNamed(const Transform& parent, const std::string& name) {
    int n = 0;
    for (const Transform* child : parent.children())
        n += child->gameObject().name == name ? 1 : 0;
    return n;
}

float AngleBetween(Quaternion a, Quaternion b) {
    return Angle(a, b);
}

TEST(WeaponShot, EachFireModeSpawnsItsBulletsFlashAndCasingAndRemovesThemOnTime) {
    struct Case {
        WeaponFireMode mode;
        int bullets;
        int casings;
        // Multiplier on LossOfAccuracyPerShot for a single shot. With a loss of 0.1 the shotgun
        // gathers 30 * 0.1 = 3 and the other modes 0.1.
        float inaccuracyPerLoss;
    };
    const Case cases[] = {{WeaponFireMode::Auto, 1, 1, 1},
                          {WeaponFireMode::SemiAuto, 1, 1, 1},
                          {WeaponFireMode::BoltAction, 1, 0, 1},
                          {WeaponFireMode::Shotgun, 6, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        WeaponsWorld w;
        w.PlaceCamera(Vector3(0, 1.6f, -3));
        Weapon& weapon = w.SpawnWeapon(c.mode);
        weapon.LossOfAccuracyPerShot = 0.1f;
        // The weapon becomes ready in its first frame step, so the shot has to come after one
        // tick.
        w.Tick();
        ASSERT_TRUE(weapon.CanShoot);
        const int magazine = weapon.BulletsAmounts;

        weapon.Shot();
        EXPECT_EQ(w.CountBullets(), c.bullets);
        EXPECT_EQ(w.CountNamed("Casing"), c.casings);
        // Bolt action and shotgun eject nothing in Shot(), so a null result is normal here; the
        // count above has already checked it.
        if (GameObject* casing = w.FindNamed("Casing")) {
            EXPECT_TRUE(casing->hideInHierarchy);
        }
        EXPECT_EQ(ChildrenNamed(weapon.transform(), "Flash"), 1);
        // One shot costs one round in every mode; the shotgun's six pellets share it.
        EXPECT_EQ(weapon.BulletsAmounts, magazine - 1);
        EXPECT_NEAR(weapon.ShotErrorProbability, c.inaccuracyPerLoss * 0.1f, 1e-5f);
        EXPECT_FALSE(weapon.CanShoot);
        EXPECT_TRUE(weapon.IsShooted);
        EXPECT_FLOAT_EQ(weapon.CurrentFireRateToShoot, 0);
        EXPECT_TRUE(weapon.IsInvoking("WeaponRecoil"));

        // Seconds() rounds to whole frames: 2.1 s is 67 ticks, 3.0 s is 96 and 5.0 s is 160. The
        // checks therefore fall at about 2.09, 5.09 and 10.09 s after the shot. The flash must be
        // gone by the first, the casing between the first and second, and the bullets between the
        // second and third.
        w.Seconds(2.1f);
        EXPECT_EQ(ChildrenNamed(weapon.transform(), "Flash"), 0);
        EXPECT_EQ(w.CountNamed("Casing"), c.casings);
        w.Seconds(3.0f);
        EXPECT_EQ(w.CountNamed("Casing"), 0);
        EXPECT_EQ(w.CountBullets(), c.bullets) << "bullets in open air live until the weapon removes them";
        w.Seconds(5.0f);
        EXPECT_EQ(w.CountBullets(), 0);
    }
}

// Bolt action does not eject during Shot(), so the direct call to EmitBulletCasing() gives the
// only casing in the world. The 40 degree turn makes a casing spawned with no rotation fail the
// check.
TEST(WeaponShot, CasingIsEjectedFromTheSlideWithTheWeaponsRotation) {
    WeaponsWorld w;
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::BoltAction);
    weapon.transform().SetRotation(Euler(0, 40, 0));
    w.Tick();
    weapon.EmitBulletCasing();
    GameObject* casing = w.FindNamed("Casing");
    ASSERT_NE(casing, nullptr);
    EXPECT_LT(Distance(casing->transform().position(), weapon.GunSlider->position()), 1e-5f);
    EXPECT_LT(AngleBetween(casing->transform().rotation(), weapon.transform().rotation()), 0.01f);

    // Without a prefab the call must do nothing, so the count stays at the one casing from before.
    weapon.BulletCasingPrefab = nullptr;
    weapon.EmitBulletCasing();
    EXPECT_EQ(w.CountNamed("Casing"), 1);
}

// 1/32 is exact in binary, so eight frames add up to exactly 0.25 and the frame of re-arming does
// not depend on rounding. With 0.02 s frames the sum could land just beside the limit.
TEST(WeaponTimer, ReadyAgainOneFireRateAfterAShot) {
    WeaponsWorld w; // frames of 1/32 s: 8 frames are exactly 0.25 s
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
    weapon.Fire_Rate = 0.25f;
    w.Tick();
    EXPECT_TRUE(weapon.CanShoot) << "ready on its first frame";
    EXPECT_EQ(weapon.CurrentFireRateToShoot, 0);

    // PullTrigger() respects CanShoot, which is why the second pull adds no bullet. Shot() fires
    // without asking, so tests that call it directly can fire twice in one frame.
    weapon.PullTrigger();
    EXPECT_EQ(w.CountBullets(), 1);
    EXPECT_TRUE(weapon.IsShooted);
    weapon.PullTrigger();
    EXPECT_EQ(w.CountBullets(), 1) << "not ready: the trigger does nothing";
    // Frames 1 to 7 reach at most 7/32 = 0.21875 s, still short of 0.25; the eighth, after the
    // loop, reaches it, re-arms the weapon and sets the timer back to 0.
    for (int frame = 1; frame < 8; ++frame) {
        w.Tick();
        EXPECT_FALSE(weapon.CanShoot) << frame;
        EXPECT_FLOAT_EQ(weapon.CurrentFireRateToShoot, frame / 32.0f);
        EXPECT_TRUE(weapon.IsShooted);
    }
    w.Tick();
    EXPECT_TRUE(weapon.CanShoot);
    EXPECT_FALSE(weapon.IsShooted);
    EXPECT_EQ(weapon.CurrentFireRateToShoot, 0);

    weapon.Fire_Rate = 0;
    weapon.Shot();
    w.Tick();
    EXPECT_TRUE(weapon.CanShoot) << "a zero fire rate re-arms at the next frame step";
}

TEST(WeaponTimer, EmptyMagazineStaysUnreadyAndTheFirstShotAfterAReloadWaitsAFullFireRate) {
    WeaponsWorld w;
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::SemiAuto);
    weapon.Fire_Rate = 0.25f;
    weapon.BulletsPerMagazine = 5;
    weapon.BulletsAmounts = 1;
    weapon.TotalBullets = 10;
    w.Tick();
    weapon.Shot();
    EXPECT_EQ(weapon.BulletsAmounts, 0);
    // Twenty frames are 0.625 s, well over one fire rate. The timer is held at 0 while the
    // magazine is empty, so this wait earns nothing toward the next shot.
    for (int frame = 0; frame < 20; ++frame) {
        w.Tick();
        EXPECT_FALSE(weapon.CanShoot);
        EXPECT_EQ(weapon.CurrentFireRateToShoot, 0);
    }
    weapon.Reload();
    EXPECT_EQ(weapon.BulletsAmounts, 5);
    // Counting starts only with the reload: seven frames are too few and the eighth completes 0.25
    // s.
    w.Tick(7);
    EXPECT_FALSE(weapon.CanShoot);
    w.Tick();
    EXPECT_TRUE(weapon.CanShoot);
}

TEST(WeaponInaccuracy, GrowsPerShotAndRecoversAtPrecisionPerSecond) {
    WeaponsWorld w;
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
    weapon.Precision = 2;
    weapon.LossOfAccuracyPerShot = 0.5f;
    w.Tick();
    weapon.Shot();
    EXPECT_FLOAT_EQ(weapon.ShotErrorProbability, 0.5f);
    w.Tick();
    // Each frame removes the share Precision * frame time of what is left: 2/32 = 0.0625, so 0.5
    // falls to 0.46875. The decay is geometric, not linear.
    EXPECT_NEAR(weapon.ShotErrorProbability, 0.5f * (1 - 2.0f / 32), 1e-6f);
    w.Tick(10);
    // The exponent is 11 because the single tick above counts along with these ten; about 0.246 is
    // left.
    EXPECT_NEAR(weapon.ShotErrorProbability, 0.5f * std::pow(1 - 2.0f / 32, 11.0f), 1e-5f);

    // 50/32 is about 1.56; unclamped, the value would swing below zero.
    weapon.Precision = 50; // the factor is clamped to 1: gone in one frame
    w.Tick();
    EXPECT_EQ(weapon.ShotErrorProbability, 0);
}

TEST(WeaponAim, AccurateShotAimsExactlyAlongTheCameraAndAMissFliesWithTheCameraRotation) {
    WeaponsWorld w;
    w.Wall("Far Wall", Vector3(0, 0, 40), Vector3(200, 200, 1));
    w.PlaceCamera(Vector3(0.4f, 1.7f, -2), Vector3(10, 25, 0));
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
    w.Tick();
    weapon.Shot();
    std::vector<Bullet*> bullets;
    w.world().FindObjectsOfType(bullets);
    ASSERT_EQ(bullets.size(), 1u);
    const Bullet& bullet = *bullets[0];
    const Transform& cam = w.camera->transform();
    // The aim ray starts half the rig's Distance in front of the camera, so the direction is
    // measured from there and not from the camera itself.
    const Vector3 toAim = bullet.FinalPoint - w.AimOrigin();
    // The cross product of two unit vectors has the sine of their angle as its length, so a value
    // near 0 means the directions are parallel.
    EXPECT_LT(Magnitude(Cross(Normalized(toAim), cam.forward())), 1e-5f);
    // The wall is centred at z = 40 and 1 m deep, so its near face is at 39.5 and its normal
    // points back along -z.
    EXPECT_NEAR(bullet.FinalPoint.z, 39.5f, 1e-3f);
    EXPECT_LT(Distance(bullet.DestroyBulletRotation, Vector3(0, 0, -1)), 1e-5f);
    EXPECT_LT(Magnitude(Cross(bullet.transform().forward(),
                              Normalized(bullet.FinalPoint - bullet.transform().position()))),
              1e-4f)
        << "the bullet leaves the muzzle toward the aim point";
    EXPECT_LT(AngleBetween(weapon.Shoot_Position->rotation(), cam.rotation()), 0.01f)
        << "the muzzle turns back to the camera after the shot";

    w.PlaceCamera(Vector3(0.4f, 1.7f, -2), Vector3(10, 205, 0)); // away from the wall: a miss
    // Set without a tick in between, so no recovery lowers it before the shot. An error this large
    // would visibly turn the bullet if a miss used it.
    weapon.ShotErrorProbability = 0.8f;
    weapon.Shot();
    bullets.clear();
    w.world().FindObjectsOfType(bullets);
    ASSERT_EQ(bullets.size(), 2u);
    // Relies on FindObjectsOfType listing the newer bullet last; the first one is still in flight
    // because no frame has passed.
    const Bullet& missed = *bullets[1];
    // A zero FinalPoint stands for "no aim point", and the normal is zero with it.
    EXPECT_EQ(missed.FinalPoint, Vector3(0));
    EXPECT_EQ(missed.DestroyBulletRotation, Vector3(0));
    EXPECT_LT(AngleBetween(missed.transform().rotation(), cam.rotation()), 0.01f)
        << "a miss flies straight along the camera, without the random error";
}

TEST(WeaponAim, ShotgunSpreadDependsOnLossOfAccuracyOnlyNotOnTheGatheredInaccuracy) {
    // A fixed seed makes the six random directions repeatable, so the lower limit on the spread
    // below cannot fail by chance.
    Random::InitState(7);
    WeaponsWorld w;
    w.Wall("Far Wall", Vector3(0, 0, 10.5f), Vector3(200, 200, 1));
    w.PlaceCamera(Vector3(0, 1.5f, 0));
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Shotgun);
    weapon.LossOfAccuracyPerShot = 0.05f;
    w.Tick();
    // Set after the tick so that it does not decay. If it fed the spread, pellets would land far
    // outside the bound of about 0.447 m.
    weapon.ShotErrorProbability = 100;
    weapon.Shot();
    std::vector<Bullet*> pellets;
    w.world().FindObjectsOfType(pellets);
    ASSERT_EQ(pellets.size(), 6u);
    const Vector3 origin = w.AimOrigin(); // 8.5 m before the wall
    float widest = 0;
    for (const Bullet* p : pellets) {
        // A pellet that missed the wall would hold the zero point and make the offsets below
        // meaningless.
        ASSERT_NE(p->FinalPoint, Vector3(0));
        // Offsets of at most L per axis and a forward part of at least 1 - L.
        const float bound = 8.5f * 0.05f / 0.95f + 1e-4f;
        EXPECT_LE(std::abs(p->FinalPoint.x - origin.x), bound);
        EXPECT_LE(std::abs(p->FinalPoint.y - origin.y), bound);
        widest = std::max(widest, std::abs(p->FinalPoint.x - origin.x));
    }
    EXPECT_GT(widest, 0.01f) << "the pellets do spread";
    // The shot still adds 30 * 0.05 = 1.5 to the gathered value, giving 101.5, although the spread
    // ignores that value.
    EXPECT_FLOAT_EQ(weapon.ShotErrorProbability, 100 + 30 * 0.05f);
}

TEST(WeaponReload, PaysAWholeMagazineOrWhatTheReserveHolds) {
    struct Case {
        int magazine, capacity, reserve;
        int expectMagazine, expectReserve;
    };
    const Case cases[] = {
        {7, 10, 150, 10, 140}, // partial: the three left are dropped, a whole magazine is paid
        {7, 10, 4, 4, 0},      // short reserve replaces the magazine's content
        {5, 10, 0, 0, 0},      // empty reserve empties the magazine
        {10, 10, 50, 10, 50},  // full: nothing changes
        {0, 10, 10, 10, 0},    // exactly one magazine left
    };
    // One weapon serves all cases, since each case overwrites the three counters that Reload()
    // reads. No tick is needed between them because the reload takes effect within the call.
    WeaponsWorld w;
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
    w.Tick();
    for (const Case& c : cases) {
        weapon.BulletsAmounts = c.magazine;
        weapon.BulletsPerMagazine = c.capacity;
        weapon.TotalBullets = c.reserve;
        weapon.Reload();
        EXPECT_EQ(weapon.BulletsAmounts, c.expectMagazine) << c.magazine << "/" << c.reserve;
        EXPECT_EQ(weapon.TotalBullets, c.expectReserve) << c.magazine << "/" << c.reserve;
    }
}

// Holds a fresh world for each test, with a ready weapon and the rest poses taken before anything
// moves. The force values give a camera kick of 0.1 * 20 * 0.5 = 1, which the tests below expect.
class WeaponAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        weapon = &w.SpawnWeapon(WeaponFireMode::Auto);
        weapon->RecoilForce = 0.1f;
        weapon->RecoilForceRotation = 20;
        w.rig->CameraShakeWhenShooting = true;
        w.rig->CameraShakeSensibility = 0.5f;
        // Must come before the poses are read: the first tick starts the holder, which stores the
        // rest pose that the recoil later springs back to.
        w.Tick();
        restPosition = w.weaponPosition->localPosition();
        restRotation = w.weaponPosition->localRotation();
        slideRest = weapon->GunSlider->localPosition();
    }
    WeaponsWorld w;
    Weapon* weapon = nullptr;
    Vector3 restPosition, slideRest;
    Quaternion restRotation;
};

TEST_F(WeaponAnimation, RecoilKicksTheWeaponPositionAndTheCameraThenSpringsBackToRest) {
    Transform& p = *w.weaponPosition;
    // Copies, because p refers to the live transform and the recoil moves it at once.
    const Vector3 before = p.position();
    const Vector3 forward = p.forward();
    const Quaternion rotation = p.rotation();
    weapon->WeaponRecoil();
    EXPECT_LT(Distance(p.position(), before - forward * 0.1f), 1e-5f);
    // Multiplying on the right applies the -20 degree turn in the weapon position's own axes, not
    // the world's.
    EXPECT_LT(AngleBetween(p.rotation(), rotation * Euler(0, -20, 0)), 0.01f);
    // The rig's own steps are off in this fixture, so rotX holds just what the recoil added.
    EXPECT_FLOAT_EQ(w.rig->rotX, 0.1f * 20 * 0.5f);

    w.Seconds(1);
    EXPECT_LT(Distance(p.localPosition(), restPosition), 1e-4f);
    EXPECT_LT(AngleBetween(p.localRotation(), restRotation), 0.05f);
}

TEST_F(WeaponAnimation, AShotMovesTheSlideBackAndStartsTheRecoilTimer) {
    weapon->Shot();
    EXPECT_EQ(weapon->GunSlider->localPosition(), slideRest - Vector3(0, 0, 0.03f));
    w.Tick(); // 1/32 s: the 0.06 s timer has not fired
    EXPECT_EQ(w.rig->rotX, 0);
    // The slide returns at 0.35 m/s, about 0.0109 m per frame, so the 0.03 m offset is gone in the
    // third frame.
    EXPECT_NEAR(weapon->GunSlider->localPosition().z, slideRest.z - 0.03f + 0.35f / 32, 1e-6f);
    // The second frame brings the time to 0.0625 s, past the 0.06 s timer, so the recoil runs now.
    w.Tick();
    EXPECT_FALSE(weapon->IsInvoking("WeaponRecoil"));
    EXPECT_FLOAT_EQ(w.rig->rotX, 1.0f);
    w.Seconds(0.2f);
    // Exact equality: the last step stops at the rest position and does not overshoot it.
    EXPECT_EQ(weapon->GunSlider->localPosition(), slideRest);
}

TEST_F(WeaponAnimation, SlideStaysBackOnAnEmptyMagazineAndForABoltAction) {
    // The first pass fires the last round of an automatic weapon; the second fires a bolt action
    // with four rounds left, so there the mode alone holds the slide.
    for (bool bolt : {false, true}) {
        weapon->FireMode = bolt ? WeaponFireMode::BoltAction : WeaponFireMode::Auto;
        weapon->BulletsAmounts = bolt ? 5 : 1;
        // The previous pass leaves the slide back, so it is reset to keep the offset from being
        // counted twice.
        weapon->GunSlider->SetLocalPosition(slideRest);
        weapon->Shot();
        // Half a second is 16 frames, while a returning slide needs three.
        w.Seconds(0.5f);
        EXPECT_EQ(weapon->GunSlider->localPosition(), slideRest - Vector3(0, 0, 0.03f)) << bolt;
    }
}

TEST_F(WeaponAnimation, WithoutProceduralAnimationNothingMoves) {
    weapon->GenerateProceduralAnimation = false;
    Transform& p = *w.weaponPosition;
    p.SetLocalPosition(restPosition + Vector3(0, 0, -0.2f)); // off its rest pose
    weapon->Shot();
    EXPECT_EQ(weapon->GunSlider->localPosition(), slideRest);
    EXPECT_FALSE(weapon->IsInvoking("WeaponRecoil"));
    w.Seconds(0.5f);
    EXPECT_EQ(w.rig->rotX, 0);
    EXPECT_EQ(p.localPosition(), restPosition + Vector3(0, 0, -0.2f)) << "no return to rest either";
}

TEST(WeaponAimRotationCenter, CreateAndRemoveKeepTheListsParallelAndTheCounterAsStated) {
    WeaponsWorld w;
    WeaponAimRotationCenter& holder = *w.holder;
    // The fixture adds only the transform, so name, ID and counter are filled in here to describe
    // the same single position.
    holder.WeaponPositionName = {"Rifle"};
    holder.ID = {0};
    holder.WeaponPositionsLengh = 1;
    w.Tick(); // start: rest pose of the one position
    EXPECT_EQ(holder._storedLocalPositions.at(0), w.weaponPosition->localPosition());

    // Adds a slot with a null transform to each list. The new ID is the counter's value before it
    // goes up, here 1 and then 2.
    holder.CreateWeaponPositionReference("Pistol");
    holder.CreateWeaponPositionReference("Sniper");
    ASSERT_EQ(holder.WeaponPositionTransform.size(), 3u);
    EXPECT_EQ(holder.ID, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(holder.WeaponPositionsLengh, 3);
    EXPECT_EQ(holder._storedLocalPositions[2], Vector3(0));
    EXPECT_EQ(holder._storedLocalRotations[2], Quaternion(0, 0, 0, 0)) << "an empty slot keeps the zero pose";

    holder.RemoveWeaponPositionReference(1);
    EXPECT_EQ(holder.WeaponPositionName, (std::vector<std::string>{"Rifle", "Sniper"}));
    EXPECT_EQ(holder.ID, (std::vector<int>{0, 2})) << "not renumbered";
    EXPECT_EQ(holder.WeaponPositionsLengh, 1) << "remaining names minus one";
    EXPECT_EQ(holder._storedLocalPositions.size(), 2u);
    EXPECT_EQ(holder._storedLocalRotations.size(), 2u);
    holder.CreateWeaponPositionReference("Shotgun");
    // The counter was left at 1 by the removal, so the new ID is 1 and the IDs now read 0, 2, 1.
    EXPECT_EQ(holder.ID.back(), 1);

    // Rest poses are captured up to the first empty slot.
    GameObject& extra = w.world().CreateGameObject("Extra", &holder.transform());
    extra.transform().SetLocalPosition(Vector3(1, 2, 3));
    // Slot 2 is now filled while slot 1, "Sniper", is still empty. The stored pose must stay zero
    // and not become (1, 2, 3).
    holder.WeaponPositionTransform[2] = &extra.transform();
    holder.StoreLocalTransform();
    EXPECT_EQ(holder._storedLocalPositions[2], Vector3(0)) << "slot 1 is empty: the pass stopped there";
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

TEST(WeaponContentMistakes, AreReportedOnceAndNeverStopTheGame) {
    WeaponsWorld w(0.02f);
    // Has to exist before the weapon runs, or the messages counted below would be missed.
    LogCapture log;
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
    weapon.Shoot_Position = nullptr;
    w.Tick();
    const int magazine = weapon.BulletsAmounts;
    // Three failed shots in separate frames show that the error is logged once per weapon, not
    // once per attempt, and that no round is spent.
    for (int i = 0; i < 3; ++i) {
        weapon.Shot();
        w.Tick();
    }
    EXPECT_EQ(log.Count("cannot fire: it has no muzzle (Shoot_Position)", LogLevel::Error), 1);
    EXPECT_EQ(weapon.BulletsAmounts, magazine);

    GameObject& bare =
        w.Template(R"({"objects": [{"name": "Bare", "components": [{"type": "Bullet"}]}]})", "Bare");
    w.FireBullet(bare, Vector3(0, 1, 0), Vector3(0, 0, 1));
    w.Tick(20);
    EXPECT_EQ(log.Count("Bullet 'Bare' has no Rigidbody", LogLevel::Error), 1);
    EXPECT_EQ(log.Count("missing reference"), 0);
}

TEST(WeaponSpawning, ThousandsOfShotsLeaveNoObjectBehind) {
    WeaponsWorld w;
    w.Wall("Backstop", Vector3(0, 1.6f, 6), Vector3(20, 20, 0.5f));
    w.PlaceCamera(Vector3(0, 1.6f, -3));
    Weapon& weapon = w.SpawnWeapon(WeaponFireMode::Auto);
    // A zero fire rate re-arms the weapon every frame, so the loop fires one shot per tick.
    weapon.Fire_Rate = 0;
    // About a million rounds, so the magazine cannot run empty within 10,000 shots.
    weapon.BulletsAmounts = 1 << 20;
    weapon.LossOfAccuracyPerShot = 0.01f;
    w.Tick();
    // The baseline is taken after the first tick, with the rig, wall and weapon already counted.
    const size_t objects = w.world().objectCount();
    for (int shot = 0; shot < 10000; ++shot) {
        if (weapon.CanShoot) weapon.Shot();
        w.Tick();
    }
    EXPECT_GT(w.world().objectCount(), objects) << "holes, effects and casings are about";
    // Longer than the lifetime of the last bullet and of the holes, effects and casings, so the
    // count must return exactly to the baseline.
    w.Seconds(10.5f);
    EXPECT_EQ(w.world().objectCount(), objects);
}

} // namespace
} // namespace vorn::test
