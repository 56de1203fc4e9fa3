// RenderModule: modes, the frame, screen, lighting and cameras with their image effects.

#include "engine/render/RenderModule.h"

#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/detail/RenderModuleImpl.h"
#include "engine/render/detail/SceneRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hooks.h"
#include "engine/ui/UiModule.h"

#include <algorithm>

namespace vorn {

// The screen size is set before the early return, so Screen has a size in Off mode too. In that
// mode `renderer_` stays null, and the other methods must allow for it.
RenderModule::RenderModule(Engine& engine, RenderModuleSettings settings)
    : engine_(engine), mode_(settings.mode), impl_(std::make_unique<Impl>()) {
    Screen::ResetHeadless(settings.headlessWidth, settings.headlessHeight);
    if (mode_ == RenderMode::Off) return;
    RendererSettings rs;
    rs.backend = mode_ == RenderMode::Window ? RenderBackend::Auto : RenderBackend::Headless;
    rs.window = settings.window;
    // The renderer gets the same size that Screen was just given.
    if (mode_ == RenderMode::Headless) {
        rs.window.width = settings.headlessWidth;
        rs.window.height = settings.headlessHeight;
    }
    renderer_ = Renderer::Create(rs);
    // Creation can end in a headless renderer although a window was asked for. `mode_` follows, so
    // that EndFrame does not present and the camera notice is not drawn.
    if (mode_ == RenderMode::Window && renderer_->IsHeadless()) mode_ = RenderMode::Headless;
    if (Window* w = window()) {
        const glm::ivec2 native = w->NativeDisplaySize();
        Screen::SetNativeResolution({native.x, native.y, 0}, 96.0f);
        const glm::ivec2 size = w->DrawableSize();
        Screen::SetWindowSize(size.x, size.y);
        // Starting value for ApplyScreen, which reacts only when the window's state differs from
        // the last one it saw.
        impl_->lastFullscreen = w->IsFullscreen();
        // The callback captures `this`, so it must not outlive the module; the destructor removes
        // it. Comparing first avoids switching a window that is already in the wanted state.
        Screen::SetBackend([this] {
            if (Window* win = window(); win && win->IsFullscreen() != Screen::fullScreen())
                win->SetFullscreen(Screen::fullScreen());
        });
    }
}

RenderModule::~RenderModule() {
    Screen::SetBackend(nullptr);
}

RenderModule* RenderModule::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetModule<RenderModule>() : nullptr;
}

Window* RenderModule::window() {
    return renderer_ ? renderer_->GetWindow() : nullptr;
}

// The result stays -1 until the next Render. A second request before then replaces the path, so
// only the later file is attempted.
void RenderModule::RequestScreenshot(std::string path) {
    screenshotPath_ = std::move(path);
    screenshotResult_ = -1;
}

void RenderModule::BeginFrame(Engine& engine) {
    // The lookup happens once, even when it finds nothing: a UiModule added after the first
    // BeginFrame is not picked up.
    if (!impl_->uiLooked) {
        impl_->ui = engine.GetModule<UiModule>();
        impl_->uiLooked = true;
    }
    if (mode_ != RenderMode::Off) ApplyScreen();
    // Comes after ApplyScreen so the UI gets this frame's size, not the one from before a window
    // resize.
    if (impl_->ui) impl_->ui->SetScreenSize(Screen::width(), Screen::height());
}

// Runs in BeginFrame and again in Render, so resolution changes made in between still reach the
// renderer before it draws.
void RenderModule::ApplyScreen() {
    Window* w = window();
    if (!w) return;
    const glm::ivec2 size = w->DrawableSize();
    Screen::SetWindowSize(size.x, size.y);
    // F11 and the window manager may change full screen behind Screen's back.
    if (w->IsFullscreen() != impl_->lastFullscreen) {
        impl_->lastFullscreen = w->IsFullscreen();
        // When the change came through Screen itself, both already agree and nothing is sent back.
        if (Screen::fullScreen() != impl_->lastFullscreen) Screen::SetFullScreen(impl_->lastFullscreen);
    }
    if (Screen::hasResolutionOverride())
        renderer_->SetRenderResolution(Screen::width(), Screen::height());
    else
        renderer_->SetRenderResolution(0, 0);
}

