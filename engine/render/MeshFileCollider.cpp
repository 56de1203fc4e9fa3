// Mesh colliders that name a mesh file ("Pillar.glb#Piece 3") take its triangles from the shared
// mesh-file cache, so a piece's collider and its drawn mesh are the same data. The collider reports
// an unknown name itself; the reason (bad file, missing part) comes from the object's MeshFilter.

#include "engine/physics/Collider.h"
#include "engine/render/MeshFile.h"

#include <map>
#include <mutex>

namespace vorn {
namespace {

std::shared_ptr<const PhysicsMeshData> ResolveMeshFile(const std::string& name) {
    if (!MeshFiles::IsFileName(name)) return nullptr;
    const auto part = MeshFiles::Load(name);
    if (!part) return nullptr;
    // One copy per part, shared by every collider (each spawned template names the same parts).
    static std::mutex mutex;
    static std::map<const MeshFilePart*,
                    std::pair<std::weak_ptr<const MeshFilePart>, std::shared_ptr<const PhysicsMeshData>>>
        converted;
    std::lock_guard lock(mutex);
    auto& slot = converted[part.get()];
    if (slot.first.lock() == part && slot.second) return slot.second;
    auto data = std::make_shared<PhysicsMeshData>();
    data->vertices = part->mesh.Vertices();
    for (int s = 0; s < part->mesh.SubMeshCount(); ++s) {
        const auto& indices = part->mesh.Triangles(s);
        data->indices.insert(data->indices.end(), indices.begin(), indices.end());
    }
    slot = {part, data};
    return data;
}

[[maybe_unused]] const bool g_installed = (MeshCollider::SetResolver(&ResolveMeshFile), true);

} // namespace
} // namespace vorn
