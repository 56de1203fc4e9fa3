#pragma once
// World: owns every game object of the running level and the loaded templates.
//
// - "The first X in the scene" is the first in creation order among active objects (one rule,
//   used by every Find* below).
// - Destroy: `DestroyImmediate` kills now (handles go dead, hooks stop, OnDisable/OnDestroy run);
//   memory is reclaimed at the end of the frame, so a behaviour may destroy its own object.
//   `Destroy` does the same at the end of the frame, `Destroy(obj, seconds)` after scaled seconds.
//   While a DeferDestruction scope is held (contact delivery), `DestroyImmediate` takes effect when
//   the outermost scope ends: what was destroyed hears nothing more (DestructionPending), but stays
//   in place, so everything else still hears every event already gathered, about it too.
// - Templates are dormant object trees (never updated, never found by queries) that
//   `Instantiate` copies; references inside the copied tree are remapped into the copy.
// - Spawn pools: a copy of a template that is destroyed keeps its memory, and the next `Instantiate`
//   of that template reuses it, rebuilt as a fresh copy: every component is constructed anew in
//   place and given the template's fields, the objects get the template's names, tags, layers,
//   poses and active flags, and everything gets a new identity, so handles to the destroyed copy
//   stay dead. Only trees whose shape still matches the template (same children, same component
//   types) are kept; pools left unused (nothing taken or released) for kPoolIdleSeconds give their memory
//   back a few trees per frame, and every pool is emptied when the scene or the templates go.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"

namespace vorn {

class Engine;
struct FieldInfo;

/// Maps objects of a source tree to their copies while cloning.
class RemapTable {
public:
    void Add(const Object& source, Object& copy) { entries_.push_back({source.id(), &copy}); }
    void Clear() { entries_.clear(); }
    /// The copy of `source`, or nullptr when `source` is outside the cloned tree.
    Object* Find(ObjectId source) const {
        for (const auto& e : entries_)
            if (e.source == source) return e.copy;
        return nullptr;
    }

private:
    struct Entry {
        ObjectId source;
        Object* copy;
    };
    std::vector<Entry> entries_;
};

class World {
public:
    explicit World(Engine* engine = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Engine* engine() const { return engine_; }

    // --- creation ---
    /// A new active object at the origin (under `parent` when given), woken at once.
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    /// Copies `source` (a template or a scene object) with its children. The copy's root is
    /// placed at the world pose given (or keeps the source's local pose when none is given).
    GameObject& Instantiate(const GameObject& source);
    GameObject& Instantiate(const GameObject& source, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& source, Transform* parent, bool worldPositionStays = false);

    // --- destruction ---
    void Destroy(GameObject& object, float delaySeconds = 0);
    void Destroy(Component& component, float delaySeconds = 0);
    void DestroyImmediate(GameObject& object);
    void DestroyImmediate(Component& component);
    /// Destroys every scene object now (templates stay).
    void Clear();
    /// True when `component`, its object or an ancestor of it was destroyed while a DeferDestruction
    /// scope holds its destruction back: it is to get no more hooks.
    bool DestructionPending(const Component& component) const;
    /// Holds back DestroyImmediate until the outermost scope ends; then the held objects and
    /// components (those still alive) are destroyed in the order asked.
    class DeferDestruction {
    public:
        explicit DeferDestruction(World& world) : world_(world) { ++world_.deferDepth_; }
        ~DeferDestruction() {
            if (--world_.deferDepth_ == 0) world_.DestroyDeferred();
        }
        DeferDestruction(const DeferDestruction&) = delete;
        DeferDestruction& operator=(const DeferDestruction&) = delete;

    private:
        World& world_;
    };

    // --- queries (active scene objects, creation order) ---
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects_)
            if (o && o->IsAlive() && (includeInactive || o->activeInHierarchy()))
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (const auto& o : objects_)
            if (o && o->IsAlive() && (includeInactive || o->activeInHierarchy())) o->GetComponents<T>(out);
    }
    /// Every scene object in creation order (destroyed ones are skipped by the callback loop).
    template <class F> void ForEachObject(F&& f) const {
        for (const auto& o : objects_)
            if (o && o->IsAlive()) f(*o);
    }
    size_t objectCount() const;

