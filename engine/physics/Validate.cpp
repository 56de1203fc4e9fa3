/*
 * Checks the numbers, vectors, rotations, directions and layers passed to PhysicsWorld calls
 * before they are used. A check returns true when the value may be used; otherwise it logs one
 * error naming the call, the value and the reason, and returns false so the caller can drop the
 * request. Stricter checks run the wider one first and stop at its refusal, so one bad value gives
 * one message. Rotations and directions are also normalised into an out parameter, which stays
 * untouched on refusal.
 */
#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/detail/Convert.h"
#include "engine/platform/Log.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace vorn::detail {
namespace {

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string Vec(const glm::vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return buf;
}

// Built by appending: GCC 12 reports a false -Wrestrict on chains of string + literal.
void Refuse(const char* call, const char* what, const std::string& value, std::string_view why) {
    std::string message = "PhysicsWorld::";
    message.append(call).append(": ").append(what).append(" ").append(value).append(" ");
    message.append(why).append("; ignored");
    Log::Error(message);
}

std::string Exceeds(float limit) {
    std::string text = "exceeds ";
    text.append(Num(limit));
    return text;
}

// One NaN or infinite component is enough to fail the whole vector.
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// The finite test comes first because NaN compares false with any limit and would pass the second
// test. The limit itself is accepted, on both signs.
bool CheckFinite(const char* call, const char* what, float value, float limit) {
    if (!std::isfinite(value)) return Refuse(call, what, Num(value), "is not finite"), false;
    if (std::fabs(value) > limit) return Refuse(call, what, Num(value), Exceeds(limit)), false;
    return true;
}

bool CheckNonNegative(const char* call, const char* what, float value, float limit) {
    if (!CheckFinite(call, what, value, limit)) return false;
    if (value < 0.0f) return Refuse(call, what, Num(value), "is negative"), false;
    return true;
}

// Zero is refused here, unlike in CheckNonNegative; use it for values that end up as divisors,
// such as a wheel's radius.
bool CheckPositive(const char* call, const char* what, float value, float limit) {
    if (!CheckFinite(call, what, value, limit)) return false;
    if (!(value > 0.0f)) return Refuse(call, what, Num(value), "is not positive"), false;
    return true;
}

// The limit applies per component, not to the length.
bool CheckVec(const char* call, const char* what, const glm::vec3& v, float limit) {
    if (!Finite(v)) return Refuse(call, what, Vec(v), "is not finite"), false;
    if (std::fabs(v.x) > limit || std::fabs(v.y) > limit || std::fabs(v.z) > limit)
        return Refuse(call, what, Vec(v), Exceeds(limit)), false;
    return true;
}

bool CheckPositiveVec(const char* call, const char* what, const glm::vec3& v, float limit) {
    if (!CheckVec(call, what, v, limit)) return false;
    if (!(v.x > 0.0f && v.y > 0.0f && v.z > 0.0f))
        return Refuse(call, what, Vec(v), "is not positive"), false;
    return true;
}

// Accepts any usable length and writes the unit rotation: (0, 0, 0, 2) has squared length 4, is
// scaled by 0.5 and becomes the identity.
bool CheckQuat(const char* call, const char* what, const glm::quat& q, glm::quat& out) {
    const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The threshold is on the squared length, so a quaternion must be longer than about 1e-6.
    if (finite && len2 > 1e-12f) {
        out = q * (1.0f / std::sqrt(len2));
        return true;
    }
    // Formatted only when refused: poses pass through here every step.
    char text[128];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", double(q.x), double(q.y), double(q.z), double(q.w));
    Refuse(call, what, text, finite ? "has zero length" : "is not finite");
    return false;
}

bool CheckDirection(const char* call, const char* what, const glm::vec3& v, glm::vec3& out) {
    if (!CheckVec(call, what, v, 3.0e38f)) return false;
    const float len2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // Squared again: a direction must be longer than about 1e-10.
    if (!(len2 > 1e-20f)) return Refuse(call, what, Vec(v), "has zero length"), false;
    out = v * (1.0f / std::sqrt(len2));
    return true;
}

// Builds its own message because the value is an integer.
bool CheckLayer(const char* call, int layer) {
    if (layer >= 0 && layer < kLayerCount) return true;
    std::string message = "PhysicsWorld::";
    message.append(call)
        .append(": layer ")
        .append(std::to_string(layer))
        .append(" is outside 0..31; ignored");
    Log::Error(message);
    return false;
}

} // namespace vorn::detail
