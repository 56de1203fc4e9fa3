// Joints for ragdolls: cone-twist, hinge and fixed constraints between two bodies (or a body and the world).

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorn {
namespace detail {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Neighbouring masses beyond this ratio make chains stretch and explode.
constexpr float kMassRatioWarning = 10.0f;

// Bullet's hinge turns about its frame's Z axis; ours about X.
const btTransform& HingeAxisFix() {
    // A quarter turn about Y carries Z onto X, so a frame multiplied by this on the right has its
    // Z along the old X.
    static const btTransform fix(btQuaternion(btVector3(0, 1, 0), 3.14159265358979f * 0.5f));
    return fix;
}

// Bullet places a body by its centre of mass, while joint frames are given relative to the body's
// own origin; comInv converts between them. With the centre at (0,1,0) and no rotation, a pivot at
// (0,3,0) becomes (0,2,0). A negative body means the world, whose frame needs no conversion. The
// hinge turn is applied last, on the right, so it changes the axes but not the pivot.
btTransform FrameInCom(const WorldImpl& w, std::int64_t body, const JointFrame& f, bool hinge) {
    btTransform t = ToBt(f.position, glm::normalize(f.rotation));
    if (body >= 0) t = w.bodies[std::size_t(body)].comInv * t;
    return hinge ? t * HingeAxisFix() : t;
}

// Bullet's shared fixed body stands for the world.
btRigidBody& RigidOf(WorldImpl& w, std::int64_t body) {
    return body >= 0 ? *w.bodies[std::size_t(body)].rigid : btTypedConstraint::getFixedBody();
}

} // namespace

// Recomputes both frames from the stored body-space ones, so a changed centre of mass can be
// followed without making a new constraint. The casts rely on the hinge and fixed flags set at
// creation; a slot with neither holds a cone-twist.
void WorldImpl::UpdateJointFrames(std::uint32_t index) {
    JointSlot& j = joints[index];
    const btTransform a = FrameInCom(*this, j.bodyA, j.frameA, j.hinge);
    const btTransform b = FrameInCom(*this, j.bodyB, j.frameB, j.hinge);
    if (j.hinge)
        static_cast<btHingeConstraint*>(j.constraint.get())->setFrames(a, b);
    else if (j.fixed)
        static_cast<btFixedConstraint*>(j.constraint.get())->setFrames(a, b);
    else
        static_cast<btConeTwistConstraint*>(j.constraint.get())->setFrames(a, b);
}

// Only takes the constraints out of the simulation. Slots, handles and the bodies' lists stay, so
// RestoreJointsOf can put the same joints back.
void WorldImpl::RemoveJointsOf(BodySlot& b) {
    for (const std::uint32_t i : b.joints) {
        JointSlot& j = joints[i];
        if (j.inWorld) world->removeConstraint(j.constraint.get());
        j.inWorld = false;
    }
}

void WorldImpl::RestoreJointsOf(BodySlot& b) {
    for (const std::uint32_t i : b.joints) {
        JointSlot& j = joints[i];
        // A joint to the world has no second body to wait for.
        const bool bodyBIn = j.bodyB < 0 || bodies[std::size_t(j.bodyB)].inWorld;
        // Each two-body joint is in both bodies' lists, so it can be visited again when the second
        // body returns; the inWorld test stops it from being added twice.
        if (j.inWorld || !bodies[j.bodyA].inWorld || !bodyBIn) continue;
        // The second argument turns off collisions between the linked bodies, which only makes
        // sense when there are two.
        world->addConstraint(j.constraint.get(), j.bodyB >= 0);
        j.inWorld = true;
    }
}

void WorldImpl::DestroyJointNow(std::uint32_t index) {
    JointSlot& j = joints[index];
    // Must come before the slot is reset below, which frees the constraint that Bullet would still
    // be pointing to.
    if (j.inWorld) world->removeConstraint(j.constraint.get());
    auto unlink = [&](std::int64_t body) {
        if (body < 0) return;
        // A stale index left in this list would later refer to whichever joint reuses the slot.
        auto& list = bodies[std::size_t(body)].joints;
        list.erase(std::remove(list.begin(), list.end(), index), list.end());
    };
    unlink(j.bodyA);
    unlink(j.bodyB);
    // The new generation makes old handles to this slot fail Exists. Zero marks an empty handle,
    // so a wrap from 0xFFFFFFFF skips to 1.
    std::uint32_t generation = j.generation + 1;
    if (generation == 0) generation = 1;
    j = JointSlot{};
    j.generation = generation;
    freeJoints.push_back(index);
}

namespace {

// Checks the bodies and frames shared by both joint kinds; returns the new slot or -1.
std::int64_t NewJoint(WorldImpl& w, const char* call, BodyId a, BodyId b, const JointFrame& fa,
                      const JointFrame& fb) {
    // Receives the checked rotations but is not used further: the slot keeps the rotations as
    // given, and FrameInCom normalises them. Every check runs before a slot is taken, so a refused
    // joint leaves the tables unchanged.
    glm::quat q;
    const BodySlot* ba = w.Body(a, call);
    if (!ba) return -1;
    // An empty b is allowed and means the world; a handle that is set but no longer live is
    // refused.
    if (b.IsValid() && !w.Body(b, call)) return -1;
    if (b == a) {
        Log::Error(std::string("PhysicsWorld::") + call + ": a joint needs two different bodies; ignored");
        return -1;
    }
    if (!CheckVec(call, "frameA position", fa.position, kPhysicsMaxValue) ||
        !CheckQuat(call, "frameA rotation", fa.rotation, q) ||
        !CheckVec(call, "frameB position", fb.position, kPhysicsMaxValue) ||
        !CheckQuat(call, "frameB rotation", fb.rotation, q))
        return -1;
    if (b.IsValid()) {
        const BodySlot& bb = w.bodies[b.index];
        if (ba->motion() == Motion::Dynamic && bb.motion() == Motion::Dynamic) {
            // 50 kg linked to 4 kg gives 12.5 and a warning, but the joint is still made. Static
            // and kinematic bodies are left out, as the solver does not move them.
            const float ratio = std::max(ba->mass, bb.mass) / std::min(ba->mass, bb.mass);
            if (ratio > kMassRatioWarning)
                Log::Warning(std::string("PhysicsWorld::") + call + ": linked masses " +
                             std::to_string(ba->mass) + " kg and " + std::to_string(bb.mass) +
                             " kg differ by more than 1:10; the joint may stretch or explode");
        }
    }
    std::uint32_t index;
    if (!w.freeJoints.empty()) {
        // A reused slot keeps the generation that DestroyJointNow gave it.
        index = w.freeJoints.back();
        w.freeJoints.pop_back();
    } else {
        index = std::uint32_t(w.joints.size());
        w.joints.emplace_back();
    }
    JointSlot& j = w.joints[index];
    j.alive = true;
    j.bodyA = a.index;
    // The signed 64-bit type holds every 32-bit index and still leaves -1 free to mean the world.
    j.bodyB = b.IsValid() ? std::int64_t(b.index) : -1;
    j.frameA = fa;
    j.frameB = fb;
    return index;
}

// Has to be the last step of each Create call: RestoreJointsOf may hand the constraint to Bullet
// at once, so it must already be in the slot. Walking A's list is enough, because the joint has
// just been added to it. If either body is out of the world, the joint waits until a later
// restore.
JointId Finish(WorldImpl& w, std::uint32_t index) {
    JointSlot& j = w.joints[index];
    w.bodies[j.bodyA].joints.push_back(index);
    if (j.bodyB >= 0) w.bodies[std::size_t(j.bodyB)].joints.push_back(index);
    w.RestoreJointsOf(w.bodies[j.bodyA]);
    return JointId{index, j.generation};
}

bool CheckSpan(const char* call, const char* what, float degrees) {
    if (!CheckNonNegative(call, what, degrees, 180.0f)) return false;
    return true;
}

} // namespace
} // namespace detail

