#pragma once
// RenderModule: draws the scene's cameras and the UI each frame (the engine's Render stage).
//
// Modes
// - Off (the default, headless games and gameplay tests): no renderer at all; the Render stage does
//   nothing. Cameras, Screen and the components still answer their queries.
// - Headless: a renderer without a GPU (culling, statistics, image-effect chains; nothing drawn).
// - Window: an SDL window with OpenGL 3.3 core. Falls back to Headless, with the reason logged,
//   when no window can be had.
//
// Per frame (not Off): mesh renderers, the sun, the sky and decals are synchronised (poses only when
// they moved), every enabled camera draws by depth with its image effects (the camera object's
// behaviours' OnRenderImage, in component order), then the UI draw list of the UiModule on top. A
// window with no camera to draw says "No cameras rendering".
// Add the UiModule before this module, so its draw list is current.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"

namespace vorn {

class Camera;
class Decal;
class MeshRenderer;
class RenderTexture;
class UiDrawList;

enum class RenderMode { Off, Headless, Window };

struct RenderModuleSettings {
    RenderMode mode = RenderMode::Off;
    WindowSettings window;    ///< Window mode: the window (its size is the first screen size)
    int headlessWidth = 1280; ///< Off/Headless: the screen size
    int headlessHeight = 720;
};

class RenderModule : public EngineModule {
public:
    explicit RenderModule(Engine& engine, RenderModuleSettings settings = {});
    ~RenderModule() override;

    /// The module of the current engine; null when none.
    static RenderModule* Current();

    RenderMode mode() const { return mode_; }
    /// Null in Off mode.
    Renderer* renderer() { return renderer_.get(); }
    /// Null unless in Window mode.
    Window* window();

    /// Writes the frame drawn in the next Render stage to a PNG (before it is shown). Headless and Off
    /// modes write nothing and report failure (logged).
    void RequestScreenshot(std::string path);
    /// Result of the last requested screenshot: 1 written, 0 failed, -1 none requested or still pending.
    int screenshotResult() const { return screenshotResult_; }
    /// Draws a UI draw list now (normally done in the Render stage from the UiModule).
    void DrawUi(const UiDrawList& list);

    /// Drawn over the finished frame, before the screenshot and Present (the window's inspector); empty =
    /// nothing. Runs inside the Render stage: it must not change the scene.
    std::function<void()> overlayHook;

    void BeginFrame(Engine& engine) override;
    void Render(Engine& engine) override;
    void EndFrame(Engine& engine) override;
    void LevelUnloading(Engine& engine) override;

private:
    void ApplyScreen();
    void DrawNoCameraNotice();
    void SyncCameras();
    void SyncMeshes();
    void SyncSkinned();
    std::shared_ptr<const Material> SharedDefault(const std::string& shader, Color color);
    void SyncLighting();
    void SyncDecals();
    void RunImageEffects(Camera& camera, const Texture& source, const Texture& destination);

    Engine& engine_;
    RenderMode mode_;
    std::unique_ptr<Renderer> renderer_;

public:
    struct Impl; ///< per-component state between frames (detail/RenderModuleImpl.h)

private:
    std::unique_ptr<Impl> impl_;
    std::string screenshotPath_;
    int screenshotResult_ = -1;
};

} // namespace vorn
