#pragma once
// Physics: the static facade gameplay queries the running physics world with.
//
// - Queries see the colliders as of the last physics step; objects moved by scripts since then are
//   picked up by the first query of each frame and of each step, or at once by SyncTransforms().
// - Triggers are skipped unless `Collide` is asked (UseGlobal means Ignore unless
//   SetQueriesHitTriggers(true)). Hits on the caller's own colliders are returned like any other.
// - A ray starting inside a convex collider does not hit it. Directions need not be unit length.
// - Without a running PhysicsModule every query misses and setters do nothing.

#include "engine/core/Layers.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Queries.h"

#include <limits>
#include <span>
#include <vector>

namespace vorn {

/// One ray of Physics::RaycastBatch, with Raycast's arguments; `context` goes to the batch's filter.
struct RayQuery {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f}; ///< need not be unit length
    float maxDistance = 0.0f;            ///< m; 0 = the ray reaches nothing
    LayerMask mask = LayerMask::Everything();
    const void* context = nullptr;
};

/// Whether a batch ray (its context) passes through `collider` as if it were not there.
using RayPassThrough = bool (*)(const void* context, const Collider& collider);

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    /// Every layer but "Ignore Raycast" (the usual mask of gameplay rays).
    static LayerMask DefaultRaycastLayers() { return {~(1u << 2)}; }
    static LayerMask AllLayers() { return LayerMask::Everything(); }

    using QTI = QueryTriggerInteraction;

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, LayerMask mask = AllLayers(),
                        QTI triggers = QTI::UseGlobal);
    /// Hit or miss only.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                        LayerMask mask = AllLayers(), QTI triggers = QTI::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask mask = AllLayers(), QTI triggers = QTI::UseGlobal);
    /// Every hit along the ray, nearest first, into `hits` (cleared first). Returns the count.
    static int RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
                          float maxDistance = kInfinity, LayerMask mask = AllLayers(),
                          QTI triggers = QTI::UseGlobal);
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance = kInfinity,
                          LayerMask mask = AllLayers(), QTI triggers = QTI::UseGlobal);
    /// The closest hit of each ray into `hits[i]` (collider null: nothing in the way), found in one
    /// walk of the world for all of them: what Raycast answers for each ray, except that colliders
    /// `passThrough` names (null = none) are passed through (a collider alone on its body before its exact
    /// test). `hits` holds at least as many records as `rays`. Allocates nothing once its scratch has grown.
    /// Returns how many rays hit something.
    static int RaycastBatch(std::span<const RayQuery> rays, std::span<RaycastHit> hits,
                            RayPassThrough passThrough = nullptr, QTI triggers = QTI::UseGlobal);
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         LayerMask mask = AllLayers(), QTI triggers = QTI::UseGlobal);
    static bool Linecast(const Vector3& start, const Vector3& end, LayerMask mask = AllLayers(),
                         QTI triggers = QTI::UseGlobal);
    /// Sweeps a sphere; hit.distance is how far the centre travelled. Colliders the sphere already
    /// overlaps at its start are not reported.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = kInfinity, LayerMask mask = AllLayers(),
                           QTI triggers = QTI::UseGlobal);
    /// Colliders overlapping an oriented box, each once, into `results` (cleared first).
    static int OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                          std::vector<Collider*>& results, LayerMask mask = AllLayers(),
                          QTI triggers = QTI::UseGlobal);
    /// Same into a caller's buffer; returns how many were stored (at most `size`). Allocates nothing.
    static int OverlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents, Collider** buffer,
                                  int size, const Quaternion& rotation = Quaternion(1, 0, 0, 0),
                                  LayerMask mask = AllLayers(), QTI triggers = QTI::UseGlobal);
    /// Colliders overlapping a sphere, each once, into `results` (cleared first).
    static int OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                             LayerMask mask = AllLayers(), QTI triggers = QTI::UseGlobal);

    /// Applies every transform change made by scripts to the world now.
    static void SyncTransforms();

    // --- world settings ---
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    /// What UseGlobal means: false (the default) skips triggers.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    /// Stops (or restores) contacts between two colliders.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    /// Sets one cell (both ways) of the layer collision matrix.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

} // namespace vorn
