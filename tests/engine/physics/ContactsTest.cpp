/*
 * Checks which contact events a physics world sends to its listener, what an enter event carries,
 * and when events must be held back. A test places bodies, advances the world with Run or Step,
 * then reads the recorder's text log and its list of collision events. A log line is a kind
 * followed by two sides written as body index and shape index, so "enter 0:0 1:0" is shape 0 of
 * body 0 meeting shape 0 of body 1. The floor is body 0, which puts it first in its pairs.
 */
#include "PhysicsTestWorld.h"

#include <algorithm>

namespace vorn::test {
namespace {

// The base is built before the constructor body runs, so world already exists when it is given the
// address of events.
struct ContactWorld : PhysicsTestWorld {
    RecordingListener events;
    ContactWorld() { world.SetContactListener(&events); }
};

TEST(PhysicsContacts, LandingBoxEntersStaysAndExits) {
    ContactWorld t;
    // The box falls 0.5 m, which takes about 0.32 s, so roughly two thirds of the one-second run
    // is left to collect stay events.
    const BodyId box = t.AddBox({0, 1.0f, 0});
    const std::string pair = "0:0 " + std::to_string(box.index) + ":0";
    t.Run(1.0f);
    // Must be an assertion that stops the test: front() on an empty log is undefined.
    ASSERT_EQ(t.events.Count("enter"), 1);
    EXPECT_EQ(t.events.log.front(), "enter " + pair);
    EXPECT_GT(t.events.Count("stay " + pair), 10);
    EXPECT_EQ(t.events.Count("exit"), 0);

    // Lifted off: one exit, nothing more.
    t.world.SetPose(box, {0, 5, 0}, glm::quat(1, 0, 0, 0));
    t.world.Step(0.02f);
    EXPECT_EQ(t.events.log.back(), "exit " + pair);
    // The size is taken after the exit has arrived, so a second exit or a late stay in the next
    // step would show up as growth.
    const auto before = t.events.log.size();
    t.world.Step(0.02f);
    EXPECT_EQ(t.events.log.size(), before);
}

TEST(PhysicsContacts, EnterCarriesImpactVelocityPointsAndNormalFromBToA) {
    ContactWorld t;
    // The underside starts 2.5 m up, so the impact speed is sqrt(2 * 9.81 * 2.5), about 7 m/s.
    const BodyId box = t.AddBox({0, 3.0f, 0});
    t.Run(1.0f);
    ASSERT_FALSE(t.events.collisions.empty());
    const CollisionEvent& e = t.events.collisions.front();
    EXPECT_EQ(e.a.body, t.floor); // the lower index is A
    EXPECT_EQ(e.b.body, box);
    // A (floor, still) minus B (box falling from 2.5 m): upward, about sqrt(2 g h).
    EXPECT_NEAR(e.relativeVelocity.y, 7.0f, 0.4f);
    // Normals run from B to A. The box is B and lies above the floor, so they point straight down.
    ASSERT_GE(e.pointCount, 1);
    for (int i = 0; i < e.pointCount; ++i) {
        EXPECT_NEAR(e.points[std::size_t(i)].normal.y, -1.0f, 1e-3f);
        EXPECT_NEAR(e.points[std::size_t(i)].point.y, 0.0f, 0.2f);
    }
    EXPECT_LT(e.impulse.y, 0.0f); // the floor is pushed down
}

TEST(PhysicsContacts, TriggersEnterAndExitWithoutCollisionEvents) {
    ContactWorld t;
    BodyDesc zone;
    zone.mass = 0;
    zone.position = {0, 3, 0};
    zone.shapes = {ShapeDesc::Box({1, 0.5f, 1})};
    zone.shapes[0].isTrigger = true;
    // Created before the ball, so the trigger has the lower index and comes first in the pair.
    const BodyId trigger = t.world.CreateBody(zone);
    const BodyId ball = t.AddSphere({0, 6, 0}, 0.25f);
    // A ball of radius 0.25 dropped from 6 m needs about 1.08 s to reach the floor, so 1.2 s
    // covers the whole pass through the zone.
    t.Run(1.2f);
    const std::string pair = std::to_string(trigger.index) + ":0 " + std::to_string(ball.index) + ":0";
    EXPECT_EQ(t.events.Count("tenter " + pair), 1);
    EXPECT_EQ(t.events.Count("texit " + pair), 1);
    // Log iterators compare by position, so the event sent earlier gives the smaller one.
    const auto enter = std::find(t.events.log.begin(), t.events.log.end(), "tenter " + pair);
    const auto exit = std::find(t.events.log.begin(), t.events.log.end(), "texit " + pair);
    EXPECT_LT(enter, exit);
    for (const auto& e : t.events.collisions)
        EXPECT_NE(e.a.body, trigger);
}

TEST(PhysicsContacts, KinematicBodyEnteringAStaticTriggerIsReported) {
    ContactWorld t;
    BodyDesc zone;
    zone.mass = 0;
    zone.position = {0, 1, 0};
    zone.shapes = {ShapeDesc::Box({1, 1, 1})};
    zone.shapes[0].isTrigger = true;
    t.world.CreateBody(zone);
    BodyDesc k;
    k.kinematic = true;
    k.position = {-5, 1, 0};
    k.shapes = {ShapeDesc::Sphere(0.3f)};
    const BodyId mover = t.world.CreateBody(k);
    // Moves 0.2 m per step from x = -5 to x = 5, right through the zone around x = 0, so both the
    // enter and the exit fall inside the loop.
    for (int i = 1; i <= 50; ++i) {
        t.world.MoveKinematic(mover, {-5.0f + 0.2f * float(i), 1, 0}, glm::quat(1, 0, 0, 0));
        t.world.Step(0.02f);
    }
    EXPECT_EQ(t.events.Count("tenter"), 1);
    EXPECT_EQ(t.events.Count("texit"), 1);
    EXPECT_EQ(t.events.Count("enter"), 0); // kinematic against static: no collision
}

TEST(PhysicsContacts, CompoundShapesMakeOnePairEach) {
    ContactWorld t;
    BodyDesc d;
    d.position = {0, 0.6f, 0};
    // Both boxes sit at the same height and land on the same floor shape. Their position in this
    // list is the shape index expected in the log, 0 and 1.
    d.shapes = {ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {-1, 0, 0}),
                ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {1, 0, 0})};
    const BodyId b = t.world.CreateBody(d);
    t.Run(0.5f);
    const std::string id = std::to_string(b.index);
    EXPECT_EQ(t.events.Count("enter 0:0 " + id + ":0"), 1);
    EXPECT_EQ(t.events.Count("enter 0:0 " + id + ":1"), 1);
}

