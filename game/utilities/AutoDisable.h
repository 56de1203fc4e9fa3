#pragma once
// AutoDisable: deactivates its object a set time after it starts.

#include "engine/scene/Component.h"

namespace vorn {

class AutoDisable : public Behaviour {
public:
    float SecondsToDisable = 0;

    void Start() override;
    void Disable();
};

} // namespace vorn
