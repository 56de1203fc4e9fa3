// vorn-makemodel: writes the demo's rigged mannequin (content/models/Mannequin.glb by default).

#include <CLI/CLI.hpp>
#include <cstdio>

#include "apps/vorn-makemodel/Mannequin.h"

// Options start from the defaults in MannequinOptions and the parser overwrites only those given
// on the command line. A ring count outside 4 to 64 or a side count outside 6 to 64 is refused
// before anything is written. Exit code 1 means that WriteMannequin failed.
int main(int argc, char** argv) {
    CLI::App app{"vorn-makemodel: the demo's skinned mannequin with the character's clips, as binary glTF"};
    std::string out = "content/models/Mannequin.glb";
    vorn::MannequinOptions options;
    app.add_option("--out", out, "file to write");
    app.add_option("--rings", options.ringsPerSegment, "rings along each limb")->check(CLI::Range(4, 64));
    app.add_option("--sides", options.sides, "vertices around each ring")->check(CLI::Range(6, 64));
    app.add_option("--clips", options.clips, "clips of content/anim/clips to carry as animations");
    // The macro returns from main itself on a parse error or a request for help, so nothing below
    // runs then.
    CLI11_PARSE(app, argc, argv);
    vorn::MannequinSummary summary;
    std::string error;
    if (!vorn::WriteMannequin(out, options, summary, error)) {
        std::fprintf(stderr, "vorn-makemodel: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d bones, %d vertices, %d triangles, %d animations\n", out.c_str(), summary.bones,
                summary.vertices, summary.triangles, summary.animations);
    return 0;
}
