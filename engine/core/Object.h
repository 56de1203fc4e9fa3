#pragma once
// Identity of engine objects (game objects and components).
//
// - Every Object gets an ObjectId (slot index + generation) from the process-wide registry.
// - Destroying an object bumps its slot's generation, so every handle to it goes dead at once.
// - Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

/// Handle value: index 0 means empty; a stale generation means destroyed.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsEmpty() const { return index == 0; }
    friend bool operator==(ObjectId a, ObjectId b) = default;
};

class Object;

/// Slot table mapping ids to live objects.
class ObjectRegistry {
public:
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
    /// The live object for `id`, or nullptr when empty or destroyed.
    static Object* Resolve(ObjectId id) {
        const auto& s = Slots();
        if (id.index == 0 || id.index >= s.size()) return nullptr;
        const Slot& slot = s[id.index];
        return slot.generation == id.generation ? slot.object : nullptr;
    }
    static bool IsAlive(ObjectId id) { return Resolve(id) != nullptr; }
    /// Number of live objects (tests check for leaks with it).
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static std::vector<uint32_t>& FreeList();
};

/// Base of everything a handle can point to.
class Object {
public:
    Object() : id_(ObjectRegistry::Register(this)) {}
    virtual ~Object() { ObjectRegistry::Unregister(id_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    /// False once the object is destroyed (its handles are dead), even before its memory goes.
    bool IsAlive() const { return alive_; }
    /// The object's display name (a component answers with its game object's name).
    virtual const std::string& GetName() const = 0;

protected:
    /// Kills every handle to this object; the memory is released separately.
    void Kill() {
        if (!alive_) return;
        alive_ = false;
        ObjectRegistry::Unregister(id_);
    }
    /// Gives a destroyed object a fresh identity (its memory is reused for a new object): the old
    /// handles stay dead, new ones see a live object.
    void Revive() {
        if (alive_) return;
        id_ = ObjectRegistry::Register(this);
        alive_ = true;
    }

private:
    ObjectId id_;
    bool alive_ = true;
};

} // namespace vorn
