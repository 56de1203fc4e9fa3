// Driving the content car and motorcycle with the character in the seat: entering with Interact,
// throttle, brakes, steering, leaving, the motorcycle's lean, and the rules of the torques.

#include "tests/game/vehicles/VehiclesFixture.h"

#include "engine/audio/AudioComponents.h"

namespace vorn::test {
namespace {

TEST(Car, CharacterEntersDrivesBrakesSteersAndLeaves) {
    VehicleWorld w;
    Vehicle* car = nullptr;
    ThirdPersonController& c = w.PlayerBeside(car, "Car");
    ASSERT_TRUE(c.ToEnterVehicle);
    ASSERT_EQ(c.VehicleInArea.get(), car);
    EXPECT_FALSE(car->IsOn);
    w.Enter(c);
    ASSERT_TRUE(c.IsDriving);
    ASSERT_TRUE(car->IsOn);
    EXPECT_LT(Distance(c.transform().position(), car->PlayerLocation->position()), 1e-3f);

    // Forward: every wheel drives, no brake at full throttle.
    const Vector3 start = car->transform().position();
    w.input().SetAxes(0, 1);
    w.Seconds(2);
    for (const auto& wheel : car->WheelColliders) {
        EXPECT_FLOAT_EQ(wheel->motorTorque, car->TorqueForce);
        EXPECT_FLOAT_EQ(wheel->brakeTorque, 0);
    }
    EXPECT_GT(ForwardSpeed(*car), 8);
    EXPECT_GT(car->transform().position().z - start.z, 8);
    EXPECT_NEAR(car->transform().position().x, start.x, 0.3f);
    EXPECT_NEAR(Yaw(*car), 0, 2);
    EXPECT_GT(Uprightness(*car), 0.99f);
    // The driver rides along in the seat.
    EXPECT_LT(Distance(c.transform().position(), car->PlayerLocation->position()), 0.05f);
    const AudioSource& engineSound = *car->GetComponent<AudioSource>();
    EXPECT_TRUE(engineSound.isPlaying());
    EXPECT_GT(engineSound.pitch, car->EngineMinPitch);

    // Released throttle: no torque is left on the wheels (whatever the axis showed last), the
    // rolling brake is Friction.
    w.ReleaseThrottle(1);
    EXPECT_FLOAT_EQ(car->WheelColliders[2]->motorTorque, 0);
    EXPECT_FLOAT_EQ(car->WheelColliders[2]->brakeTorque, car->Friction);

    // Brake to a stop.
    w.input().Hold(B::NextWeaponButton, true);
    w.Seconds(6);
    EXPECT_FLOAT_EQ(car->WheelColliders[0]->brakeTorque, car->BreakForce);
    EXPECT_LT(Speed(*car), 0.1f);
    w.input().Hold(B::NextWeaponButton, false);

    // Steering right at low throttle turns the car right, front wheels only.
    w.input().SetAxes(1, 0.4f);
    w.Seconds(3);
    EXPECT_GT(car->WheelColliders[0]->steerAngle, 0.9f * car->WheelAngleMax);
    EXPECT_GT(car->WheelColliders[1]->steerAngle, 0.9f * car->WheelAngleMax);
    EXPECT_FLOAT_EQ(car->WheelColliders[2]->steerAngle, 0);
    EXPECT_GT(Yaw(*car), 30);
    EXPECT_GT(Uprightness(*car), 0.97f);
    EXPECT_GT(car->SmothSteeringWheel, 0);

    // Leaving at full throttle: the torque stays against the parking brake.
    w.input().SetAxes(0, 1);
    w.Tick();
    w.Enter(c);
    EXPECT_FALSE(c.IsDriving);
    EXPECT_FALSE(car->IsOn);
    for (const auto& wheel : car->WheelColliders) {
        EXPECT_FLOAT_EQ(wheel->motorTorque, car->TorqueForce);
        EXPECT_FLOAT_EQ(wheel->brakeTorque, 0.25f * car->BreakForce);
    }
    EXPECT_FALSE(engineSound.isPlaying());
    const Vector3 left = car->transform().position() - c.transform().position();
    EXPECT_NEAR(Magnitude(Vector3(left.x, 0, left.z)), 1.2f, 0.3f);
}

TEST(Motorcycle, LeansIntoATurnAndStaysUpright) {
    VehicleWorld w;
    Vehicle* bike = nullptr;
    ThirdPersonController& c = w.PlayerBeside(bike, "Motorcycle");
    ASSERT_TRUE(c.ToEnterVehicle);
    w.Enter(c);
    ASSERT_TRUE(bike->IsOn);

    w.input().SetAxes(0, 1);
    w.Seconds(1);
    EXPECT_GT(ForwardSpeed(*bike), 5);
    EXPECT_NEAR(bike->RotZ, 0, 0.5f);
    EXPECT_GT(Uprightness(*bike), 0.99f);
    EXPECT_TRUE(bike->OnFloor);
    // The roll is held about the motorcycle's own axis, not by a world-axis freeze.
    EXPECT_EQ(bike->rb->constraints, RigidbodyConstraints::None);
    EXPECT_FLOAT_EQ(bike->rb->angularDrag, 5);

    // A right turn: the lean goes to -MotocycleAngleMax and the body follows it.
    w.input().SetAxes(1, 0.2f);
    w.Seconds(1);
    EXPECT_NEAR(bike->RotZ, -bike->MotocycleAngleMax, 0.5f);
    EXPECT_NEAR(Roll(*bike), bike->RotZ, 8);
    EXPECT_GT(Yaw(*bike), 20);
    EXPECT_GT(bike->transform().position().y, 0.2f);
    EXPECT_NEAR(bike->WheelColliders[0]->steerAngle, bike->WheelAngleMax * Clamp01(5 * GameWorld::kFrame),
                1e-3f);
    EXPECT_FLOAT_EQ(bike->WheelColliders[1]->steerAngle, 0);

    // Straight again: the lean settles back and the motorcycle rides upright, rider aboard.
    w.input().SetAxes(0, 0.2f);
    w.Seconds(1.5f);
    EXPECT_NEAR(bike->RotZ, 0, 0.5f);
    EXPECT_GT(Uprightness(*bike), 0.98f);
    EXPECT_GT(ForwardSpeed(*bike), 5);
    EXPECT_LT(Distance(c.transform().position(), bike->PlayerLocation->position()), 0.05f);
}

/// Lean after a second of steady input, from standing: forward leans fully into the turn,
/// reverse half as far to the same side, a standing motorcycle and ground tagged "Loop" not at all.
struct LeanCase {
    const char* name;
    float horizontal, vertical;
    bool loopGround;
    float lean; ///< expected RotZ as a multiple of MotocycleAngleMax
};

class MotorcycleLean : public ::testing::TestWithParam<LeanCase> {};

TEST_P(MotorcycleLean, FollowsThrottleAndSteering) {
    const LeanCase& k = GetParam();
    VehicleWorld w;
    w.Ground(300);
    if (k.loopGround) w.Box("Loop", Vector3(0, 0.005f, 0), Vector3(20, 0.01f, 20)).tag = "Loop";
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(0, VehicleWorld::kMotorcycleHeight, 0));
    bike.IsOn = true; // no character: the vehicle takes the input table directly
    w.Tick(10);
    w.input().SetAxes(k.horizontal, k.vertical);
    for (int i = 0; i < 50; ++i) {
        w.Tick();
        if (k.loopGround) {
            ASSERT_FLOAT_EQ(bike.RotZ, 0) << "frame " << i;
        }
    }
    EXPECT_EQ(bike.ControllRotation, !k.loopGround);
    EXPECT_NEAR(bike.RotZ, k.lean * bike.MotocycleAngleMax, 1.0f);
    EXPECT_NEAR(Roll(bike), bike.RotZ, 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, MotorcycleLean,
                         ::testing::Values(LeanCase{"forward_right", 1, 0.2f, false, -1},
                                           LeanCase{"forward_left", -1, 0.2f, false, 1},
                                           LeanCase{"reverse_right", 1, -0.3f, false, -0.5f},
                                           LeanCase{"standing_right", 1, 0, false, 0},
                                           LeanCase{"loop_ground", 1, 0.2f, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test

namespace vorn::test {
namespace {

TEST(VehicleArea, LeavingOneVehiclesAreaKeepsTheOfferOfTheOneSteppedInto) {
    // Off the motorcycle and into the car's area beside it: the car's area is entered before the
    // motorcycle's is left.
    VehicleWorld w;
    w.Ground(100);
    w.SpawnCamera(0);
    ThirdPersonController& c = w.SpawnPlayer(Vector3(4.4f, 0, 0), 0);
    Vehicle& car = w.Spawn("Car");
    Vehicle& bike = w.Spawn("Motorcycle", Vector3(3.6f, VehicleWorld::kMotorcycleHeight, 0));
    const auto standAt = [&](float x) {
        c.transform().SetPosition(Vector3(x, 0, 0));
        w.Tick(5);
    };
    standAt(4.4f);
    ASSERT_EQ(c.VehicleInArea.get(), &bike);
    standAt(2.25f); // in both areas
    ASSERT_EQ(c.VehicleInArea.get(), &car);
    standAt(1.0f); // out of the motorcycle's
    EXPECT_EQ(c.VehicleInArea.get(), &car);
    EXPECT_TRUE(c.ToEnterVehicle);
    standAt(-4.0f); // out of the car's too
    EXPECT_EQ(c.VehicleInArea.get(), nullptr);
    EXPECT_FALSE(c.ToEnterVehicle);
}

} // namespace
} // namespace vorn::test
