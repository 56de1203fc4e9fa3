// FractureTool on UV spheres: the cutting passes alone (what the authoring command waits for), on one
// thread and on every core, and the whole DestroyMesh with the pieces' objects. Counters: pieces per
// second, and heap allocations and bytes per run.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <thread>

#include "engine/platform/Random.h"
#include "engine/render/MeshComponents.h"
#include "engine/scene/Scene.h"
#include "game/destruction/FractureTool.h"

long long AllocationCount();
long long AllocatedBytes();

namespace vorn {
namespace {

/// A UV sphere of radius 1 m with 2 × segments × (rings - 1) triangles (the poles are fans).
std::shared_ptr<const Mesh> Sphere(int segments, int rings) {
    static std::map<std::pair<int, int>, std::shared_ptr<const Mesh>> cache;
    auto& mesh = cache[{segments, rings}];
    if (!mesh) mesh = std::make_shared<Mesh>(Mesh::Sphere(1.0f, segments, rings));
    return mesh;
}

struct Scene {
    Engine engine{EngineSettings{true, false}};
    FractureTool* tool = nullptr;
    explicit Scene(std::shared_ptr<const Mesh> mesh, int passes) {
        GameObject& object = engine.world().CreateGameObject("Sphere");
        object.AddComponent<MeshFilter>().SetSharedMesh(std::move(mesh));
        object.AddComponent<MeshRenderer>();
        tool = &object.AddComponent<FractureTool>();
        tool->Fractures = passes;
    }
};

int Threads(int requested) {
    return requested > 0 ? requested : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

/// Args: segments, rings, passes, threads (0 = every core), pieces only (1) or the whole DestroyMesh (0).
void BM_Fracture(benchmark::State& state) {
    const auto mesh = Sphere(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int passes = static_cast<int>(state.range(2));
    Scene scene(mesh, passes);
    FractureTool::RunOptions options;
    options.threads = Threads(static_cast<int>(state.range(3)));
    options.piecesOnly = state.range(4) != 0;
    const long long allocations = AllocationCount(), bytes = AllocatedBytes();
    for (auto _ : state) {
        Random::InitState(1);
        if (!scene.tool->DestroyMesh(options)) state.SkipWithError("DestroyMesh refused the sphere");
        benchmark::DoNotOptimize(scene.tool->LastPieces().data());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["triangles"] = static_cast<double>(mesh->IndexCount() / 3);
    state.counters["threads"] = options.threads;
    state.counters["pieces/s"] = benchmark::Counter(runs * double(1 << passes), benchmark::Counter::kIsRate);
    state.counters["allocs/run"] = static_cast<double>(AllocationCount() - allocations) / runs;
    state.counters["MB/run"] = static_cast<double>(AllocatedBytes() - bytes) / runs / 1e6;
}

// 100,000 triangles, 10 passes to 1,024 pieces: one thread and every core, cut only and whole.
BENCHMARK(BM_Fracture)
    ->ArgNames({"seg", "rings", "passes", "threads", "cutOnly"})
    ->Args({250, 201, 1, 1, 1})
    ->Args({250, 201, 10, 1, 1})
    ->Args({250, 201, 10, 4, 1})
    ->Args({250, 201, 10, 0, 1})
    ->Args({250, 201, 10, 0, 0})
    // 4,000 triangles, 4 passes; 65,000 triangles, 6 passes.
    ->Args({50, 41, 4, 1, 1})
    ->Args({50, 41, 4, 0, 1})
    ->Args({250, 131, 6, 1, 1})
    ->Args({250, 131, 6, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
