// PhysicsModule: component bookkeeping, scene <-> world synchronisation and the fixed step.

#include "engine/physics/PhysicsModule.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/detail/Events.h"
#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace vorn {
namespace {

PhysicsModule* g_current = nullptr;

template <class T> void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

bool Near(const Vector3& a, const Vector3& b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(1e-5f)));
}

/// A child's offset in its body, worked out from two world positions as far as `reach` metres from
/// the origin, carries their rounding (a few parts in ten million of `reach`): a still child of a
/// body a few hundred metres out would otherwise count as moved, and be rebuilt, every step.
bool NearOffset(const Vector3& a, const Vector3& b, float reach) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vector3(1e-5f + 1e-6f * reach)));
}

float Reach(const Vector3& p) {
    return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
}

bool Near(const Quaternion& a, const Quaternion& b) {
    return std::fabs(glm::dot(a, b)) > 1.0f - 2e-7f; // within about 0.07 degrees
}

Vector3 AbsScale(const Transform& t) {
    return glm::abs(t.lossyScale());
}

} // namespace

PhysicsModule::PhysicsModule() : PhysicsModule(Engine::Current(), WorldSettings{}) {}

PhysicsModule::PhysicsModule(Engine& engine) : PhysicsModule(&engine, WorldSettings{}) {}

PhysicsModule::PhysicsModule(Engine& engine, const WorldSettings& settings)
    : PhysicsModule(&engine, settings) {}

PhysicsModule::PhysicsModule(Engine* engine, const WorldSettings& settings) : engine_(engine) {
    // content/physics.json holds the designer's simulation settings and the collision matrix.
    std::string project;
    std::string path;
    if (engine && engine->settings().loadProjectSettings) {
        path = (ContentRoot() / "physics.json").string();
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            project = text.str();
        }
    }
    WorldSettings chosen = settings;
    if (!project.empty()) LoadSimulationSettings(project, path, chosen);
    world_ = std::make_unique<PhysicsWorld>(chosen);
    events_ = std::make_unique<Events>(*this);
    previous_ = g_current;
    g_current = this;
    world_->SetContactListener(events_.get());
    // A body's user data holds its Rigidbody's identity: errors name the object by its path.
    world_->SetBodyNamer([](const UserData& user) {
        const ObjectId id{std::uint32_t(user.a >> 32), std::uint32_t(user.a & 0xFFFFFFFFu)};
        const auto* rb = dynamic_cast<const Rigidbody*>(ObjectRegistry::Resolve(id));
        return rb ? rb->gameObject().path() : std::string();
    });
    if (!engine) return; // a bare world (tools): nothing to adopt or load
    if (!project.empty()) LoadCollisionMatrix(project, path);
    AdoptExisting(*engine);
}

PhysicsModule::~PhysicsModule() {
    world_->SetContactListener(nullptr);
    for (Rigidbody* b : bodies_) {
        b->module_ = nullptr;
        b->body_ = {};
    }
    for (Collider* c : colliders_) {
        c->module_ = nullptr;
        c->owner_ = nullptr;
        c->body_ = {};
        c->shape_ = -1;
    }
    for (Joint* j : joints_) {
        j->module_ = nullptr;
        j->joint_ = {};
    }
    for (WheelCollider* w : wheels_) {
        w->module_ = nullptr;
        w->wheel_ = {};
    }
    if (g_current == this) g_current = previous_;
}

PhysicsModule* PhysicsModule::Current() {
    return g_current;
}

bool PhysicsModule::LoadCollisionMatrix(std::string_view text, std::string_view source) {
    CollisionMatrix matrix = world_->GetCollisionMatrix();
    if (!matrix.LoadText(text, source)) return false;
    world_->SetCollisionMatrix(matrix);
    return true;
}

void PhysicsModule::SetLayerCollision(int a, int b, bool collide) {
    CollisionMatrix matrix = world_->GetCollisionMatrix();
    matrix.SetCollides(a, b, collide);
    world_->SetCollisionMatrix(matrix);
}

