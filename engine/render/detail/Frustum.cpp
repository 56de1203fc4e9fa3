/*
 * Culls boxes against a view volume and fits the directional light's shadow volume to the camera.
 * World boxes, such as those from TransformBounds, are tested against planes taken from a
 * view-projection matrix, and the matrix from ComputeShadowProjection has the -1..1 depth range
 * those planes expect.
 */
#include "engine/render/detail/Frustum.h"

#include <cmath>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

namespace vorn::detail {

Frustum::Frustum(const glm::mat4& m) {
    // glm stores columns, so row i gathers element i of each one. A clip-space point is inside
    // when -w <= x <= w, and likewise for y and z, which makes each plane the last row plus or
    // minus another.
    const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (glm::vec4& p : planes) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) p /= len;
    }
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // The box's reach along the normal: for n = (0.6, 0.8, 0) and extents (1, 2, 3) it is 2.2,
        // so a centre 2 units outside still counts as touching.
        const float r = glm::dot(glm::abs(n), box.extents);
        if (glm::dot(n, box.center) + p.w + r < 0.0f) return false;
    }
    return true;
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& world) {
    Bounds out;
    out.center = glm::vec3(world * glm::vec4(local.center, 1.0f));
    for (int i = 0; i < 3; ++i) {
        // Absolute values keep rotated axes from cancelling out: a unit-extent cube turned 45
        // degrees about y gets an x extent of about 1.41.
        out.extents[i] = std::abs(world[0][i]) * local.extents.x + std::abs(world[1][i]) * local.extents.y +
                         std::abs(world[2][i]) * local.extents.z;
    }
    return out;
}

ShadowProjection ComputeShadowProjection(glm::vec3 lightDirection, const CameraDesc& camera, float distance,
                                         int mapSize) {
    glm::vec3 dir =
        glm::length(lightDirection) > 1e-6f ? glm::normalize(lightDirection) : glm::vec3(0, -1, 0);
    const float radius = std::max(distance, 1.0f) * 0.5f;
    const glm::vec3 forward = glm::normalize(camera.rotation) * glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec3 centre = camera.position + forward * radius;

    // Light space: looking along `dir`. Casters up to kBehind metres beyond the sphere still cast.
    constexpr float kBehind = 100.0f;
    // A nearly vertical light would be parallel to the y axis and leave lookAtLH without a usable
    // side vector.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 rotation = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    const float texel = 2.0f * radius / static_cast<float>(std::max(mapSize, 1));
    glm::vec3 lightCentre = glm::vec3(rotation * glm::vec4(centre, 1.0f));
    // A distance of 100 with a 2048 map gives texels of about 0.049 m, and the centre moves only
    // in such steps.
    lightCentre.x = std::floor(lightCentre.x / texel) * texel;
    lightCentre.y = std::floor(lightCentre.y / texel) * texel;
    centre = glm::vec3(glm::inverse(rotation) * glm::vec4(lightCentre, 1.0f));

    const glm::vec3 eye = centre - dir * (radius + kBehind);
    const glm::mat4 view = glm::lookAtLH(eye, centre, up);
    const float depthRange = 2.0f * radius + kBehind;
    const glm::mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, depthRange);
    return {proj * view, depthRange, texel};
}

} // namespace vorn::detail
