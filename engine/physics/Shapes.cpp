// Shapes: validation, Bullet shape construction, compounds and the centre of mass, shared meshes.

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/platform/Log.h"

#include <BulletCollision/Gimpact/btGImpactShape.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vorn {

// The factories fill in only what their type needs and leave the rest at the ShapeDesc defaults.
// They check nothing; ValidShape does so when the shape is given to a body.
ShapeDesc ShapeDesc::Box(glm::vec3 halfExtents, glm::vec3 center) {
    ShapeDesc d;
    d.type = ShapeType::Box;
    d.halfExtents = halfExtents;
    d.center = center;
    return d;
}

ShapeDesc ShapeDesc::Sphere(float radius, glm::vec3 center) {
    ShapeDesc d;
    d.type = ShapeType::Sphere;
    d.radius = radius;
    d.center = center;
    return d;
}

// The height is the full length including both round caps, as MakeShape and Volume read it.
ShapeDesc ShapeDesc::Capsule(float radius, float height, ShapeAxis axis, glm::vec3 center) {
    ShapeDesc d;
    d.type = ShapeType::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = axis;
    d.center = center;
    return d;
}

ShapeDesc ShapeDesc::Hull(std::vector<glm::vec3> points) {
    ShapeDesc d;
    d.type = ShapeType::ConvexHull;
    d.points = std::move(points);
    return d;
}

ShapeDesc ShapeDesc::Mesh(MeshId mesh) {
    ShapeDesc d;
    d.type = ShapeType::TriangleMesh;
    d.mesh = mesh;
    return d;
}

namespace detail {
namespace {

// Lets the layout skip a compound for a shape that already sits in place. The offset must be under
// 1e-6 m, and w is compared by magnitude because q and -q are the same rotation.
bool IsIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::fabs(t.getRotation().w()) > 1.0f - 1e-7f;
}

// Weights for sharing a body's mass among its solid shapes. A capsule of radius 0.5 and height 2
// counts as a cylinder of length 1 plus one full sphere, about 0.785 + 0.524 = 1.309. Hulls and
// meshes are estimated by their bounding box.
float Volume(const ShapeDesc& d, const btCollisionShape* shape) {
    constexpr float pi = 3.14159265f;
    switch (d.type) {
    case ShapeType::Box:
        return 8.0f * d.halfExtents.x * d.halfExtents.y * d.halfExtents.z;
    case ShapeType::Sphere:
        return 4.0f / 3.0f * pi * d.radius * d.radius * d.radius;
    case ShapeType::Capsule:
        return pi * d.radius * d.radius * std::max(0.0f, d.height - 2.0f * d.radius) +
               4.0f / 3.0f * pi * d.radius * d.radius * d.radius;
    default: {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = hi - lo;
        // The floor keeps a flat mesh, whose box has no thickness, from contributing a zero weight
        // that the mass sharing would later divide by.
        return std::max(1e-9f, e.x() * e.y() * e.z());
    }
    }
}

} // namespace

// Built on first use and then shared by the static and kinematic shapes of this mesh. A mesh used
// only by dynamic bodies never pays for the tree.
btBvhTriangleMeshShape* MeshResource::Bvh() {
    if (!bvh) bvh = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
    return bvh.get();
}

int PartLayout::ChildOf(int part, int index) const {
    // Compound children report part -1 and their child index; a mesh inside reports its own part and
    // triangle, so the body's first mesh shape stands for it.
    if (part < 0 && index >= 0 && index < int(childShape.size())) return childShape[std::size_t(index)];
    return firstMeshShape;
}

// Filters by the layer of the single shape, since a compound can hold shapes on different layers.
// A hit that cannot be traced to a shape is let through.
bool ShapeInMask(const WorldImpl& w, const btCollisionObject* object, int part, int index, LayerMask mask) {
    const BodySlot& b = w.bodies[std::size_t(object->getUserIndex())];
    const int shape = ShapeIndexOf(w, object, part, index);
    if (shape < 0 || std::size_t(shape) >= b.shapes.size()) return true;
    return mask.Contains(b.LayerOf(b.shapes[std::size_t(shape)].desc));
}

