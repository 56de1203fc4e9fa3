// Bullet: travel by movement type, arrival and removal, impacts, holes, ignored tags, thin walls.

#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "tests/game/weapons/WeaponsFixture.h"

namespace vorn::test {
namespace {

// Fires single bullets in small worlds and checks how they travel, what they strike and what they
// leave behind. Each test builds its own WeaponsWorld with this step, fires from a bullet template
// made for one movement type and speed, ticks a counted number of frames and then finds the
// effects by name. Expected positions are speed times step, so 50 m/s moves 1 m per tick; changing
// the step shifts the tick counts and distances below. Where removal matters, the bullet is held
// through a Ref, which turns false once the object is gone.
constexpr float kStep = 0.02f; // one frame = one physics step

// The enum value is used directly as an index, so kTypeNames must list its names in enumerator
// order.
const char* Name(BulletMovementType t) {
    return WeaponsWorld::kTypeNames[static_cast<int>(t)];
}

TEST(BulletImpact, EachMovementTypeLeavesItsEffectsAtTheAimPointAndIsGone) {
    for (BulletMovementType type :
         {BulletMovementType::Physics, BulletMovementType::Calculated, BulletMovementType::Teleport}) {
        SCOPED_TRACE(Name(type));
        WeaponsWorld w(kStep);
        GameObject& wall = w.Wall("Wall", Vector3(0, 1, 10), Vector3(4, 4, 0.2f));
        // The wall is centred at z 10 and 0.2 thick, so its near face, where the aim point lies,
        // is at 9.9; the normal points back at the shooter.
        const Vector3 from(0, 1.2f, 0), aim(0.5f, 1.2f, 9.9f), normal(0, 0, -1);
        Bullet& bullet = w.FireBullet(w.BulletTemplate(type, 100), from, aim - from, aim, normal);
        // Taken while the bullet is alive: after the ticks below the plain reference would dangle,
        // and only the Ref can still be asked.
        const Ref<GameObject> flying = &bullet.gameObject();
        // 30 steps are 0.6 s. At 100 m/s the 9.9 m take about 5 steps, which leaves time for a
        // delayed removal while the impact effect is still there to be found.
        w.Tick(30);
        EXPECT_FALSE(flying) << "removed at its impact";

        GameObject* impact = w.FindNamed("Impact");
        ASSERT_NE(impact, nullptr);
        EXPECT_LT(Distance(impact->transform().position(), aim), 1e-4f)
            << "at the aim point, not the contact";
        EXPECT_LT(Distance(impact->transform().forward(), normal), 1e-4f);
        GameObject* hole = w.FindNamed("Hole");
        if (type == BulletMovementType::Physics) {
            EXPECT_EQ(hole, nullptr) << "physical bullets leave no hole";
        } else {
            ASSERT_NE(hole, nullptr);
            EXPECT_EQ(hole->transform().parent(), &wall.transform());
            EXPECT_LT(Distance(hole->transform().up(), normal), 1e-4f);
            // The hole sits 1 mm off the surface along the normal, at z 9.899 here.
            EXPECT_LT(Distance(hole->transform().position(), aim + normal * 0.001f), 1e-5f);
        }
        // Brings the clock to 2.6 s: the impact effect must have ended, while the hole outlives
        // it.
        w.Seconds(2);
        EXPECT_EQ(w.CountNamed("Impact"), 0);
        EXPECT_EQ(w.CountNamed("Hole"), type == BulletMovementType::Physics ? 0 : 1);
        // Now at 11.1 s, past the life of the hole too.
        w.Seconds(8.5f);
        EXPECT_EQ(w.CountNamed("Hole"), 0);
    }
}

TEST(BulletTravel, TeleportStartsOnItsAimPointAndIsRemovedAFifthOfASecondLater) {
    WeaponsWorld w(kStep);
    const Vector3 aim(0, 1, 5);
    Bullet& bullet = w.FireBullet(w.BulletTemplate(BulletMovementType::Teleport, 50), Vector3(0, 1, 0),
                                  Vector3(0, 0, 1), aim);
    const Ref<GameObject> flying = &bullet.gameObject();
    w.Tick();
    // Already scheduled after the first step, because the bullet starts on its aim point and has
    // no way left to travel.
    EXPECT_TRUE(bullet.IsInvoking("DestroyBullet"));
    EXPECT_LT(Distance(bullet.rb->velocity(), Vector3(0, 0, 50)), 1e-3f);
    EXPECT_LT(Distance(bullet.transform().position(), aim + Vector3(0, 0, 50 * kStep)), 1e-3f)
        << "placed on the aim point, then one step at its velocity";
    // Nine steps in all, 0.18 s, so it must still exist; the three after that make 0.24 s. The two
    // checks bracket the delay of 0.2 s.
    w.Tick(8);
    EXPECT_TRUE(flying);
    w.Tick(3);
    EXPECT_FALSE(flying);
}

TEST(BulletTravel, CalculatedArrivesAfterTheWholeNumberOfStepsThenFliesOn) {
    WeaponsWorld w(kStep);
    const Vector3 aim(0, 1, 9.5f); // 1 m per step: arrives in step 10
    Bullet& bullet = w.FireBullet(w.BulletTemplate(BulletMovementType::Calculated, 50), Vector3(0, 1, 0),
                                  Vector3(0, 0, 1), aim);
    w.Tick(9);
    // Nine steps of 1 m leave it half a metre short of the aim point at 9.5, so nothing is
    // scheduled yet.
    EXPECT_NEAR(bullet.transform().position().z, 9, 1e-4f);
    EXPECT_FALSE(bullet.IsInvoking("DestroyBullet"));
    // Until arrival the bullet is moved by script and its body has no velocity of its own; the
    // velocity is handed over on arrival, as checked after the next tick.
    EXPECT_EQ(bullet.rb->velocity(), Vector3(0));
    w.Tick();
    EXPECT_TRUE(bullet.IsInvoking("DestroyBullet"));
    EXPECT_LT(Distance(bullet.rb->velocity(), Vector3(0, 0, 50)), 1e-3f);
    w.Tick(3);
    // Step 10 puts the bullet on 9.5 and its new velocity carries it 1 m within that same step;
    // three more steps add 3 m, giving 13.5.
    EXPECT_NEAR(bullet.transform().position().z, 9.5f + 4, 1e-3f) << "released: not pulled back to the point";
    EXPECT_NEAR(bullet.transform().position().y, 1, 1e-5f) << "no gravity";
}

TEST(BulletTravel, AnAimPointAtTheOriginCountsAsNone) {
    WeaponsWorld w(kStep);
    // The zero vector stands for "no aim point", so a real target exactly at the origin cannot be
    // expressed. Taken as a point, it would lie just 1 m below the muzzle, within reach of one
    // step.
    Bullet& bullet = w.FireBullet(w.BulletTemplate(BulletMovementType::Calculated, 50), Vector3(0, 1, 0),
                                  Vector3(0, 0, 1), Vector3(0));
    w.Tick(5);
    EXPECT_LT(Distance(bullet.transform().position(), Vector3(0, 1, 5)), 1e-4f) << "straight ahead";
    EXPECT_FALSE(bullet.IsInvoking("DestroyBullet"));

    // A bullet standing on the origin without an aim point has "reached" it.
    Bullet& still = w.FireBullet(w.BulletTemplate(BulletMovementType::Calculated, 0, "Still"), Vector3(0),
                                 Vector3(0, 0, 1));
    const Ref<GameObject> stillObject = &still.gameObject();
    w.Tick();
    EXPECT_TRUE(still.IsInvoking("DestroyBullet"));
    // Outlasts the 0.2 s between reaching the point and removal.
    w.Seconds(0.3f);
    EXPECT_FALSE(stillObject);
}

TEST(BulletImpact, ObjectsTaggedPlayerOrBulletAreIgnored) {
    // "Untagged" is the control: it shows that the same body does stop the bullet when its tag
    // does not exempt it.
    for (const char* tag : {"Player", "Bullet", "Untagged"}) {
        SCOPED_TRACE(tag);
        WeaponsWorld w(kStep);
        GameObject& wall = w.Wall("Body", Vector3(0, 1, 3), Vector3(2, 2, 0.5f));
        wall.tag = tag;
        Bullet& bullet = w.FireBullet(w.BulletTemplate(BulletMovementType::Physics, 20), Vector3(0, 1, 0),
                                      Vector3(0, 0, 1), Vector3(0, 1, 2.75f), Vector3(0, 0, -1));
        const Ref<GameObject> flying = &bullet.gameObject();
        // At 0.4 m per step, 25 steps cover 10 m, well past the body between z 2.75 and 3.25, so
        // an ignored body has really been flown through.
        w.Tick(25);
        // Wrapped in a std::string so that the text is compared, not the pointers.
        const bool ignored = std::string(tag) != "Untagged";
        EXPECT_EQ(w.CountNamed("Impact"), ignored ? 0 : 1);
        EXPECT_EQ(static_cast<bool>(flying), ignored);
    }
}

TEST(BulletImpact, FastBulletsDoNotPassAThinWall) {
    struct Case {
        BulletMovementType type;
        bool aimPoint;
    };
    // The script-moved types run without an aim point, so only what they meet on their way can
    // stop them.
    const Case cases[] = {{BulletMovementType::Physics, true},
                          {BulletMovementType::Physics, false},
                          {BulletMovementType::Calculated, false},
                          {BulletMovementType::Teleport, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.type)) + (c.aimPoint ? " aimed" : " unaimed"));
        WeaponsWorld w(kStep);
        GameObject& panel = w.Wall("Panel", Vector3(0, 1, 10), Vector3(2, 2, 0.02f));
        const Vector3 from(0, 1, 0);
        // Zero again means no aim point; the aimed case uses the panel's near face, 10 minus half
        // of 0.02.
        const Vector3 aim = c.aimPoint ? Vector3(0, 1, 9.99f) : Vector3(0);
        Bullet& bullet = w.FireBullet(w.BulletTemplate(c.type, 400), from, Vector3(0, 0, 1), aim,
                                      c.aimPoint ? Vector3(0, 0, -1) : Vector3(0));
        const Ref<GameObject> flying = &bullet.gameObject();
        w.Tick(10); // 8 m per step: without care the bullet would jump the panel
        EXPECT_FALSE(flying);
        GameObject* impact = w.FindNamed("Impact");
        ASSERT_NE(impact, nullptr);
        EXPECT_NEAR(impact->transform().position().z, 10, 0.1f);
        if (c.type != BulletMovementType::Physics) {
            GameObject* hole = w.FindNamed("Hole");
            ASSERT_NE(hole, nullptr);
            EXPECT_EQ(hole->transform().parent(), &panel.transform());
        }
    }
}

TEST(BulletImpact, HoleFollowsTheObjectItWasLeftIn) {
    WeaponsWorld w(kStep);
    GameObject& target = w.Wall("Target", Vector3(0, 1, 6), Vector3(1, 1, 0.1f));
    const Vector3 aim(0.2f, 1.1f, 5.95f);
    w.FireBullet(w.BulletTemplate(BulletMovementType::Teleport, 100), Vector3(0, 1, 0),
                 aim - Vector3(0, 1, 0), aim, Vector3(0, 0, -1));
    // At 100 m/s two steps cover just 4 m of the 6 m to the target; the hole is there because this
    // type is placed on its aim point at once.
    w.Tick(2);
    GameObject* hole = w.FindNamed("Hole");
    ASSERT_NE(hole, nullptr);
    target.transform().SetPosition(Vector3(3, 1, 6));
    // The target moves 3 m along x, so the hole goes from x 0.2 to 3.2; the -0.001 is its lift
    // along the normal.
    EXPECT_LT(Distance(hole->transform().position(), aim + Vector3(3, 0, -0.001f)), 1e-4f);
}

} // namespace
} // namespace vorn::test
