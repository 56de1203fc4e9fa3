// Wheels: a ray-cast suspension of our own on a Bullet body. The spring, damper and motor are forces of
// the step; the tyre grip is a set of friction rows that Bullet's solver handles with the contacts and
// gravity. Bullet's own raycast vehicle applies its side friction once per wheel outside the solver,
// which is why it shakes at rest; rows inside the solver hold a braked car still on a slope.

#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vorn {
namespace detail {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kTwoPi = 6.28318530717959f;

/// Friction rows of the grounded wheels of one body, against the static world.
class WheelRows : public btTypedConstraint {
public:
    struct Row {
        btVector3 dir;  ///< world direction of the row
        btVector3 rel;  ///< contact point relative to the centre of mass, world
        btScalar limit; ///< largest impulse of the step, N s
    };
    std::vector<Row> rows;

    // The one-body constructor ties the other end to Bullet's fixed body, so getInfo2 fills in
    // only the first body's Jacobian.
    explicit WheelRows(btRigidBody& body) : btTypedConstraint(CONTACT_CONSTRAINT_TYPE, body) {}

    // The row count follows the list that UpdateWheels refills, so a body with no wheel on the
    // ground adds no rows to the solver.
    void getInfo1(btConstraintInfo1* info) override {
        info->m_numConstraintRows = int(rows.size());
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2* info) override {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            // rowskip is the distance in scalars between one row and the next in the solver's
            // arrays.
            const int s = int(i) * info->rowskip;
            // The speed of the contact along dir is v · dir + ω · (rel × dir), so this cross
            // product is the angular part. For rel (0, -0.5, 0) and dir +X it is (0, 0, 0.5):
            // turning at 1 rad/s about Z moves the contact at 0.5 m/s along X.
            const btVector3 angular = r.rel.cross(r.dir);
            for (int k = 0; k < 3; ++k) {
                info->m_J1linearAxis[s + k] = r.dir[k];
                info->m_J1angularAxis[s + k] = angular[k];
            }
            info->m_constraintError[s] = 0.0f; // target: no sliding after this step
            // The limits are symmetric because friction opposes sliding either way. The solver
            // uses only as much impulse as stopping needs, so a row cannot push the car backwards.
            info->m_lowerLimit[s] = -r.limit;
            info->m_upperLimit[s] = r.limit;
        }
    }
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }
};

// The cast relies on CreateWheel storing a WheelRows in this slot. The result is null on a body
// without wheels.
WheelRows* RowsOf(BodySlot& b) {
    return static_cast<WheelRows*>(b.wheelRows.get());
}

// World frame of the suspension mount. The rotation is normalised here because descriptions are
// stored as given; ValidWheel discards the normalised copy it gets.
btTransform WheelFrame(const BodySlot& b, const WheelDesc& d) {
    return b.Pose() * ToBt(d.center, glm::normalize(d.rotation));
}

bool ValidFriction(const char* call, const char* which, const WheelFriction& f) {
    const struct {
        const char* name;
        float value;
    } parts[] = {{"extremumSlip", f.extremumSlip},
                 {"extremumValue", f.extremumValue},
                 {"asymptoteSlip", f.asymptoteSlip},
                 {"asymptoteValue", f.asymptoteValue},
                 {"stiffness", f.stiffness}};
    for (const auto& p : parts) {
        // Tests the same conditions as CheckNonNegative, so reaching the call below means it will
        // log and return false.
        if (std::isfinite(p.value) && p.value >= 0.0f && p.value <= kPhysicsMaxValue) continue;
        // The field's name is only spelled out for the error: wheels are checked every step.
        return CheckNonNegative(call, (std::string(which) + "." + p.name).c_str(), p.value, kPhysicsMaxValue);
    }
    return true;
}

// The chain stops at the first failure, so only one bad field is reported. Radius and mass must be
// above zero because the update divides by the radius and by the inertia made from both;
// forceAppPointDistance may be negative.
bool ValidWheel(const char* call, const WheelDesc& d) {
    glm::quat q;
    return CheckVec(call, "center", d.center, kPhysicsMaxValue) &&
           CheckQuat(call, "rotation", d.rotation, q) &&
           CheckPositive(call, "radius", d.radius, kPhysicsMaxValue) &&
           CheckNonNegative(call, "suspensionDistance", d.suspensionDistance, kPhysicsMaxValue) &&
           CheckNonNegative(call, "spring", d.spring, kPhysicsMaxForce) &&
           CheckNonNegative(call, "damper", d.damper, kPhysicsMaxForce) &&
           CheckNonNegative(call, "targetPosition", d.targetPosition, 1.0f) &&
           CheckPositive(call, "mass", d.mass, kPhysicsMaxValue) &&
           CheckNonNegative(call, "dampingRate", d.dampingRate, kPhysicsMaxForce) &&
           CheckFinite(call, "forceAppPointDistance", d.forceAppPointDistance, kPhysicsMaxValue) &&
           ValidFriction(call, "forwardFriction", d.forwardFriction) &&
           ValidFriction(call, "sidewaysFriction", d.sidewaysFriction);
}

} // namespace

} // namespace detail

