#include "engine/math/Math.h"

// Angle reads and rotations built from angles run in double: the inputs are floats, so double keeps
// small angles (aim cones, turn thresholds) exact to far below what gameplay can notice.

namespace vorn {
namespace {

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

/// Degrees wrapped into [0, 360) as float (a value just below 360 rounds to 360.0f, so it reads 0).
float Wrap360(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    float f = static_cast<float>(r);
    if (f >= 360.0f || f == 0.0f) f = 0.0f; // also turns -0 into 0
    return f;
}

/// Shared spring step (critically damped, exponential approximated by a cubic), see SmoothDamp.
struct SpringStep {
    float omega, decay;
    SpringStep(float smoothTime, float deltaTime) {
        omega = 2.0f / std::max(1e-4f, smoothTime);
        const float x = omega * deltaTime;
        decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    }
};

} // namespace

// ---- Scalars -----------------------------------------------------------------------------------

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    if (!(deltaTime > 0.0f)) return current;
    const SpringStep k(smoothTime, deltaTime);
    const float originalTarget = target;
    const float maxChange = maxSpeed * std::max(1e-4f, smoothTime);
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + k.omega * change) * deltaTime;
    currentVelocity = (currentVelocity - k.omega * temp) * k.decay;
    float output = target + (change + temp) * k.decay;
    // Never pass the real target: land on it and stop.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = 0.0f;
    }
    return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, deltaTime,
                      maxSpeed);
}

// ---- Vectors -----------------------------------------------------------------------------------

float Angle(Vector3 from, Vector3 to) {
    const glm::dvec3 a(from), b(to);
    const double denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denominator < 1e-15) return 0.0f;
    const double cosine = std::clamp(glm::dot(a, b) / denominator, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * kRad2DegD);
}

float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    return Angle(from, to) * Sign(glm::dot(axis, glm::cross(from, to)));
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
    if (!(deltaTime > 0.0f)) return current;
    const SpringStep k(smoothTime, deltaTime);
    const Vector3 originalTarget = target;
    const Vector3 change = ClampMagnitude(current - target, maxSpeed * std::max(1e-4f, smoothTime));
    target = current - change;
    const Vector3 temp = (currentVelocity + k.omega * change) * deltaTime;
    currentVelocity = (currentVelocity - k.omega * temp) * k.decay;
    Vector3 output = target + (change + temp) * k.decay;
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        currentVelocity = Vector3Zero();
    }
    return output;
}

// ---- Quaternions -------------------------------------------------------------------------------

Quaternion Euler(float x, float y, float z) {
    const double hx = 0.5 * x * kDeg2RadD, hy = 0.5 * y * kDeg2RadD, hz = 0.5 * z * kDeg2RadD;
    const glm::dquat qx(std::cos(hx), std::sin(hx), 0.0, 0.0); // (w, x, y, z)
    const glm::dquat qy(std::cos(hy), 0.0, std::sin(hy), 0.0);
    const glm::dquat qz(std::cos(hz), 0.0, 0.0, std::sin(hz));
    return Quaternion(qy * qx * qz);
}

Vector3 EulerAngles(Quaternion qf) {
    const glm::dquat q = glm::normalize(glm::dquat(qf)); // zero length gives identity
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // Rotation matrix entries m<row><col> of R = Ry * Rx * Rz. With c/s the cos/sin of each angle:
    // m12 = -sin(pitch); row 1 = (cos(pitch) sin(roll), cos(pitch) cos(roll), -sin(pitch)).
    const double m00 = 1.0 - 2.0 * (y * y + z * z), m01 = 2.0 * (x * y - w * z);
    const double m10 = 2.0 * (x * y + w * z), m11 = 1.0 - 2.0 * (x * x + z * z), m12 = 2.0 * (y * z - w * x);
    const double m20 = 2.0 * (x * z - w * y), m21 = 2.0 * (y * z + w * x);
    const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
    double pitch = std::atan2(-m12, cosPitch);
    double roll = 0.0, cr = 1.0, sr = 0.0; // roll and its cosine and sine
    if (cosPitch > 1e-5) {
        roll = std::atan2(m10, m11);
        cr = m11 / cosPitch;
        sr = m10 / cosPitch;
    } else {
        // Gimbal: yaw and roll turn about the same axis; float noise would pick an arbitrary split.
        pitch = m12 < 0.0 ? 0.5 * 3.14159265358979323846 : -0.5 * 3.14159265358979323846;
    }
    // Yaw from R * Rz(roll)^-1 = Ry * Rx, whose first column is (cos yaw, 0, -sin yaw). Using the roll
    // actually chosen keeps Euler(EulerAngles(q)) == q near the gimbal too.
    const double yaw = std::atan2(-(cr * m20 - sr * m21), cr * m00 - sr * m01);
    return Vector3(Wrap360(pitch * kRad2DegD), Wrap360(yaw * kRad2DegD), Wrap360(roll * kRad2DegD));
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
    const Vector3 a = Normalized(axis);
    if (SqrMagnitude(a) == 0.0f) return QuaternionIdentity();
    return glm::angleAxis(degrees * kDeg2Rad, a);
}

