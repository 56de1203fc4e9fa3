/*
 * Start resolves the key name and then the component to switch, and Update flips that component on
 * each press. Both results are cached, so editing Key or TargetType after Start changes nothing.
 */
#include "game/utilities/KeyToggle.h"

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(KeyToggle, VORN_FIELD(Key), VORN_FIELD(TargetType), VORN_FIELD(StartEnabled));

void KeyToggle::Start() {
    const auto key = KeyFromName(Key);
    if (!key) {
        Log::Error("KeyToggle on '" + gameObject().name + "': Key '" + Key + "' is not a key name");
        // Returning before the search leaves target_ empty, which is what keeps Update idle.
        return;
    }
    key_ = *key;
    for (const auto& c : gameObject().components()) {
        const ComponentType* type = TypeRegistry::Of(*c);
        auto* behaviour = dynamic_cast<Behaviour*>(c.get());
        // Skipping itself lets TargetType name another KeyToggle on the same object.
        if (type && behaviour && behaviour != this && type->name == TargetType) {
            target_ = *behaviour;
            behaviour->set_enabled(StartEnabled);
            return;
        }
    }
    Log::Error("KeyToggle on '" + gameObject().name + "': no component '" + TargetType + "' on this object");
}

void KeyToggle::Update() {
    Behaviour* target = target_.get();
    if (target && Input::GetKeyDown(key_)) target->set_enabled(!target->enabled());
}

} // namespace vorn
