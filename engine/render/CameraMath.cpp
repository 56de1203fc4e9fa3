/*
 * Converts between world space, camera space and screen pixels for a camera description. The
 * conversions share ViewportPixels for the drawn rectangle and ProjectionMatrix for the lens, so
 * that projecting a point and unprojecting it agree. Going to the screen applies the view and
 * projection matrices, then the perspective divide; coming back works in camera space first and
 * applies rotation and position last. No state is kept between calls.
 */
#include "engine/render/CameraMath.h"

#include <algorithm>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtx/quaternion.hpp>

namespace vorn {

glm::mat4 ViewMatrix(const CameraDesc& camera) {
    // Inverse of translate * rotate, without a general matrix inverse.
    const glm::mat3 r = glm::mat3_cast(glm::normalize(camera.rotation));
    // The transpose equals the inverse only for a pure rotation, which is why the quaternion is
    // normalised first.
    const glm::mat3 rt = glm::transpose(r);
    glm::mat4 view(rt);
    // With no rotation and the camera at z = -10, the translation is +10, so the world origin
    // lands 10 m in front.
    view[3] = glm::vec4(-(rt * camera.position), 1.0f);
    return view;
}

glm::mat4 ProjectionMatrix(const CameraDesc& camera, float aspect) {
    const float nearClip = std::max(camera.nearClip, 1e-4f);
    // Keeps far beyond near so the depth range never collapses: near 0.3 with far 0.1 gives a far
    // plane of 0.3003.
    const float farClip = std::max(camera.farClip, nearClip * 1.001f);
    // The upper limit stays below 180 degrees, where the tangent of the half angle has no finite
    // value.
    const float fov = std::clamp(camera.fieldOfView, 0.01f, 179.0f);
    return glm::perspectiveLH_NO(glm::radians(fov), aspect > 0.0f ? aspect : 1.0f, nearClip, farClip);
}

Rect ViewportPixels(const CameraDesc& camera, glm::vec2 screenSize) {
    const Rect& v = camera.viewport;
    // Clip the normalised rect to the screen, as a viewport partly off screen draws only its visible part.
    const float x0 = std::clamp(v.x, 0.0f, 1.0f), y0 = std::clamp(v.y, 0.0f, 1.0f);
    // Clamps the edges, not the size: x = -0.5 with width 1 spans 0 to 0.5, so half the screen
    // width remains. A rect wholly off screen ends with both edges equal and zero size.
    const float x1 = std::clamp(v.x + v.width, 0.0f, 1.0f), y1 = std::clamp(v.y + v.height, 0.0f, 1.0f);
    return {x0 * screenSize.x, y0 * screenSize.y, std::max(x1 - x0, 0.0f) * screenSize.x,
            std::max(y1 - y0, 0.0f) * screenSize.y};
}

float ViewportAspect(const CameraDesc& camera, glm::vec2 screenSize) {
    const Rect px = ViewportPixels(camera, screenSize);
    return (px.width > 0.0f && px.height > 0.0f) ? px.width / px.height : 1.0f;
}

namespace {

glm::vec2 ScreenToNdc(const Rect& px, glm::vec2 screenPoint) {
    // An empty rect divides by 1 instead of 0, which keeps the result finite.
    const float w = px.width > 0.0f ? px.width : 1.0f;
    const float h = px.height > 0.0f ? px.height : 1.0f;
    // Maps the rect to -1..1: with px.x and width both 500, pixel 750 becomes 0.5 * 2 - 1 = 0, the
    // centre.
    return {(screenPoint.x - px.x) / w * 2.0f - 1.0f, (screenPoint.y - px.y) / h * 2.0f - 1.0f};
}

} // namespace

Ray ScreenPointToRay(const CameraDesc& camera, glm::vec2 screenPoint, glm::vec2 screenSize) {
    const Rect px = ViewportPixels(camera, screenSize);
    const glm::vec2 ndc = ScreenToNdc(px, screenPoint);
    const glm::mat4 invProj = glm::inverse(ProjectionMatrix(camera, ViewportAspect(camera, screenSize)));
    // Work in camera space, then rotate: keeps precision for cameras far from the origin.
    glm::vec4 nearPt = invProj * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farPt = invProj * glm::vec4(ndc, 1.0f, 1.0f);
    // The inverse projection leaves homogeneous coordinates, so each point is divided by its own w
    // before the two are subtracted.
    const glm::vec3 n = glm::vec3(nearPt) / nearPt.w;
    const glm::vec3 f = glm::vec3(farPt) / farPt.w;
    const glm::quat q = glm::normalize(camera.rotation);
    return {camera.position + q * n, glm::normalize(q * (f - n))};
}

glm::vec3 WorldToScreenPoint(const CameraDesc& camera, glm::vec3 worldPoint, glm::vec2 screenSize) {
    const Rect px = ViewportPixels(camera, screenSize);
    const glm::vec4 viewPt = ViewMatrix(camera) * glm::vec4(worldPoint, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(camera, ViewportAspect(camera, screenSize)) * viewPt;
    // Behind the camera w is negative; dividing still mirrors the point the usual way, and z tells.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    // Returns the camera-space z in metres, not the non-linear clip depth, so ScreenToWorldPoint
    // can take the result back.
    return {px.x + (ndc.x * 0.5f + 0.5f) * px.width, px.y + (ndc.y * 0.5f + 0.5f) * px.height, viewPt.z};
}

glm::vec3 ScreenToWorldPoint(const CameraDesc& camera, glm::vec3 screenPoint, glm::vec2 screenSize) {
    const Rect px = ViewportPixels(camera, screenSize);
    const glm::vec2 ndc = ScreenToNdc(px, glm::vec2(screenPoint));
    const glm::mat4 proj = ProjectionMatrix(camera, ViewportAspect(camera, screenSize));
    // Perspective: camera-space x = ndc.x * z / proj[0][0], likewise y.
    const float z = screenPoint.z;
    // At a 90 degree field of view proj[1][1] is 1, so ndc.y = 0.5 at z = 10 gives y = 5. With z =
    // 0 every pixel maps to the camera position.
    const glm::vec3 cameraPt(ndc.x * z / proj[0][0], ndc.y * z / proj[1][1], z);
    return camera.position + glm::normalize(camera.rotation) * cameraPt;
}

} // namespace vorn