void ToAngleAxis(Quaternion q, float& degrees, Vector3& axis) {
    q = Normalize(q);
    if (q.w < 0.0f) q = -q; // same rotation, angle <= 180
    const Vector3 v(q.x, q.y, q.z);
    const float s = Magnitude(v);
    if (s > 0.0f) {
        degrees = 2.0f * std::atan2(s, q.w) * kRad2Deg;
        axis = v / s;
    } else {
        degrees = 0.0f;
        axis = Vector3Right();
    }
}

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 ff = Normalized(from), tf = Normalized(to);
    if (SqrMagnitude(ff) == 0.0f || SqrMagnitude(tf) == 0.0f) return QuaternionIdentity();
    const glm::dvec3 f = glm::normalize(glm::dvec3(ff)), t = glm::normalize(glm::dvec3(tf));
    const double d = glm::dot(f, t);
    if (d < -1.0 + 1e-12) {
        // Opposite: half a turn about the axis perpendicular to from that is nearest +Y (turn around),
        // or nearest +X when from is vertical (flip over).
        glm::dvec3 axis = glm::dvec3(0, 1, 0) - f * f.y;
        if (glm::dot(axis, axis) < 1e-6) axis = glm::dvec3(1, 0, 0) - f * f.x;
        axis = glm::normalize(axis);
        return Quaternion(0.0f, float(axis.x), float(axis.y), float(axis.z));
    }
    // Half-way quaternion: (cross, 1 + dot) normalised is the rotation by the angle between them.
    const glm::dvec3 c = glm::cross(f, t);
    return Quaternion(glm::normalize(glm::dquat(1.0 + d, c.x, c.y, c.z)));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 z = Normalized(forward);
    if (SqrMagnitude(z) == 0.0f) return QuaternionIdentity();
    const Vector3 x = Cross(Normalized(up), z);
    const float xSq = SqrMagnitude(x);
    if (xSq < kEpsilonSq) return FromToRotation(Vector3Forward(), z);
    const Vector3 right = x / std::sqrt(xSq);
    const glm::mat3 basis(right, Cross(z, right), z); // columns: the rotated +X, +Y, +Z
    return Normalize(glm::quat_cast(basis));
}

float Angle(Quaternion a, Quaternion b) {
    // Relative rotation r = a^-1 b (conjugate is enough: the atan2 form ignores length).
    const glm::dquat r = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
    const double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return static_cast<float>(2.0 * std::atan2(s, std::fabs(r.w)) * kRad2DegD);
}

Quaternion Normalize(Quaternion q) {
    const float len = std::sqrt(glm::dot(q, q));
    return len > 1e-12f ? q / len : QuaternionIdentity();
}

Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = Normalize(a);
    b = Normalize(b);
    float cosine = glm::dot(a, b);
    if (cosine < 0.0f) { // shortest path: b and -b are the same rotation
        b = -b;
        cosine = -cosine;
    }
    if (cosine > 0.9995f) return Normalize(a * (1.0f - t) + b * t); // nearly equal: lerp is exact enough
    const float theta = std::acos(cosine);
    const float sinTheta = std::sin(theta);
    return Normalize(a * (std::sin((1.0f - t) * theta) / sinTheta) + b * (std::sin(t * theta) / sinTheta));
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;
    return Normalize(a * (1.0f - t) + b * t);
}

Quaternion Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    if (maxDegrees >= angle) return to;
    return SlerpUnclamped(from, to, maxDegrees / angle);
}

// ---- Poses and matrices ------------------------------------------------------------------------

Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    const glm::mat3 r = glm::mat3_cast(rotation);
    Matrix4x4 m(1.0f);
    m[0] = Vector4(r[0] * scale.x, 0.0f);
    m[1] = Vector4(r[1] * scale.y, 0.0f);
    m[2] = Vector4(r[2] * scale.z, 0.0f);
    m[3] = Vector4(position, 1.0f);
    return m;
}

bool Decompose(const Matrix4x4& m, Pose& out) {
    const float projective = std::fabs(m[0][3]) + std::fabs(m[1][3]) + std::fabs(m[2][3]);
    if (projective > 1e-6f || std::fabs(m[3][3] - 1.0f) > 1e-6f) return false;
    const Vector3 c0(m[0]), c1(m[1]), c2(m[2]);
    if (SqrMagnitude(c0) < kEpsilonSq || SqrMagnitude(c1) < kEpsilonSq || SqrMagnitude(c2) < kEpsilonSq) {
        return false;
    }
    // Gram-Schmidt gives a proper rotation even with a little shear; a mirror goes into scale.x.
    const bool mirrored = glm::dot(glm::cross(c0, c1), c2) < 0.0f;
    const Vector3 x = glm::normalize(mirrored ? -c0 : c0);
    const Vector3 yRaw = c1 - x * glm::dot(x, c1);
    if (SqrMagnitude(yRaw) < kEpsilonSq) return false;
    const Vector3 y = glm::normalize(yRaw);
    const Vector3 z = glm::cross(x, y);
    out.position = Vector3(m[3]);
    out.rotation = Normalize(glm::quat_cast(glm::mat3(x, y, z)));
    out.scale = Vector3(glm::dot(c0, x), glm::dot(c1, y), glm::dot(c2, z));
    return true;
}

// ---- Shapes ------------------------------------------------------------------------------------

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
    const Vector3 lo = min(), hi = max();
    float tNear = 0.0f, tFar = kInfinity;
    for (int i = 0; i < 3; ++i) {
        const float o = ray.origin[i], d = ray.direction[i];
        if (std::fabs(d) < 1e-12f) { // parallel to this slab: inside it or never
            if (o < lo[i] || o > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - o) / d, t2 = (hi[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (distance) *distance = tNear;
    return true;
}

} // namespace vorn
