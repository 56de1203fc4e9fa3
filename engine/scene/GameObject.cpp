/*
 * Keeps one scene object's components, layer and active state, and passes changes on to the world
 * and to component hooks. The object owns its components, starting with the transform, and Attach
 * reports later ones to the world. Calls that change the object or message it first check that it
 * is not waiting in a spawn pool. Active state flows down the transform tree, while a layer change
 * or a message stays on this object.
 */
#include "engine/scene/GameObject.h"

#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/scene/Hooks.h"
#include "engine/scene/World.h"

namespace vorn {

// The transform is put in by hand instead of through Attach, so OnComponentAttached is not called
// for it.
GameObject::GameObject(World& world, std::string objectName) : name(std::move(objectName)), world_(&world) {
    auto t = std::unique_ptr<Transform>(new Transform());
    t->gameObject_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

// Reverse order destroys the transform after the components added later. Slots already reset stay
// in the vector as null meanwhile.
GameObject::~GameObject() {
    // Components go first, so their destructors still see their object.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it)
        it->reset();
}

namespace detail {
void ThrowStaleObject(const GameObject& object, const char* call) {
    throw MissingReferenceError("GameObject '" + object.path() + "' used after it was destroyed (" + call +
                                "): a reference to it was kept past its destruction");
}
} // namespace detail

std::string GameObject::path() const {
    std::string path = name;
    for (const Transform* t = transform_->parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return path;
}

void GameObject::SetLayer(int layer) {
    CheckNotStale("SetLayer");
    if (layer < 0 || layer > 31) {
        Log::Error("layer " + std::to_string(layer) + " for '" + name + "' is outside 0..31; kept " +
                   std::to_string(layer_));
        return;
    }
    if (layer == layer_) return;
    layer_ = layer;
    // Before waking, the layer changes without hooks, so a build can set it freely.
    if (!woken_) return;
    for (auto& c : components_)
        if (c && c->IsAlive()) CallHook(*c, "OnLayerChanged", [&] { c->OnLayerChanged(); });
}

void GameObject::SetActive(bool active) {
    CheckNotStale("SetActive");
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_->parent();
    UpdateActiveInHierarchy(!parent || parent->gameObject().activeInHierarchy());
}

// Switching a parent off makes a child with activeSelf_ true inactive, and switching it on again
// brings the child back. An object is notified before its children.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (woken_ && IsAlive()) world_->NotifyActivation(*this, now);
    }
    for (Transform* child : transform_->children())
        child->gameObject().UpdateActiveInHierarchy(now);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    CheckNotStale("AddComponent");
    auto owned = type.create();
    Component* c = owned.get();
    Attach(std::move(owned));
    return c;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    Component& c = *component;
    components_.push_back(std::move(component));
    world_->OnComponentAttached(c);
}

bool GameObject::SendMessage(std::string_view method, const MethodArgument* argument) {
    CheckNotStale("SendMessage");
    static const MethodArgument none;
    bool found = false;
    // Index loop: a called method may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
        // This pointer stays good if components_ grows during the call, since the component itself
        // lives on the heap.
        Component* c = components_[i].get();
        if (!c || !c->IsAlive() || !c->IsEnabled()) continue;
        const ComponentType* type = TypeRegistry::Of(*c);
        const MethodInfo* m = type ? type->FindMethod(method) : nullptr;
        if (!m) continue;
        found = true;
        CallHook(*c, method, [&] { m->call(*c, argument ? *argument : none); });
    }
    return found;
}

} // namespace vorn
