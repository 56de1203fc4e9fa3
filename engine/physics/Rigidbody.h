#pragma once
// Rigidbody: puts its object under the physics simulation.
//
// - The body's shapes are the enabled colliders on its object and on descendants up to the next
//   Rigidbody (a compound). A Rigidbody without colliders still moves (a point mass).
// - Each fixed step the module reads the transform first (a script that moved the object moves the
//   body: teleport, velocities kept) and writes the simulated pose back after the step.
// - Kinematic bodies are moved by MovePosition/MoveRotation (they reach the pose at the end of the
//   next step and push dynamic bodies) or by setting the transform (teleport).
// - Fields may be written directly: the module applies changes before each step. The setters apply
//   them at once. Velocities, forces and the centre of mass given before the body exists are kept.
//   Angular velocities are rad/s, everything else SI units.

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/physics/Bodies.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <optional>

namespace vorn {

class PhysicsModule;
class Collider;

/// Freeze flags (world axes), combinable with |.
enum RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

VORN_ENUM(CollisionDetectionMode, "Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative")

class Rigidbody : public Component {
public:
    float mass = 1.0f;         ///< kg, > 0
    float drag = 0.0f;         ///< linear damping, 1/s
    float angularDrag = 0.05f; ///< angular damping, 1/s
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = RigidbodyConstraints::None; ///< RigidbodyConstraints flags
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    ~Rigidbody() override;

    // --- state ---
    Vector3 velocity() const; ///< m/s
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const; ///< rad/s, world axes
    void SetAngularVelocity(const Vector3& w);
    float speed() const;          ///< |velocity|, m/s
    Vector3 centerOfMass() const; ///< body frame, m
    void SetCenterOfMass(const Vector3& local);
    /// Back to the centre computed from the colliders.
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    Vector3 position() const;    ///< the simulated pose (the transform's after each step)
    Quaternion rotation() const; ///<

    // --- settings ---
    void SetIsKinematic(bool kinematic);
    void SetUseGravity(bool gravity);
    void SetConstraints(int flags);
    void SetMass(float kg);
    void SetDrag(float linear);
    void SetAngularDrag(float angular);
    void SetCollisionDetectionMode(CollisionDetectionMode mode);

    // --- forces (dynamic bodies; ignored while kinematic) ---
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force); ///< body axes
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force); ///< body axes
    void AddForceAtPosition(const Vector3& force, const Vector3& point, ForceMode mode = ForceMode::Force);

    // --- kinematic motion ---
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    /// Velocity of the body's material at a world point, m/s.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // --- sleeping ---
    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    // --- lifecycle ---
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnLayerChanged() override;

    /// Backend handle while simulated (empty otherwise). For the physics module and tools.
    BodyId bodyId() const { return body_; }

private:
    friend class PhysicsModule;
    BodyDesc Describe() const;
    bool Live() const;
    /// Hands field changes to the world.
    void PushFields();
    struct Applied {
        float mass = 0, drag = 0, angularDrag = 0;
        bool useGravity = true, isKinematic = false;
        int constraints = 0;
        CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    Applied applied_; ///< field values the world has
    PhysicsModule* module_ = nullptr;
    BodyId body_;
    uint32_t syncedPose_ = 0; ///< transform pose version last mirrored
    bool pendingMove_ = false;
    Vector3 movePosition_{0.0f};
    Quaternion moveRotation_{1, 0, 0, 0};
    Vector3 pendingVelocity_{0.0f}; ///< set before the body exists
    Vector3 pendingAngularVelocity_{0.0f};
    std::optional<Vector3> pendingCenterOfMass_;
};

} // namespace vorn
