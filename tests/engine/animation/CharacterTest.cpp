// The demo character driven through its main states with the parameters the controller writes.

#include "AnimTestUtil.h"

namespace vorn {
namespace {

using test::AngleDeg;
using test::Count;
using test::Rot;

// Each test gets its own animator over the shared controller and skeleton, since GoogleTest builds
// a new fixture per test. Tests write parameters, advance time in steps of dt and then read back
// the state, events, root motion or pose, so a parameter has no effect on what is read until the
// next Update.
class Character : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp before the animator is built, and GoogleTest then
        // skips the test body, so no test runs on an empty `anim`.
        ASSERT_TRUE(test::CharacterController());
        anim = std::make_unique<AnimatorInstance>(test::CharacterController(), test::Humanoid());
    }
    std::string State(int layer = 0) const { return std::string(anim->GetCurrentStateInfo(layer).name); }
    /// Runs until the layer is in `state` (and not fading), at most `limit` seconds; returns the events seen.
    std::vector<std::string> RunUntil(const std::string& state, float limit = 5.0f, int layer = 0) {
        std::vector<std::string> names;
        for (float t = 0.0f; t < limit; t += dt) {
            // The step comes before the check, so at least one update runs even when the layer is
            // already in the wanted state. Events are gathered before the check as well; those of
            // the arriving frame belong to this call and would be missing from the next one.
            anim->Update(dt);
            for (const auto& e : anim->Events())
                names.push_back(e.event->function);
            if (State(layer) == state && !anim->IsInTransition(layer)) return names;
        }
        // This failure is not fatal: the caller goes on with the events seen so far, and later
        // checks may fail as a consequence.
        ADD_FAILURE() << "never reached " << state << ", stuck in " << State(layer);
        return names;
    }
    float HipsHeight() const {
        // Height is the hips' local y. The tests expect above 0.9 when standing, below 0.7
        // crouched, below 0.6 driving and below 0.2 lying.
        return anim->GetPose().local[anim->GetSkeleton().Bone(HumanBodyBones::Hips)].position.y;
    }
    /// Largest turn of a bone away from its rest pose over `seconds`.
    float Swing(HumanBodyBones bone, float seconds) {
        float most = 0.0f;
        for (float t = 0.0f; t < seconds; t += dt) {
            anim->Update(dt);
            // glm::quat takes w first, so this is the identity rotation. The result is the turn
            // from rest only while the bone's rest rotation is the identity.
            most = std::max(most, AngleDeg(Rot(*anim, bone), glm::quat(1, 0, 0, 0)));
        }
        return most;
    }

    std::unique_ptr<AnimatorInstance> anim;
    const float dt = 1.0f / 60.0f;
};

TEST_F(Character, StartsInLocomotionAndSwingsTheLegsMoreTheFasterItGoes) {
    EXPECT_EQ(State(), "Locomotion");
    // Starting at -1 with a margin of 5 means the leg must reach more than 4 degrees even at
    // velocity 0. After that each speed must beat the one before by more than 5 degrees.
    float previous = -1.0f;
    for (const float velocity : {0.0f, 0.5f, 1.0f, 1.5f}) {
        anim->SetFloat("velocity", velocity);
        test::Run(*anim, 1.0f);
        const float swing = Swing(HumanBodyBones::LeftUpperLeg, 1.2f);
        EXPECT_GT(swing, previous + 5.0f) << "velocity " << velocity;
        previous = swing;
        EXPECT_EQ(State(), "Locomotion");
    }
}

TEST_F(Character, LeansIntoTurnsByBodyRotation) {
    anim->SetFloat("velocity", 1.0f);
    const auto rollOf = [&] {
        const glm::quat q = Rot(*anim, HumanBodyBones::Hips);
        // The x part of the turned up axis is the sine of a sideways tilt, so the limit of 0.1
        // below is a lean of about 6 degrees.
        return (q * glm::vec3(0, 1, 0)).x; // > 0: hips tipped to the right
    };
    anim->SetFloat("bodyrotation", 1.0f);
    test::Run(*anim, 0.3f);
    EXPECT_GT(rollOf(), 0.1f);
    anim->SetFloat("bodyrotation", -1.0f);
    // The lean has to swing from one side to the other within 0.1 s, so a slow blend between the
    // two turns would fail here.
    test::Run(*anim, 0.1f);
    EXPECT_LT(rollOf(), -0.1f);
}

