#pragma once
// The render server: holds everything drawn (instances, cameras, the light, particles, decals, overlay
// commands) behind handles, and draws it with an OpenGL backend or with the headless one.
//
// Index: 1. settings and records  2. creation and the frame  3. instances  4. cameras and image effects
//        5. light and sky  6. particles and decals  7. overlay (UI)  8. read-back and screenshots
//
// - Scene components own a handle and forward to it; the renderer never calls back into the scene,
//   except for image effects, which it runs inside Render().
// - Main thread only. Meshes, materials and textures are shared by std::shared_ptr and uploaded on first
//   use; edits to them (Version()) re-upload. Everything here works headless: the same culling, sorting,
//   batching and statistics, just no GPU.
// - A stale or empty handle is rejected with a logged error and a safe result (false, null, a default).
// - No allocation per frame once a level runs: pools and scratch arrays keep their capacity.

#include "engine/render/CameraMath.h"
#include "engine/render/Font.h"
#include "engine/render/Handle.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

namespace vorn {

// ---------------------------------------------------------------------------------------------------
// 1. Settings and records

enum class RenderBackend {
    Auto,     ///< OpenGL when a display opens, else headless (the reason is logged)
    OpenGL,   ///< OpenGL or nothing: Create() returns null when no window can be had
    Headless, ///< never opens a window
};

struct RendererSettings {
    RenderBackend backend = RenderBackend::Auto;
    WindowSettings window;    ///< the window; its size is also the headless screen size
    int maxParticles = 4096;  ///< particle pool; particles past it are dropped and reported
    int maxDecals = 256;      ///< decal pool; a new decal past it replaces the oldest
    int shadowMapSize = 2048; ///< pixels per side; 0 = no shadows
};

/// One drawn object: a mesh, a material per sub-mesh and a world matrix.
struct RenderInstanceDesc {
    std::shared_ptr<const Mesh> mesh;
    /// Entry k draws sub-mesh k; a null entry draws magenta; sub-meshes past the list are not drawn.
    std::vector<std::shared_ptr<const Material>> materials;
    glm::mat4 world{1.0f}; ///< local to world (metres)
    int layer = 0;         ///< 0..31, matched against a camera's culling mask
    bool visible = true;
    bool castShadows = true;
    bool receiveShadows = true;
    /// Skinning matrices (bind pose in the mesh's space -> posed, same space), one per bone the mesh's
    /// skin names; empty = drawn rigid. Only meshes with a skin are drawn skinned.
    std::vector<glm::mat4> skin;
};

/// The one directional light (the sun).
struct DirectionalLight {
    glm::vec3 direction{-0.3f, -0.8f, 0.5f}; ///< the way light travels, world (normalised on use)
    Color color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f; ///< multiplies colour; 0 = off
    bool shadows = true;
    float shadowStrength = 1.0f;  ///< 0 = no darkening, 1 = only ambient in shadow
    float shadowDistance = 60.0f; ///< metres from the camera that get shadows
    float shadowBias = 0.02f; ///< metres, against self-shadowing acne (more lets light under thin casters)
};

/// A short-lived spray of camera-facing particles (muzzle flash, sparks, dust).
struct ParticleBurstDesc {
    glm::vec3 position{0.0f};              ///< world
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; ///< centre of the spray cone
    float spreadAngle = 180.0f;            ///< degrees from `direction`; 180 = every direction
    int count = 10;
    float speedMin = 1.0f;    ///< m/s
    float speedMax = 3.0f;    ///< m/s
    float lifetimeMin = 0.2f; ///< s
    float lifetimeMax = 0.5f; ///< s
    float sizeStart = 0.1f;   ///< m, quad side at birth
    float sizeEnd = 0.0f;     ///< m, at death
    Color colorStart = ColorWhite();
    Color colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
    float gravity = 0.0f;  ///< multiple of 9.81 m/s² downward
    float drag = 0.0f;     ///< 1/s, velocity lost per second
    bool additive = false; ///< add light (flashes) instead of blending
};

/// A flat mark on a surface (bullet hole).
struct DecalDesc {
    glm::vec3 position{0.0f};           ///< world, on the surface
    glm::vec3 normal{0.0f, 1.0f, 0.0f}; ///< surface normal (the mark faces it)
    float size = 0.1f;                  ///< m, side of the square
    float rotation = 0.0f;              ///< degrees about the normal
    Color color = ColorWhite();
    std::shared_ptr<const Texture> texture; ///< null = the built-in hole
    float lifetime = 0.0f;                  ///< s; 0 = until replaced. Fades out over its last second
};

/// What the last Render() submitted. Identical for both backends.
struct RenderStats {
    int cameras = 0;
    int instancesDrawn = 0;  ///< sub-mesh draws, summed over cameras
    int instancesCulled = 0; ///< outside a camera's view or mask
    int sceneBatches = 0;    ///< instanced draws of opaque and transparent geometry
    int shadowBatches = 0;
    int overlayBatches = 0;
    int blits = 0;     ///< image-effect passes
    int drawCalls = 0; ///< every draw: batches, sky, decals, particles, blits, overlay
    int triangles = 0;
    int particles = 0;        ///< alive after the last Update()
    int particlesDropped = 0; ///< since creation, for lack of pool space
    int decals = 0;
};

class Renderer;

/// One full-screen pass of a camera: draws `source` into `destination`, normally by Renderer::Blit
/// through a material, or as a plain copy. It must write the destination, which becomes the next source.
using ImageEffect =
    std::function<void(Renderer& renderer, const Texture& source, const Texture& destination)>;

class Renderer {
public:
    // -----------------------------------------------------------------------------------------------
    // 2. Creation and the frame

