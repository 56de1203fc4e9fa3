// The mannequin drawn skinned: its pose from the bone objects, headless and under a real X server.

#include "RenderFixture.h"
#include "XvfbServer.h"

#include "engine/animation/Animation.h"
#include "engine/platform/Log.h"
#include "engine/render/ModelBody.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace vorn {
namespace {

// Builds the body asleep: position, model and controller are set inside the NoWakeScope, and
// Wake() runs only after that scope has closed, so the components wake with their fields already
// filled in. With walking false the controller name is empty and the body stays in its rest pose,
// which the tests that turn a bone by hand rely on. The SkinnedMeshRenderer is not added here; the
// callers fetch it afterwards.
GameObject& MakeMannequin(World& world, Vector3 position, bool walking) {
    GameObject* made = nullptr;
    {
        World::NoWakeScope asleep(world);
        made = &world.CreateGameObject("Mannequin");
        made->transform().SetPosition(position);
        made->AddComponent<ModelBody>().model = "Mannequin.glb";
        made->AddComponent<Animator>().controller = walking ? "Character" : "";
    }
    world.Wake(*made);
    return *made;
}

TEST(SkinnedMeshRenderer, TheRestPoseSkinsToIdentityAndAMovedLimbMovesItsBoxNotTheOthers) {
    test::RenderWorld w;
    GameObject& m = MakeMannequin(w.world(), {5, 0, 2}, false);
    auto* skinned = m.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr) << "the body adds its renderer";
    ASSERT_TRUE(skinned->UpdatePose());
    const auto& file = *m.GetComponent<ModelBody>()->file();
    ASSERT_EQ(skinned->skinMatrices().size(), file.inverseBind.size());
    // glm matrices are indexed by column, then row, so [b][c][r] is row r of column c in bone b's
    // matrix, and the identity has its ones where c == r.
    for (std::size_t b = 0; b < skinned->skinMatrices().size(); ++b)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                ASSERT_NEAR(skinned->skinMatrices()[b][c][r], c == r ? 1.0f : 0.0f, 1e-4f)
                    << "bone " << b << ": at rest every vertex stays where the file put it";
    const Bounds rest = skinned->poseBounds();
    // The vertices go in untransformed although the object stands at (5, 0, 2), so the box has to
    // be in the body's own space. A box in world space would sit around x = 5 and miss them.
    for (const Vector3& v : file.body.mesh.Vertices())
        ASSERT_TRUE(rest.Contains(v)) << "the pose box holds the body (margin included)";

    // Raise the left arm straight up; the box follows, in the body's own space.
    Transform* arm = m.GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::LeftUpperArm);
    ASSERT_NE(arm, nullptr);
    // Multiplying on the left puts the 90 degree turn about Z on top of the rotation the arm
    // already has. Multiplied on the right, it would turn about the arm's own Z axis instead.
    arm->SetRotation(Quaternion(glm::radians(Vector3(0, 0, 90))) * arm->rotation());
    ASSERT_TRUE(skinned->UpdatePose());
    const auto& bones = m.GetComponent<ModelBody>()->bones();
    // bones() and skinMatrices() share one order, so the arm's place in the first picks its matrix
    // in the second. If the arm were not found, the index would equal bones.size(), which the
    // assertion below stops before it is used.
    const auto armIndex =
        static_cast<std::size_t>(std::find(bones.begin(), bones.end(), arm) - bones.begin());
    ASSERT_LT(armIndex, bones.size());
    const glm::mat4 moved = skinned->skinMatrices()[armIndex];
    // The first column is where the matrix sends the X axis. At rest that is (1, 0, 0); a quarter
    // turn about Z sends it to (0, 1, 0), a distance of about 1.41, far over the 0.5 asked for.
    EXPECT_GT(glm::length(glm::vec3(moved[0]) - glm::vec3(1, 0, 0)), 0.5f) << "the arm's matrix turns";
    const Bounds raised = skinned->poseBounds();
    // Adding both shifts catches a box that grows on one side only: a top edge 0.2 higher moves
    // the centre by 0.1 and the extent by 0.1, which sums to 0.2.
    EXPECT_GT(glm::length(raised.center - rest.center) + glm::length(raised.extents - rest.extents), 0.1f)
        << "the box follows the arm";
    EXPECT_NEAR(raised.min().y, rest.min().y, 1e-4f) << "the feet stay";
}

