#pragma once
/// Vorn math: the convention helpers every subsystem uses. GLM supplies storage and operators.
///
/// Convention rules (kept everywhere in the engine and the game):
///  - Left-handed axes: +X right, +Y up, +Z forward. Metres, seconds and degrees at public APIs.
///  - Quaternion stores (x, y, z, w), but glm's constructor takes w FIRST: Quaternion(w, x, y, z).
///  - `a * b` applies b first, then a; `q * v` rotates the vector v (glm's operator).
///  - Euler angles are degrees applied Z, then X, then Y (q = qy * qx * qz); read back in [0, 360).
///  - Positive pitch (about +X) turns +Z downward; positive yaw (about +Y) turns +Z toward +X.
///  - A vector is "nearly zero" when its squared length is below kEpsilonSq.
///
/// Sections:
///  1. Types and constants      2. Scalars        3. Vectors
///  4. Quaternions              5. Poses and matrices
///  6. Color                    7. Ray, Bounds, Rect

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

// ---------------------------------------------------------------------------------------------
// 1. Types and constants
// ---------------------------------------------------------------------------------------------

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;
/// Any float vector of L components; the generic vector helpers below accept Vector2/3/4.
template <glm::length_t L> using VectorN = glm::vec<L, float, glm::defaultp>;

inline constexpr float kEpsilonSq = 9.99999944e-11f; ///< squared length below which a vector is zero
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// 2. Scalars (angles in degrees)
// ---------------------------------------------------------------------------------------------

constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
/// Exact at both ends (std::lerp).
inline float LerpUnclamped(float a, float b, float t) {
    return std::lerp(a, b, t);
}
/// t is clamped to 0..1.
inline float Lerp(float a, float b, float t) {
    return std::lerp(a, b, Clamp01(t));
}
/// Where value lies between a and b, clamped to 0..1; 0 when a == b.
inline float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}
/// t wrapped into [0, length); 0 when length <= 0.
inline float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    const float r = t - std::floor(t / length) * length;
    return (r >= length || r < 0.0f) ? 0.0f : r; // rounding can land on either end of the circle
}
/// Shortest signed difference target - current, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    const float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
/// Lerp along the shortest arc; t clamped. The result is not wrapped (LerpAngle(350, 10, .5) = 360).
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}
/// Steps toward target by at most maxDelta without overshooting; a negative maxDelta moves away.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
/// MoveTowards along the shortest arc; returns target once within maxDelta. Not wrapped.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}
/// Critically damped spring toward target; smoothTime ~ seconds to get there, velocity kept by the
/// caller between calls. Never overshoots target; deltaTime <= 0 returns current unchanged.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);
/// SmoothDamp along the shortest arc (degrees).
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed = kInfinity);
/// Relative comparison (1e-6 of the larger magnitude); near zero only (almost) exact values match.
inline bool Approximately(float a, float b) {
    const float tiny = std::numeric_limits<float>::denorm_min() * 8.0f;
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), tiny);
}
/// 1 for values >= 0 (including 0 and -0), else -1.
constexpr float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}

// ---------------------------------------------------------------------------------------------
// 3. Vectors (generic helpers work on Vector2, Vector3 and Vector4)
// ---------------------------------------------------------------------------------------------

constexpr Vector3 Vector3Zero() {
    return Vector3(0.0f, 0.0f, 0.0f);
}
constexpr Vector3 Vector3One() {
    return Vector3(1.0f, 1.0f, 1.0f);
}
constexpr Vector3 Vector3Up() {
    return Vector3(0.0f, 1.0f, 0.0f);
}
constexpr Vector3 Vector3Down() {
    return Vector3(0.0f, -1.0f, 0.0f);
}
constexpr Vector3 Vector3Forward() {
    return Vector3(0.0f, 0.0f, 1.0f);
}
constexpr Vector3 Vector3Back() {
    return Vector3(0.0f, 0.0f, -1.0f);
}
constexpr Vector3 Vector3Right() {
    return Vector3(1.0f, 0.0f, 0.0f);
}
constexpr Vector3 Vector3Left() {
    return Vector3(-1.0f, 0.0f, 0.0f);
}
constexpr Vector2 Vector2Zero() {
    return Vector2(0.0f, 0.0f);
}
constexpr Vector2 Vector2One() {
    return Vector2(1.0f, 1.0f);
}

