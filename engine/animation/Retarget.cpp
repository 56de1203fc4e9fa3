/*
 * Converts humanoid poses between a skeleton's own bones and a canonical form.
 * BuildHumanoidRetarget compares a skeleton's rest pose with the canonical one;
 * CanonicalToSkeleton and SkeletonToCanonical then apply the result in opposite directions. Both
 * go through canonical world rotations, where the rest frame is a single factor on the right,
 * before returning to local ones. A retarget is indexed by the bones of the skeleton it was built
 * from and must be used with that skeleton.
 */
#include "engine/animation/Retarget.h"

#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "engine/animation/HumanoidFactory.h"
#include "engine/animation/internal/AnimMath.h"

namespace vorn {

namespace {

using H = HumanBodyBones;

// Indexed by HumanBodyBones value. Every parent has a lower index than its children, which lets
// the loops below fill corrections and world rotations in one forward pass.
constexpr int kParents[kHumanBodyBoneCount] = {
    -1,                    // Hips
    int(H::Hips),          // Spine
    int(H::Spine),         // Chest
    int(H::Chest),         // UpperChest
    int(H::UpperChest),    // Neck
    int(H::Neck),          // Head
    int(H::UpperChest),    // LeftShoulder
    int(H::UpperChest),    // RightShoulder
    int(H::LeftShoulder),  // LeftUpperArm
    int(H::RightShoulder), // RightUpperArm
    int(H::LeftUpperArm),  // LeftLowerArm
    int(H::RightUpperArm), // RightLowerArm
    int(H::LeftLowerArm),  // LeftHand
    int(H::RightLowerArm), // RightHand
    int(H::Hips),          // LeftUpperLeg
    int(H::Hips),          // RightUpperLeg
    int(H::LeftUpperLeg),  // LeftLowerLeg
    int(H::RightUpperLeg), // RightLowerLeg
    int(H::LeftLowerLeg),  // LeftFoot
    int(H::RightLowerLeg), // RightFoot
    int(H::LeftFoot),      // LeftToes
    int(H::RightFoot),     // RightToes
};

// The joints a bone points at, nearest first; the first one both skeletons have sets its direction.
struct Aim {
    H bone;
    H toward[5];
    int count;
};
constexpr Aim kAims[] = {
    {H::Hips, {H::Spine, H::Chest, H::UpperChest, H::Neck, H::Head}, 5},
    {H::Spine, {H::Chest, H::UpperChest, H::Neck, H::Head}, 4},
    {H::Chest, {H::UpperChest, H::Neck, H::Head}, 3},
    {H::UpperChest, {H::Neck, H::Head}, 2},
    {H::Neck, {H::Head}, 1},
    {H::LeftShoulder, {H::LeftUpperArm}, 1},
    {H::RightShoulder, {H::RightUpperArm}, 1},
    {H::LeftUpperArm, {H::LeftLowerArm}, 1},
    {H::RightUpperArm, {H::RightLowerArm}, 1},
    {H::LeftLowerArm, {H::LeftHand}, 1},
    {H::RightLowerArm, {H::RightHand}, 1},
    {H::LeftUpperLeg, {H::LeftLowerLeg}, 1},
    {H::RightUpperLeg, {H::RightLowerLeg}, 1},
    {H::LeftLowerLeg, {H::LeftFoot}, 1},
    {H::RightLowerLeg, {H::RightFoot}, 1},
    {H::LeftFoot, {H::LeftToes}, 1},
    {H::RightFoot, {H::RightToes}, 1},
};

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

std::vector<RigidTransform> RestWorld(const Skeleton& s) {
    SkeletonPose pose;
    pose.SetToRest(s);
    std::vector<RigidTransform> world;
    ComputeWorldPose(s, pose, RigidTransform{}, world);
    return world;
}

bool NearlyIdentity(const glm::quat& q) {
    // q and -q are the same rotation, so the sign of w does not matter.
    return std::abs(std::abs(q.w) - 1.0f) < 1e-5f;
}

} // namespace

int CanonicalHumanParent(HumanBodyBones bone) {
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBodyBoneCount ? kParents[i] : -1;
}

HumanoidRetarget BuildHumanoidRetarget(const Skeleton& target) {
    // Built on the first call and reused by later ones.
    static const Skeleton canonical = HumanoidFactory::CreateSkeleton();
    static const std::vector<RigidTransform> canonicalWorld = RestWorld(canonical);
    const std::vector<RigidTransform> world = RestWorld(target);

    // Swing that turns each target bone to point where the canonical one points.
    std::array<glm::quat, kHumanBodyBoneCount> correction;
    std::array<bool, kHumanBodyBoneCount> aimed{};
    correction.fill(kIdentity);
    for (const Aim& aim : kAims) {
        const int from = target.Bone(aim.bone);
        if (from < 0) continue;
        for (int k = 0; k < aim.count; ++k) {
            // If the target has no Chest, its Spine aims at UpperChest, and the canonical
            // direction is then taken between that same pair.
            const int to = target.Bone(aim.toward[k]);
            if (to < 0) continue;
            const glm::vec3 t = world[to].position - world[from].position;
            const glm::vec3 c = canonicalWorld[canonical.Bone(aim.toward[k])].position -
                                canonicalWorld[canonical.Bone(aim.bone)].position;
            // Joints in the same place give no direction. The bone stays unaimed and takes its
            // parent's swing below.
            if (glm::dot(t, t) < 1e-10f || glm::dot(c, c) < 1e-10f) break;
            // The shortest turn between the two directions: it settles where the bone points but
            // not its twist about that line. An arm along +X whose canonical twin hangs along -Y
            // gets a 90 degree turn.
            correction[static_cast<int>(aim.bone)] = glm::rotation(glm::normalize(t), glm::normalize(c));
            aimed[static_cast<int>(aim.bone)] = true;
            break;
        }
    }
    // Ends (head, hands, toes) and bones without a target joint keep their parent's swing.
    for (int h = 0; h < kHumanBodyBoneCount; ++h)
        if (!aimed[h] && kParents[h] >= 0) correction[h] = correction[kParents[h]];

    HumanoidRetarget r;
    r.identity = true;
    for (int h = 0; h < kHumanBodyBoneCount; ++h) {
        const int bone = target.humanoid[h];
        r.restFrame[h] = bone >= 0 ? glm::normalize(correction[h] * world[bone].rotation) : correction[h];
        // A single unmapped humanoid bone already rules out copying poses straight through.
        if (bone < 0 || !NearlyIdentity(r.restFrame[h])) r.identity = false;
    }
    r.humanOfBone.assign(target.BoneCount(), -1);
    for (int h = 0; h < kHumanBodyBoneCount; ++h)
        if (target.humanoid[h] >= 0) r.humanOfBone[target.humanoid[h]] = h;
    // Bones outside the humanoid map count too, since a rotated one between mapped bones changes
    // what a local rotation means.
    for (int b = 0; b < target.BoneCount(); ++b)
        if (!NearlyIdentity(target.rest[b].rotation)) r.identity = false;

    const int hips = target.Bone(H::Hips);
    const float canonicalHeight = canonicalWorld[canonical.Bone(H::Hips)].position.y;
    const float height = hips >= 0 ? world[hips].position.y : 0.0f;
    // Hips at 1.9 against a canonical 0.95 give a scale of 2. Missing hips, or hips at or near the
    // ground, would make a useless scale that later divides, so 1 is used.
    r.hipsScale = height > 0.01f ? height / canonicalHeight : 1.0f;
    if (std::abs(r.hipsScale - 1.0f) > 1e-4f) r.identity = false;
    if (hips >= 0) r.hipsRest = world[hips].position / r.hipsScale;
    return r;
}

void CanonicalToSkeleton(const Skeleton& target, const HumanoidRetarget& retarget, const CanonicalPose& in,
                         SkeletonPose& out, std::vector<RigidTransform>& world) {
    std::array<glm::quat, kHumanBodyBoneCount> global;
    // Chains the canonical local rotations into world rotations; the parent's entry is ready
    // because of the order of kParents.
    for (int h = 0; h < kHumanBodyBoneCount; ++h)
        global[h] = (kParents[h] < 0 ? kIdentity : global[kParents[h]]) * in.local[h];

    const int n = target.BoneCount();
    out.local.resize(n);
    world.resize(n);
    const int hips = target.Bone(H::Hips);
    for (int i = 0; i < n; ++i) {
        const int p = target.parents[i];
        const RigidTransform parent = p < 0 ? RigidTransform{} : world[p];
        // Starting from the rest pose keeps the target's own bone offsets, and with them its
        // proportions; only mapped rotations and the hips position are replaced.
        RigidTransform local = target.rest[i];
        const int h = retarget.humanOfBone.empty() ? -1 : retarget.humanOfBone[i];
        if (h >= 0) {
            const glm::quat wanted = global[h] * retarget.restFrame[h];
            // Takes out the world rotation of the actual parent bone, which may be unmapped, so
            // that parent * local comes to `wanted`.
            local.rotation = anim::NormalizeOr(glm::conjugate(parent.rotation) * wanted, local.rotation);
        }
        // The hips position is in object space, while the hips may hang under another bone, so it
        // is moved into that parent's frame.
        if (i == hips) local.position = parent.Inverse().TransformPoint(in.hips * retarget.hipsScale);
        out.local[i] = local;
        world[i] = parent * local;
    }
}

void SkeletonToCanonical(const Skeleton& source, const HumanoidRetarget& retarget, const SkeletonPose& in,
                         CanonicalPose& out, std::vector<RigidTransform>& world) {
    ComputeWorldPose(source, in, RigidTransform{}, world);
    std::array<glm::quat, kHumanBodyBoneCount> global;
    for (int h = 0; h < kHumanBodyBoneCount; ++h) {
        const glm::quat parent = kParents[h] < 0 ? kIdentity : global[kParents[h]];
        const int bone = source.humanoid[h];
        if (bone < 0) {
            global[h] = parent; // a bone the source lacks turns nothing
            out.local[h] = kIdentity;
            continue;
        }
        // Undoes the product in CanonicalToSkeleton: world = global * restFrame, solved for
        // global. The conjugate serves as the inverse because rest frames of mapped bones are
        // normalised.
        global[h] = world[bone].rotation * glm::conjugate(retarget.restFrame[h]);
        out.local[h] = anim::NormalizeOr(glm::conjugate(parent) * global[h], kIdentity);
    }
    const int hips = source.Bone(H::Hips);
    // Without mapped hips, `out.hips` keeps the value the caller passed in.
    if (hips >= 0) out.hips = world[hips].position / retarget.hipsScale;
}

} // namespace vorn
