// The audio part of a frame: 100 moving AudioSources (half of them 3D loops) kept in step with
// their transforms, a listener, and a randomly pitched one-shot every frame; heap allocations counted.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "engine/audio/Audio.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {

void BM_AudioFrameHundredSources(benchmark::State& state) {
    Engine engine{EngineSettings{true, false}};
    AudioModule& audio = engine.AddModule<AudioModule>(engine, std::make_unique<SilentAudioDevice>(64));
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 100; ++i) {
        GameObject& go = engine.world().CreateGameObject("Source " + std::to_string(i));
        auto& s = go.AddComponent<AudioSource>();
        s.clip = "engine_hum";
        s.loop = true;
        s.spatialBlend = i % 2 ? 1.0f : 0.0f;
        if (i % 2) s.Play();
        sources.push_back(&s);
    }
    engine.world().CreateGameObject("Camera").AddComponent<AudioListener>();
    for (int i = 0; i < 10; ++i)
        engine.Tick(1.0f / 60);

    long long frame = 0;
    const long long before = bench::Allocations();
    for (auto _ : state) {
        for (size_t i = 0; i < sources.size(); ++i)
            sources[i]->transform().SetPosition({float(i), 0, float(frame % 50)});
        AudioSource& shooter = *sources[static_cast<size_t>(frame % 100)];
        shooter.pitch = 0.9f + 0.002f * float(frame % 100);
        shooter.PlayOneShot("gunshot");
        engine.Tick(1.0f / 60);
        ++frame;
    }
    state.counters["allocs_per_frame"] = double(bench::Allocations() - before) / double(state.iterations());
    state.counters["voices"] = double(audio.system().ActiveVoiceCount());
}
BENCHMARK(BM_AudioFrameHundredSources)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
