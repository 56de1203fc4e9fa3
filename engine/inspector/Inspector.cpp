// The inspector's life cycle: the ImGui context, window events, the frame and the pending actions.

#include "engine/inspector/Inspector.h"

#include <GL/glew.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "engine/editing/HotReload.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vorn {

Inspector::Inspector(Engine& engine, HotReload* hotReload) : engine_(engine), hotReload_(hotReload) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (!window || !context) {
        Log::Error("inspector: no current GL window; F1 does nothing");
        return;
    }
    // The ImGui drawing backend is built for desktop GL (it sets polygon modes ES lacks).
    int profile = 0;
    if (SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile) == 0 &&
        profile == SDL_GL_CONTEXT_PROFILE_ES) {
        Log::Info("inspector: not available on an OpenGL ES context; F1 and F3 do nothing");
        return;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // window layout is not saved beside the game
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.95f;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, context) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        Log::Error("inspector: the ImGui backends could not start; F1 does nothing");
        ImGui::DestroyContext();
        return;
    }
    initialised_ = true;
}

Inspector::~Inspector() {
    if (!initialised_) return;
    KeepContactPoints(false);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void Inspector::ProcessEvent(const SDL_Event& event) {
    if (!initialised_) return;
    if (event.type == SDL_KEYDOWN && !event.key.repeat) {
        switch (event.key.keysym.scancode) {
        case SDL_SCANCODE_F1:
            open = !open;
            return;
        case SDL_SCANCODE_F3:
            physicsDebug = !physicsDebug;
            return;
        case SDL_SCANCODE_F5:
            pending_.push_back([this] {
                if (!hotReload_) return;
                status_ = hotReload_->ReloadNow() ? "reloaded" : "not reloaded: " + hotReload_->lastError();
            });
            return;
        default:
            break;
        }
    }
    // The pointer position comes from the events themselves (the backend asks SDL for the pointer only
    // while the window has the keyboard focus), so scripted and unfocused input hover the same way.
    if (event.type == SDL_MOUSEMOTION) {
        mouseX_ = static_cast<float>(event.motion.x);
        mouseY_ = static_cast<float>(event.motion.y);
        mouseInWindow_ = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
        mouseInWindow_ = false;
    }
    if (open) ImGui_ImplSDL2_ProcessEvent(&event);
}

bool Inspector::CapturesEvent(const SDL_Event& event) const {
    if (!initialised_) return false;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const auto code = event.key.keysym.scancode;
        if (code == SDL_SCANCODE_F1 || code == SDL_SCANCODE_F3 || code == SDL_SCANCODE_F5) return true;
        return open && ImGui::GetIO().WantCaptureKeyboard;
    }
    case SDL_TEXTINPUT:
        return open && ImGui::GetIO().WantTextInput;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return open && ImGui::GetIO().WantCaptureMouse;
    default:
        return false;
    }
}

bool Inspector::TakeCaptureStarted() {
    const bool started = captureStarted_;
    captureStarted_ = false;
    return started;
}

void Inspector::Select(GameObject* object) {
    selected_ = object;
}

void Inspector::RecordFrameTime(float seconds) {
    frameTimes_[static_cast<size_t>(frameTimeHead_)] = seconds * 1000.0f;
    frameTimeHead_ = (frameTimeHead_ + 1) % static_cast<int>(frameTimes_.size());
}

void Inspector::Draw() {
    if (initialised_) KeepContactPoints(physicsDebug);
    if (!initialised_ || (!open && !physicsDebug)) {
        capturing_ = false;
        return;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (mouseInWindow_) ImGui::GetIO().MousePos = ImVec2(mouseX_, mouseY_);
    ImGui::NewFrame();
    if (physicsDebug) DrawPhysics();
    if (open) DrawPanels();
    ImGui::Render();
    // Over the finished frame, in the default framebuffer the screenshot and Present read.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(SDL_GL_GetCurrentWindow(), &width, &height);
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    const ImGuiIO& io = ImGui::GetIO();
    const bool capturing = open && (io.WantCaptureKeyboard || io.WantCaptureMouse);
    if (capturing && !capturing_) captureStarted_ = true;
    capturing_ = capturing;
}

void Inspector::ApplyPending() {
    // Actions may queue more (a reload after a save); those run next time.
    std::vector<std::function<void()>> actions;
    actions.swap(pending_);
    for (auto& action : actions)
        action();
}

} // namespace vorn
