#pragma once
// The OpenGL backend (internal): GL 3.3 core, or ES 3.0 (WebGL 2) with the same shaders under an ES
// version head and no desktop-only calls. Split by concern: GlShaders.cpp (programs),
// GlResources.cpp (GPU copies of meshes and textures), GlBackend.cpp (the passes).

#include "engine/render/detail/Backend.h"
#include "engine/render/detail/ResourceTracker.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/detail/GlApi.h"

namespace vorn::detail {

/// Bones a skinned draw can have: three vec4 rows each fit a 16 KB uniform block.
constexpr int kMaxSkinBones = 255;

/// Programs; the first ones line up with ShaderId.
enum ProgramId : int {
    kProgError = 0,
    kProgLit,
    kProgUnlit,
    kProgTransparent,
    kProgSky,
    kProgUI,
    kProgCopy,
    kProgGrayTint,
    kProgInvert,
    kProgDepth,
    kProgParticle,
    kProgDecal,
    kProgErrorSkinned, ///< skinned variants of the mesh programs
    kProgLitSkinned,
    kProgUnlitSkinned,
    kProgTransparentSkinned,
    kProgDepthSkinned,
    kProgCount
};

/// The skinned variant of a mesh program (the program itself when it has none).
inline int SkinnedProgram(int program) {
    switch (program) {
    case kProgError:
        return kProgErrorSkinned;
    case kProgLit:
        return kProgLitSkinned;
    case kProgUnlit:
        return kProgUnlitSkinned;
    case kProgTransparent:
        return kProgTransparentSkinned;
    case kProgDepth:
        return kProgDepthSkinned;
    default:
        return program;
    }
}

struct GlUniform {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    int unit = 0; ///< texture unit, for samplers
};

struct GlProgram {
    GLuint id = 0;
    int shaderIndex = 0;               ///< whose declared defaults fill unset parameters
    std::vector<GlUniform> parameters; ///< material parameters (names starting with '_')
    GLint viewProj = -1, lightViewProj = -1, lightDir = -1, lightColor = -1, ambient = -1;
    GLint shadowParams = -1, shadowNormalOffset = -1, invViewProj = -1, screen = -1;
};

struct GlMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint skinVbo = 0; ///< bone indices then weights; 0 for a mesh without a skin
    std::uint32_t version = 0;
    struct Range {
        int firstIndex = 0;
        int count = 0;
    };
    std::vector<Range> subMeshes;
};

struct GlTexture {
    GLuint texture = 0;
    GLuint framebuffer = 0;  ///< render targets only
    GLuint depthStencil = 0; ///< render targets only
    int width = 0, height = 0;
    std::uint32_t version = 0;
};

class GlBackend final : public Backend, public ResourceReleaseListener {
public:
    GlBackend(Window& window, const GlBackendSettings& settings);
    ~GlBackend() override;
    /// False when a program failed to build (logged).
    bool Init();

    bool IsHeadless() const override { return false; }
    glm::ivec2 ScreenSize() const override;
    void BeginFrame() override;
    void ClearTarget(const Texture& target) override;
    void RenderShadowMap(const ShadowPass& pass, std::span<const glm::mat4> matrices) override;
    void RenderCamera(const CameraPass& pass, const Texture& target) override;
    void Blit(const Texture& source, const Texture& destination, const Material* material) override;
    void PresentScene(const Texture& scene) override;
    void RenderOverlay(std::span<const OverlayVertex> vertices,
                       std::span<const OverlayBatch> batches) override;
    void EndFrame() override;
    bool ReadPixels(int x, int y, int width, int height, std::span<std::uint8_t> out) override;
    void WaitIdle() override;
    void Present() override;

    void OnResourceReleased(std::uint64_t id) override;

private:
    // GlShaders.cpp
    bool BuildPrograms();
    void UseProgram(int program);
    /// Sets the program's material parameters from `material` (null = the shader's defaults);
    /// `mainTexOverride` replaces _MainTex (the source of a blit).
    void BindMaterial(const GlProgram& program, const Material* material, const Texture* mainTexOverride);
    void SetLightUniforms(const GlProgram& program, const CameraPass& pass);

    // GlResources.cpp
    GlMesh* GetMesh(const Mesh& mesh);
    GlTexture* GetTexture(const Texture& texture);
    void BindTexture(int unit, const Texture* texture);
    void FreeMesh(GlMesh& m);
    void FreeTexture(GlTexture& t);
    void UploadMatrices(std::span<const glm::mat4> matrices);
    /// Uploads a skinned batch's bone matrices into the bone block (rows of mat3x4).
    void UploadBones(std::span<const glm::mat4> skin);
    void DrawMeshBatch(const DrawBatch& batch);
    void DrawQuads(const QuadBatch& batch);

    Window& window_;
    GlBackendSettings settings_;
    bool es_ = false; ///< an OpenGL ES 3.0 context
    GlProgram programs_[kProgCount];
    int currentProgram_ = -1;

    std::unordered_map<std::uint64_t, GlMesh> meshes_;
    std::unordered_map<std::uint64_t, GlTexture> textures_;
    std::mutex releasedMutex_;
    std::vector<std::uint64_t> released_;
    std::vector<std::uint64_t> releasedScratch_;
    std::vector<float> uploadScratch_;

    GLuint white_ = 0;
    GLuint shadowMap_ = 0, shadowFbo_ = 0;
    int shadowSize_ = 1;
    GLuint emptyVao_ = 0;
    GLuint instanceVbo_ = 0;
    GLuint bonesUbo_ = 0;
    std::vector<glm::vec4> boneRows_;  ///< three rows per bone, the whole block
    std::size_t instanceCapacity_ = 0; ///< bytes
    bool matricesUploaded_ = false;    ///< this camera's matrices are already in instanceVbo_
    GLuint quadVao_ = 0, quadVbo_ = 0, quadIbo_ = 0;
    std::size_t quadCapacity_ = 0; ///< bytes
    GLuint overlayVao_ = 0, overlayVbo_ = 0;
    std::size_t overlayCapacity_ = 0; ///< bytes
    std::vector<GLenum> loggedErrors_;
};

} // namespace vorn::detail
