// The inspector's field path: the level loader's readers applied to a live component.

#include "engine/editing/Editing.h"

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {

// Reads, writes and logs single component fields as JSON, through the read, write and copy
// functions that each FieldInfo carries. WriteFieldText parses text and passes it to WriteField,
// which has ParseFieldValue read the value into a scratch component and copies it to the live one
// only when that succeeds. References inside a value go through LiveContext, which finds the
// object in the given world or loads the named template at once. EditLog remembers what was
// edited, so that a save can ask for it later.
std::string ObjectPath(const GameObject& object) {
    return object.path();
}

// Tries each parentless object as the start. For "House/Hall/Lamp" the root must be named House,
// then `rest` shrinks to "Hall/Lamp" and "Lamp", and the walk ends when no slash is left. A failed
// walk only leaves the lambda, so another root of the same name still gets its turn. Returns null
// when nothing matches.
GameObject* FindObjectByPath(const World& world, std::string_view path) {
    GameObject* found = nullptr;
    world.ForEachObject([&](GameObject& go) {
        if (!found && !go.transform().parent()) {
            // Walk down from a root whose name starts the path.
            GameObject* at = &go;
            std::string_view rest = path;
            size_t slash = rest.find('/');
            if (rest.substr(0, slash) != at->name) return;
            while (slash != std::string_view::npos) {
                rest = rest.substr(slash + 1);
                slash = rest.find('/');
                std::string_view part = rest.substr(0, slash);
                GameObject* next = nullptr;
                // Among siblings of the same name only the first is followed.
                for (Transform* child : at->transform().children())
                    if (child->gameObject().name == part) {
                        next = &child->gameObject();
                        break;
                    }
                if (!next) return;
                at = next;
            }
            found = at;
        }
    });
    return found;
}

// `write` turns a field into JSON and `read` does the reverse. The cast is needed because
// `address` takes a non-const component.
nlohmann::json ReadField(const Component& component, const FieldInfo& field) {
    nlohmann::json out;
    field.ops->write(field.address(const_cast<Component*>(&component)), out);
    return out;
}

namespace {

/// Resolves references at once against the running level instead of after a whole file.
class LiveContext : public LoadContext {
public:
    explicit LiveContext(const World& world) : world_(world) {}
    void DeferObject(const nlohmann::json& reference,
                     std::function<std::string(GameObject&)> assign) override {
        // Keeps the first error: later references in the same value are not resolved.
        if (!error.empty()) return;
        GameObject* target = nullptr;
        if (reference.is_object()) {
            const auto& name = reference["template"];
            if (!name.is_string() || reference.size() != 1) {
                error = "a template reference is {\"template\": \"Name\"}, got " + reference.dump();
                return;
            }
            // The world's own engine comes first; the current one serves a world that has none.
            Engine* engine = world_.engine() ? world_.engine() : Engine::Current();
            if (!engine) {
                error = "templates cannot be loaded here";
                return;
            }
            if (auto e = engine->levels().LoadTemplate(name.get<std::string>(), target)) {
                error = "the template '" + name.get<std::string>() + "' cannot be loaded: " + e->ToString();
                return;
            }
        } else {
            const std::string& path = reference.get_ref<const std::string&>();
            target = FindObjectByPath(world_, path);
            if (!target) {
                error = "no object '" + path + "' in this level";
                return;
            }
        }
        // `assign` returns its own refusal as text, so a target it rejects fails the edit just as
        // a missing one does.
        error = assign(*target);
    }
    std::string error;

private:
    const World& world_;
};

} // namespace

// An empty return means success. The reader can accept a value while a reference in it failed, so
// the context's error counts too, after the reader's own message. Both callers pass a scratch
// component's field as `destination`.
std::string ParseFieldValue(const FieldInfo& field, const nlohmann::json& value, const World& world,
                            void* destination) {
    LiveContext context(world);
    std::string message = field.ops->read(value, destination, context);
    return message.empty() ? context.error : message;
}

std::optional<ContentError> WriteField(Component& component, const FieldInfo& field,
                                       const nlohmann::json& value, std::string_view file, EditLog* log) {
    const ComponentType* type = TypeRegistry::Of(component);
    ContentError error{std::string(file), component.gameObject().name, type ? type->name : "", field.name,
                       ""};
    if (!type) {
        error.message = "the component type is not registered";
        return error;
    }
    // Read into a fresh component of the same type first, so a rejected value changes nothing.
    std::unique_ptr<Component> scratch = type->create();
    void* staged = field.address(scratch.get());
    const std::string message = ParseFieldValue(field, value, component.gameObject().world(), staged);
    if (!message.empty()) {
        error.message = message;
        return error;
    }
    // Reached only when the value and its references passed. Logging comes last, so a refused edit
    // leaves no entry.
    field.ops->copy(staged, field.address(&component));
    if (log) log->Field(component, field);
    return std::nullopt;
}

// The text must be JSON, so a string needs its quotes: a bare word ends in the parse error below.
std::optional<ContentError> WriteFieldText(Component& component, const FieldInfo& field,
                                           std::string_view text, std::string_view file, EditLog* log) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        const ComponentType* type = TypeRegistry::Of(component);
        return ContentError{std::string(file), component.gameObject().name, type ? type->name : "",
                            field.name, std::string("not valid JSON: ") + e.what()};
    }
    return WriteField(component, field, value, file, log);
}

