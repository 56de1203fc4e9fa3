#pragma once
// Skinning matrices: what the GPU multiplies each bind-pose vertex by, per bone, every frame.

#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/animation/Skeleton.h"

namespace vorn {

/// out[b] = world[b] * inverseBind[b]: model-space bind position -> model-space posed position.
/// `out` is resized to the bone count once and then reused (no allocation per frame).
void ComputeSkinMatrices(const std::vector<RigidTransform>& world, const std::vector<glm::mat4>& inverseBind,
                         std::vector<glm::mat4>& out);

} // namespace vorn
