#pragma once
// Editing the running level: the inspector's field path and saving objects back to their level file.
//
// - Values enter through the same readers as level files (FieldInfo::ops->read), so a bad value gives
//   the error the loader would give, as a ContentError naming the file, object, component and field.
//   A rejected value leaves the field as it was.
// - References are object paths in the running level ("Root/Child") or {"template": "Name"}.
// - SaveObject rewrites one object's entry in its level file: its pose, and for each component the
//   fields already in the file plus those that differ from the default (for a template copy: from the
//   template). The file is written in the level style (one object per line) through a temporary file,
//   so a failed save leaves the old file whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "engine/scene/LevelManager.h"

namespace vorn {

class Component;
class GameObject;
class World;

/// "Root/Child" path of a scene object, as level files name it.
std::string ObjectPath(const GameObject& object);
/// The active or inactive scene object at `path`, or nullptr.
GameObject* FindObjectByPath(const World& world, std::string_view path);

/// The field's current value as its level-file JSON.
nlohmann::json ReadField(const Component& component, const FieldInfo& field);

/// Sets `field` of `component` from `value` exactly as the level loader would. `file` names the
/// source in errors (normally the level file). Nothing changes on error.
std::optional<ContentError> WriteField(Component& component, const FieldInfo& field,
                                       const nlohmann::json& value, std::string_view file);
/// Reads `value` into `destination` (a value of the field's type) with references resolved in `world`;
/// returns the loader's error text, empty on success.
std::string ParseFieldValue(const FieldInfo& field, const nlohmann::json& value, const World& world,
                            void* destination);
/// Like WriteField with the value given as JSON text (what a designer types).
std::optional<ContentError> WriteFieldText(Component& component, const FieldInfo& field,
                                           std::string_view text, std::string_view file);

/// Writes `object`'s pose and fields into its entry of the level file `levelFile`.
std::optional<ContentError> SaveObject(const GameObject& object, const std::filesystem::path& levelFile);

/// Level-style JSON text: top-level entries on their own lines, each entry of "objects" on one line.
std::string FormatLevelJson(const nlohmann::ordered_json& document);
/// Shortest text of a number that reads back to the same value (as a float when it is one).
std::string FormatNumber(double value);

} // namespace vorn
