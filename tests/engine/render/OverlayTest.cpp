/*
 * Tests how image fills are turned into triangles and how a font measures and places text. The
 * fill tests go through Build, which collects the vertices of one image, and then check their
 * area, their extent or the points they cover. The FontTest cases share a font loaded in SetUp and
 * are skipped when there is none, while the last test loads fonts of its own and reads the
 * captured log. In both parts y grows upwards, so the top of a rect is at y + height.
 */
#include "engine/render/Overlay.h"
#include "engine/platform/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/common.hpp>

namespace vorn {
namespace {

std::vector<OverlayVertex> Build(const Rect& rect, const ImageFill& fill, const Rect& uv = {0, 0, 1, 1}) {
    std::vector<OverlayVertex> v;
    AppendImageGeometry(rect, uv, ColorWhite(), fill, v);
    return v;
}

/// Whether the triangle list covers point p.
bool Covers(const std::vector<OverlayVertex>& v, glm::vec2 p) {
    // A point is inside when the three edge cross products don't have mixed signs, which holds for
    // either winding. A point on an edge gives zero there and still counts as covered, so the
    // tests probe the middle of quadrants.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        const glm::vec2 a = v[i].position, b = v[i + 1].position, c = v[i + 2].position;
        const auto side = [](glm::vec2 p1, glm::vec2 p2, glm::vec2 q) {
            return (p2.x - p1.x) * (q.y - p1.y) - (p2.y - p1.y) * (q.x - p1.x);
        };
        const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) return true;
    }
    return false;
}

TEST(ImageFill, AreaFollowsTheAmount) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        float area; // fraction of the rect
    };
    // Radial fills of a square: every 1/8 of a turn reaches the next corner or edge midpoint,
    // so the area is exactly proportional at those amounts.
    const Case cases[] = {
        {FillMethod::None, 0, 0.3f, 1.0f},          {FillMethod::Horizontal, 0, 0.25f, 0.25f},
        {FillMethod::Horizontal, 1, 0.6f, 0.6f},    {FillMethod::Vertical, 0, 0.5f, 0.5f},
        {FillMethod::Vertical, 1, 0.1f, 0.1f},      {FillMethod::Radial360, 2, 0.125f, 0.125f},
        {FillMethod::Radial360, 0, 0.25f, 0.25f},   {FillMethod::Radial360, 1, 0.625f, 0.625f},
        {FillMethod::Radial360, 3, 0.875f, 0.875f}, {FillMethod::Radial360, 2, 1.0f, 1.0f},
        {FillMethod::Horizontal, 0, 0.0f, 0.0f},    {FillMethod::Radial360, 0, -1.0f, 0.0f},
        {FillMethod::Vertical, 0, 7.0f, 1.0f},
    };
    // The rect is off the origin so that a lost offset shows. An eighth of a turn from the top is
    // the triangle centre, top middle, corner: 32 * 32 / 2 = 512, which is 0.125 * 64 * 64. The
    // last two rows check that amounts are clamped: -1 gives nothing and 7 the whole rect.
    const Rect square{10, 20, 64, 64};
    for (const Case& c : cases) {
        // ImageFill takes the amount before the origin, the reverse of Case.
        const auto v = Build(square, {c.method, c.amount, c.origin, true});
        EXPECT_NEAR(TriangleArea(v), c.area * 64 * 64, 0.5f)
            << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
}

TEST(ImageFill, HorizontalKeepsTheVisiblePartOfTheTexture) {
    // Health bar at 40 %, filled from the left: the right edge and its UV both stop at 40 %.
    const auto v = Build({100, 10, 200, 20}, {FillMethod::Horizontal, 0.4f, 0, true}, {0.5f, 0, 0.5f, 1});
    float maxX = 0, maxU = 0;
    for (const OverlayVertex& p : v) {
        maxX = std::max(maxX, p.position.x);
        maxU = std::max(maxU, p.uv.x);
    }
    // 100 + 0.4 * 200 = 180. The UV rect starts at 0.5 and is 0.5 wide, so u ends at 0.5 + 0.4 *
    // 0.5 = 0.7.
    EXPECT_FLOAT_EQ(maxX, 180.0f);
    EXPECT_FLOAT_EQ(maxU, 0.7f);
}

