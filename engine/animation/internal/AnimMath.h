#pragma once
// Small quaternion and vector helpers used inside the animation library. They follow the engine
// conventions (left-handed, +Z forward, Euler degrees applied Z, then X, then Y) and exist here only
// so the library does not wait on the shared math header; they are not part of the public API.

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace vorn::anim {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

inline glm::quat Identity() {
    return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

/// Rotation from Euler degrees applied Z, then X, then Y.
inline glm::quat EulerDegrees(float x, float y, float z) {
    const glm::quat qx = glm::angleAxis(x * kDegToRad, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(y * kDegToRad, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(z * kDegToRad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

inline float Dot(const glm::quat& a, const glm::quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

/// `q` or `-q`, whichever lies in the hemisphere of `ref` (same rotation, safe for component blending).
inline glm::quat Align(const glm::quat& q, const glm::quat& ref) {
    return Dot(q, ref) < 0.0f ? -q : q;
}

inline glm::quat NormalizeOr(const glm::quat& q, const glm::quat& fallback) {
    const float len2 = Dot(q, q);
    if (!(len2 > 1e-12f)) return fallback;
    const float inv = 1.0f / std::sqrt(len2);
    return glm::quat(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}

/// Normalised lerp along the shorter arc; t is not clamped.
inline glm::quat Nlerp(const glm::quat& a, const glm::quat& b, float t) {
    const glm::quat bb = Align(b, a);
    const glm::quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                      a.z + (bb.z - a.z) * t);
    return NormalizeOr(r, a);
}

/// Spherical interpolation along the shorter arc; t is not clamped.
inline glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    const glm::quat bb = Align(b, a);
    const float cosTheta = Dot(a, bb);
    if (cosTheta > 0.9995f) return Nlerp(a, bb, t);
    const float theta = std::acos(std::fmin(cosTheta, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1.0f - t) * theta) / s;
    const float wb = std::sin(t * theta) / s;
    return glm::quat(a.w * wa + bb.w * wb, a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb);
}

/// Shortest-arc rotation turning direction `from` onto direction `to` (identity for zero vectors).
inline glm::quat FromTo(const glm::vec3& from, const glm::vec3& to) {
    const float lf = glm::length(from);
    const float lt = glm::length(to);
    if (lf < 1e-8f || lt < 1e-8f) return Identity();
    const glm::vec3 a = from / lf;
    const glm::vec3 b = to / lt;
    const float d = glm::dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: turn half a circle about any axis perpendicular to `a`.
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), a);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(a, b);
    return NormalizeOr(glm::quat(1.0f + d, c.x, c.y, c.z), Identity());
}

/// Angle between two directions in radians (0 for zero vectors).
inline float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
    const float s = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (s < 1e-15f) return 0.0f;
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, glm::dot(a, b) / s)));
}

/// Twist of `q` about +Y in radians (swing-twist split): stable for pure pitch and roll.
inline float YawOf(const glm::quat& q) {
    if (std::fabs(q.y) < 1e-9f && std::fabs(q.w) < 1e-9f) return 0.0f;
    return 2.0f * std::atan2(q.y, q.w);
}

/// Angle wrapped into -pi..pi.
inline float WrapPi(float a) {
    a = std::fmod(a + kPi, 2.0f * kPi);
    if (a < 0.0f) a += 2.0f * kPi;
    return a - kPi;
}

inline glm::quat YawRotation(float radians) {
    return glm::angleAxis(radians, glm::vec3(0, 1, 0));
}

inline float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace vorn::anim
