// MeshLibrary, MeshFilter and MeshRenderer.

#include "engine/render/MeshComponents.h"

#include "engine/platform/Log.h"
#include "engine/render/MeshFile.h"
#include "engine/render/detail/SceneRegistry.h"
#include "engine/scene/GameObject.h"

#include <map>

namespace vorn {
namespace {

struct NamedMeshes {
    // std::less<> lets Find look up a string_view without first building a std::string.
    std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> meshes;
};
NamedMeshes& Library() {
    static NamedMeshes library;
    return library;
}

// Assigning a primitive to m keeps m's own id and raises its version to 2. The move into
// make_shared then carries both along, so the shared mesh has one stable identity.
std::shared_ptr<const Mesh> BuildPrimitive(std::string_view name) {
    Mesh m;
    if (name == "Cube")
        m = Mesh::Box();
    else if (name == "Sphere")
        m = Mesh::Sphere();
    else if (name == "Capsule")
        m = Mesh::Capsule();
    else if (name == "Cylinder")
        m = Mesh::Cylinder();
    else if (name == "Plane")
        m = Mesh::Plane();
    else if (name == "Ramp")
        m = Mesh::Ramp();
    else if (name == "Quad")
        m = Mesh::Quad();
    else
        return nullptr;
    m.name = std::string(name);
    return std::make_shared<const Mesh>(std::move(m));
}

} // namespace

bool MeshLibrary::IsPrimitiveName(std::string_view name) {
    // Must list the same names as BuildPrimitive, which decides separately what can be built.
    return name == "Cube" || name == "Sphere" || name == "Capsule" || name == "Cylinder" || name == "Plane" ||
           name == "Ramp" || name == "Quad";
}

std::shared_ptr<const Mesh> MeshLibrary::Find(std::string_view name) {
    auto& meshes = Library().meshes;
    // The map is searched before the primitives, so a mesh registered as "Cube" takes the place of
    // the built-in one.
    if (auto it = meshes.find(name); it != meshes.end()) return it->second;
    auto built = BuildPrimitive(name);
    // An unknown name is not stored, so a mesh registered under it later is still found.
    if (built) meshes.emplace(std::string(name), built);
    return built;
}

void MeshLibrary::Register(std::string name, std::shared_ptr<const Mesh> mesh) {
    // Replaces only the library's entry. Anyone already holding the old mesh keeps it alive and
    // goes on using it.
    Library().meshes[std::move(name)] = std::move(mesh);
}

// ---------------------------------------------------------------------------------------------------

std::shared_ptr<const Mesh> MeshFilter::sharedMesh() const {
    if (shared_) return shared_;
    if (mesh.empty()) return nullptr;
    // Resolved once per name, failures included, because this may be called often. Comparing the
    // names also catches direct writes to the public field.
    if (mesh != resolvedName_) {
        resolvedName_ = mesh;
        resolved_ = MeshLibrary::Find(mesh);
        // The library has the first say, so a registered mesh whose name contains a dot wins over
        // a file.
        if (!resolved_ && MeshFiles::IsFileName(mesh)) {
            std::string error;
            auto part = MeshFiles::Load(mesh, &error);
            // Aliasing pointer: shares the part's lifetime, points at its mesh.
            if (part) resolved_ = std::shared_ptr<const Mesh>(part, &part->mesh);
            if (!resolved_ && !warned_) {
                // Also keeps the general message below from reporting the same failure twice.
                warned_ = true;
                Log::Error("MeshFilter on '" + gameObject().name + "': " + error + "; nothing is drawn");
            }
        }
        if (!resolved_ && !warned_) {
            warned_ = true;
            Log::Error(
                "MeshFilter on '" + gameObject().name + "': no mesh named '" + mesh +
                "' (primitives: Cube, Sphere, Capsule, Cylinder, Plane, Ramp, Quad); nothing is drawn");
        }
    }
    return resolved_;
}

void MeshFilter::SetMesh(std::string name) {
    mesh = std::move(name);
    // sharedMesh() prefers shared_, so a mesh left there would hide the new name.
    shared_.reset();
    warned_ = false;
    ++version_;
}

void MeshFilter::SetSharedMesh(std::shared_ptr<const Mesh> m) {
    // The name is kept, so passing null goes back to the named mesh.
    shared_ = std::move(m);
    ++version_;
}

// ---------------------------------------------------------------------------------------------------

MeshRenderer::MeshRenderer() : creationOrder_(detail::NextCreationOrder()) {
    receivesFrameHooks_ = false;
}
MeshRenderer::~MeshRenderer() {
    // Removal is repeated here, in OnDisable and in OnDestroy, so the registry holds no dangling
    // pointer whichever way the renderer ends. Remove must therefore accept a renderer that is no
    // longer listed.
    detail::Registry().meshRenderers.Remove(this);
}
void MeshRenderer::OnEnable() {
    detail::Registry().meshRenderers.Add(this);
}
void MeshRenderer::OnDisable() {
    detail::Registry().meshRenderers.Remove(this);
}
void MeshRenderer::OnDestroy() {
    detail::Registry().meshRenderers.Remove(this);
}

void MeshRenderer::SetColor(Color c) {
    color = c;
    // Only a default material that already exists needs the update; material() reads color when it
    // makes one. Entries in materials are not affected.
    if (default_) default_->SetColor("_Color", c);
    ++version_;
}

void MeshRenderer::SetShader(std::string name) {
    shader = std::move(name);
    // Edits made to the default material are dropped with it, and the next material() call starts
    // again from shader and color. Do not hold on to a reference from material() across this call.
    default_.reset();
    ++version_;
}

Material& MeshRenderer::material() {
    // A null first entry counts as none and falls through to the default material.
    if (!materials.empty() && materials.front()) return *materials.front();
    if (!default_) {
        default_ = std::make_shared<Material>(shader, gameObject().name);
        default_->SetColor("_Color", color);
        ++version_;
    }
    return *default_;
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
    materials.clear();
    // Null leaves the list empty, which brings back the default material.
    if (m) materials.push_back(std::move(m));
    ++version_;
}

Bounds MeshRenderer::bounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    const auto mesh = filter ? filter->sharedMesh() : nullptr;
    const Transform& t = transform();
    if (!mesh) return {t.position(), Vector3(0.0f)};
    const Bounds local = mesh->GetBounds();
    const Matrix4x4& m = t.localToWorldMatrix();
    // Starts as a point at the transformed centre and grows to take in each corner.
    Bounds out{Vector3(m * Vector4(local.center, 1.0f)), Vector3(0.0f)};
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the sides in x, y and z: i = 5 gives (1, -1, 1). All eight
        // corners are needed because rotation can make any of them the outermost. A unit cube
        // turned 45 degrees about Y reaches about 0.707 in x instead of 0.5.
        const Vector3 corner =
            local.center + local.extents * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        out.Encapsulate(Vector3(m * Vector4(corner, 1.0f)));
    }
    return out;
}

} // namespace vorn
