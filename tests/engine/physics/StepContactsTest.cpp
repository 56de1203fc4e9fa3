#include "PhysicsScene.h"

#include <cmath>

namespace vorn::test {
namespace {

/// The last step's contact points under `box` (its side of each pair), with normals turned to point
/// from the ground into the box.
std::vector<BodyContactPoint> PointsUnder(const PhysicsWorld& world, const Collider& box) {
    std::vector<BodyContactPoint> found;
    for (int i = 0; i < world.LastStepContactCount(); ++i) {
        const StepContact c = world.LastStepContact(i);
        const bool boxIsA = PhysicsModule::ColliderOf(c.a.shapeUserData) == &box;
        const bool boxIsB = PhysicsModule::ColliderOf(c.b.shapeUserData) == &box;
        if (!boxIsA && !boxIsB) continue;
        for (int j = 0; j < c.pointCount; ++j) {
            BodyContactPoint p = c.points[j];
            if (boxIsB) p.normal = -p.normal; // normals run from B towards A
            found.push_back(p);
        }
    }
    return found;
}

// A crate comes to rest on the ground; the view shows its contacts while it falls asleep, with the
// debug switch on, and the contact events are the same with the switch on or off.
TEST(StepContacts, ABoxRestingOnTheGroundShowsItsPointsUnderIt) {
    std::vector<std::string> calls[2];
    for (const bool keep : {false, true}) {
        PhysicsScene s;
        s.Ground();
        GameObject& crate = s.Box("Crate", {0.3f, 0.52f, -0.2f}, {1, 1, 1});
        Rigidbody& rb = s.Dynamic(crate, 2.0f);
        auto& log = crate.AddComponent<ContactLog>();
        const Collider& box = *crate.GetComponent<Collider>();
        s.physics.world().SetKeepRestingContactPoints(keep);

        s.Steps(10); // settling, awake: points either way
        const std::vector<BodyContactPoint> awake = PointsUnder(s.physics.world(), box);
        EXPECT_GE(awake.size(), 3u) << "keep " << keep;

        s.Seconds(4.0f);
        ASSERT_TRUE(rb.IsSleeping());
        const std::vector<BodyContactPoint> resting = PointsUnder(s.physics.world(), box);
        if (!keep) {
            EXPECT_TRUE(resting.empty()); // a resting pair keeps no points unless asked to
        } else {
            ASSERT_GE(resting.size(), 3u);
            for (const BodyContactPoint& p : resting) {
                EXPECT_NEAR(p.point.y, 0.0f, 0.03f);
                EXPECT_LE(std::abs(p.point.x - 0.3f), 0.51f);
                EXPECT_LE(std::abs(p.point.z + 0.2f), 0.51f);
                EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);
            }
        }
        calls[keep] = log.calls;
    }
    EXPECT_FALSE(calls[0].empty());
    EXPECT_EQ(calls[0], calls[1]);
}

TEST(StepContacts, IsEmptyBeforeAStepAndOutOfRangeGivesNothing) {
    PhysicsScene s;
    s.Ground();
    s.Dynamic(s.Box("Crate", {0, 0.5f, 0}, {1, 1, 1}));
    const PhysicsWorld& world = s.physics.world();
    EXPECT_EQ(world.LastStepContactCount(), 0);
    s.Steps(2);
    const int count = world.LastStepContactCount();
    EXPECT_EQ(count, 1);
    for (const int index : {-1, count}) {
        const StepContact c = world.LastStepContact(index);
        EXPECT_EQ(c.pointCount, 0);
        EXPECT_EQ(c.points, nullptr);
    }
}

} // namespace
} // namespace vorn::test
