// Pointer events: from the input devices (or Send* calls) to the widgets' behaviours.

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hooks.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/detail/Layout.h"

namespace vorn {
namespace {

constexpr int kMousePointer = -1;

/// An enabled behaviour that is not one of the widget system's own parts.
bool IsHandler(const Component& c) {
    if (!(detail::UiKindOf(c) & detail::kUiBehaviour)) return false;
    const auto* b = static_cast<const Behaviour*>(&c);
    return b->IsAlive() && b->enabled();
}

/// The first object from `hit` up the parents that holds a handler.
GameObject* FindReceiver(const GameObject& hit) {
    for (const Transform* t = &hit.transform(); t; t = t->parent()) {
        GameObject& object = t->gameObject();
        for (const auto& c : object.components())
            if (IsHandler(*c)) return &object;
    }
    return nullptr;
}

} // namespace

void UiModule::SetScreenSize(int width, int height) {
    screen_ = Vector2(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
}

const Graphic* UiModule::Raycast(Vector2 screenPoint) const {
    const Graphic* top = nullptr;
    detail::CollectRootCanvases(engine_.world(), canvases_);
    detail::ForEachGraphic(
        canvases_, screen_,
        [&](const Graphic& g, const detail::UiNode& node, const detail::UiGroupState& state) {
            if (g.raycastTarget && state.blocksRaycasts && detail::ScreenRectOf(node).Contains(screenPoint))
                top = &g;
        });
    return top;
}

// --- pointer bookkeeping ---

UiModule::Pointer* UiModule::FindPointer(int pointerId) {
    for (Pointer& p : pointers_)
        if (p.down && p.id == pointerId) return &p;
    return nullptr;
}

const UiModule::Pointer* UiModule::FindPointer(int pointerId) const {
    for (const Pointer& p : pointers_)
        if (p.down && p.id == pointerId) return &p;
    return nullptr;
}

UiModule::Pointer* UiModule::DevicePointer(int pointerId) {
    Pointer* p = FindPointer(pointerId);
    return p && p->fromDevice ? p : nullptr;
}

bool UiModule::IsPointerDown(int pointerId) const {
    return FindPointer(pointerId) != nullptr;
}

GameObject* UiModule::PressedObject(int pointerId) const {
    const Pointer* p = FindPointer(pointerId);
    return p ? p->receiver.get() : nullptr;
}

PointerEventData UiModule::EventFor(const Pointer& pointer, Vector2 position) const {
    PointerEventData e;
    e.pointerId = pointer.id;
    e.position = position;
    e.delta = position - pointer.lastPosition;
    e.pressPosition = pointer.pressPosition;
    e.button = pointer.button;
    return e;
}

void UiModule::Deliver(GameObject* receiver, Hook hook, const char* step, const PointerEventData& event) {
    if (!receiver || !receiver->IsAlive() || !receiver->activeInHierarchy()) return;
    // The handlers are taken up front (a hook may add or destroy components) on a stack, so an
    // event sent from inside a hook appends above this delivery's entries and removes them again.
    const size_t base = handlers_.size();
    for (const auto& c : receiver->components())
        if (IsHandler(*c)) handlers_.push_back(Ref<Behaviour>(static_cast<Behaviour*>(c.get())));
    const size_t end = handlers_.size();
    for (size_t i = base; i < end; ++i) {
        Behaviour* b = handlers_[i].get();
        if (!b || !b->enabled() || !b->gameObject().activeInHierarchy()) continue;
        CallHook(*b, step, [&] { (b->*hook)(event); });
    }
    handlers_.resize(base);
}

// --- Send* ---

void UiModule::SendPointerDown(int pointerId, Vector2 position, int button) {
    Press(pointerId, position, button, false);
}

void UiModule::Press(int pointerId, Vector2 position, int button, bool fromDevice) {
    if (FindPointer(pointerId)) SendPointerUp(pointerId, position);
    auto free = std::find_if(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return !p.down; });
    if (free == pointers_.end()) return;
    Pointer& p = *free;
    p.id = pointerId;
    p.down = true;
    p.button = button;
    p.pressPosition = position;
    p.lastPosition = position;
    p.fromDevice = fromDevice;
    const Graphic* hit = Raycast(position);
    GameObject* receiver = hit ? FindReceiver(hit->gameObject()) : nullptr;
    p.receiver = receiver;
    const PointerEventData event = EventFor(p, position);
    // `p` may be reused by sends made inside the hooks; it is not touched after this.
    Deliver(receiver, &Behaviour::OnPointerDown, "OnPointerDown", event);
}

void UiModule::SendPointerMove(int pointerId, Vector2 position) {
    Pointer* p = FindPointer(pointerId);
    if (!p || position == p->lastPosition) return;
    const PointerEventData event = EventFor(*p, position);
    p->lastPosition = position;
    Deliver(p->receiver.get(), &Behaviour::OnDrag, "OnDrag", event);
}

void UiModule::SendPointerUp(int pointerId, Vector2 position) {
    Pointer* p = FindPointer(pointerId);
    if (!p) return;
    const PointerEventData event = EventFor(*p, position);
    GameObject* receiver = p->receiver.get();
    // Released before the hooks run, so they see the pointer up and may press it again.
    p->down = false;
    p->receiver.Reset();
    Deliver(receiver, &Behaviour::OnPointerUp, "OnPointerUp", event);
}

// --- reading the devices ---

void UiModule::ReadMouse() {
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    const bool held = Input::GetMouseButton(0);
    const Vector2 position = Input::mousePosition();
    // An up edge (or a new down edge) ends the press that was held.
    if (DevicePointer(kMousePointer) && (up || down)) SendPointerUp(kMousePointer, position);
    if (down) {
        Press(kMousePointer, position, 0, true);
        if (!held) SendPointerUp(kMousePointer, position); // pressed and released within the frame
    } else if (DevicePointer(kMousePointer)) {
        if (held)
            SendPointerMove(kMousePointer, position);
        else
            SendPointerUp(kMousePointer, position); // the device lost the button
    }
}

void UiModule::ReadTouches() {
    const int count = Input::touchCount();
    for (int i = 0; i < count; ++i) {
        const Touch t = Input::GetTouch(i);
        if (t.fingerId < 0) continue;
        switch (t.phase) {
        case TouchPhase::Began:
            Press(t.fingerId, t.position, 0, true);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (DevicePointer(t.fingerId)) SendPointerMove(t.fingerId, t.position);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (DevicePointer(t.fingerId)) SendPointerUp(t.fingerId, t.position);
            break;
        }
    }
    // A finger that left the list without an end (a device change) is released where it was.
    for (Pointer& p : pointers_) {
        if (!p.down || !p.fromDevice || p.id < 0) continue;
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i)
            listed = Input::GetTouch(i).fingerId == p.id;
        if (!listed) SendPointerUp(p.id, p.lastPosition);
    }
}

void UiModule::PointerEvents(Engine&) {
    ReadMouse();
    ReadTouches();
}

void UiModule::LevelUnloading(Engine&) {
    for (Pointer& p : pointers_) {
        p.down = false;
        p.receiver.Reset();
    }
}

} // namespace vorn
