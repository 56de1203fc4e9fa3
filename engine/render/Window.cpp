/*
 * Opens an SDL window with a matching OpenGL context, passes its events on and paces the frames.
 * Window::Create works through the steps in order and returns null at the first failure, leaving
 * the half-built Native to undo what was done. The other methods use the handles in Native and so
 * rely on Create having succeeded. Present swaps, waits out the rest of the frame while vsync_ is
 * false, and only then ends the frame in FrameTimer, so the measured time includes the wait.
 */
#include "engine/render/Window.h"

#include "engine/platform/Log.h"
#include "engine/render/detail/GlApi.h"

#include <cstring>
#include <thread>

#include <SDL.h>

namespace vorn {

// At 60 fps the period is 16.67 ms: 10 ms after the last EndFrame 6.67 ms remain, and after 20 ms
// the answer is 0. Before the first EndFrame last_ holds no real time, so nothing is waited.
double FrameTimer::RemainingWait(Clock::time_point now) const {
    if (targetFps_ <= 0 || !started_) return 0.0;
    const double period = 1.0 / static_cast<double>(targetFps_);
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    return elapsed < period ? period - elapsed : 0.0;
}

float FrameTimer::EndFrame(Clock::time_point now) {
    // The difference has to be taken before last_ moves on to `now`.
    dt_ = started_ ? std::chrono::duration<float>(now - last_).count() : 0.0f;
    last_ = now;
    started_ = true;
    return dt_;
}

struct Window::Native {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // The context goes before the window it was made for, and the video subsystem last because
    // both depend on it. Null handles are skipped, so this also cleans up after a Create that
    // stopped halfway.
    ~Native() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::Create(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Warning(std::string("Window: no display could be opened: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Window> self(new Window());
    self->native_ = std::make_unique<Native>(); // from here on, Native's destructor undoes the init
    Native& n = *self->native_;

#ifdef __EMSCRIPTEN__
    const bool gles = true; // WebGL 2 is OpenGL ES 3.0
#else
    const bool gles = settings.gles;
#endif
    self->gles_ = gles;
    const char* const wanted = gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
    // SDL reads these attributes while it creates the window and the context, so they must be set
    // before both. The reset drops values left over from an earlier request.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8); // the UI masks draw into the window's stencil

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    n.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(settings.width, 1), std::max(settings.height, 1), flags);
    if (!n.window) {
        Log::Warning(std::string("Window: cannot create an OpenGL window: ") + SDL_GetError());
        return nullptr;
    }
    n.context = SDL_GL_CreateContext(n.window);
    if (!n.context) {
        Log::Warning(std::string("Window: no ") + wanted + " context: " + SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(n.window, n.context);

#ifndef __EMSCRIPTEN__
    glewExperimental = GL_TRUE; // core and ES profiles need it for GLEW to load everything
    const GLenum glewStatus = glewInit();
    // An ES context made through EGL has no GLX display; the GL entry points are loaded all the same.
    if (glewStatus != GLEW_OK && !(gles && glewStatus == GLEW_ERROR_NO_GLX_DISPLAY)) {
        Log::Warning(std::string("Window: GLEW cannot load OpenGL: ") +
                     reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        return nullptr;
    }
#endif
    while (glGetError() != GL_NO_ERROR) {
    } // glewInit's probing can leave a stale error behind
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) version = "";
    GLint major = 0;
    // A context older than 3.0 rejects this query and leaves the zero in place, which then fails
    // the version test below.
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    GLint minor = 0;
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // GL_VERSION reads "OpenGL ES 3.x ..." on an ES context ("WebGL 2.0 ..." in a browser).
    const bool isEs = std::strncmp(version, "OpenGL ES", 9) == 0 || std::strncmp(version, "WebGL", 5) == 0;
    // On the desktop 3.2 fails on its minor version while 4.0 passes on the major one alone. The
    // kind must match as well: an ES context does not satisfy a desktop request, nor the reverse.
    const bool enough = gles ? isEs && major >= 3 : !isEs && (major > 3 || (major == 3 && minor >= 3));
    if (!enough) {
        Log::Warning(std::string("Window: ") + wanted + " is not available (got " + version + ")");
        return nullptr;
    }
    Log::Info(std::string("Window: ") + (isEs ? "" : "OpenGL ") + version + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // The swap interval applies to the current context, so this follows SDL_GL_MakeCurrent. A
    // refused vsync is logged but does not make Create fail.
    self->SetVSync(settings.vsync);
    self->SetTargetFrameRate(settings.targetFrameRate);
    return self;
}

Window::~Window() = default;

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(native_->window, title.c_str());
}

glm::ivec2 Window::Size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(native_->window, &w, &h);
    return {w, h};
}

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(native_->window, std::max(width, 1), std::max(height, 1));
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(native_->window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::NativeDisplaySize() const {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(native_->window);
    // SDL reports a failed lookup as a negative index; display 0 then stands in.
    if (display < 0) display = 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) {
        Log::Warning(std::string("Window: cannot read the display size: ") + SDL_GetError());
        return Size();
    }
    return {mode.w, mode.h};
}

bool Window::SetVSync(bool on) {
#ifdef __EMSCRIPTEN__
    // The browser calls the frame once per display refresh: always in step, and never to be slept in.
    (void)on;
    vsync_ = true;
    return true;
#else
    const bool ok = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
    // A refused "on" is stored as off, so Present falls back to the frame-rate limit instead of
    // running unpaced.
    vsync_ = on && ok;
    // A driver without swap control (Xvfb) does not wait for vsync either, so only a refused "on" matters.
    if (!ok && on) Log::Warning(std::string("Window: cannot switch vsync on: ") + SDL_GetError());
    if (!ok && !on) Log::Debug(std::string("Window: the driver has no swap control: ") + SDL_GetError());
    return ok;
#endif
}

bool Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(native_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Window: cannot change full screen: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool Window::IsFullscreen() const {
    // SDL's desktop full-screen flag includes the bit of exclusive full screen, so the non-zero
    // test is true for either kind.
    return (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// The quit flag is set before the callback sees the event and is read after the loop, so a
// RequestQuit made inside the callback counts at once. Nothing here clears it: later calls keep
// returning false.
bool Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) quit_ = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        if (callback_) callback_(event);
    }
    return !quit_;
}

void Window::Present() {
    SDL_GL_SwapWindow(native_->window);
    if (!vsync_) {
        // Sleep most of the wait, then yield the last stretch: sleeps overshoot by up to a millisecond.
        using namespace std::chrono;
        double wait = timer_.RemainingWait(FrameTimer::Clock::now());
        // With 6 ms left this sleeps 4.5 ms and leaves 1.5 ms to the yield loop. Waits of 2 ms or
        // less skip the sleep altogether.
        if (wait > 0.002) std::this_thread::sleep_for(duration<double>(wait - 0.0015));
        while (timer_.RemainingWait(FrameTimer::Clock::now()) > 0.0)
            std::this_thread::yield();
    }
    // This must come after the wait, because RemainingWait measures from the previous EndFrame.
    timer_.EndFrame(FrameTimer::Clock::now());
}

} // namespace vorn
