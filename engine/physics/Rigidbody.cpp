// Rigidbody: a component view of one body of the physics world.

#include "engine/physics/Rigidbody.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <cmath>

namespace vorn {

// These are the same seven fields that Applied mirrors and PushFields compares. A new setting has
// to be added here, in Applied, in PushFields and in Describe.
VORN_COMPONENT(Rigidbody, VORN_FIELD(mass), VORN_FIELD(drag), VORN_FIELD(angularDrag), VORN_FIELD(useGravity),
               VORN_FIELD(isKinematic), VORN_FIELD(constraints), VORN_FIELD(collisionDetectionMode));

namespace {

// Turns three flag bits into a per-axis mask. Constraints of 10 (FreezePositionX |
// FreezePositionZ) give (true, false, true) for the position flags.
glm::bvec3 Bits(int flags, int x, int y, int z) {
    return {(flags & x) != 0, (flags & y) != 0, (flags & z) != 0};
}

} // namespace

Rigidbody::~Rigidbody() {
    if (module_) module_->Remove(*this);
}

// Gathers the fields and the values stored while there was no body into one description, which is
// how an early SetVelocity or AddForce reaches the new body.
BodyDesc Rigidbody::Describe() const {
    BodyDesc d;
    d.mass = mass > 0.0f && std::isfinite(mass) ? mass : 1.0f;
    // Written as a negated comparison so that NaN is caught too. The field itself keeps the bad
    // value; only the description gets 1 kg.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        Log::Error("Rigidbody on '" + gameObject().name + "': mass " + std::to_string(mass) +
                   " is not a positive number; 1 kg used");
    d.kinematic = isKinematic;
    // Negative damping becomes 0. So does NaN, because std::max returns its first argument when
    // the comparison fails.
    d.linearDamping = std::max(0.0f, drag);
    d.angularDamping = std::max(0.0f, angularDrag);
    d.useGravity = useGravity;
    d.freezePosition = Bits(constraints, FreezePositionX, FreezePositionY, FreezePositionZ);
    d.freezeRotation = Bits(constraints, FreezeRotationX, FreezeRotationY, FreezeRotationZ);
    d.collisionDetection = collisionDetectionMode;
    d.centerOfMass = pendingCenterOfMass_;
    d.linearVelocity = pendingVelocity_;
    d.angularVelocity = pendingAngularVelocity_;
    return d;
}

// Decides whether a call goes to the world or to the stored values. The handle is checked as well
// as the module, since a handle may outlast the body it named.
bool Rigidbody::Live() const {
    return module_ && module_->world().Exists(body_);
}

// --- lifecycle ---

void Rigidbody::OnEnable() {
    // With no current module the component simply stays without a body, and its setters keep
    // filling the fields and pending values.
    if (PhysicsModule* m = PhysicsModule::Current()) m->Add(*this);
}

void Rigidbody::OnDisable() {
    if (module_) module_->Remove(*this);
}

void Rigidbody::OnDestroy() {
    if (module_) module_->Remove(*this);
}

void Rigidbody::OnLayerChanged() {
    if (!Live()) return;
    module_->world().SetLayer(body_, gameObject().layer());
    // Child colliders compare their layer with the body's again.
    std::vector<Collider*> colliders;
    // The search also reaches colliders that belong to a nested Rigidbody. Comparing body handles
    // leaves those alone.
    gameObject().GetComponentsInChildren(colliders);
    for (Collider* c : colliders)
        if (c->bodyId() == body_ && &c->gameObject() != &gameObject()) module_->Reattach(*c);
}

// --- state ---

Vector3 Rigidbody::velocity() const {
    return Live() ? module_->world().GetLinearVelocity(body_) : pendingVelocity_;
}

// Goes to exactly one place: once the body is live, the pending value is no longer updated.
void Rigidbody::SetVelocity(const Vector3& v) {
    if (Live())
        module_->world().SetLinearVelocity(body_, v);
    else
        pendingVelocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
    return Live() ? module_->world().GetAngularVelocity(body_) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (Live())
        module_->world().SetAngularVelocity(body_, w);
    else
        pendingAngularVelocity_ = w;
}

float Rigidbody::speed() const {
    return glm::length(velocity());
}

