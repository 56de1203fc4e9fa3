// The OpenGL backend under a real X server (Xvfb with Mesa's software renderer when no DISPLAY is set):
// known scenes are drawn, read back and checked pixel by pixel, on a GL 3.3 core context and on an
// OpenGL ES 3.0 one (the browser's WebGL 2).

#include "XvfbServer.h"

#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorn {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

/// One X server for the whole suite; a fresh renderer (window) per test, on the context the parameter
/// names (true = OpenGL ES 3.0).
class OnScreen : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { server_ = vorn::testing::XvfbServer::Start(&whyNot_).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << "no X server for the OpenGL tests: " << whyNot_;
        RendererSettings settings;
        settings.backend = RenderBackend::OpenGL;
        settings.window.title = "render_tests";
        settings.window.width = kWidth;
        settings.window.height = kHeight;
        settings.window.resizable = false;
        settings.window.vsync = false;
        settings.shadowMapSize = 1024;
        settings.window.gles = GetParam();
        renderer_ = Renderer::Create(settings);
        ASSERT_NE(renderer_, nullptr)
            << "an X server runs on " << server_->Display() << " but no "
            << (GetParam() ? "OpenGL ES 3.0" : "OpenGL 3.3") << " renderer could be made";
        ASSERT_EQ(renderer_->ScreenSize(), glm::ivec2(kWidth, kHeight));
        ASSERT_EQ(renderer_->GetWindow()->IsGles(), GetParam());
    }

    glm::vec4 Pixel(int x, int y) {
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(renderer_->ReadPixels(x, y, 1, 1, px));
        if (px.size() < 4) return glm::vec4(-1.0f);
        return glm::vec4(px[0], px[1], px[2], px[3]) / 255.0f;
    }

    /// The known scene: a red lit box straight ahead before a blue sky, a green UI square bottom-left.
    void BuildKnownScene() {
        camera_ = renderer_->CreateCamera();
        auto sky = std::make_shared<Material>(ShaderNames::Sky, "blue sky");
        sky->SetColor("_TopColor", {0.1f, 0.3f, 0.9f, 1});
        sky->SetColor("_HorizonColor", {0.2f, 0.4f, 0.9f, 1});
        renderer_->SetSkyMaterial(sky);
        DirectionalLight light;
        light.direction = {0.3f, -0.4f, 1.0f}; // into the box's front face
        light.color = {1, 1, 1, 1};
        renderer_->SetDirectionalLight(light);
        renderer_->SetAmbientColor({0.3f, 0.3f, 0.3f, 1});
        red_ = std::make_shared<Material>(ShaderNames::Lit, "red");
        red_->SetColor("_Color", {1, 0, 0, 1});
        RenderInstanceDesc box;
        box.mesh = std::make_shared<Mesh>(Mesh::Box({2, 2, 2}));
        box.materials = {red_};
        box.world = glm::translate(glm::mat4(1), {0, 0, 6});
        box_ = renderer_->CreateInstance(box);
    }

    void DrawCornerImage() {
        OverlayImage image;
        image.rect = {4, 4, 40, 40};
        image.color = {0, 1, 0, 1};
        renderer_->DrawImage(image);
    }

    /// Saves the frame for a human to look at (the path is printed).
    void Keep(const std::string& name) {
        const std::string path =
            ::testing::TempDir() + "/render_" + name + (GetParam() ? "_es" : "") + ".png";
        EXPECT_TRUE(renderer_->SaveScreenshot(path));
        std::printf("screenshot: %s\n", path.c_str());
    }

    static vorn::testing::XvfbServer* server_;
    static std::string whyNot_;
    std::unique_ptr<Renderer> renderer_;
    CameraHandle camera_;
    InstanceHandle box_;
    std::shared_ptr<Material> red_;
};

vorn::testing::XvfbServer* OnScreen::server_ = nullptr;
std::string OnScreen::whyNot_;

CameraDesc ColorCamera(Rect viewport, Color clear, float depth = 0.0f) {
    CameraDesc c;
    c.viewport = viewport;
    c.clearMode = ClearMode::Color;
    c.clearColor = clear;
    c.depth = depth;
    return c;
}

