#pragma once
// Component reflection: each component type lists its public fields and callable methods once.
//
// That one table drives level loading, template cloning (references inside a cloned tree are
// remapped into the clone), the inspector dump and the tests. Registration sits next to the class:
//
//   VORN_COMPONENT(AmmoBox, VORN_FIELD(AmmoCount), VORN_FIELD(WeaponSwitchID), VORN_METHOD(Refill))
//   VORN_COMPONENT_DERIVED(BoxCollider, Collider, VORN_FIELD(size))  // Collider's table comes first
//   VORN_RECORD(FootstepAudios, VORN_FIELD(SurfaceTag), VORN_FIELD(AudioClips))  // in the header
//   VORN_ENUM(WeaponFireMode, "Auto", "SemiAuto", "BoltAction", "Shotgun")    // in the header
//
// Editor decorations go right before the field they describe and only change how the inspector shows
// it (no run-time behaviour):
//
//   VORN_HEADER("Movement Settings"), VORN_UNIT("m/s"), VORN_RANGE(0, 20), VORN_FIELD(Speed),
//   VORN_SUBHEADER("Debug"), VORN_READONLY(), VORN_FIELD(IsGrounded),
//   VORN_READONLY("UseGravity", false, true), VORN_FIELD(GravityScale)
//
// A header opens a group that runs until the next header.
//
// VORN_COMPONENT goes in a .cpp file (it registers from a static initialiser, so libraries are
// linked whole); VORN_RECORD and VORN_ENUM go in the header next to the type. Value types are
// described by FieldTraits<T> (engine/scene/FieldTraits.h); subsystems add specialisations.

#include <functional>
#include <memory>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace vorn {

class Component;
class LoadContext;
class RemapTable;

/// Operations on one value type, shared by every field of that type.
struct ValueOps {
    std::string typeName;
    /// Reads `json` into the value; returns an error text (empty on success).
    std::string (*read)(const nlohmann::json& json, void* value, LoadContext& ctx) = nullptr;
    void (*copy)(const void* source, void* destination) = nullptr;
    /// Points references that target the cloned tree at the clone.
    void (*remap)(void* value, const RemapTable& table) = nullptr;
    void (*write)(const void* value, nlohmann::json& out) = nullptr;
    /// The names of an enumeration (VORN_ENUM), for a choice list in the editor; null for other types.
    const std::vector<std::string>* choices = nullptr;
};

/// A group title shown above the field it precedes.
struct VornHeader {
    std::string text;
    explicit VornHeader(std::string headerText) : text(std::move(headerText)) {}
};

/// A smaller title inside a group, shown above the field it precedes.
struct VornSubHeader {
    std::string text;
    explicit VornSubHeader(std::string headerText) : text(std::move(headerText)) {}
};

/// Greys a field out in the editor. With an empty `ConditionPropertyName` the field is always read-only;
/// otherwise it is editable while that bool field is true (false with `Inverse`), and with
/// `DisableOnFalse` it is hidden instead of greyed out when not editable.
struct VornReadOnly {
    std::string ConditionPropertyName;
    bool Inverse = false;
    bool DisableOnFalse = false;
    VornReadOnly() = default;
    VornReadOnly(std::string conditionPropertyName, bool inverse, bool disableOnFalse)
        : ConditionPropertyName(std::move(conditionPropertyName)), Inverse(inverse),
          DisableOnFalse(disableOnFalse) {}
};

/// How the editor presents one field; none of it changes loading or the game.
struct FieldEditorInfo {
    std::string header;    ///< group title starting at this field; empty = none
    std::string subHeader; ///< smaller title above this field; empty = none
    std::string unit;      ///< e.g. "m", "s", "deg", "m/s"; empty = none
    bool hasRange = false; ///< whether `min`..`max` applies (slider in the editor)
    double min = 0;
    double max = 0;
    bool readOnly = false; ///< shown greyed out (see `readOnlyRule`)
    VornReadOnly readOnlyRule;
};

/// One public field: its name, value type and where it lives inside its owner.
struct FieldInfo {
    std::string name;
    const ValueOps* ops = nullptr;
    /// Owner is a Component* for component fields and the record itself for record fields.
    std::function<void*(void* owner)> address;
    FieldEditorInfo editor;
};

/// Argument of a method called by name (timers pass none, animation events may pass one).
struct MethodArgument {
    enum class Kind { None, Float, Int, String };
    Kind kind = Kind::None;
    float floatValue = 0;
    int intValue = 0;
    std::string stringValue;
};

