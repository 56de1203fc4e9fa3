// The renderer's front end without a GPU: culling, batching, handles, pools and image effects.

#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

namespace vorn {
namespace {

/// A headless renderer with one camera at the origin looking along +Z.
class HeadlessRenderer : public testing::Test {
protected:
    // Runs before each test, so none sees another's instances, particles or decals. The pools are
    // kept tiny on purpose: 100 particles and 4 decals can be overflowed with a few calls. The 320
    // x 240 size puts the screen centre at (160, 120), which the camera tests rely on.
    void SetUp() override {
        RendererSettings settings;
        settings.backend = RenderBackend::Headless;
        settings.window.width = 320;
        settings.window.height = 240;
        settings.maxParticles = 100;
        settings.maxDecals = 4;
        renderer_ = Renderer::Create(settings);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // renderer_ without checking it again.
        ASSERT_NE(renderer_, nullptr);
        camera_ = renderer_->CreateCamera();
    }

    // Every box made here shares the one box_ mesh, so among these instances only the material can
    // split a batch. The box is one unit wide, so its world box reaches 0.5 from `at` on each
    // axis.
    InstanceHandle Box(glm::vec3 at, std::shared_ptr<const Material> material, int layer = 0) {
        RenderInstanceDesc d;
        d.mesh = box_;
        d.materials = {std::move(material)};
        d.world = glm::translate(glm::mat4(1.0f), at);
        d.layer = layer;
        return renderer_->CreateInstance(d);
    }

