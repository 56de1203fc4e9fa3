// World set-up and stepping.

#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/detail/WorldImpl.h"
#include "engine/platform/Log.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

namespace vorn {
namespace detail {
namespace {

/// Layer matrix and motion filter applied when the broadphase finds a new pair.
class LayerFilter : public btOverlapFilterCallback {
public:
    // Bullet asks this when two bounds start to overlap and keeps the pair while they do, so a
    // later change of layers needs the bodies taken out and put back (see SetCollisionMatrix).
    // Both directions must agree: group 2 against mask 5 gives 2 & 5 = 0 and refuses the pair
    // whatever the other side says.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        // Must come before the motion test, which would let the two parts of a dynamic body
        // through and have the body collide with itself.
        if (o0->getUserIndex() == o1->getUserIndex()) return false; // solid and trigger part of one body
        const int m0 = o0->getUserIndex3(), m1 = o1->getUserIndex3();
        if (m0 == int(Motion::Dynamic) || m1 == int(Motion::Dynamic)) return true;
        // Neither moves by itself: only a kinematic body meeting a trigger reports anything.
        const bool trigger =
            o0->getUserIndex2() == int(Part::Trigger) || o1->getUserIndex2() == int(Part::Trigger);
        return trigger && (m0 == int(Motion::Kinematic) || m1 == int(Motion::Kinematic));
    }
};

// Compound children carry their layer (+1, 0 = unknown) and their world's matrix, so children on
// layers that do not collide never make contacts even inside a body whose other shapes do.
bool ChildLayersCollide(const btCollisionShape* a, const btCollisionShape* b) {
    // A stored 0 becomes -1 here and counts as unknown, so that child collides with everything its
    // body collides with. The matrix is read from one side only, as both children belong to the
    // same world.
    const int la = a->getUserIndex() - 1, lb = b->getUserIndex() - 1;
    const auto* matrix = static_cast<const CollisionMatrix*>(a->getUserPointer());
    if (la < 0 || lb < 0 || !matrix) return true;
    return matrix->Collides(la, lb);
}

// How the world being stepped combines frictions (Bullet's callback is one per process; contacts
// are only made inside a step).
FrictionCombine g_frictionCombine = FrictionCombine::Minimum;

// For frictions 0.4 and 0.9 the results are Average 0.65, Multiply 0.36, Maximum 0.9 and Minimum
// 0.4. Minimum leaves the switch, so a value outside the enum also ends up there.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    const btScalar fa = a->getFriction(), fb = b->getFriction();
    switch (g_frictionCombine) {
    case FrictionCombine::Average:
        return btScalar(0.5) * (fa + fb);
    case FrictionCombine::Multiply:
        return fa * fb;
    case FrictionCombine::Maximum:
        return std::max(fa, fb);
    case FrictionCombine::Minimum:
        break;
    }
    return std::min(fa, fb);
}

btScalar MeanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return btScalar(0.5) * (a->getRestitution() + b->getRestitution());
}

} // namespace

// The four callbacks are globals of the process, so each new world sets them again to the same
// functions. Only what differs between worlds has to be switched per step, which is why Step
// writes g_frictionCombine. The order of creation follows use: the dispatcher needs the
// configuration, and the world needs all four parts.
WorldImpl::WorldImpl(const WorldSettings& s) : settings(s) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = std::max(16, settings.manifoldPoolSize);
    info.m_defaultMaxCollisionAlgorithmPoolSize = std::max(16, settings.algorithmPoolSize);
    config = std::make_unique<btDefaultCollisionConfiguration>(info);
    gCompoundChildShapePairCallback = &ChildLayersCollide;
    gCompoundCompoundChildShapePairCallback = &ChildLayersCollide;
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &MeanRestitution;
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    btGImpactCollisionAlgorithm::registerAlgorithm(dispatcher.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      config.get());
    filter = std::make_unique<LayerFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // Static bodies keep their bounds until they are moved (SetPose updates them).
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
    world->setGravity(ToBt(settings.gravity));
}

// Constraints refer to bodies, so they leave the world and are freed first. The Bullet world then
// goes while its broadphase, solver and dispatcher still exist, because its destructor uses them
// to clean up.
WorldImpl::~WorldImpl() {
    for (auto& j : joints)
        if (j.alive && j.inWorld) world->removeConstraint(j.constraint.get());
    for (std::uint32_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].alive) RemoveFromWorld(i);
    joints.clear();
    bodies.clear();
    world.reset();
}

void WorldImpl::Touch() {
    // One counter for every world, so that a revision seen in one world never comes back in another.
    static std::atomic<std::uint64_t> next{0};
    queryRevision = ++next;
}

