/*
 * Implements the parts of components and behaviours that need the object, world or engine around
 * them. A component reaches these through its game object pointer, so it must be attached before
 * most of these calls. Timers and routines are only forwarded: the engine's own lists hold them,
 * with the behaviour as their owner.
 */
#include "engine/scene/Component.h"

#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Hooks.h"
#include "engine/scene/World.h"

namespace vorn {

const ComponentType* TypeRegistry::Of(const Component& component) {
    // Component is polymorphic, so typeid yields the type of the actual object, not Component
    // itself.
    return Find(std::type_index(typeid(component)));
}

const std::string& Component::GetName() const {
    return gameObject_->name;
}
const std::string& Component::tag() const {
    return gameObject_->tag;
}
bool Component::CompareTag(std::string_view t) const {
    return gameObject_->tag == t;
}
const ComponentType* Component::type() const {
    return TypeRegistry::Of(*this);
}
bool Component::isActiveAndEnabled() const {
    // Tested in this order so that the object pointer is not followed for a component that is no
    // longer alive.
    return IsAlive() && IsEnabled() && gameObject_->activeInHierarchy();
}

void ReportHookError(const Component& component, std::string_view step, const std::exception& error,
                     bool missing) {
    const ComponentType* type = TypeRegistry::Of(component);
    // Unregistered types have no entry, so the name comes from the language's type information
    // instead.
    std::string typeName = type ? type->name : detail::DemangledTypeName(typeid(component).name());
    std::string message = missing ? "missing reference" : "error";
    message += " in " + typeName + " on '" + component.GetName() + "' during " + std::string(step) + ": " +
               error.what();
    Log::Error(message);
}

void Behaviour::set_enabled(bool value) {
    // Setting the value it already has sends no notice, so the world hears of real changes only.
    if (enabled_ == value) return;
    // Stored before the notice, so code it runs already sees the new state through IsEnabled.
    enabled_ = value;
    gameObject().world().NotifyEnabled(*this, value);
}

namespace {
Engine& EngineOf(const Behaviour& b) {
    Engine* e = b.gameObject().world().engine();
    // Each timer and routine call passes here, so even IsInvoking or CancelInvoke throws when the
    // world has no engine.
    if (!e) throw std::logic_error("timers and routines need a running engine");
    return *e;
}
} // namespace

void Behaviour::Invoke(std::string_view method, float delay) {
    // The -1 fills the place where InvokeRepeating passes its period, marking a call that does not
    // repeat.
    EngineOf(*this).timers().Add(*this, method, delay, -1);
}
void Behaviour::InvokeRepeating(std::string_view method, float delay, float period) {
    EngineOf(*this).timers().Add(*this, method, delay, period);
}
bool Behaviour::IsInvoking(std::string_view method) const {
    return EngineOf(*this).timers().IsPending(*this, method);
}
bool Behaviour::IsInvoking() const {
    return EngineOf(*this).timers().IsPending(*this, {});
}
void Behaviour::CancelInvoke(std::string_view method) {
    EngineOf(*this).timers().Cancel(*this, method);
}
void Behaviour::CancelInvoke() {
    EngineOf(*this).timers().Cancel(*this, {});
}

void Behaviour::StartCoroutine(Routine routine) {
    EngineOf(*this).routines().Start(*this, std::move(routine));
}
void Behaviour::StopAllCoroutines() {
    EngineOf(*this).routines().StopAll(*this);
}

} // namespace vorn