// --- the edit log ---

bool EditLog::Has(ObjectId owner, const FieldInfo* field, int what) const {
    // An entry is the triple of owner id, field and `what`: 0 is a field, 1 the enabled flag, 2
    // the pose, 3 the active flag. `field` is null for all but 0 and is compared by address, so
    // log and query must use the same FieldInfo object.
    for (const Entry& e : entries_)
        if (e.owner == owner && e.field == field && e.what == what) return true;
    return false;
}
void EditLog::Add(ObjectId owner, const FieldInfo* field, int what) {
    // Edits of objects that are gone (a reload, a destroy) can never be saved: drop them.
    std::erase_if(entries_, [](const Entry& e) { return !ObjectRegistry::IsAlive(e.owner); });
    // Repeated edits of one thing share one entry.
    if (!Has(owner, field, what)) entries_.push_back({owner, field, what});
}
void EditLog::Field(const Component& component, const FieldInfo& field) {
    Add(component.id(), &field, 0);
}
void EditLog::Enabled(const Component& component) {
    Add(component.id(), nullptr, 1);
}
void EditLog::Pose(const GameObject& object) {
    Add(object.id(), nullptr, 2);
}
void EditLog::Active(const GameObject& object) {
    Add(object.id(), nullptr, 3);
}
bool EditLog::HasField(const Component& component, const FieldInfo& field) const {
    return Has(component.id(), &field, 0);
}
bool EditLog::HasEnabled(const Component& component) const {
    return Has(component.id(), nullptr, 1);
}
bool EditLog::HasPose(const GameObject& object) const {
    return Has(object.id(), nullptr, 2);
}
bool EditLog::HasActive(const GameObject& object) const {
    return Has(object.id(), nullptr, 3);
}

// Pose and active edits are stored under the object's id, field and enabled edits under the
// component's, so both are compared. Child objects do not count.
bool EditLog::HasAny(const GameObject& object) const {
    for (const Entry& e : entries_) {
        if (e.owner == object.id()) return true;
        for (const auto& c : object.components())
            if (e.owner == c->id()) return true;
    }
    return false;
}

// Drops the same entries that HasAny looks for; those of child objects stay.
void EditLog::Forget(const GameObject& object) {
    std::erase_if(entries_, [&](const Entry& e) {
        if (e.owner == object.id()) return true;
        for (const auto& c : object.components())
            if (e.owner == c->id()) return true;
        return false;
    });
}

} // namespace vorn