template <glm::length_t L> float Dot(VectorN<L> a, VectorN<L> b) {
    return glm::dot(a, b);
}
template <glm::length_t L> float SqrMagnitude(VectorN<L> v) {
    return glm::dot(v, v);
}
template <glm::length_t L> float Magnitude(VectorN<L> v) {
    return std::sqrt(glm::dot(v, v));
}
/// Unit vector, or zero when the length is 1e-5 or less.
template <glm::length_t L> VectorN<L> Normalized(VectorN<L> v) {
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : VectorN<L>(0.0f);
}
template <glm::length_t L> float Distance(VectorN<L> a, VectorN<L> b) {
    return Magnitude(b - a);
}
/// Exact at both ends.
template <glm::length_t L> VectorN<L> LerpUnclamped(VectorN<L> a, VectorN<L> b, float t) {
    return a * (1.0f - t) + b * t;
}
/// t clamped to 0..1.
template <glm::length_t L> VectorN<L> Lerp(VectorN<L> a, VectorN<L> b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
/// Steps toward target by at most maxDistanceDelta (metres); lands exactly on target, never past it.
template <glm::length_t L>
VectorN<L> MoveTowards(VectorN<L> current, VectorN<L> target, float maxDistanceDelta) {
    const VectorN<L> delta = target - current;
    const float sq = glm::dot(delta, delta);
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + delta * (maxDistanceDelta / std::sqrt(sq));
}
/// v shortened to maxLength if longer.
template <glm::length_t L> VectorN<L> ClampMagnitude(VectorN<L> v, float maxLength) {
    const float sq = glm::dot(v, v);
    return sq > maxLength * maxLength ? v * (maxLength / std::sqrt(sq)) : v;
}
/// True when the squared difference is below kEpsilonSq.
template <glm::length_t L> bool NearlyEqual(VectorN<L> a, VectorN<L> b) {
    return SqrMagnitude(a - b) < kEpsilonSq;
}

inline Vector3 Cross(Vector3 a, Vector3 b) {
    return glm::cross(a, b);
}
/// v without its component along planeNormal (any length); v itself when the normal is zero.
inline Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    const float sq = glm::dot(planeNormal, planeNormal);
    return sq < kEpsilonSq ? v : v - planeNormal * (glm::dot(v, planeNormal) / sq);
}
/// v's component along onNormal (any length); zero when onNormal is zero.
inline Vector3 Project(Vector3 v, Vector3 onNormal) {
    const float sq = glm::dot(onNormal, onNormal);
    return sq < kEpsilonSq ? Vector3Zero() : onNormal * (glm::dot(v, onNormal) / sq);
}
/// Unsigned angle in degrees, 0..180; 0 when sqrt(|from|^2 |to|^2) < 1e-15.
float Angle(Vector3 from, Vector3 to);
/// Angle(from, to) signed by dot(axis, cross(from, to)); a zero triple product counts as positive.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
/// Vector SmoothDamp; maxSpeed caps the speed (metres per second).
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                   float deltaTime, float maxSpeed = kInfinity);

// ---------------------------------------------------------------------------------------------
// 4. Quaternions (degrees)
// ---------------------------------------------------------------------------------------------

