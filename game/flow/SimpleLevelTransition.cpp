/*
 * Loads the level named in DesiredLevelName as soon as a collider tagged "Player" enters the
 * trigger; other colliders are ignored.
 */
#include "game/flow/SimpleLevelTransition.h"

#include "engine/core/Reflection.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(SimpleLevelTransition, VORN_FIELD(DesiredLevelName));

void SimpleLevelTransition::OnTriggerEnter(Collider& other) {
    if (other.CompareTag("Player")) SceneManager::LoadScene(DesiredLevelName);
}

} // namespace vorn