TEST_F(Character, FootLiftCurvesDriveTheirParametersWhileWalking) {
    anim->SetFloat("velocity", 0.5f);
    float lowest = 1.0f, highest = 0.0f;
    for (float t = 0.0f; t < 2.0f; t += dt) {
        anim->Update(dt);
        // The test never writes this parameter, so its rise and fall has to come out of Update.
        lowest = std::min(lowest, anim->GetFloat("LeftFootHeight"));
        highest = std::max(highest, anim->GetFloat("LeftFootHeight"));
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.1f);
    anim->SetFloat("velocity", 0.0f);
    test::Run(*anim, 1.0f);
    EXPECT_NEAR(anim->GetFloat("LeftFootHeight"), 0.0f, 1e-3f);
    EXPECT_NEAR(anim->GetFloat("RightFootHeight"), 0.0f, 1e-3f);
}

TEST_F(Character, JumpFallsAndLandsBackIntoLocomotion) {
    anim->SetBool("jumping", true);
    // The controller's default for isgrounded is true, so it must be cleared too. Both values are
    // written before the next Update, which therefore sees them together.
    anim->SetBool("isgrounded", false);
    RunUntil("Jump");
    anim->SetBool("jumping", false); // the jump timer ran out, still in the air
    RunUntil("Fall");
    anim->SetBool("isgrounded", true);
    // RunUntil wants a frame in Land without a fade, so the landing must outlast its own fade-in
    // to be seen.
    RunUntil("Land");
    RunUntil("Locomotion");
}

TEST_F(Character, RollFiresRollAndRolloutOnceAndConsumesItsTrigger) {
    anim->SetFloat("velocity", 1.0f);
    test::Run(*anim, 0.5f);
    anim->SetTrigger("roll");
    auto names = RunUntil("Roll");
    // A trigger still set here could start a second roll, and the counts below would no longer be
    // 1.
    EXPECT_FALSE(anim->IsTriggerSet("roll"));
    const auto rest = RunUntil("Locomotion");
    // The roll's events may fall before or after the fade into Roll ends, so both lists are joined
    // before counting.
    names.insert(names.end(), rest.begin(), rest.end());
    EXPECT_EQ(Count(names, "roll"), 1);
    EXPECT_EQ(Count(names, "rollout"), 1);
}

TEST_F(Character, PunchesChainRightLeftUpWithTheirEvents) {
    anim->SetTrigger("punch");
    auto names = RunUntil("Punch Right");
    anim->SetTrigger("punch"); // pressed again during the first punch: the combo goes on
    const auto second = RunUntil("Punch Left");
    names.insert(names.end(), second.begin(), second.end());
    const auto after = RunUntil("Locomotion");
    names.insert(names.end(), after.begin(), after.end());
    // The whole list is compared, so an extra event fails too. Only one "move" is expected, at the
    // very end: the first punch hands over to the second without giving movement back in between.
    const std::vector<std::string> expected = {"nomove", "Rpunch", "nomove", "Lpunch", "move"};
    EXPECT_EQ(names, expected);

    anim->SetTrigger("punch");
    RunUntil("Punch Right");
    anim->SetTrigger("punch");
    RunUntil("Punch Left");
    anim->SetTrigger("punch");
    const auto up = RunUntil("Punch Up");
    const auto end = RunUntil("Locomotion");
    // `up` starts once Punch Left has settled, so the left hit must land between that point and
    // the end of the fade into Punch Up. Likewise "uppunch" must come after that fade.
    EXPECT_EQ(Count(up, "Lpunch"), 1);
    EXPECT_EQ(Count(end, "uppunch"), 1);
}

