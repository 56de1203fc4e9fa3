// Screen: render size, window size and the native display, with and without a window.

#include "engine/render/Screen.h"

#include <algorithm>

namespace vorn {
namespace {

// Holds the window size, an optional fixed render size and the display's properties in one shared
// record. The render size follows the window until SetResolution fixes it, and ResetHeadless
// releases it again. SetResolution and SetFullScreen store their values first and then call the
// registered callback, so the callback can read the new state.
struct ScreenState {
    int windowWidth = 1280;
    int windowHeight = 720;
    bool overridden = false;
    int width = 1280; ///< render size when overridden
    int height = 720;
    bool fullscreen = false;
    Resolution native{1280, 720, 0};
    float dpi = 96.0f;
    std::function<void()> onChange;
};

ScreenState& State() {
    // Created on first use, so it is ready even for calls made during static initialisation.
    static ScreenState s;
    return s;
}

} // namespace

int Screen::width() {
    const ScreenState& s = State();
    return s.overridden ? s.width : s.windowWidth;
}
int Screen::height() {
    const ScreenState& s = State();
    return s.overridden ? s.height : s.windowHeight;
}

void Screen::SetResolution(int width, int height, bool fullscreen) {
    SetResolution(width, height, fullscreen, 0);
}

void Screen::SetResolution(int width, int height, bool fullscreen, int /*refreshRate*/) {
    ScreenState& s = State();
    s.overridden = true;
    // Both sides are limited to 1 to 16384, so a request of 0 x 20000 becomes 1 x 16384.
    s.width = std::clamp(width, 1, 16384);
    s.height = std::clamp(height, 1, 16384);
    s.fullscreen = fullscreen;
    if (s.onChange) s.onChange();
}

Resolution Screen::currentResolution() {
    return State().native;
}
float Screen::dpi() {
    return State().dpi;
}
bool Screen::fullScreen() {
    return State().fullscreen;
}
void Screen::SetFullScreen(bool on) {
    ScreenState& s = State();
    s.fullscreen = on;
    if (s.onChange) s.onChange();
}

void Screen::ResetHeadless(int width, int height) {
    ScreenState& s = State();
    s.windowWidth = std::max(width, 1);
    s.windowHeight = std::max(height, 1);
    s.overridden = false;
    s.width = s.windowWidth;
    s.height = s.windowHeight;
    s.fullscreen = false;
    s.native = {s.windowWidth, s.windowHeight, 0};
    s.dpi = 96.0f;
    // Drops the callback as well, so a later SetResolution notifies nobody until SetBackend is
    // called again.
    s.onChange = nullptr;
}

void Screen::SetWindowSize(int width, int height) {
    ScreenState& s = State();
    // The lower bound of 1 keeps a window reported as 0 x 0 from giving a zero size. The callback
    // is not called from here.
    s.windowWidth = std::max(width, 1);
    s.windowHeight = std::max(height, 1);
}

void Screen::SetNativeResolution(Resolution native, float dpi) {
    State().native = native;
    // A zero, negative or NaN value falls back to 96.
    State().dpi = dpi > 0.0f ? dpi : 96.0f;
}

int Screen::windowWidth() {
    return State().windowWidth;
}
int Screen::windowHeight() {
    return State().windowHeight;
}
bool Screen::hasResolutionOverride() {
    return State().overridden;
}
void Screen::SetBackend(std::function<void()> onChange) {
    State().onChange = std::move(onChange);
}

} // namespace vorn
