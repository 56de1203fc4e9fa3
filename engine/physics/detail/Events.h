#pragma once
// Contact events of one step: collected from the world, then delivered to behaviours.

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsModule.h"

#include <vector>

namespace vorn {

class Behaviour;
class World;

class PhysicsModule::Events : public ContactListener {
public:
    explicit Events(PhysicsModule& module) : module_(module) {}

    void OnTriggerEnter(const TriggerEvent& e) override { Queue(Kind::TriggerEnter, e.a, e.b, nullptr); }
    void OnTriggerExit(const TriggerEvent& e) override { Queue(Kind::TriggerExit, e.a, e.b, nullptr); }
    void OnCollisionEnter(const CollisionEvent& e) override { Queue(Kind::CollisionEnter, e.a, e.b, &e); }
    void OnCollisionStay(const CollisionEvent& e) override { Queue(Kind::CollisionStay, e.a, e.b, &e); }
    void OnCollisionExit(const CollisionEvent& e) override { Queue(Kind::CollisionExit, e.a, e.b, &e); }

    void BeginStep() { queue_.clear(); }
    /// Delivers what the step queued, triggers first (the world's order).
    void Dispatch();
    /// True while callbacks run.
    bool dispatching() const { return dispatching_; }
    /// The collider's object or its body's object has behaviours (enabled or not).
    static bool Listens(const Collider& collider);

private:
    enum class Kind { TriggerEnter, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };
    struct Entry {
        Kind kind;
        std::uint64_t a = 0, b = 0; ///< shape user data (colliders)
        CollisionEvent event;
    };
    void Queue(Kind kind, const PairSide& a, const PairSide& b, const CollisionEvent* e);
    /// One side: `self` hears about `other`.
    /// Receivers that `world` is destroying (held back until dispatch ends) are skipped.
    void Deliver(const Entry& entry, Collider& self, Collider& other, bool sideA, const World* world);
    static bool HasReceivers(const GameObject& object);
    /// Appends the live behaviours of an active object to receivers_.
    void Collect(GameObject& object);

    PhysicsModule& module_;
    std::vector<Entry> queue_;
    std::vector<Entry> delivering_; ///< the queue being delivered (kept for its capacity)
    bool dispatching_ = false;
    std::vector<Ref<Behaviour>> receivers_; ///< scratch
    Collision collision_;                   ///< reused for every delivery
};

} // namespace vorn
