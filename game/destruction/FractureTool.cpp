// FractureTool: the whole run (DestroyMesh), the pieces' scene objects and the small-piece sweep.

#include "game/destruction/FractureTool.h"

#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/MeshComponents.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace vorn {

VORN_COMPONENT(FractureTool, VORN_FIELD(Fractures), VORN_FIELD(MinFracturedSize),
               VORN_FIELD(NewFracturedObject));

std::string FractureTool::PathToSave;

namespace {

constexpr float kBoxGrowth = 0.15f; ///< m added to each axis of a piece's box before drawing a plane

vorn::Bounds BoundsOf(const std::vector<Vector3>& vertices) {
    if (vertices.empty()) return {};
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return vorn::Bounds::FromMinMax(lo, hi);
}

/// Runs work(i) for i in [0, count) on up to `threads` threads (this one included).
template <class Work> void ParallelFor(int count, int threads, const Work& work) {
    threads = std::clamp(threads, 1, std::max(1, count));
    if (threads == 1) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto run = [&] {
        try {
            for (int i = next++; i < count && !failed; i = next++)
                work(i);
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace

bool FractureTool::DestroyMesh() {
    return DestroyMesh(RunOptions{});
}

bool FractureTool::DestroyMesh(const RunOptions& options) {
    const std::string who = "FractureTool on '" + gameObject().name + "'";
    auto* filter = GetComponent<MeshFilter>();
    auto* renderer = GetComponent<MeshRenderer>();
    std::shared_ptr<const Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh || !renderer) {
        Log::Error(who +
                   ": needs a MeshFilter with a mesh and a MeshRenderer on its object; nothing fractured");
        return false;
    }
    // The cut reads the position, normal and texture coordinate of every corner.
    std::string problem;
    if (!mesh->Validate(&problem)) {
        if (problem.empty()) problem = "mesh '" + mesh->name + "' is not valid";
    } else if (mesh->Normals().size() != mesh->Vertices().size()) {
        problem = "mesh '" + mesh->name + "' has no normal for every vertex";
    } else if (mesh->UVs().size() != mesh->Vertices().size()) {
        problem = "mesh '" + mesh->name + "' has no texture coordinate for every vertex";
    }
    if (!problem.empty()) {
        Log::Error(who + ": " + problem + "; nothing fractured");
        return false;
    }

    // 1-2. The source mesh and its bounds (recomputed from the vertices); the piece lists.
    source_ = mesh;
    pieces_.clear();
    std::vector<PartMesh> parts, subParts;
    World& world = gameObject().world();

    // 3-4. A new container replaces the last one.
    if (GameObject* old = NewFracturedObject.get()) world.DestroyImmediate(*old);
    GameObject& container = world.CreateGameObject(gameObject().name + " Fractured");
    container.transform().SetPositionAndRotation(transform().position(), QuaternionIdentity());
    NewFracturedObject = container;

    // 5. The first piece is the source mesh.
    {
        PartMesh first;
        first.UV = mesh->UVs();
        first.Vertices = mesh->Vertices();
        first.Normals = mesh->Normals();
        first.Triangles.reserve(static_cast<std::size_t>(mesh->SubMeshCount()));
        for (int s = 0; s < mesh->SubMeshCount(); ++s)
            first.Triangles.push_back(mesh->Triangles(s));
        first.Bounds = BoundsOf(mesh->Vertices());
        parts.push_back(std::move(first));
    }

    // 6. Each pass draws every piece's plane in piece order, then cuts the pieces (in parallel).
    const int threads = options.threads > 0
                            ? options.threads
                            : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<Plane> planes;
    for (int pass = 0; pass < Fractures; ++pass) {
        planes.clear();
        planes.reserve(parts.size());
        for (const PartMesh& part : parts) {
            vorn::Bounds box = part.Bounds;
            box.Expand(kBoxGrowth);
            const Vector3 normal = Random::onUnitSphere();
            const float x = Random::Range(box.min().x, box.max().x);
            const float y = Random::Range(box.min().y, box.max().y);
            const float z = Random::Range(box.min().z, box.max().z);
            const Vector3 point(x, y, z);
            planes.push_back(Plane{normal, -glm::dot(normal, point)});
        }
        subParts.clear();
        subParts.resize(parts.size() * 2);
        if (threads == 1) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                subParts[2 * i] = GenerateMesh(parts[i], planes[i], true);
                subParts[2 * i + 1] = GenerateMesh(parts[i], planes[i], false);
            }
        } else {
            ParallelFor(static_cast<int>(parts.size() * 2), threads, [&](int k) {
                const auto i = static_cast<std::size_t>(k / 2);
                CapState cap;
                Cut(parts[i], planes[i], k % 2 == 0, cap, subParts[static_cast<std::size_t>(k)]);
            });
        }
        parts.swap(subParts);
        subParts.clear();
        if (options.onPass) options.onPass(pass + 1, Fractures, static_cast<int>(parts.size()));
    }
    pieces_ = std::move(parts);
    if (options.piecesOnly) return true;

    // 7-8. One object per piece, then the sweep of small ones.
    for (PartMesh& piece : pieces_)
        piece.MakeGameobject(*this);
    DestroySmallFractures();
    return true;
}

void PartMesh::MakeGameobject(FractureTool& original) {
    GameObject& tool = original.gameObject();
    World& world = tool.world();
    GameObject& object = world.CreateGameObject(tool.name);
    Transform& t = object.transform();
    t.SetPositionAndRotation(original.transform().position(), original.transform().rotation());
    t.SetLocalScale(original.transform().localScale());
    t.SetParent(&original.NewFracturedObject->transform(), true);
    NewFracture = object;

    auto mesh = std::make_shared<Mesh>(ToMesh(original.source_ ? original.source_->name : tool.name));
    Bounds = mesh->GetBounds();

    auto& renderer = object.AddComponent<MeshRenderer>();
    if (const auto* source = tool.GetComponent<MeshRenderer>()) {
        renderer.materials = source->materials;
        renderer.color = source->color;
        renderer.shader = source->shader;
        renderer.shadowCasting = source->shadowCasting;
        renderer.receiveShadows = source->receiveShadows;
        renderer.MarkChanged();
    }
    object.AddComponent<MeshFilter>().SetSharedMesh(mesh);
    auto shape = std::make_shared<PhysicsMeshData>();
    shape->vertices = Vertices;
    for (const auto& list : Triangles)
        shape->indices.insert(shape->indices.end(), list.begin(), list.end());
    auto& collider = object.AddComponent<MeshCollider>();
    collider.convex = true;
    collider.SetSharedMesh(std::move(shape));
    object.AddComponent<Rigidbody>();
}

void FractureTool::DestroySmallFractures() {
    GameObject* container = NewFracturedObject.get();
    if (!container) return;
    World& world = container->world();
    Transform& t = container->transform();
    for (int i = t.childCount() - 1; i >= 0; --i) {
        GameObject& child = t.GetChild(i)->gameObject();
        const auto* filter = child.GetComponent<MeshFilter>();
        const auto mesh = filter ? filter->sharedMesh() : nullptr;
        const Vector3 size = mesh ? BoundsOf(mesh->Vertices()).size() : Vector3(0.0f);
        if (size.x < MinFracturedSize && size.y < MinFracturedSize && size.z < MinFracturedSize) {
            world.DestroyImmediate(child);
            Log::Info("Destroyed a small fracture for optimization");
        }
    }
}

} // namespace vorn
