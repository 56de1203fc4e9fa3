#pragma once
// SimpleLevelTransition: a trigger that loads another level when the player walks into it.

#include <string>

#include "engine/scene/Component.h"

namespace vorn {

class SimpleLevelTransition : public Behaviour {
public:
    std::string DesiredLevelName = "Hub"; ///< the level to load

    void OnTriggerEnter(Collider& other) override;
};

} // namespace vorn
