/*
 * Flips the target's own active flag on the frame Tab goes down, so holding the key switches it
 * once.
 */
#include "game/utilities/HideUI.h"

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(HideUI, VORN_FIELD(target));

void HideUI::Update() {
    if (Input::GetKeyDown(KeyCode::Tab)) target->SetActive(!target->activeSelf());
}

} // namespace vorn
