/*
 * Names the humanoid bones, builds and checks skeletons, and turns local poses into world poses. A
 * skeleton is a set of parallel arrays in which parents stand before their children. AddBone
 * appends what it is given, Validate reports a breach of that order, and ComputeWorldPose depends
 * on it.
 */
#include "engine/animation/Skeleton.h"

namespace vorn {

namespace {
// Must follow the order of HumanBodyBones, because the lookups below cast between index and enum
// value.
constexpr std::array<const char*, kHumanBodyBoneCount> kBoneNames = {
    "Hips",         "Spine",         "Chest",        "UpperChest",    "Neck",         "Head",
    "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm",
    "LeftHand",     "RightHand",     "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg",
    "LeftFoot",     "RightFoot",     "LeftToes",     "RightToes",
};
} // namespace

const char* HumanBodyBoneName(HumanBodyBones bone) {
    const int i = static_cast<int>(bone);
    return i >= 0 && i < kHumanBodyBoneCount ? kBoneNames[i] : "?";
}

std::optional<HumanBodyBones> HumanBodyBoneFromName(std::string_view name) {
    for (int i = 0; i < kHumanBodyBoneCount; ++i)
        if (name == kBoneNames[i]) return static_cast<HumanBodyBones>(i);
    return std::nullopt;
}

// The hips count as lower body. Anything not listed here, including a newly added bone, counts as
// upper body.
bool IsUpperBodyBone(HumanBodyBones bone) {
    switch (bone) {
    case HumanBodyBones::Hips:
    case HumanBodyBones::LeftUpperLeg:
    case HumanBodyBones::RightUpperLeg:
    case HumanBodyBones::LeftLowerLeg:
    case HumanBodyBones::RightLowerLeg:
    case HumanBodyBones::LeftFoot:
    case HumanBodyBones::RightFoot:
    case HumanBodyBones::LeftToes:
    case HumanBodyBones::RightToes:
        return false;
    default:
        return true;
    }
}

int Skeleton::AddBone(std::string name, int parent, const RigidTransform& restLocal,
                      std::optional<HumanBodyBones> human) {
    const int index = BoneCount();
    names.push_back(std::move(name));
    parents.push_back(parent);
    rest.push_back(restLocal);
    // Mapping the same humanoid bone again redirects it to the newer bone.
    if (human) humanoid[static_cast<int>(*human)] = index;
    return index;
}

int Skeleton::Find(std::string_view name) const {
    for (int i = 0; i < BoneCount(); ++i)
        if (names[i] == name) return i;
    return -1;
}

// Returns the first problem found, or an empty string when there is none.
std::string Skeleton::Validate() const {
    // Comes first because the loops below index these arrays with one counter.
    if (parents.size() != names.size() || rest.size() != names.size())
        return "skeleton arrays differ in size (names, parents, rest)";
    for (int i = 0; i < BoneCount(); ++i) {
        // Bone 2 may have parent -1, 0 or 1. This also rules out cycles.
        if (parents[i] < -1 || parents[i] >= i)
            return "bone '" + names[i] + "' has parent " + std::to_string(parents[i]) +
                   "; parents must come before their children";
        for (int j = 0; j < i; ++j)
            if (names[j] == names[i]) return "bone name '" + names[i] + "' is used twice";
    }
    // -1 means unmapped and is accepted here.
    for (int h = 0; h < kHumanBodyBoneCount; ++h)
        if (humanoid[h] < -1 || humanoid[h] >= BoneCount())
            return std::string("humanoid bone ") + kBoneNames[h] + " maps to missing bone " +
                   std::to_string(humanoid[h]);
    return {};
}

void ComputeWorldPose(const Skeleton& skeleton, const SkeletonPose& pose, const RigidTransform& root,
                      std::vector<RigidTransform>& world) {
    const int n = skeleton.BoneCount();
    world.resize(n);
    for (int i = 0; i < n; ++i) {
        const int p = skeleton.parents[i];
        // The parent's world pose is already computed because p < i. Each bone without a parent
        // hangs off `root`, and `pose` needs a local entry for every bone.
        world[i] = (p < 0 ? root : world[p]) * pose.local[i];
    }
}

} // namespace vorn
