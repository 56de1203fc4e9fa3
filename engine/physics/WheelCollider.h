#pragma once
// WheelCollider: a vehicle wheel on the nearest parent Rigidbody. Each step it casts down its
// suspension (the object's -Y), pushes the body with spring and damper, drives it with the motor
// torque and holds it with tyre friction. Local frame: +Y up, +Z rolling forward, +X axle.
// `center` is the wheel centre at full compression, in this object's frame. motorTorque,
// brakeTorque and steerAngle are read every fixed step.

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/physics/Handles.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h" // the records below register their fields here

#include <cstdint>

namespace vorn {

class PhysicsModule;
class Collider;

struct JointSpring {
    float spring = 35000.0f;     ///< N/m
    float damper = 4500.0f;      ///< N s/m
    float targetPosition = 0.5f; ///< rest point: 0 fully extended, 1 fully compressed
};
VORN_RECORD(JointSpring, VORN_FIELD(spring), VORN_FIELD(damper), VORN_FIELD(targetPosition))

/// Tyre grip against slip: rises to extremumValue at extremumSlip, then falls to asymptoteValue at
/// asymptoteSlip and stays; scaled by stiffness. Slip is m/s (longitudinal) or the tangent of the
/// slip angle (sideways); values are multiples of the load.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    /// Friction coefficient at `slip` (absolute value used).
    float Evaluate(float slip) const;
};
VORN_RECORD(WheelFrictionCurve, VORN_FIELD(extremumSlip), VORN_FIELD(extremumValue),
            VORN_FIELD(asymptoteSlip), VORN_FIELD(asymptoteValue), VORN_FIELD(stiffness))

struct WheelHit {
    Vector3 point{0.0f};  ///< m, world
    Vector3 normal{0.0f}; ///< world
    Vector3 forwardDir{0.0f};
    Vector3 sidewaysDir{0.0f};
    float force = 0.0f;        ///< N, suspension load
    float forwardSlip = 0.0f;  ///< m/s
    float sidewaysSlip = 0.0f; ///< tangent of the slip angle
    Collider* collider = nullptr;
};

class WheelCollider : public Component {
public:
    float radius = 0.5f;                ///< m
    float suspensionDistance = 0.3f;    ///< m of travel
    float mass = 20.0f;                 ///< kg
    float wheelDampingRate = 0.25f;     ///< N m s slowing a free spin
    float forceAppPointDistance = 0.0f; ///< m above the contact where tyre forces act
    Vector3 center{0.0f};
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0.0f; ///< N m, positive drives forward
    float brakeTorque = 0.0f; ///< N m, >= 0
    float steerAngle = 0.0f;  ///< degrees about the local up axis, positive turns right

    ~WheelCollider() override;
    float rpm() const;
    bool isGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    /// Wheel centre and rotation (steer and spin) for placing the visible wheel.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    WheelId wheelId() const { return wheel_; }

private:
    friend class PhysicsModule;
    /// Makes, remakes or drops the world's wheel to match the parent body and the fields.
    void Sync(PhysicsModule& module);
    /// Hands this step's torques and steer angle to the world.
    void PushInputs(PhysicsModule& module);
    PhysicsModule* module_ = nullptr;
    WheelId wheel_;
    BodyId madeOn_;
    uint64_t settingsHash_ = 0;
};

} // namespace vorn
