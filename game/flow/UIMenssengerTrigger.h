#pragma once
// UIMenssengerTrigger: shows a text on the message panel while the player stands in the trigger.
// The panel is found by name at start, its text widget among the panel and its children.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class BoxCollider;
class Text;

class UIMenssengerTrigger : public Behaviour {
public:
    Ref<GameObject> TextPanel;
    Ref<Text> TextTarget;
    std::string TextToShow;
    std::string PlayerTag = "Player";
    std::string MessageFieldName = "MenssagesPanel";
    Ref<BoxCollider> boxcollider; ///< kept for scenes; the behaviour does not use it

    void Start() override;
    void ShowMenssage();
    void HideMenssage();
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

} // namespace vorn
