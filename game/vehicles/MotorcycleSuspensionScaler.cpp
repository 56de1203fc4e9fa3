/*
 * Aims the part, stretches it, then places the wheel target, each step having its own switch or
 * references. The order matters: the stretch sets the local Z scale that the placement reads,
 * while aim and stretch use the target position from before this call's move.
 */
#include "game/vehicles/MotorcycleSuspensionScaler.h"

#include "engine/physics/Physics.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"

namespace vorn {

VORN_COMPONENT(MotorcycleSuspensionScaler, VORN_FIELD(WheelTarget), VORN_FIELD(Scale),
               VORN_FIELD(LenghtOffset), VORN_FIELD(MaxDistance), VORN_FIELD(LookAt),
               VORN_FIELD(InvertLookAt), VORN_FIELD(HeightOffset), VORN_FIELD(WheelColliderTarget),
               VORN_FIELD(HandleBarForwardDirection), VORN_FIELD(Offset));

void MotorcycleSuspensionScaler::LateUpdate() {
    Transform* target = WheelTarget.get();
    if (!target) return;
    Transform& self = transform();
    if (LookAt) {
        const Vector3 p = self.position();
        const Vector3 w = target->position();
        const Vector3 u = self.up();
        // By default the direction runs from target to part, so the forward axis points away from
        // the wheel; InvertLookAt reverses it.
        const Vector3 direction = InvertLookAt ? (w - p) + u * HeightOffset : (p - w) - u * HeightOffset;
        const Vector3 up = self.parent() ? self.parent()->up() : Vector3Up();
        self.SetRotation(LookRotation(direction, up));
        const Vector3 local = self.localEulerAngles();
        self.SetLocalEulerAngles(Vector3(local.x, 0, local.z));
    }
    if (Scale) {
        const float length = Distance(self.position(), target->position()) * LenghtOffset;
        // A length at or over the limit is not clamped: the part keeps its previous scale.
        if (MaxDistance == 0 || length < MaxDistance) {
            Vector3 scale = self.localScale();
            scale.z = length;
            self.SetLocalScale(scale);
        }
    }
    if (WheelColliderTarget && HandleBarForwardDirection) {
        Vector3 wheelPosition;
        Quaternion wheelRotation;
        WheelColliderTarget->GetWorldPose(wheelPosition, wheelRotation);
        const Vector3 forward = HandleBarForwardDirection->forward();
        // The shift shrinks to zero at Z scale 1 and turns backward above it; Offset 0.1 at scale
        // 0.8 gives 0.02 m forward.
        target->SetPosition(wheelPosition + forward * (Offset * (1 - self.localScale().z)));
    }
}

} // namespace vorn
