#pragma once
// Scene queries: rays, sphere casts, line casts and box overlaps against a layer mask.
//
// - Trigger shapes are skipped unless asked (QueryTriggerInteraction::Collide, or UseGlobal with the
//   world's `queriesHitTriggers`).
// - A query can skip one body (the caller's own): QueryOptions::ignoreBody.
// - A ray that starts inside a convex shape (box, sphere, capsule, hull) does not hit that shape; a
//   ray through a triangle mesh hits front and back faces. A sphere cast does not report shapes that
//   already overlap the sphere at its start. A box overlap reports every shape it overlaps, including
//   the caller's own unless its layer is outside the mask or it is ignored.

#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/Handles.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace vorn {

enum class QueryTriggerInteraction : std::int32_t {
    UseGlobal, ///< the world's WorldSettings::queriesHitTriggers
    Ignore,    ///< trigger shapes are never hit
    Collide,   ///< trigger shapes are hit like solid ones
};

struct QueryOptions {
    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
    BodyId ignoreBody; ///< empty = none
};

/// A ray or cast hit. A miss leaves the record as constructed: zero point and normal, empty body.
struct BodyHit {
    glm::vec3 point{0.0f};           ///< m, world
    glm::vec3 normal{0.0f};          ///< unit surface normal at the point, world
    float distance = 0.0f;           ///< m from the origin along the direction
    BodyId body;                     ///<
    int shape = -1;                  ///< index of the shape in its body
    UserData userData;               ///< the body's user data
    std::uint64_t shapeUserData = 0; ///< the shape's user data
};

/// One ray of a batch, with Raycast's arguments. `context` is handed to the batch's filter.
struct RayBatchItem {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; ///< need not be unit length
    float maxDistance = 0.0f;              ///< m
    LayerMask mask = LayerMask::Everything();
    const void* context = nullptr;
};

/// Whether a batch ray passes through a shape as if it were not there: the batch's own context, the
/// ray's context and the shape's user data. For a body of one shape it is asked before the exact
/// test (a skipped body costs none); for a body of several, on each shape the ray hits.
using RayBatchSkip = bool (*)(const void* batchContext, const void* rayContext, std::uint64_t shapeUserData);

/// A shape found by a box overlap.
struct OverlapHit {
    BodyId body;
    int shape = -1;
    UserData userData;
    std::uint64_t shapeUserData = 0;
};

} // namespace vorn