TEST_F(Character, ArmedReloadPlaysOnTheUpperLayerWithItsEventsInOrder) {
    anim->SetBool("armed", true);
    anim->SetLayerWeight(1, 1.0f);
    RunUntil("Armed Locomotion");
    EXPECT_EQ(State(1), "Aim");
    anim->SetTrigger("reload");
    auto names = RunUntil("Reload", 1.0f, 1);
    const auto rest = RunUntil("Aim", 3.0f, 1);
    names.insert(names.end(), rest.begin(), rest.end());
    // The list runs from the trigger until Aim has settled again, so "noik" and "ik" must enclose
    // the other two events, and nothing else may fire meanwhile.
    EXPECT_EQ(names, (std::vector<std::string>{"noik", "bulletcasing", "reload", "ik"}));
    EXPECT_EQ(State(0), "Armed Locomotion");

    anim->SetTrigger("pullbolt");
    names = RunUntil("Pull Bolt", 1.0f, 1);
    const auto bolt = RunUntil("Aim", 2.0f, 1);
    names.insert(names.end(), bolt.begin(), bolt.end());
    EXPECT_EQ(names, (std::vector<std::string>{"noik", "bulletcasing", "ik"}));
}

TEST_F(Character, ArmedStrafingFollowsVerticalAndHorizontal) {
    anim->SetBool("armed", true);
    RunUntil("Armed Locomotion");
    const auto hipsX = [&] {
        // Sideways root motion while strafing: sum over a second.
        float x = 0.0f, z = 0.0f;
        for (float t = 0.0f; t < 1.0f; t += dt) {
            anim->Update(dt);
            x += anim->DeltaPosition().x;
            z += anim->DeltaPosition().z;
        }
        // The forward sum (z) comes back as the y of the vec2, which is why the vertical check
        // below reads .y. Each call also moves the animator on by a second.
        return glm::vec2(x, z);
    };
    anim->SetFloat("vertical", 3.0f);
    EXPECT_GT(hipsX().y, 2.0f);
    anim->SetFloat("vertical", 0.0f);
    anim->SetFloat("horizontal", 3.0f);
    EXPECT_GT(hipsX().x, 2.0f);
    anim->SetFloat("horizontal", -3.0f);
    EXPECT_LT(hipsX().x, -2.0f);
}

TEST_F(Character, DieHoldsWhateverElseIsSet) {
    anim->SetBool("crouched", true);
    RunUntil("Crouch");
    EXPECT_LT(HipsHeight(), 0.7f);
    anim->SetTrigger("die");
    RunUntil("Die");
    anim->SetBool("crouched", false);
    anim->SetBool("jumping", true);
    anim->SetBool("driving", true);
    anim->SetTrigger("roll");
    // Three seconds with jumping, driving and roll all asking for another state give a wrong way
    // out of Die time to show.
    test::Run(*anim, 3.0f);
    EXPECT_EQ(State(), "Die");
    EXPECT_LT(HipsHeight(), 0.2f); // lying on the ground
}

TEST_F(Character, DrivingSitsAndGetsOutAgain) {
    anim->SetBool("driving", true);
    RunUntil("Driving");
    EXPECT_LT(HipsHeight(), 0.6f);
    anim->SetBool("driving", false);
    RunUntil("Locomotion");
}

