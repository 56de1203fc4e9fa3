/*
 * Maps each supported field type to the code that reads, remaps and writes it, chosen at compile
 * time by specialising FieldTraits. OpsFor wraps these functions in one untyped table per type, so
 * that records can handle their fields through void pointers. Records and lists call back into
 * their members' traits, which lets them nest freely, and each level puts its key or index in
 * front of an error. References cannot be resolved while reading, so they hand the loader a
 * callback that fills them in later; that callback keeps the field's address.
 */
#pragma once
// FieldTraits<T>: how a field value of type T is read from content, copied, remapped and written.
//
// Built in: bool, int, unsigned, float, double, std::string, Vector2/3/4, Quaternion (3 numbers =
// Euler degrees, 4 = x y z w), Color ([r,g,b] or [r,g,b,a] or "#RRGGBB[AA]"), LayerMask (a
// number, a layer name or a list of names), enums with VORN_ENUM (name or number), records with
// VORN_RECORD (an object of fields), std::vector<T> (a list), and Ref<T> to game objects,
// transforms and components (a path "Root/Child" inside the same file, or {"template": "Name"}).
// Subsystems specialise FieldTraits for their asset types next to those types.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {

/// What a field reader may ask of the loader.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// Resolves `reference` once every object of the file exists; `assign` receives the object
    /// (never null) and returns an error text or empty. A reference that resolves to nothing is
    /// reported by the loader.
    virtual void DeferObject(const nlohmann::json& reference,
                             std::function<std::string(GameObject&)> assign) = 0;
};

// Describes a value for use after "got" in an error message.
std::string JsonTypeName(const nlohmann::json& j);

// Left undefined, so using a field type without a specialisation fails at compile time.
template <class T> struct FieldTraits;

// --- scalars ---

template <> struct FieldTraits<bool> {
    // Each specialisation has a kName; OpsFor publishes it as the type name of the field.
    static constexpr const char* kName = "bool";
    // Returns an empty string on success, like every Read here. Numbers are not taken as truth
    // values, so 0 and 1 are errors.
    static std::string Read(const nlohmann::json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) return "expected true or false, got " + JsonTypeName(j);
        v = j.get<bool>();
        return {};
    }
    static void Write(const bool& v, nlohmann::json& out) { out = v; }
};

// bool is an integral type too and has to be kept out, or it would match here as well as in its
// own specialisation.
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FieldTraits<I> {
    static constexpr const char* kName = std::is_signed_v<I> ? "integer" : "unsigned integer";
    static std::string Read(const nlohmann::json& j, I& v, LoadContext&) {
        // True for signed and unsigned JSON integers, false for anything stored as floating point,
        // so 3.0 is refused.
        if (!j.is_number_integer()) return std::string("expected an integer, got ") + JsonTypeName(j);
        if constexpr (std::is_signed_v<I>) {
            auto x = j.get<long long>();
            // Compared in the wide type before narrowing: 300 for an 8-bit field is reported
            // instead of wrapping to 44.
            if (x < static_cast<long long>(std::numeric_limits<I>::min()) ||
                x > static_cast<long long>(std::numeric_limits<I>::max()))
                return "the integer " + std::to_string(x) + " is out of range";
            v = static_cast<I>(x);
        } else {
            // The unsigned test comes first so that values above the long long range are never
            // converted to it. The second test admits non-negative numbers that happen to be
            // stored as signed.
            if (j.is_number_unsigned() || j.get<long long>() >= 0) {
                auto x = j.get<unsigned long long>();
                if (x > static_cast<unsigned long long>(std::numeric_limits<I>::max()))
                    return "the integer " + std::to_string(x) + " is out of range";
                v = static_cast<I>(x);
            } else {
                return "expected an integer of 0 or more, got " + j.dump();
            }
        }
        return {};
    }
    static void Write(const I& v, nlohmann::json& out) { out = v; }
};

template <class F>
requires std::is_floating_point_v<F>
struct FieldTraits<F> {
    static constexpr const char* kName = "number";
    static std::string Read(const nlohmann::json& j, F& v, LoadContext&) {
        // Integers are welcome here, so 3 reads as 3.0.
        if (!j.is_number()) return "expected a number, got " + JsonTypeName(j);
        double d = j.get<double>();
        if (!std::isfinite(d)) return "expected a finite number";
        v = static_cast<F>(d);
        return {};
    }
    static void Write(const F& v, nlohmann::json& out) { out = v; }
};

