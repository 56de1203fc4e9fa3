/*
 * Turns JSON level and template documents into world objects, and holds scene change requests
 * until RunPendingLoad carries them out. A level goes from its place in the build order through
 * file reading and parsing to LoadDocument, where a Builder makes the objects; the previous level
 * is removed only once that has succeeded. Templates use the same Builder, are loaded when first
 * referred to and are then kept by the world under their name. Failures travel upwards as a
 * ContentError naming file, object, component and field, and the level entry points log them.
 */
#include "engine/scene/LevelManager.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

// Empty parts are left out. With all of them set the text reads "a.json: object 'Door', component
// Hinge, field 'speed': message"; with only a file it is "a.json: message".
std::string ContentError::ToString() const {
    std::string s = file;
    std::string where;
    if (!object.empty()) where += "object '" + object + "'";
    if (!component.empty()) where += (where.empty() ? "" : ", ") + std::string("component ") + component;
    if (!field.empty()) where += (where.empty() ? "" : ", ") + std::string("field '") + field + "'";
    if (!where.empty()) s += ": " + where;
    return s + ": " + message;
}

// Builds the objects of one level or template document. Objects are created unwoken; references
// are resolved after every object of the document exists.
class LevelManager::Builder : public LoadContext {
public:
    Builder(LevelManager& levels, World& world, std::string file)
        : levels_(levels), world_(world), file_(std::move(file)) {}

    // Works in two passes: the first makes the objects and collects references, the second
    // resolves them, so a field may refer to an object further down the list. On an error the
    // objects made so far stay in the world, and the caller has to remove them.
    std::optional<ContentError> Build(const nlohmann::json& doc, std::vector<GameObject*>& roots) {
        if (!doc.is_object()) return Error("the document must be an object with an \"objects\" list");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects" && it.key() != "notes")
                return Error("unknown entry \"" + it.key() + "\"");
        auto objects = doc.find("objects");
        if (objects == doc.end() || !objects->is_array()) return Error("missing the \"objects\" list");
        for (size_t i = 0; i < objects->size(); ++i) {
            if (auto e = BuildObject((*objects)[i], i, roots)) return e;
        }
        for (Deferred& d : deferred_) {
            // Puts back the place where the reference was read. Without this an error here would
            // name the last object of the document instead of the one holding the reference.
            object_ = d.object;
            component_ = d.component;
            field_ = d.field;
            GameObject* target = nullptr;
            if (auto e = ResolveReference(d.reference, target)) return e;
            std::string error = d.assign(*target);
            if (!error.empty()) return Error(error);
        }
        return std::nullopt;
    }

    // Called by field readers during the first pass. The JSON value and the current place are
    // copied, because the place members move on with the next field.
    void DeferObject(const nlohmann::json& reference,
                     std::function<std::string(GameObject&)> assign) override {
        deferred_.push_back(Deferred{reference, std::move(assign), object_, component_, field_});
    }

private:
    struct Deferred {
        nlohmann::json reference;
        std::function<std::string(GameObject&)> assign;
        std::string object, component, field;
    };

    // Takes the place from object_, component_ and field_, so each step must set or clear these
    // before it can fail; a name left over from an earlier step would send the reader to the wrong
    // spot.
    ContentError Error(std::string message) const {
        return ContentError{file_, object_, component_, field_, std::move(message)};
    }

    // Adds the object and everything below it, so the children of a template copy can be addressed
    // too: a copy registered as "Yard/Crate" with a child "Lid" also gives "Yard/Crate/Lid". With
    // emplace the first object to take a path keeps it, and a later one with the same path cannot
    // be reached by reference.
    void RegisterPaths(GameObject& go, const std::string& path) {
        paths_.emplace(path, &go);
        for (Transform* child : go.transform().children())
            RegisterPaths(child->gameObject(), path + "/" + child->gameObject().name);
    }

    // A JSON object names a template, which is loaded now if the world does not have it yet; text
    // is the path of an object in this document. Paths start at a root of the document, so objects
    // of the level still running are not found.
    std::optional<ContentError> ResolveReference(const nlohmann::json& ref, GameObject*& out) {
        if (ref.is_object()) {
            const auto& name = ref["template"];
            if (!name.is_string() || ref.size() != 1)
                return Error("a template reference is {\"template\": \"Name\"}, got " + ref.dump());
            GameObject* t = nullptr;
            if (auto e = levels_.LoadTemplate(name.get<std::string>(), t)) {
                // The inner error carries its own file and place, so the message shows both the
                // reference and the spot inside the template that failed.
                ContentError wrapped = Error("the template '" + name.get<std::string>() +
                                             "' cannot be loaded: " + e->ToString());
                return wrapped;
            }
            out = t;
            return std::nullopt;
        }
        const std::string& path = ref.get_ref<const std::string&>();
        auto it = paths_.find(path);
        if (it != paths_.end()) {
            out = it->second;
            return std::nullopt;
        }
        return Error("no object '" + path + "' in this file");
    }

    // Sets only the parts the entry has; the others keep the values of the template copy or of the
    // new transform. On an error field_ is left set, so that the message names the part.
    std::optional<ContentError> ReadPose(const nlohmann::json& entry, GameObject& go) {
        // A pose holds plain numbers and no object references, so a context that drops them is
        // enough.
        NullContext none;
        Transform& t = go.transform();
        if (auto p = entry.find("position"); p != entry.end()) {
            field_ = "position";
            Vector3 v;
            if (auto e = FieldTraits<Vector3>::Read(*p, v, none); !e.empty()) return Error(e);
            t.SetLocalPosition(v);
        }
        if (auto r = entry.find("rotation"); r != entry.end()) {
            field_ = "rotation";
            Quaternion q;
            if (auto e = FieldTraits<Quaternion>::Read(*r, q, none); !e.empty()) return Error(e);
            t.SetLocalRotation(q);
        }
        if (auto s = entry.find("scale"); s != entry.end()) {
            field_ = "scale";
            Vector3 v;
            if (auto e = FieldTraits<Vector3>::Read(*s, v, none); !e.empty()) return Error(e);
            t.SetLocalScale(v);
        }
        field_.clear();
        return std::nullopt;
    }

    std::optional<ContentError> BuildObject(const nlohmann::json& entry, size_t index,
                                            std::vector<GameObject*>& roots) {
        // Until the name is known, the object is reported by its position, for example
        // "objects[3]" for the fourth entry.
        object_ = "objects[" + std::to_string(index) + "]";
        component_.clear();
        field_.clear();
        if (!entry.is_object()) return Error("expected an object, got " + JsonTypeName(entry));
        auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() || name->get<std::string>().empty())
            return Error("every object needs a \"name\" (text)");
        object_ = name->get<std::string>();
        // An entry outside this set fails the load, so a misspelt key is reported instead of being
        // ignored. "notes" is accepted but never read. A new key must be added here as well as
        // handled below.
        static const std::set<std::string> known = {"name",     "tag",        "layer",           "active",
                                                    "parent",   "position",   "rotation",        "scale",
                                                    "template", "components", "hideInHierarchy", "notes"};
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (!known.count(it.key())) return Error("unknown entry \"" + it.key() + "\"");

        Transform* parent = nullptr;
        std::string path = object_;
        if (auto p = entry.find("parent"); p != entry.end() && !p->is_null()) {
            field_ = "parent";
            if (!p->is_string())
                return Error("expected the path of an earlier object, got " + JsonTypeName(*p));
            // Only objects built so far are in paths_, so a parent has to come before its children
            // in the list. It may also be a child inside an earlier template copy.
            auto it = paths_.find(p->get<std::string>());
            if (it == paths_.end())
                return Error("no earlier object '" + p->get<std::string>() + "' in this file");
            parent = &it->second->transform();
            path = p->get<std::string>() + "/" + object_;
            field_.clear();
        }

