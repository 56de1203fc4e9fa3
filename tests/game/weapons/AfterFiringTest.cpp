// Once firing stops and every delay has run out, the scene is back where it started: the bullets,
// flashes, casings, impacts and holes of a full magazine are gone, the pools give their copies back
// after their idle time, and the physics world holds the bodies it held before the first shot.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/scene/LevelManager.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Counts {
    size_t objects = 0;
    size_t pooled = 0;
    int bodies = 0;
};

Counts CountsOf(WeaponsWorld& w) {
    return {w.world().objectCount(), w.world().pooledCount(),
            PhysicsModule::Current() ? PhysicsModule::Current()->world().BodyCount() : -1};
}

TEST(AfterFiring, AFullMagazineLeavesNothingBehind) {
    WeaponsWorld w(kFrame);
    Time::SetFixedDeltaTime(kFrame);
    w.PlaceCamera(Vector3(0.3f, 1.5f, -1));
    GameObject& wall = w.Wall("Wall", Vector3(0, 1.5f, 15), Vector3(20, 10, 0.5f));
    GameObject& floor = w.world().CreateGameObject("Floor"); // where the casings land
    floor.transform().SetPosition(Vector3(0, -0.5f, 3));
    floor.AddComponent<BoxCollider>().SetSize(Vector3(20, 1, 20));
    // The game's rifle with its own bullets, flash, casings, impacts and holes.
    GameObject* rifleTemplate = w.engine.levels().GetTemplate("Rifle");
    ASSERT_NE(rifleTemplate, nullptr);
    Weapon& rifle = *w.world().Instantiate(*rifleTemplate, w.weaponPosition).GetComponent<Weapon>();
    rifle.CrosshairHitMask = LayerMask::GetMask({"Default", "Walls"});
    ASSERT_EQ(rifle.FireMode, WeaponFireMode::Auto);
    ASSERT_GT(rifle.BulletsPerMagazine, 1);
    rifle.BulletsAmounts = rifle.BulletsPerMagazine;
    rifle.TotalBullets = 0; // no reload: the magazine is all there is
    w.Tick();
    const Counts start = CountsOf(w);

    // Trigger held until the magazine is empty.
    int frames = 0;
    size_t mostObjects = 0;
    int mostBodies = 0;
    int mostHoles = 0;
    while (rifle.BulletsAmounts > 0 && frames < 60 * 30) {
        rifle.PullTrigger();
        w.Tick();
        ++frames;
        mostObjects = std::max(mostObjects, w.world().objectCount());
        mostBodies = std::max(mostBodies, CountsOf(w).bodies);
        mostHoles = std::max(mostHoles, w.CountNamed("BulletHole"));
    }
    ASSERT_EQ(rifle.BulletsAmounts, 0) << "the magazine was emptied";
    for (int i = 0; i < 60 * 2; ++i) { // the last bullets reach the wall
        w.Tick();
        mostHoles = std::max(mostHoles, w.CountNamed("BulletHole"));
    }
    EXPECT_GT(mostObjects, start.objects);
    EXPECT_GT(mostBodies, start.bodies) << "bullets and casings had bodies";
    EXPECT_GT(mostHoles, 0) << "the wall was hit";
    EXPECT_TRUE(wall.IsAlive());

    // Every timed removal has run 10 s after the last shot; the copies wait in their pools.
    w.Seconds(Weapon::kBulletLifetime + 0.5f);
    const Counts rested = CountsOf(w);
    EXPECT_EQ(rested.objects, start.objects);
    EXPECT_EQ(rested.bodies, start.bodies);
    EXPECT_GT(rested.pooled, start.pooled) << "the copies are kept for reuse while the pools are fresh";

    // Unused for their idle time, the pools give everything back (a few copies a frame).
    w.Seconds(static_cast<float>(World::kPoolIdleSeconds) + 2);
    const Counts end = CountsOf(w);
    EXPECT_EQ(end.objects, start.objects);
    EXPECT_EQ(end.pooled, start.pooled);
    EXPECT_EQ(end.bodies, start.bodies);
}

} // namespace
} // namespace vorn::test
