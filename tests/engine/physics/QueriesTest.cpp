/*
 * Checks raycasts, linecasts, sphere casts and box overlaps against bodies at known places, so
 * that each expected distance can be worked out by hand. Most tests start from QueryWorld and
 * choose what a query may see through its layer mask, its trigger option and an ignored body. No
 * test steps the world: queries must find bodies straight after CreateBody, and the player, which
 * is not static, stays where it was put.
 */
#include "PhysicsTestWorld.h"

#include "engine/platform/Log.h"

namespace vorn::test {
namespace {

constexpr int kGround = 8;
constexpr int kPlayer = 10;

// Everything but the floor stands in a row along z at height 1. A ray going towards +z meets the
// player's capsule at z = -3.3, the trigger at 1.5 and the wall at 4.9, and the distances expected
// in the tests follow from these.
struct QueryWorld : PhysicsTestWorld {
    BodyId wall, trigger, player;
    // Leaves out the base class's floor and makes the same one on kGround, so that a mask can
    // select it.
    QueryWorld() : PhysicsTestWorld(false) {
        floor = AddStaticBox({0, -0.5f, 0}, {50, 0.5f, 50}, kGround);
        wall = AddStaticBox({0, 1, 5}, {2, 1, 0.1f}, 9);
        BodyDesc t;
        t.mass = 0;
        t.position = {0, 1, 2};
        t.shapes = {ShapeDesc::Box({1, 1, 0.5f})};
        t.shapes[0].isTrigger = true;
        t.shapes[0].userData = 77;
        trigger = world.CreateBody(t);
        BodyDesc p;
        p.position = {0, 1, -3};
        p.layer = kPlayer;
        p.shapes = {ShapeDesc::Capsule(0.3f, 1.8f)};
        p.userData = {11, 22};
        player = world.CreateBody(p);
    }
};

// From z = -10 the player is 6.7 away, the trigger 11.5 and the wall 14.9. Each ray changes one
// condition, the mask, the trigger option, the world's default or the reach, and so changes which
// of the three comes first.
TEST(PhysicsQueries, RaycastReportsTheFirstHitOnTheMask) {
    QueryWorld q;
    BodyHit hit;
    ASSERT_TRUE(q.world.Raycast({0, 1, -10}, {0, 0, 1}, 100, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.body, q.player);
    EXPECT_EQ(hit.shape, 0);
    EXPECT_EQ(hit.userData, (UserData{11, 22}));
    EXPECT_NEAR(hit.distance, 6.7f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -3.3f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    // Without the player's layer the wall is first; triggers are skipped by default.
    ASSERT_TRUE(q.world.Raycast({0, 1, -10}, {0, 0, 1}, 100, ~LayerMask::Of(kPlayer), &hit));
    EXPECT_EQ(hit.body, q.wall);
    EXPECT_NEAR(hit.distance, 14.9f, 1e-3f);
    // Asked for, the trigger is hit, with its shape's user data.
    ASSERT_TRUE(q.world.Raycast({0, 1, -10}, {0, 0, 1}, 100, ~LayerMask::Of(kPlayer), &hit,
                                With(QueryTriggerInteraction::Collide)));
    EXPECT_EQ(hit.body, q.trigger);
    EXPECT_EQ(hit.shapeUserData, 77u);
    // The world's setting decides for queries that leave the trigger option at its default; the
    // explicit Ignore below still wins over it.
    q.world.SetQueriesHitTriggers(true);
    EXPECT_TRUE(q.world.Raycast({0, 1, -10}, {0, 0, 1}, 100, ~LayerMask::Of(kPlayer), &hit));
    EXPECT_EQ(hit.body, q.trigger);
    // The ray may well hit the wall, so only a hit on the trigger is ruled out. The result is
    // tested first because `hit` still holds the trigger from the query before.
    EXPECT_FALSE(q.world.Raycast({0, 1, -10}, {0, 0, 1}, 100, ~LayerMask::Of(kPlayer), &hit,
                                 With(QueryTriggerInteraction::Ignore)) &&
                 hit.body == q.trigger);
    // Put back for the last ray, which would otherwise stop at the trigger instead of the wall.
    q.world.SetQueriesHitTriggers(false);

    // Too short, ignored body, and an unnormalised direction.
    EXPECT_FALSE(q.world.Raycast({0, 1, -10}, {0, 0, 1}, 6.5f, LayerMask::Everything()));
    // An infinite reach is valid input, and the direction may have any length above zero.
    ASSERT_TRUE(
        q.world.Raycast({0, 1, -10}, {0, 0, 5}, INFINITY, LayerMask::Everything(), &hit, Ignoring(q.player)));
    EXPECT_EQ(hit.body, q.wall);
}

TEST(PhysicsQueries, RaysAreExactAgainstLargeBoxes) {
    // Floors are large boxes; a ray that falls short by centimetres breaks wheels and ground checks.
    for (const float half : {0.5f, 50.0f, 500.0f, 5000.0f}) {
        SCOPED_TRACE(half);
        PhysicsTestWorld t(false);
        // Centred half its height below zero, so the top stays at y = 0 for each size and the hit
        // is always 0.5 away. The reach of 0.65 leaves only 0.15 to spare.
        t.AddStaticBox({0, -half, 0}, glm::vec3(half));
        // Off-centre starts as well, all within the smallest box, whose half width is 0.5.
        for (const float x : {-0.45f, 0.0f, 0.37f}) {
            SCOPED_TRACE(x);
            BodyHit hit;
            ASSERT_TRUE(t.world.Raycast({x, 0.5f, 0.3f}, {0, -1, 0}, 0.65f, LayerMask::Everything(), &hit));
            EXPECT_NEAR(hit.distance, 0.5f, 1e-3f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        }
    }
}

// Each shape is put around the ray's start at {20, 5, 0}, above the floor. If its inside counted
// as a hit, the shape would be reported instead of the floor.
TEST(PhysicsQueries, RaysStartingInsideAConvexShapeDoNotHitIt) {
    // The ground checks rely on this: a ray from inside the character's own capsule goes out of it.
    QueryWorld q;
    const struct {
        const char* name;
        ShapeDesc shape;
    } cases[] = {{"box", ShapeDesc::Box({1, 1, 1})},
                 {"sphere", ShapeDesc::Sphere(1)},
                 {"capsule", ShapeDesc::Capsule(0.5f, 2)},
                 {"hull", ShapeDesc::Hull({{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BodyDesc d;
        d.mass = 0;
        d.position = {20, 5, 0};
        d.shapes = {c.shape};
        const BodyId b = q.world.CreateBody(d);
        BodyHit hit;
        ASSERT_TRUE(q.world.Raycast({20, 5, 0}, {0, -1, 0}, 100, LayerMask::Everything(), &hit));
        EXPECT_EQ(hit.body, q.floor);
        // Clears the spot, so the next shape is tested alone.
        q.world.DestroyBody(b);
    }
}

// The ray collects player, trigger and wall in order of distance, though they were created in
// another order. The wall's face is at z = 4.9, so the line ending at 4.8 falls short and the one
// ending at 4.95 reaches it; both cross the trigger, which is skipped by default.
TEST(PhysicsQueries, RaycastAllIsSortedAndLinecastStopsAtItsEnd) {
    QueryWorld q;
    std::vector<BodyHit> hits;
    EXPECT_EQ(q.world.RaycastAll({0, 1, -10}, {0, 0, 1}, 100, LayerMask::Everything(), hits,
                                 With(QueryTriggerInteraction::Collide)),
              3);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].body, q.player);
    EXPECT_EQ(hits[1].body, q.trigger);
    EXPECT_EQ(hits[2].body, q.wall);
    EXPECT_LT(hits[0].distance, hits[1].distance);
    BodyHit hit;
    EXPECT_FALSE(q.world.Linecast({0, 1, 0}, {0, 1, 4.8f}, LayerMask::Everything(), &hit));
    EXPECT_TRUE(q.world.Linecast({0, 1, 0}, {0, 1, 4.95f}, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.body, q.wall);
}

// The distance is how far the sphere's centre travels, while the point lies on the surface it
// touches. In the last cast the sphere spans x 2.1 to 3.1 and the wall ends at x = 2, so it passes
// with 0.1 to spare.
TEST(PhysicsQueries, SphereCastReportsTravelDistanceAndSurfacePoint) {
    QueryWorld q;
    BodyHit hit;
    ASSERT_TRUE(q.world.SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 10, LayerMask::Of(9), &hit));
    EXPECT_EQ(hit.body, q.wall);
    EXPECT_NEAR(hit.distance, 4.4f, 0.01f); // wall face at 4.9, minus the radius
    EXPECT_NEAR(hit.point.z, 4.9f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 0.01f);
    // A sphere passing beside the wall's end misses it.
    EXPECT_FALSE(q.world.SphereCast({2.6f, 1, 0}, 0.5f, {0, 0, 1}, 10, LayerMask::Of(9), &hit));
}

TEST(PhysicsQueries, OverlapBoxCountsShapesOnTheMaskIncludingTheCallersOwn) {
    QueryWorld q;
    // The glm constructor takes w first, so this is the identity rotation.
    const glm::quat id(1, 0, 0, 0);
    // The ground check below the player's feet: floor only on the ground mask...
    EXPECT_EQ(q.world.OverlapBoxCount({0, 0, -3}, {0.3f, 0.1f, 0.3f}, id, LayerMask::Of(kGround)), 1);
    // ...the player's own capsule too when its layer is in the mask, unless it is ignored.
    EXPECT_EQ(q.world.OverlapBoxCount({0, 0.1f, -3}, {0.3f, 0.15f, 0.3f}, id, LayerMask::Everything()), 2);
    // The box spans y -0.05 to 0.25: it dips into the floor and reaches up into the capsule, and
    // ignoring the player leaves the floor alone.
    EXPECT_EQ(q.world.OverlapBoxCount({0, 0.1f, -3}, {0.3f, 0.15f, 0.3f}, id, LayerMask::Everything(),
                                      Ignoring(q.player)),
              1);
    // In the air: nothing.
    EXPECT_EQ(q.world.OverlapBoxCount({0, 3, -3}, {0.3f, 0.1f, 0.3f}, id, LayerMask::Everything()), 0);
    // A rotated box reaches the wall only when turned towards it.
    const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // The box is 1.5 long each way in z, so it ends at z = 5, past the wall's face at 4.9. Turned
    // a quarter about y, its length lies along x and it ends at z = 3.6.
    EXPECT_EQ(q.world.OverlapBoxCount({0, 1, 3.5f}, {0.1f, 0.1f, 1.5f}, id, LayerMask::Of(9)), 1);
    EXPECT_EQ(q.world.OverlapBoxCount({0, 1, 3.5f}, {0.1f, 0.1f, 1.5f}, turned, LayerMask::Of(9)), 0);

    std::vector<OverlapHit> hits;
    EXPECT_EQ(q.world.OverlapBox({0, 1, 2}, {0.2f, 0.2f, 0.2f}, id, LayerMask::Everything(), hits,
                                 With(QueryTriggerInteraction::Collide)),
              1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].body, q.trigger);
    EXPECT_EQ(hits[0].shapeUserData, 77u);
    // `hits` still holds the trigger from the call above, so the empty check below shows that a
    // query clears old results.
    EXPECT_EQ(q.world.OverlapBox({0, 1, 2}, {0.2f, 0.2f, 0.2f}, id, LayerMask::Everything(), hits), 0);
    EXPECT_TRUE(hits.empty());
}

// `shape` is the position in the body's shape list: the box at x = -2 is 0 and the sphere at x = 2
// is 1. An overlap reports each shape by itself, so this one body counts twice.
TEST(PhysicsQueries, CompoundHitsNameTheirShape) {
    PhysicsTestWorld t(false);
    BodyDesc d;
    d.mass = 0;
    d.shapes = {ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {-2, 0, 0}), ShapeDesc::Sphere(0.5f, {2, 0, 0})};
    d.shapes[1].userData = 5;
    const BodyId b = t.world.CreateBody(d);
    BodyHit hit;
    ASSERT_TRUE(t.world.Raycast({2, 5, 0}, {0, -1, 0}, 10, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.body, b);
    EXPECT_EQ(hit.shape, 1);
    EXPECT_EQ(hit.shapeUserData, 5u);
    ASSERT_TRUE(t.world.Raycast({-2, 5, 0}, {0, -1, 0}, 10, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.shape, 0);
    std::vector<OverlapHit> hits;
    EXPECT_EQ(t.world.OverlapBox({0, 0, 0}, {3, 1, 1}, glm::quat(1, 0, 0, 0), LayerMask::Everything(), hits),
              2);
}

// Refused queries answer as if nothing was found, false or 0, and the reason goes to the log. One
// zero half extent is enough to refuse a box.
TEST(PhysicsQueries, BadQueryInputIsRefusedWithOneError) {
    QueryWorld q;
    LogCapture log;
    BodyHit hit;
    EXPECT_FALSE(q.world.Raycast({NAN, 0, 0}, {0, -1, 0}, 10, LayerMask::Everything(), &hit));
    EXPECT_FALSE(q.world.Raycast({0, 1, 0}, {0, 0, 0}, 10, LayerMask::Everything(), &hit));
    EXPECT_FALSE(q.world.SphereCast({0, 1, 0}, -1.0f, {0, -1, 0}, 10, LayerMask::Everything(), &hit));
    EXPECT_EQ(q.world.OverlapBoxCount({0, 0, 0}, {1, 0, 1}, glm::quat(1, 0, 0, 0), LayerMask::Everything()),
              0);
    EXPECT_EQ(log.Count("PhysicsWorld::Raycast: origin (nan, 0, 0) is not finite"), 1);
    EXPECT_EQ(log.Count("PhysicsWorld::Raycast: direction (0, 0, 0) has zero length"), 1);
    EXPECT_EQ(log.Count("PhysicsWorld::SphereCast: radius -1"), 1);
    EXPECT_EQ(log.Count("PhysicsWorld::OverlapBoxCount: halfExtents (1, 0, 1) is not positive"), 1);
    // Four bad calls and four records, so no refusal logs anything extra.
    EXPECT_EQ(log.Records().size(), 4u);
}

} // namespace
} // namespace vorn::test