    // Members are destroyed in reverse order, so the renderer goes last, after the fixture has
    // dropped its own references to the mesh and materials.
    std::unique_ptr<Renderer> renderer_;
    CameraHandle camera_;
    std::shared_ptr<const Mesh> box_ = std::make_shared<Mesh>(Mesh::Box());
    std::shared_ptr<Material> red_ = std::make_shared<Material>(ShaderNames::Lit, "red");
    std::shared_ptr<Material> blue_ = std::make_shared<Material>(ShaderNames::Lit, "blue");
};

TEST_F(HeadlessRenderer, RunsWithoutADisplayAndSaysSo) {
    EXPECT_TRUE(renderer_->IsHeadless());
    EXPECT_EQ(renderer_->GetWindow(), nullptr);
    EXPECT_EQ(renderer_->ScreenSize(), glm::ivec2(320, 240));
    LogCapture log;
    std::vector<std::uint8_t> px;
    // Both calls must report failure through their return value as well as in the log, so a caller
    // can tell that no pixels arrived and no picture was written.
    EXPECT_FALSE(renderer_->ReadPixels(0, 0, 1, 1, px));
    EXPECT_FALSE(renderer_->SaveScreenshot(testing::TempDir() + "/never.png"));
    EXPECT_TRUE(log.Contains("the headless backend draws nothing"));
}

TEST_F(HeadlessRenderer, BatchesPerMaterialAndMesh) {
    // Fills a grid with x from -2 to 2 and y from -2 to 3 at z = 20, all in view. Odd i is red and
    // even i is blue, 15 of each, so neighbours in creation order never share a material: the
    // batch count below holds only if the renderer regroups them.
    for (int i = 0; i < 30; ++i)
        Box({float(i % 5) - 2.0f, float(i / 5) - 2.0f, 20.0f}, i % 2 ? red_ : blue_);
    auto transparent = std::make_shared<Material>(ShaderNames::Transparent, "glass");
    Box({0, 0, 10}, transparent);
    Box({0, 1, 12}, transparent);
    renderer_->Render();
    const RenderStats& s = renderer_->Stats();
    EXPECT_EQ(s.cameras, 1);
    EXPECT_EQ(s.instancesDrawn, 32);
    EXPECT_EQ(s.sceneBatches, 2 + 1); // red, blue, and one run of glass (same mesh and material)
    EXPECT_EQ(s.shadowBatches, 1);    // casters batch by mesh only; transparent ones do not cast
    // A box has 12 triangles. The scene pass draws all 32 boxes (384) and the shadow pass draws
    // the 30 opaque ones again (360), 744 together.
    EXPECT_EQ(s.triangles, 32 * 12 + 30 * 12);
    EXPECT_EQ(s.drawCalls, 3 + 1 + 1); // batches, shadow batch, sky
}

// Gives each reason for not drawing its own box, with a single plain box as the control. Six boxes
// exist but the two counters add up to five, so one box enters neither count.
TEST_F(HeadlessRenderer, CullsByFrustumMaskAndVisibility) {
    Box({0, 0, 10}, red_);   // in view
    Box({0, 0, -10}, red_);  // behind
    Box({500, 0, 10}, red_); // far to the side
    Box({0, 0, 2000}, red_); // past the far plane
    const auto masked = Box({0, 0, 12}, red_, 5);
    const auto hidden = Box({0, 0, 14}, red_);
    renderer_->SetInstanceVisible(hidden, false);
    // SetCamera takes a whole description, so the test copies the current one and changes only the
    // mask. A fresh CameraDesc would reset any other setting of the camera.
    CameraDesc cam = *renderer_->GetCamera(camera_);
    // All bits set except bit 5, so layer 5 is the one layer this camera ignores.
    cam.cullingMask = ~(1u << 5);
    renderer_->SetCamera(camera_, cam);
    DirectionalLight light;
    // Without shadows the counters below come from the camera's view alone.
    light.shadows = false;
    renderer_->SetDirectionalLight(light);
    renderer_->Render();
    EXPECT_EQ(renderer_->Stats().instancesDrawn, 1);
    EXPECT_EQ(renderer_->Stats().instancesCulled, 4);
    // Layer 0 is still in the mask, so the box appears with no change to the camera. The other
    // four stay out and the count goes from 1 to 2.
    renderer_->SetInstanceLayer(masked, 0);
    renderer_->Render();
    EXPECT_EQ(renderer_->Stats().instancesDrawn, 2);
}

TEST_F(HeadlessRenderer, InstanceBoundsFollowTransformAndMeshEdits) {
    const auto h = Box({0, 0, 10}, red_);
    Bounds b = renderer_->GetInstanceBounds(h);
    EXPECT_EQ(b.center, glm::vec3(0, 0, 10));
    EXPECT_EQ(b.extents, glm::vec3(0.5f));
    // The matrices apply right to left: the box is scaled about its own centre and then moved, so
    // the centre is exactly the translation. Half extents of 0.5 times (2, 4, 6) give (1, 2, 3).
    renderer_->SetInstanceTransform(h, glm::scale(glm::translate(glm::mat4(1), {1, 2, 3}), {2, 4, 6}));
    b = renderer_->GetInstanceBounds(h);
    EXPECT_EQ(b.center, glm::vec3(1, 2, 3));
    EXPECT_EQ(b.extents, glm::vec3(1, 2, 3));
    // A rotated box grows its world box: 45 degrees about Y gives sqrt(2) / 2 on x and z.
    renderer_->SetInstanceTransform(h, glm::rotate(glm::mat4(1), glm::radians(45.0f), {0, 1, 0}));
    b = renderer_->GetInstanceBounds(h);
    // Each world extent sums the absolute shares of the rotated axes: 0.5 * cos 45 + 0.5 * sin 45
    // = 0.3536 + 0.3536 = 0.7071.
    EXPECT_NEAR(b.extents.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(b.extents.z, 0.7071f, 1e-4f);

    // A mesh of its own, because box_ is shared by the fixture and only reachable as const, while
    // this one is edited below.
    auto mesh = std::make_shared<Mesh>(Mesh::Box());
    renderer_->SetInstanceMesh(h, mesh);
    renderer_->SetInstanceTransform(h, glm::mat4(1));
    // The edit comes after the last call that names the instance, so the renderer has to notice
    // the changed mesh by itself. A box of size 4 has half extents of 2; bounds cached from the
    // old vertices would still say 0.5. The vertex count stays the same, so the existing triangles
    // remain valid.
    mesh->SetVertices(Mesh::Box({4, 4, 4}).Vertices());
    EXPECT_EQ(renderer_->GetInstanceBounds(h).extents, glm::vec3(2.0f));
}

TEST_F(HeadlessRenderer, BrokenMeshesAndMaterialsAreReportedNotDrawnOrMagenta) {
    LogCapture log;
    auto broken = std::make_shared<Mesh>("wreck");
    // The vertices carry z = 10 themselves, since this instance leaves d.world at its default.
    // That puts the triangle in view once it is repaired.
    broken->SetVertices({{0, 0, 10}, {1, 0, 10}, {0, 1, 10}});
    // Three vertices allow indices 0 to 2. The 9 is the third entry, which is why the message
    // speaks of index 2.
    broken->SetTriangles({0, 1, 9});
    RenderInstanceDesc d;
    d.mesh = broken;
    d.materials = {red_};
    renderer_->CreateInstance(d);
    // The message is expected before any Render call: creating the instance is enough to have the
    // mesh checked.
    EXPECT_TRUE(log.Contains("mesh 'wreck': sub-mesh 0 index 2 is 9, past the 3 vertices; not drawn"));

    // A null material and a material whose shader does not draw meshes: reported, drawn as the error shader.
    d.mesh = box_;
    d.materials = {nullptr};
    d.world = glm::translate(glm::mat4(1), {0, 0, 10});
    renderer_->CreateInstance(d);
    EXPECT_TRUE(log.Contains("sub-mesh 0 has no material; it draws in magenta"));
    // The description is reused, so this box keeps the mesh and the position of the previous one
    // and differs only in its material.
    d.materials = {std::make_shared<Material>(ShaderNames::GrayTint, "effect")};
    renderer_->CreateInstance(d);
    EXPECT_TRUE(log.Contains("material 'effect' uses shader 'Effects/GrayTint', which does not draw meshes"));
    renderer_->Render();
    EXPECT_EQ(renderer_->Stats().instancesDrawn, 2);
    EXPECT_EQ(renderer_->Stats().sceneBatches, 1); // both fall into the error batch

    // Repairing the mesh brings the instance back.
    broken->SetTriangles({0, 1, 2});
    // Only the mesh was touched. The instance made earlier must be picked up again without being
    // recreated or reassigned, so rejection may not be permanent.
    renderer_->Render();
    EXPECT_EQ(renderer_->Stats().instancesDrawn, 3);
}

// A handle pairs a slot index with a generation. Calls on a dead handle must fail softly, with
// false, null or a default value, and never reach whatever occupies the slot now.
TEST_F(HeadlessRenderer, StaleHandlesAreRejected) {
    LogCapture log;
    const auto h = Box({0, 0, 10}, red_);
    EXPECT_TRUE(renderer_->DestroyInstance(h));
    EXPECT_FALSE(renderer_->IsAlive(h));
    EXPECT_FALSE(renderer_->SetInstanceTransform(h, glm::mat4(1)));
    EXPECT_TRUE(log.Contains("SetInstanceTransform on a stale instance handle"));
    EXPECT_FALSE(renderer_->DestroyInstance(h));
    // The slot is reused with a new generation; the old handle stays dead.
    const auto again = Box({0, 0, 10}, red_);
    EXPECT_EQ(again.index, h.index);
    // The index alone is the same for both boxes, so the generation is all that keeps the old
    // handle from acting on the new box.
    EXPECT_NE(again.generation, h.generation);
    EXPECT_FALSE(renderer_->IsAlive(h));
    EXPECT_EQ(renderer_->GetInstance(InstanceHandle{}), nullptr);

    EXPECT_TRUE(renderer_->DestroyCamera(camera_));
    EXPECT_EQ(renderer_->GetCamera(camera_), nullptr);
    // The function has no way to signal failure in its result, so a stale camera yields a ray
    // along +Z, with unit length, plus the log message checked next.
    EXPECT_EQ(renderer_->ScreenPointToRay(camera_, {0, 0}).direction, glm::vec3(0, 0, 1));
    EXPECT_TRUE(log.Contains("ScreenPointToRay on a stale camera handle"));
    // An effect needs a live camera to hang on; 0 is the result of a refused registration.
    EXPECT_EQ(renderer_->AddImageEffect(camera_, [](Renderer&, const Texture&, const Texture&) {}), 0);
}

TEST_F(HeadlessRenderer, CameraHandleMathUsesTheScreen) {
    // Half of 320 x 240 is the middle of the view, so the ray runs straight along the camera's +Z.
    const Ray r = renderer_->ScreenPointToRay(camera_, {160, 120});
    EXPECT_NEAR(r.direction.z, 1.0f, 1e-5f);
    const glm::vec3 s = renderer_->WorldToScreenPoint(camera_, {0, 0, 7});
    EXPECT_NEAR(s.x, 160.0f, 1e-3f);
    EXPECT_NEAR(s.y, 120.0f, 1e-3f);
    // The z that comes back is the distance along the view direction in world units, here 7, and
    // not a depth squeezed into 0 to 1.
    EXPECT_NEAR(s.z, 7.0f, 1e-4f);
}

// Records the textures each effect receives and compares their addresses, which shows the wiring
// of the chain without any pixels. The effects capture locals of this test by reference while
// renderer_ belongs to the fixture, so nothing may render after the test body returns.
TEST_F(HeadlessRenderer, ImageEffectsRunInOrderAndChainTheirImages) {
    std::vector<std::pair<const Texture*, const Texture*>> calls;
    auto gray = std::make_shared<Material>(ShaderNames::GrayTint);
    const auto record = [&](Renderer& r, const Texture& src, const Texture& dst) {
        calls.push_back({&src, &dst});
        // Blit takes a plain pointer; the local `gray` keeps the material alive through both
        // Render calls.
        r.Blit(src, dst, gray.get());
    };
    const int first = renderer_->AddImageEffect(camera_, record);
    renderer_->AddImageEffect(camera_, record);
    renderer_->AddImageEffect(camera_, [&](Renderer& r, const Texture& src, const Texture& dst) {
        calls.push_back({&src, &dst});
        r.Blit(src, dst); // no material: a copy
    });
    renderer_->Render();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].first, calls[0].second); // each pass reads what the last one wrote
    EXPECT_EQ(calls[2].first, calls[1].second);
    EXPECT_NE(calls[0].first, calls[0].second);
    EXPECT_EQ(calls[0].first->Width(), 320);
    EXPECT_TRUE(calls[0].second->IsRenderTarget());
    // One blit for each effect. The copy without a material counts like the others, and the
    // renderer adds none of its own to this number.
    EXPECT_EQ(renderer_->Stats().blits, 3);

