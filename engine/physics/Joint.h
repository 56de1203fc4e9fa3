#pragma once
// Joint components: link the Rigidbody on this object to `connectedBody` (empty = the world).
// The pivot `anchor` is in this object's frame; the linked bodies never collide with each other.
// A joint is (re)made whenever either body enters the world; field changes at run time take
// effect through Rebuild().

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/physics/Handles.h"
#include "engine/scene/Component.h"

namespace vorn {

class PhysicsModule;
class Rigidbody;

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody; ///< empty = anchored to the world
    Vector3 anchor{0.0f};         ///< m, this object's frame
    Vector3 axis{1, 0, 0};        ///< main axis (twist or hinge), this object's frame

    ~Joint() override;
    /// Makes the joint again from the current fields and poses.
    void Rebuild();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    JointId jointId() const { return joint_; }

protected:
    friend class PhysicsModule;
    /// Creates the backend joint between the two bodies (b may be empty); the base makes none.
    virtual JointId Create(PhysicsModule& module, BodyId a, BodyId b);
    /// The joint frame in this object's frame (x = axis) and the same frame in the connected
    /// body's frame (world frame when none).
    void Frames(const Vector3& secondaryAxis, Vector3& posA, Quaternion& rotA, Vector3& posB,
                Quaternion& rotB) const;

private:
    PhysicsModule* module_ = nullptr;
    JointId joint_;
    BodyId madeA_, madeB_; ///< bodies the joint was made for
};

/// Ragdoll ball joint: twist about `axis` within [lowTwistLimit, highTwistLimit], swing about
/// `swingAxis` up to swing1Limit and about axis x swingAxis up to swing2Limit (degrees).
class CharacterJoint : public Joint {
public:
    Vector3 swingAxis{0, 1, 0};
    float lowTwistLimit = -20.0f;
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;

protected:
    JointId Create(PhysicsModule& module, BodyId a, BodyId b) override;
};

/// Hinge about `axis`; with `useLimits` the angle stays within [min, max] degrees.
class HingeJoint : public Joint {
public:
    bool useLimits = false;
    float min = -90.0f;
    float max = 90.0f;

    /// Current angle, degrees (0 while not simulated).
    float angle() const;

protected:
    JointId Create(PhysicsModule& module, BodyId a, BodyId b) override;
};

/// Holds the two bodies in their relative pose of the moment it is made.
class FixedJoint : public Joint {
protected:
    JointId Create(PhysicsModule& module, BodyId a, BodyId b) override;
};

} // namespace vorn