template <> struct FieldTraits<std::string> {
    static constexpr const char* kName = "text";
    static std::string Read(const nlohmann::json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) return "expected a text (string), got " + JsonTypeName(j);
        v = j.get<std::string>();
        return {};
    }
    static void Write(const std::string& v, nlohmann::json& out) { out = v; }
};

namespace detail {
// Reads a list of exactly count numbers; out needs room for that many. `what` names the expected
// thing in the error text.
std::string ReadFloats(const nlohmann::json& j, float* out, int count, const char* what);
}

template <int L> struct FieldTraits<glm::vec<L, float, glm::defaultp>> {
    using V = glm::vec<L, float, glm::defaultp>;
    static constexpr const char* kName = L == 2 ? "2-vector" : L == 3 ? "3-vector" : "4-vector";
    static std::string Read(const nlohmann::json& j, V& v, LoadContext&) {
        // Scratch space sized for the largest vector, so v changes only when all components are
        // good.
        float f[4] = {0, 0, 0, 0};
        if (auto e = detail::ReadFloats(j, f, L, kName); !e.empty()) return e;
        for (int i = 0; i < L; ++i)
            v[i] = f[i];
        return {};
    }
    static void Write(const V& v, nlohmann::json& out) {
        // Starts from a new list, so earlier content of out is not appended to.
        out = nlohmann::json::array();
        for (int i = 0; i < L; ++i)
            out.push_back(v[i]);
    }
};

template <> struct FieldTraits<Quaternion> {
    static constexpr const char* kName = "rotation";
    static std::string Read(const nlohmann::json& j, Quaternion& v, LoadContext&);
    static void Write(const Quaternion& v, nlohmann::json& out);
};

template <> struct FieldTraits<Color> {
    static constexpr const char* kName = "colour";
    static std::string Read(const nlohmann::json& j, Color& v, LoadContext&);
    // Four numbers are written whatever form was read, so a "#RRGGBB" text does not come back as
    // text.
    static void Write(const Color& v, nlohmann::json& out) { out = {v.r, v.g, v.b, v.a}; }
};

template <> struct FieldTraits<LayerMask> {
    static constexpr const char* kName = "layer mask";
    static std::string Read(const nlohmann::json& j, LayerMask& v, LoadContext&);
    // Written as the whole mask number, which Read takes back directly; layer names are not kept.
    static void Write(const LayerMask& v, nlohmann::json& out) { out = v.value; }
};

// --- enums, records, lists ---

template <class E>
concept ReflectedEnum = std::is_enum_v<E> && requires {
    VornEnumInfo(static_cast<const E*>(nullptr));
};
// Satisfied when an unqualified VornRecordInfo call accepts a pointer to R. The null pointer
// carries only the type, and argument-dependent lookup also finds functions declared in R's own
// namespace.
template <class R>
concept ReflectedRecord = requires {
    VornRecordInfo(static_cast<const R*>(nullptr));
};

// Names and values are linked by position: the name at index i stands for the value i. An enum
// handled here therefore has to count up from 0 in the order of its name table.
template <ReflectedEnum E> struct FieldTraits<E> {
    static constexpr const char* kName = "choice";
    static std::string Read(const nlohmann::json& j, E& v, LoadContext&) {
        const EnumType& info = VornEnumInfo(static_cast<const E*>(nullptr));
        if (j.is_string()) {
            for (size_t i = 0; i < info.names.size(); ++i)
                if (info.names[i] == j.get<std::string>()) {
                    v = static_cast<E>(i);
                    return {};
                }
            // Lists the valid names in the error, so a typo can be corrected from the message
            // alone.
            std::string choices;
            for (auto& n : info.names)
                choices += (choices.empty() ? "" : ", ") + n;
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
            std::string message = "'";
            message += j.get<std::string>();
            message += "' is not a ";
            message += info.name;
            message += " (one of ";
            message += choices;
            message += ")";
            return message;
        }
        if (j.is_number_integer()) {
            long long x = j.get<long long>();
            // The name table also bounds the numbers: with three names, 0 to 2 are accepted.
            if (x < 0 || x >= static_cast<long long>(info.names.size()))
                return std::to_string(x) + " is not a " + info.name + " value";
            v = static_cast<E>(x);
            return {};
        }
        return "expected a " + info.name + " name, got " + JsonTypeName(j);
    }
    static void Write(const E& v, nlohmann::json& out) {
        const EnumType& info = VornEnumInfo(static_cast<const E*>(nullptr));
        size_t i = static_cast<size_t>(v);
        // A value without a name is written as its number. A negative one becomes a huge size_t
        // and ends up there too.
        if (i < info.names.size())
            out = info.names[i];
        else
            out = static_cast<long long>(v);
    }
};

