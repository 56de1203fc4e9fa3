// The content car and motorcycle driven in full-lock circles on flat ground, headless, one physics
// step per frame: the whole frame, and the two vehicles' own hooks alone (physics step and frame
// step), with heap allocations per frame in steady state. "Airborne" holds both vehicles in the
// air, where every wheel finds no ground and the sunk-mount check casts its line per wheel;
// "max_speed" is the vehicles' speed limit (15 m/s is a yard's pace, 45 the motorcycle's own,
// at which it leans far enough to scrape its skid plate and its circles take it a few hundred
// metres out, where a child collider's offset in its body, read back from world positions, used to
// count as moved every step and rebuild the body's shapes: about 20 allocations a frame, now 0).

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

#include <chrono>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "engine/physics/Physics.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "game/input/VornInput.h"
#include "game/input/VornInputSystem.h"
#include "game/vehicles/Vehicle.h"

namespace vorn {
namespace {

constexpr float kFrame = 0.02f; ///< one frame = one physics step

struct Yard {
    Yard(bool airborne, float speedLimit)
        : engine(EngineSettings{true, true}), maxVelocity(speedLimit), airborne_(airborne) {
        engine.AddModule<PhysicsModule>(engine);
        World& world = engine.world();
        GameObject& ground = world.CreateGameObject("Ground");
        ground.SetLayer(LayerMask::NameToLayer("Terrain"));
        ground.transform().SetPosition(Vector3(0, -0.5f, 0));
        ground.AddComponent<BoxCollider>().SetSize(Vector3(400, 1, 400));
        if (GameObject* controls = engine.levels().GetTemplate("TouchControls")) world.Instantiate(*controls);
        GameObject& table = world.CreateGameObject("Input");
        input = &table.AddComponent<VornInputSystem>();
        input->set_enabled(false); // the benchmark owns the axes
        VORN_INPUT_SYSTEM::VornInput::InputButtons = input;
        car = &Spawn("Car", Vector3(-20, 0, 0));
        bike = &Spawn("Motorcycle", Vector3(20, 0.3f, 0));
        input->MoveHorizontal = 1;
        input->MoveVertical = 0.6f;
        for (int i = 0; i < 300; ++i)
            Frame();
    }

    Vehicle& Spawn(const char* name, Vector3 at) {
        GameObject* prefab = engine.levels().GetTemplate(name);
        if (!prefab) throw std::runtime_error(std::string("no template ") + name);
        Vehicle& v = *engine.world().Instantiate(*prefab, at, QuaternionIdentity()).GetComponent<Vehicle>();
        v.IsOn = true;
        v.MaxVelocity = maxVelocity;
        return v;
    }

    void Frame() {
        if (airborne_)
            for (Vehicle* v : {car, bike}) {
                Transform& t = v->transform();
                t.SetPosition(Vector3(t.position().x, 30, t.position().z));
                v->GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 0, 0));
            }
        engine.Tick(kFrame);
    }

    Engine engine;
    VornInputSystem* input = nullptr;
    Vehicle* car = nullptr;
    Vehicle* bike = nullptr;
    float maxVelocity;
    bool airborne_;
};

void BM_DrivenVehiclesFrame(benchmark::State& state) {
    Yard yard(state.range(0) != 0, float(state.range(1)));
    const long long before = bench::Allocations();
    long long frames = 0;
    for (auto _ : state) {
        yard.Frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(bench::Allocations() - before) / double(frames);
    state.counters["car_upright"] = Dot(yard.car->transform().up(), Vector3Up());
    state.counters["bike_upright"] = Dot(yard.bike->transform().up(), Vector3Up());
}
BENCHMARK(BM_DrivenVehiclesFrame)
    ->ArgNames({"airborne", "max_speed"})
    ->Args({0, 15})
    ->Args({0, 45})
    ->Args({1, 15})
    ->Unit(benchmark::kMicrosecond);

/// Both vehicles' physics and frame steps alone, timed inside whole frames (manual time).
void BM_VehicleHooks(benchmark::State& state) {
    Yard yard(state.range(0) != 0, float(state.range(1)));
    long long allocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        yard.Frame();
        const long long before = bench::Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        for (Vehicle* v : {yard.car, yard.bike}) {
            v->FixedUpdate();
            v->Update();
        }
        const auto t1 = std::chrono::steady_clock::now();
        allocations += bench::Allocations() - before;
        ++frames;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_VehicleHooks)
    ->ArgNames({"airborne", "max_speed"})
    ->Args({0, 15})
    ->Args({1, 15})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
