#pragma once
// The window: SDL2 with an OpenGL 3.3 core context loaded through GLEW, or an OpenGL ES 3.0 context
// when asked (always in the browser, where the context is WebGL 2).
//
// - One window per process; it owns the GL context, which stays current on the creating (main) thread.
// - PumpEvents() hands every SDL event to the callback (the SDL input backend hooks in there) and keeps
//   the size and the quit request up to date itself.
// - Present() swaps buffers, then, when vsync is off, sleeps to the target frame rate, and measures the
//   frame time (DeltaTime) from one Present to the next.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

union SDL_Event;

namespace vorn {

struct WindowSettings {
    std::string title = "Vorn";
    int width = 1280; ///< client area, pixels
    int height = 720; ///< client area, pixels
    bool resizable = true;
    bool fullscreen = false; ///< borderless at the desktop size
    bool vsync = true;
    int targetFrameRate = -1; ///< frames per second when vsync is off; 0 or -1 = unlimited
    bool gles = false;        ///< an OpenGL ES 3.0 context instead of GL 3.3 core (the web build always)
};

/// Frame time measurement and the frame-rate limiter, on a clock the caller supplies (testable).
class FrameTimer {
public:
    using Clock = std::chrono::steady_clock;

    /// 0 or -1 (any value <= 0) = unlimited.
    void SetTargetFrameRate(int fps) { targetFps_ = fps; }
    int TargetFrameRate() const { return targetFps_; }
    /// Seconds still to wait at `now` before the frame may end (0 when unlimited or late).
    double RemainingWait(Clock::time_point now) const;
    /// Ends the frame at `now`: returns the seconds since the previous end (0 for the first frame).
    float EndFrame(Clock::time_point now);
    float DeltaTime() const { return dt_; }

private:
    int targetFps_ = -1;
    bool started_ = false;
    Clock::time_point last_{};
    float dt_ = 0.0f;
};

class Window {
public:
    /// Null, with a logged reason, when no display or no GL 3.3 core (ES 3.0) context can be had.
    static std::unique_ptr<Window> Create(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// True on an OpenGL ES 3.0 context: shaders take the ES version head, desktop-only calls are left out.
    bool IsGles() const { return gles_; }

    void SetTitle(const std::string& title);
    /// Client area in window coordinates.
    glm::ivec2 Size() const;
    void SetSize(int width, int height);
    /// Framebuffer size in pixels (differs from Size() on high-density displays).
    glm::ivec2 DrawableSize() const;
    /// Size of the desktop display the window is on, pixels (the native resolution).
    glm::ivec2 NativeDisplaySize() const;

    /// False when the driver has no swap control; vsync then counts as off and the frame-rate limit applies.
    bool SetVSync(bool on);
    bool VSync() const { return vsync_; }
    /// Borderless full screen at the desktop size, or back to the windowed size.
    bool SetFullscreen(bool on);
    bool IsFullscreen() const;

    void SetTargetFrameRate(int fps) { timer_.SetTargetFrameRate(fps); }
    int TargetFrameRate() const { return timer_.TargetFrameRate(); }

    using EventCallback = std::function<void(const SDL_Event&)>;
    /// Receives every event PumpEvents() reads (set once; replaced by a later call).
    void SetEventCallback(EventCallback callback) { callback_ = std::move(callback); }
    /// Reads all pending events. Returns false once the user asked to close the window.
    bool PumpEvents();
    bool QuitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }

    /// Swaps buffers, limits the frame rate (vsync off) and measures the frame time.
    void Present();
    /// Seconds between the last two Present() calls.
    float DeltaTime() const { return timer_.DeltaTime(); }

private:
    Window() = default;

    struct Native;
    std::unique_ptr<Native> native_;
    EventCallback callback_;
    FrameTimer timer_;
    bool vsync_ = false;
    bool quit_ = false;
    bool gles_ = false;
};

} // namespace vorn
