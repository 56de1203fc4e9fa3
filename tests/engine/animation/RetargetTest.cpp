// Humanoid poses moved onto skeletons with other bone axes, a T-pose and extra bones.

#include <random>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "AnimTestUtil.h"
#include "engine/animation/HumanoidFactory.h"
#include "engine/animation/HumanoidNames.h"
#include "engine/animation/Retarget.h"

namespace vorn {
namespace {

using H = HumanBodyBones;

// The angle is uniform between minus and plus `maxDegrees`, about a random axis. The generator is
// passed by reference, so every call moves the sequence on and adding one changes all the values
// after it.
glm::quat RandomRotation(std::mt19937& rng, float maxDegrees) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    glm::vec3 axis(u(rng), u(rng), u(rng));
    // An axis shorter than 0.01 cannot be normalised reliably, so the Y axis stands in for it.
    if (glm::dot(axis, axis) < 1e-4f) axis = {0, 1, 0};
    return glm::angleAxis(glm::radians(maxDegrees * u(rng)), glm::normalize(axis));
}

// The canonical body with its arms raised into a T, every bone's axes turned at random, an armature
// bone above the hips and a twist helper on each forearm; names as an exporter writes them.
Skeleton ForeignSkeleton(std::mt19937& rng, float scale) {
    const Skeleton canonical = HumanoidFactory::CreateSkeleton();
    SkeletonPose rest;
    rest.SetToRest(canonical);
    std::vector<RigidTransform> cw;
    ComputeWorldPose(canonical, rest, {}, cw);
    // T-pose: arm joints laid out sideways from the shoulder.
    std::vector<glm::vec3> joint(canonical.BoneCount());
    // Scaling the world positions about the origin scales every bone length by the same factor and
    // keeps the feet at the right height.
    for (int i = 0; i < canonical.BoneCount(); ++i)
        joint[i] = cw[i].position * scale;
    for (int side = 0; side < 2; ++side) {
        // Left is -X, so the two arms point away from each other.
        const float dir = side == 0 ? -1.0f : 1.0f;
        const int upper = canonical.Bone(side == 0 ? H::LeftUpperArm : H::RightUpperArm);
        const int lower = canonical.Bone(side == 0 ? H::LeftLowerArm : H::RightLowerArm);
        const int hand = canonical.Bone(side == 0 ? H::LeftHand : H::RightHand);
        // The upper arm and forearm keep their canonical lengths, 0.29 m and 0.26 m, so only the
        // rest direction of the arms differs from the canonical body, not the proportions.
        joint[lower] = joint[upper] + glm::vec3(dir * 0.29f * scale, 0, 0);
        joint[hand] = joint[lower] + glm::vec3(dir * 0.26f * scale, 0, 0);
    }
    Skeleton s;
    std::vector<RigidTransform> world;
    // `world` runs parallel to the skeleton's bones: entry i is the world transform of bone i.
    // Every bone must therefore be added through this helper.
    auto add = [&](const std::string& name, int parent, const RigidTransform& w) {
        const RigidTransform pw = parent < 0 ? RigidTransform{} : world[parent];
        world.push_back(w);
        // The skeleton stores transforms relative to the parent, so the wanted world transform is
        // taken back through the parent's inverse.
        return s.AddBone(name, parent, pw.Inverse() * w);
    };
    // The quarter turn means the hips' local transform differs from their world transform, which
    // catches code that treats the hips as the root.
    const int armature =
        add("Armature", -1, {{0, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0))});
    // Maps canonical bone indices to the new ones. They differ because the armature takes index 0
    // and each twist bone shifts what follows it.
    std::vector<int> index(canonical.BoneCount());
    for (int i = 0; i < canonical.BoneCount(); ++i) {
        const int p = canonical.parents[i];
        const std::string name = std::string("body:") + canonical.names[i];
        // Canonical parents come before their children, so `index[p]` is already filled in.
        index[i] = add(name, p < 0 ? armature : index[p], {joint[i], RandomRotation(rng, 170.0f)});
        // The helper sits on the forearm's own joint and shares its name apart from the suffix, so
        // the mapper has to tell the two apart. Nothing hangs from it.
        if (canonical.names[i] == "LeftLowerArm" || canonical.names[i] == "RightLowerArm")
            add(name + "_twist", index[i], {joint[i], RandomRotation(rng, 170.0f)});
    }
    const HumanoidMapResult map = MapHumanoidByNames(s);
    EXPECT_EQ(map.error, "");
    // The retarget is built from this map, so it must be in place before the skeleton is returned.
    s.humanoid = map.bones;
    return s;
}

