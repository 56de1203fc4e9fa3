// The controller's flags driven by the input step: crouch, jump, roll, death, locomotion locks,
// the animation parameters and the resilience to missing references.

#include <gtest/gtest.h>

#include "engine/platform/Log.h"
#include "game/character/AdvancedRagdollController.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

TEST(States, CrouchFollowsTheButtonAndRunStandsUp) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Animator& anim = *c.GetComponent<Animator>();
    w.Tick(5);
    w.input().Press(B::CrouchButton);
    w.Tick(3);
    EXPECT_TRUE(c.IsCrouched);
    EXPECT_TRUE(anim.GetBool("crouched"));
    w.input().Release(B::CrouchButton);
    w.Tick();
    EXPECT_FALSE(c.IsCrouched);
    EXPECT_FALSE(anim.GetBool("crouched"));

    // Run while crouched stands up; crouch pressed while running does nothing.
    w.input().Press(B::CrouchButton);
    w.Tick();
    w.input().Hold(B::CrouchButton, false); // no release edge
    w.Tick();
    EXPECT_TRUE(c.IsCrouched);
    w.input().Hold(B::RunButton, true);
    w.Tick();
    EXPECT_FALSE(c.IsCrouched);
    EXPECT_TRUE(c.IsRunning);
    w.input().Press(B::CrouchButton);
    w.Tick(3);
    EXPECT_FALSE(c.IsCrouched);
}

TEST(States, JumpLeavesTheGroundOnceAndLands) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Rigidbody& body = *c.GetComponent<Rigidbody>();
    w.Tick(10);
    w.input().Press(B::JumpButton);
    w.Tick();
    EXPECT_TRUE(c.IsJumping);
    EXPECT_FALSE(c.IsGrounded);
    EXPECT_TRUE(c.IsInvoking("_disablejump"));
    // Impulse 200 * JumpForce on 100 kg: 5 m/s up, less one step of gravity and the extra sink.
    EXPECT_NEAR(body.velocity().y, 5.0f, 0.5f);

    // A second press within the 0.5 s adds nothing, even on the way down.
    float highest = 0;
    for (int i = 0; i < 20; ++i) {
        if (i == 10) w.input().Press(B::JumpButton);
        w.Tick();
        w.input().Hold(B::JumpButton, false);
        highest = std::max(highest, c.transform().position().y);
        EXPECT_FALSE(c.IsGrounded);
    }
    EXPECT_GT(highest, 0.6f);
    EXPECT_LT(highest, 1.6f);
    w.Seconds(1.5f);
    EXPECT_FALSE(c.IsJumping);
    EXPECT_TRUE(c.IsGrounded);
    EXPECT_NEAR(c.transform().position().y, 0, 0.05f);
}

TEST(States, JumpCannotRepeatWithinHalfASecondThoughTheGroundIsInReach) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Rigidbody& body = *c.GetComponent<Rigidbody>();
    w.Tick(10);
    w.input().Press(B::JumpButton);
    w.Tick();
    ASSERT_TRUE(c.IsJumping);
    float previousVy = body.velocity().y;
    bool groundInReach = false;
    // Pressed again every other frame until the timer runs out: no second impulse, although the
    // ground-check box (1 m half height) reaches the floor in the first and last part of the arc.
    for (int frame = 1; frame < 24; ++frame) {
        if (frame % 2 == 0) w.input().Press(B::JumpButton);
        w.Tick();
        w.input().Hold(B::JumpButton, false);
        const float vy = body.velocity().y;
        ASSERT_LE(vy, previousVy + 1e-3f) << "frame " << frame;
        ASSERT_FALSE(c.IsGrounded) << "frame " << frame;
        ASSERT_TRUE(c.IsJumping) << "frame " << frame;
        groundInReach = groundInReach || c.transform().position().y < c.GroundCheckSize - 0.2f;
        previousVy = vy;
    }
    EXPECT_TRUE(groundInReach);
    w.Seconds(1.5f);
    ASSERT_TRUE(c.IsGrounded);
    ASSERT_FALSE(c.IsJumping);
    // Once landed and released, the next press jumps again.
    w.input().Press(B::JumpButton);
    w.Tick();
    EXPECT_TRUE(c.IsJumping);
    EXPECT_GT(body.velocity().y, 4.0f);
}

