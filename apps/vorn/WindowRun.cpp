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
#include "engine/platform/Log.h"
#include "engine/render/Font.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Screen.h"
#include "engine/render/SdlInput.h"
#include "engine/scene/Scene.h"

#ifdef VORN_HAS_INSPECTOR
#include "engine/inspector/Inspector.h"
#else
#include "apps/vorn/NoInspector.h"
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "apps/vorn/WebPage.h"
#endif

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

#ifdef __EMSCRIPTEN__
// A page cannot close itself, and Escape is the browser's key for leaving the pointer lock and full
// screen: the game's quit (Escape) is ignored there; the player closes the tab.
constexpr bool kPageCanQuit = false;
#else
constexpr bool kPageCanQuit = true;
#endif

SDL_Event FocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

} // namespace

bool DisplayAvailable() {
#ifdef __EMSCRIPTEN__
    if (EM_ASM_INT({ return typeof document != 'undefined'; })) return true; // a page has its canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

namespace {

/// One windowed run, frame by frame: the native loop calls Frame until it says stop; the web hands
/// Frame to the browser, which calls it once per display refresh, so everything lives here.
class WindowGame {
public:
    explicit WindowGame(const WindowOptions& options)
        : options_(options), tools_(options.tools, /*headless*/ false), engine_(EngineSettings{false, true}),
          reload_(engine_) {}

    /// Opens the window and loads the level. 0 = ready to run frames, else the exit code.
    int Start() {
        const WindowOptions& options = options_;
        std::string level = options.level;
        if (tools_.Prepare(level) != 0) return 2;
        RenderModuleSettings render;
        render.mode = RenderMode::Window;
        // A replay opens the window at the recorded size: the game lays out and aims by the screen.
        render.window.width = tools_.replaying() ? tools_.recording().setup.screenWidth : options.width;
        render.window.height = tools_.replaying() ? tools_.recording().setup.screenHeight : options.height;
        render.window.fullscreen = options.fullscreen;
        render.window.vsync = options.vsync;
        render.window.targetFrameRate = options.targetFrameRate;
        render.window.gles = options.gles;
        AddGameModules(engine_, render);
        engine_.AddModule<SettingsSaver>();
        module_ = engine_.GetModule<RenderModule>();
        window_ = module_->window();
        if (!window_) {
            Log::Error("No window could be opened (see above)");
            return 4;
        }
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        engine_.targetFrameRate = options.targetFrameRate;

        scripted_ = !options.inputScript.empty();
        if (scripted_) {
            if (std::string error = script_.LoadScript(options.inputScript); !error.empty()) return 2;
        }
        // The inspector (F1) and physics lines (F3) draw over the frame; F5 reloads the level's content.
        inspector_ = std::make_unique<Inspector>(engine_, &reload_);
        inspector_->open = options.inspector;
        module_->overlayHook = [this] { inspector_->Draw(); };
        window_->SetEventCallback([this](const SDL_Event& e) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11)
                window_->SetFullscreen(!window_->IsFullscreen());
            inspector_->ProcessEvent(e);
            if (!scripted_ && !inspector_->CapturesEvent(e)) device_.HandleEvent(e);
        });
        std::string toolError;
        engine_.input().SetDevice(
            &tools_.Begin(scripted_ ? static_cast<InputDevice&>(script_) : device_, toolError));
        if (!toolError.empty()) return 2;
        if (auto error = engine_.levels().LoadLevel(level)) {
            tools_.Finish(&engine_, 0, 0);
            return 3;
        }
        reload_.Acknowledge();
        inspector_->physicsDebug = options.physicsDebug;
        if (!options.inspect.empty()) {
            inspector_->open = true;
            inspector_->Select(FindObjectByPath(engine_.world(), options.inspect));
            if (!FindObjectByPath(engine_.world(), options.inspect))
                Log::Warning("--inspect: no object '" + options.inspect + "' in the level");
        }
        // The first frame has no measured predecessor.
        dt_ = options.fixedDt > 0.0f ? options.fixedDt : 1.0f / 60.0f;
        return 0;
    }

    /// Runs one frame. False when the run is over (the frame may or may not have run).
    bool Frame() {
        const WindowOptions& options = options_;
        Window* window = window_;
        RenderModule& module = *module_;
        Inspector& inspector = *inspector_;
        if (tools_.replaying() ? tools_.Done() : options.frames > 0 && frame_ >= options.frames) return false;
        device_.SetViewport(window->Size(), {Screen::width(), Screen::height()});
        if (!window->PumpEvents()) return false;
        inspector.ApplyPending();
        if (inspector.TakeCaptureStarted()) device_.HandleEvent(FocusLost()); // release what the game held
        if (options.watch) reload_.Poll(window->DeltaTime());
        if (inspector.open) {
            SDL_SetRelativeMouseMode(SDL_FALSE);
            SDL_ShowCursor(SDL_ENABLE);
        } else {
            SdlInputDevice::ApplyCursor();
        }
        if (!options.screenshot.empty() && frame_ + 1 == options.frames)
            module.RequestScreenshot(options.screenshot);
        if (showFps_ && module.renderer()) fps_.Draw(*module.renderer());
        if (inspector.paused && inspector.stepFrames == 0) {
            // Paused: draw the frame as it stands, without ticking the game.
            module.Render(engine_);
            module.EndFrame(engine_);
        } else {
            if (inspector.stepFrames > 0) --inspector.stepFrames;
            engine_.Tick(tools_.FrameDt(dt_ * inspector.timeScale));
            tools_.AfterFrame(engine_, frame_ + 1);
        }
        if ((kPageCanQuit && engine_.quitRequested()) ||
            ((scripted_ || tools_.replaying()) && engine_.input().quitRequested())) {
            ++frame_;
            return false;
        }
        // Present() in the render module's end of frame measured this frame; a hitch is capped by the engine.
        if (options.fixedDt <= 0.0f && window->DeltaTime() > 0.0f) dt_ = std::min(window->DeltaTime(), 0.25f);
        fps_.Measure(window->DeltaTime());
        inspector.RecordFrameTime(window->DeltaTime());
        ++frame_;
        return true;
    }

    /// Ends the run (report, recording, screenshot check). The exit code.
    int Finish() {
        const WindowOptions& options = options_;
        const int toolCode = tools_.Finish(&engine_, frame_, HashTransforms(engine_));
        engine_.input().SetDevice(nullptr);
        module_->overlayHook = nullptr;
        if (!options.screenshot.empty() && module_->screenshotResult() != 1) {
            Log::Error("Screenshot '" + options.screenshot + "' was not written");
            return 5;
        }
        if (toolCode == 0 && (tools_.replaying() || !options.tools.record.empty()))
            std::printf("frames=%d transform_hash=%016llx\n", frame_,
                        static_cast<unsigned long long>(HashTransforms(engine_)));
        return toolCode;
    }

private:
    const WindowOptions options_;
    RunTools tools_;
    Engine engine_;
    HotReload reload_;
    RenderModule* module_ = nullptr;
    Window* window_ = nullptr;
    SdlInputDevice device_;
    ScriptedInputDevice script_;
    bool scripted_ = false;
    std::unique_ptr<Inspector> inspector_;
    // Screenshots show the game alone, so that the same run gives the same picture.
    FpsReadout fps_;
    const bool showFps_ = options_.screenshot.empty();
    float dt_ = 1.0f / 60.0f;
    int frame_ = 0;
};

} // namespace

#ifdef __EMSCRIPTEN__
int RunWindow(const WindowOptions& options) {
    // The browser owns the frame loop: main returns and the page calls Frame once per refresh. The
    // run lives on the heap until it ends.
    auto* game = new WindowGame(options);
    if (const int code = game->Start(); code != 0) {
        delete game;
        return code;
    }
    emscripten_set_main_loop_arg(
        [](void* state) {
            auto* run = static_cast<WindowGame*>(state);
            if (run->Frame()) return;
            emscripten_cancel_main_loop();
            const int code = run->Finish();
            delete run;
            WebRunEnded(code);
        },
        game, 0, /*simulate_infinite_loop*/ false);
    return 0;
}
#else
int RunWindow(const WindowOptions& options) {
    WindowGame game(options);
    if (const int code = game.Start(); code != 0) return code;
    while (game.Frame()) {
    }
    return game.Finish();
}
#endif

} // namespace vorn
