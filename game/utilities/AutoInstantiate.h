#pragma once
// AutoInstantiate: spawns a copy of a template at its own pose after a delay, once or repeatedly.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class AutoInstantiate : public Behaviour {
public:
    Ref<GameObject> Prefab;
    float TimeToSpawn = 2; ///< seconds to the first copy
    bool Repeat = false;
    float RepeatingTime = 1; ///< seconds between copies when repeating

    void Start() override;
    void InstantiatePrefab();
};

} // namespace vorn