// Below extremumSlip this returns the full peak rather than a rising value, so a wheel that is not
// sliding can use all its grip to hold still. With extremum 1 at 0.4 and asymptote 0.5 at 0.8,
// slip 0 gives 1, slip 0.6 gives 0.75 and slip 2 gives 0.5, each times stiffness.
float WheelFriction::Grip(float slip) const {
    slip = std::fabs(slip);
    float value = extremumValue;
    if (slip >= asymptoteSlip)
        value = asymptoteValue;
    else if (slip > extremumSlip && asymptoteSlip > extremumSlip)
        value = extremumValue +
                (asymptoteValue - extremumValue) * (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
    return value * stiffness;
}

namespace detail {

// Adds forces and friction rows for the solver step that follows. `step` must be the length of
// that step, since the row limits are impulses, force × step.
void WorldImpl::UpdateWheels(float step) {
    // All rows are cleared before any wheel is handled, because the wheels of a body share one
    // list; clearing inside the main loop would drop the rows of wheels already done.
    for (auto& wh : wheels)
        if (wh.alive) RowsOf(bodies[wh.body])->rows.clear();
    for (auto& wh : wheels) {
        if (!wh.alive) continue;
        BodySlot& b = bodies[wh.body];
        const WheelDesc& d = wh.desc;
        if (!b.inWorld || b.motion() != Motion::Dynamic) {
            wh.grounded = false;
            continue;
        }
        btRigidBody& rb = *b.rigid;
        if (!rb.isActive()) continue; // asleep: the last contact stands

        const btTransform frame = WheelFrame(b, d);
        const btVector3 up = frame.getBasis().getColumn(1);
        // Steering turns the frame's +Z about its own up axis, so the suspension direction does
        // not change with the steer angle.
        const btVector3 forward =
            quatRotate(btQuaternion(up, wh.steerAngle * kDegToRad), frame.getBasis().getColumn(2));
        const btVector3 mount = frame.getOrigin();
        // The ray must reach the bottom of the tyre at full extension: 0.3 m of travel and a 0.5 m
        // radius make 0.8 m.
        const btScalar reach = d.suspensionDistance + d.radius;

        // The ray passes "Ignore Raycast" as gameplay rays do: a spent casing or a bullet is no ground,
        // and the wheel's push back on a body of a few grams flung it at thousands of m/s.
        LayerMask groundLayers = layers.CollisionMask(b.layer);
        groundLayers.value &= ~(1u << kIgnoreRaycastLayer);
        RayResult ray;
        if (!ClosestSolidRay(mount, mount - up * reach, groundLayers, int(wh.body), ray)) {
            wh.grounded = false;
            wh.extension = d.suspensionDistance;
            wh.hit = WheelGroundHit{};
            // A wheel in the air spins up under the motor and down under the brake.
            const float inertia = 0.5f * d.mass * d.radius * d.radius;
            wh.spinRate += wh.motorTorque / inertia * step;
            // Capped at 1 so that strong damping stops the wheel within a step instead of
            // reversing it.
            wh.spinRate -= wh.spinRate * std::min(1.0f, d.dampingRate / inertia * step);
            const float brake = wh.brakeTorque / inertia * step;
            // The brake moves the rate towards zero from either side and stops there.
            wh.spinRate =
                wh.spinRate > 0 ? std::max(0.0f, wh.spinRate - brake) : std::min(0.0f, wh.spinRate + brake);
            // Wrapped to one turn so the angle keeps its float precision on long drives.
            wh.spin = std::fmod(wh.spin + wh.spinRate * step, kTwoPi);
            continue;
        }
        const btScalar dist = ray.fraction * reach;
        const btVector3 point = mount - up * dist;
        const btVector3 normal = ray.normal;
        // Offsets are taken from the centre of mass in world axes, as Bullet's applyForce and
        // getVelocityInLocalPoint expect.
        const btVector3 rel = point - rb.getCenterOfMassPosition();
        const btVector3 tyreRel = rel + up * d.forceAppPointDistance; // where drive and grip act
        const auto groundIndex = std::uint32_t(ray.object->getUserIndex());
        BodySlot& ground = bodies[groundIndex];
        const bool groundMoves = ground.motion() != Motion::Static;
        const btVector3 groundRel = point - ground.rigid->getCenterOfMassPosition();
        const btVector3 groundVelocity =
            groundMoves ? ground.rigid->getVelocityInLocalPoint(groundRel) : btVector3(0, 0, 0);
        // Relative to the ground, so a car parked on a moving platform has no slip.
        const btVector3 velocity = rb.getVelocityInLocalPoint(rel) - groundVelocity;

        // Suspension: spring about the target point, damper on the compression speed; it only pushes.
        const btScalar extension = std::clamp(dist - d.radius, btScalar(0), btScalar(d.suspensionDistance));
        const btScalar rest = d.suspensionDistance * (1.0f - d.targetPosition);
        // With radius 0.5, travel 0.3, target 0.5 and spring 35000, rest is 0.15; a hit at 0.6
        // gives extension 0.1 and 35000 × 0.05 = 1750 N. If the mount rises at 0.1 m/s, a damper
        // of 4500 takes off 450 N. The floor at zero keeps a fast rebound from pulling the car
        // down.
        const btScalar load =
            std::max(btScalar(0), d.spring * (rest - extension) - d.damper * velocity.dot(up));
        rb.applyForce(up * load, rel);
        // A dynamic ground body gets the opposite force and is woken, since a sleeping one would
        // not respond to it. Static and kinematic ground is not pushed.
        if (ground.motion() == Motion::Dynamic) {
            ground.rigid->applyForce(-up * load, groundRel);
            ground.rigid->activate(true);
        }

        // The forward direction laid into the contact plane. When it points almost straight along
        // the normal nothing usable is left, and the unprojected forward avoids normalising a
        // near-zero vector.
        btVector3 rolling = forward - normal * forward.dot(normal);
        if (rolling.length2() < 1e-8f) rolling = forward;
        rolling.normalize();
        const btVector3 axle = normal.cross(rolling);

        // Slip of the tread before this step's rows act; sliding tyres grip less.
        const btScalar sideSlip = velocity.dot(axle);
        const btScalar rollSpeed = velocity.dot(rolling);
        // The wheel locks when the brake force exceeds the grip at zero slip: 1000 N m at radius
        // 0.5 asks for 2000 N, more than a grip of 1 under 1750 N can hold.
        const bool locked =
            wh.brakeTorque > 0.0f && wh.brakeTorque / d.radius > d.forwardFriction.Grip(0) * load;
        // A locked tread stands still while the body moves, so its slip is the negated rolling
        // speed; an unlocked wheel is treated as rolling without slip. Grip uses the magnitude, so
        // the sign only shows in the reported hit.
        const btScalar forwardSlip = locked ? -rollSpeed : 0.0f;
        const btScalar grip = d.forwardFriction.Grip(forwardSlip) * load;
        if (wh.motorTorque != 0.0f) {
            // Drive is a force because the rows aim at zero speed and cannot accelerate the car.
            // Torque beyond the tyre's grip is lost rather than turned into wheel spin.
            const btScalar drive = std::clamp(btScalar(wh.motorTorque / d.radius), -grip, grip);
            rb.applyForce(rolling * drive, tyreRel);
        }
        auto& rows = RowsOf(b)->rows;
        // The sideways row is added for every grounded wheel, the rolling row only while braking,
        // so an unbraked wheel rolls freely.
        rows.push_back({axle, tyreRel, d.sidewaysFriction.Grip(sideSlip) * load * step});
        if (wh.brakeTorque > 0.0f)
            rows.push_back({rolling, tyreRel, std::min(btScalar(wh.brakeTorque / d.radius), grip) * step});

        wh.grounded = true;
        wh.extension = extension;
        // On the ground the spin follows the rolling speed. Carried into the air, it is the rate
        // the free-spin branch starts from.
        wh.spinRate = locked ? 0.0f : rollSpeed / d.radius;
        wh.spin = std::fmod(wh.spin + wh.spinRate * step, kTwoPi);
        wh.hit.point = ToGlm(point);
        wh.hit.normal = ToGlm(normal);
        wh.hit.forwardDir = ToGlm(rolling);
        wh.hit.sidewaysDir = ToGlm(axle);
        wh.hit.force = load;
        wh.hit.forwardSlip = forwardSlip;
        wh.hit.sidewaysSlip = sideSlip;
        wh.hit.body = IdOf(groundIndex);
        wh.hit.userData = ground.user;
        const int shape = ShapeIndexOf(*this, ray.object, ray.part, ray.index);
        // No matching shape is reported as user data 0.
        wh.hit.shapeUserData = shape >= 0 ? ground.shapes[std::size_t(shape)].desc.userData : 0;
    }
}

// The slot is recycled, so the wheel must leave its body's list before the reset below wipes
// wh.body.
void WorldImpl::DestroyWheelNow(std::uint32_t index) {
    WheelSlot& wh = wheels[index];
    BodySlot& b = bodies[wh.body];
    b.wheels.erase(std::remove(b.wheels.begin(), b.wheels.end(), index), b.wheels.end());
    // The last wheel takes the shared constraint with it. The Bullet world holds a plain pointer
    // to it, so it has to be removed there before it is freed.
    if (b.wheels.empty() && b.wheelRows) {
        if (b.inWorld) world->removeConstraint(b.wheelRows.get());
        b.wheelRows.reset();
    }
    // The new generation makes old handles to this slot stale. It is kept across the reset, and a
    // counter that wraps round skips 0.
    std::uint32_t generation = wh.generation + 1;
    if (generation == 0) generation = 1;
    wh = WheelSlot{};
    wh.generation = generation;
    freeWheels.push_back(index);
}

} // namespace detail

namespace {

// Resolves a handle or logs why it can't. The index alone is not enough: a reused slot has a newer
// generation, so an old handle does not reach the new wheel.
detail::WheelSlot* WheelAt(detail::WorldImpl& w, WheelId id, const char* call) {
    if (id.IsValid() && id.index < w.wheels.size() && w.wheels[id.index].alive &&
        w.wheels[id.index].generation == id.generation)
        return &w.wheels[id.index];
    Log::Error(std::string("PhysicsWorld::") + call +
               (id.IsValid() ? ": wheel handle refers to a destroyed wheel" : ": wheel handle is empty"));
    return nullptr;
}

// UpdateWheels skips sleeping bodies, so a changed setting would have no effect until something
// else woke the body.
void Wake(detail::WorldImpl& w, detail::WheelSlot& wh) {
    w.bodies[wh.body].rigid->activate(true);
}

} // namespace

using detail::ToBt;
using detail::ToGlm;

WheelId PhysicsWorld::CreateWheel(BodyId body, const WheelDesc& desc) {
    auto& w = *impl_;
    detail::BodySlot* b = w.Body(body, "CreateWheel");
    if (!b || !detail::ValidWheel("CreateWheel", desc)) return {};
    if (b->motion() != detail::Motion::Dynamic) {
        Log::Error("PhysicsWorld::CreateWheel: wheels need a dynamic body; ignored");
        return {};
    }
    std::uint32_t index;
    // Freed slots are reused first, so the array grows only when there are none.
    if (!w.freeWheels.empty()) {
        index = w.freeWheels.back();
        w.freeWheels.pop_back();
    } else {
        index = std::uint32_t(w.wheels.size());
        w.wheels.emplace_back();
    }
    // Taken after emplace_back, because growing the vector can move the slots.
    detail::WheelSlot& wh = w.wheels[index];
    wh.alive = true;
    wh.body = body.index;
    wh.desc = desc;
    // Starts fully extended, which is where the wheel is drawn until the first update finds
    // ground.
    wh.extension = desc.suspensionDistance;
    b->wheels.push_back(index);
    // The first wheel creates the constraint that all wheels of the body share.
    if (!b->wheelRows) {
        b->wheelRows = std::make_unique<detail::WheelRows>(*b->rigid);
        if (b->inWorld) w.world->addConstraint(b->wheelRows.get(), false);
    }
    return WheelId{index, wh.generation};
}

void PhysicsWorld::DestroyWheel(WheelId id) {
    auto& w = *impl_;
    if (WheelAt(w, id, "DestroyWheel")) w.DestroyWheelNow(id.index);
}

// The silent counterpart of WheelAt, for callers that expect a handle may be dead.
bool PhysicsWorld::Exists(WheelId id) const {
    const auto& w = *impl_;
    return id.IsValid() && id.index < w.wheels.size() && w.wheels[id.index].alive &&
           w.wheels[id.index].generation == id.generation;
}

// Replaces only the description: torques, steer angle, spin and the last contact carry on.
void PhysicsWorld::SetWheelDesc(WheelId id, const WheelDesc& desc) {
    auto& w = *impl_;
    detail::WheelSlot* wh = WheelAt(w, id, "SetWheelDesc");
    if (!wh || !detail::ValidWheel("SetWheelDesc", desc)) return;
    wh->desc = desc;
    Wake(w, *wh);
}

WheelDesc PhysicsWorld::GetWheelDesc(WheelId id) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelDesc");
    return wh ? wh->desc : WheelDesc{};
}

