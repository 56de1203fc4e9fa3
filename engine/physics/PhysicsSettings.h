#pragma once
// Global tunables of the physics backend, and the per-world settings.

#include <glm/vec3.hpp>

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

struct WorldSettings {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f}; ///< m/s²
    /// Pool sizes of the collision configuration. A game level has a few hundred bodies; Bullet's
    /// defaults (4096 each) are for large scenes. Beyond the pool Bullet falls back to the heap.
    int manifoldPoolSize = 1024;
    int algorithmPoolSize = 1024;
    int solverIterations = 10;       ///< sequential-impulse iterations per step
    bool queriesHitTriggers = false; ///< what QueryTriggerInteraction::UseGlobal means
};

} // namespace vorn
