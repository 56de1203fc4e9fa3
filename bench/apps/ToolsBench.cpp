// The per-frame cost of the developer tools on the Hub, headless, half-way through its tour (the
// firearms taken, shots in the air): the state report's look at the world after a frame, and the
// recorder writing one frame's device state. Heap allocations per frame are reported beside.

#include <cstdio>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "apps/vorn/Modules.h"
#include "apps/vorn/Record.h"
#include "apps/vorn/Report.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Scene.h"

long long AllocationCount();

namespace vorn {
namespace {

struct TouredHub {
    TouredHub() : engine(EngineSettings{true, true}) {
        AddGameModules(engine);
        if (!device.LoadScript("content/tours/Hub.txt").empty()) throw std::runtime_error("no tour");
        engine.input().SetDevice(&device);
        if (auto error = engine.levels().LoadLevel("Hub")) throw std::runtime_error(error->ToString());
        for (int i = 0; i < 60 * 27; ++i) // into the rifle's burst
            engine.Tick(1.0f / 60.0f);
    }
    Engine engine;
    ScriptedInputDevice device;
};

void BM_StateReportFrame(benchmark::State& state) {
    TouredHub hub;
    StateReport report(ReportOptions{});
    report.Frame(hub.engine, 1); // first sight of the firearms
    const long long before = AllocationCount();
    int frames = 0;
    for (auto _ : state) {
        report.Frame(hub.engine, ++frames);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] = static_cast<double>(AllocationCount() - before) / frames;
    state.counters["objects"] = static_cast<double>(hub.engine.world().objectCount());
}
BENCHMARK(BM_StateReportFrame);

void BM_RecorderFrame(benchmark::State& state) {
    ScriptedInputDevice inner;
    if (!inner.LoadScriptText("0 press A\n0 press LeftShift\n0 press mouse1\n", "held.txt").empty())
        state.SkipWithError("script");
    InputRecorder recorder(inner);
    RunSetup setup;
    setup.level = "Hub";
    if (!recorder.Open("/dev/null", setup).empty()) state.SkipWithError("cannot write /dev/null");
    RawInputState raw;
    recorder.BeginFrame(1.0f / 60.0f);
    recorder.Poll(raw); // the first frame writes everything
    const long long before = AllocationCount();
    int frames = 0;
    for (auto _ : state) {
        // A moving mouse every frame: the common case while playing.
        inner.MoveMouse(3.0f, -1.5f);
        raw.ClearFrameEvents();
        recorder.BeginFrame(1.0f / 60.0f);
        recorder.Poll(raw);
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(AllocationCount() - before) / frames;
}
BENCHMARK(BM_RecorderFrame);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
