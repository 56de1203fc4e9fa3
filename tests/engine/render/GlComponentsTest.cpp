// The render module with a real window (Xvfb with Mesa's software renderer when no DISPLAY is set):
// components drawn, read back through screenshots and checked by pixel.

#include "RenderFixture.h"
#include "XvfbServer.h"

#include "engine/render/Texture.h"
#include "engine/ui/UiDrawList.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn {
namespace {

// One X server serves the whole suite, while each test gets its own engine, window and screenshot
// file, so no scene state passes from one test to the next.
class WindowedComponents : public ::testing::Test {
protected:
    // The suite owns the server through a raw static pointer from here until TearDownTestSuite
    // deletes it. When it is null, every test is skipped with the text in `whyNot_`.
    static void SetUpTestSuite() { server_ = vorn::testing::XvfbServer::Start(&whyNot_).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << "no X server for the OpenGL tests: " << whyNot_;
        engine_ = std::make_unique<Engine>(EngineSettings{false, false});
        RenderModuleSettings s;
        s.mode = RenderMode::Window;
        s.window.title = "render component tests";
        s.window.width = 320;
        s.window.height = 240;
        s.window.resizable = false;
        s.window.vsync = false;
        module_ = &engine_->AddModule<RenderModule>(*engine_, s);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to read
        // pixels without a window.
        ASSERT_EQ(module_->mode(), RenderMode::Window) << "an X server runs but no OpenGL 3.3 window opened";
        // The process id and test name keep tests that run in parallel processes from overwriting
        // each other's picture.
        shot_ = std::filesystem::temp_directory_path() /
                ("vorn-render-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }
    // This runs after a skipped SetUp too; the engine is then null and the path empty, and both
    // calls do nothing.
    void TearDown() override {
        engine_.reset();
        std::filesystem::remove(shot_);
    }

    /// Ticks one frame and returns it as a texture (read back through a screenshot).
    std::shared_ptr<Texture> Frame() {
        // The request has to come before the tick, because the tick draws the frame that is
        // captured. A failed capture does not stop the test here, so callers check the texture for
        // null before reading it.
        module_->RequestScreenshot(shot_.string());
        engine_->Tick(1.0f / 60.0f);
        EXPECT_EQ(module_->screenshotResult(), 1);
        return Texture::LoadPng(shot_.string());
    }

    Camera& SolidCamera(Color background) {
        GameObject& go = engine_->world().CreateGameObject("Camera");
        auto& cam = go.AddComponent<Camera>();
        cam.clearFlags = CameraClearFlags::SolidColor;
        cam.backgroundColor = background;
        return cam;
    }

    static void ExpectColor(glm::vec4 actual, glm::vec4 expected, const char* what) {
        // Alpha is not compared. The tolerance of 0.02 is about 5 steps of an 8-bit channel.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 0.02f) << what << " channel " << i;
    }

    static vorn::testing::XvfbServer* server_;
    static std::string whyNot_;
    std::unique_ptr<Engine> engine_;
    RenderModule* module_ = nullptr;
    std::filesystem::path shot_;
};
vorn::testing::XvfbServer* WindowedComponents::server_ = nullptr;
std::string WindowedComponents::whyNot_;

class InvertWhenSet : public Behaviour {
public:
    std::shared_ptr<Material> invertMaterial;
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
        // With no material set, the null pointer goes on to Blit, which the test below expects to
        // act as a plain copy.
        if (invertMaterial) invertMaterial->SetFloat("_InvertIntensity", 1.0f);
        Graphics::Blit(source, destination, invertMaterial);
    }
};

TEST_F(WindowedComponents, AnImageEffectWithoutMaterialCopiesAndWithOneChangesThePicture) {
    Camera& cam = SolidCamera({1, 0, 0, 1});
    auto& effect = cam.gameObject().AddComponent<InvertWhenSet>();
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    ExpectColor(frame->GetPixel(160, 120), {1, 0, 0, 1}, "a missing material is a plain copy");

    // The same component and camera are kept, so the material is the only difference between the
    // two frames: red (1, 0, 0) becomes cyan (0, 1, 1).
    effect.invertMaterial = std::make_shared<Material>(ShaderNames::Invert);
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    ExpectColor(frame->GetPixel(160, 120), {0, 1, 1, 1}, "inverted");
}

TEST_F(WindowedComponents, MeshesAreLitAndTheRenderResolutionIsScaledToTheWindow) {
    Camera& cam = SolidCamera({0, 0, 0, 1});
    // The unrotated camera looks along +Z, so from z = -3 it faces the box at the origin.
    cam.transform().SetPosition({0, 0, -3});
    GameObject& sun = engine_->world().CreateGameObject("Sun");
    sun.transform().SetForward({0, 0, 1}); // light from behind the camera onto the box's face
    sun.AddComponent<Light>().intensity = 1.0f;
    GameObject& box = engine_->world().CreateGameObject("Box");
    box.AddComponent<MeshFilter>().SetMesh("Cube");
    box.AddComponent<MeshRenderer>().color = Color{1, 0, 0, 1};

    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    const glm::vec4 centre = frame->GetPixel(160, 120);
    // Shading decides the exact brightness, so the test asks only for clearly more red than green
    // instead of a fixed colour.
    EXPECT_GT(centre.x, 0.5f) << "the red box faces the camera and the light";
    EXPECT_LT(centre.y, 0.2f);
    ExpectColor(frame->GetPixel(5, 5), {0, 0, 0, 1}, "background");

    // The window pixels checked below stay the same: (160, 120) now shows the area around (40, 30)
    // of the small picture, and (5, 5) the area around (1, 1).
    Screen::SetResolution(80, 60, false); // a quarter of the window on each side, scaled up
    EXPECT_EQ(Screen::width(), 80);
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 320) << "the picture still fills the window";
    EXPECT_GT(frame->GetPixel(160, 120).x, 0.5f);
    ExpectColor(frame->GetPixel(5, 5), {0, 0, 0, 1}, "background after scaling");
}

TEST_F(WindowedComponents, UiCutoutsDrawOnlyOutsideTheirMask) {
    SolidCamera({0, 0, 1, 1});
    UiDrawList list;
    list.SetScreenSize({320, 240});
    UiDrawCommand mask;
    mask.rect = {100, 80, 120, 80};
    // Always with Replace stores 1 in the stencil across x 100 to 220 and y 80 to 160. The mask
    // must be added before the cutout that tests against it, and must leave no colour itself,
    // since the blue scene is expected there.
    mask.material = UiMaterial{UiStencilCompare::Always, 1, UiStencilOp::Replace, 0};
    list.Add(mask);
    UiDrawCommand cutout;
    cutout.rect = {0, 0, 320, 240};
    cutout.color = Color{0, 1, 0, 1};
    // NotEqual against 1 rejects the pixels the mask marked, and Keep leaves the stencil as it is.
    // The full-screen green therefore lands only outside the mask.
    cutout.material = UiMaterial{UiStencilCompare::NotEqual, 1, UiStencilOp::Keep, 15};
    list.Add(cutout);
    UiDrawCommand dot; // a sprite drawn normally on top
    // The circle fills a 40 x 40 square centred on (20, 220) with a radius of 20. Pixel (1, 239)
    // is about 27 away from the centre, so it falls in the transparent corner.
    dot.rect = {0, 200, 40, 40};
    dot.sprite = list.InternSprite("Circle");
    dot.color = Color{1, 1, 0, 1};
    list.Add(dot);
    // The list is handed over before Frame ticks the engine, so that the captured frame includes
    // it.
    module_->DrawUi(list);

    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    ExpectColor(frame->GetPixel(160, 120), {0, 0, 1, 1}, "inside the mask: the scene");
    ExpectColor(frame->GetPixel(20, 120), {0, 1, 0, 1}, "outside the mask: the cutout");
    ExpectColor(frame->GetPixel(20, 220), {1, 1, 0, 1}, "the circle's middle");
    ExpectColor(frame->GetPixel(1, 239), {0, 1, 0, 1}, "the circle's clear corner shows what is below");
}

} // namespace
} // namespace vorn
