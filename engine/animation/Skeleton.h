#pragma once
// Skeletons and poses.
//
// - A skeleton is a flat list of bones, each parent before its children; bone 0 need not be the hips.
// - Bones with parent -1 hang directly under the animated object ("model space" = that object's space).
// - The humanoid map ties each HumanBodyBones entry to one bone index, or -1 when the skeleton lacks it
//   (a skeleton without an upper chest is valid; clips then simply skip that bone).
// - A SkeletonPose holds one local transform per bone, in skeleton order.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vorn {

struct HumanoidRetarget;

/// Bones of the humanoid map. Clips address bones by these names.
enum class HumanBodyBones : int {
    Hips = 0,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    LeftToes,
    RightToes,
};

/// Number of HumanBodyBones entries.
constexpr int kHumanBodyBoneCount = 22;

/// Name of a humanoid bone as written in content files ("LeftUpperArm").
const char* HumanBodyBoneName(HumanBodyBones bone);
/// The humanoid bone with that exact name, if any.
std::optional<HumanBodyBones> HumanBodyBoneFromName(std::string_view name);
/// True for the bones of the upper-body mask: spine and everything above it, arms included.
bool IsUpperBodyBone(HumanBodyBones bone);

/// Position and rotation (no scale): bone local poses, world poses, the animated object's root.
struct RigidTransform {
    glm::vec3 position{0.0f};                   ///< metres
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///< (x, y, z, w); constructor takes w first

    /// `a * b`: b expressed in a's space, i.e. b applied first.
    friend RigidTransform operator*(const RigidTransform& a, const RigidTransform& b) {
        return {a.position + a.rotation * b.position, a.rotation * b.rotation};
    }
    RigidTransform Inverse() const {
        const glm::quat inv = glm::conjugate(rotation);
        return {inv * -position, inv};
    }
    glm::vec3 TransformPoint(const glm::vec3& p) const { return position + rotation * p; }
};

/// Bone hierarchy with rest pose and humanoid map.
struct Skeleton {
    std::vector<std::string> names;                ///< unique bone names
    std::vector<int> parents;                      ///< parent bone index, -1 = child of the animated object
    std::vector<RigidTransform> rest;              ///< rest local pose per bone
    std::array<int, kHumanBodyBoneCount> humanoid; ///< bone index per HumanBodyBones, -1 = absent
    /// How canonical humanoid poses land on these bones (Retarget.h); null for the canonical humanoid,
    /// whose clips apply as they are.
    std::shared_ptr<const HumanoidRetarget> retarget;

    Skeleton() { humanoid.fill(-1); }

    /// Appends a bone (its parent must already exist) and returns its index; maps it when `human` is set.
    int AddBone(std::string name, int parent, const RigidTransform& restLocal,
                std::optional<HumanBodyBones> human = std::nullopt);
    int BoneCount() const { return static_cast<int>(names.size()); }
    /// Index of the bone with this name, -1 when none.
    int Find(std::string_view name) const;
    /// Index of a humanoid bone, -1 when the skeleton lacks it.
    int Bone(HumanBodyBones bone) const { return humanoid[static_cast<int>(bone)]; }
    /// Empty when consistent; otherwise a sentence naming the first problem (bad parent, duplicate name,
    /// humanoid index out of range, array sizes that differ).
    std::string Validate() const;
};

/// Local transform per bone, in skeleton order.
struct SkeletonPose {
    std::vector<RigidTransform> local;

    /// Resizes to the skeleton and copies its rest pose.
    void SetToRest(const Skeleton& skeleton) { local = skeleton.rest; }
};

/// Fills `world` (resized once, then reused) with each bone's world transform under `root`.
void ComputeWorldPose(const Skeleton& skeleton, const SkeletonPose& pose, const RigidTransform& root,
                      std::vector<RigidTransform>& world);

} // namespace vorn
