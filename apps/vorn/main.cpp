// vorn: the demo game. With a display it opens a window; without one (or with --headless) it runs
// the headless game at a fixed frame time and prints a summary.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "apps/vorn/HeadlessRun.h"
#include "apps/vorn/WindowRun.h"
#include "engine/platform/Log.h"

int main(int argc, char** argv) {
    CLI::App app{"Vorn: a third-person action game"};
    vorn::HeadlessOptions options;
    vorn::WindowOptions window;
    bool headless = false;
    bool windowed = false;
    int frames = -1;
    app.add_flag("--headless", headless, "run without a window at a fixed frame time");
    app.add_flag("--window", windowed, "insist on a window (fail without a display)");
    app.add_option("--level", options.level, "level to start (a name from content/levels/build.json)");
    app.add_option("--frames", frames,
                   "frames to run (headless: 600 by default, 0 = until the input script ends; "
                   "window: until closed by default)");
    auto* dtOption = app.add_option("--dt", options.dt,
                                    "seconds per frame (headless; in a window a fixed frame time instead of "
                                    "the measured one, so a scripted run repeats)")
                         ->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--input", options.inputScript,
                   "scripted input file (headless; in a window it replaces the real devices)");
    app.add_option("--screenshot", window.screenshot, "PNG file written after --frames frames (window)");
    app.add_option("--width", window.width, "window width in pixels")->check(CLI::Range(64, 16384));
    app.add_option("--height", window.height, "window height in pixels")->check(CLI::Range(64, 16384));
    app.add_flag("--fullscreen", window.fullscreen, "start in full screen (F11 toggles)");
    app.add_option("--fps", window.targetFrameRate, "frame-rate limit when vsync is off (-1 = none)");
    app.add_flag("--inspector", window.inspector, "start with the inspector open (window; F1 toggles it)");
    app.add_option("--inspect", window.inspect, "object path shown in the inspector at the start (window)");
    app.add_flag("--physics-debug", window.physicsDebug,
                 "start with the physics lines on (window; F3 toggles)");
    app.add_flag("--watch", window.watch,
                 "reload a level, template, controller or input file when it changes");
    bool noVsync = false;
    app.add_flag("--no-vsync", noVsync, "do not wait for the display's refresh");
    CLI11_PARSE(app, argc, argv);

    if (!window.screenshot.empty() && frames <= 0) {
        std::fprintf(stderr, "--screenshot needs --frames N (N > 0)\n");
        return 2;
    }
    if (!headless && (windowed || vorn::DisplayAvailable())) {
        window.level = options.level;
        window.inputScript = options.inputScript;
        if (dtOption->count() > 0) window.fixedDt = options.dt;
        window.frames = frames > 0 ? frames : 0;
        window.vsync = !noVsync;
        int code = vorn::RunWindow(window);
        if (code != 4 || windowed || !window.screenshot.empty()) return code;
        vorn::Log::Warning("no window could be opened; running the headless game");
    } else if (!window.screenshot.empty()) {
        std::fprintf(stderr, "--screenshot needs a display (the headless game draws nothing)\n");
        return 2;
    }
    if (frames >= 0) options.frames = frames;
    vorn::RunSummary summary;
    int code = vorn::RunHeadless(options, summary);
    if (code == 0) std::printf("%s\n", vorn::FormatSummary(summary).c_str());
    return code;
}
