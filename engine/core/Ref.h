#pragma once
// Ref<T>: a reference to a game object or component that knows when its target is gone.
//
// - `get()` / `operator bool` are safe checks (nullptr / false when empty or destroyed).
// - `->` and `*` on an empty or dead Ref throw MissingReferenceError; the engine catches it
//   around every hook of every component, logs it with the component, object and step, and
//   carries on with the next component.

#include <stdexcept>
#include <string>
#include <type_traits>

#include "engine/core/Object.h"

namespace vorn {

/// Raised when gameplay code uses an empty or destroyed reference.
class MissingReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
std::string DemangledTypeName(const char* mangled);
[[noreturn]] void ThrowMissingReference(const char* typeName, bool wasAssigned);
} // namespace detail

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Set(target); }
    Ref(T& target) { Set(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : id_(other.id()), target_(other.RawTarget()) {}

    Ref& operator=(T* target) {
        Set(target);
        return *this;
    }

    /// The target, or nullptr when empty or destroyed.
    T* get() const { return ObjectRegistry::IsAlive(id_) ? target_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    /// True when something was assigned, even if it has been destroyed since.
    bool WasAssigned() const { return !id_.IsEmpty(); }
    void Reset() { *this = Ref(); }
    ObjectId id() const { return id_; }
    /// The stored pointer without a liveness check (for remapping tables only).
    T* RawTarget() const { return target_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    void Set(T* target) {
        target_ = target;
        id_ = target ? static_cast<const Object*>(target)->id() : ObjectId{};
    }
    T& Checked() const {
        T* p = get();
        if (!p) detail::ThrowMissingReference(typeid(T).name(), WasAssigned());
        return *p;
    }

    ObjectId id_{};
    T* target_ = nullptr;
};

/// Dereferences a raw pointer the way a Ref does: a missing target is a MissingReferenceError.
template <class T> T& Require(T* pointer) {
    if (!pointer) detail::ThrowMissingReference(typeid(T).name(), false);
    return *pointer;
}

} // namespace vorn
