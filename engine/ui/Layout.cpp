/*
 * Turns the object tree into UI nodes, each holding a pivot position in screen pixels, an
 * accumulated scale and a rect relative to that pivot. The outermost canvas yields the root node,
 * and every object below derives its node from its parent's, so a layout must be resolved from the
 * top down. Component kinds are cached by type to keep the repeated searches for canvases, groups
 * and rect transforms cheap. Root canvases are gathered in sort order, for drawing and hit testing
 * alike.
 */
#include "engine/ui/detail/Layout.h"

#include <cstdint>
#include <typeinfo>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UiModule.h"

namespace vorn::detail {

namespace {
// Flags combine along the class hierarchy: an Image gets both kUiGraphic and kUiImage.
// kUiBehaviour is kept for behaviours that are not canvases, groups or graphics, which is how
// pointer handlers are told apart.
unsigned ComputeKind(const Component& c) {
    unsigned kind = 0;
    if (dynamic_cast<const RectTransform*>(&c)) kind |= kUiRectTransform;
    if (dynamic_cast<const Canvas*>(&c)) kind |= kUiCanvas;
    if (dynamic_cast<const CanvasGroup*>(&c)) kind |= kUiCanvasGroup;
    if (dynamic_cast<const Graphic*>(&c)) kind |= kUiGraphic;
    if (dynamic_cast<const Image*>(&c)) kind |= kUiImage;
    if (dynamic_cast<const Text*>(&c)) kind |= kUiText;
    if (dynamic_cast<const Behaviour*>(&c) && !(kind & (kUiCanvas | kUiCanvasGroup | kUiGraphic)))
        kind |= kUiBehaviour;
    return kind;
}
} // namespace

unsigned UiKindOf(const Component& component) {
    // An open-addressed table keyed by the type's identity: no lookup allocates, and a scene with
    // many component types costs one or two probes. Past its size kinds are computed each time.
    struct Entry {
        const std::type_info* type = nullptr;
        unsigned kind = 0;
    };
    constexpr size_t kSize = 512;
    static Entry table[kSize];
    static size_t used = 0;
    const std::type_info* type = &typeid(component);
    // The low four bits vary little between aligned objects, so they are dropped: address 0x2010
    // becomes 513, which lands in slot 1.
    size_t slot = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSize;
    for (size_t probe = 0; probe < kSize; ++probe, slot = (slot + 1) % kSize) {
        if (table[slot].type == type) return table[slot].kind;
        // Entries are never removed, so the first empty slot proves the type is absent and is also
        // where it belongs.
        if (!table[slot].type) break;
    }
    const unsigned kind = ComputeKind(component);
    // Filling stops at 256 of the 512 slots, which keeps probe runs short and leaves an empty slot
    // to end each search.
    if (used < kSize / 2 && !table[slot].type) {
        table[slot] = Entry{type, kind};
        ++used;
    }
    return kind;
}

// Takes the first living component of each kind and leaves enabled() to the caller.
UiParts FindUiParts(const GameObject& object) {
    UiParts parts;
    for (const auto& c : object.components()) {
        const unsigned kind = UiKindOf(*c);
        if (!(kind & (kUiRectTransform | kUiCanvas | kUiCanvasGroup)) || !c->IsAlive()) continue;
        if (!parts.rectTransform && (kind & kUiRectTransform))
            parts.rectTransform = static_cast<const RectTransform*>(c.get());
        else if (!parts.canvas && (kind & kUiCanvas))
            parts.canvas = static_cast<const Canvas*>(c.get());
        else if (!parts.group && (kind & kUiCanvasGroup))
            parts.group = static_cast<const CanvasGroup*>(c.get());
    }
    return parts;
}

Vector2 ScreenSizeFor(const World& world, const Canvas& root) {
    if (Engine* engine = world.engine())
        if (const auto* ui = engine->GetModule<UiModule>()) return ui->screenSize();
    return root.referenceResolution;
}

// Only the pivot is read from the root's RectTransform. A 1920x1080 screen at scale 1.5 with a
// centred pivot gives origin (960, 540) and rect (-640, -360, 1280, 720).
UiNode RootNode(const Canvas& canvas, const RectTransform* rectTransform, Vector2 screen) {
    const float s = canvas.ScaleFactorFor(screen);
    const Vector2 size = screen / s;
    const Vector2 pivot = rectTransform ? rectTransform->pivot : Vector2(0.5f);
    UiNode node;
    node.origin = pivot * screen;
    node.scale = Vector2(s);
    node.rect = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return node;
}

UiNode ChildNode(const UiNode& parent, const RectTransform* rt, const Transform& transform) {
    // Without a RectTransform the widget fills its parent.
    const Vector2 anchorMin = rt ? rt->anchorMin : Vector2(0.0f);
    const Vector2 anchorMax = rt ? rt->anchorMax : Vector2(1.0f);
    const Vector2 pivot = rt ? rt->pivot : Vector2(0.5f);
    const Vector2 anchoredPosition = rt ? rt->anchoredPosition : Vector2(0.0f);
    const Vector2 sizeDelta = rt ? rt->sizeDelta : Vector2(0.0f);

    const Vector2 parentMin = parent.rect.min();
    const Vector2 parentSize = parent.rect.size();
    const Vector2 cornerMin = parentMin + anchorMin * parentSize;
    const Vector2 cornerMax = parentMin + anchorMax * parentSize;
    // With anchors 0 and 1, a sizeDelta of -20 makes the widget 20 units smaller than its parent.
    const Vector2 size = cornerMax - cornerMin + sizeDelta;
    const Vector2 pivotInParent = cornerMin + (cornerMax - cornerMin) * pivot + anchoredPosition;
    const Vector3& scale = transform.localScale();

    UiNode node;
    // Uses the parent's scale, not the widget's own, so localScale leaves the pivot in place.
    // Under a root at (960, 540) with scale 1.5, a pivot 100 units to the right lands at x = 1110.
    node.origin = parent.origin + parent.scale * pivotInParent;
    node.scale = parent.scale * Vector2(scale.x, scale.y);
    node.rect = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return node;
}

namespace {
// Walks to the top first, so the outermost canvas becomes the root.
bool ResolveUp(const GameObject& object, const Vector2* screen, UiNode& node, const Canvas** root) {
    const UiParts parts = FindUiParts(object);
    if (const Transform* parent = object.transform().parent()) {
        UiNode parentNode;
        // Success above makes this object a child even if it holds a canvas itself, so a nested
        // canvas gets no scale factor of its own.
        if (ResolveUp(parent->gameObject(), screen, parentNode, root)) {
            node = ChildNode(parentNode, parts.rectTransform, object.transform());
            return true;
        }
    }
    // On failure neither node nor root has been written.
    if (!parts.canvas) return false;
    const Vector2 size = screen ? *screen : ScreenSizeFor(object.world(), *parts.canvas);
    node = RootNode(*parts.canvas, parts.rectTransform, size);
    if (root) *root = parts.canvas;
    return true;
}
} // namespace

bool ResolveNode(const GameObject& object, const Vector2* screen, UiNode& node, const Canvas** root) {
    return ResolveUp(object, screen, node, root);
}

Rect ScreenRectOf(const UiNode& node) {
    const Vector2 a = node.origin + node.scale * node.rect.min();
    const Vector2 b = node.origin + node.scale * node.rect.max();
    // A negative scale swaps the corners: origin 100, scale -1 and local x from -20 to 30 give 120
    // and 70, sorted to 70..120.
    const Vector2 lo = glm::min(a, b);
    const Vector2 hi = glm::max(a, b);
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

namespace {
// Disabled canvases count too, so a canvas nested in a disabled one is not promoted to a root.
bool HasCanvasAbove(const GameObject& object) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (FindUiParts(t->gameObject()).canvas) return true;
    return false;
}
} // namespace

void CollectRootCanvases(const World& world, std::vector<const Canvas*>& out) {
    out.clear();
    world.ForEachObject([&](const GameObject& object) {
        if (!object.activeInHierarchy() || object.isTemplate()) return;
        const Canvas* canvas = FindUiParts(object).canvas;
        if (!canvas || !canvas->enabled() || HasCanvasAbove(object)) return;
        // Insertion keeps creation order among equal sort orders (std::stable_sort may allocate).
        auto it = out.end();
        // The strict comparison stops at equal orders: adding 0 to 0, 5 places it after the
        // existing 0.
        while (it != out.begin() && (*(it - 1))->sortOrder > canvas->sortOrder)
            --it;
        out.insert(it, canvas);
    });
}

} // namespace vorn::detail
