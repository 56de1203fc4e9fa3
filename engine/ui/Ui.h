#pragma once
// UI widgets: canvases, rect layout, images, texts and the pointer events they receive.
//
// Index
//   1. PointerEventData     - what a pointer hook receives
//   2. Enumerations, UiMaterial (stencil state)
//   3. Canvas               - a screen-space overlay root, scaled to the screen
//   4. RectTransform        - anchors, pivot, anchored position and size of a widget
//   5. CanvasGroup          - alpha for a whole subtree
//   6. Graphic, Image, Text - what is drawn and hit
//   7. RectTransformUtility - screen point to a rect's local point
// UiModule (UiModule.h) delivers the pointer events and builds the draw list (UiDrawList.h).
//
// Layout rules
// - Screen pixels have the origin at the bottom-left, +Y up (as the Input facade reports them).
// - Canvas units are screen pixels divided by the canvas's scale factor; a root canvas covers the
//   whole screen. A Canvas inside another canvas is laid out and drawn as part of its root.
// - Layout data lives in the RectTransform component; the object's Transform keeps localScale,
//   which scales the widget about its pivot and everything under it (x and y; z is unused).
//   The Transform's position and rotation play no part in UI layout.
// - An object under a canvas without a RectTransform fills its parent's rect (a grouping object).
// - A widget's local rect is relative to its pivot, in its own units (before its localScale).
//
// Drawing and hit order: root canvases by sortOrder (ties: creation order); inside a canvas, an
// object's graphics in component order, then its children in sibling order, so later siblings and
// children are on top. Inactive objects, disabled canvases and disabled graphics are neither drawn
// nor hit.

#include <string>
#include <string_view>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h" // the records below register their fields here

namespace vorn {

class Camera; // render component; null in events from overlay canvases

// ---------------------------------------------------------------------------------------------
// 1. PointerEventData

/// A pointer event as the OnPointerDown/OnPointerUp/OnDrag hooks receive it.
struct PointerEventData {
    int pointerId = -1;                 ///< touch: the finger id (>= 0); mouse: -1
    Vector2 position{0.0f};             ///< pixels, bottom-left origin
    Vector2 delta{0.0f};                ///< pixels moved since the previous event of this press
    Vector2 pressPosition{0.0f};        ///< pixels, where the press began
    int button = 0;                     ///< 0 = left (touches too), 1 = right, 2 = middle
    Camera* pressEventCamera = nullptr; ///< camera of the press; null for an overlay canvas
    Camera* enterEventCamera =
        nullptr; ///< camera of the widget under the pointer; null for an overlay canvas
};

// ---------------------------------------------------------------------------------------------
// 2. Enumerations and the stencil state

/// How an Image is partly drawn (health bars, radial timers).
enum class ImageFillMethod { None, Horizontal, Vertical, Radial360 };
VORN_ENUM(ImageFillMethod, "None", "Horizontal", "Vertical", "Radial360")

/// Where a Text sits inside its rect.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
VORN_ENUM(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
          "LowerLeft", "LowerCenter", "LowerRight")

/// Stencil comparison; the numbers are those of the render materials' "_StencilComp" (6 = not equal).
enum class UiStencilCompare {
    Disabled,
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
VORN_ENUM(UiStencilCompare, "Disabled", "Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual",
          "GreaterEqual", "Always")

/// Stencil update where the test passes; the numbers are those of "_StencilOp".
enum class UiStencilOp {
    Keep,
    Zero,
    Replace,
    IncrementSaturate,
    DecrementSaturate,
    Invert,
    IncrementWrap,
    DecrementWrap
};
VORN_ENUM(UiStencilOp, "Keep", "Zero", "Replace", "IncrementSaturate", "DecrementSaturate", "Invert",
          "IncrementWrap", "DecrementWrap")

/// The stencil part of a widget's material. The stencil is 0 at the start of every frame.
/// A mask writes it (Always, Replace, stencil 1, colorMask 0); a cutout tests it
/// (NotEqual, stencil 1: drawn only outside the mask). The default neither tests nor writes.
struct UiMaterial {
    UiStencilCompare stencilComp = UiStencilCompare::Always; ///< test against the stencil buffer
    int stencil = 0;                                         ///< reference value 0..255
    UiStencilOp stencilOp = UiStencilOp::Keep;               ///< what a drawn pixel writes
    int colorMask = 15; ///< RGBA write bits (R=8 G=4 B=2 A=1); 0 = mask only

