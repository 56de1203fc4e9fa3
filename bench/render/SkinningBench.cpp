// The shipped mannequin (12k vertices, 46 bones) driven by the character's controller: per frame the
// animator update (retargeted onto the model's bones), the world pose and the skinning matrices, as
// the CPU side of a skinned character costs. Allocations in the timed frames must be zero. And the
// import of the model file itself.

#include <benchmark/benchmark.h>

#include "common/AllocationCounter.h"
#include "engine/animation/Animation.h"
#include "engine/platform/Paths.h"
#include "engine/render/ModelBody.h"
#include "engine/render/ModelFile.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Skinning.h"
#include "engine/scene/Scene.h"

namespace {

using namespace vorn;

std::filesystem::path ModelPath() {
    return *SafeContentPath("Mannequin.glb", "models", "");
}

void BM_SkinnedCharacterFrame(benchmark::State& state) {
    ModelFile model;
    std::string error;
    const auto controller =
        LoadAnimatorController(std::filesystem::path(VORN_SOURCE_DIR) / "content/anim/Character.json")
            .controller;
    if (!ReadModelFile(ModelPath(), model, error) || !controller) {
        state.SkipWithError(error.empty() ? "no controller" : error.c_str());
        return;
    }
    AnimatorInstance anim(controller, model.skeleton);
    anim.SetBool("armed", true);
    anim.SetLayerWeight(1, 1.0f);
    std::vector<RigidTransform> world;
    std::vector<glm::mat4> skin;
    float t = 0;
    auto frame = [&] {
        t += 1.0f / 60.0f;
        anim.SetFloat("vertical", 3.0f * std::sin(t * 0.5f));
        anim.SetFloat("horizontal", 3.0f * std::cos(t * 0.3f));
        anim.Update(1.0f / 60.0f);
        ComputeWorldPose(*model.skeleton, anim.GetPose(), {}, world);
        ComputeSkinMatrices(world, model.inverseBind, skin);
    };
    for (int i = 0; i < 30; ++i)
        frame();
    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(skin.data());
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::Allocations() - before) / std::max(1LL, frames);
    state.counters["vertices"] = model.body.mesh.VertexCount();
    state.counters["bones"] = model.skeleton->BoneCount();
}
BENCHMARK(BM_SkinnedCharacterFrame)->Unit(benchmark::kMicrosecond);

// What the render module does per skinned body each windowed frame: the bone objects' poses relative
// to the body, the skinning matrices and the pose box (the GPU then blends the vertices).
void BM_SkinnedRendererPose(benchmark::State& state) {
    Engine engine(EngineSettings{true, false});
    engine.AddModule<AnimationModule>();
    GameObject* made = nullptr;
    {
        World::NoWakeScope asleep(engine.world()); // fields first, as a level file sets them
        made = &engine.world().CreateGameObject("Mannequin");
        made->AddComponent<ModelBody>().model = "Mannequin.glb";
        made->AddComponent<Animator>().controller = "Character";
    }
    engine.world().Wake(*made);
    GameObject& go = *made;
    auto* skinned = go.GetComponent<SkinnedMeshRenderer>();
    for (int i = 0; i < 30; ++i) {
        go.GetComponent<Animator>()->SetFloat("velocity", 1.0f);
        engine.Tick(1.0f / 60.0f);
    }
    if (!skinned || !skinned->UpdatePose()) {
        state.SkipWithError("no skinned body");
        return;
    }
    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        skinned->UpdatePose();
        benchmark::DoNotOptimize(skinned->skinMatrices().data());
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::Allocations() - before) / std::max(1LL, frames);
}
BENCHMARK(BM_SkinnedRendererPose)->Unit(benchmark::kMicrosecond);

void BM_ImportShippedModel(benchmark::State& state) {
    for (auto _ : state) {
        ModelFile model;
        std::string error;
        if (!ReadModelFile(ModelPath(), model, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(model.clips.data());
    }
}
BENCHMARK(BM_ImportShippedModel)->Unit(benchmark::kMillisecond);

} // namespace
