#pragma once
// The physics world: owns the Bullet world and everything in it, addressed by handles.
//
// Index of this header:
//   1. World and stepping        4. Forces and kinematic motion   7. Joints
//   2. Meshes                    5. Queries                       8. Wheels
//   3. Bodies and their shapes   6. Contacts and layers
//
// Rules for every call:
// - Inputs are validated: NaN, infinity or a value beyond kPhysicsMaxValue (kPhysicsMaxForce for
//   forces) is refused with one logged error naming the call and the value; nothing changes.
// - An empty or destroyed handle logs one error naming the call and returns a neutral value.
// - Main thread only. Results repeat bit for bit for the same binary and the same order of calls.
// - Units: metres, seconds, kilograms; angles in degrees except angular velocities (rad/s).

#include "engine/physics/Bodies.h"
#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Handles.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Queries.h"
#include "engine/physics/Shapes.h"
#include "engine/physics/Wheels.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace detail {
struct WorldImpl;
}

class PhysicsWorld {
public:
    explicit PhysicsWorld(const WorldSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- 1. World and stepping ------------------------------------------------------------------
    /// Advances exactly one step of dt seconds (no substeps): wheels, Bullet's step (with continuous
    /// sweeps), then contact events to the listener, then deferred destruction. dt <= 0 does nothing.
    void Step(float dt);
    void SetGravity(const glm::vec3& gravity); ///< m/s²
    glm::vec3 Gravity() const;
    /// What QueryTriggerInteraction::UseGlobal means for queries.
    void SetQueriesHitTriggers(bool hit);
    bool QueriesHitTriggers() const;
    /// Number of live bodies (enabled or not).
    int BodyCount() const;
    /// The settings the world was made with.
    const WorldSettings& Settings() const;
    /// Names a body in the world's own error messages from its user data (the object it belongs to);
    /// empty, or an empty name, gives "body <slot>".
    void SetBodyNamer(std::function<std::string(const UserData&)> namer);

    // ---- 2. Meshes ------------------------------------------------------------------------------
    /// Copies triangle data for mesh shapes. Bodies keep the data alive while they use it.
    MeshId CreateMesh(const MeshDesc& desc);
    /// Releases the world's reference; shapes still using the mesh keep it.
    void DestroyMesh(MeshId mesh);

    // ---- 3. Bodies and their shapes -------------------------------------------------------------
    /// Creates a body; returns an empty handle (and logs) when the description is refused.
    BodyId CreateBody(const BodyDesc& desc);
    /// Destroys a body with its joints and wheels. Inside a contact callback: deferred to the end of
    /// the step, and the body sends no further events.
    void DestroyBody(BodyId body);
    /// True while the handle's body exists (also while it is disabled).
    bool Exists(BodyId body) const;

    void SetEnabled(BodyId body, bool enabled); ///< a disabled body is out of the world but kept
    bool IsEnabled(BodyId body) const;

    glm::vec3 GetPosition(BodyId body) const;
    glm::quat GetRotation(BodyId body) const;
    /// Both at once (one look-up and one frame product).
    void GetPose(BodyId body, glm::vec3& position, glm::quat& rotation) const;
    /// The pose unless the body sleeps (false, outputs untouched): a sleeping body did not move in the
    /// last step.
    bool GetPoseIfAwake(BodyId body, glm::vec3& position, glm::quat& rotation) const;
    /// Teleports (no sweep, no push); velocities are kept.
    void SetPose(BodyId body, const glm::vec3& position, const glm::quat& rotation);
    void SetPosition(BodyId body, const glm::vec3& position);
    void SetRotation(BodyId body, const glm::quat& rotation);

    glm::vec3 GetLinearVelocity(BodyId body) const;  ///< m/s at the centre of mass
    glm::vec3 GetAngularVelocity(BodyId body) const; ///< rad/s, world axes
    void SetLinearVelocity(BodyId body, const glm::vec3& velocity);
    void SetAngularVelocity(BodyId body, const glm::vec3& velocity);
    /// Velocity of the body's material at a world point, m/s.
    glm::vec3 GetPointVelocity(BodyId body, const glm::vec3& worldPoint) const;

    float GetMass(BodyId body) const;
    /// kg; > 0 for a dynamic body (a static body stays static: create it with a mass instead).
    void SetMass(BodyId body, float mass);
    void SetDamping(BodyId body, float linear, float angular); ///< 1/s, see BodyDesc
    float GetLinearDamping(BodyId body) const;
    float GetAngularDamping(BodyId body) const;
    void SetUseGravity(BodyId body, bool useGravity);
    bool GetUseGravity(BodyId body) const;
    void SetKinematic(BodyId body, bool kinematic);
    bool IsKinematic(BodyId body) const;
    void SetFreeze(BodyId body, const glm::bvec3& position, const glm::bvec3& rotation);
    /// Body frame, m. Shifts the compound so Bullet simulates about this point.
    void SetCenterOfMass(BodyId body, const glm::vec3& local);
    /// Back to the centre computed from the shapes.
    void ResetCenterOfMass(BodyId body);
    glm::vec3 GetCenterOfMass(BodyId body) const;      ///< body frame, m
    glm::vec3 GetWorldCenterOfMass(BodyId body) const; ///< world, m
    void SetCollisionDetection(BodyId body, CollisionDetectionMode mode);
    CollisionDetectionMode GetCollisionDetection(BodyId body) const;
    void SetLayer(BodyId body, int layer);
    int GetLayer(BodyId body) const;
    void SetUserData(BodyId body, const UserData& data);
    /// Surface of all the body's shapes: Coulomb friction (>= 0) and restitution (0..1). A contact uses
    /// the lower of the two frictions and the mean of the two restitutions.
    void SetMaterial(BodyId body, float friction, float restitution);
    /// Stops (or restores) contacts between two bodies.
    void SetIgnoreCollision(BodyId a, BodyId b, bool ignore);
    UserData GetUserData(BodyId body) const;

    bool IsSleeping(BodyId body) const;
    void Sleep(BodyId body);
    void WakeUp(BodyId body);

    /// Adds a shape; returns its index (stable until removed; freed indices are reused), -1 on error.
    int AddShape(BodyId body, const ShapeDesc& shape);
    void RemoveShape(BodyId body, int shape);
    /// Replaces a shape's description (size, pose, flags) keeping its index.
    /// False (shape unchanged) when the description is refused.
    bool SetShape(BodyId body, int shape, const ShapeDesc& desc);
    const ShapeDesc* GetShape(BodyId body, int shape) const; ///< nullptr when there is none
    void SetShapeEnabled(BodyId body, int shape, bool enabled);
    void SetShapeTrigger(BodyId body, int shape, bool isTrigger);
    /// Whether the listener hears collision events of the shape's pairs (default yes). A pair is
    /// reported when either shape reports; pairs are tracked either way, so one reported later goes
    /// on with stay, not enter. Trigger events are always reported.
    void SetShapeReportsCollisions(BodyId body, int shape, bool reports);

    // ---- 4. Forces and kinematic motion (dynamic bodies; ignored for static and kinematic) -----
    void AddForce(BodyId body, const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(BodyId body, const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(BodyId body, const glm::vec3& force, const glm::vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    /// Kinematic body: reaches this pose at the end of the next step, moving through it with the
    /// matching velocity (pushes dynamic bodies). Other bodies: teleport.
    void MoveKinematic(BodyId body, const glm::vec3& position, const glm::quat& rotation);

    // ---- 5. Queries ----------------------------------------------------------------------------
    /// Closest hit along a ray; `hit` may be null. maxDistance may be infinite.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, LayerMask mask,
                 BodyHit* hit = nullptr, const QueryOptions& options = {}) const;
    /// All hits, nearest first, into a reused vector (cleared first). Returns the count.
    int RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, LayerMask mask,
                   std::vector<BodyHit>& hits, const QueryOptions& options = {}) const;
    /// The closest hit of each ray of a batch (`hits[i]` has an empty body when ray i hit nothing),
    /// found by one walk of the broadphase for all of them. Each ray's answer is what Raycast gives
    /// for it, except that shapes `skip` names are passed through. Allocates nothing once its scratch
    /// has grown to the batch's size. Returns how many rays hit something.
    int RaycastBatch(const RayBatchItem* rays, int count, BodyHit* hits, RayBatchSkip skip,
                     const void* skipContext, const QueryOptions& options = {}) const;
    /// Changes whenever what a query can find may have changed (bodies added, removed, moved or
    /// reshaped, a step, a filter setting); never repeats, not even across worlds.
    std::uint64_t QueryRevision() const;
    /// Ray from start to end.
    bool Linecast(const glm::vec3& start, const glm::vec3& end, LayerMask mask, BodyHit* hit = nullptr,
                  const QueryOptions& options = {}) const;
    /// Sweeps a sphere; `distance` of the hit is how far the centre travelled.
    bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    LayerMask mask, BodyHit* hit = nullptr, const QueryOptions& options = {}) const;
    /// Shapes overlapping an oriented box, each once, into a reused vector (cleared first).
    int OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                   LayerMask mask, std::vector<OverlapHit>& hits, const QueryOptions& options = {}) const;
    /// Shapes overlapping a sphere, each once, into a reused vector (cleared first).
    int OverlapSphere(const glm::vec3& center, float radius, LayerMask mask, std::vector<OverlapHit>& hits,
                      const QueryOptions& options = {}) const;
    /// Number of shapes overlapping the box; allocates nothing.
    int OverlapBoxCount(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                        LayerMask mask, const QueryOptions& options = {}) const;

