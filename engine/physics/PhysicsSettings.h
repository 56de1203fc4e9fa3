#pragma once
// Global tunables of the physics backend, and the per-world settings.

#include <glm/vec3.hpp>

#include <string_view>

namespace vorn {

/// Largest accepted coordinate, size, distance or speed (m, m/s). Bullet drops bodies whose bounds grow
/// past about this, and NaN poisons a whole island, so inputs beyond it are refused with an error.
inline constexpr float kPhysicsMaxValue = 1.0e6f;
/// Largest accepted force, impulse or torque magnitude (N, N s, N m).
inline constexpr float kPhysicsMaxForce = 1.0e12f;
/// Contact points closer than this count as touching for collision events (m).
inline constexpr float kContactTouchDistance = 0.01f;
/// Contact points per pair and per event.
inline constexpr int kMaxContactPoints = 4;
/// Collision margin of convex hulls (m): hulls are inflated by this much.
inline constexpr float kHullMargin = 0.01f;
/// Collision margin of boxes is this fraction of their smallest half extent, at most Bullet's 0.04 m.
inline constexpr float kBoxMarginFraction = 0.2f;

/// How the frictions of two touching surfaces combine into the contact's friction.
enum class FrictionCombine { Minimum, Average, Multiply, Maximum };

struct WorldSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f}; ///< m/s²
    /// Pool sizes of the collision configuration. A game level has a few hundred bodies; Bullet's
    /// defaults (4096 each) are for large scenes. Beyond the pool Bullet falls back to the heap.
    int manifoldPoolSize = 1024;
    int algorithmPoolSize = 1024;
    int solverIterations = 10; ///< sequential-impulse iterations per step, >= 1
    /// A body slower than both thresholds for 2 s falls asleep. Bullet's own defaults (0.8 m/s,
    /// 1 rad/s) freeze slowly sliding bodies.
    float sleepLinearThreshold = 0.1f;  ///< m/s, >= 0
    float sleepAngularThreshold = 0.1f; ///< rad/s, >= 0
    /// The lower of the two by default, so a value set on one collider means what it says against
    /// the default surface and a friction-free collider (a character's capsule, whose velocity
    /// gameplay sets) stays friction-free on any ground.
    FrictionCombine frictionCombine = FrictionCombine::Minimum;
    bool queriesHitTriggers = false; ///< what QueryTriggerInteraction::UseGlobal means
};

/// Reads the "simulation" object of a physics.json text (solverIterations, sleepLinearThreshold,
/// sleepAngularThreshold, frictionCombine: "Minimum", "Average", "Multiply" or "Maximum") into
/// `settings`; absent fields keep their values. A broken file or a bad value logs one error naming
/// `source` and the field and leaves `settings` unchanged; returns false then.
bool LoadSimulationSettings(std::string_view text, std::string_view source, WorldSettings& settings);

} // namespace vorn
