/*
 * Gives each registered object an id made of a slot index and a generation, and reuses freed
 * slots, the last freed first.
 */
#include "engine/core/Object.h"

namespace vorn {

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots() {
    static std::vector<Slot> slots(1); // slot 0 stays empty
    return slots;
}

std::vector<uint32_t>& ObjectRegistry::FreeList() {
    static std::vector<uint32_t> free;
    return free;
}

ObjectId ObjectRegistry::Register(Object* object) {
    auto& slots = Slots();
    auto& free = FreeList();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    return ObjectId{index, slots[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return;
    Slot& slot = slots[id.index];
    if (slot.generation != id.generation) return; // already released
    slot.object = nullptr;
    // Makes old ids stale: a slot released as {3, 1} is next handed out as {3, 2}, and releasing
    // {3, 1} again returns early above.
    ++slot.generation;
    // On wrap-around 0 is skipped, so a released slot never carries generation 0.
    if (slot.generation == 0) slot.generation = 1;
    FreeList().push_back(id.index);
}

size_t ObjectRegistry::LiveCount() {
    size_t n = 0;
    for (const Slot& s : Slots())
        if (s.object) ++n;
    return n;
}

} // namespace vorn
