// The windowed game loop.

#include "apps/vorn/WindowRun.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/vorn/HeadlessRun.h"
#include "apps/vorn/Modules.h"
#include "apps/vorn/SettingsSaver.h"
#include "engine/editing/Editing.h"
#include "engine/editing/HotReload.h"
#include "engine/input/ScriptedInput.h"
#include "engine/inspector/Inspector.h"
#include "engine/platform/Log.h"
#include "engine/render/Font.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlInput.h"
#include "engine/scene/Scene.h"

namespace vorn {

namespace {

/// Frames per second and milliseconds per frame in the top-right corner, averaged over half a second
/// of measured frames. Formatted into a fixed buffer: nothing is allocated per frame.
class FpsReadout {
public:
    void Measure(float dt) {
        seconds_ += dt;
        ++frames_;
        if (seconds_ < 0.5f) return;
        std::snprintf(text_, sizeof text_, "%.0f fps  %.1f ms", frames_ / seconds_,
                      1000.0f * seconds_ / frames_);
        seconds_ = 0.0f;
        frames_ = 0;
    }
    /// Queues the text for the next frame's overlay.
    void Draw(Renderer& renderer) {
        if (!font_ && !fontMissing_) {
            font_ = Font::Default();
            fontMissing_ = !font_;
        }
        if (!font_ || !text_[0]) return;
        const glm::vec2 screen(renderer.ScreenSize());
        TextStyle style;
        style.size = std::clamp(screen.y / 45.0f, 11.0f, 28.0f);
        style.color = Color{1.0f, 1.0f, 0.6f, 0.9f};
        style.align = TextAlign::Right;
        style.verticalAlign = TextVerticalAlign::Top;
        const float margin = style.size * 0.5f;
        renderer.DrawText(*font_, text_, Rect{0, 0, screen.x - margin, screen.y - margin}, style);
    }

private:
    std::shared_ptr<Font> font_;
    bool fontMissing_ = false;
    float seconds_ = 0.0f;
    int frames_ = 0;
    char text_[48] = {};
};

SDL_Event FocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

} // namespace

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

int RunWindow(const WindowOptions& options) {
    RunTools tools(options.tools, /*headless*/ false);
    std::string level = options.level;
    if (tools.Prepare(level) != 0) return 2;
    Engine engine(EngineSettings{false, true});
    RenderModuleSettings render;
    render.mode = RenderMode::Window;
    // A replay opens the window at the recorded size: the game lays out and aims by the screen.
    render.window.width = tools.replaying() ? tools.recording().setup.screenWidth : options.width;
    render.window.height = tools.replaying() ? tools.recording().setup.screenHeight : options.height;
    render.window.fullscreen = options.fullscreen;
    render.window.vsync = options.vsync;
    render.window.targetFrameRate = options.targetFrameRate;
    render.window.gles = options.gles;
    AddGameModules(engine, render);
    engine.AddModule<SettingsSaver>();
    RenderModule& module = *engine.GetModule<RenderModule>();
    Window* window = module.window();
    if (!window) {
        Log::Error("No window could be opened (see above)");
        return 4;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    engine.targetFrameRate = options.targetFrameRate;

    SdlInputDevice device;
    ScriptedInputDevice script;
    const bool scripted = !options.inputScript.empty();
    if (scripted) {
        if (std::string error = script.LoadScript(options.inputScript); !error.empty()) return 2;
    }
    // The inspector (F1) and physics lines (F3) draw over the frame; F5 reloads the level's content.
    HotReload reload(engine);
    Inspector inspector(engine, &reload);
    inspector.open = options.inspector;
    module.overlayHook = [&inspector] { inspector.Draw(); };
    window->SetEventCallback([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11)
            window->SetFullscreen(!window->IsFullscreen());
        inspector.ProcessEvent(e);
        if (!scripted && !inspector.CapturesEvent(e)) device.HandleEvent(e);
    });
    std::string toolError;
    engine.input().SetDevice(&tools.Begin(scripted ? static_cast<InputDevice&>(script) : device, toolError));
    if (!toolError.empty()) return 2;
    if (auto error = engine.levels().LoadLevel(level)) {
        tools.Finish(&engine, 0, 0);
        return 3;
    }
    reload.Acknowledge();
    inspector.physicsDebug = options.physicsDebug;
    if (!options.inspect.empty()) {
        inspector.open = true;
        inspector.Select(FindObjectByPath(engine.world(), options.inspect));
        if (!FindObjectByPath(engine.world(), options.inspect))
            Log::Warning("--inspect: no object '" + options.inspect + "' in the level");
    }

    // Screenshots show the game alone, so that the same run gives the same picture.
    FpsReadout fps;
    const bool showFps = options.screenshot.empty();
    // The first frame has no measured predecessor.
    float dt = options.fixedDt > 0.0f ? options.fixedDt : 1.0f / 60.0f;
    int frame = 0;
    for (;; ++frame) {
        if (tools.replaying() ? tools.Done() : options.frames > 0 && frame >= options.frames) break;
        device.SetViewport(window->Size(), {Screen::width(), Screen::height()});
        if (!window->PumpEvents()) break;
        inspector.ApplyPending();
        if (inspector.TakeCaptureStarted()) device.HandleEvent(FocusLost()); // release what the game held
        if (options.watch) reload.Poll(window->DeltaTime());
        if (inspector.open) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            SDL_ShowCursor(SDL_ENABLE);
        } else {
            SdlInputDevice::ApplyCursor();
        }
        if (!options.screenshot.empty() && frame + 1 == options.frames)
            module.RequestScreenshot(options.screenshot);
        if (showFps && module.renderer()) fps.Draw(*module.renderer());
        if (inspector.paused && inspector.stepFrames == 0) {
            // Paused: draw the frame as it stands, without ticking the game.
            module.Render(engine);
            module.EndFrame(engine);
        } else {
            if (inspector.stepFrames > 0) --inspector.stepFrames;
            engine.Tick(tools.FrameDt(dt * inspector.timeScale));
            tools.AfterFrame(engine, frame + 1);
        }
        if (engine.quitRequested() || ((scripted || tools.replaying()) && engine.input().quitRequested())) {
            ++frame;
            break;
        }
        // Present() in the render module's end of frame measured this frame; a hitch is capped by the engine.
        if (options.fixedDt <= 0.0f && window->DeltaTime() > 0.0f) dt = std::min(window->DeltaTime(), 0.25f);
        fps.Measure(window->DeltaTime());
        inspector.RecordFrameTime(window->DeltaTime());
    }
    const int toolCode = tools.Finish(&engine, frame, HashTransforms(engine));
    engine.input().SetDevice(nullptr);
    module.overlayHook = nullptr;
    if (!options.screenshot.empty() && module.screenshotResult() != 1) {
        Log::Error("Screenshot '" + options.screenshot + "' was not written");
        return 5;
    }
    if (toolCode == 0 && (tools.replaying() || !options.tools.record.empty()))
        std::printf("frames=%d transform_hash=%016llx\n", frame,
                    static_cast<unsigned long long>(HashTransforms(engine)));
    return toolCode;
}

} // namespace vorn
