// One frame of the Hub: the player character walking back and forth with the orbit camera and the
// input component, headless. Reported per frame (one physics step per frame): the whole tick with
// the physics world's step timed inside it and the rest, and the hooks of the character, camera
// rig and input component alone, with heap allocations per frame in steady state.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"
#include "common/StepClock.h"

#include <chrono>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "engine/animation/AnimationModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"
#include "game/camera/CamPivotController.h"
#include "game/character/ThirdPersonController.h"
#include "game/input/VornInputSystem.h"

namespace vorn {
namespace {

constexpr float kFrame = 0.02f; ///< one frame = one physics step

using bench::StepClock;
using bench::StepClockStart;
using bench::StepClockStop;

struct Hub {
    Hub() : engine(EngineSettings{true, true}) {
        engine.AddModule<StepClockStart>(clock);
        engine.AddModule<PhysicsModule>(engine);
        engine.AddModule<StepClockStop>(clock);
        engine.AddModule<AnimationModule>(engine);
        engine.AddModule<UiModule>(engine);
        AudioSettings audio;
        audio.backend = AudioBackend::Silent;
        engine.AddModule<AudioModule>(engine, audio);
        engine.AddModule<RenderModule>(engine);
        engine.input().SetDevice(&device);
        if (auto error = engine.levels().LoadLevel("Hub")) throw std::runtime_error(error->ToString());
        World& world = engine.world();
        player = world.FindObjectOfType<ThirdPersonController>();
        rig = world.FindObjectOfType<CamPivotController>();
        input = world.FindObjectOfType<VornInputSystem>();
        physics = engine.GetModule<PhysicsModule>();
        if (!player || !rig || !input || !physics) throw std::runtime_error("Hub lacks a part");
        start = player->transform().position();
        // Warm up: every path of the walk cycle runs once before counting.
        for (int i = 0; i < 600; ++i)
            Frame();
    }

    /// Scripted player: walks a curve for 2 s, then back, turning the camera a little each frame.
    void Drive() {
        const int phase = (frame / 100) % 2;
        device.SetGamepadAxis(GamepadAxis::LeftX, phase ? -0.4f : 0.4f);
        device.SetGamepadAxis(GamepadAxis::LeftY, phase ? -1.0f : 1.0f);
        device.MoveMouse(phase ? -2.0f : 2.0f, 0);
        if (frame % 400 == 0) player->transform().SetPosition(start); // stay on the course
        ++frame;
    }
    void Frame() {
        Drive();
        engine.Tick(kFrame);
    }

    StepClock clock;
    Engine engine;
    ScriptedInputDevice device;
    ThirdPersonController* player = nullptr;
    CamPivotController* rig = nullptr;
    VornInputSystem* input = nullptr;
    PhysicsModule* physics = nullptr;
    Vector3 start{0, 0, 0};
    long long frame = 0;
};

void Report(benchmark::State& state, long long allocations, long long frames) {
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}

void BM_HubFrame(benchmark::State& state) {
    Hub hub;
    const long long before = bench::Allocations();
    hub.clock.seconds = 0;
    long long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        hub.Frame();
        ++frames;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Report(state, bench::Allocations() - before, frames);
    state.counters["physics_step_us"] = 1e6 * hub.clock.seconds / double(frames);
    state.counters["without_physics_us"] = 1e6 * (total - hub.clock.seconds) / double(frames);
    state.counters["walked_m"] = Distance(hub.player->transform().position(), hub.start);
}
BENCHMARK(BM_HubFrame)->Unit(benchmark::kMicrosecond);

/// The three components' hooks alone, timed inside whole frames (manual time): the character's
/// physics step and frame cycle, the rig's physics step, frame and late steps, the input refresh.
void BM_CharacterCameraInputHooks(benchmark::State& state) {
    Hub hub;
    long long allocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        hub.Frame();
        const long long before = bench::Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        hub.input->Update();
        hub.player->FixedUpdate();
        hub.rig->FixedUpdate();
        hub.player->Update();
        hub.rig->Update();
        hub.rig->LateUpdate();
        const auto t1 = std::chrono::steady_clock::now();
        allocations += bench::Allocations() - before;
        ++frames;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    Report(state, allocations, frames);
}
BENCHMARK(BM_CharacterCameraInputHooks)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