/// Note the argument order of glm's constructor: (w, x, y, z).
constexpr Quaternion QuaternionIdentity() {
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}
/// Rotation by z about +Z, then x about +X, then y about +Y: q = qy * qx * qz.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(Vector3 degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}
/// Inverse of Euler, each angle in [0, 360); pitch reads 0..90 or 270..360. At pitch +-90 (yaw and roll
/// share an axis) roll reads 0 and yaw carries the whole turn.
Vector3 EulerAngles(Quaternion q);
/// Rotation by degrees about axis (any length); identity for a zero axis.
Quaternion AngleAxis(float degrees, Vector3 axis);
/// Angle in 0..180 and unit axis; identity gives 0 about +X.
void ToAngleAxis(Quaternion q, float& degrees, Vector3& axis);
/// Rotation whose +Z is forward and whose +Y is as close to up as possible. Forward nearly zero gives
/// identity. Forward parallel to up (or up zero) gives the shortest rotation from +Z to forward, i.e.
/// for the default up a pure pitch of -90 (looking up; +Y ends on -Z) or +90 (down; +Y on +Z).
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3Up());
/// Shortest rotation taking from's direction to to's. Opposite vectors turn 180 degrees about the axis
/// perpendicular to from that is closest to +Y (or to +X when from is vertical). Zero input: identity.
Quaternion FromToRotation(Vector3 from, Vector3 to);
/// Angle between two rotations in degrees, 0..180 (q and -q are the same rotation).
float Angle(Quaternion a, Quaternion b);
inline float Dot(Quaternion a, Quaternion b) {
    return glm::dot(a, b);
}
inline Quaternion Inverse(Quaternion q) {
    return glm::inverse(q);
}
/// Unit quaternion; identity when the length is (nearly) zero.
Quaternion Normalize(Quaternion q);
/// Spherical interpolation along the shortest path, t clamped to 0..1.
Quaternion Slerp(Quaternion a, Quaternion b, float t);
/// Spherical interpolation along the shortest path, t not clamped (t = 2 turns twice as far).
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
/// Normalised linear interpolation along the shortest path, t clamped. Cheaper than Slerp; its angular
/// speed is not constant (it runs slower at the ends than in the middle).
Quaternion Lerp(Quaternion a, Quaternion b, float t);
/// Normalised linear interpolation along the shortest path, t not clamped.
Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
/// Turns from toward to by at most maxDegrees; lands exactly on to. Negative maxDegrees turns away.
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);

// ---------------------------------------------------------------------------------------------
// 5. Poses and matrices
// ---------------------------------------------------------------------------------------------

/// A position, rotation and scale; points map as position + rotation * (scale * p).
struct Pose {
    Vector3 position{0.0f};                     ///< metres
    Quaternion rotation = QuaternionIdentity(); ///< unit quaternion
    Vector3 scale{1.0f};                        ///< per local axis
};

namespace detail {
/// Component-wise v / s; components whose scale is (nearly) zero map to 0 instead of infinity.
inline Vector3 SafeDivide(Vector3 v, Vector3 s) {
    auto div = [](float a, float b) { return std::fabs(b) < 1e-9f ? 0.0f : a / b; };
    return Vector3(div(v.x, s.x), div(v.y, s.y), div(v.z, s.z));
}
} // namespace detail

/// Local point to world: scale, rotate, translate.
inline Vector3 TransformPoint(const Pose& p, Vector3 point) {
    return p.position + p.rotation * (p.scale * point);
}
/// World point to local; axes with zero scale give 0.
inline Vector3 InverseTransformPoint(const Pose& p, Vector3 point) {
    return detail::SafeDivide(glm::inverse(p.rotation) * (point - p.position), p.scale);
}
/// Local direction to world: rotation only (length kept).
inline Vector3 TransformDirection(const Pose& p, Vector3 direction) {
    return p.rotation * direction;
}
/// World direction to local: rotation only (length kept).
inline Vector3 InverseTransformDirection(const Pose& p, Vector3 direction) {
    return glm::inverse(p.rotation) * direction;
}
/// Local vector to world: scale and rotation, no translation.
inline Vector3 TransformVector(const Pose& p, Vector3 vector) {
    return p.rotation * (p.scale * vector);
}
/// World vector to local: inverse rotation and scale; axes with zero scale give 0.
inline Vector3 InverseTransformVector(const Pose& p, Vector3 vector) {
    return detail::SafeDivide(glm::inverse(p.rotation) * vector, p.scale);
}
/// World pose of a child given its parent's world pose and its own local pose. Scale multiplies per
/// axis, which is exact unless a non-uniformly scaled parent rotates its child (shear is dropped).
inline Pose Compose(const Pose& parent, const Pose& local) {
    return Pose{TransformPoint(parent, local.position), parent.rotation * local.rotation,
                parent.scale * local.scale};
}
/// Local pose that Compose(parent, ·) turns into world (the inverse of Compose).
inline Pose Relative(const Pose& parent, const Pose& world) {
    return Pose{InverseTransformPoint(parent, world.position), glm::inverse(parent.rotation) * world.rotation,
                detail::SafeDivide(world.scale, parent.scale)};
}
/// Matrix of translate * rotate * scale (column vectors: m * Vector4(p, 1) = TransformPoint).
Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
inline Matrix4x4 TRS(const Pose& p) {
    return TRS(p.position, p.rotation, p.scale);
}
/// Splits an affine TRS matrix into a pose (a mirrored matrix gets a negative x scale; shear is
/// dropped). Returns false, leaving out untouched, when an axis has zero length or the matrix is
/// projective.
bool Decompose(const Matrix4x4& m, Pose& out);

