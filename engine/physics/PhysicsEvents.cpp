// Delivery of trigger and collision events to behaviours, after the step.

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hooks.h"

namespace vorn {

void PhysicsModule::Events::Queue(Kind kind, const PairSide& a, const PairSide& b, const CollisionEvent* e) {
    Entry& entry = queue_.emplace_back();
    entry.kind = kind;
    entry.a = a.shapeUserData;
    entry.b = b.shapeUserData;
    if (e) entry.event = *e;
}

void PhysicsModule::Events::Dispatch() {
    // Entries appended by callbacks (none: the world is not stepping) would not be lost either.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        const Entry entry = queue_[i];
        Collider* a = ColliderOf(entry.a);
        Collider* b = ColliderOf(entry.b);
        if (!a || !b) continue;
        Deliver(entry, *a, *b, true);
        // The first side's callbacks may have destroyed either collider.
        a = ColliderOf(entry.a);
        b = ColliderOf(entry.b);
        if (!a || !b) continue;
        Deliver(entry, *b, *a, false);
    }
    queue_.clear();
}

void PhysicsModule::Events::Deliver(const Entry& entry, Collider& self, Collider& other, bool sideA) {
    const bool collision = entry.kind != Kind::TriggerEnter && entry.kind != Kind::TriggerExit;
    if (collision) {
        Collision& c = collision_;
        const CollisionEvent& e = entry.event;
        c.collider = &other;
        c.rigidbody = other.owner_;
        c.relativeVelocity = sideA ? -e.relativeVelocity : e.relativeVelocity;
        c.impulse = sideA ? e.impulse : -e.impulse;
        c.contacts.clear();
        for (int i = 0; i < e.pointCount; ++i) {
            const BodyContactPoint& p = e.points[std::size_t(i)];
            // The world's normal points from B towards A.
            c.contacts.push_back({p.point, sideA ? p.normal : -p.normal, &self, &other, p.separation});
        }
        c.contactCount = int(c.contacts.size());
    }
    GameObject& object = self.gameObject();
    Rigidbody* body = self.owner_;
    Ref<GameObject> bodyObject = body ? &body->gameObject() : nullptr;
    Ref<Collider> otherRef = &other;
    Send(object, entry, other);
    if (bodyObject && bodyObject.get() != &object && otherRef) Send(*bodyObject, entry, other);
}

void PhysicsModule::Events::Send(GameObject& object, const Entry& entry, Collider& other) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    const std::size_t first = receivers_.size(); // nested deliveries stack up
    for (const auto& component : object.components())
        if (auto* b = dynamic_cast<Behaviour*>(component.get()))
            if (b->IsAlive() && b->receivesFrameHooks()) receivers_.emplace_back(b);
    const Ref<Collider> otherRef = &other;
    for (std::size_t i = first; i < receivers_.size(); ++i) {
        Behaviour* b = receivers_[i].get();
        if (!b || !b->isActiveAndEnabled() || !otherRef) continue;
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
