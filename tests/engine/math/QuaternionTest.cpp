// Rotation conventions. Hand rotations used in the comments (left-handed, +X right, +Y up, +Z forward):
//   yaw +90 (about Y):   Forward -> Right, Right -> Back, Up stays
//   pitch +90 (about X): Forward -> Down, Up -> Forward, Right stays
//   roll +90 (about Z):  Right -> Up, Up -> Left, Forward stays
#include "MathTestSupport.h"

#include <cmath>

namespace vorn {
namespace {

const float kHalfSqrt2 = 0.70710678f;

TEST(MathQuaternion, RotatingForwardYawsRightAndPositivePitchLooksDown) {
    EXPECT_VEC3_NEAR(Euler(0, 90, 0) * Vector3Forward(), Vector3Right(), 1e-6f);
    // Pitch 30: Forward -> (0, -sin 30, cos 30) = (0, -0.5, 0.866025): below the horizon.
    EXPECT_VEC3_NEAR(Euler(30, 0, 0) * Vector3Forward(), Vector3(0, -0.5f, 0.8660254f), 1e-6f);
    EXPECT_VEC3_NEAR(Euler(0, 0, 90) * Vector3Right(), Vector3Up(), 1e-6f);
    // glm's constructor takes w first: this is 180 degrees about Y, not about X.
    EXPECT_VEC3_NEAR(Quaternion(0, 0, 1, 0) * Vector3Forward(), Vector3Back(), 1e-6f);
}

TEST(MathQuaternion, EulerAppliesZThenXThenY) {
    struct Case {
        Vector3 euler, v, expected;
    };
    const Case cases[] = {
        // X90: Up -> Forward; Y90: Forward -> Right. (Y first would give Forward.)
        {{90, 90, 0}, Vector3Up(), Vector3Right()},
        // Z90: Up -> Left; Y90: Left -> Forward. (Y first would give Left.)
        {{0, 90, 90}, Vector3Up(), Vector3Forward()},
        // Z90: Right -> Up; X90: Up -> Forward. (X first would give Up.)
        {{90, 0, 90}, Vector3Right(), Vector3Forward()},
        // Z90: Up -> Left; X90 keeps Left; Y90: Left -> Forward.
        {{90, 90, 90}, Vector3Up(), Vector3Forward()},
        // Z90 keeps Forward; X90: Forward -> Down; Y90 keeps Down.
        {{90, 90, 90}, Vector3Forward(), Vector3Down()},
    };
    for (const Case& c : cases) {
        EXPECT_VEC3_NEAR(Euler(c.euler) * c.v, c.expected, 1e-6f)
            << "Euler" << testing::PrintToString(c.euler);
    }
    // Same order for arbitrary angles, as a product of single-axis turns.
    const Quaternion composed =
        AngleAxis(-70, Vector3Up()) * AngleAxis(25, Vector3Right()) * AngleAxis(130, Vector3Forward());
    EXPECT_SAME_ROTATION(Euler(25, -70, 130), composed, 1e-6f);
}

TEST(MathQuaternion, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 input, expected;
    };
    const Case cases[] = {
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{10, 20, 30}, {10, 20, 30}},
        {{350, 370, -720}, {350, 10, 0}},
        // Pitch past 90 reads as pitch 60 with yaw and roll flipped: Ry(180) Rx(60) Rz(180) has rows
        // (1,0,0), (0,-0.5,-0.866), (0,0.866,-0.5), which is Rx(120).
        {{120, 0, 0}, {60, 180, 180}},
        // Gimbal (pitch +-90): roll reads 0 and yaw takes the whole turn about the vertical.
        // Pitch +90 leaves yaw - roll; pitch -90 leaves yaw + roll.
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 10, 20}, {90, 350, 0}},
        {{-90, 0, 40}, {270, 40, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 e = EulerAngles(Euler(c.input));
        const std::string label =
            "Euler" + testing::PrintToString(c.input) + " read " + testing::PrintToString(e);
        EXPECT_ANGLE_NEAR(e.x, c.expected.x, 1e-3f) << label;
        EXPECT_ANGLE_NEAR(e.y, c.expected.y, 1e-3f) << label;
        EXPECT_ANGLE_NEAR(e.z, c.expected.z, 1e-3f) << label;
    }
}

