#pragma once
// Shared by the clip and controller loaders.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/internal/JsonRead.h"

namespace vorn::anim {

/// Builds a clip from its JSON object; throws LoadError naming `where` and the field.
std::shared_ptr<AnimationClip> ParseClip(const Json& json, const std::string& name, const std::string& where);

/// Reads and parses a JSON file; throws LoadError naming the file on a missing file or bad JSON.
Json ReadJsonFile(const std::filesystem::path& file, const std::string& where);
/// Parses JSON text; throws LoadError with the byte offset of a syntax error.
Json ParseJsonText(std::string_view text, const std::string& where);

/// Clip names become file names: letters, digits, space, '_' and '-' only (no path tricks).
bool IsSafeClipName(std::string_view name);

} // namespace vorn::anim
