/*
 * Owns the scene's objects and drives their life: creation, copying, waking, killing and freeing.
 * New objects stay silent while building_ or noWake_ is set, and Wake then runs Awake and OnEnable
 * from the parent down. Destroy queues an id for FlushDestruction; killing runs the closing hooks
 * and marks things dead, and Compact later takes dead objects out of the lists. Templates live in
 * a list of their own, outside queries and frame hooks. A level load brackets its work with
 * BeginBuild and then either EndBuild or AbandonBuild, with DestroyAllBeforeBuild called before
 * EndBuild to drop the old level.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Hooks.h"

namespace vorn {

World::World(Engine* engine) : engine_(engine) {
    objects_.reserve(1024);
    behaviours_.reserve(1024);
}

// Live objects go first, while templates still exist, because their closing hooks run here.
// ForgetTemplates kills its objects without hooks.
World::~World() {
    Clear();
    ForgetTemplates();
    ClearPools();
    graveyard_.clear();
    componentGraveyard_.clear();
}

GameObject& World::NewObject(std::string name) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    return *objects_.back();
}

GameObject& World::CreateGameObject(std::string name, Transform* parent) {
    GameObject& go = NewObject(std::move(name));
    if (parent) go.transform().SetParent(parent, false);
    if (!building_ && noWake_ == 0) Wake(go);
    return go;
}

// Registers behaviours for frame hooks and, on an object already woken, runs the opening hooks. A
// copy under construction has woken_ unset, so its components get no Awake before CloneTree has
// filled their fields.
void World::OnComponentAttached(Component& component) {
    GameObject& go = component.gameObject();
    if (go.isTemplate_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&component); b && b->receivesFrameHooks()) behaviours_.push_back(b);
    // A component added to a live object wakes at once, as the object's others did.
    if (go.woken_ && go.activeInHierarchy()) {
        // The flag is set before the hook, so a nested wake started from inside Awake does not run
        // it a second time.
        component.awoken_ = true;
        CallHook(component, "Awake", [&] { component.Awake(); });
        // Awake may have destroyed or disabled the component, switched its object off, or already
        // led to OnEnable, so everything is tested again.
        if (component.IsAlive() && component.IsEnabled() && go.activeInHierarchy() &&
            !component.enabledNotified_) {
            component.enabledNotified_ = true;
            CallHook(component, "OnEnable", [&] { component.OnEnable(); });
        }
    }
}

// Marks the object woken even when it is inactive; its components then wait for NotifyActivation
// to run Awake. Calling it again does no harm, since awoken_ and enabledNotified_ keep each hook
// from repeating.
void World::Wake(GameObject& object) {
    if (object.isTemplate_ || !object.IsAlive()) return;
    object.woken_ = true;
    if (object.activeInHierarchy()) {
        // Index loop: Awake may add components.
        for (size_t i = 0; i < object.components_.size(); ++i) {
            Component& c = *object.components_[i];
            if (!c.IsAlive()) continue;
            if (!c.awoken_) {
                c.awoken_ = true;
                CallHook(c, "Awake", [&] { c.Awake(); });
            }
            if (c.IsAlive() && c.IsEnabled() && object.activeInHierarchy() && !c.enabledNotified_) {
                c.enabledNotified_ = true;
                CallHook(c, "OnEnable", [&] { c.OnEnable(); });
            }
        }
    }
    // The child list is read afresh on each step because hooks may add children while it is
    // walked.
    for (size_t i = 0; i < object.transform().children().size(); ++i)
        Wake(object.transform().children()[i]->gameObject());
}

// Handles this one object and not its children. Switching on runs a missing Awake first and then
// OnEnable; switching off reaches just the components that had OnEnable, so the two hooks stay
// paired.
void World::NotifyActivation(GameObject& object, bool nowActive) {
    if (nowActive) {
        for (size_t i = 0; i < object.components_.size(); ++i) {
            Component& c = *object.components_[i];
            if (!c.IsAlive()) continue;
            if (!c.awoken_) {
                c.awoken_ = true;
                CallHook(c, "Awake", [&] { c.Awake(); });
            }
            if (c.IsAlive() && c.IsEnabled() && object.activeInHierarchy() && !c.enabledNotified_) {
                c.enabledNotified_ = true;
                CallHook(c, "OnEnable", [&] { c.OnEnable(); });
            }
        }
    } else {
        for (auto& owned : object.components_) {
            Component& c = *owned;
            if (!c.IsAlive() || !c.enabledNotified_) continue;
            c.enabledNotified_ = false;
            CallHook(c, "OnDisable", [&] { c.OnDisable(); });
            // Deactivating the object ends its behaviours' routines; disabling a single behaviour
            // through NotifyEnabled does not stop them.
            if (auto* b = dynamic_cast<Behaviour*>(&c); b && engine_) engine_->routines().StopAll(*b);
        }
    }
}

void World::NotifyEnabled(Behaviour& behaviour, bool nowEnabled) {
    GameObject& go = behaviour.gameObject();
    // On an object not yet woken or inactive the change needs no hook now: Wake and
    // NotifyActivation read IsEnabled themselves when its time comes.
    if (!go.woken_ || !go.activeInHierarchy() || !behaviour.IsAlive()) return;
    if (nowEnabled && !behaviour.enabledNotified_) {
        if (!behaviour.awoken_) {
            behaviour.awoken_ = true;
            CallHook(behaviour, "Awake", [&] { behaviour.Awake(); });
        }
        behaviour.enabledNotified_ = true;
        CallHook(behaviour, "OnEnable", [&] { behaviour.OnEnable(); });
    } else if (!nowEnabled && behaviour.enabledNotified_) {
        behaviour.enabledNotified_ = false;
        CallHook(behaviour, "OnDisable", [&] { behaviour.OnDisable(); });
    }
}

// --- cloning ---

GameObject& World::CloneTree(const GameObject& source, Transform* parent, RemapTable& table) {
    GameObject& copy = NewObject(source.name);
    copy.tag = source.tag;
    copy.layer_ = source.layer_;
    copy.activeSelf_ = source.activeSelf_;
    copy.hideInHierarchy = source.hideInHierarchy;
    table.Add(source, copy);
    table.Add(source.transform(), copy.transform());
    const Transform& st = source.transform();
    Transform& ct = copy.transform();
    ct.localPosition_ = st.localPosition_;
    ct.localRotation_ = st.localRotation_;
    ct.localScale_ = st.localScale_;
    if (parent) {
        // Linked by hand rather than with SetParent, so no world pose is computed and no
        // activation change is signalled on a half-built copy.
        ct.parent_ = parent;
        parent->children_.push_back(&ct);
    }
    ct.Invalidate();
    bool parentActive = !parent || parent->gameObject().activeInHierarchy();
    // The parent's state is already final here because parents are copied before their children.
    copy.activeInHierarchy_ = parentActive && copy.activeSelf_;

    for (const auto& owned : source.components_) {
        const Component& sc = *owned;
        // The new object already has its transform, whose pose was copied above; dead components
        // are left behind.
        if (&sc == &st || !sc.IsAlive()) continue;
        const ComponentType* type = TypeRegistry::Of(sc);
        if (!type) {
            Log::Error("cannot copy a component of '" + source.name + "': its type " +
                       detail::DemangledTypeName(typeid(sc).name()) + " is not registered");
            continue;
        }
        Component* cc = copy.AddComponent(*type);
        for (const FieldInfo* f : FieldsOf(*type))
            f->ops->copy(f->address(const_cast<Component*>(&sc)), f->address(cc));
        // Written straight to the field, so no enable notification goes out during the copy.
        if (auto* sb = dynamic_cast<const Behaviour*>(&sc))
            static_cast<Behaviour*>(cc)->enabled_ = sb->enabled_;
        table.Add(sc, *cc);
    }
    for (Transform* child : st.children_)
        CloneTree(child->gameObject(), &ct, table);
    return copy;
}

// Needs a pass of its own after cloning: a field on the root may refer to a child that did not
// exist yet when the root's fields were copied.
void World::RemapTree(GameObject& copy, const RemapTable& table) {
    for (const auto& owned : copy.components()) {
        Component* c = owned.get();
        const ComponentType* type = TypeRegistry::Of(*c);
        if (!type) continue;
        for (const FieldInfo* f : FieldsOf(*type))
            f->ops->remap(f->address(c), table);
    }
    for (Transform* child : copy.transform().children())
        RemapTree(child->gameObject(), table);
}

// Works out a type's field list on first use and then finds it by the address of the type; a
// stored list is not refreshed here later.
const std::vector<const FieldInfo*>& World::FieldsOf(const ComponentType& type) {
    for (const TypeFields& t : fieldCache_)
        if (t.type == &type) return t.fields;
    fieldCache_.push_back({&type, type.AllFields()});
    return fieldCache_.back().fields;
}

// Gives back a complete but unwoken copy, so that the Instantiate overloads can place it before
// Awake sees it. Only copies of templates may come from the pool, and poolSource_ records the
// template a fresh one was made from.
GameObject& World::CopyOf(const GameObject& source) {
    // The shared table serves the outermost copy; nothing copies while a copy is being made, but a
    // nested one would get a table of its own.
    RemapTable nested;
    RemapTable& table = copying_++ == 0 ? remapScratch_ : nested;
    table.Clear();
    bool wasBuilding = building_;
    building_ = true; // wake the whole copy once it is complete
    GameObject* copy = source.isTemplate_ ? TakePooled(source, table) : nullptr;
    if (!copy) {
        copy = &CloneTree(source, nullptr, table);
        if (source.isTemplate_) copy->poolSource_ = source.id();
    }
    RemapTree(*copy, table);
    building_ = wasBuilding;
    --copying_;
    return *copy;
}

GameObject& World::Instantiate(const GameObject& source) {
    GameObject& copy = CopyOf(source);
    if (!building_ && noWake_ == 0) Wake(copy);
    return copy;
}

GameObject& World::Instantiate(const GameObject& source, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    GameObject& copy = CopyOf(source);
    bool wasBuilding = building_;
    building_ = true;
    if (parent) copy.transform().SetParent(parent, false);
    // The pose is in world space, so it is set after parenting; the other way round, SetParent
    // with false would turn it into a local pose.
    copy.transform().SetPositionAndRotation(position, rotation);
    building_ = wasBuilding;
    if (!building_ && noWake_ == 0) Wake(copy);
    return copy;
}

// With a copy at x = 2 and an unrotated, unscaled parent at x = 10, false puts it at world x = 12
// and true leaves it at 2.
GameObject& World::Instantiate(const GameObject& source, Transform* parent, bool worldPositionStays) {
    GameObject& copy = CopyOf(source);
    bool wasBuilding = building_;
    building_ = true;
    if (parent) copy.transform().SetParent(parent, worldPositionStays);
    building_ = wasBuilding;
    if (!building_ && noWake_ == 0) Wake(copy);
    return copy;
}

// --- destruction ---

void World::Destroy(GameObject& object, float delaySeconds) {
    if (!object.IsAlive()) return;
    if (object.isTemplate_) {
        Log::Error("'" + object.name + "' is a template; templates are not destroyed");
        return;
    }
    double now = engine_ ? engine_->time().time : 0;
    // A due time of -1 means the next flush. A delay of 1.5 asked for at time 10 gives 11.5. The
    // id is stored instead of a pointer because the target may be gone by then.
    pendingDestroy_.push_back({object.id(), delaySeconds > 0 ? now + delaySeconds : -1});
}

void World::Destroy(Component& component, float delaySeconds) {
    if (!component.IsAlive()) return;
    double now = engine_ ? engine_->time().time : 0;
    pendingDestroy_.push_back({component.id(), delaySeconds > 0 ? now + delaySeconds : -1});
}

// Hooks run before Kill, so they still see a live component. One that never had Awake gets no
// OnDestroy, and one that never had OnEnable gets no OnDisable.
void World::KillComponent(Component& c) {
    if (!c.IsAlive()) return;
    if (c.enabledNotified_) {
        c.enabledNotified_ = false;
        CallHook(c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.awoken_) CallHook(c, "OnDestroy", [&] { c.OnDestroy(); });
    c.Kill();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        auto it = std::find(behaviours_.begin(), behaviours_.end(), b);
        // The slot is emptied, not erased, so positions in behaviours_ hold until Compact.
        if (it != behaviours_.end()) *it = nullptr;
        needsCompaction_ = true;
    }
}

void World::KillTree(GameObject& object) {
    if (!object.IsAlive()) return;
    // Children first: a parent's OnDestroy may still look at a child, never the other way round.
    for (Transform* child : object.transform().children())
        KillTree(child->gameObject());
    for (auto it = object.components_.rbegin(); it != object.components_.rend(); ++it) {
        // Held back until the other components are done, so their closing hooks can still use the
        // transform.
        if (it->get() == object.transform_) continue;
        KillComponent(**it);
    }
    object.transform_->Kill();
    object.Kill();
}

// Kills at once but does not free: the object stays in objects_ until Compact. Inside a deferring
// scope just the id is noted, and DestroyDeferred finishes the work.
void World::DestroyImmediate(GameObject& object) {
    if (!object.IsAlive() || object.isTemplate_) return;
    if (deferDepth_ > 0) {
        deferred_.push_back(object.id());
        return;
    }
    KillTree(object);
    // A surviving parent must not keep a pointer to an object that is about to be freed.
    object.transform().DetachFromParent();
    needsCompaction_ = true;
}

void World::DestroyImmediate(Component& component) {
    if (!component.IsAlive()) return;
    if (&component == &component.gameObject().transform()) {
        Log::Error("the transform of '" + component.GetName() +
                   "' cannot be destroyed alone; destroy the object");
        return;
    }
    if (deferDepth_ > 0) {
        deferred_.push_back(component.id());
        return;
    }
    KillComponent(component);
    GameObject& go = component.gameObject();
    auto& list = go.components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &component) {
            // Parked rather than freed, since one of the component's own methods may still be on
            // the call stack; FlushDestruction empties this list.
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
}

// True when the component, its object or an ancestor was put off by a deferring scope. Requests
// waiting in pendingDestroy_ do not count.
bool World::DestructionPending(const Component& component) const {
    if (deferred_.empty()) return false;
    for (const ObjectId id : deferred_) {
        if (id == component.id()) return true;
        for (const Transform* t = &component.transform(); t; t = t->parent())
            if (t->gameObject().id() == id) return true;
    }
    return false;
}

void World::DestroyDeferred() {
    // Index loop: OnDestroy hooks may destroy more (now at once, the scope has ended).
    for (size_t i = 0; i < deferred_.size(); ++i) {
        // A null result fails both casts below, so a target that has gone is passed over.
        Object* target = ObjectRegistry::Resolve(deferred_[i]);
        if (auto* go = dynamic_cast<GameObject*>(target))
            DestroyImmediate(*go);
        else if (auto* c = dynamic_cast<Component*>(target))
            DestroyImmediate(*c);
    }
    deferred_.clear();
}

void World::FlushDestruction(double now) {
    // Index loop: OnDestroy hooks may queue more destruction.
    for (size_t i = 0; i < pendingDestroy_.size();) {
        // Copied and taken off the list before the hooks run, because they may push new entries
        // and move the storage. An entry they add without a delay is handled in this same flush.
        Pending p = pendingDestroy_[i];
        if (p.due >= 0 && p.due > now) {
            ++i;
            continue;
        }
        // The last entry fills the gap, so i stays put to look at it next. Order is not kept: with
        // A, B and C all due, the sequence is A, C, B.
        pendingDestroy_[i] = pendingDestroy_.back();
        pendingDestroy_.pop_back();
        Object* target = ObjectRegistry::Resolve(p.target);
        if (!target) continue;
        if (auto* go = dynamic_cast<GameObject*>(target))
            DestroyImmediate(*go);
        else if (auto* c = dynamic_cast<Component*>(target))
            DestroyImmediate(*c);
    }
    Compact();
    componentGraveyard_.clear();
    TrimPools(now);
}

void World::Compact() {
    if (!needsCompaction_) return;
    needsCompaction_ = false;
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
    // Free dead objects (or pool them); children of a dead object are dead too, so none is freed
    // before its parent.
    ReleaseDead();
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    // Parents detach their children's pointers before freeing: free children first.
    for (auto it = graveyard_.rbegin(); it != graveyard_.rend(); ++it) {
        GameObject& g = **it;
        g.transform().children_.clear();
        g.transform().parent_ = nullptr;
    }
    graveyard_.clear();
}

// Roots go first so that each tree is closed as a whole; the second pass takes whatever is still
// alive. Pending requests are dropped because their targets are dead.
void World::Clear() {
    for (auto& o : objects_)
        if (o && o->IsAlive() && !o->transform().parent()) KillTree(*o);
    for (auto& o : objects_)
        if (o && o->IsAlive()) KillTree(*o);
    needsCompaction_ = true;
    pendingDestroy_.clear();
    Compact();
    ClearPools();
}

// --- queries ---

GameObject* World::Find(std::string_view name) const {
    // A path "A/B" finds child B of a root object A.
    size_t slash = name.find('/');
    // Here the first part must name a root object, while a plain name matches at any depth. If one
    // root lacks the path or its match is inactive, the next root of that name is tried.
    if (slash != std::string_view::npos) {
        std::string_view rootName = name.substr(0, slash);
        for (const auto& o : objects_)
            if (o && o->IsAlive() && o->activeInHierarchy() && !o->transform().parent() &&
                o->name == rootName)
                if (Transform* t = o->transform().Find(name.substr(slash + 1)))
                    if (t->gameObject().activeInHierarchy()) return &t->gameObject();
        return nullptr;
    }
    for (const auto& o : objects_)
        if (o && o->IsAlive() && o->activeInHierarchy() && o->name == name) return o.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o && o->IsAlive() && o->activeInHierarchy() && o->tag == tag) return o.get();
    return nullptr;
}

// Appends to out without clearing it first.
void World::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (const auto& o : objects_)
        if (o && o->IsAlive() && o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
}

size_t World::objectCount() const {
    size_t n = 0;
    for (const auto& o : objects_)
        if (o && o->IsAlive()) ++n;
    return n;
}

// --- templates ---

namespace {
// Changes nothing on the objects; it lists the tree with parents before children.
void MarkTemplate(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* child : go.transform().children())
        MarkTemplate(child->gameObject(), out);
}
} // namespace

// Moves ownership out of objects_, which takes the tree out of queries and counts, and removes its
// behaviours from the frame list. No hooks run. Pointers stay valid because the owning pointer
// moves and not the object. If a name is used twice, FindTemplate returns the earlier entry.
void World::AdoptAsTemplate(GameObject& root, std::string name) {
    std::vector<GameObject*> tree;
    MarkTemplate(root, tree);
    for (GameObject* go : tree) {
        go->isTemplate_ = true;
        go->woken_ = false;
        for (auto& o : objects_)
            if (o.get() == go) {
                templateObjects_.push_back(std::move(o));
                break;
            }
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                auto it = std::find(behaviours_.begin(), behaviours_.end(), b);
                if (it != behaviours_.end()) *it = nullptr;
            }
    }
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
    templates_.push_back({std::move(name), &root});
}

GameObject* World::FindTemplate(std::string_view name) const {
    for (const auto& t : templates_)
        if (t.name == name) return t.root;
    return nullptr;
}

void World::ForgetTemplates() {
    ClearPools();
    templates_.clear();
    for (auto& o : templateObjects_)
        o->Kill();
    // Cuts all links before anything is freed, so no transform is left pointing at a destroyed
    // one.
    for (auto it = templateObjects_.rbegin(); it != templateObjects_.rend(); ++it) {
        (*it)->transform().children_.clear();
        (*it)->transform().parent_ = nullptr;
    }
    templateObjects_.clear();
}

// --- building ---

void World::BeginBuild() {
    building_ = true;
    // Objects from this index on belong to the build, which holds only as long as objects_ is not
    // compacted without adjusting it.
    buildStart_ = objects_.size();
}

void World::EndBuild() {
    // Lowered first, so objects spawned from an Awake wake immediately; end is fixed below so that
    // the loops do not visit them.
    building_ = false;
    // Index loop over the built range only; roots wake their subtrees.
    size_t end = objects_.size();
    for (size_t i = buildStart_; i < end && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && o->IsAlive() && !o->woken_ && !o->isTemplate_ && !o->transform().parent()) Wake(*o);
    }
    // Catches built objects that no root reached, such as one parented to an object outside the
    // built range.
    for (size_t i = buildStart_; i < end && i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && o->IsAlive() && !o->woken_ && !o->isTemplate_) Wake(*o);
    }
}

// Kills the objects older than the build and leaves the new ones alone. Objects that closing hooks
// create are added past end, so they survive too.
void World::DestroyAllBeforeBuild() {
    size_t end = std::min(buildStart_, objects_.size());
    for (size_t i = 0; i < end; ++i)
        if (objects_[i] && objects_[i]->IsAlive() && !objects_[i]->transform().parent())
            KillTree(*objects_[i]);
    for (size_t i = 0; i < end; ++i)
        if (objects_[i] && objects_[i]->IsAlive()) KillTree(*objects_[i]);
    pendingDestroy_.clear();
    needsCompaction_ = true;
    Compact();
    ClearPools();
    // Compact has removed the old objects from the front. With 40 old and 10 new, the new ones
    // move from 40..49 to 0..9, and EndBuild must start at 0 to wake them.
    buildStart_ = 0;
}

// Drops what was built since BeginBuild and leaves older objects untouched. Children already
// killed through their parent are skipped by the IsAlive test.
void World::AbandonBuild() {
    building_ = false;
    for (size_t i = buildStart_; i < objects_.size(); ++i)
        if (objects_[i] && objects_[i]->IsAlive()) {
            KillTree(*objects_[i]); // never woken, so no hooks run on the way out
        }
    needsCompaction_ = true;
    Compact();
}

} // namespace vorn
