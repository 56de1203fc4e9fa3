#pragma once
// Vehicle wheels. A wheel belongs to one dynamic body. Each step it casts a ray down its suspension,
// pushes the body with a spring and damper, drives it with the motor torque, and holds it with tyre
// friction rows solved by Bullet together with gravity and the contacts (so a braked car on a slope
// stands still instead of creeping or shaking).
//
// Wheel frame (WheelDesc::rotation in the body's frame): +Y suspension up, +Z rolling forward, +X axle.
// `center` is the wheel centre with the suspension fully compressed; it hangs down to
// center - up × suspensionDistance. Ground is treated as static for the tyre forces; a dynamic body
// under a wheel receives the suspension force.

#include "engine/physics/Handles.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace vorn {

/// Tyre grip along one direction, as multiples of the load. The tyre holds (no sliding) up to
/// extremumValue × stiffness × load; once it slides faster than extremumSlip (m/s) its grip falls
/// towards asymptoteValue, reached at asymptoteSlip.
struct WheelFriction {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 1.0f;
    float stiffness = 1.0f;
    /// Grip limit (multiple of the load) while sliding at `slip` m/s.
    float Grip(float slip) const;
};

struct WheelDesc {
    glm::vec3 center{0.0f};                     ///< body frame, m
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///< wheel frame in the body's frame
    float radius = 0.5f;                        ///< m
    float suspensionDistance = 0.3f;            ///< m of travel
    float spring = 35000.0f;                    ///< N/m
    float damper = 4500.0f;                     ///< N s/m
    float targetPosition = 0.5f;                ///< spring rest point: 0 fully extended, 1 fully compressed
    float mass = 20.0f;                         ///< kg, for the spin of a wheel in the air
    float dampingRate = 0.25f;                  ///< N m s slowing the spin of a wheel in the air
    float forceAppPointDistance = 0.0f;         ///< m above the contact where the tyre forces act
    WheelFriction forwardFriction;
    WheelFriction sidewaysFriction;
};

/// Ground contact of a wheel in the last step.
struct WheelGroundHit {
    glm::vec3 point{0.0f};           ///< m, world
    glm::vec3 normal{0.0f};          ///< world
    glm::vec3 forwardDir{0.0f};      ///< rolling direction on the ground, world
    glm::vec3 sidewaysDir{0.0f};     ///< axle direction on the ground, world
    float force = 0.0f;              ///< N, suspension force (the tyre's load)
    float forwardSlip = 0.0f;        ///< m/s the tread slides along the rolling direction (+ forward)
    float sidewaysSlip = 0.0f;       ///< m/s the tyre slides along the axle
    BodyId body;                     ///< the ground body
    UserData userData;               ///< the ground body's user data
    std::uint64_t shapeUserData = 0; ///< the ground shape's user data
};

} // namespace vorn