TEST(PhysicsContacts, LayersThatDoNotCollideNeverTouch) {
    ContactWorld t;
    CollisionMatrix layers;
    // Only the pair 0 and 8 is switched off. The floor is on layer 0, so the box on layer 8 drops
    // through while the one on layer 9 lands.
    layers.SetCollides(0, 8, false);
    t.world.SetCollisionMatrix(layers);
    const BodyId ghost = t.AddBox({0, 1, 0}, glm::vec3(0.5f), 1.0f, 8);
    const BodyId solid = t.AddBox({3, 1, 0}, glm::vec3(0.5f), 1.0f, 9);
    t.Run(1.0f);
    EXPECT_LT(t.world.GetPosition(ghost).y, -1.0f);
    EXPECT_NEAR(t.world.GetPosition(solid).y, 0.5f, 0.02f);
    for (const auto& e : t.events.collisions)
        EXPECT_NE(e.b.body, ghost);
    // Changing the body's layer re-filters it.
    t.world.SetPose(ghost, {0, 1, 0}, glm::quat(1, 0, 0, 0));
    // A second of falling leaves about 9.8 m/s downward; clearing it makes the second drop start
    // from rest like the first.
    t.world.SetLinearVelocity(ghost, {0, 0, 0});
    t.world.SetLayer(ghost, 9);
    t.Run(1.0f);
    EXPECT_NEAR(t.world.GetPosition(ghost).y, 0.5f, 0.02f);
}

