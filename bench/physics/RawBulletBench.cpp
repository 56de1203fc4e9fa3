// The component layer against raw Bullet calls doing the same work in the same binary: rays into a
// 50,000-triangle level mesh, 1,000 falling boxes stepped 500 times, and 200 contact events per step.
// The raw worlds are configured as ours (pool sizes, solver iterations, sleeping thresholds, damping
// law, box margins, friction rule), so the difference is what our layer adds.
//
// Counters: allocs_per_step / allocs_per_ray count operator new (ours and the bench's), bullet_allocs
// Bullet's own heap calls; both are measured after a first run has grown every pool and list. In the
// box drops Bullet's broadphase tree allocates nodes for the 1,000 teleports that restart each drop.
// bench/physics/raw_ratios.py runs both sides interleaved and prints the ratios.

#include "common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vorn {
namespace {

// --- Bullet's heap calls, counted ---------------------------------------------------------------

std::atomic<long long> g_bulletAllocations{0};
// Takes memory from malloc, not operator new, so Bullet's blocks stay out of the operator new
// count. Relaxed order is enough, since the number orders no other data.
void* CountedBulletAlloc(size_t size) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
// Must stay the partner of malloc above. Frees are not counted.
void BulletFree(void* p) {
    std::free(p);
}
// Installed before main, before Bullet allocates anything.
const bool g_bulletCounterInstalled = [] {
    // The hooks are set as a pair, so blocks from one are released by the other. The returned
    // value only gives the static something to initialise, which is what makes this call run.
    btAlignedAllocSetCustom(&CountedBulletAlloc, &BulletFree);
    return true;
}();

// The total only grows, so callers take a reading before and after the work and subtract.
long long BulletAllocations() {
    return g_bulletAllocations.load(std::memory_order_relaxed);
}

// Both the step length and the Damping conversion use this value, so changing it keeps the two in
// agreement.
constexpr float kDt = 0.02f;

/// Small deterministic generator, so both sides get the same rays and poses.
struct Lcg {
    // The seed is fixed, so each new generator repeats the same sequence. That is how two
    // separately built sets of rays or poses come out equal.
    std::uint32_t s = 12345u;
    float Next() { // 0..1
        // Unsigned arithmetic wraps modulo 2^32, which the generator depends on.
        s = s * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24, just
        // below 1.
        return float(s >> 8) / float(1u << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// --- a raw world configured like ours -----------------------------------------------------------

btScalar LowerFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // Bullet's own rule multiplies the two values. With the 0.6 used here that would give 0.36,
    // while the smaller of the two stays 0.6.
    return std::min(a->getFriction(), b->getFriction());
}
btScalar MeanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    // Replaces Bullet's product of the two values by their average.
    return btScalar(0.5) * (a->getRestitution() + b->getRestitution());
}
// Our damping law v / (1 + d dt) per step, in Bullet's (1 - c)^dt form.
btScalar Damping(float d) {
    // Bullet scales velocity by (1 - c)^dt in a step, so raising the wanted factor to 1/dt cancels
    // that power. For d = 0.05 the factor is 1/1.001, its 50th power is about 0.9513, and c is
    // about 0.0487.
    return d <= 0.0f ? 0.0f : 1.0f - std::pow(1.0f / (1.0f + d * kDt), 1.0f / kDt);
}

// A plain Bullet world that owns its shapes and bodies. Bullet itself keeps only raw pointers to
// them, so they have to stay alive for as long as the world uses them.
struct RawWorld {
    explicit RawWorld(const WorldSettings& settings = {}) {
        btDefaultCollisionConstructionInfo info;
        // The pool sizes come from the same WorldSettings type that OurWorld hands to its module,
        // so one settings value can configure both sides.
        info.m_defaultMaxPersistentManifoldPoolSize = settings.manifoldPoolSize;
        info.m_defaultMaxCollisionAlgorithmPoolSize = settings.algorithmPoolSize;
        config = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          config.get());
        // Bounding boxes of sleeping bodies are no longer refreshed in each step. Code that
        // teleports a sleeping body must therefore update its box itself, as the drop reset does.
        world->setForceUpdateAllAabbs(false);
        world->getSolverInfo().m_numIterations = settings.solverIterations;
        world->setGravity(btVector3(0, -9.81f, 0));
        // These two callbacks are Bullet globals, not members of the world. They apply to the
        // whole process and are not put back when this object is destroyed.
        gCalculateCombinedFrictionCallback = &LowerFriction;
        gCalculateCombinedRestitutionCallback = &MeanRestitution;
    }
    // Runs while all members are still alive, so the world drops its pointers to the bodies before
    // the bodies are freed.
    ~RawWorld() {
        for (auto& b : bodies)
            world->removeRigidBody(b.get());
    }
    // Takes half extents, unlike OurWorld::Box, which takes full sizes. The shape stays owned by
    // `shapes`; the returned pointer remains valid when that vector grows, because only the
    // unique_ptrs move, and many bodies may share it.
    btBoxShape* Box(const btVector3& half) {
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(std::min(box->getMargin(), 0.2f * half.minAxis()));
        shapes.push_back(std::move(box));
        return static_cast<btBoxShape*>(shapes.back().get());
    }
    /// mass 0 = static; a kinematic body gets `kinematic`. Friction is a collider's default (0.6).
    btRigidBody* Add(btCollisionShape* shape, float mass, const btTransform& pose, bool kinematic = false) {
        btVector3 inertia(0, 0, 0);
        // A body without mass keeps zero inertia, which Bullet reads as immovable. The test also
        // spares the static level mesh a call that Bullet does not support for triangle meshes.
        if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        // There is no motion state, so the start pose goes in here and later poses are read from
        // the body's world transform.
        ci.m_startWorldTransform = pose;
        ci.m_friction = 0.6f;
        ci.m_linearDamping = Damping(0.0f);
        ci.m_angularDamping = Damping(0.05f);
        ci.m_linearSleepingThreshold = 0.1f;
        ci.m_angularSleepingThreshold = 0.1f;
        auto body = std::make_unique<btRigidBody>(ci);
        if (kinematic) {
            // Done before addRigidBody, which looks at the flags to choose the body's collision
            // filter. Turning deactivation off keeps the body from falling asleep between moves.
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        // The world receives a raw pointer and `bodies` takes ownership right after, so callers
        // must not delete what they get back.
        world->addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }
    // With zero substeps Bullet advances by exactly the given time in one step, without
    // accumulating a remainder or interpolating poses.
    void Step() { world->stepSimulation(kDt, 0, kDt); }

    // The order matters. The world points to the four objects declared above it, and reverse
    // destruction removes bodies, then shapes, then the world, before any of those four.
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// The counterpart of RawWorld, built from the engine's own objects. `engine` has to precede
// `physics`, which refers to the module added to it.
struct OurWorld {
    explicit OurWorld(const WorldSettings& settings = {})
        : engine(EngineSettings{true, false}), physics(engine.AddModule<PhysicsModule>(engine, settings)) {}
    World& world() { return engine.world(); }
    // Adds a collider but no Rigidbody, so the result serves as fixed ground until the caller adds
    // one. Size is the full edge length: {1, 1, 1} here matches half extents of 0.5 on the raw
    // side.
    GameObject& Box(const Vector3& position, const Quaternion& rotation, const Vector3& size) {
        GameObject& o = world().CreateGameObject("Box");
        o.transform().SetPositionAndRotation(position, rotation);
        o.AddComponent<BoxCollider>().SetSize(size);
        return o;
    }
    Engine engine;
    PhysicsModule& physics;
};

// --- 10,000 rays into a 50,000-triangle level mesh ------------------------------------------------

constexpr int kCellsX = 125, kCellsZ = 200; // 25,000 quads of 1 m
// The size of one batch. Both sides cast this many rays per iteration, and the per-ray counters
// divide by batches times this number.
constexpr int kRays = 10000;

// Builds a wavy height field as an indexed mesh: 126 x 201 = 25,326 vertices shared by 50,000
// triangles.
PhysicsMeshData LevelMesh() {
    PhysicsMeshData m;
    // Both loops run up to and including the cell count, since a row of 125 cells has 126 corners.
    for (int z = 0; z <= kCellsZ; ++z)
        for (int x = 0; x <= kCellsX; ++x) {
            const float fx = float(x), fz = float(z);
            // The two waves together stay within 2.5 above or below zero, lower than any ray
            // origin.
            const float y =
                2.0f * std::sin(fx * 0.15f) * std::cos(fz * 0.1f) + 0.5f * std::sin(fx * 0.7f + fz * 0.3f);
            // Centred on the origin, so x runs from -62.5 to 62.5 and z from -100 to 100.
            m.vertices.emplace_back(fx - 0.5f * kCellsX, y, fz - 0.5f * kCellsZ);
        }
    // Vertices are stored row by row along x, so a step in z skips 126 entries: at(3, 2) is 2 *
    // 126 + 3 = 255.
    const auto at = [](int x, int z) { return std::uint32_t(z * (kCellsX + 1) + x); };
    // Each cell gives two triangles that share the diagonal from (x, z) to (x + 1, z + 1). Both
    // have the same winding, with the normal facing up.
    for (int z = 0; z < kCellsZ; ++z)
        for (int x = 0; x < kCellsX; ++x)
            m.indices.insert(m.indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                               at(x + 1, z + 1), at(x + 1, z)});
    return m;
}

// Each side builds its own set, but from a fresh generator with the same seed, so the rays are
// equal.
struct RaySet {
    std::vector<Vector3> origins, directions;
    RaySet() {
        Lcg r;
        for (int i = 0; i < kRays; ++i) {
            // Origins lie inside the mesh outline and above its highest point of 2.5. A slanted
            // ray can still leave over the edge, so the hit ratio may be below 1.
            origins.emplace_back(r.Range(-55, 55), r.Range(4, 12), r.Range(-90, 90));
            // From steep to grazing: grazing rays cross many cells before they land.
            directions.push_back(
                glm::normalize(Vector3(r.Range(-1, 1), -r.Range(0.1f, 1.0f), r.Range(-1, 1))));
        }
    }
};
// Even the flattest direction, (1, -0.1, 1) normalised, drops about 14.1 over this length, which
// takes a ray from the highest origin of 12 below zero.
constexpr float kRayLength = 200.0f;

// Casts the whole ray set per iteration through the engine's query. One untimed pass runs first,
// so building and growing are not charged to the measured batches.
void BM_Rays10kIntoLevelMesh_Ours(benchmark::State& state) {
    OurWorld w;
    GameObject& level = w.world().CreateGameObject("Level");
    level.AddComponent<MeshCollider>().SetSharedMesh(std::make_shared<PhysicsMeshData>(LevelMesh()));
    const RaySet rays;
    const LayerMask mask = LayerMask::Everything();
    long long hits = 0, allocations = 0, bullet = 0, batches = 0;
    double depth = 0.0;
    RaycastHit hit;
    for (int i = 0; i < kRays; ++i) // first use builds the tree and grows the scratch
        Physics::Raycast(rays.origins[std::size_t(i)], rays.directions[std::size_t(i)], hit, kRayLength,
                         mask);
    for (auto _ : state) {
        const long long before = bench::Allocations(), beforeBullet = BulletAllocations();
        for (int i = 0; i < kRays; ++i)
            if (Physics::Raycast(rays.origins[std::size_t(i)], rays.directions[std::size_t(i)], hit,
                                 kRayLength, mask)) {
                ++hits;
                // Summing the hit heights makes the loop use each result, as the raw loop does.
                depth += hit.point.y;
            }
        allocations += bench::Allocations() - before;
        bullet += BulletAllocations() - beforeBullet;
        ++batches;
    }
    benchmark::DoNotOptimize(depth);
    state.counters["hit_ratio"] = double(hits) / double(batches * kRays);
    state.counters["allocs_per_ray"] = double(allocations) / double(batches * kRays);
    state.counters["bullet_allocs"] = double(bullet);
    state.counters["ns_per_ray"] = benchmark::Counter(
        double(batches) * kRays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Rays10kIntoLevelMesh_Ours)->Unit(benchmark::kMillisecond);

void BM_Rays10kIntoLevelMesh_Raw(benchmark::State& state) {
    RawWorld w;
    const PhysicsMeshData data = LevelMesh();
    // The points are flattened to three packed floats each, which is the 12-byte stride given to
    // Bullet below.
    std::vector<float> vertices;
    for (const Vector3& v : data.vertices)
        vertices.insert(vertices.end(), {v.x, v.y, v.z});
    std::vector<int> indices(data.indices.begin(), data.indices.end());
    // Bullet keeps the pointers and copies nothing, so `vertices` and `indices` must outlive the
    // shape and must not be resized.
    btTriangleIndexVertexArray array(int(indices.size() / 3), indices.data(), int(3 * sizeof(int)),
                                     int(data.vertices.size()), vertices.data(), int(3 * sizeof(float)));
    // The last flag builds the tree in the constructor, ahead of the timed loop, so there is no
    // warm-up pass on this side.
    btBvhTriangleMeshShape shape(&array, true, true);
    btRigidBody* level = w.Add(&shape, 0.0f, btTransform::getIdentity());
    const RaySet rays;
    long long hits = 0, allocations = 0, bullet = 0, batches = 0;
    double depth = 0.0;
    for (auto _ : state) {
        const long long before = bench::Allocations(), beforeBullet = BulletAllocations();
        for (int i = 0; i < kRays; ++i) {
            const Vector3& o = rays.origins[std::size_t(i)];
            // rayTest wants two end points rather than a direction and length. The directions are
            // unit vectors, so the product spans exactly kRayLength.
            const Vector3 e = o + rays.directions[std::size_t(i)] * kRayLength;
            const btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
            // The callback remembers the closest hit so far, so each ray needs a new one.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            w.world->rayTest(from, to, cb);
            if (cb.hasHit() && cb.m_collisionObject == level) {
                ++hits;
                depth += cb.m_hitPointWorld.y();
                // Marks the normal as used, so the work of producing it cannot be dropped from the
                // comparison.
                benchmark::DoNotOptimize(cb.m_hitNormalWorld);
            }
        }
        allocations += bench::Allocations() - before;
        bullet += BulletAllocations() - beforeBullet;
        ++batches;
    }
    benchmark::DoNotOptimize(depth);
    state.counters["hit_ratio"] = double(hits) / double(batches * kRays);
    state.counters["allocs_per_ray"] = double(allocations) / double(batches * kRays);
    state.counters["bullet_allocs"] = double(bullet);
    state.counters["ns_per_ray"] = benchmark::Counter(
        double(batches) * kRays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // `shape` was declared after `w` and is destroyed before it, while the body still points to
    // it. Taking the body out here leaves the destructor of `w` nothing to remove.
    w.world->removeRigidBody(level);
    w.bodies.clear();
}
BENCHMARK(BM_Rays10kIntoLevelMesh_Raw)->Unit(benchmark::kMillisecond);

// --- 1,000 falling boxes, 500 steps -----------------------------------------------------------------

constexpr int kBoxes = 1000, kSteps = 500;
// Leaves the first 400 steps, or 8 simulated seconds, for falling and settling.
constexpr int kRestingSteps = 100; // the last 2 s: every box asleep

// A thousand bodies and their pairs: pools sized for that, as a game would for such a scene (the
// level-sized default falls back to Bullet's heap beyond 1,024 pairs).
WorldSettings ThousandBodies() {
    WorldSettings s;
    s.manifoldPoolSize = s.algorithmPoolSize = 4096;
    return s;
}

// A start pose in engine types. The raw side converts it to a Bullet transform when needed.
struct BoxStart {
    Vector3 position;
    Quaternion rotation;
};

// A 40 x 25 grid 2.5 m apart, from 1 to 9 m up, turned at random: each box lands on a corner or an
// edge, tumbles and comes to rest on its own, so both sides simulate exactly the same thing.
std::vector<BoxStart> BoxStarts() {
    std::vector<BoxStart> starts;
    Lcg r;
    // For i = 47 the column is 7, the height step 5 and the row 1, which gives (-31.25, 7.5,
    // -27.5).
    for (int i = 0; i < kBoxes; ++i)
        starts.push_back({Vector3(-48.75f + 2.5f * float(i % 40), 1.0f + 1.3f * float(i % 7),
                                  -30.0f + 2.5f * float(i / 40)),
                          Euler(r.Range(0, 90), r.Range(0, 90), r.Range(0, 90))});
    return starts;
}

// Drives both sides through the same schedule: one full drop untimed, then a reset and 500 steps
// per iteration. The callables are template parameters, so calling them needs no std::function.
// `reset` must leave each box awake at its start with zero velocity, or a drop would depend on the
// one before.
template <class Reset, class Step, class Height>
void RunDrops(benchmark::State& state, Reset reset, Step step, Height height) {
    reset();
    for (int i = 0; i < kSteps; ++i) // the first drop grows every pool and list
        step();
    long long allocations = 0, bullet = 0, steps = 0;
    double meanHeight = 0.0, resting = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        // Read after reset(), so whatever that call allocates itself is left out of both counts.
        const long long before = bench::Allocations(), beforeBullet = BulletAllocations();
        for (int i = 0; i < kSteps - kRestingSteps; ++i)
            step();
        // The benchmark timer covers the whole drop, so the resting tail gets its own clock to
        // show the cost of a sleeping scene separately.
        const auto restStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kRestingSteps; ++i)
            step();
        resting +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - restStart).count();
        allocations += bench::Allocations() - before;
        bullet += BulletAllocations() - beforeBullet;
        steps += kSteps;
        // Overwritten in each iteration, so the counter reports the end of the last drop.
        // Differing values on the two sides would mean that they did not simulate the same motion.
        meanHeight = height();
    }
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    state.counters["bullet_allocs_per_step"] = double(bullet) / double(steps);
    state.counters["mean_height"] = meanHeight; // the same on both sides
    // This is a plain number already in microseconds, while us_per_step below is held in seconds
    // and scaled only when printed.
    state.counters["us_per_resting_step"] = resting / double(state.iterations() * kRestingSteps);
    state.counters["us_per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Boxes1000Steps500_Ours(benchmark::State& state) {
    OurWorld w(ThousandBodies());
    // The top face is at y = 0, and at 300 across the ground reaches far beyond the grid, whose
    // box centres stay within 48.75 of the middle.
    GameObject& ground = w.Box({0, -0.5f, 0}, Quaternion(1, 0, 0, 0), {300, 1, 300});
    (void)ground;
    const std::vector<BoxStart> starts = BoxStarts();
    std::vector<Rigidbody*> boxes;
    for (const BoxStart& s : starts)
        boxes.push_back(&w.Box(s.position, s.rotation, {1, 1, 1}).AddComponent<Rigidbody>());
    RunDrops(
        state,
        [&] {
            // boxes[i] was created from starts[i], so one index serves both. The velocities are
            // cleared because a teleport alone would keep what was left from the last drop.
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                boxes[i]->transform().SetPositionAndRotation(starts[i].position, starts[i].rotation);
                boxes[i]->SetVelocity({0, 0, 0});
                boxes[i]->SetAngularVelocity({0, 0, 0});
            }
            w.physics.SyncScene(); // the teleports happen here, as the raw side's do
        },
        [&] { w.physics.Step(kDt); },
        [&] {
            // The mean height of the box centres; a unit box lying flat on the ground contributes
            // 0.5.
            double y = 0.0;
            for (const Rigidbody* b : boxes)
                y += b->transform().position().y;
            return y / double(boxes.size());
        });
}
// Fixed at three drops, so 1,500 steps are timed after the warm-up drop.
BENCHMARK(BM_Boxes1000Steps500_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Boxes1000Steps500_Raw(benchmark::State& state) {
    RawWorld w(ThousandBodies());
    // Half extents of 150, 0.5 and 150 are the same ground as the 300 x 1 x 300 box on the other
    // side.
    w.Add(w.Box({150, 0.5f, 150}), 0.0f, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    // One shape serves all thousand bodies.
    btBoxShape* shape = w.Box({0.5f, 0.5f, 0.5f});
    const std::vector<BoxStart> starts = BoxStarts();
    std::vector<btRigidBody*> boxes;
    // btQuaternion takes w last, whereas the engine's constructor takes it first, so the
    // components are passed by name.
    auto pose = [](const BoxStart& s) {
        return btTransform(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                           btVector3(s.position.x, s.position.y, s.position.z));
    };
    for (const BoxStart& s : starts)
        boxes.push_back(w.Add(shape, 1.0f, pose(s)));
    RunDrops(
        state,
        [&] {
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                // Bullet holds a second transform for interpolation beside the world transform.
                // Both get the start pose, so no trace of the old place remains in either.
                boxes[i]->setWorldTransform(pose(starts[i]));
                boxes[i]->setInterpolationWorldTransform(pose(starts[i]));
                // Needed because the box may be asleep, and the world was told not to refresh the
                // bounds of sleeping bodies.
                w.world->updateSingleAabb(boxes[i]);
                boxes[i]->setLinearVelocity(btVector3(0, 0, 0));
                boxes[i]->setAngularVelocity(btVector3(0, 0, 0));
                // Setting a pose does not wake a body. Without this, boxes that fell asleep in the
                // last drop would hang at their start.
                boxes[i]->activate(true);
            }
        },
        [&] { w.Step(); },
        [&] {
            double y = 0.0;
            for (const btRigidBody* b : boxes)
                y += b->getWorldTransform().getOrigin().y();
            return y / double(boxes.size());
        });
}
BENCHMARK(BM_Boxes1000Steps500_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- 200 contact events per step ----------------------------------------------------------------------
// 200 boxes ride a kinematic platform that slides to and fro, so all stay awake and each touches the
// platform only: 200 touching pairs, each reported to the box's receiver every step.

constexpr int kRiders = 200;

// A swing of 1 to either side that repeats about every 209 steps. At y = -0.5 the top of the
// 1-thick platform is level with zero.
Vector3 PlatformAt(int step) {
    return {std::sin(float(step) * kDt * 1.5f), -0.5f, 0.0f}; // up to 1.5 m/s
}

// Receives the engine's collision callbacks for one rider and does the same sums as RawSink, so
// the receiving work is alike on both sides.
class ContactSink : public Behaviour {
public:
    long long events = 0, points = 0;
    float impact = 0.0f;
    void OnCollisionEnter(const Collision& c) override { Note(c); }
    void OnCollisionStay(const Collision& c) override { Note(c); }

private:
    // Enter and stay count alike, so a touching pair gives one event per step whichever callback
    // reports it. The sums read the normals and velocity, so the delivered data is really used.
    void Note(const Collision& c) {
        ++events;
        points += c.contactCount;
        for (const ContactPoint& p : c.contacts)
            impact += p.normal.y;
        impact += c.relativeVelocity.x;
    }
};

void BM_ContactEvents200PerStep_Ours(benchmark::State& state) {
    OurWorld w;
    GameObject& platform = w.Box(PlatformAt(0), Quaternion(1, 0, 0, 0), {50, 1, 30});
    auto& platformBody = platform.AddComponent<Rigidbody>();
    // The platform follows the given positions and is not pushed by the boxes or by gravity.
    platformBody.SetIsKinematic(true);
    std::vector<ContactSink*> sinks;
    for (int i = 0; i < kRiders; ++i) {
        // Twenty columns and ten rows, 2 apart, so unit boxes have a gap of 1 and do not touch
        // each other. For i = 57 the box stands at (15, 0.5, -5), its underside exactly on the
        // platform.
        GameObject& o = w.Box({-19.0f + 2.0f * float(i % 20), 0.5f, -9.0f + 2.0f * float(i / 20)},
                              Quaternion(1, 0, 0, 0), {1, 1, 1});
        o.AddComponent<Rigidbody>();
        sinks.push_back(&o.AddComponent<ContactSink>());
    }
    int step = 0;
    auto advance = [&] {
        // The step number is raised first, because the platform was created at position 0. The
        // move is requested before the step that carries it out.
        platformBody.MovePosition(PlatformAt(++step));
        w.physics.Step(kDt);
    };
    for (int i = 0; i < 100; ++i)
        advance();
    auto delivered = [&] {
        long long n = 0;
        for (const auto& s : sinks)
            n += s->events;
        return n;
    };
    // The sinks have been counting since the warm-up, so this baseline is subtracted at the end.
    const long long eventsBefore = delivered();
    long long allocations = 0, bullet = 0, steps = 0;
    for (auto _ : state) {
        const long long beforeAlloc = bench::Allocations(), beforeBullet = BulletAllocations();
        advance();
        allocations += bench::Allocations() - beforeAlloc;
        bullet += BulletAllocations() - beforeBullet;
        ++steps;
    }
    const long long events = delivered() - eventsBefore;
    // A result of 200 means that, on average, each rider was told once per step about its contact
    // with the platform.
    state.counters["events_per_step"] = double(events) / double(steps);
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    state.counters["bullet_allocs_per_step"] = double(bullet) / double(steps);
}
BENCHMARK(BM_ContactEvents200PerStep_Ours)->Unit(benchmark::kMicrosecond);

// The same with raw calls: after each step, every touching pair's points go to a receiver per body.
struct RawContactPoint {
    btVector3 point, normal;
    btScalar separation;
};
// What one body learns about one pair in a step. Bullet keeps at most four points per manifold, so
// a fixed array suffices and no heap is needed.
struct RawCollision {
    const btCollisionObject* other = nullptr;
    btVector3 relativeVelocity;
    int count = 0;
    RawContactPoint points[4];
};
// Reached through a body's user pointer. The virtual call gives the raw side a dispatch to an
// unknown receiver as well.
class RawReceiver {
public:
    virtual ~RawReceiver() = default;
    virtual void OnContact(const RawCollision& c) = 0;
};
class RawSink : public RawReceiver {
public:
    long long events = 0, points = 0;
    float impact = 0.0f;
    void OnContact(const RawCollision& c) override {
        ++events;
        points += c.count;
        for (int i = 0; i < c.count; ++i)
            impact += c.points[i].normal.y();
        impact += c.relativeVelocity.x();
    }
};

// Walks all contact manifolds after a step and turns each touching pair into one call per body
// that has a receiver. The collision objects live on the stack, so a receiver must copy whatever
// it wants to keep.
void DeliverRawContacts(btCollisionDispatcher& dispatcher) {
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        // The cast holds because RawWorld::Add puts nothing but rigid bodies into the world.
        const auto* o0 = static_cast<const btRigidBody*>(m->getBody0());
        const auto* o1 = static_cast<const btRigidBody*>(m->getBody1());
        auto* r0 = static_cast<RawReceiver*>(o0->getUserPointer());
        auto* r1 = static_cast<RawReceiver*>(o1->getUserPointer());
        // The platform has no receiver, so a rider's pair produces one call, not two.
        if (!r0 && !r1) continue;
        RawCollision c0, c1;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // A manifold can hold points that are close but not touching. A gap of 0.015 is
            // skipped, while 0.005 or an overlap of -0.002 counts.
            if (p.getDistance() > 0.01f) continue;
            // Bullet's normal points from the second body towards the first. Each side is given
            // the point on the other body and a normal towards itself, hence the minus sign for
            // c1.
            c0.points[c0.count++] = {p.getPositionWorldOnB(), p.m_normalWorldOnB, p.getDistance()};
            c1.points[c1.count++] = {p.getPositionWorldOnA(), -p.m_normalWorldOnB, p.getDistance()};
        }
        // Both counts rise together, so testing one is enough to see that the pair does not touch.
        if (c0.count == 0) continue;
        // Each receiver gets its own velocity relative to the other body, so the second one takes
        // the negated value.
        const btVector3 v = o0->getLinearVelocity() - o1->getLinearVelocity();
        c0.other = o1;
        c0.relativeVelocity = v;
        c1.other = o0;
        c1.relativeVelocity = -v;
        if (r0) r0->OnContact(c0);
        if (r1) r1->OnContact(c1);
    }
}

void BM_ContactEvents200PerStep_Raw(benchmark::State& state) {
    RawWorld w;
    const Vector3 p0 = PlatformAt(0);
    btRigidBody* platform =
        w.Add(w.Box({25, 0.5f, 15}), 0.0f,
              btTransform(btQuaternion::getIdentity(), btVector3(p0.x, p0.y, p0.z)), true);
    btBoxShape* shape = w.Box({0.5f, 0.5f, 0.5f});
    std::vector<std::unique_ptr<RawSink>> sinks;
    for (int i = 0; i < kRiders; ++i) {
        btRigidBody* b =
            w.Add(shape, 1.0f,
                  btTransform(btQuaternion::getIdentity(),
                              btVector3(-19.0f + 2.0f * float(i % 20), 0.5f, -9.0f + 2.0f * float(i / 20))));
        // The sinks are held by pointer, so their addresses stay fixed while the vector grows and
        // the bodies can refer to them.
        sinks.push_back(std::make_unique<RawSink>());
        // Converted to the base class before it becomes a void pointer, because DeliverRawContacts
        // casts it back to exactly that type.
        b->setUserPointer(static_cast<RawReceiver*>(sinks.back().get()));
    }
    int step = 0;
    auto advance = [&] {
        const Vector3 p = PlatformAt(++step);
        // Only the world transform is set. Bullet works out a kinematic body's velocity from the
        // difference to its interpolation transform, so setting both would make the platform seem
        // to stand still to the boxes on it.
        platform->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        platform->activate(true);
        w.Step();
        // Delivery is part of the measured work, just as the engine's own step includes its
        // callbacks.
        DeliverRawContacts(*w.dispatcher);
    };
    for (int i = 0; i < 100; ++i)
        advance();
    auto delivered = [&] {
        long long n = 0;
        for (const auto& s : sinks)
            n += s->events;
        return n;
    };
    const long long eventsBefore = delivered();
    long long allocations = 0, bullet = 0, steps = 0;
    for (auto _ : state) {
        const long long beforeAlloc = bench::Allocations(), beforeBullet = BulletAllocations();
        advance();
        allocations += bench::Allocations() - beforeAlloc;
        bullet += BulletAllocations() - beforeBullet;
        ++steps;
    }
    // The warm-up events are taken off again, so the ratio covers exactly the counted steps.
    const long long events = delivered() - eventsBefore;
    state.counters["events_per_step"] = double(events) / double(steps);
    state.counters["allocs_per_step"] = double(allocations) / double(steps);
    state.counters["bullet_allocs_per_step"] = double(bullet) / double(steps);
}
BENCHMARK(BM_ContactEvents200PerStep_Raw)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