    // ---- 6. Contacts and layers ----------------------------------------------------------------
    /// The listener gets the events of each step; nullptr stops them (and forgets the pairs).
    void SetContactListener(ContactListener* listener);
    /// Solid pairs touching after the last step, in pair order: the records its collision events
    /// came from, read in place (no copy). Empty without a listener. A pair's bodies may have been
    /// destroyed since; its points are the step's.
    int LastStepContactCount() const;
    /// `index` in [0, LastStepContactCount()); anything else gives an empty contact.
    StepContact LastStepContact(int index) const;
    /// Resting pairs (both bodies asleep) keep no points, as no event needs them; debug drawing turns
    /// this on to see them too. Costs nothing while off; event delivery is the same either way.
    void SetKeepRestingContactPoints(bool keep);
    bool KeepsRestingContactPoints() const;
    const CollisionMatrix& GetCollisionMatrix() const;
    /// Replaces names and matrix and re-filters every body.
    void SetCollisionMatrix(const CollisionMatrix& layers);

    // ---- 7. Joints -----------------------------------------------------------------------------
    JointId CreateConeTwistJoint(const ConeTwistJointDesc& desc);
    JointId CreateHingeJoint(const HingeJointDesc& desc);
    JointId CreateFixedJoint(const FixedJointDesc& desc);
    void DestroyJoint(JointId joint);
    bool Exists(JointId joint) const;
    /// Hinge angle of B relative to A in degrees; 0 for other joints.
    float GetHingeAngle(JointId joint) const;

