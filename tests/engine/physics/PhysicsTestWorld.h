/*
 * Drives PhysicsWorld directly, with no engine or components around it. A test adds bodies, sets
 * them up through `world`, calls Run for a stretch of simulated time and then reads the bodies
 * back by id. A RecordingListener has to be handed to the world with SetContactListener before the
 * steps whose events it should log.
 */
#pragma once
// A small world for physics tests: a floor, helpers to drop bodies and step, and a listener that
// records every event in order.

#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::test {

/// Step rates for behaviour that depends on dt.
inline const std::vector<float> kStepRates = {50.0f, 100.0f, 200.0f};

// The other options keep their defaults, the ignored body among them.
inline QueryOptions With(QueryTriggerInteraction triggers) {
    QueryOptions o;
    o.triggers = triggers;
    return o;
}
inline QueryOptions Ignoring(BodyId body) {
    QueryOptions o;
    o.ignoreBody = body;
    return o;
}

struct PhysicsTestWorld {
    PhysicsWorld world;
    // Keeps its default value when the constructor is told to leave the floor out.
    BodyId floor;

    explicit PhysicsTestWorld(bool withFloor = true, const WorldSettings& settings = {}) : world(settings) {
        // Half height 0.5 around y = -0.5 puts the top at y = 0, so a box of half height 0.5 rests
        // with its centre at 0.5.
        if (withFloor) floor = AddStaticBox({0, -0.5f, 0}, {50, 0.5f, 50});
    }

    // Mass 0 is what makes the body static. Sizes are half extents here, unlike the full sizes
    // PhysicsScene::Box takes.
    BodyId AddStaticBox(glm::vec3 center, glm::vec3 half, int layer = 0) {
        BodyDesc d;
        d.shapes = {ShapeDesc::Box(half)};
        d.position = center;
        d.mass = 0;
        d.layer = layer;
        return world.CreateBody(d);
    }
    BodyId AddBox(glm::vec3 center, glm::vec3 half = glm::vec3(0.5f), float mass = 1.0f, int layer = 0) {
        BodyDesc d;
        d.shapes = {ShapeDesc::Box(half)};
        d.position = center;
        d.mass = mass;
        d.layer = layer;
        return world.CreateBody(d);
    }
    BodyId AddSphere(glm::vec3 center, float radius, float mass = 1.0f) {
        BodyDesc d;
        d.shapes = {ShapeDesc::Sphere(radius)};
        d.position = center;
        d.mass = mass;
        return world.CreateBody(d);
    }
    void Run(float seconds, float hz = 50.0f) {
        // Adding 0.5 before the cut rounds to the nearest step: 0.2 s at 200 Hz gives 40.
        const int steps = int(seconds * hz + 0.5f);
        for (int i = 0; i < steps; ++i)
            world.Step(1.0f / hz);
    }
};

/// Logs every callback as a line: "enter 1:0 2:0" (collision), "tenter ..." (trigger), "stay", "exit",
/// "texit".
class RecordingListener : public ContactListener {
public:
    std::vector<std::string> log;
    std::vector<CollisionEvent> collisions; ///< enter and stay events
    std::function<void(const CollisionEvent&)> onEnter;

    void OnTriggerEnter(const TriggerEvent& e) override { log.push_back("tenter " + Pair(e.a, e.b)); }
    void OnTriggerExit(const TriggerEvent& e) override { log.push_back("texit " + Pair(e.a, e.b)); }
    void OnCollisionEnter(const CollisionEvent& e) override {
        log.push_back("enter " + Pair(e.a, e.b));
        collisions.push_back(e);
        // Runs after the event is logged, so the callback finds its own entry. The check is needed
        // because calling an empty std::function throws.
        if (onEnter) onEnter(e);
    }
    void OnCollisionStay(const CollisionEvent& e) override {
        log.push_back("stay " + Pair(e.a, e.b));
        collisions.push_back(e);
    }
    void OnCollisionExit(const CollisionEvent& e) override { log.push_back("exit " + Pair(e.a, e.b)); }

    // Only the start of a line counts, so "enter" does not pick up "tenter". A prefix that ends in
    // a number also matches longer numbers: "enter 1:1" counts "enter 1:10 2:0".
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : log)
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // Keeps the sides in the order the event gives them, so a search must use that order too.
    static std::string Pair(const PairSide& a, const PairSide& b) {
        return std::to_string(a.body.index) + ":" + std::to_string(a.shape) + " " +
               std::to_string(b.body.index) + ":" + std::to_string(b.shape);
    }
};

} // namespace vorn::test
