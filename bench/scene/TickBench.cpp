// One engine tick of a scene with 1,000 objects and 1,000 behaviours: time per behaviour hook and
// heap allocations per tick in steady state.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "engine/scene/Scene.h"

namespace vorn {
namespace {

class Spinner : public Behaviour {
public:
    float speed = 30;
    Ref<Transform> other;
    void FixedUpdate() override { phase += speed * Time::deltaTime(); }
    void Update() override {
        transform().SetLocalRotation(Euler(0, phase, 0));
        if (other) phase += other->localPosition().x * 1e-6f;
    }
    void LateUpdate() override { phase *= 0.9999f; }
    float phase = 0;
};

struct Scene1000 {
    Scene1000() : engine(EngineSettings{true, false}) {
        Transform* previous = nullptr;
        for (int i = 0; i < 1000; ++i) {
            GameObject& go = engine.world().CreateGameObject("Object " + std::to_string(i));
            go.transform().SetLocalPosition({float(i % 32), 0, float(i / 32)});
            auto& s = go.AddComponent<Spinner>();
            s.other = previous;
            previous = &go.transform();
        }
        for (int i = 0; i < 10; ++i)
            engine.Tick(1.0f / 60); // starts, warm caches
    }
    Engine engine;
};

void BM_TickThousandBehaviours(benchmark::State& state) {
    Scene1000 scene;
    long long before = bench::Allocations();
    long long ticks = 0;
    for (auto _ : state) {
        scene.engine.Tick(1.0f / 60);
        ++ticks;
    }
    long long allocations = bench::Allocations() - before;
    // Per tick at 60 Hz with a 0.02 s fixed step: 1000 Update + 1000 LateUpdate + ~833 FixedUpdate hooks.
    state.counters["allocs_per_tick"] = double(allocations) / double(ticks);
    state.counters["ns_per_hook"] =
        benchmark::Counter(double(ticks) * (2000.0 + 1000.0 * (1.0 / 60) / 0.02),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickThousandBehaviours)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
