#pragma once
// MeshFilter (which mesh) and MeshRenderer (how it is drawn), plus the named mesh library.
//
// - MeshFilter::mesh names a primitive ("Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Ramp",
//   "Quad"), a mesh registered in MeshLibrary, or a file under content/meshes/ ("Pillar.glb",
//   "Pillar.glb#Piece 3"; see MeshFile.h); an unknown name or a bad file logs one error naming the
//   object and draws nothing. Code-built meshes (fracture pieces) go in with SetSharedMesh.
// - MeshRenderer draws the filter's mesh at its object's world pose with one material per sub-mesh:
//   `materials` when set, else one material made from `shader` and `color`.
// - Headless, these components keep their data and the render module does no work for them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialField.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace vorn {

/// Shared meshes by name: the primitives, and any mesh code registers.
class MeshLibrary {
public:
    MeshLibrary() = delete;
    /// The mesh of that name (a primitive is built once, on first use); null when unknown.
    static std::shared_ptr<const Mesh> Find(std::string_view name);
    /// Adds or replaces a named mesh.
    static void Register(std::string name, std::shared_ptr<const Mesh> mesh);
    static bool IsPrimitiveName(std::string_view name);
};

class MeshFilter : public Component {
public:
    std::string mesh; ///< primitive or library mesh name; empty = none

    /// The mesh drawn: the one set by SetSharedMesh, else the named one (null when none or unknown).
    std::shared_ptr<const Mesh> sharedMesh() const;
    void SetMesh(std::string name);
    void SetSharedMesh(std::shared_ptr<const Mesh> mesh);
    /// Grows when the mesh changes, so the renderer knows to pick it up again.
    std::uint32_t version() const { return version_; }

private:
    std::shared_ptr<const Mesh> shared_;
    mutable std::shared_ptr<const Mesh> resolved_;
    mutable std::string resolvedName_;
    mutable bool warned_ = false;
    std::uint32_t version_ = 1;
};

class MeshRenderer : public Behaviour {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    Color color = ColorWhite();      ///< _Color of the default material
    std::string shader = "Standard"; ///< shader of the default material
    bool shadowCasting = true;       ///< casts shadows from the directional light
    bool receiveShadows = true;
    std::vector<std::shared_ptr<Material>> materials; ///< per sub-mesh; empty = the default material

    void SetColor(Color c);
    void SetShader(std::string name);
    void SetShadowCasting(bool on) { shadowCasting = on; }
    /// The first material drawn; edits show next frame. When `materials` is empty this makes the
    /// renderer's own copy of the default material (renderers that never ask share one per shader
    /// and colour, so they draw together).
    Material& material();
    void SetMaterial(std::shared_ptr<Material> m);
    /// Whether material() made this renderer's own default material.
    bool hasOwnMaterial() const { return default_ != nullptr; }
    /// World-space box of the mesh (a zero box at the position when there is none).
    Bounds bounds() const;
    /// Grows on every change of the settings above (SetColor, SetShader, SetMaterial, material()), so
    /// the renderer knows to pick them up again; fields written directly are noticed as well.
    std::uint32_t version() const { return version_; }
    void MarkChanged() { ++version_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Order of construction (creation order of the object's components), for stable lists.
    std::uint64_t creationOrder() const { return creationOrder_; }

private:
    std::uint64_t creationOrder_;
    friend class RenderModule;
    std::shared_ptr<Material> default_;
    std::uint32_t version_ = 1;
};

} // namespace vorn