        GameObject* go = nullptr;
        if (auto tpl = entry.find("template"); tpl != entry.end()) {
            field_ = "template";
            if (!tpl->is_string()) return Error("expected a template name, got " + JsonTypeName(*tpl));
            GameObject* source = nullptr;
            if (auto e = levels_.LoadTemplate(tpl->get<std::string>(), source))
                return Error("the template '" + tpl->get<std::string>() +
                             "' cannot be loaded: " + e->ToString());
            // LoadTemplate may build a whole other document at this point. It uses a Builder of
            // its own, so the paths and the place kept here are not disturbed.
            go = &world_.Instantiate(*source);
            go->name = object_;
            field_.clear();
        } else {
            go = &world_.CreateGameObject(object_);
        }
        // Every new object is hung under a parent or listed in roots before a later step can fail.
        // AddTemplateText relies on this when it destroys a failed build through its roots.
        if (parent)
            go->transform().SetParent(parent, false);
        else
            roots.push_back(go);

        if (auto tag = entry.find("tag"); tag != entry.end()) {
            field_ = "tag";
            if (!tag->is_string()) return Error("expected a tag name, got " + JsonTypeName(*tag));
            go->tag = tag->get<std::string>();
        }
        if (auto layer = entry.find("layer"); layer != entry.end()) {
            field_ = "layer";
            int value = -1;
            if (layer->is_number_integer())
                value = layer->get<int>();
            else if (layer->is_string())
                value = LayerMask::NameToLayer(layer->get<std::string>());
            else
                return Error("expected a layer name or number, got " + JsonTypeName(*layer));
            // Checked before SetLayer, which would only log a bad number and keep the old layer.
            // Here the load fails instead. An unknown layer name ends up here too, as a value out
            // of range.
            if (value < 0 || value > 31)
                return Error(layer->is_string()
                                 ? "there is no layer named '" + layer->get<std::string>() + "'"
                                 : "layer " + layer->dump() + " is outside 0..31");
            go->SetLayer(value);
        }
        if (auto hide = entry.find("hideInHierarchy"); hide != entry.end()) {
            field_ = "hideInHierarchy";
            if (!hide->is_boolean()) return Error("expected true or false, got " + JsonTypeName(*hide));
            go->hideInHierarchy = hide->get<bool>();
        }
        field_.clear();
        if (auto e = ReadPose(entry, *go)) return e;
        if (auto active = entry.find("active"); active != entry.end()) {
            field_ = "active";
            if (!active->is_boolean()) return Error("expected true or false, got " + JsonTypeName(*active));
            // Comes after SetParent, so the state in the hierarchy is worked out against the right
            // parent. The object is not woken yet, so no activation is reported.
            go->SetActive(active->get<bool>());
            field_.clear();
        }
        // Must happen before the next entry is built, since that one may name this object or one
        // of its children as parent.
        RegisterPaths(*go, path);

