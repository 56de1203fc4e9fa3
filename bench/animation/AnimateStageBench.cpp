// One Animate stage of a crowd of demo characters through the component layer: each character's
// behaviour sets its parameters by name in Update, then the module advances the state machines,
// applies root motion, runs the IK hook (hands, feet, look-at, body) and solves it, writes the bone
// transforms and dispatches the clips' events. Allocations during the timed frames must be zero.

#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/animation/Animation.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"

long long AllocationCount(); // AllocationCounter.cpp

namespace {

using namespace vorn;

constexpr float kDt = 1.0f / 60.0f;

// What a character controller does with its animator, reduced to the animator calls.
class CrowdDriver : public Behaviour {
public:
    float phase = 0.0f;
    int events = 0;
    void Update() override {
        Animator* a = GetComponent<Animator>();
        phase += kDt;
        a->SetFloat("vertical", 3.0f * std::sin(phase * 0.5f), 0.1f, kDt);
        a->SetFloat("horizontal", 3.0f * std::cos(phase * 0.3f), 0.1f, kDt);
        a->SetFloat("velocity", 0.75f + 0.5f * std::sin(phase));
        a->SetFloat("bodyrotation", 0.0f);
        a->SetBool("armed", true);
        a->SetBool("isgrounded", true);
        a->SetLayerWeight(1, 1.0f);
    }
    void OnAnimatorMove() override { benchmark::DoNotOptimize(GetComponent<Animator>()->deltaPosition()); }
    void OnAnimatorIK(int) override {
        Animator* a = GetComponent<Animator>();
        const Vector3 chest = a->bodyPosition() + Vector3(0, 0.4f, 0);
        a->SetIKPosition(AvatarIKGoal::RightHand, chest + Vector3(0.15f, -0.05f, 0.35f));
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
        a->SetIKPosition(AvatarIKGoal::LeftHand, chest + Vector3(-0.05f, -0.02f, 0.55f));
        a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
        for (const AvatarIKGoal foot : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot}) {
            Vector3 p = a->GetIKPosition(foot);
            p.y = std::max(p.y, 0.1f);
            a->SetIKPosition(foot, p);
            a->SetIKPositionWeight(foot, 1.0f);
        }
        a->SetBodyPosition(a->bodyPosition() + Vector3(0, -0.02f, 0));
        a->SetLookAtPosition(chest + Vector3(std::sin(phase), 0.2f, 10.0f));
        a->SetLookAtWeight(1.0f, 0.5f, 1.0f);
    }
    void Hit() { ++events; }
};
VORN_COMPONENT(CrowdDriver, VORN_METHOD(Hit));

void BM_AnimateStage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LogCapture quiet; // the demo clips' events find no receivers here
    Engine engine(EngineSettings{true, false});
    auto& module = engine.AddModule<AnimationModule>();
    std::vector<Animator*> animators;
    for (int i = 0; i < n; ++i) {
        GameObject& go = engine.world().CreateGameObject("Character");
        go.transform().SetPosition(
            Vector3(static_cast<float>(i % 5) * 2.0f, 0, static_cast<float>(i / 5) * 2.0f));
        go.AddComponent<HumanoidBody>();
        Animator& a = go.AddComponent<Animator>();
        a.SetController("Character");
        go.AddComponent<CrowdDriver>().phase = static_cast<float>(i) * 0.37f;
        animators.push_back(&a);
    }
    if (!animators.front()->hasController()) {
        state.SkipWithError("content/anim/Character.json did not load");
        return;
    }
    for (int f = 0; f < 60; ++f)
        engine.Tick(kDt); // settle: armed states, scratch buffers, log-once lists
    std::vector<CrowdDriver*> drivers;
    engine.world().FindObjectsOfType(drivers);

    const long long before = AllocationCount();
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (CrowdDriver* d : drivers)
            d->Update(); // the Update stage, outside the timing
        state.ResumeTiming();
        module.Animate(engine, kDt);
        ++frames;
    }
    const long long allocations = AllocationCount() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["per_character"] = benchmark::Counter(
        static_cast<double>(frames) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (allocations != 0) state.SkipWithError("heap allocation during frames");
}

BENCHMARK(BM_AnimateStage)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace
