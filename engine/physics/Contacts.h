#pragma once
// Contact and trigger events, delivered after each step to the world's ContactListener.
//
// - Pairs are per (body, shape) and (body, shape); A is the side with the lower body index.
// - Solid shapes: enter on the first step they touch (a point within kContactTouchDistance), stay on
//   every later step while touching and at least one body is awake, exit on the first step apart.
// - Triggers (either shape a trigger): enter on the first step they overlap, exit when apart.
// - Order within a step: trigger events, then collision events, each in pair order.
// - A body destroyed or disabled (or a shape removed or disabled) sends no exit for its pairs: the
//   events are suppressed. Destroying a body inside a callback is deferred to the end of the step and
//   suppresses the rest of its events of this step. Bodies may be created inside callbacks; they take
//   part from the next step.

#include "engine/physics/Handles.h"
#include "engine/physics/PhysicsSettings.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace vorn {

struct BodyContactPoint {
    glm::vec3 point{0.0f};   ///< m, world, on B's surface
    glm::vec3 normal{0.0f};  ///< unit, world, from B towards A
    float separation = 0.0f; ///< m, negative when penetrating
    float impulse = 0.0f;    ///< N s along the normal applied in the step
};

/// Identity of one side of a pair.
struct PairSide {
    BodyId body;
    int shape = -1;
    UserData userData;
    std::uint64_t shapeUserData = 0;
    bool isTrigger = false;
};

struct TriggerEvent {
    PairSide a, b;
};

struct CollisionEvent {
    PairSide a, b;
    glm::vec3 relativeVelocity{0.0f}; ///< m/s: velocity of A minus velocity of B, before the step
    glm::vec3 velocityA{0.0f};        ///< m/s: A's velocity before the step (0 when static)
    glm::vec3 velocityB{0.0f};        ///< m/s: B's velocity before the step (0 when static)
    glm::vec3 impulse{0.0f};          ///< N s: total impulse on A in the step (0 on exit)
    int pointCount = 0;               ///< 0 on exit
    std::array<BodyContactPoint, kMaxContactPoints> points;
};

/// One solid pair that touched in the last step, read after it (debug drawing).
struct StepContact {
    PairSide a, b;
    int pointCount = 0;                       ///< 0 for a resting pair unless resting points are kept
    const BodyContactPoint* points = nullptr; ///< the world's own storage: valid until the next step
};

/// Implemented by the front end. Every callback does nothing by default.
class ContactListener {
public:
    virtual ~ContactListener() = default;
    virtual void OnTriggerEnter(const TriggerEvent&) {}
    virtual void OnTriggerExit(const TriggerEvent&) {}
    virtual void OnCollisionEnter(const CollisionEvent&) {}
    virtual void OnCollisionStay(const CollisionEvent&) {}
    virtual void OnCollisionExit(const CollisionEvent&) {}
};

} // namespace vorn