// Scene state is mirrored into the renderer first, then the UI is queued and the frame drawn. The
// overlay hook runs before the screenshot, so its drawing is part of the picture. Presenting waits
// for EndFrame.
void RenderModule::Render(Engine& engine) {
    if (mode_ == RenderMode::Off) {
        // Fails the request at once; otherwise the result would stay at -1 and a caller waiting
        // for it would never finish.
        if (!screenshotPath_.empty()) {
            Log::Error("Screenshot '" + screenshotPath_ + "' not written: nothing is drawn without a window");
            screenshotPath_.clear();
            screenshotResult_ = 0;
        }
        return;
    }
    ApplyScreen();
    SyncLighting();
    SyncCameras();
    SyncMeshes();
    SyncSkinned();
    SyncDecals();
    renderer_->Update(engine.time().deltaTime);
    if (impl_->ui) DrawUi(impl_->ui->drawList());
    if (mode_ == RenderMode::Window && Camera::allCameras().empty()) DrawNoCameraNotice();
    renderer_->Render();
    if (overlayHook) overlayHook();
    if (!screenshotPath_.empty()) {
        screenshotResult_ = renderer_->SaveScreenshot(screenshotPath_) ? 1 : 0;
        if (screenshotResult_ == 1) Log::Info("Screenshot written to " + screenshotPath_);
        // Cleared on failure too, so one request makes one attempt.
        screenshotPath_.clear();
    }
}

void RenderModule::DrawNoCameraNotice() {
    // A level without a camera would show a black window; say why instead.
    if (!impl_->font && !impl_->fontMissing) {
        impl_->font = Font::Default();
        impl_->fontMissing = !impl_->font;
    }
    if (!impl_->font) return;
    const glm::vec2 size(renderer_->ScreenSize());
    TextStyle style;
    // A 1080 pixel high screen gives 54; a 200 pixel one would give 10 and is raised to 12.
    style.size = std::max(size.y / 20.0f, 12.0f);
    style.color = Color{0.8f, 0.8f, 0.8f, 1.0f};
    style.align = TextAlign::Center;
    style.verticalAlign = TextVerticalAlign::Middle;
    renderer_->DrawText(*impl_->font, "No cameras rendering", Rect{0, 0, size.x, size.y}, style);
}

void RenderModule::EndFrame(Engine& engine) {
    if (mode_ != RenderMode::Window) return;
    // Passed on every frame, so a changed `targetFrameRate` takes effect without a separate call.
    if (Window* w = window()) w->SetTargetFrameRate(engine.targetFrameRate);
    renderer_->Present();
}

// The render settings are reset in every mode; the rest needs a renderer.
void RenderModule::LevelUnloading(Engine&) {
    RenderSettings::Reset();
    if (!renderer_) return;
    renderer_->ClearParticles();
    renderer_->ClearDecals();
    // ClearDecals removed what these handles named. The entries themselves stay until SyncDecals
    // finds their components gone from the registry.
    for (auto& d : impl_->decals)
        d.handle = {};
}

// ---------------------------------------------------------------------------------------------------
// Lighting

void RenderModule::SyncLighting() {
    // The sun is rebuilt and sent every frame, since its light can turn or change at any time.
    // Ambient colour and sky follow only when the RenderSettings version moves.
    DirectionalLight sun;
    if (Light* l = Light::sun()) {
        sun.direction = l->transform().forward();
        sun.color = l->color;
        sun.intensity = l->intensity;
        sun.shadows = l->shadows != LightShadows::None;
        sun.shadowStrength = l->shadowStrength;
    } else {
        // Sent explicitly, or the renderer would keep shining with the last sun after its light is
        // gone.
        sun.intensity = 0.0f;
        sun.shadows = false;
    }
    renderer_->SetDirectionalLight(sun);
    if (impl_->environmentVersion == RenderSettings::version()) return;
    impl_->environmentVersion = RenderSettings::version();
    renderer_->SetAmbientColor(RenderSettings::ambientLight());
    // A skybox material takes precedence; the three sky colours are not used while one is set.
    if (RenderSettings::skybox()) {
        renderer_->SetSkyMaterial(RenderSettings::skybox());
        return;
    }
    // Made once and then recoloured, so later changes reuse the same material.
    if (!impl_->sky) impl_->sky = std::make_shared<Material>(ShaderNames::Sky, "Sky");
    impl_->sky->SetColor("_TopColor", RenderSettings::skyTopColor());
    impl_->sky->SetColor("_HorizonColor", RenderSettings::skyHorizonColor());
    impl_->sky->SetColor("_BottomColor", RenderSettings::skyBottomColor());
    renderer_->SetSkyMaterial(impl_->sky);
}