bool IsRed(glm::vec4 c) {
    return c.x > 0.5f && c.y < 0.1f && c.z < 0.1f;
}
bool IsSkyBlue(glm::vec4 c) {
    return c.z > 0.7f && c.x < 0.35f && c.y < 0.5f;
}
bool IsGreen(glm::vec4 c) {
    return c.y > 0.9f && c.x < 0.1f && c.z < 0.1f;
}

TEST_P(OnScreen, KnownSceneThenFullGreyEffect) {
    BuildKnownScene();
    DrawCornerImage();
    renderer_->Render();
    const glm::vec4 centre = Pixel(kWidth / 2, kHeight / 2);
    const glm::vec4 top = Pixel(kWidth / 2, kHeight - 5);
    EXPECT_TRUE(IsRed(centre)) << centre.x << " " << centre.y << " " << centre.z;
    EXPECT_TRUE(IsSkyBlue(top)) << top.x << " " << top.y << " " << top.z;
    EXPECT_TRUE(IsGreen(Pixel(20, 20)));
    // Lit: brighter than the ambient term alone, not blown out.
    EXPECT_GT(centre.x, 0.6f);
    Keep("known_scene");
    renderer_->Present();

    auto gray = std::make_shared<Material>(ShaderNames::GrayTint, "grey");
    renderer_->AddImageEffect(camera_, [gray](Renderer& r, const Texture& src, const Texture& dst) {
        gray->SetFloat("_GrayAmount", 1.0f);
        gray->SetColor("_FilterColor", {1, 1, 1, 1});
        r.Blit(src, dst, gray.get());
    });
    DrawCornerImage();
    renderer_->Render();
    const glm::vec4 g = Pixel(kWidth / 2, kHeight / 2);
    const float luminance = 0.299f * centre.x; // of the red it was
    EXPECT_NEAR(g.x, luminance, 0.02f);
    EXPECT_NEAR(g.y, luminance, 0.02f);
    EXPECT_NEAR(g.z, luminance, 0.02f);
    const glm::vec4 skyGrey = Pixel(kWidth / 2, kHeight - 5);
    EXPECT_NEAR(skyGrey.x, skyGrey.z, 0.02f);
    EXPECT_TRUE(IsGreen(Pixel(20, 20))) << "the overlay is drawn after the image effects";
    EXPECT_EQ(renderer_->Stats().blits, 1);
    Keep("full_grey");
}

// Two boxes in the same place: which one shows depends on the draw order alone, and that must not
// depend on where their materials sit in memory (the same script gave two pictures otherwise).
TEST_P(OnScreen, CoincidentSurfacesShowTheSameMaterialWhereverTheMaterialsSit) {
    camera_ = renderer_->CreateCamera(ColorCamera({0, 0, 1, 1}, {0, 0, 0, 1}));
    const auto mesh = std::make_shared<Mesh>(Mesh::Box({2, 2, 2}));
    glm::vec4 shown[2];
    for (const bool madeFirstSitsHigher : {false, true}) {
        std::optional<Material> slots[2];
        Material& first = slots[madeFirstSitsHigher ? 1 : 0].emplace(ShaderNames::Unlit, "first");
        Material& second = slots[madeFirstSitsHigher ? 0 : 1].emplace(ShaderNames::Unlit, "second");
        first.SetColor("_Color", {1, 0, 0, 1});
        second.SetColor("_Color", {0, 1, 0, 1});
        const auto keep = [](Material*) {}; // the slots own them
        InstanceHandle boxes[2];
        for (int i = 0; i < 2; ++i) {
            RenderInstanceDesc box;
            box.mesh = mesh;
            box.materials = {std::shared_ptr<Material>(i == 0 ? &first : &second, keep)};
            box.world = glm::translate(glm::mat4(1), {0, 0, 6});
            boxes[i] = renderer_->CreateInstance(box);
        }
        renderer_->Render();
        shown[madeFirstSitsHigher ? 1 : 0] = Pixel(kWidth / 2, kHeight / 2);
        renderer_->Present();
        for (InstanceHandle h : boxes)
            renderer_->DestroyInstance(h);
    }
    EXPECT_TRUE(IsRed(shown[0]) || IsGreen(shown[0]));
    EXPECT_EQ(shown[0], shown[1]);
}

