#pragma once
// PhysicsModule: runs the physics world in the engine's fixed step and connects it to the scene.
//
// Each fixed step (after the behaviours' FixedUpdate), with the step length the engine passes
// (Time::fixedDeltaTime, which gameplay may change, e.g. for slow motion):
//   1. bodies and colliders pick up what scripts changed: moved transforms (teleport), new,
//      enabled, disabled or re-parented colliders, joints and wheels whose bodies appeared;
//   2. wheel inputs are read and the world advances one step;
//   3. simulated poses are written back to the transforms;
//   4. trigger events, then collision events, are delivered to the behaviours on each collider's
//      object and on its rigid body's object. Objects a callback destroys (DestroyImmediate included)
//      hear nothing more but go only once all events are delivered, so the other side of every
//      contact of the step hears it whatever was destroyed, in any body order. A callback may
//      create bodies: they take part from the next step; it may not step physics.
//
// Collisions of colliders with no behaviour on their object or body object cost no event work.
// Behaviours added to the scene are noticed at the start of the next step and hear from then on
// (an ongoing contact as stay).
//
// The collision matrix comes from content/physics.json ("ignoreCollisions"), read at construction
// when the engine loads project settings. Add it with engine.AddModule<PhysicsModule>() (or with the
// engine as argument); components created before it are adopted.

#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class Rigidbody;
class Collider;
class Joint;
class WheelCollider;

class PhysicsModule : public EngineModule {
public:
    PhysicsModule();
    explicit PhysicsModule(Engine& engine);
    /// With world settings of its own (pool sizes for a scene far bigger than a level, gravity...).
    PhysicsModule(Engine& engine, const WorldSettings& settings);
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    /// The module created last and still alive (null when none).
    static PhysicsModule* Current();

    PhysicsWorld& world() { return *world_; }
    const PhysicsWorld& world() const { return *world_; }

    /// Reads "ignoreCollisions" of a physics.json text into the matrix and re-filters every body.
    /// On error logs one message naming `source` and keeps the matrix; returns false.
    bool LoadCollisionMatrix(std::string_view text, std::string_view source);
    const CollisionMatrix& collisionMatrix() const { return world_->GetCollisionMatrix(); }
    void SetLayerCollision(int a, int b, bool collide);

    /// One step of `dt` seconds (what FixedStep runs).
    void Step(float dt);
    /// Brings the world up to date with the scene without stepping (queries do this by themselves).
    void SyncScene();
    /// Fixed steps run so far.
    uint64_t stepCount() const { return steps_; }

    // --- EngineModule ---
    void FixedStep(Engine& engine, float dt) override;
    void LevelUnloading(Engine& engine) override;

    // --- used by the physics components ---
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);
    void Add(Collider& collider);
    void Remove(Collider& collider);
    /// Puts the collider's shape where it belongs now (its body, or its own static body).
    void Reattach(Collider& collider);
    void Add(Joint& joint);
    void Remove(Joint& joint);
    void Add(WheelCollider& wheel);
    void Remove(WheelCollider& wheel);
    /// The collider a shape's user data names; null when destroyed.
    static Collider* ColliderOf(std::uint64_t shapeUserData);
    static std::uint64_t UserDataOf(const Collider& collider);
    /// Picks up moved transforms at most once per frame and step (queries call it).
    void SyncForQuery();

private:
    PhysicsModule(Engine* engine, const WorldSettings& settings);
    class Events;
    void SyncStructure();
    void SyncTransforms();
    void SyncJointsAndWheels();
    void WriteBack();
    void Detach(Collider& collider);
    Rigidbody* OwnerOf(const Collider& collider) const;
    void AdoptExisting(Engine& engine);
    /// Names the collider whose shape the world refused (the world's error says why).
    static void RefusedShape(const Collider& collider);
    /// Tells the world whether the collider's collisions are worth reporting.
    void ReportCollisions(Collider& collider, bool reports);
    /// Notices behaviours added since the last step and lets their colliders report collisions.
    void WatchBehaviours();
    struct SeenBehaviour {
        const Behaviour* behaviour;
        ObjectId id;
    };
    static constexpr std::size_t kSeenBehaviours = 16;
    std::vector<SeenBehaviour> seenBehaviours_;
    std::vector<Collider*> markScratch_;
    std::vector<Collider*> colliderScratch_;                  ///< Add(Rigidbody), Remove(Rigidbody)
    std::vector<std::pair<int, std::uint32_t>> orderScratch_; ///< (depth, index) for writeOrder_
    BodyDesc staticDesc_;                                     ///< Reattach, static colliders

    Engine* engine_ = nullptr;
    std::unique_ptr<PhysicsWorld> world_;
    std::unique_ptr<Events> events_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Rigidbody*> writeOrder_; ///< bodies_ with parents before children
    bool orderDirty_ = true;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    std::vector<WheelCollider*> wheels_;
    uint64_t steps_ = 0;
    uint64_t querySyncStamp_ = ~0ull;
    PhysicsModule* previous_ = nullptr;
};

} // namespace vorn
