// Firearms under load, headless, with the content's rifle, bullets, flash, casings, impacts and
// holes. The rifle fires once per frame (60 shots per second) at a wall 100 m away; its bullets are
// slowed to 20 m/s so that about 300 are in flight, and about 60 impacts per second leave effects
// and holes. Reported per frame: the whole tick, the physics module's fixed step inside it (the
// pose push of every moved body, the physics world's step and its contact callbacks, where impacts
// spawn their effects and holes) and the rest (behaviours, among them every bullet's swept move,
// spawning, timers, destruction), heap allocations per frame and per shot, and the object count
// once everything fired has expired.
//
// With casings the rifle leaves ~300 of them resting on the floor in a heap; each body added to or
// removed from the physics world then pays for a pass over all their contact pairs, which is what
// makes a shot and a removal expensive in that case. The variant without casings shows the rest.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"
#include "common/StepClock.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio/AudioModule.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "game/camera/CamPivotController.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponAimRotationCenter.h"

namespace vorn {
namespace {

constexpr float kFrame = 1.0f / 60.0f; ///< one frame = one physics step
constexpr float kBulletSpeed = 20;     ///< m/s: 5 s to the wall at 100 m
constexpr float kWallDistance = 100;   ///< m
constexpr int kWarmUpFrames = 16 * 60; ///< until the last pools stop growing

using bench::StepClock;
using bench::StepClockStart;
using bench::StepClockStop;

GameObject& Require(GameObject* object, const char* what) {
    if (!object) throw std::runtime_error(std::string("bench_weapons: no ") + what);
    return *object;
}

struct Range {
    /// `wallDistance` m to the wall; `casings` keeps the rifle's casing template.
    explicit Range(float wallDistance = kWallDistance, bool casings = true)
        : engine(EngineSettings{true, true}) {
        engine.AddModule<StepClockStart>(clock);
        engine.AddModule<PhysicsModule>(engine);
        engine.AddModule<StepClockStop>(clock);
        AudioSettings audio;
        audio.backend = AudioBackend::Silent;
        engine.AddModule<AudioModule>(engine, audio);
        engine.AddModule<RenderModule>(engine);
        Time::SetFixedDeltaTime(kFrame);
        World& w = engine.world();

        GameObject& rigObject = w.CreateGameObject("Camera Rig");
        auto& rig = rigObject.AddComponent<CamPivotController>();
        rig.set_enabled(false); // the camera stays where it is put
        GameObject& cam = w.CreateGameObject("Main Camera", &rigObject.transform());
        cam.tag = "MainCamera";
        rig.mCamera = &cam.AddComponent<Camera>();
        cam.transform().SetPosition(Vector3(0, 1.6f, -1));

        GameObject& holder = w.CreateGameObject("Weapon Holder");
        holder.transform().SetPosition(Vector3(0.3f, 1.4f, 0));
        auto& positions = holder.AddComponent<WeaponAimRotationCenter>();
        GameObject& position = w.CreateGameObject("Position 0", &holder.transform());
        positions.WeaponPositionTransform.push_back(&position.transform());

        GameObject& floor = w.CreateGameObject("Floor");
        // Where the casings land; short, so that no aim ray ends on it.
        floor.transform().SetPosition(Vector3(0, -0.5f, 5));
        floor.AddComponent<BoxCollider>().SetSize(Vector3(30, 1, 30));
        GameObject& wall = w.CreateGameObject("Wall");
        wall.SetLayer(LayerMask::NameToLayer("Walls"));
        wall.transform().SetPosition(Vector3(0, 1.6f, wallDistance));
        wall.AddComponent<BoxCollider>().SetSize(Vector3(40, 20, 0.5f));

        LevelManager& levels = engine.levels();
        GameObject& bullet = Require(levels.GetTemplate("BulletCalculated"), "BulletCalculated template");
        Require(bullet.GetComponent<Bullet>() ? &bullet : nullptr, "Bullet on BulletCalculated")
            .GetComponent<Bullet>()
            ->BulletVelocity = kBulletSpeed;
        GameObject& rifle =
            w.Instantiate(Require(levels.GetTemplate("Rifle"), "Rifle template"), &position.transform());
        weapon = rifle.GetComponent<Weapon>();
        if (!weapon) throw std::runtime_error("bench_weapons: the Rifle has no Weapon");
        weapon->BulletPrefab = &bullet;
        weapon->Fire_Rate = 0;
        weapon->BulletsAmounts = 1 << 30;
        weapon->LossOfAccuracyPerShot = 0.002f; // every bullet reaches the wall
        // The player's aim layers: the aim ray passes bullets and casings (Ignore Raycast).
        weapon->CrosshairHitMask = LayerMask::GetMask({"Default", "Terrain", "Walls", "Vehicle"});
        if (!casings) weapon->BulletCasingPrefab = nullptr;
        engine.Tick(kFrame);
        startObjects = w.objectCount();
    }

