#pragma once
// Editing the running level: the inspector's field path and saving objects back to their level file.
//
// - Values enter through the same readers as level files (FieldInfo::ops->read), so a bad value gives
//   the error the loader would give, as a ContentError naming the file, object, component and field.
//   A rejected value leaves the field as it was.
// - References are object paths in the running level ("Root/Child") or {"template": "Name"}.
// - SaveObject writes what was edited (an EditLog: fields, enabled switches, pose, active flag) into
//   the object's entry in its level file; run-time state the game wrote itself is never saved. A
//   template copy's edited component gets an entry naming only the edited fields. Only that entry's text is
//   replaced (on one line, level style); every other byte of the file stays as written, and an object saved
//   unedited leaves the file untouched. The file is written through a temporary file, so a failed save leaves
//   the old file whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/scene/LevelManager.h"

namespace vorn {

class Component;
class GameObject;
class World;

/// What a designer changed, per object and component, until it is saved. Keyed by object ids, so a
/// destroyed object's edits are simply never found again.
class EditLog {
public:
    void Field(const Component& component, const FieldInfo& field);
    void Enabled(const Component& component);
    void Pose(const GameObject& object);
    void Active(const GameObject& object);

    bool HasField(const Component& component, const FieldInfo& field) const;
    bool HasEnabled(const Component& component) const;
    bool HasPose(const GameObject& object) const;
    bool HasActive(const GameObject& object) const;
    /// Whether anything of `object` (itself or its components) waits to be saved.
    bool HasAny(const GameObject& object) const;
    /// Drops the edits of `object` and its components (after a save).
    void Forget(const GameObject& object);

private:
    struct Entry {
        ObjectId owner;                   ///< component or game object
        const FieldInfo* field = nullptr; ///< null: the switch or pose named by `what`
        int what = 0;                     ///< 0 field, 1 enabled, 2 pose, 3 active
    };
    bool Has(ObjectId owner, const FieldInfo* field, int what) const;
    void Add(ObjectId owner, const FieldInfo* field, int what);
    std::vector<Entry> entries_;
};

/// "Root/Child" path of a scene object, as level files name it.
std::string ObjectPath(const GameObject& object);
/// The active or inactive scene object at `path`, or nullptr.
GameObject* FindObjectByPath(const World& world, std::string_view path);

/// The field's current value as its level-file JSON.
nlohmann::json ReadField(const Component& component, const FieldInfo& field);

/// Sets `field` of `component` from `value` exactly as the level loader would. `file` names the
/// source in errors (normally the level file). Nothing changes on error.
std::optional<ContentError> WriteField(Component& component, const FieldInfo& field,
                                       const nlohmann::json& value, std::string_view file,
                                       EditLog* log = nullptr);
/// Reads `value` into `destination` (a value of the field's type) with references resolved in `world`;
/// returns the loader's error text, empty on success.
std::string ParseFieldValue(const FieldInfo& field, const nlohmann::json& value, const World& world,
                            void* destination);
/// Like WriteField with the value given as JSON text (what a designer types).
std::optional<ContentError> WriteFieldText(Component& component, const FieldInfo& field,
                                           std::string_view text, std::string_view file,
                                           EditLog* log = nullptr);

/// Writes the logged edits of `object` into its entry of the level file `levelFile` (nothing logged:
/// the file is left alone). The log is not changed; Forget the object after a good save.
std::optional<ContentError> SaveObject(const GameObject& object, const std::filesystem::path& levelFile,
                                       const EditLog& edits);

/// One value on one line, level style: ", " and ": " separators, numbers as FormatNumber.
std::string FormatCompactJson(const nlohmann::ordered_json& value);
/// Byte ranges of the entries of the top-level "objects" list in a level's text; false when the text
/// is not shaped so (then nothing can be spliced).
bool FindObjectSpans(const std::string& text, std::vector<std::pair<size_t, size_t>>& spans);
/// Level-style JSON text: top-level entries on their own lines, each entry of "objects" on one line.
std::string FormatLevelJson(const nlohmann::ordered_json& document);
/// Shortest text of a number that reads back to the same value (as a float when it is one).
std::string FormatNumber(double value);

} // namespace vorn