// ---------------------------------------------------------------------------------------------------
// Cameras and image effects

namespace {

/// A behaviour that may implement OnRenderImage: enabled, with frame hooks, not the camera itself.
bool IsEffectCandidate(const Component& c) {
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return b && b->IsAlive() && b->enabled() && b->receivesFrameHooks() && !dynamic_cast<const Camera*>(b);
}

bool HasEffectCandidates(const Camera& camera) {
    for (const auto& c : camera.gameObject().components())
        if (IsEffectCandidate(*c)) return true;
    return false;
}

} // namespace

// The entry list is rebuilt only when the registry's version changes; descriptions and effect
// callbacks are brought up to date every frame.
void RenderModule::SyncCameras() {
    auto& entries = impl_->cameras;
    const auto& live = detail::Registry().cameras.items();
    if (impl_->camerasVersion != detail::Registry().cameras.version()) {
        impl_->camerasVersion = detail::Registry().cameras.version();
        // Drop entries whose camera left the list, then add new cameras (lists are short).
        for (auto it = entries.begin(); it != entries.end();) {
            // Both address and creation order must match, because a new camera may be allocated
            // where an old one was. `it->camera` is compared but not dereferenced, as that camera
            // may no longer exist.
            const bool present = std::any_of(live.begin(), live.end(), [&](const Camera* c) {
                return c == it->camera && c->creationOrder() == it->order;
            });
            if (present) {
                ++it;
                continue;
            }
            renderer_->DestroyCamera(it->handle);
            it = entries.erase(it);
        }
        for (Camera* c : live) {
            const bool known = std::any_of(entries.begin(), entries.end(), [&](const Impl::CameraEntry& e) {
                return e.camera == c && e.order == c->creationOrder();
            });
            // The final 0 is the effect id and means that no callback is registered yet.
            if (!known) entries.push_back({c->creationOrder(), c, renderer_->CreateCamera(c->Describe()), 0});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Impl::CameraEntry& a, const Impl::CameraEntry& b) { return a.order < b.order; });
    }
    for (Impl::CameraEntry& e : entries) {
        renderer_->SetCamera(e.handle, e.camera->Describe());
        const bool wantsEffects = HasEffectCandidates(*e.camera);
        // Registers only on the change from no candidates to some, so a camera holds at most one
        // callback. The lambda captures the camera pointer and not the entry, because entries move
        // when the vector grows, shrinks or is sorted.
        if (wantsEffects && e.effectId == 0) {
            Camera* camera = e.camera;
            e.effectId = renderer_->AddImageEffect(
                e.handle, [this, camera](Renderer&, const Texture& source, const Texture& destination) {
                    RunImageEffects(*camera, source, destination);
                });
        } else if (!wantsEffects && e.effectId != 0) {
            renderer_->RemoveImageEffect(e.handle, e.effectId);
            e.effectId = 0;
        }
    }
}

// Effects alternate between two textures: each reads `current` and writes `next`, and a write
// swaps them. One writing effect leaves the image in `destination`; two leave it in `source`, so a
// final copy is needed.
void RenderModule::RunImageEffects(Camera& camera, const Texture& source, const Texture& destination) {
    RenderTexture a(source), b(destination);
    RenderTexture* current = &a;
    RenderTexture* next = &b;
    // A dead camera skips its effects but still reaches the Blit, so `destination` receives the
    // image.
    if (camera.IsAlive()) {
        GameObject& go = camera.gameObject();
        // By index: an effect may add components to the object while the chain runs.
        for (std::size_t i = 0; i < go.components().size(); ++i) {
            Component& c = *go.components()[i];
            if (!IsEffectCandidate(c)) continue;
            auto& behaviour = static_cast<Behaviour&>(c);
            // The textures are reused along the chain, so a flag left by an earlier effect would
            // make an idle behaviour look like one that wrote.
            next->MarkUnwritten();
            CallHook(behaviour, "OnRenderImage", [&] { behaviour.OnRenderImage(*current, *next); });
            // A behaviour that wrote nothing is not an image effect: the image stays where it was.
            if (next->written()) std::swap(current, next);
        }
    }
    // Needed after an even number of writes, zero included.
    if (current != &b) renderer_->Blit(current->texture(), b.texture(), nullptr);
}

} // namespace vorn