using detail::kDegToRad;

JointId PhysicsWorld::CreateConeTwistJoint(const ConeTwistJointDesc& d) {
    auto& w = *impl_;
    const char* call = "CreateConeTwistJoint";
    // Tested before NewJoint, so a bad span returns without having claimed a slot.
    if (!detail::CheckSpan(call, "swingSpan1", d.swingSpan1) ||
        !detail::CheckSpan(call, "swingSpan2", d.swingSpan2) ||
        !detail::CheckSpan(call, "twistSpan", d.twistSpan))
        return {};
    const std::int64_t index = detail::NewJoint(w, call, d.bodyA, d.bodyB, d.frameA, d.frameB);
    if (index < 0) return {};
    auto& j = w.joints[std::size_t(index)];
    const btTransform fa = detail::FrameInCom(w, j.bodyA, j.frameA, false);
    const btTransform fb = detail::FrameInCom(w, j.bodyB, j.frameB, false);
    auto c = std::make_unique<btConeTwistConstraint>(detail::RigidOf(w, j.bodyA), detail::RigidOf(w, j.bodyB),
                                                     fa, fb);
    // Each span is the reach to one side of the rest pose: a twistSpan of 45 allows -45 to 45
    // degrees.
    c->setLimit(d.swingSpan1 * kDegToRad, d.swingSpan2 * kDegToRad, d.twistSpan * kDegToRad);
    j.constraint = std::move(c);
    return detail::Finish(w, std::uint32_t(index));
}