TEST(States, RollRequestNeedsGroundAndEndsByTimer) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.Tick(10);
    w.input().Press(B::RollButton);
    w.Tick();
    EXPECT_TRUE(c.IsInvoking("_disableroll"));
    c.roll(); // the clip's start event
    EXPECT_TRUE(c.IsRolling);
    w.Tick();
    EXPECT_FALSE(c.InverseKinematics);
    EXPECT_FALSE(c.CanMove || c.IsRolling == false);
    w.Seconds(1.1f);
    EXPECT_FALSE(c.IsRolling);
    EXPECT_FALSE(c.IsInvoking("_disableroll"));

    // In the air a roll press does nothing.
    w.input().Press(B::JumpButton);
    w.Tick(2);
    ASSERT_FALSE(c.IsGrounded);
    w.input().Press(B::RollButton);
    w.Tick();
    EXPECT_FALSE(c.IsInvoking("_disableroll"));
}

TEST(States, RollPushesAlongTheBodysForward) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.Tick(10);
    const float z0 = c.transform().position().z;
    c.roll();
    w.Seconds(0.5f);
    // 4 m/s pushed by position, with a zero speed fraction.
    EXPECT_NEAR(c.transform().position().z - z0, 2.0f, 0.15f);
    EXPECT_FLOAT_EQ(c.VelocityMultiplier, 0);
}

struct DeathCase {
    const char* name;
    bool ragdoll;
    bool slowMotion;
};

class Death : public ::testing::TestWithParam<DeathCase> {};

