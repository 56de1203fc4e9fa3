// Render module and components without a GPU: screen maths, image-effect chains, mesh renderers,
// short-lived effects, sprites and material fields.

#include "RenderFixture.h"

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/LevelManager.h"
#include "engine/ui/UiModule.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::RenderWorld;

// Screen is static and outlives each RenderWorld, so values set by one test would leak into the
// next if a new module did not start it afresh.
TEST(Screen, ResolutionOverridesTheWindowSizeUntilReset) {
    RenderWorld w(RenderMode::Off, 1280, 720);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_EQ(Screen::currentResolution(), (Resolution{1280, 720, 0}));
    EXPECT_FALSE(Screen::fullScreen());

    Screen::SetWindowSize(1920, 1080); // the window grew: the render size follows it
    EXPECT_EQ(Screen::width(), 1920);

    Screen::SetResolution(1600, 720, true);
    EXPECT_EQ(Screen::width(), 1600);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_TRUE(Screen::fullScreen());
    Screen::SetWindowSize(800, 600); // a fixed render size is scaled to the window instead
    EXPECT_EQ(Screen::width(), 1600);
    EXPECT_EQ(Screen::windowWidth(), 800);
    // Neither the window sizes 1920 and 800 nor the render width 1600 has touched the 1280 given
    // at the start.
    EXPECT_EQ(Screen::currentResolution().width, 1280) << "the native size never follows the render size";

    // Sizes below one are raised to 1, so that no zero or negative size reaches the code that
    // divides by it or allocates images.
    Screen::SetResolution(0, -5, false);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);

    // The 1 x 1 override is still in force here and `w` is still alive: creating a module is
    // enough to drop it.
    RenderWorld fresh(RenderMode::Off, 1024, 768);
    EXPECT_EQ(Screen::width(), 1024);
    EXPECT_FALSE(Screen::hasResolutionOverride());
}

TEST(Screen, TheUiModuleLaysOutAtTheScreenSize) {
    Engine engine(EngineSettings{true, false});
    auto& ui = engine.AddModule<UiModule>(engine);
    engine.AddModule<RenderModule>(engine);
    // Set after both modules exist, because adding the render module resets Screen and would drop
    // the override. The UI takes the size over during the tick.
    Screen::SetResolution(960, 540, false);
    engine.Tick(1.0f / 60.0f);
    EXPECT_EQ(ui.screenSize(), Vector2(960, 540));
}

// --- image effects ---------------------------------------------------------------------------------

struct EffectCall {
    // The textures are compared by address only, to tell which of the two images a call read and
    // which it was offered to write.
    std::string who;
    const Texture* source;
    const Texture* destination;
};
// One list shared by the effects of all tests here. It keeps its entries between frames and tests,
// so clear it before the tick whose calls are to be counted.
std::vector<EffectCall>& Calls() {
    static std::vector<EffectCall> calls;
    return calls;
}

/// Blits through `material` (null: a plain copy), like the screen effects do.
class BlitEffect : public Behaviour {
public:
    std::shared_ptr<Material> material;
    std::string label;
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
        Calls().push_back({label, &source.texture(), &destination.texture()});
        Graphics::Blit(source, destination, material);
    }
};

/// A behaviour that is no image effect: writes nothing.
class Bystander : public Behaviour {
public:
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override {
        Calls().push_back({"bystander", &source.texture(), &destination.texture()});
    }
};

