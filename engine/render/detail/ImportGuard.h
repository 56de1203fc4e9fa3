#pragma once
// The system importer crashes (or spins) on some damaged files, whatever checks come before it. A
// file is therefore read once in a child process first: if the child dies or hangs, the file is
// refused with an error instead of taking the game down. Content files are read once and cached, so
// the extra read is paid once per file.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace Assimp {
class Importer;
}
struct aiScene;

namespace vorn {
struct MeshFileMaterial;
}

namespace vorn::detail {

/// Runs `attempt` in a forked child. True when the child finished (whatever the attempt returned);
/// false with `fault` ("crashes the importer (signal 11)", "makes the importer run past 8 s").
bool SurvivesImport(const std::function<void()>& attempt, std::string& fault);

/// Where the importer reads from: a file, or bytes with a format hint.
struct ImportSource {
    std::string path{};         ///< a file; empty for bytes
    const void* data = nullptr; ///< bytes when `path` is empty
    std::size_t size = 0;
    std::string hint{}; ///< the bytes' extension ("obj", "glb")
};

/// The importer's scene for `source` (owned by `importer`, set up by `configure`), read after a
/// child read of the same survived. Null with `fault` set when the child died or stalled; null with
/// `fault` empty is the importer's own refusal (importer.GetErrorString()).
const aiScene* GuardedImport(Assimp::Importer& importer, const ImportSource& source, unsigned flags,
                             void (*configure)(Assimp::Importer&), std::string& fault);

/// Metres per unit of the imported scene: the FBX unit the file declares (its "UnitScaleFactor", in
/// centimetres; the importer leaves lengths as written), 1 for formats the importer converts itself
/// (Collada's unit element) or that are in metres (glTF). False with `fault` for a unit that is no
/// positive number.
bool ImportedUnitScale(const aiScene& scene, float& metresPerUnit, std::string& fault);

/// The name, base colour (diffuse when there is none; channels clamped to 0..1, non-finite ones white)
/// and base colour map of material `index` of an imported scene; white for an index past its materials.
/// The map is a PNG embedded in the file, or a plain file name in `folder` (the model's own folder;
/// empty for bytes in memory, which then may name none). False with `fault` (a phrase that follows the
/// file's name) for a map that is elsewhere, missing or no readable PNG.
bool ReadImportedMaterial(const aiScene& scene, unsigned index, const std::filesystem::path& folder,
                          MeshFileMaterial& out, std::string& fault);

} // namespace vorn::detail