TEST_P(Death, HealthZeroKillsOnceAndLeavesAnUprightBodyFalling) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    auto& ragdoll = c.gameObject().AddComponent<AdvancedRagdollController>();
    c.RagdollWhenDie = GetParam().ragdoll;
    c.SlowmotionWhenDie = GetParam().slowMotion;
    Animator& anim = *c.GetComponent<Animator>();
    w.input().SetAxes(0, 1);
    w.input().Hold(B::RunButton, true);
    w.Seconds(1);
    c.transform().SetRotation(Euler(10, 35, 5));

    c.Health = -5;
    w.Tick();
    EXPECT_TRUE(c.IsDead);
    EXPECT_EQ(ragdoll.State, GetParam().ragdoll ? RagdollState::Ragdolled : RagdollState::Animated);
    EXPECT_FLOAT_EQ(ragdoll.TimeToGetUp, GetParam().ragdoll ? 900.0f : 3.0f);
    EXPECT_FLOAT_EQ(Time::timeScale(), GetParam().slowMotion ? 0.1f : 1.0f);

    w.Tick();
    const float heading = c.transform().eulerAngles().y;
    w.Tick(3);
    EXPECT_FLOAT_EQ(c.Health, 0);
    EXPECT_FALSE(c.CanMove || c.IsArmed || c.IsRolling || c.IsDriving || c.IsRunning || c.IsCrouched ||
                 c.IsJumping || c.IsGrounded || c.WallInFront || c.InverseKinematics);
    EXPECT_NEAR(c.transform().eulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(c.transform().eulerAngles().z, 0, 1e-3f);
    // A falling ragdoll turns the root toward the way the body lies; otherwise the heading holds.
    if (!GetParam().ragdoll) {
        EXPECT_NEAR(c.transform().eulerAngles().y, heading, 1e-3f);
    }
    EXPECT_GT(heading, 20);
    EXPECT_LT(HorizontalSpeed(c), 1e-3f);
    if (!GetParam().ragdoll && !GetParam().slowMotion) {
        w.Seconds(1);
        EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("Die"));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, Death,
                         ::testing::Values(DeathCase{"plain", false, false},
                                           DeathCase{"ragdoll", true, false},
                                           DeathCase{"slow_motion", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(States, DeadBodyTurnedUpsideDownStandsUprightInsteadOfBreaking) {
    // Upside down about a level axis the heading quaternion (0, y, 0, w) is zero.
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.Tick(5);
    c.Health = 0;
    w.Tick();
    ASSERT_TRUE(c.IsDead);
    c.transform().SetRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f)); // half a turn about X
    w.Tick(3);
    const Quaternion q = c.transform().rotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_GT(Dot(c.transform().up(), Vector3(0, 1, 0)), 0.999f);
    const Vector3 p = c.transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(States, DisableLocomotionForTimeFreezesThenRestores) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    w.input().SetAxes(0, 1);
    w.Seconds(1);
    c.DisableLocomotionForTime(2);
    EXPECT_TRUE(c.DisableAllMove);
    w.Seconds(1.9f);
    EXPECT_TRUE(c.DisableAllMove);
    EXPECT_FLOAT_EQ(c.VerticalY, 0);
    EXPECT_LT(HorizontalSpeed(c), 0.05f);
    w.Seconds(0.2f);
    EXPECT_FALSE(c.DisableAllMove);
    w.Tick();
    EXPECT_FLOAT_EQ(c.VerticalY, 1);

    c.DisableLocomotionForTime(2);
    w.Tick();
    c.move();
    EXPECT_FALSE(c.DisableAllMove);
    EXPECT_TRUE(c.CanMove);
}

TEST(States, AnimationParametersFollowTheStateEveryFrame) {
    GameWorld w;
    ThirdPersonController& c = w.FlatCourse();
    Animator& anim = *c.GetComponent<Animator>();
    w.input().SetAxes(0.7f, 1);
    w.input().Hold(B::RunButton, true);
    for (int i = 0; i < 60; ++i) {
        w.Tick();
        // Scripted values written over the parameters are replaced by the controller each frame.
        anim.SetBool("isgrounded", !c.IsGrounded);
        anim.SetBool("running", false);
        anim.SetBool("armed", true);
        w.Tick();
        ASSERT_EQ(anim.GetBool("isgrounded"), c.IsGrounded);
        ASSERT_TRUE(anim.GetBool("running"));
        ASSERT_FALSE(anim.GetBool("armed"));
    }
    EXPECT_FLOAT_EQ(anim.GetFloat("bodyrotation"), c.BodyRotation);
    EXPECT_NE(c.BodyRotation, 0);
    EXPECT_GT(anim.GetFloat("velocity"), 1.0f);
    EXPECT_FALSE(anim.GetBool("jumping"));
    EXPECT_FALSE(anim.GetBool("crouched"));
    EXPECT_FALSE(anim.GetBool("driving"));
    EXPECT_FLOAT_EQ(anim.GetLayerWeight(1), c.IsArmedWeight);
}

TEST(States, MissingCameraIsReportedAndTheSceneRunsOn) {
    LogCapture log;
    GameWorld w;
    w.Ground();
    ThirdPersonController& c = w.SpawnPlayer(); // no camera, no orbit rig
    GameObject& other = w.SpawnPlayer(Vector3(3, 0, 0)).gameObject();
    (void)other;
    w.Tick(30);
    EXPECT_TRUE(log.Contains("ThirdPersonController"));
    EXPECT_TRUE(log.Contains("Player"));
    EXPECT_TRUE(log.Contains("Update"));
    EXPECT_EQ(w.engine.time().frameCount, 30u);
    // The physics step does not need the camera: gravity and the ground keep the body standing.
    EXPECT_NEAR(c.transform().position().y, 0, 0.05f);
}

TEST(States, AMissingWeaponHolderIsAMissingReferenceAtStartUp) {
    GameWorld w;
    w.Ground();
    w.SpawnCamera();
    ThirdPersonController& c = w.SpawnPlayer();
    c.PivotWeapons = nullptr;
    c.WeaponPositions = nullptr;
    LogCapture log;
    w.Tick(1);
    EXPECT_EQ(
        log.Count("missing reference in ThirdPersonController on 'Player' during Start", LogLevel::Error), 1);
    EXPECT_FALSE(c.WeaponPositions);
}

} // namespace
} // namespace vorn::test
