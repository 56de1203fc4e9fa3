// Collider base and the primitive colliders: shapes, bounds, closest points.

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Shapes.h"
#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace vorn {

// The listed fields are public, so a value can arrive here without passing through a setter. For
// that reason the BuildShape methods apply absolute values and minimum sizes themselves rather
// than rely on the setters.
VORN_COMPONENT(Collider, VORN_FIELD(isTrigger), VORN_FIELD(friction), VORN_FIELD(bounciness));
VORN_COMPONENT_DERIVED(BoxCollider, Collider, VORN_FIELD(center), VORN_FIELD(size));
VORN_COMPONENT_DERIVED(SphereCollider, Collider, VORN_FIELD(center), VORN_FIELD(radius));
VORN_COMPONENT_DERIVED(CapsuleCollider, Collider, VORN_FIELD(center), VORN_FIELD(radius), VORN_FIELD(height),
                       VORN_FIELD(direction));

namespace {

constexpr float kMinSize = 1e-4f; // m: smaller shapes are refused by the world

float MaxOf(const Vector3& v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// Any value other than 0 or 2 becomes 1 (Y). SetDirection stores its argument unchecked, so this
// keeps the index into a vector in range.
int Axis(int direction) {
    return direction == 0 || direction == 2 ? direction : 1;
}

// Half segment and radius of a capsule desc, in its own frame.
void CapsuleParts(const ShapeDesc& d, Vector3& halfSegment, float& radius) {
    radius = d.radius;
    // Height includes both caps, so the radius comes off each half: height 2 and radius 0.5 leave
    // a half segment of 0.5. A capsule shorter than its two caps gives 0, which is a sphere.
    const float half = std::max(0.0f, d.height * 0.5f - d.radius);
    halfSegment = Vector3(0.0f);
    halfSegment[int(d.axis)] = half;
}

} // namespace

// --- hits and collisions ---

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

// Prefers the body's transform, so a hit on a child shape of a compound yields the body's object,
// while gameObject() below still yields the child.
Transform* Collision::transform() const {
    if (rigidbody) return &rigidbody->transform();
    return collider ? &collider->transform() : nullptr;
}

GameObject* Collision::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

// --- Collider ---

Collider::Collider() {
    receivesFrameHooks_ = false;
}

Collider::~Collider() {
    if (module_) module_->Remove(*this);
}

bool Collider::BuildShape(ShapeDesc&, const Vector3&) const {
    return false;
}

void Collider::OnEnable() {
    // With no current module the collider stays unregistered, and the later hooks do nothing
    // because they test module_ first.
    if (PhysicsModule* m = PhysicsModule::Current()) m->Add(*this);
}

void Collider::OnDisable() {
    if (module_) module_->Remove(*this);
}

void Collider::OnDestroy() {
    if (module_) module_->Remove(*this);
}

void Collider::OnLayerChanged() {
    Rebuild();
}

// Does nothing outside the world. Setters must store the new value before calling this, since the
// shape is built from the fields.
void Collider::Rebuild() {
    if (module_) module_->Reattach(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    isTrigger = trigger;
    Rebuild();
}

void Collider::SetFriction(float value) {
    friction = std::max(0.0f, value);
    Rebuild();
}

void Collider::SetBounciness(float value) {
    bounciness = std::clamp(value, 0.0f, 1.0f);
    Rebuild();
}

Rigidbody* Collider::attachedRigidbody() const {
    // Searches the hierarchy on each call instead of reading the cached owner_, so the result
    // follows the present parents.
    return gameObject().GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
    ShapeDesc d;
    const Transform& t = transform();
    if (!BuildShape(d, glm::abs(t.lossyScale()))) return Bounds{t.position(), Vector3(0.0f)};
    const Quaternion rot = t.rotation() * d.rotation;
    const Vector3 c = t.position() + t.rotation() * d.center;
    const glm::mat3 m = glm::mat3_cast(rot);
    // Absolute rotation matrix: multiplied by half extents it gives the half size of the enclosing
    // world box. Extents (2, 1, 1) turned 90 degrees about Z become (1, 2, 1).
    glm::mat3 a;
    for (int i = 0; i < 3; ++i)
        a[i] = glm::abs(m[i]);
    switch (d.type) {
    case ShapeType::Box:
        return Bounds{c, a * d.halfExtents};
    case ShapeType::Sphere:
        return Bounds{c, Vector3(d.radius)};
    case ShapeType::Capsule: {
        Vector3 half;
        float r;
        CapsuleParts(d, half, r);
        // Only the segment is rotated; the radius reaches equally far along every axis and is
        // added afterwards.
        return Bounds{c, a * half + Vector3(r)};
    }
    default:
        break;
    }
    // Hulls and meshes: their points.
    const std::vector<Vector3>* points = &d.points;
    // Declared outside the branch so that the vertices `points` refers to stay alive through the
    // loop below.
    std::shared_ptr<const PhysicsMeshData> data;
    if (d.type == ShapeType::TriangleMesh)
        if (const auto* mc = dynamic_cast<const MeshCollider*>(this))
            if ((data = mc->Data())) points = &data->vertices;
    // Must come before the loop: with no points, lo and hi would stay infinite.
    if (points->empty()) return Bounds{c, Vector3(0.0f)};
    Vector3 lo(INFINITY), hi(-INFINITY);
    for (const Vector3& p : *points) {
        const Vector3 w = c + rot * (p * d.scale);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return Bounds::FromMinMax(lo, hi);
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    ShapeDesc d;
    const Transform& t = transform();
    if (!BuildShape(d, glm::abs(t.lossyScale()))) return t.position();
    const Quaternion rot = t.rotation() * d.rotation;
    const Vector3 c = t.position() + t.rotation() * d.center;
    // World point in the shape's own frame. The scale is already baked into the desc, so only
    // rotation and offset are undone and distances are preserved.
    const Vector3 local = glm::inverse(rot) * (point - c);
    switch (d.type) {
    case ShapeType::Box:
        return c + rot * glm::clamp(local, -d.halfExtents, d.halfExtents);
    case ShapeType::Sphere: {
        const float len = glm::length(local);
        // The inside test also covers a point at the exact centre, so the division never sees a
        // zero length.
        return len <= d.radius ? point : c + rot * (local * (d.radius / len));
    }
    case ShapeType::Capsule: {
        Vector3 half;
        float r;
        CapsuleParts(d, half, r);
        // Nearest point of the segment; components off the axis clamp to 0. With half (0, 0.5, 0),
        // radius 0.5 and local (2, 0.25, 0), this is (0, 0.25, 0) and the result is (0.5, 0.25,
        // 0).
        const Vector3 onAxis = glm::clamp(local, -half, half) * glm::abs(glm::sign(half));
        const Vector3 off = local - onAxis;
        const float len = glm::length(off);
        return len <= r ? point : c + rot * (onAxis + off * (r / len));
    }
    default:
        // For hulls and meshes the answer is on or in the world box, so it may lie off the real
        // surface.
        return bounds().ClosestPoint(point);
    }
}

// --- primitives ---

void BoxCollider::SetCenter(const Vector3& c) {
    center = c;
    Rebuild();
}

void BoxCollider::SetSize(const Vector3& s) {
    size = s;
    Rebuild();
}

bool BoxCollider::BuildShape(ShapeDesc& out, const Vector3& scale) const {
    // A flat or negative size still gives a valid box: size (2, 0, 1) at scale 1 has half extents
    // (1, 0.0001, 0.5).
    out = ShapeDesc::Box(glm::max(glm::abs(size * scale) * 0.5f, Vector3(kMinSize)), center * scale);
    return true;
}

void SphereCollider::SetCenter(const Vector3& c) {
    center = c;
    Rebuild();
}

void SphereCollider::SetRadius(float r) {
    radius = r;
    Rebuild();
}

bool SphereCollider::BuildShape(ShapeDesc& out, const Vector3& scale) const {
    // A sphere cannot stretch unevenly, so the largest scale component sets the radius: 0.5 at
    // scale (1, 3, 2) gives 1.5.
    out = ShapeDesc::Sphere(std::max(std::fabs(radius) * MaxOf(scale), kMinSize), center * scale);
    return true;
}

void CapsuleCollider::SetCenter(const Vector3& c) {
    center = c;
    Rebuild();
}

void CapsuleCollider::SetRadius(float r) {
    radius = r;
    Rebuild();
}

void CapsuleCollider::SetHeight(float h) {
    height = h;
    Rebuild();
}

void CapsuleCollider::SetDirection(int axis) {
    direction = axis;
    Rebuild();
}

bool CapsuleCollider::BuildShape(ShapeDesc& out, const Vector3& scale) const {
    const int axis = Axis(direction);
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) across = std::max(across, scale[i]);
    const float r = std::max(std::fabs(radius) * across, kMinSize);
    // Height never drops below the two caps. Radius 0.5 and height 2 along Y at scale (2, 1, 3)
    // give r = 1.5 and h = 3, a plain sphere.
    const float h = std::max(std::fabs(height) * scale[axis], 2.0f * r);
    out = ShapeDesc::Capsule(r, h, ShapeAxis(axis), center * scale);
    return true;
}

} // namespace vorn
