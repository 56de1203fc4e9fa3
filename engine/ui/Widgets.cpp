// Widget components: registration and the layout queries.

#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "engine/platform/Log.h"

#include "engine/core/Ref.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/detail/Layout.h"

namespace vorn {

// Keeps no layout state in the queries here: a rectangle or canvas question walks the object's
// node afresh through detail::ResolveNode, then converts the resulting origin, scale and local
// rect into the space asked for. Scale comes from the topmost canvas and the screen size, so a
// nested canvas follows its root. The UiMaterial part is separate and maps property names to
// indices that pick the member to read or write.
VORN_COMPONENT(Canvas, VORN_FIELD(referenceResolution), VORN_FIELD(matchWidthOrHeight),
               VORN_FIELD(sortOrder));
VORN_COMPONENT(RectTransform, VORN_FIELD(anchorMin), VORN_FIELD(anchorMax), VORN_FIELD(pivot),
               VORN_FIELD(anchoredPosition), VORN_FIELD(sizeDelta));
VORN_COMPONENT(CanvasGroup, VORN_FIELD(alpha), VORN_FIELD(blocksRaycasts));
VORN_COMPONENT(Graphic, VORN_FIELD(color), VORN_FIELD(raycastTarget), VORN_FIELD(material));
// A derived registration names its base and lists only the fields the type adds.
VORN_COMPONENT_DERIVED(Image, Graphic, VORN_FIELD(sprite), VORN_FIELD(fillMethod), VORN_FIELD(fillAmount),
                       VORN_FIELD(fillOrigin), VORN_FIELD(fillClockwise));
VORN_COMPONENT_DERIVED(Text, Graphic, VORN_FIELD(text), VORN_FIELD(fontSize), VORN_FIELD(alignment));

// --- UiMaterial ---

namespace {
// Both limits are inclusive; SetInt clamps to them.
struct MaterialProperty {
    std::string_view name;
    int min, max;
};
// Indices match the cases of SetInt and GetInt.
constexpr MaterialProperty kProperties[] = {
    {"_StencilComp", 0, 8}, {"_Stencil", 0, 255}, {"_StencilOp", 0, 7}, {"_ColorMask", 0, 15}};

// The index ties three places together: a new row needs a larger loop bound here and a case in
// both SetInt and GetInt.
int PropertyIndex(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (kProperties[i].name == name) return i;
    return -1;
}

// Each unknown name is logged once per process, since insert() reports true only for a new entry;
// a caller that repeats a misspelt name every frame does not flood the log.
void ReportUnknownProperty(std::string_view name) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(std::string(name)).second)
        Log::Error("UI material: unknown property '" + std::string(name) +
                   "' (known: _StencilComp, _Stencil, _StencilOp, _ColorMask)");
}
} // namespace

bool UiMaterial::HasProperty(std::string_view name) {
    return PropertyIndex(name) >= 0;
}

// An out-of-range value still succeeds, but is stored clamped: 300 for _Stencil becomes 255.
bool UiMaterial::SetInt(std::string_view name, int value) {
    const int i = PropertyIndex(name);
    if (i < 0) {
        ReportUnknownProperty(name);
        return false;
    }
    // Clamping comes before the casts below, so the enums only receive numbers from the table's
    // range.
    value = Clamp(value, kProperties[i].min, kProperties[i].max);
    switch (i) {
    case 0:
        stencilComp = static_cast<UiStencilCompare>(value);
        break;
    case 1:
        stencil = value;
        break;
    case 2:
        stencilOp = static_cast<UiStencilOp>(value);
        break;
    // Only index 3, _ColorMask, gets here, because a negative index has already returned.
    default:
        colorMask = value;
        break;
    }
    return true;
}

// An unknown name gives 0 without a log entry. As 0 is also a valid value, HasProperty is the way
// to tell them apart.
int UiMaterial::GetInt(std::string_view name) const {
    switch (PropertyIndex(name)) {
    case 0:
        return static_cast<int>(stencilComp);
    case 1:
        return stencil;
    case 2:
        return static_cast<int>(stencilOp);
    case 3:
        return colorMask;
    default:
        return 0;
    }
}