void PhysicsModule::AdoptExisting(Engine& engine) {
    std::vector<Rigidbody*> rbs;
    std::vector<Collider*> cols;
    std::vector<Joint*> js;
    std::vector<WheelCollider*> ws;
    engine.world().ForEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        o.GetComponents(rbs);
        o.GetComponents(cols);
        o.GetComponents(js);
        o.GetComponents(ws);
    });
    for (Rigidbody* b : rbs)
        Add(*b);
    for (Collider* c : cols)
        if (c->enabled()) Add(*c);
    for (Joint* j : js)
        Add(*j);
    for (WheelCollider* w : ws)
        Add(*w);
}

// --- user data ---

std::uint64_t PhysicsModule::UserDataOf(const Collider& collider) {
    const ObjectId id = collider.id();
    return (std::uint64_t(id.index) << 32) | id.generation;
}

Collider* PhysicsModule::ColliderOf(std::uint64_t data) {
    const ObjectId id{std::uint32_t(data >> 32), std::uint32_t(data & 0xFFFFFFFFu)};
    return static_cast<Collider*>(ObjectRegistry::Resolve(id));
}

// --- rigid bodies ---

void PhysicsModule::Add(Rigidbody& rb) {
    if (rb.module_ == this && world_->Exists(rb.body_)) return;
    if (rb.module_ != this) bodies_.push_back(&rb);
    orderDirty_ = true;
    rb.module_ = this;
    Transform& t = rb.transform();
    BodyDesc d = rb.Describe();
    d.position = t.position();
    d.rotation = t.rotation();
    d.layer = rb.gameObject().layer();
    d.userData = {std::uint64_t(rb.id().index) << 32 | rb.id().generation, 0};
    rb.body_ = world_->CreateBody(d);
    rb.applied_ = {d.mass,         rb.drag,        rb.angularDrag,           rb.useGravity,
                   rb.isKinematic, rb.constraints, rb.collisionDetectionMode};
    rb.mass = d.mass;
    rb.syncedPose_ = t.poseVersion();
    if (!rb.body_.IsValid()) {
        Log::Error("Rigidbody on '" + rb.gameObject().name + "': the physics world refused the body");
        return;
    }
    // Colliders of the subtree that belong to this body move into it.
    std::vector<Collider*>& colliders = colliderScratch_;
    colliders.clear();
    rb.gameObject().GetComponentsInChildren(colliders);
    for (Collider* c : colliders)
        if (c->module_ == this && OwnerOf(*c) == &rb) Reattach(*c);
    colliders.clear();
}

void PhysicsModule::Remove(Rigidbody& rb) {
    if (rb.module_ != this) return;
    const BodyId body = rb.body_;
    Erase(bodies_, &rb);
    Erase(writeOrder_, &rb);
    rb.module_ = nullptr;
    rb.body_ = {};
    std::vector<Collider*>& moved = colliderScratch_;
    moved.clear();
    for (Collider* c : colliders_)
        if (c->owner_ == &rb) moved.push_back(c);
    for (Collider* c : moved) {
        c->owner_ = nullptr;
        c->body_ = {};
        c->shape_ = -1;
    }
    if (world_->Exists(body)) world_->DestroyBody(body);
    // They become static (or join a body further up) unless the whole object is going away.
    for (Collider* c : moved)
        if (c->IsAlive() && c->isActiveAndEnabled()) Reattach(*c);
    moved.clear();
}

// --- colliders ---

void PhysicsModule::Add(Collider& c) {
    if (c.module_ != this) colliders_.push_back(&c);
    c.module_ = this;
    Reattach(c);
}

void PhysicsModule::Remove(Collider& c) {
    if (c.module_ != this) return;
    Detach(c);
    Erase(colliders_, &c);
    c.module_ = nullptr;
}

void PhysicsModule::Detach(Collider& c) {
    if (c.owner_) {
        if (world_->Exists(c.body_) && c.shape_ >= 0) world_->RemoveShape(c.body_, c.shape_);
    } else if (world_->Exists(c.body_)) {
        world_->DestroyBody(c.body_);
    }
    c.owner_ = nullptr;
    c.body_ = {};
    c.shape_ = -1;
}