TEST(MathQuaternion, EulerAnglesRoundTripsEverywhereIncludingNearTheGimbal) {
    const float pitches[] = {-90,   -89.9996f, -89.99f,  -45, 0,   0.001f, 45,
                             89.9f, 89.999f,   89.9996f, 90,  135, 270};
    const float yaws[] = {0, 45, 190, -30};
    const float rolls[] = {0, 30, -120};
    for (float p : pitches) {
        for (float y : yaws) {
            for (float r : rolls) {
                const Quaternion q = Euler(p, y, r);
                const Vector3 e = EulerAngles(q);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(e[i], 0.0f);
                    EXPECT_LT(e[i], 360.0f);
                }
                EXPECT_SAME_ROTATION(Euler(e), q, 5e-5f) << p << " " << y << " " << r;
            }
        }
    }
    // A pitch of exactly 90 built by float products reads cleanly, with no noise moved into roll.
    const Vector3 e = EulerAngles(AngleAxis(37, Vector3Up()) * AngleAxis(90, Vector3Right()));
    EXPECT_NEAR(e.x, 90.0f, 1e-3f);
    EXPECT_NEAR(e.y, 37.0f, 1e-3f);
    EXPECT_EQ(e.z, 0.0f);
}

TEST(MathQuaternion, LookRotationPointsPlusZAlongForward) {
    struct Case {
        Vector3 forward, up, expectedUp; // expectedUp = where the rotation sends +Y
    };
    const Case cases[] = {
        {Vector3Right(), Vector3Up(), Vector3Up()},
        {{3, 0, 0}, Vector3Up(), Vector3Up()},                  // forward length does not matter
        {{0, -1, 1}, Vector3Up(), {0, kHalfSqrt2, kHalfSqrt2}}, // looking down 45: +Y leans forward
        {Vector3Forward(), {0, 1, 1}, Vector3Up()},             // up is only a hint: made perpendicular
        {Vector3Forward(), Vector3Right(), Vector3Right()},     // rolled: +Y onto +X
        {Vector3Up(), Vector3Up(), Vector3Back()},              // fallback: pitch -90, +Y ends on -Z
        {Vector3Down(), Vector3Up(), Vector3Forward()},         // fallback: pitch +90, +Y ends on +Z
        {Vector3Right(), Vector3Zero(), Vector3Up()},           // zero up: fallback yaw 90
    };
    for (const Case& c : cases) {
        const Quaternion q = LookRotation(c.forward, c.up);
        const std::string label = "forward " + testing::PrintToString(c.forward);
        EXPECT_VEC3_NEAR(q * Vector3Forward(), glm::normalize(c.forward), 1e-6f) << label;
        EXPECT_VEC3_NEAR(q * Vector3Up(), c.expectedUp, 1e-6f) << label;
    }
    // Read back as Euler angles: the yaw/pitch/roll a camera would show.
    EXPECT_VEC3_NEAR(EulerAngles(LookRotation(Vector3Right())), Vector3(0, 90, 0), 1e-3f);
    EXPECT_VEC3_NEAR(EulerAngles(LookRotation(Vector3Back())), Vector3(0, 180, 0), 1e-3f);
    EXPECT_VEC3_NEAR(EulerAngles(LookRotation({0, -1, 1})), Vector3(45, 0, 0), 1e-3f);
    EXPECT_VEC3_NEAR(EulerAngles(LookRotation(Vector3Forward(), Vector3Right())), Vector3(0, 0, 270), 1e-3f);
    EXPECT_VEC3_NEAR(EulerAngles(LookRotation(Vector3Up())), Vector3(270, 0, 0), 1e-3f);
    EXPECT_VEC3_NEAR(EulerAngles(LookRotation(Vector3Down())), Vector3(90, 0, 0), 1e-3f);
    EXPECT_EQ(LookRotation(Vector3Zero()), QuaternionIdentity());
}