// --- Image ---

void Image::SetFillAmount(float amount) {
    fillAmount = detail::ClampFill(amount);
}

// --- Canvas ---

float Canvas::ScaleFactorFor(Vector2 screen) const {
    const Vector2 ref = referenceResolution;
    // Written as a negated test so that NaN sizes also fall back to 1.
    if (!(screen.x > 0 && screen.y > 0 && ref.x > 0 && ref.y > 0)) return 1.0f;
    // Blending in log space keeps the scale symmetric: a screen twice as wide and half as high
    // gives 1 at match 0.5.
    const float logWidth = std::log2(screen.x / ref.x);
    const float logHeight = std::log2(screen.y / ref.y);
    // With a 1280 x 720 reference, a 2560 x 720 screen has logs 1 and 0; match 0.5 blends them to
    // 0.5, a scale of about 1.41. Match 0 follows the width alone, 1 the height alone.
    const float s = std::exp2(LerpUnclamped(logWidth, logHeight, Clamp01(matchWidthOrHeight)));
    // canvasRect divides by this result, so it must stay finite and above zero.
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

Vector2 Canvas::screenSize() const {
    return detail::ScreenSizeFor(gameObject().world(), rootCanvas());
}

float Canvas::scaleFactor() const {
    return rootCanvas().ScaleFactorFor(screenSize());
}

// The walk goes on past the first canvas found, so the topmost one wins; a canvas's enabled flag
// is not considered.
const Canvas& Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = detail::FindUiParts(t->gameObject()).canvas) root = c;
    return *root;
}

// --- RectTransform ---

Rect RectTransform::rect() const {
    detail::UiNode node;
    if (detail::ResolveNode(gameObject(), nullptr, node, nullptr)) return node.rect;
    // Under no canvas the parent counts as an empty rect.
    const Vector2 size = sizeDelta;
    // A 200 x 100 widget with pivot (0.5, 0.5) gives x -100, y -50, because the rect is relative
    // to the pivot.
    return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::screenRect() const {
    detail::UiNode node;
    if (!detail::ResolveNode(gameObject(), nullptr, node, nullptr)) return Rect{};
    return detail::ScreenRectOf(node);
}

Rect RectTransform::canvasRect() const {
    detail::UiNode node;
    const Canvas* root = nullptr;
    if (!detail::ResolveNode(gameObject(), nullptr, node, &root)) return Rect{};
    const Rect r = detail::ScreenRectOf(node);
    // Must be the same screen size ResolveNode used for the node, or the division would not undo
    // the canvas scale. At scale 2, 400 pixels become 200 canvas units.
    const float s = root->ScaleFactorFor(detail::ScreenSizeFor(gameObject().world(), *root));
    return Rect{r.x / s, r.y / s, r.width / s, r.height / s};
}

const Canvas* RectTransform::canvas() const {
    detail::UiNode node;
    const Canvas* root = nullptr;
    return detail::ResolveNode(gameObject(), nullptr, node, &root) ? root : nullptr;
}

// --- Graphic ---

RectTransform& Graphic::rectTransform() const {
    return Require(GetComponent<RectTransform>());
}

Rect Graphic::screenRect() const {
    detail::UiNode node;
    if (!detail::ResolveNode(gameObject(), nullptr, node, nullptr)) return Rect{};
    return detail::ScreenRectOf(node);
}

// --- RectTransformUtility ---

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* /*camera*/, Vector2& localPoint) {
    if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
    detail::UiNode node;
    if (!detail::ResolveNode(rect.gameObject(), nullptr, node, nullptr)) return false;
    if (node.scale.x == 0 || node.scale.y == 0) return false;
    // Inverts screen = origin + scale * local: origin 100, scale 2 and screen 140 give local 20.
    // The zero check above keeps this division defined.
    const Vector2 local = (screenPoint - node.origin) / node.scale;
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    // Written only on success, so a caller's earlier value survives each false return.
    localPoint = local;
    return true;
}

} // namespace vorn
