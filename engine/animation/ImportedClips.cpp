/*
 * Splits a clip reference into file and clip name and hands both to a resolver function installed
 * at run time; failures come back as null with an error text.
 */
#include "engine/animation/ImportedClips.h"

#include <atomic>

namespace vorn {
namespace {
std::atomic<ImportedClipResolver> gResolver{nullptr};
}

void SetImportedClipResolver(ImportedClipResolver resolver) {
    gResolver.store(resolver);
}

std::shared_ptr<const AnimationClip> ResolveImportedClip(std::string_view reference, std::string& error) {
    // The last '#' splits, so "a#b.glb#run" gives file "a#b.glb" and clip "run". Either half being
    // empty is an error.
    const auto bar = reference.rfind('#');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == reference.size()) {
        error = "imported clip '" + std::string(reference) + "' is not named as 'File.glb#clip'";
        return nullptr;
    }
    const ImportedClipResolver resolver = gResolver.load();
    if (!resolver) {
        error = "imported clip '" + std::string(reference) + "' cannot be read: no model reader is linked";
        return nullptr;
    }
    return resolver(reference.substr(0, bar), reference.substr(bar + 1), error);
}

} // namespace vorn