// Joins the collision masks of all the layers in the set, so a body with shapes on two layers is
// matched against whatever either of them may touch.
std::uint32_t MaskOf(const CollisionMatrix& matrix, std::uint32_t layers) {
    std::uint32_t mask = 0;
    for (int i = 0; i < kLayerCount; ++i)
        if (layers & (1u << i)) mask |= matrix.CollisionMask(i).value;
    return mask;
}

// A body can own two collision objects, one for solid shapes and one for triggers, each with its
// own layout. The second user index tells which of them was hit, and so which layout translates
// the part and index.
int ShapeIndexOf(const WorldImpl& w, const btCollisionObject* object, int part, int index) {
    const BodySlot& b = w.bodies[std::size_t(object->getUserIndex())];
    return (object->getUserIndex2() == int(Part::Trigger) ? b.triggers : b.solid).ShapeOf(part, index);
}

std::shared_ptr<MeshResource> WorldImpl::Mesh(MeshId id) const {
    // The generation must match too: a slot is reused after DestroyMesh, and an old handle must
    // not reach the mesh that moved in.
    if (!id.IsValid() || id.index >= meshes.size() || meshes[id.index].generation != id.generation) return {};
    return meshes[id.index].mesh;
}

// Runs before a description is stored, so a refused shape leaves the body as it was. The values
// get logged under the name of the public call.
bool WorldImpl::ValidShape(const ShapeDesc& d, const char* call) const {
    glm::quat q;
    // A layer of -1 is accepted without a range check. The quaternion in q is not used further, as
    // BuildShapes normalizes the stored rotation itself.
    if (!CheckVec(call, "shape center", d.center, kPhysicsMaxValue) ||
        !CheckQuat(call, "shape rotation", d.rotation, q) || (d.layer != -1 && !CheckLayer(call, d.layer)))
        return false;
    switch (d.type) {
    case ShapeType::Box:
        return CheckPositiveVec(call, "box half extents", d.halfExtents, kPhysicsMaxValue);
    case ShapeType::Sphere:
        return CheckPositive(call, "sphere radius", d.radius, kPhysicsMaxValue);
    case ShapeType::Capsule:
        if (d.axis != ShapeAxis::X && d.axis != ShapeAxis::Y && d.axis != ShapeAxis::Z) {
            Log::Error(std::string("PhysicsWorld::") + call + ": capsule axis " +
                       std::to_string(int(d.axis)) + " is not X, Y or Z; ignored");
            return false;
        }
        return CheckPositive(call, "capsule radius", d.radius, kPhysicsMaxValue) &&
               CheckNonNegative(call, "capsule height", d.height, kPhysicsMaxValue);
    case ShapeType::ConvexHull:
        // Fewer than four points cannot enclose a volume.
        if (d.points.size() < 4) {
            Log::Error(std::string("PhysicsWorld::") + call + ": convex hull has " +
                       std::to_string(d.points.size()) + " points, needs at least 4; ignored");
            return false;
        }
        for (const auto& p : d.points)
            if (!CheckVec(call, "hull point", p, kPhysicsMaxValue)) return false;
        return CheckPositiveVec(call, "hull scale", d.scale, kPhysicsMaxValue);
    case ShapeType::TriangleMesh:
        if (!Mesh(d.mesh)) {
            Log::Error(std::string("PhysicsWorld::") + call + ": mesh handle is empty or destroyed; ignored");
            return false;
        }
        return CheckPositiveVec(call, "mesh scale", d.scale, kPhysicsMaxValue);
    }
    // Reached only by a type value outside the enumerators handled above.
    Log::Error(std::string("PhysicsWorld::") + call + ": unknown shape type " + std::to_string(int(d.type)) +
               "; ignored");
    return false;
}

