/*
 * Puts the world under conditions that break simulations: very fast bodies, invalid numbers, a
 * launch out of range and a repeated run that must match bit for bit. Bad input has to be refused
 * with a single logged error and leave the bodies as they were, which the tests prove by
 * simulating on afterwards. RunScene returns a whole run as a list of floats, so that two runs can
 * be compared directly.
 */
#include "PhysicsTestWorld.h"

#include "engine/platform/Log.h"

#include <cstring>
#include <functional>

namespace vorn::test {
namespace {

// A 0.02 m bullet at 400 m/s against a 0.05 m wall: 8 m per step at 50 Hz, 2 m at 200 Hz.
float BulletAfterWall(CollisionDetectionMode mode, float hz) {
    PhysicsTestWorld t(false);
    // Without gravity the bullet flies straight along z and meets the middle of the wall.
    t.world.SetGravity({0, 0, 0});
    t.AddStaticBox({0, 0, 10}, {2, 2, 0.025f});
    BodyDesc d;
    d.shapes = {ShapeDesc::Sphere(0.02f)};
    d.mass = 0.01f;
    d.collisionDetection = mode;
    // At 50 Hz the positions are 0.3, 8.3 and 16.3, and at 200 Hz 8.3 is followed by 10.3. With
    // the bullet's radius added, the wall takes up z 9.955 to 10.045, so no step ends in touch
    // with it.
    d.position = {0, 0, 0.3f}; // no step of the discrete run ends inside the wall
    d.linearVelocity = {0, 0, 400};
    const BodyId bullet = t.world.CreateBody(d);
    // Long enough for 80 m of free flight, so a bullet that tunnels ends far beyond the 20 m the
    // test asks for.
    t.Run(0.2f, hz);
    return t.world.GetPosition(bullet).z;
}

TEST(PhysicsReliability, ContinuousDetectionStopsAFastBulletAtAThinWall) {
    for (const float hz : kStepRates) {
        SCOPED_TRACE(hz);
        EXPECT_LT(BulletAfterWall(CollisionDetectionMode::Continuous, hz), 10.0f);
        EXPECT_LT(BulletAfterWall(CollisionDetectionMode::ContinuousSpeculative, hz), 10.0f);
        EXPECT_GT(BulletAfterWall(CollisionDetectionMode::Discrete, hz), 20.0f); // tunnels: the mode matters
    }
}

// Each case pairs a call with the start of its message after "PhysicsWorld::". All cases share one
// world, so a bad value that got through would also spoil the checks at the end.
TEST(PhysicsReliability, NonFiniteAndAbsurdInputIsRefusedWithOneErrorAndTheWorldStaysHealthy) {
    PhysicsTestWorld t;
    const BodyId box = t.AddBox({0, 2, 0});
    // MoveKinematic needs a body of this kind to act on. The lambda is called on the spot, so the
    // id can be const.
    const BodyId kinematic = [&] {
        BodyDesc d;
        d.kinematic = true;
        d.position = {5, 1, 0};
        d.shapes = {ShapeDesc::Sphere(0.5f)};
        return t.world.CreateBody(d);
    }();
    const float nan = NAN, inf = INFINITY;
    const glm::quat id(1, 0, 0, 0);
    const struct {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"SetPose: position (nan, 0, 0) is not finite",
         [&] {
             t.world.SetPose(box, {nan, 0, 0}, id);
         }},
        {"SetPose: position (2e+06, 0, 0) exceeds 1e+06",
         [&] {
             // Finite, but beyond the largest coordinate accepted: being finite is not enough.
             t.world.SetPose(box, {2e6f, 0, 0}, id);
         }},
        {"SetPose: rotation (0, 0, 0, 0) has zero length",
         [&] {
             t.world.SetPose(box, {0, 0, 0}, glm::quat(0, 0, 0, 0));
         }},
        {"SetPosition: position (0, inf, 0) is not finite",
         [&] {
             t.world.SetPosition(box, {0, inf, 0});
         }},
        {"SetLinearVelocity: velocity (0, -inf, 0) is not finite",
         [&] {
             t.world.SetLinearVelocity(box, {0, -inf, 0});
         }},
        {"SetAngularVelocity: angular velocity (0, 0, 1e+07) exceeds",
         [&] {
             t.world.SetAngularVelocity(box, {0, 0, 1e7f});
         }},
        {"AddForce: force (nan, nan, nan) is not finite", [&] { t.world.AddForce(box, glm::vec3(nan)); }},
        {"AddTorque: torque (0, inf, 0) is not finite",
         [&] {
             t.world.AddTorque(box, {0, inf, 0});
         }},
        {"AddForceAtPosition: point (0, 0, nan)",
         [&] {
             t.world.AddForceAtPosition(box, {1, 0, 0}, {0, 0, nan});
         }},
        {"SetMass: mass nan is not finite", [&] { t.world.SetMass(box, nan); }},
        {"SetMass: mass -1 is not positive", [&] { t.world.SetMass(box, -1.0f); }},
        {"SetDamping: linear damping -1 is negative", [&] { t.world.SetDamping(box, -1.0f, 0.0f); }},
        {"SetCenterOfMass: centre of mass (inf, 0, 0)",
         [&] {
             t.world.SetCenterOfMass(box, {inf, 0, 0});
         }},
        {"MoveKinematic: position (0, nan, 0)",
         [&] {
             t.world.MoveKinematic(kinematic, {0, nan, 0}, id);
         }},
        {"SetGravity: gravity (0, nan, 0)",
         [&] {
             t.world.SetGravity({0, nan, 0});
         }},
        {"Step: dt nan is not finite", [&] { t.world.Step(nan); }},
        {"Step: dt -0.02 is negative", [&] { t.world.Step(-0.02f); }},
        {"SetLayer: layer 32 is outside 0..31", [&] { t.world.SetLayer(box, 32); }},
        {"AddShape: box half extents (1, nan, 1)",
         [&] {
             t.world.AddShape(box, ShapeDesc::Box({1, nan, 1}));
         }},
        {"SetShape: sphere radius 0 is not positive",
         [&] { t.world.SetShape(box, 0, ShapeDesc::Sphere(0)); }},
        {"CreateBody: position (0, 1e+30, 0) exceeds",
         [&] {
             BodyDesc d;
             d.position = {0, 1e30f, 0};
             // A refused creation returns an invalid id, so callers can tell without reading the
             // log.
             EXPECT_FALSE(t.world.CreateBody(d).IsValid());
         }},
        {"CreateBody: convex hull has 2 points",
         [&] {
             BodyDesc d;
             // Two points span no volume, so they make no hull.
             d.shapes = {ShapeDesc::Hull({{0, 0, 0}, {1, 0, 0}})};
             EXPECT_FALSE(t.world.CreateBody(d).IsValid());
         }},
        {"CreateMesh: index 9 is past the 3 vertices",
         [&] {
             MeshDesc m;
             m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
             // Three vertices allow the indices 0 to 2.
             m.indices = {0, 1, 9};
             EXPECT_FALSE(t.world.CreateMesh(m).IsValid());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Made anew for each case, so that the count of one covers this call only.
        LogCapture log;
        c.call();
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
        EXPECT_NE(log.Records()[0].message.find(std::string("PhysicsWorld::") + c.message), std::string::npos)
            << log.Records()[0].message;
    }
    // The floor, the box and the kinematic sphere: the refused CreateBody calls left no body
    // behind.
    EXPECT_EQ(t.world.BodyCount(), 3);
    t.Run(3.0f);
    // The box falls from y = 2 and comes to rest on the floor as if none of the calls had been
    // made.
    EXPECT_NEAR(t.world.GetPosition(box).y, 0.5f, 0.02f);
    // A tolerance of 0 asks for the exact value: neither the bad mass nor the bad gravity below
    // left a trace.
    EXPECT_NEAR(t.world.GetMass(box), 1.0f, 0.0f);
    EXPECT_NEAR(t.world.Gravity().y, -9.81f, 0.0f);
}

// The impulse is a finite number and passes the input check; the trouble shows only when the world
// steps. On 1 kg it gives 1e11 m/s, so a single step of 0.02 s would carry the box 2e9 m.
TEST(PhysicsReliability, BodyLaunchedPastTheWorldsLimitsIsDisabledWithOneError) {
    PhysicsTestWorld t;
    const BodyId box = t.AddBox({0, 2, 0});
    const BodyId other = t.AddBox({3, 2, 0});
    LogCapture log;
    t.world.AddForce(box, {0, 1e11f, 0}, ForceMode::Impulse); // accepted, but 1e11 m/s
    t.Run(1.0f);
    // The run has 50 steps, yet the error comes once, not once per step.
    EXPECT_EQ(log.Count("left the world's limits"), 1);
    EXPECT_FALSE(t.world.IsEnabled(box));
    // The second box still lands normally, so losing one body does not disturb the others.
    EXPECT_NEAR(t.world.GetPosition(other).y, 0.5f, 0.05f);
}

// Records every body's pose after each step of a busy scene: a stack, a ragdoll-like chain, a car.
std::vector<float> RunScene() {
    PhysicsTestWorld t;
    RecordingListener events;
    t.world.SetContactListener(&events);
    std::vector<BodyId> bodies;
    // The boxes are 1 high and 1.01 apart, so they start with small gaps, shifted sideways by 0,
    // 0.1 or 0.2.
    for (int i = 0; i < 12; ++i)
        bodies.push_back(t.AddBox({0.1f * float(i % 3), 0.5f + 1.01f * float(i), 0}));
    for (int i = 0; i < 6; ++i)
        bodies.push_back(t.AddSphere({3, 1.0f + float(i), 0.05f * float(i)}, 0.3f));
    BodyId previous;
    for (int i = 0; i < 4; ++i) {
        const BodyId link = t.AddBox({-4, 6.0f - 0.6f * float(i), 0}, {0.1f, 0.25f, 0.1f});
        ConeTwistJointDesc j;
        j.bodyA = link;
        j.bodyB = previous;
        j.frameA.position = {0, 0.3f, 0};
        // Links are 0.6 apart, so anchors 0.3 above one centre and 0.3 below the other meet. The
        // first link has no body B; its anchor is a world point, 0.3 above its centre at y = 6.
        j.frameB.position = previous.IsValid() ? glm::vec3(0, -0.3f, 0) : glm::vec3(-4, 6.3f, 0);
        t.world.CreateConeTwistJoint(j);
        bodies.push_back(link);
        previous = link;
    }
    t.world.SetLinearVelocity(bodies.back(), {2, 0, 1});
    std::vector<float> trace;
    for (int step = 0; step < 300; ++step) {
        // The push and the removal change the scene in mid-run, so waking, broken contacts and a
        // destroyed body are part of what must repeat.
        if (step == 100) t.world.AddForce(bodies[5], {50, 0, 0}, ForceMode::Impulse);
        if (step == 150) t.world.DestroyBody(bodies[2]);
        t.world.Step(0.02f);
        for (const BodyId b : bodies) {
            // The 22 bodies add 154 floats per step; from step 150 on, with one body gone, it is
            // 147.
            if (!t.world.Exists(b)) continue;
            const glm::vec3 p = t.world.GetPosition(b);
            const glm::quat q = t.world.GetRotation(b);
            trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
    }
    // The number of contact events is compared too, so runs with equal poses but different
    // callbacks would still fail.
    trace.push_back(float(events.log.size()));
    return trace;
}

TEST(PhysicsReliability, SameOperationsGiveBitIdenticalPoses) {
    const std::vector<float> a = RunScene();
    const std::vector<float> b = RunScene();
    // Must stop the test on a mismatch, since memcmp reads a.size() floats from both.
    ASSERT_EQ(a.size(), b.size());
    // Compares bits instead of values, so even 0 and -0 count as different.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

} // namespace
} // namespace vorn::test