// Every bone turns by at most 40 degrees, and the hips go to a fixed point off centre so that
// their translation is tested as well.
CanonicalPose RandomPose(std::mt19937& rng) {
    CanonicalPose p;
    for (auto& q : p.local)
        q = RandomRotation(rng, 40.0f);
    p.hips = {0.1f, 0.9f, -0.2f};
    return p;
}

// The reference answer, worked out without any retargeting: the pose's rotations replace the local
// ones on the canonical rest skeleton, the bone offsets stay, and only the hips take a new
// position.
std::vector<RigidTransform> CanonicalWorld(const CanonicalPose& pose) {
    const Skeleton canonical = HumanoidFactory::CreateSkeleton();
    SkeletonPose p;
    p.SetToRest(canonical);
    // A CanonicalPose is indexed by HumanBodyBones and a SkeletonPose by bone index; `humanoid`
    // translates between the two.
    for (int h = 0; h < kHumanBodyBoneCount; ++h)
        p.local[canonical.humanoid[h]].rotation = pose.local[h];
    p.local[canonical.Bone(H::Hips)].position = pose.hips;
    std::vector<RigidTransform> world;
    ComputeWorldPose(canonical, p, {}, world);
    return world;
}

TEST(Retarget, TheCanonicalSkeletonCopiesStraightThrough) {
    const Skeleton canonical = HumanoidFactory::CreateSkeleton();
    HumanoidRetarget r = BuildHumanoidRetarget(canonical);
    EXPECT_TRUE(r.identity);
    std::mt19937 rng(7);
    const CanonicalPose pose = RandomPose(rng);
    SkeletonPose out;
    std::vector<RigidTransform> scratch;
    CanonicalToSkeleton(canonical, r, pose, out, scratch);
    // q and -q are the same rotation, so the absolute dot product is compared with 1 instead of
    // the components.
    for (int h = 0; h < kHumanBodyBoneCount; ++h)
        EXPECT_NEAR(std::abs(glm::dot(out.local[canonical.humanoid[h]].rotation, pose.local[h])), 1.0f,
                    1e-5f);
}

// Joints land where the canonical body puts them (times the size ratio), whatever the bone axes, the
// T-pose arms or the extra bones: the pose means the same body posture on both.
TEST(Retarget, AForeignRigTakesTheSamePostureAndComesBackUnchanged) {
    for (const float scale : {1.0f, 1.25f}) {
        SCOPED_TRACE(scale);
        std::mt19937 rng(11);
        const Skeleton foreign = ForeignSkeleton(rng, scale);
        const HumanoidRetarget r = BuildHumanoidRetarget(foreign);
        EXPECT_FALSE(r.identity);
        // With a scale of 1.25 the hips ratio must come out as 1.25 too.
        EXPECT_NEAR(r.hipsScale, scale, 1e-5f);
        for (int trial = 0; trial < 5; ++trial) {
            const CanonicalPose pose = RandomPose(rng);
            SkeletonPose out;
            std::vector<RigidTransform> world;
            // Besides the local pose, this fills `world` with the world transforms that the joint
            // check below reads.
            CanonicalToSkeleton(foreign, r, pose, out, world);
            const std::vector<RigidTransform> want = CanonicalWorld(pose);
            const Skeleton canonical = HumanoidFactory::CreateSkeleton();
            for (int h = 0; h < kHumanBodyBoneCount; ++h) {
                const glm::vec3 got = world[foreign.humanoid[h]].position;
                // The canonical result is enlarged by the rig's size: hips at a height of 0.9 are
                // expected at 1.125 on the larger rig.
                const glm::vec3 expected = want[canonical.humanoid[h]].position * scale;
                EXPECT_LT(glm::length(got - expected), 1e-4f) << HumanBodyBoneName(static_cast<H>(h));
            }
            CanonicalPose back;
            // The way back starts from the foreign pose alone. The hips must return in canonical
            // units, with the size ratio taken out again.
            SkeletonToCanonical(foreign, r, out, back, world);
            for (int h = 0; h < kHumanBodyBoneCount; ++h)
                EXPECT_NEAR(std::abs(glm::dot(back.local[h], pose.local[h])), 1.0f, 1e-4f)
                    << HumanBodyBoneName(static_cast<H>(h));
            EXPECT_LT(glm::length(back.hips - pose.hips), 1e-4f);
        }
    }
}