Rigidbody* PhysicsModule::OwnerOf(const Collider& c) const {
    // The nearest simulated body up the hierarchy (one being removed no longer counts).
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->module_ == this) return rb;
    return nullptr;
}

void PhysicsModule::Reattach(Collider& c) {
    if (c.module_ != this) return;
    Rigidbody* rb = OwnerOf(c);
    const bool wanted = c.IsAlive() && c.isActiveAndEnabled();
    Transform& t = c.transform();
    ShapeDesc shape;
    c.bakedScale_ = AbsScale(t);
    const bool built = wanted && c.BuildShape(shape, c.bakedScale_);
    c.syncedPose_ = t.poseVersion();
    c.parentSeen_ = t.parent();
    if (!built) {
        Detach(c);
        return;
    }
    shape.isTrigger = c.isTrigger;
    shape.userData = UserDataOf(c);
    if (rb) {
        if (!world_->Exists(rb->body_)) {
            Detach(c);
            return;
        }
        const Transform& bt = rb->transform();
        const Quaternion inv = glm::inverse(bt.rotation());
        c.localPosition_ = inv * (t.position() - bt.position());
        c.localRotation_ = inv * t.rotation();
        shape.center = c.localPosition_ + c.localRotation_ * shape.center;
        shape.rotation = c.localRotation_ * shape.rotation;
        // A child on another layer than its body keeps its own row of the matrix and query masks.
        if (c.gameObject().layer() != rb->gameObject().layer()) shape.layer = c.gameObject().layer();
        if (c.owner_ == rb && world_->Exists(c.body_) && c.shape_ >= 0) {
            if (!world_->SetShape(c.body_, c.shape_, shape)) RefusedShape(c);
        } else {
            Detach(c);
            c.owner_ = rb;
            c.body_ = rb->body_;
            c.shape_ = world_->AddShape(rb->body_, shape);
            if (c.shape_ < 0) {
                c.body_ = {};
                RefusedShape(c);
            }
        }
        world_->SetMaterial(rb->body_, c.friction, c.bounciness);
        ReportCollisions(c, Events::Listens(c));
        return;
    }
    // Static: a body of its own at the object's pose.
    if (!c.owner_ && world_->Exists(c.body_) && c.shape_ >= 0) {
        world_->SetPose(c.body_, t.position(), t.rotation());
        if (!world_->SetShape(c.body_, c.shape_, shape)) RefusedShape(c);
        world_->SetLayer(c.body_, c.gameObject().layer());
    } else {
        Detach(c);
        // One description reused for every static body (its shape list keeps its storage).
        BodyDesc& d = staticDesc_;
        auto shapes = std::move(d.shapes);
        shapes.clear();
        d = BodyDesc{};
        d.shapes = std::move(shapes);
        d.mass = 0.0f;
        d.position = t.position();
        d.rotation = t.rotation();
        d.layer = c.gameObject().layer();
        d.shapes.push_back(shape);
        c.body_ = world_->CreateBody(d);
        c.shape_ = c.body_.IsValid() ? 0 : -1;
        if (c.shape_ < 0) RefusedShape(c);
    }
    if (c.body_.IsValid()) world_->SetMaterial(c.body_, c.friction, c.bounciness);
    ReportCollisions(c, Events::Listens(c));
}

void PhysicsModule::RefusedShape(const Collider& c) {
    // The world said why; this says where.
    const ComponentType* type = TypeRegistry::Of(c);
    Log::Error((type ? type->name : std::string("Collider")) + " on '" + c.gameObject().name +
               "': the physics world refused its shape; it has none until its values are valid");
}

void PhysicsModule::ReportCollisions(Collider& c, bool reports) {
    c.reports_ = reports || !engine_; // without an engine no behaviour list tells of new listeners
    if (world_->Exists(c.body_) && c.shape_ >= 0)
        world_->SetShapeReportsCollisions(c.body_, c.shape_, c.reports_);
}