TEST(SkinnedMeshRenderer, ADestroyedBoneStopsTheDrawingWithOneError) {
    test::RenderWorld w;
    GameObject& m = MakeMannequin(w.world(), {0, 0, 0}, false);
    auto* skinned = m.GetComponent<SkinnedMeshRenderer>();
    // The pose has to succeed once first, so that the failures below can only come from the bone
    // destroyed in between.
    ASSERT_TRUE(skinned->UpdatePose());
    Transform* hand = m.GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::LeftHand);
    ASSERT_NE(hand, nullptr);
    w.world().DestroyImmediate(hand->gameObject());
    // The capture starts after the destruction, so the count covers just the two UpdatePose()
    // calls. Both return false, but only one of them may log.
    LogCapture log;
    EXPECT_FALSE(skinned->UpdatePose());
    EXPECT_FALSE(skinned->UpdatePose());
    EXPECT_EQ(log.Count("was destroyed", LogLevel::Error), 1) << "said once";
}

TEST(SkinnedMeshRenderer, HeadlessComputesAndMakesNothing) {
    test::RenderWorld w(RenderMode::Headless);
    w.MakeCamera("Camera");
    GameObject& m = MakeMannequin(w.world(), {0, 0, 3}, true);
    w.Tick(3);
    auto* skinned = m.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr);
    // Nothing in this test calls UpdatePose(), so empty matrices after three ticks show that a
    // headless frame does not work out the pose by itself, even with a camera and a walking body
    // in the world.
    EXPECT_TRUE(skinned->skinMatrices().empty());
    EXPECT_EQ(w.module->renderer()->InstanceCount(), 0);
}