// While live, the world answers with the centre in use, computed or overridden. Without a body
// only an override is known, and zero stands for none.
Vector3 Rigidbody::centerOfMass() const {
    if (Live()) return module_->world().GetCenterOfMass(body_);
    return pendingCenterOfMass_ ? *pendingCenterOfMass_ : Vector3(0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    // Stored even while live, unlike the velocities, so that Describe hands the override on if the
    // body is created again.
    pendingCenterOfMass_ = local;
    if (Live()) module_->world().SetCenterOfMass(body_, local);
}

void Rigidbody::ResetCenterOfMass() {
    // Emptying the optional matters as much as the call below: Describe would otherwise bring the
    // old override back with the next body.
    pendingCenterOfMass_.reset();
    if (Live()) module_->world().ResetCenterOfMass(body_);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    return Live() ? module_->world().GetWorldCenterOfMass(body_) : transform().position();
}

Vector3 Rigidbody::position() const {
    return Live() ? module_->world().GetPosition(body_) : transform().position();
}

Quaternion Rigidbody::rotation() const {
    return Live() ? module_->world().GetRotation(body_) : transform().rotation();
}

// --- settings ---

void Rigidbody::PushFields() {
    // Runs for every body every step: the common case (nothing written) returns at once.
    Applied now{mass, drag, angularDrag, useGravity, isKinematic, constraints, collisionDetectionMode};
    // Leaving early without a body keeps applied_ as it was, so it still stands for what was last
    // handed to a world.
    if (now == applied_ || !Live()) return;
    PhysicsWorld& w = module_->world();
    // Each setting is sent only if it differs, so changing the drag does not also set the mass or
    // the motion type again.
    if (now.mass != applied_.mass) {
        if (now.mass > 0.0f && std::isfinite(now.mass)) {
            w.SetMass(body_, now.mass);
        } else {
            Log::Error("Rigidbody on '" + gameObject().name + "': mass " + std::to_string(now.mass) +
                       " is not a positive number; kept " + std::to_string(applied_.mass));
            // Puts the last accepted mass back into the public field as well as into now. Without
            // that, the same error would be logged at every step.
            mass = now.mass = applied_.mass;
        }
    }
    if (now.drag != applied_.drag || now.angularDrag != applied_.angularDrag)
        w.SetDamping(body_, std::max(0.0f, now.drag), std::max(0.0f, now.angularDrag));
    if (now.useGravity != applied_.useGravity) w.SetUseGravity(body_, now.useGravity);
    if (now.isKinematic != applied_.isKinematic) w.SetKinematic(body_, now.isKinematic);
    if (now.constraints != applied_.constraints)
        w.SetFreeze(body_, Bits(now.constraints, FreezePositionX, FreezePositionY, FreezePositionZ),
                    Bits(now.constraints, FreezeRotationX, FreezeRotationY, FreezeRotationZ));
    if (now.ccd != applied_.ccd) w.SetCollisionDetection(body_, now.ccd);
    // Stored last, because the comparisons above need the previous values.
    applied_ = now;
}

// The setters all follow this pattern: write the field, then push. Before the body exists the push
// does nothing, and Describe picks the field up later.
void Rigidbody::SetIsKinematic(bool kinematic) {
    isKinematic = kinematic;
    PushFields();
}

void Rigidbody::SetUseGravity(bool gravity) {
    useGravity = gravity;
    PushFields();
}

void Rigidbody::SetConstraints(int flags) {
    constraints = flags;
    PushFields();
}

void Rigidbody::SetMass(float kg) {
    // Refused before the field is written, so the old mass stays. A bad value written straight to
    // the field is instead caught by PushFields.
    if (!(kg > 0.0f) || !std::isfinite(kg)) {
        Log::Error("Rigidbody::SetMass on '" + gameObject().name + "': " + std::to_string(kg) +
                   " is not a positive number; kept " + std::to_string(mass));
        return;
    }
    mass = kg;
    PushFields();
}

void Rigidbody::SetDrag(float linear) {
    drag = std::max(0.0f, linear);
    PushFields();
}

void Rigidbody::SetAngularDrag(float angular) {
    angularDrag = std::max(0.0f, angular);
    PushFields();
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    collisionDetectionMode = mode;
    PushFields();
}

// --- forces ---

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (Live()) {
        module_->world().AddForce(body_, force, mode);
        return;
    }
    // Before the body exists (e.g. from an earlier component's Awake): as a velocity change.
    if (isKinematic) return;
    const float m = mass > 0.0f ? mass : 1.0f;
    // Force and Acceleration act over time, so they need the length of one step to become a
    // velocity; 0.02 s stands in when no step length is set. A force of 100 N on 2 kg for 0.02 s
    // adds 1 m/s, while an Impulse of 100 adds 50 m/s.
    const float dt = Time::fixedDeltaTime() > 0.0f ? Time::fixedDeltaTime() : 0.02f;
    switch (mode) {
    case ForceMode::Force:
        pendingVelocity_ += force / m * dt;
        break;
    case ForceMode::Acceleration:
        pendingVelocity_ += force * dt;
        break;
    case ForceMode::Impulse:
        pendingVelocity_ += force / m;
        break;
    case ForceMode::VelocityChange:
        pendingVelocity_ += force;
        break;
    }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    // The vector is turned from body axes into world axes with the rotation at the time of the
    // call; later turning of the body does not change it.
    AddForce(rotation() * force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (Live()) module_->world().AddTorque(body_, torque, mode);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(rotation() * torque, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& point, ForceMode mode) {
    if (Live())
        module_->world().AddForceAtPosition(body_, force, point, mode);
    else
        AddForce(force, mode);
}

// --- kinematic motion ---

void Rigidbody::MovePosition(const Vector3& p) {
    // Without a body there is nothing to sweep, so the object is placed directly.
    if (!Live()) {
        transform().SetPosition(p);
        return;
    }
    // The world takes a whole pose, so the half not given here must come from somewhere: the
    // current rotation for the first move, or the target already set by MoveRotation. Either order
    // of the two calls thus ends in the same combined pose.
    if (!pendingMove_) moveRotation_ = rotation();
    movePosition_ = p;
    pendingMove_ = true;
    module_->world().MoveKinematic(body_, movePosition_, moveRotation_);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!Live()) {
        transform().SetRotation(q);
        return;
    }
    // The mirror case of MovePosition: a position target that is already pending is kept, and only
    // a first move reads the current position.
    if (!pendingMove_) movePosition_ = position();
    moveRotation_ = q;
    pendingMove_ = true;
    module_->world().MoveKinematic(body_, movePosition_, moveRotation_);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    return Live() ? module_->world().GetPointVelocity(body_, worldPoint) : pendingVelocity_;
}

// --- sleeping ---

void Rigidbody::WakeUp() {
    if (Live()) module_->world().WakeUp(body_);
}

void Rigidbody::Sleep() {
    if (Live()) module_->world().Sleep(body_);
}

bool Rigidbody::IsSleeping() const {
    // An object without a body reports that it is awake.
    return Live() && module_->world().IsSleeping(body_);
}

} // namespace vorn
