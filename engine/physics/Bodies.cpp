// Bodies: creation, destruction, world membership, pose, velocity and mass properties.

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/platform/Log.h"

#include <cmath>

namespace vorn {
namespace detail {
namespace {

// Turns per-axis freeze flags into a multiplier: frozen (false, true, false) gives (1, 0, 1). The
// result serves both as Bullet's linear or angular factor and to zero velocity components directly
// in the setters below.
btVector3 Factor(const glm::bvec3& frozen) {
    return btVector3(frozen.x ? 0.0f : 1.0f, frozen.y ? 0.0f : 1.0f, frozen.z ? 0.0f : 1.0f);
}

// Bullet scales velocity by (1 - c)^dt per step; the world's law is v / (1 + d dt).
btScalar BulletDamping(float d, float dt) {
    // The exponent below divides by dt, so a zero step has to leave here. Zero damping means no
    // slowdown at all.
    if (d <= 0.0f || dt <= 0.0f) return 0.0f;
    // Solves (1 - c)^dt = 1 / (1 + d dt) for c. With d = 2 and dt = 0.5 the target factor is 0.5,
    // so c = 1 - 0.5^2 = 0.75, and Bullet's step then gives back 0.25^0.5 = 0.5.
    return 1.0f - std::pow(1.0f / (1.0f + d * dt), 1.0f / dt);
}

} // namespace

// The converted coefficients hold only for the current dt; a change of dt makes them wrong until
// this runs again. The slot keeps the world's own values, which the getters return.
void WorldImpl::ApplyDamping(BodySlot& b) {
    b.rigid->setDamping(BulletDamping(b.linearDamping, dt), BulletDamping(b.angularDamping, dt));
}

// Turns on Bullet's swept test only for a dynamic body with a solid convex shape and a mode other
// than Discrete. A compound shape is not convex to Bullet, so such a body takes the else branch.
// Reads hasSolid and the collision shape, so the shapes must be built first.
void WorldImpl::ApplyCcd(BodySlot& b) {
    btRigidBody& rb = *b.rigid;
    const btCollisionShape* shape = rb.getCollisionShape();
    if (b.motion() == Motion::Dynamic && b.ccd != CollisionDetectionMode::Discrete && b.hasSolid &&
        shape->isConvex()) {
        btVector3 lo, hi;
        // The identity transform gives the box in the shape's own space, so the result does not
        // depend on how the body is turned.
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        const btScalar inner = std::min(half.x(), std::min(half.y(), half.z()));
        // The sweep starts once a step moves the body further than its thinnest half extent. A
        // local box of 2 x 1 x 0.4 gives a threshold of 0.2 and a swept sphere of radius 0.18,
        // which stays inside that extent.
        rb.setCcdMotionThreshold(inner);
        rb.setCcdSweptSphereRadius(inner * 0.9f);
    } else {
        // A zero threshold switches the sweep off in Bullet. It is written explicitly because the
        // body may have had it on before a mode, motion or shape change.
        rb.setCcdMotionThreshold(0.0f);
        rb.setCcdSweptSphereRadius(0.0f);
    }
}

// Derives the Bullet state afresh from the slot: mass, flags, factors, gravity, sleep thresholds,
// damping and swept collision. Setters can therefore change a slot field and call this without
// knowing the previous state. It works on bodies in or out of the world, but does not touch
// collision filters, which are passed on insertion.
void WorldImpl::ApplyMotion(BodySlot& b) {
    btRigidBody& rb = *b.rigid;
    const Motion m = b.motion();
    // setMassProps sets the static flag for mass 0, so the flags come after it.
    if (m == Motion::Dynamic)
        rb.setMassProps(b.mass, b.inertia);
    else
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // Clears just the three flags decided here and keeps the others, so a body that was kinematic
    // does not stay so after becoming dynamic.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (m == Motion::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (m == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    // A body with triggers only, or no shapes, is still a rigid body that moves, but it must not
    // push anything.
    if (!b.hasSolid) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rb.setCollisionFlags(flags);
    rb.setUserIndex3(int(m));
    if (b.trigger) {
        b.trigger->setUserIndex3(int(m));
        // A trigger reports overlaps without response. On a dynamic body it is flagged kinematic
        // as well, because its transform is set from the body's pose and not by the solver.
        b.trigger->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                     (m == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                          : btCollisionObject::CF_KINEMATIC_OBJECT));
    }
    // Bullet keeps a world-space inverse inertia derived from the local one, so it must be
    // refreshed after setMassProps.
    rb.updateInertiaTensor();
    rb.setLinearFactor(Factor(b.freezePosition));
    rb.setAngularFactor(Factor(b.freezeRotation));
    const bool gravity = m == Motion::Dynamic && b.useGravity;
    // Without this flag Bullet gives the body the world's gravity when it is added, overwriting
    // the zero set below.
    rb.setFlags(gravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                        : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
    // setGravity turns the acceleration into a force using the body's current mass, so it has to
    // follow setMassProps.
    rb.setGravity(gravity ? ToBt(settings.gravity) : btVector3(0, 0, 0));
    rb.setSleepingThresholds(settings.sleepLinearThreshold, settings.sleepAngularThreshold);
    ApplyDamping(b);
    ApplyCcd(b);
}

// Inserts the solid body, its trigger and its wheel constraint; a second call does nothing. Bullet
// takes the collision group and mask at insertion, so a layer change only takes effect by removing
// and adding again, as Rebuild does.
void WorldImpl::AddToWorld(std::uint32_t index) {
    BodySlot& b = bodies[index];
    if (b.inWorld) return;
    Touch();
    // Group: the layers of the part's shapes; mask: everything those layers collide with.
    const int group = int(b.solidLayers);
    const int mask = int(MaskOf(layers, b.solidLayers));
    // A body without solid shapes is added with group and mask 0, which match nothing in Bullet's
    // filter test. It still has to be in the world to be simulated.
    world->addRigidBody(b.rigid.get(), b.hasSolid ? group : 0, b.hasSolid ? mask : 0);
    if (!b.useGravity || b.motion() != Motion::Dynamic) b.rigid->setGravity(btVector3(0, 0, 0));
    if (b.trigger) {
        world->addCollisionObject(b.trigger.get(), int(b.triggerLayers),
                                  int(MaskOf(layers, b.triggerLayers)));
        // Bullet's dispatcher by default skips a pair when neither object is active. Keeping the
        // trigger of a movable body active lets it detect bodies that are asleep, while a static
        // trigger relies on the other body being awake.
        b.trigger->forceActivationState(b.motion() == Motion::Static ? ISLAND_SLEEPING : ACTIVE_TAG);
    }
    // The false keeps collisions between the constraint's two bodies enabled.
    if (b.wheelRows) world->addConstraint(b.wheelRows.get(), false);
    b.inWorld = true;
}

// Takes the parts out in the reverse order of AddToWorld, so the constraint goes before the body
// it refers to. The Bullet objects stay owned by the slot and can be inserted again.
void WorldImpl::RemoveFromWorld(std::uint32_t index) {
    BodySlot& b = bodies[index];
    if (!b.inWorld) return;
    Touch();
    ++removals;
    if (b.wheelRows) world->removeConstraint(b.wheelRows.get());
    if (b.trigger) world->removeCollisionObject(b.trigger.get());
    world->removeRigidBody(b.rigid.get());
    b.inWorld = false;
}

// Joints are detached while the body is still in the world. The slot, shapes and settings survive,
// and SetEnabled(true) undoes the steps in the opposite order.
void WorldImpl::Disable(std::uint32_t index) {
    RemoveJointsOf(bodies[index]);
    RemoveFromWorld(index);
    bodies[index].enabled = false;
}

// Places the body by its origin, whereas Bullet's transform sits at the centre of mass. With a
// centre of mass offset of (0, -0.5, 0), an unrotated pose at (0, 2, 0) puts the Bullet body at
// (0, 1.5, 0). Velocities are left alone.
void WorldImpl::SetPoseInternal(BodySlot& b, const btTransform& pose) {
    Touch();
    const btTransform c = pose * b.com;
    b.rigid->setWorldTransform(c);
    // Moving the interpolation transform too makes this a teleport. If it stayed behind, Bullet
    // would read the jump of a kinematic body as motion and derive a velocity from it, which is
    // what MoveKinematic relies on.
    b.rigid->setInterpolationWorldTransform(c);
    if (b.trigger) {
        // The trigger object has no centre of mass shift, so it takes the body pose as it is.
        b.trigger->setWorldTransform(pose);
        b.trigger->setInterpolationWorldTransform(pose);
    }
    if (b.inWorld) {
        // Refreshes the broadphase boxes now, so the new place counts before the next step. A body
        // outside the world has no broadphase entry to update.
        world->updateSingleAabb(b.rigid.get());
        if (b.trigger) world->updateSingleAabb(b.trigger.get());
    }
}

// Needed for changes that reach the shapes, centre of mass or collision filters: kinematic state,
// centre of mass and layer. The body leaves the world, is rebuilt in CreateBody's order and
// returns only if it was there before.
void WorldImpl::Rebuild(std::uint32_t index) {
    BodySlot& b = bodies[index];
    const bool was = b.inWorld;
    // Pose and velocities are saved before BuildShapes can change the centre of mass. Setting the
    // same pose afterwards keeps the body origin in place while the Bullet transform shifts.
    const btTransform pose = b.Pose();
    const btVector3 v = b.rigid->getLinearVelocity(), av = b.rigid->getAngularVelocity();
    if (was) RemoveFromWorld(index);
    BuildShapes(index);
    // Must follow BuildShapes, since it reads hasSolid, the inertia and the trigger, and precede
    // nothing that would need the old flags.
    ApplyMotion(b);
    SetPoseInternal(b, pose);
    const bool dynamic = b.motion() == Motion::Dynamic;
    // A body that has just become kinematic must not keep the speed it had while dynamic.
    b.rigid->setLinearVelocity(dynamic ? v : btVector3(0, 0, 0));
    b.rigid->setAngularVelocity(dynamic ? av : btVector3(0, 0, 0));
    // Bullet joint frames are relative to the centre of mass, so they are recomputed before the
    // body returns to the world.
    for (const std::uint32_t j : b.joints)
        UpdateJointFrames(j);
    if (was) AddToWorld(index);
    if (dynamic) b.rigid->activate(true);
}

// Frees the Bullet objects at once and recycles the slot. Call it only outside event dispatch;
// DestroyBody queues the id otherwise.
void WorldImpl::DestroyNow(std::uint32_t index) {
    BodySlot& b = bodies[index];
    // Both loops run over copies, so they stay valid when the destroy calls edit the body's own
    // lists.
    const auto wheelList = b.wheels;
    for (const std::uint32_t wi : wheelList)
        DestroyWheelNow(wi);
    const auto jointList = b.joints;
    for (const std::uint32_t ji : jointList)
        DestroyJointNow(ji);
    // The Bullet world holds raw pointers, so everything must leave it before the resets below
    // free the objects.
    RemoveFromWorld(index);
    b.wheelRows.reset();
    b.trigger.reset();
    b.rigid.reset();
    // The new generation makes old ids for this slot stale. When the counter wraps from 4294967295
    // to 0 it moves on to 1.
    std::uint32_t generation = b.generation + 1;
    if (generation == 0) generation = 1;
    // The next body in this slot reuses the lists' storage: spawned bodies cost no heap allocations.
    auto shapes = std::move(b.shapes);
    auto owned = std::move(b.ownedShapes);
    auto meshes = std::move(b.meshRefs);
    shapes.clear();
    owned.clear();
    meshes.clear();
    // Resets every field to its default, so the generation and the three emptied lists have to be
    // put back afterwards. Anything else that should outlive the body must be saved in the same
    // way.
    b = BodySlot{};
    b.generation = generation;
    b.shapes = std::move(shapes);
    b.ownedShapes = std::move(owned);
    b.meshRefs = std::move(meshes);
    // CreateBody takes from the back of this list, so the slot freed last is reused first.
    freeBodies.push_back(index);
    --liveBodies;
}

} // namespace detail

using detail::BodySlot;
using detail::Motion;
using detail::ToBt;
using detail::ToGlm;

// Checks the whole description before taking a slot, so a rejected one changes nothing and returns
// an empty id. Afterwards the order matters: slot fields, Bullet body, shapes, motion, pose,
// velocity and finally the world.
BodyId PhysicsWorld::CreateBody(const BodyDesc& d) {
    auto& w = *impl_;
    const char* call = "CreateBody";
    glm::quat rotation;
    // CheckQuat writes the rotation to use into the local variable; the code below takes that one
    // and not d.rotation.
    if (!detail::CheckVec(call, "position", d.position, kPhysicsMaxValue) ||
        !detail::CheckQuat(call, "rotation", d.rotation, rotation) ||
        !detail::CheckNonNegative(call, "mass", d.mass, kPhysicsMaxValue) ||
        !detail::CheckLayer(call, d.layer) ||
        !detail::CheckVec(call, "linearVelocity", d.linearVelocity, kPhysicsMaxValue) ||
        !detail::CheckVec(call, "angularVelocity", d.angularVelocity, kPhysicsMaxValue) ||
        !detail::CheckNonNegative(call, "linearDamping", d.linearDamping, kPhysicsMaxValue) ||
        !detail::CheckNonNegative(call, "angularDamping", d.angularDamping, kPhysicsMaxValue) ||
        (d.centerOfMass && !detail::CheckVec(call, "centerOfMass", *d.centerOfMass, kPhysicsMaxValue)))
        return {};
    for (const auto& s : d.shapes)
        if (!w.ValidShape(s, call)) return {};

    std::uint32_t index;
    if (!w.freeBodies.empty()) {
        index = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        index = static_cast<std::uint32_t>(w.bodies.size());
        w.bodies.emplace_back();
    }
    BodySlot& b = w.bodies[index];
    b.alive = true;
    b.leftLimits = false;
    b.enabled = d.enabled;
    b.kinematic = d.kinematic;
    b.mass = (d.kinematic && d.mass <= 0.0f) ? 1.0f : d.mass; // a kinematic body keeps a mass for later
    b.layer = d.layer;
    b.user = d.userData;
    b.useGravity = d.useGravity;
    b.linearDamping = d.linearDamping;
    b.angularDamping = d.angularDamping;
    b.freezePosition = d.freezePosition;
    b.freezeRotation = d.freezeRotation;
    b.comOverride = d.centerOfMass;
    b.ccd = d.collisionDetection;
    b.shapes.reserve(d.shapes.size());
    for (const auto& s : d.shapes)
        b.shapes.push_back({s, true, true});
    // Starts as a massless body on the shared empty shape; BuildShapes and ApplyMotion supply the
    // real values. With no motion state, poses are read from and written to the body's transform
    // directly.
    b.rigid =
        std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &w.emptyShape));
    // Leads from a Bullet object back to its slot, and the second index tells the solid part from
    // the trigger.
    b.rigid->setUserIndex(int(index));
    b.rigid->setUserIndex2(int(detail::Part::Solid));
    w.BuildShapes(index);
    w.ApplyMotion(b);
    w.SetPoseInternal(b, ToBt(d.position, rotation));
    if (b.motion() == Motion::Dynamic) {
        b.rigid->setLinearVelocity(ToBt(d.linearVelocity));
        b.rigid->setAngularVelocity(ToBt(d.angularVelocity));
    }
    // A disabled body is fully built but stays out of the world until SetEnabled adds it.
    if (b.enabled) w.AddToWorld(index);
    ++w.liveBodies;
    return w.IdOf(index);
}