// Creates the Bullet shape for one description and returns a plain pointer. Ownership stays with
// the body's ownedShapes, except for an unscaled static mesh, where it stays with the mesh. The
// dynamic flag matters only for triangle meshes.
btCollisionShape* WorldImpl::MakeShape(BodySlot& b, const ShapeDesc& d, bool dynamic) {
    std::unique_ptr<btCollisionShape> made;
    switch (d.type) {
    case ShapeType::Box: {
        auto box = std::make_unique<btBoxShape>(ToBt(d.halfExtents));
        const float smallest = std::min(d.halfExtents.x, std::min(d.halfExtents.y, d.halfExtents.z));
        // Bullet keeps the margin inside a box: a margin above the half extent would turn it inside out.
        box->setMargin(std::min(box->getMargin(), kBoxMarginFraction * smallest));
        made = std::move(box);
        break;
    }
    case ShapeType::Sphere:
        made = std::make_unique<btSphereShape>(d.radius);
        break;
    case ShapeType::Capsule: {
        // Bullet measures a capsule by its cylinder alone, so both caps come off: height 2 with
        // radius 0.5 leaves 1. If nothing is left, the capsule is just a sphere.
        const float cylinder = d.height - 2.0f * d.radius;
        if (cylinder <= 0.0f)
            made = std::make_unique<btSphereShape>(d.radius);
        else if (d.axis == ShapeAxis::X)
            made = std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
        else if (d.axis == ShapeAxis::Z)
            made = std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
        else
            made = std::make_unique<btCapsuleShape>(d.radius, cylinder);
        break;
    }
    case ShapeType::ConvexHull: {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounding box update, which then runs once for all the points
        // and not once for each.
        for (const auto& p : d.points)
            hull->addPoint(ToBt(p), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        hull->setLocalScaling(ToBt(d.scale));
        hull->setMargin(kHullMargin);
        made = std::move(hull);
        break;
    }
    case ShapeType::TriangleMesh: {
        std::shared_ptr<MeshResource> mesh = Mesh(d.mesh);
        // The shapes made below read the mesh's data without owning it, so the body holds a
        // reference for as long as it uses them.
        b.meshRefs.push_back(mesh);
        // Bullet's tree-based triangle mesh is meant for bodies that do not move under forces, so
        // a dynamic body gets a GImpact shape over the same arrays.
        if (dynamic) {
            auto gimpact = std::make_unique<btGImpactMeshShape>(mesh->array.get());
            gimpact->setLocalScaling(ToBt(d.scale));
            gimpact->setMargin(0.01f);
            // GImpact caches its bounds, so they have to be refreshed after the scale and margin
            // change.
            gimpact->updateBound();
            made = std::move(gimpact);
        } else if (d.scale == glm::vec3(1.0f)) {
            // Returned as it is because other bodies may share it: it must not go into ownedShapes
            // or carry this body's layer. A scaled mesh gets a small wrapper of its own around the
            // same tree.
            return mesh->Bvh();
        } else {
            made = std::make_unique<btScaledBvhTriangleMeshShape>(mesh->Bvh(), ToBt(d.scale));
        }
        break;
    }
    }
    // Compound children are filtered by these (see the child pair callback in PhysicsWorld.cpp).
    made->setUserIndex(b.LayerOf(d) + 1);
    made->setUserPointer(const_cast<CollisionMatrix*>(&layers));
    b.ownedShapes.push_back(std::move(made));
    return b.ownedShapes.back().get();
}

// Rebuilds everything that follows from the shape list: the Bullet shapes, layer bits, mass frame,
// inertia, and the solid and trigger objects. It always starts from the descriptions, so the shape
// setters only edit a slot and ask for a rebuild.
void WorldImpl::BuildShapes(std::uint32_t index) {
    Touch();
    BodySlot& b = bodies[index];
    // The old shapes stay alive until the objects point at the new ones. The lists below are kept
    // from build to build (a build never starts another), so rebuilding allocates nothing of ours.
    static std::vector<std::unique_ptr<btCollisionShape>> oldShapes;
    static std::vector<std::shared_ptr<MeshResource>> oldMeshes;
    oldShapes.clear();
    oldMeshes.clear();
    // Swapping leaves the body with empty lists to fill, while the old shapes live on in the
    // static ones until the end of the function.
    std::swap(oldShapes, b.ownedShapes);
    std::swap(oldMeshes, b.meshRefs);
    const bool dynamic = b.motion() == Motion::Dynamic;

    struct Built {
        btCollisionShape* shape;
        btTransform local;
        int index;
        bool mesh;
    };
    static std::vector<Built> solid, trig;
    static std::vector<btScalar> masses;
    solid.clear();
    trig.clear();
    b.solidLayers = b.triggerLayers = 0;
    for (std::size_t i = 0; i < b.shapes.size(); ++i) {
        const ShapeSlot& s = b.shapes[i];
        // Skipped slots keep their place in the list, so the index stored in Built is the public
        // shape index and not a position among the built shapes.
        if (!s.used || !s.desc.enabled) continue;
        (s.desc.isTrigger ? b.triggerLayers : b.solidLayers) |= LayerBit(b.LayerOf(s.desc));
        const Built built{MakeShape(b, s.desc, dynamic), ToBt(s.desc.center, glm::normalize(s.desc.rotation)),
                          int(i), s.desc.type == ShapeType::TriangleMesh};
        (s.desc.isTrigger ? trig : solid).push_back(built);
    }
    b.hasSolid = !solid.empty();

    // Centre of mass frame: the single shape's own frame, or the principal frame of the compound.
    btTransform principal = btTransform::getIdentity();
    btVector3 inertia(0, 0, 0);
    if (solid.size() == 1) {
        // Bullet puts a body's origin at its centre of mass. Taking the shape's own frame means a
        // box centred at (0, 1, 0) needs no offset of its own and can be used without a compound.
        principal = solid[0].local;
        if (dynamic) solid[0].shape->calculateLocalInertia(b.mass, inertia);
    } else if (solid.size() > 1 && dynamic) {
        // A throwaway compound, used only for the calculation. It does not own its children, so
        // the shapes survive it.
        btCompoundShape temp(false, int(solid.size()));
        masses.clear();
        float total = 0.0f;
        for (const Built& s : solid) {
            temp.addChildShape(s.local, s.shape);
            masses.push_back(Volume(b.shapes[std::size_t(s.index)].desc, s.shape));
            total += masses.back();
        }
        // Shares the mass by volume: boxes with half extents 0.5 and 1 have volumes 1 and 8, so a
        // 9 kg body splits into 1 kg and 8 kg.
        for (auto& m : masses)
            m *= b.mass / total;
        // Yields both the centre and the axes in which the inertia is diagonal, the form Bullet's
        // rigid bodies expect.
        temp.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    } else if (solid.empty() && dynamic) {
        inertia = btVector3(1, 1, 1) * (b.mass / 6.0f); // a unit cube's, for a body of triggers only
    }
    // Only the origin is replaced; the axes found above remain.
    if (b.comOverride) principal.setOrigin(ToBt(*b.comOverride));
    b.com = principal;
    b.comInv = principal.inverse();
    b.comIsIdentity =
        principal.getOrigin() == btVector3(0, 0, 0) && principal.getBasis() == btMatrix3x3::getIdentity();
    b.inertia = inertia;

    // Turns a list of built shapes into one collision shape and records in out how to get from a
    // Bullet hit back to the public shape index. frameInv carries body coordinates into the frame
    // of the object that will hold the shape.
    auto layout = [&](const std::vector<Built>& list, const btTransform& frameInv, PartLayout& out) {
        out = PartLayout{};
        for (const Built& s : list)
            if (s.mesh && out.firstMeshShape < 0) out.firstMeshShape = s.index;
        // A single shape already in place is used directly, which saves a compound level. An
        // overridden centre of mass usually shifts the frame, and then even one shape needs the
        // compound.
        if (list.size() == 1 && IsIdentity(frameInv * list[0].local)) {
            out.directShape = list[0].index;
            return list[0].shape;
        }
        // The bounding tree inside the compound is only asked for with more than eight children;
        // below that the children are tested one by one.
        auto compound = std::make_unique<btCompoundShape>(list.size() > 8, int(list.size()));
        for (const Built& s : list) {
            compound->addChildShape(frameInv * s.local, s.shape);
            // Must be pushed in the same order as the children are added, because
            // PartLayout::ChildOf uses Bullet's child index to look up this list.
            out.childShape.push_back(s.index);
        }
        b.ownedShapes.push_back(std::move(compound));
        return b.ownedShapes.back().get();
    };

    // With no solid shape left, the rigid body still needs some shape, so it gets the shared empty
    // one.
    b.rigid->setCollisionShape(solid.empty() ? &emptyShape : layout(solid, b.comInv, b.solid));
    if (solid.empty()) b.solid = PartLayout{};

    if (trig.empty()) {
        b.trigger.reset();
        b.triggers = PartLayout{};
    } else {
        if (!b.trigger) {
            b.trigger = std::make_unique<btCollisionObject>();
            // Both indices are needed before any query can use the object: the first leads to the
            // body slot, the second selects the trigger layout in ShapeIndexOf.
            b.trigger->setUserIndex(int(index));
            b.trigger->setUserIndex2(int(Part::Trigger));
        }
        // Triggers are laid out in the body's own frame, with no shift to the centre of mass, so
        // the solid and trigger objects of one body can have different transforms.
        b.trigger->setCollisionShape(layout(trig, btTransform::getIdentity(), b.triggers));
    }
    // Set on every build, as the trigger object may have just been created or destroyed; with no
    // triggers the pointer becomes null.
    b.rigid->setUserPointer(b.trigger.get()); // the step finds the trigger part of a sleeping body
    // Both objects point at their new shapes by now, so the old shapes can go. They are freed
    // before the mesh references they may read from.
    oldShapes.clear();
    oldMeshes.clear();
}

} // namespace detail