TEST(ImageEffects, RunInComponentOrderChainedThroughTheTwoImages) {
    RenderWorld w(RenderMode::Headless, 320, 240);
    GameObject& go = w.MakeCamera("Cam");
    auto& first = go.AddComponent<BlitEffect>();
    first.label = "copy";
    go.AddComponent<Bystander>();
    auto& off = go.AddComponent<BlitEffect>();
    off.label = "disabled";
    // A disabled effect is not called at all, which is why three calls are expected from four
    // components.
    off.set_enabled(false);
    auto& gray = go.AddComponent<BlitEffect>();
    gray.label = "gray";
    gray.material = std::make_shared<Material>(ShaderNames::GrayTint);
    Calls().clear();
    // The counter runs on for the whole process, so only differences from this value mean
    // anything.
    const long long copies = Graphics::copyCount();
    w.Tick();

    ASSERT_EQ(Calls().size(), 3u);
    // With the images a and b, the copy reads a and writes b. The bystander is handed b and writes
    // nothing, so b stays the current image. The gray effect then reads b and writes a. Swapping
    // after the bystander as well would feed the gray effect the stale a.
    const Texture* a = Calls()[0].source;
    const Texture* b = Calls()[0].destination;
    EXPECT_NE(a, b);
    EXPECT_EQ(Calls()[0].who, "copy");
    // The bystander sees the copy's result; writing nothing, it leaves the image where it was.
    EXPECT_EQ(Calls()[1].who, "bystander");
    EXPECT_EQ(Calls()[1].source, b);
    EXPECT_EQ(Calls()[2].who, "gray");
    EXPECT_EQ(Calls()[2].source, b);
    EXPECT_EQ(Calls()[2].destination, a);
    // Two passes by the effects, and one copy to bring the result to the camera's destination.
    EXPECT_EQ(w.module->renderer()->Stats().blits, 3);
    // The closing copy to the camera's destination is among the three blits but is not counted
    // here.
    EXPECT_EQ(Graphics::copyCount() - copies, 1) << "only the effect with a null material counts as a copy";

    first.material = nullptr;
    gray.material = nullptr; // a missing material turns the effect into a plain copy
    Calls().clear();
    w.Tick();
    EXPECT_EQ(Calls().size(), 3u);
    // Still measured from the first baseline: one copy in the first frame and two in the second,
    // as both effects now have no material.
    EXPECT_EQ(Graphics::copyCount() - copies, 3);
}

TEST(ImageEffects, ACameraWithoutBehavioursDrawsWithoutPasses) {
    RenderWorld w(RenderMode::Headless, 320, 240);
    GameObject& go = w.MakeCamera("Cam");
    w.Tick();
    EXPECT_EQ(w.module->renderer()->Stats().blits, 0);
    EXPECT_EQ(w.module->renderer()->Stats().cameras, 1);
    go.AddComponent<BlitEffect>();
    w.Tick();
    // One effect costs one blit, while the two in the test above cost three: after a single pass
    // the result is already where the camera needs it, after two it has to be copied once more.
    // The stats cover the last frame only.
    EXPECT_EQ(w.module->renderer()->Stats().blits, 1);
}

// --- meshes ----------------------------------------------------------------------------------------

TEST(MeshRenderers, FollowTheirObjectsIntoTheRenderer) {
    RenderWorld w(RenderMode::Headless, 320, 240);
    w.MakeCamera("Cam", {0, 0, -10});
    GameObject& box = w.world().CreateGameObject("Box");
    box.AddComponent<MeshFilter>().SetMesh("Cube");
    auto& r = box.AddComponent<MeshRenderer>();
    // A plain field with no setter: the colour reaches the material and the renderer during the
    // next tick, not at the assignment.
    r.color = ColorRed();
    w.Tick();
    Renderer& renderer = *w.module->renderer();
    ASSERT_EQ(renderer.InstanceCount(), 1);
    EXPECT_EQ(renderer.Stats().instancesDrawn, 1);
    EXPECT_EQ(r.material().GetColor("_Color"), ColorRed());

    // The camera stands at z = -10 and looks along +Z, so the box at 0 is in front of it and at
    // -20 behind it. Culled is not the same as removed: the instance still exists and is counted.
    box.transform().SetPosition({0, 0, -20}); // behind the camera: culled
    w.Tick();
    EXPECT_EQ(renderer.Stats().instancesDrawn, 0);
    EXPECT_EQ(renderer.Stats().instancesCulled, 1);

    box.transform().SetPosition({0, 0, 0});
    r.color = ColorBlue(); // written as a field
    w.Tick();
    EXPECT_EQ(renderer.Stats().instancesDrawn, 1);
    EXPECT_EQ(r.material().GetColor("_Color"), ColorBlue());

    // Deactivating takes the instance out of the renderer and activating puts it back, each seen
    // after the next tick.
    box.SetActive(false);
    w.Tick();
    EXPECT_EQ(renderer.InstanceCount(), 0);
    box.SetActive(true);
    w.Tick();
    EXPECT_EQ(renderer.InstanceCount(), 1);
    w.world().DestroyImmediate(box);
    w.Tick();
    EXPECT_EQ(renderer.InstanceCount(), 0);
}