// ---------------------------------------------------------------------------------------------
// 6. Color (linear 0..1 channels; arithmetic touches all four channels, alpha included)
// ---------------------------------------------------------------------------------------------

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    bool operator==(const Color&) const = default; ///< exact; see NearlyEqual
};

constexpr Color operator+(Color x, Color y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(Color x, Color y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(Color x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
constexpr Color operator*(float s, Color x) {
    return x * s;
}
constexpr Color operator/(Color x, float s) {
    return {x.r / s, x.g / s, x.b / s, x.a / s};
}
/// Exact at both ends.
constexpr Color LerpUnclamped(Color x, Color y, float t) {
    return x * (1.0f - t) + y * t;
}
/// t clamped to 0..1.
constexpr Color Lerp(Color x, Color y, float t) {
    return LerpUnclamped(x, y, Clamp01(t));
}
constexpr Vector4 ToVector4(Color c) {
    return Vector4(c.r, c.g, c.b, c.a);
}
constexpr Color ToColor(Vector4 v) {
    return {v.x, v.y, v.z, v.w};
}
/// True when the squared difference of the four channels is below kEpsilonSq.
inline bool NearlyEqual(Color x, Color y) {
    return NearlyEqual(ToVector4(x), ToVector4(y));
}

constexpr Color ColorClear() {
    return {0, 0, 0, 0};
}
constexpr Color ColorBlack() {
    return {0, 0, 0, 1};
}
constexpr Color ColorWhite() {
    return {1, 1, 1, 1};
}
constexpr Color ColorGray() {
    return {0.5f, 0.5f, 0.5f, 1};
}
constexpr Color ColorRed() {
    return {1, 0, 0, 1};
}
constexpr Color ColorGreen() {
    return {0, 1, 0, 1};
}
constexpr Color ColorBlue() {
    return {0, 0, 1, 1};
}
constexpr Color ColorYellow() {
    return {1, 1, 0, 1};
}

// ---------------------------------------------------------------------------------------------
// 7. Ray, Bounds, Rect
// ---------------------------------------------------------------------------------------------

struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction = Vector3Forward(); ///< unit length (zero if built from a zero direction)

    Ray() = default;
    /// Normalises direction, so GetPoint's distance is in metres.
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(Normalized(direction_)) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// Axis-aligned box. Contains and Intersects include the faces.
struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f}; ///< half the size, metres, >= 0

    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    static Bounds FromCenterSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }

    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    void SetMinMax(Vector3 lo, Vector3 hi) { *this = FromMinMax(lo, hi); }
    /// Grows to include point.
    void Encapsulate(Vector3 point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }
    /// Grows to include b.
    void Encapsulate(const Bounds& b) { SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
    /// Grows the size by amount on every axis (metres; half on each side).
    void Expand(float amount) { extents += Vector3(amount * 0.5f); }
    bool Contains(Vector3 p) const { return glm::all(glm::lessThanEqual(glm::abs(p - center), extents)); }
    bool Intersects(const Bounds& b) const {
        return glm::all(glm::lessThanEqual(glm::abs(b.center - center), extents + b.extents));
    }
    /// Nearest point of the box to p (p itself when inside).
    Vector3 ClosestPoint(Vector3 p) const { return glm::clamp(p, min(), max()); }
    /// Slab test. On a hit stores the entry distance along ray.direction (0 when the origin is inside).
    bool IntersectRay(const Ray& ray, float* distance = nullptr) const;
};

/// 2D rectangle with x, y at its minimum corner; width and height are expected >= 0.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    /// Min edges inclusive, max edges exclusive, so rects that share an edge never both claim a point.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    /// True when the interiors overlap (touching edges do not count).
    bool Overlaps(const Rect& o) const {
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    bool operator==(const Rect&) const = default;
};

} // namespace vorn
