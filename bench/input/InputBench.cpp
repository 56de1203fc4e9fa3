// Per-frame cost of the input system with the shipped bindings: one BeginFrame plus the name lookups
// that a frame of gameplay makes. Also counts heap allocations per frame (the goal is none).

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

/// Heap allocations so far (counted by the replacement operator new in AllocationCounter.cpp).
long long AllocationCount();

namespace {

using namespace vorn;

struct Rig {
    InputSystem input;
    ScriptedInputDevice device;
    Rig() {
        input.SetDevice(&device);
        const std::string error = input.LoadSettings(std::string(VORN_SOURCE_DIR) + "/content/input.json");
        if (!error.empty()) std::abort();
    }
};

/// The queries a frame of the character, camera and input component make (about two dozen).
float GameplayQueries(const InputSystem& in) {
    float sum = 0.0f;
    for (const char* name : {"Fire1", "Fire2", "Jump", "Run", "Roll", "Crouch", "Reload", "Interact",
                             "Interact", "Next", "Previous"}) {
        sum += static_cast<float>(in.GetButton(name) + in.GetButtonDown(name) + in.GetButtonUp(name));
    }
    for (const char* name :
         {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Crouch", "Crouch", "Mouse ScrollWheel"}) {
        sum += in.GetAxis(name);
    }
    sum += static_cast<float>(in.GetKeyUp(KeyCode::L) + in.GetKeyDown(KeyCode::Escape) +
                              in.GetKeyDown(KeyCode::G));
    return sum;
}

void BM_InputFrame(benchmark::State& state) {
    Rig rig;
    int frame = 0;
    long long allocations = 0;
    for (auto _ : state) {
        // Some activity each frame so the edge and smoothing paths run.
        (frame % 2 ? rig.device.Release(KeyCode::W) : rig.device.Press(KeyCode::W));
        rig.device.MoveMouse(3.0f, -1.0f);
        const long long before = AllocationCount();
        rig.input.BeginFrame(1.0f / 60.0f);
        benchmark::DoNotOptimize(GameplayQueries(rig.input));
        allocations += AllocationCount() - before;
        ++frame;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_InputFrame);

void BM_BeginFrameOnly(benchmark::State& state) {
    Rig rig;
    int frame = 0;
    for (auto _ : state) {
        (frame++ % 2 ? rig.device.Release(KeyCode::W) : rig.device.Press(KeyCode::W));
        rig.input.BeginFrame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_BeginFrameOnly);

void BM_ButtonLookup(benchmark::State& state) {
    Rig rig;
    rig.input.BeginFrame(1.0f / 60.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.input.GetButtonDown("Mouse ScrollWheel"));
}
BENCHMARK(BM_ButtonLookup);

} // namespace

BENCHMARK_MAIN();
