#pragma once
// The renderer's state and per-frame scratch, shared by the Renderer*.cpp files.

#include "engine/render/Renderer.h"
#include "engine/render/detail/Backend.h"
#include "engine/render/detail/SlotPool.h"

#include <unordered_set>

namespace vorn {

struct InstanceRecord {
    RenderInstanceDesc desc;
    std::uint32_t index = 0; ///< slot, for messages
    Bounds worldBounds;
    std::uint64_t meshId = 0;      ///< the mesh the checks below were made for
    std::uint32_t meshVersion = 0; ///< 0 = not checked yet
    bool meshOk = false;
    bool posedBounds = false; ///< `skinBounds` replaces the mesh's box (a skinned pose)
    Bounds skinBounds;
    const Bounds& LocalBounds() const { return posedBounds ? skinBounds : desc.mesh->GetBounds(); }
};

struct CameraRecord {
    CameraDesc desc;
    std::uint64_t order = 0; ///< creation order, breaks depth ties
    struct Effect {
        int id = 0;
        ImageEffect run;
    };
    std::vector<Effect> effects;
};

struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float sizeStart = 0.1f;
    float sizeEnd = 0.0f;
    Color colorStart = ColorWhite();
    Color colorEnd = ColorWhite();
    float gravity = 0.0f;
    float drag = 0.0f;
    bool additive = false;
};

struct DecalSlot {
    bool alive = false;
    std::uint32_t generation = 1;
    std::uint64_t sequence = 0; ///< placement order; the lowest alive one is the oldest
    detail::WorldVertex corners[4];
    Color color = ColorWhite();
    std::shared_ptr<const Texture> texture;
    float lifetime = 0.0f;
    float age = 0.0f;
};

struct OverlayCommand {
    std::shared_ptr<const Texture> texture;
    std::shared_ptr<const Material> material;
    int firstVertex = 0;
    int vertexCount = 0;
};

/// One sub-mesh of one instance seen by the current pass.
struct DrawItem {
    const InstanceRecord* instance = nullptr;
    const Material* material = nullptr; ///< null = error shader
    int shader = 0;
    int subMesh = 0;
    float distance = 0.0f; ///< squared, from the camera, for transparent sorting
};

struct Renderer::State {
    RendererSettings settings;
    // Declared before the backend so the backend (and its GL objects) goes first.
    std::unique_ptr<Window> window;
    std::unique_ptr<detail::Backend> backend;

    detail::SlotPool<InstanceRecord, InstanceTag> instances;
    detail::SlotPool<CameraRecord, CameraTag> cameras;
    std::uint64_t nextCameraOrder = 1;
    int nextEffectId = 1;

    DirectionalLight light;
    Color ambient{0.36f, 0.38f, 0.42f, 1.0f};
    std::shared_ptr<const Material> sky;
    std::shared_ptr<const Material> defaultSky;
    glm::ivec2 renderResolution{0}; ///< 0 = the screen size
    std::shared_ptr<Texture> targets[2];

    std::vector<Particle> particles; ///< capacity = maxParticles, never grown
    std::uint32_t rng = 0x9E3779B9u;
    bool warnedParticlesFull = false;

    std::vector<DecalSlot> decals; ///< size = maxDecals
    std::uint64_t nextDecalSequence = 1;
    int decalCount = 0;
    std::shared_ptr<Texture> holeTexture;

    std::vector<OverlayVertex> overlayVertices;
    std::vector<OverlayCommand> overlayCommands;
    std::vector<detail::OverlayBatch> overlayBatches;

    // Per-pass scratch; cleared, never shrunk.
    std::vector<CameraRecord*> cameraOrder;
    std::vector<DrawItem> opaqueItems, transparentItems, casterItems;
    std::vector<glm::mat4> matrices;
    std::vector<detail::DrawBatch> opaqueBatches, transparentBatches, casterBatches;
    std::vector<detail::WorldVertex> quadVertices;
    std::vector<detail::QuadBatch> decalBatches, particleBatches;

    RenderStats stats;
    int particlesDropped = 0;
    bool inEffect = false;
    std::unordered_set<std::string> warnedOnce; ///< messages already logged

    /// Logs `message` as an error the first time only.
    void ErrorOnce(const std::string& message);
    /// Re-checks the instance's mesh after it changed; recomputes its world box.
    void Refresh(InstanceRecord& rec);
    void EnsureTargets(glm::ivec2 size);
    void RenderCameraPass(CameraRecord& cam, glm::ivec2 size, const Texture& target);
    void BuildQuads(const CameraDesc& camera);
    void BuildOverlayBatches();
    std::uint32_t NextRandom();
    float Random01() { return static_cast<float>(NextRandom() >> 8) * (1.0f / 16777216.0f); }
};

/// The shader a scene material draws meshes with; 0 (magenta) for shaders that do not draw meshes.
inline int MeshShader(const Material* m) {
    if (!m) return 0;
    const RenderQueue q = m->Queue();
    return (q == RenderQueue::Opaque || q == RenderQueue::Transparent) ? m->ShaderIndex() : 0;
}

/// Slot index of a handle as text, for messages.
inline std::string HandleText(std::uint32_t index) {
    std::string text(1, '#'); // appended, not "#" + ...: GCC 12 warns falsely on that form
    text += std::to_string(index);
    return text;
}

} // namespace vorn
