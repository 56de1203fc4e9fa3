/*
 * Puts bodies into a small physics world, steps it and compares positions, velocities and sleep
 * state with values worked out by hand. Each test builds its own PhysicsTestWorld, so no body or
 * setting carries over to the next test. Bodies come from a BodyDesc or from the AddBox and
 * AddSphere helpers, and are reached afterwards through BodyId handles passed back to the world.
 * The usual order is to set up, push, step and then read, because forces show in the velocity only
 * after a step.
 */
#include "PhysicsTestWorld.h"

#include "engine/platform/Log.h"

#include <cmath>

namespace vorn::test {
namespace {

TEST(PhysicsBodies, BoxFallsAndRestsOnTheFloorAtEveryStepRate) {
    for (const float hz : kStepRates) {
        SCOPED_TRACE(hz);
        PhysicsTestWorld t;
        // The box has 9.5 m to fall before it touches, which takes about 1.4 s, so it is still in
        // free fall when the first second ends. At 50 Hz the expected height there would be 10 -
        // 4.905 - 0.098 = 4.997.
        const BodyId box = t.AddBox({0, 10, 0});
        t.Run(1.0f, hz);
        // Free fall for 1 s: 4.9 m plus the integrator's g dt / 2 per second.
        EXPECT_NEAR(t.world.GetPosition(box).y, 10.0f - 4.905f - 9.81f / hz / 2.0f, 0.01f);
        t.Run(3.0f, hz);
        // The floor's top is at y = 0 and the box is one metre high, so its centre rests at 0.5.
        EXPECT_NEAR(t.world.GetPosition(box).y, 0.5f, 0.02f);
        EXPECT_NEAR(glm::length(t.world.GetLinearVelocity(box)), 0.0f, 0.05f);
    }
}

TEST(PhysicsBodies, ShapesRestAtTheirSize) {
    struct Case {
        const char* name;
        ShapeDesc shape;
        // Height of the body's origin once it rests on the floor. A capsule's second number is its
        // whole height, caps included: radius 0.5 and height 2 stand at 1 along Y but lie at 0.5
        // along X. In the short capsule the height 0.5 is less than the diameter 0.8, which leaves
        // a sphere of radius 0.4.
        float restY;
    };
    const Case cases[] = {
        {"sphere", ShapeDesc::Sphere(0.3f), 0.3f},
        {"capsule Y (pill height)", ShapeDesc::Capsule(0.5f, 2.0f, ShapeAxis::Y), 1.0f},
        {"capsule X", ShapeDesc::Capsule(0.5f, 2.0f, ShapeAxis::X), 0.5f},
        {"capsule Z", ShapeDesc::Capsule(0.5f, 3.0f, ShapeAxis::Z), 0.5f},
        {"short capsule is a sphere", ShapeDesc::Capsule(0.4f, 0.5f, ShapeAxis::Y), 0.4f},
        {"thin box", ShapeDesc::Box({1, 0.02f, 1}), 0.02f},
        {"hull cube",
         ShapeDesc::Hull({{-0.5f, -0.5f, -0.5f},
                          {0.5f, -0.5f, -0.5f},
                          {-0.5f, 0.5f, -0.5f},
                          {0.5f, 0.5f, -0.5f},
                          {-0.5f, -0.5f, 0.5f},
                          {0.5f, -0.5f, 0.5f},
                          {-0.5f, 0.5f, 0.5f},
                          {0.5f, 0.5f, 0.5f}}),
         0.5f + kHullMargin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsTestWorld t;
        BodyDesc d;
        d.shapes = {c.shape};
        d.position = {0, 3, 0};
        // Strong damping keeps small contact torques from growing into a roll or a topple. The
        // upright capsule depends on it most, as its centre would drop from 1 to 0.5 if it fell
        // over.
        d.angularDamping = 5.0f;
        const BodyId body = t.world.CreateBody(d);
        ASSERT_TRUE(body.IsValid());
        t.Run(4.0f);
        EXPECT_NEAR(t.world.GetPosition(body).y, c.restY, 0.02f);
    }
}

TEST(PhysicsBodies, StaticAndDynamicTriangleMeshesCollide) {
    PhysicsTestWorld t(false);
    // A 20 m square floor of two triangles as a static mesh.
    MeshDesc floor;
    floor.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Both triangles are wound so that the cross product of their edges points up. For 0, 2, 1 it
    // is (20, 0, 20) x (20, 0, 0) = (0, 400, 0).
    floor.indices = {0, 2, 1, 0, 3, 2};
    const MeshId floorMesh = t.world.CreateMesh(floor);
    BodyDesc ground;
    // Zero mass is what makes the body static.
    ground.mass = 0;
    ground.shapes = {ShapeDesc::Mesh(floorMesh)};
    ASSERT_TRUE(t.world.CreateBody(ground).IsValid());
    t.world.DestroyMesh(floorMesh); // the body keeps the data

    // A dynamic body with a non-convex mesh (a box's twelve triangles) lands on it and stays on top.
    MeshDesc cube;
    cube.vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                     {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Vertices 0 to 3 form the z = -0.5 face and 4 to 7 repeat them at z = 0.5. Each two triangles
    // cover one face, wound outward: 0, 2, 1 gives (1, 1, 0) x (1, 0, 0) = (0, 0, -1).
    cube.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    BodyDesc car;
    car.shapes = {ShapeDesc::Mesh(t.world.CreateMesh(cube))};
    car.position = {0, 2, 0};
    car.mass = 10;
    const BodyId moving = t.world.CreateBody(car);
    ASSERT_TRUE(moving.IsValid());
    const BodyId box = t.AddBox({3, 2, 0});
    t.Run(3.0f);
    EXPECT_NEAR(t.world.GetPosition(box).y, 0.5f, 0.03f);
    EXPECT_NEAR(t.world.GetPosition(moving).y, 0.5f, 0.05f);
}

TEST(PhysicsBodies, KinematicBodyReachesItsTargetAndPushes) {
    PhysicsTestWorld t;
    BodyDesc d;
    d.shapes = {ShapeDesc::Box({0.5f, 0.5f, 0.5f})};
    d.position = {-3, 0.5f, 0};
    d.kinematic = true;
    const BodyId pusher = t.world.CreateBody(d);
    const BodyId box = t.AddBox({0, 0.5f, 0});
    // The pusher's front face starts at x = -2.5 and the box's near face at -0.5, so they meet
    // after 2 m, or 40 steps. The last target is x = 2.
    for (int i = 1; i <= 100; ++i) {
        const glm::vec3 target(-3.0f + 0.05f * float(i), 0.5f, 0.0f);
        // The target has to be set before each step, and that step carries the body all the way to
        // it. glm's quaternion constructor takes w first, so this is no rotation.
        t.world.MoveKinematic(pusher, target, glm::quat(1, 0, 0, 0));
        t.world.Step(0.02f);
        ASSERT_NEAR(t.world.GetPosition(pusher).x, target.x, 1e-5f);
    }
    EXPECT_NEAR(t.world.GetLinearVelocity(pusher).x, 2.5f, 1e-3f); // 0.05 m per 0.02 s
    EXPECT_GT(t.world.GetPosition(box).x, 0.9f);                   // pushed ahead of the pusher's face
}

TEST(PhysicsBodies, DampingFollowsTheWorldsLawAtEveryStepRate) {
    for (const float hz : kStepRates) {
        SCOPED_TRACE(hz);
        PhysicsTestWorld t(false);
        // Without gravity or a contact, damping is the only thing that changes the velocities.
        t.world.SetGravity({0, 0, 0});
        const BodyId a = t.AddSphere({0, 0, 0}, 0.5f);
        t.world.SetDamping(a, 1.0f, 5.0f); // 5 /s is past Bullet's own clamp of its coefficient
        t.world.SetLinearVelocity(a, {10, 0, 0});
        t.world.SetAngularVelocity(a, {0, 10, 0});
        // One second takes hz steps, and each divides the velocity by 1 + c * dt. At 50 Hz that
        // would leave 10 * 1.02^-50 = 3.72 of the linear speed and 10 * 1.1^-50 = 0.085 of the
        // angular speed.
        const int steps = int(hz);
        t.Run(1.0f, hz);
        const float dt = 1.0f / hz;
        EXPECT_NEAR(t.world.GetLinearVelocity(a).x, 10.0f * std::pow(1.0f + dt, -float(steps)), 2e-3f);
        EXPECT_NEAR(t.world.GetAngularVelocity(a).y, 10.0f * std::pow(1.0f + 5.0f * dt, -float(steps)),
                    2e-3f);
    }
}

TEST(PhysicsBodies, ForceModesChangeVelocityByTheirUnits) {
    struct Case {
        ForceMode mode;
        float expectedDv; // for 10 units on 2 kg over one 0.02 s step
    };
    // Force is scaled by time and mass, 10 * 0.02 / 2 = 0.1. Acceleration skips the mass, 10 *
    // 0.02 = 0.2. Impulse skips the time, 10 / 2 = 5. VelocityChange skips both.
    const Case cases[] = {{ForceMode::Force, 0.1f},
                          {ForceMode::Acceleration, 0.2f},
                          {ForceMode::Impulse, 5.0f},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        PhysicsTestWorld t(false);
        t.world.SetGravity({0, 0, 0});
        const BodyId b = t.AddSphere({0, 0, 0}, 0.5f, 2.0f);
        t.world.SetDamping(b, 0.0f, 0.0f);
        t.world.AddForce(b, {10, 0, 0}, c.mode);
        t.world.AddTorque(b, {0, 0, 10}, c.mode);
        t.world.Step(0.02f);
        EXPECT_NEAR(t.world.GetLinearVelocity(b).x, c.expectedDv, 1e-4f);
        const float inertia = 0.4f * 2.0f * 0.25f; // solid sphere
        // The two modes that ignore mass ignore inertia as well. For the others, multiplying by
        // the mass of 2 undoes the division inside expectedDv, and the inertia of 0.2 takes its
        // place: 0.1 * 2 / 0.2 = 1 for Force and 5 * 2 / 0.2 = 50 for Impulse.
        const float expectedW = c.mode == ForceMode::Acceleration || c.mode == ForceMode::VelocityChange
                                    ? c.expectedDv
                                    : c.expectedDv * 2.0f / inertia;
        EXPECT_NEAR(t.world.GetAngularVelocity(b).z, expectedW, 1e-3f);
        // Forces last one step only.
        t.world.Step(0.02f);
        // The velocity must be the same as after the first step. A force that was still stored
        // would have added its share again.
        EXPECT_NEAR(t.world.GetLinearVelocity(b).x, c.expectedDv, 1e-4f);
    }
}

TEST(PhysicsBodies, ForceAtAPointTurnsTheBodyAndShiftedCentreOfMassMovesThePivot) {
    PhysicsTestWorld t(false);
    t.world.SetGravity({0, 0, 0});
    const BodyId b = t.AddBox({0, 0, 0});
    // +Z push on the +X edge turns about -Y (r x F).
    t.world.AddForceAtPosition(b, {0, 0, 1}, {0.5f, 0, 0}, ForceMode::Impulse);
    t.world.Step(0.02f);
    EXPECT_LT(t.world.GetAngularVelocity(b).y, -0.1f);
    // Pushing off centre does not weaken the linear part: the body gets the whole impulse as well
    // as the spin.
    EXPECT_NEAR(t.world.GetLinearVelocity(b).z, 1.0f, 1e-4f);

    // Moving the centre of mass keeps the pose; a push through the old centre now turns the body.
    const BodyId c = t.AddBox({5, 0, 0});
    t.world.SetCenterOfMass(c, {0, -0.4f, 0});
    EXPECT_NEAR(t.world.GetPosition(c).x, 5.0f, 1e-6f);
    EXPECT_NEAR(t.world.GetWorldCenterOfMass(c).y, -0.4f, 1e-6f);
    // The point is now 0.4 above the centre of mass, so r x F = (0, 0.4, 0) x (1, 0, 0) = (0, 0,
    // -0.4), a turn about -Z.
    t.world.AddForceAtPosition(c, {1, 0, 0}, {5, 0, 0}, ForceMode::Impulse);
    t.world.Step(0.02f);
    EXPECT_LT(t.world.GetAngularVelocity(c).z, -0.1f);
}

TEST(PhysicsBodies, CompoundCentreOfMassIsTheVolumeWeightedCentre) {
    PhysicsTestWorld t(false);
    BodyDesc d;
    // The last argument of Box is the shape's offset in the body, and the first holds half sizes,
    // so the second box is 2 by 1 by 1.
    d.shapes = {ShapeDesc::Box({0.5f, 0.5f, 0.5f}, {-1, 0, 0}), ShapeDesc::Box({1, 0.5f, 0.5f}, {2, 0, 0})};
    const BodyId b = t.world.CreateBody(d);
    // volumes 1 and 2: (-1 * 1 + 2 * 2) / 3 = 1
    EXPECT_NEAR(t.world.GetCenterOfMass(b).x, 1.0f, 1e-4f);
    t.world.SetCenterOfMass(b, {0, 0.25f, 0});
    EXPECT_NEAR(t.world.GetCenterOfMass(b).y, 0.25f, 1e-6f);
    // Reset goes back to the centre computed from the shapes, not to the body's origin.
    t.world.ResetCenterOfMass(b);
    EXPECT_NEAR(t.world.GetCenterOfMass(b).x, 1.0f, 1e-4f);
}

TEST(PhysicsBodies, FreezeBlocksMotionAlongWorldAxes) {
    PhysicsTestWorld t(false);
    t.world.SetGravity({0, 0, 0});
    const BodyId b = t.AddBox({0, 0, 0});
    t.world.SetLinearVelocity(b, {1, 1, 0});
    // The first triple freezes movement and the second rotation, each by axis. The velocity set
    // just before already has an x part, so the freeze must stop existing motion as well as the
    // impulse that follows. Only y stays free: 1 m/s for 0.5 s gives 0.5.
    t.world.SetFreeze(b, {true, false, false}, {true, true, true});
    t.world.AddForce(b, {100, 0, 0}, ForceMode::Impulse);
    t.world.AddTorque(b, {5, 5, 5}, ForceMode::Impulse);
    t.Run(0.5f);
    EXPECT_NEAR(t.world.GetPosition(b).x, 0.0f, 1e-6f);
    EXPECT_NEAR(t.world.GetPosition(b).y, 0.5f, 1e-3f);
    EXPECT_NEAR(glm::length(t.world.GetAngularVelocity(b)), 0.0f, 1e-6f);
}

TEST(PhysicsBodies, GravitySwitchAndWorldGravityReachSleepingBodies) {
    PhysicsTestWorld t(false);
    const BodyId floating = t.AddBox({0, 0, 0});
    t.world.SetUseGravity(floating, false);
    const BodyId sleeper = t.AddBox({5, 0, 0});
    t.world.Sleep(sleeper);
    t.Run(0.5f);
    EXPECT_NEAR(t.world.GetPosition(floating).y, 0.0f, 1e-6f);
    EXPECT_TRUE(t.world.IsSleeping(sleeper));
    // Bullet's own gravity change skips sleeping bodies; ours does not.
    t.world.SetGravity({0, 5, 0});
    // Gravity changed while the body slept, so it has to wake with the new value. Half a second at
    // 5 m/s² lifts it by about 0.5 * 5 * 0.25 = 0.625, while the old gravity would have pulled it
    // down.
    t.world.WakeUp(sleeper);
    t.Run(0.5f);
    EXPECT_GT(t.world.GetPosition(sleeper).y, 0.5f);
    EXPECT_NEAR(t.world.GetPosition(floating).y, 0.0f, 1e-6f);
}

TEST(PhysicsBodies, RestingBodyFallsAsleepAndAForceWakesIt) {
    PhysicsTestWorld t;
    const BodyId b = t.AddBox({0, 0.5f, 0});
    t.Run(4.0f);
    EXPECT_TRUE(t.world.IsSleeping(b));
    t.world.AddForce(b, {0, 500, 0});
    // AddForce itself wakes the body, before any step runs. The step would pass over a body still
    // asleep and the force would have no effect.
    EXPECT_FALSE(t.world.IsSleeping(b));
    t.world.Step(0.02f);
    EXPECT_GT(t.world.GetPosition(b).y, 0.5f);
}

TEST(PhysicsBodies, DisabledBodiesAndShapesLeaveTheWorld) {
    PhysicsTestWorld t;
    const BodyId b = t.AddBox({0, 3, 0});
    t.world.SetEnabled(b, false);
    t.Run(1.0f);
    EXPECT_NEAR(t.world.GetPosition(b).y, 3.0f, 1e-6f);
    // The ray runs from y = 10 to -10 through the place where the disabled box hangs. The floor is
    // left out because it would be hit as well and hide the result.
    EXPECT_FALSE(
        t.world.Raycast({0, 10, 0}, {0, -1, 0}, 20, LayerMask::Everything(), nullptr, Ignoring(t.floor)));
    t.world.SetEnabled(b, true);
    t.Run(2.0f);
    EXPECT_NEAR(t.world.GetPosition(b).y, 0.5f, 0.02f);

    // A body whose only shape is disabled, or made a trigger, falls through the floor.
    for (const bool asTrigger : {false, true}) {
        // The box starts at its resting height, so only the missing contact can let it drop. A
        // free fall of one second is about 4.9 m, well below the -1 limit.
        const BodyId c = t.AddBox({3, 0.5f, 0});
        if (asTrigger)
            t.world.SetShapeTrigger(c, 0, true);
        else
            t.world.SetShapeEnabled(c, 0, false);
        t.Run(1.0f);
        EXPECT_LT(t.world.GetPosition(c).y, -1.0f) << asTrigger;
        // Clears the spot, so that the second pass starts without the first one's body.
        t.world.DestroyBody(c);
    }
}

TEST(PhysicsBodies, ShapesCanBeAddedReplacedAndRemovedKeepingTheirIndices) {
    PhysicsTestWorld t;
    const BodyId b = t.AddBox({0, 0.5f, 0});
    const int second = t.world.AddShape(b, ShapeDesc::Sphere(0.5f, {0, 1, 0}));
    EXPECT_EQ(second, 1);
    BodyHit hit;
    // The sphere's centre is at 0.5 + 1 = 1.5 and its top at 2, above the box's top at 1, so a ray
    // from above meets shape 1 first.
    ASSERT_TRUE(t.world.Raycast({0, 5, 0}, {0, -1, 0}, 10, LayerMask::Everything(), &hit));
    EXPECT_EQ(hit.shape, 1);
    // Removing a shape leaves a gap and does not shift the later ones. Callers may therefore keep
    // the index they got from AddShape.
    t.world.RemoveShape(b, 0);
    EXPECT_EQ(t.world.GetShape(b, 1)->type, ShapeType::Sphere);
    EXPECT_EQ(t.world.AddShape(b, ShapeDesc::Box({0.2f, 0.2f, 0.2f})), 0); // the freed index is reused
    t.world.SetShape(b, 1, ShapeDesc::Sphere(1.0f, {0, 1, 0}));
    EXPECT_FLOAT_EQ(t.world.GetShape(b, 1)->radius, 1.0f);
}

TEST(PhysicsBodies, HandlesKnowWhenTheirBodyIsGone) {
    PhysicsTestWorld t;
    EXPECT_FALSE(BodyId{}.IsValid());
    const BodyId a = t.AddBox({0, 1, 0});
    ASSERT_TRUE(a.IsValid());
    t.world.DestroyBody(a);
    EXPECT_FALSE(t.world.Exists(a));
    const BodyId b = t.AddBox({0, 1, 0});
    EXPECT_EQ(b.index, a.index); // slot reused with a new generation
    EXPECT_NE(b, a);
    // The capture has to exist before the calls whose messages are counted.
    LogCapture log;
    // A stale handle is reported and answered with zero. It must not read body b, which now sits
    // in the same slot.
    EXPECT_EQ(t.world.GetPosition(a), glm::vec3(0.0f));
    t.world.SetLinearVelocity(BodyId{}, {1, 0, 0});
    EXPECT_EQ(log.Count("PhysicsWorld::GetPosition: body handle refers to a destroyed body"), 1);
    EXPECT_EQ(log.Count("PhysicsWorld::SetLinearVelocity: body handle is empty"), 1);
    // The floor and b are left; the destroyed body no longer counts.
    EXPECT_EQ(t.world.BodyCount(), 2);
}

} // namespace
} // namespace vorn::test
