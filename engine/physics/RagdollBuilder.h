#pragma once
// RagdollBuilder: puts Rigidbodies, colliders and CharacterJoints on a humanoid skeleton.
// The caller hands the bone transforms (e.g. from the animator's bone map); missing optional bones
// are skipped, and their children join the nearest built parent. Bodies start kinematic unless
// asked otherwise, so an animated character can switch to the ragdoll with SetKinematic(false).

#include "engine/scene/Component.h"

#include <array>
#include <vector>

namespace vorn {

class Transform;
class Rigidbody;
class Collider;
class CharacterJoint;

enum class RagdollBone {
    Hips,
    Spine,
    Chest,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    RightUpperArm,
    RightLowerArm,
    LeftUpperLeg,
    LeftLowerLeg,
    RightUpperLeg,
    RightLowerLeg,
};
inline constexpr int kRagdollBoneCount = 12;

struct RagdollSettings {
    float totalMass = 70.0f; ///< kg shared among the bones by fixed fractions
    bool kinematic = false;  ///< start kinematic (driven by animation)
    int layer = -1;          ///< object layer for the bones; -1 keeps theirs
    float limbRadiusScale = 1.0f;
};

struct Ragdoll {
    std::array<Rigidbody*, kRagdollBoneCount> bodies{};
    std::array<Collider*, kRagdollBoneCount> colliders{};
    std::array<CharacterJoint*, kRagdollBoneCount> joints{};
    Rigidbody* body(RagdollBone b) const { return bodies[static_cast<int>(b)]; }
    /// Switches every body between animated (kinematic) and simulated.
    void SetKinematic(bool kinematic) const;
};

class RagdollBuilder {
public:
    /// The bone transforms, indexed by RagdollBone; null = absent. Hips and Head are required,
    /// the legs' and arms' lower bones need their upper bones.
    using Bones = std::array<Transform*, kRagdollBoneCount>;
    /// Builds on the bones; logs one error and returns false (adding nothing) when a required bone
    /// is missing. Bones that already have a Rigidbody are reused.
    static bool Build(const Bones& bones, Ragdoll& out, const RagdollSettings& settings = {});
};

} // namespace vorn
