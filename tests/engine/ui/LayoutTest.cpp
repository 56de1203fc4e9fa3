// Rect layout: anchors, pivots, sizes, nesting, localScale, canvas scaling, screen-to-local mapping.

#include <cmath>

#include "UiFixture.h"

namespace vorn::test {
namespace {

void ExpectRectNear(const Rect& actual, const Rect& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, tolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, tolerance) << what;
}

struct RectCase {
    const char* name;
    const char* parent;
    Vector2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, anchoredPosition{0.0f}, sizeDelta{100.0f};
    Vector2 scale{1.0f};
    bool hasRectTransform = true;
    Rect expected; ///< screen pixels, worked out by hand for a 1280 x 720 screen at scale 1
};

// Each row is a widget under the row's parent (rows are built in order).
const RectCase kNested[] = {
    {.name = "LowerLeft",
     .parent = "Canvas",
     .anchorMin = {0, 0},
     .anchorMax = {0, 0},
     .pivot = {0, 0},
     .anchoredPosition = {20, 30},
     .sizeDelta = {200, 100},
     .expected = {20, 30, 200, 100}},
    // pivot at (1270, 710), the rect hangs down-left from it
    {.name = "UpperRight",
     .parent = "Canvas",
     .anchorMin = {1, 1},
     .anchorMax = {1, 1},
     .pivot = {1, 1},
     .anchoredPosition = {-10, -10},
     .sizeDelta = {50, 40},
     .expected = {1220, 670, 50, 40}},
    // anchors span the canvas; sizeDelta insets 20 px left/right and 10 px top/bottom
    {.name = "Stretched",
     .parent = "Canvas",
     .anchorMin = {0, 0},
     .anchorMax = {1, 1},
     .sizeDelta = {-40, -20},
     .expected = {20, 10, 1240, 700}},
    // anchors over the left half; the pivot's reference point is the corners' lower-left (pivot 0, 0)
    {.name = "LeftHalf",
     .parent = "Canvas",
     .anchorMin = {0, 0},
     .anchorMax = {0.5f, 1},
     .pivot = {0, 0},
     .anchoredPosition = {10, 0},
     .sizeDelta = {0, -20},
     .expected = {10, 0, 640, 700}},
    // default centre anchors: the pivot lands at (740, 310)
    {.name = "Centred", .parent = "Canvas", .anchoredPosition = {100, -50}, .expected = {690, 260, 100, 100}},
    // a top strip of LowerLeft: corners (0,100)-(200,100) of the parent, 180 x 30, pivot 5 px below the top
    {.name = "TopStrip",
     .parent = "LowerLeft",
     .anchorMin = {0, 1},
     .anchorMax = {1, 1},
     .pivot = {0.5f, 1},
     .anchoredPosition = {0, -5},
     .sizeDelta = {-20, 30},
     .expected = {30, 95, 180, 30}},
    // 5 px in from TopStrip's lower-left corner (its local rect starts at (-90, -30))
    {.name = "Grandchild",
     .parent = "TopStrip",
     .anchorMin = {0, 0},
     .anchorMax = {0, 0},
     .pivot = {0, 0},
     .anchoredPosition = {5, 5},
     .sizeDelta = {10, 10},
     .expected = {35, 100, 10, 10}},
    // no RectTransform: fills its parent
    {.name = "Filler", .parent = "TopStrip", .hasRectTransform = false, .expected = {30, 95, 180, 30}},
    // a pressed button at 1.15 grows about its centre pivot (640, 360)
    {.name = "Scaled", .parent = "Canvas", .scale = {1.15f, 1.15f}, .expected = {582.5f, 302.5f, 115, 115}},
    // a parent scaled x2 about its lower-left pivot (300, 400) doubles the child's offset and size
    {.name = "Doubled",
     .parent = "Canvas",
     .anchorMin = {0, 0},
     .anchorMax = {0, 0},
     .pivot = {0, 0},
     .anchoredPosition = {300, 400},
     .sizeDelta = {200, 100},
     .scale = {2, 2},
     .expected = {300, 400, 400, 200}},
    {.name = "InDoubled",
     .parent = "Doubled",
     .anchorMin = {1, 1},
     .anchorMax = {1, 1},
     .pivot = {1, 1},
     .sizeDelta = {50, 50},
     .expected = {600, 500, 100, 100}},
};

TEST(UiLayout, NestedRectsGiveTheirScreenRects) {
    UiTest t;
    GameObject& canvas = t.world().CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    for (const RectCase& c : kNested) {
        GameObject& go = t.world().CreateGameObject(c.name, &t.Get(c.parent).transform());
        if (c.hasRectTransform) {
            auto& rt = go.AddComponent<RectTransform>();
            rt.anchorMin = c.anchorMin;
            rt.anchorMax = c.anchorMax;
            rt.pivot = c.pivot;
            rt.anchoredPosition = c.anchoredPosition;
            rt.sizeDelta = c.sizeDelta;
        }
        go.transform().SetLocalScale(Vector3(c.scale, 1.0f));
        go.AddComponent<Image>();
    }
    UiDrawList list;
    t.ui.BuildDrawList(list);
    for (const RectCase& c : kNested) {
        const Image& image = t.Get<Image>(c.name);
        ExpectRectNear(image.screenRect(), c.expected, 1e-3f, c.name);
        if (c.hasRectTransform) {
            ExpectRectNear(image.rectTransform().screenRect(), c.expected, 1e-3f, c.name);
            ExpectRectNear(image.rectTransform().canvasRect(), c.expected, 1e-3f, c.name); // scale 1
        }
        // The draw list walks the trees on its own; it must agree with the queries.
        const auto& commands = list.commands();
        auto it = std::find_if(commands.begin(), commands.end(),
                               [&](const UiDrawCommand& d) { return d.source == image.id(); });
        ASSERT_NE(it, commands.end()) << c.name;
        ExpectRectNear(it->rect, c.expected, 1e-3f, std::string(c.name) + " (draw list)");
    }
}

TEST(UiLayout, LocalRectIsRelativeToThePivot) {
    UiTest t;
    t.Load({CanvasObject("Canvas"),
            R"({"name": "Stick", "parent": "Canvas", "components": [{"type": "RectTransform",
                "pivot": [1, 0], "sizeDelta": [200, 200]}]})",
            R"({"name": "Bar", "parent": "Canvas", "components": [{"type": "RectTransform",
                "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.25, 0.5], "sizeDelta": [-80, 40]}]})"});
    ExpectRectNear(t.Get<RectTransform>("Stick").rect(), {-200, 0, 200, 200}, 1e-4f, "Stick");
    // stretched over the 1280 wide canvas minus 80
    ExpectRectNear(t.Get<RectTransform>("Bar").rect(), {-300, -20, 1200, 40}, 1e-4f, "Bar");
}

