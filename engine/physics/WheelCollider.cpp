// WheelCollider: a component over one wheel of the world's vehicle model.

#include "engine/physics/WheelCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <cmath>
#include <cstring>

namespace vorn {

// Lists the settings and the per-step inputs. The wheel handle, the body it was made on and the
// settings hash stay out, as they only mean something to the running world.
VORN_COMPONENT(WheelCollider, VORN_FIELD(radius), VORN_FIELD(suspensionDistance), VORN_FIELD(mass),
               VORN_FIELD(wheelDampingRate), VORN_FIELD(forceAppPointDistance), VORN_FIELD(center),
               VORN_FIELD(suspensionSpring), VORN_FIELD(forwardFriction), VORN_FIELD(sidewaysFriction),
               VORN_FIELD(motorTorque), VORN_FIELD(brakeTorque), VORN_FIELD(steerAngle));

namespace {

// Takes magnitudes, because the world refuses a wheel whose curve has a negative entry. NaN passes
// through fabs unchanged and is still refused there.
WheelFriction ToWorld(const WheelFrictionCurve& c) {
    WheelFriction f;
    f.extremumSlip = std::fabs(c.extremumSlip);
    f.extremumValue = std::fabs(c.extremumValue);
    f.asymptoteSlip = std::fabs(c.asymptoteSlip);
    f.asymptoteValue = std::fabs(c.asymptoteValue);
    f.stiffness = std::fabs(c.stiffness);
    return f;
}

// Lets Sync notice a changed setting without keeping a copy of the last description. A field added
// to WheelDesc must be added to this list too, or changing it will not reach an existing wheel.
std::uint64_t Hash(const WheelDesc& d) {
    // FNV-1a over the fields (the struct has no padding-sensitive members we compare otherwise).
    const float values[] = {d.center.x,
                            d.center.y,
                            d.center.z,
                            d.rotation.x,
                            d.rotation.y,
                            d.rotation.z,
                            d.rotation.w,
                            d.radius,
                            d.suspensionDistance,
                            d.spring,
                            d.damper,
                            d.targetPosition,
                            d.mass,
                            d.dampingRate,
                            d.forceAppPointDistance,
                            d.forwardFriction.extremumSlip,
                            d.forwardFriction.extremumValue,
                            d.forwardFriction.asymptoteSlip,
                            d.forwardFriction.asymptoteValue,
                            d.forwardFriction.stiffness,
                            d.sidewaysFriction.extremumSlip,
                            d.sidewaysFriction.extremumValue,
                            d.sidewaysFriction.asymptoteSlip,
                            d.sidewaysFriction.asymptoteValue,
                            d.sidewaysFriction.stiffness};
    std::uint64_t h = 1469598103934665603ull;
    for (const float v : values) {
        std::uint32_t bits;
        // Hashes the bit pattern, so 0.0 and -0.0 count as different; that costs at most one
        // needless update.
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

} // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
    slip = std::fabs(slip);
    float value;
    if (slip <= extremumSlip)
        value = extremumSlip > 0.0f ? extremumValue * slip / extremumSlip : extremumValue;
    else if (slip < asymptoteSlip)
        value = extremumValue +
                (asymptoteValue - extremumValue) * (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
    else
        value = asymptoteValue;
    return value * stiffness;
}

// Covers a component destroyed while still registered; module_ is null for one that was never
// added.
WheelCollider::~WheelCollider() {
    if (module_) module_->Remove(*this);
}

// Without a current physics module the component stays unregistered, and its queries return their
// defaults.
void WheelCollider::OnEnable() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->Add(*this);
}

void WheelCollider::OnDisable() {
    if (module_) module_->Remove(*this);
}

void WheelCollider::OnDestroy() {
    if (module_) module_->Remove(*this);
}

// Derives the whole description afresh from the transforms and fields, then compares hashes, so
// moving the wheel object relative to its body is picked up like an edited field.
void WheelCollider::Sync(PhysicsModule& module) {
    PhysicsWorld& world = module.world();
    Rigidbody* rb = GetComponentInParent<Rigidbody>();
    const BodyId body = rb ? rb->bodyId() : BodyId{};
    if (!world.Exists(body)) {
        // DestroyWheel logs an error for a dead handle, so existence is tested first.
        if (world.Exists(wheel_)) world.DestroyWheel(wheel_);
        wheel_ = {};
        return;
    }
    const Transform& t = transform();
    const Transform& bt = rb->transform();
    // Expresses the wheel in the body's frame by undoing the body's position and rotation but not
    // its scale, so the offset stays in metres. For an unrotated body at (10, 1, 0), a wheel
    // centre at (11, 0.5, 2) becomes (1, -0.5, 2).
    const Quaternion inv = glm::inverse(bt.rotation());
    WheelDesc d;
    d.center = inv * (t.TransformPoint(center) - bt.position());
    d.rotation = glm::normalize(inv * t.rotation());
    d.radius = radius;
    d.suspensionDistance = suspensionDistance;
    d.spring = suspensionSpring.spring;
    d.damper = suspensionSpring.damper;
    d.targetPosition = suspensionSpring.targetPosition;
    d.mass = mass;
    d.dampingRate = wheelDampingRate;
    d.forceAppPointDistance = forceAppPointDistance;
    d.forwardFriction = ToWorld(forwardFriction);
    d.sidewaysFriction = ToWorld(sidewaysFriction);
    const std::uint64_t hash = Hash(d);
    // On the same body the wheel is updated in place, which keeps its spin and contact; a
    // different body needs a new wheel.
    if (world.Exists(wheel_) && madeOn_ == body) {
        if (hash != settingsHash_) world.SetWheelDesc(wheel_, d);
    } else {
        if (world.Exists(wheel_)) world.DestroyWheel(wheel_);
        wheel_ = world.CreateWheel(body, d);
        madeOn_ = body;
    }
    // Stored even if the world refused the update, so a bad setting on an existing wheel is
    // reported once per change rather than on each Sync.
    settingsHash_ = hash;
}

// The brake is passed as a magnitude because the world refuses negative values; the motor keeps
// its sign, which gives the driving direction.
void WheelCollider::PushInputs(PhysicsModule& module) {
    PhysicsWorld& world = module.world();
    if (!world.Exists(wheel_)) return;
    world.SetWheelMotorTorque(wheel_, motorTorque);
    world.SetWheelBrakeTorque(wheel_, std::fabs(brakeTorque));
    world.SetWheelSteerAngle(wheel_, steerAngle);
}

float WheelCollider::rpm() const {
    return module_ && module_->world().Exists(wheel_) ? module_->world().GetWheelRpm(wheel_) : 0.0f;
}

bool WheelCollider::isGrounded() const {
    return module_ && module_->world().Exists(wheel_) && module_->world().IsWheelGrounded(wheel_);
}

// Returns false and leaves `hit` untouched when there is no simulated wheel or it has no contact.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!module_ || !module_->world().Exists(wheel_)) return false;
    WheelGroundHit g;
    if (!module_->world().GetWheelGroundHit(wheel_, g)) return false;
    hit.point = g.point;
    hit.normal = g.normal;
    hit.forwardDir = g.forwardDir;
    hit.sidewaysDir = g.sidewaysDir;
    hit.force = g.force;
    hit.forwardSlip = g.forwardSlip;
    hit.sidewaysSlip = g.sidewaysSlip;
    // The world only knows the opaque user data of the ground shape; the module turns it back into
    // a collider.
    hit.collider = PhysicsModule::ColliderOf(g.shapeUserData);
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    if (module_ && module_->world().Exists(wheel_)) {
        module_->world().GetWheelWorldPose(wheel_, position, rotation);
        return;
    }
    // Not simulated: hanging at the suspension's rest point.
    const Transform& t = transform();
    // With the defaults, 0.3 × (1 - 0.5) puts the wheel 0.15 m below the mount. The rotation
    // includes steer but no spin, as nothing is turning the wheel.
    const float rest = suspensionDistance * (1.0f - suspensionSpring.targetPosition);
    position = t.TransformPoint(center) - t.up() * rest;
    rotation = t.rotation() * glm::angleAxis(glm::radians(steerAngle), Vector3(0, 1, 0));
}

} // namespace vorn
