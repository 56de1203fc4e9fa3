#pragma once
// Rigid body descriptions and the enumerations of the body calls.
//
// - mass 0 makes a static body; `kinematic` a body moved only by the caller (MoveKinematic).
// - The body's pose is the pose of its object. Bullet simulates about the centre of mass, which is
//   computed from the solid shapes (by volume) or set explicitly; the world converts both ways.
// - Continuous detection sweeps a sphere along the motion of the step. Bullet does it for convex shapes
//   only: the body needs a single convex shape (box, sphere, capsule, hull) at its centre of mass.

#include "engine/physics/Handles.h"
#include "engine/physics/Shapes.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vector_relational.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn {

enum class CollisionDetectionMode : std::int32_t {
    Discrete,              ///< positions tested once per step: fast, small bodies can tunnel
    Continuous,            ///< motion longer than the body's inner radius is swept (convex shape only)
    ContinuousDynamic,     ///< same sweep in this backend
    ContinuousSpeculative, ///< same sweep in this backend (Bullet has no separate speculative mode)
};

enum class ForceMode : std::int32_t {
    Force,          ///< N (N m for torques), applied over the next step
    Acceleration,   ///< m/s² (rad/s²), applied over the next step regardless of mass
    Impulse,        ///< N s (N m s), applied at once
    VelocityChange, ///< m/s (rad/s), applied at once regardless of mass
};

struct BodyDesc {
    std::vector<ShapeDesc> shapes;
    glm::vec3 position{0.0f};                   ///< m
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///<
    float mass = 1.0f;                          ///< kg; 0 = static
    bool kinematic = false;                     ///< moved by the caller, pushes dynamic bodies
    int layer = 0;                              ///< 0..31
    UserData userData;                          ///< opaque, returned with hits and events
    glm::vec3 linearVelocity{0.0f};             ///< m/s
    glm::vec3 angularVelocity{0.0f};            ///< rad/s, world axes
    float linearDamping = 0.0f;                 ///< 1/s: each step v *= 1 / (1 + damping × dt)
    float angularDamping = 0.05f;               ///< 1/s, same law
    bool useGravity = true;                     ///<
    glm::bvec3 freezePosition{false};           ///< world axes along which the body does not move
    glm::bvec3 freezeRotation{false};           ///< world axes about which the body does not turn
    std::optional<glm::vec3> centerOfMass;      ///< body frame, m; empty = computed from the shapes
    CollisionDetectionMode collisionDetection = CollisionDetectionMode::Discrete;
    bool enabled = true; ///< a disabled body is kept but out of the world
};

} // namespace vorn
