#pragma once
// 2D overlay drawing for the UI: images and texts in screen pixels (origin bottom-left), drawn after the
// 3D scene and its image effects, at the window's resolution.
//
// - Images can be partly filled (health bars, radial timers); the geometry is built here, on the CPU,
//   so it is testable without a GPU.
// - Stencil masks are driven by the image's material ("UI" shader, _StencilComp / _Stencil / _StencilOp /
//   _ColorMask): a mask image writes the stencil (Always + Replace, usually with _ColorMask 0), a cutout
//   image tests it (NotEqual draws only outside the mask). The stencil starts at 0 every frame.
// - Overlay commands are drawn in submission order.

#include "engine/render/RenderTypes.h"

#include <memory>
#include <vector>

namespace vorn {

class Material;
class Texture;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct ImageFill {
    FillMethod method = FillMethod::None;
    float amount = 1.0f; ///< part shown, 0..1
    /// Horizontal: 0 = grows from the left, 1 = from the right. Vertical: 0 = from the bottom, 1 = from the
    /// top. Radial360: the sweep starts at 0 = bottom, 1 = right, 2 = top, 3 = left.
    int origin = 0;
    bool clockwise = true; ///< Radial360: direction of the sweep on screen
};

struct OverlayVertex {
    glm::vec2 position{0.0f}; ///< screen pixels
    glm::vec2 uv{0.0f};
    Color color = ColorWhite();
};

/// One UI image.
struct OverlayImage {
    Rect rect;                              ///< screen pixels
    Color color = ColorWhite();             ///< multiplies the texture
    std::shared_ptr<const Texture> texture; ///< null = plain colour
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};        ///< part of the texture shown
    ImageFill fill;
    std::shared_ptr<const Material> material; ///< "UI" shader for stencil tests; null = plain UI material
};

/// Appends the triangles (three vertices each) of a possibly partly filled image. An amount of 0 or less
/// adds nothing; 1 or more adds the whole rect as two triangles.
void AppendImageGeometry(const Rect& rect, const Rect& uv, Color color, const ImageFill& fill,
                         std::vector<OverlayVertex>& out);

/// Sum of the areas of triangles in `vertices` (pixels²); handy to check fills.
float TriangleArea(const std::vector<OverlayVertex>& vertices);

} // namespace vorn