// Declared ahead of its definition, which comes after all the specialisations it draws on.
template <class T> const ValueOps& OpsFor();

template <ReflectedRecord R> struct FieldTraits<R> {
    static constexpr const char* kName = "record";
    // Walks the keys of the file, not the fields, so a field the file leaves out keeps its present
    // value. A key that matches no field is an error, which exposes misspelled names. Fields read
    // before a failure stay changed.
    static std::string Read(const nlohmann::json& j, R& v, LoadContext& ctx) {
        const RecordType& info = VornRecordInfo(static_cast<const R*>(nullptr));
        if (!j.is_object()) return "expected an object of " + info.name + " fields, got " + JsonTypeName(j);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* field = nullptr;
            for (const FieldInfo& f : info.fields)
                if (f.name == it.key()) field = &f;
            if (!field) return info.name + " has no field '" + it.key() + "'";
            // Puts the key before the inner error, and lists do the same with their index, so a
            // nested fault reads like a path: "wheels: [2]: radius: expected a number, got null".
            if (auto e = field->ops->read(it.value(), field->address(&v), ctx); !e.empty())
                return it.key() + ": " + e;
        }
        return {};
    }
    // Goes through every field because a reference may sit deep inside a nested record or list.
    // For types that hold none, the operation does nothing.
    static void Remap(R& v, const RemapTable& table) {
        for (const FieldInfo& f : VornRecordInfo(static_cast<const R*>(nullptr)).fields)
            f.ops->remap(f.address(&v), table);
    }
    static void Write(const R& v, nlohmann::json& out) {
        out = nlohmann::json::object();
        // The cast is needed because address takes a mutable pointer; write itself receives the
        // value as const. Indexing out by name creates the entry that write then fills.
        for (const FieldInfo& f : VornRecordInfo(static_cast<const R*>(nullptr)).fields)
            f.ops->write(f.address(const_cast<R*>(&v)), out[f.name]);
    }
};

template <class T> struct FieldTraits<std::vector<T>> {
    static constexpr const char* kName = "list";
    static std::string Read(const nlohmann::json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return "expected a list, got " + JsonTypeName(j);
        // Emptied first so no old item shows through where a record leaves fields out. The full
        // size is set before any item is read because references keep the address of their element
        // until the loader resolves them; growing item by item could move the elements and leave
        // those addresses dangling. For the same reason the list must not be resized before
        // loading ends.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (auto e = FieldTraits<T>::Read(j[i], v[i], ctx); !e.empty()) {
                std::string message = "[";
                message += std::to_string(i);
                message += "]: ";
                message += e;
                return message;
            }
        return {};
    }
    // Whether the items can be remapped is decided at compile time; for a list of plain numbers
    // this compiles to nothing.
    static void Remap(std::vector<T>& v, const RemapTable& table) {
        if constexpr (requires(T & x) { FieldTraits<T>::Remap(x, table); })
            for (T& x : v)
                FieldTraits<T>::Remap(x, table);
    }
    static void Write(const std::vector<T>& v, nlohmann::json& out) {
        out = nlohmann::json::array();
        for (const T& x : v) {
            // A fresh value for each item, since it is moved into the list at the end of the
            // round.
            nlohmann::json item;
            FieldTraits<T>::Write(x, item);
            out.push_back(std::move(item));
        }
    }
};

// --- references ---

