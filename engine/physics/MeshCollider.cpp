// MeshCollider: triangle meshes and convex hulls, from shared data, a primitive name or a resolver.

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Shapes.h"
#include "engine/platform/Log.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"

#include <cmath>
#include <map>

namespace vorn {

// Supplies the shape of a collider made from mesh geometry. Data() picks the source: shared data
// first, then a built-in primitive, then the resolver. BuildShape() turns that into a hull of the
// points or a mesh created in the current module's world. The world mesh is kept together with the
// data and module it was made for and reused until either changes; ReleaseMesh() gives it up. The
// instance setters store their value before calling Rebuild(), while SetResolver() only swaps the
// function all colliders share.
VORN_COMPONENT_DERIVED(MeshCollider, Collider, VORN_FIELD(mesh), VORN_FIELD(convex));

namespace {

MeshCollider::Resolver g_resolver = nullptr;

using Mesh = PhysicsMeshData;

// Splits the face into triangles abc and acd. Corners must be ordered so that (b - a) x (c - a)
// points outwards: Plane's give (0,0,10) x (10,0,10) = (0,100,0), which is up.
void Quad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const auto base = uint32_t(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

Mesh Cube() {
    Mesh m;
    const float h = 0.5f;
    Quad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});
    Quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});
    Quad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});
    Quad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});
    Quad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});
    Quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});
    return m;
}

Mesh Plane() { // 10 x 10 m in XZ, facing up
    Mesh m;
    Quad(m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
    return m;
}

Mesh Ramp() { // unit wedge rising from the -Z edge (bottom) to the +Z edge (top)
    Mesh m;
    const float h = 0.5f;
    Quad(m, {-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h});   // slope
    Quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});     // back
    Quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}); // bottom
    const auto base = uint32_t(m.vertices.size());
    m.vertices.insert(m.vertices.end(),
                      {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {h, -h, -h}, {h, h, h}, {h, -h, h}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base + 3, base + 4, base + 5});
    return m;
}

// Revolved around Y: a sphere (radius 0.5), a capsule or a cylinder (height 2, radius 0.5).
Mesh Revolved(int kind) {
    constexpr int kSides = 16, kRings = 8;
    Mesh m;
    std::vector<Vector2> profile; // (radius, y) from bottom to top
    if (kind == 0) {
        for (int i = 0; i <= kRings; ++i) {
            const float a = -1.5707963f + 3.1415927f * float(i) / kRings;
            profile.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
        }
    } else if (kind == 1) {
        for (int i = 0; i <= kRings; ++i) {
            const float a = -1.5707963f + 3.1415927f * float(i) / kRings;
            // The lower rings shift down and the upper ones up by 0.5 while the middle ring stays
            // at 0, so i = 0 lands at y = -1 and i = 8 at y = 1.
            const float y = 0.5f * std::sin(a) + (i < kRings / 2 ? -0.5f : i > kRings / 2 ? 0.5f : 0.0f);
            profile.push_back({0.5f * std::cos(a), y});
        }
    } else {
        // The points of radius 0 at both ends close the cylinder with flat caps.
        profile = {{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}};
    }
    for (const Vector2& p : profile)
        for (int s = 0; s < kSides; ++s) {
            const float a = 6.2831853f * float(s) / kSides;
            m.vertices.push_back({p.x * std::cos(a), p.y, p.x * std::sin(a)});
        }
    for (uint32_t r = 0; r + 1 < profile.size(); ++r)
        for (uint32_t s = 0; s < kSides; ++s) {
            // The modulo joins the last side to the first: with r = 1 and s = 15, a = 31 and b =
            // 16, not 32, which belongs to the next ring.
            const uint32_t a = r * kSides + s, b = r * kSides + (s + 1) % kSides;
            const uint32_t c = a + kSides, d = b + kSides;
            m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
        }
    return m;
}

