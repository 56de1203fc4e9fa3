#pragma once
// View-frustum tests and the directional light's shadow projection (pure maths).

#include "engine/render/CameraMath.h"
#include "engine/render/Mesh.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace vorn::detail {

/// The six planes of a clip-space volume (OpenGL depth -1..1); normals point inside.
struct Frustum {
    glm::vec4 planes[6];

    explicit Frustum(const glm::mat4& viewProjection);
    /// False only when the box lies wholly outside one plane (conservative).
    bool Intersects(const Bounds& box) const;
};

/// Box of a local box under a world matrix (may be larger than the tightest box, never smaller).
Bounds TransformBounds(const Bounds& local, const glm::mat4& world);

struct ShadowProjection {
    glm::mat4 viewProjection{1.0f};
    float depthRange = 1.0f; ///< metres covered by the map's depth 0..1
    float texelSize = 0.0f;  ///< metres per shadow-map pixel
};

/// Orthographic light view covering a sphere of `distance` / 2 around the camera's view, snapped to
/// whole texels so the shadows do not shimmer as the camera moves.
ShadowProjection ComputeShadowProjection(glm::vec3 lightDirection, const CameraDesc& camera, float distance,
                                         int mapSize);

} // namespace vorn::detail
