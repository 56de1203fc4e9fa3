// The real Hub level at 1280 x 720 (course, shooting range, the player's body, the HUD) with the orbit
// camera turning every frame. One frame is split by clocks placed between the engine's modules:
//   game_ms     everything before rendering (input, physics, behaviours, animation)
//   ui_ms       the UI module building its draw list
//   render_ms   the render module: scene sync, culling, sorting, batching, overlay, and the backend's
//               calls (with OpenGL: uniform and buffer uploads and the driver's work inside each call)
//   finish_ms   glFinish after the submission: rasterisation the driver had still queued
//   present_ms  the buffer swap
// The headless renderer runs the same front end with every GL call stubbed out, so its render_ms is
// the CPU spent in our own code alone. Allocations per frame are counted in steady state.

#include "common/AllocationCounter.h"

#include "../../tests/engine/render/XvfbServer.h"

#include "engine/animation/AnimationModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace vorn {
namespace {

using Clock = std::chrono::steady_clock;

/// Seconds between marks, summed over frames.
struct FrameClocks {
    Clock::time_point tickStart, uiStart, renderStart, renderEnd, endStart;
    double game = 0, ui = 0, render = 0, finish = 0, present = 0;
    bool finishAfterRender = false;
};

/// A module that only marks a time in the stages named by its callbacks.
class Mark : public EngineModule {
public:
    Mark(FrameClocks& c, int which) : c_(c), which_(which) {}
    void Render(Engine& engine) override {
        const auto now = Clock::now();
        if (which_ == 0) {
            c_.uiStart = now;
            c_.game += std::chrono::duration<double>(now - c_.tickStart).count();
        } else if (which_ == 1) {
            c_.renderStart = now;
            c_.ui += std::chrono::duration<double>(now - c_.uiStart).count();
        } else {
            c_.render += std::chrono::duration<double>(now - c_.renderStart).count();
            if (c_.finishAfterRender) {
                if (Renderer* r = engine.GetModule<RenderModule>()->renderer()) r->WaitIdle();
                c_.finish += std::chrono::duration<double>(Clock::now() - now).count();
            }
        }
    }
    void EndFrame(Engine&) override {
        const auto now = Clock::now();
        if (which_ == 1) c_.endStart = now; // just before the render module's EndFrame (the swap)
        if (which_ == 2) c_.present += std::chrono::duration<double>(now - c_.endStart).count();
    }

private:
    FrameClocks& c_;
    int which_;
};

struct HubScene {
    explicit HubScene(RenderMode mode, bool gles = false)
        : engine(EngineSettings{mode == RenderMode::Off, true}) {
        engine.AddModule<PhysicsModule>(engine);
        engine.AddModule<AnimationModule>(engine);
        AudioSettings audio;
        audio.backend = AudioBackend::Silent;
        engine.AddModule<AudioModule>(engine, audio);
        engine.AddModule<Mark>(clocks, 0);
        engine.AddModule<UiModule>(engine);
        engine.AddModule<Mark>(clocks, 1);
        RenderModuleSettings s;
        s.mode = mode;
        s.window.width = 1280;
        s.window.height = 720;
        s.window.vsync = false;
        s.window.resizable = false;
        s.window.gles = gles;
        module = &engine.AddModule<RenderModule>(engine, s);
        engine.AddModule<Mark>(clocks, 2);
        engine.input().SetDevice(&device);
        if (auto error = engine.levels().LoadLevel("Hub")) throw std::runtime_error(error->ToString());
        // The crates settle and every first-use upload happens before anything is counted.
        for (int i = 0; i < 240; ++i)
            Frame();
    }
    void Frame() {
        device.MoveMouse(3.0f, 0.0f); // the orbit camera sweeps round the player
        clocks.tickStart = Clock::now();
        engine.Tick(1.0f / 60.0f);
    }
    int MeshRenderers() {
        int n = 0;
        engine.world().ForEachObject([&](GameObject& go) {
            if (go.activeInHierarchy() && go.GetComponent<MeshRenderer>()) ++n;
        });
        return n;
    }

    FrameClocks clocks;
    Engine engine;
    ScriptedInputDevice device;
    RenderModule* module = nullptr;
};

void RunHub(benchmark::State& state, HubScene& hub) {
    hub.clocks = {};
    hub.clocks.finishAfterRender = hub.module->mode() == RenderMode::Window;
    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        hub.Frame();
        ++frames;
    }
    const double n = static_cast<double>(frames);
    const FrameClocks& c = hub.clocks;
    state.counters["allocs/frame"] = static_cast<double>(bench::Allocations() - before) / n;
    state.counters["game_ms"] = 1e3 * c.game / n;
    state.counters["ui_ms"] = 1e3 * c.ui / n;
    state.counters["render_ms"] = 1e3 * c.render / n;
    state.counters["finish_ms"] = 1e3 * c.finish / n;
    state.counters["present_ms"] = 1e3 * c.present / n;
    state.counters["meshRenderers"] = hub.MeshRenderers();
    if (Renderer* r = hub.module->renderer()) {
        state.counters["drawCalls"] = r->Stats().drawCalls;
        state.counters["drawn"] = r->Stats().instancesDrawn;
        state.counters["culled"] = r->Stats().instancesCulled;
        state.counters["triangles"] = r->Stats().triangles;
    }
}

/// The Hub, or null (the benchmark skipped with the loading error) when the level does not load.
std::unique_ptr<HubScene> MakeHub(benchmark::State& state, RenderMode mode, bool gles = false) {
    try {
        return std::make_unique<HubScene>(mode, gles);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

void BM_HubFrame_RenderingOff(benchmark::State& state) {
    if (auto hub = MakeHub(state, RenderMode::Off)) RunHub(state, *hub);
}
BENCHMARK(BM_HubFrame_RenderingOff)->Unit(benchmark::kMillisecond);

void BM_HubFrame_HeadlessRenderer(benchmark::State& state) {
    if (auto hub = MakeHub(state, RenderMode::Headless)) RunHub(state, *hub);
}
BENCHMARK(BM_HubFrame_HeadlessRenderer)->Unit(benchmark::kMillisecond);

/// The Hub in a window on Xvfb: GL 3.3 core, or OpenGL ES 3.0 (the context the browser gives).
void HubOnXvfb(benchmark::State& state, bool gles) {
    std::string why;
    auto server = vorn::testing::XvfbServer::Start(&why);
    if (!server) {
        state.SkipWithError(("no X server: " + why).c_str());
        return;
    }
    auto hub = MakeHub(state, RenderMode::Window, gles);
    if (!hub) return;
    if (hub->module->mode() != RenderMode::Window) {
        state.SkipWithError(gles ? "no OpenGL ES 3.0 window" : "no OpenGL window");
        return;
    }
    RunHub(state, *hub);
}

void BM_HubFrame_OpenGLUnderXvfb(benchmark::State& state) {
    HubOnXvfb(state, false);
}
BENCHMARK(BM_HubFrame_OpenGLUnderXvfb)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_HubFrame_OpenGLESUnderXvfb(benchmark::State& state) {
    HubOnXvfb(state, true);
}
BENCHMARK(BM_HubFrame_OpenGLESUnderXvfb)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
} // namespace vorn
