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
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vorn {

VORN_COMPONENT(FractureTool, VORN_FIELD(Fractures), VORN_FIELD(MinFracturedSize),
               VORN_FIELD(NewFracturedObject), VORN_METHOD(DestroyMesh));

std::string FractureTool::PathToSave;

namespace {

constexpr float kBoxGrowth = 0.15f; ///< m added to each axis of a piece's box before drawing a plane
constexpr std::size_t kTrianglesPerThread = 16384; ///< below this much work per thread, fewer threads

vorn::Bounds BoundsOf(const std::vector<Vector3>& vertices) {
    if (vertices.empty()) return {};
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return vorn::Bounds::FromMinMax(lo, hi);
}

/// Threads kept for the passes of one run (starting threads for every pass costs more than the
/// small passes take). Run(count, work) runs work(i) for i in [0, count) on the calling thread and the
/// pool's, and returns when all are done; an exception from any of them is rethrown here.
class PassPool {
public:
    explicit PassPool(int threads) : extra_(std::max(0, threads - 1)) {}
    PassPool(const PassPool&) = delete;
    PassPool& operator=(const PassPool&) = delete;
    ~PassPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    /// `threads` (this one included) take part; the pool's other threads stay idle.
    void Run(int count, int threads, const std::function<void(int)>& work) {
        if (workers_.empty())
            for (int t = 0; t < extra_; ++t)
                workers_.emplace_back([this, t] { Loop(t); });
        {
            std::lock_guard lock(mutex_);
            work_ = &work;
            count_ = count;
            next_ = 0;
            active_ = threads - 1;
            busy_ = static_cast<int>(workers_.size());
            failure_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        Share();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        work_ = nullptr;
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void Share() {
        try {
            for (int i = next_++; i < count_; i = next_++)
                (*work_)(i);
        } catch (...) {
            next_ = count_; // the others stop taking work
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
    }
    void Loop(int index) {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_) return;
                seen = generation_;
            }
            if (index < active_) Share();
            std::lock_guard lock(mutex_);
            if (--busy_ == 0) done_.notify_one();
        }
    }

    int extra_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* work_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    int busy_ = 0;
    int active_ = 0; ///< pool threads taking part in the current run
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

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
    if (Fractures > kMaxFractures) {
        // 2^Fractures pieces: past this the run would exhaust memory rather than finish.
        problem = "Fractures " + std::to_string(Fractures) + " is above " + std::to_string(kMaxFractures);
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
#ifdef __EMSCRIPTEN__
    // The web build has no threads: the passes run on the calling thread.
    const int threads = 1;
#else
    const int threads = options.threads > 0
                            ? options.threads
                            : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
#endif
    std::vector<Plane> planes;
    std::unique_ptr<PassPool> pool;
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
        // A thread is worth starting only for a good share of triangles.
        std::size_t triangles = 0;
        for (const PartMesh& part : parts)
            for (const auto& list : part.Triangles)
                triangles += list.size() / 3;
        const int useful =
            static_cast<int>(std::min<std::size_t>(triangles / kTrianglesPerThread + 1, 2 * parts.size()));
        if (std::min(threads, useful) <= 1) {
            for (std::size_t i = 0; i < parts.size(); ++i) {
                subParts[2 * i] = GenerateMesh(parts[i], planes[i], true);
                subParts[2 * i + 1] = GenerateMesh(parts[i], planes[i], false);
            }
        } else {
            if (!pool) pool = std::make_unique<PassPool>(threads);
            pool->Run(static_cast<int>(parts.size() * 2), std::min(threads, useful), [&](int k) {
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
