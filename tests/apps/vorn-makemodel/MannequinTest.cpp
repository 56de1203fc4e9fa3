// The mannequin goes through the real import path: written as binary glTF, read back as a rigged model
// whose humanoid map is complete, whose skin is sound and whose clips are the character's own.

#include <gtest/gtest.h>

#include <unistd.h>

#include "apps/vorn-makemodel/Mannequin.h"
#include "engine/animation/AnimatorInstance.h"
#include "engine/animation/HumanoidFactory.h"
#include "engine/platform/Paths.h"
#include "engine/render/ModelFile.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace vorn {
namespace {

struct Written {
    std::filesystem::path path;
    MannequinSummary summary;
    ModelFile model;
    Written() {
        path = std::filesystem::temp_directory_path() /
               ("vorn-mannequin-" + std::to_string(::getpid()) + ".glb");
        std::string error;
        EXPECT_TRUE(WriteMannequin(path, {}, summary, error)) << error;
        EXPECT_TRUE(ReadModelFile(path, model, error)) << error;
    }
    ~Written() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const Written& Mannequin() {
    static const Written w;
    return w;
}

TEST(Mannequin, ReadsBackAsACompleteHumanoidWithASoundSkin) {
    const Written& w = Mannequin();
    const ModelFile& m = w.model;
    ASSERT_TRUE(m.skeleton);
    EXPECT_EQ(m.humanoidError, "");
    EXPECT_EQ(m.skeleton->BoneCount(), w.summary.bones);
    EXPECT_GE(w.summary.bones, 40);
    EXPECT_EQ(m.body.mesh.VertexCount(), w.summary.vertices);
    EXPECT_GE(w.summary.vertices, 8000);
    ASSERT_EQ(m.body.materials.size(), 4u);
    // The shirt carries the embedded fabric: bands of light and darker grey under the blue.
    const auto shirt = std::find_if(m.body.materials.begin(), m.body.materials.end(),
                                    [](const MeshFileMaterial& x) { return x.name == "Shirt"; });
    ASSERT_NE(shirt, m.body.materials.end());
    ASSERT_TRUE(shirt->texture);
    EXPECT_EQ(shirt->texture->Width(), 32);
    EXPECT_NEAR(shirt->texture->GetPixel(0, 0).x, 1.0f, 0.01f);
    EXPECT_NEAR(shirt->texture->GetPixel(0, 4).x, 150.0f / 255.0f, 0.01f);
    EXPECT_LT(shirt->color.b, 0.8f) << "the colour stays the shirt's";
    for (const MeshFileMaterial& other : m.body.materials)
        if (other.name != "Shirt") {
            EXPECT_FALSE(other.texture) << other.name;
        }
    EXPECT_EQ(m.skeleton->names[m.skeleton->Bone(HumanBodyBones::LeftUpperArm)], "upperarm_l");
    EXPECT_EQ(m.skeleton->names[m.skeleton->Bone(HumanBodyBones::Chest)], "spine_02");
    ASSERT_TRUE(m.skeleton->retarget);
    // Facing our +Z: the left hand (T-pose) is at -X, the toes ahead of the ankles.
    const Bounds b = m.body.mesh.GetBounds();
    EXPECT_NEAR(b.size().y, 1.8f, 0.08f);
    EXPECT_GT(b.size().x, 1.4f) << "arms out in a T";
    SkeletonPose rest;
    rest.SetToRest(*m.skeleton);
    std::vector<RigidTransform> world;
    ComputeWorldPose(*m.skeleton, rest, {}, world);
    EXPECT_LT(world[m.skeleton->Bone(HumanBodyBones::LeftHand)].position.x, -0.5f);
    EXPECT_GT(world[m.skeleton->Bone(HumanBodyBones::LeftToes)].position.z,
              world[m.skeleton->Bone(HumanBodyBones::LeftFoot)].position.z);
}

// The walk imported from the file, played on the demo's own body, matches the walk clip it came from.
TEST(Mannequin, ItsImportedClipsAreTheCharactersOwn) {
    const ModelFile& m = Mannequin().model;
    ASSERT_EQ(m.clips.size(), 4u);
    const auto imported = m.Clip("walk");
    ASSERT_TRUE(imported);
    const auto original = LoadAnimationClip(*SafeContentPath("walk", "anim/clips", "json")).clip;
    ASSERT_TRUE(original);
    EXPECT_NEAR(imported->length, original->length, 1e-3f);
    const Skeleton canonical = HumanoidFactory::CreateSkeleton();
    auto pose = [&](const AnimationClip& clip, float t) {
        SkeletonPose p;
        p.SetToRest(canonical);
        for (const BoneRotationTrack& track : clip.rotations)
            p.local[canonical.Bone(track.bone)].rotation = track.curve.Sample(t);
        if (!clip.hipsPosition.Empty())
            p.local[canonical.Bone(HumanBodyBones::Hips)].position = clip.hipsPosition.Sample(t);
        std::vector<RigidTransform> world;
        ComputeWorldPose(canonical, p, {}, world);
        return world;
    };
    for (const float t : {0.0f, 0.13f, 0.4f, 0.77f}) {
        const auto a = pose(*imported, t * original->length), b = pose(*original, t * original->length);
        for (int h = 0; h < kHumanBodyBoneCount; ++h)
            EXPECT_LT(glm::length(a[canonical.humanoid[h]].position - b[canonical.humanoid[h]].position),
                      0.01f)
                << HumanBodyBoneName(static_cast<HumanBodyBones>(h)) << " at " << t;
    }
}

// The shipped model is the one this writer makes, and the content cache reads it.
TEST(Mannequin, TheShippedFileIsTheWritersAndLoadsFromContent) {
    std::string error;
    const auto model = ModelFiles::Load("Mannequin.glb", &error);
    ASSERT_TRUE(model) << error;
    // The exporter's byte order varies from run to run; what it holds must not.
    const ModelFile& fresh = Mannequin().model;
    EXPECT_EQ(model->skeleton->names, fresh.skeleton->names) << "stale: run vorn-makemodel";
    EXPECT_EQ(model->body.mesh.VertexCount(), fresh.body.mesh.VertexCount());
    EXPECT_EQ(model->clips.size(), fresh.clips.size());
    EXPECT_EQ(ModelFiles::Load("../Mannequin.glb", &error), nullptr);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

} // namespace
} // namespace vorn
