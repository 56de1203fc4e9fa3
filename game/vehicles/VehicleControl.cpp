// Vehicle, the physics step's driving: speed limit, brake and motor torques, steering, the visible
// steering wheel, air control, and the motorcycle's lean and body pivot.

#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/utilities/Blending.h"
#include "game/vehicles/Vehicle.h"

namespace vorn {

void Vehicle::VehicleControl() {
    const float dt = Time::deltaTime();
    Rigidbody& body = *rb;
    if (body.speed() > MaxVelocity) body.SetVelocity(Normalized(body.velocity()) * MaxVelocity);

    const float steerRate = WheelRotationVelocity * dt;
    for (size_t i = 0; i < WheelColliders.size(); ++i) {
        WheelCollider& wheel = *WheelColliders[i];
        wheel.GetWorldPose(pos, rot);
        if (!IsOn) {
            wheel.brakeTorque = 0.25f * BreakForce; // parking brake; torque and steering stay
            continue;
        }
        wheel.brakeTorque = _break ? BreakForce : Friction - std::abs(Friction * _vertical);
        if (TypeOfVehicle == VehicleType::Car) {
            if (i < 2) {
                // Small inputs settle four times faster.
                const float rate = std::abs(_horizontal) > 0.2f ? steerRate : 4.0f * steerRate;
                wheel.steerAngle = Blend(wheel.steerAngle, WheelAngleMax * _horizontal, rate);
            }
            // The torque follows the throttle down to 0. Held at its last value instead, it kept
            // whatever the falling keyboard axis showed in the last frame before 0: a fifth of full
            // throttle at 60 frames per second, a twentieth at 240, driving a coasting car on.
            wheel.motorTorque = _vertical * TorqueForce;
        } else {
            // Every wheel writes wheel 0 starting from its own angle, so the last wheel decides.
            WheelColliders[0]->steerAngle = Blend(wheel.steerAngle, _horizontal * WheelAngleMax, steerRate);
            wheel.motorTorque = TorqueForce * _vertical;
        }
        if (SteeringWheel) {
            SmothSteeringWheel = Blend(SmothSteeringWheel, wheel.steerAngle, steerRate);
            Transform& t = SteeringWheel->transform();
            const Vector3 e = t.localEulerAngles();
            t.SetLocalEulerAngles(Vector3(e.x, SmothSteeringWheel, e.z));
        }
    }

    if (AirControl && IsOn) {
        const Transform& self = transform();
        body.AddTorque(self.up() * (_horizontal * 100 * InAirForce * 0.25f), ForceMode::Force);
        body.AddTorque(self.right() * (_vertical * 100 * InAirForce), ForceMode::Force);
    }
}

void Vehicle::ControllMotorcycle() {
    // Nobody holds a motorcycle up whose rider died in the seat, though IsOn stays set.
    if (!HasRider()) return;
    const float dt = Time::deltaTime();
    Rigidbody& body = *rb;
    if (!ControllRotation) {
        RotZ = 0;
    } else {
        const float moving = body.speed() > 0.00001f ? 1.0f : 0.0f;
        if (_vertical > 0 && _horizontal != 0)
            RotZ = LerpAngle(RotZ, -_horizontal * MotocycleAngleMax * moving, 8 * dt);
        else if (_vertical < 0)
            RotZ = LerpAngle(RotZ, -0.5f * _horizontal * MotocycleAngleMax * moving, 3 * dt);
        else
            RotZ = LerpAngle(RotZ, 0, 6 * dt);
    }
    Transform& lean = *MotorcycleRotZ;
    lean.SetLocalEulerAngles(Vector3(0, 0, RotZ));

    Transform& self = transform();
    Transform& pivot = *MotorcycleBodyPivot;
    const Quaternion pivotRotation = pivot.rotation();
    if (OnFloor) {
        const Quaternion target = FromToRotation(pivot.up(), hit.normal) * pivotRotation;
        pivot.SetRotation(Slerp(pivotRotation, target, Clamp01(5 * dt)));
        pivot.SetPosition(hit.point);
    } else {
        const Quaternion target = FromToRotation(pivot.up(), Vector3Up()) * pivotRotation;
        pivot.SetRotation(Slerp(pivotRotation, target, Clamp01(0.8f * dt)));
        pivot.SetPosition(self.position());
    }
    const Vector3 pivotEuler = pivot.eulerAngles();
    pivot.SetEulerAngles(Vector3(pivotEuler.x, self.eulerAngles().y, pivotEuler.z));

    self.SetRotation(Slerp(self.rotation(), lean.rotation(), Clamp01(3 * dt)));

    const float angularDrag = OnFloor ? 5.0f : 1.0f;
    // Written only on a change: each write re-describes the body to the world.
    if (body.angularDrag != angularDrag) body.SetAngularDrag(angularDrag);
    if (body.constraints != RigidbodyConstraints::None) body.SetConstraints(RigidbodyConstraints::None);
    if (OnFloor) HoldRoll();
}

void Vehicle::HoldRoll() {
    // The roll rate about the motorcycle's own forward axis is taken out before each step, so
    // only the turn toward the lean carrier rolls it.
    Rigidbody& body = *rb;
    const Vector3 forward = transform().forward();
    const Vector3 spin = body.angularVelocity();
    body.SetAngularVelocity(spin - forward * Dot(spin, forward));
}

} // namespace vorn
