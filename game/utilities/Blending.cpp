#include "game/utilities/Blending.h"

#include <cmath>

namespace vorn {

// From 350 to 10 the gap -340 wraps to 20, so x climbs toward 370; the result is not wrapped back
// into 0..360.
float BlendAngle(float x, float target, float fraction) {
    const float diff = target - x;
    float d = Clamp(diff - std::floor(diff / 360.0f) * 360.0f, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return x + d * Clamp01(fraction);
}

float UnsignedAngle(const Vector3& a, const Vector3& b) {
    const float s = std::sqrt(Dot(a, a) * Dot(b, b));
    if (s < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    return std::acos(Clamp(Dot(a, b) / s, -1.0f, 1.0f)) * 57.29578f;
}

float AngleAboutAxis(const Vector3& a, const Vector3& b, const Vector3& axis) {
    const float u = UnsignedAngle(a, b);
    return Dot(axis, Cross(a, b)) >= 0.0f ? u : -u;
}

} // namespace vorn
