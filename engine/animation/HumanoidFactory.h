#pragma once
// The demo character's procedural humanoid: a skeleton with the full humanoid map and simple shapes
// on its bones (for drawing and for ragdoll colliders).
//
// - Model space: feet on y = 0, facing +Z, left = -X. At the default 1.8 m height the hips sit at
//   0.95 m, the ankles 0.08 m above the soles, the shoulders at 1.43 m, the eyes near 1.68 m.
// - Rest pose: standing straight, arms hanging at the sides; every rest rotation is the identity, so
//   a clip's bone rotation reads directly as the turn away from standing.

#include <vector>

#include <glm/vec3.hpp>

#include "engine/animation/Skeleton.h"

namespace vorn {

struct HumanoidSettings {
    float height = 1.8f; ///< metres, soles to the top of the head; all proportions scale with it
};

/// A capsule on a bone, in that bone's local space, and how thick it is drawn.
struct HumanoidBodyPart {
    int bone = -1;
    glm::vec3 start{0.0f}; ///< metres, bone-local
    glm::vec3 end{0.0f};   ///< metres, bone-local
    float radius = 0.05f;  ///< metres
    /// Drawn thickness, metres, across the part's own X and Z once its Y is turned onto start->end by
    /// the shortest rotation; 0 = 2 * radius. Torso, head, hands and feet are not round.
    glm::vec2 section{0.0f};
};

struct HumanoidFactory {
    /// Builds the skeleton; bone names equal the HumanBodyBones names.
    static Skeleton CreateSkeleton(const HumanoidSettings& settings = {});
    /// One capsule per bone of a skeleton made by CreateSkeleton with the same settings.
    static std::vector<HumanoidBodyPart> CreateBodyParts(const Skeleton& skeleton,
                                                         const HumanoidSettings& settings = {});
};

} // namespace vorn
