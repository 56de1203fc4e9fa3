#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

#include "engine/animation/internal/AnimMath.h"

namespace vorn {

namespace {

// Curve values as plain vectors, so one Hermite routine serves floats, positions and rotations.
inline float ToVec(float v) {
    return v;
}
inline glm::vec3 ToVec(const glm::vec3& v) {
    return v;
}
inline glm::vec4 ToVec(const glm::quat& q) {
    return glm::vec4(q.x, q.y, q.z, q.w);
}

inline float FromVec(float v, float) {
    return v;
}
inline glm::vec3 FromVec(const glm::vec3& v, const glm::vec3&) {
    return v;
}
inline glm::quat FromVec(const glm::vec4& v, const glm::quat& fallback) {
    return anim::NormalizeOr(glm::quat(v.w, v.x, v.y, v.z), fallback);
}

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
    return a + (b - a) * t;
}
inline glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t) {
    return anim::Slerp(a, b, t);
}

// Brings a neighbour key into the hemisphere of the key it is compared with (rotations only).
inline float Near(float v, float) {
    return v;
}
inline glm::vec3 Near(const glm::vec3& v, const glm::vec3&) {
    return v;
}
inline glm::quat Near(const glm::quat& v, const glm::quat& ref) {
    return anim::Align(v, ref);
}

// Whether a cyclic curve may borrow keys across the seam: rotations only when both ends agree.
inline bool CanWrap(float, float) {
    return true;
}
inline bool CanWrap(const glm::vec3&, const glm::vec3&) {
    return true;
}
inline bool CanWrap(const glm::quat& a, const glm::quat& b) {
    return std::fabs(anim::Dot(a, b)) > 0.9999f;
}

// `v` moved by (to - from): a key of the neighbouring period.
inline float Shift(float v, float from, float to) {
    return v + (to - from);
}
inline glm::vec3 Shift(const glm::vec3& v, const glm::vec3& from, const glm::vec3& to) {
    return v + (to - from);
}
inline glm::quat Shift(const glm::quat& v, const glm::quat&, const glm::quat&) {
    return v;
}

template <class T> T DefaultValue() {
    return T{};
}
template <> glm::quat DefaultValue<glm::quat>() {
    return anim::Identity();
}

} // namespace

template <class T> T Curve<T>::Sample(float time) const {
    const std::size_t n = times.size();
    if (n == 0) return DefaultValue<T>();
    if (n == 1 || time <= times[0]) return values[0];
    if (time >= times[n - 1]) return values[n - 1];

    const std::size_t i1 =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const std::size_t i0 = i1 - 1;
    const float t0 = times[i0];
    const float t1 = times[i1];
    const float span = t1 - t0;
    const float u = span > 0.0f ? (time - t0) / span : 0.0f;
    const T& p0 = values[i0];
    const T p1 = Near(values[i1], p0);
    if (interpolation == CurveInterpolation::Linear) return Lerp(p0, p1, u);

    // Catmull-Rom tangents. A cyclic curve whose keys span 0..period borrows keys across the seam,
    // shifted by the change over one period so curves that travel (hips moving forward) wrap too.
    const bool wraps =
        cyclic && n > 2 && times[0] <= 0.0f && times[n - 1] >= period && CanWrap(values[0], values[n - 1]);
    float tPrev = t0;
    T pPrev = p0;
    if (i0 > 0) {
        tPrev = times[i0 - 1];
        pPrev = Near(values[i0 - 1], p0);
    } else if (wraps) {
        tPrev = times[n - 2] - period;
        pPrev = Near(Shift(values[n - 2], values[n - 1], values[0]), p0);
    }
    float tNext = t1;
    T pNext = p1;
    if (i1 + 1 < n) {
        tNext = times[i1 + 1];
        pNext = Near(values[i1 + 1], p1);
    } else if (wraps) {
        tNext = times[1] + period;
        pNext = Near(Shift(values[1], values[0], values[n - 1]), p1);
    }
    const auto v0 = ToVec(p0);
    const auto v1 = ToVec(p1);
    const auto m0 = (i0 > 0 || wraps) ? (v1 - ToVec(pPrev)) / (t1 - tPrev) : (v1 - v0) / span;
    const auto m1 = (i1 + 1 < n || wraps) ? (ToVec(pNext) - v0) / (tNext - t0) : (v1 - v0) / span;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    const float h11 = u3 - u2;
    return FromVec(v0 * h00 + m0 * (h10 * span) + v1 * h01 + m1 * (h11 * span), p0);
}

template struct Curve<float>;
template struct Curve<glm::vec3>;
template struct Curve<glm::quat>;

const RotationCurve* AnimationClip::RotationOf(HumanBodyBones bone) const {
    for (const auto& track : rotations)
        if (track.bone == bone) return &track.curve;
    return nullptr;
}

const FloatCurve* AnimationClip::FloatOf(std::string_view trackName) const {
    for (const auto& track : floats)
        if (track.name == trackName) return &track.curve;
    return nullptr;
}

std::uint32_t AnimatorHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace vorn
