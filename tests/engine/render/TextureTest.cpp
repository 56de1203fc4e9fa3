/*
 * Exercises textures on the CPU side, with no window open: pixels go in as RGBA bytes, out to a
 * PNG and back, and must return unchanged. Bad sizes and unreadable files must give null or false,
 * with the reason in the log. The rest checks when the version number rises and what a render
 * target refuses.
 */
#include "engine/render/Texture.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vorn {
namespace {

TEST(Texture, PixelsRoundTripThroughPngBottomUp) {
    // 2 x 2: bottom row red, green; top row blue, white (half transparent).
    const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    auto t = Texture::FromPixels(2, 2, px, "quad");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPixel(0, 0), glm::vec4(1, 0, 0, 1));
    // Row 1 is the upper row: its first pixel starts at byte (1 * 2 + 0) * 4 = 8, which is the
    // blue one.
    EXPECT_EQ(t->GetPixel(0, 1), glm::vec4(0, 0, 1, 1));
    // Reading outside the picture gives transparent black; it neither fails nor repeats the edge.
    EXPECT_EQ(t->GetPixel(5, 5), glm::vec4(0));

    const std::string path = testing::TempDir() + "/vorn_texture_roundtrip.png";
    ASSERT_TRUE(WritePng(path, 2, 2, px));
    auto back = Texture::LoadPng(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 2);
    EXPECT_EQ(back->Height(), 2);
    EXPECT_EQ(back->Pixels(), px);
    EXPECT_NE(back->Id(), t->Id());
    std::remove(path.c_str());
}

TEST(Texture, BadInputGivesOneClearErrorAndNoTexture) {
    LogCapture log;
    const std::vector<std::uint8_t> few(10, 0);
    EXPECT_EQ(Texture::FromPixels(4, 4, few, "short"), nullptr);
    EXPECT_TRUE(log.Contains("Texture 'short': 10 bytes given for 4 x 4 RGBA pixels (64 needed)"));
    EXPECT_EQ(Texture::LoadPng("/nonexistent/sprite.png"), nullptr);
    EXPECT_TRUE(log.Contains("Texture: cannot load PNG '/nonexistent/sprite.png'"));

    const std::string broken = testing::TempDir() + "/vorn_broken.png";
    FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The eight signature bytes are right and what follows is not, so the file is recognised as a
    // PNG and fails only while being decoded.
    std::fputs("\x89PNG\r\n\x1a\n truncated", f);
    std::fclose(f);
    EXPECT_EQ(Texture::LoadPng(broken), nullptr);
    EXPECT_EQ(log.Count("Texture: cannot load PNG '" + broken + "'"), 1);
    std::remove(broken.c_str());

    EXPECT_EQ(Texture::CreateRenderTarget(0, 10, "empty"), nullptr);
    EXPECT_FALSE(WritePng("/nonexistent/dir/shot.png", 1, 1, std::vector<std::uint8_t>(4, 0)));
    EXPECT_TRUE(log.Contains("Screenshot: cannot write '/nonexistent/dir/shot.png'"));
}

TEST(Texture, EditsBumpTheVersionRenderTargetsHaveNoPixels) {
    auto t = Texture::Solid(4, 4, {0.5f, 0.5f, 0.5f, 1}, "grey");
    const auto v = t->Version();
    // Eight bits cannot hold 0.5 exactly; 128 / 255 is about 0.502, hence the tolerance.
    EXPECT_NEAR(t->GetPixel(3, 3).x, 0.5f, 0.01f);
    t->SetFilter(TextureFilter::Point);
    // The filter alone raises the version, although no pixel changed.
    EXPECT_GT(t->Version(), v);
    auto rt = Texture::CreateRenderTarget(64, 32, "target");
    ASSERT_NE(rt, nullptr);
    EXPECT_TRUE(rt->IsRenderTarget());
    EXPECT_TRUE(rt->Pixels().empty());
    LogCapture log;
    // Four bytes are the right amount for 1 x 1, so the refusal is due to the render target and
    // not to the size.
    EXPECT_FALSE(rt->SetPixels(1, 1, std::vector<std::uint8_t>(4, 0)));
    EXPECT_TRUE(log.Contains("a render target has no CPU pixels"));
}

} // namespace
} // namespace vorn
