#pragma once
// What the renderer's front end hands to a backend each frame. The front end culls, sorts and batches
// (identically for every backend, so headless runs report the same statistics); a backend only executes.

#include "engine/render/CameraMath.h"
#include "engine/render/Overlay.h"

#include <cstdint>
#include <memory>
#include <span>

#include <glm/mat4x4.hpp>

namespace vorn {
class Material;
class Mesh;
class Texture;
class Window;
} // namespace vorn

namespace vorn::detail {

/// Instances sharing mesh, sub-mesh and material: one instanced draw.
struct DrawBatch {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr; ///< null = the magenta error shader
    bool receiveShadows = true;
    int firstMatrix = 0; ///< into CameraPass::matrices
    int count = 0;
    std::span<const glm::mat4> skin; ///< skinning matrices of a skinned draw (count 1); empty = rigid
};

/// Particles and decals: quads in world space, four vertices each.
struct WorldVertex {
    glm::vec3 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
};

struct QuadBatch {
    const Texture* texture = nullptr; ///< null = the built-in soft particle disc
    bool additive = false;
    int firstQuad = 0;
    int quadCount = 0;
};

struct LightState {
    glm::vec3 direction{0.0f, -1.0f, 0.0f}; ///< normalised, the way light travels
    glm::vec3 color{1.0f};                  ///< colour × intensity; zero when the light is off
    glm::vec3 ambient{0.3f};
    float shadowStrength = 1.0f;
    float shadowBias = 0.001f;       ///< in shadow-map depth units
    float shadowNormalOffset = 0.0f; ///< metres
};

struct ShadowPass {
    glm::mat4 lightViewProj{1.0f};
    std::span<const DrawBatch> casters;
};

struct CameraPass {
    const CameraDesc* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::ivec4 viewport{0}; ///< x, y, width, height in target pixels
    const Material* sky = nullptr;
    LightState light;
    bool shadows = false; ///< a shadow map was drawn for this pass
    glm::mat4 lightViewProj{1.0f};
    std::span<const glm::mat4> matrices; ///< world matrices of all batches of this camera (casters too)
    std::span<const DrawBatch> opaque;
    std::span<const DrawBatch> transparent;
    std::span<const WorldVertex> quadVertices; ///< decals first, then particles
    std::span<const QuadBatch> decals;
    std::span<const QuadBatch> particles;
};

struct OverlayBatch {
    const Texture* texture = nullptr;   ///< null = white
    const Material* material = nullptr; ///< null = plain UI state
    int firstVertex = 0;
    int vertexCount = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool IsHeadless() const = 0;
    /// Pixels the overlay and the final image cover.
    virtual glm::ivec2 ScreenSize() const = 0;
    virtual void BeginFrame() = 0;
    /// Clears a render target to black (colour, depth, stencil).
    virtual void ClearTarget(const Texture& target) = 0;
    virtual void RenderShadowMap(const ShadowPass& pass, std::span<const glm::mat4> matrices) = 0;
    virtual void RenderCamera(const CameraPass& pass, const Texture& target) = 0;
    /// Full-screen pass from `source` into `destination` through `material` (null = copy).
    virtual void Blit(const Texture& source, const Texture& destination, const Material* material) = 0;
    /// Scales the finished scene to the whole screen.
    virtual void PresentScene(const Texture& scene) = 0;
    virtual void RenderOverlay(std::span<const OverlayVertex> vertices,
                               std::span<const OverlayBatch> batches) = 0;
    virtual void EndFrame() = 0;
    /// RGBA8 rows bottom-up from the finished frame (before the buffer swap).
    virtual bool ReadPixels(int x, int y, int width, int height, std::span<std::uint8_t> out) = 0;
    virtual void WaitIdle() = 0;
    virtual void Present() = 0;
};

std::unique_ptr<Backend> CreateNullBackend(glm::ivec2 screenSize);

struct GlBackendSettings {
    int shadowMapSize = 2048;
    int maxQuads = 4096; ///< particles plus decals per camera
};
/// Null, with a logged reason, when the GL resources cannot be made (a shader does not compile).
std::unique_ptr<Backend> CreateGlBackend(Window& window, const GlBackendSettings& settings);

} // namespace vorn::detail
