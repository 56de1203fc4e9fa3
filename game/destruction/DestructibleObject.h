#pragma once
// DestructibleObject: breaks into its fractured template when a "Bullet"-tagged object touches it
// or any rigid body strikes it faster than kBreakSpeed. The intact object goes 0.01 s later, the
// pieces after TimeToDestroy; a break can start slow motion through the orbit camera.
//
// AddForceAndAngularVelocity: gives its rigid body an initial push (body axes, impulse) and spin
// (world axes, rad/s) before the first frame; typically placed on the pieces.

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class DestructibleObject : public Behaviour {
public:
    static constexpr float kBreakSpeed = 5;         ///< m/s, the striking body's own speed
    static constexpr float kIntactLifetime = 0.01f; ///< s after the break
    static constexpr float kSlowMotionTimescale = 0.1f;
    static constexpr float kSlowMotionDuration = 5; ///< s

    Ref<GameObject> FracturedObject; ///< template spawned on the break
    Vector3 PositionOffset{0, 0, 0}; ///< world axes, added to the object's position
    float TimeToDestroy = 15;        ///< s, lifetime of the spawned copy
    bool IsFractured = false;        ///< the copy has been spawned
    bool DoSlowmotionWhenDestroy = false;
    bool DoSlowmotionWhenPlayerIsJumping = false;

    /// Reads the pieces' mesh files now, so the break does not stall a frame reading them.
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;

private:
    void _DestroyObject();
    Routine BreakRoutine();
    void Break();
};

class AddForceAndAngularVelocity : public Behaviour {
public:
    Vector3 Force{0, 0, 0};           ///< impulse, body axes
    Vector3 AngularVelocity{0, 0, 0}; ///< rad/s, world axes
    bool GenerateRandomForce = false;
    float RandomForceRange = 0;
    bool GenerateRandomAngularVelocity = false;
    float RandomAngularVelocityRange = 0;

    void Start() override;
};

} // namespace vorn