        if (auto comps = entry.find("components"); comps != entry.end()) {
            if (!comps->is_array()) return Error("\"components\" must be a list");
            for (size_t c = 0; c < comps->size(); ++c)
                if (auto e = BuildComponent((*comps)[c], c, *go)) return e;
        }
        component_.clear();
        return std::nullopt;
    }

    // Sets fields on a matching component the object already has, or adds a new one. Fields the
    // entry does not mention keep their values, so an entry for a template copy need only list
    // what differs.
    std::optional<ContentError> BuildComponent(const nlohmann::json& entry, size_t index, GameObject& go) {
        component_ = "components[" + std::to_string(index) + "]";
        field_.clear();
        if (!entry.is_object())
            return Error("expected an object with a \"type\", got " + JsonTypeName(entry));
        auto typeName = entry.find("type");
        if (typeName == entry.end() || !typeName->is_string())
            return Error("every component needs a \"type\" (text)");
        component_ = typeName->get<std::string>();
        const ComponentType* type = TypeRegistry::Find(component_);
        if (!type) return Error("there is no component type '" + component_ + "'");
        Component* target = nullptr;
        // A copy of a template: set fields on the component it already has.
        for (const auto& c : go.components())
            if (TypeRegistry::Of(*c) == type && c.get() != &go.transform() && !claimed_.count(c.get())) {
                target = c.get();
                break;
            }
        if (!target) target = go.AddComponent(*type);
        // A claimed component is not matched again, so two entries of one type mean two
        // components. If the template has one of that type, the first entry changes it and the
        // second adds another.
        claimed_.insert(target);
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() == "type") continue;
            field_ = it.key();
            // The enabled switch belongs to Behaviour and is not looked up among the registered
            // fields, so it is handled before FindField. Components of other kinds refuse it.
            if (it.key() == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(target);
                if (!it->is_boolean()) return Error("expected true or false, got " + JsonTypeName(*it));
                if (!b) return Error(component_ + " has no enabled switch");
                b->set_enabled(it->get<bool>());
                continue;
            }
            const FieldInfo* f = type->FindField(it.key());
            if (!f) return Error(component_ + " has no field '" + it.key() + "'");
            // The builder passes itself as the context, so a reader that meets an object reference
            // can call DeferObject and have it filled in during the second pass.
            std::string e = f->ops->read(*it, f->address(target), *this);
            if (!e.empty()) return Error(e);
        }
        field_.clear();
        return std::nullopt;
    }

    // Ignores deferred references, for values that cannot contain any.
    class NullContext : public LoadContext {
    public:
        void DeferObject(const nlohmann::json&, std::function<std::string(GameObject&)>) override {}
    };

    LevelManager& levels_;
    World& world_;
    std::string file_;
    // Place now being read, as reported by Error.
    std::string object_, component_, field_;
    std::map<std::string, GameObject*> paths_;
    std::vector<Deferred> deferred_;
    // Components already described by an entry of this document; see BuildComponent.
    std::set<Component*> claimed_;
};

LevelManager::LevelManager(Engine& engine) : engine_(engine), root_(ContentRoot()) {}
LevelManager::~LevelManager() = default;

// Clearing the flag makes the next buildOrder() call read the list under the new root. Templates
// are not dropped here, and LoadTemplate asks the world first, so those loaded earlier stay in
// use.
void LevelManager::SetContentRoot(std::filesystem::path root) {
    root_ = std::move(root);
    buildOrderLoaded_ = false;
    buildOrder_.clear();
}

// Binary mode keeps the bytes as they are on every platform. An empty file is no error here: it
// gives empty text, which Parse then rejects.
std::optional<ContentError> LevelManager::ReadFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ContentError{path.string(), "", "", "", "cannot be read (missing or not accessible)"};
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return std::nullopt;
}

namespace {
// Turns the exceptions of the JSON library into a returned error, so callers handle bad syntax
// like other content errors.
std::optional<ContentError> Parse(const std::string& text, const std::string& file, nlohmann::json& doc) {
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) { // a syntax error, or a number past the double range
        return ContentError{file, "", "", "", std::string("not valid JSON: ") + e.what()};
    }
    return std::nullopt;
}
} // namespace

std::optional<ContentError> LevelManager::LoadBuildOrder() {
    // Set before anything can fail, so a missing or broken list is read and logged once instead of
    // on each buildOrder() call. SetContentRoot makes it be read again.
    buildOrderLoaded_ = true;
    buildOrder_.clear();
    std::filesystem::path path = root_ / "levels" / "build.json";
    std::string text;
    if (auto e = ReadFile(path, text)) return e;
    nlohmann::json doc;
    if (auto e = Parse(text, path.string(), doc)) return e;
    // A document that is not an object is treated like one without the list, so both give the same
    // error.
    auto levels = doc.is_object() ? doc.find("levels") : doc.end();
    if (levels == doc.end() || !levels->is_array())
        return ContentError{path.string(), "", "", "levels", "expected a list of level names"};
    // Names are gathered apart and moved over at the end. One bad name therefore leaves the build
    // order empty, not cut short.
    std::vector<std::string> names;
    for (size_t i = 0; i < levels->size(); ++i) {
        const auto& n = (*levels)[i];
        std::string why;
        // The names are checked here because LoadLevel puts them straight into a file path.
        if (!n.is_string() || !SafeContentPath(n.get<std::string>(), "levels", ".json", &why))
            return ContentError{path.string(), "", "", "levels[" + std::to_string(i) + "]",
                                n.is_string()
                                    ? "'" + n.get<std::string>() + "' is not a usable level name: " + why
                                    : "expected a level name"};
        names.push_back(n.get<std::string>());
    }
    buildOrder_ = std::move(names);
    return std::nullopt;
}