    /// One frame with a pull of the trigger when `fire`.
    void Frame(bool fire = true) {
        if (fire) {
            weapon->PullTrigger();
            ++shots;
        }
        engine.Tick(kFrame);
    }
    int Bullets() {
        bullets.clear();
        engine.world().FindObjectsOfType(bullets);
        return static_cast<int>(bullets.size());
    }

    StepClock clock;
    Engine engine;
    Weapon* weapon = nullptr;
    std::vector<Bullet*> bullets;
    size_t startObjects = 0;
    long long shots = 0;
};

/// Steady state: the trigger pulled every frame, ~300 bullets in flight, ~60 impacts per second.
/// Arguments: 1 = with the rifle's casings (~300 resting on the floor), 0 = without; then 1 = the
/// bullets' moves swept in one batch per step (the game's way), 0 = one ray per bullet.
void BM_AutoFireAtAWall(benchmark::State& state) {
    const bool batched = Bullet::SweepInBatches;
    Bullet::SweepInBatches = state.range(1) != 0;
    Range range(kWallDistance, state.range(0) != 0);
    // 16 s: bullets (5 s to the wall), casings, effects and holes (10 s on the wall) at their plateau
    for (int i = 0; i < kWarmUpFrames; ++i)
        range.Frame();
    const int inFlight = range.Bullets();
    const long long before = bench::Allocations();
    const long long shotsBefore = range.shots;
    range.clock.seconds = 0;
    long long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        range.Frame();
        ++frames;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long long allocations = bench::Allocations() - before;
    state.counters["bullets_in_flight"] = inFlight;
    state.counters["objects"] = static_cast<double>(range.engine.world().objectCount());
    state.counters["physics_step_us"] = 1e6 * range.clock.seconds / double(frames);
    state.counters["without_physics_us"] = 1e6 * (total - range.clock.seconds) / double(frames);
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["allocs_per_shot"] = double(allocations) / double(range.shots - shotsBefore);
    // Everything fired expires at the latest 10 s after its impact: the scene is back to its start.
    for (int i = 0; i < 16 * 60; ++i)
        range.Frame(false);
    state.counters["objects_left_over"] =
        static_cast<double>(range.engine.world().objectCount()) - double(range.startObjects);
    // Unused pools give their copies back: the memory of everything fired is returned too.
    for (int i = 0; i < 12 * 60; ++i) // the last holes go 15 s after the last shot, their pool 10 s later
        range.Frame(false);
    state.counters["pooled_left_over"] = static_cast<double>(range.engine.world().pooledCount());
    Bullet::SweepInBatches = batched;
}
BENCHMARK(BM_AutoFireAtAWall)->Args({1, 1})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMicrosecond);

/// One Shot() alone (aim ray, bullet, casing, flash, timers, sound), timed inside the steady state.
/// Argument as above.
void BM_OneShot(benchmark::State& state) {
    Range range(kWallDistance, state.range(0) != 0);
    for (int i = 0; i < kWarmUpFrames; ++i)
        range.Frame();
    long long allocations = 0;
    long long shots = 0;
    for (auto _ : state) {
        range.Frame(false); // the rifle is ready again on this frame
        const long long before = bench::Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        range.weapon->Shot();
        const auto t1 = std::chrono::steady_clock::now();
        allocations += bench::Allocations() - before;
        ++shots;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["allocs_per_shot"] = double(allocations) / double(shots);
}
BENCHMARK(BM_OneShot)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// The rifle in hand and 300 bullets in flight, but nothing fired, hit, spawned or removed: the
/// wall is beyond their reach, casings are off and the flashes are gone before the window opens.
void BM_FramesWithoutShots(benchmark::State& state) {
    Range range(/*wallDistance*/ 400, /*casings*/ false);
    for (int i = 0; i < 300; ++i)
        range.Frame();
    for (int i = 0; i < 130; ++i) // flashes live 2 s
        range.Frame(false);
    const int inFlight = range.Bullets();
    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        range.Frame(false);
        ++frames;
    }
    const long long allocations = bench::Allocations() - before; // before the counters' own names
    state.counters["bullets_in_flight"] = inFlight;
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
// Bullets live 10 s (600 frames): the window ends before the first one fired is removed.
BENCHMARK(BM_FramesWithoutShots)->Iterations(150)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
