#pragma once
// MotorcycleSuspensionScaler: a visible suspension part of a motorcycle (a fork or a shock tube).
// After all frame updates it points at WheelTarget, stretches its local Z to reach it, and moves
// WheelTarget to the physical wheel (the pose the last physics step left), offset along the
// handlebar's forward axis by the fork offset.
//
// - Without WheelTarget it does nothing; without WheelColliderTarget or HandleBarForwardDirection
//   it skips the wheel positioning.
// - The part turns only in its parent's pitch plane (its local yaw is kept at 0); the parent's up
//   is the look-up vector (world up for a part without a parent).

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class WheelCollider;

class MotorcycleSuspensionScaler : public Behaviour {
public:
    // [ Suspension Target ]
    Ref<Transform> WheelTarget; ///< the wheel-side end the part points at

    // [ Suspension Scale ]
    bool Scale = true;      ///< stretch the part to reach WheelTarget
    float LenghtOffset = 0; ///< local Z scale per metre of distance
    float MaxDistance = 0;  ///< stretch limit of the local Z scale; 0 = none

    // [ Suspension Direction ]
    bool LookAt = true;        ///< turn the part toward WheelTarget
    bool InvertLookAt = false; ///< forward axis at the target instead of away from it
    float HeightOffset = 0;    ///< m; aim offset along the part's up axis

    // [ Wheel Position Adjusts ]
    Ref<WheelCollider> WheelColliderTarget;   ///< the physical wheel; optional
    Ref<Transform> HandleBarForwardDirection; ///< its forward gives the fork offset direction; optional
    float Offset = 0.1f;                      ///< m; fork offset for the wheel position

    void LateUpdate() override;
};

} // namespace vorn
