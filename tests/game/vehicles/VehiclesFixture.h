#pragma once
// Vehicle tests: the gameplay world (engine, physics, animation, silent audio, input table) with
// the content vehicles (templates Car and Motorcycle) placed on flat ground, and helpers to seat
// the character, read a vehicle's pose and drive it for a while.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "game/character/ThirdPersonController.h"
#include "game/vehicles/Vehicle.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {

using B = VORN_INPUT_SYSTEM::Buttons;

class VehicleWorld : public GameWorld {
public:
    /// The motorcycle's origin is its centre of mass, this high above the ground at rest.
    static constexpr float kMotorcycleHeight = 0.3f;

    /// A copy of the content template `name` ("Car", "Motorcycle") at `position`, turned by `yaw`.
    Vehicle& Spawn(const char* name, Vector3 position = Vector3(0), float yaw = 0,
                   Vector3 euler = Vector3(0)) {
        GameObject* prefab = engine.levels().GetTemplate(name);
        if (!prefab) throw std::runtime_error(std::string("no template ") + name);
        GameObject& copy = world().Instantiate(*prefab, position, Euler(euler.x, yaw, euler.z));
        return *copy.GetComponent<Vehicle>();
    }

    /// Ground, camera, the player standing left of where the vehicle will be (inside its area:
    /// 1.6 m from a car, 0.9 m from a motorcycle), and the vehicle; ticks until the area offers it.
    ThirdPersonController& PlayerBeside(Vehicle*& vehicle, const char* name, float yaw = 0) {
        Ground(300);
        SpawnCamera(yaw);
        const Quaternion heading = Euler(0, yaw, 0);
        ThirdPersonController& c =
            SpawnPlayer(heading * Vector3(std::string(name) == "Car" ? -1.6f : -0.9f, 0, 0), yaw);
        vehicle = &Spawn(name, Vector3(0, std::string(name) == "Car" ? 0 : kMotorcycleHeight, 0), yaw);
        for (int i = 0; i < 50 && !c.ToEnterVehicle; ++i)
            Tick();
        return c;
    }

    /// Lets the throttle go the way the keyboard's Vertical axis does (gravity 3 per second).
    /// Returns the last non-zero throttle.
    float ReleaseThrottle(float from, float horizontal = 0) {
        float last = from;
        for (float v = from; v > 0;) {
            last = v;
            v = std::max(0.0f, v - 3 * kFrame);
            input().SetAxes(horizontal, v);
            Tick();
        }
        Tick();
        return last;
    }

    /// Taps Interact (enter or leave) and ticks until the character is seated or standing.
    void Enter(ThirdPersonController& c) {
        const bool wasDriving = c.IsDriving;
        input().Press(B::EnterVehicleButton);
        Tick();
        input().Release(B::EnterVehicleButton);
        for (int i = 0; i < 3 && c.IsDriving == wasDriving; ++i)
            Tick();
        Tick(2);
    }
};

/// Cosine of the vehicle's tilt from upright (1 = upright, 0 = on its side, -1 = on its roof).
inline float Uprightness(const Vehicle& v) {
    return Dot(v.transform().up(), Vector3Up());
}
/// Roll in degrees, -180..180.
inline float Roll(const Vehicle& v) {
    const float z = v.transform().eulerAngles().z;
    return z > 180 ? z - 360 : z;
}
/// Yaw in degrees, -180..180.
inline float Yaw(const Vehicle& v) {
    const float y = v.transform().eulerAngles().y;
    return y > 180 ? y - 360 : y;
}
inline float Speed(const Vehicle& v) {
    return v.rb->speed();
}
/// Velocity along the vehicle's forward axis.
inline float ForwardSpeed(const Vehicle& v) {
    return Dot(v.rb->velocity(), v.transform().forward());
}

} // namespace vorn::test
