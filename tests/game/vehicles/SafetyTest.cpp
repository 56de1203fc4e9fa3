// What keeps a vehicle and its driver in one piece, or not: overturn recovery, the hard frontal
// impact, the parking brake on a slope, the speed limit and the anti-roll force.

#include "tests/game/vehicles/VehiclesFixture.h"

namespace vorn::test {
namespace {

// --- overturn recovery ---

struct RollCase {
    const char* name;
    float roll;    ///< degrees the car starts rolled
    bool recovers; ///< counts as overturned and is turned back
};

class Overturn : public ::testing::TestWithParam<RollCase> {};

TEST_P(Overturn, CarOnItsSideOrRoofIsTurnedBackUpright) {
    const RollCase& k = GetParam();
    VehicleWorld w;
    w.Ground(300);
    // Lying on its side: the origin about half a width up.
    const float lift = std::abs(k.roll) > 45 ? 0.95f : 0.0f;
    Vehicle& car = w.Spawn("Car", Vector3(0, lift, 0), 0, Vector3(0, 0, k.roll));
    bool overturned = false;
    for (int i = 0; i < 50 * 20 && !(overturned && Uprightness(car) > 0.99f); ++i) {
        w.Tick();
        overturned = overturned || car.IsOverturned;
    }
    w.Seconds(2);
    EXPECT_EQ(overturned, k.recovers);
    EXPECT_FALSE(car.IsOverturned);
    EXPECT_GT(Uprightness(car), 0.97f);
    if (k.recovers) {
        // Back on its wheels.
        for (const auto& wheel : car.WheelColliders)
            EXPECT_TRUE(wheel->isGrounded());
    }
}

INSTANTIATE_TEST_SUITE_P(Rolls, Overturn,
                         ::testing::Values(RollCase{"tilted_10", 10, false},
                                           RollCase{"tilted_minus_10", -10, false},
                                           RollCase{"left_side", 90, true}, RollCase{"right_side", -90, true},
                                           RollCase{"nose_down_side", 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Overturn, RolledWithNothingUnderTheBoxIsLeftAloneUnlessAlreadyOverturned) {
    VehicleWorld w;
    w.Ground(300);
    Vehicle& car = w.Spawn("Car", Vector3(0, 0.95f, 0), 0, Vector3(0, 0, 90));
    car.OverturnedCheckScale = Vector3(0.1f, 0.1f, 0.1f); // a box that touches nothing
    car.OverturnedCheckOfsset = Vector3(0, 3, 0);
    w.Seconds(2);
    EXPECT_FALSE(car.IsOverturned);
    EXPECT_LT(Uprightness(car), 0.2f);

    car.IsOverturned = true; // once set, it keeps turning the car until the roll is within 45
    for (int i = 0; i < 50 * 20 && car.IsOverturned; ++i)
        w.Tick();
    EXPECT_FALSE(car.IsOverturned);
    EXPECT_LE(std::abs(Roll(car)), 46);
}

// --- the hard frontal impact ---

struct ImpactCase {
    const char* name;
    float speed;   ///< m/s along the car's forward axis when it reaches the wall (negative: reversing)
    bool killFlag; ///< KillPlayerWhenHitsTooHard
    bool dies;
};

class Impact : public ::testing::TestWithParam<ImpactCase> {};

TEST_P(Impact, OnlyAHardFrontalHitKillsTheDriver) {
    const ImpactCase& k = GetParam();
    VehicleWorld w;
    Vehicle* car = nullptr;
    ThirdPersonController& c = w.PlayerBeside(car, "Car");
    car->KillPlayerWhenHitsTooHard = k.killFlag;
    w.Enter(c);
    ASSERT_TRUE(car->IsOn);
    // A wall 3 m beyond the bumper on the side the car moves to.
    const float side = k.speed > 0 ? 1.0f : -1.0f;
    w.Box("Wall", Vector3(0, 1.5f, side * 5.5f), Vector3(10, 3, 1), "Walls");
    w.input().SetAxes(0, side);
    car->rb->SetVelocity(Vector3(0, 0, k.speed));
    bool hit = false;
    for (int i = 0; i < 50 && !hit; ++i) {
        w.Tick();
        hit = std::abs(car->transform().position().z) > 2.0f &&
              std::abs(car->rb->velocity().z) < 0.5f * std::abs(k.speed);
    }
    ASSERT_TRUE(hit) << "the car never reached the wall";
    w.Tick(3);
    EXPECT_EQ(c.Health <= 0, k.dies);
    EXPECT_EQ(c.IsDead, k.dies);
}

INSTANTIATE_TEST_SUITE_P(Hits, Impact,
                         ::testing::Values(ImpactCase{"forward_35", 35, true, true},
                                           ImpactCase{"forward_20", 20, true, false},
                                           ImpactCase{"reverse_35", -35, true, false},
                                           ImpactCase{"forward_35_harmless_car", 35, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- brakes at rest ---

struct RestCase {
    const char* name;
    float slope; ///< degrees, nose uphill
    bool driven; ///< driver in the seat holding the brake, else parked (parking brake)
};

class AtRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(AtRest, BrakedCarNeitherCreepsNorShakes) {
    const RestCase& k = GetParam();
    VehicleWorld w;
    w.Box("Slope", Vector3(0, -0.5f, 0), Vector3(60, 1, 60), "Terrain", Vector3(-k.slope, 0, 0));
    Vehicle& car = w.Spawn("Car", Vector3(0, 0.05f, 0), 0, Vector3(-k.slope, 0, 0));
    car.IsOn = k.driven;
    if (k.driven) w.input().Hold(B::NextWeaponButton, true);
    w.Seconds(3); // settle on the suspension
    const Vector3 settled = car.transform().position();
    float fastest = 0;
    for (int i = 0; i < 50 * 10; ++i) {
        w.Tick();
        fastest = std::max(fastest, Speed(car));
    }
    EXPECT_LT(Distance(car.transform().position(), settled), 0.01f);
    EXPECT_LT(fastest, 0.02f);
    EXPECT_FLOAT_EQ(car.WheelColliders[3]->brakeTorque, k.driven ? car.BreakForce : 0.25f * car.BreakForce);
}

INSTANTIATE_TEST_SUITE_P(Slopes, AtRest,
                         ::testing::Values(RestCase{"parked_flat", 0, false},
                                           RestCase{"parked_slope_12", 12, false},
                                           RestCase{"braking_slope_12", 12, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- speed limit and anti-roll ---

TEST(Car, SpeedAboveTheLimitIsCutInTheNextStepKeepingItsDirection) {
    VehicleWorld w;
    w.Ground(300);
    Vehicle& car = w.Spawn("Car", Vector3(0, 20, 0)); // in the air: nothing else slows it
    w.Tick();
    const Vector3 fast = Normalized(Vector3(3, 0, 6)) * 70.0f;
    car.rb->SetVelocity(fast);
    w.Tick();
    const Vector3 v = car.rb->velocity();
    // The limit, less one step of the body's drag.
    EXPECT_LE(Magnitude(Vector3(v.x, 0, v.z)), car.MaxVelocity);
    EXPECT_GT(Magnitude(Vector3(v.x, 0, v.z)), 0.998f * car.MaxVelocity);
    EXPECT_GT(Dot(Normalized(Vector3(v.x, 0, v.z)), Normalized(fast)), 0.9999f);
}

TEST(Car, AntiRollEvensTheFrontSuspensionOverABlock) {
    float difference[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        VehicleWorld w;
        w.Ground(300);
        // A 12 cm block under the left front wheel only.
        w.Box("Block", Vector3(-0.8f, 0.06f, 1.35f), Vector3(0.5f, 0.12f, 0.6f), "Terrain");
        Vehicle& car = w.Spawn("Car", Vector3(0, 0.15f, 0));
        car.AntiRoll = run == 0 ? 0.0f : 50000.0f;
        w.Seconds(3);
        float travel[2];
        for (int i = 0; i < 2; ++i) {
            WheelHit hit;
            const WheelCollider& wheel = *car.WheelColliders[static_cast<size_t>(i)];
            ASSERT_TRUE(wheel.GetGroundHit(hit));
            travel[i] = (-wheel.transform().InverseTransformPoint(hit.point).y - wheel.radius) /
                        wheel.suspensionDistance;
        }
        difference[run] = travel[1] - travel[0];
        EXPECT_GT(difference[run], 0) << "the wheel on the block is compressed more";
    }
    EXPECT_LT(difference[1], 0.6f * difference[0]);
}

} // namespace
} // namespace vorn::test
