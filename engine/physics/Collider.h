#pragma once
// Colliders: the shapes of the physics world.
//
// - A collider belongs to its own or the nearest parent Rigidbody (a compound under that body);
//   without one it is static. Its object's world scale is baked into the shape.
// - `enabled` off, or an inactive object, takes the shape out of the world (no contacts, no hits).
// - `isTrigger` shapes report OnTriggerEnter/Exit and never push.
// - Size setters rebuild the shape at once; sizes written directly take effect on wake-up.
// - The object's layer picks the row of the collision matrix and the query masks that find it (also
//   for a child inside a compound); a layer change re-filters at once.
// - Re-parenting is noticed when the collider's own object changes parent (then it moves to its new
//   body); a scale change rebuilds the shape.
// - Friction and bounciness: a contact uses the lower of the two frictions and the mean of the two
//   bouncinesses; a compound body takes those of its last attached collider.

#include "engine/math/Math.h"
#include "engine/physics/Handles.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class PhysicsModule;
class Rigidbody;
class Collider;
struct ShapeDesc;

/// A hit of a ray or a cast. A miss leaves point and normal zero and collider null.
struct RaycastHit {
    Vector3 point{0.0f};   ///< m, world
    Vector3 normal{0.0f};  ///< unit surface normal, world
    float distance = 0.0f; ///< m from the origin along the direction
    Collider* collider = nullptr;

    Transform* transform() const;
    Rigidbody* rigidbody() const; ///< the collider's attached body, or null
    GameObject* gameObject() const;
};

class Collider : public Behaviour {
public:
    bool isTrigger = false;
    float friction = 0.6f;   ///< Coulomb coefficient, >= 0
    float bounciness = 0.0f; ///< restitution 0..1

    Collider();
    ~Collider() override;

    void SetEnabled(bool on) { set_enabled(on); }
    void SetIsTrigger(bool trigger);
    void SetFriction(float value);
    void SetBounciness(float value);

    /// Own or nearest parent Rigidbody (null for a static collider).
    Rigidbody* attachedRigidbody() const;
    /// World axis-aligned bounds of the shape (zero-size at the object when not in the world).
    Bounds bounds() const;
    /// The point of the collider nearest `point` (the point itself when inside). Exact for boxes,
    /// spheres and capsules; bounds-based for meshes.
    Vector3 ClosestPoint(const Vector3& point) const;
    /// Ray against this collider only.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    // --- lifecycle ---
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnLayerChanged() override;

    /// The shape in the frame of the object's transform (scale applied); false = no shape.
    virtual bool BuildShape(ShapeDesc& out, const Vector3& scale) const;
    /// Backend location while in the world.
    BodyId bodyId() const { return body_; }
    int shapeIndex() const { return shape_; }

protected:
    /// A size changed: rebuild the shape now (when in the world).
    void Rebuild();

private:
    friend class PhysicsModule;
    PhysicsModule* module_ = nullptr;
    Rigidbody* owner_ = nullptr;            ///< body the shape sits in; null = own static body
    const Transform* parentSeen_ = nullptr; ///< parent when the owner was last looked up
    BodyId body_;
    int shape_ = -1;
    uint32_t syncedPose_ = 0;
    Vector3 bakedScale_{1.0f};
    Vector3 localPosition_{0.0f}; ///< shape pose in the owner body's frame
    Quaternion localRotation_{1, 0, 0, 0};
    bool reports_ = true; ///< the world reports this shape's collisions (a behaviour may hear them)
};

class BoxCollider : public Collider {
public:
    Vector3 center{0.0f};
    Vector3 size{1.0f};

    void SetCenter(const Vector3& c);
    void SetSize(const Vector3& s);
    bool BuildShape(ShapeDesc& out, const Vector3& scale) const override;
};

class SphereCollider : public Collider {
public:
    Vector3 center{0.0f};
    float radius = 0.5f;

    void SetCenter(const Vector3& c);
    void SetRadius(float r);
    bool BuildShape(ShapeDesc& out, const Vector3& scale) const override;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f; ///< total, including both caps
    int direction = 1;   ///< 0 = X, 1 = Y, 2 = Z

    void SetCenter(const Vector3& c);
    void SetRadius(float r);
    void SetHeight(float h);
    void SetDirection(int axis);
    bool BuildShape(ShapeDesc& out, const Vector3& scale) const override;
};

/// Triangle data a MeshCollider can share.
struct PhysicsMeshData {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices; ///< three per triangle
};

/// A triangle mesh, or its convex hull when `convex`. A non-convex mesh may be static, kinematic or
/// on a moving dynamic body (a vehicle's body).
class MeshCollider : public Collider {
public:
    /// Mesh name: a primitive ("Cube", "Plane", "Ramp", "Sphere", "Capsule", "Cylinder") or a name
    /// the registered resolver knows. Ignored while shared data is set.
    std::string mesh;
    bool convex = false;

    ~MeshCollider() override;
    void SetMesh(const std::string& name);
    void SetSharedMesh(std::shared_ptr<const PhysicsMeshData> data);
    const std::shared_ptr<const PhysicsMeshData>& sharedMesh() const { return shared_; }
    void SetConvex(bool on);

    /// Resolves mesh names that are not primitives (e.g. rendering assets); null = unknown name.
    using Resolver = std::shared_ptr<const PhysicsMeshData> (*)(const std::string& name);
    static void SetResolver(Resolver resolver);

    bool BuildShape(ShapeDesc& out, const Vector3& scale) const override;
    void OnDestroy() override;

private:
    friend class Collider;
    std::shared_ptr<const PhysicsMeshData> Data() const;
    void ReleaseMesh() const;
    std::shared_ptr<const PhysicsMeshData> shared_;
    mutable std::shared_ptr<const PhysicsMeshData> resolved_;
    mutable std::string resolvedName_;
    mutable MeshId meshId_;
    mutable PhysicsModule* meshModule_ = nullptr;
    mutable const PhysicsMeshData* meshFor_ = nullptr;
};

} // namespace vorn
