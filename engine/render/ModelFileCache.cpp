// The shared cache of content models (content/models/NAME), with their humanoid override files.

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/platform/Paths.h"
#include "engine/render/ModelFile.h"

namespace vorn {
namespace {

struct Entry {
    std::shared_ptr<const ModelFile> model;
    std::string error;
};

struct Cache {
    std::mutex mutex;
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

} // namespace

std::shared_ptr<const ModelFile> ModelFiles::Load(std::string_view name, std::string* error) {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.byName.find(name);
    if (it == cache.byName.end()) it = cache.byName.emplace(std::string(name), Resolve(name)).first;
    if (error) *error = it->second.error;
    return it->second.model;
}

void ModelFiles::Clear() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.byName.clear();
}

} // namespace vorn