using detail::BodySlot;

MeshId PhysicsWorld::CreateMesh(const MeshDesc& desc) {
    auto& w = *impl_;
    const char* call = "CreateMesh";
    // Every check comes before a slot is taken, so a refused mesh leaves nothing behind. Seven
    // indices, for example, are refused because they do not divide into triples.
    if (desc.vertices.empty() || desc.indices.empty() || desc.indices.size() % 3 != 0) {
        Log::Error("PhysicsWorld::CreateMesh: " + std::to_string(desc.vertices.size()) + " vertices and " +
                   std::to_string(desc.indices.size()) + " indices do not make triangles; ignored");
        return {};
    }
    for (const auto& v : desc.vertices)
        if (!detail::CheckVec(call, "vertex", v, kPhysicsMaxValue)) return {};
    for (const auto i : desc.indices)
        if (i >= desc.vertices.size()) {
            Log::Error("PhysicsWorld::CreateMesh: index " + std::to_string(i) + " is past the " +
                       std::to_string(desc.vertices.size()) + " vertices; ignored");
            return {};
        }
    auto mesh = std::make_shared<detail::MeshResource>();
    mesh->vertices.reserve(desc.vertices.size() * 3);
    for (const auto& v : desc.vertices)
        mesh->vertices.insert(mesh->vertices.end(), {v.x, v.y, v.z});
    mesh->indices.assign(desc.indices.begin(), desc.indices.end());
    // Bullet keeps pointers into these arrays and makes no copy. The vectors therefore live beside
    // the array in the MeshResource and must not be resized afterwards.
    mesh->array = std::make_unique<btTriangleIndexVertexArray>(
        int(mesh->indices.size() / 3), mesh->indices.data(), int(3 * sizeof(int)), int(desc.vertices.size()),
        mesh->vertices.data(), int(3 * sizeof(float)));
    std::uint32_t index;
    // Freed slots are used first. Their generation was already raised by DestroyMesh, so the new
    // handle differs from the old ones with the same index.
    if (!w.freeMeshes.empty()) {
        index = w.freeMeshes.back();
        w.freeMeshes.pop_back();
    } else {
        index = std::uint32_t(w.meshes.size());
        w.meshes.emplace_back();
    }
    w.meshes[index].mesh = std::move(mesh);
    return MeshId{index, w.meshes[index].generation};
}