    /// Null only for RenderBackend::OpenGL without a display (logged).
    static std::unique_ptr<Renderer> Create(const RendererSettings& settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool IsHeadless() const;
    /// The window, or null when headless.
    Window* GetWindow();
    /// Screen pixels: the window's drawable size, or the headless size. UI and camera rays use it.
    glm::ivec2 ScreenSize() const;
    /// Draws the 3D scene at width × height and scales it to the screen; 0 (or less) = the screen size.
    void SetRenderResolution(int width, int height);
    /// The size the 3D scene is drawn at this frame.
    glm::ivec2 RenderResolution() const;

    /// Advances particles and decal lifetimes by `dt` seconds.
    void Update(float dt);
    /// Draws the frame: per camera (by depth) its shadows, scene and image effects, then the scaled
    /// image, then the overlay; clears the overlay commands.
    void Render();
    /// Shows the frame (swap, frame-rate limit); nothing when headless.
    void Present();
    /// Waits for the GPU to finish (benchmarks, read-back).
    void WaitIdle();
    const RenderStats& Stats() const;

    // -----------------------------------------------------------------------------------------------
    // 3. Instances

    InstanceHandle CreateInstance(const RenderInstanceDesc& desc);
    bool DestroyInstance(InstanceHandle h);
    bool IsAlive(InstanceHandle h) const;
    /// The hot path for moving objects; allocates nothing.
    bool SetInstanceTransform(InstanceHandle h, const glm::mat4& world);
    bool SetInstanceVisible(InstanceHandle h, bool visible);
    bool SetInstanceLayer(InstanceHandle h, int layer);
    bool SetInstanceMesh(InstanceHandle h, std::shared_ptr<const Mesh> mesh);
    bool SetInstanceMaterials(InstanceHandle h, std::vector<std::shared_ptr<const Material>> materials);
    bool SetInstanceShadows(InstanceHandle h, bool cast, bool receive);
    /// The per-frame path of skinned instances: copies the matrices (no allocation once the count is
    /// steady) and culls by `localBounds` (the pose's box in the mesh's space) instead of the mesh's.
    bool SetInstanceSkin(InstanceHandle h, std::span<const glm::mat4> matrices, const Bounds& localBounds);
    /// Null for a stale handle.
    const RenderInstanceDesc* GetInstance(InstanceHandle h) const;
    /// World-space box of the instance's mesh (zero box for a stale handle).
    Bounds GetInstanceBounds(InstanceHandle h) const;
    int InstanceCount() const;

    // -----------------------------------------------------------------------------------------------
    // 4. Cameras and image effects

    CameraHandle CreateCamera(const CameraDesc& desc = {});
    bool DestroyCamera(CameraHandle h);
    bool SetCamera(CameraHandle h, const CameraDesc& desc);
    /// The per-frame path: position and rotation only.
    bool SetCameraPose(CameraHandle h, glm::vec3 position, glm::quat rotation);
    /// Null for a stale handle.
    const CameraDesc* GetCamera(CameraHandle h) const;
    /// Ray through a screen point (pixels of ScreenSize(), origin bottom-left).
    Ray ScreenPointToRay(CameraHandle h, glm::vec2 screenPoint) const;
    /// Screen pixels and the distance in front of the camera (see Camera.h).
    glm::vec3 WorldToScreenPoint(CameraHandle h, glm::vec3 worldPoint) const;
    /// Appends a pass to the camera's chain (runs in the order added). Returns its id (0 on failure).
    int AddImageEffect(CameraHandle h, ImageEffect effect);
    bool RemoveImageEffect(CameraHandle h, int effectId);
    /// Draws `source` into `destination` through `material` (an "Effects/..." shader, which gets the
    /// source as _MainTex); a missing material is a plain copy. `destination` must be a render target.
    void Blit(const Texture& source, const Texture& destination, const Material* material = nullptr);

    // -----------------------------------------------------------------------------------------------
    // 5. Light and sky

    void SetDirectionalLight(const DirectionalLight& light);
    const DirectionalLight& GetDirectionalLight() const;
    void SetAmbientColor(Color color);
    Color AmbientColor() const;
    /// "Sky" material drawn by cameras with ClearMode::Sky; null = the built-in gradient.
    void SetSkyMaterial(std::shared_ptr<const Material> sky);
    const std::shared_ptr<const Material>& SkyMaterial() const;

    // -----------------------------------------------------------------------------------------------
    // 6. Particles and decals

    /// Spawns the burst's particles into the pool (no allocation).
    void EmitBurst(const ParticleBurstDesc& burst);
    int ParticleCount() const;
    void ClearParticles();
    /// Seeds the particle random numbers (same seed, same bursts).
    void SetParticleSeed(std::uint32_t seed);

    DecalHandle AddDecal(const DecalDesc& desc);
    bool RemoveDecal(DecalHandle h);
    bool IsAlive(DecalHandle h) const;
    int DecalCount() const;
    void ClearDecals();

    // -----------------------------------------------------------------------------------------------
    // 7. Overlay (UI): queued for the next Render(), drawn in order, in ScreenSize() pixels

    void DrawImage(const OverlayImage& image);
    void DrawText(const Font& font, std::string_view text, const Rect& rect, const TextStyle& style);

    // -----------------------------------------------------------------------------------------------
    // 8. Read-back and screenshots: after Render(), before Present()

    /// RGBA8 rows bottom-up of a screen rect into `rgba` (resized to fit). False when headless.
    bool ReadPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba);
    /// Writes the whole frame to a PNG. False (logged) when headless or the file cannot be written.
    bool SaveScreenshot(const std::string& path);

private:
    Renderer();
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace vorn
