// Costs of the platform services on the paths the frame loop touches.
#include "engine/platform/Random.h"
#include "engine/platform/Settings.h"
#include "engine/platform/Tasks.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace vorn {
namespace {

// Times random number generation, the main-thread task queue and settings saving in separate
// micro-benchmarks. Except for the static Random facade, each builds its object before the timed
// loop, so construction is not measured. The queue benchmarks post and drain within one iteration,
// so no backlog carries over to the next. DoNotOptimize keeps the compiler from dropping results
// that nothing else reads.
void BM_RandomSourceRangeInt(benchmark::State& state) {
    RandomSource r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.Range(0, 1000));
}
BENCHMARK(BM_RandomSourceRangeInt);

void BM_RandomSourceValue(benchmark::State& state) {
    RandomSource r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.value());
}
BENCHMARK(BM_RandomSourceValue);

void BM_RandomFacadeValue(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Random::value());
}
// Runs on one thread and then on four at once, so a cost of sharing the static facade between
// threads shows as a difference.
BENCHMARK(BM_RandomFacadeValue)->Threads(1)->Threads(4);

void BM_RandomSourceOnUnitSphere(benchmark::State& state) {
    RandomSource r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.onUnitSphere());
}
BENCHMARK(BM_RandomSourceOnUnitSphere);

void BM_RandomSourceRotationUniform(benchmark::State& state) {
    RandomSource r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.rotationUniform());
}
BENCHMARK(BM_RandomSourceRotationUniform);

/// The per-frame cost when nothing was posted.
void BM_RunPendingEmpty(benchmark::State& state) {
    MainThreadQueue q;
    for (auto _ : state)
        benchmark::DoNotOptimize(q.RunPending());
}
BENCHMARK(BM_RunPendingEmpty);

/// A frame that receives `range(0)` small tasks.
void BM_PostAndRun(benchmark::State& state) {
    MainThreadQueue q;
    int sink = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i)
            q.Post([&sink] { ++sink; });
        q.RunPending();
    }
    benchmark::DoNotOptimize(sink);
    // Counts tasks rather than iterations, so the rates for 1, 100 and 10000 tasks can be
    // compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndRun)->Arg(1)->Arg(100)->Arg(10000);

void BM_PostDelayedAndRelease(benchmark::State& state) {
    MainThreadQueue q(MainThreadQueue::DelayClock::Manual);
    int sink = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i)
            q.PostDelayed([&sink] { ++sink; }, 1.0 + (i % 64));
        // Delays run from 1 (i = 0) to 64 (i = 63) and then repeat, so one step of 100 passes them
        // all without real waiting.
        q.AdvanceClock(100.0);
        q.RunPending();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostDelayedAndRelease)->Arg(1000);

/// An atomic save (temp file, fsync, rename) of a store the size the game keeps.
void BM_SettingsSave(benchmark::State& state) {
    // The process id in the name keeps simultaneous runs out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("vorn-bench-" + std::to_string(getpid()));
    {
        Settings s(dir / "settings.json");
        s.SetInt("screenresolutionWid", 2400);
        s.SetInt("screenresolutionHi", 1080);
        for (auto _ : state)
            benchmark::DoNotOptimize(s.Save());
    }
    // Comes after the inner block, so the Settings object is destroyed before its directory goes.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
