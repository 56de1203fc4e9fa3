// Vector helpers: axes, guarded normalise, stepping, projections and the angle reads.
#include "MathTestSupport.h"

namespace vorn {
namespace {

// The axis helpers are usable in constant expressions.
static_assert(Vector3Forward().z == 1.0f && Vector3Left().x == -1.0f && Vector3Down().y == -1.0f);

TEST(MathVector, AxesAreLeftHanded) {
    // Left-handed: right x up = forward, up x forward = right (the numeric cross product).
    EXPECT_EQ(Cross(Vector3Right(), Vector3Up()), Vector3Forward());
    EXPECT_EQ(Cross(Vector3Up(), Vector3Forward()), Vector3Right());
    EXPECT_EQ(Cross(Vector3Forward(), Vector3Right()), Vector3Up());
}

TEST(MathVector, NormalizedReturnsZeroForTinyVectors) {
    struct Case {
        Vector3 v, expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}}, {{0, 0, -7}, {0, 0, -1}},
        {{2e-5f, 0, 0}, {1, 0, 0}}, // above the 1e-5 threshold
        {{1e-6f, 0, 0}, {0, 0, 0}}, // below it: zero, not a wild unit vector
        {{0, 0, 0}, {0, 0, 0}},     // no NaN
    };
    for (const Case& c : cases) {
        EXPECT_VEC3_NEAR(Normalized(c.v), c.expected, 1e-6f) << testing::PrintToString(c.v);
    }
    EXPECT_EQ(Normalized(Vector2(1e-6f, 0)), Vector2(0.0f));
    EXPECT_NEAR(Magnitude(Normalized(Vector2(-5, 12))), 1.0f, 1e-6f);
}

TEST(MathVector, MoveTowardsStepsByDistanceAndLandsExactly) {
    struct Case {
        Vector3 current, target;
        float maxDelta;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3, 4, 0}, 1, {0.6f, 0.8f, 0}},    // one metre along the 3-4-5 line
        {{1, 1, 1}, {1, 1, 4}, 2, {1, 1, 3}},          //
        {{0, 0, 0}, {3, 4, 0}, -1, {-0.6f, -0.8f, 0}}, // negative step backs away
    };
    for (const Case& c : cases)
        EXPECT_VEC3_NEAR(MoveTowards(c.current, c.target, c.maxDelta), c.expected, 1e-6f);

    // Within reach the result is the target itself, bit for bit.
    const Vector3 target(0.1f, 0.7f, -0.3f);
    EXPECT_EQ(MoveTowards(Vector3(0.0f), target, 5.0f), target);
    EXPECT_EQ(MoveTowards(Vector3(0.0f), target, Magnitude(target)), target);
    EXPECT_EQ(MoveTowards(target, target, 0.0f), target);
}

TEST(MathVector, ProjectionsAndClampMagnitude) {
    // The normal need not be unit length; a zero normal leaves v alone (plane) or gives zero (line).
    EXPECT_VEC3_NEAR(ProjectOnPlane({1, 2, 3}, Vector3Up()), Vector3(1, 0, 3), 1e-6f);
    EXPECT_VEC3_NEAR(ProjectOnPlane({1, 2, 3}, {0, 5, 0}), Vector3(1, 0, 3), 1e-6f);
    EXPECT_VEC3_NEAR(ProjectOnPlane({1, 2, 3}, Vector3Zero()), Vector3(1, 2, 3), 0.0f);
    // Onto (1,1,0): dot = 3, |n|^2 = 2 -> 1.5 * (1,1,0).
    EXPECT_VEC3_NEAR(Project({1, 2, 3}, {1, 1, 0}), Vector3(1.5f, 1.5f, 0), 1e-6f);
    EXPECT_VEC3_NEAR(Project({1, 2, 3}, Vector3Zero()), Vector3Zero(), 0.0f);

    EXPECT_VEC3_NEAR(ClampMagnitude(Vector3(3, 4, 0), 2.0f), Vector3(1.2f, 1.6f, 0), 1e-6f);
    EXPECT_EQ(ClampMagnitude(Vector3(3, 4, 0), 10.0f), Vector3(3, 4, 0));
}

