// How the content car handles with the character in the seat: stopping distances from 20 m/s on
// each brake input, and the turning circle at 10 m/s at full lock.

#include "tests/game/vehicles/VehiclesFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn::test {
namespace {

/// Seated in a car on flat ground, facing +Z.
struct Seated {
    VehicleWorld w;
    Vehicle* car = nullptr;
    ThirdPersonController* driver = nullptr;
    Seated() {
        driver = &w.PlayerBeside(car, "Car");
        w.Enter(*driver);
        if (!driver->IsDriving) throw std::runtime_error("the character did not get in");
    }
    /// Full throttle straight ahead until the car does `speed` m/s.
    void RunUpTo(float speed) {
        w.input().SetAxes(0, 1);
        for (int i = 0; i < 1000 && ForwardSpeed(*car) < speed; ++i)
            w.Tick();
    }
    /// Holds the car near `speed` m/s at steering input `steer` (a throttle that feeds back speed).
    void Cruise(float speed, float steer, float seconds) {
        for (int i = 0; i < int(seconds / VehicleWorld::kFrame); ++i) {
            w.input().SetAxes(steer, std::clamp((speed - Speed(*car)) * 0.5f + 0.15f, 0.0f, 1.0f));
            w.Tick();
        }
    }
};

TEST(CarHandling, StopsFrom20MetresPerSecondOnEveryBrakeInput) {
    // Space is also the Jump button, whose throttle would fight the brake.
    struct Case {
        const char* name;
        bool space, jumpButton, nextWeaponButton;
    } cases[] = {
        {"Space (also Jump)", true, true, false},
        {"the brake button alone", false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Seated s;
        s.RunUpTo(20);
        ASSERT_GE(ForwardSpeed(*s.car), 20);
        const Vector3 from = s.car->transform().position();
        s.w.input().SetAxes(0, 0);
        if (k.space) s.w.device.Press(KeyCode::Space);
        s.w.input().Hold(B::JumpButton, k.jumpButton);
        s.w.input().Hold(B::NextWeaponButton, k.nextWeaponButton);
        int frames = 0;
        while (Speed(*s.car) > 0.2f && frames < 1000) {
            s.w.Tick();
            ++frames;
        }
        const float distance = Distance(s.car->transform().position(), from);
        if (std::getenv("VORN_HANDLING_TRACE")) std::printf("%s: %.1f m\n", k.name, distance);
        EXPECT_LT(frames, 1000) << "never stopped";
        EXPECT_LT(distance, 30) << "the brake barely holds";
        EXPECT_GT(distance, 15) << "stops harder than its tyres can";
        EXPECT_GT(Uprightness(*s.car), 0.98f);
        EXPECT_NEAR(Yaw(*s.car), 0, 5) << "stays straight";
    }
}

TEST(CarHandling, TurnsATightCircleAt10MetresPerSecond) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        Seated s;
        s.RunUpTo(10);
        s.Cruise(10, steer, 3); // settle into the circle
        // Radius from the path: speed over yaw rate, averaged over two seconds.
        const float yaw0 = s.car->transform().eulerAngles().y;
        float turned = 0, travelled = 0, last = yaw0;
        Vector3 at = s.car->transform().position();
        for (int i = 0; i < int(2 / VehicleWorld::kFrame); ++i) {
            s.Cruise(10, steer, VehicleWorld::kFrame);
            float d = s.car->transform().eulerAngles().y - last;
            if (d > 180) d -= 360;
            if (d < -180) d += 360;
            turned += d;
            last = s.car->transform().eulerAngles().y;
            const Vector3 now = s.car->transform().position();
            travelled += Distance(now, at);
            at = now;
        }
        const float radius = travelled / (std::abs(turned) * 3.14159265f / 180.0f);
        if (std::getenv("VORN_HANDLING_TRACE"))
            std::printf("steer %.0f: radius %.1f m, speed %.1f m/s\n", steer, radius, travelled / 2);
        EXPECT_NEAR(travelled / 2, 10, 1.5f) << "the cruise held its speed";
        EXPECT_GT(turned * steer, 0) << "turns to the side steered";
        EXPECT_LT(radius, 13.5f) << "a wide circle";
        EXPECT_GT(Uprightness(*s.car), 0.95f);
    }
}

} // namespace
} // namespace vorn::test