TEST(MeshRenderers, SameShaderAndColourDrawTogetherUntilOneAsksForItsOwnMaterial) {
    RenderWorld w(RenderMode::Headless, 320, 240);
    w.MakeCamera("Cam", {0, 0, -10});
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 4; ++i) {
        GameObject& go = w.world().CreateGameObject("Box");
        // The boxes stand at x = -2, -1, 0 and 1, all in view, so a change in the batch count
        // can't come from culling.
        go.transform().SetPosition({static_cast<float>(i) - 2, 0, 0});
        go.AddComponent<MeshFilter>().SetMesh("Cube");
        renderers.push_back(&go.AddComponent<MeshRenderer>());
        renderers.back()->color = i < 3 ? ColorRed() : ColorGreen();
    }
    w.Tick();
    Renderer& r = *w.module->renderer();
    EXPECT_EQ(r.Stats().instancesDrawn, 4);
    EXPECT_EQ(r.Stats().sceneBatches, 2) << "three red boxes in one batch, the green one in another";

    // Batches follow the current colour, not the one at creation: the fourth box joins the three
    // others.
    renderers[3]->color = ColorRed(); // a field written directly
    w.Tick();
    EXPECT_EQ(r.Stats().sceneBatches, 1);

    // material() gives this renderer a material of its own, so the four boxes split into one blue
    // and three red.
    renderers[0]->material().SetColor("_Color", ColorBlue()); // its own copy: the others stay red
    w.Tick();
    EXPECT_EQ(r.Stats().sceneBatches, 2);
    // Read only after the batches were counted, because asking for material() is what takes a
    // renderer out of the shared one.
    EXPECT_EQ(renderers[1]->material().GetColor("_Color"), ColorRed());
}

