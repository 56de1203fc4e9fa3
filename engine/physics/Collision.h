#pragma once
// What a collision callback receives. Delivered after each physics step, once per pair, to the
// behaviours on each collider's object and on its rigid body's object (when that is another
// object). Pointers are valid during the callback only. Destruction asked for by a callback takes
// effect after the step's last event: the destroyed object hears nothing more, the others still hear
// of every contact with it.

#include "engine/math/Math.h"

#include <vector>

namespace vorn {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

struct ContactPoint {
    Vector3 point{0.0f};  ///< m, world
    Vector3 normal{0.0f}; ///< unit, world, pointing from the other collider towards this one
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0.0f; ///< m, negative when penetrating
};

struct Collision {
    Vector3 relativeVelocity{0.0f}; ///< m/s: the other's velocity minus this one's, before the step
    Vector3 otherVelocity{0.0f};    ///< m/s: the other body's velocity before the step (0 when static)
    Collider* collider = nullptr;   ///< the other collider
    Rigidbody* rigidbody = nullptr; ///< the other collider's body, or null when static
    std::vector<ContactPoint> contacts;
    int contactCount = 0;  ///< contacts.size(); 0 on exit
    Vector3 impulse{0.0f}; ///< N s applied to this side in the step (0 on exit)

    Transform* transform() const;   ///< the other body's transform, else the other collider's
    GameObject* gameObject() const; ///< the other collider's object
    ContactPoint GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

} // namespace vorn