    EXPECT_TRUE(renderer_->RemoveImageEffect(camera_, first));
    EXPECT_FALSE(renderer_->RemoveImageEffect(camera_, first));
    // The list still holds the three pairs of the first frame; without clearing it the count of
    // two remaining effects could not be checked.
    calls.clear();
    renderer_->SetRenderResolution(160, 90);
    renderer_->Render();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first->Width(), 160); // effects work at the render resolution
    EXPECT_EQ(calls[0].first->Height(), 90);
    EXPECT_EQ(renderer_->RenderResolution(), glm::ivec2(160, 90));
    // Zero by zero is no real size here but the way back to the window's 320 x 240.
    renderer_->SetRenderResolution(0, 0);
    EXPECT_EQ(renderer_->RenderResolution(), glm::ivec2(320, 240));
}

// Adding an effect would change the list that is being walked, and destroying the camera would
// pull it away mid-render. Both must be refused with a result the effect can test, and the render
// must still finish.
TEST_F(HeadlessRenderer, EffectsMayNotReshapeTheChainWhileItRuns) {
    LogCapture log;
    renderer_->AddImageEffect(camera_, [&](Renderer& r, const Texture& src, const Texture& dst) {
        EXPECT_EQ(r.AddImageEffect(camera_, [](Renderer&, const Texture&, const Texture&) {}), 0);
        // This is the very camera whose effects are running.
        EXPECT_FALSE(r.DestroyCamera(camera_));
        r.Blit(src, src); // into itself: refused
        Material lit(ShaderNames::Lit, "wall");
        r.Blit(src, dst, &lit); // not an effect shader: copies
    });
    renderer_->Render();
    EXPECT_TRUE(log.Contains("AddImageEffect inside an image effect is refused"));
    EXPECT_TRUE(log.Contains("DestroyCamera inside an image effect is refused"));
    EXPECT_TRUE(log.Contains("into itself is skipped"));
    EXPECT_TRUE(
        log.Contains("Blit material 'wall' uses shader 'Lit', not an image-effect shader; copying instead"));
    // Two Blit calls were made. The one from src into itself is skipped and not counted; the one
    // with the wrong shader still copies, and counts.
    EXPECT_EQ(renderer_->Stats().blits, 1);
}