void PhysicsWorld::SetWheelMotorTorque(WheelId id, float torque) {
    auto& w = *impl_;
    detail::WheelSlot* wh = WheelAt(w, id, "SetWheelMotorTorque");
    if (!wh || !detail::CheckFinite("SetWheelMotorTorque", "torque", torque, kPhysicsMaxForce)) return;
    // Wakes the body only on a change. Inputs are handed over again each step, and waking every
    // time would keep a parked car from ever falling asleep.
    if (wh->motorTorque != torque) Wake(w, *wh);
    wh->motorTorque = torque;
}

void PhysicsWorld::SetWheelBrakeTorque(WheelId id, float torque) {
    auto& w = *impl_;
    detail::WheelSlot* wh = WheelAt(w, id, "SetWheelBrakeTorque");
    if (!wh || !detail::CheckNonNegative("SetWheelBrakeTorque", "torque", torque, kPhysicsMaxForce)) return;
    if (wh->brakeTorque != torque) Wake(w, *wh);
    wh->brakeTorque = torque;
}

void PhysicsWorld::SetWheelSteerAngle(WheelId id, float degrees) {
    auto& w = *impl_;
    detail::WheelSlot* wh = WheelAt(w, id, "SetWheelSteerAngle");
    if (!wh || !detail::CheckFinite("SetWheelSteerAngle", "angle", degrees, 360.0f)) return;
    if (wh->steerAngle != degrees) Wake(w, *wh);
    wh->steerAngle = degrees;
}

