#pragma once
// Small value types shared by the render headers: the engine's Rect (pixels for screen rects, 0..1
// for viewport and UV rects, origin bottom-left), linear RGBA Color, Ray and Bounds from the maths.

#include "engine/math/Math.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vorn {

/// A colour as the GPU takes it.
inline glm::vec4 ToGpu(Color c) {
    return {c.r, c.g, c.b, c.a};
}

} // namespace vorn
