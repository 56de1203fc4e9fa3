// Scalar helpers: angle wrapping, stepping, clamped interpolation and the damped spring.
#include "MathTestSupport.h"

#include <cmath>

namespace vorn {
namespace {

struct AngleCase {
    float a, b, expected;
};

TEST(MathScalar, DeltaAngleIsShortestSignedDifference) {
    const AngleCase cases[] = {
        {350, 10, 20},    // forward across 360
        {10, 350, -20},   // backward across 0
        {0, 190, -170},   // the short way round is negative
        {0, 180, 180},    // a half turn reads +180, never -180
        {180, 0, 180},    //
        {0, 540, 180},    // 540 = 360 + 180
        {-720, 45, 45},   // whole turns drop out
        {1080, -90, -90}, //
        {45, 45, 0},
    };
    for (const AngleCase& c : cases) {
        EXPECT_NEAR(DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
    }
}

TEST(MathScalar, LerpAngleTakesTheShortArcAndClampsT) {
    struct Case {
        float a, b, t, expected;
    };
    const Case cases[] = {
        {350, 10, 0.5f, 0},  // 350 + 20 * 0.5 = 360 = 0 (mod 360)
        {10, 350, 0.5f, 0},  // 10 - 20 * 0.5
        {0, 270, 0.5f, -45}, // -90 is shorter than +270
        {0, 90, 2.0f, 90},   // t clamped to 1
        {0, 90, -1.0f, 0},   // t clamped to 0
        {20, 80, 0.25f, 35}, // plain case: 20 + 60 * 0.25
    };
    for (const Case& c : cases) {
        EXPECT_ANGLE_NEAR(LerpAngle(c.a, c.b, c.t), c.expected, 1e-4f)
            << c.a << " -> " << c.b << " t " << c.t;
    }
}

TEST(MathScalar, MoveTowardsNeverOvershoots) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    const Case cases[] = {
        {0, 10, 3, 3},
        {10, 0, 3, 7},
        {0, 10, 20, 10},           // within reach: lands exactly
        {5, 5, 1, 5},              //
        {0.1f, 0.3f, 0.25f, 0.3f}, // lands on target bit for bit, no 0.1 + 0.25 = 0.35
        {0, 10, -1, -1},           // negative step moves away
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveTowards(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target;
    }
    // Angles: the step goes the short way across 0/360 and lands exactly on the target.
    EXPECT_NEAR(MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
    EXPECT_NEAR(MoveTowardsAngle(10, 350, 5), 5, 1e-4f);
    EXPECT_EQ(MoveTowardsAngle(350, 10, 30), 10);
}

TEST(MathScalar, ClampLerpInverseLerpRepeat) {
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp(7, 0, 5), 5);
    EXPECT_EQ(Lerp(2.0f, 4.0f, 1.5f), 4.0f); // clamped
    EXPECT_EQ(LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(Lerp(0.3f, 0.1f, 1.0f), 0.1f); // exact at the end: a + (b - a) * t gives 0.099999994
    EXPECT_EQ(InverseLerp(10, 20, 15), 0.5f);
    EXPECT_EQ(InverseLerp(20, 10, 12.5f), 0.75f);
    EXPECT_EQ(InverseLerp(10, 20, 30), 1.0f);
    EXPECT_EQ(InverseLerp(10, 10, 5), 0.0f); // empty range, no division by zero

    const AngleCase repeat[] = {{370, 360, 10}, {-10, 360, 350}, {360, 360, 0}, {7.5f, 2.5f, 0}, {5, 0, 0}};
    for (const AngleCase& c : repeat) {
        EXPECT_NEAR(Repeat(c.a, c.b), c.expected, 1e-4f) << c.a << " mod " << c.b;
    }
    // -1e-6 + 360 rounds to 360.0f; the result must still be inside [0, 360).
    const float wrapped = Repeat(-1e-6f, 360);
    EXPECT_GE(wrapped, 0.0f);
    EXPECT_LT(wrapped, 360.0f);
}

TEST(MathScalar, ApproximatelyIsRelativeAndSignCountsZeroPositive) {
    struct Case {
        float a, b;
        bool expected;
    };
    const Case cases[] = {
        {1, 1 + 1e-7f, true},      // one ulp apart
        {1, 1.00001f, false},      // 1e-5 relative
        {1e6f, 1e6f + 0.5f, true}, // 5e-7 relative
        {0, 0, true},              //
        {0, 1e-10f, false},        // near zero only exact values match
    };
    for (const Case& c : cases)
        EXPECT_EQ(Approximately(c.a, c.b), c.expected) << c.a << " vs " << c.b;

    EXPECT_EQ(Sign(0.0f), 1.0f);
    EXPECT_EQ(Sign(-0.0f), 1.0f);
    EXPECT_EQ(Sign(-2.0f), -1.0f);
    EXPECT_EQ(Sign(3.0f), 1.0f);
}

TEST(MathScalar, SmoothDampOneStepByHand) {
    // smoothTime 1 -> omega = 2; dt 0.1 -> x = 0.2;
    // decay = 1 / (1 + 0.2 + 0.48 * 0.04 + 0.235 * 0.008) = 1 / 1.22108 = 0.818947.
    // change = 0 - 10 = -10; temp = (0 + 2 * -10) * 0.1 = -2;
    // velocity = (0 - 2 * -2) * 0.818947 = 3.275789; output = 10 + (-10 - 2) * 0.818947 = 0.172634.
    float velocity = 0.0f;
    EXPECT_NEAR(SmoothDamp(0.0f, 10.0f, velocity, 1.0f, 0.1f), 0.172634f, 1e-5f);
    EXPECT_NEAR(velocity, 3.275789f, 1e-5f);
}

TEST(MathScalar, SmoothDampFollowsTheCriticallyDampedSpring) {
    // Exact spring from rest, omega = 2 / smoothTime = 4, distance 10:
    // x(t) = 10 - 10 (1 + 4t) e^(-4t); v(t) = 10 * 16 t e^(-4t). At t = 1: x = 9.084218, v = 2.930502.
    // The step approximates e^-x by a cubic, so allow 1%.
    float x = 0.0f, velocity = 0.0f;
    for (int i = 0; i < 60; ++i)
        x = SmoothDamp(x, 10.0f, velocity, 0.5f, 1.0f / 60.0f);
    EXPECT_NEAR(x, 9.084218f, 0.01f * 9.084218f);
    EXPECT_NEAR(velocity, 2.930502f, 0.01f * 2.930502f);

    // The vector form is the same spring along the line to the target.
    Vector3 p(0.0f), pv(0.0f);
    for (int i = 0; i < 60; ++i)
        p = SmoothDamp(p, Vector3(0, 0, 10), pv, 0.5f, 1.0f / 60.0f);
    EXPECT_VEC3_NEAR(p, Vector3(0, 0, x), 1e-4f);
    EXPECT_VEC3_NEAR(pv, Vector3(0, 0, velocity), 1e-4f);
}

TEST(MathScalar, SmoothDampStopsOnTheTargetInsteadOfPassingIt) {
    // omega = 2, dt 0.5 -> x = 1, decay = 1 / 2.715 = 0.368324; change = -10;
    // temp = (100 - 20) * 0.5 = 40; raw output = 10 + (-10 + 40) * 0.368324 = 21.05 > 10: clamp to 10.
    float velocity = 100.0f;
    EXPECT_EQ(SmoothDamp(0.0f, 10.0f, velocity, 1.0f, 0.5f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    Vector3 v(0, 0, 100);
    EXPECT_EQ(SmoothDamp(Vector3(0.0f), Vector3(0, 0, 10), v, 1.0f, 0.5f), Vector3(0, 0, 10));
    EXPECT_EQ(v, Vector3(0.0f));
}

TEST(MathScalar, SmoothDampEdgeCases) {
    // A zero step changes nothing, even at rest on the target (no 0/0).
    float velocity = 1.5f;
    EXPECT_EQ(SmoothDamp(3.0f, 3.0f, velocity, 0.3f, 0.0f), 3.0f);
    EXPECT_EQ(velocity, 1.5f);

    // maxSpeed caps the speed: a long chase settles just under 5 units per second.
    float x = 0.0f, fastest = 0.0f;
    velocity = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 600; ++i) {
        const float next = SmoothDamp(x, 100.0f, velocity, 1.0f, dt, 5.0f);
        fastest = std::fmax(fastest, (next - x) / dt);
        x = next;
    }
    EXPECT_LE(fastest, 5.0f);
    EXPECT_GT(fastest, 4.5f);

    // The angle form goes the short way: 350 -> 10 climbs through 360.
    float a = 350.0f;
    velocity = 0.0f;
    for (int i = 0; i < 300; ++i)
        a = SmoothDampAngle(a, 10.0f, velocity, 0.2f, dt);
    EXPECT_NEAR(a, 370.0f, 1e-3f);
}

} // namespace
} // namespace vorn
