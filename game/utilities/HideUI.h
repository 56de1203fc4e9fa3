#pragma once
// HideUI: Tab shows or hides a chosen interface object.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class HideUI : public Behaviour {
public:
    Ref<GameObject> target;

    void Update() override;
};

} // namespace vorn
