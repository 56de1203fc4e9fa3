/*
 * Start schedules InstantiatePrefab by name, once or repeating; Repeat and both times are read
 * only then, so later changes have no effect.
 */
#include "game/utilities/AutoInstantiate.h"

#include "engine/core/Reflection.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(AutoInstantiate, VORN_FIELD(Prefab), VORN_FIELD(TimeToSpawn), VORN_FIELD(Repeat),
               VORN_FIELD(RepeatingTime), VORN_METHOD(InstantiatePrefab));

void AutoInstantiate::Start() {
    if (Repeat)
        InvokeRepeating("InstantiatePrefab", TimeToSpawn, RepeatingTime);
    else
        Invoke("InstantiatePrefab", TimeToSpawn);
}

// The pose is read at each call, so repeated copies follow a moving spawner.
void AutoInstantiate::InstantiatePrefab() {
    const Transform& self = transform();
    gameObject().world().Instantiate(*Prefab, self.position(), self.rotation());
}

} // namespace vorn