    // The same settings by the render materials' property names: "_StencilComp", "_Stencil",
    // "_StencilOp", "_ColorMask". A cutout's material is the normal one with SetInt("_StencilComp", 6).
    /// Whether `name` is one of the four properties.
    static bool HasProperty(std::string_view name);
    /// Sets a property (values clamped to the property's range); an unknown name logs one error per
    /// name and returns false.
    bool SetInt(std::string_view name, int value);
    /// A property's value; 0 for an unknown name.
    int GetInt(std::string_view name) const;

    bool operator==(const UiMaterial&) const = default;
};
VORN_RECORD(UiMaterial, VORN_FIELD(stencilComp), VORN_FIELD(stencil), VORN_FIELD(stencilOp),
            VORN_FIELD(colorMask))

// ---------------------------------------------------------------------------------------------
// 3. Canvas

/// A screen-space overlay: the root of a widget tree, scaled from a reference resolution to the
/// screen. scale = 2^lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight).
/// A disabled canvas is neither drawn nor hit.
class Canvas : public Behaviour {
public:
    Canvas() { receivesFrameHooks_ = false; }
    Vector2 referenceResolution{1280.0f, 720.0f}; ///< pixels the layout is designed for
    float matchWidthOrHeight = 0.0f;              ///< 0 = scale by width, 1 = by height, between = blend
    int sortOrder = 0;                            ///< root canvases draw in increasing order (higher on top)

    void SetReferenceResolution(Vector2 size) { referenceResolution = size; }
    void SetMatchWidthOrHeight(float match) { matchWidthOrHeight = match; }
    void SetSortOrder(int order) { sortOrder = order; }

    /// Screen pixels per canvas unit for a screen of `screen` pixels (1 when either size is not positive).
    float ScaleFactorFor(Vector2 screen) const;
    /// Screen size as the UI module holds it; the reference resolution when the world has no UI module.
    Vector2 screenSize() const;
    /// ScaleFactorFor(screenSize()).
    float scaleFactor() const;
    /// The outermost canvas this one sits in (itself for a root canvas).
    const Canvas& rootCanvas() const;
};

// ---------------------------------------------------------------------------------------------
// 4. RectTransform

/// The layout of one widget inside its parent's rect (canvas units).
/// Anchor corners: parentMin + anchorMin * parentSize and parentMin + anchorMax * parentSize;
/// size = (anchor corner distance) + sizeDelta; the pivot sits at lerp(corners, pivot) + anchoredPosition.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};     ///< 0..1 of the parent rect (0,0 = lower-left)
    Vector2 anchorMax{0.5f, 0.5f};     ///< 0..1 of the parent rect (1,1 = upper-right)
    Vector2 pivot{0.5f, 0.5f};         ///< 0..1 of this rect; what anchoredPosition and localScale act on
    Vector2 anchoredPosition{0.0f};    ///< canvas units from the anchor reference point to the pivot
    Vector2 sizeDelta{100.0f, 100.0f}; ///< canvas units added to the anchor corners' distance

    void SetAnchorMin(Vector2 v) { anchorMin = v; }
    void SetAnchorMax(Vector2 v) { anchorMax = v; }
    void SetPivot(Vector2 v) { pivot = v; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition = v; }
    void SetSizeDelta(Vector2 v) { sizeDelta = v; }

