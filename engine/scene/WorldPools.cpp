// World: spawn pools. Released copies of templates keep their memory and are rebuilt as new copies
// by the next Instantiate of their template (see World.h).

#include <typeinfo>

#include "engine/core/Reflection.h"
#include "engine/scene/Engine.h"
#include "engine/scene/World.h"

namespace vorn {

double World::Now() const {
    return engine_ ? engine_->time().time : 0;
}

World::Pool* World::FindPool(ObjectId source) {
    for (Pool& p : pools_)
        if (p.source == source) return &p;
    return nullptr;
}

bool World::MatchesTemplate(const GameObject& copy, const GameObject& source) const {
    const auto& mine = copy.components_;
    const auto& theirs = source.components_;
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i) {
        const Component& sc = *theirs[i];
        if (&sc == source.transform_) {
            if (mine[i].get() != copy.transform_) return false;
            continue;
        }
        if (!sc.IsAlive() || typeid(*mine[i]) != typeid(sc)) return false;
        const ComponentType* type = TypeRegistry::Of(sc);
        if (!type || !type->construct) return false;
    }
    const auto& myChildren = copy.transform_->children_;
    const auto& theirChildren = source.transform_->children_;
    if (myChildren.size() != theirChildren.size()) return false;
    for (size_t i = 0; i < myChildren.size(); ++i) {
        const GameObject& child = myChildren[i]->gameObject();
        // A child that is a spawned copy of its own (a hole left in a casing) is not ours to keep.
        if (!child.poolSource_.IsEmpty() || child.IsAlive()) return false;
        if (!MatchesTemplate(child, theirChildren[i]->gameObject())) return false;
    }
    return true;
}

void World::MarkPooled(GameObject& object) {
    object.pooled_ = true;
    for (Transform* child : object.transform_->children_)
        MarkPooled(child->gameObject());
}

void World::ReleaseDead() {
    // A spawned copy destroyed with what it was put under (a hole in a fragment) leaves that tree:
    // each goes back to its own pool.
    for (auto& o : objects_)
        if (o && !o->IsAlive() && !o->pooled_ && !o->poolSource_.IsEmpty() && o->transform_->parent_)
            o->transform_->DetachFromParent();
    for (auto& o : objects_) {
        if (!o || o->IsAlive() || o->pooled_ || o->poolSource_.IsEmpty() || o->transform_->parent_) continue;
        const auto* source = dynamic_cast<const GameObject*>(ObjectRegistry::Resolve(o->poolSource_));
        Pool* pool = FindPool(o->poolSource_);
        if (source && source->isTemplate_ && pool && MatchesTemplate(*o, *source)) MarkPooled(*o);
    }
    for (auto& o : objects_) {
        if (!o || o->IsAlive()) continue;
        if (!o->pooled_) {
            graveyard_.push_back(std::move(o));
            continue;
        }
        GameObject* raw = o.get();
        raw->poolSlot_ = static_cast<std::uint32_t>(pooledOwners_.size());
        pooledOwners_.push_back(std::move(o));
        if (!raw->poolSource_.IsEmpty())
            if (Pool* pool = FindPool(raw->poolSource_)) {
                pool->free.push_back(raw);
                pool->lastUse = Now();
            }
    }
}

GameObject* World::TakePooled(const GameObject& source, RemapTable& table) {
    Pool* pool = FindPool(source.id());
    if (!pool) {
        pools_.push_back({source.id(), {}, Now()});
        return nullptr;
    }
    pool->lastUse = Now();
    while (!pool->free.empty()) {
        GameObject* root = pool->free.back();
        pool->free.pop_back();
        // The template may have changed shape since the copy was released.
        if (!MatchesTemplate(*root, source)) {
            FreePooledTree(*root);
            continue;
        }
        ResetTree(source, *root, nullptr, table);
        root->poolSource_ = source.id();
        return root;
    }
    return nullptr;
}