TEST(MathQuaternion, FromToRotationIsTheShortestTurnIncludingHalfTurns) {
    struct Case {
        Vector3 from, to, probe, probeExpected; // probe pins the rotation axis
    };
    const Case cases[] = {
        {Vector3Forward(), Vector3Right(), Vector3Up(), Vector3Up()},     // yaw 90
        {Vector3Up(), Vector3Forward(), Vector3Forward(), Vector3Down()}, // pitch 90
        {{2, 0, 0}, {0, 0, 5}, Vector3Forward(), Vector3Left()},          // yaw -90, any lengths
        // Opposite: half turn about the perpendicular nearest +Y, else about +X.
        {Vector3Forward(), Vector3Back(), Vector3Right(), Vector3Left()}, // about Y: turn around
        {Vector3Right(), Vector3Left(), Vector3Forward(), Vector3Back()}, // about Y
        {Vector3Up(), Vector3Down(), Vector3Forward(), Vector3Back()},    // about X: flip over
        {{1, 1, 0}, {-1, -1, 0}, {-1, 1, 0}, {-1, 1, 0}},                 // axis (-1,1,0)/sqrt 2 stays put
    };
    for (const Case& c : cases) {
        const Quaternion q = FromToRotation(c.from, c.to);
        const std::string label = testing::PrintToString(c.from) + " -> " + testing::PrintToString(c.to);
        EXPECT_VEC3_NEAR(q * glm::normalize(c.from), glm::normalize(c.to), 1e-6f) << label;
        EXPECT_VEC3_NEAR(q * c.probe, c.probeExpected, 1e-6f) << label;
        EXPECT_NEAR(std::fabs(glm::length(q)), 1.0f, 1e-6f) << label;
    }
    // Minimal: the turn is exactly the angle between the vectors, acos(2 / sqrt(14 * 5.25)) = 76.509465.
    const Quaternion q = FromToRotation({1, 2, 3}, {-2, 0.5f, 1});
    EXPECT_NEAR(2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * kRad2Deg, 76.509465f, 1e-3f);
    EXPECT_EQ(FromToRotation(Vector3Zero(), Vector3Up()), QuaternionIdentity());
}

TEST(MathQuaternion, AngleBetweenRotations) {
    struct Case {
        Quaternion a, b;
        float expected, tolerance;
    };
    const Quaternion yaw90 = Euler(0, 90, 0);
    const Case cases[] = {
        {QuaternionIdentity(), yaw90, 90, 1e-4f},
        {QuaternionIdentity(), AngleAxis(270, Vector3Up()), 90, 1e-4f}, // the short way
        {yaw90, -yaw90, 0, 1e-4f},                                      // q and -q are one rotation
        {Euler(10, 0, 0), Euler(40, 0, 0), 30, 1e-4f},
        {QuaternionIdentity(), AngleAxis(0.01f, Vector3Right()), 0.01f, 1e-5f}, // no acos noise
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Angle(c.a, c.b), c.expected, c.tolerance);
}

TEST(MathQuaternion, NormalisedLerpDiffersFromSlerpAwayFromTheEnds) {
    const Quaternion a = QuaternionIdentity(), b = Euler(0, 90, 0); // b = (0, sin 45, 0, cos 45)
    // Slerp at 0.25: exactly 22.5 degrees about Y.
    const Quaternion s = Slerp(a, b, 0.25f);
    EXPECT_NEAR(s.y, std::sin(11.25f * kDeg2Rad), 1e-6f);
    EXPECT_NEAR(s.w, std::cos(11.25f * kDeg2Rad), 1e-6f);
    // Lerp at 0.25: 0.75 a + 0.25 b = (0, 0.1767767, 0, 0.9267767), length 0.9434856, so
    // (0, 0.1873656, 0, 0.9822903): 2 atan(0.1767767 / 0.9267767) = 21.598161 degrees.
    const Quaternion n = Lerp(a, b, 0.25f);
    EXPECT_NEAR(n.y, 0.1873656f, 1e-6f);
    EXPECT_NEAR(n.w, 0.9822903f, 1e-6f);
    EXPECT_NEAR(Angle(s, n), 22.5f - 21.598161f, 1e-3f);
    // Both meet at the ends and the middle.
    EXPECT_SAME_ROTATION(Lerp(a, b, 0.5f), Slerp(a, b, 0.5f), 1e-6f);
    EXPECT_SAME_ROTATION(Lerp(a, b, 1.0f), b, 1e-6f);
}

