#pragma once
// Vehicle: one drivable car or motorcycle on wheel colliders.
//
// - Does not decide whether it is driven: the character sets IsOn while seated, sits on
//   PlayerLocation and puts its hands and feet on the four IK targets.
// - The character finds the vehicle through a trigger tagged "VehicleArea" in the vehicle's tree.

#include <cstdint>
#include <vector>

#include "engine/physics/Physics.h"

#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class ThirdPersonController;
class Rigidbody;
class WheelCollider;
class MeshCollider;

enum class VehicleType : std::int32_t { Car = 0, Motorcycle = 1 };
VORN_ENUM(VehicleType, "Car", "Motorcycle")

class Vehicle : public Behaviour {
public:
    Ref<ThirdPersonController> pl; ///< the player character, found at start
    float _horizontal = 0;         ///< steering input of this frame, -1..1
    float _vertical = 0;           ///< throttle input of this frame, -1..1
    bool _break = false;           ///< brake input of this frame

    // --- Vehicle Settings ---
    VehicleType TypeOfVehicle = VehicleType::Car;
    Ref<GameObject> SteeringWheel;   ///< visible steering wheel or handlebar; optional
    float MaxVelocity = 60;          ///< m/s speed limit
    float TorqueForce = 2000;        ///< motor torque per wheel at full throttle
    float BreakForce = 8000;         ///< brake torque per wheel while braking
    float Friction = 200;            ///< brake torque per wheel while coasting
    float AntiRoll = 50000;          ///< anti-roll stiffness of a car
    float WheelRotationVelocity = 5; ///< per second; steering speed
    float WheelAngleMax = 45;        ///< degrees; steer angle at full input

    // --- Motorcycle Settings ---
    float MotocycleAngleMax = 30;       ///< degrees; lean at full steering input
    Ref<Transform> MotorcycleBodyPivot; ///< body pivot, detached at start
    Ref<Transform> MotorcycleRotZ;      ///< lean carrier
    float RotZ = 0;                     ///< degrees; current lean
    float SmothSteeringWheel = 0;       ///< degrees; smoothed steering-wheel angle

    // --- IK and Player Settings ---
    Ref<Transform> PlayerLocation;      ///< the driver's seat
    Ref<Transform> LeftHandPositionIK;  ///< driver's left-hand target
    Ref<Transform> RightHandPositionIK; ///< driver's right-hand target
    Ref<Transform> LeftFootPositionIK;  ///< driver's left-foot target
    Ref<Transform> RightFootPositionIK; ///< driver's right-foot target

    // --- Physics Settings ---
    bool AirControl = false;                        ///< air-control torques while driven
    float InAirForce = 0;                           ///< air-control strength
    LayerMask WhatIsGround;                         ///< ground probe and overturn box layers
    Ref<Transform> CenterOfMassPosition;            ///< centre of mass and ground-probe origin
    std::vector<Ref<WheelCollider>> WheelColliders; ///< car: 0 and 1 steer; motorcycle: 0 steers
    std::vector<Ref<Transform>> Wheels;             ///< visible wheel models, one per wheel collider
    bool KillPlayerWhenHitsTooHard = false;         ///< a hard frontal impact kills the driver
    float VelocityToKillPLayer = 30;                ///< m/s
    Ref<Rigidbody> rb;                              ///< the vehicle's rigid body
    RaycastHit hit;                                 ///< last ground-probe hit

    // --- Overturned Check ---
    bool CheckOverturned = false;
    Vector3 OverturnedCheckOfsset{0, 0, 0};
    Vector3 OverturnedCheckScale{0, 0, 0};
    bool IsOverturned = false;

    // --- Vehicle Stats ---
    bool IsOn = false;             ///< a driver sits in the vehicle (written by the character)
    bool OnFloor = false;          ///< the ground probe found ground this frame
    bool ControllRotation = false; ///< motorcycle lean active (off on ground tagged "Loop")

    // --- Mesh Collider Correction ---
    bool GenerateOnStart = false;
    Ref<GameObject> VehicleMesh;
    Ref<MeshCollider> MeshColliderCorrect;

    Vector3 pos{0, 0, 0};       ///< scratch: a wheel's world position
    Quaternion rot{1, 0, 0, 0}; ///< scratch: a wheel's world rotation
};

} // namespace vorn
