// Writing meshes as binary glTF through the exporter (see MeshFile.h for the axis rule).

#include "engine/render/MeshFile.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <unistd.h>

namespace vorn {
namespace {

// The file's right-handed axes from ours: mirror x (the inverse of the reader's).
aiVector3D ToFile(const glm::vec3& v) {
    return {-v.x, v.y, v.z};
}

// Carries over only the name and colour. The caller takes ownership of the raw pointer and hands
// it to the scene, which deletes it.
aiMaterial* MakeMaterial(const MeshFileMaterial& m, int index) {
    auto* out = new aiMaterial();
    aiString name(m.name.empty() ? "Material " + std::to_string(index) : m.name);
    out->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor4D c(m.color.r, m.color.g, m.color.b, m.color.a);
    out->AddProperty(&c, 1, AI_MATKEY_COLOR_DIFFUSE);
    // The colour is stored under both the classic diffuse key and the base colour key that glTF's
    // material model uses.
    out->AddProperty(&c, 1, AI_MATKEY_BASE_COLOR);
    return out;
}

/// The triangles of one sub-mesh with their own vertices (an exported mesh cannot share arrays).
aiMesh* MakeMesh(const Mesh& mesh, int subMesh, const std::string& name) {
    const auto& indices = mesh.Triangles(subMesh);
    const auto& vertices = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.UVs();
    // Maps old vertex numbers to new ones in order of first use, with UINT32_MAX for not yet
    // taken. Indices 7, 3, 9, 9, 3, 5 give used = 7, 3, 9, 5 and the new indices 0, 1, 2, 2, 1, 3.
    // Indices must lie within the vertex array; WriteMeshFileGlb calls Validate on the mesh first.
    std::vector<std::uint32_t> remap(vertices.size(), UINT32_MAX);
    std::vector<std::uint32_t> used;
    for (std::uint32_t i : indices)
        if (remap[i] == UINT32_MAX) {
            remap[i] = static_cast<std::uint32_t>(used.size());
            used.push_back(i);
        }
    auto* out = new aiMesh();
    out->mName = aiString(name);
    out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    // Sub-mesh s uses material s in every part, so all parts share one material list.
    out->mMaterialIndex = static_cast<unsigned>(subMesh);
    out->mNumVertices = static_cast<unsigned>(used.size());
    out->mVertices = new aiVector3D[used.size()];
    if (!normals.empty()) out->mNormals = new aiVector3D[used.size()];
    if (!uvs.empty()) {
        out->mTextureCoords[0] = new aiVector3D[used.size()];
        out->mNumUVComponents[0] = 2;
    }
    for (std::size_t k = 0; k < used.size(); ++k) {
        out->mVertices[k] = ToFile(vertices[used[k]]);
        if (out->mNormals) out->mNormals[k] = ToFile(normals[used[k]]);
        if (out->mTextureCoords[0]) out->mTextureCoords[0][k] = aiVector3D(uvs[used[k]].x, uvs[used[k]].y, 0);
    }
    out->mNumFaces = static_cast<unsigned>(indices.size() / 3);
    out->mFaces = new aiFace[out->mNumFaces];
    for (unsigned f = 0; f < out->mNumFaces; ++f) {
        aiFace& face = out->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        // Back to the file's right-handed axes: the mirror flips the face, so the corners swap too.
        face.mIndices[0] = remap[indices[3 * f]];
        // The reader makes the same swap, so a triangle written and read back has its corners in
        // the original order.
        face.mIndices[1] = remap[indices[3 * f + 2]];
        face.mIndices[2] = remap[indices[3 * f + 1]];
    }
    return out;
}

} // namespace

bool WriteMeshFileGlb(const std::filesystem::path& path, const std::vector<MeshFilePart>& parts,
                      const std::vector<MeshFileMaterial>& materials, std::string& error) {
    const std::string file = path.string();
    // Placed beside the target so that the rename stays within one file system; the process id
    // keeps two processes from writing to the same temporary. Declared outside the try block
    // because the handler removes it.
    const std::filesystem::path temporary = file + ".tmp" + std::to_string(::getpid());
    try {
        int materialCount = std::max<int>(1, static_cast<int>(materials.size()));
        std::size_t meshCount = 0;
        for (const MeshFilePart& part : parts) {
            std::string why;
            if (!part.mesh.Validate(&why)) {
                error = "mesh file '" + file + "' not written: " + why;
                return false;
            }
            // MakeMesh uses the sub-mesh number as material index, so the list must reach the
            // largest sub-mesh count. With 2 materials and parts of 1 and 4 sub-meshes, 4 are
            // written, the last two made from a default MeshFileMaterial.
            materialCount = std::max(materialCount, part.mesh.SubMeshCount());
            // Must count by the same rule that the loop below uses to skip empty sub-meshes, since
            // mMeshes is allocated to this size.
            for (int s = 0; s < part.mesh.SubMeshCount(); ++s)
                meshCount += part.mesh.Triangles(s).empty() ? 0 : 1;
        }
        if (meshCount == 0) {
            error = "mesh file '" + file + "' not written: no part has any triangle";
            return false;
        }

        // The scene's destructor frees the nodes, meshes and materials attached to it, so nothing
        // below is deleted by hand.
        auto scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode("Root");
        scene->mNumMaterials = static_cast<unsigned>(materialCount);
        scene->mMaterials = new aiMaterial*[materialCount];
        for (int k = 0; k < materialCount; ++k)
            scene->mMaterials[k] =
                MakeMaterial(k < int(materials.size()) ? materials[k] : MeshFileMaterial{}, k);
        scene->mMeshes = new aiMesh*[meshCount];
        scene->mRootNode->mChildren = new aiNode*[parts.size()];
        for (const MeshFilePart& part : parts) {
            auto* node = new aiNode(part.name);
            node->mParent = scene->mRootNode;
            // The child count doubles as the next free slot, as mNumMeshes does below. Parts hang
            // directly under the root, the level at which ReadMeshFileParts looks for them.
            scene->mRootNode->mChildren[scene->mRootNode->mNumChildren++] = node;
            std::vector<unsigned> own;
            for (int s = 0; s < part.mesh.SubMeshCount(); ++s) {
                if (part.mesh.Triangles(s).empty()) continue;
                own.push_back(scene->mNumMeshes);
                scene->mMeshes[scene->mNumMeshes++] = MakeMesh(part.mesh, s, part.name);
            }
            // A part without triangles keeps its named node but gets no mesh list.
            if (!own.empty()) {
                node->mNumMeshes = static_cast<unsigned>(own.size());
                node->mMeshes = new unsigned[own.size()];
                std::copy(own.begin(), own.end(), node->mMeshes);
            }
        }

        Assimp::Exporter exporter;
        // The format is given by id, so the temporary's odd suffix does not matter. A failed
        // export may leave a partial file, which is removed.
        if (exporter.Export(scene.get(), "glb2", temporary.string()) != aiReturn_SUCCESS) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            error = "mesh file '" + file + "' not written: " + exporter.GetErrorString();
            return false;
        }
        std::error_code ec;
        // The target is replaced only after a complete export, so a failure before this point
        // leaves an existing file as it was.
        std::filesystem::rename(temporary, path, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            error = "mesh file '" + file + "' not written: " + ec.message();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        error = "mesh file '" + file + "' not written: " + e.what();
        return false;
    }
}

} // namespace vorn
