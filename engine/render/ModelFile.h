#pragma once
// Rigged models from files: the skeleton, the skinned mesh and the animations of a file the importer
// reads with a skeleton (glTF 2.0 .gltf/.glb first; FBX and Collada where the importer gives bones).
//
// - Needs no GPU: tools, tests and the fuzzer read files headless.
// - Axes as for mesh files (MeshFile.h): the file's right-handed axes are mirrored into ours, so an
//   asset facing +Z faces our +Z forward; node scales are folded into positions (bones are rigid).
// - Skeleton: every node from the scene root down to the deepest bone, parents before children, so
//   the skeleton's space is the model's own. Bone names are the node names (unique in a valid file).
// - Skin: up to four influences per vertex (more are cut to the strongest four and renormalised by
//   the importer); each vertex's weights must sum to one within 1 %. Bone indices are skeleton
//   indices; at most 255 bones.
// - Humanoid: mapped from bone names (HumanoidNames.h) with the optional override table; when the map
//   is complete the skeleton carries its retarget, and the file's animations become clips in the
//   canonical humanoid form, sampled at `sampleRate`, so any mapped body plays them.
// - Every fault is one error naming the file and what is wrong; the output is then untouched.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/HumanoidNames.h"
#include "engine/render/MeshFile.h"

namespace vorn {

struct ModelFile {
    std::string name;                     ///< file stem
    std::shared_ptr<Skeleton> skeleton;   ///< rest pose from the file; humanoid map when found
    std::string humanoidError;            ///< why the humanoid map is incomplete; empty when complete
    MeshFilePart body;                    ///< bind-pose geometry in model space, sub-meshes per material
    std::vector<glm::u8vec4> boneIndices; ///< per vertex: skeleton bones of its four influences
    std::vector<glm::vec4> boneWeights;   ///< per vertex: their weights, summing to one
    std::vector<glm::mat4> inverseBind;   ///< per skeleton bone: model space -> bone space at bind
    std::vector<std::shared_ptr<const AnimationClip>> clips; ///< canonical clips, named as in the file

    /// The clip of that name, or null.
    std::shared_ptr<const AnimationClip> Clip(std::string_view clipName) const;
};

struct ModelReadOptions {
    HumanoidOverrides humanoid;         ///< humanoid name -> bone name, wins over the names
    float sampleRate = 30.0f;           ///< clip samples per second
    std::size_t maxVertices = 1u << 20; ///< guard against absurd files
    bool requireHumanoid = false;       ///< an incomplete humanoid map is an error
};

constexpr int kMaxModelBones = 255;

/// Reads a rigged model. False with `error` set when the file is missing, damaged, has no skinned
/// triangles, more than kMaxModelBones bones, bad weights, or an animation of a node that is no bone.
bool ReadModelFile(const std::filesystem::path& path, ModelFile& out, std::string& error,
                   const ModelReadOptions& options = {});
/// Same from bytes in memory; `formatHint` is the file extension ("glb", "gltf", "fbx").
bool ReadModelFileFromMemory(const void* data, std::size_t size, std::string_view formatHint, ModelFile& out,
                             std::string& error, const ModelReadOptions& options = {});

/// The shared cache of content models (content/models/NAME), read once; the override table comes from
/// content/models/STEM.humanoid.json when that file exists.
class ModelFiles {
public:
    ModelFiles() = delete;
    static std::shared_ptr<const ModelFile> Load(std::string_view name, std::string* error = nullptr);
    static void Clear();
};

} // namespace vorn
