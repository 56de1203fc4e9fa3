// Physics step of a level-sized scene (200 moving bodies, static walls, contact callbacks) and a
// batch of gameplay rays: time per step or ray, heap allocations per step in steady state.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {

// Sits on every tenth body, so the step has collision callbacks to deliver. Enter and stay both
// add their points, so a lasting contact counts again in each step that reports it.
class ContactCounter : public Behaviour {
public:
    int contacts = 0;
    void OnCollisionEnter(const Collision& c) override { contacts += c.contactCount; }
    void OnCollisionStay(const Collision& c) override { contacts += c.contactCount; }
};

// The engine must be declared before `physics`, because members are initialised in declaration
// order and the reference comes from engine.AddModule.
struct Scene200 {
    Scene200() : engine(EngineSettings{true, false}), physics(engine.AddModule<PhysicsModule>(engine)) {
        World& w = engine.world();
        GameObject& ground = w.CreateGameObject("Ground");
        // One unit thick and centred at -0.5, so the top face lies at y = 0.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().SetSize({100, 1, 100});
        for (int i = 0; i < 20; ++i) { // walls and crates of the level
            GameObject& wall = w.CreateGameObject("Wall");
            // The walls are 2 wide and stand 3 apart, from x = -30 to 27, which leaves gaps of 1
            // between them.
            wall.transform().SetPosition({-30.0f + 3.0f * float(i), 1, 12});
            wall.AddComponent<BoxCollider>().SetSize({2, 2, 0.3f});
        }
        for (int i = 0; i < 200; ++i) {
            GameObject& o = w.CreateGameObject("Body");
            // Two layers of 10 by 10 bodies. For i = 137 the column is 7, the row 3 and the layer
            // 1, which gives (5, 2.2, -14).
            const Vector3 p(-9.0f + 2.0f * float(i % 10), 1.0f + 1.2f * float(i / 100),
                            -20.0f + 2.0f * float(i / 10 % 10));
            o.transform().SetPosition(p);
            o.transform().SetRotation(Euler(float(i * 7 % 40), float(i * 13 % 90), 0));
            // The shapes alternate, giving 67 boxes, 67 spheres and 66 capsules, so neighbours in
            // a row collide as different shape pairs.
            switch (i % 3) {
            case 0:
                o.AddComponent<BoxCollider>().SetSize({0.8f, 0.8f, 0.8f});
                break;
            case 1:
                o.AddComponent<SphereCollider>().SetRadius(0.4f);
                break;
            default:
                o.AddComponent<CapsuleCollider>().SetRadius(0.3f);
                break;
            }
            o.AddComponent<Rigidbody>().SetMass(1.0f + float(i % 5));
            if (i % 10 == 0) o.AddComponent<ContactCounter>();
            // `bodies` and `starts` grow together, and Redrop relies on both having the same index
            // for a body.
            bodies.push_back(&o.GetComponent<Rigidbody>()->transform());
            starts.push_back(p);
        }
        Redrop();
    }
    // Back to the start, falling again, so the step always simulates moving and colliding bodies.
    void Redrop() {
        // Each body goes 2 above its start, already moving down at 2. Only position and linear
        // velocity are set here.
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->SetPosition(starts[i] + Vector3(0, 2, 0));
            bodies[i]->gameObject().GetComponent<Rigidbody>()->SetVelocity({0, -2, 0});
        }
    }
    Engine engine;
    PhysicsModule& physics;
    std::vector<Transform*> bodies;
    std::vector<Vector3> starts;
};

void BM_PhysicsStep200Bodies(benchmark::State& state) {
    Scene200 scene;
    for (int i = 0; i < 100; ++i) // pools and scratch reach their size
        scene.engine.Tick(0.02f);
    scene.Redrop();
    long long allocations = 0, steps = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        scene.engine.Tick(0.02f); // one fixed step
        allocations += bench::Allocations() - before;
        // Two simulated seconds pass between drops. The timer is paused and the allocation count
        // is already taken, so the Redrop call itself enters neither figure.
        if (++steps % 100 == 0) {
            state.PauseTiming();
            scene.Redrop();
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
}
BENCHMARK(BM_PhysicsStep200Bodies)->Unit(benchmark::kMicrosecond);

// The same scene come to rest: a step with the debug drawing's resting points off (0) or on (1), and
// the drawing's read of every point through the last-step view.
void BM_RestingStep200Bodies(benchmark::State& state) {
    Scene200 scene;
    // Set before the scene settles, so the points are kept or dropped from the first step on.
    scene.physics.world().SetKeepRestingContactPoints(state.range(0) != 0);
    for (int i = 0; i < 600; ++i) // settle and fall asleep
        scene.engine.Tick(0.02f);
    long long allocations = 0, steps = 0, points = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        scene.engine.Tick(0.02f);
        const PhysicsWorld& world = scene.physics.world();
        // The read is inside the counted and timed part, so the cost of walking the contacts is
        // included for both arguments.
        for (int i = 0, n = world.LastStepContactCount(); i < n; ++i)
            points += world.LastStepContact(i).pointCount;
        allocations += bench::Allocations() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    state.counters["points_per_step"] = double(points) / double(steps);
}
BENCHMARK(BM_RestingStep200Bodies)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RaycastBatch256(benchmark::State& state) {
    Scene200 scene;
    for (int i = 0; i < 150; ++i)
        scene.engine.Tick(0.02f); // settled
    std::vector<Ray> rays;
    for (int i = 0; i < 256; ++i) {
        // The directions fan out over a full turn, with five downward slopes from 0 to -0.2. For i
        // = 64 the direction is about (0, -0.2, 1).
        const float a = 6.2831853f * float(i) / 256.0f;
        rays.emplace_back(Vector3(0, 1.5f, -10), Vector3(std::cos(a), -0.05f * float(i % 5), std::sin(a)));
    }
    const LayerMask mask = LayerMask::Everything();
    long long allocations = 0, batches = 0, hits = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        for (const Ray& r : rays) {
            RaycastHit hit;
            hits += Physics::Raycast(r, hit, 100.0f, mask) ? 1 : 0;
        }
        allocations += bench::Allocations() - before;
        ++batches;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["allocs_per_batch"] = double(allocations) / double(batches);
    state.counters["hit_ratio"] = double(hits) / double(batches * 256);
    // A rate inverted is time per ray in seconds, which the console prints with a prefix: 256 rays
    // in 25.6 microseconds show as 100n.
    state.counters["ns_per_ray"] = benchmark::Counter(
        double(batches) * 256.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastBatch256)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
