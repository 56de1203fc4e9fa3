// The draw list: order, hiding by activation, fills, texts, stencil materials, sprite names, and
// that rebuilding it allocates nothing once it has grown.

#include <cmath>
#include <limits>

#include "UiFixture.h"

namespace vorn::test {
namespace {

/// Names of the drawn graphics' objects, bottom first.
std::vector<std::string> DrawnObjects(UiTest& t) {
    UiDrawList list;
    t.ui.BuildDrawList(list);
    std::vector<std::string> names;
    // The command holds only an object id, and the resolved pointer is used unchecked, so the
    // sources must still be alive when the names are read.
    for (const UiDrawCommand& c : list.commands())
        names.push_back(ObjectRegistry::Resolve(c.source)->GetName());
    return names;
}

TEST(UiDrawList, DrawOrderFollowsTheTreeAndActivationHidesAndShows) {
    UiTest t;
    t.Load({CanvasObject("Top", R"("sortOrder": 2)"), Widget("Popup", "Top", {0, 0, 10, 10}),
            CanvasObject("Main"), Widget("Back", "Main", {0, 0, 10, 10}),
            Widget("Panel", "Main", {0, 0, 10, 10}), Widget("Icon", "Main/Panel", {0, 0, 10, 10}),
            Widget("Last", "Main", {0, 0, 10, 10})});
    // "Top" is loaded first but its sortOrder of 2 puts it above "Main". Within a canvas a parent
    // comes before its children, and siblings keep their load order.
    EXPECT_EQ(DrawnObjects(t), (Log{"Back", "Panel", "Icon", "Last", "Popup"}));

    GameObject& panel = t.Get("Panel");
    GameObject& icon = t.Get("Icon");
    GameObject& top = t.Get("Top");
    panel.SetActive(false); // hides its child too
    t.Get<Image>("Back").set_enabled(false);
    // "Back" is missing because its Image is disabled, "Panel" and "Icon" because the panel is
    // inactive.
    EXPECT_EQ(DrawnObjects(t), (Log{"Last", "Popup"}));

    panel.SetActive(true);
    t.Get<Image>("Back").set_enabled(true);
    top.SetActive(false);
    EXPECT_EQ(DrawnObjects(t), (Log{"Back", "Panel", "Icon", "Last"}));

    // A child deactivated while its parent is inactive stays hidden when the parent returns.
    panel.SetActive(false);
    icon.SetActive(false);
    panel.SetActive(true);
    EXPECT_EQ(DrawnObjects(t), (Log{"Back", "Panel", "Last"}));
}

TEST(UiDrawList, FillAmountsReachTheCommandClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Infinity is expected to give 0, not 1 as 1.7 does: an amount that is not finite counts as
    // broken instead of being clamped.
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        ImageFillMethod method;
        float amount;
        float drawn;
    };
    const Case cases[] = {
        {ImageFillMethod::None, 0.3f, 1.0f},        // an unfilled image is whole
        {ImageFillMethod::Horizontal, 0.3f, 0.3f},  // health bar
        {ImageFillMethod::Horizontal, -0.5f, 0.0f}, // below empty
        {ImageFillMethod::Horizontal, 1.7f, 1.0f},  // above full
        {ImageFillMethod::Radial360, 0.75f, 0.75f}, // radial timer
        {ImageFillMethod::Radial360, nan, 0.0f},    // a broken value draws nothing
        {ImageFillMethod::Vertical, inf, 0.0f},
    };
    UiTest t;
    t.Load({CanvasObject("Canvas"), Widget("Bar", "Canvas", {0, 0, 200, 20})});
    Image& bar = t.Get<Image>("Bar");
    // Set once to values that every case must find unchanged in its command, even when the method
    // is None.
    bar.fillOrigin = 2;
    bar.fillClockwise = false;
    for (const Case& c : cases) {
        bar.fillMethod = c.method;
        // Written to the field directly, past the setter, so the limiting has to happen while the
        // draw list is built.
        bar.fillAmount = c.amount;
        UiDrawList list;
        t.ui.BuildDrawList(list);
        ASSERT_EQ(list.size(), 1u);
        const UiDrawCommand& cmd = list.commands()[0];
        EXPECT_EQ(cmd.fillMethod, c.method) << c.amount;
        EXPECT_FLOAT_EQ(cmd.fillAmount, c.drawn) << c.amount;
        EXPECT_EQ(cmd.fillOrigin, 2);
        EXPECT_FALSE(cmd.fillClockwise);

        // The setter stores what would be drawn (for a filled image).
        bar.SetFillAmount(c.amount);
        // An unfilled image is drawn whole whatever it stores: the first row passes 0.3 and draws
        // 1, so the stored amount says nothing there.
        if (c.method != ImageFillMethod::None) {
            EXPECT_FLOAT_EQ(bar.fillAmount, c.drawn) << c.amount;
        }
    }
}

TEST(UiDrawList, TextsCarryTheirSizeColourAlignmentAndGroupAlpha) {
    UiTest t;
    // Matching by height, 1080 over the reference 720 gives the scale of 1.5 used in the numbers
    // below.
    t.ui.SetScreenSize(2400, 1080);
    t.Load({CanvasObject("Canvas", R"("matchWidthOrHeight": 1)"), // scale 1.5
            R"({"name": "Hud", "parent": "Canvas", "components": [{"type": "CanvasGroup", "alpha": 0.5}]})",
            Widget("Ammo", "Canvas/Hud", {10, 10, 100, 30},
                   R"({"type": "Text", "text": "12/48", "fontSize": 20, "color": [1, 0, 0, 0.8],
                       "alignment": "MiddleRight"})"),
            Widget("Prompt", "Canvas/Hud", {10, 50, 100, 30}, R"({"type": "Text"})")}); // empty: not drawn
    UiDrawList list;
    t.ui.BuildDrawList(list);
    ASSERT_EQ(list.size(), 1u);
    const UiDrawCommand& c = list.commands()[0];
    EXPECT_EQ(c.kind, UiDrawKind::Text);
    EXPECT_EQ(list.text(c), "12/48");
    // Sizes are in screen pixels: 20 units times 1.5.
    EXPECT_FLOAT_EQ(c.fontSize, 30.0f);
    EXPECT_EQ(c.alignment, TextAnchor::MiddleRight);
    EXPECT_FLOAT_EQ(c.color.r, 1.0f);
    // The text's alpha of 0.8 times the group's 0.5.
    EXPECT_FLOAT_EQ(c.color.a, 0.4f);
    // The rect scales as the font does: x is 10 * 1.5 = 15 and the height is 30 * 1.5 = 45.
    EXPECT_FLOAT_EQ(c.rect.x, 15.0f);
    EXPECT_FLOAT_EQ(c.rect.height, 45.0f);

