#pragma once
// GameObject: a named thing in the scene with a tag, a layer, an active flag, a transform and
// components. Objects are created and destroyed through the World (see World.h).
//
// - A GameObject& (or pointer) is good until the object is destroyed. A destroyed spawned copy keeps
//   its memory for the next copy of its template (World.h, spawn pools), so an old reference may
//   later point at a live object that is another one. To keep an object across frames, hold a
//   Ref<GameObject>: it goes dead with the object and stays dead when the memory is reused.
// - Debug and sanitizer builds (VORN_STALE_OBJECT_CHECKS) catch the use of a destroyed copy waiting
//   in its pool: the transform, component lookups and additions, SetActive, SetLayer and
//   SendMessage throw a MissingReferenceError naming the object (the engine logs it with the
//   component and step it came from). Freed objects are the sanitizer's to catch.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#if !defined(VORN_STALE_OBJECT_CHECKS)
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define VORN_STALE_OBJECT_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_STALE_OBJECT_CHECKS 1
#endif
#endif
#endif
#if !defined(VORN_STALE_OBJECT_CHECKS)
#define VORN_STALE_OBJECT_CHECKS 0
#endif

namespace vorn {

class World;
class GameObject;

namespace detail {
/// Throws the MissingReferenceError for `call` on a destroyed object kept for reuse.
[[noreturn]] void ThrowStaleObject(const GameObject& object, const char* call);
} // namespace detail

class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    /// Created at run time only: hidden from the inspector dump and never saved.
    bool hideInHierarchy = false;

    ~GameObject() override;
    const std::string& GetName() const override { return name; }
    /// "Root/Child" path of the object, as level files name it.
    std::string path() const;

    Transform& transform() {
        CheckNotStale("transform");
        return *transform_;
    }
    const Transform& transform() const {
        CheckNotStale("transform");
        return *transform_;
    }
    World& world() const { return *world_; }

    int layer() const { return layer_; }
    void SetLayer(int layer);
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activation reaches the components of this object and its descendants (enable/disable hooks).
    void SetActive(bool active);
    /// A template kept as the source of copies: never updated, never in scene queries.
    bool isTemplate() const { return isTemplate_; }

    // --- components ---
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        CheckNotStale("AddComponent");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    /// Adds a component of a registered type (by reflection).
    Component* AddComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T> T* GetComponent() const {
        CheckNotStale("GetComponent");
        for (const auto& c : components_)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> void GetComponents(std::vector<T*>& out) const {
        CheckNotStale("GetComponents");
        for (const auto& c : components_)
            if (c->IsAlive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        CheckNotStale("GetComponentInChildren");
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        CheckNotStale("GetComponentsInChildren");
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (Transform* child : transform_->children())
            child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T> T* GetComponentInParent() const {
        CheckNotStale("GetComponentInParent");
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    /// Calls `method` (a VORN_METHOD) on every enabled behaviour of this object that has it.
    /// Returns false when none has it.
    bool SendMessage(std::string_view method, const struct MethodArgument* argument = nullptr);

private:
    friend class World;
    friend class Transform;
    GameObject(World& world, std::string name);
    /// A destroyed copy waiting in its pool is nobody's to use (see the top of this file).
    void CheckNotStale(const char* call) const {
#if VORN_STALE_OBJECT_CHECKS
        if (pooled_) [[unlikely]]
            detail::ThrowStaleObject(*this, call);
#else
        (void)call;
#endif
    }
    void Attach(std::unique_ptr<Component> component);
    void UpdateActiveInHierarchy(bool parentActive);

    World* world_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isTemplate_ = false;
    bool destroyQueued_ = false;
    bool woken_ = false; ///< components were woken (objects being built or templates are not)
    // --- spawn pools (see World.h) ---
    ObjectId poolSource_{};      ///< the template this tree root was copied from; empty = not pooled
    std::uint32_t poolSlot_ = 0; ///< index in the world's pooled objects while pooled
    bool pooled_ = false;        ///< waiting in a pool for reuse (dead, memory kept)
};

// Component lookups forward to the object.
inline Transform& Component::transform() const {
    return gameObject_->transform();
}
template <class T> T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}
template <class T> void Component::GetComponents(std::vector<T*>& out) const {
    gameObject_->GetComponents<T>(out);
}
template <class T> void Component::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    gameObject_->GetComponentsInChildren<T>(out, includeInactive);
}

} // namespace vorn