// A body waiting for deferred destruction is still live in its slot but is already refused here,
// so callers see it as gone as soon as DestroyBody was called. Callers must handle the null
// result.
BodySlot* WorldImpl::Body(BodyId id, const char* call) {
    if (id.generation != 0 && Live(id.index, id.generation) && !bodies[id.index].pendingDestroy)
        return &bodies[id.index];
    Log::Error(std::string("PhysicsWorld::") + call +
               (id.IsValid() ? ": body handle refers to a destroyed body" : ": body handle is empty"));
    return nullptr;
}

const BodySlot* WorldImpl::Body(BodyId id, const char* call) const {
    return const_cast<WorldImpl*>(this)->Body(id, call);
}

void WorldImpl::PostStep() {
    // Trigger parts follow their bodies; bodies pushed past the world's limits are taken out.
    unhealthy.clear();
    auto& moving = world->getNonStaticRigidBodies();
    for (int i = 0; i < moving.size(); ++i) {
        btRigidBody* rb = moving[i];
        // A sleeping body did not move; only its trigger part (the body's user pointer) may need
        // putting to sleep too. (Bullet switches off a body it lost: that one is checked.)
        if (rb->getActivationState() == ISLAND_SLEEPING) {
            if (auto* trigger = static_cast<btCollisionObject*>(rb->getUserPointer());
                trigger && trigger->getBroadphaseHandle())
                trigger->forceActivationState(ISLAND_SLEEPING);
            continue;
        }
        const auto index = static_cast<std::uint32_t>(rb->getUserIndex());
        BodySlot& b = bodies[index];
        const btVector3& p = rb->getWorldTransform().getOrigin();
        const btVector3& v = rb->getLinearVelocity();
        // Written as a negated "within limits" so that NaN counts as bad: each comparison with NaN
        // is false, and the negation turns that into true. A test for "greater than" would let NaN
        // pass.
        const bool bad = !(std::fabs(p.x()) <= kPhysicsMaxValue && std::fabs(p.y()) <= kPhysicsMaxValue &&
                           std::fabs(p.z()) <= kPhysicsMaxValue && std::fabs(v.x()) <= kPhysicsMaxValue &&
                           std::fabs(v.y()) <= kPhysicsMaxValue && std::fabs(v.z()) <= kPhysicsMaxValue);
        if (bad) {
            unhealthy.push_back(index);
            continue;
        }
        if (b.trigger && b.trigger->getBroadphaseHandle()) {
            const bool active = rb->isActive();
            // The rigid body is simulated about its centre of mass, so comInv takes its transform
            // back to the body frame, in which the trigger part is placed.
            if (active) b.trigger->setWorldTransform(rb->getWorldTransform() * b.comInv);
            b.trigger->forceActivationState(active ? ACTIVE_TAG : ISLAND_SLEEPING);
        }
    }
    // Done in a second loop because Disable takes bodies out of the world, which would change the
    // array the first loop walks.
    for (const std::uint32_t index : unhealthy) {
        BodySlot& b = bodies[index];
        const btVector3& p = b.rigid->getWorldTransform().getOrigin();
        if (!b.leftLimits) { // once per body, however often it is switched on again out there
            b.leftLimits = true;
            std::string name = bodyNamer ? bodyNamer(b.user) : std::string();
            name = name.empty() ? "body " + std::to_string(index) : "the body of '" + name + "'";
            Log::Error("PhysicsWorld::Step: " + name + " left the world's limits (position " +
                       std::to_string(p.x()) + ", " + std::to_string(p.y()) + ", " + std::to_string(p.z()) +
                       "); it is disabled");
        }
        b.rigid->setLinearVelocity(btVector3(0, 0, 0));
        b.rigid->setAngularVelocity(btVector3(0, 0, 0));
        Disable(index);
    }
}

} // namespace detail

using detail::ToBt;
using detail::ToGlm;

PhysicsWorld::PhysicsWorld(const WorldSettings& settings)
    : impl_(std::make_unique<detail::WorldImpl>(settings)) {}

// Defined here because the header only declares WorldImpl, and unique_ptr needs the full type to
// delete it.
PhysicsWorld::~PhysicsWorld() = default;

// A reference to the live settings: SetGravity and SetQueriesHitTriggers write to them, so a
// caller that keeps it sees later changes.
const WorldSettings& PhysicsWorld::Settings() const {
    return impl_->settings;
}

void PhysicsWorld::SetBodyNamer(std::function<std::string(const UserData&)> namer) {
    impl_->bodyNamer = std::move(namer);
}

