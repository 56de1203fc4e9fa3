#pragma once
// Small value types shared by the render headers.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace vorn {

/// Axis-aligned rectangle, origin bottom-left. Pixels for screen rects, 0..1 for viewport and UV rects.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Linear RGBA colour, each channel 0..1.
using Color = glm::vec4;

} // namespace vorn
