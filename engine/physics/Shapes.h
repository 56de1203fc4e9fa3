#pragma once
// Collision shapes of a body. A body holds a list of shapes, each with a local pose; one shape at the
// body's centre of mass is used as it is, several make a compound.
//
// - Sizes are metres in the body's frame (bake object scale into them; hulls and meshes take `scale`).
// - Triangle meshes are shared data (PhysicsWorld::CreateMesh). On static and kinematic bodies they use
//   a BVH mesh shape; on a dynamic body a GImpact mesh shape (moving non-convex mesh, e.g. a vehicle).
// - Continuous collision detection needs a single convex shape at the centre of mass (see Bodies.h).

#include "engine/physics/Handles.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace vorn {

enum class ShapeType : std::int32_t { Box, Sphere, Capsule, ConvexHull, TriangleMesh };
enum class ShapeAxis : std::int32_t { X = 0, Y = 1, Z = 2 };

struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    glm::vec3 halfExtents{0.5f}; ///< box half size, m
    float radius = 0.5f;         ///< sphere and capsule radius, m
    float height = 2.0f;         ///< capsule total height including both caps, m; below 2 × radius a sphere
    ShapeAxis axis = ShapeAxis::Y; ///< capsule axis in the shape's frame
    std::vector<glm::vec3> points; ///< convex hull points in the shape's frame, m (at least 4)
    MeshId mesh;                   ///< triangle mesh data
    glm::vec3 scale{1.0f};         ///< hull and mesh local scaling (other shapes take scaled sizes)
    glm::vec3 center{0.0f};        ///< position in the body's frame, m
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///< rotation in the body's frame
    bool isTrigger = false;                     ///< detects overlaps (trigger events) but never pushes
    bool enabled = true;                        ///< a disabled shape neither collides nor is found by queries
    int layer = -1; ///< the shape's own layer 0..31 (matrix and query masks); -1 = the body's layer
    std::uint64_t userData = 0; ///< opaque, returned with hits and events (e.g. the collider)

    static ShapeDesc Box(glm::vec3 halfExtents, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc Sphere(float radius, glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc Capsule(float radius, float height, ShapeAxis axis = ShapeAxis::Y,
                             glm::vec3 center = glm::vec3(0.0f));
    static ShapeDesc Hull(std::vector<glm::vec3> points);
    static ShapeDesc Mesh(MeshId mesh);
};

/// Triangle data for mesh shapes; copied by the world.
struct MeshDesc {
    std::vector<glm::vec3> vertices;    ///< m
    std::vector<std::uint32_t> indices; ///< three per triangle
};

} // namespace vorn
