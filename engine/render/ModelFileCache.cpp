// The shared cache of content models (content/models/NAME), with their humanoid override files.

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/animation/ImportedClips.h"
#include "engine/platform/Paths.h"
#include "engine/render/ModelFile.h"

namespace vorn {
namespace {

// A remembered outcome: a failed read is kept as a null model with its message, so it is not tried
// again until Clear.
struct Entry {
    std::shared_ptr<const ModelFile> model;
    std::string error;
};

struct Cache {
    std::mutex mutex;
    // std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, Entry, std::less<>> byName;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

Entry Resolve(std::string_view name) {
    std::string why;
    const auto path = SafeContentPath(name, "models", "", &why);
    if (!path) return {nullptr, "model file name '" + std::string(name) + "' refused: " + why};
    ModelReadOptions options;
    // "Mannequin.glb" has the stem "Mannequin", so its overrides are looked for in
    // Mannequin.humanoid.json; without that file the options keep their defaults.
    const std::string stem = std::filesystem::path(std::string(name)).stem().string();
    if (const auto overrides = SafeContentPath(stem + ".humanoid", "models", "json")) {
        std::error_code ec;
        if (std::filesystem::exists(*overrides, ec)) {
            std::ifstream in(*overrides, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            if (!in || !ParseHumanoidOverrides(text.str(), overrides->string(), options.humanoid, error))
                return {nullptr, error.empty() ? "cannot read " + overrides->string() : error};
        }
    }
    auto model = std::make_shared<ModelFile>();
    std::string error;
    if (!ReadModelFile(*path, *model, error, options)) return {nullptr, error};
    return {std::move(model), {}};
}

// Controllers name clips of content models ("Mannequin.glb#walk"); they come from this cache.
std::shared_ptr<const AnimationClip> ResolveClip(std::string_view file, std::string_view clip,
                                                 std::string& error) {
    const std::string what = "imported clip '" + std::string(clip) + "' of '" + std::string(file) + "': ";
    std::string why;
    const auto model = ModelFiles::Load(file, &why);
    if (!model) {
        error = what + why;
        return nullptr;
    }
    // Load accepts a model with an incomplete map, but its clips were not built, so the cause is
    // reported here instead of a missing clip name.
    if (!model->humanoidError.empty()) {
        error = what + "the model has no complete humanoid map (" + model->humanoidError + ")";
        return nullptr;
    }
    if (auto found = model->Clip(clip)) return found;
    std::string names;
    for (const auto& c : model->clips)
        names += (names.empty() ? "" : ", ") + c->name;
    error = what + "the model has no such clip (it has " + (names.empty() ? "none" : names) + ")";
    return nullptr;
}

// The comma expression registers the resolver while this variable is initialised; the value true
// only gives the variable something to hold.
[[maybe_unused]] const bool g_clipsInstalled = (SetImportedClipResolver(&ResolveClip), true);

} // namespace

std::shared_ptr<const ModelFile> ModelFiles::Load(std::string_view name, std::string* error) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.byName.find(name);
    // Resolve runs under the lock, so two threads asking for one name read it once; it must not
    // call Load, as the mutex is not recursive.
    if (it == cache.byName.end()) it = cache.byName.emplace(std::string(name), Resolve(name)).first;
    // Overwritten on success too, with an empty string.
    if (error) *error = it->second.error;
    return it->second.model;
}

// Models already handed out live on through their shared_ptr; the next Load of a name reads its
// file again.
void ModelFiles::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.byName.clear();
}

} // namespace vorn
