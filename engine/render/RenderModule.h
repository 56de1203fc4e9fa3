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
// behaviours' OnRenderImage, in component order), then the UI draw list of the UiModule on top.
// Add the UiModule before this module, so its draw list is current.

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

    /// Writes the last drawn frame to a PNG (Window mode, after the Render stage). False, logged, otherwise.
    bool SaveScreenshot(const std::string& path);
    /// Draws a UI draw list now (normally done in the Render stage from the UiModule).
    void DrawUi(const UiDrawList& list);

    void Render(Engine& engine) override;
    void LevelUnloading(Engine& engine) override;

private:
    void Sync(Engine& engine);
    void ApplyScreen();

    Engine& engine_;
    RenderMode mode_;
    std::unique_ptr<Renderer> renderer_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderModule* previous_ = nullptr;
};

} // namespace vorn