void PhysicsWorld::DestroyBody(BodyId id) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "DestroyBody");
    if (!b) return;
    // Freeing objects during dispatch would pull them away from the code still walking over them.
    // The body is marked and queued by id, and Exists reports it gone from this moment.
    if (w.dispatching) {
        b->pendingDestroy = true;
        ++w.removals;
        w.deferredDestroy.push_back(id);
        return;
    }
    w.DestroyNow(id.index);
}

// The generation must match as well as the index, so an id whose slot has been reused gives false.
// A body waiting for deferred destruction counts as gone.
bool PhysicsWorld::Exists(BodyId id) const {
    return id.IsValid() && impl_->Live(id.index, id.generation) && !impl_->bodies[id.index].pendingDestroy;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetEnabled");
    if (!b || b->enabled == enabled) return;
    if (enabled) {
        b->enabled = true;
        // Joints are restored only once the body is back in the world.
        w.AddToWorld(id.index);
        w.RestoreJointsOf(*b);
        b->rigid->activate(true);
    } else {
        w.Disable(id.index);
    }
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "IsEnabled");
    return b && b->enabled;
}

// Returns the body origin, not the centre of mass that Bullet stores. An id that does not resolve
// gives zero.
glm::vec3 PhysicsWorld::GetPosition(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetPosition");
    return b ? ToGlm(b->Pose().getOrigin()) : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::GetRotation(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetRotation");
    return b ? ToGlm(b->Pose().getRotation()) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void PhysicsWorld::GetPose(BodyId id, glm::vec3& position, glm::quat& rotation) const {
    const BodySlot* b = impl_->Body(id, "GetPose");
    // The outputs are written even on failure, so callers never read uninitialised values.
    if (!b) {
        position = glm::vec3(0.0f);
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const btTransform pose = b->Pose();
    position = ToGlm(pose.getOrigin());
    rotation = ToGlm(pose.getRotation());
}

// Lets a caller skip copying poses that have not changed. On false the outputs are untouched, so
// the caller's previous pose stays.
bool PhysicsWorld::GetPoseIfAwake(BodyId id, glm::vec3& position, glm::quat& rotation) const {
    const BodySlot* b = impl_->Body(id, "GetPoseIfAwake");
    if (!b || b->rigid->getActivationState() == ISLAND_SLEEPING) return false;
    const btTransform pose = b->Pose();
    position = ToGlm(pose.getOrigin());
    rotation = ToGlm(pose.getRotation());
    return true;
}

// Teleports the body and keeps its velocity. Any movable body is woken, since a sleeping one would
// otherwise hang at the new place.
void PhysicsWorld::SetPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetPose");
    glm::quat q;
    if (!b || !detail::CheckVec("SetPose", "position", position, kPhysicsMaxValue) ||
        !detail::CheckQuat("SetPose", "rotation", rotation, q))
        return;
    w.SetPoseInternal(*b, ToBt(position, q));
    if (b->motion() != Motion::Static) b->rigid->activate(true);
}

void PhysicsWorld::SetPosition(BodyId id, const glm::vec3& position) {
    const BodySlot* b = impl_->Body(id, "SetPosition");
    // Checked here first so that a bad value is reported under this call's name; SetPose then
    // checks it again.
    if (b && detail::CheckVec("SetPosition", "position", position, kPhysicsMaxValue))
        SetPose(id, position, ToGlm(b->Pose().getRotation()));
}

void PhysicsWorld::SetRotation(BodyId id, const glm::quat& rotation) {
    const BodySlot* b = impl_->Body(id, "SetRotation");
    glm::quat q;
    if (b && detail::CheckQuat("SetRotation", "rotation", rotation, q))
        SetPose(id, ToGlm(b->Pose().getOrigin()), q);
}

glm::vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetLinearVelocity");
    return b ? ToGlm(b->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetAngularVelocity");
    return b ? ToGlm(b->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

// Static and kinematic bodies ignore the call. With Y frozen, a velocity of (3, 4, 0) becomes (3,
// 0, 0).
void PhysicsWorld::SetLinearVelocity(BodyId id, const glm::vec3& v) {
    BodySlot* b = impl_->Body(id, "SetLinearVelocity");
    if (!b || !detail::CheckVec("SetLinearVelocity", "velocity", v, kPhysicsMaxValue)) return;
    if (b->motion() != Motion::Dynamic) return;
    b->rigid->setLinearVelocity(ToBt(v) * detail::Factor(b->freezePosition)); // frozen axes stay still
    b->rigid->activate(true);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const glm::vec3& v) {
    BodySlot* b = impl_->Body(id, "SetAngularVelocity");
    if (!b || !detail::CheckVec("SetAngularVelocity", "angular velocity", v, kPhysicsMaxValue)) return;
    if (b->motion() != Motion::Dynamic) return;
    b->rigid->setAngularVelocity(ToBt(v) * detail::Factor(b->freezeRotation));
    b->rigid->activate(true);
}

glm::vec3 PhysicsWorld::GetPointVelocity(BodyId id, const glm::vec3& point) const {
    const BodySlot* b = impl_->Body(id, "GetPointVelocity");
    if (!b || !detail::CheckVec("GetPointVelocity", "point", point, kPhysicsMaxValue)) return glm::vec3(0.0f);
    // The offset runs from the centre of mass in world axes, because Bullet returns v + w x rel.
    // For a body spinning at (0, 2, 0), a point at offset (1, 0, 0) adds (0, 0, -2).
    const btVector3 rel = ToBt(point) - b->rigid->getCenterOfMassPosition();
    return ToGlm(b->rigid->getVelocityInLocalPoint(rel));
}

// For a kinematic body this is the mass kept in the slot, although Bullet itself is given 0.
float PhysicsWorld::GetMass(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetMass");
    return b ? b->mass : 0.0f;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetMass");
    if (!b || !detail::CheckPositive("SetMass", "mass", mass, kPhysicsMaxValue)) return;
    if (b->motion() == Motion::Static) {
        Log::Error("PhysicsWorld::SetMass: body is static (created with mass 0); ignored");
        return;
    }
    // For an unchanged shape the inertia grows in proportion to mass: going from 2 to 6 triples
    // it. This must run before b->mass is overwritten, and the static check above keeps a zero
    // mass out of the division.
    b->inertia *= mass / b->mass;
    b->mass = mass;
    w.ApplyMotion(*b);
}

void PhysicsWorld::SetDamping(BodyId id, float linear, float angular) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetDamping");
    if (!b || !detail::CheckNonNegative("SetDamping", "linear damping", linear, kPhysicsMaxValue) ||
        !detail::CheckNonNegative("SetDamping", "angular damping", angular, kPhysicsMaxValue))
        return;
    b->linearDamping = linear;
    b->angularDamping = angular;
    w.ApplyDamping(*b);
}

float PhysicsWorld::GetLinearDamping(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetLinearDamping");
    return b ? b->linearDamping : 0.0f;
}

float PhysicsWorld::GetAngularDamping(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetAngularDamping");
    return b ? b->angularDamping : 0.0f;
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetUseGravity");
    if (!b) return;
    b->useGravity = useGravity;
    w.ApplyMotion(*b);
    // A sleeping body would not start to fall until something else woke it.
    b->rigid->activate(true);
}

bool PhysicsWorld::GetUseGravity(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetUseGravity");
    return b && b->useGravity;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetKinematic");
    // An unchanged value returns before the static check, so asking a static body to be
    // non-kinematic is not reported as an error.
    if (!b || b->kinematic == kinematic) return;
    if (b->motion() == Motion::Static) {
        Log::Error("PhysicsWorld::SetKinematic: body is static (created with mass 0); ignored");
        return;
    }
    b->kinematic = kinematic;
    // A full rebuild is used because the body has to be re-added under its new motion type;
    // turning kinematic also clears its velocity.
    w.Rebuild(id.index);
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "IsKinematic");
    return b && b->kinematic;
}

void PhysicsWorld::SetFreeze(BodyId id, const glm::bvec3& position, const glm::bvec3& rotation) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetFreeze");
    if (!b) return;
    b->freezePosition = position;
    b->freezeRotation = rotation;
    w.ApplyMotion(*b);
    // Factors only filter forces and impulses: drop what already moves along frozen axes.
    b->rigid->setLinearVelocity(b->rigid->getLinearVelocity() * detail::Factor(position));
    b->rigid->setAngularVelocity(b->rigid->getAngularVelocity() * detail::Factor(rotation));
}

// The point is relative to the body origin. The origin stays where it is, while Rebuild moves the
// Bullet transform and refreshes the joint frames.
void PhysicsWorld::SetCenterOfMass(BodyId id, const glm::vec3& local) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetCenterOfMass");
    if (!b || !detail::CheckVec("SetCenterOfMass", "centre of mass", local, kPhysicsMaxValue)) return;
    b->comOverride = local;
    w.Rebuild(id.index);
}

