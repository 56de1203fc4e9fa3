/*
 * Builds game objects through the engine's own components and advances them in whole fixed steps.
 * A test makes objects with Box or Ground, gives one a body with Dynamic, ticks with Steps or
 * Seconds, then reads transforms or the calls a ContactLog collected.
 */
#pragma once
// A headless engine with the physics module, and helpers that build objects with colliders.

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test {

/// Records the contact hooks it receives as "<hook> <other object>".
class ContactLog : public Behaviour {
public:
    std::vector<std::string> calls;
    void OnTriggerEnter(Collider& other) override {
        calls.push_back("TriggerEnter " + other.gameObject().name);
    }
    void OnTriggerExit(Collider& other) override {
        calls.push_back("TriggerExit " + other.gameObject().name);
    }
    void OnCollisionEnter(const Collision& c) override { Note("CollisionEnter", c); }
    void OnCollisionStay(const Collision& c) override { Note("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c); }
    // Matches whole entries, so the name of the other object has to be part of `call`.
    int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    Collision last;

private:
    // Collision hooks also overwrite `last`, exits included; trigger hooks leave it alone.
    void Note(const char* hook, const Collision& c) {
        calls.push_back(std::string(hook) + " " + c.gameObject()->name);
        last = c;
    }
};

struct PhysicsScene {
    // `physics` is bound to what `engine` returns, so `engine` must stay declared first.
    PhysicsScene() : engine(EngineSettings{true, false}), physics(engine.AddModule<PhysicsModule>(engine)) {}
    Engine engine;
    PhysicsModule& physics;

    World& world() { return engine.world(); }
    /// Ticks `n` frames of one fixed step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.Tick(engine.time().fixedDeltaTime);
    }
    // Rounds to the nearest step, because the quotient can fall just under a whole number.
    void Seconds(float s) { Steps(int(std::lround(s / engine.time().fixedDeltaTime))); }

    // `position` is in world space even under a parent, and `size` is the full edge length.
    GameObject& Box(const std::string& name, Vector3 position, Vector3 size, Transform* parent = nullptr) {
        GameObject& o = world().CreateGameObject(name, parent);
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>().SetSize(size);
        return o;
    }
    // One unit thick and centred at -0.5, which puts the top face at y = 0.
    GameObject& Ground() { return Box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
    Rigidbody& Dynamic(GameObject& o, float mass = 1.0f) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.SetMass(mass);
        return rb;
    }
};

inline void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace vorn::test
