#include "game/vehicles/Vehicle.h"

#include "engine/physics/Physics.h"
#include "game/character/ThirdPersonController.h"

namespace vorn {

VORN_COMPONENT(Vehicle, VORN_FIELD(pl), VORN_FIELD(TypeOfVehicle), VORN_FIELD(SteeringWheel),
               VORN_FIELD(MaxVelocity), VORN_FIELD(TorqueForce), VORN_FIELD(BreakForce), VORN_FIELD(Friction),
               VORN_FIELD(AntiRoll), VORN_FIELD(WheelRotationVelocity), VORN_FIELD(WheelAngleMax),
               VORN_FIELD(MotocycleAngleMax), VORN_FIELD(MotorcycleBodyPivot), VORN_FIELD(MotorcycleRotZ),
               VORN_FIELD(PlayerLocation), VORN_FIELD(LeftHandPositionIK), VORN_FIELD(RightHandPositionIK),
               VORN_FIELD(LeftFootPositionIK), VORN_FIELD(RightFootPositionIK), VORN_FIELD(AirControl),
               VORN_FIELD(InAirForce), VORN_FIELD(WhatIsGround), VORN_FIELD(CenterOfMassPosition),
               VORN_FIELD(WheelColliders), VORN_FIELD(Wheels), VORN_FIELD(KillPlayerWhenHitsTooHard),
               VORN_FIELD(VelocityToKillPLayer), VORN_FIELD(rb), VORN_FIELD(CheckOverturned),
               VORN_FIELD(OverturnedCheckOfsset), VORN_FIELD(OverturnedCheckScale), VORN_FIELD(IsOn),
               VORN_FIELD(GenerateOnStart), VORN_FIELD(VehicleMesh), VORN_FIELD(MeshColliderCorrect));

} // namespace vorn
