// Saving one edited object back into its level file.

#include "engine/editing/Editing.h"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {
namespace {

using ordered = nlohmann::ordered_json;

// Writes the logged edits of one object into its entry of a level file and tries to leave the rest
// of the text alone. SaveObject parses the file, finds the entry by object path, and has SavePose
// and SaveComponent change it in memory where a logged value differs from what the file gives. A
// changed entry is spliced into the original text, or the whole document is formatted anew when
// the spans do not fit. The result goes to a temporary file that is renamed over the level file.
// The log is only read, never cleared here.
ordered ToOrdered(const nlohmann::json& j) {
    return ordered::parse(j.dump());
}

// The tolerance absorbs rounding between text and float, so an unmoved object does not get its
// numbers rewritten.
bool SameVector(const Vector3& a, const Vector3& b) {
    return glm::length(a - b) < 1e-5f;
}
// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
// For unit quaternions the limit treats rotations less than about 0.16 degrees apart as equal.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

/// The `ordinal`-th component of `type` on `object` (Transform excluded), or nullptr.
const Component* NthOfType(const GameObject& object, const ComponentType& type, int ordinal) {
    for (const auto& c : object.components()) {
        if (c.get() == &object.transform() || TypeRegistry::Of(*c) != &type) continue;
        // Only components of the wanted type get this far and lower `ordinal`: in a list A, B, A,
        // ordinal 1 of type A is the third component.
        if (ordinal-- == 0) return c.get();
    }
    return nullptr;
}

/// Index in `list` of the `ordinal`-th entry whose "type" is `name`, or -1.
int NthEntry(const ordered& list, const std::string& name, int ordinal) {
    for (size_t i = 0; i < list.size(); ++i) {
        const ordered& e = list[i];
        // `ordinal` is last in the chain so that it drops only for entries of the right type, the
        // same counting as in NthOfType.
        if (e.is_object() && e.contains("type") && e["type"] == name && ordinal-- == 0)
            return static_cast<int>(i);
    }
    return -1;
}

/// Writes the logged fields of `component` into `entry` (a component entry).
void SaveComponent(const Component& component, const ComponentType& type, const EditLog& edits,
                   const World& world, ordered& entry) {
    // Scratch value holder for reading what the file says, through the loader's readers.
    std::unique_ptr<Component> scratch = type.create();
    for (const FieldInfo* field : type.AllFields()) {
        // "type" names the component in an entry; a field of that name cannot be set from a file.
        if (field->name == "type" || !edits.HasField(component, *field)) continue;
        const nlohmann::json now = ReadField(component, *field);
        if (auto it = entry.find(field->name); it != entry.end()) {
            // Keep the file's spelling ("#FF8800", "Soft", 8.0) when it reads to the value the field has.
            void* staged = field->address(scratch.get());
            // The entry is ordered JSON and the readers take the plain kind, hence the dump and
            // parse.
            if (ParseFieldValue(*field, nlohmann::json::parse(it->dump()), world, staged).empty()) {
                // Writing the staged value back puts both sides in the writer's spelling before
                // they are compared. A file value that cannot be read skips this and is replaced.
                nlohmann::json read;
                field->ops->write(staged, read);
                if (read == now) continue;
            }
            *it = ToOrdered(now);
        } else {
            entry[field->name] = ToOrdered(now);
        }
    }
    if (auto* behaviour = dynamic_cast<const Behaviour*>(&component);
        behaviour && edits.HasEnabled(component))
        entry["enabled"] = behaviour->enabled();
}

// Compares each part of the live pose with what the file would give: the entry's key, else the
// template root's value, else position 0, scale 1 or no rotation. Only a part that differs is
// written. With a template at (0, 1, 0) and no "position" key, an object still there adds nothing,
// while one moved to (2, 1, 0) gets the key.
std::optional<ContentError> SavePose(const GameObject& object, const GameObject* templateRoot, ordered& entry,
                                     const std::string& file) {
    const Transform& t = object.transform();
    const Transform* base = templateRoot ? &templateRoot->transform() : nullptr;
    auto vectorJson = [](const Vector3& v) { return ordered::array({v.x, v.y, v.z}); };
    // The readers require a context, but vectors and rotations hold no object references to
    // resolve.
    struct NoRefs : LoadContext {
        void DeferObject(const nlohmann::json&, std::function<std::string(GameObject&)>) override {}
    } none;
    // `out` gets the fallback when the key is absent. A key that cannot be read stops the save
    // with an error instead of being overwritten.
    auto fileVector = [&](const char* key, Vector3 fallback, Vector3& out) -> std::optional<ContentError> {
        out = fallback;
        if (!entry.contains(key)) return std::nullopt;
        std::string e = FieldTraits<Vector3>::Read(nlohmann::json::parse(entry[key].dump()), out, none);
        if (!e.empty()) return ContentError{file, object.name, "", key, e};
        return std::nullopt;
    };
    Vector3 position, scale;
    if (auto e = fileVector("position", base ? base->localPosition() : Vector3(0), position)) return e;
    if (!SameVector(position, t.localPosition())) entry["position"] = vectorJson(t.localPosition());
    if (auto e = fileVector("scale", base ? base->localScale() : Vector3(1), scale)) return e;
    if (!SameVector(scale, t.localScale())) entry["scale"] = vectorJson(t.localScale());
    Quaternion rotation = base ? base->localRotation() : Quaternion(1, 0, 0, 0);
    if (entry.contains("rotation")) {
        std::string e =
            FieldTraits<Quaternion>::Read(nlohmann::json::parse(entry["rotation"].dump()), rotation, none);
        if (!e.empty()) return ContentError{file, object.name, "", "rotation", e};
    }
    if (!SameRotation(rotation, t.localRotation())) {
        nlohmann::json euler;
        FieldTraits<Quaternion>::Write(t.localRotation(), euler);
        // Euler angles read back in 0..360; file authors write -30, not 330.
        for (auto& a : euler)
            if (a.get<double>() > 180.0) a = a.get<double>() - 360.0;
        entry["rotation"] = ToOrdered(euler);
    }
    return std::nullopt;
}

} // namespace