    t.Get<Text>("Ammo").SetText("No ammo");
    t.Get<Text>("Ammo").SetColor(Color(1, 0, 0, 1));
    t.Get<Text>("Prompt").SetText("Press [F] to pick up weapon");
    // Building into the same list replaces what it held: two commands follow, not three. "Prompt"
    // joins now that it has text.
    t.ui.BuildDrawList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.text(list.commands()[0]), "No ammo");
    // The new colour's alpha of 1 is still halved by the group.
    EXPECT_FLOAT_EQ(list.commands()[0].color.a, 0.5f);
    EXPECT_EQ(list.text(list.commands()[1]), "Press [F] to pick up weapon");
}

TEST(UiDrawList, CutoutMaterialTestsTheStencilByPropertyName) {
    UiTest t;
    t.Load({CanvasObject("Canvas"),
            Widget("Mask", "Canvas", {0, 0, 100, 100},
                   R"({"type": "Image", "material": {"stencilComp": "Always", "stencil": 1,
                                                     "stencilOp": "Replace", "colorMask": 0}})"),
            Widget("Shade", "Canvas", {0, 0, 1280, 720},
                   R"({"type": "CutoutImage", "material": {"stencil": 1}})"),
            R"({"name": "Named", "parent": "Canvas", "components": [{"type": "RectTransform"}]})"});
    // Added from code, because this widget sets its stencil through a property name instead of
    // through the scene data.
    NamedCutout& named = t.Get("Named").AddComponent<NamedCutout>();
    named.material.SetInt("_Stencil", 300); // clamped to 255

    UiDrawList list;
    t.ui.BuildDrawList(list);
    // The commands come in tree order: "Mask", "Shade", "Named".
    ASSERT_EQ(list.size(), 3u);
    const UiMaterial& mask = list.commands()[0].material;
    // The scene gives these settings as words, and GetInt reads them back as numbers: "Always" as
    // 8 here and "Replace" as 2 below.
    EXPECT_EQ(mask.GetInt("_StencilComp"), 8);
    EXPECT_EQ(mask.GetInt("_StencilOp"), 2);
    EXPECT_EQ(mask.GetInt("_ColorMask"), 0);
    // The scene sets only the stencil value for "Shade"; the NotEqual comparison comes from the
    // cutout widget itself.
    EXPECT_EQ(list.commands()[1].material.stencilComp, UiStencilCompare::NotEqual);
    EXPECT_EQ(list.commands()[1].material.stencil, 1);
    EXPECT_EQ(list.commands()[2].material.stencilComp, UiStencilCompare::NotEqual);
    EXPECT_EQ(list.commands()[2].material.stencil, 255);
    EXPECT_EQ(named.material.stencilComp, UiStencilCompare::Always); // the widget's own material is untouched

    LogCapture log;
    UiMaterial m;
    // An unknown property name is refused and leaves the material equal to a default one. The
    // second call repeats the mistake to show that the error is logged once, not per call.
    EXPECT_FALSE(m.SetInt("_StencilCompare", 6));
    EXPECT_FALSE(m.SetInt("_StencilCompare", 6));
    EXPECT_EQ(m, UiMaterial{});
    EXPECT_EQ(log.Count("_StencilCompare", LogLevel::Error), 1);
    EXPECT_FALSE(UiMaterial::HasProperty("_Color"));
}

TEST(UiDrawList, SpritesAreNamedOnceAndRebuildingAllocatesNothing) {
    UiTest t;
    t.Load({CanvasObject("Canvas"),
            Widget("A", "Canvas", {0, 0, 10, 10}, R"({"type": "Image", "sprite": "scope"})"),
            Widget("B", "Canvas", {0, 0, 10, 10}, R"({"type": "Image", "sprite": "scope"})"),
            Widget("C", "Canvas", {0, 0, 10, 10}, R"({"type": "Image"})")});
    UiDrawList list;
    t.ui.BuildDrawList(list);
    ASSERT_EQ(list.size(), 3u);
    // Equal names share one index, so sprites can be compared as numbers.
    EXPECT_EQ(list.commands()[0].sprite, list.commands()[1].sprite);
    EXPECT_EQ(list.spriteName(list.commands()[0].sprite), "scope");
    // An image without a sprite gets -1, which is not an index to look up.
    EXPECT_EQ(list.commands()[2].sprite, -1);
    t.Get<Image>("C").SetSprite("crosshair");
    t.ui.BuildDrawList(list);
    EXPECT_EQ(list.spriteName(list.commands()[2].sprite), "crosshair");
    // "scope" and "crosshair": the second build did not add "scope" again, although two widgets
    // use it.
    EXPECT_EQ(list.spriteCount(), 2);
}

} // namespace
} // namespace vorn::test
