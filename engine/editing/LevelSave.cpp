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

ordered ToOrdered(const nlohmann::json& j) {
    return ordered::parse(j.dump());
}

bool SameVector(const Vector3& a, const Vector3& b) {
    return glm::length(a - b) < 1e-5f;
}
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

/// The value a field has when the file does not name it: the template's for a template copy, else the
/// type's default.
struct Baseline {
    std::unique_ptr<Component> fresh;
    const Component* component = nullptr;
};

/// The `ordinal`-th component of `type` on `object` (Transform excluded), or nullptr.
const Component* NthOfType(const GameObject& object, const ComponentType& type, int ordinal) {
    for (const auto& c : object.components()) {
        if (c.get() == &object.transform() || TypeRegistry::Of(*c) != &type) continue;
        if (ordinal-- == 0) return c.get();
    }
    return nullptr;
}

/// Index in `list` of the `ordinal`-th entry whose "type" is `name`, or -1.
int NthEntry(const ordered& list, const std::string& name, int ordinal) {
    for (size_t i = 0; i < list.size(); ++i) {
        const ordered& e = list[i];
        if (e.is_object() && e.contains("type") && e["type"] == name && ordinal-- == 0)
            return static_cast<int>(i);
    }
    return -1;
}

/// Updates `entry` (a component entry) from `component`; returns whether anything differs from the baseline.
bool SaveComponent(const Component& component, const ComponentType& type, const Component& baseline,
                   const World& world, ordered& entry) {
    bool differs = false;
    // Scratch value holder for reading what the file says, through the loader's readers.
    std::unique_ptr<Component> scratch = type.create();
    for (const FieldInfo* field : type.AllFields()) {
        const nlohmann::json now = ReadField(component, *field);
        if (auto it = entry.find(field->name); it != entry.end()) {
            // Keep the file's spelling ("#FF8800", "Soft", a rotation's Euler angles) when the value
            // it reads to is the value the field has.
            nlohmann::json fileValue = nlohmann::json::parse(it->dump());
            void* staged = field->address(scratch.get());
            if (ParseFieldValue(*field, fileValue, world, staged).empty()) {
                nlohmann::json read;
                field->ops->write(staged, read);
                if (read == now) continue;
            }
            *it = ToOrdered(now);
            differs = true;
        } else if (now != ReadField(baseline, *field)) {
            entry[field->name] = ToOrdered(now);
            differs = true;
        }
    }
    if (auto* behaviour = dynamic_cast<const Behaviour*>(&component)) {
        auto* base = dynamic_cast<const Behaviour*>(&baseline);
        const bool baseEnabled = base ? base->enabled() : true;
        if (entry.contains("enabled") || behaviour->enabled() != baseEnabled) {
            if (!entry.contains("enabled") || entry["enabled"] != behaviour->enabled()) differs = true;
            entry["enabled"] = behaviour->enabled();
        }
    }
    return differs;
}

std::optional<ContentError> SavePose(const GameObject& object, const GameObject* templateRoot, ordered& entry,
                                     const std::string& file) {
    const Transform& t = object.transform();
    const Transform* base = templateRoot ? &templateRoot->transform() : nullptr;
    auto vectorJson = [](const Vector3& v) { return ordered::array({v.x, v.y, v.z}); };
    struct NoRefs : LoadContext {
        void DeferObject(const nlohmann::json&, std::function<std::string(GameObject&)>) override {}
    } none;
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
    if (entry.contains("active") || !object.activeSelf()) entry["active"] = object.activeSelf();
    return std::nullopt;
}

} // namespace

std::optional<ContentError> SaveObject(const GameObject& object, const std::filesystem::path& levelFile) {
    const std::string file = levelFile.string();
    std::ifstream in(levelFile, std::ios::binary);
    if (!in) return ContentError{file, object.name, "", "", "cannot be read (missing or not accessible)"};
    std::stringstream text;
    text << in.rdbuf();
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
    ordered* entry = nullptr;
    std::map<std::string, bool> seen;
    for (ordered& e : doc["objects"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
        std::string p = e["name"].get<std::string>();
        if (e.contains("parent") && e["parent"].is_string()) p = e["parent"].get<std::string>() + "/" + p;
        if (p == path) {
            entry = &e;
            break;
        }
    }
    if (!entry)
        return ContentError{
            file, path, "", "",
            "the object is not in this level file (made by a template or while the game ran)"};

    const World& world = object.world();
    const GameObject* templateRoot = nullptr;
    if (entry->contains("template") && (*entry)["template"].is_string())
        templateRoot = world.FindTemplate((*entry)["template"].get<std::string>());
    if (auto e = SavePose(object, templateRoot, *entry, file)) return e;

    ordered components = entry->contains("components") ? (*entry)["components"] : ordered::array();
    if (!components.is_array()) return ContentError{file, object.name, "", "components", "must be a list"};
    std::map<const ComponentType*, int> ordinals;
    for (const auto& c : object.components()) {
        if (c.get() == &object.transform()) continue;
        const ComponentType* type = TypeRegistry::Of(*c);
        if (!type) continue;
        const int ordinal = ordinals[type]++;
        Baseline baseline;
        if (templateRoot) baseline.component = NthOfType(*templateRoot, *type, ordinal);
        const int index = NthEntry(components, type->name, ordinal);
        // Components without an entry come from the template or were added while the game ran; only a
        // template's own, when edited, get one.
        if (index < 0 && !baseline.component) continue;
        if (!baseline.component) {
            baseline.fresh = type->create();
            baseline.component = baseline.fresh.get();
        }
        if (index >= 0) {
            SaveComponent(*c, *type, *baseline.component, world, components[static_cast<size_t>(index)]);
        } else {
            ordered added = {{"type", type->name}};
            if (SaveComponent(*c, *type, *baseline.component, world, added))
                components.push_back(std::move(added));
        }
    }
    if (!components.empty()) (*entry)["components"] = std::move(components);

    const std::filesystem::path temporary = levelFile.string() + ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << FormatLevelJson(doc);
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
