// vorn-fracture: cuts a mesh file into pieces and writes them as a fractured template.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "apps/vorn-fracture/FractureCommand.h"

namespace {

/// "pass 3/10 [######··········] 8 pieces" redrawn in place on a terminal.
void DrawProgress(int pass, int passes, int pieces) {
    constexpr int kWidth = 24;
    // Whole hashes, rounded down: pass 3 of 10 gives 72 / 10 = 7 of 24. Zero passes show a full
    // bar and avoid the division.
    const int filled = passes > 0 ? pass * kWidth / passes : kWidth;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    // The carriage return goes back to the line's start, so each call overwrites the last one; the
    // newline comes only with the final pass. Using stderr keeps stdout for the summary.
    std::fprintf(stderr, "\rpass %d/%d [%s] %d pieces", pass, passes, bar, pieces);
    if (pass == passes) std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"vorn-fracture: cut a mesh file into pieces with random planes and write them as a "
                 "fractured template (content/meshes/NAME.glb and content/templates/NAME.json)"};
    app.footer(
        "Examples:\n"
        "  vorn-fracture pillar.obj --out PillarFractured\n"
        "  vorn-fracture content/meshes/Barrel.obj --passes 5 --min-size 0.12 --seed 1 --out "
        "BarrelFractured\n"
        "  xvfb-run -a vorn-fracture statue.gltf --passes 5 --out StatueFractured --preview statue.png\n"
        "Name the template in a DestructibleObject: \"FracturedObject\": {\"template\": \"NAME\"}.\n"
        "Exit codes: 0 done, 2 bad arguments or an unreadable input, 1 any other failure.");
    // The struct's initial values are the defaults, and capture_default_str copies them into the
    // help text as each option is added.
    vorn::FractureCommandOptions options;
    std::string input;
    app.add_option("INPUT", input, "mesh file to cut (OBJ, glTF .gltf/.glb, FBX, ...)")->required();
    // The range is not checked here: 17 parses and is then refused by RunFractureCommand with code
    // 2.
    app.add_option("--passes", options.passes, "cutting passes (0..16); N passes give up to 2^N pieces")
        ->capture_default_str();
    app.add_option("--min-size", options.minSize, "metres; pieces smaller on all three axes are dropped")
        ->capture_default_str();
    app.add_option("--seed", options.seed, "random seed; the same seed gives the same pieces")
        ->capture_default_str();
    app.add_option("--out", options.out, "output name (letters, digits, space, _ . -)")->required();
    std::string preview;
    app.add_option("--preview", preview,
                   "PNG of the pieces pulled apart, each in its own colour (needs a display)");
    app.add_option("--threads", options.threads, "cutting threads; 0 = one per core")->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // A help request is also a ParseError, so it has to be caught first; exit prints the help
        // and returns 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "vorn-fracture: %s (see --help)\n", e.what());
        // A fixed 2 instead of CLI11's own codes, to match the exit codes listed in the footer.
        return 2;
    }
    options.input = input;
    options.preview = preview;
    // Only on a terminal: in a pipe or log the carriage returns would pile up as clutter.
    // Otherwise onPass stays empty.
    if (isatty(fileno(stderr))) options.onPass = DrawProgress;

    vorn::FractureSummary summary;
    std::string error;
    const int code = vorn::RunFractureCommand(options, summary, error);
    // On failure stdout stays empty, so a script reading it gets a summary only from a successful
    // run.
    if (code != 0) {
        std::fprintf(stderr, "vorn-fracture: %s\n", error.c_str());
        return code;
    }
    std::printf("%s\n", vorn::FormatFractureSummary(summary).c_str());
    return 0;
}
