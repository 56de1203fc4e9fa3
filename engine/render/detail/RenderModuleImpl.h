/*
 * Holds what the render module remembers from frame to frame: one entry per component, pairing it
 * with its renderer handle and the values last seen for it, plus caches of shared materials,
 * sprites and the font. The list versions beside the entry vectors belong with the counters
 * LiveList raises when its membership changes. Component pointers here are raw and own nothing,
 * while materials, textures and the font are kept alive through shared pointers.
 */
#pragma once
// What the render module keeps per synchronised component, between frames.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Handle.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Ui.h"

namespace vorn {

class Font;
class SkinnedMeshRenderer;
class Texture;

struct RenderModule::Impl {
    struct CameraEntry {
        // Creation order grows with each new component, so unlike the address beside it, it is not
        // taken over by a later one.
        std::uint64_t order = 0;
        Camera* camera = nullptr;
        CameraHandle handle;
        int effectId = 0;
    };
    struct MeshEntry {
        std::uint64_t order = 0;
        MeshRenderer* renderer = nullptr;
        InstanceHandle handle;
        std::uint32_t poseVersion = 0;
        std::uint32_t rendererVersion = 0;
        std::uint32_t filterVersion = 0;
        const Mesh* mesh = nullptr;
        int layer = -1;
        Color color;
        std::string shader;
        bool castShadows = true;
        bool receiveShadows = true;
    };
    struct SkinnedEntry {
        std::uint64_t order = 0;
        SkinnedMeshRenderer* renderer = nullptr;
        InstanceHandle handle;
        const Mesh* mesh = nullptr;
        int layer = -1;
        bool castShadows = true;
        bool receiveShadows = true;
    };
    struct DecalEntry {
        std::uint64_t order = 0;
        Decal* decal = nullptr;
        DecalHandle handle;
        std::uint32_t poseVersion = 0;
    };
    /// Default materials shared by renderers of the same shader and colour.
    struct SharedMaterial {
        std::string shader;
        Color color;
        std::shared_ptr<const Material> material;
    };
    struct UiMaterialEntry {
        UiMaterial key;
        std::shared_ptr<const Material> material;
    };

    std::vector<CameraEntry> cameras;
    // A fresh LiveList reports version 0, so ~0u differs from it even while the list is still
    // empty.
    unsigned camerasVersion = ~0u;
    std::vector<MeshEntry> meshes, meshScratch;
    unsigned meshesVersion = ~0u;
    std::vector<SkinnedEntry> skinned, skinnedScratch;
    unsigned skinnedVersion = ~0u;
    std::vector<DecalEntry> decals, decalScratch;
    unsigned decalsVersion = ~0u;
    std::vector<std::shared_ptr<const Material>> materialScratch;
    std::vector<SharedMaterial> sharedMaterials;

    unsigned environmentVersion = 0;
    std::shared_ptr<Material> sky;

    std::vector<UiMaterialEntry> uiMaterials;
    std::vector<std::shared_ptr<const Texture>> uiSprites; ///< by draw-list sprite index
    std::shared_ptr<Font> font;
    bool fontMissing = false;

    // Not owned, unlike the shared pointers above; naming the class in place means its definition
    // is not needed here.
    class UiModule* ui = nullptr;
    bool uiLooked = false;
    bool lastFullscreen = false;
};

} // namespace vorn
