/*
 * Start schedules Disable through its name as a string, so that string and the VORN_METHOD entry
 * must follow any rename.
 */
#include "game/utilities/AutoDisable.h"

#include "engine/core/Reflection.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(AutoDisable, VORN_FIELD(SecondsToDisable), VORN_METHOD(Disable));

void AutoDisable::Start() {
    Invoke("Disable", SecondsToDisable);
}

void AutoDisable::Disable() {
    gameObject().SetActive(false);
}

} // namespace vorn
