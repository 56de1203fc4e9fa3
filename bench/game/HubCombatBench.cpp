// The Hub headless with everything active at once, and the Hub at rest. Reported per frame (one
// physics step per frame): the physics world's step (contact callbacks included) and the rest of the
// tick (our code: behaviours, animation, spawning, timers, destruction), and heap allocations per
// frame after warm-up.
//
// Everything at once, in a cycle of kCycle frames that repeats: the player runs in a curve with the
// rifle, firing on every frame the rifle is ready; the car is driven in circles by the same input; a
// second character falls as a ragdoll and gets up; a crate breaks into its fragments; 20 casings are
// dropped on the ground. At rest nothing is pressed and the player stands.
//
// Warm-up ends once the ad service has started (its network loads the two advertisements on its own
// thread, on the wall clock, about a second after the first level starts) and every pool has reached
// the cycle's peak. A crate the cycle's bullet did not break is cleared away when the next one comes,
// so that the scene does not grow from cycle to cycle.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"
#include "common/StepClock.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/animation/AnimationModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/LevelManager.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"
#include "game/ads/MoraAds.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/ThirdPersonController.h"
#include "game/destruction/DestructibleObject.h"
#include "game/vehicles/Vehicle.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"

namespace vorn {
namespace {

constexpr float kFrame = 0.02f; ///< one frame = one physics step
constexpr int kCycle = 300;     ///< frames: 6 s, longer than a casing (5 s) and a ragdoll's rest
constexpr int kCasings = 20;
constexpr int kWarmUpCycles = 12;
constexpr double kAdStartSeconds = 10; ///< wall clock: longest wait for the ad service to start

using bench::StepClock;
using bench::StepClockStart;
using bench::StepClockStop;

GameObject& Need(GameObject* object, const char* what) {
    if (!object) throw std::runtime_error(std::string("bench_hub: no ") + what);
    return *object;
}

struct Hub {
    explicit Hub(bool busy) : busy_(busy), engine(EngineSettings{true, true}) {
        engine.AddModule<StepClockStart>(clock);
        engine.AddModule<PhysicsModule>(engine);
        engine.AddModule<StepClockStop>(clock);
        engine.AddModule<AnimationModule>(engine);
        engine.AddModule<UiModule>(engine);
        AudioSettings audio;
        audio.backend = AudioBackend::Silent;
        engine.AddModule<AudioModule>(engine, audio);
        engine.AddModule<RenderModule>(engine);
        engine.input().SetDevice(&device);
        if (auto error = engine.levels().LoadLevel("Hub")) throw std::runtime_error(error->ToString());
        World& world = engine.world();
        player = world.FindObjectOfType<ThirdPersonController>();
        if (!player) throw std::runtime_error("bench_hub: the Hub has no player");
        start = player->transform().position();
        LevelManager& levels = engine.levels();
        casing = &Need(levels.GetTemplate("CasingRifle"), "CasingRifle template");
        crate = &Need(levels.GetTemplate("DestructibleCrate"), "DestructibleCrate template");
        bullet = &Need(levels.GetTemplate("BulletCalculated"), "BulletCalculated template");
        if (busy_) {
            // A second character, away from the player, to fall as a ragdoll.
            GameObject& other = world.Instantiate(Need(levels.GetTemplate("Player"), "Player template"),
                                                  start + Vector3(-6, 0, -4), QuaternionIdentity());
            ragdoll = other.GetComponent<AdvancedRagdollController>();
            std::vector<Vehicle*> vehicles;
            world.FindObjectsOfType(vehicles);
            for (Vehicle* v : vehicles)
                if (v->TypeOfVehicle == VehicleType::Car) car = v;
            if (!ragdoll || !car) throw std::runtime_error("bench_hub: no ragdoll or no car");
            carStart = car->transform().position();
            carRotation = car->transform().rotation();
        }
        for (int i = 0; i < 10; ++i)
            engine.Tick(kFrame);
        WaitForAds();
        if (busy_) Arm();
        // Warm up: whole cycles until every pool has reached the cycle's peak (fragments live 15 s).
        for (int i = 0; i < kWarmUpCycles * kCycle; ++i)
            Frame();
    }

    /// Frames at rest until both advertisements are loaded (once per process: the service lives on).
    void WaitForAds() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kAdStartSeconds);
        auto loaded = [] {
            return MoraAds::RewardAd() && MoraAds::RewardAd()->IsReady() && MoraAds::InterstitialAd() &&
                   MoraAds::InterstitialAd()->IsReady();
        };
        while (!loaded() && std::chrono::steady_clock::now() < until) {
            engine.Tick(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!loaded()) throw std::runtime_error("bench_hub: the ad service did not start");
    }

    /// The rifle in hand.
    void Arm() {
        for (size_t i = 0; i < player->Weapons.size(); ++i)
            if (Weapon* w = player->Weapons[i].get(); w && w->FireMode == WeaponFireMode::Auto) {
                w->Unlocked = true;
                w->TotalBullets = 1 << 30;
                player->WeaponID = static_cast<int>(i) - 1;
                player->SwitchWeapons(SwitchDirection::Forward);
                rifle = w;
            }
        if (!rifle) throw std::runtime_error("bench_hub: the player carries no automatic firearm");
    }

