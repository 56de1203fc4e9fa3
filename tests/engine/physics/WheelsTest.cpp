#include "PhysicsTestWorld.h"

#include <algorithm>
#include <cmath>

namespace vorn::test {
namespace {

/// A 1,200 kg car: 1.8 x 0.6 x 4 m body, four 0.35 m wheels 2.6 m apart, fronts (0, 1) steered.
struct Car {
    PhysicsWorld& world;
    BodyId body;
    std::vector<WheelId> wheels;

    Car(PhysicsWorld& w, glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0)) : world(w) {
        BodyDesc d;
        d.shapes = {ShapeDesc::Box({0.9f, 0.3f, 2.0f})};
        d.position = position;
        d.rotation = rotation;
        d.mass = 1200.0f;
        body = world.CreateBody(d);
        const glm::vec3 mounts[] = {
            {-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
        for (const auto& m : mounts) {
            WheelDesc wd;
            wd.center = m;
            wd.radius = 0.35f;
            wd.suspensionDistance = 0.3f;
            wheels.push_back(world.CreateWheel(body, wd));
        }
    }
    void Drive(float motor, float brake, float steer = 0.0f) {
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            world.SetWheelMotorTorque(wheels[i], motor);
            world.SetWheelBrakeTorque(wheels[i], brake);
            world.SetWheelSteerAngle(wheels[i], i < 2 ? steer : 0.0f);
        }
    }
    float Speed() const { return glm::length(world.GetLinearVelocity(body)); }
    glm::vec3 Position() const { return world.GetPosition(body); }
};

TEST(PhysicsWheels, CarSettlesOnItsSuspensionWithTheWeightOnItsWheels) {
    PhysicsTestWorld t;
    Car car(t.world, {0, 1.0f, 0});
    t.Run(2.0f);
    float total = 0.0f;
    for (const WheelId w : car.wheels) {
        WheelGroundHit hit;
        ASSERT_TRUE(t.world.GetWheelGroundHit(w, hit));
        EXPECT_EQ(hit.body, t.floor);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        total += hit.force;
        glm::vec3 p;
        glm::quat q;
        t.world.GetWheelWorldPose(w, p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.01f); // wheel centre one radius above the ground
    }
    EXPECT_NEAR(total, 1200.0f * 9.81f, 150.0f);
    // Body clear of the ground: 0.15 m rest point minus the static sag.
    EXPECT_NEAR(car.Position().y, 0.35f + 0.1f + 0.15f - 1200.0f * 9.81f / 4.0f / 35000.0f, 0.01f);
}

TEST(PhysicsWheels, MotorTorqueAcceleratesAndTheBrakesStopTheCar) {
    for (const float hz : kStepRates) {
        SCOPED_TRACE(hz);
        PhysicsTestWorld t(false);
        t.floor = t.AddStaticBox({0, -0.5f, 0}, {50, 0.5f, 500});
        Car car(t.world, {0, 0.6f, 0});
        t.Run(1.0f, hz);
        car.Drive(2000.0f, 0.0f);
        t.Run(3.0f, hz);
        const float speed = car.Speed();
        EXPECT_GT(speed, 15.0f);
        EXPECT_GT(t.world.GetLinearVelocity(car.body).z, 0.99f * speed); // straight ahead
        EXPECT_LT(std::fabs(car.Position().x), 0.05f);
        EXPECT_GT(t.world.GetWheelRpm(car.wheels[0]), 0.0f);

        car.Drive(0.0f, 8000.0f);
        const float brakeStart = car.Position().z;
        t.Run(4.0f, hz);
        EXPECT_LT(car.Speed(), 0.02f);
        const float stopped = car.Position().z;
        EXPECT_GT(stopped - brakeStart,
                  speed * speed / (2.0f * 9.81f) * 0.9f); // no better than the tyres' grip
        t.Run(2.0f, hz);
        EXPECT_NEAR(car.Position().z, stopped, 1e-3f);
    }
}

TEST(PhysicsWheels, SteeredCarDrivesACircle) {
    PhysicsTestWorld t;
    Car car(t.world, {0, 0.6f, 0});
    t.Run(1.0f);
    std::vector<glm::vec3> path;
    float turned = 0.0f;
    glm::vec3 lastForward = t.world.GetRotation(car.body) * glm::vec3(0, 0, 1);
    for (int i = 0; i < 50 * 30 && turned < 720.0f; ++i) {
        car.Drive(car.Speed() < 5.0f ? 600.0f : 0.0f, 0.0f, 20.0f);
        t.world.Step(0.02f);
        const glm::vec3 forward = t.world.GetRotation(car.body) * glm::vec3(0, 0, 1);
        turned += glm::degrees(std::asin(std::clamp(glm::cross(lastForward, forward).y, -1.0f, 1.0f)));
        lastForward = forward;
        if (turned > 360.0f) path.push_back(car.Position());
    }
    ASSERT_GT(turned, 720.0f); // positive steer turns right: forward rotates about +Y
    glm::vec3 centre(0.0f);
    for (const auto& p : path)
        centre += p;
    centre /= float(path.size());
    float lo = 1e9f, hi = 0.0f;
    for (const auto& p : path) {
        const float r = glm::length(glm::vec2(p.x - centre.x, p.z - centre.z));
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GT(lo, 5.0f); // about wheelbase / tan(steer) = 7.1 m
    EXPECT_LT(hi, 10.0f);
    EXPECT_LT(hi - lo, 0.5f);
}

TEST(PhysicsWheels, ParkedCarStandsStillOnATenDegreeSlope) {
    const glm::quat slope = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    for (const float hz : kStepRates) {
        SCOPED_TRACE(hz);
        for (const bool parkingBrake : {true, false}) {
            SCOPED_TRACE(parkingBrake);
            PhysicsTestWorld t(false);
            BodyDesc ground;
            ground.mass = 0;
            ground.shapes = {ShapeDesc::Box({20, 0.5f, 40})};
            ground.position = slope * glm::vec3(0, -0.5f, 0);
            ground.rotation = slope;
            t.world.CreateBody(ground);
            Car car(t.world, slope * glm::vec3(0, 0.6f, 0), slope);
            car.Drive(0.0f, parkingBrake ? 2000.0f : 0.0f);
            t.Run(2.0f, hz);
            const glm::vec3 settled = car.Position();
            float fastest = 0.0f;
            const int steps = int(5.0f * hz);
            for (int i = 0; i < steps; ++i) {
                t.world.Step(1.0f / hz);
                fastest = std::max(fastest, car.Speed());
            }
            if (parkingBrake) {
                EXPECT_LT(glm::length(car.Position() - settled), 1e-3f);
                EXPECT_LT(fastest, 0.01f); // no shaking either
            } else {
                EXPECT_GT(glm::length(car.Position() - settled), 5.0f); // free wheels roll away
            }
        }
    }
}

TEST(PhysicsWheels, WheelInTheAirHangsAtFullTravelAndSpinsUnderTheMotor) {
    PhysicsTestWorld t(false);
    t.world.SetGravity({0, 0, 0});
    Car car(t.world, {0, 5, 0});
    car.Drive(100.0f, 0.0f, 30.0f);
    t.Run(0.5f);
    EXPECT_FALSE(t.world.IsWheelGrounded(car.wheels[0]));
    WheelGroundHit hit;
    EXPECT_FALSE(t.world.GetWheelGroundHit(car.wheels[0], hit));
    glm::vec3 p;
    glm::quat q;
    t.world.GetWheelWorldPose(car.wheels[0], p, q);
    EXPECT_NEAR(p.y, 5.0f - 0.1f - 0.3f, 1e-4f);
    EXPECT_GT(t.world.GetWheelRpm(car.wheels[0]), 100.0f);
    // The pose carries the steer: the axle (unchanged by the spin) is turned 30 degrees to the right.
    const glm::vec3 axle = q * glm::vec3(1, 0, 0);
    EXPECT_NEAR(axle.x, std::cos(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(axle.z, -std::sin(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(glm::length(car.Position() - glm::vec3(0, 5, 0)), 0.0f, 1e-4f); // no ground, no push
}

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

TEST(PhysicsWheels, SlidingTyresGripLessThanRollingOnes) {
    // A car thrown sideways at 10 m/s: grip beyond the extremum slip falls to the asymptote value.
    auto slideDistance = [](float asymptoteValue) {
        PhysicsTestWorld t;
        Car car(t.world, {0, 0.6f, 0});
        t.Run(1.0f);
        for (const WheelId w : car.wheels) {
            WheelDesc d = t.world.GetWheelDesc(w);
            d.sidewaysFriction = {0.2f, 1.0f, 0.5f, asymptoteValue, 1.0f};
            t.world.SetWheelDesc(w, d);
        }
        t.world.SetLinearVelocity(car.body, {10, 0, 0});
        t.Run(6.0f);
        EXPECT_LT(car.Speed(), 0.05f);
        return car.Position().x;
    };
    const float grippy = slideDistance(1.0f), slippery = slideDistance(0.3f);
    EXPECT_NEAR(grippy, 10.0f * 10.0f / (2.0f * 9.81f), 1.5f); // mu = 1 while sliding
    EXPECT_GT(slippery, 2.5f * grippy);
    const WheelFriction curve{0.2f, 1.0f, 0.5f, 0.3f, 2.0f};
    EXPECT_FLOAT_EQ(curve.Grip(0.1f), 2.0f);
    EXPECT_FLOAT_EQ(curve.Grip(-0.35f), 1.3f);
    EXPECT_FLOAT_EQ(curve.Grip(9.0f), 0.6f);
}

// A spent casing (8 g, "Ignore Raycast") under a wheel: a wheel pushes back on the dynamic body its ray
// rests on, and the car's quarter load on a body that light flung it at thousands of m/s. Wheel rays
// pass the layer, as every gameplay ray does, and roll on the floor beneath.
TEST(PhysicsWheels, AWheelOverASpentCasingRestsOnTheFloorAndLeavesTheCasingAlone) {
    PhysicsTestWorld t;
    BodyDesc casing;
    casing.shapes = {ShapeDesc::Sphere(0.005f)};
    casing.position = {-0.8f, 0.005f, 1.3f}; // under the front left wheel
    casing.mass = 0.008f;
    casing.layer = kIgnoreRaycastLayer;
    const BodyId spent = t.world.CreateBody(casing);
    Car car(t.world, {0, 0.7f, 0});
    float fastest = 0;
    for (int i = 0; i < 120; ++i) {
        t.Run(1.0f / 60.0f);
        fastest = std::max(fastest, glm::length(t.world.GetLinearVelocity(spent)));
    }
    EXPECT_LT(fastest, 1.0f) << "the casing was flung";
    WheelGroundHit hit;
    ASSERT_TRUE(t.world.GetWheelGroundHit(car.wheels[0], hit));
    EXPECT_EQ(hit.body, t.floor);
    EXPECT_LT(car.Speed(), 0.05f);
}

} // namespace
} // namespace vorn::test