void PhysicsWorld::DestroyMesh(MeshId id) {
    auto& w = *impl_;
    if (!w.Mesh(id)) {
        Log::Error("PhysicsWorld::DestroyMesh: mesh handle is empty or destroyed");
        return;
    }
    auto& slot = w.meshes[id.index];
    slot.mesh.reset();
    // Makes outstanding handles to this slot stale. On overflow the count continues at 1 and
    // leaves out 0.
    if (++slot.generation == 0) slot.generation = 1;
    w.freeMeshes.push_back(id.index);
}

int PhysicsWorld::AddShape(BodyId id, const ShapeDesc& shape) {
    auto& w = *impl_;
    BodySlot* b = w.Body(id, "AddShape");
    if (!b || !w.ValidShape(shape, "AddShape")) return -1;
    // Takes the first unused slot, so the other shapes keep their indices: after removing shape 1
    // of 0, 1 and 2, the next shape added becomes 1 again.
    std::size_t i = 0;
    while (i < b->shapes.size() && b->shapes[i].used)
        ++i;
    if (i == b->shapes.size()) b->shapes.emplace_back();
    b->shapes[i] = {shape, true, true};
    w.Rebuild(id.index);
    return int(i);
}

namespace {

// Common lookup for the calls below. A null body passes through without a message here. The
// returned pointer leads into the body's shape list, so it must not be kept across an AddShape,
// which may grow that list.
detail::ShapeSlot* ShapeAt(BodySlot* b, int shape, const char* call) {
    if (!b) return nullptr;
    if (shape >= 0 && std::size_t(shape) < b->shapes.size() && b->shapes[std::size_t(shape)].used)
        return &b->shapes[std::size_t(shape)];
    Log::Error(std::string("PhysicsWorld::") + call + ": body has no shape " + std::to_string(shape));
    return nullptr;
}

} // namespace