void PhysicsModule::WatchBehaviours() {
    // Behaviours are appended to the scene's list; the most recent one seen last time that is still
    // there marks where the new ones start. Their objects' colliders (and those of bodies on them)
    // report collisions from now on. Flags are never cleared here: a stale one costs a look, no event.
    if (!engine_) return;
    const std::vector<Behaviour*>& list = engine_->world().behaviours();
    std::size_t from = list.size();
    bool found = false;
    for (std::size_t k = 0; k < seenBehaviours_.size() && !found; ++k) {
        const SeenBehaviour& seen = seenBehaviours_[k];
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i] != seen.behaviour) continue;
            found = list[i]->IsAlive() && list[i]->id() == seen.id;
            if (found) from = i + 1;
            break;
        }
    }
    if (found && from == list.size() && !seenBehaviours_.empty() &&
        list.back() == seenBehaviours_[0].behaviour)
        return; // nothing new
    if (!found && !list.empty()) {
        for (Collider* c : colliders_) { // lost track: ask every collider again
            const bool listens = Events::Listens(*c);
            if (c->reports_ != listens) ReportCollisions(*c, listens);
        }
        from = list.size();
    }
    for (std::size_t i = from; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (!b || !b->IsAlive()) continue;
        GameObject& o = b->gameObject();
        markScratch_.clear();
        o.GetComponentsInChildren(markScratch_, true);
        for (Collider* c : markScratch_)
            if (!c->reports_ && c->module_ == this &&
                (&c->gameObject() == &o || (c->owner_ && &c->owner_->gameObject() == &o)))
                ReportCollisions(*c, true);
    }
    // Remember the last few, newest first, in case the newest is destroyed before the next look.
    seenBehaviours_.clear();
    for (std::size_t i = list.size(); i-- > 0 && seenBehaviours_.size() < kSeenBehaviours;)
        if (list[i] && list[i]->IsAlive()) seenBehaviours_.push_back({list[i], list[i]->id()});
}

// --- joints and wheels ---

void PhysicsModule::Add(Joint& j) {
    if (j.module_ != this) joints_.push_back(&j);
    j.module_ = this;
}

void PhysicsModule::Remove(Joint& j) {
    if (j.module_ != this) return;
    if (world_->Exists(j.joint_)) world_->DestroyJoint(j.joint_);
    j.joint_ = {};
    Erase(joints_, &j);
    j.module_ = nullptr;
}

void PhysicsModule::Add(WheelCollider& w) {
    if (w.module_ != this) wheels_.push_back(&w);
    w.module_ = this;
}

void PhysicsModule::Remove(WheelCollider& w) {
    if (w.module_ != this) return;
    if (world_->Exists(w.wheel_)) world_->DestroyWheel(w.wheel_);
    w.wheel_ = {};
    Erase(wheels_, &w);
    w.module_ = nullptr;
}

// --- synchronisation ---

void PhysicsModule::SyncScene() {
    SyncTransforms();
    SyncJointsAndWheels();
}

void PhysicsModule::SyncForQuery() {
    const std::uint64_t frame = engine_ ? engine_->time().frameCount : 0;
    const std::uint64_t stamp = (frame << 24) ^ steps_;
    if (stamp == querySyncStamp_) return;
    querySyncStamp_ = stamp;
    SyncTransforms();
}

void PhysicsModule::SyncTransforms() {
    for (Rigidbody* rb : bodies_) {
        if (!rb->body_.IsValid()) continue;
        rb->PushFields(); // fields written directly by scripts
        const Transform& t = rb->transform();
        const std::uint32_t v = t.poseVersion();
        if (v == rb->syncedPose_) continue;
        rb->syncedPose_ = v;
        world_->SetPose(rb->body_, t.position(), t.rotation());
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        Collider& c = *colliders_[i];
        const Transform& t = c.transform();
        const std::uint32_t v = t.poseVersion();
        if (v == c.syncedPose_) continue;
        c.syncedPose_ = v;
        // The owner changes only with the hierarchy: look again when the object changed parent.
        Rigidbody* rb = c.owner_;
        if (t.parent() != c.parentSeen_) {
            c.parentSeen_ = t.parent();
            rb = OwnerOf(c);
        }
        if (rb != c.owner_ || !Near(AbsScale(t), c.bakedScale_)) {
            Reattach(c); // re-parented or re-scaled
            continue;
        }
        if (!c.body_.IsValid()) continue;
        if (!rb) {
            world_->SetPose(c.body_, t.position(), t.rotation());
            continue;
        }
        if (&rb->transform() == &t) continue; // on the body's own object: cannot move inside it
        const Transform& bt = rb->transform();
        const Quaternion inv = glm::inverse(bt.rotation());
        if (!NearOffset(inv * (t.position() - bt.position()), c.localPosition_,
                        std::max(Reach(t.position()), Reach(bt.position()))) ||
            !Near(inv * t.rotation(), c.localRotation_))
            Reattach(c); // moved inside its body
    }
}