TEST(PhysicsContacts, BodiesDestroyedInCallbacksSendNothingMore) {
    ContactWorld t;
    // All three boxes fall the same 0.1 m, about 0.14 s, so their enters come due in the same
    // step. The test relies on first being reported before second.
    const BodyId first = t.AddBox({0, 0.6f, 0});
    const BodyId second = t.AddBox({3, 0.6f, 0});
    const BodyId third = t.AddBox({6, 0.6f, 0});
    int calls = 0;
    t.events.onEnter = [&](const CollisionEvent& e) {
        ++calls;
        if (e.b.body == first) {
            t.world.DestroyBody(first);  // itself
            t.world.DestroyBody(second); // and one whose enter is still to come in this step
            EXPECT_FALSE(t.world.Exists(first));
        }
    };
    t.Run(0.2f);
    EXPECT_EQ(calls, 2); // first and third; second's enter was suppressed
    EXPECT_FALSE(t.world.Exists(first));
    EXPECT_FALSE(t.world.Exists(second));
    EXPECT_TRUE(t.world.Exists(third));
    const std::string secondSide = std::to_string(second.index) + ":0";
    for (const auto& line : t.events.log)
        EXPECT_EQ(line.find(secondSide), std::string::npos) << line;
    EXPECT_EQ(t.events.Count("exit"), 0);
    // Freed slots are reused by bodies created later; stale pairs do not leak into their events.
    const BodyId fresh = t.AddBox({0, 0.6f, 0});
    t.Run(0.2f);
    // The log still holds the earlier enters and names bodies by index alone, so a count of 1 also
    // needs fresh to get an index with no enter logged yet, as second's has none.
    EXPECT_EQ(t.events.Count("enter 0:0 " + std::to_string(fresh.index) + ":0"), 1);
}

TEST(PhysicsContacts, BodiesCreatedInCallbacksJoinFromTheNextStep) {
    ContactWorld t;
    t.AddBox({0, 0.6f, 0});
    std::vector<BodyId> spawned;
    t.events.onEnter = [&](const CollisionEvent& e) {
        // The floor is index 0 and the first box index 1, so landings of the spawned boxes do not
        // spawn more.
        if (spawned.size() < 20 && e.b.body.index < 2) // a burst, to grow the tables mid-dispatch
            for (int i = 0; i < 20; ++i)
                spawned.push_back(t.AddBox({float(i) * 2.0f, 3, 5}));
    };
    t.Run(2.0f);
    ASSERT_EQ(spawned.size(), 20u);
    for (const BodyId b : spawned)
        EXPECT_NEAR(t.world.GetPosition(b).y, 0.5f, 0.03f);
    // One enter for the first box plus 20 for the spawned ones.
    EXPECT_GE(t.events.Count("enter"), 21);
}

TEST(PhysicsContacts, DisablingOrRemovingABodySuppressesItsExit) {
    ContactWorld t;
    // Centred at half their height, both boxes touch the floor from the start.
    const BodyId a = t.AddBox({0, 0.5f, 0});
    const BodyId b = t.AddBox({3, 0.5f, 0});
    t.Run(0.2f);
    ASSERT_EQ(t.events.Count("enter"), 2);
    // Two ways to end a contact without moving anything: switching off the whole body, or just its
    // one shape. Neither may send the exit that lifting a box off does.
    t.world.SetEnabled(a, false);
    t.world.SetShapeEnabled(b, 0, false);
    t.Run(0.2f);
    EXPECT_EQ(t.events.Count("exit"), 0);
}

} // namespace
} // namespace vorn::test