TEST(MathVector, LerpClampsAndIsExactAtTheEnds) {
    const Vector3 a(0.3f, 0.7f, 1.1f), b(0.1f, 0.1f, -2.2f); // a + (b - a) * 1 misses each of b's
    EXPECT_EQ(Lerp(a, b, 1.0f), b);
    EXPECT_EQ(Lerp(a, b, 3.0f), b);
    EXPECT_EQ(Lerp(a, b, -1.0f), a);
    EXPECT_VEC3_NEAR(Lerp(Vector3(0.0f), Vector3(4, 8, -2), 0.25f), Vector3(1, 2, -0.5f), 1e-6f);
    EXPECT_VEC3_NEAR(LerpUnclamped(Vector3(0.0f), Vector3(4, 8, -2), 1.5f), Vector3(6, 12, -3), 1e-6f);
}

TEST(MathVector, NearlyEqualUsesSquaredDifference) {
    const Vector3 p(1, 2, 3);
    EXPECT_TRUE(NearlyEqual(p, p + Vector3(5e-6f, 0, 0)));      // 2.5e-11 < 1e-10
    EXPECT_FALSE(NearlyEqual(p, p + Vector3(2e-5f, 0, 0)));     // 4e-10
    EXPECT_FALSE(NearlyEqual(p, p + Vector3(8e-6f, 8e-6f, 0))); // 1.28e-10: per-axis checks would pass
}

TEST(MathVector, AngleWithLengthGuard) {
    struct Case {
        Vector3 a, b;
        float expected, tolerance;
    };
    const Case cases[] = {
        {Vector3Forward(), Vector3Right(), 90, 1e-5f},
        {{1, 0, 0}, {1, 1, 0}, 45, 1e-5f},
        {{2, 0, 0}, {-5, 0, 0}, 180, 1e-5f},
        {{1, 2, 3}, {-2, 0.5f, 1}, 76.509465f, 1e-4f}, // acos(2 / sqrt(14 * 5.25))
        {{1, 0, 0}, {1, 1e-3f, 0}, 0.0572958f, 1e-5f}, // atan(1e-3): small angles stay precise
        {Vector3Zero(), Vector3Right(), 0, 0},         // zero vector -> 0, not NaN
        {{1e-9f, 0, 0}, {0, 1e-9f, 0}, 0, 0},          // sqrt(1e-18 * 1e-18) = 1e-18 < 1e-15 -> 0
        {{1e-9f, 0, 0}, {0, 1, 0}, 90, 1e-4f},         // sqrt(1e-18 * 1) = 1e-9 passes the guard
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Angle(c.a, c.b), c.expected, c.tolerance)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
    // Parallel pairs whose cosine rounds to 1 + 2.2e-16 even in double: clamped, so 0 and 180, not NaN.
    const Vector3 p(-0.16853714f, 1.68778324f, -8.93274879f), q(-8.37052059f, -0.860442162f, -1.42762375f);
    EXPECT_EQ(Angle(p, p * 1.31824017f), 0.0f);
    EXPECT_EQ(Angle(q, q * -2.77450562f), 180.0f);
}

TEST(MathVector, SignedAngleTakesItsSignFromTheAxis) {
    struct Case {
        Vector3 from, to, axis;
        float expected;
    };
    const Case cases[] = {
        {Vector3Forward(), Vector3Right(), Vector3Up(), 90},    // cross(Z, X) = +Y, along the axis
        {Vector3Forward(), Vector3Right(), Vector3Down(), -90}, // same turn seen from below
        {Vector3Forward(), Vector3Left(), Vector3Up(), -90},
        {Vector3Right(), Vector3Forward(), Vector3Up(), -90},
        {Vector3Forward(), {1, 0, 1}, {0, 3, 0}, 45},        // axis length does not matter
        {Vector3Forward(), Vector3Back(), Vector3Up(), 180}, // zero triple product counts positive
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SignedAngle(c.from, c.to, c.axis), c.expected, 1e-4f)
            << testing::PrintToString(c.from) << " -> " << testing::PrintToString(c.to);
    }
}

} // namespace
} // namespace vorn
