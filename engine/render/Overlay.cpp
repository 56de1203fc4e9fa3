/*
 * Turns a rect, a texture region and a fill setting into a plain list of triangles, without
 * indices. AppendImageGeometry sorts out empty and full images first, then cuts a box for straight
 * fills or hands over to AppendRadial for a fan. Shapes are described in unit-square coordinates,
 * and At derives position and uv from the same point, so a partial fill crops the texture instead
 * of squeezing it. Vertices are only appended and no state is kept, so several images can share
 * one vector.
 */
#include "engine/render/Overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn {
namespace {

/// Maps a point of the unit square (0..1 each way) of the image to a vertex.
OverlayVertex At(const Rect& rect, const Rect& uv, Color color, glm::vec2 t) {
    return {{rect.x + t.x * rect.width, rect.y + t.y * rect.height},
            {uv.x + t.x * uv.width, uv.y + t.y * uv.height},
            color};
}

// `lo` and `hi` are unit-square points, not pixels; the two triangles share the diagonal a-c.
void AppendBox(const Rect& rect, const Rect& uv, Color color, glm::vec2 lo, glm::vec2 hi,
               std::vector<OverlayVertex>& out) {
    const OverlayVertex a = At(rect, uv, color, lo), b = At(rect, uv, color, {hi.x, lo.y}),
                        c = At(rect, uv, color, hi), d = At(rect, uv, color, {lo.x, hi.y});
    out.insert(out.end(), {a, b, c, a, c, d});
}

/// Radial fill as a fan around the centre; works in the square -1..1 so that 1/8 of a turn reaches a corner.
void AppendRadial(const Rect& rect, const Rect& uv, Color color, const ImageFill& fill,
                  std::vector<OverlayVertex>& out) {
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    const float startAngle = [&] {
        switch (fill.origin & 3) {
        case 0:
            return -0.25f * kTurn; // bottom
        case 1:
            return 0.0f; // right
        case 2:
            return 0.25f * kTurn; // top
        default:
            return 0.5f * kTurn; // left
        }
    }();
    const float sign = fill.clockwise ? -1.0f : 1.0f; // y is up: clockwise turns the angle down
    const float sweep = std::clamp(fill.amount, 0.0f, 1.0f) * kTurn;
    const auto edgePoint = [&](float s) {
        const float a = startAngle + sign * s;
        const glm::vec2 d(std::cos(a), std::sin(a));
        // The larger component becomes 1: at 1/8 of a turn (0.707, 0.707) turns into (1, 1), a
        // corner.
        const glm::vec2 p = d / std::max(std::abs(d.x), std::abs(d.y)); // onto the square's edge
        return (p + 1.0f) * 0.5f;
    };
    // Polygon: start edge point, the corners passed (at 1/8, 3/8, 5/8, 7/8 of a turn), end edge point.
    glm::vec2 points[6];
    int n = 0;
    points[n++] = edgePoint(0.0f);
    for (int k = 0; k < 4; ++k) {
        const float s = (0.125f + 0.25f * static_cast<float>(k)) * kTurn;
        // Strictly less, so a sweep ending exactly on a corner does not add that point twice. An
        // amount of 0.25 passes one corner: three points, two triangles. With all four corners the
        // six slots are full.
        if (s < sweep) points[n++] = edgePoint(s);
    }
    points[n++] = edgePoint(sweep);
    const OverlayVertex centre = At(rect, uv, color, {0.5f, 0.5f});
    for (int i = 0; i + 1 < n; ++i)
        out.insert(out.end(), {centre, At(rect, uv, color, points[i]), At(rect, uv, color, points[i + 1])});
}

} // namespace

void AppendImageGeometry(const Rect& rect, const Rect& uv, Color color, const ImageFill& fill,
                         std::vector<OverlayVertex>& out) {
    if (rect.width <= 0.0f || rect.height <= 0.0f) return;
    const float amount = fill.method == FillMethod::None ? 1.0f : std::clamp(fill.amount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    if (amount >= 1.0f) {
        AppendBox(rect, uv, color, {0.0f, 0.0f}, {1.0f, 1.0f}, out);
        return;
    }
    switch (fill.method) {
    case FillMethod::Horizontal:
        // From the right, an amount of 0.25 on a 200 pixel wide rect covers t.x 0.75 to 1, the
        // last 50 pixels.
        if (fill.origin == 1)
            AppendBox(rect, uv, color, {1.0f - amount, 0.0f}, {1.0f, 1.0f}, out);
        else
            AppendBox(rect, uv, color, {0.0f, 0.0f}, {amount, 1.0f}, out);
        break;
    case FillMethod::Vertical:
        if (fill.origin == 1)
            AppendBox(rect, uv, color, {0.0f, 1.0f - amount}, {1.0f, 1.0f}, out);
        else
            AppendBox(rect, uv, color, {0.0f, 0.0f}, {1.0f, amount}, out);
        break;
    case FillMethod::Radial360:
        AppendRadial(rect, uv, color, fill, out);
        break;
    case FillMethod::None:
        break;
    }
}

// The absolute value makes winding irrelevant; overlapping triangles count twice, and one or two
// leftover vertices are ignored.
float TriangleArea(const std::vector<OverlayVertex>& vertices) {
    float area = 0.0f;
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const glm::vec2 a = vertices[i].position, b = vertices[i + 1].position, c = vertices[i + 2].position;
        area += 0.5f * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return area;
}

} // namespace vorn