TEST(MeshRenderers, UnknownMeshNamesAreReportedOnceAndDrawNothing) {
    LogCapture log;
    RenderWorld w(RenderMode::Headless, 320, 240);
    w.MakeCamera("Cam", {0, 0, -10});
    GameObject& go = w.world().CreateGameObject("Statue");
    // Written as a field, so the unknown name is only met when a tick looks it up.
    go.AddComponent<MeshFilter>().mesh = "Dodecahedron";
    go.AddComponent<MeshRenderer>();
    // Several frames, because a report repeated every frame would flood the log. The message must
    // also name the object, so that a level author can find it.
    w.Tick(3);
    EXPECT_EQ(log.Count("no mesh named 'Dodecahedron'"), 1);
    EXPECT_TRUE(log.Contains("Statue"));
    EXPECT_EQ(w.module->renderer()->InstanceCount(), 0);
    for (const char* name : {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Ramp"})
        EXPECT_NE(MeshLibrary::Find(name), nullptr) << name;
}

TEST(RenderModule, OffModeHasNoRendererAndStillRunsTheComponents) {
    RenderWorld w(RenderMode::Off);
    EXPECT_EQ(w.module->renderer(), nullptr);
    GameObject& flash = w.world().CreateGameObject("Flash");
    auto& burst = flash.AddComponent<ParticleBurst>();
    burst.lifetime = 0.1f;
    // Taken after the component was added, so the difference of 1 shows that the burst is emitted
    // in the tick, not on creation.
    const long long before = ParticleBurst::emittedCount();
    GameObject& hole = w.world().CreateGameObject("Hole");
    hole.AddComponent<Decal>().lifetime = 0.5f;
    const Ref<GameObject> flashRef(flash), holeRef(hole); // the objects are freed once destroyed
    w.Tick();
    EXPECT_EQ(ParticleBurst::emittedCount() - before, 1);
    // The objects live exactly as long with and without a window.
    w.Tick(6);
    // After 1 + 6 frames 7/60 = 0.117 s have passed: more than the burst's 0.1 s, less than the
    // decal's 0.5 s. Another 30 frames make 37/60 = 0.617 s, past both.
    EXPECT_FALSE(flashRef);
    EXPECT_TRUE(holeRef);
    w.Tick(30);
    EXPECT_FALSE(holeRef);
}

TEST(RenderModule, LightsSkyAndDecalsReachTheRenderer) {
    RenderWorld w(RenderMode::Headless, 320, 240);
    w.MakeCamera("Cam", {0, 1, -5});
    GameObject& sun = w.world().CreateGameObject("Sun");
    // Turning +Z by 90 degrees about x points it down, hence the direction y of -1 below.
    sun.transform().SetEulerAngles({90, 0, 0}); // straight down
    auto& light = sun.AddComponent<Light>();
    light.intensity = 0.5f;
    GameObject& env = w.world().CreateGameObject("Env");
    env.AddComponent<EnvironmentSettings>().ambientLight = Color{0.1f, 0.2f, 0.3f, 1};
    // Called by hand once the colour is set, so that this Awake sees the test's value.
    env.GetComponent<EnvironmentSettings>()->Awake();
    GameObject& wall = w.world().CreateGameObject("Wall");
    GameObject& hole = w.world().CreateGameObject("Hole", &wall.transform());
    hole.AddComponent<Decal>();
    w.Tick();
    Renderer& r = *w.module->renderer();
    EXPECT_NEAR(r.GetDirectionalLight().direction.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.GetDirectionalLight().intensity, 0.5f);
    EXPECT_EQ(r.AmbientColor(), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(r.DecalCount(), 1);
    wall.transform().SetPosition({1, 0, 0}); // the decal moves with what it is parented to
    w.Tick();
    EXPECT_EQ(r.DecalCount(), 1);
    // A disabled light must not leave its last intensity of 0.5 behind in the renderer.
    light.set_enabled(false);
    w.Tick();
    EXPECT_FLOAT_EQ(r.GetDirectionalLight().intensity, 0.0f) << "no sun: ambient light only";
    w.world().DestroyImmediate(hole);
    w.Tick();
    EXPECT_EQ(r.DecalCount(), 0);
}

// --- sprites and material fields -----------------------------------------------------------------

TEST(Sprites, BuiltInsAreDrawnAndUnknownNamesWarnOnceAndDrawWhite) {
    for (const char* name :
         {"Circle", "Ring", "Crosshair", "ScopeOverlay", "RoundButton", "JoystickBase", "JoystickKnob"}) {
        auto t = Sprites::Get(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(Sprites::Exists(name));
        float coverage = 0;
        for (int y = 0; y < t->Height(); ++y)
            for (int x = 0; x < t->Width(); ++x)
                coverage += t->GetPixel(x, y).w;
        // The mean alpha over all pixels: 0 for an empty image, 1 for a solid block.
        coverage /= static_cast<float>(t->Width() * t->Height());
        EXPECT_GT(coverage, 0.01f) << name << " is not empty";
        EXPECT_LT(coverage, 0.99f) << name << " is a shape, not a block";
    }
    // Where the shapes are (fractions of the side from the bottom-left).
    auto alphaAt = [](const char* name, float u, float v) {
        // Fractions must stay below 1: u = 1 would give Width(), one past the last column. The
        // exact comparisons below hold because the points lie well away from the soft edges of the
        // shapes.
        auto t = Sprites::Get(name);
        return t->GetPixel(static_cast<int>(u * t->Width()), static_cast<int>(v * t->Height())).w;
    };
    EXPECT_EQ(alphaAt("Circle", 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(alphaAt("Circle", 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(alphaAt("Ring", 0.5f, 0.5f), 0.0f);
    // 0.45 of the side above the centre, which lies in the band of the ring.
    EXPECT_EQ(alphaAt("Ring", 0.5f, 0.95f), 1.0f);
    EXPECT_EQ(alphaAt("ScopeOverlay", 0.02f, 0.02f), 1.0f) << "the mask outside the lens";
    EXPECT_EQ(alphaAt("ScopeOverlay", 0.3f, 0.4f), 0.0f) << "the clear lens";
    EXPECT_EQ(Sprites::Get("ScopeOverlay")->GetPixel(2, 2).x, 0.0f) << "the mask is black";
    EXPECT_EQ(alphaAt("Crosshair", 0.5f, 0.5f), 1.0f);
    // Off both axes, so neither line of the cross passes here.
    EXPECT_EQ(alphaAt("Crosshair", 0.25f, 0.25f), 0.0f);
    EXPECT_EQ(Sprites::Get("White")->GetPixel(0, 0), glm::vec4(1.0f));

    LogCapture log;
    // The first request for this name has to come after the capture starts, since the warning is
    // given once per name.
    auto missing = Sprites::Get("NoSuchSprite");
    Sprites::Get("NoSuchSprite");
    EXPECT_EQ(log.Count("Sprite 'NoSuchSprite'", LogLevel::Warning), 1);
    // The same shared texture, not a copy: the pointers are compared.
    EXPECT_EQ(missing, Sprites::Get("White"));
    // Names with path parts must not reach files outside the sprites.
    EXPECT_FALSE(Sprites::Exists("../levels/Hub"));
}

class WithMaterial : public Behaviour {
public:
    std::shared_ptr<Material> effectMaterial;
};
// Registers the type and its field by name, which lets the level text below create the component
// and fill effectMaterial.
VORN_COMPONENT(WithMaterial, VORN_FIELD(effectMaterial));

TEST(MaterialFields, LevelsGiveAShaderNameOrAShaderWithProperties) {
    struct Case {
        const char* json;
        const char* shader; // null: no material
        const char* error;  // part of the loading error, null when it loads
    };
    // Both spellings of a material, then null, then input that has to fail. The error is only a
    // part of the message, so its wording may grow around it.
    const Case cases[] = {
        {R"("Effects/GrayTint")", "Effects/GrayTint", nullptr},
        {R"(null)", nullptr, nullptr},
        {R"({"shader": "Effects/Invert", "properties": {"_InvertIntensity": 1, "_BrightnessPreserve": 0.8}})",
         "Effects/Invert", nullptr},
        {R"("Effects/Blur")", nullptr, "'Effects/Blur' is not a shader"},
        {R"({"properties": {}})", nullptr, "needs \"shader\""},
        {R"({"shader": "UI", "properties": {"_StencilComp": "six"}})", nullptr, "_StencilComp"},
        {R"(12)", nullptr, "expected a shader name"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // A new world for each case, so that the search by type below can only find the component
        // of this level.
        RenderWorld w;
        const std::string level =
            std::string(
                R"({"objects": [{"name": "Cam", "components": [{"type": "WithMaterial", "effectMaterial": )") +
            c.json + "}]}]}";
        auto error = w.engine.levels().LoadLevelText(level, "test.json", "Test");
        if (c.error) {
            ASSERT_TRUE(error.has_value()) << c.json;
            EXPECT_NE(error->ToString().find(c.error), std::string::npos) << error->ToString();
            // The message has to name the field too, not just the bad value.
            EXPECT_NE(error->ToString().find("effectMaterial"), std::string::npos) << error->ToString();
            continue;
        }
        ASSERT_FALSE(error.has_value()) << c.json << ": " << error->ToString();
        auto* comp = w.world().FindObjectOfType<WithMaterial>();
        ASSERT_NE(comp, nullptr);
        // A JSON null loads without error and leaves the pointer null, which the image effects
        // above treat as a plain copy.
        if (!c.shader) {
            EXPECT_EQ(comp->effectMaterial, nullptr);
            continue;
        }
        ASSERT_NE(comp->effectMaterial, nullptr);
        EXPECT_EQ(comp->effectMaterial->ShaderName(), c.shader);
    }
}

} // namespace
} // namespace vorn