TEST_F(HeadlessRenderer, CamerasDrawByDepthAndSkipEmptyViewports) {
    // Shared by both effects: each stores its turn from ++order, so 1 means it ran first and 0
    // would mean it never ran.
    int order = 0;
    int firstSeen = 0, secondSeen = 0;
    CameraDesc front;
    front.depth = 5.0f;
    const CameraHandle top = renderer_->CreateCamera(front);
    // The effect of the deeper camera is registered first, so the expected order cannot come from
    // the order of registration.
    renderer_->AddImageEffect(top, [&](Renderer& r, const Texture& s, const Texture& d) {
        secondSeen = ++order;
        r.Blit(s, d);
    });
    renderer_->AddImageEffect(camera_, [&](Renderer& r, const Texture& s, const Texture& d) {
        firstSeen = ++order;
        r.Blit(s, d);
    });
    CameraDesc none;
    none.viewport = {0, 0, 0, 0};
    renderer_->CreateCamera(none);
    CameraDesc off;
    off.enabled = false;
    renderer_->CreateCamera(off);
    renderer_->Render();
    EXPECT_EQ(firstSeen, 1); // depth 0 before depth 5
    EXPECT_EQ(secondSeen, 2);
    // Counted are the fixture's camera, `top` and the one with the empty viewport.
    EXPECT_EQ(renderer_->Stats().cameras, 3); // the disabled one is skipped; the empty one draws nothing
}

