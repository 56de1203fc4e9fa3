#pragma once
// The vorn-fracture command as a library, so tests can run it: reads a mesh file, runs FractureTool
// headless and writes content/meshes/NAME.glb (one part per piece, "Piece 1".."Piece N") and
// content/templates/NAME.json (the pieces as a fractured template a DestructibleObject can name).
//
// - Both files are written under temporary names and renamed at the end: a failed run leaves the
//   previous output as it was and never a partial file.
// - Exit codes: 0 done, 2 a bad argument or an unreadable input, 1 any other failure.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vorn {

struct FractureCommandOptions {
    std::filesystem::path input;   ///< mesh file (any path the user names)
    int passes = 2;                ///< cutting passes, 0..16
    float minSize = 0.2f;          ///< m; pieces smaller on all three axes are dropped
    std::uint32_t seed = 0;        ///< random seed; the same seed gives the same pieces
    std::string out;               ///< output name: content/meshes/NAME.glb and content/templates/NAME.json
    std::filesystem::path preview; ///< PNG of an exploded view; empty = none
    int threads = 0;               ///< cutting threads; 0 = one per core
    /// Called after each pass with (pass, passes, pieces so far); may be empty.
    std::function<void(int, int, int)> onPass;
};

struct FractureSummary {
    int pieces = 0;       ///< pieces written
    int removedSmall = 0; ///< pieces dropped as too small (empty pieces included)
    long triangles = 0;   ///< triangles written
    double seconds = 0;   ///< wall time of the whole run
    std::filesystem::path meshFile, templateFile;
};

constexpr int kMaxFracturePasses = 16;

/// Runs the command. On failure returns 1 or 2 with `error` set to one line naming what and where.
int RunFractureCommand(const FractureCommandOptions& options, FractureSummary& summary, std::string& error);

/// "12 pieces kept, 4 removed as small, 3456 triangles, 0.12 s -> content/meshes/NAME.glb, ..."
std::string FormatFractureSummary(const FractureSummary& summary);

} // namespace vorn
