// Plays an input script on a level in a window at a fixed frame time and writes screenshots at the
// frames asked for. The game's own window loop measures its frame times, so a script replayed on a
// loaded machine drifts; at a fixed step the same script always shows the same picture.
//
//   weapons_snapshots LEVEL SCRIPT FRAME:FILE.png [FRAME:FILE.png ...]
//
// The last screenshot ends the run. Needs a display (Xvfb will do).

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "apps/vorn/Modules.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Scene.h"

int main(int argc, char** argv) {
    using namespace vorn;
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LEVEL SCRIPT FRAME:FILE.png [FRAME:FILE.png ...]\n", argv[0]);
        return 1;
    }
    std::map<int, std::string> shots;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        const int frame = colon == std::string::npos ? -1 : std::atoi(arg.substr(0, colon).c_str());
        if (frame < 0) {
            std::fprintf(stderr, "'%s' is not FRAME:FILE.png\n", argv[i]);
            return 1;
        }
        shots[frame] = arg.substr(colon + 1);
    }

    Engine engine(EngineSettings{false, true});
    RenderModuleSettings render;
    render.mode = RenderMode::Window;
    render.window.width = 1280;
    render.window.height = 720;
    render.window.vsync = false;
    AddGameModules(engine, render);
    RenderModule& module = *engine.GetModule<RenderModule>();
    if (!module.window()) return 4;
    ScriptedInputDevice script;
    if (!script.LoadScript(argv[2]).empty()) return 2;
    engine.input().SetDevice(&script);
    if (engine.levels().LoadLevel(argv[1])) return 3;

    constexpr float kFrame = 1.0f / 60.0f;
    const int last = shots.rbegin()->first;
    int failed = 0;
    for (int frame = 0; frame <= last; ++frame) {
        module.window()->PumpEvents();
        const auto shot = shots.find(frame);
        if (shot != shots.end()) module.RequestScreenshot(shot->second);
        engine.Tick(kFrame);
        if (shot != shots.end() && module.screenshotResult() != 1) ++failed;
    }
    engine.input().SetDevice(nullptr);
    return failed ? 5 : 0;
}