std::shared_ptr<const Mesh> Primitive(const std::string& name) {
    // Colliders naming the same primitive share one copy, which the cache keeps alive. Names it
    // does not know are not stored; the null result sends Data() on to the resolver.
    static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    Mesh m;
    if (name == "Cube")
        m = Cube();
    else if (name == "Plane")
        m = Plane();
    else if (name == "Ramp")
        m = Ramp();
    else if (name == "Sphere")
        m = Revolved(0);
    else if (name == "Capsule")
        m = Revolved(1);
    else if (name == "Cylinder")
        m = Revolved(2);
    else
        return nullptr;
    auto shared = std::make_shared<const Mesh>(std::move(m));
    cache.emplace(name, shared);
    return shared;
}

} // namespace

void MeshCollider::ReleaseMesh() const {
    // Only the module that made the mesh can release it; a module that is gone took it along.
    if (meshId_.IsValid() && meshModule_ && meshModule_ == PhysicsModule::Current())
        meshModule_->world().DestroyMesh(meshId_);
    // Cleared even if nothing was destroyed, so the destructor's call after OnDestroy() finds
    // nothing left to release.
    meshId_ = {};
    meshModule_ = nullptr;
    meshFor_ = nullptr;
}

MeshCollider::~MeshCollider() {
    ReleaseMesh();
}

void MeshCollider::OnDestroy() {
    Collider::OnDestroy();
    ReleaseMesh();
}

// Affects later lookups only: a name a collider has already tried keeps its result, even a null
// one.
void MeshCollider::SetResolver(Resolver resolver) {
    g_resolver = resolver;
}

void MeshCollider::SetMesh(const std::string& name) {
    mesh = name;
    Rebuild();
}

// Shared data hides the mesh name for as long as it is set; passing null brings the name back into
// use.
void MeshCollider::SetSharedMesh(std::shared_ptr<const PhysicsMeshData> data) {
    shared_ = std::move(data);
    Rebuild();
}

void MeshCollider::SetConvex(bool on) {
    convex = on;
    Rebuild();
}

std::shared_ptr<const PhysicsMeshData> MeshCollider::Data() const {
    if (shared_) return shared_;
    if (mesh.empty()) return nullptr;
    if (resolvedName_ == mesh) return resolved_; // tried already (null: reported once)
    // Recorded before the lookup so that a failure is remembered too, and the error is not logged
    // again at each rebuild.
    resolvedName_ = mesh;
    resolved_ = Primitive(mesh);
    if (!resolved_ && g_resolver) resolved_ = g_resolver(mesh);
    if (!resolved_)
        Log::Error("MeshCollider on '" + gameObject().name + "': unknown mesh '" + mesh + "'; no collider");
    return resolved_;
}

// On false, PhysicsModule::Reattach() detaches the collider, leaving it without a shape.
bool MeshCollider::BuildShape(ShapeDesc& out, const Vector3& scale) const {
    const auto data = Data();
    if (!data || data->vertices.empty()) return false;
    if (convex) {
        // Fewer than four points cannot enclose a volume.
        if (data->vertices.size() < 4) return false;
        out = ShapeDesc::Hull(data->vertices);
        out.scale = scale;
        return true;
    }
    PhysicsModule* module = PhysicsModule::Current();
    if (!module) return false;
    // Scale is no part of this test: it goes into the shape description, so a rescaled collider
    // reuses its mesh. Data is compared by address, not by content.
    if (!meshId_.IsValid() || meshFor_ != data.get() || meshModule_ != module) {
        ReleaseMesh();
        MeshDesc desc;
        desc.vertices = data->vertices;
        desc.indices = data->indices;
        meshId_ = module->world().CreateMesh(desc);
        meshModule_ = module;
        meshFor_ = data.get();
        // The id stays invalid after a failure, so the next build tries again.
        if (!meshId_.IsValid()) return false;
    }
    out = ShapeDesc::Mesh(meshId_);
    out.scale = scale;
    return true;
}

} // namespace vorn
