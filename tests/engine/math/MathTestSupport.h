/*
 * Gives the math tests tolerance checks that read like built-in gtest assertions. Each EXPECT
 * macro hands its arguments, plus their source text, to a predicate that returns an
 * AssertionResult. On failure the predicate builds its message with PrintToString, which picks up
 * the PrintTo overloads. The rotation check is built on the vector check.
 */
#pragma once
// Assertions for vectors and rotations that compare through glm only, never through the helpers
// under test, and print readable values on failure.

#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace glm {
// gtest finds PrintTo by argument-dependent lookup, so these overloads must stay in the namespace
// of the glm types.
inline void PrintTo(const vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const vec3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const quat& q, std::ostream* os) {
    *os << "(x " << q.x << ", y " << q.y << ", z " << q.z << ", w " << q.w << ")";
}
} // namespace glm

namespace vorn {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "Color(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
} // namespace vorn

namespace vorn::test {

// The unnamed third string is the tolerance's source text, which EXPECT_PRED_FORMAT3 passes
// whether used or not.
inline testing::AssertionResult Vec3Near(const char* aExpr, const char* bExpr, const char*, Vector3 a,
                                         Vector3 b, float tol) {
    // The bound is per component and inclusive: tolerance 0 demands equal values, and a NaN fails.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << aExpr << " = " << testing::PrintToString(a) << ", expected " << bExpr << " = "
           << testing::PrintToString(b) << " (tolerance " << tol << ")";
}

/// Same rotation: both map each basis axis to the same vector (q and -q are equal).
inline testing::AssertionResult SameRotation(const char* aExpr, const char* bExpr, const char*, Quaternion a,
                                             Quaternion b, float tol) {
    const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& v : axes) {
        // The empty names are harmless because only the pass or fail result is used; tol bounds
        // the rotated axes' components, not an angle.
        if (!Vec3Near("", "", "", a * v, b * v, tol)) {
            return testing::AssertionFailure()
                   << aExpr << " = " << testing::PrintToString(a) << " and " << bExpr << " = "
                   << testing::PrintToString(b) << " differ on axis " << testing::PrintToString(v);
        }
    }
    return testing::AssertionSuccess();
}

/// Angles equal modulo 360, in degrees.
inline testing::AssertionResult AngleNear(const char* aExpr, const char* bExpr, const char*, float a, float b,
                                          float tol) {
    // For 350 and 10, d is 340 and the smaller arc, 360 - 340 = 20, is compared.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    if (std::fmin(d, 360.0f - d) <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << aExpr << " = " << a << ", expected " << bExpr << " = " << b
                                       << " (mod 360, tolerance " << tol << ")";
}

} // namespace vorn::test

// The leading :: lets the macros work from any namespace.
#define EXPECT_VEC3_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::vorn::test::Vec3Near, a, b, tol)
#define EXPECT_SAME_ROTATION(a, b, tol) EXPECT_PRED_FORMAT3(::vorn::test::SameRotation, a, b, tol)
#define EXPECT_ANGLE_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::vorn::test::AngleNear, a, b, tol)
