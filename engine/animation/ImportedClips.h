#pragma once
// Clips imported from rigged model files, named "File.glb#clip" in a controller's "clips" table.
//
// - The animation library reads no model files itself: the library that does (engine/render) installs
//   the resolver when it is linked. Without one, an imported clip is refused with an error.
// - The resolver returns the file's clip in canonical humanoid form (see Retarget.h), so it plays on
//   any mapped body, or null with an error naming the file and the clip.

#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/AnimationClip.h"

namespace vorn {

/// `file` is a name under content/models/ ("Mannequin.glb"), `clip` the animation's name in it.
using ImportedClipResolver = std::shared_ptr<const AnimationClip> (*)(std::string_view file,
                                                                      std::string_view clip,
                                                                      std::string& error);

void SetImportedClipResolver(ImportedClipResolver resolver);

/// The clip `reference` ("File.glb#clip") names, or null with `error` set (bad reference, no resolver,
/// or the resolver's own error).
std::shared_ptr<const AnimationClip> ResolveImportedClip(std::string_view reference, std::string& error);

} // namespace vorn
