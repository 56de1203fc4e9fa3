#pragma once
// Inverse kinematics on world-space bone poses.
//
// - SolveTwoBoneIK: analytic upper/lower/end chain (arm or leg). With position weight w the end lands
//   on the blend, at w, between its unsolved position and its solved position; a goal out of reach
//   stretches the limb straight towards it. The middle joint bends towards the hint when one is
//   weighted, else it keeps the animated bend plane.
// - SolveLookAt: turns a spine-to-head chain so the head's forward axis faces a point; the body bones
//   take part of the turn (body weight), neck and head the rest (head weight). At weight 1 and head
//   weight 1 the head faces the target exactly (within the clamp).
// - IKGoals: what the IK hook of a layer reads and writes: both hands and feet, the look-at and the
//   body (hips) position, all in world space. ResetIKGoals fills them with the animated pose and zero
//   weights; ApplyIKGoals solves them into a local pose, in the order body, feet, look-at, hands.

#include <array>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/animation/Skeleton.h"

namespace vorn {

/// The four limb goals, indexing IKGoals::limbs.
enum class AvatarIKGoal : int { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
constexpr int kIKGoalCount = 4;

struct IKLimbGoal {
    glm::vec3 position{0.0f};                   ///< world, metres: where the hand or ankle goes
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f}; ///< world rotation of the hand or foot bone
    float positionWeight = 0.0f;                ///< 0..1; 0 = animated position
    float rotationWeight = 0.0f;                ///< 0..1; 0 = animated rotation
    glm::vec3 hintPosition{0.0f};               ///< world point the elbow or knee bends towards
    float hintWeight = 0.0f;                    ///< 0..1; 0 = keep the animated bend plane
};

struct LookAtSettings {
    glm::vec3 position{0.0f}; ///< world point to look at
    float weight = 0.0f;      ///< overall 0..1; 0 = no look-at
    float bodyWeight = 0.0f;  ///< 0..1: how much the spine and chest turn (up to half the turn)
    float headWeight = 1.0f;  ///< 0..1: how much neck and head turn the rest of the way
    float eyesWeight = 0.0f;  ///< kept for the API; the humanoid map has no eye bones
    float clampWeight = 0.5f; ///< 0 = any angle, 0.5 = at most 90 degrees, 1 = no turn
};

struct IKGoals {
    std::array<IKLimbGoal, kIKGoalCount> limbs{};
    LookAtSettings lookAt;
    glm::vec3 bodyPosition{0.0f}; ///< world position of the hips; starts each pass at the animated one

    IKLimbGoal& operator[](AvatarIKGoal g) { return limbs[static_cast<int>(g)]; }
    const IKLimbGoal& operator[](AvatarIKGoal g) const { return limbs[static_cast<int>(g)]; }
};

/// Solves one limb in world space: rotates `upper` and `lower`, moves `lower` and `end` with them and
/// turns `end` towards the goal rotation. `fallbackBend` is the bend direction used when the limb is
/// straight and no hint is weighted (knees forward, elbows back).
void SolveTwoBoneIK(RigidTransform& upper, RigidTransform& lower, RigidTransform& end, const IKLimbGoal& goal,
                    const glm::vec3& fallbackBend);

/// Turns `chain` (world poses, parent first, head last, each bone a descendant of the previous) so the
/// head's `headForward` axis (head-local) faces the look-at point. `bodyBones` of the chain's first
/// entries count as body, the rest as neck and head.
void SolveLookAt(RigidTransform* chain, int count, int bodyBones, const glm::vec3& headForward,
                 const LookAtSettings& settings);

/// Goals matching the pose in `world` (from ComputeWorldPose): limb goals at the animated hands and
/// feet with zero weights, hints at the animated elbows and knees, look-at off, body at the hips.
void ResetIKGoals(const Skeleton& skeleton, const std::vector<RigidTransform>& world, IKGoals& goals);

/// Solves the goals into `pose`. `world` must hold the world pose of `pose` under `root` on entry and
/// holds the solved world pose on return. Allocates nothing once `world` is sized.
void ApplyIKGoals(const Skeleton& skeleton, const RigidTransform& root, const IKGoals& goals,
                  SkeletonPose& pose, std::vector<RigidTransform>& world);

} // namespace vorn