    // --- spawn pools ---
    /// A pool unused (no copy taken or released) for this long frees its copies (scaled seconds).
    static constexpr double kPoolIdleSeconds = 10;
    /// Most copies an idle pool frees per frame, so that giving memory back never hitches.
    static constexpr int kPoolTrimPerFrame = 8;
    /// Objects waiting in the pools for reuse (dead, memory kept), children included.
    size_t pooledCount() const { return pooledOwners_.size(); }
    /// Frees every pooled copy.
    void ClearPools();

    // --- templates ---
    /// Adds a dormant template tree (the root and its children are moved out of the scene list).
    void AdoptAsTemplate(GameObject& root, std::string name);
    GameObject* FindTemplate(std::string_view name) const;
    void ForgetTemplates();

    // --- frame support (used by the engine) ---
    /// Behaviours in creation order; entries may be null after destruction until compaction.
    const std::vector<Behaviour*>& behaviours() const { return behaviours_; }
    /// Runs the delayed destructions that are due at scaled time `now`, then the end-of-frame queue,
    /// then frees what was destroyed.
    void FlushDestruction(double now);

    // --- building (level loading): objects made while building are woken together ---
    void BeginBuild();
    /// Wakes everything built since BeginBuild (Awake/OnEnable in creation order).
    void EndBuild();
    /// Destroys everything built since BeginBuild (a level that failed to load).
    void AbandonBuild();
    bool building() const { return building_; }
    /// Destroys every scene object made before BeginBuild (the old level), keeping the build.
    void DestroyAllBeforeBuild();
    /// While held, new objects are not woken (templates being read).
    struct NoWakeScope {
        explicit NoWakeScope(World& w) : world(w) { ++world.noWake_; }
        ~NoWakeScope() { --world.noWake_; }
        World& world;
    };

    // --- internal hooks used by GameObject/Component ---
    void OnComponentAttached(Component& component);
    void Wake(GameObject& object);
    void NotifyActivation(GameObject& object, bool nowActive);
    void NotifyEnabled(Behaviour& behaviour, bool nowEnabled);

private:
    friend class GameObject;
    GameObject& NewObject(std::string name);
    GameObject& CloneTree(const GameObject& source, Transform* parent, RemapTable& table);
    void KillTree(GameObject& object);
    void KillComponent(Component& component);
    void Compact();
    void DestroyDeferred();
    void RemapTree(GameObject& copy, const RemapTable& table);
    /// A copy of `source` (reused from its pool when it has one), remapped, not yet woken.
    GameObject& CopyOf(const GameObject& source);
    /// Fields of `type` and its bases, computed once per type.
    const std::vector<const FieldInfo*>& FieldsOf(const ComponentType& type);

    // spawn pools (WorldPools.cpp)
    struct Pool {
        ObjectId source;               ///< the template
        std::vector<GameObject*> free; ///< roots of released copies, ready for reuse
        double lastUse = 0;            ///< scaled time of the last copy taken or released
    };
    Pool* FindPool(ObjectId source);
    double Now() const;
    /// A released copy of the template `source` rebuilt as new, or nullptr when there is none.
    GameObject* TakePooled(const GameObject& source, RemapTable& table);
    void ResetTree(const GameObject& source, GameObject& copy, Transform* parent, RemapTable& table);
    /// The released copy still has the template's shape (children, component types).
    bool MatchesTemplate(const GameObject& copy, const GameObject& source) const;
    void MarkPooled(GameObject& object);
    /// Moves dead objects out of the scene list: released template copies to their pools, the rest
    /// to the graveyard.
    void ReleaseDead();
    void FreePooledTree(GameObject& root);
    void TrimPools(double now);

    Engine* engine_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    struct Pending {
        ObjectId target;
        double due;
    };
    std::vector<Pending> pendingDestroy_;
    struct TemplateEntry {
        std::string name;
        GameObject* root;
    };
    std::vector<TemplateEntry> templates_;
    std::vector<std::unique_ptr<GameObject>> templateObjects_;
    bool building_ = false;
    int noWake_ = 0;
    size_t buildStart_ = 0;
    bool needsCompaction_ = false;
    int deferDepth_ = 0;
    std::vector<ObjectId> deferred_; ///< DestroyImmediate requests held by DeferDestruction

    std::vector<Pool> pools_;
    std::vector<std::unique_ptr<GameObject>> pooledOwners_; ///< every pooled object; see poolSlot_
    std::vector<GameObject*> poolScratch_;
    struct TypeFields {
        const ComponentType* type;
        std::vector<const FieldInfo*> fields;
    };
    std::vector<TypeFields> fieldCache_;
    RemapTable remapScratch_;
    int copying_ = 0;
};

} // namespace vorn
