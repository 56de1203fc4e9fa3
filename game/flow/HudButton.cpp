#include "game/flow/HudButton.h"

#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"
#include "game/flow/GameManagerAndUI.h"

namespace vorn {

VORN_COMPONENT(HudButton, VORN_FIELD(Target), VORN_FIELD(Method));

void HudButton::Start() {
    if (!Target) Target = gameObject().world().FindObjectOfType<GameManagerAndUI>();
}

const MethodInfo* HudButton::Resolve() {
    const ComponentType* type = TypeRegistry::Of(*Target);
    const MethodInfo* method = type ? type->FindMethod(Method) : nullptr;
    if (!method && !reported_) {
        reported_ = true;
        Log::Error("HudButton on '" + gameObject().name + "': the game manager has no operation '" + Method +
                   "'; the button does nothing");
    }
    return method;
}

void HudButton::Click() {
    GameManagerAndUI& manager = *Target;
    if (const MethodInfo* method = Resolve()) method->call(manager, MethodArgument{});
}

void HudButton::OnPointerDown(const PointerEventData&) {
    pressed_ = true;
}

void HudButton::OnPointerUp(const PointerEventData& event) {
    if (!pressed_) return;
    pressed_ = false;
    const Graphic* graphic = GetComponent<Graphic>();
    if (graphic && graphic->screenRect().Contains(event.position)) Click();
}

} // namespace vorn