// At the canonical rest (all identity) a T-pose rig lowers its arms to hang at its sides.
TEST(Retarget, RestPoseDifferencesAreCorrected) {
    std::mt19937 rng(3);
    const Skeleton foreign = ForeignSkeleton(rng, 1.0f);
    const HumanoidRetarget r = BuildHumanoidRetarget(foreign);
    CanonicalPose standing;
    // The hips stay where the canonical body rests, so any movement of the arms comes from the
    // difference in rest pose.
    standing.hips = r.hipsRest;
    SkeletonPose out;
    std::vector<RigidTransform> world;
    CanonicalToSkeleton(foreign, r, standing, out, world);
    const glm::vec3 shoulder = world[foreign.Bone(H::LeftUpperArm)].position;
    const glm::vec3 hand = world[foreign.Bone(H::LeftHand)].position;
    EXPECT_NEAR(hand.x, shoulder.x, 1e-4f);
    // The hand ends straight below the shoulder by the full arm, 0.29 + 0.26 = 0.55 m. In the
    // rig's own T-pose that distance lies along X instead.
    EXPECT_NEAR(shoulder.y - hand.y, 0.55f, 1e-4f);
}

// The character's own controller drives a foreign rig: every frame of a walk and a crouch puts its joints
// where the demo body has them.
TEST(Retarget, TheCharacterControllerPlaysOnAForeignRig) {
    std::mt19937 rng(5);
    auto foreign = std::make_shared<Skeleton>(ForeignSkeleton(rng, 1.0f));
    // The retarget is attached to the skeleton before an animator is made from it. It is computed
    // from the finished skeleton, so a later change to the bones would call for a new one.
    foreign->retarget = std::make_shared<const HumanoidRetarget>(BuildHumanoidRetarget(*foreign));
    AnimatorInstance mine(test::CharacterController(), foreign);
    AnimatorInstance theirs(test::CharacterController(), test::Humanoid());
    const Skeleton& canonical = *test::Humanoid();
    std::vector<RigidTransform> a, b;
    for (int frame = 0; frame < 90; ++frame) {
        // Both animators get the same inputs and the same time step, so their states and blends
        // stay in line and any difference comes from the retarget. The 90 frames cover 1.5
        // seconds, with the crouch from frame 46 on.
        for (AnimatorInstance* anim : {&mine, &theirs}) {
            anim->SetFloat("velocity", 0.5f);
            anim->SetBool("crouched", frame > 45);
            anim->Update(1.0f / 60.0f);
        }
        // Both poses are placed under an identity root, so the joints can be compared directly.
        // The rig has scale 1, which is why no size factor appears.
        ComputeWorldPose(*foreign, mine.GetPose(), {}, a);
        ComputeWorldPose(canonical, theirs.GetPose(), {}, b);
        for (int h = 0; h < kHumanBodyBoneCount; ++h)
            ASSERT_LT(glm::length(a[foreign->humanoid[h]].position - b[canonical.humanoid[h]].position),
                      1e-3f)
                << HumanBodyBoneName(static_cast<H>(h)) << " at frame " << frame;
    }
}

} // namespace
} // namespace vorn
