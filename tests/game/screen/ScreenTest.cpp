// Image effects through their materials (or a plain copy), the space-key inversion toggle, and the
// render scale from the stored native size.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "game/screen/PixelQualityScale.h"
#include "game/screen/ScreenEffects.h"
#include "game/utilities/KeyToggle.h"
#include "tests/engine/platform/TestSupport.h"

namespace vorn::test {
namespace {

// Calls each effect's OnRenderImage directly on a pair of small textures and judges it by how far
// the global blit and copy counters move and by the values left in the material. Keys come from a
// scripted device and take effect only as the engine ticks, so tests alternate presses, releases
// and frames. The render-scale tests extend the same fixture with their own settings directory and
// a pretend display, then read the resulting size back from Screen.
struct ScreenTest : ::testing::Test {
    ScreenTest() : engine(EngineSettings{true, true}) { engine.input().SetDevice(&device); }

    World& world() { return engine.world(); }
    GameObject& CameraObject() {
        GameObject& go = world().CreateGameObject("Main Camera");
        go.AddComponent<Camera>();
        return go;
    }
    /// Runs the effect once; returns {passes, copies} it made.
    template <class Effect> std::pair<long long, long long> Render(Effect& effect) {
        // The counters are static and keep running across tests, so only the difference belongs to
        // this call. A plain copy counts as a pass too: {1, 1} means copied, {1, 0} means drawn
        // through the material.
        const long long blits = Graphics::blitCount(), copies = Graphics::copyCount();
        effect.OnRenderImage(source, destination);
        EXPECT_TRUE(destination.written());
        // Clears the flag so that a second Render in the same test cannot pass on the first one's
        // write.
        destination.MarkUnwritten();
        return {Graphics::blitCount() - blits, Graphics::copyCount() - copies};
    }

    Engine engine;
    ScriptedInputDevice device;
    RenderTexture source{64, 32, "source"};
    RenderTexture destination{64, 32, "destination"};
};

TEST_F(ScreenTest, LevelFieldsReachTheEffectsAndDefaultsHold) {
    const auto error = engine.levels().LoadLevelText(R"({"objects": [
        {"name": "Main Camera", "components": [{"type": "Camera"},
            {"type": "CameraEffect", "grayIntensity": 0.5, "effectMaterial": "Effects/GrayTint"},
            {"type": "CameraInverter", "invertMaterial": "Effects/Invert"}]},
        {"name": "Scale", "components": [{"type": "PixelQualityScale", "ResolutionQuality": 2}]}]})",
                                                     "screen.json", "Screen");
    // Fatal, because the lines below dereference objects that exist only if the level loaded.
    ASSERT_FALSE(error) << error->ToString();
    GameObject* cam = world().Find("Main Camera");
    ASSERT_TRUE(cam);
    const auto& effect = *cam->GetComponent<CameraEffect>();
    EXPECT_FLOAT_EQ(effect.grayIntensity, 0.5f);
    // The level text does not set filterColor, so this is the component's own default; the same
    // goes for invertIntensity and brightnessPreserve below.
    EXPECT_EQ(effect.filterColor, Color(1.0f, 0.9f, 0.8f, 1.0f));
    ASSERT_TRUE(effect.effectMaterial);
    EXPECT_EQ(effect.effectMaterial->ShaderName(), "Effects/GrayTint");
    const auto& inverter = *cam->GetComponent<CameraInverter>();
    EXPECT_FLOAT_EQ(inverter.invertIntensity, 0);
    EXPECT_FLOAT_EQ(inverter.brightnessPreserve, 0.8f);
    EXPECT_EQ(inverter.invertMaterial->ShaderName(), "Effects/Invert");
    EXPECT_FLOAT_EQ(world().Find("Scale")->GetComponent<PixelQualityScale>()->ResolutionQuality, 2);
}

TEST_F(ScreenTest, CameraEffectPassesItsParametersThroughTheMaterialOrCopies) {
    auto& effect = CameraObject().AddComponent<CameraEffect>();
    // No material: the picture is copied unchanged.
    EXPECT_EQ(Render(effect), std::make_pair(1LL, 1LL));

    // Default grey 0 still tints through the material.
    effect.effectMaterial = std::make_shared<Material>(ShaderNames::GrayTint);
    EXPECT_EQ(Render(effect), std::make_pair(1LL, 0LL));
    EXPECT_FLOAT_EQ(effect.effectMaterial->GetFloat("_GrayAmount"), 0);
    EXPECT_EQ(effect.effectMaterial->GetColor("_FilterColor"), Color(1.0f, 0.9f, 0.8f, 1.0f));

    // Both values differ from the defaults checked above, so a material still holding the previous
    // render's parameters would show.
    effect.grayIntensity = 0.7f;
    effect.filterColor = Color(0.2f, 0.4f, 0.6f, 1.0f);
    Render(effect);
    EXPECT_FLOAT_EQ(effect.effectMaterial->GetFloat("_GrayAmount"), 0.7f);
    EXPECT_EQ(effect.effectMaterial->GetColor("_FilterColor"), Color(0.2f, 0.4f, 0.6f, 1.0f));
}

