#pragma once
// Layout maths shared by the widget queries, the hit test and the draw list.
//
// A node maps a widget's local space (relative to its pivot, in its units) to screen pixels:
// screen = origin + scale * local. There is no rotation, so the map is a scale and a shift.

#include <cmath>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

namespace vorn {

class World;

namespace detail {

struct UiNode {
    Vector2 origin{0.0f}; ///< screen pixels of the pivot
    Vector2 scale{1.0f};  ///< screen pixels per local unit (negative when mirrored)
    Rect rect;            ///< local rect, relative to the pivot
};

/// What a component is to the widget system, as bits (see UiKindOf).
enum UiKind : unsigned {
    kUiRectTransform = 1,
    kUiCanvas = 2,
    kUiCanvasGroup = 4,
    kUiGraphic = 8,
    kUiImage = 16,
    kUiText = 32,
    kUiBehaviour = 64, ///< a behaviour that is not a widget part: may handle pointer events
};
/// The kind bits of a component's dynamic type, cached per type: the draw list and the hit test
/// look at every component of every widget each frame, and a type check by cast costs far more.
unsigned UiKindOf(const Component& component);

/// The layout components of one object (null when absent or destroyed).
struct UiParts {
    const RectTransform* rectTransform = nullptr;
    const Canvas* canvas = nullptr;
    const CanvasGroup* group = nullptr;
};
UiParts FindUiParts(const GameObject& object);

/// Screen size for widgets of `world`: the UI module's, else the root canvas's reference resolution.
Vector2 ScreenSizeFor(const World& world, const Canvas& root);

/// The node of a root canvas on a screen of `screen` pixels.
UiNode RootNode(const Canvas& canvas, const RectTransform* rectTransform, Vector2 screen);
/// The node of a child inside `parent`; a null rectTransform fills the parent.
UiNode ChildNode(const UiNode& parent, const RectTransform* rectTransform, const Transform& transform);

/// The node of `object` under its root canvas (found upward). False when there is no canvas above.
/// `screen` null: the screen size comes from ScreenSizeFor.
bool ResolveNode(const GameObject& object, const Vector2* screen, UiNode& node, const Canvas** root);

/// The node's local rect in screen pixels (min/max ordered when mirrored).
Rect ScreenRectOf(const UiNode& node);

/// Active, enabled root canvases of `world`, by sortOrder then creation order. Clears `out` first;
/// allocation-free once `out` has grown.
void CollectRootCanvases(const World& world, std::vector<const Canvas*>& out);

/// A fill amount in 0..1; a non-finite one (a bad health value) counts as 0, showing nothing.
inline float ClampFill(float amount) {
    return std::isfinite(amount) ? Clamp01(amount) : 0.0f;
}

/// What the canvas groups above a graphic say.
struct UiGroupState {
    float alpha = 1.0f;         ///< product of the groups' alphas
    bool blocksRaycasts = true; ///< false when any group above lets presses through
};

/// The state below an object with these parts.
inline UiGroupState Under(UiGroupState above, const UiParts& parts) {
    if (!parts.group || !parts.group->enabled()) return above;
    const float a = parts.group->alpha;
    above.alpha *= a >= 0.0f ? Clamp01(a) : 0.0f; // NaN counts as fully transparent
    above.blocksRaycasts = above.blocksRaycasts && parts.group->blocksRaycasts;
    return above;
}

/// Calls f(const Graphic&, const UiNode&, const UiGroupState&) for every drawn graphic of the root
/// canvases, in draw order (bottom first).
template <class F> void ForEachGraphic(const std::vector<const Canvas*>& roots, Vector2 screen, F&& f);

// --- implementation of the template ---

template <class F>
void VisitUiTree(const GameObject& object, const UiNode& node, const UiGroupState& state, F& f) {
    for (const auto& c : object.components())
        if (UiKindOf(*c) & kUiGraphic)
            if (const auto* g = static_cast<const Graphic*>(c.get()); g->IsAlive() && g->enabled())
                f(*g, node, state);
    for (const Transform* childTransform : object.transform().children()) {
        const GameObject& child = childTransform->gameObject();
        if (!child.IsAlive() || !child.activeInHierarchy()) continue;
        const UiParts parts = FindUiParts(child);
        if (parts.canvas && !parts.canvas->enabled()) continue;
        VisitUiTree(child, ChildNode(node, parts.rectTransform, *childTransform), Under(state, parts), f);
    }
}

template <class F> void ForEachGraphic(const std::vector<const Canvas*>& roots, Vector2 screen, F&& f) {
    for (const Canvas* canvas : roots) {
        const GameObject& object = canvas->gameObject();
        const UiParts parts = FindUiParts(object);
        VisitUiTree(object, RootNode(*canvas, parts.rectTransform, screen), Under(UiGroupState{}, parts), f);
    }
}

} // namespace detail
} // namespace vorn