// Runs the engine in a real window. One X server serves the whole suite, while each test gets its
// own engine, camera, sun and screenshot path. Tests place their bodies in front of the camera and
// compare the pictures returned by Frame().
class SkinnedOnScreen : public ::testing::Test {
protected:
    // Ownership moves from the unique_ptr to the static pointer, and TearDownTestSuite() deletes
    // it. On failure the pointer is null and whyNot_ holds the reason, which SetUp() shows when it
    // skips.
    static void SetUpTestSuite() { server_ = vorn::testing::XvfbServer::Start(&whyNot_).release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // The skip leaves SetUp() at once and the test body does not run, but TearDown() still
        // does. It therefore has to cope with a null engine_ and an empty shot_.
        if (!server_) GTEST_SKIP() << "no X server for the OpenGL tests: " << whyNot_;
        engine_ = std::make_unique<Engine>(EngineSettings{true, false});
        engine_->AddModule<AnimationModule>();
        RenderModuleSettings s;
        s.mode = RenderMode::Window;
        s.window.title = "skinned mesh tests";
        s.window.width = kWidth;
        s.window.height = kHeight;
        s.window.resizable = false;
        s.window.vsync = false;
        module_ = &engine_->AddModule<RenderModule>(*engine_, s);
        // Checks the mode the module ended up in, not the one requested, so a window that failed
        // to open is reported here rather than as a blank picture later.
        ASSERT_EQ(module_->mode(), RenderMode::Window) << "an X server runs but no OpenGL 3.3 window opened";
        // The process id keeps parallel runs apart, and the test name keeps the tests of one run
        // apart.
        shot_ = std::filesystem::temp_directory_path() /
                ("vorn-skinned-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        GameObject& cam = engine_->world().CreateGameObject("Camera");
        cam.transform().SetPosition({0, 1.0f, -0.3f});
        auto& c = cam.AddComponent<Camera>();
        c.clearFlags = CameraClearFlags::SolidColor;
        // Covered() takes anything brighter than black for the body, so the background has to stay
        // black.
        c.backgroundColor = {0, 0, 0, 1};
        GameObject& sun = engine_->world().CreateGameObject("Sun");
        sun.transform().SetForward({0.6f, -1.0f, 0.3f}); // from the side: the shadow falls beside the body
        sun.AddComponent<Light>().intensity = 1.0f;
    }
    void TearDown() override {
        // The engine goes first, while the X server its window belongs to is still running.
        // module_ points into the engine and must not be used after this.
        engine_.reset();
        if (!shot_.empty()) std::filesystem::remove(shot_);
    }
    // Advances the game by a sixtieth of a second and returns the picture drawn in that tick; the
    // request has to come before the tick. Every call writes over the same file, so an earlier
    // picture lives on only in the texture returned for it. Callers check for null.
    std::shared_ptr<Texture> Frame() {
        module_->RequestScreenshot(shot_.string());
        engine_->Tick(1.0f / 60.0f);
        EXPECT_EQ(module_->screenshotResult(), 1);
        return Texture::LoadPng(shot_.string());
    }
    /// Pixels that are not the black background, and a mask of them.
    static int Covered(const Texture& t, std::vector<bool>* mask = nullptr) {
        int n = 0;
        if (mask) mask->assign(static_cast<std::size_t>(t.Width() * t.Height()), false);
        for (int y = 0; y < t.Height(); ++y)
            for (int x = 0; x < t.Width(); ++x) {
                const glm::vec4 p = t.GetPixel(x, y);
                // The three channels are added up, so the limit of 0.05 is passed at 13 steps of
                // 255 in total, whether they fall in one channel or are spread over all three.
                const bool on = p.x + p.y + p.z > 0.05f;
                n += on;
                if (mask) (*mask)[static_cast<std::size_t>(y * t.Width() + x)] = on;
            }
        return n;
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static vorn::testing::XvfbServer* server_;
    static std::string whyNot_;
    std::unique_ptr<Engine> engine_;
    RenderModule* module_ = nullptr;
    std::filesystem::path shot_;
};
vorn::testing::XvfbServer* SkinnedOnScreen::server_ = nullptr;
std::string SkinnedOnScreen::whyNot_;

TEST_F(SkinnedOnScreen, ARaisedArmChangesThePictureWhereTheArmIsAndNowhereElse) {
    GameObject& m = MakeMannequin(engine_->world(), {0, 0, 2.0f}, false);
    auto rest = Frame();
    ASSERT_NE(rest, nullptr);
    std::vector<bool> restMask;
    const int restCovered = Covered(*rest, &restMask);
    // A fortieth of the 320 x 240 picture is 1920 pixels.
    EXPECT_GT(restCovered, kWidth * kHeight / 40) << "the body is drawn, not blank";

    Transform* arm = m.GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::LeftUpperArm);
    ASSERT_NE(arm, nullptr);
    // Only the sign of shoulder.x is used below, to tell which half of the picture the arm is in.
    const Vector3 shoulder = arm->position();
    arm->SetRotation(Quaternion(glm::radians(Vector3(0, 0, 90))) * arm->rotation());
    // No controller is set on this body, so the rotation given by hand is still in place when
    // Frame() ticks the engine and draws.
    auto raised = Frame();
    ASSERT_NE(raised, nullptr);
    std::vector<bool> raisedMask;
    Covered(*raised, &raisedMask);
    // Changed pixels above and below the shoulder on the arm's side; the other half is untouched.
    // The camera looks along +Z from behind the body at x = 0: screen x grows with world x.
    int changedArmSide = 0, changedOtherSide = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
            if (restMask[i] == raisedMask[i]) continue;
            // The product is positive when the pixel and the shoulder lie on the same side of the
            // middle. With shoulder.x = -0.2, column 100 gives -60 * -0.2 = 12, the arm's side.
            // Column 160 gives 0 and counts as the other side.
            const bool armSide = static_cast<float>(x - kWidth / 2) * shoulder.x > 0.0f;
            (armSide ? changedArmSide : changedOtherSide) += 1;
        }
    EXPECT_GT(changedArmSide, 300) << "the arm left its place and shows above the shoulder";
    // The limit grows with the arm's own change: 400 changed pixels on its side allow at most 19
    // on the other.
    EXPECT_LT(changedOtherSide, changedArmSide / 20) << "the rest of the body stays";
}