// Returns nullopt both when the file was written and when there was nothing to write.
std::optional<ContentError> SaveObject(const GameObject& object, const std::filesystem::path& levelFile,
                                       const EditLog& edits) {
    const std::string file = levelFile.string();
    // Binary mode keeps line endings as they are, so the untouched parts can be written back byte
    // for byte.
    std::ifstream in(levelFile, std::ios::binary);
    if (!in) return ContentError{file, object.name, "", "", "cannot be read (missing or not accessible)"};
    std::stringstream text;
    text << in.rdbuf();
    // Closed early because an open handle can block the replacing rename on Windows.
    in.close();
    ordered doc;
    try {
        doc = ordered::parse(text.str());
    } catch (const ordered::parse_error& e) {
        return ContentError{file, "", "", "", std::string("not valid JSON: ") + e.what()};
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        return ContentError{file, "", "", "", "missing the \"objects\" list"};

    // Find the object's entry by its path, as the loader builds paths.
    const std::string path = ObjectPath(object);
    // Points into `doc`, so edits through it are also in the document that FormatLevelJson may
    // write below.
    ordered* entry = nullptr;
    // Counts unnamed entries too, since it must match the position in the span list.
    size_t entryIndex = 0;
    for (ordered& e : doc["objects"]) {
        if (e.is_object() && e.contains("name") && e["name"].is_string()) {
            std::string p = e["name"].get<std::string>();
            // A "parent" of "House/Hall" and the name "Lamp" make "House/Hall/Lamp".
            if (e.contains("parent") && e["parent"].is_string()) p = e["parent"].get<std::string>() + "/" + p;
            if (p == path) {
                entry = &e;
                break;
            }
        }
        ++entryIndex;
    }
    if (!entry)
        return ContentError{
            file, path, "", "",
            "the object is not in this level file (made by a template or while the game ran)"};

    // Comes after the search, so an object with no entry in the file is reported even when it has
    // no edits.
    if (!edits.HasAny(object)) return std::nullopt;
    const ordered before = *entry;
    const World& world = object.world();
    const GameObject* templateRoot = nullptr;
    if (entry->contains("template") && (*entry)["template"].is_string())
        templateRoot = world.FindTemplate((*entry)["template"].get<std::string>());
    if (edits.HasPose(object))
        if (auto e = SavePose(object, templateRoot, *entry, file)) return e;
    if (edits.HasActive(object)) (*entry)["active"] = object.activeSelf();

    ordered components = entry->contains("components") ? (*entry)["components"] : ordered::array();
    if (!components.is_array()) return ContentError{file, object.name, "", "components", "must be a list"};
    // Pairs the n-th component of a type with the n-th entry of that type, so two components of
    // one type keep their own entries.
    std::map<const ComponentType*, int> ordinals;
    for (const auto& c : object.components()) {
        if (c.get() == &object.transform()) continue;
        const ComponentType* type = TypeRegistry::Of(*c);
        if (!type) continue;
        const int ordinal = ordinals[type]++;
        int index = NthEntry(components, type->name, ordinal);
        if (index < 0) {
            // Only a template's own components may get an entry; others were added while the game ran.
            if (!templateRoot || !NthOfType(*templateRoot, *type, ordinal)) continue;
            ordered added = {{"type", type->name}};
            SaveComponent(*c, *type, edits, world, added);
            // The new entry starts with just its "type"; it is worth adding only if SaveComponent
            // put something beside that.
            if (added.size() > 1) components.push_back(std::move(added));
            continue;
        }
        SaveComponent(*c, *type, edits, world, components[static_cast<size_t>(index)]);
    }
    // An object without component entries does not gain an empty list.
    if (!components.empty()) (*entry)["components"] = std::move(components);

    if (*entry == before) return std::nullopt; // nothing to write: the file stays as it is

    // Splice the entry's new text over its old one, so the rest of the file keeps its bytes.
    std::string updated;
    std::vector<std::pair<size_t, size_t>> spans;
    const std::string& original = text.str();
    // The counts must agree, or `entryIndex` could pick the wrong piece of text. Formatting the
    // whole document is the fallback and gives up the file's own layout.
    if (FindObjectSpans(original, spans) && spans.size() == doc["objects"].size()) {
        const auto [begin, end] = spans[entryIndex];
        updated = original.substr(0, begin) + FormatCompactJson(*entry) + original.substr(end);
    } else {
        updated = FormatLevelJson(doc);
    }
    // A sibling of the level file, so the rename stays within one folder and the level file is not
    // touched while the text is being written. The block below closes the stream before the
    // rename.
    const std::filesystem::path temporary = levelFile.string() + ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << updated;
        if (!out.good()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return ContentError{file, object.name, "", "", "cannot be written"};
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, levelFile, error);
    if (error) return ContentError{file, object.name, "", "", "cannot be replaced: " + error.message()};
    return std::nullopt;
}

} // namespace vorn