// Clears the slot and does not erase it, because erasing would shift the indices of all later
// shapes.
void PhysicsWorld::RemoveShape(BodyId id, int shape) {
    auto& w = *impl_;
    detail::ShapeSlot* s = ShapeAt(w.Body(id, "RemoveShape"), shape, "RemoveShape");
    if (!s) return;
    *s = detail::ShapeSlot{};
    w.Rebuild(id.index);
}

bool PhysicsWorld::SetShape(BodyId id, int shape, const ShapeDesc& desc) {
    auto& w = *impl_;
    detail::ShapeSlot* s = ShapeAt(w.Body(id, "SetShape"), shape, "SetShape");
    if (!s || !w.ValidShape(desc, "SetShape")) return false;
    // Only the description changes; the slot's setting for reporting collisions carries over to
    // the new shape.
    s->desc = desc;
    w.Rebuild(id.index);
    return true;
}

// The pointer shows the stored description itself. Adding a shape to the body may invalidate it,
// and SetShape or RemoveShape changes what it points at.
const ShapeDesc* PhysicsWorld::GetShape(BodyId id, int shape) const {
    auto& w = *impl_;
    const detail::ShapeSlot* s = ShapeAt(w.Body(id, "GetShape"), shape, "GetShape");
    return s ? &s->desc : nullptr;
}

void PhysicsWorld::SetShapeEnabled(BodyId id, int shape, bool enabled) {
    auto& w = *impl_;
    detail::ShapeSlot* s = ShapeAt(w.Body(id, "SetShapeEnabled"), shape, "SetShapeEnabled");
    // Setting the same state again returns early, as a rebuild recreates all the shapes of the
    // body.
    if (!s || s->desc.enabled == enabled) return;
    s->desc.enabled = enabled;
    w.Rebuild(id.index);
}

void PhysicsWorld::SetShapeTrigger(BodyId id, int shape, bool isTrigger) {
    auto& w = *impl_;
    detail::ShapeSlot* s = ShapeAt(w.Body(id, "SetShapeTrigger"), shape, "SetShapeTrigger");
    if (!s || s->desc.isTrigger == isTrigger) return;
    s->desc.isTrigger = isTrigger;
    // The shape moves between the solid and trigger objects. Only solid shapes count for the mass
    // frame, so this can also shift the centre of mass and the inertia.
    w.Rebuild(id.index);
}

// Needs no rebuild: the flag lives in the slot and plays no part in the shapes that BuildShapes
// makes.
void PhysicsWorld::SetShapeReportsCollisions(BodyId id, int shape, bool reports) {
    auto& w = *impl_;
    if (detail::ShapeSlot* s =
            ShapeAt(w.Body(id, "SetShapeReportsCollisions"), shape, "SetShapeReportsCollisions"))
        s->reports = reports;
}

} // namespace vorn