TEST(ImageFill, RadialSweepsClockwiseFromItsOrigin) {
    const Rect r{0, 0, 100, 100};
    // A quarter clockwise from the top covers the top-right quadrant only.
    auto cw = Build(r, {FillMethod::Radial360, 0.25f, 2, true});
    EXPECT_TRUE(Covers(cw, {75, 75}));
    EXPECT_FALSE(Covers(cw, {25, 75}));
    EXPECT_FALSE(Covers(cw, {75, 25}));
    // Counter-clockwise from the top: the top-left quadrant.
    auto ccw = Build(r, {FillMethod::Radial360, 0.25f, 2, false});
    EXPECT_TRUE(Covers(ccw, {25, 75}));
    EXPECT_FALSE(Covers(ccw, {75, 75}));
    // Three quarters clockwise from the bottom: all but the bottom-right quadrant.
    auto most = Build(r, {FillMethod::Radial360, 0.75f, 0, true});
    EXPECT_TRUE(Covers(most, {25, 25}));
    EXPECT_TRUE(Covers(most, {25, 75}));
    EXPECT_TRUE(Covers(most, {75, 75}));
    EXPECT_FALSE(Covers(most, {75, 25}));
}

class FontTest : public testing::Test {
protected:
    void SetUp() override {
        font_ = Font::Default();
        // A skip in SetUp keeps the test body from running, so the tests use font_ without a null
        // check.
        if (!font_) GTEST_SKIP() << "DejaVu Sans is not installed at " << Font::kDefaultPath;
    }
    std::shared_ptr<Font> font_;
};

TEST_F(FontTest, MeasuresScaleWithSizeAndLines) {
    const glm::vec2 one = font_->Measure("Hello", 20.0f);
    const glm::vec2 two = font_->Measure("Hello", 40.0f);
    EXPECT_GT(one.x, 20.0f);
    EXPECT_NEAR(two.x, one.x * 2.0f, 0.01f);
    EXPECT_NEAR(two.y, one.y * 2.0f, 0.01f);
    const glm::vec2 lines = font_->Measure("Hello\nHello world", 20.0f);
    EXPECT_GT(lines.x, one.x);
    // A second line adds exactly one line height, and the width is that of the longest line.
    EXPECT_NEAR(lines.y, one.y + font_->LineHeight(20.0f), 0.01f);
    EXPECT_FLOAT_EQ(font_->Measure("", 20.0f).x, 0.0f);
    // Characters outside the atlas measure as '?', never crash.
    EXPECT_FLOAT_EQ(font_->Measure("\xE2\x82\xAC", 20.0f).x, font_->Measure("?", 20.0f).x);
}

TEST_F(FontTest, AlignmentPlacesTheTextInItsRect) {
    const Rect rect{100, 100, 300, 80};
    const auto extent = [&](TextAlign h, TextVerticalAlign v) {
        std::vector<OverlayVertex> out;
        TextStyle style;
        style.size = 24.0f;
        style.align = h;
        style.verticalAlign = v;
        font_->AppendText("Ammo 30/90", rect, style, out);
        // The box starts inside out, so the first vertex replaces both corners.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const OverlayVertex& p : out) {
            lo = glm::min(lo, p.position);
            hi = glm::max(hi, p.position);
        }
        return std::pair(lo, hi);
    };
    const auto [leftLo, leftHi] = extent(TextAlign::Left, TextVerticalAlign::Top);
    const auto [rightLo, rightHi] = extent(TextAlign::Right, TextVerticalAlign::Bottom);
    const auto [midLo, midHi] = extent(TextAlign::Center, TextVerticalAlign::Middle);
    EXPECT_NEAR(leftLo.x, rect.x, 3.0f);
    EXPECT_NEAR(rightHi.x, rect.x + rect.width, 3.0f);
    EXPECT_NEAR((midLo.x + midHi.x) * 0.5f, rect.x + rect.width * 0.5f, 3.0f);
    // With the rect from y 100 to 180, top-aligned text must end between 156 and 180.5, and
    // bottom-aligned text must start between 99.5 and 112.
    EXPECT_LE(leftHi.y, rect.y + rect.height + 0.5f);
    EXPECT_GT(leftHi.y, rect.y + rect.height - 24.0f);
    EXPECT_GE(rightLo.y, rect.y - 0.5f);
    EXPECT_LT(rightLo.y, rect.y + 12.0f);
    EXPECT_NEAR((midLo.y + midHi.y) * 0.5f, rect.y + rect.height * 0.5f, 4.0f);
    // Six vertices per visible glyph (the space has none).
    std::vector<OverlayVertex> out;
    font_->AppendText("A B", rect, TextStyle{}, out);
    EXPECT_EQ(out.size(), 12u);
}

TEST(Font, MissingOrBrokenFileIsReported) {
    LogCapture log;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("Font: cannot open '/nonexistent/font.ttf'"));
    // This file does open, so the load gets as far as rejecting its contents.
    const std::string junk = testing::TempDir() + "/junk.ttf";
    FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a font at all", f);
    std::fclose(f);
    EXPECT_EQ(Font::Load(junk), nullptr);
    EXPECT_TRUE(log.Contains("is not a TrueType font"));
}

} // namespace
} // namespace vorn