TEST_F(SkinnedOnScreen, AWalkingBodyIsDrawnAndCastsItsShadowOnTheGround) {
    GameObject& ground = engine_->world().CreateGameObject("Ground");
    ground.AddComponent<MeshFilter>().SetMesh("Plane");
    ground.AddComponent<MeshRenderer>().color = Color{0.8f, 0.8f, 0.8f, 1};
    GameObject& m = MakeMannequin(engine_->world(), {0, 0, 2.0f}, true);
    auto* animator = m.GetComponent<Animator>();
    for (int f = 0; f < 20; ++f) {
        animator->SetFloat("velocity", 1.0f);
        engine_->Tick(1.0f / 60.0f);
    }
    auto walking = Frame();
    ASSERT_NE(walking, nullptr);
    // Keeps a copy for looking at by hand. It has to be taken here, because the next Frame()
    // writes over the file and TearDown() removes it.
    if (const char* keep = std::getenv("VORN_SKINNED_SHOT"))
        std::filesystem::copy_file(shot_, keep, std::filesystem::copy_options::overwrite_existing);
    // Only the body is switched off. Camera, sun and ground stay as they were, so the differences
    // between the two pictures come from the body and its shadow.
    m.SetActive(false);
    auto empty = Frame();
    ASSERT_NE(empty, nullptr);
    // Where the body was, the picture changes; on the ground below it some pixels lose the sun.
    int changed = 0, shaded = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const glm::vec4 a = walking->GetPixel(x, y), b = empty->GetPixel(x, y);
            if (glm::length(glm::vec3(a - b)) > 0.05f) ++changed;
            // A shaded pixel was brightly lit without the body, lost more than a fifth of its red
            // with it, and is still grey. Subtracting a.x leaves nearly zero for a grey such as
            // (0.3, 0.3, 0.3), while (0.1, 0.1, 0.4) leaves 0.3 and is not counted, which keeps
            // coloured parts of the body out.
            if (b.x > 0.3f && a.x < b.x * 0.8f && glm::length(glm::vec3(a) - a.x) < 0.02f) ++shaded;
        }
    EXPECT_GT(changed, kWidth * kHeight / 40) << "the walking body is drawn";
    EXPECT_GT(shaded, 60) << "its shadow darkens the grey ground";
}

// The shirt's embedded fabric reaches the lit shader: a column down the back of the torso crosses
// light and dark bands of the shirt's blue, where an untextured tube would shade evenly.
TEST_F(SkinnedOnScreen, TheShirtShowsItsFabricBands) {
    GameObject* cam = engine_->world().Find("Camera");
    ASSERT_NE(cam, nullptr);
    cam->transform().SetPosition({0, 1.25f, 1.1f}); // close behind the back
    MakeMannequin(engine_->world(), {0, 0, 2.0f}, false);
    auto shot = Frame();
    ASSERT_NE(shot, nullptr);
    std::vector<float> blue; // the shirt's pixels down the middle column
    for (int y = 0; y < kHeight; ++y) {
        const glm::vec4 p = shot->GetPixel(kWidth / 2, y);
        // Blue has to lead red clearly, which drops grey and skin-like colours, and the second
        // limit drops near-black pixels. The values are kept in column order, since the count of
        // bands below depends on it.
        if (p.z > p.x + 0.08f && p.z > 0.05f) blue.push_back(p.z);
    }
    // This has to stop the test when there are too few pixels: minmax_element on an empty range
    // returns its end, which must not be dereferenced.
    ASSERT_GT(blue.size(), 40u) << "the shirt fills the middle of the picture";
    const auto [lo, hi] = std::minmax_element(blue.begin(), blue.end());
    EXPECT_LT(*lo / *hi, 0.8f) << "bands differ in brightness";
    const float middle = (*lo + *hi) / 2;
    int runs = 1;
    // Each crossing of the middle brightness starts a new run: 0.2, 0.5, 0.5, 0.2 with the middle
    // at 0.35 crosses twice and makes 3 runs. Shading that only rises and then falls also gives at
    // most 3, so 5 needs real alternation.
    for (std::size_t i = 1; i < blue.size(); ++i)
        runs += (blue[i] > middle) != (blue[i - 1] > middle);
    EXPECT_GE(runs, 5) << "light and dark bands alternate";
}

} // namespace
} // namespace vorn
