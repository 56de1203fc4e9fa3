// Joint components over the world's cone-twist, hinge and fixed joints.

#include "engine/physics/Joint.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace vorn {

VORN_COMPONENT(Joint, VORN_FIELD(connectedBody), VORN_FIELD(anchor), VORN_FIELD(axis));
VORN_COMPONENT_DERIVED(CharacterJoint, Joint, VORN_FIELD(swingAxis), VORN_FIELD(lowTwistLimit),
                       VORN_FIELD(highTwistLimit), VORN_FIELD(swing1Limit), VORN_FIELD(swing2Limit));
VORN_COMPONENT_DERIVED(HingeJoint, Joint, VORN_FIELD(useLimits), VORN_FIELD(min), VORN_FIELD(max));
VORN_COMPONENT_DERIVED(FixedJoint, Joint, (void)sizeof(Self)); // no fields of its own

namespace {

// A rotation whose X axis is `x` and whose Y axis is `y` made orthogonal to it.
Quaternion Basis(Vector3 x, Vector3 y) {
    // An axis too short to normalise falls back to X, which avoids a division by zero.
    x = glm::length(x) > 1e-6f ? glm::normalize(x) : Vector3(1, 0, 0);
    // Takes away the part of y that lies along x: x = (1,0,0) and y = (1,1,0) leave (0,1,0).
    y -= x * glm::dot(x, y);
    // Nothing is left when y was parallel to x, so a world axis well away from x stands in. A
    // hinge about (0,1,0) gets here, because its secondary axis is also (0,1,0); x.y is 1, so Z is
    // picked.
    if (glm::length(y) < 1e-6f) {
        y = std::fabs(x.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
        y = glm::normalize(y - x * glm::dot(x, y));
    } else {
        y = glm::normalize(y);
    }
    // The third column is x cross y, which makes the matrix right-handed, a proper rotation that a
    // quaternion can represent.
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, glm::cross(x, y))));
}

} // namespace

JointId Joint::Create(PhysicsModule&, BodyId, BodyId) {
    return {};
}

Joint::~Joint() {
    if (module_) module_->Remove(*this);
}

void Joint::OnEnable() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->Add(*this);
}

void Joint::OnDisable() {
    if (module_) module_->Remove(*this);
}

void Joint::OnDestroy() {
    if (module_) module_->Remove(*this);
}

// Does nothing for a joint that no module holds. DestroyJoint logs an error for a dead handle,
// hence the Exists test first. Clearing madeA_ leaves a record that matches no live body, as live
// generations start at 1.
void Joint::Rebuild() {
    if (!module_) return;
    if (module_->world().Exists(joint_)) module_->world().DestroyJoint(joint_);
    joint_ = {};
    madeA_ = {};
    module_->SyncScene();
}

// Both results describe one and the same world frame at the current poses, so the joint starts out
// aligned, whatever the distance between the bodies.
void Joint::Frames(const Vector3& secondaryAxis, Vector3& posA, Quaternion& rotA, Vector3& posB,
                   Quaternion& rotB) const {
    const Transform& t = transform();
    // The scale is folded into the position: an anchor of (0,1,0) on an object scaled by 2 gives
    // (0,2,0) metres.
    posA = anchor * t.lossyScale();
    rotA = Basis(axis, secondaryAxis);
    const Vector3 worldAnchor = t.TransformPoint(anchor);
    const Quaternion worldFrame = t.rotation() * rotA;
    if (const Rigidbody* other = connectedBody.get()) {
        const Transform& o = other->transform();
        const Quaternion inv = glm::inverse(o.rotation());
        // Undoes only the other body's rotation and position, not its scale, so posB stays in
        // metres. With that body unrotated at (0,3,0), a world anchor at (0,5,0) gives (0,2,0).
        posB = inv * (worldAnchor - o.position());
        rotB = inv * worldFrame;
    } else {
        posB = worldAnchor;
        rotB = worldFrame;
    }
}

JointId CharacterJoint::Create(PhysicsModule& module, BodyId a, BodyId b) {
    ConeTwistJointDesc d;
    d.bodyA = a;
    d.bodyB = b;
    Frames(swingAxis, d.frameA.position, d.frameA.rotation, d.frameB.position, d.frameB.rotation);
    // The world's twist range is symmetric: turn frame A to the middle of [low, high].
    const float low = std::clamp(std::min(lowTwistLimit, highTwistLimit), -180.0f, 180.0f);
    const float high = std::clamp(std::max(lowTwistLimit, highTwistLimit), -180.0f, 180.0f);
    // Multiplying on the right turns the frame about its own X, so the twist axis keeps its
    // direction. The default limits of -20 and 70 turn it by 25 degrees and leave a span of 45 to
    // either side.
    d.frameA.rotation =
        d.frameA.rotation * glm::angleAxis(glm::radians(0.5f * (low + high)), Vector3(1, 0, 0));
    // The floor keeps a small span even when both limits are equal. The largest value, half of
    // 360, is still within the 180 that the world accepts.
    d.twistSpan = std::max(0.5f, 0.5f * (high - low));
    // swing1 turns about swingAxis (the frame's Y), swing2 about axis x swingAxis (its Z).
    d.swingSpan2 = std::clamp(std::fabs(swing1Limit), 0.5f, 180.0f);
    d.swingSpan1 = std::clamp(std::fabs(swing2Limit), 0.5f, 180.0f);
    return module.world().CreateConeTwistJoint(d);
}

JointId HingeJoint::Create(PhysicsModule& module, BodyId a, BodyId b) {
    HingeJointDesc d;
    d.bodyA = a;
    d.bodyB = b;
    Frames(Vector3(0, 1, 0), d.frameA.position, d.frameA.rotation, d.frameB.position, d.frameB.rotation);
    if (useLimits) {
        // Sorting the two limits matters because CreateHingeJoint refuses a low limit above the
        // high one: min = 30 with max = -30 becomes -30 to 30.
        d.lowLimit = std::clamp(std::min(min, max), -180.0f, 180.0f);
        d.highLimit = std::clamp(std::max(min, max), -180.0f, 180.0f);
    } else {
        d.lowLimit = -180.0f;
        d.highLimit = 180.0f;
    }
    return module.world().CreateHingeJoint(d);
}

float HingeJoint::angle() const {
    PhysicsModule* m = PhysicsModule::Current();
    // The Exists test keeps a joint that is not made at the moment from logging an error on each
    // call.
    return m && m->world().Exists(jointId()) ? m->world().GetHingeAngle(jointId()) : 0.0f;
}

JointId FixedJoint::Create(PhysicsModule& module, BodyId a, BodyId b) {
    FixedJointDesc d;
    d.bodyA = a;
    d.bodyB = b;
    // The secondary axis has no effect on the result, as both frames come from the same world
    // frame.
    Frames(Vector3(0, 1, 0), d.frameA.position, d.frameA.rotation, d.frameB.position, d.frameB.rotation);
    return module.world().CreateFixedJoint(d);
}

} // namespace vorn
