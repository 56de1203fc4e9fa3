// Mesh files through the importer. The first byte picks the format the rest is read as (a hint:
// the importer also sniffs the content). The system importer's OBJ reader crashes on some damaged
// text (tests/fuzz/known/ holds such inputs); the loader reads every file in a child process first
// and refuses what kills it, so here too such an input must end as one named error.

#include "engine/render/MeshFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>

namespace {
constexpr const char* kFormats[] = {"obj", "glb", "gltf", "fbx"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* format = kFormats[data[0] % 4];
    vorn::MeshFilePart part;
    std::string error;
    vorn::MeshFileReadOptions options;
    options.maxVertices = 1u << 16; // keep each run small; the limit itself is part of what is checked
    if (!vorn::ReadMeshFileFromMemory(data + 1, size - 1, format, part, error, options)) {
        vorn::fuzz::RequireNamedError(error, std::string("<memory>.") + format);
        return 0;
    }
    // An accepted mesh is usable: finite vertices, indices inside the vertex list.
    const auto& vertices = part.mesh.Vertices();
    if (vertices.empty() || vertices.size() > options.maxVertices) vorn::fuzz::Broken("vertex count", format);
    for (const auto& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            vorn::fuzz::Broken("an accepted mesh has a non-finite vertex", format);
    for (int s = 0; s < part.mesh.SubMeshCount(); ++s)
        for (const auto index : part.mesh.Triangles(s))
            if (static_cast<size_t>(index) >= vertices.size())
                vorn::fuzz::Broken("an accepted mesh indexes past its vertices", format);
    if (part.materials.size() != static_cast<size_t>(part.mesh.SubMeshCount()))
        vorn::fuzz::Broken("one material per sub-mesh", format);
    return 0;
}
