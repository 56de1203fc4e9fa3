#include "game/utilities/ShootTargetMovement.h"

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace vorn {

VORN_COMPONENT(ShootTargetMovement, VORN_FIELD(Speed));

void ShootTargetMovement::Update() {
    Transform& self = transform();
    const Vector3 origin = self.position() + self.up() * 0.5f;
    const Vector3 right = self.right();
    constexpr float kProbe = 0.5f;
    // Both sides are probed every frame: a target boxed in on both sides flips twice and keeps going.
    if (Physics::Raycast(origin, right, kProbe, Physics::DefaultRaycastLayers()))
        rightmovement = !rightmovement;
    if (Physics::Raycast(origin, -right, kProbe, Physics::DefaultRaycastLayers()))
        rightmovement = !rightmovement;
    const float step = Time::deltaTime() * (rightmovement ? Speed : -Speed);
    self.Translate(Vector3(step, 0, 0), Space::Self);
}

} // namespace vorn
