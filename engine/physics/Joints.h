#pragma once
// Joints for ragdolls. Each joint links two bodies at a pivot frame given in each body's own frame;
// collision between the two linked bodies is disabled. An empty body B links A to the world.
//
// Keep the masses of neighbouring bodies within a ratio of about 1:10 (the world warns beyond that):
// chains with wildly different masses make the iterative solver stretch and explode.

#include "engine/physics/Handles.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vorn {

/// A pivot frame in a body's frame. Its +X axis is the joint's main axis (twist or hinge axis).
struct JointFrame {
    glm::vec3 position{0.0f};                   ///< m
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///<
};

/// Ball joint with a cone limit: swing about the frame's Z axis up to swingSpan1, about its Y axis up to
/// swingSpan2, twist about its X axis within ±twistSpan.
struct ConeTwistJointDesc {
    BodyId bodyA, bodyB;
    JointFrame frameA, frameB;
    float swingSpan1 = 45.0f; ///< degrees
    float swingSpan2 = 45.0f; ///< degrees
    float twistSpan = 30.0f;  ///< degrees
};

/// Hinge about the frames' X axes; the angle of B relative to A stays within [lowLimit, highLimit].
struct HingeJointDesc {
    BodyId bodyA, bodyB;
    JointFrame frameA, frameB;
    float lowLimit = -90.0f; ///< degrees
    float highLimit = 0.0f;  ///< degrees
};

/// Holds B in its pose relative to A.
struct FixedJointDesc {
    BodyId bodyA, bodyB;
    JointFrame frameA, frameB;
};

} // namespace vorn
