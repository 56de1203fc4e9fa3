// Locomotion of the player on a headless course: speeds, turning, slopes, steps.

#include <gtest/gtest.h>

#include "game/utilities/Blending.h"
#include "game/weapons/Weapon.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

TEST(Locomotion, FreshCharacterStartsUnarmedOnTheGround) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.Tick(10);
    EXPECT_TRUE(c.IsGrounded);
    EXPECT_EQ(c.WeaponID, -1);
    EXPECT_FLOAT_EQ(c.Health, 100);
    EXPECT_TRUE(c.InverseKinematics);
    EXPECT_FALSE(c.IsArmed);
    ASSERT_TRUE(c.DirectionTransform);
    EXPECT_EQ(c.DirectionTransform->parent(), &c.transform());
    EXPECT_TRUE(c.DirectionTransform->gameObject().hideInHierarchy);
    EXPECT_TRUE(c.IKPositionLeftHand && c.IKPositionRightHand && c.HumanoidSpine);
}

struct SpeedCase {
    const char* name;
    bool run;
    float speed; ///< m/s the walk or run settles at
    bool armed = false;
};

class SettledSpeed : public ::testing::TestWithParam<SpeedCase> {};

// Four seconds of steady stick let the speed settle before it is read in two ways: from the body's
// motion and from the controller's own fraction times Speed. A Speed of 3 fits the cases: walking
// at fraction 0.5 gives 1.5 m/s, an unarmed run at 1.5 gives 4.5, and an armed run at 1 gives 3.
TEST_P(SettledSpeed, OnFlatGround) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    if (GetParam().armed) {
        Weapon& pistol = w.AddFirearm(c, "Pistol");
        w.Tick();
        w.DrawFirearm(c, pistol);
        ASSERT_TRUE(c.IsArmed);
    }
    w.input().SetAxes(0, 1);
    w.input().Hold(B::RunButton, GetParam().run);
    w.Seconds(4);
    EXPECT_NEAR(HorizontalSpeed(c), GetParam().speed, 0.05f);
    EXPECT_NEAR(c.VelocityMultiplier * c.Speed, GetParam().speed, 0.02f);
    EXPECT_GT(c.transform().position().z, 2.0f);
    EXPECT_TRUE(c.IsMoving);
    EXPECT_EQ(c.IsArmed, GetParam().armed);
}

