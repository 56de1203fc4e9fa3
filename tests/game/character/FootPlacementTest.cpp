// Foot placement on the animated humanoid: feet on steps and platforms, the body lowered to the
// lower foot, the switches that turn goals and body placement off, and the player's jump.

#include <gtest/gtest.h>

#include "engine/render/ModelBody.h"
#include "game/character/VornFootPlacement.h"
#include "tests/game/common/GameWorld.h"

namespace vorn::test {
namespace {

using B = VORN_INPUT_SYSTEM::Buttons;

/// A standing humanoid (no controller) with foot placement and a probe reading its goals.
struct Body {
    GameObject* object;
    Animator* anim;
    VornFootPlacement* feet;
    IKProbe* probe;

    Transform& bone(HumanBodyBones b) const { return *anim->GetBoneTransform(b); }
    const IKProbe::Goal& goal(AvatarIKGoal g) const { return (*probe)[g]; }
    /// How far the foot placement holds the hips below the animation's own height.
    float drop() const { return feet->Animation_Y_BodyPosition - bone(HumanBodyBones::Hips).position().y; }
};

/// The demo body, or with `mannequin` the rigged model's.
Body StandingBody(GameWorld& w, Vector3 at, bool mannequin = false) {
    GameObject* made = nullptr;
    {
        World::NoWakeScope asleep(w.world());
        made = &w.world().CreateGameObject("Body");
        made->transform().SetPosition(at);
        if (mannequin) {
            made->AddComponent<ModelBody>().model = "Mannequin.glb";
            made->AddComponent<Animator>().controller = "CharacterMannequin";
        }
    }
    GameObject& o = *made;
    w.world().Wake(o);
    if (!mannequin) {
        o.AddComponent<HumanoidBody>();
        o.AddComponent<Animator>().SetController("Character");
    }
    auto& anim = *o.GetComponent<Animator>();
    auto& feet = o.AddComponent<VornFootPlacement>();
    feet.GroundLayers = LayerMask::GetMask({"Default", "Terrain"});
    auto& probe = o.AddComponent<IKProbe>(); // after the feet: reads the goals they set
    return {&o, &anim, &feet, &probe};
}

struct GroundCase {
    const char* name;
    float rootY;      ///< the body stands at this height
    float stepHeight; ///< a box of this height under the left half (x < 0); 0 = none
    float leftGoal;   ///< expected goal heights, m
    float rightGoal;
    float drop; ///< expected body lowering, m
};

/// Each case on the demo body and on the rigged mannequin.
class Ground : public ::testing::TestWithParam<std::tuple<GroundCase, bool>> {};

TEST_P(Ground, FeetRestOnWhatIsUnderThemAndTheBodyLowersToTheLowerFoot) {
    const GroundCase& t = std::get<0>(GetParam());
    GameWorld w;
    w.Ground();
    if (t.stepHeight > 0) w.Box("Step", Vector3(-0.55f, t.stepHeight / 2, 0), Vector3(0.9f, t.stepHeight, 2));
    Body b = StandingBody(w, Vector3(0, t.rootY, 0), std::get<1>(GetParam()));
    w.Seconds(2);
    ASSERT_TRUE(b.feet->configured());
    const float ankle = b.feet->FootHeight;
    for (AvatarIKGoal g : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot}) {
        SCOPED_TRACE(g == AvatarIKGoal::LeftFoot ? "left" : "right");
        EXPECT_NEAR(b.goal(g).positionWeight, 1, 1e-3f);
        EXPECT_GT(b.goal(g).rotationWeight, 0.99f) << "a planted foot takes the ground's tilt";
        EXPECT_NEAR(b.goal(g).position.y, (g == AvatarIKGoal::LeftFoot ? t.leftGoal : t.rightGoal) + ankle,
                    0.015f);
        // The solver puts the ankle on the goal.
        const Transform& foot =
            b.bone(g == AvatarIKGoal::LeftFoot ? HumanBodyBones::LeftFoot : HumanBodyBones::RightFoot);
        EXPECT_NEAR(foot.position().y, b.goal(g).position.y, 0.01f);
    }
    EXPECT_NEAR(b.drop(), t.drop, 0.015f);
    EXPECT_GE(b.feet->BodyPositionOffset, -b.feet->MaxBodyCrouchHeight);
    EXPECT_LE(b.feet->BodyPositionOffset, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Ground,
    ::testing::Combine(::testing::Values(GroundCase{"flat", 0, 0, 0, 0, 0},
                                         GroundCase{"left_foot_on_a_step", 0, 0.2f, 0.2f, 0, 0},
                                         GroundCase{"right_foot_off_a_platform", 0.3f, 0.3f, 0.3f, 0, 0.3f},
                                         // 0.6 m or more above the root is no step: that foot stays at
                                         // the root's level.
                                         GroundCase{"step_too_high", 0, 0.7f, 0, 0, 0}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_mannequin" : "");
    });

struct SwitchCase {
    const char* name;
    void (*apply)(VornFootPlacement&); ///< applied before every frame, as the character does
    bool goals;                        ///< the feet still get goals
    bool lowered;                      ///< the body is still lowered to the lower foot
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switches, TurnGoalsAndBodyPlacementOff) {
    const SwitchCase& t = GetParam();
    GameWorld w;
    w.Ground();
    w.Box("Platform", Vector3(-0.55f, 0.15f, 0), Vector3(0.9f, 0.3f, 2));
    Body b = StandingBody(w, Vector3(0, 0.3f, 0));
    w.Seconds(2);
    ASSERT_NEAR(b.drop(), 0.3f, 0.015f);

    for (int frame = 0; frame < 100; ++frame) {
        t.apply(*b.feet);
        w.Tick();
    }
    for (AvatarIKGoal g : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot}) {
        EXPECT_EQ(b.goal(g).positionWeight > 0.99f, t.goals);
        if (!t.goals) {
            EXPECT_EQ(b.goal(g).positionWeight, 0);
            EXPECT_EQ(b.goal(g).rotationWeight, 0);
        }
    }
    EXPECT_NEAR(b.drop(), t.lowered ? 0.3f : 0.0f, 0.015f);
}

INSTANTIATE_TEST_SUITE_P(
    Off, Switches,
    ::testing::Values(SwitchCase{"smooth_ik_transition_off",
                                 [](VornFootPlacement& f) { f.SmoothIKTransition = false; }, false, false},
                      SwitchCase{"foot_placement_off",
                                 [](VornFootPlacement& f) { f.EnableFootPlacement = false; }, false, false},
                      SwitchCase{"body_positioning_blocked",
                                 [](VornFootPlacement& f) { f.BlockBodyPositioning = true; }, true, false},
                      SwitchCase{"dynamic_body_placing_off",
                                 [](VornFootPlacement& f) { f.EnableDynamicBodyPlacing = false; }, true,
                                 false},
                      SwitchCase{"just_calculate",
                                 [](VornFootPlacement& f) { f.JustCalculateBodyPosition = true; }, true,
                                 false},
                      SwitchCase{"all_on", [](VornFootPlacement&) {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FootPlacement, WithCurvesTheWalkLiftsEachFootByHalfItsCurve) {
    GameWorld w;
    w.Ground();
    Body b = StandingBody(w, Vector3(0, 0, 0));
    VornFootPlacement& f = *b.feet;
    f.UseDynamicFootPlacing = false;
    b.anim->applyRootMotion = false; // walking on the spot
    b.anim->SetFloat("velocity", 0.5f);
    w.Seconds(1);
    float highestLift = 0, highestCurve = 0, highestGoal = 0;
    int swings = 0;
    for (int frame = 0; frame < 100; ++frame) {
        w.Tick();
        const float curve = b.anim->GetFloat("LeftFootHeight");
        highestCurve = std::max(highestCurve, curve);
        highestLift = std::max(highestLift, f.LeftFootHeightFromGround);
        // Above the pitch-adjusted ankle height on flat ground: the lift.
        highestGoal = std::max(highestGoal, b.goal(AvatarIKGoal::LeftFoot).position.y - f.LeftFootHeight);
        if (curve > 0.1f) { // the left foot swings while the right one stands
            ++swings;
            EXPECT_GT(f.LeftFootHeightFromGround, f.RightFootHeightFromGround + 0.02f);
        }
    }
    EXPECT_GT(swings, 2);
    ASSERT_GT(highestCurve, 0.1f);
    EXPECT_LE(highestLift, 0.5f * highestCurve);
    EXPECT_GT(highestLift, 0.35f * highestCurve) << "smoothed, the lift still reaches most of half the curve";
    EXPECT_NEAR(highestGoal, highestLift, 0.02f);
}

TEST(FootPlacement, SetUpFromTheSkeletonOrNotAtAll) {
    GameWorld w;
    w.Ground();
    Body b = StandingBody(w, Vector3(0, 0, 0));
    w.Tick();
    VornFootPlacement& f = *b.feet;
    ASSERT_TRUE(f.configured());
    EXPECT_EQ(f.LeftFoot.get(), &b.bone(HumanBodyBones::LeftFoot));
    EXPECT_EQ(f.RightFoot.get(), &b.bone(HumanBodyBones::RightFoot));
    EXPECT_EQ(f.LeftFootBase_UP->parent(), f.LeftFoot.get());
    EXPECT_EQ(f.RightFootBase_UP->parent(), f.RightFoot.get());
    for (const Ref<Transform>* marker :
         {&f.LeftFootPlaceBase, &f.RightFootPlaceBase, &f.LeftFootBase_UP, &f.RightFootBase_UP})
        EXPECT_TRUE((*marker)->gameObject().hideInHierarchy);
    EXPECT_FALSE(f.Started);
    w.Seconds(0.2f);
    EXPECT_TRUE(f.Started);

    // An empty mask becomes "Default"; feet given beforehand leave the component inert.
    GameObject& other = w.world().CreateGameObject("Other");
    other.AddComponent<HumanoidBody>();
    other.AddComponent<Animator>().SetController("Character");
    auto& preset = other.AddComponent<VornFootPlacement>();
    preset.LeftFoot = other.GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::LeftFoot);
    auto& probe = other.AddComponent<IKProbe>();
    w.Seconds(1);
    EXPECT_EQ(preset.GroundLayers, LayerMask::GetMask({"Default"}));
    EXPECT_FALSE(preset.configured());
    EXPECT_FALSE(preset.LeftFootPlaceBase);
    EXPECT_EQ(probe[AvatarIKGoal::LeftFoot].positionWeight, 0);
    EXPECT_GT(probe.passes, 0);
}

TEST(FootPlacement, ThePlayersJumpFadesTheGoalsAndBlocksTheBodyUntilItHasLanded) {
    // The player stands on the world origin: ground right there still counts as ground.
    GameWorld w;
    w.Ground();
    w.SpawnCamera();
    GameObject* prefab = w.engine.levels().GetTemplate("Player");
    ASSERT_NE(prefab, nullptr);
    GameObject& player = w.world().Instantiate(*prefab, Vector3(0, 0, 0), QuaternionIdentity());
    auto* feet = player.GetComponent<VornFootPlacement>();
    ASSERT_NE(feet, nullptr) << "the Player template carries the foot placement";
    auto& probe = player.AddComponent<IKProbe>();
    auto& c = *player.GetComponent<ThirdPersonController>();
    w.Seconds(1.5f);
    ASSERT_TRUE(feet->configured());
    EXPECT_TRUE(feet->GroundLayers.Contains(LayerMask::NameToLayer("Terrain")));
    EXPECT_FALSE(feet->BlockBodyPositioning);
    for (AvatarIKGoal g : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot}) {
        EXPECT_GT(probe[g].positionWeight, 0.99f);
        EXPECT_NEAR(probe[g].position.y, feet->FootHeight, 0.015f);
    }

    w.input().Press(B::JumpButton);
    w.Tick();
    w.input().Release(B::JumpButton);
    float lowestWeight = 1;
    bool blocked = false;
    for (int i = 0; i < 30; ++i) { // 0.6 s in the air
        w.Tick();
        lowestWeight = std::min(lowestWeight, probe[AvatarIKGoal::LeftFoot].positionWeight);
        blocked = blocked || feet->BlockBodyPositioning;
    }
    EXPECT_TRUE(blocked);
    EXPECT_EQ(lowestWeight, 0) << "the goals faded out in the air";
    for (int i = 0; i < 200 && !c.IsGrounded; ++i)
        w.Tick();
    ASSERT_TRUE(c.IsGrounded);
    w.Seconds(1.5f);
    EXPECT_FALSE(feet->BlockBodyPositioning);
    EXPECT_GT(probe[AvatarIKGoal::LeftFoot].positionWeight, 0.99f);
}

} // namespace
} // namespace vorn::test