void PhysicsWorld::Step(float dt) {
    auto& w = *impl_;
    if (w.dispatching) {
        Log::Error("PhysicsWorld::Step: called from a contact callback; ignored");
        return;
    }
    if (!detail::CheckNonNegative("Step", "dt", dt, 10.0f) || dt == 0.0f) return;
    // ApplyDamping gets no step length, so w.dt is stored before the calls. With a fixed step the
    // loop runs only once, apart from later changes of dt.
    if (dt != w.dt) {
        w.dt = dt;
        for (auto& b : w.bodies)
            if (b.alive) w.ApplyDamping(b);
    }
    ++w.stepIndex;
    w.Touch();
    // The solver overwrites velocities during the step, so the speed before an impact has to be
    // noted now. The step number beside it tells a fresh value from one left by an earlier step,
    // as sleeping bodies are passed over.
    if (w.listener) {
        // Sleeping bodies do not move: only the awake ones note their velocity.
        auto& moving = w.world->getNonStaticRigidBodies();
        for (int i = 0; i < moving.size(); ++i) {
            if (!moving[i]->isActive()) continue;
            detail::BodySlot& b = w.bodies[static_cast<std::uint32_t>(moving[i]->getUserIndex())];
            b.preStepVelocity = moving[i]->getLinearVelocity();
            b.preStepStep = w.stepIndex;
        }
    }
    w.UpdateWheels(dt);
    // Set right before Bullet's step, since another world may have stepped last and left its own
    // rule in the global.
    detail::g_frictionCombine = w.settings.frictionCombine;
    // With zero substeps allowed, Bullet takes one step of the whole dt and carries no remainder
    // into the next call.
    w.world->stepSimulation(dt, 0, dt);
    w.PostStep();
    if (w.listener) {
        w.GatherPairs();
        w.DispatchEvents();
    }
    // Bodies destroyed inside a callback stay until all events are out, so the pair records being
    // dispatched keep referring to existing slots. The Live test passes over an id whose body is
    // already gone by its turn.
    if (!w.deferredDestroy.empty()) {
        for (const BodyId id : w.deferredDestroy)
            if (w.Live(id.index, id.generation)) w.DestroyNow(id.index);
        w.deferredDestroy.clear();
    }
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    auto& w = *impl_;
    if (!detail::CheckVec("SetGravity", "gravity", gravity, kPhysicsMaxValue)) return;
    w.settings.gravity = gravity;
    w.world->setGravity(ToBt(gravity));
    // Bullet's setGravity also writes the new value into bodies, so each body's own motion
    // settings are applied again afterwards, not before.
    for (auto& b : w.bodies)
        if (b.alive) w.ApplyMotion(b);
}

glm::vec3 PhysicsWorld::Gravity() const {
    return impl_->settings.gravity;
}

void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    impl_->settings.queriesHitTriggers = hit;
    impl_->Touch();
}
bool PhysicsWorld::QueriesHitTriggers() const {
    return impl_->settings.queriesHitTriggers;
}
int PhysicsWorld::BodyCount() const {
    return impl_->liveBodies;
}

void PhysicsWorld::SetContactListener(ContactListener* listener) {
    auto& w = *impl_;
    w.listener = listener;
    // Forgetting the pairs means a listener set later starts without a history. Replacing one
    // listener directly with another keeps the pairs, so contacts that go on are not new to it.
    if (!listener) {
        w.triggerPairs.previous.clear();
        w.collisionPairs.previous.clear();
    }
}

int PhysicsWorld::LastStepContactCount() const {
    return int(impl_->collisionPairs.previous.size());
}

// The handles are rebuilt from the slot and generation noted in the record, so they stay stale,
// rather than naming a newcomer, if the body was destroyed since. The points are not copied: they
// lie in the world's own array and must be read before the next step. A pair without points leaves
// the pointer at its default.
StepContact PhysicsWorld::LastStepContact(int index) const {
    const auto& w = *impl_;
    const auto& records = w.collisionPairs.previous;
    StepContact c;
    if (index < 0 || std::size_t(index) >= records.size()) return c;
    const detail::PairRecord& r = records[std::size_t(index)];
    c.a = w.Side(r.key.ia, r.key.ga, r.key.sa, false);
    c.b = w.Side(r.key.ib, r.key.gb, r.key.sb, false);
    c.pointCount = r.pointCount;
    if (r.pointCount > 0) c.points = w.collisionPairs.points.data() + r.firstPoint;
    return c;
}

void PhysicsWorld::SetKeepRestingContactPoints(bool keep) {
    impl_->keepRestingPoints = keep;
}

bool PhysicsWorld::KeepsRestingContactPoints() const {
    return impl_->keepRestingPoints;
}

const CollisionMatrix& PhysicsWorld::GetCollisionMatrix() const {
    return impl_->layers;
}

void PhysicsWorld::SetCollisionMatrix(const CollisionMatrix& layers) {
    auto& w = *impl_;
    w.layers = layers;
    // LayerFilter judges a pair only when it is first found, so existing pairs would keep the old
    // answer. Taking each body out and putting it back drops its pairs and has them judged by the
    // new matrix.
    for (std::uint32_t i = 0; i < w.bodies.size(); ++i) {
        if (!w.bodies[i].alive || !w.bodies[i].inWorld) continue;
        w.RemoveFromWorld(i);
        w.AddToWorld(i);
    }
}

} // namespace vorn