/// A method that named timers and animation events may call.
struct MethodInfo {
    std::string name;
    MethodArgument::Kind parameter = MethodArgument::Kind::None;
    std::function<void(Component&, const MethodArgument&)> call;
};

/// Everything the engine knows about one component type.
struct ComponentType {
    std::string name;
    std::type_index type{typeid(void)};
    std::string baseName; ///< registered base type, or empty
    std::function<std::unique_ptr<Component>()> create;
    /// Builds a fresh component of this type in `memory` (the storage of a destroyed one of the
    /// same type, reused by the world's spawn pools).
    Component* (*construct)(void* memory) = nullptr;
    std::vector<FieldInfo> fields;   ///< own fields only; see AllFields
    std::vector<MethodInfo> methods; ///< own methods only; see FindMethod

    /// The registered base type, or nullptr.
    const ComponentType* Base() const;
    /// Fields of this type and its registered bases, base first.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    bool IsA(const ComponentType& other) const;
};

/// A plain record type (a struct edited inside a component, e.g. a list entry).
struct RecordType {
    std::string name;
    std::vector<FieldInfo> fields;
};

/// Names of an enumeration whose values run 0..n-1.
struct EnumType {
    std::string name;
    std::vector<std::string> names;
};

class TypeRegistry {
public:
    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    static const ComponentType* Of(const Component& component);
    static std::vector<const ComponentType*> All();
    /// Registers a type; `baseName` (may be empty) names a type registered earlier or later.
    static const ComponentType& Register(ComponentType type, std::string baseName);
};

template <class T> struct FieldTraits; // see engine/scene/FieldTraits.h
template <class T> const ValueOps& OpsFor();

