/*
 * Keeps the table of component types and answers lookups by name or C++ type. Register moves each
 * description onto the heap and indexes it twice; byName owns it, byType only points at it. Field,
 * method and IsA queries start at the type itself and climb through Base(), which looks the base
 * up by name.
 */
#include "engine/core/Reflection.h"

#include <map>
#include <unordered_map>

#include "engine/platform/Log.h"

namespace vorn {
namespace {

struct Registry {
    // The transparent std::less<> lets Find search with a string_view without building a string.
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    std::unordered_map<std::type_index, const ComponentType*> byType;
};

Registry& TheRegistry() {
    // Built on first use, because static initialisers in other files may register types before
    // this file's own statics would exist.
    static Registry registry;
    return registry;
}

} // namespace

const ComponentType* ComponentType::Base() const {
    // Resolved on each call, so a base may register after its derived types; until then the type
    // acts as if it had none.
    return baseName.empty() ? nullptr : TypeRegistry::Find(baseName);
}

std::vector<const FieldInfo*> ComponentType::AllFields() const {
    std::vector<const FieldInfo*> result;
    if (const ComponentType* b = Base()) result = b->AllFields();
    for (const FieldInfo& f : fields)
        result.push_back(&f);
    return result;
}

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    // Own fields are searched first, so a derived field hides a base field of the same name.
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    const ComponentType* b = Base();
    return b ? b->FindField(fieldName) : nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view methodName) const {
    for (const MethodInfo& m : methods)
        if (m.name == methodName) return &m;
    const ComponentType* b = Base();
    return b ? b->FindMethod(methodName) : nullptr;
}

bool ComponentType::IsA(const ComponentType& other) const {
    for (const ComponentType* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

const ComponentType* TypeRegistry::Find(std::string_view name) {
    auto& reg = TheRegistry();
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : it->second.get();
}

const ComponentType* TypeRegistry::Find(std::type_index type) {
    auto& reg = TheRegistry();
    auto it = reg.byType.find(type);
    return it == reg.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::All() {
    std::vector<const ComponentType*> result;
    for (auto& [name, type] : TheRegistry().byName)
        result.push_back(type.get());
    return result;
}

const ComponentType& TypeRegistry::Register(ComponentType type, std::string baseName) {
    auto& reg = TheRegistry();
    type.baseName = std::move(baseName);
    auto existing = reg.byName.find(type.name);
    if (existing != reg.byName.end()) {
        Log::Error("component type '" + type.name + "' is registered twice; the first registration is kept");
        return *existing->second;
    }
    auto owned = std::make_unique<ComponentType>(std::move(type));
    // Take the reference and fill byType before the move below, which leaves `owned` null.
    const ComponentType& result = *owned;
    reg.byType[owned->type] = owned.get();
    reg.byName.emplace(owned->name, std::move(owned));
    return result;
}

} // namespace vorn
