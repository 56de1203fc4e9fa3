// Delivery of trigger and collision events to behaviours, after the step.

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hooks.h"
#include "engine/scene/World.h"

#include <cstdint>
#include <optional>
#include <typeinfo>

namespace vorn {
namespace {

// Events reach every component of both objects of a pair. A dynamic_cast down the component
// hierarchy costs hundreds of instructions, so whether a type is a Behaviour is found once per type
// (main thread only; a type seen through two type_info copies just gets two entries).
Behaviour* AsBehaviour(Component& c) {
    struct Known {
        const std::type_info* type = nullptr;
        bool behaviour = false;
    };
    static Known known[64]; // direct-mapped by the type_info address; a clash only costs a cast
    const std::type_info* type = &typeid(c);
    Known& k = known[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 63];
    if (k.type == type) return k.behaviour ? static_cast<Behaviour*>(&c) : nullptr;
    Behaviour* b = dynamic_cast<Behaviour*>(&c);
    k = {type, b != nullptr};
    return b;
}

} // namespace

bool PhysicsModule::Events::HasReceivers(const GameObject& object) {
    for (const auto& component : object.components())
        if (Behaviour* b = AsBehaviour(*component); b && b->receivesFrameHooks()) return true;
    return false;
}

bool PhysicsModule::Events::Listens(const Collider& c) {
    const GameObject& object = c.gameObject();
    if (HasReceivers(object)) return true;
    const Rigidbody* body = c.owner_;
    return body && &body->gameObject() != &object && HasReceivers(body->gameObject());
}

void PhysicsModule::Events::Queue(Kind kind, const PairSide& a, const PairSide& b, const CollisionEvent* e) {
    Entry& entry = queue_.emplace_back();
    entry.kind = kind;
    entry.a = a.shapeUserData;
    entry.b = b.shapeUserData;
    if (e) entry.event = *e;
}

void PhysicsModule::Events::Dispatch() {
    // Delivered from a list of their own: callbacks may unload the level, which clears the queue.
    // Every pair gathered reaches both sides whatever a callback destroys: destruction asked for
    // meanwhile waits until the last event is out, so no outcome depends on which side (the lower
    // body slot) hears first. What was destroyed hears nothing more; the others still hear about it.
    dispatching_ = true;
    World* world = module_.engine_ ? &module_.engine_->world() : nullptr;
    std::optional<World::DeferDestruction> defer;
    if (world) defer.emplace(*world);
    std::swap(queue_, delivering_);
    for (const Entry& entry : delivering_) {
        Collider* a = ColliderOf(entry.a);
        Collider* b = ColliderOf(entry.b);
        if (!a || !b) continue;
        Deliver(entry, *a, *b, true, world);
        // Gone only when the level was unloaded meanwhile.
        a = ColliderOf(entry.a);
        b = ColliderOf(entry.b);
        if (!a || !b) continue;
        Deliver(entry, *b, *a, false, world);
    }
    delivering_.clear();
    defer.reset();
    dispatching_ = false;
}

void PhysicsModule::Events::Collect(GameObject& object) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    for (const auto& component : object.components())
        if (Behaviour* b = AsBehaviour(*component))
            if (b->IsAlive() && b->receivesFrameHooks()) receivers_.emplace_back(b);
}

void PhysicsModule::Events::Deliver(const Entry& entry, Collider& self, Collider& other, bool sideA,
                                    const World* world) {
    // Receivers on the collider's object, then on its body's object. Objects without any (static
    // level geometry, most props) cost no more than this look.
    // A collider whose objects had no behaviour when the step began hears nothing (one added by an
    // earlier callback of this step hears from the next step on).
    if (!self.reports_) return;
    const std::size_t first = receivers_.size(); // nested deliveries stack up
    GameObject& object = self.gameObject();
    Collect(object);
    if (Rigidbody* body = self.owner_; body && &body->gameObject() != &object) Collect(body->gameObject());
    if (receivers_.size() == first) return;

    if (entry.kind != Kind::TriggerEnter && entry.kind != Kind::TriggerExit) {
        Collision& c = collision_;
        const CollisionEvent& e = entry.event;
        c.collider = &other;
        c.rigidbody = other.owner_;
        c.relativeVelocity = sideA ? -e.relativeVelocity : e.relativeVelocity;
        c.otherVelocity = sideA ? e.velocityB : e.velocityA;
        c.impulse = sideA ? e.impulse : -e.impulse;
        c.contacts.clear();
        for (int i = 0; i < e.pointCount; ++i) {
            const BodyContactPoint& p = e.points[std::size_t(i)];
            // The world's normal points from B towards A.
            c.contacts.push_back({p.point, sideA ? p.normal : -p.normal, &self, &other, p.separation});
        }
        c.contactCount = int(c.contacts.size());
    }
    const Ref<Collider> selfRef = &self, otherRef = &other;
    for (std::size_t i = first; i < receivers_.size(); ++i) {
        // Earlier callbacks may have destroyed or switched off receivers, or either collider.
        if (!selfRef || !otherRef) break;
        Behaviour* b = receivers_[i].get();
        if (!b || !b->isActiveAndEnabled() || (world && world->DestructionPending(*b))) continue;
        switch (entry.kind) {
        case Kind::TriggerEnter:
            CallHook(*b, "OnTriggerEnter", [&] { b->OnTriggerEnter(other); });
            break;
        case Kind::TriggerExit:
            CallHook(*b, "OnTriggerExit", [&] { b->OnTriggerExit(other); });
            break;
        case Kind::CollisionEnter:
            CallHook(*b, "OnCollisionEnter", [&] { b->OnCollisionEnter(collision_); });
            break;
        case Kind::CollisionStay:
            CallHook(*b, "OnCollisionStay", [&] { b->OnCollisionStay(collision_); });
            break;
        case Kind::CollisionExit:
            CallHook(*b, "OnCollisionExit", [&] { b->OnCollisionExit(collision_); });
            break;
        }
    }
    receivers_.resize(first);
}

} // namespace vorn