void PhysicsWorld::ResetCenterOfMass(BodyId id) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "ResetCenterOfMass");
    if (!b) return;
    // An empty override leaves the choice to BuildShapes again.
    b->comOverride.reset();
    w.Rebuild(id.index);
}

glm::vec3 PhysicsWorld::GetCenterOfMass(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetCenterOfMass");
    return b ? ToGlm(b->com.getOrigin()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::GetWorldCenterOfMass(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetWorldCenterOfMass");
    return b ? ToGlm(b->rigid->getCenterOfMassPosition()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetCollisionDetection(BodyId id, CollisionDetectionMode mode) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetCollisionDetection");
    if (!b) return;
    // The mode is stored even when ApplyCcd finds the body unsuitable, so it takes effect if a
    // later rebuild makes the body dynamic or its shape convex.
    b->ccd = mode;
    w.ApplyCcd(*b);
}

CollisionDetectionMode PhysicsWorld::GetCollisionDetection(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetCollisionDetection");
    return b ? b->ccd : CollisionDetectionMode::Discrete;
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetLayer");
    if (!b || !detail::CheckLayer("SetLayer", layer) || b->layer == layer) return;
    b->layer = layer;
    w.Rebuild(id.index); // shapes without a layer of their own follow the body
}

// Restitution is limited to 0..1, as a higher value would add energy with each bounce. The values
// go to the slot as well as to the current solid body.
void PhysicsWorld::SetMaterial(BodyId id, float friction, float restitution) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "SetMaterial");
    if (!b || !detail::CheckNonNegative("SetMaterial", "friction", friction, kPhysicsMaxValue) ||
        !detail::CheckNonNegative("SetMaterial", "restitution", restitution, 1.0f))
        return;
    b->friction = friction;
    b->restitution = restitution;
    b->rigid->setFriction(friction);
    b->rigid->setRestitution(restitution);
}

// Covers solid against solid and each trigger against the other body's solid; pairs of two
// triggers are not changed. The solid pair is set on both sides because each Bullet object keeps
// its own ignore list.
void PhysicsWorld::SetIgnoreCollision(BodyId a, BodyId bId, bool ignore) {
    auto& w = *impl_;
    BodySlot* ba = w.Body(a, "SetIgnoreCollision");
    BodySlot* bb = w.Body(bId, "SetIgnoreCollision");
    if (!ba || !bb || ba == bb) return;
    ba->rigid->setIgnoreCollisionCheck(bb->rigid.get(), ignore);
    bb->rigid->setIgnoreCollisionCheck(ba->rigid.get(), ignore);
    if (ba->trigger) ba->trigger->setIgnoreCollisionCheck(bb->rigid.get(), ignore);
    if (bb->trigger) bb->trigger->setIgnoreCollisionCheck(ba->rigid.get(), ignore);
    if (ignore && ba->inWorld) // pairs already found keep their contacts until the broadphase is told
        w.world->getBroadphase()->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(
            ba->rigid->getBroadphaseHandle(), w.dispatcher.get());
    ba->rigid->activate(true);
    bb->rigid->activate(true);
}

int PhysicsWorld::GetLayer(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetLayer");
    return b ? b->layer : 0;
}

void PhysicsWorld::SetUserData(BodyId id, const UserData& data) {
    BodySlot* b = impl_->Body(id, "SetUserData");
    if (b) b->user = data;
}

UserData PhysicsWorld::GetUserData(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "GetUserData");
    return b ? b->user : UserData{};
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodySlot* b = impl_->Body(id, "IsSleeping");
    return b && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Sleep(BodyId id) {
    BodySlot* b = impl_->Body(id, "Sleep");
    if (!b || b->motion() == Motion::Static) return;
    // Velocities are cleared first, so the body does not resume its old motion when it is woken.
    b->rigid->setLinearVelocity(btVector3(0, 0, 0));
    b->rigid->setAngularVelocity(btVector3(0, 0, 0));
    b->rigid->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::WakeUp(BodyId id) {
    BodySlot* b = impl_->Body(id, "WakeUp");
    if (b && b->motion() != Motion::Static) b->rigid->activate(true);
}

// ---- forces ---------------------------------------------------------------------------------------

namespace {

// I × v for the body's world inertia tensor.
btVector3 WorldInertiaTimes(const BodySlot& b, const btVector3& v) {
    const btMatrix3x3& r = b.rigid->getWorldTransform().getBasis();
    // Turns v into the body's axes, scales it by the diagonal inertia and turns it back. With
    // inertia (1, 2, 3) and a yaw of 90 degrees, v = (2, 0, 0) lies along local Z and gives (6, 0,
    // 0).
    return r * (b.inertia * (r.transpose() * v));
}

} // namespace

// Force and Acceleration add up until the next step, while Impulse and VelocityChange alter the
// velocity at once. Bodies that are not dynamic ignore the call.
void PhysicsWorld::AddForce(BodyId id, const glm::vec3& force, ForceMode mode) {
    BodySlot* b = impl_->Body(id, "AddForce");
    if (!b || !detail::CheckVec("AddForce", "force", force, kPhysicsMaxForce)) return;
    if (b->motion() != Motion::Dynamic) return;
    btRigidBody& rb = *b->rigid;
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force:
        rb.applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Bullet divides by mass, so multiplying first makes the result independent of it: 3 on a
        // body of mass 4 becomes a force of 12 and again an acceleration of 3.
        rb.applyCentralForce(f * b->mass);
        break;
    case ForceMode::Impulse:
        rb.applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        rb.applyCentralImpulse(f * b->mass);
        break;
    }
    rb.activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, const glm::vec3& torque, ForceMode mode) {
    BodySlot* b = impl_->Body(id, "AddTorque");
    if (!b || !detail::CheckVec("AddTorque", "torque", torque, kPhysicsMaxForce)) return;
    if (b->motion() != Motion::Dynamic) return;
    btRigidBody& rb = *b->rigid;
    const btVector3 t = ToBt(torque);
    switch (mode) {
    case ForceMode::Force:
        rb.applyTorque(t);
        break;
    case ForceMode::Acceleration:
        // The angular counterpart of scaling by mass. Inertia depends on direction, so the full
        // world tensor is needed and not a single factor.
        rb.applyTorque(WorldInertiaTimes(*b, t));
        break;
    case ForceMode::Impulse:
        rb.applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        rb.applyTorqueImpulse(WorldInertiaTimes(*b, t));
        break;
    }
    rb.activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const glm::vec3& force, const glm::vec3& point,
                                      ForceMode mode) {
    BodySlot* b = impl_->Body(id, "AddForceAtPosition");
    if (!b || !detail::CheckVec("AddForceAtPosition", "force", force, kPhysicsMaxForce) ||
        !detail::CheckVec("AddForceAtPosition", "point", point, kPhysicsMaxValue))
        return;
    if (b->motion() != Motion::Dynamic) return;
    btRigidBody& rb = *b->rigid;
    const btVector3 f = ToBt(force);
    // Bullet expects the lever arm from the centre of mass in world axes, not the world point
    // itself.
    const btVector3 rel = ToBt(point) - rb.getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force:
        rb.applyForce(f, rel);
        break;
    case ForceMode::Acceleration:
        // Scaling by mass makes only the linear part independent of mass; the turning part still
        // depends on the body's inertia.
        rb.applyForce(f * b->mass, rel);
        break;
    case ForceMode::Impulse:
        rb.applyImpulse(f, rel);
        break;
    case ForceMode::VelocityChange:
        rb.applyImpulse(f * b->mass, rel);
        break;
    }
    rb.activate(true);
}

