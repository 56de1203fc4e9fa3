/*
 * Passes the delay to the world's Destroy once at start, so no countdown is kept here.
 */
#include "game/utilities/AutoDestroy.h"

#include "engine/core/Reflection.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(AutoDestroy, VORN_FIELD(SecondsToDestroy));

void AutoDestroy::Start() {
    gameObject().world().Destroy(gameObject(), SecondsToDestroy);
}

} // namespace vorn
