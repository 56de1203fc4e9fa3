#pragma once
// Smoothing and angle helpers shared by the gameplay components.
//
// - Blend(x, t, f): x moves toward t by the fraction f of the gap, f clamped to 0..1 (f is
//   usually a rate times the step time).
// - BlendAngle: the same for angles in degrees, the short way round.
// - AngleAboutAxis(a, b, n): angle from a to b in degrees, negative when a x b points against n;
//   0 when either vector is (nearly) zero.

#include "engine/math/Math.h"

namespace vorn {

inline float Blend(float x, float target, float fraction) {
    return x + (target - x) * Clamp01(fraction);
}

float BlendAngle(float x, float target, float fraction);

/// Unsigned angle between a and b in degrees (0 when the length product is below 1e-15).
float UnsignedAngle(const Vector3& a, const Vector3& b);
float AngleAboutAxis(const Vector3& a, const Vector3& b, const Vector3& axis);

/// Squared length below the single-precision value of 1e-10.
inline bool NearlyZero(const Vector3& v) {
    return Dot(v, v) < 9.99999944e-11f;
}

} // namespace vorn