// Moves a kinematic body so that it pushes what it touches with a matching velocity. Other bodies
// are simply teleported, and of those a dynamic one is woken.
void PhysicsWorld::MoveKinematic(BodyId id, const glm::vec3& position, const glm::quat& rotation) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "MoveKinematic");
    glm::quat q;
    if (!b || !detail::CheckVec("MoveKinematic", "position", position, kPhysicsMaxValue) ||
        !detail::CheckQuat("MoveKinematic", "rotation", rotation, q))
        return;
    const btTransform pose = ToBt(position, q);
    if (b->motion() != Motion::Kinematic) {
        w.SetPoseInternal(*b, pose);
        if (b->motion() == Motion::Dynamic) b->rigid->activate(true);
        return;
    }
    // Bullet derives the step's velocity from the last pose to this one (saveKinematicState).
    w.Touch();
    // The interpolation transform is deliberately left at the last pose, unlike in
    // SetPoseInternal. The gap becomes the velocity: 0.1 m in a step of 0.02 s gives 5 m/s.
    b->rigid->setWorldTransform(pose * b->com);
    // Bullet skips sleeping bodies when it derives kinematic velocities, so the body has to be
    // awake for the step.
    b->rigid->activate(true);
    if (b->trigger) b->trigger->setWorldTransform(pose);
}

} // namespace vorn