const std::vector<std::string>& LevelManager::buildOrder() {
    if (!buildOrderLoaded_)
        if (auto e = LoadBuildOrder()) Log::Error(e->ToString());
    return buildOrder_;
}

// The build index is the position in the list, starting at 0. A name listed twice gives the first
// position, and an unknown one gives -1.
int LevelManager::BuildIndexOf(std::string_view name) {
    const auto& order = buildOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == name) return static_cast<int>(i);
    return -1;
}

// Logs only its own error, since the overload it hands over to logs the rest. A level outside the
// build order is refused even if its file exists.
std::optional<ContentError> LevelManager::LoadLevel(std::string_view name) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        ContentError e{(root_ / "levels" / "build.json").string(), "", "", "",
                       "the level '" + std::string(name) + "' is not in the build order"};
        Log::Error(e.ToString());
        return e;
    }
    return LoadLevel(index);
}

std::optional<ContentError> LevelManager::LoadLevel(int buildIndex) {
    const auto& order = buildOrder();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(order.size())) {
        ContentError e{(root_ / "levels" / "build.json").string(), "", "", "",
                       "there is no level with build index " + std::to_string(buildIndex)};
        Log::Error(e.ToString());
        return e;
    }
    std::string name = order[static_cast<size_t>(buildIndex)];
    std::filesystem::path path = root_ / "levels" / (name + ".json");
    std::string text;
    if (auto e = ReadFile(path, text)) {
        Log::Error(e->ToString());
        return e;
    }
    return LoadLevelText(text, path.string(), name, buildIndex);
}

// Builds a level from text in memory. The source name is used only in messages, and the index is
// stored as given without a check against the build order.
std::optional<ContentError> LevelManager::LoadLevelText(std::string_view text, std::string_view sourceName,
                                                        std::string_view name, int buildIndex) {
    nlohmann::json doc;
    if (auto e = Parse(std::string(text), std::string(sourceName), doc)) {
        Log::Error(e->ToString());
        return e;
    }
    auto e = LoadDocument(doc, std::string(sourceName), name, buildIndex);
    if (e) Log::Error(e->ToString());
    return e;
}

// Builds the new level beside the running one. If the document has an error, the half-built
// objects are abandoned and the running level stays with its name and index unchanged.
std::optional<ContentError> LevelManager::LoadDocument(const nlohmann::json& doc, const std::string& file,
                                                       std::string_view name, int buildIndex) {
    World& world = engine_.world();
    world.BeginBuild();
    std::vector<GameObject*> roots;
    Builder builder(*this, world, file);
    if (auto e = builder.Build(doc, roots)) {
        world.AbandonBuild();
        return e;
    }
    // From here on nothing returns an error. Listeners are told while the old objects still exist,
    // then those are destroyed, and the new objects are kept because they belong to the open
    // build.
    engine_.NotifyLevelUnloading();
    world.DestroyAllBeforeBuild();
    // Set before EndBuild, so code that runs while the build is finished already sees the new
    // level as the active one.
    activeName_ = std::string(name);
    activeIndex_ = buildIndex;
    world.EndBuild();
    Log::Info("level '" + activeName_ + "' loaded (" + std::to_string(world.objectCount()) + " objects)");
    return std::nullopt;
}

