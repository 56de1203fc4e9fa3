#pragma once
// Bullet: one fired bullet. The weapon creates it from a template, writes the aim point and the
// surface normal found by its aim ray, and destroys it 10 s later in any case.
//
// - Travel, each physics step, by MovementType: Physics flies on its rigid body; Calculated is
//   moved straight to its aim point at BulletVelocity; Teleport starts on its aim point. On
//   reaching the aim point the bullet gets its velocity and is removed 0.2 s later.
// - Without an aim point (FinalPoint zero) every type is also moved along its forward axis.
// - Scripted moves are swept by a ray, so a bullet moved by script stops on a wall in its way
//   instead of jumping through it; moves by velocity use continuous collision detection. The first
//   bullet to move in a physics step sweeps the moves of every bullet yet to move in one batch; each
//   bullet takes its answer only while the world and its own move are still what was swept, and
//   sweeps alone otherwise (at most one batch a step).
// - On contact with anything not tagged "Bullet" or "Player": an impact effect, a hole (not for
//   Physics bullets) parented to what was hit, then the bullet is gone.
// - Carries no damage: its effect on others is physical contact and its tag "Bullet".

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

class PhysicsModule;
class Rigidbody;

enum class BulletMovementType : std::int32_t { Physics = 0, Calculated = 1, Teleport = 2 };
VORN_ENUM(BulletMovementType, "Physics", "Calculated", "Teleport")

class Bullet : public Behaviour {
public:
    static constexpr float kDestroyAfterArrival = 0.2f; ///< s from reaching the aim point
    static constexpr float kImpactLifetime = 2;         ///< s
    static constexpr float kHoleLifetime = 10;          ///< s
    static constexpr float kHoleLift = 0.001f;          ///< m off the surface

    Ref<Rigidbody> rb; ///< own rigid body, looked up at set-up

    // --- Bullet Settings ---
    float BulletVelocity = 0;               ///< m/s in every movement type
    Ref<GameObject> DestroyBulletParticle;  ///< impact effect template
    Ref<GameObject> BulletHole;             ///< hole template (Calculated and Teleport only)
    Vector3 DestroyBulletRotation{0, 0, 0}; ///< surface normal at the aim point; zero = none
    BulletMovementType MovementType = BulletMovementType::Physics;
    Vector3 FinalPoint{0, 0, 0}; ///< aim point; zero = none (the aim ray missed)

    /// Scripted moves are swept in batches (true) or one ray per bullet; both give the same outcome.
    static inline bool SweepInBatches = true;

    /// Destroys the bullet's object now.
    void DestroyBullet();

    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    /// Where this step's scripted move goes; false when the bullet is not moved by script.
    bool PlannedMove(Vector3& target) const;
    /// Moves the bullet by script to `target`, stopping where a solid collider is in the way.
    void MoveSwept(const Vector3& target);
    /// Sweeps, in one batch, the planned moves of this bullet and of every started bullet of its
    /// world that has not moved yet in this step, at the world's query revision `revision`.
    void SweepAhead(const PhysicsModule& physics, std::uint64_t revision);

    bool arrived_ = false; ///< reached the aim point: flies on by velocity alone
    // The batch's answer for this bullet: valid while the revision, the move and the mask match.
    std::uint64_t sweepRevision_ = 0;
    Vector3 sweepFrom_{0, 0, 0};
    Vector3 sweepTarget_{0, 0, 0};
    Vector3 sweepEnd_{0, 0, 0}; ///< where the move ends
    std::uint32_t sweepMask_ = 0;
    // The step of the last fixed update: a batch leaves out the bullets that have moved already.
    const PhysicsModule* movedIn_ = nullptr;
    std::uint64_t movedStep_ = 0;
};

} // namespace vorn
