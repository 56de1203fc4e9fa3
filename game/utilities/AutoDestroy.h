#pragma once
// AutoDestroy: destroys its object a set time after the level starts it.

#include "engine/scene/Component.h"

namespace vorn {

class AutoDestroy : public Behaviour {
public:
    float SecondsToDestroy = 0;

    void Start() override;
};

} // namespace vorn
