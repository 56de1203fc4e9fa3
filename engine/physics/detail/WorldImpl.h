#pragma once
// Internals of PhysicsWorld: the Bullet world and the tables behind the handles.
//
// Every collision object the world creates carries three Bullet user indices:
//   userIndex  = index of its body slot
//   userIndex2 = 1 for the trigger part of a body, 0 for its solid part
//   userIndex3 = the body's Motion
// The broadphase proxy group of a part is its layer bit (0 for a body without solid shapes), its mask
// the layer's row of the collision matrix; queries test the group against their mask.

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/Convert.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::detail {

enum class Motion : int { Static = 0, Kinematic = 1, Dynamic = 2 };
enum class Part : int { Solid = 0, Trigger = 1 };

/// Shared triangle data; the BVH shape is built on first use by a static or kinematic body.
struct MeshResource {
    std::vector<float> vertices; ///< xyz
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
    btBvhTriangleMeshShape* Bvh();
};

struct MeshSlot {
    std::uint32_t generation = 1;
    std::shared_ptr<MeshResource> mesh; ///< null when free
};

struct ShapeSlot {
    ShapeDesc desc;
    bool used = false;
    bool reports = true; ///< collision events of its pairs go to the listener
};

/// How a collision object's shape maps back to the body's shape indices.
struct PartLayout {
    int directShape = -1;        ///< shape index when the object's shape is that shape itself
    int firstMeshShape = -1;     ///< reported for hits inside a mesh child of a compound
    std::vector<int> childShape; ///< compound child -> shape index; empty when one shape is used directly

    /// Shape index for Bullet's part and index of a contact or hit (part -1 = compound child).
    int ShapeOf(int part, int index) const { return directShape >= 0 ? directShape : ChildOf(part, index); }
    int ChildOf(int part, int index) const;
};

struct BodySlot {
    std::uint32_t generation = 1;
    bool alive = false;
    bool enabled = true;
    bool inWorld = false;
    bool pendingDestroy = false;
    bool leftLimits = false; ///< its leaving the world's limits has been reported
    bool hasSolid = false;
    std::uint32_t solidLayers = 0;   ///< layer bits of the enabled solid shapes
    std::uint32_t triggerLayers = 0; ///< layer bits of the enabled trigger shapes

    // What every step reads (handle checks, the rigid body, contact keys) shares the first cache line.
    std::unique_ptr<btRigidBody> rigid; ///< always present: pose, velocity, mass
    PartLayout solid, triggers;
    std::unique_ptr<btCollisionObject> trigger; ///< present while the body has enabled trigger shapes
    std::vector<std::unique_ptr<btCollisionShape>> ownedShapes;
    std::vector<std::shared_ptr<MeshResource>> meshRefs;
    std::vector<ShapeSlot> shapes;

    btTransform com = btTransform::getIdentity();    ///< body frame -> simulated (centre of mass) frame
    btTransform comInv = btTransform::getIdentity(); ///<
    btVector3 inertia{0, 0, 0};                      ///< principal inertia, kg m²
    btVector3 preStepVelocity{0, 0, 0};              ///< linear velocity before step `preStepStep`
    std::uint64_t preStepStep = 0;                   ///< asleep before any later step: no velocity

    float mass = 1.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    bool kinematic = false;
    int layer = 0;
    UserData user;
    /// Layer of a shape: its own, or the body's.
    int LayerOf(const ShapeDesc& d) const { return d.layer >= 0 ? d.layer : layer; }
    bool useGravity = true;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    glm::bvec3 freezePosition{false};
    glm::bvec3 freezeRotation{false};
    std::optional<glm::vec3> comOverride;
    CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;

    std::vector<std::uint32_t> joints;            ///< joint slots touching this body
    std::vector<std::uint32_t> wheels;            ///< wheel slots on this body
    std::unique_ptr<btTypedConstraint> wheelRows; ///< tyre friction rows while the body has wheels

    Motion motion() const {
        if (kinematic) return Motion::Kinematic;
        return mass > 0.0f ? Motion::Dynamic : Motion::Static;
    }
    bool comIsIdentity = true; ///< the common case: one shape about its own centre
    btTransform Pose() const {
        return comIsIdentity ? rigid->getWorldTransform() : rigid->getWorldTransform() * comInv;
    }
};

struct JointSlot {
    std::uint32_t generation = 1;
    bool alive = false;
    bool inWorld = false;
    bool hinge = false;
    bool fixed = false;
    std::unique_ptr<btTypedConstraint> constraint;
    std::uint32_t bodyA = 0;
    std::int64_t bodyB = -1;   ///< -1 = the world
    JointFrame frameA, frameB; ///< in the bodies' own frames
};

struct WheelSlot {
    std::uint32_t generation = 1;
    bool alive = false;
    std::uint32_t body = 0;
    WheelDesc desc;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f; ///< degrees
    // state of the last step
    bool grounded = false;
    float extension = 0.0f; ///< m below `center`
    float spin = 0.0f;      ///< radians
    float spinRate = 0.0f;  ///< rad/s
    WheelGroundHit hit;
};

/// Key and payload of one (body, shape) x (body, shape) pair of a step.
/// Ordered by slots and shapes first: within one step a slot has one generation, so the first two
/// words alone sort a step's pairs.
struct PairKey {
    std::uint32_t ia = 0;
    std::int32_t sa = 0;
    std::uint32_t ib = 0;
    std::int32_t sb = 0;
    std::uint32_t ga = 0, gb = 0;
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
    static PairKey Of(std::uint32_t ia, std::uint32_t ga, int sa, std::uint32_t ib, std::uint32_t gb,
                      int sb) {
        return PairKey{ia, sa, ib, sb, ga, gb};
    }
    std::uint64_t High() const { return std::uint64_t(ia) << 32 | std::uint32_t(sa); }
    std::uint64_t Low() const { return std::uint64_t(ib) << 32 | std::uint32_t(sb); }
};

struct PairRecord {
    PairKey key;
    std::uint32_t firstPoint = 0;
    std::uint8_t pointCount = 0;
    bool aTrigger = false;
    bool bTrigger = false;
    bool resting = false; ///< both bodies asleep after the step: no stay, and no points kept
};

/// Pairs of this step and the last, in reused containers.
struct PairSet {
    std::vector<PairRecord> gathered;          ///< this step's records in manifold order
    std::vector<PairRecord> current, previous; ///< sorted by key, one record per key
    std::vector<BodyContactPoint> points;      ///< of `gathered`
    std::vector<PairKey> lastKeys;             ///< keys of the last gathered records, in order
    std::vector<std::uint32_t> order;          ///< indices into `gathered` that sort it
    struct SortItem {
        std::uint64_t high, low;
        std::uint32_t index;
    };
    std::vector<SortItem> sortScratch;
    void BeginStep() {
        gathered.clear();
        points.clear();
    }
    /// Fills `current` from `gathered`.
    void SortCurrent();
};

struct WorldImpl {
    explicit WorldImpl(const WorldSettings& settings);
    ~WorldImpl();

    WorldSettings settings;
    CollisionMatrix layers;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    btEmptyShape emptyShape;

    std::vector<BodySlot> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::vector<JointSlot> joints;
    std::vector<std::uint32_t> freeJoints;
    std::vector<WheelSlot> wheels;
    std::vector<std::uint32_t> freeWheels;
    std::vector<MeshSlot> meshes;
    std::vector<std::uint32_t> freeMeshes;
    int liveBodies = 0;

    ContactListener* listener = nullptr;
    std::function<std::string(const UserData&)> bodyNamer; ///< see PhysicsWorld::SetBodyNamer
    bool dispatching = false;
    /// Counts removals from the world and deferred destructions, so event delivery knows whether a
    /// callback took anything away since the pairs were gathered.
    std::uint64_t removals = 0;
    std::vector<BodyId> deferredDestroy;
    std::vector<std::uint32_t> unhealthy;                 ///< scratch of the post-step check
    mutable std::vector<std::pair<int, int>> overlapSeen; ///< scratch of overlaps
    PairSet triggerPairs, collisionPairs;
    /// Gather the points of resting pairs too (debug drawing).
    bool keepRestingPoints = false;
    float dt = 0.02f;            ///< last step length, for the damping law
    std::uint64_t stepIndex = 0; ///< steps taken
    /// See PhysicsWorld::QueryRevision; Touch() after every change a query could see.
    std::uint64_t queryRevision = 0;
    void Touch();

    // handles
    BodySlot* Body(BodyId id, const char* call);
    const BodySlot* Body(BodyId id, const char* call) const;
    BodyId IdOf(std::uint32_t index) const { return BodyId{index, bodies[index].generation}; }
    bool Live(std::uint32_t index, std::uint32_t generation) const {
        return index < bodies.size() && bodies[index].alive && bodies[index].generation == generation;
    }
    std::shared_ptr<MeshResource> Mesh(MeshId id) const;

    // bodies (Bodies.cpp)
    void DestroyNow(std::uint32_t index);
    void AddToWorld(std::uint32_t index);
    void RemoveFromWorld(std::uint32_t index);
    /// Rebuilds shapes, centre of mass and mass properties; keeps the pose and velocities.
    void Rebuild(std::uint32_t index);
    void ApplyMotion(BodySlot& b);
    void ApplyDamping(BodySlot& b);
    void ApplyCcd(BodySlot& b);
    void SetPoseInternal(BodySlot& b, const btTransform& pose);
    /// Takes a body out of the world with its joints (disable, unhealthy).
    void Disable(std::uint32_t index);
    bool ValidShape(const ShapeDesc& desc, const char* call) const;

    // shapes (Shapes.cpp)
    /// Builds a Bullet shape (owned by the body unless it is a shared mesh BVH).
    btCollisionShape* MakeShape(BodySlot& b, const ShapeDesc& desc, bool dynamic);
    void BuildShapes(std::uint32_t index);

    // joints (Joints.cpp)
    void RemoveJointsOf(BodySlot& b);
    void RestoreJointsOf(BodySlot& b);
    void DestroyJointNow(std::uint32_t index);
    void UpdateJointFrames(std::uint32_t index);

    // wheels (Wheels.cpp)
    void UpdateWheels(float dt);
    void DestroyWheelNow(std::uint32_t index);

    // contacts (Contacts.cpp)
    void GatherPairs();
    void DispatchEvents();
    PairSide Side(std::uint32_t index, std::uint32_t generation, int shape, bool isTrigger) const;
    bool SideStillThere(std::uint32_t index, std::uint32_t generation, int shape) const;

    // queries (Queries.cpp)
    struct RayResult {
        const btCollisionObject* object = nullptr;
        btScalar fraction = 1.0f;
        btVector3 normal{0, 0, 0};
        int part = -1, index = -1; ///< Bullet's shape part and index of the hit
    };
    /// Closest solid hit on the given layers, skipping one body slot.
    bool ClosestSolidRay(const btVector3& from, const btVector3& to, LayerMask mask, int ignore,
                         RayResult& out) const;

    // steps
    void PostStep();
};

/// Shape index of a contact or hit on one of the world's collision objects.
int ShapeIndexOf(const WorldImpl& w, const btCollisionObject* object, int part, int index);

/// Whether the hit shape's layer is in `mask` (shapes may have layers of their own).
bool ShapeInMask(const WorldImpl& w, const btCollisionObject* object, int part, int index, LayerMask mask);

/// The layers of a part's shapes collide with `layers`' rows.
std::uint32_t MaskOf(const CollisionMatrix& matrix, std::uint32_t layers);

} // namespace vorn::detail