TEST(MathQuaternion, SlerpAndLerpTakeTheShortPathAndClamp) {
    const Quaternion a = QuaternionIdentity();
    const Quaternion yaw270 = AngleAxis(270, Vector3Up()); // same as yaw -90
    const Quaternion yaw90 = Euler(0, 90, 0);
    // Halfway to yaw 270 is yaw -45, not +135: Forward -> (-sin 45, 0, cos 45).
    const Vector3 halfway(-kHalfSqrt2, 0, kHalfSqrt2);
    EXPECT_VEC3_NEAR(Slerp(a, yaw270, 0.5f) * Vector3Forward(), halfway, 1e-6f);
    EXPECT_VEC3_NEAR(Lerp(a, yaw270, 0.5f) * Vector3Forward(), halfway, 1e-6f);
    EXPECT_VEC3_NEAR(Slerp(a, -yaw90, 0.5f) * Vector3Forward(), Vector3(kHalfSqrt2, 0, kHalfSqrt2), 1e-6f);

    EXPECT_SAME_ROTATION(Slerp(a, yaw90, 2.0f), yaw90, 1e-6f);
    EXPECT_SAME_ROTATION(Slerp(a, yaw90, -1.0f), a, 1e-6f);
    EXPECT_SAME_ROTATION(Lerp(a, yaw90, 2.0f), yaw90, 1e-6f);
    EXPECT_VEC3_NEAR(SlerpUnclamped(a, yaw90, 2.0f) * Vector3Forward(), Vector3Back(), 1e-5f);
    EXPECT_VEC3_NEAR(SlerpUnclamped(a, yaw90, -0.5f) * Vector3Forward(), halfway, 1e-5f);
    // Nearly equal rotations (the lerp branch) still interpolate the angle.
    EXPECT_NEAR(Angle(a, Slerp(a, AngleAxis(1, Vector3Up()), 0.5f)), 0.5f, 1e-4f);
}

TEST(MathQuaternion, RotateTowardsStepsByDegreesAndLands) {
    const Quaternion from = QuaternionIdentity(), to = Euler(0, 90, 0);
    // 30 degrees of yaw: Forward -> (sin 30, 0, cos 30).
    EXPECT_VEC3_NEAR(RotateTowards(from, to, 30) * Vector3Forward(), Vector3(0.5f, 0, 0.8660254f), 1e-6f);
    EXPECT_EQ(RotateTowards(from, to, 200), to);
    EXPECT_EQ(RotateTowards(to, to, 1), to);
    EXPECT_VEC3_NEAR(RotateTowards(from, to, -30) * Vector3Forward(), Vector3(-0.5f, 0, 0.8660254f), 1e-6f);
}

TEST(MathQuaternion, AngleAxisNormaliseAndInverse) {
    EXPECT_VEC3_NEAR(AngleAxis(90, {0, 5, 0}) * Vector3Forward(), Vector3Right(), 1e-6f); // any axis length
    EXPECT_EQ(AngleAxis(30, Vector3Zero()), QuaternionIdentity());

    float degrees = 0;
    Vector3 axis;
    ToAngleAxis(AngleAxis(270, Vector3Up()), degrees, axis); // reads as the short way: 90 about -Y
    EXPECT_NEAR(degrees, 90, 1e-4f);
    EXPECT_VEC3_NEAR(axis, Vector3Down(), 1e-6f);
    ToAngleAxis(QuaternionIdentity(), degrees, axis);
    EXPECT_EQ(degrees, 0.0f);
    EXPECT_EQ(axis, Vector3Right());

    EXPECT_EQ(Normalize(Quaternion(0, 0, 0, 0)), QuaternionIdentity());
    const Quaternion q = Euler(10, 20, 30);
    EXPECT_SAME_ROTATION(Normalize(q * 3.0f), q, 1e-6f);
    EXPECT_NEAR(Dot(q, q), 1.0f, 1e-6f);
    EXPECT_VEC3_NEAR(Inverse(q) * (q * Vector3(1, 2, 3)), Vector3(1, 2, 3), 1e-5f);
}

} // namespace
} // namespace vorn
