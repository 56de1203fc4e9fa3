#pragma once
// Physics for gameplay: rigid bodies, colliders, queries, contact events, joints, wheels,
// ragdolls and the module that runs them (see each header). The handle backend underneath is
// PhysicsWorld (engine/physics/PhysicsWorld.h).

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/RagdollBuilder.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
