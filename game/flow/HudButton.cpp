/*
 * Turns a press and release on a widget into a call of an operation looked up by name.
 * OnPointerDown arms the button, and OnPointerUp calls Click if the pointer is still over the
 * graphic. Click has Resolve find the method and the component that owns it, then calls it without
 * a real argument. The lookup runs again on each click, so a changed Method or Receiver takes
 * effect at the next one.
 */
#include "game/flow/HudButton.h"

#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/flow/GameManagerAndUI.h"

namespace vorn {

VORN_COMPONENT(HudButton, VORN_FIELD(Target), VORN_FIELD(Receiver), VORN_FIELD(Method));

void HudButton::Start() {
    if (!Target && !Receiver) Target = gameObject().world().FindObjectOfType<GameManagerAndUI>();
}

const MethodInfo* HudButton::Resolve(Component*& owner) {
    owner = nullptr;
    const MethodInfo* method = nullptr;
    // A Receiver takes precedence over Target. Its components are tried in order and the first
    // that lists the name wins.
    if (GameObject* receiver = Receiver.get()) {
        for (const auto& component : receiver->components()) {
            const ComponentType* type = TypeRegistry::Of(*component);
            if (const MethodInfo* found = type ? type->FindMethod(Method) : nullptr) {
                owner = component.get();
                method = found;
                break;
            }
        }
    } else {
        GameManagerAndUI& manager = *Target;
        const ComponentType* type = TypeRegistry::Of(manager);
        method = type ? type->FindMethod(Method) : nullptr;
        // owner is set here even when the method was not found, so callers must test the returned
        // method and not owner.
        owner = &manager;
    }
    if (!method && !reported_) {
        reported_ = true;
        const std::string where =
            Receiver ? "no component of '" + Receiver->name + "' has" : "the game manager has";
        Log::Error("HudButton on '" + gameObject().name + "': " + where + " no operation '" + Method +
                   "'; the button does nothing");
    }
    return method;
}

void HudButton::Click() {
    Component* owner = nullptr;
    if (const MethodInfo* method = Resolve(owner)) method->call(*owner, MethodArgument{});
}

void HudButton::OnPointerDown(const PointerEventData&) {
    pressed_ = true;
}

void HudButton::OnPointerUp(const PointerEventData& event) {
    // A release counts only if the press began on this widget.
    if (!pressed_) return;
    pressed_ = false;
    const Graphic* graphic = GetComponent<Graphic>();
    if (graphic && graphic->screenRect().Contains(event.position)) Click();
}

} // namespace vorn
