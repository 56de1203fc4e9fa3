// vorn: the demo game. With a display it opens a window; without one (or with --headless) it runs
// the headless game at a fixed frame time and prints a summary.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "apps/vorn/HeadlessRun.h"
#include "apps/vorn/Monkey.h"
#include "apps/vorn/PlayerModel.h"
#include "apps/vorn/WindowRun.h"
#include "engine/platform/Log.h"
#include "game/flow/ControlScheme.h"

// Parses everything first, then takes the first path that applies: a rejected mix of options (exit
// 2), the monkey soak, the window, the headless game. The window path can fall through to the
// headless one.
int main(int argc, char** argv) {
    CLI::App app{"Vorn: a third-person action game"};
    vorn::HeadlessOptions options;
    vorn::WindowOptions window;
    bool headless = false;
    bool windowed = false;
    // -1 stands for not given, which keeps an explicit 0 distinct: the headless game receives 0
    // but keeps its own default for -1, while the window turns both into 0, no limit.
    int frames = -1;
    app.add_flag("--headless", headless, "run without a window at a fixed frame time");
    app.add_flag("--window", windowed, "insist on a window (fail without a display)");
    auto* levelOption =
        app.add_option("--level", options.level, "level to start (a name from content/levels/build.json)");
    app.add_option("--frames", frames,
                   "frames to run (headless: 600 by default, 0 = until the input script ends; "
                   "window: until closed by default)");
    // The handle is kept for count() below, since the value alone cannot show whether --dt was
    // given.
    auto* dtOption = app.add_option("--dt", options.dt,
                                    "seconds per frame (headless; in a window a fixed frame time instead of "
                                    "the measured one, so a scripted run repeats)")
                         ->check(CLI::Range(0.0001f, 1.0f));
    app.add_option("--input", options.inputScript,
                   "scripted input file (headless; in a window it replaces the real devices)");
    app.add_option("--screenshot", window.screenshot, "PNG file written after --frames frames (window)");
    app.add_option("--width", window.width, "window width in pixels (headless: the screen size)")
        ->check(CLI::Range(64, 16384));
    app.add_option("--height", window.height, "window height in pixels (headless: the screen size)")
        ->check(CLI::Range(64, 16384));
    app.add_flag("--fullscreen", window.fullscreen, "start in full screen (F11 toggles)");
    app.add_option("--fps", window.targetFrameRate, "frame-rate limit when vsync is off (-1 = none)");
    app.add_flag("--inspector", window.inspector, "start with the inspector open (window; F1 toggles it)");
    app.add_option("--inspect", window.inspect, "object path shown in the inspector at the start (window)");
    app.add_flag("--physics-debug", window.physicsDebug,
                 "start with the physics lines on (window; F3 toggles)");
    app.add_flag("--watch", window.watch,
                 "reload a level, template, controller or input file when it changes");
    app.add_flag("--gles", window.gles,
                 "draw through an OpenGL ES 3.0 context, as the browser does (window)");
    bool noVsync = false;
    app.add_flag("--no-vsync", noVsync, "do not wait for the display's refresh");
    vorn::MonkeyOptions monkey;
    auto* monkeyOption = app.add_option("--monkey", monkey.seed,
                                        "soak: random play from this seed with invariant checks every frame "
                                        "(headless; exits 5 naming the first broken invariant)");
    app.add_option("--monkey-progress", monkey.progressEvery, "soak: a progress line every N frames");
    // A reference, so the options below land in options.tools; the window run gets a copy after
    // parsing.
    vorn::ToolOptions& tools = options.tools;
    auto* record =
        app.add_option("--record", tools.record, "write the run's input, frame times and seeds to FILE");
    auto* replay =
        app.add_option("--replay", tools.replay, "play a recording back (its level, input and frame times)")
            ->excludes(record)
            ->excludes(dtOption)
            ->excludes(levelOption);
    auto* report =
        app.add_option("--report", tools.report.file, "write the game's state as JSON to FILE at the end");
    app.add_option("--report-every", tools.report.every, "with --report: a JSON line every N frames")
        ->check(CLI::PositiveNumber)
        ->needs(report);
    bool touch = false, noTouch = false;
    app.add_flag("--touch", touch, "start with the touch controls (the menu switches them too)");
    // Excluding by name looks the other option up, so --touch has to be registered before this
    // line.
    app.add_flag("--no-touch", noTouch, "start with keyboard and mouse")->excludes("--touch");
    std::string playerModel;
    app.add_option("--player-model", playerModel,
                   "the Player in a rigged model (a file under content/models)");
    // Returns from main on a parse error or --help. The bound variables hold the user's values
    // only after it.
    CLI11_PARSE(app, argc, argv);
    vorn::SetPlayerModel(playerModel);
    // With neither flag no choice is set. The two exclude each other, so touch alone gives the
    // answer: --no-touch leaves it false.
    if (touch || noTouch) vorn::ControlScheme::SetLaunchChoice(touch);
    // Tests frames >= 0 rather than > 0, so an explicit --frames 0 is refused too.
    if (replay->count() > 0 && (!options.inputScript.empty() || frames >= 0)) {
        std::fprintf(
            stderr, "--replay plays the recorded input for the recorded frames: drop --input and --frames\n");
        return 2;
    }

    // Comes before the window checks, so --window and --screenshot play no part in a soak.
    if (monkeyOption->count() > 0) return vorn::RunMonkeyCommand(monkey, options, frames);

    // The window run requests the picture on its last frame, so it needs a limit: with --frames 10
    // that is frame 9, counted from zero.
    if (!window.screenshot.empty() && frames <= 0) {
        std::fprintf(stderr, "--screenshot needs --frames N (N > 0)\n");
        return 2;
    }
    // --headless wins over --window. --window skips the display probe, so a missing display then
    // shows up in the exit code of RunWindow.
    if (!headless && (windowed || vorn::DisplayAvailable())) {
        window.level = options.level;
        window.inputScript = options.inputScript;
        // Copied only when given: any value above 0 replaces the measured frame time, so a default
        // copied here would fix the step of every window run.
        if (dtOption->count() > 0) window.fixedDt = options.dt;
        window.frames = frames > 0 ? frames : 0;
        window.vsync = !noVsync;
        window.tools = tools;
        int code = vorn::RunWindow(window);
        // Only code 4, no window opened, may go on to the headless game, and only if neither
        // --window nor --screenshot insisted on one. A code 2 from a bad script, say, is returned
        // as it is.
        if (code != 4 || windowed || !window.screenshot.empty()) return code;
        vorn::Log::Warning("no window could be opened; running the headless game");
    } else if (!window.screenshot.empty()) {
        std::fprintf(stderr, "--screenshot needs a display (the headless game draws nothing)\n");
        return 2;
    }
    if (frames >= 0) options.frames = frames;
    // --width and --height are parsed into the window options, so the headless screen size has to
    // be copied over.
    options.width = window.width;
    options.height = window.height;
    vorn::RunSummary summary;
    int code = vorn::RunHeadless(options, summary);
    // Code 6 still prints the summary, and is then returned unchanged like the others.
    if (code == 0 || code == 6) std::printf("%s\n", vorn::FormatSummary(summary).c_str());
    return code;
}
