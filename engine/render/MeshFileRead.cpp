// Reading mesh files through the importer into our Mesh (see MeshFile.h for the rules).

#include "engine/render/MeshFile.h"
#include "engine/render/detail/GltfCheck.h"

#include "engine/render/detail/ImportGuard.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>

namespace vorn {
namespace {

// Reads mesh files, or the same bytes from memory, through Assimp and flattens a node with
// everything below it into one Mesh with one material per sub-mesh. The two path readers open
// their file through OpenFile; the memory reader makes the glTF check and the guarded import
// itself. FromScene chooses the node when a single part is wanted, ReadMeshFileParts walks the
// root's children, and both end in BuildPart, which lets GatherNode collect the geometry before it
// fills the Mesh. The scene belongs to the reader's local importer, so the results must be copied
// out before the reader returns. A fault travels up as a short text that Describe completes with
// the file name.
constexpr unsigned kImportFlags = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_GenUVCoords |
                                  aiProcess_SortByPType | aiProcess_ValidateDataStructure |
                                  aiProcess_JoinIdenticalVertices;

// The SortByPType step in kImportFlags reads this property: it splits mixed meshes by primitive
// kind and then drops the kinds named here. Without that flag the setting has no effect.
void ConfigureImporter(Assimp::Importer& importer) {
    // Points and lines have no surface to draw or cut.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

/// Our axes from the file's: mirror x, as for models (an asset's front, +Z, stays our forward).
glm::vec3 ToOurs(const aiVector3D& v) {
    // Negating one axis also reverses handedness, which is why GatherNode swaps two corners of
    // each unmirrored face. Normals go through here as well as positions.
    return {-v.x, v.y, v.z};
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// Box projection for meshes that come without texture coordinates: the two axes across the normal's
/// dominant one, one unit per metre.
glm::vec2 BoxProjection(const glm::vec3& p, const glm::vec3& n) {
    // Only the normal's size per axis counts, not its sign, and ties go to x, then y. A normal of
    // (0.6, -0.8, 0) is mostly vertical, so the point (2, 5, 3) gets the coordinates (2, 3).
    const glm::vec3 a = glm::abs(n);
    if (a.x >= a.y && a.x >= a.z) return {p.z, p.y};
    if (a.y >= a.z) return {p.x, p.z};
    return {p.x, p.y};
}

aiMatrix4x4 WorldTransform(const aiNode* node) {
    aiMatrix4x4 m;
    // Each ancestor is multiplied in from the left, so a node N below A below the root R gives R *
    // A * N. A null node gives the identity.
    for (const aiNode* n = node; n; n = n->mParent)
        m = n->mTransformation * m;
    return m;
}

const aiNode* FindNode(const aiNode* node, std::string_view name) {
    if (!node) return nullptr;
    // A node is tested before its children and the children in order, so with duplicate names the
    // first one in depth-first order wins. The comparison is exact, including case.
    if (std::string_view(node->mName.C_Str()) == name) return node;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (const aiNode* found = FindNode(node->mChildren[i], name)) return found;
    return nullptr;
}

bool HasGeometry(const aiScene& scene, const aiNode* node) {
    // Counts faces in the whole subtree, so a child that only groups other nodes still qualifies,
    // while one holding just a camera, a light or nothing does not.
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        if (scene.mMeshes[node->mMeshes[i]]->mNumFaces > 0) return true;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (HasGeometry(scene, node->mChildren[i])) return true;
    return false;
}

/// Geometry gathered from nodes, one index list per material index.
struct Gathered {
    // These two and uvs stay parallel: GatherNode pushes one entry to each per vertex, and the
    // index lists address all three.
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uvs;
    // Ordered by material index, which fixes the sub-mesh order that BuildPart produces.
    std::map<unsigned, std::vector<std::uint32_t>> byMaterial;
    // Empty while all is well. Once set, it ends the loops at every level of the recursion.
    std::string fault;
};

void GatherNode(const aiScene& scene, const aiNode* node, const aiMatrix4x4& parent, Gathered& g,
                std::size_t maxVertices) {
    const aiMatrix4x4 world = parent * node->mTransformation;
    aiMatrix3x3 normalMatrix(world);
    // A negative determinant means the transform mirrors: a scale of (-1, 1, 1) gives -1, while
    // (-1, -1, 1) gives 1 and is only a rotation.
    const bool mirrored = normalMatrix.Determinant() < 0;
    // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1, 1)
    // the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the stretched surface
    // direction (2, -1, 0). Both calls change the matrix in place.
    normalMatrix.Inverse().Transpose();
    for (unsigned i = 0; i < node->mNumMeshes && g.fault.empty(); ++i) {
        const aiMesh* mesh = scene.mMeshes[node->mMeshes[i]];
        if (mesh->mNumFaces == 0 || !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
        // Tested before anything is appended, so the limit holds for the whole part and not per
        // mesh. Reaching exactly maxVertices is allowed.
        if (g.vertices.size() + mesh->mNumVertices > maxVertices) {
            g.fault = "has more than " + std::to_string(maxVertices) + " vertices";
            return;
        }
        // Face indices count from the start of their own mesh; adding base moves them to where
        // this mesh's vertices begin in the shared arrays.
        const auto base = static_cast<std::uint32_t>(g.vertices.size());
        const bool hasUV = mesh->HasTextureCoords(0);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const glm::vec3 p = ToOurs(world * mesh->mVertices[v]);
            // Up is the fallback for a mesh without normals; BoxProjection then lays its texture
            // out over x and z.
            glm::vec3 n{0, 1, 0};
            if (mesh->HasNormals()) {
                aiVector3D fn = normalMatrix * mesh->mNormals[v];
                fn.Normalize();
                n = ToOurs(fn);
            }
            // Tested after the transform, so a finite file coordinate that overflows under a
            // node's scale is caught too.
            if (!Finite(p) || !Finite(n)) {
                g.fault = "has a vertex that is not a finite number (mesh '" +
                          std::string(mesh->mName.C_Str()) + "')";
                return;
            }
            g.vertices.push_back(p);
            g.normals.push_back(n);
            if (hasUV) {
                const aiVector3D& t = mesh->mTextureCoords[0][v];
                // A bad texture coordinate becomes zero instead of failing the part, and still
                // takes its slot so that uvs keeps step with the vertices.
                g.uvs.push_back(std::isfinite(t.x) && std::isfinite(t.y) ? glm::vec2(t.x, t.y)
                                                                         : glm::vec2(0));
            } else {
                g.uvs.push_back(BoxProjection(p, n));
            }
        }
        // This creates the list even if no face below is accepted, so BuildPart has to expect
        // empty ones.
        auto& indices = g.byMaterial[mesh->mMaterialIndex];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            const std::uint32_t a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
            // Must come before base is added: an index past this mesh's end could otherwise land
            // on a vertex of another mesh and go unnoticed. With base 10, corners 0, 1, 2 are
            // stored as 10, 12, 11, or as 10, 11, 12 under a mirrored node.
            if (a >= mesh->mNumVertices || b >= mesh->mNumVertices || c >= mesh->mNumVertices) {
                g.fault = "has a face index out of range (mesh '" + std::string(mesh->mName.C_Str()) + "')";
                return;
            }
            // Mirroring x turns every face inside out; a mirrored node transform turns it back.
            if (mirrored)
                indices.insert(indices.end(), {base + a, base + b, base + c});
            else
                indices.insert(indices.end(), {base + a, base + c, base + b});
        }
    }
    for (unsigned i = 0; i < node->mNumChildren && g.fault.empty(); ++i)
        GatherNode(scene, node->mChildren[i], world, g, maxVertices);
}

/// One part from `node` (and its children); false with `fault` when it holds no triangles.
bool BuildPart(const aiScene& scene, const aiNode* node, std::string name, MeshFilePart& out,
               std::string& fault, std::size_t maxVertices, const std::filesystem::path& folder) {
    float metres = 1.0f;
    if (!detail::ImportedUnitScale(scene, metres, fault)) return false;
    aiMatrix4x4 unit;
    aiMatrix4x4::Scaling(aiVector3D(metres), unit);
    Gathered g;
    // GatherNode applies the node's own transform itself, so it is handed only the chain above it;
    // a root has none. The unit scale stands leftmost and therefore scales translations too: with
    // metres at 0.01, a corner that the nodes place at 250 ends at 2.5.
    GatherNode(scene, node, unit * (node->mParent ? WorldTransform(node->mParent) : aiMatrix4x4()), g,
               maxVertices);
    if (!g.fault.empty()) {
        fault = g.fault;
        return false;
    }
    std::size_t triangles = 0;
    for (const auto& [material, indices] : g.byMaterial)
        triangles += indices.size() / 3;
    if (triangles == 0) {
        fault = "has no triangles";
        return false;
    }
    MeshFilePart part;
    part.name = std::move(name);
    part.mesh.name = part.name;
    part.mesh.SetVertices(std::move(g.vertices));
    part.mesh.SetNormals(std::move(g.normals));
    part.mesh.SetUVs(std::move(g.uvs));
    int subMesh = 0;
    for (auto& [material, indices] : g.byMaterial) {
        // Skipped lists take no sub-mesh number, so materials[k] always belongs to sub-mesh k.
        // Material indices 2 and 5 become sub-meshes 0 and 1.
        if (indices.empty()) continue;
        MeshFileMaterial read;
        if (!detail::ReadImportedMaterial(scene, material, folder, read, fault)) return false;
        part.materials.push_back(std::move(read));
        part.mesh.SetTriangles(std::move(indices), subMesh++);
    }
    part.mesh.RecalculateBounds();
    // Assigned only once nothing can fail any more, so a failed read leaves the caller's part as
    // it was.
    out = std::move(part);
    return true;
}

std::string Describe(const std::string& file, const std::string& fault) {
    // Faults start with a verb so that they read on from here, as in "mesh file 'a.glb' has no
    // triangles".
    return "mesh file '" + file + "' " + fault;
}

/// Shared by the path and memory readers once the importer has a scene (or not).
bool FromScene(const aiScene* scene, const Assimp::Importer& importer, const std::string& file,
               const std::string& stem, MeshFilePart& out, std::string& error,
               const MeshFileReadOptions& options, const std::filesystem::path& folder) {
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const char* why = importer.GetErrorString();
        error = Describe(file,
                         std::string("cannot be read: ") + (why && *why ? why : "incomplete or empty file"));
        return false;
    }
    const aiNode* node = scene->mRootNode;
    std::string name = stem;
    if (!options.part.empty()) {
        // The search starts at the root itself, so the root's name is accepted too and gives the
        // whole file.
        node = FindNode(scene->mRootNode, options.part);
        if (!node) {
            error = Describe(file, "has no part named '" + options.part + "'");
            return false;
        }
        name = options.part;
    }
    std::string fault;
    if (!BuildPart(*scene, node, std::move(name), out, fault, options.maxVertices, folder)) {
        error = Describe(file, options.part.empty() ? fault : "part '" + options.part + "' " + fault);
        return false;
    }
    return true;
}

/// The glTF checks the importer needs before it may see a file (buffer URIs stay beside the file,
/// skins are complete); other formats pass. False with `error` naming the file.
bool CheckFile(const std::filesystem::path& path, const std::string& file, std::string& error) {
    if (!detail::IsGltfFormat(path.extension().string())) return true;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string fault;
    if (detail::CheckGltf(bytes.data(), bytes.size(), fault)) return true;
    error = Describe(file, fault);
    return false;
}

/// The importer's scene of a file that exists, passes the glTF check and survives the child read;
/// null with `error` set otherwise (a null scene with `error` empty is the importer's own refusal).
const aiScene* OpenFile(const std::filesystem::path& path, const std::string& file,
                        Assimp::Importer& importer, std::string& error) {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined is reported like a
    // missing one.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = Describe(file, "does not exist or is not a file");
        return nullptr;
    }
    if (!CheckFile(path, file, error)) return nullptr;
    std::string crash;
    const aiScene* scene = detail::GuardedImport(importer, {file}, kImportFlags, ConfigureImporter, crash);
    if (!crash.empty()) error = Describe(file, crash);
    return crash.empty() ? scene : nullptr;
}

} // namespace