TEST_P(OnScreen, TintInversionAndPlainCopy) {
    BuildKnownScene();
    renderer_->Render();
    const glm::vec4 before = Pixel(kWidth / 2, kHeight / 2);
    const glm::vec4 skyBefore = Pixel(kWidth / 2, kHeight - 5);

    struct Case {
        const char* name;
        std::shared_ptr<Material> material; // null = plain copy
        std::function<void(glm::vec4 box, glm::vec4 sky)> check;
    };
    auto tint = std::make_shared<Material>(ShaderNames::GrayTint, "tint");
    tint->SetFloat("_GrayAmount", 0.0f); // grey 0 still applies the tint
    tint->SetColor("_FilterColor", {1.0f, 0.9f, 0.8f, 1.0f});
    auto invert = std::make_shared<Material>(ShaderNames::Invert, "invert");
    invert->SetFloat("_InvertIntensity", 1.0f);
    invert->SetFloat("_BrightnessPreserve", 0.0f);
    auto invertKeep = std::make_shared<Material>(ShaderNames::Invert, "invert, brightness kept");
    invertKeep->SetFloat("_InvertIntensity", 1.0f);
    invertKeep->SetFloat("_BrightnessPreserve", 1.0f);
    const Case cases[] = {
        {"copy", nullptr,
         [&](glm::vec4 box, glm::vec4 sky) {
             EXPECT_NEAR(box.x, before.x, 1.5f / 255);
             EXPECT_NEAR(sky.z, skyBefore.z, 1.5f / 255);
         }},
        {"tint", tint,
         [&](glm::vec4 box, glm::vec4 sky) {
             EXPECT_NEAR(box.x, before.x, 1.5f / 255);
             EXPECT_NEAR(sky.y, skyBefore.y * 0.9f, 2.0f / 255);
             EXPECT_NEAR(sky.z, skyBefore.z * 0.8f, 2.0f / 255);
         }},
        {"invert", invert,
         [&](glm::vec4 box, glm::vec4) {
             EXPECT_NEAR(box.x, 1.0f - before.x, 2.0f / 255);
             EXPECT_NEAR(box.y, 1.0f, 2.0f / 255);
             EXPECT_NEAR(box.z, 1.0f, 2.0f / 255);
         }},
        {"invert_keep", invertKeep,
         [&](glm::vec4 box, glm::vec4) {
             const float lum = 0.299f * box.x + 0.587f * box.y + 0.114f * box.z;
             EXPECT_NEAR(lum, 0.299f * before.x, 0.02f); // brightness of the original red
             EXPECT_LT(box.x, box.z);                    // but the hue is inverted (cyan)
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id =
            renderer_->AddImageEffect(camera_, [m = c.material](Renderer& r, const Texture& s,
                                                                const Texture& d) { r.Blit(s, d, m.get()); });
        renderer_->Render();
        c.check(Pixel(kWidth / 2, kHeight / 2), Pixel(kWidth / 2, kHeight - 5));
        if (std::string(c.name) == "invert") Keep("inverted");
        renderer_->RemoveImageEffect(camera_, id);
        renderer_->Present();
    }
}

TEST_P(OnScreen, ShadowsDarkenTheGroundOnlyWhereAsked) {
    // A box 2 m above a white ground, the sun at 45 degrees: the shadow falls 2 m to +X of the box.
    CameraDesc above;
    above.position = {0, 12, 0};
    above.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)); // pitch down
    const CameraHandle cam = renderer_->CreateCamera(above);
    auto white = std::make_shared<Material>(ShaderNames::Lit, "ground");
    RenderInstanceDesc ground;
    ground.mesh = std::make_shared<Mesh>(Mesh::Plane({20, 20}));
    ground.materials = {white};
    const InstanceHandle g = renderer_->CreateInstance(ground);
    RenderInstanceDesc box;
    box.mesh = std::make_shared<Mesh>(Mesh::Box({1.5f, 1.5f, 1.5f}));
    box.materials = {white};
    box.world = glm::translate(glm::mat4(1), {0, 2, 0});
    renderer_->CreateInstance(box);
    renderer_->SetAmbientColor({0.2f, 0.2f, 0.2f, 1});

    struct Case {
        const char* name;
        bool shadows;
        bool receive;
        bool darker;
    };
    for (const Case c : {Case{"shadowed", true, true, true}, Case{"not received", true, false, false},
                         Case{"light without shadows", false, true, false}}) {
        SCOPED_TRACE(c.name);
        DirectionalLight light;
        light.direction = {1, -1, 0};
        light.shadows = c.shadows;
        light.color = {1, 1, 1, 1};
        renderer_->SetDirectionalLight(light);
        renderer_->SetInstanceShadows(g, true, c.receive);
        renderer_->Render();
        const glm::vec3 inShadow = renderer_->WorldToScreenPoint(cam, {2.5f, 0, 0});
        const glm::vec3 inLight = renderer_->WorldToScreenPoint(cam, {-4.0f, 0, 3.0f});
        const glm::vec4 dark = Pixel(int(inShadow.x), int(inShadow.y));
        const glm::vec4 lit = Pixel(int(inLight.x), int(inLight.y));
        EXPECT_GT(lit.x, 0.8f);
        if (c.darker) {
            // Only ambient light in the shadow: the ambient colour, raised by a quarter for a surface
            // that faces the sky.
            EXPECT_NEAR(dark.x, 0.25f, 0.03f) << "only ambient light in the shadow";
            Keep("shadow");
        } else {
            EXPECT_NEAR(dark.x, lit.x, 0.02f);
        }
        renderer_->Present();
    }
}

