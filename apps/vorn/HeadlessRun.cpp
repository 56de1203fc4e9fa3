/*
 * Runs the game for a set number of frames, or until the script, a replay or the game itself ends
 * it, and reduces the final world to one hash by which runs can be compared. The tools are
 * prepared first because a replay may change the level; then come the modules, the input device,
 * the level and the ticks. The tools also supply each frame's time and see each frame after its
 * tick. Exit code 2 stands for failed preparation or input, 3 for a level that did not load;
 * otherwise the tools decide.
 */
#include "apps/vorn/HeadlessRun.h"

#include "apps/vorn/Modules.h"
#include "apps/vorn/SettingsSaver.h"

#include <cstdio>
#include <cstring>

#include "engine/input/ScriptedInput.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {
// The state carries over from call to call, so the result depends on the order in which the data
// is fed in.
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
        // The raw bytes of the floats are hashed, so a difference in the last bit, or -0 against
        // 0, gives another hash.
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
    RunTools tools(options.tools, /*headless*/ true);
    std::string level = options.level;
    if (tools.Prepare(level) != 0) return 2;
    Engine engine(EngineSettings{true, true});
    RenderModuleSettings render; // rendering off: the headless game draws nothing and spends nothing on it
    render.headlessWidth = options.width;
    render.headlessHeight = options.height;
    AddGameModules(engine, render);
    engine.AddModule<SettingsSaver>();
    ScriptedInputDevice device;
    // LoadScript logs its own error.
    if (!options.inputScript.empty() && !device.LoadScript(options.inputScript).empty()) return 2;
    std::string toolError;
    engine.input().SetDevice(&tools.Begin(device, toolError));
    if (!toolError.empty()) return 2;
    if (auto error = engine.levels().LoadLevel(level)) {
        tools.Finish(&engine, 0, 0);
        return 3;
    }

    int frame = 0;
    for (;;) {
        // A replay ends when its recording does, whatever options.frames says.
        if (tools.replaying()) {
            if (tools.Done()) break;
        } else if (options.frames > 0 && frame >= options.frames) {
            break;
        } else if (options.frames <= 0 && (device.finished() || frame > 1000000)) {
            // Without a frame limit the script ends the run; the large count stops a script that
            // never finishes.
            break;
        }
        engine.Tick(tools.FrameDt(options.dt));
        ++frame;
        tools.AfterFrame(engine, frame);
        if (options.onFrame) options.onFrame(engine, frame);
        if (engine.quitRequested() || engine.input().quitRequested()) break;
    }
    summary.level = engine.levels().activeLevelName();
    summary.frames = frame;
    summary.objects = engine.world().objectCount();
    summary.gameTime = engine.time().time;
    summary.transformHash = HashTransforms(engine);
    // The scripted device is declared after the engine and so is destroyed before it; the engine
    // lets go of its input device here.
    engine.input().SetDevice(nullptr);
    return tools.Finish(&engine, frame, summary.transformHash);
}

} // namespace vorn
