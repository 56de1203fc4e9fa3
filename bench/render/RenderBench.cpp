// Render module frame cost: a 500-mesh scene with moving objects, with rendering off (the headless
// game), with the headless renderer (sync, culling, batching; no GPU), and with OpenGL under Xvfb.
// Counters: allocations per frame once the scene runs.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

#include "../../tests/engine/render/XvfbServer.h"

#include "engine/render/Render.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace vorn {
namespace {

// Builds one fixed scene per benchmark and times whole engine ticks on it in three render modes.
// The constructor adds the render module, fills the world and runs a few frames, so setup and
// first-frame work stay out of the timing. RunFrames then drives Frame, which nudges the moving
// objects before each tick, and reports the counters. Renderer counters appear only where the
// module has a renderer.
struct Scene500 {
    explicit Scene500(RenderMode mode) : engine(EngineSettings{mode == RenderMode::Off, false}) {
        RenderModuleSettings s;
        s.mode = mode;
        s.window.width = 1280;
        s.window.height = 720;
        s.window.vsync = false;
        s.window.resizable = false;
        module = &engine.AddModule<RenderModule>(engine, s);
        World& w = engine.world();
        GameObject& cam = w.CreateGameObject("Camera");
        cam.transform().SetPosition({0, 12, -30});
        cam.transform().SetEulerAngles({20, 0, 0});
        cam.AddComponent<Camera>();
        GameObject& sun = w.CreateGameObject("Sun");
        sun.transform().SetEulerAngles({50, 30, 0});
        sun.AddComponent<Light>();
        const char* shapes[] = {"Cube", "Sphere", "Capsule", "Cylinder", "Ramp"};
        for (int i = 0; i < 500; ++i) {
            GameObject& go = w.CreateGameObject("Mesh");
            // Rows of 25, two units apart: i = 0 lands at x = -25, z = 0 and i = 499 at x = 23, z
            // = 38.
            go.transform().SetPosition(
                {static_cast<float>(i % 25) * 2 - 25, 0.5f, static_cast<float>(i / 25) * 2});
            go.AddComponent<MeshFilter>().SetMesh(shapes[i % 5]);
            // Red takes 0.2, 0.5 or 0.8 by i % 3; with five shapes by i % 5 that makes 15 shape
            // and colour pairs.
            go.AddComponent<MeshRenderer>().color = Color{0.2f + 0.6f * (i % 3) / 2.0f, 0.5f, 0.7f, 1};
            // Picks 50 objects. A multiple of 10 is also a multiple of 5, so all of them are
            // cubes.
            if (i % 10 == 0) movers.push_back(&go.transform());
        }
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    void Frame() {
        const float t = static_cast<float>(engine.time().time);
        // The offset is added to the current height, so it accumulates; a single step is at most
        // 0.01.
        for (Transform* m : movers) // a tenth of the scene moves every frame
            m->SetPosition(m->position() + Vector3(0, std::sin(t) * 0.01f, 0));
        engine.Tick(1.0f / 60.0f);
    }
    Engine engine;
    RenderModule* module;
    // Non-owning pointers into the engine's world; the objects must not be destroyed while Frame
    // is still called.
    std::vector<Transform*> movers;
};

void RunFrames(benchmark::State& state, Scene500& scene) {
    // Read after the scene's constructor has finished, so building and warm-up allocations are not
    // counted.
    const long long before = bench::Allocations();
    for (auto _ : state)
        scene.Frame();
    // Stands outside the timed loop, so this wait does not add to the frame time.
    if (scene.module->renderer()) scene.module->renderer()->WaitIdle();
    state.counters["allocs/frame"] = static_cast<double>(bench::Allocations() - before) / state.iterations();
    if (Renderer* r = scene.module->renderer()) {
        state.counters["drawCalls"] = r->Stats().drawCalls;
        state.counters["drawn"] = r->Stats().instancesDrawn;
    }
}

void BM_Frame500_RenderingOff(benchmark::State& state) {
    Scene500 scene(RenderMode::Off);
    RunFrames(state, scene);
}
BENCHMARK(BM_Frame500_RenderingOff)->Unit(benchmark::kMicrosecond);

void BM_Frame500_HeadlessRenderer(benchmark::State& state) {
    Scene500 scene(RenderMode::Headless);
    RunFrames(state, scene);
}
BENCHMARK(BM_Frame500_HeadlessRenderer)->Unit(benchmark::kMicrosecond);

void BM_Frame500_OpenGLUnderXvfb(benchmark::State& state) {
    std::string why;
    // Declared before the scene so that it is destroyed after it: the X server outlives the window
    // that uses it.
    auto server = vorn::testing::XvfbServer::Start(&why);
    if (!server) {
        state.SkipWithError(("no X server: " + why).c_str());
        return;
    }
    Scene500 scene(RenderMode::Window);
    // The module can end up in a mode other than the one requested; skipping avoids reporting that
    // mode's time under the OpenGL name.
    if (scene.module->mode() != RenderMode::Window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    RunFrames(state, scene);
}
BENCHMARK(BM_Frame500_OpenGLUnderXvfb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace vorn

// HubFrameBench.cpp registers benchmarks but has no main of its own; linked with this file, they
// run from here.
BENCHMARK_MAIN();