template <class T> struct FieldTraits<Ref<T>> {
    static constexpr const char* kName = "reference";
    static std::string Read(const nlohmann::json& j, Ref<T>& v, LoadContext& ctx) {
        // Cleared before anything else, so null, a wrong type or a reference that never resolves
        // leaves the field empty rather than pointing at its former object.
        v.Reset();
        if (j.is_null()) return {};
        if (!j.is_string() && !(j.is_object() && j.contains("template")))
            return "expected an object path or {\"template\": name}, got " + JsonTypeName(j);
        // The callback runs after Read has returned, so the field has to stay alive and in place
        // until then.
        Ref<T>* target = &v;
        ctx.DeferObject(j, [target](GameObject& go) -> std::string {
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = &go;
            } else if constexpr (std::is_same_v<T, Transform>) {
                *target = &go.transform();
            } else {
                // The content names only an object; the component is picked by the field's type T.
                // An object without one is reported when the reference is resolved, not while the
                // field is read.
                T* c = go.GetComponent<T>();
                if (!c) {
                    // Prefers the registered name and falls back to the demangled C++ name for
                    // types that are not registered.
                    const ComponentType* type = TypeRegistry::Find(std::type_index(typeid(T)));
                    return "'" + go.name + "' has no " +
                           (type ? type->name : detail::DemangledTypeName(typeid(T).name())) + " component";
                }
                *target = c;
            }
            return {};
        });
        return {};
    }
    // Redirects a reference when the table has a copy for the object's id. In a copied tree, a
    // reference to a child inside it moves to the new child, while one to an object outside has no
    // table entry and stays as it is. A copy that is not a T makes the reference null.
    static void Remap(Ref<T>& v, const RemapTable& table) {
        if (!v.WasAssigned()) return;
        if (Object* copy = table.Find(v.id())) v = dynamic_cast<T*>(copy);
    }
    // Defined further down, once ReferenceJson has been declared.
    static void Write(const Ref<T>& v, nlohmann::json& out);
};

/// The path of an object inside its tree ("Root/Child"), or {"template": name} for a template root.
nlohmann::json ReferenceJson(const GameObject* object);

template <class T> void FieldTraits<Ref<T>>::Write(const Ref<T>& v, nlohmann::json& out) {
    T* t = v.get();
    // An empty reference, or one whose object is gone, is written as null, which Read accepts as
    // empty.
    if (!t) {
        out = nullptr;
        return;
    }
    // A component is written as the path of its game object. Its type is not stored, since Read
    // finds the component again from T.
    if constexpr (std::is_same_v<T, GameObject>)
        out = ReferenceJson(t);
    else
        out = ReferenceJson(&t->gameObject());
}

// --- the shared operations table for each value type ---

template <class T> const ValueOps& OpsFor() {
    // Built on first use and kept until the program ends, so the address of the table can be
    // stored. Each T has its own, which also means that a void pointer given to these operations
    // must really point to a T.
    static const ValueOps ops = [] {
        ValueOps o;
        o.typeName = FieldTraits<T>::kName;
        // Filled in only for enums, whose names form the list of allowed values.
        if constexpr (ReflectedEnum<T>) o.choices = &VornEnumInfo(static_cast<const T*>(nullptr)).names;
        o.read = [](const nlohmann::json& j, void* value, LoadContext& ctx) {
            return FieldTraits<T>::Read(j, *static_cast<T*>(value), ctx);
        };
        // Plain assignment, so the destination must already hold a constructed T.
        o.copy = [](const void* source, void* destination) {
            *static_cast<T*>(destination) = *static_cast<const T*>(source);
        };
        // Set for every type, with an empty body where there is nothing to remap, so callers can
        // use it without checking.
        o.remap = [](void* value, const RemapTable& table) {
            if constexpr (requires(T & x) { FieldTraits<T>::Remap(x, table); })
                FieldTraits<T>::Remap(*static_cast<T*>(value), table);
            else
                (void)value, (void)table;
        };
        o.write = [](const void* value, nlohmann::json& out) {
            FieldTraits<T>::Write(*static_cast<const T*>(value), out);
        };
        return o;
    }();
    return ops;
}

} // namespace vorn
