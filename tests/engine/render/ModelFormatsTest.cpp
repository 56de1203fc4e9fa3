// The three-bone fixture written by the importer library's exporter as Collada and FBX in
// centimetres reads back as from glTF: the same bones in metres, the same facing and skin, and the
// same strip when read as a static mesh.

#include "engine/render/MeshFile.h"
#include "engine/render/ModelFile.h"

#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>

namespace vorn {
namespace {

namespace fs = std::filesystem;

fs::path Fixture() {
    return fs::path(VORN_SOURCE_DIR) / "tests/engine/render/data/ThreeBones.gltf";
}

void ScaleTranslation(aiMatrix4x4& m, float s) {
    m.a4 *= s, m.b4 *= s, m.c4 *= s;
}

// Every length of the scene times `s` (metres to centimetres with 100).
void ScaleScene(aiScene& scene, float s) {
    std::vector<aiNode*> open{scene.mRootNode};
    while (!open.empty()) {
        aiNode* n = open.back();
        open.pop_back();
        ScaleTranslation(n->mTransformation, s);
        open.insert(open.end(), n->mChildren, n->mChildren + n->mNumChildren);
    }
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh& mesh = *scene.mMeshes[m];
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            mesh.mVertices[v] *= s;
        for (unsigned b = 0; b < mesh.mNumBones; ++b)
            ScaleTranslation(mesh.mBones[b]->mOffsetMatrix, s);
    }
    for (unsigned a = 0; a < scene.mNumAnimations; ++a)
        for (unsigned c = 0; c < scene.mAnimations[a]->mNumChannels; ++c) {
            aiNodeAnim& ch = *scene.mAnimations[a]->mChannels[c];
            for (unsigned k = 0; k < ch.mNumPositionKeys; ++k)
                ch.mPositionKeys[k].mValue *= s;
        }
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Written {
    fs::path dir = fs::temp_directory_path() / ("vorn-formats-" + std::to_string(::getpid()));
    Written() { fs::create_directories(dir); }
    ~Written() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The fixture in centimetres through the exporter; for Collada the unit element says so.
fs::path WriteInCentimetres(const Written& w, const char* format, const char* extension, std::string& error) {
    Assimp::Importer importer;
    if (!importer.ReadFile(Fixture().string(), 0)) {
        error = importer.GetErrorString();
        return {};
    }
    std::unique_ptr<aiScene> scene(importer.GetOrphanedScene());
    ScaleScene(*scene, 100.0f);
    // The exporter's Collada animations do not read back ("Unable to resolve library reference"):
    // this is about the skeleton, so the file goes without them.
    for (unsigned a = 0; a < scene->mNumAnimations; ++a)
        delete scene->mAnimations[a];
    delete[] scene->mAnimations;
    scene->mAnimations = nullptr;
    scene->mNumAnimations = 0;
    const fs::path out = w.dir / (std::string("ThreeBones.") + extension);
    Assimp::Exporter exporter;
    if (exporter.Export(scene.get(), format, out.string()) != AI_SUCCESS) {
        error = exporter.GetErrorString();
        return {};
    }
    if (std::string(format) == "collada") {
        std::string text = ReadAll(out);
        const std::regex unit(R"(<unit\b[^>]*/>)");
        if (!std::regex_search(text, unit)) {
            error = "the exporter wrote no unit element";
            return {};
        }
        text = std::regex_replace(text, unit, R"(<unit name="centimeter" meter="0.01" />)");
        std::ofstream(out, std::ios::binary) << text;
    }
    return out;
}

TEST(ModelFormats, CentimetreColladaAndFbxGiveTheGltfSkeletonInMetresFacingTheSameWay) {
    ModelFile reference;
    std::string error;
    ASSERT_TRUE(ReadModelFile(Fixture(), reference, error)) << error;
    SkeletonPose restPose;
    restPose.SetToRest(*reference.skeleton);
    std::vector<RigidTransform> want;
    ComputeWorldPose(*reference.skeleton, restPose, {}, want);

    Written w;
    for (const auto& [format, extension] : {std::pair{"collada", "dae"}, std::pair{"fbxa", "fbx"}}) {
        SCOPED_TRACE(format);
        const fs::path file = WriteInCentimetres(w, format, extension, error);
        ASSERT_FALSE(file.empty()) << error;
        ModelFile m;
        ASSERT_TRUE(ReadModelFile(file, m, error)) << error;
        const Skeleton& s = *m.skeleton;
        SkeletonPose pose;
        pose.SetToRest(s);
        std::vector<RigidTransform> world;
        ComputeWorldPose(s, pose, {}, world);
        for (int b = 0; b < reference.skeleton->BoneCount(); ++b) {
            const std::string& name = reference.skeleton->names[b];
            const int at = s.Find(name);
            ASSERT_GE(at, 0) << name;
            EXPECT_LT(glm::length(world[at].position - want[b].position), 1e-4f)
                << name << " at " << world[at].position.x << ", " << world[at].position.y << ", "
                << world[at].position.z;
        }
        // The strip: same size, its front still toward +Z, its first edge still mirrored to +X.
        const Bounds a = m.body.mesh.GetBounds(), b = reference.body.mesh.GetBounds();
        EXPECT_LT(glm::length(a.size() - b.size()), 1e-4f);
        EXPECT_LT(glm::length(a.center - b.center), 1e-4f);
        const auto& p = m.body.mesh.Vertices();
        const auto& tri = m.body.mesh.Triangles(0);
        ASSERT_FALSE(tri.empty());
        for (size_t t = 0; t < tri.size(); t += 3)
            EXPECT_GT(glm::cross(p[tri[t + 1]] - p[tri[t]], p[tri[t + 2]] - p[tri[t]]).z, 0.0f) << t / 3;
        // Read as a static mesh the file gives the same strip in metres.
        MeshFilePart asMesh, gltfMesh;
        ASSERT_TRUE(ReadMeshFile(file, asMesh, error)) << error;
        ASSERT_TRUE(ReadMeshFile(Fixture(), gltfMesh, error)) << error;
        EXPECT_LT(glm::length(asMesh.mesh.GetBounds().size() - gltfMesh.mesh.GetBounds().size()), 1e-4f);
        EXPECT_LT(glm::length(asMesh.mesh.GetBounds().center - gltfMesh.mesh.GetBounds().center), 1e-4f);
        // At rest the skin leaves the strip where it is: bind matrices in metres too.
        for (size_t v = 0; v < p.size(); ++v)
            for (int k = 0; k < 4; ++k) {
                const int bone = m.boneIndices[v][k];
                if (m.boneWeights[v][k] <= 0) continue;
                const glm::vec4 back = glm::translate(glm::mat4(1.0f), world[bone].position) *
                                       glm::mat4_cast(world[bone].rotation) * m.inverseBind[bone] *
                                       glm::vec4(p[v], 1.0f);
                EXPECT_LT(glm::length(glm::vec3(back) - p[v]), 1e-4f) << "vertex " << v;
            }
    }
}

// A take whose keys run for 1e30 s (a damaged time, found by the fuzzer) is refused with its name,
// not sampled: the sample count would not fit any integer.
TEST(ModelFormats, AnAnimationOfAbsurdLengthIsRefused) {
    Assimp::Importer importer;
    const fs::path mannequin = fs::path(VORN_SOURCE_DIR) / "content/models/Mannequin.glb";
    ASSERT_TRUE(importer.ReadFile(mannequin.string(), 0)) << importer.GetErrorString();
    std::unique_ptr<aiScene> scene(importer.GetOrphanedScene());
    ASSERT_GT(scene->mNumAnimations, 0u);
    aiAnimation& walk = *scene->mAnimations[0];
    for (unsigned c = 0; c < walk.mNumChannels; ++c) {
        aiNodeAnim& ch = *walk.mChannels[c];
        ch.mRotationKeys[ch.mNumRotationKeys - 1].mTime = 1e33;
        ch.mPositionKeys[ch.mNumPositionKeys - 1].mTime = 1e33;
    }
    Written w;
    const fs::path file = w.dir / "Endless.glb";
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene.get(), "glb2", file.string()), AI_SUCCESS) << exporter.GetErrorString();
    ModelFile m;
    std::string error;
    EXPECT_FALSE(ReadModelFile(file, m, error));
    EXPECT_NE(error.find("has an animation '" + std::string(walk.mName.C_Str()) + "' lasting"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("at most 3600 s"), std::string::npos) << error;
}

} // namespace
} // namespace vorn
