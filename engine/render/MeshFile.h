#pragma once
// Meshes from files: reading any format the importer knows (OBJ, glTF 2.0 .gltf/.glb, FBX, ...) into
// our Mesh, writing meshes as binary glTF, and the shared cache behind `MeshFilter.mesh` file names.
//
// - Needs no GPU: tools and tests load files headless.
// - Axes: files are right-handed; we are left-handed (+Z forward). Reading mirrors x, as the model
//   reader does, so an asset's front (+Z) stays our forward and its right-hand side (-X in the file,
//   seen from the front) is our +X; each triangle's corner order is reversed, so a face that was
//   front-facing in the file stays front-facing here. Writing does the inverse, so a mesh survives a
//   round trip unchanged.
// - One mesh per file or per named part: the geometry of the chosen nodes, placed by their transforms,
//   gathered into one sub-mesh per material (in material order). Triangles only; points and lines
//   are dropped. Missing normals are generated (smooth); missing texture coordinates are generated
//   by the importer from the material's mapping, else by a box projection (1 unit per metre).
// - glTF files pass the same checks as models first (buffer URIs only beside the file, complete
//   skins), so a mesh file can never make the game read elsewhere.
// - Content names: "File.glb" (the whole file) or "File.glb#Part" (the node named Part and its
//   children), the file under content/meshes/ through SafeContentPath. Each file is read once; every
//   name asked for is kept (failures too), so a bad file is reported once per object, not per frame.

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class Texture;

/// What a file says about the material of one sub-mesh.
struct MeshFileMaterial {
    std::string name;
    Color color = ColorWhite(); ///< base (diffuse) colour; white when the file gives none
    /// Base colour map (PNG, embedded or a plain file beside the model), multiplied by `color`; null
    /// when the file gives none.
    std::shared_ptr<const Texture> texture;
};

/// One named mesh of a file, with the material of each of its sub-meshes.
struct MeshFilePart {
    std::string name;
    Mesh mesh;
    std::vector<MeshFileMaterial> materials; ///< one per sub-mesh of `mesh`
};

struct MeshFileReadOptions {
    /// Empty: all geometry of the file as one part. Else: only the node of that name (and its children).
    std::string part;
    /// Upper bound on vertices after reading (a guard against absurd files), per part.
    std::size_t maxVertices = 16u << 20;
};

/// Reads `path` into `out`. False with `error` set (naming the file and the fault) when the file is
/// missing, unreadable, damaged, has no triangles or lacks the requested part; `out` is then untouched.
bool ReadMeshFile(const std::filesystem::path& path, MeshFilePart& out, std::string& error,
                  const MeshFileReadOptions& options = {});
/// Same from bytes in memory; `formatHint` is the file extension ("glb", "obj", ...). For fuzzing and
/// for data that never touches the disk.
bool ReadMeshFileFromMemory(const void* data, std::size_t size, std::string_view formatHint,
                            MeshFilePart& out, std::string& error, const MeshFileReadOptions& options = {});
/// Every top-level node that holds geometry, each as its own part (in file order). A file whose
/// geometry hangs off the root alone yields one part named after the file.
bool ReadMeshFileParts(const std::filesystem::path& path, std::vector<MeshFilePart>& out, std::string& error);

/// Writes the parts as one binary glTF file: one node per part (named like it), one primitive per
/// non-empty sub-mesh, sub-mesh k using `materials[k]` (white when there are fewer). Writes to a
/// temporary name beside `path` and renames at the end, so `path` is never half written.
bool WriteMeshFileGlb(const std::filesystem::path& path, const std::vector<MeshFilePart>& parts,
                      const std::vector<MeshFileMaterial>& materials, std::string& error);

/// Whether the importer knows this file extension (".obj", "glb", ...).
bool IsMeshFileExtension(std::string_view extension);

/// The shared cache of content meshes named by file.
class MeshFiles {
public:
    MeshFiles() = delete;
    /// Whether `name` means a file ("Pillar.glb", "Pillar.glb#Piece 3") rather than a library mesh.
    static bool IsFileName(std::string_view name);
    /// The part for `name`, read on first use and shared afterwards; null with `error` set when the
    /// name is unsafe or the file cannot give it.
    static std::shared_ptr<const MeshFilePart> Load(std::string_view name, std::string* error = nullptr);
    /// Whether `name` has been asked for already (read or refused), so a Load of it reads nothing.
    static bool IsCached(std::string_view name);
    /// Forgets every cached file (tests, reloading content).
    static void Clear();
};

} // namespace vorn
