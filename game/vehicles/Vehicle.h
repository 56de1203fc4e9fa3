#pragma once
// Vehicle: one drivable car or motorcycle, a rigid body on wheel colliders.
//
// - Does not decide whether it is driven: the character sets IsOn while seated, sits on
//   PlayerLocation and puts its hands and feet on the four IK targets. The character finds the
//   vehicle through a trigger tagged "VehicleArea" in the vehicle's tree.
// - Each frame (driven or not): ground probe, overturn check, input, wheel models, engine sound.
//   Each physics step: correction collider, then motorcycle lean or car anti-roll, then torques,
//   brakes and steering (VehicleControl). Input is read every frame; only a driven vehicle uses it.
// - Car: wheel colliders 0 and 1 steer. Motorcycle: wheel 0 steers; MotorcycleBodyPivot (detached
//   at start) follows the ground under the vehicle and carries MotorcycleRotZ, the lean carrier
//   the body turns toward.
// - Overturn recovery, anti-roll, the lift out of the ground and the layer-12 correction
//   collider: VehicleRecovery.cpp.
// - Engine sound: an AudioSource on the vehicle's object (optional) plays while driven, its pitch
//   rising with speed from EngineMinPitch at rest to EngineMaxPitch at MaxVelocity.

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
class AudioSource;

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
    float AntiRoll = 50000;          ///< anti-roll force per unit of front compression difference
    float WheelRotationVelocity = 5; ///< per second; steering speed
    float WheelAngleMax = 45;        ///< degrees; steer angle at full input

    // --- Motorcycle Settings ---
    float MotocycleAngleMax = 30;       ///< degrees; lean at full steering input
    Ref<Transform> MotorcycleBodyPivot; ///< body pivot, detached at start, moved each step
    Ref<Transform> MotorcycleRotZ;      ///< lean carrier (a child of the pivot)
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
    float InAirForce = 0;                           ///< air-control strength; 0 = none
    LayerMask WhatIsGround;                         ///< ground probe and overturn box layers
    Ref<Transform> CenterOfMassPosition;            ///< centre of mass and ground-probe origin
    std::vector<Ref<WheelCollider>> WheelColliders; ///< car: 0 and 1 steer; motorcycle: 0 steers
    std::vector<Ref<Transform>> Wheels;             ///< visible wheel models, one per wheel collider
    bool KillPlayerWhenHitsTooHard = false;         ///< a hard frontal impact kills the driver
    float VelocityToKillPLayer = 30;                ///< m/s forward at the impact
    Ref<Rigidbody> rb;                              ///< the vehicle's rigid body (found at start)
    RaycastHit hit;                                 ///< last ground-probe hit (zero on a miss)

    // --- Overturned Check ---
    bool CheckOverturned = false;           ///< switches the overturn check on
    Vector3 OverturnedCheckOfsset{0, 0, 0}; ///< m; box centre along the vehicle's right, up, forward
    Vector3 OverturnedCheckScale{0, 0, 0};  ///< m; box half extents in the vehicle's axes
    bool IsOverturned = false;              ///< found overturned; being turned upright

    // --- Vehicle Stats ---
    bool IsOn = false;             ///< a driver sits in the vehicle (written by the character)
    bool OnFloor = false;          ///< the ground probe found ground this frame
    bool ControllRotation = false; ///< motorcycle lean active (off on ground tagged "Loop")

    // --- Mesh Collider Correction ---
    bool GenerateOnStart = false;          ///< build the correction collider at start
    Ref<GameObject> VehicleMesh;           ///< the visible body; carries a mesh filter
    Ref<MeshCollider> MeshColliderCorrect; ///< the correction collider (prepared or generated)

    Vector3 pos{0, 0, 0};       ///< scratch: a wheel's world position
    Quaternion rot{1, 0, 0, 0}; ///< scratch: a wheel's world rotation

    // --- Engine Sound ---
    float EngineMinPitch = 0.7f; ///< pitch of the engine sound at rest
    float EngineMaxPitch = 2.0f; ///< pitch at MaxVelocity and above

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

    void VehicleControl();
    void ControllMotorcycle();
    void InputController();
    void UpdateWheelsMeshes();
    void AntiOverturned();
    void Overturned();
    void UpdateMeshColliderCorrection();
    void GenerateMeshColliderCorrection();

    /// Where the driver sits: PlayerLocation, or the vehicle's own transform when the content
    /// left the seat out (reported once per vehicle as an error).
    const Transform& DriverSeat();

private:
    void GroundProbe(float dt);
    /// A wheel whose mount has sunk under the ground casts its ray from inside it and never
    /// finds it: the body is lifted until every mount is above the surface again.
    void LiftOutOfGround();
    /// On the ground a motorcycle's rotation about its own forward axis is frozen (the body
    /// follows the lean carrier instead); a world-axis freeze would hold only at one heading.
    void HoldRoll();
    /// IsOn with the driver alive in the seat (or with no character in the scene at all): a
    /// driver who dies riding leaves IsOn set on a vehicle nobody holds up any more.
    bool HasRider() const;
    /// A riderless motorcycle falls over and lies still instead of being stood up again.
    bool LiesWhereItFell() const;
    /// A riderless motorcycle past 45 degrees of tilt lies down: its wheels rest (their objects
    /// inactive) and its centre of mass goes back to the body's own, until it is ridden again.
    void SettleWhenFallen();
    void EngineSound();
    /// The vehicle turns toward upright by the quaternion lerp factor `fraction`.
    void TurnUpright(float fraction);
    /// Keeps an overturned vehicle from tipping back where it lay while it is turned upright,
    /// and one on its roof rising while its overturn box touches the ground.
    void KeepTurningUpright(bool onTheGround);

    Ref<AudioSource> engineAudio_;
    Vector3 velocityIntoStep_{0, 0, 0}; ///< velocity the body carried into the last physics step
    bool seatMissingReported_ = false;
    bool lyingDown_ = false; ///< SettleWhenFallen has laid the motorcycle down
};

} // namespace vorn
