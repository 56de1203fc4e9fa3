// Widget components: registration and the layout queries.

#include <cmath>

#include "engine/core/Ref.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/detail/Layout.h"

namespace vorn {

VORN_COMPONENT(Canvas, VORN_FIELD(referenceResolution), VORN_FIELD(matchWidthOrHeight),
               VORN_FIELD(sortOrder));
VORN_COMPONENT(RectTransform, VORN_FIELD(anchorMin), VORN_FIELD(anchorMax), VORN_FIELD(pivot),
               VORN_FIELD(anchoredPosition), VORN_FIELD(sizeDelta));
VORN_COMPONENT(CanvasGroup, VORN_FIELD(alpha));
VORN_COMPONENT(Graphic, VORN_FIELD(color), VORN_FIELD(raycastTarget), VORN_FIELD(material));
VORN_COMPONENT_DERIVED(Image, Graphic, VORN_FIELD(sprite), VORN_FIELD(fillMethod), VORN_FIELD(fillAmount),
                       VORN_FIELD(fillOrigin), VORN_FIELD(fillClockwise));
VORN_COMPONENT_DERIVED(Text, Graphic, VORN_FIELD(text), VORN_FIELD(fontSize), VORN_FIELD(alignment));

// --- Canvas ---

float Canvas::ScaleFactorFor(Vector2 screen) const {
    const Vector2 ref = referenceResolution;
    if (!(screen.x > 0 && screen.y > 0 && ref.x > 0 && ref.y > 0)) return 1.0f;
    // Blending in log space keeps the scale symmetric: a screen twice as wide and half as high
    // gives 1 at match 0.5.
    const float logWidth = std::log2(screen.x / ref.x);
    const float logHeight = std::log2(screen.y / ref.y);
    const float s = std::exp2(LerpUnclamped(logWidth, logHeight, Clamp01(matchWidthOrHeight)));
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

Vector2 Canvas::screenSize() const {
    return detail::ScreenSizeFor(gameObject().world(), rootCanvas());
}

float Canvas::scaleFactor() const {
    return rootCanvas().ScaleFactorFor(screenSize());
}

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
    const Vector2 local = (screenPoint - node.origin) / node.scale;
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    localPoint = local;
    return true;
}

} // namespace vorn
