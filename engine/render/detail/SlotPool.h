/*
 * Stores values in a vector of slots and names them by index and generation. Create takes a freed
 * slot before it grows the vector, and Destroy raises the generation, so a handle resolves only
 * while its own value lives. Find makes that check for both Get and Destroy.
 */
#pragma once
// Generation-counted slots behind the renderer's handles. Freed slots are reused;
// their generation moves on so old handles stop resolving.

#include "engine/render/Handle.h"

#include <cstdint>
#include <vector>

namespace vorn::detail {

template <class T, class Tag> class SlotPool {
public:
    using HandleType = Handle<Tag>;

    HandleType Create(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            // Growth may move the slots, so pointers from Get must not be kept across Create, nor
            // may a ForEach callback call it.
            slots_.push_back({});
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.alive = true;
        ++alive_;
        return {index, slot.generation};
    }

    bool Destroy(HandleType h) {
        Slot* slot = Find(h);
        if (!slot) return false;
        slot->alive = false;
        // Releases what the value owned now, not when the slot is next used.
        slot->value = T{};
        // If slot 3 was handed out as {3, 1}, its next handle is {3, 2} and the old one no longer
        // matches.
        if (++slot->generation == 0) slot->generation = 1; // 0 stays "empty"
        free_.push_back(h.index);
        --alive_;
        return true;
    }

    T* Get(HandleType h) {
        Slot* slot = Find(h);
        return slot ? &slot->value : nullptr;
    }
    const T* Get(HandleType h) const { return const_cast<SlotPool*>(this)->Get(h); }

    /// Calls fn(value) for every live slot, in slot order.
    template <class Fn> void ForEach(Fn&& fn) {
        for (Slot& s : slots_)
            if (s.alive) fn(s.value);
    }
    template <class Fn> void ForEach(Fn&& fn) const {
        for (const Slot& s : slots_)
            if (s.alive) fn(s.value);
    }
    template <class Fn> void ForEachWithHandle(Fn&& fn) {
        for (std::uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].alive) fn(HandleType{i, slots_[i].generation}, slots_[i].value);
    }

    int AliveCount() const { return alive_; }
    void Clear() {
        // Goes through Destroy rather than emptying the vector, which would restart generations at
        // 1 and let old handles match new values.
        for (std::uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].alive) Destroy({i, slots_[i].generation});
    }

private:
    struct Slot {
        T value{};
        std::uint32_t generation = 1;
        bool alive = false;
    };
    Slot* Find(HandleType h) {
        if (h.generation == 0 || h.index >= slots_.size()) return nullptr;
        Slot& s = slots_[h.index];
        return (s.alive && s.generation == h.generation) ? &s : nullptr;
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    int alive_ = 0;
};

} // namespace vorn::detail
