// Root motion: the hips' ground travel and yaw of root-motion clips, reported per update and taken
// out of the pose.

#include "AnimTestUtil.h"

namespace vorn {
namespace {

struct RootRig {
    test::ScratchDir dir;
    std::unique_ptr<AnimatorInstance> anim;
    // Splices the clips, parameters and state into a one-layer controller and loads it from a
    // scratch file. A failed load records the error but leaves `anim` null, so each test asserts
    // on `rig.anim` before using it.
    explicit RootRig(const std::string& clips, const std::string& state = R"({ "name": "S", "clip": "m" })",
                     const std::string& params = "[]") {
        const std::string text = R"({ "parameters": )" + params + R"(, "clips": { )" + clips +
                                 R"( }, "layers": [ { "name": "Base", "defaultState": "S", "states": [ )" +
                                 state + " ] } ] }";
        const auto result = LoadAnimatorController(dir.Write("Rm.json", text));
        EXPECT_TRUE(result) << result.error;
        if (result) anim = std::make_unique<AnimatorInstance>(result.controller, test::Humanoid());
    }
    /// Integrates the deltas like a character root would: returns the root pose after `seconds`.
    RigidTransform Drive(float seconds, float dt) {
        RigidTransform root;
        // Rounds because a quotient such as 0.5 / (1/30) can land just under 15 in float, and
        // truncation would then drop a whole step.
        const int steps = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < steps; ++i) {
            anim->Update(dt);
            // The delta is in the root's own frame at the start of the update, so it is turned by
            // the rotation held before this step. Updating the rotation first would bend each step
            // by its own yaw.
            root.position += root.rotation * anim->DeltaPosition();
            root.rotation = root.rotation * anim->DeltaRotation();
        }
        return root;
    }
    glm::vec3 Hips() const {
        return anim->GetPose().local[anim->GetSkeleton().Bone(HumanBodyBones::Hips)].position;
    }
};

const char* kStraight = R"("m": { "length": 1, "loop": true, "rootMotion": true,
    "hips": [[0, 0.1, 0.9, 0], [0.5, 0.1, 0.95, 1], [1, 0.1, 0.9, 2]] })";

class RootMotion : public ::testing::TestWithParam<float> {};

TEST_P(RootMotion, StraightTravelSumsToTheClipDistanceAcrossLoopSeams) {
    RootRig rig(kStraight);
    ASSERT_TRUE(rig.anim);
    const float dt = GetParam();
    const RigidTransform half = rig.Drive(0.5f, dt);
    EXPECT_NEAR(half.position.z, 1.0f, 1e-3f);
    EXPECT_NEAR(half.position.x, 0.0f, 1e-5f);
    // Drive starts from a fresh identity root, but the animator keeps its clip time. This covers
    // 0.5 s to 2.5 s, passing the seams at 1 and 2, so it measures 2 s at 2 m/s, or 4 m.
    const RigidTransform more = rig.Drive(2.0f, dt); // crosses two seams
    EXPECT_NEAR(more.position.z, 4.0f, 2e-3f);
    // The pose keeps the hips over the root: ground travel removed, height kept.
    EXPECT_FLOAT_EQ(rig.Hips().x, 0.1f);
    EXPECT_FLOAT_EQ(rig.Hips().z, 0.0f);
    // Clip time 2.5 s is the middle of a pass, where the height key is 0.95.
    EXPECT_NEAR(rig.Hips().y, 0.95f, 1e-3f);
}