void PhysicsModule::SyncJointsAndWheels() {
    for (Joint* j : joints_) {
        auto* rb = j->GetComponent<Rigidbody>();
        const BodyId a = rb ? rb->body_ : BodyId{};
        BodyId b;
        bool ready = world_->Exists(a);
        if (j->connectedBody.WasAssigned()) {
            Rigidbody* other = j->connectedBody.get();
            b = other ? other->body_ : BodyId{};
            ready = ready && world_->Exists(b);
        }
        const bool live = world_->Exists(j->joint_);
        if (live && j->madeA_ == a && j->madeB_ == b) continue;
        if (live) world_->DestroyJoint(j->joint_);
        j->joint_ = {};
        if (!ready) continue;
        j->madeA_ = a;
        j->madeB_ = b;
        j->joint_ = j->Create(*this, a, b);
    }
    for (WheelCollider* w : wheels_)
        w->Sync(*this);
}

void PhysicsModule::WriteBack() {
    // Parents first: writing a body's transform moves the transforms of bodies nested under it.
    if (orderDirty_) {
        orderDirty_ = false;
        // By depth, in list order within a depth (a sort on (depth, index) needs no buffer).
        orderScratch_.clear();
        for (std::uint32_t i = 0; i < bodies_.size(); ++i) {
            int depth = 0;
            for (const Transform* t = bodies_[i]->transform().parent(); t; t = t->parent())
                ++depth;
            orderScratch_.push_back({depth, i});
        }
        std::sort(orderScratch_.begin(), orderScratch_.end());
        writeOrder_.clear();
        for (const auto& [depth, i] : orderScratch_)
            writeOrder_.push_back(bodies_[i]);
    }
    for (Rigidbody* rb : writeOrder_) {
        if (!rb->body_.IsValid()) continue;
        const bool moved = rb->pendingMove_;
        rb->pendingMove_ = false;
        if (!moved && rb->isKinematic) continue;
        Transform& t = rb->transform();
        Vector3 p;
        Quaternion q;
        // Bullet does not move a sleeping body: nothing to write unless its transform was moved
        // meanwhile (by a parent, say).
        if (!moved && t.poseVersion() == rb->syncedPose_) {
            if (!world_->GetPoseIfAwake(rb->body_, p, q)) continue;
        } else {
            world_->GetPose(rb->body_, p, q);
        }
        if (!Near(t.position(), p) || !Near(t.rotation(), q)) t.SetPositionAndRotation(p, q);
        rb->syncedPose_ = t.poseVersion();
    }
}

// --- stepping ---

void PhysicsModule::Step(float dt) {
    if (!(dt > 0.0f)) return;
    if (events_->dispatching()) {
        Log::Error("PhysicsModule::Step: called from a contact callback; ignored");
        return;
    }
    SyncScene();
    WatchBehaviours();
    for (WheelCollider* w : wheels_)
        w->PushInputs(*this);
    events_->BeginStep();
    world_->Step(dt);
    ++steps_;
    WriteBack();
    events_->Dispatch();
}

void PhysicsModule::FixedStep(Engine&, float dt) {
    Step(dt);
}

void PhysicsModule::LevelUnloading(Engine&) {
    events_->BeginStep();
}

} // namespace vorn
