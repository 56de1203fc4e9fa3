/*
 * Checks how a Material answers for its parameters: a value set on the material is read back, an
 * unset one falls to the shader's default, and a write of the wrong kind is logged and dropped.
 * Materials are built from a shader name and an optional instance name, and the instance name
 * turns up in the log messages. Where messages matter, a LogCapture is created before the
 * material, because the constructor itself can report a fault.
 */
#include "engine/render/Material.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(Material, UnsetParametersReadAsTheShadersDefaults) {
    const Material gray(ShaderNames::GrayTint);
    EXPECT_FLOAT_EQ(gray.GetFloat("_GrayAmount"), 0.0f);
    EXPECT_EQ(gray.GetColor("_FilterColor"), ColorWhite());
    EXPECT_TRUE(gray.HasProperty("_GrayAmount"));
    EXPECT_TRUE(gray.HasProperty("_FilterColor"));
    // A property that belongs to another shader does not count as present, even though the Invert
    // shader below has it.
    EXPECT_FALSE(gray.HasProperty("_InvertIntensity"));

    const Material invert(ShaderNames::Invert);
    EXPECT_TRUE(invert.HasProperty("_InvertIntensity"));
    EXPECT_TRUE(invert.HasProperty("_BrightnessPreserve"));

    const Material ui(ShaderNames::UI);
    EXPECT_EQ(ui.GetInt("_StencilComp"), static_cast<int>(CompareFunction::Always));
    EXPECT_EQ(ui.GetInt("_ColorMask"), 15);
    EXPECT_EQ(ui.Queue(), RenderQueue::Overlay);
    EXPECT_EQ(Material(ShaderNames::Transparent).Queue(), RenderQueue::Transparent);
    EXPECT_EQ(Material(ShaderNames::Lit).Queue(), RenderQueue::Opaque);
    EXPECT_EQ(gray.Queue(), RenderQueue::Effect);
}

TEST(Material, SetAndGetEachKind) {
    Material m(ShaderNames::GrayTint, "effect");
    m.SetFloat("_GrayAmount", 0.75f);
    m.SetColor("_FilterColor", {1.0f, 0.9f, 0.8f, 1.0f});
    m.SetInt("_Custom", 6);
    m.SetVector("_Offset", {1, 2, 3, 4});
    auto tex = Texture::Solid(2, 2, glm::vec4(1));
    m.SetTexture("_MainTex", tex);
    EXPECT_FLOAT_EQ(m.GetFloat("_GrayAmount"), 0.75f);
    EXPECT_EQ(m.GetColor("_FilterColor"), (Color{1.0f, 0.9f, 0.8f, 1.0f}));
    EXPECT_EQ(m.GetInt("_Custom"), 6);
    EXPECT_FLOAT_EQ(m.GetFloat("_Custom"), 6.0f); // numbers interchange
    EXPECT_EQ(m.GetVector("_Offset"), glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(m.GetTexture("_MainTex"), tex);
    EXPECT_TRUE(m.HasProperty("_Custom"));
    EXPECT_FALSE(m.HasProperty("_Nothing"));
    // Reading a name that was never set gives a neutral value, 0 for a number and null for a
    // texture, rather than a failure.
    EXPECT_FLOAT_EQ(m.GetFloat("_Nothing"), 0.0f);
    EXPECT_EQ(m.GetTexture("_Nothing"), nullptr);

    // Setting again overwrites in place rather than adding a second entry.
    const std::size_t count = m.Properties().size();
    // _GrayAmount was already set to 0.75 above, so this second write must leave the entry count
    // as it was.
    m.SetFloat("_GrayAmount", 1.0f);
    EXPECT_EQ(m.Properties().size(), count);
    EXPECT_FLOAT_EQ(m.GetFloat("_GrayAmount"), 1.0f);
}

TEST(Material, WrongKindIsReportedAndIgnored) {
    LogCapture log;
    Material m(ShaderNames::GrayTint, "effect");
    m.SetFloat("_FilterColor", 0.5f);
    // The refused float must leave no trace: the colour still reads as the shader's white.
    EXPECT_EQ(m.GetColor("_FilterColor"), ColorWhite());
    EXPECT_TRUE(log.Contains("Material 'effect': property '_FilterColor' is a colour, not a float"));
    m.SetColor("_GrayAmount", ColorWhite());
    EXPECT_FLOAT_EQ(m.GetFloat("_GrayAmount"), 0.0f);
    EXPECT_TRUE(log.Contains("'_GrayAmount' is a float, not a colour"));
    // The first write fixes the kind of _Own as an integer, so the texture write that follows is
    // refused and the 3 survives.
    m.SetInt("_Own", 3);
    m.SetTexture("_Own", nullptr);
    EXPECT_TRUE(log.Contains("'_Own' is an integer, not a texture"));
    EXPECT_EQ(m.GetInt("_Own"), 3);
}

TEST(Material, UnknownShaderIsReportedOnceAndDrawsAsError) {
    LogCapture log;
    Material m("Legacy/Bumped", "wall");
    EXPECT_FALSE(m.HasKnownShader());
    EXPECT_EQ(m.ShaderIndex(), 0);
    // The constructor makes the report; the two queries above must not add another.
    EXPECT_EQ(log.Count("Material 'wall': unknown shader 'Legacy/Bumped'"), 1);
    EXPECT_TRUE(m.SetShader(ShaderNames::Unlit));
    EXPECT_TRUE(m.HasKnownShader());
}

TEST(Material, CopiesAreIndependent) {
    // A cutout copies the widget's material and changes only its own stencil test.
    Material widget(ShaderNames::UI, "widget");
    widget.SetColor("_Color", {1, 0, 0, 1});
    Material cutout = widget;
    cutout.SetInt("_StencilComp", static_cast<int>(CompareFunction::NotEqual));
    // 6 is the numeric value of CompareFunction::NotEqual, read back from the copy while the
    // source keeps Always.
    EXPECT_EQ(cutout.GetInt("_StencilComp"), 6);
    EXPECT_EQ(widget.GetInt("_StencilComp"), static_cast<int>(CompareFunction::Always));
    EXPECT_EQ(cutout.GetColor("_Color"), ColorRed());
    EXPECT_EQ(cutout.ShaderName(), "UI");
}

} // namespace
} // namespace vorn