struct ScaleCase {
    float width, height, match;
    float scale;        ///< 2^lerp(log2(w/1280), log2(h/720), match)
    Vector2 canvasSize; ///< screen / scale
    Rect corner;        ///< screen rect of a 100 x 50 widget 10 units in from the upper-right corner
};

const ScaleCase kScales[] = {
    {1280, 720, 0.0f, 1.0f, {1280, 720}, {1170, 660, 100, 50}},
    {1280, 720, 1.0f, 1.0f, {1280, 720}, {1170, 660, 100, 50}},
    {2400, 1080, 0.0f, 1.875f, {1280, 576}, {2193.75f, 967.5f, 187.5f, 93.75f}},
    {2400, 1080, 1.0f, 1.5f, {1600, 720}, {2235, 990, 150, 75}},
    // sqrt(1.875 * 1.5) = 1.6770510; 110 and 60 units in from the corner, 100 x 50 units
    {2400, 1080, 0.5f, 1.6770510f, {1431.0835f, 643.9876f}, {2215.5244f, 979.3769f, 167.7051f, 83.8526f}},
};

TEST(UiLayout, CanvasScalesTheReferenceResolutionToTheScreen) {
    for (const ScaleCase& c : kScales) {
        UiTest t;
        t.ui.SetScreenSize(static_cast<int>(c.width), static_cast<int>(c.height));
        t.Load({CanvasObject("Canvas", R"("matchWidthOrHeight": )" + std::to_string(c.match)),
                Widget("Corner", "Canvas", {0, 0, 0, 0}, ""),
                R"({"name": "Full", "parent": "Canvas", "components": [{"type": "RectTransform",
                    "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]})"});
        auto& corner = t.Get<RectTransform>("Corner");
        corner.anchorMin = corner.anchorMax = corner.pivot = Vector2(1, 1);
        corner.anchoredPosition = {-10, -10};
        corner.sizeDelta = {100, 50};
        const std::string what =
            std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match);

        EXPECT_NEAR(t.Get<Canvas>("Canvas").scaleFactor(), c.scale, 1e-5f) << what;
        ExpectRectNear(t.Get<RectTransform>("Full").rect(),
                       {-c.canvasSize.x / 2, -c.canvasSize.y / 2, c.canvasSize.x, c.canvasSize.y}, 1e-2f,
                       what + " canvas size");
        ExpectRectNear(t.Get<RectTransform>("Full").screenRect(), {0, 0, c.width, c.height}, 1e-2f,
                       what + " full screen");
        ExpectRectNear(corner.screenRect(), c.corner, 1e-2f, what + " corner");
        const Rect canvasRect = corner.canvasRect();
        EXPECT_NEAR(canvasRect.xMax(), c.canvasSize.x - 10, 1e-2f) << what;
        EXPECT_NEAR(canvasRect.width, 100, 1e-3f) << what;
    }
}

