// IK solvers and the IK pass on the humanoid, plus the humanoid's proportions.

#include <limits>

#include "AnimTestUtil.h"

namespace vorn {
namespace {

using test::AngleDeg;

// An arm hanging from the origin with a slight bend: upper 0.3 m, lower 0.25 m.
struct Chain {
    RigidTransform upper{{0, 0, 0}, {1, 0, 0, 0}};
    // The 2 cm offset along +Z keeps the rest chain from being exactly straight. It also makes the
    // real lengths slightly more than the round figures: about 0.3007 m and 0.2508 m, for a reach
    // of about 0.5515 m.
    RigidTransform lower{{0, -0.3f, 0.02f}, {1, 0, 0, 0}};
    RigidTransform end{{0, -0.55f, 0.0f}, {1, 0, 0, 0}};
    float l1 = 0.0f, l2 = 0.0f;
    // The lengths are measured before any solve, so the tests can compare a solved chain with its
    // own starting proportions.
    Chain() {
        l1 = glm::length(lower.position - upper.position);
        l2 = glm::length(end.position - lower.position);
    }
};

// Only the position part is weighted here. Rotation and hint stay at the IKLimbGoal defaults until
// a test sets them.
IKLimbGoal Goal(glm::vec3 p, float w = 1.0f) {
    IKLimbGoal g;
    g.position = p;
    g.positionWeight = w;
    return g;
}

TEST(TwoBoneIK, ReachableGoalsAreMetWithinAMillimetreKeepingBoneLengths) {
    // All these lie between the shortest span the chain can fold to, about 0.05 m, and its full
    // reach of about 0.55 m. The nearest is 0.12 m from the origin and the farthest 0.51 m.
    const std::vector<glm::vec3> targets = {{0.2f, -0.3f, 0.2f}, {0, -0.5f, 0.1f}, {0.3f, 0.1f, 0.2f},
                                            {-0.4f, -0.1f, 0},   {0, 0.45f, 0.1f}, {0.05f, -0.1f, 0.05f}};
    for (const glm::vec3& t : targets) {
        // The solver writes its result into the transforms it is given, so each target needs a
        // fresh chain.
        Chain c;
        SolveTwoBoneIK(c.upper, c.lower, c.end, Goal(t), {0, 0, 1});
        EXPECT_LT(glm::length(c.end.position - t), 1e-3f) << t.x << " " << t.y << " " << t.z;
        EXPECT_NEAR(glm::length(c.lower.position - c.upper.position), c.l1, 1e-4f);
        EXPECT_NEAR(glm::length(c.end.position - c.lower.position), c.l2, 1e-4f);
        // The bone rotations carry the positions: the end sits where the lower bone's rotation points.
        const glm::vec3 viaRotation =
            c.lower.position + c.lower.rotation * (Chain().end.position - Chain().lower.position);
        // A new Chain has identity rotations, so its offset from lower to end, (0, -0.25, -0.02),
        // is also the offset in the lower bone's own frame. Turning it by the solved rotation must
        // give the solved end.
        EXPECT_LT(glm::length(viaRotation - c.end.position), 1e-4f);
    }
}

TEST(TwoBoneIK, HalfWeightLandsHalfwayBetweenUnsolvedAndSolved) {
    // The second goal is about 2.2 m away, far out of reach. It shows that half weight means
    // halfway to where the full solve ends up, not halfway to the goal itself.
    for (const glm::vec3& t : {glm::vec3(0.2f, -0.3f, 0.2f), glm::vec3(0.0f, -2.0f, 1.0f)}) {
        Chain full, half;
        // Read this before solving, because the solve overwrites the end position.
        const glm::vec3 start = full.end.position;
        SolveTwoBoneIK(full.upper, full.lower, full.end, Goal(t, 1.0f), {0, 0, 1});
        SolveTwoBoneIK(half.upper, half.lower, half.end, Goal(t, 0.5f), {0, 0, 1});
        EXPECT_LT(glm::length(half.end.position - (start + full.end.position) * 0.5f), 1e-3f);
    }
}

TEST(TwoBoneIK, UnreachableGoalStretchesTheLimbStraightTowardsIt) {
    Chain c;
    // This is 1.5 m from the origin, against a reach of about 0.55 m.
    const glm::vec3 t(1.0f, -1.0f, 0.5f);
    SolveTwoBoneIK(c.upper, c.lower, c.end, Goal(t), {0, 0, 1});
    // The upper joint sits at the origin, so the goal's direction is also the direction of the
    // whole limb. The middle joint must lie on that line at the first bone's length, and the end
    // at the sum of both.
    const glm::vec3 dir = glm::normalize(t);
    EXPECT_LT(glm::length(c.end.position - dir * (c.l1 + c.l2)), 1e-4f);
    EXPECT_LT(glm::length(c.lower.position - dir * c.l1), 1e-4f);
}

TEST(TwoBoneIK, TheMiddleJointBendsTowardsTheHint) {
    for (const float side : {1.0f, -1.0f}) {
        Chain c;
        // The goal is 0.4 m straight below the shoulder, so the limb has to fold. With these
        // lengths the middle joint stands about 0.19 m off the line to the goal, well over the 0.1
        // m asked for below.
        IKLimbGoal g = Goal({0.0f, -0.4f, 0.0f});
        g.hintPosition = {side, -0.3f, 0.0f};
        g.hintWeight = 1.0f;
        // The last argument still points along +Z. With the hint at full weight the bend must
        // follow the hint alone, which is why the joint's z is expected to be zero.
        SolveTwoBoneIK(c.upper, c.lower, c.end, g, {0, 0, 1});
        EXPECT_LT(glm::length(c.end.position - g.position), 1e-3f);
        EXPECT_GT(c.lower.position.x * side, 0.1f); // bent out to the hint's side
        EXPECT_NEAR(c.lower.position.z, 0.0f, 1e-4f);
    }
}

TEST(TwoBoneIK, RotationWeightTurnsTheEndTowardsTheGoalRotation) {
    const glm::quat goal = glm::angleAxis(glm::radians(80.0f), glm::normalize(glm::vec3(1, 1, 0)));
    for (const float w : {1.0f, 0.5f}) {
        Chain c;
        IKLimbGoal g;
        g.rotation = goal;
        g.rotationWeight = w;
        SolveTwoBoneIK(c.upper, c.lower, c.end, g, {0, 0, 1});
        // The end starts at identity, 80 degrees from the goal. Weight 1 leaves 0 degrees and
        // weight 0.5 leaves 40.
        EXPECT_NEAR(AngleDeg(c.end.rotation, goal), 80.0f * (1.0f - w), 0.05f);
        EXPECT_EQ(c.end.position, Chain().end.position); // no position weight: it stays
    }
}

// The IK pass on the demo character, under a moved and turned root.
class IKPass : public ::testing::Test {
protected:
    // The order matters: the character is animated first, then the pass begins from that pose, and
    // `before` records the same pose in world space for the tests to compare against.
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can use `anim`
        // without checking it.
        ASSERT_TRUE(test::CharacterController());
        anim = std::make_unique<AnimatorInstance>(test::CharacterController(), test::Humanoid());
        anim->SetFloat("velocity", 0.5f);
        test::Run(*anim, 0.4f);
        // A root away from the origin and turned by 40 degrees makes any mix-up of character space
        // and world space show as an error.
        root.position = {3.0f, 0.5f, -2.0f};
        root.rotation = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
        anim->BeginIKPass(root);
        before = test::World(*anim, root);
    }
    glm::vec3 At(HumanBodyBones b, const std::vector<RigidTransform>& w) const {
        return w[anim->GetSkeleton().Bone(b)].position;
    }
    std::unique_ptr<AnimatorInstance> anim;
    RigidTransform root;
    std::vector<RigidTransform> before;
};

TEST_F(IKPass, GoalsStartAtTheAnimatedPoseWithZeroWeights) {
    // Goals are in world space and start on the bones themselves, so a script can nudge a goal
    // instead of computing it from nothing.
    const IKGoals& g = anim->Goals();
    EXPECT_LT(glm::length(g[AvatarIKGoal::LeftHand].position - At(HumanBodyBones::LeftHand, before)), 1e-5f);
    EXPECT_LT(glm::length(g[AvatarIKGoal::RightFoot].position - At(HumanBodyBones::RightFoot, before)),
              1e-5f);
    EXPECT_EQ(g[AvatarIKGoal::LeftHand].positionWeight, 0.0f);
    EXPECT_EQ(g.lookAt.weight, 0.0f);
    EXPECT_LT(glm::length(g.bodyPosition - At(HumanBodyBones::Hips, before)), 1e-5f);
    EXPECT_LT(glm::length(anim->BoneWorld(HumanBodyBones::Head).position - At(HumanBodyBones::Head, before)),
              1e-5f);
    anim->SolveIK(); // nothing weighted: nothing moves
    const auto after = test::World(*anim, root);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_LT(glm::length(after[i].position - before[i].position), 1e-5f);
}

TEST_F(IKPass, NonFiniteGoalsAreIgnored) {
    IKGoals& g = anim->Goals();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    g[AvatarIKGoal::LeftHand] = Goal({nan, 0.0f, 0.0f});
    g[AvatarIKGoal::RightFoot] = Goal(At(HumanBodyBones::RightFoot, before));
    // The position is finite this time; the weight alone must be enough to have the goal dropped.
    g[AvatarIKGoal::RightFoot].positionWeight = std::numeric_limits<float>::infinity();
    g.bodyPosition.y = nan;
    g.lookAt.weight = 1.0f;
    g.lookAt.position = {0.0f, nan, 0.0f};
    anim->SolveIK();
    const auto after = test::World(*anim, root);
    // A NaN that reached a bone would fail here as well, since any comparison with NaN is false.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_LT(glm::length(after[i].position - before[i].position), 1e-5f);
}

TEST_F(IKPass, HandAndFootGoalsAreReachedAndOtherLimbsStay) {
    IKGoals& g = anim->Goals();
    // The offset is given in the character's frame and turned into world space: 10 cm along its X,
    // 10 cm down and 35 cm forward.
    const glm::vec3 hand =
        At(HumanBodyBones::LeftUpperArm, before) + root.rotation * glm::vec3(0.1f, -0.1f, 0.35f);
    g[AvatarIKGoal::LeftHand] = Goal(hand);
    // Set the rotation after the line above, because assigning Goal(...) replaces the whole limb
    // goal, rotation included.
    g[AvatarIKGoal::LeftHand].rotation = root.rotation;
    g[AvatarIKGoal::LeftHand].rotationWeight = 1.0f;
    const glm::vec3 foot = At(HumanBodyBones::RightFoot, before) + glm::vec3(0.0f, 0.15f, 0.05f);
    g[AvatarIKGoal::RightFoot] = Goal(foot);
    anim->SolveIK();
    const auto after = test::World(*anim, root);
    EXPECT_LT(glm::length(At(HumanBodyBones::LeftHand, after) - hand), 1e-3f);
    EXPECT_LT(AngleDeg(after[anim->GetSkeleton().Bone(HumanBodyBones::LeftHand)].rotation, root.rotation),
              0.05f);
    EXPECT_LT(glm::length(At(HumanBodyBones::RightFoot, after) - foot), 1e-3f);
    // The limbs without a goal are held to a much tighter tolerance than the solved ones, because
    // they should not be touched at all.
    EXPECT_LT(glm::length(At(HumanBodyBones::RightHand, after) - At(HumanBodyBones::RightHand, before)),
              1e-5f);
    EXPECT_LT(glm::length(At(HumanBodyBones::LeftFoot, after) - At(HumanBodyBones::LeftFoot, before)), 1e-5f);
    // Knees bend forward of the character.
    const glm::vec3 knee =
        At(HumanBodyBones::RightLowerLeg, after) - At(HumanBodyBones::RightUpperLeg, after);
    EXPECT_GT(glm::dot(knee, root.rotation * glm::vec3(0, 0, 1)), 0.0f);
}

TEST_F(IKPass, LoweredBodyWithPlantedFeetKeepsTheFeetOnTheirGoals) {
    IKGoals& g = anim->Goals();
    // The body position has no weight: a change to it is applied in full, as the hips check below
    // confirms.
    g.bodyPosition -= glm::vec3(0.0f, 0.12f, 0.0f);
    for (const auto& [goal, bone] : {std::pair{AvatarIKGoal::LeftFoot, HumanBodyBones::LeftFoot},
                                     std::pair{AvatarIKGoal::RightFoot, HumanBodyBones::RightFoot}})
        g[goal] = Goal(At(bone, before));
    // The feet can hold only if the limbs are solved after the hips have moved. In the other order
    // they would be carried 12 cm down with the body.
    anim->SolveIK();
    const auto after = test::World(*anim, root);
    EXPECT_NEAR(At(HumanBodyBones::Hips, after).y, At(HumanBodyBones::Hips, before).y - 0.12f, 1e-5f);
    EXPECT_LT(glm::length(At(HumanBodyBones::LeftFoot, after) - At(HumanBodyBones::LeftFoot, before)), 1e-3f);
    EXPECT_LT(glm::length(At(HumanBodyBones::RightFoot, after) - At(HumanBodyBones::RightFoot, before)),
              1e-3f);
}

TEST_F(IKPass, LookAtTurnsTheHeadToFaceTheTarget) {
    const int head = anim->GetSkeleton().Bone(HumanBodyBones::Head);
    const int spine = anim->GetSkeleton().Bone(HumanBodyBones::Spine);
    const glm::vec3 headPos = At(HumanBodyBones::Head, before);
    // Offsets from the head in the character's frame, with +Z forward. The last one is the widest,
    // about 83 degrees to the side.
    const std::vector<glm::vec3> offsets = {{2, 0, 5}, {-3, 1, 4}, {0, -2, 3}, {1, 2, 2}, {4, 0, 0.5f}};
    for (const glm::vec3& o : offsets) {
        for (const float body : {0.0f, 0.5f}) {
            anim->Update(0.0f); // back to the animated pose
            // Beginning the pass again seeds the goals from the restored pose; without it the
            // previous round's goals would carry over.
            anim->BeginIKPass(root);
            LookAtSettings& l = anim->Goals().lookAt;
            l.position = headPos + root.rotation * o;
            l.weight = 1.0f;
            l.bodyWeight = body;
            l.headWeight = 1.0f;
            // No clamping, so even the widest target must be faced fully.
            l.clampWeight = 0.0f;
            anim->SolveIK();
            const auto after = test::World(*anim, root);
            const glm::vec3 facing = after[head].rotation * glm::vec3(0, 0, 1);
            // The direction is taken from the head's position after the solve, because a turning
            // spine moves the head. The fmin keeps rounding from pushing the dot product over 1,
            // where acos gives NaN.
            EXPECT_LT(glm::degrees(std::acos(
                          std::fmin(1.0f, glm::dot(glm::normalize(facing),
                                                   glm::normalize(l.position - after[head].position))))),
                      0.5f)
                << o.x << " " << o.y << " " << o.z << " body " << body;
            // With a body weight of 0 the head does all the turning; with 0.5 the spine must
            // visibly share it.
            const float spineTurn = AngleDeg(after[spine].rotation, before[spine].rotation);
            if (body == 0.0f)
                EXPECT_LT(spineTurn, 1e-3f);
            else
                EXPECT_GT(spineTurn, 1.0f);
        }
    }
}

TEST_F(IKPass, LookAtClampAndPartialWeight) {
    const int head = anim->GetSkeleton().Bone(HumanBodyBones::Head);
    const glm::vec3 headPos = At(HumanBodyBones::Head, before);
    const glm::vec3 facing0 = before[head].rotation * glm::vec3(0, 0, 1);
    LookAtSettings& l = anim->Goals().lookAt;
    l.position = headPos - facing0 * 5.0f; // straight behind
    l.weight = 1.0f;
    // The target asks for a turn of 180 degrees, and a clamp of 0.5 allows half of that, hence the
    // 90 expected below.
    l.clampWeight = 0.5f;
    anim->SolveIK();
    const auto after = test::World(*anim, root);
    const float turned =
        glm::degrees(std::acos(glm::dot(after[head].rotation * glm::vec3(0, 0, 1), facing0)));
    EXPECT_NEAR(turned, 90.0f, 0.5f);
}

TEST(Humanoid, IsAnAdultOfTheRequestedHeightWithACompleteMap) {
    for (const float height : {1.8f, 1.6f}) {
        const Skeleton s = HumanoidFactory::CreateSkeleton({height});
        EXPECT_EQ(s.Validate(), "");
        for (int hb = 0; hb < kHumanBodyBoneCount; ++hb) {
            EXPECT_GE(s.humanoid[hb], 0) << HumanBodyBoneName(static_cast<HumanBodyBones>(hb));
            // The generated bones carry the map's own names, so their index can be found either by
            // name or through the map.
            EXPECT_EQ(s.names[s.humanoid[hb]], HumanBodyBoneName(static_cast<HumanBodyBones>(hb)));
        }
        SkeletonPose rest;
        rest.SetToRest(s);
        std::vector<RigidTransform> w;
        ComputeWorldPose(s, rest, {}, w);
        // The proportions scale from a 1.8 m body. At 1.6 m the hips are expected at about 0.844 m
        // and the ankle at about 0.071 m.
        const float k = height / 1.8f;
        auto y = [&](HumanBodyBones b) { return w[s.Bone(b)].position.y; };
        EXPECT_NEAR(y(HumanBodyBones::Hips), 0.95f * k, 1e-4f);
        EXPECT_NEAR(y(HumanBodyBones::LeftFoot), 0.08f * k, 1e-4f);
        EXPECT_LT(w[s.Bone(HumanBodyBones::LeftHand)].position.x, 0.0f); // left is -X
        // The crown is the highest capsule end plus that capsule's radius, which should come
        // within 2 cm of the requested height.
        float top = 0.0f;
        for (const HumanoidBodyPart& p : HumanoidFactory::CreateBodyParts(s, {height}))
            top = std::max(top, w[p.bone].TransformPoint(p.end).y + p.radius);
        EXPECT_NEAR(top, height, 0.02f);
    }
}

TEST(Skeleton, ValidateNamesTheProblem) {
    Skeleton s;
    s.AddBone("root", -1, {});
    s.AddBone("child", 0, {});
    EXPECT_EQ(s.Validate(), "");
    // A parent must come before its children in the array, so bone 0 cannot have parent 1.
    s.parents[0] = 1;
    EXPECT_NE(s.Validate().find("bone 'root' has parent 1"), std::string::npos);
    // Restore the first defect before making the second, so that the message can only be about the
    // repeated name.
    s.parents[0] = -1;
    s.names[1] = "root";
    EXPECT_NE(s.Validate().find("'root' is used twice"), std::string::npos);
}

} // namespace
} // namespace vorn
