/*
 * Builds one matrix per bone that takes a vertex from its bind position into the bone's space and
 * then out to the posed position.
 */
#include "engine/render/Skinning.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

namespace vorn {

void ComputeSkinMatrices(const std::vector<RigidTransform>& world, const std::vector<glm::mat4>& inverseBind,
                         std::vector<glm::mat4>& out) {
    // The shorter list decides, so neither is read past its end.
    const std::size_t n = std::min(world.size(), inverseBind.size());
    out.resize(n);
    for (std::size_t b = 0; b < n; ++b) {
        glm::mat4 m = glm::mat4_cast(world[b].rotation);
        // glm matrices are column-major: column 3 is the translation.
        m[3] = glm::vec4(world[b].position, 1.0f);
        out[b] = m * inverseBind[b];
    }
}

} // namespace vorn
