// What the designer's tools cost on the Hub: one field edit, saving one object back to the level file,
// one look at the disk for changed content (`--watch` does it twice a second) and a full reload (F5).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "engine/editing/Editing.h"
#include "engine/editing/HotReload.h"
#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {

// Each benchmark builds its own Hub before its timed loop, so loading the level and running the
// first five ticks stay out of the figures. The field and save benchmarks look up a component and
// its FieldInfo once, then reuse both pointers; this holds because their loops neither tick the
// engine nor reload the level. The watch and reload benchmarks hand the same engine to a HotReload
// and time one call per iteration.
struct Hub {
    Hub() : engine(EngineSettings{true, true}) {
        Log::SetConsoleLevel(LogLevel::Warning);
        // LoadLevel returns something that tests true on failure, so a level that does not load
        // ends the whole run here.
        if (engine.levels().LoadLevel("Hub")) std::abort();
        for (int i = 0; i < 5; ++i)
            engine.Tick(1.0f / 60);
    }
    Engine engine;
};

void BM_FieldEdit(benchmark::State& state) {
    Hub hub;
    GameObject* ground = FindObjectByPath(hub.engine.world(), "World/Ground");
    Component* collider = nullptr;
    // No break: if several components have a "size" field, the last one is edited. Types without
    // registry information are passed over.
    for (const auto& c : ground->components())
        if (TypeRegistry::Of(*c) && TypeRegistry::Of(*c)->FindField("size")) collider = c.get();
    const FieldInfo* size = TypeRegistry::Of(*collider)->FindField("size");
    // Becomes a JSON array of three numbers, built once so that its construction is not timed.
    const nlohmann::json value = {1, 1, 1};
    for (auto _ : state)
        if (auto e = WriteField(*collider, *size, value, "Hub.json"))
            state.SkipWithError(e->ToString().c_str());
}
BENCHMARK(BM_FieldEdit);

void BM_SaveObjectToHub(benchmark::State& state) {
    Hub hub;
    // Saves go to a temporary copy, leaving the real level file untouched; the process id keeps
    // simultaneous runs apart.
    const auto copy =
        std::filesystem::temp_directory_path() / ("vorn-bench-hub-" + std::to_string(getpid()) + ".json");
    std::filesystem::copy_file(ContentRoot() / "levels" / "Hub.json", copy,
                               std::filesystem::copy_options::overwrite_existing);
    GameObject* player = hub.engine.world().Find("Player");
    Component* controller = nullptr;
    for (const auto& c : player->components())
        if (TypeRegistry::Of(*c) && TypeRegistry::Of(*c)->name == "ThirdPersonController")
            controller = c.get();
    const FieldInfo* speed = TypeRegistry::Of(*controller)->FindField("Speed");
    EditLog edits;
    // Both values are exact as floats, so the equality test alternates reliably: the first pass
    // writes 4.5, the second 3.0.
    float value = 3.0f;
    for (auto _ : state) {
        // A different value each time, so every save rewrites the file.
        value = value == 3.0f ? 4.5f : 3.0f;
        // The write comes first because it is given the edit log that SaveObject then receives.
        WriteField(*controller, *speed, value, copy.string(), &edits);
        if (auto e = SaveObject(*player, copy, edits)) state.SkipWithError(e->ToString().c_str());
    }
    std::filesystem::remove(copy);
}
BENCHMARK(BM_SaveObjectToHub)->Unit(benchmark::kMillisecond);

void BM_WatchLook(benchmark::State& state) {
    Hub hub;
    HotReload reload(hub.engine);
    // The loop changes no content itself, so this times a look that normally finds nothing new.
    for (auto _ : state)
        benchmark::DoNotOptimize(reload.Check());
}
BENCHMARK(BM_WatchLook)->Unit(benchmark::kMicrosecond);

void BM_ReloadHub(benchmark::State& state) {
    Hub hub;
    HotReload reload(hub.engine);
    Log::SetConsoleLevel(LogLevel::Warning);
    for (auto _ : state)
        if (!reload.ReloadNow()) state.SkipWithError("reload failed");
}
BENCHMARK(BM_ReloadHub)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
