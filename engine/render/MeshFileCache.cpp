// The shared cache of content meshes named by file ("File.glb", "File.glb#Part").

#include "engine/platform/Paths.h"
#include "engine/render/MeshFile.h"

#include <map>
#include <mutex>

namespace vorn {
namespace {

// The outcome for one name: a part with an empty error, or a null part with the reason.
struct Entry {
    std::shared_ptr<const MeshFilePart> part;
    std::string error;
};

struct Cache {
    // Guards both maps; Load, IsCached and Clear take it before touching them.
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> byName;
    /// Top-level parts of each file read so far (by file name), so naming many pieces of one file
    /// reads it once.
    struct FileParts {
        std::map<std::string, std::shared_ptr<const MeshFilePart>> byPart;
        std::string error;
    };
    std::map<std::string, FileParts, std::less<>> partsByFile;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Runs with the cache mutex held by Load. That mutex is not recursive, so nothing called from here
// may go back into MeshFiles.
Entry Resolve(Cache& cache, std::string_view name) {
    // Splits at the first '#': "Pillar.glb#Piece 3" gives "Pillar.glb" and "Piece 3". Without one,
    // hash is npos and substr returns the whole name.
    const std::size_t hash = name.find('#');
    const std::string file(name.substr(0, hash));
    const std::string part =
        hash == std::string_view::npos ? std::string() : std::string(name.substr(hash + 1));
    std::string why;
    const auto path = SafeContentPath(file, "meshes", "", &why);
    if (!path) return {nullptr, "mesh file name '" + file + "' refused: " + why};
    // Taken from the file alone, so a dot in the part name cannot be mistaken for an extension.
    const std::string ext = std::filesystem::path(file).extension().string();
    if (!IsMeshFileExtension(ext))
        return {nullptr, "mesh file '" + file + "' has an unknown format '" + ext + "'"};
    // An empty part would otherwise mean the whole file, and "Pillar.glb#" would load everything
    // unnoticed.
    if (hash != std::string_view::npos && part.empty())
        return {nullptr, "mesh name '" + std::string(name) + "' has an empty part after '#'"};

    if (!part.empty()) {
        auto files = cache.partsByFile.find(file);
        if (files == cache.partsByFile.end()) {
            std::vector<MeshFilePart> parts;
            Cache::FileParts read;
            if (ReadMeshFileParts(*path, parts, read.error))
                for (MeshFilePart& p : parts)
                    read.byPart.emplace(p.name, std::make_shared<const MeshFilePart>(std::move(p)));
            // Stored after a failed read as well, so other parts of a bad file get the same error
            // without another attempt.
            files = cache.partsByFile.emplace(file, std::move(read)).first;
        }
        if (!files->second.error.empty()) return {nullptr, files->second.error};
        if (auto it = files->second.byPart.find(part); it != files->second.byPart.end())
            return {it->second, {}};
    }
    // The whole file, or a part nested deeper than the top level.
    MeshFileReadOptions options;
    options.part = part;
    MeshFilePart read;
    std::string error;
    if (!ReadMeshFile(*path, read, error, options)) return {nullptr, error};
    return {std::make_shared<const MeshFilePart>(std::move(read)), {}};
}

} // namespace

bool MeshFiles::IsFileName(std::string_view name) {
    const std::string_view file = name.substr(0, name.find('#'));
    // A '#' is enough without a dot: "Cube" is not a file name, but "Cube#a" is and then fails in
    // Resolve with a clear error.
    return file.find('.') != std::string_view::npos || name.find('#') != std::string_view::npos;
}

std::shared_ptr<const MeshFilePart> MeshFiles::Load(std::string_view name, std::string* error) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.byName.find(name);
    // Resolve reads from disk under the lock, so other callers wait, and two threads asking for
    // one name cannot both load it. Failures are stored too: a file repaired on disk is not tried
    // again until Clear().
    if (it == cache.byName.end()) it = cache.byName.emplace(std::string(name), Resolve(cache, name)).first;
    // Written on success too, which empties any text the caller had there.
    if (error) *error = it->second.error;
    return it->second.part;
}

bool MeshFiles::IsCached(std::string_view name) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    return cache.byName.find(name) != cache.byName.end();
}

void MeshFiles::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    // Parts already handed out stay alive through their shared pointers. Both maps must go, or a
    // later Load could still answer from old file contents.
    cache.byName.clear();
    cache.partsByFile.clear();
}

} // namespace vorn