TEST_P(OnScreen, FacesOutOfTheSunKeepTheirShape) {
    // Ambient light only (the sun is off but keeps its direction, travelling +X): a white box seen
    // from above, in front and to the right shows its top, its front (-Z, across the sun's way) and
    // its +X face (turned away from the sun) in three different greys.
    CameraDesc view;
    view.position = {3, 4, -5};
    view.rotation = glm::quatLookAtLH(glm::normalize(-view.position), glm::vec3(0, 1, 0));
    const CameraHandle cam = renderer_->CreateCamera(view);
    auto white = std::make_shared<Material>(ShaderNames::Lit, "white");
    RenderInstanceDesc box;
    box.mesh = std::make_shared<Mesh>(Mesh::Box({2, 2, 2}));
    box.materials = {white};
    renderer_->CreateInstance(box);
    renderer_->SetAmbientColor({0.4f, 0.4f, 0.4f, 1});
    DirectionalLight off;
    off.direction = {1, 0, 0};
    off.intensity = 0.0f;
    renderer_->SetDirectionalLight(off);
    renderer_->Render();
    const auto at = [&](glm::vec3 p) {
        const glm::vec3 s = renderer_->WorldToScreenPoint(cam, p);
        return Pixel(int(s.x), int(s.y)).x;
    };
    const float top = at({0, 1, 0}), front = at({0, 0, -1}), away = at({1, 0, 0});
    EXPECT_NEAR(front, 0.4f, 0.02f) << "a side face across the sun gets the ambient colour itself";
    EXPECT_GT(top, front + 0.06f) << "more light from the sky above";
    EXPECT_GT(away, front + 0.05f) << "light bounced back from the sunlit side";
    EXPECT_LT(std::max(top, away), 0.55f);
    Keep("ambient_shape");
}

