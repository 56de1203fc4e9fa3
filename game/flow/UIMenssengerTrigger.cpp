/*
 * Puts a message on a shared panel when a collider with the player's tag enters and clears it when
 * that collider leaves. Triggers that name the same panel write to the same text, so the latest
 * call decides what is shown.
 */
#include "game/flow/UIMenssengerTrigger.h"

#include "engine/core/Reflection.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"

namespace vorn {

VORN_COMPONENT(UIMenssengerTrigger, VORN_FIELD(TextPanel), VORN_FIELD(TextTarget), VORN_FIELD(TextToShow),
               VORN_FIELD(PlayerTag), VORN_FIELD(MessageFieldName), VORN_FIELD(boxcollider),
               VORN_METHOD(ShowMenssage), VORN_METHOD(HideMenssage));

void UIMenssengerTrigger::Start() {
    // The lookup by name replaces whatever panel and text were assigned in the scene.
    TextPanel = gameObject().world().Find(MessageFieldName);
    // The panel usually starts hidden, so its text widget is looked for among inactive objects too.
    TextTarget = TextPanel->GetComponentInChildren<Text>(true);
    // A kinematic body is not moved by gravity or forces, so the trigger stays in place.
    Ref<Rigidbody>(GetComponent<Rigidbody>())->SetIsKinematic(true);
}

void UIMenssengerTrigger::ShowMenssage() {
    TextPanel->SetActive(true);
    TextTarget->SetText(TextToShow);
}

void UIMenssengerTrigger::HideMenssage() {
    TextPanel->SetActive(false);
    TextTarget->SetText("");
}

void UIMenssengerTrigger::OnTriggerEnter(Collider& other) {
    if (other.CompareTag(PlayerTag)) ShowMenssage();
}

void UIMenssengerTrigger::OnTriggerExit(Collider& other) {
    if (other.CompareTag(PlayerTag)) HideMenssage();
}

} // namespace vorn