TEST_P(RootMotion, TurningClipRetracesItsPathAndLeavesTheHipsFacingForward) {
    // A quarter circle: 90 degrees of yaw while the hips travel along an arc of radius 1.
    std::string hips, yaw;
    // Nine keys put the hips at (1 - cos a, sin a) for a from 0 to 90 degrees, so the path starts
    // along +Z and ends at x = 1, z = 1.
    for (int i = 0; i <= 8; ++i) {
        const float t = i / 8.0f;
        const float a = t * 1.5707963f;
        hips += (i ? ", " : "") + std::string("[") + std::to_string(t) + ", " +
                std::to_string(1.0f - std::cos(a)) + ", 0.95, " + std::to_string(std::sin(a)) + "]";
        yaw += (i ? ", " : "") + std::string("[") + std::to_string(t) + ", 0, " + std::to_string(t * 90.0f) +
               ", 0]";
    }
    RootRig rig(
        R"("m": { "length": 1, "loop": false, "rootMotion": true, "interpolation": "linear", "hips": [)" +
        hips + R"(], "bones": { "Hips": [)" + yaw + "] } }");
    ASSERT_TRUE(rig.anim);
    const RigidTransform end = rig.Drive(1.0f, GetParam());
    EXPECT_NEAR(end.position.x, 1.0f, 0.01f);
    EXPECT_NEAR(end.position.z, 1.0f, 0.01f);
    EXPECT_NEAR(test::AngleDeg(end.rotation, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))), 0.0f,
                0.1f);
    // The 90 degrees now live in the root. If they also stayed in the hips, the character would be
    // turned twice.
    EXPECT_LT(test::AngleDeg(test::Rot(*rig.anim, HumanBodyBones::Hips), glm::quat(1, 0, 0, 0)), 0.1f);
    // Finished: no more motion.
    rig.anim->Update(GetParam());
    // The summed steps can fall a hair short of 1 s, so the update before this one may still cover
    // a sliver of the clip. This one starts at the end and must report exactly zero.
    rig.anim->Update(GetParam());
    EXPECT_EQ(rig.anim->DeltaPosition(), glm::vec3(0.0f));
}

INSTANTIATE_TEST_SUITE_P(Rates, RootMotion, ::testing::Values(1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f));

TEST(RootMotionRules, ClipsWithoutRootMotionKeepTheirTravelInThePose) {
    RootRig rig(R"("m": { "length": 1, "loop": true, "hips": [[0, 0, 0.9, 0], [1, 0, 0.9, 2]] })");
    ASSERT_TRUE(rig.anim);
    rig.anim->Update(0.25f);
    EXPECT_EQ(rig.anim->DeltaPosition(), glm::vec3(0.0f));
    // A quarter of the 2 m pass stays in the hips, since nothing was moved to the root.
    EXPECT_NEAR(rig.Hips().z, 0.5f, 1e-4f);
}

TEST(RootMotionRules, BlendedClipsBlendTheirSpeeds) {
    RootRig rig(
        R"("slow": { "length": 1, "loop": true, "rootMotion": true, "hips": [[0, 0, 0.9, 0], [1, 0, 0.9, 1]] },
                   "fast": { "length": 1, "loop": true, "rootMotion": true, "hips": [[0, 0, 0.9, 0], [1, 0, 0.9, 3]] })",
        R"({ "name": "S", "blend1d": { "parameter": "v", "children": [ { "clip": "slow", "threshold": 0 },
                    { "clip": "fast", "threshold": 1 } ] } })",
        R"([ { "name": "v", "type": "float", "default": 0.5 } ])");
    ASSERT_TRUE(rig.anim);
    // At v = 0.5 the two clips weigh half each, so one second travels (1 + 3) / 2 = 2 m.
    EXPECT_NEAR(rig.Drive(1.0f, 1.0f / 60.0f).position.z, 2.0f, 1e-3f);
}

TEST(RootMotionRules, PlayJumpsWithoutADelta) {
    RootRig rig(kStraight);
    ASSERT_TRUE(rig.anim);
    rig.anim->Update(0.1f);
    rig.anim->Play("S", 0, 0.9f);
    // A zero-length update advances no time, so any delta here could come only from the jump.
    // Counting 0.1 to 0.9 as travel would give 1.6 m.
    rig.anim->Update(0.0f);
    EXPECT_EQ(rig.anim->DeltaPosition(), glm::vec3(0.0f));
    // Each side of the seam gives 0.1 s at 2 m/s. Subtracting the sampled positions alone would
    // give 0.2 - 1.8 = -1.6 m.
    rig.anim->Update(0.2f); // 0.9 -> 1.1: across the seam, 0.4 m
    EXPECT_NEAR(rig.anim->DeltaPosition().z, 0.4f, 1e-4f);
}

} // namespace
} // namespace vorn