TEST_P(OnScreen, ShadowsTouchTheirCastersWithoutAcne) {
    // A 1 m box resting on a white ground, seen from above its lee side; the sun travels +X. Its
    // shadow starts at the box's foot (no gap of light under it) and the lit ground is evenly lit (no
    // speckled self-shadowing), also under grazing light.
    CameraDesc above;
    above.position = {0.6f, 10, 0}; // the box's top edge hides no ground beyond its foot
    above.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    const CameraHandle cam = renderer_->CreateCamera(above);
    auto white = std::make_shared<Material>(ShaderNames::Lit, "ground");
    RenderInstanceDesc ground;
    ground.mesh = std::make_shared<Mesh>(Mesh::Plane({40, 40}));
    ground.materials = {white};
    renderer_->CreateInstance(ground);
    RenderInstanceDesc box;
    box.mesh = std::make_shared<Mesh>(Mesh::Box({1, 1, 1}));
    box.materials = {white};
    box.world = glm::translate(glm::mat4(1), {0, 0.5f, 0});
    renderer_->CreateInstance(box);
    // A panel 2 cm thin standing across the light, its lee face at x = 0.5 like the box's.
    RenderInstanceDesc panel = box;
    panel.mesh = std::make_shared<Mesh>(Mesh::Box({0.02f, 1, 1}));
    panel.world = glm::translate(glm::mat4(1), {0.49f, 0.5f, 3});
    renderer_->CreateInstance(panel);
    renderer_->SetAmbientColor({0.2f, 0.2f, 0.2f, 1});
    const auto at = [&](float x, float z) {
        const glm::vec3 s = renderer_->WorldToScreenPoint(cam, {x, 0, z});
        return Pixel(int(s.x), int(s.y)).x;
    };
    for (const float elevation : {45.0f, 15.0f}) {
        SCOPED_TRACE(elevation);
        DirectionalLight sun;
        const float e = glm::radians(elevation);
        sun.direction = {std::cos(e), -std::sin(e), 0};
        sun.color = {1, 1, 1, 1};
        renderer_->SetDirectionalLight(sun);
        renderer_->Render();
        const float lit = at(-3, 2);
        const float shadowLength = 1.0f / std::tan(e);
        EXPECT_GT(lit, 0.4f);
        // 7 cm (about a shadow-map texel here) beyond the lee faces, along the middle and near a corner.
        for (const float z : {0.0f, 0.4f, 3.0f, 3.4f})
            EXPECT_LT(at(0.57f, z), 0.3f) << "light under the caster at z " << z;
        for (const float z : {0.0f, 3.0f})
            EXPECT_LT(at(0.5f + shadowLength * 0.8f, z), 0.3f) << "the shadow's far part at z " << z;
        EXPECT_NEAR(at(0.5f + shadowLength + 0.5f, 0), lit, 0.02f) << "lit past the shadow";
        float lo = 1.0f, hi = 0.0f;
        for (int i = 0; i < 48; ++i) {
            const float v =
                at(-2.0f - 0.13f * static_cast<float>(i % 8), -3.0f + 0.21f * static_cast<float>(i / 8));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_LT(hi - lo, 0.02f) << "acne on the lit ground";
        Keep(elevation > 30.0f ? "shadow_contact" : "shadow_grazing");
        renderer_->Present();
    }
}

TEST_P(OnScreen, CutoutImageDrawsOnlyOutsideItsMask) {
    BuildKnownScene();
    // Invisible mask over the middle: writes 1 into the stencil, no colour.
    auto mask = std::make_shared<Material>(ShaderNames::UI, "mask");
    mask->SetInt("_StencilComp", static_cast<int>(CompareFunction::Always));
    mask->SetInt("_StencilOp", static_cast<int>(StencilOp::Replace));
    mask->SetInt("_Stencil", 1);
    mask->SetInt("_ColorMask", 0);
    // The cutout: a copy of the plain UI material testing "not equal".
    auto cutout = std::make_shared<Material>(ShaderNames::UI, "cutout");
    cutout->SetInt("_StencilComp", static_cast<int>(CompareFunction::NotEqual));
    cutout->SetInt("_Stencil", 1);
    OverlayImage m;
    m.rect = {110, 70, 100, 100};
    m.material = mask;
    renderer_->DrawImage(m);
    OverlayImage veil;
    veil.rect = {60, 20, 200, 200};
    veil.color = {1, 1, 0, 1};
    veil.material = cutout;
    renderer_->DrawImage(veil);
    renderer_->Render();
    EXPECT_TRUE(IsRed(Pixel(160, 120))) << "inside the mask the scene shows through";
    const glm::vec4 outside = Pixel(70, 30);
    EXPECT_GT(outside.x, 0.95f);
    EXPECT_GT(outside.y, 0.95f);
    EXPECT_LT(outside.z, 0.05f);
    EXPECT_TRUE(IsSkyBlue(Pixel(5, kHeight - 5))) << "outside both, untouched";
    Keep("cutout");
    renderer_->Present();
    // The stencil starts clear every frame: without the mask the veil covers the middle too.
    renderer_->DrawImage(veil);
    renderer_->Render();
    const glm::vec4 middle = Pixel(160, 120);
    EXPECT_GT(middle.y, 0.95f);
}

TEST_P(OnScreen, FilledImagesAndText) {
    renderer_->CreateCamera(ColorCamera({0, 0, 1, 1}, {0, 0, 0, 1}));
    OverlayImage bar;
    bar.rect = {20, 200, 200, 20};
    bar.fill = {FillMethod::Horizontal, 0.5f, 0, true};
    renderer_->DrawImage(bar);
    OverlayImage dial;
    dial.rect = {20, 20, 100, 100};
    dial.fill = {FillMethod::Radial360, 0.25f, 2, true}; // the top-right quarter
    renderer_->DrawImage(dial);
    auto font = Font::Default();
    ASSERT_NE(font, nullptr);
    TextStyle style;
    style.size = 40.0f;
    style.color = {1, 1, 1, 1};
    style.align = TextAlign::Center;
    style.verticalAlign = TextVerticalAlign::Middle;
    const Rect textRect{160, 40, 150, 80};
    renderer_->DrawText(*font, "HUD 30", textRect, style);
    renderer_->Render();
    EXPECT_GT(Pixel(60, 210).x, 0.95f);
    EXPECT_LT(Pixel(180, 210).x, 0.05f);
    EXPECT_GT(Pixel(90, 90).x, 0.95f);
    EXPECT_LT(Pixel(50, 90).x, 0.05f);
    EXPECT_LT(Pixel(90, 50).x, 0.05f);

    std::vector<std::uint8_t> px;
    ASSERT_TRUE(renderer_->ReadPixels(0, 0, kWidth, kHeight, px));
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 150; x < kWidth; ++x) {
            if (px[(static_cast<std::size_t>(y) * kWidth + x) * 4] < 128) continue;
            (textRect.Contains({float(x), float(y)}) ? inside : outside)++;
        }
    EXPECT_GT(inside, 300) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0) << "and stay in their rect";
    Keep("fill_and_text");
}