    /// Local rect: relative to the pivot, in this widget's units (x = -pivot.x * width).
    Rect rect() const;
    /// Rect in canvas units from the canvas's lower-left, after localScale; empty when not under a canvas.
    Rect canvasRect() const;
    /// Rect in screen pixels, bottom-left origin; empty when not under a canvas.
    Rect screenRect() const;
    /// The root canvas this widget is laid out in; null when there is none above it.
    const Canvas* canvas() const;
};

// ---------------------------------------------------------------------------------------------
// 5. CanvasGroup

/// Multiplies the alpha of every graphic on its object and below (nested groups multiply), and can
/// let presses pass through them. A disabled group has no effect.
class CanvasGroup : public Behaviour {
public:
    CanvasGroup() { receivesFrameHooks_ = false; }
    float alpha = 1.0f;         ///< 0..1
    bool blocksRaycasts = true; ///< false: the graphics on this object and below are not hit

    void SetAlpha(float a) { alpha = a; }
    void SetBlocksRaycasts(bool blocks) { blocksRaycasts = blocks; }
};

// ---------------------------------------------------------------------------------------------
// 6. Graphics

/// Something drawn in its object's rect: the base of Image and Text. Widgets have no frame hooks;
/// a subclass that needs them sets receivesFrameHooks_ = true in its constructor.
class Graphic : public Behaviour {
public:
    Graphic() { receivesFrameHooks_ = false; }
    Color color = ColorWhite(); ///< tint (multiplies the sprite)
    bool raycastTarget = true;  ///< catches pointer presses (and blocks those below it)
    UiMaterial material;        ///< stencil state

    void SetColor(Color c) { color = c; }
    void SetRaycastTarget(bool target) { raycastTarget = target; }
    /// The material drawn with; widgets that draw differently (cutouts) override it.
    virtual UiMaterial materialForRendering() const { return material; }
    /// This object's RectTransform; throws MissingReferenceError when it has none.
    RectTransform& rectTransform() const;
    /// The drawn rect in screen pixels (the parent's rect when the object has no RectTransform);
    /// empty when not under a canvas.
    Rect screenRect() const;
};

/// A coloured or textured rect, possibly partly filled.
class Image : public Graphic {
public:
    std::string sprite; ///< sprite (texture) name; empty = plain colour
    ImageFillMethod fillMethod = ImageFillMethod::None;
    float fillAmount = 1.0f; ///< 0..1 of the fill shown (clamped when drawn)
    /// Horizontal: 0 = from the left, 1 = from the right. Vertical: 0 = from the bottom, 1 = from the top.
    /// Radial360: the sweep starts at 0 = bottom, 1 = right, 2 = top, 3 = left.
    int fillOrigin = 0;
    bool fillClockwise = true; ///< Radial360: direction of the sweep

    void SetSprite(std::string_view name) { sprite = name; }
    void SetFillMethod(ImageFillMethod method) { fillMethod = method; }
    /// Clamped to 0..1; a non-finite amount counts as 0.
    void SetFillAmount(float amount);
    void SetFillOrigin(int origin) { fillOrigin = origin; }
    void SetFillClockwise(bool clockwise) { fillClockwise = clockwise; }
};

/// A line or block of text inside its rect. Not a raycast target unless set.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;  ///< UTF-8; '\n' starts a line
    int fontSize = 14; ///< canvas units (scaled like the rect)
    TextAnchor alignment = TextAnchor::UpperLeft;

    /// Reuses the string's storage, so a text that does not grow costs no allocation.
    void SetText(std::string_view value) { text.assign(value); }
    void SetFontSize(int size) { fontSize = size; }
    void SetAlignment(TextAnchor anchor) { alignment = anchor; }
};

// ---------------------------------------------------------------------------------------------
// 7. RectTransformUtility

class RectTransformUtility {
public:
    RectTransformUtility() = delete;
    /// Maps a screen point (pixels, bottom-left origin) to `rect`'s local space: relative to its
    /// pivot, in its units (see RectTransform::rect). Every canvas is an overlay, so `camera` (the
    /// press camera, null for overlays) is not needed. False, and `localPoint` untouched, when the
    /// rect is under no canvas, is scaled to nothing on an axis, or the point is not finite.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
};

} // namespace vorn