    /// Where this cycle's crate stands (1.5 m ahead of this point): three spots in turn, so a crate
    /// never lands among the fragments of the last one.
    Vector3 CrateSpot() const {
        return start + Vector3(6 + 3 * static_cast<float>((frame / kCycle) % 3), 0.5f, 4.5f);
    }

    void Frame() {
        const int phase = frame % kCycle;
        if (busy_) {
            device.SetGamepadAxis(GamepadAxis::LeftX, 0.5f);
            device.SetGamepadAxis(GamepadAxis::LeftY, 1.0f);
            device.MoveMouse(1.5f, 0);
            car->IsOn = true; // driven by the same stick as the player, as if someone sat in it
            if (phase == 0) {
                player->transform().SetPosition(start); // stay on the course
                car->transform().SetPositionAndRotation(carStart, carRotation);
                if (auto* body = car->GetComponent<Rigidbody>()) {
                    body->SetVelocity(Vector3(0));
                    body->SetAngularVelocity(Vector3(0));
                }
                device.Press(KeyCode::Mouse0);    // fire while the rifle is ready
                device.Press(KeyCode::LeftShift); // run
                ragdoll->State = RagdollState::Ragdolled;
                if (GameObject* last = lastCrate.get()) { // not broken: cleared away
                    engine.world().Destroy(*last);
                    ++unbrokenCrates;
                }
                GameObject& box = engine.world().Instantiate(*crate, CrateSpot() + Vector3(0, 0, 1.5f),
                                                             QuaternionIdentity());
                if (auto* d = box.GetComponent<DestructibleObject>()) d->DoSlowmotionWhenDestroy = false;
                lastCrate = &box;
                for (int i = 0; i < kCasings; ++i) {
                    const Vector3 at = start + Vector3(-2.0f + 0.2f * static_cast<float>(i), 0.05f, 3);
                    engine.world().Destroy(engine.world().Instantiate(*casing, at, QuaternionIdentity()),
                                           Weapon::kCasingLifetime);
                }
            }
            if (phase == 2) {                                           // a bullet breaks the crate
                const Vector3 from = CrateSpot() + Vector3(0, 0, 0.8f); // 0.2 m before its face
                GameObject& shot = engine.world().Instantiate(*bullet, from, LookRotation(Vector3(0, 0, 1)));
                engine.world().Destroy(shot, Weapon::kBulletLifetime);
            }
            if (rifle) rifle->BulletsAmounts = rifle->BulletsPerMagazine; // never reloads
        }
        engine.Tick(kFrame);
        ++frame;
    }

    bool busy_;
    StepClock clock;
    Engine engine;
    ScriptedInputDevice device;
    ThirdPersonController* player = nullptr;
    Weapon* rifle = nullptr;
    Vehicle* car = nullptr;
    AdvancedRagdollController* ragdoll = nullptr;
    GameObject* bullet = nullptr;
    GameObject* casing = nullptr;
    GameObject* crate = nullptr;
    Vector3 start{0, 0, 0};
    Vector3 carStart{0, 0, 0};
    Quaternion carRotation{1, 0, 0, 0};
    Ref<GameObject> lastCrate; ///< this cycle's crate while it stands
    long long unbrokenCrates = 0;
    long long frame = 0;
};

/// Argument: 1 = everything at once, 0 = at rest. Iterations run whole cycles.
void BM_HubFrame(benchmark::State& state) {
    Hub hub(state.range(0) != 0);
    const size_t objectsBefore = hub.engine.world().objectCount();
    const long long before = bench::Allocations();
    hub.clock.seconds = 0;
    long long frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kCycle; ++i)
            hub.Frame();
        frames += kCycle;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long long allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["physics_step_us"] = 1e6 * hub.clock.seconds / double(frames);
    state.counters["without_physics_us"] = 1e6 * (total - hub.clock.seconds) / double(frames);
    if (hub.busy_) { // what was going on, at the end of the window
        std::vector<Bullet*> bullets;
        hub.engine.world().FindObjectsOfType(bullets);
        std::vector<AddForceAndAngularVelocity*> pieces;
        hub.engine.world().FindObjectsOfType(pieces);
        state.counters["bullets_in_flight"] = static_cast<double>(bullets.size());
        state.counters["fragments"] = static_cast<double>(pieces.size());
        std::vector<DestructibleObject*> crates;
        hub.engine.world().FindObjectsOfType(crates);
        state.counters["crates"] = static_cast<double>(crates.size());
        state.counters["crates_unbroken"] = static_cast<double>(hub.unbrokenCrates);
        const Rigidbody* carBody = hub.car->GetComponent<Rigidbody>();
        state.counters["car_moved_m"] = Distance(hub.car->transform().position(), hub.carStart);
        state.counters["car_speed_mps"] = carBody ? carBody->speed() : 0;
        state.counters["player_speed_mps"] = hub.player->GetComponent<Rigidbody>()->speed();
    }
    state.counters["objects_change"] =
        static_cast<double>(hub.engine.world().objectCount()) - static_cast<double>(objectsBefore);
}
BENCHMARK(BM_HubFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
