#include "apps/vorn/HeadlessRun.h"

#include "apps/vorn/Modules.h"
#include "apps/vorn/SettingsSaver.h"

#include <cstdio>
#include <cstring>

#include "engine/input/ScriptedInput.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
};
} // namespace

uint64_t HashTransforms(const Engine& engine) {
    Fnv fnv;
    const_cast<Engine&>(engine).world().ForEachObject([&](GameObject& go) {
        fnv.Bytes(go.name.data(), go.name.size());
        Vector3 p = go.transform().position();
        Quaternion q = go.transform().rotation();
        float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        fnv.Bytes(values, sizeof values);
    });
    return fnv.h;
}

std::string FormatSummary(const RunSummary& s) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "level=%s frames=%d objects=%zu game_time=%.3f transform_hash=%016llx", s.level.c_str(),
                  s.frames, s.objects, s.gameTime, static_cast<unsigned long long>(s.transformHash));
    return buffer;
}

int RunHeadless(const HeadlessOptions& options, RunSummary& summary) {
    Engine engine(EngineSettings{true, true});
    RenderModuleSettings render; // rendering off: the headless game draws nothing and spends nothing on it
    render.headlessWidth = options.width;
    render.headlessHeight = options.height;
    AddGameModules(engine, render);
    engine.AddModule<SettingsSaver>();
    ScriptedInputDevice device;
    if (!options.inputScript.empty()) {
        std::string error = device.LoadScript(options.inputScript);
        if (!error.empty()) {
            Log::Error(error);
            return 2;
        }
    }
    engine.input().SetDevice(&device);
    if (auto error = engine.levels().LoadLevel(options.level)) return 3;

    int frame = 0;
    for (;;) {
        if (options.frames > 0 && frame >= options.frames) break;
        if (options.frames <= 0 && (device.finished() || frame > 1000000)) break;
        engine.Tick(options.dt);
        ++frame;
        if (options.onFrame) options.onFrame(engine, frame);
        if (engine.quitRequested() || engine.input().quitRequested()) break;
    }
    summary.level = engine.levels().activeLevelName();
    summary.frames = frame;
    summary.objects = engine.world().objectCount();
    summary.gameTime = engine.time().time;
    summary.transformHash = HashTransforms(engine);
    return 0;
}

} // namespace vorn