INSTANTIATE_TEST_SUITE_P(Unarmed, SettledSpeed,
                         ::testing::Values(SpeedCase{"walk", false, 1.5f}, SpeedCase{"run", true, 4.5f},
                                           SpeedCase{"armed_walk", false, 1.5f, true},
                                           SpeedCase{"armed_run", true, 3.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
    const char* name;
    float cameraYaw;
    float h, v;
    // The stick turned by the camera's yaw about the vertical axis: with the camera facing east
    // (yaw 90) its left is +Z, so h = -1 expects (0, 0, 1).
    Vector3 expected; ///< world direction of travel
};

class CameraRelative : public ::testing::TestWithParam<TurnCase> {};

TEST_P(CameraRelative, TurnsAndWalksAlongTheStickAsSeenFromTheCamera) {
    const TurnCase& t = GetParam();
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse(t.cameraYaw);
    w.Tick(5);
    const Vector3 start = c.transform().position();
    w.input().SetAxes(t.h, t.v);
    w.Seconds(5);
    Vector3 moved = c.transform().position() - start;
    moved.y = 0;
    ASSERT_GT(Magnitude(moved), 2.0f);
    // By now the body faces the travel direction and the last stretch runs straight along it.
    EXPECT_GT(Dot(c.transform().forward(), t.expected), 0.99f);
    // The direction helper is held to about 2.6 degrees (cosine 0.999), while the body and its
    // velocity may be off by about 8 (cosine 0.99).
    EXPECT_GT(Dot(c.DirectionTransform->forward(), t.expected), 0.999f);
    const Vector3 v = c.GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(Dot(Normalized(Vector3(v.x, 0, v.z)), t.expected), 0.99f);
}

INSTANTIATE_TEST_SUITE_P(Stick, CameraRelative,
                         ::testing::Values(TurnCase{"forward", 0, 0, 1, {0, 0, 1}},
                                           TurnCase{"right", 0, 1, 0, {1, 0, 0}},
                                           TurnCase{"back", 0, 0, -1, {0, 0, -1}},
                                           TurnCase{"forward_camera_east", 90, 0, 1, {1, 0, 0}},
                                           TurnCase{"left_camera_east", 90, -1, 0, {0, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Locomotion, CurvedMovementWalksAnArcWhileStraightMovementDoesNot) {
    // Turning around: with curved movement the body runs along its own forward while it turns.
    auto sideways = [](bool curved) {
        GameWorld w;
        ThirdPersonController& c = w.FlatCourse();
        c.CurvedMovement = curved;
        w.input().SetAxes(0, 1);
        w.Seconds(2);
        const Vector3 turnStart = c.transform().position();
        w.input().SetAxes(1, 0);
        w.Seconds(0.3f);
        // Forward travel left over after the stick went from +Z to +X: a body that runs along its
        // own turning forward still gains z, and the curved run must gain over 0.1 m more than the
        // straight one.
        return c.transform().position().z - turnStart.z;
    };
    EXPECT_GT(sideways(true), sideways(false) + 0.1f);
}

// A stick value of 0.005 neither sets nor clears IsMoving, so the same input is tried from both
// sides: first on a fresh character, where the flag stays false, then after a full push, where it
// stays true. Going to zero clears it.
TEST(Locomotion, IsMovingKeepsItsValueInsideTheDeadBand) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.input().SetAxes(0.005f, 0);
    w.Tick(5);
    EXPECT_FALSE(c.IsMoving);
    w.input().SetAxes(0, 1);
    w.Tick(5);
    EXPECT_TRUE(c.IsMoving);
    w.input().SetAxes(0.005f, 0);
    w.Tick(5);
    EXPECT_TRUE(c.IsMoving);
    w.input().SetAxes(0, 0);
    w.Tick(2);
    EXPECT_FALSE(c.IsMoving);
}

/// A slope rising towards +Z whose surface passes through (0, 0, z0).
GameObject& Slope(GameWorld& w, float degrees, float z0) {
    const float r = degrees * 3.14159265f / 180.0f;
    const float halfLength = 10, halfThick = 0.5f;
    // Centre below the surface line so the top face passes through (0, 0, z0 + halfLength*cos).
    const Vector3 surfaceMid(0, halfLength * std::sin(r), z0 + halfLength * std::cos(r));
    const Vector3 normal(0, std::cos(r), -std::sin(r));
    // The pitch is negative because a positive turn about X would tip the +Z end down. For 30
    // degrees and z0 = 2 the top face runs from y = 0 at z = 2 to y = 10 at z = 19.3.
    return w.Box("Slope", surfaceMid - normal * halfThick, Vector3(6, 2 * halfThick, 2 * halfLength),
                 "Terrain", Vector3(-degrees, 0, 0));
}

TEST(Locomotion, SlopeSurfaceMeetsTheAngleItIsBuiltWith) {
    GameWorld w;
    w.Ground();
    Slope(w, 30, 2);
    w.Tick(1);
    RaycastHit hit;
    // The ray drops at z = 5, which is 3 m past the slope's foot at z = 2, so it should hit at 3 *
    // tan 30 = 1.73 m, well within its 10 m range.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 5, 5), Vector3(0, -1, 0), hit, 10));
    EXPECT_NEAR(UnsignedAngle(Vector3(0, 1, 0), hit.normal), 30, 0.1f);
    EXPECT_NEAR(hit.point.y, 3 * std::tan(30 * 3.14159265f / 180), 0.02f);
}

struct SlopeCase {
    float degrees;
    bool slides;
};

class SlopeSlideCase : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(SlopeSlideCase, SlidesOnlyWhenSteeperThan45) {
    GameWorld w;
    w.Ground();
    // With the foot at z = -10 the surface at the origin is 10 * tan r high: 8.4 m at 40 degrees
    // and 11.9 m at 50.
    Slope(w, GetParam().degrees, -10);
    w.SpawnCamera();
    // Stand on the slope, 1 m above the surface.
    const float r = GetParam().degrees * 3.14159265f / 180.0f;
    ThirdPersonController& c = w.SpawnPlayer(Vector3(0, 10 * std::tan(r) + 1, 0));
    // Downhill speed is negative, so the minimum over the run is the fastest slide. Both values
    // are gathered every tick, which lets a slide count even if it has ended by the last frame.
    float lowest = 0;
    bool everSliding = false;
    for (int i = 0; i < 60; ++i) {
        w.Tick();
        everSliding = everSliding || c.IsSliding;
        lowest = std::min(lowest, c.SlidingVelocity);
    }
    EXPECT_NEAR(c.GroundAngle, GetParam().degrees, 0.5f);
    EXPECT_EQ(everSliding, GetParam().slides);
    if (GetParam().slides) {
        EXPECT_LT(lowest, -1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, SlopeSlideCase,
                         ::testing::Values(SlopeCase{40, false}, SlopeCase{50, true}));

TEST(Locomotion, SlopeSlideFirstStepOnlyStartsTheSlideThenAddsGravity) {
    GameWorld w;
    w.Ground();
    Slope(w, 50, -10);
    w.SpawnCamera();
    const float r = 50 * 3.14159265f / 180.0f;
    ThirdPersonController& c = w.SpawnPlayer(Vector3(0, 10 * std::tan(r) + 0.05f, 0));
    // -1 means no slide seen yet. The loop stops in the very frame IsSliding first turns true,
    // because the checks below count frames from there: velocity 0, then one gravity step, then
    // two. An extra tick in between would shift them all.
    int firstSliding = -1;
    for (int i = 0; i < 30 && firstSliding < 0; ++i) {
        w.Tick();
        if (c.IsSliding) firstSliding = i;
    }
    ASSERT_GE(firstSliding, 0);
    EXPECT_FLOAT_EQ(c.SlidingVelocity, 0);
    w.Tick();
    EXPECT_NEAR(c.SlidingVelocity, Physics::gravity().y * GameWorld::kFrame, 1e-5f);
    w.Tick();
    EXPECT_NEAR(c.SlidingVelocity, 2 * Physics::gravity().y * GameWorld::kFrame, 1e-5f);
}

/// A slope 60 m wide rising towards +Z from the ground line z = 0; returns the surface point at
/// `along` metres up the slope (x = 0).
Vector3 WideSlope(GameWorld& w, float degrees, float along) {
    const float r = degrees * 3.14159265f / 180.0f;
    const float halfLength = 20, halfThick = 0.5f;
    const Vector3 surfaceMid(0, halfLength * std::sin(r), halfLength * std::cos(r));
    const Vector3 normal(0, std::cos(r), -std::sin(r));
    w.Box("Slope", surfaceMid - normal * halfThick, Vector3(60, 2 * halfThick, 2 * halfLength), "Terrain",
          Vector3(-degrees, 0, 0));
    return Vector3(0, along * std::sin(r), along * std::cos(r));
}

struct SlopeTargetCase {
    const char* name;
    float degrees;
    bool armed;
    bool run;
    float target; ///< VelocityMultiplier the speed fraction settles at
};

class SlopeTarget : public ::testing::TestWithParam<SlopeTargetCase> {};

TEST_P(SlopeTarget, SpeedFractionSettlesAtTheSlopeTarget) {
    // Walking across the slope (along +X) keeps the ground angle while the fraction settles; it
    // starts at 1 so that a target of 0 is reached, not just kept.
    const SlopeTargetCase& t = GetParam();
    GameWorld w;
    w.Ground();
    // Starting 30 m up leaves that much surface below, since a character on a 60 degree face can
    // slide down while it crosses. The spawn at x = -12 and the 60 m width keep the walk along +X
    // on the slope.
    const Vector3 spot = WideSlope(w, t.degrees, 30);
    w.SpawnCamera();
    ThirdPersonController& c = w.SpawnPlayer(spot + Vector3(-12, 0.1f, 0));
    if (t.armed) {
        Weapon& pistol = w.AddFirearm(c, "Pistol");
        w.Tick();
        w.DrawFirearm(c, pistol);
        ASSERT_TRUE(c.IsArmed);
    } else {
        w.Tick(5);
    }
    c.VelocityMultiplier = 1;
    w.input().SetAxes(1, 0);
    w.input().Hold(B::RunButton, t.run);
    w.Seconds(1.5f);
    EXPECT_NEAR(c.GroundAngle, t.degrees, 0.5f);
    EXPECT_TRUE(c.IsGrounded);
    EXPECT_NEAR(c.VelocityMultiplier, t.target, 0.02f);
}

// Each target is a flat-ground fraction less a share of the angle: walk 0.5 - 40/400 = 0.4, run
// 1.5 - 40/40 = 0.5, armed run 1 - 40/90 = 0.56. At 60 degrees the unarmed run formula gives 1.5 -
// 60/40 = 0, while the armed one leaves 1 - 60/90 = 0.33.
INSTANTIATE_TEST_SUITE_P(Targets, SlopeTarget,
                         ::testing::Values(SlopeTargetCase{"walk_40", 40, false, false, 0.5f - 40 / 400.0f},
                                           SlopeTargetCase{"run_40", 40, false, true, 1.5f - 40 / 40.0f},
                                           SlopeTargetCase{"armed_run_40", 40, true, true, 1 - 40 / 90.0f},
                                           SlopeTargetCase{"run_60", 60, false, true, 0},
                                           SlopeTargetCase{"armed_run_60", 60, true, true, 1 - 60 / 90.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Locomotion, StepCorrectionClimbsALowStep) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.Box("Step", Vector3(0, 0.15f, 4), Vector3(4, 0.3f, 4)); // top at 0.3 m, near edge at z = 2
    w.input().SetAxes(0, 1);
    // Gathered every tick, as the flag need not still be set once the character stands on the
    // step. The box ends at z = 6, so a much longer walk would carry the character off the far
    // edge and fail the height check.
    bool adjusted = false;
    for (int i = 0; i < 200; ++i) {
        w.Tick();
        adjusted = adjusted || c.AdjustHeight;
    }
    EXPECT_TRUE(adjusted);
    EXPECT_GT(c.transform().position().z, 2.5f);
    EXPECT_GT(c.transform().position().y, 0.25f);
    EXPECT_TRUE(c.IsGrounded);
}

TEST(Locomotion, StepCorrectionOffLeavesTheCharacterAtTheStep) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    c.EnableStepCorrection = false;
    w.Box("Step", Vector3(0, 0.15f, 4), Vector3(4, 0.3f, 4));
    w.input().SetAxes(0, 1);
    // At the 1.5 m/s walk speed four seconds are ample to reach the edge at z = 2, so staying
    // below 0.1 m means the step held the character back, not that it never arrived.
    w.Seconds(4);
    EXPECT_FALSE(c.AdjustHeight);
    EXPECT_LT(c.transform().position().y, 0.1f);
}

TEST(Locomotion, WallAheadStopsTheWalk) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.Box("Wall", Vector3(0, 1.5f, 3), Vector3(6, 3, 0.4f), "Walls");
    w.input().SetAxes(0, 1);
    w.Seconds(4);
    EXPECT_TRUE(c.WallInFront);
    EXPECT_LT(c.VelocityMultiplier, 0.05f);
    // The wall's near face is at z = 3 - 0.4 / 2 = 2.8. The root has to stop 0.3 m short of it,
    // with 0.05 m of slack, so below 2.55.
    EXPECT_LT(c.transform().position().z, 2.8f - 0.3f + 0.05f);
}

} // namespace
} // namespace vorn::test