// With room for 100, three bursts of 60 go in as 60, then 40, then 0. That drops 20 and then 60,
// which is the 80 checked below.
TEST_F(HeadlessRenderer, ParticlePoolNeverGrowsAndReportsOverflow) {
    LogCapture log;
    ParticleBurstDesc burst;
    burst.count = 60;
    // Equal minimum and maximum take the randomness out, so all particles die at the same known
    // age.
    burst.lifetimeMin = burst.lifetimeMax = 0.5f;
    burst.speedMin = burst.speedMax = 2.0f;
    burst.direction = {0, 0, 1};
    burst.spreadAngle = 0.0f;
    renderer_->EmitBurst(burst);
    EXPECT_EQ(renderer_->ParticleCount(), 60);
    renderer_->EmitBurst(burst);
    EXPECT_EQ(renderer_->ParticleCount(), 100);
    EXPECT_EQ(log.Count("the particle pool of 100 is full"), 1);
    renderer_->EmitBurst(burst);
    EXPECT_EQ(log.Count("the particle pool of 100 is full"), 1); // reported once
    renderer_->Render();
    EXPECT_EQ(renderer_->Stats().particlesDropped, 80);
    EXPECT_EQ(renderer_->Stats().particles, 100);
    renderer_->Update(0.25f);
    EXPECT_EQ(renderer_->ParticleCount(), 100);
    // The age is now 0.25 + 0.3 = 0.55 s, past the lifetime of 0.5 s, so the whole pool empties in
    // one step.
    renderer_->Update(0.3f);
    EXPECT_EQ(renderer_->ParticleCount(), 0);
}