bool ReadMeshFile(const std::filesystem::path& path, MeshFilePart& out, std::string& error,
                  const MeshFileReadOptions& options) {
    const std::string file = path.string();
    try {
        Assimp::Importer importer;
        // Kept apart from error, which may arrive holding text from an earlier call. The text is
        // tested rather than the scene, because a null scene without text has to go on to
        // FromScene, which fetches the importer's own reason.
        std::string refused;
        const aiScene* scene = OpenFile(path, file, importer, refused);
        if (!refused.empty()) {
            error = refused;
            return false;
        }
        return FromScene(scene, importer, file, path.stem().string(), out, error, options,
                         path.parent_path());
    } catch (const std::exception& e) {
        error = Describe(file, std::string("cannot be read: ") + e.what());
        return false;
    }
}

bool ReadMeshFileFromMemory(const void* data, std::size_t size, std::string_view formatHint,
                            MeshFilePart& out, std::string& error, const MeshFileReadOptions& options) {
    // Stands in for a path in messages: the hint "glb" gives "<memory>.glb".
    const std::string file = "<memory>." + std::string(formatHint);
    try {
        if (!data || size == 0) {
            error = Describe(file, "is empty");
            return false;
        }
        if (std::string fault; detail::IsGltfFormat(formatHint) && !detail::CheckGltf(data, size, fault)) {
            error = Describe(file, fault);
            return false;
        }
        Assimp::Importer importer;
        std::string crash;
        const aiScene* scene = detail::GuardedImport(importer, {{}, data, size, std::string(formatHint)},
                                                     kImportFlags, ConfigureImporter, crash);
        if (!crash.empty()) {
            error = Describe(file, crash);
            return false;
        }
        // With no part requested the result is named "memory". The folder is empty because the
        // bytes have no place on disk.
        return FromScene(scene, importer, file, "memory", out, error, options, {});
    } catch (const std::exception& e) {
        error = Describe(file, std::string("cannot be read: ") + e.what());
        return false;
    }
}