void World::ResetTree(const GameObject& source, GameObject& copy, Transform* parent, RemapTable& table) {
    // Back into the scene list in creation order (parents before children), as a clone would be.
    const std::uint32_t slot = copy.poolSlot_;
    std::unique_ptr<GameObject> owner = std::move(pooledOwners_[slot]);
    if (slot + 1 != pooledOwners_.size()) {
        pooledOwners_[slot] = std::move(pooledOwners_.back());
        pooledOwners_[slot]->poolSlot_ = slot;
    }
    pooledOwners_.pop_back();
    objects_.push_back(std::move(owner));

    copy.Revive();
    copy.pooled_ = false;
    copy.poolSource_ = {};
    copy.name = source.name;
    copy.tag = source.tag;
    copy.layer_ = source.layer_;
    copy.activeSelf_ = source.activeSelf_;
    copy.hideInHierarchy = source.hideInHierarchy;
    copy.isTemplate_ = false;
    copy.destroyQueued_ = false;
    copy.woken_ = false;
    copy.activeInHierarchy_ = (!parent || parent->gameObject().activeInHierarchy()) && copy.activeSelf_;
    table.Add(source, copy);

    const Transform& st = source.transform();
    Transform& ct = copy.transform();
    ct.Revive();
    ct.awoken_ = false;
    ct.enabledNotified_ = false;
    table.Add(st, ct);
    ct.localPosition_ = st.localPosition_;
    ct.localRotation_ = st.localRotation_;
    ct.localScale_ = st.localScale_;
    ct.parent_ = parent;
    ct.dirty_ = false; // so that the pose version moves on for this transform too
    ct.Invalidate();

    for (size_t i = 0; i < copy.components_.size(); ++i) {
        Component* old = copy.components_[i].get();
        if (old == &ct) continue;
        const Component& sc = *source.components_[i];
        const ComponentType& type = *TypeRegistry::Of(sc);
        // A new component in the old one's storage: private working state starts from scratch and
        // the constructor hands out a fresh identity.
        old->~Component();
        Component* fresh = type.construct(old);
        fresh->gameObject_ = &copy;
        for (const FieldInfo* f : FieldsOf(type))
            f->ops->copy(f->address(const_cast<Component*>(&sc)), f->address(fresh));
        if (auto* sb = dynamic_cast<const Behaviour*>(&sc))
            static_cast<Behaviour*>(fresh)->enabled_ = sb->enabled_;
        table.Add(sc, *fresh);
        OnComponentAttached(*fresh);
    }
    const auto& children = ct.children_;
    for (size_t i = 0; i < children.size(); ++i)
        ResetTree(st.children_[i]->gameObject(), children[i]->gameObject(), &ct, table);
}

void World::FreePooledTree(GameObject& root) {
    poolScratch_.clear();
    poolScratch_.push_back(&root);
    for (size_t i = 0; i < poolScratch_.size(); ++i)
        for (Transform* child : poolScratch_[i]->transform_->children_)
            poolScratch_.push_back(&child->gameObject());
    // Children first, each unlinked before anything is freed.
    for (GameObject* g : poolScratch_) {
        g->transform_->children_.clear();
        g->transform_->parent_ = nullptr;
    }
    for (auto it = poolScratch_.rbegin(); it != poolScratch_.rend(); ++it) {
        const std::uint32_t slot = (*it)->poolSlot_;
        std::unique_ptr<GameObject> owner = std::move(pooledOwners_[slot]);
        if (slot + 1 != pooledOwners_.size()) {
            pooledOwners_[slot] = std::move(pooledOwners_.back());
            pooledOwners_[slot]->poolSlot_ = slot;
        }
        pooledOwners_.pop_back();
    }
    poolScratch_.clear();
}

void World::TrimPools(double now) {
    for (Pool& pool : pools_) {
        if (pool.free.empty() || now - pool.lastUse < kPoolIdleSeconds) continue;
        for (int n = 0; n < kPoolTrimPerFrame && !pool.free.empty(); ++n) {
            GameObject* root = pool.free.back();
            pool.free.pop_back();
            FreePooledTree(*root);
        }
    }
}

void World::ClearPools() {
    for (auto& o : pooledOwners_) {
        o->transform_->children_.clear();
        o->transform_->parent_ = nullptr;
    }
    pooledOwners_.clear();
    for (Pool& pool : pools_)
        pool.free.clear();
}

} // namespace vorn
