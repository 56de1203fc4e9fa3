#pragma once
// Components and behaviours: what a game object is made of.
//
// - Component: anything attached to a GameObject (transform, colliders, rigid body, renderers).
//   Constructors only set defaults; work that touches other systems starts in Awake/OnEnable,
//   because a level is first built and checked, and only then woken.
// - Behaviour: a component with an `enabled` switch and the frame hooks. The engine calls the
//   hooks in the frame order of Engine::Tick, each wrapped so that an error (a missing reference,
//   any exception) is logged with component, object and step, and the next component runs.
// - Named timers (Invoke...) call methods registered with VORN_METHOD, in scaled time.
// - Routines (StartCoroutine) are C++ coroutines that wait for the end of the frame or seconds.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/scene/Routine.h"

namespace vorn {

class GameObject;
class Transform;
class Collider;
struct Collision;
class RenderTexture;
struct PointerEventData;
struct ComponentType;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& GetName() const override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;
    /// This component's registered type (nullptr for unregistered test types).
    const ComponentType* type() const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    /// Enabled switch; always true for components that are not behaviours.
    virtual bool IsEnabled() const { return true; }
    /// Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;

    // --- lifecycle hooks (all components) ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// The object's layer changed (physics re-filters its shapes).
    virtual void OnLayerChanged() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool enabledNotified_ = false; ///< OnEnable delivered and OnDisable not yet
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    bool IsEnabled() const override { return enabled_; }

    // --- frame hooks (see Engine::Tick for the order) ---
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnAnimatorMove() {}
    virtual void OnAnimatorIK(int /*layerIndex*/) {}
    virtual void OnRenderImage(RenderTexture& /*source*/, RenderTexture& /*destination*/) {}
    virtual void OnPointerDown(const PointerEventData& /*event*/) {}
    virtual void OnPointerUp(const PointerEventData& /*event*/) {}
    virtual void OnDrag(const PointerEventData& /*event*/) {}

    /// Start has run.
    bool started() const { return started_; }

    // --- named timers, in scaled time; `method` is a VORN_METHOD of this component's type ---
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float period);
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;
    void CancelInvoke(std::string_view method);
    void CancelInvoke();

    // --- routines ---
    /// Runs `routine` now up to its first wait; it resumes from the engine's frame loop and stops
    /// when this behaviour is destroyed or its object deactivated.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    /// False for engine components (colliders, cameras, animators...) that have an enabled switch
    /// but no frame hooks: the engine then leaves them out of its update lists.
    bool receivesFrameHooks() const { return receivesFrameHooks_; }

protected:
    bool receivesFrameHooks_ = true;

private:
    friend class Engine;
    friend class World;
    bool enabled_ = true;
    bool started_ = false;
};

} // namespace vorn