// Returns its error without logging, as the callers wrap or log it. It can run in the middle of a
// level build, when an object there needs a template that is not loaded yet.
std::optional<ContentError> LevelManager::AddTemplateText(std::string_view text, std::string_view sourceName,
                                                          std::string_view name) {
    nlohmann::json doc;
    std::string file(sourceName);
    if (auto e = Parse(std::string(text), file, doc)) return e;
    World& world = engine_.world();
    // Lasts to the end of the function, so it covers the adoption of the template and the removal
    // of a failed one.
    World::NoWakeScope noWake(world);
    std::vector<GameObject*> roots;
    Builder builder(*this, world, file);
    auto e = builder.Build(doc, roots);
    // The root count is checked only after a build without errors, so an earlier error is not
    // replaced. An empty "objects" list fails here with 0 roots.
    if (!e && roots.size() != 1)
        e = ContentError{file, "", "", "",
                         "a template has exactly one root object (one without a \"parent\"), found " +
                             std::to_string(roots.size())};
    if (e) {
        // Destroyed at once, because a failed template has no AbandonBuild of its own to take its
        // objects away.
        for (GameObject* r : roots)
            world.DestroyImmediate(*r);
        return e;
    }
    world.AdoptAsTemplate(*roots[0], std::string(name));
    return std::nullopt;
}

// Sets out to the template, or leaves it null when an error is returned. The file is read only if
// the world has no template of that name.
std::optional<ContentError> LevelManager::LoadTemplate(std::string_view name, GameObject*& out) {
    out = engine_.world().FindTemplate(name);
    if (out) return std::nullopt;
    std::string why;
    if (!SafeContentPath(name, "templates", ".json", &why))
        return ContentError{"content/templates", "", "", "",
                            "'" + std::string(name) + "' is not a usable template name: " + why};
    // A template is known to the world only when it is finished, so a cycle has to be caught
    // through the names in progress. If A uses B and B uses A, the list holds A and B when A is
    // asked for again, and that inner request fails.
    for (const auto& loading : templatesLoading_)
        if (loading == name)
            return ContentError{(root_ / "templates" / (std::string(name) + ".json")).string(), "", "", "",
                                "the template refers to itself (directly or through others)"};
    std::filesystem::path path = root_ / "templates" / (std::string(name) + ".json");
    std::string text;
    if (auto e = ReadFile(path, text)) return e;
    templatesLoading_.push_back(std::string(name));
    auto e = AddTemplateText(text, path.string(), name);
    // Removed after failure as well as success, so a later request may try the file again.
    templatesLoading_.pop_back();
    if (e) return e;
    out = engine_.world().FindTemplate(name);
    return std::nullopt;
}

GameObject* LevelManager::GetTemplate(std::string_view name) {
    GameObject* t = nullptr;
    if (auto e = LoadTemplate(name, t)) {
        Log::Error(e->ToString());
        return nullptr;
    }
    return t;
}

// Only notes the wish; the level changes when RunPendingLoad is called. An unknown name is refused
// at once, and a request made earlier stays pending. Each overload clears the other's value, so
// the last valid request wins: "Town" followed by index 2 loads index 2.
void LevelManager::RequestLoad(std::string_view name) {
    if (BuildIndexOf(name) < 0) {
        Log::Error("LoadScene: the level '" + std::string(name) +
                   "' is not in the build order; nothing loaded");
        return;
    }
    pendingName_ = std::string(name);
    pendingIndex_.reset();
}

void LevelManager::RequestLoad(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder().size())) {
        Log::Error("LoadScene: there is no level with build index " + std::to_string(buildIndex) +
                   "; nothing loaded");
        return;
    }
    pendingIndex_ = buildIndex;
    pendingName_.reset();
}

// The request is copied and cleared before loading, so one made during the load is kept for the
// next call. A load that fails is not tried again.
void LevelManager::RunPendingLoad() {
    if (pendingName_) {
        std::string name = *pendingName_;
        pendingName_.reset();
        LoadLevel(name);
    } else if (pendingIndex_) {
        int index = *pendingIndex_;
        pendingIndex_.reset();
        LoadLevel(index);
    }
}

// Does nothing when no engine is current.
void SceneManager::LoadScene(std::string_view name) {
    if (Engine* e = Engine::Current()) e->levels().RequestLoad(name);
}
void SceneManager::LoadScene(int buildIndex) {
    if (Engine* e = Engine::Current()) e->levels().RequestLoad(buildIndex);
}
SceneManager::ActiveScene SceneManager::GetActiveScene() {
    Engine* e = Engine::Current();
    if (!e) return {};
    return {e->levels().activeLevelName(), e->levels().activeBuildIndex()};
}

} // namespace vorn
