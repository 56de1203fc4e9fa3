// Rigged models through the importer. The first byte picks the format the rest is read as (a hint:
// the importer also sniffs the content). Every input ends as a model that can be drawn and animated
// or as one error naming it; the reader's child-process guard turns importer crashes into such errors.

#include "engine/render/ModelFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

namespace {
constexpr const char* kFormats[] = {"glb", "gltf", "fbx", "dae"};

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* format = kFormats[data[0] % 4];
    vorn::ModelFile model;
    std::string error;
    vorn::ModelReadOptions options;
    options.maxVertices = 1u << 16; // keep each run small; the limit itself is part of what is checked
    options.sampleRate = 10.0f;
    if (!vorn::ReadModelFileFromMemory(data + 1, size - 1, format, model, error, options)) {
        vorn::fuzz::RequireNamedError(error, std::string("<memory>.") + format);
        return 0;
    }
    // An accepted model is usable: a valid skeleton, a sound skin, finite data, named clips.
    if (!model.skeleton || model.skeleton->BoneCount() < 1 ||
        model.skeleton->BoneCount() > vorn::kMaxModelBones)
        vorn::fuzz::Broken("bone count", format);
    if (!model.skeleton->Validate().empty()) vorn::fuzz::Broken("an accepted skeleton is invalid", format);
    const auto bones = static_cast<size_t>(model.skeleton->BoneCount());
    const auto& vertices = model.body.mesh.Vertices();
    if (vertices.empty() || vertices.size() > options.maxVertices) vorn::fuzz::Broken("vertex count", format);
    if (model.boneIndices.size() != vertices.size() || model.boneWeights.size() != vertices.size())
        vorn::fuzz::Broken("one skin entry per vertex", format);
    if (model.inverseBind.size() != bones) vorn::fuzz::Broken("one inverse bind per bone", format);
    for (size_t v = 0; v < vertices.size(); ++v) {
        if (!Finite(vertices[v])) vorn::fuzz::Broken("an accepted model has a non-finite vertex", format);
        const glm::vec4& w = model.boneWeights[v];
        if (std::abs(w.x + w.y + w.z + w.w - 1.0f) > 0.011f) vorn::fuzz::Broken("weights sum to one", format);
        for (int k = 0; k < 4; ++k)
            if (model.boneIndices[v][k] >= bones) vorn::fuzz::Broken("a skin index past the bones", format);
    }
    for (int s = 0; s < model.body.mesh.SubMeshCount(); ++s)
        for (const auto index : model.body.mesh.Triangles(s))
            if (static_cast<size_t>(index) >= vertices.size())
                vorn::fuzz::Broken("an accepted model indexes past its vertices", format);
    if (model.body.materials.size() != static_cast<size_t>(model.body.mesh.SubMeshCount()))
        vorn::fuzz::Broken("one material per sub-mesh", format);
    for (const auto& clip : model.clips) {
        if (!clip || clip->name.empty()) vorn::fuzz::Broken("an imported clip has no name", format);
        if (!(clip->length > 0) || !std::isfinite(clip->length)) vorn::fuzz::Broken("clip length", format);
    }
    return 0;
}
