// vorn: the demo game. Without a display (or with --headless) it runs the headless game.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "apps/vorn/HeadlessRun.h"
#include "engine/platform/Log.h"

int main(int argc, char** argv) {
    CLI::App app{"Vorn: a third-person action game"};
    vorn::HeadlessOptions options;
    bool headless = false;
    app.add_flag("--headless", headless, "run without a window at a fixed frame time");
    app.add_option("--level", options.level, "level to start (a name from content/levels/build.json)");
    app.add_option("--frames", options.frames, "frames to run (0 = until the input script ends)");
    app.add_option("--dt", options.dt, "seconds per frame in the headless game")
        ->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--input", options.inputScript, "scripted input file (headless)");
    CLI11_PARSE(app, argc, argv);

    if (!headless) {
        vorn::Log::Info("the window backend is not built yet; running the headless game");
    }
    vorn::RunSummary summary;
    int code = vorn::RunHeadless(options, summary);
    if (code == 0) std::printf("%s\n", vorn::FormatSummary(summary).c_str());
    return code;
}