TEST_F(ScreenTest, SpaceTogglesTheInversionAndOnlyAnActiveOneWithAMaterialDrawsThroughIt) {
    auto& inverter = CameraObject().AddComponent<CameraInverter>();
    inverter.brightnessPreserve = 0.3f;
    auto material = std::make_shared<Material>(ShaderNames::Invert);
    inverter.invertMaterial = material;
    // One frame with no key down, so the off state is checked on a component that has already been
    // through a tick.
    engine.Tick(0.02f);

    EXPECT_EQ(Render(inverter), std::make_pair(1LL, 1LL)) << "off copies";
    EXPECT_FLOAT_EQ(material->GetFloat("_InvertIntensity"), 0);

    // An odd number of taps (on, off, on) leaves the inversion on for the render after the loop.
    const float expected[] = {1, 0, 1};
    for (float want : expected) {
        device.Press(KeyCode::Space);
        engine.Tick(0.02f);
        engine.Tick(0.02f); // held: no second toggle
        device.Release(KeyCode::Space);
        // The release needs a frame of its own; without it the next press would look like the same
        // key still held.
        engine.Tick(0.02f);
        EXPECT_FLOAT_EQ(inverter.invertIntensity, want);
    }
    EXPECT_EQ(Render(inverter), std::make_pair(1LL, 0LL));
    EXPECT_FLOAT_EQ(material->GetFloat("_InvertIntensity"), 1);
    EXPECT_FLOAT_EQ(material->GetFloat("_BrightnessPreserve"), 0.3f);

    // Without a material the picture never changes, even while on.
    inverter.invertMaterial = nullptr;
    EXPECT_EQ(Render(inverter), std::make_pair(1LL, 1LL));
}

TEST_F(ScreenTest, EffectKeysAreSettingsAndAnUnknownKeyNameIsReported) {
    struct Case {
        const char* inverterKey;
        KeyCode toggles;   ///< the key that flips the inversion
        KeyCode untouched; ///< a key that must not
        int errors;
    };
    // A valid name moves the toggle to that key and Space stops working; an unknown name is
    // reported once and Space keeps the job.
    const Case cases[] = {{"I", KeyCode::I, KeyCode::Space, 0}, {"NoSuchKey", KeyCode::Space, KeyCode::I, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inverterKey);
        Engine local(EngineSettings{true, true});
        ScriptedInputDevice keys;
        local.input().SetDevice(&keys);
        GameObject& cam = local.world().CreateGameObject("Main Camera");
        cam.AddComponent<Camera>();
        auto& effect = cam.AddComponent<CameraEffect>();
        auto& toggle = cam.AddComponent<KeyToggle>();
        toggle.Key = "K";
        toggle.TargetType = "CameraEffect";
        auto& inverter = cam.AddComponent<CameraInverter>();
        inverter.ToggleKey = c.inverterKey;
        // The capture has to exist before the first tick, since the bad key name is expected to be
        // reported during that frame.
        LogCapture log;
        local.Tick(0.02f);
        EXPECT_FALSE(effect.enabled()) << "the grey tint starts off";
        EXPECT_EQ(
            log.Count("ToggleKey '" + std::string(c.inverterKey) + "' is not a key name", LogLevel::Error),
            c.errors);
        const auto tap = [&](KeyCode key) {
            keys.Press(key);
            local.Tick(0.02f);
            keys.Release(key);
            local.Tick(0.02f);
        };
        // The wrong key goes first, while the intensity is still 0, so a toggle caused by it would
        // show as 1.
        tap(c.untouched);
        EXPECT_FLOAT_EQ(inverter.invertIntensity, 0);
        tap(c.toggles);
        EXPECT_FLOAT_EQ(inverter.invertIntensity, 1);
        tap(KeyCode::K);
        EXPECT_TRUE(effect.enabled());
        EXPECT_FLOAT_EQ(inverter.invertIntensity, 1) << "one key, one effect";
        tap(KeyCode::K);
        EXPECT_FALSE(effect.enabled());
        // keys is declared after local and so is destroyed before it; detaching keeps the engine
        // from holding a pointer to a dead device.
        local.input().SetDevice(nullptr);
    }
}

TEST_F(ScreenTest, AKeyToggleWithoutItsComponentSaysSoAndDoesNothing) {
    GameObject& cam = CameraObject();
    auto& toggle = cam.AddComponent<KeyToggle>();
    toggle.TargetType = "CameraEffect";
    LogCapture log;
    engine.Tick(0.02f);
    EXPECT_EQ(
        log.Count("KeyToggle on 'Main Camera': no component 'CameraEffect' on this object", LogLevel::Error),
        1);
    // The error above came from the first frame; pressing the key must not add another.
    device.Press(KeyCode::K);
    engine.Tick(0.02f);
    EXPECT_EQ(log.Count("", LogLevel::Error), 1);
}