JointId PhysicsWorld::CreateHingeJoint(const HingeJointDesc& d) {
    auto& w = *impl_;
    const char* call = "CreateHingeJoint";
    if (!detail::CheckFinite(call, "lowLimit", d.lowLimit, 180.0f) ||
        !detail::CheckFinite(call, "highLimit", d.highLimit, 180.0f))
        return {};
    // Bullet reads a low limit above the high one as a hinge without limits, so such a pair is
    // refused here. Equal limits pass.
    if (d.lowLimit > d.highLimit) {
        Log::Error("PhysicsWorld::CreateHingeJoint: lowLimit " + std::to_string(d.lowLimit) +
                   " is above highLimit " + std::to_string(d.highLimit) + "; ignored");
        return {};
    }
    const std::int64_t index = detail::NewJoint(w, call, d.bodyA, d.bodyB, d.frameA, d.frameB);
    if (index < 0) return {};
    auto& j = w.joints[std::size_t(index)];
    // Set along with the constraint type, since UpdateJointFrames and GetHingeAngle choose their
    // cast by this flag.
    j.hinge = true;
    const btTransform fa = detail::FrameInCom(w, j.bodyA, j.frameA, true);
    const btTransform fb = detail::FrameInCom(w, j.bodyB, j.frameB, true);
    // Frame A is the reference, so the angle is B's turn relative to A about the axis.
    auto c = std::make_unique<btHingeConstraint>(detail::RigidOf(w, j.bodyA), detail::RigidOf(w, j.bodyB), fa,
                                                 fb, true);
    c->setLimit(d.lowLimit * kDegToRad, d.highLimit * kDegToRad);
    j.constraint = std::move(c);
    return detail::Finish(w, std::uint32_t(index));
}

JointId PhysicsWorld::CreateFixedJoint(const FixedJointDesc& d) {
    auto& w = *impl_;
    const std::int64_t index = detail::NewJoint(w, "CreateFixedJoint", d.bodyA, d.bodyB, d.frameA, d.frameB);
    if (index < 0) return {};
    auto& j = w.joints[std::size_t(index)];
    // Tells UpdateJointFrames to cast to the fixed constraint; without it the slot would be taken
    // for a cone-twist.
    j.fixed = true;
    const btTransform fa = detail::FrameInCom(w, j.bodyA, j.frameA, false);
    const btTransform fb = detail::FrameInCom(w, j.bodyB, j.frameB, false);
    j.constraint =
        std::make_unique<btFixedConstraint>(detail::RigidOf(w, j.bodyA), detail::RigidOf(w, j.bodyB), fa, fb);
    return detail::Finish(w, std::uint32_t(index));
}

// Takes effect at once, with no deferral to the end of a step.
void PhysicsWorld::DestroyJoint(JointId id) {
    auto& w = *impl_;
    if (!Exists(id)) {
        Log::Error("PhysicsWorld::DestroyJoint: joint handle is empty or destroyed");
        return;
    }
    w.DestroyJointNow(id.index);
}

bool PhysicsWorld::Exists(JointId id) const {
    const auto& w = *impl_;
    // The index test comes first to keep the table lookups in range. The generation test rejects
    // an old handle whose slot now holds another joint.
    return id.IsValid() && id.index < w.joints.size() && w.joints[id.index].alive &&
           w.joints[id.index].generation == id.generation;
}

float PhysicsWorld::GetHingeAngle(JointId id) const {
    if (!Exists(id)) {
        Log::Error("PhysicsWorld::GetHingeAngle: joint handle is empty or destroyed");
        return 0.0f;
    }
    auto& j = impl_->joints[id.index];
    // Other joint kinds give 0 without a log message, and the cast below is valid for hinges only.
    if (!j.hinge) return 0.0f;
    // Bullet answers in radians: about 1.5708 divided by kDegToRad gives 90 degrees.
    return static_cast<btHingeConstraint*>(j.constraint.get())->getHingeAngle() / kDegToRad;
}

} // namespace vorn