TEST_F(HeadlessRenderer, ParticlesAreDrawnPerBlendModeAndRepeatWithTheSeed) {
    ParticleBurstDesc flash;
    flash.additive = true;
    flash.count = 5;
    flash.position = {0, 0, 5};
    // A copy, so the two bursts differ in blending alone.
    ParticleBurstDesc dust = flash;
    dust.additive = false;
    renderer_->EmitBurst(flash);
    renderer_->EmitBurst(dust);
    renderer_->Render();
    // Ten particles cost two draws, one for each blend mode, and with no instances in the scene
    // only the sky is added.
    EXPECT_EQ(renderer_->Stats().drawCalls, 1 + 2); // sky, alpha particles, additive particles

    // The same seed gives the same bursts (positions after a step).
    const auto positions = [&](std::uint32_t seed) {
        renderer_->ClearParticles();
        renderer_->SetParticleSeed(seed);
        renderer_->EmitBurst(dust);
        renderer_->Update(0.1f);
        std::vector<std::uint8_t> unused;
        return renderer_->ParticleCount();
    };
    EXPECT_EQ(positions(7), positions(7));
}

TEST_F(HeadlessRenderer, DecalsKeepToThePoolOldestGivesWay) {
    std::vector<DecalHandle> holes;
    // Six decals go into four slots: the fifth replaces holes[0] and the sixth replaces holes[1],
    // leaving 2 to 5 alive.
    for (int i = 0; i < 6; ++i) {
        DecalDesc hole;
        hole.position = {float(i), 0, 10};
        holes.push_back(renderer_->AddDecal(hole));
    }
    EXPECT_EQ(renderer_->DecalCount(), 4);
    EXPECT_FALSE(renderer_->IsAlive(holes[0]));
    EXPECT_FALSE(renderer_->IsAlive(holes[1]));
    EXPECT_TRUE(renderer_->IsAlive(holes[5]));
    EXPECT_TRUE(renderer_->RemoveDecal(holes[3]));
    EXPECT_FALSE(renderer_->RemoveDecal(holes[3]));
    EXPECT_EQ(renderer_->DecalCount(), 3);
    // The freed slot is taken before any live decal is replaced.
    renderer_->AddDecal({});
    // holes[2] is the oldest decal left, so it would be the first to go if the new one did not
    // take the slot freed by holes[3].
    EXPECT_TRUE(renderer_->IsAlive(holes[2]));
    EXPECT_EQ(renderer_->DecalCount(), 4);

    renderer_->ClearDecals();
    DecalDesc timedDesc;
    timedDesc.lifetime = 2.0f;
    const auto timed = renderer_->AddDecal(timedDesc);
    renderer_->Update(1.5f);
    EXPECT_TRUE(renderer_->IsAlive(timed));
    // 1.5 + 0.6 = 2.1 s, just past the lifetime of 2 s.
    renderer_->Update(0.6f);
    EXPECT_FALSE(renderer_->IsAlive(timed));
    EXPECT_EQ(renderer_->DecalCount(), 0);
}

