#pragma once
// The game in a window: SDL window and input, measured frame times with a frame-rate readout in the
// top-right corner (left out of screenshots), optional screenshot.

#include <string>

#include "apps/vorn/RecordAndReplay.h"

namespace vorn {

struct WindowOptions {
    std::string level = "Hub";
    int frames = 0;         ///< frames to run; 0 = until the window closes or the game quits
    std::string screenshot; ///< PNG written after `frames` frames (needs frames > 0)
    /// Scripted input file (ScriptedInput.h) played instead of the keyboard, mouse and pads; the
    /// window still closes. Frame numbers are game frames, so a run is repeatable.
    std::string inputScript;
    float fixedDt = 0.0f; ///< seconds fed to every tick instead of the measured frame time; 0 = measured
    int width = 1280;     ///< window client area, pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    int targetFrameRate = -1;  ///< when vsync is off; the game may change it (Engine::targetFrameRate)
    ToolOptions tools;         ///< record, replay (its level and frame times replace the above), report
    bool inspector = false;    ///< start with the inspector open (F1 toggles it)
    std::string inspect;       ///< object path selected in the inspector at the start (opens it)
    bool physicsDebug = false; ///< start with the physics lines on (F3 toggles them)
    bool watch = false;        ///< reload content files when they change on disk (F5 reloads always)
    bool gles = false;         ///< an OpenGL ES 3.0 context, as in the browser (no inspector there)
};

/// Whether a display server is reachable (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();

/// Runs the game in a window. Returns a process exit code; 4 when no window could be opened.
int RunWindow(const WindowOptions& options);

} // namespace vorn