TEST_P(OnScreen, RenderResolutionIsScaledToTheWindow) {
    BuildKnownScene();
    renderer_->SetRenderResolution(kWidth / 4, kHeight / 4);
    DrawCornerImage();
    renderer_->Render();
    EXPECT_TRUE(IsRed(Pixel(kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(IsSkyBlue(Pixel(kWidth / 2, kHeight - 5)));
    EXPECT_TRUE(IsGreen(Pixel(20, 20)));
    // Each scene pixel covers 4 x 4 window pixels (filtered when scaled up).
    EXPECT_EQ(renderer_->RenderResolution(), glm::ivec2(kWidth / 4, kHeight / 4));
    Keep("quarter_resolution");
}

TEST_P(OnScreen, CamerasByDepthAndViewport) {
    // Created first but drawn last (highest depth), over the middle of the screen.
    renderer_->CreateCamera(ColorCamera({0.25f, 0.25f, 0.5f, 0.5f}, {0, 0, 1, 1}, 10.0f));
    renderer_->CreateCamera(ColorCamera({0, 0, 0.5f, 1}, {1, 0, 0, 1}));
    renderer_->CreateCamera(ColorCamera({0.5f, 0, 0.5f, 1}, {0, 1, 0, 1}));
    renderer_->Render();
    EXPECT_TRUE(IsRed(Pixel(10, 10)));
    EXPECT_TRUE(IsGreen(Pixel(kWidth - 10, 10)));
    EXPECT_GT(Pixel(kWidth / 2, kHeight / 2).z, 0.95f);
}

TEST_P(OnScreen, MeshEditsErrorsParticlesAndDecals) {
    BuildKnownScene();
    // A null material draws in magenta.
    RenderInstanceDesc bad;
    bad.mesh = std::make_shared<Mesh>(Mesh::Quad({0.5f, 0.5f}));
    bad.materials = {nullptr};
    bad.world = glm::translate(glm::mat4(1), {-1.6f, 1.2f, 4.0f});
    {
        LogCapture log;
        renderer_->CreateInstance(bad);
    }
    const glm::vec3 badAt = renderer_->WorldToScreenPoint(camera_, {-1.6f, 1.2f, 4.0f});
    // A decal on the box's front face darkens it.
    DecalDesc hole;
    hole.position = {0.5f, -0.5f, 5.0f};
    hole.normal = {0, 0, -1};
    hole.size = 0.5f;
    renderer_->AddDecal(hole);
    const glm::vec3 holeAt = renderer_->WorldToScreenPoint(camera_, hole.position);
    // An additive flash brightens the sky.
    ParticleBurstDesc flash;
    flash.position = {-2.0f, -1.0f, 5.0f};
    flash.count = 20;
    flash.speedMin = flash.speedMax = 0.0f;
    flash.sizeStart = flash.sizeEnd = 0.8f;
    flash.colorStart = flash.colorEnd = {1, 0.8f, 0.2f, 1};
    flash.additive = true;
    flash.lifetimeMin = flash.lifetimeMax = 10.0f;
    renderer_->EmitBurst(flash);
    const glm::vec3 flashAt = renderer_->WorldToScreenPoint(camera_, flash.position);
    renderer_->Render();
    const glm::vec4 magenta = Pixel(int(badAt.x), int(badAt.y));
    EXPECT_GT(magenta.x, 0.95f);
    EXPECT_LT(magenta.y, 0.05f);
    EXPECT_GT(magenta.z, 0.95f);
    EXPECT_LT(Pixel(int(holeAt.x), int(holeAt.y)).x, 0.2f);
    const glm::vec4 flashPx = Pixel(int(flashAt.x), int(flashAt.y));
    EXPECT_GT(flashPx.x, 0.95f);
    EXPECT_GT(flashPx.y, 0.9f);
    Keep("effects");
    renderer_->Present();

    // Editing the shared mesh re-uploads it: moved away, the sky shows where the box was.
    auto mesh = std::const_pointer_cast<Mesh>(renderer_->GetInstance(box_)->mesh);
    std::vector<glm::vec3> v = mesh->Vertices();
    for (glm::vec3& p : v)
        p.x += 20.0f;
    mesh->SetVertices(v);
    renderer_->ClearDecals();
    renderer_->Render();
    EXPECT_TRUE(IsSkyBlue(Pixel(kWidth / 2, kHeight / 2)));
}

TEST_P(OnScreen, ScreenshotIsAPngTheRightWayUp) {
    BuildKnownScene();
    DrawCornerImage();
    renderer_->Render();
    const std::string path = ::testing::TempDir() + "/render_screenshot_check.png";
    ASSERT_TRUE(renderer_->SaveScreenshot(path));
    const auto shot = Texture::LoadPng(path); // loads bottom-up, like ReadPixels
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), kWidth);
    EXPECT_EQ(shot->Height(), kHeight);
    EXPECT_TRUE(IsGreen(shot->GetPixel(20, 20)));
    EXPECT_TRUE(IsSkyBlue(shot->GetPixel(kWidth / 2, kHeight - 5)));
    EXPECT_TRUE(IsRed(shot->GetPixel(kWidth / 2, kHeight / 2)));
    std::remove(path.c_str());
}

TEST_P(OnScreen, WindowControlsAndEvents) {
    Window* w = renderer_->GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size(), glm::ivec2(kWidth, kHeight));
    const glm::ivec2 native = w->NativeDisplaySize();
    EXPECT_GT(native.x, 0);
    if (server_->Owned()) {
        EXPECT_EQ(native, glm::ivec2(1280, 720)); // the screen our Xvfb was started with
    }
    w->SetVSync(false); // Xvfb has no swap control: refused, and vsync counts as off either way
    EXPECT_FALSE(w->VSync());
    if (!w->SetVSync(true)) {
        EXPECT_FALSE(w->VSync());
    }
    w->SetTitle("render_tests: window");

    std::vector<Uint32> seen;
    w->SetEventCallback([&](const SDL_Event& e) { seen.push_back(e.type); });
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    EXPECT_TRUE(w->PumpEvents());
    EXPECT_NE(std::find(seen.begin(), seen.end(), Uint32(SDL_USEREVENT)), seen.end());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(w->PumpEvents());
    EXPECT_TRUE(w->QuitRequested());

    // Resizing changes what the renderer draws to once the window manager (or Xvfb) applies it.
    w->SetSize(200, 100);
    for (int i = 0; i < 50 && w->DrawableSize() != glm::ivec2(200, 100); ++i) {
        w->PumpEvents();
        SDL_Delay(10);
    }
    EXPECT_EQ(renderer_->ScreenSize(), glm::ivec2(200, 100));
    renderer_->Render();
    renderer_->Present();
    renderer_->Present();
    EXPECT_GT(w->DeltaTime(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Contexts, OnScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Es30" : "Gl33";
                         });

} // namespace
} // namespace vorn
