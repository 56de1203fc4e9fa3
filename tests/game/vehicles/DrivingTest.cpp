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

    // Released throttle: the last torque stays, the rolling brake is Friction.
    const float last = w.ReleaseThrottle(1);
    EXPECT_FLOAT_EQ(car->WheelColliders[2]->motorTorque, last * car->TorqueForce);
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

} // namespace
} // namespace vorn::test
