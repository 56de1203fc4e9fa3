// Per-frame cost of the demo character: parameters set by name, Update with the base layer (2D
// locomotion blend) and the armed upper-body layer, then an IK pass with both hands, both feet and
// the look-at. Heap allocations during the timed frames are counted by a replaced operator new and
// must be zero.

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/animation/Animation.h"

long long AllocationCount(); // AllocationCounter.cpp

namespace {

using namespace vorn;

constexpr float kDt = 1.0f / 60.0f;

// characters and roots run in parallel: index i is the same character in both. An empty characters
// list after construction means the controller did not load, which Run checks for.
struct Crowd {
    std::vector<std::unique_ptr<AnimatorInstance>> characters;
    std::vector<RigidTransform> roots;
    float time = 0.0f;

    explicit Crowd(int n) {
        // Static, so the file is read once per process and shared by every crowd. A failed load is
        // kept as well: later crowds come out empty too.
        static const auto controller =
            LoadAnimatorController(std::filesystem::path(VORN_SOURCE_DIR) / "content/anim/Character.json")
                .controller;
        static const auto skeleton = std::make_shared<const Skeleton>(HumanoidFactory::CreateSkeleton());
        if (!controller) return;
        for (int i = 0; i < n; ++i) {
            characters.push_back(std::make_unique<AnimatorInstance>(controller, skeleton));
            characters.back()->SetBool("armed", true);
            characters.back()->SetLayerWeight(1, 1.0f);
            RigidTransform root;
            // Rows of ten, 2 units apart: i = 37 stands at x = 14, z = 6.
            root.position = {static_cast<float>(i % 10) * 2.0f, 0.0f, static_cast<float>(i / 10) * 2.0f};
            roots.push_back(root);
        }
        // Half a second of game time. IK is on even for the update-only benchmark, and whatever
        // these frames allocate falls before Run starts its count.
        for (int f = 0; f < 30; ++f)
            Frame(true); // settle into the armed states
    }

    // One frame of every character, as the scene layer and the character controller drive it.
    void Frame(bool ik) {
        time += kDt;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            AnimatorInstance& a = *characters[i];
            // The offset keeps the characters out of step, so they do not all blend the same pose:
            // character 10 runs 3.7 s ahead of character 0.
            const float phase = time + static_cast<float>(i) * 0.37f;
            a.SetFloat("vertical", 3.0f * std::sin(phase * 0.5f));
            a.SetFloat("horizontal", 3.0f * std::cos(phase * 0.3f));
            a.SetFloat("bodyrotation", 0.0f);
            a.SetBool("armed", true);
            a.SetBool("isgrounded", true);
            a.SetBool("crouched", false);
            a.Update(kDt);
            if (!ik) continue;
            // Has to follow Update and precede the goals: the foot and body goals below adjust the
            // values found there, while the hand and look-at positions are set outright.
            a.BeginIKPass(roots[i]);
            IKGoals& g = a.Goals();
            const glm::vec3 chest = a.BoneWorld(HumanBodyBones::UpperChest).position;
            g[AvatarIKGoal::RightHand].position = chest + glm::vec3(0.15f, -0.05f, 0.35f);
            g[AvatarIKGoal::RightHand].positionWeight = 1.0f;
            g[AvatarIKGoal::RightHand].rotationWeight = 1.0f;
            g[AvatarIKGoal::LeftHand].position = chest + glm::vec3(-0.05f, -0.02f, 0.55f);
            g[AvatarIKGoal::LeftHand].positionWeight = 1.0f;
            g[AvatarIKGoal::LeftHand].rotationWeight = 1.0f;
            for (const AvatarIKGoal foot : {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot}) {
                // Only ever raises the foot: with the root at 0, a goal at 0.04 becomes 0.1 and
                // one at 0.25 stays.
                g[foot].position.y = std::max(g[foot].position.y, roots[i].position.y + 0.1f);
                g[foot].positionWeight = 1.0f;
                g[foot].rotationWeight = 0.5f;
            }
            g.bodyPosition.y -= 0.02f;
            g.lookAt.position = chest + glm::vec3(std::sin(phase), 0.2f, 10.0f);
            g.lookAt.weight = 1.0f;
            g.lookAt.bodyWeight = 0.5f;
            g.lookAt.headWeight = 1.0f;
            a.SolveIK();
            // Makes the pose count as used, so the optimizer cannot drop the work that produced
            // it.
            benchmark::DoNotOptimize(a.GetPose().local.data());
        }
    }
};

void Run(benchmark::State& state, bool ik) {
    const int n = static_cast<int>(state.range(0));
    Crowd crowd(n);
    if (crowd.characters.empty()) {
        state.SkipWithError("content/anim/Character.json did not load");
        return;
    }
    {
        // One deliberate allocation must move the counter. Without this check, a build where the
        // replaced operator new is not linked in would report zero allocations and pass.
        const long long probe = AllocationCount();
        benchmark::DoNotOptimize(std::make_unique<int>(1));
        if (AllocationCount() == probe) {
            state.SkipWithError("the allocation counter is not in effect");
            return;
        }
    }
    // Taken after the crowd is built, settled and probed, so that the difference covers the timed
    // loop alone.
    const long long before = AllocationCount();
    long long frames = 0;
    for (auto _ : state) {
        crowd.Frame(ik);
        ++frames;
    }
    const long long allocations = AllocationCount() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    // The inverted rate is seconds per character per frame: 1000 frames of 100 characters in 0.5 s
    // give 0.5 / 100000 = 5 microseconds.
    state.counters["per_character"] = benchmark::Counter(
        static_cast<double>(frames) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Tests the total, not the average, so a single allocation in the whole run fails the
    // benchmark.
    if (allocations != 0) state.SkipWithError("heap allocation during frames");
}

void BM_CharacterFrame(benchmark::State& state) {
    Run(state, true);
}
void BM_UpdateOnly(benchmark::State& state) {
    Run(state, false);
}

// One character shows the bare cost, a hundred how it scales; per_character makes the two
// comparable.
BENCHMARK(BM_CharacterFrame)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateOnly)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