// After a ragdoll the animator is switched back on and told to play a get-up state from its start.
TEST_F(Character, GetUpStatesStartLyingAndEndStanding) {
    for (const char* state : {"Get Up From Back", "Get Up From Belly"}) {
        ASSERT_TRUE(anim->Play(state, 0, 0.0f));
        // A zero step evaluates the pose without moving time on, so the checks see the very start
        // of the state.
        anim->Update(0.0f);
        EXPECT_LT(HipsHeight(), 0.2f) << state;
        const glm::vec3 spineUp = Rot(*anim, HumanBodyBones::Hips) * glm::vec3(0, 1, 0);
        EXPECT_LT(std::fabs(spineUp.y), 0.2f) << state << ": lies flat";
        // Face up on the back, face down on the belly.
        const glm::vec3 front = Rot(*anim, HumanBodyBones::Hips) * glm::vec3(0, 0, 1);
        // A y above 0.8 keeps the chest side within about 37 degrees of straight up or straight
        // down.
        EXPECT_GT(std::string(state) == "Get Up From Back" ? front.y : -front.y, 0.8f) << state;
        // No parameter is written here, so the get-up state must lead back to Locomotion by
        // itself.
        RunUntil("Locomotion");
        EXPECT_GT(HipsHeight(), 0.9f) << state;
    }
    // Playing at a normalised time starts part-way up.
    anim->Play("Get Up From Back", 0, 0.8f);
    anim->Update(0.0f);
    EXPECT_GT(HipsHeight(), 0.5f);
}

TEST_F(Character, ArmedLayerOverridesTheUpperBodyOnlyByItsWeight) {
    anim->SetFloat("velocity", 0.5f);
    test::Run(*anim, 0.5f);
    anim->SetLayerWeight(1, 0.0f);
    // Zero steps hold time still, so the three poses differ by the layer weight alone.
    anim->Update(0.0f);
    const SkeletonPose base = anim->GetPose();
    anim->SetLayerWeight(1, 1.0f);
    anim->Update(0.0f);
    const SkeletonPose full = anim->GetPose();
    anim->SetLayerWeight(1, 0.5f);
    anim->Update(0.0f);
    const SkeletonPose half = anim->GetPose();
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0.5f);

    const Skeleton& s = anim->GetSkeleton();
    int upperChanged = 0;
    for (int hb = 0; hb < kHumanBodyBoneCount; ++hb) {
        const int b = s.Bone(static_cast<HumanBodyBones>(hb));
        const float moved = AngleDeg(base.local[b].rotation, full.local[b].rotation);
        const char* name = HumanBodyBoneName(static_cast<HumanBodyBones>(hb));
        if (!IsUpperBodyBone(static_cast<HumanBodyBones>(hb))) {
            EXPECT_LT(moved, 1e-3f) << name << " is below the mask";
            EXPECT_LT(AngleDeg(base.local[b].rotation, half.local[b].rotation), 1e-3f) << name;
        } else if (moved > 5.0f) {
            ++upperChanged;
            // Half the weight must give half the turn, within 2 percent of the full one: a bone
            // moved by 40 degrees must be at 20, give or take 0.8.
            EXPECT_NEAR(AngleDeg(base.local[b].rotation, half.local[b].rotation), moved * 0.5f, moved * 0.02f)
                << name;
        }
    }
    // Without this count the test would pass even if the layer moved nothing.
    EXPECT_GE(upperChanged, 4);
    const int hips = s.Bone(HumanBodyBones::Hips);
    EXPECT_EQ(base.local[hips].position, full.local[hips].position);
}

TEST_F(Character, SkeletonWithoutUpperChestStillAnimates) {
    // The edit is made on a separate skeleton, so the one shared by the other tests stays whole.
    Skeleton s = HumanoidFactory::CreateSkeleton();
    // Drop the upper chest from the map; its bone stays as a plain bone.
    s.humanoid[static_cast<int>(HumanBodyBones::UpperChest)] = -1;
    auto lean =
        std::make_unique<AnimatorInstance>(test::CharacterController(), std::make_shared<const Skeleton>(s));
    lean->SetBool("armed", true);
    lean->SetLayerWeight(1, 1.0f);
    test::Run(*lean, 1.0f);
    const int upper = s.Find("UpperChest");
    // The unmapped bone must stay at identity while the arm below still moves, which shows that
    // only the missing entry is skipped.
    EXPECT_LT(AngleDeg(lean->GetPose().local[upper].rotation, glm::quat(1, 0, 0, 0)), 1e-4f);
    EXPECT_GT(AngleDeg(Rot(*lean, HumanBodyBones::RightUpperArm), glm::quat(1, 0, 0, 0)), 10.0f);
}

} // namespace
} // namespace vorn