bool ReadMeshFileParts(const std::filesystem::path& path, std::vector<MeshFilePart>& out,
                       std::string& error) {
    const std::string file = path.string();
    try {
        Assimp::Importer importer;
        std::string refused;
        const aiScene* scene = OpenFile(path, file, importer, refused);
        if (!refused.empty()) {
            error = refused;
            return false;
        }
        if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
            const char* why = importer.GetErrorString();
            error = Describe(file, std::string("cannot be read: ") +
                                       (why && *why ? why : "incomplete or empty file"));
            return false;
        }
        std::vector<MeshFilePart> parts;
        const aiNode* root = scene->mRootNode;
        // Each direct child of the root with geometry becomes one part, its descendants merged
        // into it. One failing child fails the whole call, and out is not touched.
        for (unsigned i = 0; i < root->mNumChildren; ++i) {
            const aiNode* child = root->mChildren[i];
            if (!HasGeometry(*scene, child)) continue;
            MeshFilePart part;
            std::string fault;
            // The vertex limit of 16 * 1024 * 1024 = 16777216 applies to each part separately.
            if (!BuildPart(*scene, child, child->mName.C_Str(), part, fault, 16u << 20, path.parent_path())) {
                error = Describe(file, "part '" + std::string(child->mName.C_Str()) + "' " + fault);
                return false;
            }
            parts.push_back(std::move(part));
        }
        if (parts.empty()) {
            // Geometry on the root itself (OBJ and the like): the whole file is one part.
            MeshFilePart whole;
            std::string fault;
            if (!BuildPart(*scene, root, path.stem().string(), whole, fault, 16u << 20, path.parent_path())) {
                error = Describe(file, fault);
                return false;
            }
            parts.push_back(std::move(whole));
        }
        out = std::move(parts);
        return true;
    } catch (const std::exception& e) {
        error = Describe(file, std::string("cannot be read: ") + e.what());
        return false;
    }
}

bool IsMeshFileExtension(std::string_view extension) {
    if (extension.empty()) return false;
    std::string ext(extension);
    if (ext.front() != '.') ext.insert(ext.begin(), '.');
    // The importer's list ("*.obj;*.glb;..."), asked once: building an importer registers every format.
    static const std::string known = [] {
        std::string list;
        Assimp::Importer().GetExtensionList(list);
        // The added semicolons let the first and last entries match the same ";*.ext;" pattern as
        // the rest, and the closing one stops ".gl" from matching "*.glb". "GLB" is looked up as
        // ";*.glb;".
        return ";" + list + ";";
    }();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return known.find(";*" + ext + ";") != std::string::npos;
}

} // namespace vorn