    // ---- 8. Wheels -----------------------------------------------------------------------------
    /// Adds a wheel to a dynamic body; empty handle on error.
    WheelId CreateWheel(BodyId body, const WheelDesc& desc);
    void DestroyWheel(WheelId wheel);
    bool Exists(WheelId wheel) const;
    void SetWheelDesc(WheelId wheel, const WheelDesc& desc);
    WheelDesc GetWheelDesc(WheelId wheel) const;
    void SetWheelMotorTorque(WheelId wheel, float torque); ///< N m, positive drives forward
    void SetWheelBrakeTorque(WheelId wheel, float torque); ///< N m, >= 0
    void SetWheelSteerAngle(WheelId wheel, float degrees); ///< about the wheel's up axis, positive right
    float GetWheelMotorTorque(WheelId wheel) const;
    float GetWheelBrakeTorque(WheelId wheel) const;
    float GetWheelSteerAngle(WheelId wheel) const;
    bool IsWheelGrounded(WheelId wheel) const;
    /// Ground contact of the last step; false (and `hit` untouched) when in the air.
    bool GetWheelGroundHit(WheelId wheel, WheelGroundHit& hit) const;
    /// World pose of the wheel centre with steer and spin.
    void GetWheelWorldPose(WheelId wheel, glm::vec3& position, glm::quat& rotation) const;
    float GetWheelRpm(WheelId wheel) const; ///< revolutions per minute, positive rolling forward

private:
    std::unique_ptr<detail::WorldImpl> impl_;
};

} // namespace vorn