float PhysicsWorld::GetWheelMotorTorque(WheelId id) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelMotorTorque");
    return wh ? wh->motorTorque : 0.0f;
}

float PhysicsWorld::GetWheelBrakeTorque(WheelId id) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelBrakeTorque");
    return wh ? wh->brakeTorque : 0.0f;
}

float PhysicsWorld::GetWheelSteerAngle(WheelId id) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelSteerAngle");
    return wh ? wh->steerAngle : 0.0f;
}

bool PhysicsWorld::IsWheelGrounded(WheelId id) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "IsWheelGrounded");
    return wh && wh->grounded;
}

// `hit` is written only on success. For a sleeping body it is the contact from the last step it
// was awake.
bool PhysicsWorld::GetWheelGroundHit(WheelId id, WheelGroundHit& hit) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelGroundHit");
    if (!wh || !wh->grounded) return false;
    hit = wh->hit;
    return true;
}

// For a dead handle both outputs keep the caller's values.
void PhysicsWorld::GetWheelWorldPose(WheelId id, glm::vec3& position, glm::quat& rotation) const {
    const auto& w = *impl_;
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelWorldPose");
    if (!wh) return;
    const btTransform frame = detail::WheelFrame(w.bodies[wh->body], wh->desc);
    position = ToGlm(frame.getOrigin() - frame.getBasis().getColumn(1) * wh->extension);
    // Read from right to left: spin about the axle first, then steer about up, then the mount's
    // rotation. The other order would tilt the spin axis as the wheel turns.
    const btQuaternion q = frame.getRotation() *
                           btQuaternion(btVector3(0, 1, 0), wh->steerAngle * detail::kDegToRad) *
                           btQuaternion(btVector3(1, 0, 0), wh->spin);
    rotation = ToGlm(q);
}

float PhysicsWorld::GetWheelRpm(WheelId id) const {
    const detail::WheelSlot* wh = WheelAt(*impl_, id, "GetWheelRpm");
    // Converts rad/s to turns per minute: 10 rad/s is about 95.5 rpm, negative when rolling
    // backwards.
    return wh ? wh->spinRate * 60.0f / detail::kTwoPi : 0.0f;
}

} // namespace vorn
