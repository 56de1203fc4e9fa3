#pragma once
// Conversions between glm and Bullet, and the input checks shared by every call.
// Both sides use the same component order and the same quaternion product, so values pass unchanged.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vorn::detail {

inline btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

/// Each check logs one error "<call>: <what> <value> ..." and returns false when the value is refused.
bool CheckFinite(const char* call, const char* what, float value, float limit);
bool CheckNonNegative(const char* call, const char* what, float value, float limit);
bool CheckPositive(const char* call, const char* what, float value, float limit);
bool CheckVec(const char* call, const char* what, const glm::vec3& v, float limit);
bool CheckPositiveVec(const char* call, const char* what, const glm::vec3& v, float limit);
/// Finite and not of zero length; `out` gets the normalised rotation.
bool CheckQuat(const char* call, const char* what, const glm::quat& q, glm::quat& out);
/// Finite and not of zero length; `out` gets the unit direction.
bool CheckDirection(const char* call, const char* what, const glm::vec3& v, glm::vec3& out);
bool CheckLayer(const char* call, int layer);

} // namespace vorn::detail
