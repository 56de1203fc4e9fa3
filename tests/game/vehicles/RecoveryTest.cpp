// Vehicles a player can always drive on: a car on its roof comes back onto its wheels, a
// motorcycle holds its roll at any heading and in a held full-lock turn, a vehicle sunk into the
// ground or rammed into a wall drives away, a riderless motorcycle comes to rest on its side, and
// a vehicle without a seat still lets its driver out.

#include "tests/game/vehicles/VehiclesFixture.h"

#include "engine/platform/Log.h"

#include <cmath>

namespace vorn::test {
namespace {

/// True when every wheel of `v` starts its suspension ray above the flat ground (top at y 0).
bool MountsAboveGround(const Vehicle& v) {
    for (const auto& wheel : v.WheelColliders)
        if (!(wheel->transform().TransformPoint(wheel->center).y > 0)) return false;
    return true;
}

float LowestMount(const Vehicle& v) {
    float lowest = 1e9f;
    for (const auto& wheel : v.WheelColliders)
        lowest = std::min(lowest, wheel->transform().TransformPoint(wheel->center).y);
    return lowest;
}

bool AllWheelsGrounded(const Vehicle& v) {
    for (const auto& wheel : v.WheelColliders)
        if (!wheel->isGrounded()) return false;
    return true;
}

// --- a car on its roof ---

class CarOnItsRoof : public ::testing::TestWithParam<float> {};

TEST_P(CarOnItsRoof, IsBackOnItsWheelsWithinTenSeconds) {
    const float roll = GetParam();
    VehicleWorld w;
    w.Ground(300);
    Vehicle& car = w.Spawn("Car", Vector3(0, 1.2f, 0), 0, Vector3(0, 0, roll));
    int frames = 0;
    for (; frames < 50 * 10 && !(Uprightness(car) > 0.97f && AllWheelsGrounded(car)); ++frames)
        w.Tick();
    EXPECT_LT(frames, 50 * 10) << "still rolled " << Roll(car) << " degrees after 10 s";
    w.Seconds(2);
    EXPECT_GT(Uprightness(car), 0.97f);
    EXPECT_TRUE(AllWheelsGrounded(car));
    EXPECT_FALSE(car.IsOverturned);
    EXPECT_LT(Speed(car), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Rolls, CarOnItsRoof, ::testing::Values(150.0f, 165.0f, 180.0f, -160.0f),
                         [](const auto& info) {
                             const int r = static_cast<int>(info.param);
                             return (r < 0 ? "minus_" : "") + std::to_string(std::abs(r));
                         });

// --- the motorcycle's roll ---

class MotorcycleHeading : public ::testing::TestWithParam<float> {};

TEST_P(MotorcycleHeading, RollHoldsAgainstASideKickAtAnyHeading) {
    const float yaw = GetParam();
    VehicleWorld w;
    w.Ground(300);
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight, 0), yaw);
    bike.IsOn = true;
    w.input().SetAxes(0, 0.5f);
    w.Seconds(1);
    ASSERT_TRUE(bike.OnFloor);
    // A sideways kick high on the frame tries to roll the motorcycle over.
    Transform& t = bike.transform();
    bike.rb->AddForceAtPosition(t.right() * 400.0f, t.position() + t.up() * 0.8f, ForceMode::Impulse);
    float worst = 0;
    for (int i = 0; i < 100; ++i) {
        w.Tick();
        worst = std::max(worst, std::abs(Roll(bike)));
    }
    EXPECT_LT(worst, 10) << "heading " << yaw;
    EXPECT_GT(Uprightness(bike), 0.99f);
    EXPECT_NEAR(Yaw(bike), yaw > 180 ? yaw - 360 : yaw, 25);
}

INSTANTIATE_TEST_SUITE_P(Headings, MotorcycleHeading, ::testing::Values(0.0f, 45.0f, 90.0f, 135.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

class MotorcycleFullLock : public ::testing::TestWithParam<float> {};

TEST_P(MotorcycleFullLock, HeldTurnStaysUp) {
    const float speed = GetParam();
    VehicleWorld w;
    w.Ground(600);
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight, 0));
    bike.IsOn = true;
    w.Tick(10);
    bike.rb->SetVelocity(Vector3(0, 0, speed));
    w.input().SetAxes(1, 1);
    float worst = 0, turned = 0, lastYaw = Yaw(bike);
    for (int i = 0; i < 50 * 8; ++i) {
        w.Tick();
        worst = std::max(worst, std::abs(Roll(bike)));
        float d = Yaw(bike) - lastYaw;
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        turned += d;
        lastYaw = Yaw(bike);
        // Past the lean the motorcycle is falling: the lean never asks for more.
        ASSERT_LT(std::abs(Roll(bike)), bike.MotocycleAngleMax + 12) << "frame " << i;
    }
    EXPECT_GT(turned, 45) << "kept turning";
    EXPECT_TRUE(bike.OnFloor);
    EXPECT_FALSE(bike.IsOverturned);
    EXPECT_GT(worst, 0.5f * bike.MotocycleAngleMax) << "leaned into the turn";
}

INSTANTIATE_TEST_SUITE_P(Speeds, MotorcycleFullLock, ::testing::Values(5.0f, 12.0f, 25.0f, 45.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// --- sunk into the ground, rammed into a wall ---

struct SunkCase {
    const char* name;
    const char* vehicle;
    float height; ///< origin height at the start (resting height: car 0, motorcycle 0.3)
};

class Sunk : public ::testing::TestWithParam<SunkCase> {};

TEST_P(Sunk, VehicleBelowItsWheelsIsLiftedOutAndDrives) {
    const SunkCase& k = GetParam();
    VehicleWorld w;
    w.Ground(300);
    Vehicle& v = w.Spawn(k.vehicle, Vector3(0, k.height, 0));
    v.IsOn = true;
    w.Seconds(1.5f);
    EXPECT_TRUE(MountsAboveGround(v));
    EXPECT_TRUE(AllWheelsGrounded(v));
    w.input().SetAxes(0, 1);
    w.Seconds(2);
    EXPECT_GT(ForwardSpeed(v), 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, Sunk,
                         ::testing::Values(SunkCase{"car_resting_on_chassis", "Car", -0.1f},
                                           SunkCase{"car_deep", "Car", -0.35f},
                                           SunkCase{"motorcycle_resting_on_frame", "Motorcycle", -0.2f},
                                           SunkCase{"motorcycle_deep", "Motorcycle", -0.4f}),
                         [](const auto& info) { return std::string(info.param.name); });

class WallRam : public ::testing::TestWithParam<float> {};

TEST_P(WallRam, MotorcycleCanDriveAwayAfterAHardHit) {
    const float speed = GetParam();
    VehicleWorld w;
    w.Ground(300);
    w.Box("Wall", Vector3(0, 1.5f, 12), Vector3(10, 3, 1), "Walls");
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight, 0));
    bike.IsOn = true;
    w.Tick(10);
    bike.rb->SetVelocity(Vector3(0, 0, speed));
    w.input().SetAxes(0, 1);
    w.Seconds(1.5f); // into the wall
    w.input().SetAxes(0, 0);
    for (int i = 0; i < 50 * 6; ++i) {
        w.Tick();
        ASSERT_TRUE(MountsAboveGround(bike)) << "frame " << i << " height " << LowestMount(bike);
    }
    // Back away from the wall and ride off.
    const Vector3 crash = bike.transform().position();
    w.input().SetAxes(0, -1);
    w.Seconds(3);
    w.input().SetAxes(0.6f, 1);
    w.Seconds(3);
    EXPECT_GT(Distance(bike.transform().position(), crash), 4) << "stuck after a " << speed << " m/s hit";
    EXPECT_GT(bike.transform().position().y, 0.1f);
    EXPECT_TRUE(MountsAboveGround(bike));
}

INSTANTIATE_TEST_SUITE_P(Speeds, WallRam, ::testing::Values(25.0f, 28.0f, 30.0f, 33.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

// --- a riderless motorcycle ---

struct RiderlessCase {
    const char* name;
    float tip;   ///< degrees of roll at the start
    float speed; ///< m/s forward at the start
    bool onItsSide;
};

class Riderless : public ::testing::TestWithParam<RiderlessCase> {};

TEST_P(Riderless, MotorcycleComesToRestAndCanBeRiddenAgain) {
    const RiderlessCase& k = GetParam();
    VehicleWorld w;
    // A body sliding on its side needs ground with grip to stop on (the course default has none).
    w.Ground(300).GetComponent<BoxCollider>()->SetFriction(0.6f);
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight + 0.05f, 0), 30,
                            Vector3(0, 0, k.tip));
    w.Tick();
    bike.rb->SetVelocity(bike.transform().forward() * k.speed);
    w.Seconds(4);
    float fastest = 0, turning = 0;
    const Vector3 rest = bike.transform().position();
    for (int i = 0; i < 100; ++i) {
        w.Tick();
        fastest = std::max(fastest, Speed(bike));
        turning = std::max(turning, Magnitude(bike.rb->angularVelocity()));
    }
    EXPECT_LT(fastest, 0.1f);
    EXPECT_LT(turning, 0.1f);
    EXPECT_LT(Distance(bike.transform().position(), rest), 0.05f);
    EXPECT_EQ(std::abs(Roll(bike)) > 45, k.onItsSide) << Roll(bike);
    EXPECT_GT(bike.transform().position().y, 0.1f);

    // A rider gets on: it is stood up and rides off.
    bike.IsOn = true;
    int frames = 0;
    for (; frames < 50 * 8 && !(Uprightness(bike) > 0.97f && AllWheelsGrounded(bike)); ++frames)
        w.Tick();
    EXPECT_LT(frames, 50 * 8) << "still rolled " << Roll(bike);
    w.input().SetAxes(0, 1);
    w.Seconds(2);
    EXPECT_GT(ForwardSpeed(bike), 4);
    EXPECT_GT(Uprightness(bike), 0.97f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Riderless,
                         ::testing::Values(RiderlessCase{"parked_upright", 0, 0, false},
                                           RiderlessCase{"parked_leaning", 15, 0, false},
                                           RiderlessCase{"tipped_over", 60, 0, true},
                                           RiderlessCase{"tipped_over_left", -70, 0, true},
                                           RiderlessCase{"falling_at_speed", 50, 12, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Motorcycle, LeftLyingWhenItsRiderDiesOnIt) {
    VehicleWorld w;
    Vehicle* bike = nullptr;
    ThirdPersonController& c = w.PlayerBeside(bike, "Motorcycle");
    w.world().Find("Ground")->GetComponent<BoxCollider>()->SetFriction(0.6f);
    w.Enter(c);
    ASSERT_TRUE(bike->IsOn);
    w.input().SetAxes(0, 1);
    w.Seconds(1);
    c.Health = 0; // killed in the seat; the vehicle keeps IsOn
    w.input().SetAxes(0, 0);
    w.Tick(3);
    ASSERT_TRUE(c.IsDead);
    // Knocked over, it stays down and still.
    Transform& t = bike->transform();
    bike->rb->AddForceAtPosition(t.right() * 600.0f, t.position() + t.up() * 0.8f, ForceMode::Impulse);
    w.Seconds(4);
    float turning = 0;
    for (int i = 0; i < 100; ++i) {
        w.Tick();
        turning = std::max(turning, Magnitude(bike->rb->angularVelocity()));
    }
    EXPECT_LT(turning, 0.1f);
    EXPECT_LT(Speed(*bike), 0.1f);
    EXPECT_GT(std::abs(Roll(*bike)), 45);
}

// --- a vehicle without a seat ---

TEST(Seatless, DriverCanLeaveAndTheMistakeIsLoggedOnce) {
    for (const char* name : {"Car", "Motorcycle"}) {
        VehicleWorld w;
        Vehicle* v = nullptr;
        ThirdPersonController& c = w.PlayerBeside(v, name);
        ASSERT_TRUE(c.ToEnterVehicle);
        v->PlayerLocation = nullptr;
        LogCapture log;
        const auto errors = [&log] {
            int n = 0;
            for (const LogRecord& r : log.Records())
                n += r.level == LogLevel::Error ? 1 : 0;
            return n;
        };
        w.Enter(c);
        EXPECT_TRUE(c.IsDriving) << name;
        EXPECT_TRUE(v->IsOn) << name;
        w.Seconds(1);
        EXPECT_EQ(errors(), 1) << name;
        w.Enter(c);
        EXPECT_FALSE(c.IsDriving) << name;
        EXPECT_FALSE(v->IsOn) << name;
        // Back in and out again: the mistake was reported already.
        w.Enter(c);
        w.Seconds(0.5f);
        w.Enter(c);
        EXPECT_FALSE(c.IsDriving) << name;
        EXPECT_EQ(errors(), 1) << name;
    }
}

} // namespace
} // namespace vorn::test