TEST(UiLayout, NestedCanvasIsLaidOutInsideItsRoot) {
    UiTest t;
    t.ui.SetScreenSize(2400, 1080);
    t.Load({CanvasObject("Root", R"("matchWidthOrHeight": 1)"), // scale 1.5
            Widget("Panel", "Root", {100, 100, 200, 200}, R"({"type": "Canvas", "sortOrder": 9})"),
            Widget("Inner", "Root/Panel", {10, 10, 20, 20}, R"({"type": "Image"})")});
    EXPECT_EQ(&t.Get<RectTransform>("Inner").canvas()->gameObject(), &t.Get("Root"));
    EXPECT_FLOAT_EQ(t.Get<Canvas>("Panel").scaleFactor(), 1.5f);
    ExpectRectNear(t.Get<Image>("Inner").screenRect(), {165, 165, 30, 30}, 1e-3f, "Inner");
}

// The on-screen stick's background: 200 x 200, pivot at its lower-right corner, 50 units in from
// the screen's lower-right corner.
const char* kStick = R"({"name": "Stick", "parent": "Canvas", "components": [
    {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
     "anchoredPosition": [-50, 50], "sizeDelta": [200, 200]}, {"type": "Image"}]})";

TEST(UiLayout, ScreenPointMapsToTheStickBackgroundsLocalSpace) {
    struct Case {
        int width, height;
        float match;
        Vector2 screen; ///< worked out by hand from the layout
        Vector2 local;
    };
    // At 1280 x 720 the pivot is at (1230, 50). At 2400 x 1080 with match 0.5 the scale is
    // s = 1.6770510 and the pivot at (2400 - 50 s, 50 s) = (2316.1475, 83.8526).
    const Case cases[] = {
        {1280, 720, 0, {1130, 150}, {-100, 100}}, // centre
        {1280, 720, 0, {1030, 250}, {-200, 200}}, // upper-left corner
        {1280, 720, 0, {1230, 50}, {0, 0}},       // the pivot
        {1280, 720, 0, {1230, 250}, {0, 200}},    // upper-right corner
        {1280, 720, 0, {0, 0}, {-1230, -50}},     // far outside still maps
        {2400, 1080, 0.5f, {2148.4424f, 251.5576f}, {-100, 100}},
        {2400, 1080, 0.5f, {1980.7373f, 419.2628f}, {-200, 200}},
    };
    for (const Case& c : cases) {
        UiTest t;
        t.ui.SetScreenSize(c.width, c.height);
        t.Load({CanvasObject("Canvas", R"("matchWidthOrHeight": )" + std::to_string(c.match)), kStick});
        Vector2 local{12345, 12345};
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(t.Get<RectTransform>("Stick"),
                                                                             c.screen, nullptr, local));
        EXPECT_NEAR(local.x, c.local.x, 2e-3f) << c.width << " " << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(local.y, c.local.y, 2e-3f) << c.width << " " << c.screen.x << "," << c.screen.y;
    }
}

TEST(UiLayout, ScreenPointToLocalFailsWhenNothingMapsIt) {
    UiTest t;
    t.Load(
        {CanvasObject("Canvas"), kStick, R"({"name": "Loose", "components": [{"type": "RectTransform"}]})",
         R"({"name": "Flat", "parent": "Canvas", "scale": [0, 1, 1], "components": [{"type": "RectTransform"}]})"});
    const Vector2 untouched{7, 7};
    struct Case {
        const char* object;
        Vector2 screen;
    };
    const Case cases[] = {
        {"Loose", {10, 10}},            // under no canvas
        {"Flat", {640, 360}},           // scaled to nothing on x
        {"Stick", {std::nanf(""), 10}}, // not a number
        {"Stick", {10, -kInfinity}},    // not finite
    };
    for (const Case& c : cases) {
        Vector2 local = untouched;
        EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(t.Get<RectTransform>(c.object),
                                                                              c.screen, nullptr, local))
            << c.object;
        EXPECT_EQ(local, untouched) << c.object;
    }
    EXPECT_EQ(t.Get<RectTransform>("Loose").canvas(), nullptr);
    EXPECT_EQ(t.Get<RectTransform>("Loose").screenRect(), Rect{});
}

TEST(UiLayout, GraphicWithoutRectTransformReportsAMissingReference) {
    UiTest t;
    t.Load({CanvasObject("Canvas"),
            R"({"name": "Bare", "parent": "Canvas", "components": [{"type": "Image"}]})"});
    EXPECT_THROW(t.Get<Image>("Bare").rectTransform(), MissingReferenceError);
}

} // namespace
} // namespace vorn::test
