/*
 * Turns its object each frame by an angle scaled with frame time; RotateAxis (0, 90, 0) at Speed 2
 * gives 180 degrees per second.
 */
#include "game/utilities/VornAutoRotator.h"

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_ENUM(Space, "World", "Self")

VORN_COMPONENT(VornAutoRotator, VORN_FIELD(Speed), VORN_FIELD(RotateAxis), VORN_FIELD(Space));

void VornAutoRotator::Update() {
    transform().Rotate(RotateAxis * (Speed * Time::deltaTime()), Space);
}

} // namespace vorn
