#pragma once
// Humanoid poses moved between skeletons whose bones differ in orientation and rest pose.
//
// - The canonical humanoid is the demo character's skeleton: every rest rotation is the identity
//   (standing straight, arms hanging), so a canonical local rotation reads as the turn away from
//   standing. Clips are kept in that form; a skeleton whose bones map plays them through a retarget.
// - Per humanoid bone the retarget holds a rest frame: the target bone's rest world rotation turned
//   so the bone points where the canonical one does (a T-pose arm is turned down to hang). A pose
//   then maps as  target world rotation = canonical world rotation * rest frame.
// - Bones without a humanoid entry keep their rest local pose; missing canonical bones pass their
//   parent's rotation through.
// - The hips travel scales with the hips height of the target over the canonical one.
// - Nothing here allocates once the scratch vectors have their size.

#include <array>
#include <vector>

#include "engine/animation/Skeleton.h"

namespace vorn {

/// A humanoid pose in canonical form: one local rotation per HumanBodyBones, the hips position in the
/// animated object's space (metres).
struct CanonicalPose {
    std::array<glm::quat, kHumanBodyBoneCount> local;
    glm::vec3 hips{0.0f, 0.95f, 0.0f};
    CanonicalPose() { local.fill(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }
};

struct HumanoidRetarget {
    std::array<glm::quat, kHumanBodyBoneCount> restFrame; ///< see the file comment
    float hipsScale = 1.0f;                               ///< target hips height / canonical hips height
    glm::vec3 hipsRest{0.0f, 0.95f, 0.0f}; ///< the target's rest hips position in canonical metres
    std::vector<int> humanOfBone;          ///< HumanBodyBones index per target bone, -1 = none
    /// True when the skeleton is canonical in all but names: poses copy straight through.
    bool identity = false;
};

/// The parent of a humanoid bone in the canonical chain (Hips answers -1).
int CanonicalHumanParent(HumanBodyBones bone);

/// Builds the retarget of a skeleton whose humanoid map is complete (IsRequiredHumanBone bones).
HumanoidRetarget BuildHumanoidRetarget(const Skeleton& target);

/// Writes the target pose for a canonical pose. `world` is scratch (resized to the bone count).
void CanonicalToSkeleton(const Skeleton& target, const HumanoidRetarget& retarget, const CanonicalPose& in,
                         SkeletonPose& out, std::vector<RigidTransform>& world);

/// The canonical form of a pose of `source`. `world` is scratch.
void SkeletonToCanonical(const Skeleton& source, const HumanoidRetarget& retarget, const SkeletonPose& in,
                         CanonicalPose& out, std::vector<RigidTransform>& world);

} // namespace vorn
