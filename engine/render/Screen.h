#pragma once
// Screen: the size the game renders at, and the display's native size.
//
// - width()/height() are the render resolution: the window's pixel size, or what SetResolution set,
//   in which case the picture is drawn at that size and scaled to the window. Input positions, UI
//   layout and camera rays all use these pixels.
// - Headless there is no window: a configured size (1280 x 720 by default) stands in for the window
//   and the display, and SetResolution changes width()/height() exactly as it does with a window.
// - Main thread only.

#include <functional>

#include "engine/core/Reflection.h"
#include "engine/scene/FieldTraits.h" // the records below register their fields here

namespace vorn {

/// A display mode: pixels and refresh rate (0 = unknown).
struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    bool operator==(const Resolution&) const = default;
};
VORN_RECORD(Resolution, VORN_FIELD(width), VORN_FIELD(height), VORN_FIELD(refreshRate))

class Screen {
public:
    Screen() = delete;

    static int width();
    static int height();
    /// Renders at width x height (each at least 1) scaled to the window, in full screen or not.
    static void SetResolution(int width, int height, bool fullscreen);
    static void SetResolution(int width, int height, bool fullscreen, int refreshRate);
    /// The display's native mode (headless: the configured size).
    static Resolution currentResolution();
    /// Dots per inch of the display (headless: 96).
    static float dpi();
    static bool fullScreen();
    static void SetFullScreen(bool on);

    // --- the backend seam (render module and tests) ---
    /// Headless state: window and display both `width` x `height`, no resolution override, windowed.
    static void ResetHeadless(int width = 1280, int height = 720);
    /// The window's pixel size changed (the render size follows unless SetResolution fixed it).
    static void SetWindowSize(int width, int height);
    static void SetNativeResolution(Resolution native, float dpi);
    /// Size of the window in pixels (the render size scales to it).
    static int windowWidth();
    static int windowHeight();
    /// Whether SetResolution fixed the render size.
    static bool hasResolutionOverride();
    /// Called by SetResolution and SetFullScreen after the state changed (the window backend).
    static void SetBackend(std::function<void()> onChange);
};

} // namespace vorn