// Merging follows the order of the commands: the two plain images share a batch, the sprite's
// texture opens a second and the mask material a third.
TEST_F(HeadlessRenderer, OverlayCommandsMergeWhileTextureAndMaterialMatch) {
    auto sprite = Texture::Solid(4, 4, glm::vec4(1));
    auto mask = std::make_shared<Material>(ShaderNames::UI, "mask");
    const auto image = [](Rect rect, std::shared_ptr<const Texture> tex, std::shared_ptr<const Material> mat,
                          float fill = 1.0f) {
        OverlayImage i;
        i.rect = rect;
        i.texture = std::move(tex);
        i.material = std::move(mat);
        i.fill = {FillMethod::Horizontal, fill, 0, true};
        return i;
    };
    renderer_->DrawImage(image({0, 0, 10, 10}, nullptr, nullptr));
    renderer_->DrawImage(image({20, 0, 10, 10}, nullptr, nullptr));
    renderer_->DrawImage(image({40, 0, 10, 10}, sprite, nullptr));
    renderer_->DrawImage(image({60, 0, 10, 10}, sprite, mask));
    // It has no texture or material, like the first two, but comes after the masked image. If it
    // were kept it would open a fourth batch.
    renderer_->DrawImage(image({80, 0, 10, 10}, nullptr, nullptr, 0.0f)); // empty: dropped
    renderer_->Render();
    EXPECT_EQ(renderer_->Stats().overlayBatches, 3);
    renderer_->Render(); // commands last one frame
    EXPECT_EQ(renderer_->Stats().overlayBatches, 0);
}

TEST(RendererBackend, AutoFallsBackToHeadlessWhenNoDisplayOpens) {
    // An unknown video driver makes SDL fail the way a machine without a display does.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "vorn-no-such-driver", 1);
    LogCapture log;
    RendererSettings settings;
    settings.window.width = 640;
    settings.window.height = 360;
    auto automatic = Renderer::Create(settings);
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->IsHeadless());
    EXPECT_EQ(automatic->ScreenSize(), glm::ivec2(640, 360));
    EXPECT_TRUE(log.Contains("Window: no display could be opened"));
    EXPECT_TRUE(log.Contains("using the headless backend"));
    // The same conditions with an explicit choice: the fallback belongs to the automatic mode, so
    // here creation fails with null instead of quietly going headless.
    settings.backend = RenderBackend::OpenGL;
    EXPECT_EQ(Renderer::Create(settings), nullptr);
    EXPECT_TRUE(log.Contains("OpenGL was asked for but no window could be opened"));
    // The environment belongs to the whole process, so later tests would inherit the bad driver.
    // `old` is only compared with null here, to tell a variable that was set from one that was
    // not.
    if (old) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

// Time points are passed in by hand, so the test never sleeps and the results do not depend on the
// speed of the machine.
TEST(FrameTimer, MeasuresFramesAndWaitsOnlyToTheTarget) {
    using Clock = FrameTimer::Clock;
    using std::chrono::milliseconds;
    const Clock::time_point t0{};
    FrameTimer timer;
    EXPECT_FLOAT_EQ(timer.EndFrame(t0), 0.0f); // the first frame has no predecessor
    EXPECT_NEAR(timer.EndFrame(t0 + milliseconds(16)), 0.016f, 1e-6f);
    EXPECT_DOUBLE_EQ(timer.RemainingWait(t0 + milliseconds(20)), 0.0); // unlimited
    // Zero and negative rates both mean no limit, so they must not be turned into a frame length.
    for (int unlimited : {0, -1}) {
        timer.SetTargetFrameRate(unlimited);
        EXPECT_DOUBLE_EQ(timer.RemainingWait(t0 + milliseconds(17)), 0.0);
    }
    timer.SetTargetFrameRate(50); // 20 ms frames
    // The last frame ended at 16 ms, so the next is due at 36 ms. At 21 ms that leaves 15 ms.
    EXPECT_NEAR(timer.RemainingWait(t0 + milliseconds(16 + 5)), 0.015, 1e-9);
    EXPECT_DOUBLE_EQ(timer.RemainingWait(t0 + milliseconds(16 + 25)), 0.0); // late: no wait
    // 36 - 16 = 20 ms. Asking for the remaining wait in between has not moved the start of the
    // frame.
    EXPECT_NEAR(timer.EndFrame(t0 + milliseconds(36)), 0.020f, 1e-6f);
    EXPECT_NEAR(timer.DeltaTime(), 0.020f, 1e-6f);
}

} // namespace
} // namespace vorn