struct PixelQualityScaleTest : ScreenTest {
    // Base and members are built before this body runs, so VORN_CONFIG_DIR already names the
    // scratch directory when the settings are reopened.
    PixelQualityScaleTest() { PlayerSettings::Reopen(); }
    ~PixelQualityScaleTest() override {
        Screen::ResetHeadless();
        PlayerSettings::Reopen();
    }
    /// One scene start with a display of `width` x `height`.
    PixelQualityScale& Start(int width, int height, float quality) {
        Screen::ResetHeadless(width, height);
        auto& scale = world().CreateGameObject("Pixel Quality").AddComponent<PixelQualityScale>();
        // Set before the tick, which is when the component reads it and applies the resolution.
        // Objects from earlier calls stay in the world.
        scale.ResolutionQuality = quality;
        engine.Tick(0.02f);
        return scale;
    }

    // Declared before config, whose initializer uses this path; members are built in declaration
    // order.
    ScratchDir dir;
    ScopedEnv config{"VORN_CONFIG_DIR", dir.path().c_str()};
    LogCapture log;
};

TEST_F(PixelQualityScaleTest, FirstStartStoresTheNativeSizeAndLaterStartsDivideIt) {
    PixelQualityScale& first = Start(2400, 1080, 1.5f);
    // The -1 fallback tells a key that was never stored from a real size.
    EXPECT_EQ(PlayerSettings::GetInt("screenresolutionWid", -1), 2400);
    EXPECT_EQ(PlayerSettings::GetInt("screenresolutionHi", -1), 1080);
    EXPECT_EQ(first.start_current_resolution.width, 2400);
    EXPECT_EQ(first.start_current_resolution.height, 1080);
    // 2400 / 1.5 = 1600 and 1080 / 1.5 = 720.
    EXPECT_EQ(Screen::width(), 1600);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_EQ(log.Count("Resolution: Width: 1600Height: 720", LogLevel::Info), 1);

    // A later start on a changed display keeps dividing the first native size.
    PixelQualityScale& second = Start(1280, 720, 2);
    EXPECT_EQ(second.start_current_resolution.width, 2400);
    // 2400 / 2 = 1200 and 1080 / 2 = 540, from the stored size; the 1280 x 720 display would have
    // given 640 x 360.
    EXPECT_EQ(Screen::width(), 1200);
    EXPECT_EQ(Screen::height(), 540);
    EXPECT_TRUE(log.Contains("Resolution: Width: 1200Height: 540"));
    EXPECT_EQ(PlayerSettings::GetInt("screenresolutionWid"), 2400);
}

TEST_F(PixelQualityScaleTest, OneMissingKeyRewritesBothAndQuotientsTruncate) {
    // Only the width is stored. A lone key must not be trusted: keeping 999 would give a width of
    // 768 instead of 830.
    PlayerSettings::SetInt("screenresolutionWid", 999);
    Start(1080, 2160, 1.3f);
    EXPECT_EQ(PlayerSettings::GetInt("screenresolutionWid"), 1080);
    EXPECT_EQ(PlayerSettings::GetInt("screenresolutionHi"), 2160);
    EXPECT_EQ(Screen::width(), 830);   // 830.77
    EXPECT_EQ(Screen::height(), 1661); // 1661.54
    EXPECT_TRUE(log.Contains("Resolution: Width: 830Height: 1661"));
}

TEST_F(PixelQualityScaleTest, ADivisorOfZeroOrLessIsRefusedOnceAndTheNativeSizeKept) {
    // NAN fails every ordered comparison, so a plain "<= 0" test would let it through, and
    // INFINITY would divide the size down to 0.
    for (const float quality : {0.0f, -2.0f, NAN, INFINITY}) {
        SCOPED_TRACE(quality);
        // A fresh capture per divisor, so the counts below cover this start alone.
        LogCapture errors;
        PixelQualityScale& scale = Start(1280, 720, quality);
        // The refused divisor is overwritten with 1, which makes the division return the native
        // size.
        EXPECT_EQ(scale.ResolutionQuality, 1.0f);
        EXPECT_EQ(Screen::width(), 1280);
        EXPECT_EQ(Screen::height(), 720);
        EXPECT_EQ(errors.Count("ResolutionQuality", LogLevel::Error), 1);
        EXPECT_EQ(errors.Count("PixelQualityScale on 'Pixel Quality'", LogLevel::Error), 1);
    }
    // A tiny positive divisor is allowed; its huge quotient is cut to the largest size, not undefined.
    Start(1280, 720, 1e-30f);
    // 1280 / 1e-30 is about 1.28e33, far beyond int, and converting such a float to int is
    // undefined in C++, so the limit has to apply before the conversion.
    EXPECT_EQ(Screen::width(), 16384);
}

} // namespace
} // namespace vorn::test
