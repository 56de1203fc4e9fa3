// Vehicle: set-up, the frame step (ground probe, input, wheel models, engine sound), the physics
// step's order and the impact check. Driving forces: VehicleControl.cpp; overturn, anti-roll and
// the correction collider: VehicleRecovery.cpp.

#include "game/vehicles/Vehicle.h"

#include <algorithm>

#include "engine/audio/AudioComponents.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/character/ThirdPersonController.h"
#include "game/input/VornInput.h"

namespace vorn {

VORN_COMPONENT(Vehicle, VORN_FIELD(pl), VORN_FIELD(_horizontal), VORN_FIELD(_vertical), VORN_FIELD(_break),
               VORN_HEADER("Vehicle Settings"), VORN_FIELD(TypeOfVehicle), VORN_FIELD(SteeringWheel),
               VORN_UNIT("m/s"), VORN_FIELD(MaxVelocity), VORN_FIELD(TorqueForce), VORN_FIELD(BreakForce),
               VORN_FIELD(Friction), VORN_FIELD(AntiRoll), VORN_UNIT("1/s"),
               VORN_FIELD(WheelRotationVelocity), VORN_UNIT("deg"), VORN_FIELD(WheelAngleMax),
               VORN_HEADER("Motorcycle Settings"), VORN_UNIT("deg"), VORN_FIELD(MotocycleAngleMax),
               VORN_FIELD(MotorcycleBodyPivot), VORN_FIELD(MotorcycleRotZ), VORN_READONLY(), VORN_UNIT("deg"),
               VORN_FIELD(RotZ), VORN_FIELD(SmothSteeringWheel), VORN_HEADER("IK and Player Settings"),
               VORN_FIELD(PlayerLocation), VORN_FIELD(LeftHandPositionIK), VORN_FIELD(RightHandPositionIK),
               VORN_FIELD(LeftFootPositionIK), VORN_FIELD(RightFootPositionIK),
               VORN_HEADER("Physics Settings"), VORN_FIELD(AirControl), VORN_FIELD(InAirForce),
               VORN_FIELD(WhatIsGround), VORN_FIELD(CenterOfMassPosition), VORN_FIELD(WheelColliders),
               VORN_FIELD(Wheels), VORN_FIELD(KillPlayerWhenHitsTooHard), VORN_UNIT("m/s"),
               VORN_FIELD(VelocityToKillPLayer), VORN_FIELD(rb), VORN_HEADER("Overturned Check"),
               VORN_FIELD(CheckOverturned), VORN_FIELD(OverturnedCheckOfsset),
               VORN_FIELD(OverturnedCheckScale), VORN_READONLY(), VORN_FIELD(IsOverturned),
               VORN_HEADER("Vehicle Stats"), VORN_READONLY(), VORN_FIELD(IsOn), VORN_READONLY(),
               VORN_FIELD(OnFloor), VORN_READONLY(), VORN_FIELD(ControllRotation),
               VORN_HEADER("Mesh Collider Correction"), VORN_FIELD(GenerateOnStart), VORN_FIELD(VehicleMesh),
               VORN_FIELD(MeshColliderCorrect), VORN_FIELD(pos), VORN_FIELD(rot), VORN_FIELD(EngineMinPitch),
               VORN_FIELD(EngineMaxPitch));

namespace {
using VORN_INPUT_SYSTEM::Axis;
using VORN_INPUT_SYSTEM::Buttons;
using VORN_INPUT_SYSTEM::VornInput;
} // namespace

void Vehicle::Start() {
    pl = gameObject().world().FindObjectOfType<ThirdPersonController>();
    if (MeshColliderCorrect) MeshColliderCorrect->transform().SetParent(nullptr, true);
    rb = GetComponent<Rigidbody>();
    if (CenterOfMassPosition) rb->SetCenterOfMass(CenterOfMassPosition->localPosition());
    if (TypeOfVehicle == VehicleType::Motorcycle && MotorcycleBodyPivot)
        MotorcycleBodyPivot->SetParent(nullptr, true);
    if (GenerateOnStart) GenerateMeshColliderCorrection();
    engineAudio_ = GetComponent<AudioSource>();
}

void Vehicle::Update() {
    const float dt = Time::deltaTime();
    GroundProbe(dt);
    Overturned();
    SettleWhenFallen();
    InputController();
    UpdateWheelsMeshes();
    EngineSound();
}

void Vehicle::FixedUpdate() {
    UpdateMeshColliderCorrection();
    LiftOutOfGround();
    if (TypeOfVehicle == VehicleType::Motorcycle) {
        ControllMotorcycle();
    } else {
        AntiOverturned();
    }
    VehicleControl();
    velocityIntoStep_ = rb->velocity();
}

void Vehicle::GroundProbe(float dt) {
    Transform& self = transform();
    // Without a centre-of-mass marker the probe starts at the vehicle's origin.
    const Vector3 origin = CenterOfMassPosition ? CenterOfMassPosition->position() : self.position();
    if (Physics::Raycast(origin, -self.up(), hit, 5.0f, WhatIsGround)) {
        OnFloor = true;
        ControllRotation = !(hit.collider && hit.collider->gameObject().CompareTag("Loop"));
    } else {
        ControllRotation = true;
        if (!LiesWhereItFell()) TurnUpright(Clamp01(0.2f * dt));
        OnFloor = false;
    }
}

bool Vehicle::HasRider() const {
    if (!IsOn) return false;
    const ThirdPersonController* driver = pl.get();
    return !driver || (driver->IsDriving && !driver->IsDead && driver->VehicleInArea.get() == this);
}

bool Vehicle::LiesWhereItFell() const {
    // A motorcycle on its side probes sideways and finds nothing below it; standing it up
    // without a rider only lets it fall again, end over end.
    return TypeOfVehicle == VehicleType::Motorcycle && !HasRider();
}

const Transform& Vehicle::DriverSeat() {
    if (const Transform* seat = PlayerLocation.get()) return *seat;
    if (!seatMissingReported_) {
        seatMissingReported_ = true;
        Log::Error("Vehicle on '" + gameObject().name +
                   "': PlayerLocation is not set; the driver sits at the vehicle's origin");
    }
    return transform();
}

void Vehicle::TurnUpright(float fraction) {
    Transform& self = transform();
    const Quaternion current = self.rotation();
    const Vector3 up = self.up();
    // Straight upside down, the shortest turn has no axis of its own: roll back over the side
    // rather than end over end.
    const Quaternion turn =
        Dot(up, Vector3Up()) < -0.999f ? AngleAxis(180, self.forward()) : FromToRotation(up, Vector3Up());
    self.SetRotation(Lerp(current, turn * current, fraction));
}

void Vehicle::InputController() {
    _horizontal = VornInput::GetAxis(Axis::MoveHorizontal);
    _vertical = VornInput::GetAxis(Axis::MoveVertical);
    _break = VornInput::GetButton(Buttons::NextWeaponButton) || Input::GetKey(KeyCode::Space);
    // On the keyboard Space is both the brake and the Jump button: its full throttle would drive
    // the wheels against their own brake, and a braking car would never stop.
    if (VornInput::GetButton(Buttons::JumpButton) && !_break) _vertical = 1;
}

void Vehicle::UpdateWheelsMeshes() {
    for (size_t i = 0; i < WheelColliders.size(); ++i) {
        WheelColliders[i]->GetWorldPose(pos, rot);
        if (i < Wheels.size()) Wheels[i]->SetPositionAndRotation(pos, rot);
    }
}

void Vehicle::EngineSound() {
    AudioSource* source = engineAudio_.get();
    if (!source) return;
    if (IsOn) {
        const float load = MaxVelocity > 0 ? Clamp01(rb->speed() / MaxVelocity) : 0.0f;
        source->SetPitch(EngineMinPitch + (EngineMaxPitch - EngineMinPitch) * load);
        if (!source->isPlaying()) source->Play();
    } else if (source->isPlaying()) {
        source->Stop();
    }
}

void Vehicle::OnCollisionEnter(const Collision&) {
    if (!IsOn) return;
    // The contact has already been resolved when this runs, so a wall has taken most of the speed
    // away; the velocity the body carried into the step is the speed of the impact.
    const Vector3 local = transform().InverseTransformDirection(velocityIntoStep_);
    const float forward = std::max(local.z, transform().InverseTransformDirection(rb->velocity()).z);
    if (forward > VelocityToKillPLayer && KillPlayerWhenHitsTooHard) pl->Health = 0;
}

} // namespace vorn
