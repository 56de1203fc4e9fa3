#pragma once
// The game without a window: fixed frame time, scripted input, a summary at the end.

#include <cstdint>
#include <functional>
#include <string>

#include "apps/vorn/RecordAndReplay.h"

namespace vorn {
class Engine;

struct HeadlessOptions {
    std::string level = "Hub";
    int frames = 600;        ///< frames to run; 0 = until the script ends or the game quits
    float dt = 1.0f / 60.0f; ///< seconds per frame
    std::string inputScript; ///< optional scripted input file
    int width = 1280;        ///< pixels: the screen and display size that stand in for a window
    int height = 720;
    ToolOptions tools; ///< record, replay (its level and frame times replace the above), report
    /// Called after every frame with the frame number (1 = after the first tick); tests watch the
    /// game through it.
    std::function<void(Engine&, int frame)> onFrame;
};

struct RunSummary {
    std::string level;
    int frames = 0;
    size_t objects = 0;
    double gameTime = 0;
    uint64_t transformHash = 0;
};

/// FNV-1a over every scene object's name and world pose, in creation order.
uint64_t HashTransforms(const Engine& engine);

/// Runs the game headless. Returns a process exit code; fills `summary`.
int RunHeadless(const HeadlessOptions& options, RunSummary& summary);

std::string FormatSummary(const RunSummary& summary);
} // namespace vorn