namespace detail {

// OpsFor<V> is defined with the traits in engine/scene/FieldTraits.h. A registration that cannot see
// it would leave OpsFor<V> undefined in its file and link only if another file happened to
// instantiate the same V; asking for the traits' size makes that a compile error instead (it is
// checked where the builder is instantiated, the end of the file at the latest).
template <class V> inline constexpr bool kFieldTraitsVisible = sizeof(FieldTraits<V>) > 0;

template <class Owner> struct FieldListBuilder {
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    FieldEditorInfo pending; ///< decorations waiting for the next field

    FieldListBuilder& Decorate(const VornHeader& header) {
        pending.header = header.text;
        return *this;
    }
    FieldListBuilder& Decorate(const VornSubHeader& subHeader) {
        pending.subHeader = subHeader.text;
        return *this;
    }
    FieldListBuilder& Decorate(const VornReadOnly& rule) {
        pending.readOnly = true;
        pending.readOnlyRule = rule;
        return *this;
    }
    FieldListBuilder& Unit(const char* unit) {
        pending.unit = unit;
        return *this;
    }
    FieldListBuilder& Range(double min, double max) {
        pending.hasRange = true;
        pending.min = min;
        pending.max = max;
        return *this;
    }
    void Add(FieldInfo field) {
        field.editor = std::move(pending);
        pending = {};
        fields.push_back(std::move(field));
    }
};

template <class T> struct ComponentBuilder : FieldListBuilder<T> {
    template <class C, class V> ComponentBuilder& Field(const char* name, V C::*member) {
        static_assert(kFieldTraitsVisible<V>,
                      "include engine/scene/FieldTraits.h where fields are registered");
        this->Add(FieldInfo{name,
                            &OpsFor<V>(),
                            [member](void* owner) -> void* {
                                return &(static_cast<T*>(static_cast<Component*>(owner))->*member);
                            },
                            {}});
        return *this;
    }
    template <class C> ComponentBuilder& Method(const char* name, void (C::*method)()) {
        this->methods.push_back(
            MethodInfo{name, MethodArgument::Kind::None,
                       [method](Component& c, const MethodArgument&) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    /// Authoring commands that report success (e.g. a fracture run); the result is logged by the callee.
    template <class C> ComponentBuilder& Method(const char* name, bool (C::*method)()) {
        this->methods.push_back(
            MethodInfo{name, MethodArgument::Kind::None, [method](Component& c, const MethodArgument&) {
                           (void)(static_cast<T&>(c).*method)();
                       }});
        return *this;
    }
    template <class C> ComponentBuilder& Method(const char* name, void (C::*method)(float)) {
        this->methods.push_back(
            MethodInfo{name, MethodArgument::Kind::Float, [method](Component& c, const MethodArgument& a) {
                           (static_cast<T&>(c).*method)(a.floatValue);
                       }});
        return *this;
    }
    template <class C> ComponentBuilder& Method(const char* name, void (C::*method)(int)) {
        this->methods.push_back(
            MethodInfo{name, MethodArgument::Kind::Int, [method](Component& c, const MethodArgument& a) {
                           (static_cast<T&>(c).*method)(a.intValue);
                       }});
        return *this;
    }
    template <class C> ComponentBuilder& Method(const char* name, void (C::*method)(const std::string&)) {
        this->methods.push_back(
            MethodInfo{name, MethodArgument::Kind::String, [method](Component& c, const MethodArgument& a) {
                           (static_cast<T&>(c).*method)(a.stringValue);
                       }});
        return *this;
    }
};

template <class R> struct RecordBuilder : FieldListBuilder<R> {
    template <class V> RecordBuilder& Field(const char* name, V R::*member) {
        static_assert(kFieldTraitsVisible<V>,
                      "include engine/scene/FieldTraits.h where fields are registered");
        this->Add(FieldInfo{name,
                            &OpsFor<V>(),
                            [member](void* owner) -> void* { return &(static_cast<R*>(owner)->*member); },
                            {}});
        return *this;
    }
};

template <class T, class Build>
const ComponentType& RegisterComponent(const char* name, const char* baseName, Build build) {
    ComponentBuilder<T> builder;
    build(builder);
    ComponentType type;
    type.name = name;
    type.type = std::type_index(typeid(T));
    type.create = [] { return std::unique_ptr<Component>(new T()); };
    type.construct = [](void* memory) -> Component* { return new (memory) T(); };
    type.fields = std::move(builder.fields);
    type.methods = std::move(builder.methods);
    return TypeRegistry::Register(std::move(type), baseName);
}

template <class R, class Build> RecordType BuildRecord(const char* name, Build build) {
    RecordBuilder<R> builder;
    build(builder);
    return RecordType{name, std::move(builder.fields)};
}

} // namespace detail
} // namespace vorn

#define VORN_CONCAT_INNER(a, b) a##b
#define VORN_CONCAT(a, b) VORN_CONCAT_INNER(a, b)

#define VORN_FIELD(member) vorn_builder.Field(#member, &Self::member)
#define VORN_METHOD(method) vorn_builder.Method(#method, &Self::method)
#define VORN_HEADER(text) vorn_builder.Decorate(::vorn::VornHeader(text))
#define VORN_SUBHEADER(text) vorn_builder.Decorate(::vorn::VornSubHeader(text))
/// VORN_READONLY() always; VORN_READONLY("BoolField", inverse, disableOnFalse) on a condition.
#define VORN_READONLY(...) vorn_builder.Decorate(::vorn::VornReadOnly(__VA_ARGS__))
#define VORN_UNIT(unit) vorn_builder.Unit(unit)
#define VORN_RANGE(min, max) vorn_builder.Range(min, max)

#define VORN_COMPONENT_DERIVED(T, Base, ...)                                                                 \
    [[maybe_unused]] static const ::vorn::ComponentType& VORN_CONCAT(vorn_component_type_, __LINE__) =       \
        ::vorn::detail::RegisterComponent<T>(#T, #Base,                                                      \
                                             [](::vorn::detail::ComponentBuilder<T>& vorn_builder) {         \
                                                 using Self = T;                                             \
                                                 (void)vorn_builder;                                         \
                                                 __VA_ARGS__;                                                \
                                             })
#define VORN_COMPONENT(T, ...) VORN_COMPONENT_DERIVED(T, , __VA_ARGS__)

#define VORN_RECORD(R, ...)                                                                                  \
    inline const ::vorn::RecordType& VornRecordInfo(const R*) {                                              \
        static const ::vorn::RecordType type =                                                               \
            ::vorn::detail::BuildRecord<R>(#R, [](::vorn::detail::RecordBuilder<R>& vorn_builder) {          \
                using Self = R;                                                                              \
                (void)vorn_builder;                                                                          \
                __VA_ARGS__;                                                                                 \
            });                                                                                              \
        return type;                                                                                         \
    }

#define VORN_ENUM(E, ...)                                                                                    \
    inline const ::vorn::EnumType& VornEnumInfo(const E*) {                                                  \
        static const ::vorn::EnumType type{#E, {__VA_ARGS__}};                                               \
        return type;                                                                                         \
    }
