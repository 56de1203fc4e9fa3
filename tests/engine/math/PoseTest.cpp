// Pose transforms: local <-> world for points, directions and vectors; composition; matrices.
#include "MathTestSupport.h"

namespace vorn {
namespace {

// Yawed 90 degrees (local +Z faces world +X, local +X faces world -Z), stretched 2x along local X.
const Pose kYawed{{1, 2, 3}, Euler(0, 90, 0), {2, 1, 1}};

TEST(MathPose, LocalToWorldAndBack) {
    struct Case {
        Vector3 local, worldPoint, worldDirection, worldVector;
    };
    const Case cases[] = {
        // (1,0,0): scale -> (2,0,0); yaw 90 -> (0,0,-2); + (1,2,3) -> (1,2,1).
        {{1, 0, 0}, {1, 2, 1}, {0, 0, -1}, {0, 0, -2}},
        // (0,0,1): scale keeps it; yaw 90 -> (1,0,0); + (1,2,3) -> (2,2,3).
        {{0, 0, 1}, {2, 2, 3}, {1, 0, 0}, {1, 0, 0}},
        // (0,1,0): up stays up -> (1,3,3).
        {{0, 1, 0}, {1, 3, 3}, {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const std::string label = testing::PrintToString(c.local);
        EXPECT_VEC3_NEAR(TransformPoint(kYawed, c.local), c.worldPoint, 1e-6f) << label;
        EXPECT_VEC3_NEAR(TransformDirection(kYawed, c.local), c.worldDirection, 1e-6f) << label;
        EXPECT_VEC3_NEAR(TransformVector(kYawed, c.local), c.worldVector, 1e-6f) << label;
        EXPECT_VEC3_NEAR(InverseTransformPoint(kYawed, c.worldPoint), c.local, 1e-6f) << label;
        EXPECT_VEC3_NEAR(InverseTransformVector(kYawed, c.worldVector), c.local, 1e-6f) << label;
    }
}

TEST(MathPose, InverseTransformDirectionUsesRotationOnly) {
    struct Case {
        Pose pose;
        Vector3 world, local;
    };
    const Case cases[] = {
        {kYawed, Vector3Right(), Vector3Forward()}, // what lies to the world's right is ahead of it
        {kYawed, Vector3Forward(), Vector3Left()},  // the inverse of yaw 90 is yaw -90
        {kYawed, {0, 0, 3}, {-3, 0, 0}},            // length kept, scale ignored
        // Camera pitched down 30: its view line (0, -sin 30, cos 30) is its own forward, and world
        // down is Rx(-30) * (0,-1,0) = (0, -cos 30, sin 30) in its frame.
        {{{0, 0, 0}, Euler(30, 0, 0), {1, 1, 1}}, {0, -0.5f, 0.8660254f}, Vector3Forward()},
        {{{0, 0, 0}, Euler(30, 0, 0), {1, 1, 1}}, Vector3Down(), {0, -0.8660254f, 0.5f}},
    };
    for (const Case& c : cases) {
        EXPECT_VEC3_NEAR(InverseTransformDirection(c.pose, c.world), c.local, 1e-6f)
            << testing::PrintToString(c.world);
    }
}

TEST(MathPose, ZeroScaleAxesInvertToZeroNotInfinity) {
    const Pose flat{{0, 0, 0}, QuaternionIdentity(), {0, 1, 1}};
    EXPECT_EQ(InverseTransformPoint(flat, {5, 2, 3}), Vector3(0, 2, 3));
    EXPECT_EQ(InverseTransformVector(flat, {5, 2, 3}), Vector3(0, 2, 3));
}

TEST(MathPose, ComposeAndRelativeAreInverses) {
    const Pose parent{{1, 2, 3}, Euler(0, 90, 0), {2, 2, 2}};
    const Pose local{{0, 0, 1}, Euler(30, 0, 0), {1, 3, 1}};
    const Pose world = Compose(parent, local);
    // Position: (1,2,3) + yaw90 * (0,0,2) = (3,2,3). Facing: yaw90 * (0,-0.5,0.866) = (0.866,-0.5,0).
    EXPECT_VEC3_NEAR(world.position, Vector3(3, 2, 3), 1e-6f);
    EXPECT_VEC3_NEAR(world.rotation * Vector3Forward(), Vector3(0.8660254f, -0.5f, 0), 1e-6f);
    EXPECT_VEC3_NEAR(world.scale, Vector3(2, 6, 2), 0.0f);
    // Uniform parent scale: composing poses equals transforming twice.
    const Vector3 p(1, 1, 1);
    EXPECT_VEC3_NEAR(TransformPoint(world, p), TransformPoint(parent, TransformPoint(local, p)), 1e-5f);

    const Pose back = Relative(parent, world);
    EXPECT_VEC3_NEAR(back.position, local.position, 1e-6f);
    EXPECT_SAME_ROTATION(back.rotation, local.rotation, 1e-6f);
    EXPECT_VEC3_NEAR(back.scale, local.scale, 1e-6f);
}

TEST(MathPose, MatrixMatchesPoseAndDecomposes) {
    const Matrix4x4 m = TRS(kYawed);
    EXPECT_VEC3_NEAR(Vector3(m * Vector4(1, 0, 0, 1)), Vector3(1, 2, 1), 1e-6f);  // as TransformPoint
    EXPECT_VEC3_NEAR(Vector3(m * Vector4(1, 0, 0, 0)), Vector3(0, 0, -2), 1e-6f); // as TransformVector

    Pose out;
    ASSERT_TRUE(Decompose(m, out));
    EXPECT_VEC3_NEAR(out.position, kYawed.position, 1e-6f);
    EXPECT_SAME_ROTATION(out.rotation, kYawed.rotation, 1e-6f);
    EXPECT_VEC3_NEAR(out.scale, kYawed.scale, 1e-6f);

    // A mirror goes into a negative x scale and rebuilds the same matrix.
    const Matrix4x4 mirrored = TRS({4, 5, 6}, Euler(10, 20, 30), {1, -2, 3});
    ASSERT_TRUE(Decompose(mirrored, out));
    EXPECT_LT(out.scale.x, 0.0f);
    const Matrix4x4 rebuilt = TRS(out);
    for (int c = 0; c < 4; ++c)
        EXPECT_VEC3_NEAR(Vector3(rebuilt[c]), Vector3(mirrored[c]), 1e-5f) << "column " << c;

    // Degenerate and projective matrices are refused and leave out alone.
    const Pose before = out;
    EXPECT_FALSE(Decompose(TRS({0, 0, 0}, QuaternionIdentity(), {0, 1, 1}), out));
    Matrix4x4 projective(1.0f);
    projective[2][3] = 1.0f;
    EXPECT_FALSE(Decompose(projective, out));
    EXPECT_EQ(out.position, before.position);
    EXPECT_EQ(out.scale, before.scale);
}

} // namespace
} // namespace vorn
